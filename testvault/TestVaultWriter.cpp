/*
 * Builds byte sequences for the vault protocol by appending to one growing buffer, read back
 * through Bytes(). The integer writers emit fixed-width little-endian values, and every text form
 * is built from them. Utf16Le and ToAnsi supply the encoded text. The positional, archive and
 * data-port writers differ only in the length prefix they put before the text.
 */
#include "testvault/TestVaultWriter.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

void TestVaultWriter::Byte(quint8 value)
{
    m_bytes.append(char(value));
}

void TestVaultWriter::Word(quint16 value)
{
    char b[2];
    qToLittleEndian(value, b);
    m_bytes.append(b, 2);
}

void TestVaultWriter::Int(qint32 value)
{
    char b[4];
    qToLittleEndian(value, b);
    m_bytes.append(b, 4);
}

void TestVaultWriter::Int64(qint64 value)
{
    char b[8];
    qToLittleEndian(value, b);
    m_bytes.append(b, 8);
}

// Writes one little-endian pair per UTF-16 code unit, so a character outside the BMP becomes two
// pairs and the length counts stay in units.
QByteArray TestVaultWriter::Utf16Le(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray TestVaultWriter::ToAnsi(const QString& text)
{
    // When Windows-1252 is unavailable, falls back to Latin-1.
    QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString TestVaultWriter::FromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

void TestVaultWriter::PositionalString(const QString& text)
{
    // The byte count is units times two, so "abc" gives 01 00 00 00, 06 00 00 00, then six bytes.
    Int(1);
    Int(qint32(text.size() * 2));
    m_bytes.append(Utf16Le(text));
}

void TestVaultWriter::PositionalArray(const QStringList& texts)
{
    Int(qint32(texts.size()));
    for (const QString& text : texts)
        PositionalString(text);
}

void TestVaultWriter::ArchiveString(const QString& text)
{
    const quint32 units = quint32(text.size());
    Byte(0xFF);
    Word(0xFFFE);
    // Examples of the length prefix: "abc" is FF FE FF 03, a 300-unit text is FF FE FF FF 2C 01,
    // and 0xFFFE units or more take FF FF FF plus a 32-bit count.
    if (units < 0xFF) {
        Byte(quint8(units));
    } else if (units < 0xFFFE) {
        Byte(0xFF);
        Word(quint16(units));
    } else {
        Byte(0xFF);
        Word(0xFFFF);
        Int(qint32(units));
    }
    m_bytes.append(Utf16Le(text));
}

void TestVaultWriter::ArchiveCount(quint32 count)
{
    // Examples: 5 becomes 05 00, and 70000 becomes FF FF followed by 70 11 01 00.
    if (count < 0xFFFF) {
        Word(quint16(count));
    } else {
        Word(0xFFFF);
        Int(qint32(count));
    }
}

void TestVaultWriter::ArchiveStringArray(const QStringList& texts)
{
    ArchiveCount(quint32(texts.size()));
    for (const QString& text : texts)
        ArchiveString(text);
}

void TestVaultWriter::ArchiveStringList32(const QStringList& texts)
{
    Int(qint32(texts.size()));
    for (const QString& text : texts)
        ArchiveString(text);
}

void TestVaultWriter::NarrowString(const QString& text)
{
    const QByteArray bytes = ToAnsi(text);
    Int(qint32(bytes.size()));
    m_bytes.append(bytes);
}

void TestVaultWriter::WideString(const QString& text)
{
    Int(qint32(text.size() * 2));
    m_bytes.append(Utf16Le(text));
}
