#include "protocol/XMLStore.h"

#include "platform/CException.h"
#include "platform/CodePage.h"
#include "platform/UserFile.h"
#include "platform/WholeFile.h"
#include "protocol/XMLObj.h"
#include "protocol/XMLStoreException.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// About ten minutes of 50 ms naps on a socket that keeps saying "would block".
constexpr int kWouldBlockRetries = 12000;

[[noreturn]] void raise(const char* message)
{
    throw new XMLStoreException(QString::fromLatin1(message));
}

} // namespace

XMLStore::XMLStore(int mode) : m_mode(mode) {}

XMLStore::~XMLStore() = default;

bool XMLStore::SetSocket(SOCKET socket)
{
    if (m_targetKind != targetNone)
        return false;
    m_socket = socket;
    m_targetKind = targetSocket;
    return true;
}

bool XMLStore::SetFile(const QString& path)
{
    if (m_targetKind == targetNone) {
        m_filePath = path;
        m_targetKind = targetFile;
    }
    return true;
}

void XMLStore::requireReading(const char* message) const
{
    if (!IsReading())
        raise(message);
}

qint64 XMLStore::remaining() const
{
    return m_buffer.GetLength() - m_buffer.GetPosition();
}

void XMLStore::wrongMode(const char* message)
{
    raise(message);
}

namespace {

// The units before the text's first NUL, as a C string would end. Texts are
// mostly a few units: on a little-endian machine four are tested at a time,
// which costs less than the general search and the plain loop alike.
qsizetype unitsBeforeNul(const char16_t* text, qsizetype size)
{
    qsizetype at = 0;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        constexpr quint64 kLow = 0x0001000100010001ull;
        constexpr quint64 kHigh = 0x8000800080008000ull;
        for (; at + 4 <= size; at += 4) {
            quint64 units;
            std::memcpy(&units, text + at, sizeof units);
            // The lowest set bit marks the first zero unit; a borrow can only
            // mark units after it.
            if (const quint64 zero = (units - kLow) & ~units & kHigh)
                return at + qsizetype(std::countr_zero(zero) / 16);
        }
    }
    for (; at < size; ++at)
        if (text[at] == 0)
            return at;
    return size;
}

} // namespace

void XMLStore::WriteString(const char*, const QString& text)
{
    if (!IsWriting())
        raise("WriteString() : Incorrect Mode");
    const char16_t* begin = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype units = unitsBeforeNul(begin, text.size());
    const quint64 byteCount = quint64(units) * 2;
    if (byteCount > 0xFFFFFFFFull)
        raise("WriteString() : Count length > UINT_MAX");
    // The marker 1 (wide text) and the count as one word pair, built in a
    // register: two small stores read back as one would stall the copy.
    const quint64 head = qToLittleEndian(quint64(1) | (byteCount << 32));
    m_buffer.Write(&head, 8);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        m_buffer.Write(begin, quint32(byteCount));
    } else {
        for (qsizetype i = 0; i < units; ++i) {
            const quint16 unit = qToLittleEndian(quint16(begin[i]));
            m_buffer.Write(&unit, 2);
        }
    }
}

void XMLStore::WriteArray(const char* tag, const QStringList& strings)
{
    WriteInt("Array", qint32(strings.size()));
    for (const QString& s : strings)
        WriteString(tag, s);
}

int XMLStore::WriteBytes(const char* tag, qint32 size, const void* data)
{
    if (!data || size < 1)
        return 0;
    quint8 head[4];
    qToLittleEndian(size, head);
    (void)tag;
    m_buffer.Write(head, 4);
    m_buffer.Write(data, quint32(size));
    return 1;
}

bool XMLStore::WriteObjPtr(const char*, const XMLObj* object)
{
    WriteInt("OBJ Pointer", object ? 1 : 0);
    if (!object)
        return true;
    return object->Write(*this) != 0;
}

qint32 XMLStore::readWord(const char* shortMessage)
{
    if (const quint8* bytes = m_buffer.TakeBytes(4))
        return qFromLittleEndian<qint32>(bytes);
    // Fewer than four bytes left: a short read.
    m_bReadPastEnd = true;
    raise(shortMessage);
}

qint32 XMLStore::ReadInt(const char*)
{
    requireReading("ReadInt() : Incorrect mode");
    return readWord("ReadInt() : CFileException on read.");
}

qint32 XMLStore::ReadLong(const char*)
{
    requireReading("ReadLong() : Incorrect mode");
    return readWord("ReadLong() : CFileException on read.");
}

bool XMLStore::ReadBool(const char* tag)
{
    return ReadInt(tag) != 0;
}

