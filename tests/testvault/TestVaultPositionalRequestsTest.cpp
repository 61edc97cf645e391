// The request port's positional operations, driven with raw bytes spelt from
// the layouts of the request and response bodies.

#include "RawClient.h"
#include "support/WireBytes.h"

#include "testvault/TestVaultAdminXml.h"
#include "testvault/TestVaultPositionalRequests.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultServer.h"
#include "testvault/TestVaultWorkflow.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

using Port = TestVaultServer::Port;

// Encodes a string as a word of 1, a byte length and the text as UTF-16 little-endian units, two
// bytes per QChar; for example, "ab" becomes Le32(1), Le32(4), 61 00 62 00, and S("") is Le32(1)
// followed by Le32(0).
QByteArray S(const QString& text)
{
    QByteArray units;
    for (QChar ch : text) {
        // Low byte first, then high byte. A character outside the basic plane is two surrogate
        // QChars, so it adds four bytes.
        units.append(char(ch.unicode() & 0xFF));
        units.append(char(ch.unicode() >> 8));
    }
    // The length word counts bytes, so it is twice the number of QChars.
    return Le32(1) + Le32(qint32(units.size())) + units;
}

// Encodes a string list as a count word followed by each string in S form. L({}) is the single
// word 0.
QByteArray L(const QStringList& texts)
{
    QByteArray out = Le32(qint32(texts.size()));
    for (const QString& text : texts)
        out += S(text);
    return out;
}

// Err 0 with an empty Message.
const QByteArray kOk = Le32(0) + S("");

// Error record: the code word, then the message as a string. Failing replies in these tests carry
// text of the form "Error N.", apart from the unknown-user reply to request 47.
QByteArray Err(qint32 code, const QString& message)
{
    return Le32(code) + S(message);
}

// Outcome of one request. Reply stays empty when the header step reports an error, because the
// body is then never sent.
struct Exchange
{
    // Overwritten by the first word of the header reply on every exchange.
    qint32 HeaderErr = -1;
    QByteArray Reply;
};

class TestVaultPositionalRequestsTest : public ::testing::Test
{
protected:
    // Builds the vault every test starts from. ann owns bolt.tvrprt, which has revisions A, B and
    // C. frame.tvrasm references bolt. Later expectations such as where-used, top-level, revision
    // lists and owners depend on exactly this data.
    void SetUp() override
    {
        // An assertion failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
        TestVaultState& s = server.State();
        s.AddUser("ann", "secret");
        s.AddUser("root", "rootpw");
        s.AddUser("bob", "bobpw");
        // Only root is given here; the tests expect root to pass the administrator checks and ann
        // and bob to fail them until bob is granted the right.
        s.SetAdminUsers({}, {"root"});
        s.AddStatus("Draft");
        s.AddStatus("Released");

        // Every revision is Draft with update stamp 7 and version 4000. Requests 83 and 103 answer
        // with those numbers, and request 82 answers Draft for the latest revision.
        TestVaultDocument part;
        part.Name = "bolt.tvrprt";
        part.Project = "Fasteners";
        part.Owner = "ann";
        part.Number = "B-1";
        part.Description = "Bolt";
        part.ItemType = 3;
        part.CreatedTime = 1000;
        for (const char* name : {"A", "B", "C"}) {
            TestVaultRevision rev;
            rev.Record.Rev = name;
            rev.Status = "Draft";
            rev.UpdateStamp = 7;
            rev.TavrinVersion = 4000;
            part.Revisions.append(rev);
        }
        // AddDocument returns 0 on success.
        ASSERT_EQ(s.Documents().AddDocument(part), 0);

        TestVaultDocument assembly;
        assembly.Name = "frame.tvrasm";
        // The project name contains a backslash. Request 131 joins it with the document name using
        // another backslash: "Frames\\Steel\\frame.tvrasm".
        assembly.Project = "Frames\\Steel";
        TestVaultRevision rev;
        rev.Record.Rev = "A";
        TestVaultConfig config;
        config.Name = "Default";
        TestVaultItem item;
        item.Name = "bolt.tvrprt";
        // This Ref entry makes bolt used by frame, so request 76 reports bolt as not top level and
        // request 112 lists frame as its only user.
        config.Lists[TestVaultConfig::Ref] = TestVaultItemList{item};
        rev.Record.Configs.push_back(config);
        assembly.Revisions = {rev};
        ASSERT_EQ(s.Documents().AddDocument(assembly), 0);
    }

    // Header, header reply, body block and reply block on one connection.
    Exchange exchange(qint32 code, const QByteArray& body, const QString& user = "ann",
                      const QString& password = "secret")
    {
        // Each call opens a fresh connection. It sends the header and reads the length-prefixed
        // header reply, whose first word is the header error. Only when that word is 0 does it
        // send the body with its length and read the reply block.
        Exchange result;
        RawClient client(server.RequestPort());
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(client.Connected());
        client.Send(RequestHeader(user, password, code));
        const QByteArray header = readBlock(client);
        TestVaultBufferSource source(header);
        TestVaultReader in(source);
        // The header reply is parsed from a buffer copy, so any bytes after the first word are
        // ignored.
        result.HeaderErr = in.Int();
        if (result.HeaderErr != 0)
            return result;
        client.Send(WithLength(body));
        result.Reply = readBlock(client);
        return result;
    }

    // For requests whose header must pass. A header failure is recorded against the request code
    // and yields an empty reply.
    QByteArray reply(qint32 code, const QByteArray& body, const QString& user = "ann",
                     const QString& password = "secret")
    {
        const Exchange e = exchange(code, body, user, password);
        EXPECT_EQ(e.HeaderErr, 0) << "request " << code;
        return e.Reply;
    }

    // Reads one length-prefixed block: a word read through TestVaultReader on the socket, then
    // exactly that many bytes.
    static QByteArray readBlock(RawClient& client)
    {
        TestVaultReader in(client);
        return client.ReadExactly(in.Int());
    }

