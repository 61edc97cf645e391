// The data port: files and short queries travel here without the request
// header, each on a connection of its own.

#include "protocol/HardCloseSocket.h"
#include "protocol/kestReplyCodes.h"
#include "protocol/kestArchive.h"
#include "protocol/kestCheckInInfo.h"
#include "protocol/kestConnection.h"
#include "protocol/kestFileStatus.h"
#include "protocol/kestProgressSink.h"
#include "protocol/kestRawSocketFile.h"
#include "protocol/kestReplaceAssociatedFileInfo.h"
#include "protocol/kestReplaceFileInfo.h"
#include "protocol/kestResponseCheckInInfo.h"
#include "protocol/kestStringUtils.h"

#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/CMemFile.h"

#include <QSaveFile>
#include <QtEndian>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

namespace {

constexpr int kBlock = 16384;
constexpr int kSocketBuffer = 65536;
constexpr int kNotOpened = 41;
// The wire's size field is a signed 32-bit int: larger files cannot be announced.
constexpr qint64 kLargestWireSize = 0x7FFFFFFF;

// A destination file written through a save file, so nothing appears under
// the final name until it is committed.
class SaveFileAdapter : public CFile
{
public:
    explicit SaveFileAdapter(QSaveFile& file) : m_file(file) {}
    quint32 Read(void*, quint32) override { return 0; }
    void Write(const void* buffer, quint32 count) override
    {
        if (m_file.write(static_cast<const char*>(buffer), qint64(count)) != qint64(count))
            AfxThrowFileException(CFileException::genericException, -1);
    }

private:
    QSaveFile& m_file;
};

// The bytes a data-port command's writes make, built before its connection
// so that they leave with it.
template <typename Write> QByteArray CommandBytes(Write write)
{
    CMemFile block;
    kestArchive archive;
    archive.SetFile(&block);
    write(archive);
    return QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), qsizetype(block.GetLength()));
}

// What the connect did not hand of the first bytes, written now.
void WriteRest(CFile& file, const QByteArray& first, qint64 handed)
{
    if (handed < first.size())
        file.Write(first.constData() + handed, quint32(first.size() - handed));
}

void StepProgress(kestProgressSink* progress, int count)
{
    if (!progress)
        return;
    progress->SetStep(count);
    progress->StepIt();
}

// A file's bytes may take as long as they need while they keep moving: each
// whole block moved (the count crossing a block's boundary) gives the
// transfer another Exchange Timeout, so only a transfer in which no block
// moved for that long fails. What comes before and after the bytes is
// bounded as every exchange is. A download's block has moved once it is
// received; an upload's only once the server has taken it, which the socket
// follows in its send queue (PutFile).
void NoteMoved(SOCKET socket, qint64 before, qint64 after)
{
    if (after / kBlock != before / kBlock)
        Socket::ExtendExchange(socket);
}

// Reads exactly the announced bytes, then waits for the server to close: 40
// when fewer arrived, so a cut-off download never passes for a whole one, and
// 40 when anything follows them, which no reply of this port may carry (those
// bytes never reach the destination).
int ReceiveUntilClosed(kestRawSocketFile& file, qint32 size, CFile* destination, kestProgressSink* progress)
{
    if (progress && size > 0) {
        progress->SetRange32(0, size);
        progress->SetPos(0);
    }
    // Left unset: every byte is received before it is written out.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
    qint64 received = 0;
    while (received < size) {
        const quint32 got = file.Read(buffer.get(), quint32(std::min<qint64>(kBlock, size - received)));
        if (got == 0)
            return kestReplyCodes::kCommunication;
        if (destination)
            destination->Write(buffer.get(), got);
        NoteMoved(file.GetSocket(), received, received + got);
        received += got;
        StepProgress(progress, int(got));
    }
    char extra = 0;
    return file.Read(&extra, 1) == 0 ? 0 : kestReplyCodes::kCommunication;
}

