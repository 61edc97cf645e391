#pragma once
// Small pieces the three port handlers share: a length-prefixed block, the
// error record, and the text the server puts beside a code.

#include <QByteArray>
#include <QString>

class TestVaultWriter;

namespace TestVaultReplies {

// int32 length, then the bytes: how a positional block travels.
QByteArray Block(const QByteArray& body);
// int32 Err, then the string Message (positional form).
void WriteError(TestVaultWriter& out, qint32 code);
QString MessageFor(qint32 code);

} // namespace TestVaultReplies