    // Looks up the stored document by name. A miss records a failure and returns a
    // default-constructed document.
    TestVaultDocument document(const QString& name)
    {
        TestVaultDocument d;
        EXPECT_TRUE(server.State().Documents().FindDocument(name, &d)) << name.toStdString();
        return d;
    }

    // Names come from TestVaultRevision::Name() in stored order, so the delete, restore and
    // rollback checks also test ordering.
    QStringList revisionNames(const QString& name)
    {
        QStringList names;
        for (const TestVaultRevision& rev : document(name).Revisions)
            names.append(rev.Name());
        return names;
    }

    // gtest builds a new fixture for each test, so every test gets its own server and freshly
    // seeded state.
    TestVaultServer server;
};

// A revision with no properties and no configurations, as request 60 and 92 carry it.
QByteArray plainRevision(const QString& name)
{
    // The words after the name are 0, 1 and 3, then the property count and the configuration
    // count. The shaft revision in the next test has 1 and 1 in those two places.
    return S(name) + Le32(0) + Le32(1) + Le32(3) + Le32(0) + Le32(0);
}

} // namespace

// Each case runs on its own connection. Replies are compared as hex strings, so a mismatch prints
// the differing bytes.
TEST_F(TestVaultPositionalRequestsTest, SimpleQueriesAnswerTheirBodies)
{
    struct Case
    {
        const char* name;
        qint32 code;
        QByteArray body;
        QByteArray expected;
    };
    // Body layouts vary by request: some lead with their own code word (76, 83, 84), others start
    // directly with a string (131, 82, 113). The FRAME.tvrasm case shows that names match without
    // regard to case. The failing cases still carry their value word after the error record.
    const Case cases[] = {
        {"top level: used by the frame", 76, Le32(76) + S("bolt.tvrprt"), kOk + Le32(0)},
        {"top level: the frame itself", 76, Le32(76) + S("FRAME.tvrasm"), kOk + Le32(1)},
        {"top level: unknown", 76, Le32(76) + S("nut"), Err(341, "Error 341.") + Le32(0)},
        {"update stamp of A", 83, Le32(83) + S("bolt.tvrprt") + S("A"), kOk + Le32(7)},
        {"update stamp of a missing revision", 83, Le32(83) + S("bolt.tvrprt") + S("Z"),
         Err(340, "Error 340.") + Le32(0)},
        {"revision level", 84, Le32(84) + S("A.2"), kOk + Le32(2) + Le32(0)},
        {"working copy", 84, Le32(84) + S("wip"), kOk + Le32(1) + Le32(1)},
        {"CAD version", 103, Le32(103) + S("bolt.tvrprt") + S("C"), kOk + Le32(4000)},
        {"full path", 131, S("frame.tvrasm") + Le32(0), S("Frames\\Steel\\frame.tvrasm")},
        {"full path under a hidden project", 131, S("frame.tvrasm") + Le32(1) + S("Frames"), S("")},
        {"full path of an unknown document", 131, S("nut") + Le32(0), S("")},
        {"status of the latest revision", 82, S("bolt.tvrprt") + S(""), S("Draft") + Le32(0)},
        {"status of an unknown document is a new one's", 82, S("nut") + S("A"), S("Draft") + Le32(1)},
        {"tree update mode starts at 1", 81, Le32(81), kOk + Le32(1)},
        {"directory", 86, Le32(86) + S("/srv/vault"), kOk + Le32(1)},
        {"groups", 74, Le32(74), kOk + L({})},
        {"where used", 112, Le32(112) + S("bolt.tvrprt") + S("") + S(""), kOk + L({"frame.tvrasm"})},
        {"access", 113, S("bolt.tvrprt"), kOk + Le32(3) + S("ann")},
        {"no associated file", 129, Le32(129) + S("bolt.tvrprt") + S("") + S("pdf"), kOk + Le32(0)},
        {"revision scheme flags from the scheme", 106, Le32(106), kOk + Le32(1) + Le32(1) + Le32(0) + Le32(0) + Le32(1)},
    };
    // The scheme is installed before the loop, so cases 84 and 106 see it. "wip" matching
    // WorkingCopy "WIP" is what makes the working-copy case answer 1 and 1.
    TestVaultRevisionInfo scheme;
    scheme.PrimaryType = 2;
    scheme.WorkingCopy = "WIP";
    server.State().SetRevisionScheme(scheme);
    // The cases run in array order against shared state. None of them changes the vault, so the
    // order does not affect the results.
    for (const Case& c : cases)
        EXPECT_EQ(reply(c.code, c.body).toHex().toStdString(), c.expected.toHex().toStdString()) << c.name;
}

