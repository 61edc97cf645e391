// The test vault's readers of data-port commands (uploads, the three file
// downloads, the updater, the version queries) and of the request bodies
// that register uploads, run against a small vault. The first byte picks:
// below 128 a data-port command, else a check-in, file or associated-file
// replacement body. Bad input must end in TestVaultError or TestVaultClosed,
// never a crash.

#include "testvault/TestVaultCheckInRequests.h"
#include "testvault/TestVaultDataPort.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultRecord.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <cstddef>
#include <cstdint>

namespace {

// A data channel whose input is a fixed byte buffer and whose replies go nowhere, so a data-port
// command can run without a socket.
class BufferChannel : public TestVaultDataChannel
{
public:
    explicit BufferChannel(QByteArray bytes) : m_source(std::move(bytes)) {}
    TestVaultSource& Input() override { return m_source; }
    void Reply(const QByteArray&) override {}
    // A streamed reply still calls fill for each piece, so the code that produces the reply runs
    // in full. Example: size 10000 calls fill at offsets 0, 4096 and 8192 with lengths 4096, 4096
    // and 1808.
    void ReplyStream(qint64 size, const TestVaultConnection::Fill& fill) override
    {
        char piece[4096];
        for (qint64 offset = 0; offset < size; offset += qint64(sizeof piece))
            fill(piece, offset, qMin<qint64>(sizeof piece, size - offset));
    }
    // Recording requests are ignored.
    void SetRecording(bool) override {}

private:
    TestVaultBufferSource m_source;
};

// Seeds user ann and project P. It adds document d with revision A, which carries a pdf associated
// extension. It stores bytes for that revision and its pdf, pending uploads under d and d.pdf, and
// an updater.
void seed(TestVaultState& state)
{
    state.AddUser(QStringLiteral("ann"), QStringLiteral("pw"));
    state.AddProject(QStringLiteral("P"));
    TestVaultDocument document;
    document.Name = QStringLiteral("d");
    document.Project = QStringLiteral("P");
    TestVaultRevision revision;
    revision.Record.Rev = QStringLiteral("A");
    revision.AssociatedExtensions = {QStringLiteral("pdf")};
    document.Revisions.append(revision);
    state.Documents().AddDocument(document);
    TestVaultFileStore& files = state.Files();
    files.Put(TestVaultFileStore::RevisionKey(QStringLiteral("d"), QStringLiteral("A")),
              TestVaultFile::FromBytes("revision"));
    files.Put(TestVaultFileStore::AssociatedKey(QStringLiteral("d"), QStringLiteral("A"), QStringLiteral("pdf")),
              TestVaultFile::FromBytes("%PDF"));
    files.Put(TestVaultFileStore::UploadKey(QStringLiteral("d")), TestVaultFile::FromBytes("new"));
    files.Put(TestVaultFileStore::UploadKey(QStringLiteral("d.pdf")), TestVaultFile::FromBytes("%PDF-2"));
    files.SetUpdater("MZ");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // A fresh vault for each input, so an upload or replacement from one input does not carry over
    // to the next.
    TestVaultState state;
    seed(state);
    try {
        // Selector bytes below 128 hand all the remaining bytes to the data port, whose own
        // command bytes decide what runs.
        if (data[0] < 128) {
            BufferChannel channel(rest);
            TestVaultRecord record;
            TestVaultDataPort::Run(channel, state, record);
            return 0;
        }
        static const qint32 kRequests[] = {TestVaultCheckInRequests::kCheckIn, TestVaultCheckInRequests::kReplaceFile,
                                           TestVaultCheckInRequests::kReplaceAssociatedFile};
        TestVaultHeader header;
        header.User = QStringLiteral("ann");
        // Example: selector 129 gives (129 - 128) % 3 = 1, the file replacement.
        header.Request = kRequests[(data[0] - 128) % 3];
        TestVaultBufferSource source(rest);
        TestVaultReader in(source);
        TestVaultWriter out;
        // Run reads the body from in as user ann; the written answer is dropped.
        TestVaultCheckInRequests::Run(header, in, state, out);
    } catch (const TestVaultError&) {
    } catch (const TestVaultClosed&) {
    }
    return 0;
}