// The answer of a file download: the result, for the file getters two
// times, the size, then the bytes. Returns the server's result or the
// transfer's failure; a reply that stops early throws.
int ReceiveFileAnswer(kestRawSocketFile& file, kestArchive& archive, qint64* time1, qint64* time2,
                      CFile* destination, kestProgressSink* progress)
{
    qint32 answer = 0;
    if (archive.ReadInt(answer) != 4)
        throw kestReplyCodes::kCommunication;
    if (answer != 0)
        return answer;
    if (time1 && time2) {
        qint32 first = 0;
        qint32 second = 0;
        if (archive.ReadInt(first) != 4 || archive.ReadInt(second) != 4)
            throw kestReplyCodes::kCommunication;
        *time1 = first;
        *time2 = second;
    }
    qint32 size = 0;
    if (archive.ReadInt(size) != 4 || size < 0)
        throw kestReplyCodes::kCommunication;
    return ReceiveUntilClosed(file, size, destination, progress);
}

} // namespace

SOCKET kestConnection::openDataSocket(const QByteArray& command, qint64* handed) const
{
    const SOCKET socket = GetDataEndpoint().Connect(kConnectTimeoutMs, command, handed);
    if (socket == INVALID_SOCKET)
        return INVALID_SOCKET;
    const int size = kSocketBuffer;
    if (setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0 ||
        setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) {
        HardCloseSocket(socket);
        return INVALID_SOCKET;
    }
    // TCP_NODELAY is set by the connect already.
    SetHardCloseOption(socket);
    Socket::StartExchange(socket);
    return socket;
}

bool kestConnection::PutFile(const QString& name, CFile* source, kestProgressSink* progress, int& code)
{
    code = 0;
    if (!source) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    qint64 length = 0;
    code = RunGuarded([&] { length = source->GetLength(); });
    if (code != 0)
        return false;
    if (length < 0 || length > kLargestWireSize) {
        code = kestFileStatus::FileTooLargeForWire;
        return false;
    }
    const qint32 size = qint32(length);
    // The command, the name, the size and the first block of the contents
    // leave with the connection: a small file takes one send, not five.
    QByteArray first;
    auto writeInt = [&](qint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        first.append(bytes, 4);
    };
    QByteArray wide(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (qsizetype i = 0; i + 1 < wide.size(); i += 2)
            std::swap(wide[i], wide[i + 1]);
    }
    first.reserve(12 + wide.size() + std::min(kBlock, size));
    writeInt(2000);
    writeInt(qint32(wide.size()));
    first.append(wide);
    writeInt(size);
    const qsizetype headSize = first.size();
    code = RunGuarded([&] {
        if (size == 0)
            return;
        const quint32 wanted = quint32(std::min(kBlock, size));
        first.resize(headSize + wanted);
        const quint32 got = source->Read(first.data() + headSize, wanted);
        // A source that ends before its length cannot complete the
        // announced size.
        if (got == 0)
            throw kestReplyCodes::kCommunication;
        first.resize(headSize + qsizetype(got));
    });
    if (code != 0)
        return false;
    qint64 handed = 0;
    SOCKET socket = openDataSocket(first, &handed);
    if (socket == INVALID_SOCKET) {
        code = kNotOpened;
        return false;
    }
    HardCloseGuard guard(socket);
    int result = 0;
    code = RunGuarded([&] {
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        kestArchive archive;
        archive.SetFile(&file);
        if (progress)
            progress->SetRange32(0, size);
        // A block the socket's buffer took has not reached the server yet:
        // the server's taking each block, and the last, keeps the transfer
        // going, and the answer is waited for once all of it was taken, for
        // as long again as the bytes took to leave besides the timeout: what
        // took them may be a relay still passing them on. What the connect
        // handed counts from here, as what is still queued.
        Socket::FollowSendQueue(socket, kBlock);
        WriteRest(file, first, handed);
        qint64 sent = first.size() - headSize;
        StepProgress(progress, int(sent));
        // Left unset: every byte is read from the source before it is sent.
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBlock);
        while (sent < size) {
            const quint32 wanted = quint32(std::min<qint64>(kBlock, size - sent));
            const quint32 got = source->Read(buffer.get(), wanted);
            // A source that ends before its length cannot complete the
            // announced size; the server is left to see the connection drop.
            if (got == 0)
                throw kestReplyCodes::kCommunication;
            file.Write(buffer.get(), got);
            sent += got;
            StepProgress(progress, int(got));
        }
        Socket::FollowedSendEnds(socket);
        qint32 answer = 0;
        if (archive.ReadInt(answer) != 4)
            throw kestReplyCodes::kCommunication;
        result = answer;
    });
    if (code == 0)
        code = result;
    return code == 0;
}