bool XMLStore::ReadFlag(const char* tag)
{
    const qint32 word = ReadInt(tag);
    if (word != 0 && word != 1)
        ++m_alteredReads;
    return word != 0;
}

QString XMLStore::ReadString(const char*)
{
    requireReading("ReadString() : Incorrect mode");
    qint32 marker = 0;
    qint32 count = 0;
    if (const quint8* head = m_buffer.TakeBytes(8)) {
        marker = qFromLittleEndian<qint32>(head);
        count = qFromLittleEndian<qint32>(head + 4);
    } else {
        // A marker or count that is not there reads as 0: the failure shows
        // at the next int instead. What is left of a word is still taken.
        m_bReadPastEnd = true;
        ++m_alteredReads;
        auto word = [this]() -> qint32 {
            quint8 bytes[4] = {};
            if (m_buffer.Read(bytes, 4) != 4)
                return 0;
            return qFromLittleEndian<qint32>(bytes);
        };
        marker = word();
        count = word();
    }
    // Written again, a text is marked wide and counts its whole units.
    if (marker != 1 || count < 0 || count % 2 != 0)
        ++m_alteredReads;
    if (count <= 0)
        return QString();
    // Never past the received bytes, whatever the count says.
    const std::size_t available = std::min<std::size_t>(std::size_t(count), m_buffer.Remaining());
    if (available < std::size_t(count)) {
        m_bReadPastEnd = true;
        ++m_alteredReads;
    }
    if (available == 0)
        return QString();
    // Each text becomes two bytes a unit beside the block it came in.
    if (!m_budget.Take(sizeof(QString) + available * 2))
        raise("ReadString() : CFileException on read.");
    const quint8* bytes = m_buffer.TakeBytes(available);

    QString text;
    if (marker == 0) {
        text = AnsiCodePage::toUnicode(QByteArrayView(bytes, qsizetype(available)));
    } else {
        // Straight from the block into the text: one allocation per value.
        const qsizetype units = qsizetype(available / 2); // an odd last byte is dropped
        text = QString(units, Qt::Uninitialized);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(text.data(), bytes, std::size_t(units) * 2);
        } else {
            char16_t* out = reinterpret_cast<char16_t*>(text.data());
            for (qsizetype i = 0; i < units; ++i)
                out[i] = qFromLittleEndian<quint16>(bytes + 2 * i);
        }
    }
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        text.truncate(nul);
        ++m_alteredReads;
    }
    return text;
}

void XMLStore::ReadArray(const char* tag, QStringList& strings)
{
    strings.clear();
    const qint32 count = ReadInt("Array");
    if (count < 0)
        ++m_alteredReads;
    if (count <= 0)
        return;
    // Every string takes at least its marker and count; a count that the rest
    // of the block cannot hold is a short read, not a reason to allocate.
    if (qint64(count) * 8 > remaining())
        raise("ReadInt() : CFileException on read.");
    if (!m_budget.Fits(quint64(count), sizeof(QString)))
        raise("ReadInt() : CFileException on read.");
    strings.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        strings.append(ReadString(tag));
}

qint32 XMLStore::ReadBytes(const char*, qint32, QByteArray& data)
{
    data.clear();
    quint8 head[4] = {};
    if (m_buffer.Read(head, 4) != 4) {
        m_bReadPastEnd = true;
        return 0;
    }
    const qint32 size = qFromLittleEndian<qint32>(head);
    if (size < 1)
        return 0;
    // A block longer than what is left is a short read; the caller's own size
    // field would otherwise promise bytes that never arrived.
    const quint8* bytes = m_buffer.TakeBytes(std::size_t(size));
    if (!bytes) {
        m_bReadPastEnd = true;
        raise("ReadBytes() : CFileException on read.");
    }
    data = QByteArray(reinterpret_cast<const char*>(bytes), size);
    return size;
}

bool XMLStore::ReadObjPtr(const char*, XMLObj* object)
{
    if (ReadInt("OBJ Pointer") == 0)
        return false;
    if (!object)
        return false;
    return object->Read(*this) != 0;
}

std::shared_ptr<const char> XMLStore::SharedBlock()
{
    // Only a loaded block is shared, and one loaded since on its own.
    const char* loaded = IsReading() ? reinterpret_cast<const char*>(m_buffer.GetBuffer()) : nullptr;
    if (loaded && m_sharedBlock.get() != loaded) {
        m_sharedBlock.reset(loaded, [](const char* block) { std::free(const_cast<char*>(block)); });
        m_buffer.GiveUpBlock();
    }
    return m_sharedBlock;
}

