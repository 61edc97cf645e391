#include "platform/CArchive.h"

#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/CMemFile.h"
#include "platform/CObject.h"
#include "platform/CodePage.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr quint16 kNullTag = 0;
constexpr quint16 kNewClassTag = 0xFFFF;
constexpr quint16 kClassTag = 0x8000;
constexpr quint16 kBigObjectTag = 0x7FFF;
constexpr quint32 kBigClassTag = 0x80000000u;
// Strings are read in pieces no larger than this, so a forged length can make
// us allocate only what actually arrives.
constexpr quint32 kReadPiece = 65536;
// What a re-created object costs at the least, whatever its class.
constexpr quint32 kObjectCost = 64;

// The write buffer of this thread's last archive, kept for its next one: a
// long operation stores a request for each of thousands of documents, and a
// fresh buffer for each came from wherever the heap had room by then.
thread_local std::unique_ptr<char[]> t_spareWriteBuffer;

} // namespace

CArchive::CArchive(CFile* file, Mode mode) : m_pFile(file), m_mode(mode)
{
    if (mode == load)
        m_pMemFile = dynamic_cast<CMemFile*>(file);
    m_loadMap.append(LoadEntry{}); // index 0 stands for null
}

CArchive::~CArchive()
{
    if (m_pFile && m_mode == store && m_writeUsed != 0) {
        try {
            Flush();
        } catch (CException* e) {
            e->Delete();
        }
    }
    if (m_writeBuffer && !t_spareWriteBuffer)
        t_spareWriteBuffer = std::move(m_writeBuffer);
}

void CArchive::requireLoading() const
{
    if (m_mode != load)
        AfxThrowArchiveException(CArchiveException::writeOnly);
}

void CArchive::requireStoring() const
{
    if (m_mode != store)
        AfxThrowArchiveException(CArchiveException::readOnly);
}