bool kestConnection::getFile(int command, const QString& doc, const QString& rev, const QString* ext,
                             const QString& project, CFile* destination, kestProgressSink* progress,
                             qint64& time1, qint64& time2, int& code)
{
    QString trimmedDoc = doc;
    QString trimmedRev = rev;
    QString trimmedExt = ext ? *ext : QString();
    const bool given =
        ext ? TrimAllNonEmpty({&trimmedDoc, &trimmedRev, &trimmedExt}) : TrimAllNonEmpty({&trimmedDoc});
    if (!given) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    SetProject(project);
    const QString user = GetUser();
    QByteArray question;
    code = RunGuarded([&] {
        question = CommandBytes([&](kestArchive& archive) {
            archive.WriteInt(command);
            // The getters without an extension send the names as given.
            archive.WriteStringW(ext ? trimmedDoc : doc);
            archive.WriteStringW(ext ? trimmedRev : rev);
            if (ext)
                archive.WriteStringA(trimmedExt);
            archive.WriteStringA(user);
        });
    });
    if (code != 0)
        return false;
    qint64 handed = 0;
    SOCKET socket = openDataSocket(question, &handed);
    if (socket == INVALID_SOCKET) {
        code = kNotOpened;
        return false;
    }
    HardCloseGuard guard(socket);
    int result = 0;
    code = RunGuarded([&] {
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        kestArchive archive;
        archive.SetFile(&file);
        WriteRest(file, question, handed);
        result = ReceiveFileAnswer(file, archive, &time1, &time2, destination, progress);
    });
    if (code == 0)
        code = result;
    return code == 0;
}

bool kestConnection::GetDocumentFile(const QString& doc, const QString& rev, const QString& project,
                                     CFile* destination, kestProgressSink* progress, qint64& time1,
                                     qint64& time2, int& code)
{
    return getFile(2001, doc, rev, nullptr, project, destination, progress, time1, time2, code);
}

bool kestConnection::GetDocumentFileAlt(const QString& doc, const QString& rev, const QString& project,
                                        CFile* destination, kestProgressSink* progress, qint64& time1,
                                        qint64& time2, int& code)
{
    return getFile(2002, doc, rev, nullptr, project, destination, progress, time1, time2, code);
}

bool kestConnection::GetAssociatedFile(const QString& doc, const QString& rev, const QString& ext,
                                       const QString& project, CFile* destination, kestProgressSink* progress,
                                       qint64& time1, qint64& time2, int& code)
{
    return getFile(2003, doc, rev, &ext, project, destination, progress, time1, time2, code);
}

bool kestConnection::DownloadUpdater(CFile* destination, kestProgressSink* progress, int& code)
{
    QByteArray question;
    code = RunGuarded([&] {
        question = CommandBytes([](kestArchive& archive) {
            archive.WriteInt(3000);
            archive.WriteStringA(QStringLiteral("latest\\kestUpdater.exe"));
        });
    });
    if (code != 0)
        return false;
    qint64 handed = 0;
    SOCKET socket = openDataSocket(question, &handed);
    if (socket == INVALID_SOCKET) {
        code = kNotOpened;
        return false;
    }
    HardCloseGuard guard(socket);
    int result = 0;
    code = RunGuarded([&] {
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        kestArchive archive;
        archive.SetFile(&file);
        WriteRest(file, question, handed);
        result = ReceiveFileAnswer(file, archive, nullptr, nullptr, destination, progress);
    });
    if (code == 0)
        code = result;
    return code == 0;
}

