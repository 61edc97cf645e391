/*
 * Serves one data-port command: Run reads the int32 command and hands it to a handler, which reads
 * the command's values with a TestVaultReader, answers with a TestVaultWriter and fills the
 * record's Command and Result. Uploads are received in pieces while they hold a reservation in the
 * file store, and they are stored only when no injected error, empty name or missing room refuses
 * them. Downloads send a header, switch recording off and stream the file's bytes, then return
 * true. Every other handler returns false, and Serve then waits for the client to close.
 */
#include "testvault/TestVaultDataPort.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <QtEndian>

#include <limits>

namespace {

// Result code for a refused request, both sent and stored in the record.
constexpr qint32 kInvalid = TestVaultState::kInvalidRequest;
// Size of each piece an upload is taken in, and of the stack buffer that receives bytes that are
// thrown away.
constexpr qint64 kUploadPiece = 64 * 1024;
// The most an upload's announced size reserves before its bytes arrive.
constexpr qint64 kUploadReserve = 4 * 1024 * 1024;

// Forwards each channel call to a live connection unchanged; it holds a reference, so the
// connection must outlive it.
class ConnectionChannel : public TestVaultDataChannel
{
public:
    explicit ConnectionChannel(TestVaultConnection& connection) : m_connection(connection) {}
    TestVaultSource& Input() override { return m_connection; }
    void Reply(const QByteArray& bytes) override { m_connection.Reply(bytes); }
    void ReplyStream(qint64 size, const TestVaultConnection::Fill& fill) override
    {
        m_connection.ReplyStream(size, fill);
    }
    void SetRecording(bool on) override { m_connection.SetRecording(on); }

private:
    TestVaultConnection& m_connection;
};

// A byte count of a counted text, refused when negative or beyond the limit.
qint32 textBytes(TestVaultReader& in, const char* what)
{
    const qint32 count = in.Int();
    // Checking before Raw keeps an oversized count from asking for a huge read.
    if (count < 0 || count > TestVaultDataPort::kMaxNameBytes)
        throw TestVaultError(std::string(what) + " byte count out of range: " + std::to_string(count));
    return count;
}

// Reads a counted UTF-16LE text: the byte count must be even and each byte pair becomes one
// character, so a count of 6 yields three characters.
QString wide(TestVaultReader& in, const char* what)
{
    const qint32 count = textBytes(in, what);
    if (count % 2 != 0)
        throw TestVaultError(std::string(what) + " has an odd UTF-16 byte count");
    const QByteArray bytes = in.Raw(count);
    QString text(count / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
    return text;
}

QString narrow(TestVaultReader& in, const char* what)
{
    return TestVaultWriter::FromAnsi(in.Raw(textBytes(in, what)));
}

// The four-byte answer that carries only a result code.
QByteArray intReply(qint32 value)
{
    TestVaultWriter out;
    out.Int(value);
    return out.Bytes();
}

// Takes the announced bytes in pieces; kept only when keep says so, each
// piece received straight into its place. The announced size comes from the
// client: room for it is made ahead only up to kUploadReserve, and beyond
// that in steps that never run further ahead of what has arrived than what
// has arrived, so a size never sent makes the server hold little.
QByteArray receiveContents(TestVaultDataChannel& channel, qint64 size, bool keep)
{
    QByteArray kept;
    char piece[kUploadPiece];
    // Recording is off from the first byte to the last, so upload contents do not enter the
    // record.
    channel.SetRecording(false);
    if (keep)
        kept.reserve(qsizetype(qMin(size, kUploadReserve)));
    for (qint64 done = 0; done < size;) {
        const qint64 count = qMin(kUploadPiece, size - done);
        if (keep) {
            // Example: for a 10 MiB upload the first reserve is 4 MiB; at 4 MiB done the next
            // piece needs more, so capacity grows to min(10 MiB, max(4 MiB + 64 KiB, 8 MiB)) = 8
            // MiB, and later to 10 MiB.
            if (kept.capacity() < done + count)
                kept.reserve(qsizetype(qMin(size, qMax(done + count, 2 * done))));
            // Resizing before Take lets each piece land in its final place, and kept never grows
            // past what has been asked of the input.
            kept.resize(qsizetype(done + count));
            channel.Input().Take(kept.data() + done, count);
        } else {
            channel.Input().Take(piece, count);
        }
        done += count;
    }
    channel.SetRecording(true);
    return kept;
}

bool putFile(TestVaultDataChannel& channel, TestVaultState& state, TestVaultRecord& record, bool mayStore)
{
    TestVaultReader in(channel.Input());
    const QString name = wide(in, "file name");
    const qint32 size = in.Int();
    if (size < 0) {
        // Nothing can follow a size the client cannot have meant.
        record.Result = kInvalid;
        channel.Reply(intReply(kInvalid));
        return false;
    }
    // The bytes are still drained, so the answer follows the whole upload on the stream.
    if (!mayStore) {
        receiveContents(channel, size, false);
        record.Result = kInvalid;
        channel.Reply(intReply(kInvalid));
        return false;
    }
    TestVaultFileStore& files = state.Files();
    const bool keepBytes = files.KeepsBytes();
    // A failed booking still lets the upload be received, but not kept, and it is refused below.
    const bool fits = files.ReserveUpload(size);
    // Releases the booking however the function leaves, by return or by an exception while
    // receiving, including after PutUpload.
    struct Booking
    {
        TestVaultFileStore& files;
        qint64 size;
        bool held;
        ~Booking()
        {
            if (held)
                files.ReleaseUpload(size);
        }
    } booking{files, size, fits};
    TestVaultFile file;
    file.Size = size;
    file.Kept = keepBytes;
    // A client cut off before the last byte ends here, and nothing is stored.
    file.Bytes = receiveContents(channel, size, keepBytes && fits);
    // An injected error wins over every other outcome; with none, an empty name or a failed
    // booking gives kInvalid, and only a zero result stores the file.
    qint32 result = state.TakeInjectedError(TestVaultDataPort::kPutFile);
    if (!result && (name.isEmpty() || !fits))
        result = kInvalid;
    if (!result)
        files.PutUpload(name, file);
    record.Result = result;
    channel.Reply(intReply(result));
    return false;
}

// The answer of a download: the result alone, or the result 0, the times
// when asked for, the size and the bytes.
bool sendFile(TestVaultDataChannel& channel, TestVaultRecord& record, qint32 result,
              const TestVaultFile& file, bool withTimes)
{
    record.Result = result;
    // A nonzero result is answered alone and nothing is streamed.
    if (result != TestVaultState::kOk) {
        channel.Reply(intReply(result));
        return false;
    }
    // The size field is an int32, so a larger file cannot be described and the exchange is
    // abandoned.
    if (file.Size > std::numeric_limits<qint32>::max())
        throw TestVaultError("file too large for the size field: " + std::to_string(file.Size));
    TestVaultWriter head;
    head.Int(0);
    if (withTimes) {
        head.Int(file.Time1);
        head.Int(file.Time2);
    }
    head.Int(qint32(file.Size));
    channel.Reply(head.Bytes());
    // Recording stays off for the streamed bytes; the true return tells the caller that the server
    // ends the answer.
    channel.SetRecording(false);
    channel.ReplyStream(file.Size,
                        [&file](char* out, qint64 offset, qint64 count) { file.Fill(out, offset, count); });
    return true;
}

bool getFile(TestVaultDataChannel& channel, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(channel.Input());
    const QString doc = wide(in, "document");
    const QString rev = wide(in, "revision");
    // Only the associated-file command carries an extension; the other two get commands share the
    // rest of the layout.
    const bool associated = record.Command == TestVaultDataPort::kGetAssociatedFile;
    const QString ext = associated ? narrow(in, "extension") : QString();
    // The user name is consumed and ignored.
    narrow(in, "user name");

    qint32 result = state.TakeInjectedError(record.Command);
    TestVaultDocument document;
    const TestVaultRevision* revision = nullptr;
    // Each lookup runs only while result is still zero, so the first failure is the one answered.
    if (!result && !state.Documents().FindDocument(doc, &document))
        result = TestVaultDocuments::kUnknownDocument;
    // An empty revision name selects the document's latest revision.
    if (!result && !(revision = document.FindRevision(rev)))
        result = TestVaultDocuments::kUnknownRevision;
    TestVaultFile file;
    if (!result) {
        const QString key = associated
                                ? TestVaultFileStore::AssociatedKey(document.Name, revision->Name(), ext)
                                : TestVaultFileStore::RevisionKey(document.Name, revision->Name());
        // A missing stored file is answered as an unknown document.
        if (!state.Files().Find(key, &file))
            result = TestVaultDocuments::kUnknownDocument;
    }
    return sendFile(channel, record, result, file, true);
}

bool downloadUpdater(TestVaultDataChannel& channel, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(channel.Input());
    const QString name = narrow(in, "updater name");
    qint32 result = state.TakeInjectedError(TestVaultDataPort::kDownloadUpdater);
    TestVaultFile file;
    if (!result && !state.Files().Find(TestVaultFileStore::UpdaterKey(name), &file))
        result = TestVaultDocuments::kUnknownDocument;
    return sendFile(channel, record, result, file, false);
}

bool serverVersion(TestVaultDataChannel& channel, TestVaultState& state, TestVaultRecord& record)
{
    TestVaultReader in(channel.Input());
    const qint32 platform = in.Int(); // 2, or 3 from a 64-bit client
    const qint32 clientKind = in.Int();
    Q_UNUSED(platform);
    Q_UNUSED(clientKind);
    const qint32 result = state.TakeInjectedError(record.Command);
    record.Result = result;
    const TestVaultState::ServerVersion version = state.Version();
    // The client reads every value whatever the result.
    TestVaultWriter out;
    out.Int(result);
    out.Int(version.Code);
    // kServerVersion sends only the result and code; the Ex form adds Extra and one text, the Info
    // form two texts and then Extra.
    if (record.Command == TestVaultDataPort::kServerVersionEx) {
        out.Int(version.Extra);
        out.NarrowString(version.Text1);
    } else if (record.Command == TestVaultDataPort::kServerVersionInfo) {
        out.NarrowString(version.Text1);
        out.NarrowString(version.Text2);
        out.Int(version.Extra);
    }
    channel.Reply(out.Bytes());
    return false;
}

} // namespace

bool TestVaultDataPort::Run(TestVaultDataChannel& channel, TestVaultState& state, TestVaultRecord& record,
                            bool mayStore)
{
    TestVaultReader in(channel.Input());
    // Stored before dispatch, so the record names the command even when a handler throws.
    record.Command = in.Int();
    switch (record.Command) {
    case kPutFile:
        return putFile(channel, state, record, mayStore);
    case kGetDocumentFile:
    case kGetDocumentFileAlt:
    case kGetAssociatedFile:
        return getFile(channel, state, record);
    case kDownloadUpdater:
        return downloadUpdater(channel, state, record);
    case kServerVersion:
    case kServerVersionEx:
    case kServerVersionInfo:
        return serverVersion(channel, state, record);
    default:
        throw TestVaultError("unknown data port command " + std::to_string(record.Command));
    }
}

void TestVaultDataPort::Serve(TestVaultConnection& connection, TestVaultState& state, TestVaultRecord& record)
{
    ConnectionChannel channel(connection);
    // Storing is allowed only when the peer's address has logged in; a false return means the
    // client ends the exchange, so the server waits for its close.
    if (!Run(channel, state, record, state.HasLoggedIn(connection.PeerAddress())))
        connection.WaitForPeerClose();
}
