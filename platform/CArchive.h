#pragma once
// Reader and writer of the framework's archive format over any CFile, byte
// for byte what the vault server writes and reads (little-endian values,
// counts, length-prefixed strings, CTime, object tags).
//
// Loading never reads ahead: each value takes exactly its own bytes from the
// file, so a socket can carry other data right after an archive. Storing is
// buffered and reaches the file on Flush(), Close() or destruction.

#include "platform/CTime.h"
#include "platform/ReplyBudget.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <memory>

class CFile;
class CMemFile;
class CObject;
struct CRuntimeClass;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1
    };

    CArchive(CFile* file, Mode mode);
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }
    CFile* GetFile() const { return m_pFile; }

    // Raw bytes. Read returns how many arrived (short at the end of the file).
    quint32 Read(void* buffer, quint32 count);
    void Write(const void* buffer, quint32 count)
    {
        // A record is written a few bytes a value: while the buffer stays
        // short of its flush mark they are copied here, without a call.
        if (quint64(m_writeUsed) + count < m_writeLimit) {
            std::memcpy(m_writeBuffer.get() + m_writeUsed, buffer, count);
            m_writeUsed += count;
            return;
        }
        writeBuffered(buffer, count);
    }
    // Tells a storing archive that about bytes more are coming: a memory
    // file makes room for them at once. Other files take no notice.
    void ReserveAhead(quint64 bytes);
    void Flush();
    // Flushes a storing archive; the archive is unusable afterwards.
    void Close();
    // Drops unwritten bytes without touching the file.
    void Abort();

    CArchive& operator<<(quint8 v) { return storeLE(v); }
    CArchive& operator<<(qint8 v) { return *this << quint8(v); }
    CArchive& operator<<(quint16 v) { return storeLE(v); }
    CArchive& operator<<(qint16 v) { return *this << quint16(v); }
    CArchive& operator<<(qint32 v) { return storeLE(v); }
    CArchive& operator<<(quint32 v) { return storeLE(v); }
    CArchive& operator<<(qint64 v) { return storeLE(v); }
    CArchive& operator<<(quint64 v) { return *this << qint64(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const QString& text);
    CArchive& operator<<(const CTime& time) { return *this << time.GetTime(); }

    CArchive& operator>>(quint8& v);
    CArchive& operator>>(qint8& v);
    CArchive& operator>>(quint16& v);
    CArchive& operator>>(qint16& v);
    CArchive& operator>>(qint32& v);
    CArchive& operator>>(quint32& v);
    CArchive& operator>>(qint64& v);
    CArchive& operator>>(quint64& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(QString& text);
    CArchive& operator>>(CTime& time);

    // The collections' element count: WORD below 0xFFFF, else 0xFFFF and a DWORD.
    void WriteCount(quint32 count);
    // Refuses (as the end of the file) a count whose elements, at elementCost bytes
    // each at the least, could not fit what is left of the budget.
    quint32 ReadCount(quint32 elementCost = 1);

    // A string in the Unicode build's form (FF FE FF marker). Reading accepts
    // the narrow form too, decoded from the ANSI code page.
    void WriteString(const QString& text);
    QString ReadString();

    // Objects with class tags, for rows written "as an object of their class".
    // A class is written by name and schema the first time, by index after.
    void WriteObject(const CObject* object);
    // Returns a new object (the caller owns it), an object read before, or null.
    // Throws badClass for an unknown or unexpected class, badSchema for a
    // schema other than the registered one, badIndex for a dangling reference.
    CObject* ReadObject(const CRuntimeClass* expected = nullptr);

    // What a loading archive may still decode; strings, counts and objects
    // count against it, and a record's own lists may too.
    ReplyBudget& Budget() { return m_budget; }

private:
    // Stored bytes reach the file once this many wait in the buffer.
    static constexpr quint32 kFlushAt = 4096;

    template <typename T> CArchive& storeLE(T v)
    {
        quint8 bytes[sizeof(T)];
        qToLittleEndian(v, bytes);
        Write(bytes, sizeof(T));
        return *this;
    }
    // Write's way for what the buffer cannot simply take: the first bytes,
    // the bytes that reach the flush mark, a large block, a loading archive.
    void writeBuffered(const void* buffer, quint32 count);
    void readExactly(void* buffer, quint32 count);
    void requireLoading() const;
    void requireStoring() const;
    void writeTag(quint32 index, bool isClass);

    CFile* m_pFile;
    // The same file when it is a memory file, read in place without a call
    // through the file's interface per value.
    CMemFile* m_pMemFile = nullptr;
    Mode m_mode;
    // Storing: room for a flush mark's worth and the largest value that
    // crosses it. m_writeLimit is the mark once the buffer is there, and 0
    // before, on loading and after Close(), so Write's short way stays shut.
    std::unique_ptr<char[]> m_writeBuffer;
    quint32 m_writeUsed = 0;
    quint32 m_writeLimit = 0;
    // Storing: object or class address to index. Loading: index to class or object.
    QHash<const void*, quint32> m_storeMap;
    struct LoadEntry
    {
        const CRuntimeClass* cls = nullptr;
        CObject* object = nullptr;
    };
    QList<LoadEntry> m_loadMap;
    quint32 m_nMapCount = 1;
    ReplyBudget m_budget;
};