bool kestConnection::DownloadUpdater(const QString& path, kestProgressSink* progress, int& code)
{
    QSaveFile save(path);
    // Unbuffered, so that a write the disk cuts short shows in its count and
    // a cut updater is never committed.
    if (!save.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        code = kestReplyCodes::kCommunication;
        return false;
    }
    SaveFileAdapter adapter(save);
    if (!DownloadUpdater(&adapter, progress, code)) {
        save.cancelWriting();
        return false;
    }
    if (!save.commit()) {
        code = kestReplyCodes::kCommunication;
        return false;
    }
    return true;
}

namespace {

// A version query's question: the command, the form, the kind.
QByteArray VersionQuestion(qint32 command, qint32 form, qint32 clientKind)
{
    QByteArray question(12, Qt::Uninitialized);
    qToLittleEndian(command, question.data());
    qToLittleEndian(form, question.data() + 4);
    qToLittleEndian(clientKind, question.data() + 8);
    return question;
}

// One version query, its question handed as far as the connect took it,
// then the answers read by the caller's step whatever the result.
template <typename ReadAnswers>
int RunVersionQuery(SOCKET socket, const QByteArray& question, qint64 handed, ReadAnswers readAnswers)
{
    int result = 0;
    const int failure = kestConnection::RunGuarded([&] {
        kestRawSocketFile file(socket, kestRawSocketFile::singleReceive);
        kestArchive archive;
        archive.SetFile(&file);
        WriteRest(file, question, handed);
        qint32 answer = 0;
        if (archive.ReadInt(answer) != 4)
            throw kestReplyCodes::kCommunication;
        result = answer;
        readAnswers(archive);
    });
    return failure != 0 ? failure : result;
}

void ReadIntOrFail(kestArchive& archive, int& value)
{
    qint32 read = 0;
    if (archive.ReadInt(read) != 4)
        throw kestReplyCodes::kCommunication;
    value = read;
}

} // namespace

bool kestConnection::GetServerVersion(int clientKind, int& version, int& code)
{
    const QByteArray question = VersionQuestion(3002, 2, clientKind);
    qint64 handed = 0;
    SOCKET socket = openDataSocket(question, &handed);
    if (socket == INVALID_SOCKET) {
        code = kNotOpened;
        return false;
    }
    HardCloseGuard guard(socket);
    code = RunVersionQuery(socket, question, handed,
                           [&](kestArchive& archive) { ReadIntOrFail(archive, version); });
    return code == 0;
}

bool kestConnection::GetServerVersionEx(int clientKind, int& version, int& extra, QString& text, int& code)
{
    const QByteArray question = VersionQuestion(3004, 2, clientKind);
    qint64 handed = 0;
    SOCKET socket = openDataSocket(question, &handed);
    if (socket == INVALID_SOCKET) {
        code = kNotOpened;
        return false;
    }
    HardCloseGuard guard(socket);
    code = RunVersionQuery(socket, question, handed, [&](kestArchive& archive) {
        ReadIntOrFail(archive, version);
        ReadIntOrFail(archive, extra);
        archive.ReadStringA(text);
    });
    return code == 0;
}

bool kestConnection::GetServerVersionInfo(int clientKind, int& version, QString& text1, QString& text2,
                                          int& extra, int& code)
{
    const QByteArray question = VersionQuestion(3005, IsWow64() ? 3 : 2, clientKind);
    qint64 handed = 0;
    SOCKET socket = openDataSocket(question, &handed);
    if (socket == INVALID_SOCKET) {
        code = kNotOpened;
        return false;
    }
    HardCloseGuard guard(socket);
    code = RunVersionQuery(socket, question, handed, [&](kestArchive& archive) {
        ReadIntOrFail(archive, version);
        archive.ReadStringA(text1);
        archive.ReadStringA(text2);
        ReadIntOrFail(archive, extra);
    });
    return code == 0;
}

