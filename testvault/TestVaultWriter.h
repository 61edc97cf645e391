#pragma once
// Little-endian values in the byte forms the vault server writes: plain
// integers, the positional stream's texts and lists, the framework archive's
// strings, counts and string lists, and the data port's counted texts.

#include <QByteArray>
#include <QString>
#include <QStringList>

class TestVaultWriter
{
public:
    void Byte(quint8 value);
    void Word(quint16 value);
    void Int(qint32 value);
    void Int64(qint64 value);
    void Raw(const QByteArray& bytes) { m_bytes.append(bytes); }

    // Positional stream: marker 1, byte count, UTF-16LE without terminator.
    void PositionalString(const QString& text);
    // Positional stream: int32 count, then each text.
    void PositionalArray(const QStringList& texts);

    // Framework archive, Unicode form: FF FE FF, then the length in units
    // (BYTE, or FF and WORD, or FF FFFF... and DWORD), then UTF-16LE.
    void ArchiveString(const QString& text);
    // Framework archive collection count: WORD, or WORD FFFF and DWORD.
    void ArchiveCount(quint32 count);
    // A string array's own serialisation: the count, then each string.
    void ArchiveStringArray(const QStringList& texts);
    // The records' string-list form: a 32-bit count, then each string.
    void ArchiveStringList32(const QStringList& texts);

    // Data port: int32 byte count, then the text in the ANSI code page.
    void NarrowString(const QString& text);
    // Data port: int32 byte count, then UTF-16LE.
    void WideString(const QString& text);

    const QByteArray& Bytes() const { return m_bytes; }
    qint64 Size() const { return m_bytes.size(); }

    // The ANSI code page's bytes of a text (Windows-1252).
    static QByteArray ToAnsi(const QString& text);
    static QString FromAnsi(const QByteArray& bytes);
    static QByteArray Utf16Le(const QString& text);

private:
    QByteArray m_bytes;
};
