#pragma once
// The system's ANSI code page in one place: Windows-1252, as the vault's
// Western European installations use. Narrow texts on the wire and in files
// go through here and nowhere else.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace AnsiCodePage {

QString toUnicode(QByteArrayView bytes);
// Characters the code page cannot hold become '?', as the system's converter does.
QByteArray fromUnicode(QStringView text);

} // namespace AnsiCodePage