int kestConnection::QueryServerVersion(int clientKind)
{
    int version = 0;
    int code = 0;
    int extra = 0;
    QString text1;
    QString text2;
    if (GetServerVersionInfo(clientKind, version, text1, text2, extra, code) && version != 0)
        return version;
    version = 0;
    if (GetServerVersionEx(clientKind, version, extra, text1, code) && version != 0)
        return version;
    version = 0;
    if (GetServerVersion(clientKind, version, code))
        return version;
    return 0;
}

bool kestConnection::CheckInDocument(const QString& doc, const QString& rev, const QString& project,
                                     const QString& note, qint64 modTime, qint64 createTime,
                                     kestDocRevInfo2* docRevInfo, int stdLibraryType, const QString& lifecycle,
                                     bool releaseOwnership, CFile* source, kestProgressSink* progress,
                                     int& code)
{
    if (!source || !docRevInfo) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    forgetRequestReach();
    qint64 start = -1;
    RunGuarded([&] { start = source->GetPosition(); });
    if (!PutFile(doc, source, progress, code)) {
        if (code != kestReplyCodes::kBusy)
            return false;
        // The repeat sends the same bytes again, from where the first began.
        if (start >= 0 && RunGuarded([&] { source->Seek(start, CFile::begin); }) != 0) {
            code = kestReplyCodes::kCommunication;
            return false;
        }
        if (!PutFile(doc, source, progress, code))
            return false;
    }
    const QString user = GetUser();
    for (int attempt = 0; attempt < 2; ++attempt) {
        kestCheckInInfo request(doc, rev, project, user, note, modTime, createTime, docRevInfo, 0,
                                stdLibraryType, lifecycle, releaseOwnership);
        kestResponseCheckInInfo response;
        Transact(&request, &response);
        code = response.GetErrorCode();
        if (code != kestReplyCodes::kBusy)
            break;
    }
    return code == 0;
}

bool kestConnection::CheckInNonRevManagedDocument(const QString& doc, const QString& project, qint64 modTime,
                                                  qint64 createTime, kestDocRevInfo2* docRevInfo,
                                                  int stdLibraryType, const QString& extraSubPath,
                                                  CFile* source, kestProgressSink* progress, int& code)
{
    if (!source || !docRevInfo) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    forgetRequestReach();
    if (!PutFile(doc, source, progress, code))
        return false;
    kestCheckInInfo request(doc, QStringLiteral("Not Revision Managed"), project, QString(), QString(), modTime,
                            createTime, docRevInfo, 0, stdLibraryType, QString(), false);
    request.SetCreatePreviewBitmap(true);
    request.SetExtraSubPath(extraSubPath);
    request.SetIsUnManagedMarker(true);
    kestResponseCheckInInfo response;
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

bool kestConnection::ReplaceFile(const QString& doc, const QString& rev, const QString& note, qint64 modTime,
                                 CFile* source, bool useOldTime, kestProgressSink* progress, int& code)
{
    if (!source) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    if (!PutFile(doc, source, progress, code))
        return false;
    kestReplaceFileInfo request(doc, rev, GetUser(), note, modTime, useOldTime);
    kestResponseCheckInInfo response;
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}

bool kestConnection::ReplaceAssociatedFile(const QString& doc, const QString& ext, const QString& rev,
                                           CFile* source, kestProgressSink* progress, int& code)
{
    QString trimmedDoc = doc;
    QString trimmedExt = ext;
    QString trimmedRev = rev;
    if (!TrimAllNonEmpty({&trimmedDoc, &trimmedExt, &trimmedRev}) || !source) {
        code = kestReplyCodes::kInvalidRequest;
        return false;
    }
    if (!PutFile(trimmedDoc + QLatin1Char('.') + trimmedExt, source, progress, code))
        return false;
    kestReplaceAssociatedFileInfo request(trimmedDoc, trimmedRev, GetUser(), trimmedExt);
    kestResponseCheckInInfo response;
    Transact(&request, &response);
    code = response.GetErrorCode();
    return code == 0;
}