quint32 CArchive::Read(void* buffer, quint32 count)
{
    requireLoading();
    quint32 done = 0;
    auto* out = static_cast<quint8*>(buffer);
    while (done < count) {
        quint32 n = m_pFile->Read(out + done, count - done);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void CArchive::readExactly(void* buffer, quint32 count)
{
    if (m_pMemFile && m_mode == load) {
        if (const quint8* bytes = m_pMemFile->TakeBytes(count)) {
            std::memcpy(buffer, bytes, count);
            return;
        }
    }
    if (Read(buffer, count) != count)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}

void CArchive::writeBuffered(const void* buffer, quint32 count)
{
    requireStoring();
    // A large block goes to the file as it is, after the bytes before it,
    // instead of being copied through the buffer.
    if (count >= kFlushAt) {
        Flush();
        m_pFile->Write(buffer, count);
        return;
    }
    // The buffer keeps its room from one flush to the next, so small values
    // are copied in without a fresh allocation every few kilobytes.
    if (!m_writeBuffer)
        m_writeBuffer = t_spareWriteBuffer ? std::move(t_spareWriteBuffer)
                                           : std::make_unique_for_overwrite<char[]>(2 * kFlushAt);
    if (m_pFile)
        m_writeLimit = kFlushAt;
    std::memcpy(m_writeBuffer.get() + m_writeUsed, buffer, count);
    m_writeUsed += count;
    if (m_writeUsed >= kFlushAt)
        Flush();
}

void CArchive::ReserveAhead(quint64 bytes)
{
    requireStoring();
    if (auto* memory = dynamic_cast<CMemFile*>(m_pFile))
        memory->Reserve(std::size_t(quint64(memory->GetPosition()) + m_writeUsed + bytes));
}

void CArchive::Flush()
{
    if (m_mode != store || m_writeUsed == 0)
        return;
    // Emptied whether or not the write succeeds, so a failed one is not
    // tried again when the archive goes.
    const quint32 used = m_writeUsed;
    m_writeUsed = 0;
    m_pFile->Write(m_writeBuffer.get(), used);
}

void CArchive::Close()
{
    m_writeLimit = 0;
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_writeUsed = 0;
    m_writeLimit = 0;
    m_pFile = nullptr;
}

CArchive& CArchive::operator<<(float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    return *this << bits;
}
CArchive& CArchive::operator<<(double v)
{
    qint64 bits;
    std::memcpy(&bits, &v, 8);
    return *this << bits;
}
CArchive& CArchive::operator<<(const QString& text)
{
    WriteString(text);
    return *this;
}

#define KEST_LOAD_LE(Type)                                                                                   \
    CArchive& CArchive::operator>>(Type& v)                                                                  \
    {                                                                                                        \
        requireLoading();                                                                                    \
        quint8 bytes[sizeof(Type)];                                                                          \
        readExactly(bytes, sizeof(Type));                                                                    \
        v = qFromLittleEndian<Type>(bytes);                                                                  \
        return *this;                                                                                        \
    }

KEST_LOAD_LE(quint8)
KEST_LOAD_LE(qint8)
KEST_LOAD_LE(quint16)
KEST_LOAD_LE(qint16)
KEST_LOAD_LE(qint32)
KEST_LOAD_LE(quint32)
KEST_LOAD_LE(qint64)
KEST_LOAD_LE(quint64)
#undef KEST_LOAD_LE

CArchive& CArchive::operator>>(float& v)
{
    quint32 bits;
    *this >> bits;
    std::memcpy(&v, &bits, 4);
    return *this;
}
CArchive& CArchive::operator>>(double& v)
{
    qint64 bits;
    *this >> bits;
    std::memcpy(&v, &bits, 8);
    return *this;
}
CArchive& CArchive::operator>>(QString& text)
{
    text = ReadString();
    return *this;
}
CArchive& CArchive::operator>>(CTime& time)
{
    qint64 seconds;
    *this >> seconds;
    time = CTime(seconds);
    return *this;
}

void CArchive::WriteCount(quint32 count)
{
    if (count < 0xFFFF) {
        *this << quint16(count);
    } else {
        *this << quint16(0xFFFF) << count;
    }
}

quint32 CArchive::ReadCount(quint32 elementCost)
{
    quint16 w;
    *this >> w;
    quint32 count = w;
    if (w == 0xFFFF)
        *this >> count;
    m_budget.RequireRoom(count, elementCost);
    return count;
}

void CArchive::WriteString(const QString& text)
{
    quint32 length = quint32(text.size());
    *this << quint8(0xFF) << quint16(0xFFFE);
    if (length < 0xFF) {
        *this << quint8(length);
    } else {
        *this << quint8(0xFF);
        if (length < 0xFFFE)
            *this << quint16(length);
        else
            *this << quint16(0xFFFF) << length;
    }
    // The units as they lie: utf16() would copy a text that is not
    // terminated (a literal's) just to add the end the stream leaves out.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        Write(units, length * 2);
    } else {
        for (quint32 i = 0; i < length; ++i)
            *this << quint16(units[i]);
    }
}

// The length prefix of either string form; tells whether the units are wide.
static quint64 readStringLength(CArchive& ar, bool& wide)
{
    wide = false;
    quint8 b;
    ar >> b;
    if (b < 0xFF)
        return b;
    quint16 w;
    ar >> w;
    if (w == 0xFFFE) {
        wide = true;
        ar >> b;
        if (b < 0xFF)
            return b;
        ar >> w;
    }
    if (w < 0xFFFF)
        return w;
    quint32 dw;
    ar >> dw;
    // A 64-bit length cannot be a real string on this wire.
    if (dw == 0xFFFFFFFFu)
        AfxThrowArchiveException(CArchiveException::badIndex);
    return dw;
}

QString CArchive::ReadString()
{
    requireLoading();
    bool wide = false;
    const quint64 length = readStringLength(*this, wide);
    const quint64 byteCount = wide ? length * 2 : length;
    // Either form becomes two bytes a unit; refused before a byte is stored.
    m_budget.Charge(sizeof(QString) + length * 2);
    if (!wide) {
        QByteArray bytes;
        quint64 have = 0;
        while (have < byteCount) {
            quint32 piece = quint32(std::min<quint64>(kReadPiece, byteCount - have));
            bytes.resize(qsizetype(have + piece));
            readExactly(bytes.data() + have, piece);
            have += piece;
        }
        return AnsiCodePage::toUnicode(bytes);
    }
    // Wide units go straight into the text. A short text is sized at once;
    // a long one grows piece by piece, so a forged length allocates only
    // what really arrives.
    QString text;
    if (byteCount <= kReadPiece)
        text = QString(qsizetype(length), Qt::Uninitialized);
    quint64 have = 0;
    while (have < byteCount) {
        const quint32 piece = quint32(std::min<quint64>(kReadPiece, byteCount - have));
        if (quint64(text.size()) * 2 < have + piece)
            text.resize(qsizetype((have + piece) / 2));
        readExactly(reinterpret_cast<char*>(text.data()) + have, piece);
        have += piece;
    }
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
        char16_t* units = reinterpret_cast<char16_t*>(text.data());
        for (quint64 i = 0; i < length; ++i)
            units[i] = qFromLittleEndian<quint16>(units + i);
    }
    return text;
}