// Builds its own document so that each nesting level of the revision record appears exactly once
// in the reply.
TEST_F(TestVaultPositionalRequestsTest, DocumentInfoCarriesRevisionsHistoryAndNestedConfigurations)
{
    // One revision whose configuration holds a reference whose own
    // configuration holds properties: every nesting level once.
    TestVaultDocument doc;
    doc.Name = "shaft.tvrprt";
    doc.Project = "P";
    doc.Owner = "ann";
    TestVaultRevision rev;
    rev.Record.Rev = "A";
    rev.Record.Properties = {{"Description", "Shaft"}};
    TestVaultConfig inner;
    inner.Name = "Short";
    inner.Quantity = 2;
    // Setting an empty list, rather than leaving Properties unset, gives the inner configuration's
    // properties as a 1 and then a 0. The outer configuration's unset properties end its bytes as
    // a single 0.
    inner.Properties = TestVaultPropertyList{};
    // The field order matches itemBytes below: six strings, three words, then the item's
    // configurations.
    TestVaultItem item{"key.tvrprt", "B", "", "", "P", "", 0, 1, 0, {inner}};
    TestVaultConfig outer;
    outer.Name = "Default";
    outer.Lists[TestVaultConfig::ExtRef] = TestVaultItemList{item};
    rev.Record.Configs = {outer};
    doc.Revisions = {rev};
    doc.History = {{"03/15/2011 14:05:09", "ann", "Checked in", ""}};
    ASSERT_EQ(server.State().Documents().AddDocument(doc), 0);

    // Quantity 2 appears as the word after the two empty strings. The six zero words are the inner
    // configuration's empty lists, and the final 1 and 0 are its present, empty properties.
    const QByteArray innerConfig = S("Short") + S("") + S("") + Le32(2) + Le32(1) + Le32(0).repeated(6) + Le32(1) + Le32(0);
    const QByteArray itemBytes =
        S("key.tvrprt") + S("B") + S("") + S("") + S("P") + S("") + Le32(0) + Le32(1) + Le32(0) + Le32(1) + innerConfig;
    // After quantity 0 and a word of 1, the second list holds the one ExtRef item as 1, a count of
    // 1 and itemBytes. The other list words are 0, and the last word is 0 because no properties
    // are set.
    const QByteArray outerConfig =
        S("Default") + S("") + S("") + Le32(0) + Le32(1) + Le32(0) + Le32(1) + Le32(1) + itemBytes + Le32(0).repeated(4) + Le32(0);
    // Here the property count is 1, followed by the Description pair, and the configuration count
    // is 1.
    const QByteArray revision =
        S("A") + Le32(0) + Le32(1) + Le32(3) + Le32(1) + S("Description") + S("Shaft") + Le32(1) + outerConfig;
    // Layout: revision count and revisions, then history count and four strings per entry, then
    // name, project and owner.
    const QByteArray expected = kOk + Le32(1) + revision + Le32(1) + S("03/15/2011 14:05:09") + S("ann") +
                                S("Checked in") + S("") + S("shaft.tvrprt") + S("P") + S("ann");
    // Request 92 uses lowercase "a" and still matches revision A, so revision names match without
    // regard to case.
    EXPECT_EQ(reply(60, S("shaft.tvrprt") + Le32(0)).toHex().toStdString(), expected.toHex().toStdString());

    // Request 92 sends the same revision record behind its presence word.
    EXPECT_EQ(reply(92, S("shaft.tvrprt") + S("a")).toHex().toStdString(),
              (kOk + Le32(1) + revision).toHex().toStdString());
}

// startsWith is used because the rest of the reply (history, name, project, owner) is not what is
// being checked.
TEST_F(TestVaultPositionalRequestsTest, DocumentInfoLatestOnlyUnknownAndTheRepeatOn48)
{
    const QByteArray all = reply(60, S("bolt.tvrprt") + Le32(0));
    // A last word of 0 asks for every revision, counted 3 and starting with A. A word of 1 asks
    // for the latest only, counted 1 and holding C.
    EXPECT_TRUE(all.startsWith(kOk + Le32(3) + plainRevision("A")));
    const QByteArray latest = reply(60, S("bolt.tvrprt") + Le32(1));
    EXPECT_TRUE(latest.startsWith(kOk + Le32(1) + plainRevision("C")));

    // An unknown document still sends the whole body, empty.
    const QByteArray empty = Err(341, "Error 341.") + Le32(0) + Le32(0) + S("") + S("") + S("");
    // Counts of zero revisions and zero history entries, followed by empty name, project and
    // owner.
    EXPECT_EQ(reply(60, S("nut") + Le32(0)).toHex(), empty.toHex());

    // The injected code replaces the error of the next request 60. The next call's reply equals
    // the earlier latest reply, which shows that one injection covers one request.
    server.State().InjectError(60, 48, 1);
    EXPECT_EQ(reply(60, S("bolt.tvrprt") + Le32(1)).left(4), Le32(48));
    // Confirms that the rest of the reply after an injected error is what the request normally
    // answers.
    EXPECT_EQ(reply(60, S("bolt.tvrprt") + Le32(1)), latest);
}

// Changes the latest revision of the first stored document, which is bolt, in place. Returning 0
// from the lambda is the success value Update expects.
TEST_F(TestVaultPositionalRequestsTest, SummaryAndPropertiesOfADocument)
{
    server.State().Documents().Update([](QList<TestVaultDocument>& all) {
        TestVaultRevision& c = all[0].Revisions.last();
        c.Record.Rev = "C.1";
        // The value is above 32 bits. Only its low word, 5, appears in the summary.
        c.SavedTime = 0x100000005LL;
        c.ModifiedDateTime = "01/02/2003 04:05:06";
        c.Record.Properties = {{"Cost", "3"}};
        TestVaultConfig config;
        config.Name = "Long";
        config.Properties = TestVaultPropertyList{{"Length", "40"}};
        c.Record.Configs.push_back(config);
        return 0;
    });
    // The revision "C.1" appears whole and also split into "C" and "1". CreatedTime 1000 and
    // ItemType 3 appear among the closing words.
    const QByteArray summary = S("B-1") + S("Bolt") + S("C.1") + S("Fasteners") + S("") +
                               S("01/02/2003 04:05:06") + S("bolt.tvrprt") + S("ann") + S("C") + S("1") +
                               S("") + S("") + S("C.1") + S("Status") + S("Draft") + Le32(5) + Le32(1000) + Le32(3) +
                               Le32(3) + Le32(0);
    EXPECT_EQ(reply(12, Le32(12) + S("bolt.tvrprt")).toHex().toStdString(),
              (kOk + Le32(1) + summary).toHex().toStdString());
    // No name asks what a new document gets, and a name no document has is
    // answered as a new document: both succeed with the same summary, which
    // in a sequential vault proposes revision 1.
    TestVaultRevisionInfo sequential = server.State().RevisionScheme();
    sequential.UseSequentialRev = 1;
    sequential.WorkingCopy = "WIP";
    server.State().SetRevisionScheme(sequential);
    // In a new-document summary the revision fields are "1" and the working copy "WIP", while
    // every field that identifies a document is empty.
    const QByteArray newDocument = S("").repeated(8) + S("1") + S("") + S("") + S("WIP") + S("1") + S("Status") +
                                   S("") + Le32(0) + Le32(0) + Le32(1) + Le32(0) + Le32(0);
    // An empty name and an unknown name must produce identical bytes.
    EXPECT_EQ(reply(12, Le32(12) + S("")).toHex().toStdString(),
              (kOk + Le32(1) + newDocument).toHex().toStdString());
    EXPECT_EQ(reply(12, Le32(12) + S("nothing.tvrprt")).toHex().toStdString(),
              (kOk + Le32(1) + newDocument).toHex().toStdString());

    // Empty revision and configuration names give the latest revision's own properties.
    EXPECT_EQ(reply(79, S("bolt.tvrprt") + S("") + S("")).toHex(),
              (kOk + Le32(1) + Le32(1) + S("Cost") + S("3")).toHex());
    EXPECT_EQ(reply(79, S("bolt.tvrprt") + S("c.1") + S("long")).toHex(),
              (kOk + Le32(1) + Le32(1) + S("Length") + S("40")).toHex());
    // "c.1" and "long" match without regard to case. The configuration "Short" does not exist on
    // bolt, so the request fails with 22 and an empty count.
    EXPECT_EQ(reply(79, S("bolt.tvrprt") + S("") + S("Short")).toHex(),
              (Err(22, "Error 22.") + Le32(0)).toHex());
}

