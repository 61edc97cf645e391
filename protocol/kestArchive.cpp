/*
 * Reads and writes little-endian 32-bit integers and count-prefixed texts, in the ANSI code page
 * or UTF-16LE, directly on the file given to SetFile, which must come first because every other
 * call uses that file unchecked. Both text readers go through readCounted, which reads the count,
 * charges the budget and then reads the bytes in pieces, so a count far larger than the data only
 * grows the buffer as bytes arrive.
 */
#include "protocol/kestArchive.h"

#include "platform/CFile.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QtEndian>

namespace {

// Texts are read in pieces so a forged count costs only what arrives.
constexpr quint32 kPiece = 65536;

} // namespace

bool kestArchive::SetFile(CFile* file)
{
    if (!file)
        return false;
    m_pFile = file;
    return true;
}

bool kestArchive::WriteInt(qint32 value)
{
    quint8 bytes[4];
    qToLittleEndian(value, bytes);
    m_pFile->Write(bytes, 4);
    return true;
}

int kestArchive::ReadInt(qint32& value)
{
    // A word split across two receives is completed rather than returned short.
    quint8 bytes[4] = {};
    quint32 have = 0;
    // A read of 0 means the peer closed; value is then left as it was and the short count is
    // returned.
    while (have < 4) {
        const quint32 got = m_pFile->Read(bytes + have, 4 - have);
        if (got == 0)
            break;
        have += got;
    }
    if (have == 4)
        value = qFromLittleEndian<qint32>(bytes);
    return int(have);
}

void kestArchive::WriteStringA(const QString& text)
{
    const QByteArray bytes = AnsiCodePage::fromUnicode(text);
    // The count is the byte length in the code page, not the number of characters.
    WriteInt(qint32(bytes.size()));
    if (!bytes.isEmpty())
        m_pFile->Write(bytes.constData(), quint32(bytes.size()));
}

void kestArchive::WriteStringW(const QString& text)
{
    // Each UTF-16 unit takes two bytes, so "ab" travels as the count 4 and then four bytes.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian(quint16(text[i].unicode()), bytes.data() + 2 * i);
    WriteInt(qint32(bytes.size()));
    if (!bytes.isEmpty())
        m_pFile->Write(bytes.constData(), quint32(bytes.size()));
}

bool kestArchive::readCounted(QByteArray& bytes, bool& empty)
{
    empty = false;
    qint32 count = 0;
    if (ReadInt(count) != 4)
        return false;
    // A count of 0 or less is an empty text: false with empty set, so ReadStringA can clear the
    // caller's text.
    if (count < 1) {
        empty = true;
        return false;
    }
    // The bytes and the text they become; refused before the first piece.
    if (!m_budget.Take(sizeof(QString) + quint64(count) * 2))
        return false;
    quint32 have = 0;
    while (have < quint32(count)) {
        // A count of 70000 is read as 65536 bytes and then 4464.
        const quint32 piece = std::min<quint32>(kPiece, quint32(count) - have);
        bytes.resize(qsizetype(have + piece));
        quint32 got = 0;
        while (got < piece) {
            const quint32 n = m_pFile->Read(bytes.data() + have + got, piece - got);
            if (n == 0)
                return false;
            got += n;
        }
        have += piece;
    }
    return true;
}

bool kestArchive::ReadStringA(QString& text)
{
    QByteArray bytes;
    bool empty = false;
    const bool ok = readCounted(bytes, empty);
    if (empty)
        text.clear();
    if (!ok)
        return false;
    text = AnsiCodePage::toUnicode(bytes);
    return true;
}

bool kestArchive::ReadStringW(QString& text)
{
    QByteArray bytes;
    bool empty = false;
    if (!readCounted(bytes, empty))
        return false;
    // An odd final byte is dropped by the division.
    const qsizetype units = bytes.size() / 2;
    QString result(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = qFromLittleEndian<quint16>(bytes.constData() + 2 * i);
    // The text ends at the first NUL unit, so a terminator sent along with it is not kept.
    const qsizetype nul = result.indexOf(QChar(0));
    if (nul >= 0)
        result.truncate(nul);
    text = result;
    return true;
}

bool kestArchive::ReadStringW(char16_t* buffer, int capacity)
{
    QString text;
    if (!ReadStringW(text))
        return false;
    // A text of 5 units needs a capacity of 6. The text has already been read from the file, so a
    // refusal here still uses it up.
    if (!buffer || capacity < 1 || text.size() + 1 > capacity)
        return false;
    std::copy(text.utf16(), text.utf16() + text.size(), buffer);
    buffer[text.size()] = 0;
    return true;
}