void CArchive::writeTag(quint32 index, bool isClass)
{
    if (index < kBigObjectTag) {
        *this << quint16(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << quint32(isClass ? (kBigClassTag | index) : index);
    }
}

void CArchive::WriteObject(const CObject* object)
{
    requireStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    if (auto it = m_storeMap.constFind(object); it != m_storeMap.constEnd()) {
        writeTag(it.value(), false);
        return;
    }
    const CRuntimeClass* cls = object->GetRuntimeClass();
    if (!cls)
        AfxThrowArchiveException(CArchiveException::badClass);
    if (auto it = m_storeMap.constFind(cls); it != m_storeMap.constEnd()) {
        writeTag(it.value(), true);
    } else {
        const QByteArray name(cls->m_lpszClassName);
        *this << kNewClassTag << cls->m_wSchema << quint16(name.size());
        Write(name.constData(), quint32(name.size()));
        m_storeMap.insert(cls, m_nMapCount++);
    }
    m_storeMap.insert(object, m_nMapCount++);
    const_cast<CObject*>(object)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    requireLoading();
    quint16 tag;
    *this >> tag;
    quint32 objTag;
    if (tag == kBigObjectTag) {
        *this >> objTag;
    } else {
        objTag = (quint32(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }

    const CRuntimeClass* cls = nullptr;
    if (tag == kNewClassTag) {
        quint16 schema;
        quint16 nameLength;
        *this >> schema >> nameLength;
        if (nameLength == 0 || nameLength > 64)
            AfxThrowArchiveException(CArchiveException::badClass);
        QByteArray name(nameLength, '\0');
        readExactly(name.data(), nameLength);
        cls = CRuntimeClass::FromName(QString::fromLatin1(name));
        if (!cls)
            AfxThrowArchiveException(CArchiveException::badClass);
        if (cls->m_wSchema != schema)
            AfxThrowArchiveException(CArchiveException::badSchema);
        m_loadMap.append(LoadEntry{cls, nullptr});
        ++m_nMapCount;
    } else if (objTag & kBigClassTag) {
        const quint32 index = objTag & ~kBigClassTag;
        if (index == 0 || index >= quint32(m_loadMap.size()) || !m_loadMap[index].cls ||
            m_loadMap[index].object)
            AfxThrowArchiveException(CArchiveException::badIndex);
        cls = m_loadMap[index].cls;
    } else {
        if (objTag == 0)
            return nullptr;
        if (objTag >= quint32(m_loadMap.size()) || !m_loadMap[objTag].object)
            AfxThrowArchiveException(CArchiveException::badIndex);
        CObject* seen = m_loadMap[objTag].object;
        if (expected && !seen->IsKindOf(expected))
            AfxThrowArchiveException(CArchiveException::badClass);
        return seen;
    }

    if (expected && cls != expected)
        AfxThrowArchiveException(CArchiveException::badClass);
    m_budget.Charge(kObjectCost);
    CObject* object = cls->CreateObject();
    if (!object)
        AfxThrowMemoryException();
    m_loadMap.append(LoadEntry{cls, object});
    ++m_nMapCount;
    try {
        object->Serialize(*this);
    } catch (...) {
        m_loadMap.last().object = nullptr;
        delete object;
        throw;
    }
    return object;
}