// Only revision A receives preview and viewer data. The latest revision, C, has neither.
TEST_F(TestVaultPositionalRequestsTest, PreviewAndViewerDataBlocks)
{
    server.State().Documents().Update([](QList<TestVaultDocument>& all) {
        all[0].Revisions[0].PreviewType = 3;
        all[0].Revisions[0].Preview = "PNG";
        all[0].Revisions[0].ViewerData = "VIEW!";
        all[0].Revisions[0].AssociatedExtensions = {"PDF"};
        return 0;
    });
    const QByteArray preview = reply(13, Le32(13) + S("bolt.tvrprt") + S("A") + S("Default"));
    // The preview is its type 3 and size 3, then a length-prefixed block with the three bytes.
    EXPECT_EQ(preview.toHex(), (kOk + Le32(3) + Le32(3) + Le32(3) + "PNG").toHex());
    // No preview: type and size 0, no block.
    EXPECT_EQ(reply(13, Le32(13) + S("bolt.tvrprt") + S("") + S("")).toHex(), (kOk + Le32(0) + Le32(0)).toHex());

    // Requests 62 and 111 answer identically. They have no error record, only an error word, then
    // a presence word, and when present a size and a length-prefixed block.
    for (qint32 code : {62, 111}) {
        EXPECT_EQ(reply(code, S("bolt.tvrprt") + S("A")).toHex(),
                  (Le32(0) + Le32(1) + Le32(5) + Le32(5) + "VIEW!").toHex());
        // Revision B has no viewer data, so the presence word is 0 and nothing follows.
        EXPECT_EQ(reply(code, S("bolt.tvrprt") + S("B")).toHex(), (Le32(0) + Le32(0)).toHex());
        // A failure is the Error word alone.
        EXPECT_EQ(reply(code, S("nut") + S("A")).toHex(), Le32(341).toHex());
    }
    // The extension ".pdf" with its dot matches the stored "PDF" on revision A. The earlier "pdf"
    // case asked for the latest revision and got 0.
    EXPECT_EQ(reply(129, Le32(129) + S("bolt.tvrprt") + S("A") + S(".pdf")).right(4), Le32(1));
}