QByteArray XMLStore::GetBytes() const
{
    return QByteArray(reinterpret_cast<const char*>(m_buffer.GetBuffer()), qsizetype(m_buffer.GetLength()));
}

int XMLStore::SendPiece(SOCKET socket, const char* head, int headLength, const char* data, int length)
{
    return Socket::SendParts(socket, head, headLength, data, length);
}

bool XMLStore::sendAll(const char* head, int headLength, const char* data, qint64 length)
{
    while (headLength > 0 || length > 0) {
        const int piece = int(std::min<qint64>(length, kPiece - headLength));
        const int sent = SendPiece(m_socket, head, headLength, data, piece);
        if (sent <= 0)
            return false;
        const int fromHead = std::min(sent, headLength);
        head += fromHead;
        headLength -= fromHead;
        data += sent - fromHead;
        length -= sent - fromHead;
    }
    return true;
}

bool XMLStore::Save()
{
    switch (m_targetKind) {
    case targetSocket:
        return saveToSocket();
    case targetFile:
        return saveToFile();
    default:
        return false;
    }
}

bool XMLStore::saveToSocket()
{
    const qint64 length = m_buffer.GetLength();
    quint8* block = m_buffer.Detach();
    quint8 head[4];
    qToLittleEndian(qint32(length), head);
    // Every byte must go out: a block cut short would make the peer wait for
    // the rest or read our next request as its tail. The length word goes
    // with the block's first piece: one send, not two, for a short block.
    const bool sent = sendAll(reinterpret_cast<const char*>(head), 4, reinterpret_cast<const char*>(block), length);
    std::free(block);
    return sent;
}

bool XMLStore::saveToFile()
{
    const qint64 length = m_buffer.GetLength();
    quint8* block = m_buffer.Detach();
    // A store cut short must neither replace the file nor pass for saved.
    const bool saved =
        SaveWholeFile(m_filePath, QByteArray::fromRawData(reinterpret_cast<const char*>(block),
                                                          qsizetype(std::max<qint64>(length, 0))));
    std::free(block);
    return saved;
}

bool XMLStore::Load()
{
    switch (m_targetKind) {
    case targetSocket:
        return loadFromSocket();
    case targetFile:
        return loadFromFile();
    default:
        return false;
    }
}

int XMLStore::ReceiveData(SOCKET socket, char* buffer, int size, int)
{
    int received = 0;
    int retries = 0;
    int last = 0;
    while (received < size) {
        last = Socket::Recv(socket, buffer + received, size - received);
        if (last == 0)
            return 0;
        if (last < 0) {
            if (Socket::LastError() == WSAEWOULDBLOCK && retries++ < kWouldBlockRetries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            return -1;
        }
        received += last;
    }
    return last;
}

bool XMLStore::loadFromSocket()
{
    char head[4];
    // A length word that fails or stops short leaves the buffer empty; the
    // first read then reports the failure.
    if (ReceiveData(m_socket, head, 4, 0) <= 0)
        return true;
    const qint32 length = qFromLittleEndian<qint32>(head);
    if (length == 0)
        return true;
    if (length < 0 || length > kMaxBlock || !m_budget.Take(quint64(length)))
        return false;

    // Grow with what arrives rather than trusting the announced length.
    quint8* block = nullptr;
    qint64 capacity = 0;
    qint64 have = 0;
    while (have < length) {
        const int piece = int(std::min<qint64>(length - have, kPiece));
        if (capacity < have + piece) {
            const qint64 wanted = std::min<qint64>(length, std::max<qint64>(have + piece, capacity * 2));
            auto* grown = static_cast<quint8*>(std::realloc(block, size_t(wanted)));
            if (!grown) {
                std::free(block);
                AfxThrowMemoryException();
            }
            block = grown;
            capacity = wanted;
        }
        const int got = Socket::Recv(m_socket, block + have, piece);
        if (got <= 0) {
            std::free(block);
            return false;
        }
        have += got;
    }
    m_buffer.Attach(block, size_t(length));
    return true;
}

bool XMLStore::loadFromFile()
{
    QFile file;
    if (!OpenUserFile(file, m_filePath))
        return false;
    AttachBytes(file.readAll());
    return true;
}

void XMLStore::AttachBytes(const QByteArray& bytes)
{
    quint8* block = static_cast<quint8*>(std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1))));
    if (!block)
        AfxThrowMemoryException();
    std::memcpy(block, bytes.constData(), size_t(bytes.size()));
    m_buffer.Attach(block, size_t(bytes.size()));
}
