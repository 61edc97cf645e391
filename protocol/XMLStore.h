#pragma once
// The positional value stream. Values are written one after the other with no
// names or separators, so the order of the calls is the whole format; the
// tags exist only to make the calls readable. A store is bound to a socket
// (or a file) and saved or loaded as one block: int32 length, then the bytes.

#include "platform/ReplyBudget.h"
#include "platform/Socket.h"
#include "protocol/kestMemFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <memory>

class XMLObj;

class XMLStore
{
public:
    enum Mode
    {
        modeWrite = 1,
        modeRead = 2
    };
    enum TargetKind
    {
        targetNone = 0,
        targetFile = 1,
        targetSocket = 2
    };

    // The largest block a reader accepts; anything longer, or longer than the
    // reply's budget, is refused before a byte of it is stored.
    static constexpr qint64 kMaxBlock = 0x20000000;
    // Sends (the length word counted in) and receives go in pieces of at
    // most this many bytes.
    static constexpr int kPiece = 524288;

    explicit XMLStore(int mode);
    virtual ~XMLStore();

    XMLStore(const XMLStore&) = delete;
    XMLStore& operator=(const XMLStore&) = delete;

    bool IsWriting() const { return m_mode == modeWrite; }
    bool IsReading() const { return m_mode == modeRead; }

    // Binds a connected socket once; the store never opens or closes it.
    bool SetSocket(SOCKET socket);
    bool SetFile(const QString& path);

    // A record is mostly words: they are written here, in the caller, with
    // no call per value while the block has room.
    void WriteInt(const char*, qint32 value)
    {
        if (!IsWriting())
            wrongMode("INCORRECT MODE, WriteInt()");
        writeWord(value);
    }
    void WriteLong(const char*, qint32 value)
    {
        if (!IsWriting())
            wrongMode("INCORRECT MODE, WriteLong()");
        writeWord(value);
    }
    bool WriteBool(const char* tag, bool flag)
    {
        WriteInt(tag, flag ? 1 : 0);
        return flag;
    }
    void WriteString(const char* tag, const QString& text);
    void WriteArray(const char* tag, const QStringList& strings);
    // Nothing at all is written for a null block or a size below 1.
    int WriteBytes(const char* tag, qint32 size, const void* data);
    // A presence word, then the object's own values when there is one.
    bool WriteObjPtr(const char* tag, const XMLObj* object);
    // Values already in the stream's form (as an earlier read took them),
    // copied as they are.
    void WriteEncoded(const char* bytes, qint64 length)
    {
        if (!IsWriting())
            wrongMode("WriteEncoded() : Incorrect Mode");
        m_buffer.Write(bytes, quint32(length));
    }

    qint32 ReadInt(const char* tag);
    qint32 ReadLong(const char* tag);
    bool ReadBool(const char* tag);
    // A word that stands for a flag: 0 or 1 as they are, any other as set
    // (which writing the flag would not give back).
    bool ReadFlag(const char* tag);
    QString ReadString(const char* tag);
    void ReadArray(const char* tag, QStringList& strings);
    // The stream's own size governs; returns it (0 and an empty block when below 1).
    qint32 ReadBytes(const char* tag, qint32 size, QByteArray& data);
    bool ReadObjPtr(const char* tag, XMLObj* object);

    bool Save();
    bool Load();
    // A read wanted bytes the loaded block did not hold: a text or block
    // that read as empty or cut, where the values raise nothing themselves.
    bool ReadPastEnd() const { return m_bReadPastEnd; }
    // How many values read so far would be written otherwise than they
    // came: a text not marked wide, of a negative or odd count, holding a
    // NUL or cut short; a list of a negative count; a flag other than 0 or 1.
    qint64 AlteredReads() const { return m_alteredReads; }
    // A reader's own value that writing would give otherwise.
    void CountAlteredRead() { ++m_alteredReads; }

    // Receives exactly size bytes; -1 on a failure, 0 when the peer closed
    // first, else the count of the last receive.
    static int ReceiveData(SOCKET socket, char* buffer, int size, int flags);

    // Makes the given bytes the loaded block, as Load does with what arrives.
    void AttachBytes(const QByteArray& bytes);

    // The bytes written so far, or the bytes loaded.
    QByteArray GetBytes() const;
    // The loaded block, shared: what keeps bytes of it keeps it past the
    // store, without a copy. Null for a writing store.
    std::shared_ptr<const char> SharedBlock();
    const kestMemFile& Buffer() const { return m_buffer; }

protected:
    // One send call of the rest of the length word (none once it is out)
    // and a piece of the block; a seam for tests that watch how a block is
    // cut up. Returns the bytes sent, of both together.
    virtual int SendPiece(SOCKET socket, const char* head, int headLength, const char* data, int length);

private:
    [[noreturn]] static void wrongMode(const char* message);
    void writeWord(qint32 value)
    {
        const quint32 word = qToLittleEndian(quint32(value));
        m_buffer.Write(&word, 4);
    }
    void requireReading(const char* message) const;
    qint32 readWord(const char* shortMessage);
    qint64 remaining() const;
    bool sendAll(const char* head, int headLength, const char* data, qint64 length);
    bool saveToSocket();
    bool saveToFile();
    bool loadFromSocket();
    bool loadFromFile();

    int m_mode;
    int m_targetKind = targetNone;
    kestMemFile m_buffer;
    QString m_filePath;
    SOCKET m_socket = INVALID_SOCKET;
    // The loaded block and what its texts and lists decode to.
    ReplyBudget m_budget;
    // The loaded block once shared; its last holder frees it.
    std::shared_ptr<const char> m_sharedBlock;
    bool m_bReadPastEnd = false;
    qint64 m_alteredReads = 0;
};