// The renames and ownership changes carry over from step to step, so later steps use the name
// bolt-m8.tvrprt.
TEST_F(TestVaultPositionalRequestsTest, DocumentChangesKeepTheVaultConsistent)
{
    // Rename: the new name answers, the old one no longer does.
    EXPECT_EQ(reply(70, Le32(70) + S("Fasteners") + S("bolt.tvrprt") + S("bolt-m8.tvrprt")), kOk);
    // FindDocument is called with a null output pointer here, only to test whether the name
    // exists.
    EXPECT_FALSE(server.State().Documents().FindDocument("bolt.tvrprt", nullptr));
    EXPECT_EQ(document("bolt-m8.tvrprt").History.last().Action, "Renamed");
    struct Refused
    {
        const char* name;
        QByteArray body;
        qint32 code;
    };
    // An empty project name skips the project check. A colliding name is detected without regard
    // to case, as FRAME.TVRASM shows.
    const Refused refused[] = {
        {"onto another document", Le32(70) + S("") + S("bolt-m8.tvrprt") + S("FRAME.TVRASM"), 105},
        {"outside its project", Le32(70) + S("Frames") + S("bolt-m8.tvrprt") + S("x"), 341},
        {"to a name with a separator", Le32(70) + S("") + S("bolt-m8.tvrprt") + S("a\\b"), 13},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(reply(70, r.body).left(4), Le32(r.code)) << r.name;

    // Ownership: only the owner or an administrator hands a document on.
    EXPECT_EQ(reply(100, S("bolt-m8.tvrprt") + S("bob"), "bob", "bobpw").left(4), Le32(20));
    // An unknown new owner is refused with 23. Only then is the owner's own request tried.
    EXPECT_EQ(reply(100, S("bolt-m8.tvrprt") + S("nobody")).left(4), Le32(23));
    // "BOB" is accepted and stored as "bob", the user's own spelling.
    EXPECT_EQ(reply(100, S("bolt-m8.tvrprt") + S("BOB")), kOk);
    EXPECT_EQ(document("bolt-m8.tvrprt").Owner, "bob");

    // Attachments.
    EXPECT_EQ(reply(109, S("bolt-m8.tvrprt") + L({"frame.tvrasm"})), kOk);
    // Request 109 records the attachment on each listed document, here frame.tvrasm, naming the
    // first document.
    EXPECT_EQ(document("frame.tvrasm").Attachments, QStringList{"bolt-m8.tvrprt"});
    // Attaching a document to itself is refused with 13.
    EXPECT_EQ(reply(109, S("bolt-m8.tvrprt") + L({"bolt-m8.tvrprt"})).left(4), Le32(13));
    EXPECT_EQ(reply(110, S("bolt-m8.tvrprt") + S("frame.tvrasm")), kOk);
    // Removing the same attachment twice fails with 22 the second time, because it is no longer
    // there.
    EXPECT_EQ(reply(110, S("bolt-m8.tvrprt") + S("frame.tvrasm")).left(4), Le32(22));

    // Creation times of a bulk load, one per document, sign-extended.
    EXPECT_EQ(reply(72, Le32(72) + L({"bolt-m8.tvrprt", "frame.tvrasm"}) + L({"Default"}) + Le32(-1) + Le32(77)), kOk);
    // The word -1 is stored as -1, not as 4294967295.
    EXPECT_EQ(document("bolt-m8.tvrprt").CreatedTime, -1);
    EXPECT_EQ(document("frame.tvrasm").CreatedTime, 77);
    // One unknown document refuses the whole list.
    EXPECT_EQ(reply(72, Le32(72) + L({"frame.tvrasm", "nut"}) + L({}) + Le32(5) + Le32(6)).left(4), Le32(341));
    // The list naming nut was refused with 341 and frame kept 77, so no entry was applied.
    EXPECT_EQ(document("frame.tvrasm").CreatedTime, 77);
}

TEST_F(TestVaultPositionalRequestsTest, DeleteRestoreAndRollbackOfRevisions)
{
    // Here the revision list names the document's revisions directly and the batch list is empty.
    // Deleting B keeps A and C in order.
    EXPECT_EQ(reply(64, Le32(64) + S("") + S("bolt.tvrprt") + L({"B"}) + L({})), kOk);
    EXPECT_EQ(revisionNames("bolt.tvrprt"), (QStringList{"A", "C"}));
    // The list holds batches: the document, the number of revisions, their names.
    EXPECT_EQ(reply(64, Le32(64) + S("Fasteners") + S("") + L({}) + L({"bolt.tvrprt", "1", "A"})), kOk);
    // The batch ("bolt.tvrprt", "1", "A") removes A, which leaves C.
    EXPECT_EQ(revisionNames("bolt.tvrprt"), QStringList{"C"});
    // The last revision stays.
    EXPECT_EQ(reply(64, Le32(64) + S("") + S("bolt.tvrprt") + L({"C"}) + L({})).left(4), Le32(101));
    // The project "Frames" does not match bolt's project, so the batch fails with 341, the code
    // used for an unknown document.
    EXPECT_EQ(reply(64, Le32(64) + S("Frames") + S("") + L({}) + L({"bolt.tvrprt", "1", "C"})).left(4), Le32(341));
    // The batch claims two revisions but names only one, so the body is refused with 13.
    EXPECT_EQ(reply(64, Le32(64) + S("") + S("") + L({}) + L({"bolt.tvrprt", "2", "C"})).left(4), Le32(13));

    // Restoring puts each revision back where it was; one whose archive
    // folder is gone stays archived and its folder is reported.
    const QString gone = TestVaultDocuments::ArchiveFolder(QString(), "bolt.tvrprt", "B");
    // The missing folder is the archive folder of revision B, so B cannot come back.
    server.State().Documents().SetMissingDirectories({gone});
    // A returns to its place before C. B's folder is the only entry in the reply list.
    EXPECT_EQ(reply(73, Le32(73) + S("") + S("bolt.tvrprt") + L({"A", "B"}) + L({}) + L({})).toHex(),
              (kOk + L({gone})).toHex());
    EXPECT_EQ(revisionNames("bolt.tvrprt"), (QStringList{"A", "C"}));
    server.State().Documents().SetMissingDirectories({});
    // With no folder missing, "b" restores B without regard to case. It is placed between A and C.
    EXPECT_EQ(reply(73, Le32(73) + S("") + S("") + L({}) + L({"bolt.tvrprt", "1", "b"}) + L({})).toHex(),
              (kOk + L({})).toHex());
    EXPECT_EQ(revisionNames("bolt.tvrprt"), (QStringList{"A", "B", "C"}));
    // A is no longer archived, so restoring it fails with 340 and the reply carries an empty
    // folder list.
    EXPECT_EQ(reply(73, Le32(73) + S("") + S("bolt.tvrprt") + L({"A"}) + L({}) + L({})).toHex(),
              (Err(340, "Error 340.") + L({})).toHex());

    // Rolling back to "a" drops every revision after A.
    EXPECT_EQ(reply(102, Le32(102) + S("Fasteners") + S("bolt.tvrprt") + S("a")), kOk);
    EXPECT_EQ(revisionNames("bolt.tvrprt"), QStringList{"A"});
    // Rolling back to a revision that does not exist fails with 340, and the revisions stay as
    // they were.
    EXPECT_EQ(reply(102, Le32(102) + S("") + S("bolt.tvrprt") + S("Z")).left(4), Le32(340));
}

// Workflow replies use the same layout with and without a stored workflow. Comparing the two shows
// that Active is the first word, SpecificUserChange the sixth, then SpecificUser, then the status
// count.
TEST_F(TestVaultPositionalRequestsTest, WorkflowStatusesAndStatusChanges)
{
    // Without a stored workflow the vault's statuses are offered bare.
    const QByteArray bare =
        Le32(0) + Le32(0) + Le32(1) + Le32(1) + Le32(0) + Le32(0) + S("") + Le32(2) + S("Draft") + Le32(0) + S("Released") + Le32(0);
    // Each bare status is its name followed by a rule count of 0.
    EXPECT_EQ(reply(66, Le32(66)).toHex().toStdString(), (kOk + Le32(1) + bare).toHex().toStdString());

    // A stored workflow is read back with a rule of each kind.
    TestVaultStatusInfo info;
    // These fields produce the 7, the sixth word 1 and "ann" in the stored reply.
    info.Active = 7;
    info.SpecificUserChange = 1;
    info.SpecificUser = "ann";
    TestVaultStatusItem item{"Review", {}};
    for (qint32 kind = 1; kind <= 7; ++kind) {
        TestVaultStatusRule rule;
        rule.Type = kind;
        item.Rules.append(rule);
    }
    item.Rules[0].Allow[2] = 1;
    item.Rules[1].Text = "Archive";
    item.Rules[3].Behavior = 5;
    item.Rules[3].Text = "Released";
    item.Rules[4].ReadRestriction = 1;
    item.Rules[4].ReadExceptions = {"bob"};
    info.Items = {item, {"Released", {}}};
    // From here request 66 answers from the stored record instead of the vault's statuses.
    TestVaultWorkflow::Store(server.State(), info);
    // Each rule starts with its Type word, and the fields that follow depend on the kind. Kind 1
    // has four Allow words with the third set. Kinds 2 and 3 have a text. Kind 4 has Behavior 5
    // and then a text. Kind 5 has ReadRestriction 1, a 0 and two lists, the first holding bob.
    const QByteArray rules = Le32(1) + Le32(0) + Le32(0) + Le32(1) + Le32(0) + Le32(2) + S("Archive") + Le32(3) + S("") + Le32(4) +
                             Le32(5) + S("Released") + Le32(5) + Le32(1) + Le32(0) + L({"bob"}) + L({}) + Le32(6) + Le32(1) +
                             Le32(7) + Le32(0) + S("");
    // Review is followed by its rule count of 7. Released has none.
    const QByteArray stored = Le32(7) + Le32(0) + Le32(1) + Le32(1) + Le32(0) + Le32(1) + S("ann") + Le32(2) + S("Review") + Le32(7) +
                              rules + S("Released") + Le32(0);
    EXPECT_EQ(reply(66, Le32(66)).toHex().toStdString(), (kOk + Le32(1) + stored).toHex().toStdString());

    // A status set changes every entry or none.
    const QByteArray set = Le32(67) + Le32(1) + Le32(2) + S("bolt.tvrprt") + S("B") + S("released") + Le32(0) +
                           S("frame.tvrasm") + S("") + S("Review") + Le32(1);
    // Entries are a document, a revision, a status and a word. "released" is stored as "Released".
    // frame's empty revision name targets its only revision.
    EXPECT_EQ(reply(67, set), kOk);
    EXPECT_EQ(document("bolt.tvrprt").Revisions[1].Status, "Released");
    EXPECT_EQ(document("frame.tvrasm").Revisions[0].Status, "Review");
    // This set is refused with 22, and the check below shows bolt's latest revision still Draft:
    // its entry was not applied either.
    EXPECT_EQ(reply(67, Le32(67) + Le32(1) + Le32(2) + S("bolt.tvrprt") + S("") + S("Review") + Le32(0) +
                            S("frame.tvrasm") + S("") + S("Draft") + Le32(0))
                  .left(4),
              Le32(22));
    EXPECT_EQ(document("bolt.tvrprt").Revisions[2].Status, "Draft");
    // A body whose second word is 0 instead of 1 is refused with 13.
    EXPECT_EQ(reply(67, Le32(67) + Le32(0)).left(4), Le32(13));

    // Per-document answers, with no error of the response's own.
    EXPECT_EQ(reply(104, L({"bolt.tvrprt", "nut", "frame.tvrasm"}) + L({"Review", "Review", "Gone"})).toHex(),
              (Le32(3) + kOk + Err(341, "Error 341.") + Err(22, "Error 22.")).toHex());
    // The reply has one list per document asked for. The unknown nut gets an empty list.
    EXPECT_EQ(reply(105, L({"frame.tvrasm", "nut"})).toHex(),
              (kOk + Le32(1) + Le32(2) + L({"Released"}) + L({})).toHex());
}

TEST_F(TestVaultPositionalRequestsTest, UserRecordsAndTheirRestrictionRoundTrip)
{
    // A user changes their own record; the password never comes back.
    const QByteArray record = S("ann") + S("Ann Smith") + S("ann@example.com") + S("night shift") +
                              S("secret") + S("Project=Fasteners") + S("Status<>Released") + Le32(0);
    // ann may write her own record. The seventh string is the password and the final word the
    // administrator flag.
    EXPECT_EQ(reply(48, Le32(48) + Le32(1) + record), kOk);
    const QByteArray back = S("ann") + S("Ann Smith") + S("ann@example.com") + S("night shift") + S("") +
                            S("Project=Fasteners") + S("Status<>Released") + Le32(0);
    // The lookup "ANN" matches without regard to case. The password comes back as an empty string,
    // while the other fields are returned as they were written.
    EXPECT_EQ(reply(47, S("ANN")).toHex().toStdString(), (kOk + Le32(1) + back).toHex().toStdString());

    struct Refused
    {
        const char* name;
        QString user;
        QString password;
        QByteArray record;
        qint32 code;
    };
    const Refused refused[] = {
        {"another user's record", "ann", "secret", S("bob") + S("").repeated(6) + Le32(0), 20},
        {"own administrator right", "ann", "secret", S("ann") + S("").repeated(6) + Le32(1), 20},
        {"unknown user", "root", "rootpw", S("zed") + S("").repeated(6) + Le32(0), 23},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(reply(48, Le32(48) + Le32(1) + r.record, r.user, r.password).left(4), Le32(r.code)) << r.name;
    // A body whose presence word is 0 is refused with 13, even for an administrator.
    EXPECT_EQ(reply(48, Le32(48) + Le32(0), "root", "rootpw").left(4), Le32(13));

    // An administrator grants the right.
    EXPECT_EQ(reply(48, Le32(48) + Le32(1) + S("bob") + S("").repeated(6) + Le32(1), "root", "rootpw"), kOk);
    // The final word 1 in root's record for bob set the administrator right.
    EXPECT_TRUE(server.State().IsAdmin("bob"));
    EXPECT_EQ(reply(47, S("nobody")).toHex(), (Err(23, "Unknown user.") + Le32(0)).toHex());

    server.State().AddGroup("Design");
    server.State().SetGroupMembers("Design", {"ann", "bob"}, {"Leads"});
    EXPECT_EQ(reply(74, Le32(74)), kOk + L({"Design"}));
    EXPECT_EQ(reply(75, S("design")), kOk + L({"ann", "bob"}) + L({"Leads"}));
    // Group names match without regard to case. An unknown group is refused with 64.
    EXPECT_EQ(reply(75, S("Nobody")).left(4), Le32(64));
}

TEST_F(TestVaultPositionalRequestsTest, PropertySettingsAndVaultValues)
{
    TestVaultState& s = server.State();
    // SetCustPropDefs returns 0 on success. The definition's fields appear in the same order in
    // the replies below.
    ASSERT_EQ(s.SetCustPropDefs({{"Finish", 0, 1, 2, {"Red", "Green"}}}), 0);
    TestVaultProperties::SetCadMapping(s, {{"Description", "Title"}});
    TestVaultDrawingInfo drawing;
    drawing.Definitions = {{0, "a.dwg", "TB", {{"TB", {"TITLE"}}}, {{"Description", "TITLE"}}}};
    TestVaultProperties::SetDrawingInfo(s, drawing);

    const QByteArray defs = Le32(1) + S("Finish") + Le32(0) + Le32(1) + Le32(2) + L({"Red", "Green"});
    EXPECT_EQ(reply(65, Le32(65)), kOk + defs);
    // Requests 65 and 90 answer with the same definitions.
    EXPECT_EQ(reply(90, Le32(90)), kOk + defs);
    // The definitions follow a failure too, empty.
    server.State().InjectError(65, 5, 1);
    EXPECT_EQ(reply(65, Le32(65)).toHex(), (Err(5, "Error 5.") + Le32(0)).toHex());

    EXPECT_EQ(reply(77, Le32(77)), kOk + Le32(1) + Le32(1) + S("Description") + S("Title"));
    // Request 78 answers an empty mapping: a 1 and then a count of 0. Request 77 carries the CAD
    // mapping set above.
    EXPECT_EQ(reply(78, Le32(78)), kOk + Le32(1) + Le32(0));
    EXPECT_EQ(reply(71, Le32(71)).toHex(), (kOk + Le32(1) + Le32(1) + Le32(0) + S("a.dwg") + S("TB") + Le32(1) + S("TB") +
                                         L({"TITLE"}) + Le32(1) + S("Description") + S("TITLE") + Le32(3) + Le32(0))
                                            .toHex());

    // Mode 3 is refused with 13. Mode 2 is accepted and request 81 reads it back in place of the
    // starting value 1.
    EXPECT_EQ(reply(80, Le32(80) + Le32(3)).left(4), Le32(13));
    EXPECT_EQ(reply(80, Le32(80) + Le32(2)), kOk);
    EXPECT_EQ(reply(81, Le32(81)), kOk + Le32(2));

    server.State().Documents().SetRefusedDirectories({"/tmp"});
    // The refused directory matches "/TMP" without regard to case, so the answer is 0.
    EXPECT_EQ(reply(86, Le32(86) + S("/TMP")), kOk + Le32(0));

    // The progress reports in order, the last repeated; the record carries the outcome.
    server.State().Documents().SetVaultStatusSequence({{64, "Deleting", 1, 4, 0, ""}, {0, "", 4, 4, 0, ""}});
    EXPECT_EQ(reply(85, Le32(85)), Le32(64) + S("Deleting") + Le32(1) + Le32(4) + kOk);
    EXPECT_EQ(reply(85, Le32(85)), Le32(0) + S("") + Le32(4) + Le32(4) + kOk);
    EXPECT_EQ(reply(85, Le32(85)), Le32(0) + S("") + Le32(4) + Le32(4) + kOk);
    server.State().InjectError(85, 301, 1);
    // The injected error appears only in the record's trailing error, not in its leading fields.
    EXPECT_EQ(reply(85, Le32(85)), Le32(0) + S("") + Le32(4) + Le32(4) + Err(301, "Error 301."));
}

TEST_F(TestVaultPositionalRequestsTest, HeaderChecksInjectedCodesAndMalformedBodies)
{
    // Header errors: 30 for a wrong password and 23 for an unknown user. No body is sent in either
    // case.
    EXPECT_EQ(exchange(60, {}, "ann", "wrong").HeaderErr, 30);
    EXPECT_EQ(exchange(60, {}, "nobody", "").HeaderErr, 23);
    // The injection makes the header of the next request 82 fail with 41, even though the
    // credentials are valid.
    server.State().InjectHeaderError(82, 41, 1);
    EXPECT_EQ(exchange(82, {}).HeaderErr, 41);
    // Responses without an error of their own: the per-document records carry it.
    server.State().InjectError(104, 40, 1);
    // Request 104 starts with the count, and the injected error lands in its single per-document
    // record.
    EXPECT_EQ(reply(104, L({"bolt.tvrprt"}) + L({"Draft"})), Le32(1) + Err(40, "Error 40."));

    // Trailing bytes, a wrong leading request word and a forged count end the
    // connection without a reply and change nothing.
    const QByteArray bad[] = {
        Le32(70) + S("") + S("bolt.tvrprt") + S("renamed") + Le32(0),
        Le32(71) + S("") + S("bolt.tvrprt") + S("renamed"),
        Le32(64) + S("") + S("bolt.tvrprt") + Le32(0x7fffffff),
        S("frame.tvrasm") + Le32(-1),
    };
    // The request code sent in each header, paired with the body at the same index in bad.
    const qint32 codes[] = {70, 70, 64, 131};
    const int before = server.Accepted(Port::Request);
    // Waits until the connections made before the loop are all recorded, so each count below
    // refers to this loop's connections.
    ASSERT_TRUE(server.WaitForConnections(Port::Request, before));
    // Each malformed body gets its own connection. After each one the server must close without
    // replying and record a note that starts with "protocol error".
    for (int i = 0; i < 4; ++i) {
        RawClient client(server.RequestPort());
        client.Send(RequestHeader("ann", "secret", codes[i]));
        // The header reply is read and discarded. Only the body is malformed.
        readBlock(client);
        client.Send(WithLength(bad[i]));
        EXPECT_EQ(client.ReadToEnd(), QByteArray()) << i;
        client.Close();
        // Waits for this connection to be recorded before its Note is read.
        ASSERT_TRUE(server.WaitForConnections(Port::Request, before + i + 1));
        EXPECT_TRUE(server.Connections(Port::Request).last().Note.startsWith("protocol error")) << i;
    }
    // The 64 body would have deleted a revision and the 70 bodies renamed bolt. All three
    // revisions remain and the name still resolves, so nothing was applied.
    EXPECT_EQ(revisionNames("bolt.tvrprt"), (QStringList{"A", "B", "C"}));
}

// A plain test with its own server, not the fixture. It checks that the demo seed gives housing
// two revisions, a user, a workflow matching the statuses, custom properties and a CAD mapping.
TEST(TestVaultSeedDocuments, DemoVaultAnswersDocumentQueries)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start());
    TestVaultSeed::Demo(server.State());
    TestVaultDocument housing;
    ASSERT_TRUE(server.State().Documents().FindDocument("housing.tvrprt", &housing));
    EXPECT_EQ(housing.Revisions.size(), 2);
    EXPECT_EQ(TestVaultDocuments::WhereUsed(server.State().Documents().Documents(), "housing.tvrprt"),
              QStringList{"gearbox.tvrasm"});
    TestVaultStatusInfo workflow;
    ASSERT_TRUE(TestVaultWorkflow::Stored(server.State(), &workflow));
    EXPECT_EQ(workflow.StatusNames(), server.State().Statuses());
    EXPECT_FALSE(server.State().CustPropDefs().isEmpty());
    EXPECT_FALSE(TestVaultProperties::CadMapping(server.State()).isEmpty());
}

