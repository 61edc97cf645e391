#pragma once
// Small pieces the three port handlers share: length-prefixed blocks each
// way, the error record, and the text the server puts beside a code.

#include <QByteArray>
#include <QString>

class TestVaultBufferSource;
class TestVaultReader;
class TestVaultWriter;

namespace TestVaultReplies {

// int32 length, then the bytes: how a positional block travels.
QByteArray Block(const QByteArray& body);
// int32 Err, then the string Message (positional form).
void WriteError(TestVaultWriter& out, qint32 code);
QString MessageFor(qint32 code);

// Reads an int32 length, checks it lies in 1..maximum, then reads the block.
QByteArray ReadBlock(TestVaultReader& in, int maximum, const char* what);
// A block the server parsed must hold nothing more.
void RequireConsumed(const TestVaultBufferSource& source, const char* what);

} // namespace TestVaultReplies