TEST_F(TestVaultPositionalRequestsTest, SettingsStoredThroughTheAdminBodiesReadBackOnTheRequestPort)
{
    // The admin port's positional bodies, run on their blocks alone.
    const auto run = [&](qint32 code, const QByteArray& body) {
        // Starts at -1 so that a Run that never sets the result shows up as a failure.
        qint32 result = -1;
        TestVaultAdminXml::Run(code, body, server.State(), 0, "root", &result);
        return result;
    };
    // The 1046 body after its two leading words is byte for byte the reply of request 66 after kOk
    // and the presence word.
    const QByteArray workflow = Le32(3) + Le32(1) + Le32(0) + Le32(1) + Le32(0) + Le32(0) + S("") + Le32(1) + S("Checked") + Le32(2) +
                                Le32(3) + S("bob") + Le32(6) + Le32(0);
    EXPECT_EQ(run(1046, Le32(1046) + Le32(1) + workflow), 0);
    EXPECT_EQ(reply(66, Le32(66)), kOk + Le32(1) + workflow);
    // "checked" matches the stored status "Checked" without regard to case.
    EXPECT_EQ(reply(67, Le32(67) + Le32(1) + Le32(1) + S("bolt.tvrprt") + S("") + S("checked") + Le32(0)), kOk);
    EXPECT_EQ(document("bolt.tvrprt").Revisions.last().Status, "Checked");

    // Each admin write is followed by the request-port read that returns the same bytes.
    EXPECT_EQ(run(1045, Le32(1045) + Le32(1) + S("Cost") + Le32(0) + Le32(1) + Le32(0) + L({})), 0);
    EXPECT_EQ(reply(65, Le32(65)), kOk + Le32(1) + S("Cost") + Le32(0) + Le32(1) + Le32(0) + L({}));

    EXPECT_EQ(run(1058, Le32(1058) + Le32(1) + Le32(1) + S("Title") + S("Subject")), 0);
    EXPECT_EQ(reply(78, Le32(78)), kOk + Le32(1) + Le32(1) + S("Title") + S("Subject"));

    // The drawing record is written with request 1052 and read back unchanged by request 71.
    const QByteArray drawing = Le32(1) + Le32(0) + S("s.dwg") + S("TB") + Le32(0) + Le32(0) + Le32(1) + Le32(2);
    EXPECT_EQ(run(1052, Le32(1052) + Le32(1) + drawing), 0);
    EXPECT_EQ(reply(71, Le32(71)), kOk + Le32(1) + drawing);

    // The user record the admin port writes is the one request 47 reads.
    EXPECT_EQ(run(1054, Le32(1054) + Le32(1) + S("bob") + S("Bob") + S("").repeated(3) + S("Status=Draft") + S("") +
                            Le32(0)),
              0);
    // The admin body for request 1054 and the reply of request 47 share one layout.
    EXPECT_EQ(reply(47, S("bob")),
              kOk + Le32(1) + S("bob") + S("Bob") + S("").repeated(3) + S("Status=Draft") + S("") + Le32(0));

    // The request port does not serve the admin codes.
    EXPECT_EQ(exchange(1046, {}).HeaderErr, 13);
}

// Reads a record directly from a buffer, with no server. The accepted depth must consume every
// byte, and one level deeper must throw instead of recursing further.
TEST(TestVaultDocumentRecordsTest, NestingBeyondTheLimitIsRefusedNotRecursed)
{
    // A revision whose configuration references an item whose configuration
    // references an item ... depth times.
    const auto nested = [](int depth) {
        // The revision starts with its name and the words 0, 1, 3 and a property count of 0. Each
        // nesting level then opens with a configuration count of 1.
        QByteArray bytes = S("A") + Le32(0) + Le32(1) + Le32(3) + Le32(0);
        for (int i = 0; i < depth; ++i)
            bytes += Le32(1) + S("c") + S("") + S("") + Le32(0) + Le32(1) + Le32(1) + Le32(1) + S("i") + S("").repeated(5) +
                     Le32(0).repeated(3);
        // Closes the innermost item with zero configurations.
        bytes += Le32(0);
        // Each of these closes one level with empty list words and then a properties word of 0.
        for (int i = 0; i < depth; ++i)
            bytes += Le32(0).repeated(5) + Le32(0);
        return bytes;
    };
    for (int depth : {TestVaultDocumentRecords::kMaxDepth, TestVaultDocumentRecords::kMaxDepth + 1}) {
        TestVaultBufferSource source(nested(depth));
        TestVaultReader in(source);
        TestVaultDocRev rev;
        if (depth <= TestVaultDocumentRecords::kMaxDepth) {
            rev.Read(in);
            // Remaining() being 0 shows the reader consumed exactly the bytes that were built, no
            // fewer.
            EXPECT_EQ(source.Remaining(), 0);
        } else {
            EXPECT_THROW(rev.Read(in), TestVaultError);
        }
    }
}
