/*
 * Drives the test vault's admin port end to end with a RawClient and checks each request's result
 * word, its reply bytes and the server state it leaves. The fixture starts a server with users
 * root, ann and bob (password pw), root and ann as admins, and a group Design. call sends the
 * archive form and reads the result off the socket; xml sends the positional form and buffers its
 * length-framed reply into replyIn. lastSent closes the client and finds among the server's
 * recorded connections the bytes answered to the request just sent. Each call or xml replaces the
 * previous client, so a reply must be read before the next request.
 */
#include "RawClient.h"

#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultAdminXml.h"
#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultServer.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using Port = TestVaultServer::Port;
using Params = std::function<void(TestVaultWriter&)>;

class TestVaultAdminOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ASSERT in SetUp stops the test before any request if the server cannot start listening.
        ASSERT_TRUE(server.Start());
        for (const char* name : {"root", "ann", "bob"})
            server.State().AddUser(name, "pw");
        server.State().SetAdminUsers(QString(), {"root", "ann"});
        server.State().AddGroup("Design");
    }

    // One archive-form request; returns the result word, outputs follow on
    // client. The lock and single-user requests and the status queries carry
    // mode 0, as the client sends them.
    qint32 call(qint32 request, const Params& params = {}, const QString& as = "root", bool blob = false,
                std::optional<qint32> mode = {})
    {
        TestVaultWriter out;
        if (params)
            params(out);
        // These ten codes default to mode 0 and all others to 1. An explicit mode overrides the
        // default, which is how the lock test sends mode 1 to requests that expect 0.
        static const QList<qint32> modeZero = {1021, 1022, 1031, 1055, 1063, 1067, 1068, 1069, 1070, 1076};
        // A new connection for every request: assigning destroys the previous client and closes
        // its socket, so any reply left unread there is lost.
        client = std::make_unique<RawClient>(server.AdminPort());
        sent = AdminRequest(as, "pw", request, out.Bytes(), blob,
                            mode.value_or(modeZero.contains(request) ? 0 : 1));
        client->Send(sent);
        // The first Int on the socket is the result word; any outputs stay unread on client for
        // in() or ReadExactly.
        return in().Int();
    }

    // One positional request; returns the reply block's reader positioned
    // after Err and Message.
    qint32 xml(qint32 request, const Params& body, QString* message = nullptr, const QString& as = "root")
    {
        TestVaultWriter out;
        body(out);
        client = std::make_unique<RawClient>(server.AdminPort());
        // The admin header carries no parameters here (blob false, BodyLength 0); the positional
        // body follows in its own length frame.
        sent = AdminRequest(as, "pw", request) + WithLength(out.Bytes());
        client->Send(sent);
        TestVaultReader raw(*client);
        // The reply is one length-prefixed block. Reading it whole into a buffer lets tests check
        // that Remaining() reaches 0 after the last field, which a socket cannot report.
        const qint32 length = raw.Int();
        reply = std::make_unique<TestVaultBufferSource>(client->ReadExactly(length));
        replyIn = std::make_unique<TestVaultReader>(*reply);
        // Every positional reply starts with Err and then Message, so both are consumed here and
        // replyIn is left at the first field after them.
        const qint32 err = replyIn->Int();
        const QString text = replyIn->PositionalString();
        if (message)
            *message = text;
        return err;
    }

    // What the server answered the last request, once its connection ended
    // (connections end in any order, so it is found by what it received).
    QByteArray lastSent()
    {
        // Closing first lets the server finish this connection, so WaitForConnections can wait
        // until it is counted among those Accepted.
        client->Close();
        const int n = server.Accepted(Port::Admin);
        EXPECT_TRUE(server.WaitForConnections(Port::Admin, n));
        const QList<TestVaultRecord> records = server.Connections(Port::Admin);
        // Searched newest first by matching the received bytes against sent, so when identical
        // bytes were sent twice, the later answer is the one returned.
        for (auto it = records.crbegin(); it != records.crend(); ++it) {
            if (it->Received == sent)
                return it->Sent;
        }
        ADD_FAILURE() << "no connection received the last request";
        return {};
    }

    // Reads straight off the current client, so it must follow the call whose outputs it decodes
    // and come before the next request.
    TestVaultReader in() { return TestVaultReader(*client); }

    // Writes each text as an archive string, back to back with no count in front.
    static Params strings(const QStringList& texts)
    {
        return [texts](TestVaultWriter& w) {
            for (const QString& t : texts)
                w.ArchiveString(t);
        };
    }
    static Params project(const QString& name, const TestVaultProjectInfo& info)
    {
        return [=](TestVaultWriter& w) {
            w.ArchiveString(name);
            info.WriteArchive(w);
        };
    }
    // The description defaults to "d" so that the expected reply bytes stay the same whichever
    // test creates the project.
    static TestVaultProjectInfo under(const QString& parent, const QString& description = "d")
    {
        TestVaultProjectInfo info;
        info.Parent = parent;
        info.Description = description;
        return info;
    }

    TestVaultServer server;
    std::unique_ptr<RawClient> client;
    QByteArray sent;
    // reply and replyIn outlive xml so that tests can read the fields after Err and Message;
    // replyIn reads from *reply, so reply must stay set while replyIn is in use.
    std::unique_ptr<TestVaultBufferSource> reply;
    std::unique_ptr<TestVaultReader> replyIn;
};

} // namespace

TEST_F(TestVaultAdminOpsTest, ProjectListIsThePreOrderTreeWithLevelsAndLinks)
{
    EXPECT_EQ(call(1034), 304) << "an empty vault has no list";
    // Even a refusal is compared byte for byte: the answer here is the four-byte result word
    // alone.
    EXPECT_EQ(lastSent().toHex(), QByteArray("30010000"));

    // Created in the order B, A, then B1 under the parent given as "b". The expected list puts B's
    // subtree before A, which is tree order rather than creation order.
    EXPECT_EQ(call(1024, project("B", under(""))), 0);
    EXPECT_EQ(call(1024, project("A", under(""))), 0);
    EXPECT_EQ(call(1024, project("B1", under("b"))), 0) << "the parent is found in any case";
    server.State().SetProjectKind("A", 4);

    EXPECT_EQ(call(1034), 0);
    // count 3; nodes B (level 0, next B1, third link B1), B1 (level 1, second
    // link B), A (kind 4).
    const QByteArray expected = QByteArray("00000000") + "03000000" + "fffeff014200" + "fffeff016400" +
                                "00000000" + "00000000" + "fffeff0242003100" + "fffeff00" +
                                "fffeff0242003100" + "00000000" + "fffeff0242003100" + "fffeff016400" +
                                "00000000" + "01000000" + "fffeff014100" + "fffeff014200" + "fffeff00" +
                                "00000000" + "fffeff014100" + "fffeff016400" + "04000000" + "00000000" +
                                "fffeff00" + "fffeff00" + "fffeff00" + "00000000";
    // Compared as std::string so that a mismatch prints both hex strings in full.
    EXPECT_EQ(lastSent().toHex().toStdString(), expected.toStdString());
}

TEST_F(TestVaultAdminOpsTest, ProjectSettingsAndAccessRoundTrip)
{
    ASSERT_EQ(call(1024, project("Pump", under(""))), 0);
    ASSERT_EQ(call(1024, project("Seal", under("Pump"))), 0);

    TestVaultProjectInfo changed = under("", "pumps");
    changed.Folder = "/srv/pump";
    changed.ArchiveFolder = "/arch";
    // Modified is set to 1 only so that the read-back can show the server does not keep it.
    changed.Modified = 1;
    changed.RevisionManaged = 0;
    // The blob form counts its bytes in BodyLength.
    EXPECT_EQ(call(1018, project("pump", changed), "root", true), 0);
    // The change was sent as "pump" and the read asks for "PUMP"; both reach the project stored as
    // "Pump".
    EXPECT_EQ(call(1007, strings({"PUMP"})), 0);
    TestVaultProjectInfo back;
    TestVaultReader r = in();
    // The settings record follows the result word on the same connection.
    back.ReadArchive(r);
    changed.Modified = 0;
    EXPECT_EQ(back, changed) << "Modified is the client's note, not kept";

    EXPECT_EQ(call(
                  1019,
                  [](TestVaultWriter& w) {
                      w.ArchiveString("Pump");
                      // ANN and ann name one user, so the list read back through 1008 holds each
                      // entry once, in its stored spelling: ann and Design.
                      w.ArchiveStringArray({"ANN", "design", "ann"});
                  },
                  "root", true),
              0);
    EXPECT_EQ(call(1008, strings({"Pump"})), 0);
    EXPECT_EQ(in().ArchiveStringArray(), QStringList({"ann", "Design"}));
    // 1009 still answers an empty list, so 1019 filled only the list that 1008 reads.
    EXPECT_EQ(call(1009, strings({"Pump"})), 0);
    EXPECT_EQ(in().ArchiveStringArray(), QStringList());

    // Access lists follow renames and deletions of users and groups.
    server.State().RenameGroup("Design", "Engineering");
    server.State().DeleteUser("ann");
    // After the rename and deletion, only the group remains in the list, under its new name.
    EXPECT_EQ(call(1008, strings({"Pump"})), 0);
    EXPECT_EQ(in().ArchiveStringArray(), QStringList({"Engineering"}));

    // Each refusal runs as root in the archive form; the check after the loop shows that none of
    // them added a project.
    const struct
    {
        const char* name;
        qint32 request;
        Params params;
        qint32 expected;
    } refusals[] = {
        {"create an existing project", 1024, project("PUMP", under("")), 1004},
        {"create with a bad name", 1024, project("a/b", under("")), 303},
        {"create under an unknown parent", 1024, project("X", under("Nowhere")), 302},
        {"settings of an unknown project", 1007, strings({"Nowhere"}), 302},
        {"move a project below its own child", 1018, project("Pump", under("Seal")), 303},
        {"access for a name that is no user or group", 1020,
         [](TestVaultWriter& w) {
             w.ArchiveString("Pump");
             w.ArchiveStringArray({"ghost"});
         },
         23},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(call(c.request, c.params), c.expected) << c.name;
    // The stored names keep their first spelling even though later requests used other cases.
    EXPECT_EQ(server.State().Projects(), QStringList({"Pump", "Seal"}));
}

TEST_F(TestVaultAdminOpsTest, DeletingAProjectListsTheDocumentsThatKeepIt)
{
    server.State().AddProject("P");
    server.State().CreateProject("Q", under("P"));
    // P holds only the sub-project Q, and Q holds the document, so the refused deletion of P must
    // reach the document through the sub-project.
    server.State().AddDocument("Q", {"d", "A", "ann"});

    // Rows form: store type 2, one row class named once, then the counts.
    EXPECT_EQ(call(1025, strings({"P"})), 301);
    // The class name is spliced in as the hex of its text so that it stays readable in the
    // expectation.
    const QByteArray rows = QByteArray("2d010000") + "02" + "0100" + "ffff" + "0000" + "0c00" +
                            QByteArray("CStringArray").toHex() + "0400" + "fffeff016400" + "fffeff015100" +
                            "fffeff014100" + "fffeff0361006e006e00" + "04000000" + "01000000";
    EXPECT_EQ(lastSent().toHex().toStdString(), rows.toStdString());

    // Block form, kind 3: dimensions 1 + 4 x 4096, four 3-byte entries with
    // exact lengths, then the pool.
    server.State().SetFileDataForm(3);
    EXPECT_EQ(call(1025, strings({"P"})), 301);
    const QByteArray block = QByteArray("83") + "1f000000" + "0140" + "000002" + "020002" + "040002" +
                             "060006" + "6400" + "5100" + "4100" + "61006e006e00";
    // The first four bytes are skipped by mid(4); the remainder must match the table in the block
    // form.
    const QByteArray answer = lastSent();
    EXPECT_EQ(answer.mid(4).toHex().toStdString(),
              (QByteArray("01") + "1f000000" + block + "04000000" + "01000000").toStdString());

    // Every other refusal carries an empty table too; success carries nothing.
    server.State().SetFileDataForm(0);
    EXPECT_EQ(call(1025, strings({"Nowhere"})), 302);
    EXPECT_EQ(lastSent().toHex(), QByteArray("2e010000"
                                             "02"
                                             "0000"
                                             "00000000"
                                             "00000000"));
    // With 55 injected for 1025, the request answers 55 and 4 + 11 bytes: the result word plus an
    // 11-byte empty table, the same length as the 302 answer above.
    server.State().InjectError(1025, 55, 1);
    EXPECT_EQ(call(1025, strings({"P"})), 55);
    EXPECT_EQ(lastSent().size(), 4 + 11);

    server.State().AddProject("Empty");
    server.State().CreateProject("Child", under("Empty"));
    // "empty" finds "Empty" regardless of case. Success answers the bare result word and removes
    // Child along with its parent.
    EXPECT_EQ(call(1025, strings({"empty"})), 0);
    EXPECT_EQ(lastSent().size(), 4);
    EXPECT_EQ(server.State().Projects(), QStringList({"P", "Q"})) << "the sub-project went with its parent";
}

TEST_F(TestVaultAdminOpsTest, VaultLockAndSingleUserModeFollowTheirHolder)
{
    // The steps run in order against one state, each relying on the lock or mode left by the steps
    // before it, and each is sent with the default mode for its code.
    const struct
    {
        const char* step;
        const char* as;
        qint32 request;
        Params params;
        qint32 expected;
    } steps[] = {
        {"unlock an unlocked vault", "root", 1022, {}, 311},
        {"root locks", "root", 1021, {}, 0},
        {"root locks again", "ROOT", 1021, {}, 0},
        {"ann cannot take root's lock", "ann", 1021, {}, 310},
        {"ann cannot release it", "ann", 1022, {}, 310},
        {"ann cannot rebuild the catalog meanwhile", "ann", 1074, {}, 310},
        {"ann cannot repair meanwhile", "ann", 1502, [](TestVaultWriter& w) { w.Int(1), w.Int(0), w.Int(1); },
         310},
        {"root releases", "root", 1022, {}, 0},
        {"single-user mode for an unknown user", "root", 1067, strings({"ghost"}), 23},
        {"root sets bob as the single user", "root", 1067, strings({"BOB"}), 0},
        {"ann's ordinary requests are refused", "ann", 1002, {}, 312},
        {"ann's status queries pass", "ann", 1069, {}, 0},
        {"ann cannot clear the mode", "ann", 1068, {}, 312},
        {"root clears it", "root", 1068, {}, 0},
        {"clearing again", "root", 1068, {}, 313},
        {"ann works again", "ann", 1002, {}, 0},
    };
    for (const auto& s : steps)
        EXPECT_EQ(call(s.request, s.params, s.as), s.expected) << s.step;
    // The requests that change the connection's mode must carry mode 0.
    for (qint32 code : {1021, 1022, 1068})
        EXPECT_EQ(call(code, {}, "root", false, 1), 13) << code;
    EXPECT_EQ(call(1067, strings({"bob"}), "root", false, 1), 13);
    // The refused requests changed nothing: no lock is held and no repair was recorded, including
    // ann's repair refused during root's lock.
    EXPECT_FALSE(server.State().IsVaultLocked());
    EXPECT_TRUE(server.State().Repairs().isEmpty());

    // Set directly on the state so that the three status queries can be read by ann, who holds
    // neither the lock nor the mode.
    server.State().LockVault("root");
    server.State().SetSingleUserMode("root", "bob");
    const struct
    {
        qint32 request;
        QByteArray hex;
    } queries[] = {
        {1031, "0000000001000000"},
        {1069, "0000000001000000"},
        {1070, "00000000fffeff0362006f006200"},
    };
    for (const auto& q : queries) {
        EXPECT_EQ(call(q.request, {}, "ann"), 0);
        EXPECT_EQ(lastSent().toHex(), q.hex) << q.request;
    }
}

TEST_F(TestVaultAdminOpsTest, ServerFilesTravelInTheCompressedContainer)
{
    server.State().AppendServerLog("started");
    // The é line checks the text encoding of the file image.
    server.State().AppendServerLog(QString::fromUtf16(u"caf\u00e9"));
    EXPECT_EQ(call(1042, strings({"server"})), 0);
    TestVaultReader r = in();
    // After the result word come two ints and then p bytes of compressed data. u sizes the output
    // buffer for zlib's uncompress, which fails rather than write past it.
    const qint32 u = r.Int();
    const qint32 p = r.Int();
    const QByteArray body = client->ReadExactly(p);
    QByteArray image(u, '\0');
    uLongf length = uLongf(u);
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(image.data()), &length,
                         reinterpret_cast<const Bytef*>(body.constData()), uLong(body.size())),
              Z_OK);
    EXPECT_EQ(image, QByteArray("started\r\ncaf\xe9\r\n")) << "ANSI text, CR LF lines";

    // 1063 answers 0 while no email report is set.
    EXPECT_EQ(call(1063), 0);
    EXPECT_EQ(in().Int(), 0);
    EXPECT_EQ(call(1042, strings({"email"})), 0);
    EXPECT_EQ(lastSent().toHex(), QByteArray("000000000000000000000000"))
        << "an empty file is the (0, 0) header";

    server.State().SetEmailReport("report");
    EXPECT_EQ(call(1063), 0);
    // With a report set, 1063 answers 1, and after 1043 on "email" it goes back to 0.
    EXPECT_EQ(in().Int(), 1);
    EXPECT_EQ(call(1043, strings({"email"})), 0);
    EXPECT_EQ(call(1063), 0);
    EXPECT_EQ(in().Int(), 0);
    EXPECT_EQ(call(1043, strings({"server"})), 0);
    QByteArray log;
    // 1043 on "server" empties the server log, which is read back through the state.
    EXPECT_EQ(server.State().ServerFile("server", &log), 0);
    EXPECT_TRUE(log.isEmpty());

    // An unknown file name gets 13 and only the result word; an empty name is refused the same
    // way.
    EXPECT_EQ(call(1042, strings({"audit"})), 13);
    EXPECT_EQ(lastSent().size(), 4);
    EXPECT_EQ(call(1043, strings({""})), 13);
}

TEST_F(TestVaultAdminOpsTest, VaultOptionsCatalogAndRepairKeepTheirState)
{
    // Start-up options: defaults, a change, and a pair of choices refused.
    EXPECT_EQ(call(1040), 0);
    // The defaults are compared byte for byte, result word included.
    EXPECT_EQ(lastSent().toHex(), QByteArray("00000000000000000100000000000000"));
    auto startup = [](qint32 a, qint32 b, qint32 c) {
        return [=](TestVaultWriter& w) { w.Int(a), w.Int(b), w.Int(c); };
    };
    EXPECT_EQ(call(1041, startup(1, 0, 1)), 0);
    // (1, 1, 1) is refused with 13 and leaves the (1, 0, 1) stored just before.
    EXPECT_EQ(call(1041, startup(1, 1, 1)), 13);
    EXPECT_EQ(server.State().StartupInfo(), (TestVaultStartupInfo{1, 0, 1}));

    // The on/off option.
    EXPECT_EQ(call(1056), 0);
    // After 1056, 1055 reads 1; after 1057, the state shows the option off.
    EXPECT_EQ(call(1055), 0);
    EXPECT_EQ(in().Int(), 1);
    EXPECT_EQ(call(1057), 0);
    EXPECT_FALSE(server.State().ServerOption());

    // Property names behind the int 0 the client sends.
    server.State().SetPropertyNames({"Title", "Material"});
    EXPECT_EQ(call(1037, [](TestVaultWriter& w) { w.Int(0); }), 0);
    EXPECT_EQ(in().ArchiveStringArray(), QStringList({"Title", "Material"}));
    // Only the int 0 is accepted; 5 is refused with 13.
    EXPECT_EQ(call(1037, [](TestVaultWriter& w) { w.Int(5); }), 13);

    // The catalog: refused without a catalog folder, then built and reset.
    server.State().AddProject("P");
    server.State().AddDocument("P", {"a", "A", ""});
    server.State().AddDocument("P", {"b", "A", ""});
    // Refused with 320 while no catalog folder is set.
    EXPECT_EQ(call(1074), 320);
    TestVaultGlobalSettings settings = server.State().GlobalSettings();
    settings.EnableMSSearch = 1;
    settings.CatalogFolder = "/cat";
    settings.PdmiFolder = "/data/MSSearch";
    server.State().SetGlobalSettings(settings);
    // Reads six ints and then the two folders. The lists below show how the ints move after
    // building with 1074 and after resetting with 1075.
    auto status = [&] {
        EXPECT_EQ(call(1073), 0);
        TestVaultReader r = in();
        QList<qint32> values;
        for (int i = 0; i < 6; ++i)
            values.append(r.Int());
        EXPECT_EQ(r.ArchiveString(), "/cat");
        EXPECT_EQ(r.ArchiveString(), "/data/MSSearch");
        return values;
    };
    EXPECT_EQ(status(), QList<qint32>({1, 1, 0, 1, 0, 2}));
    EXPECT_EQ(call(1074), 0);
    EXPECT_EQ(status(), QList<qint32>({1, 1, 1, 1, 2, 0}));
    EXPECT_EQ(call(1075), 0);
    EXPECT_EQ(status(), QList<qint32>({1, 1, 1, 0, 0, 2}));
    // The reset also marks the index as needing a rebuild in the global settings.
    EXPECT_EQ(server.State().GlobalSettings().IndexNeedsRebuild, 1);

    // Repair takes the same three-int body as the start-up options. It is recorded and also
    // written to the server log as a line ending in CR LF.
    EXPECT_EQ(call(1502, startup(1, 0, 1)), 0);
    ASSERT_EQ(server.State().Repairs().size(), 1);
    EXPECT_EQ(server.State().Repairs()[0], (TestVaultRepairInfo{1, 0, 1}));
    QByteArray log;
    server.State().ServerFile("server", &log);
    EXPECT_TRUE(log.endsWith("Vault repair requested (options 1, 0, 1).\r\n")) << log.toStdString();
}

TEST_F(TestVaultAdminOpsTest, RevisionSchemeStoredPositionallyReadsBackInTheArchive)
{
    TestVaultRevisionInfo scheme;
    scheme.PrimaryScheme = {"A", "Z"};
    scheme.TertiaryScheme = {"1"};
    scheme.PrimarySeparator = ".";
    scheme.WorkingCopy = "WIP";
    scheme.PrimaryType = 2;
    scheme.TertiaryType = 1;
    scheme.UseSequentialRev = 1;
    // The positional body repeats the request code and then a presence of 1 before the record;
    // presence 0 with no record is refused with 13.
    EXPECT_EQ(xml(1017,
                  [&](TestVaultWriter& w) {
                      w.Int(1017);
                      w.Int(1);
                      scheme.WritePositional(w);
                  }),
              0);
    EXPECT_EQ(server.State().RevisionScheme(), scheme);
    EXPECT_EQ(xml(1017, [](TestVaultWriter& w) { w.Int(1017), w.Int(0); }), 13)
        << "no payload, nothing to store";

    // 1005 answers the same scheme in the archive form, checked byte for byte.
    EXPECT_EQ(call(1005), 0);
    const QByteArray archive = QByteArray("00000000") + "02000000fffeff014100fffeff015a00" + "00000000" +
                               "01000000fffeff013100" + "fffeff012e00" + "fffeff00" + "fffeff03570049005000" +
                               "02000000" + "00000000" + "01000000" + "00000000" + "01000000";
    EXPECT_EQ(lastSent().toHex().toStdString(), archive.toStdString());
}

TEST_F(TestVaultAdminOpsTest, UserRecordNeverCarriesThePasswordBack)
{
    TestVaultUserInfo info;
    info.UserName = "BOB";
    info.DisplayName = "Bob B.";
    info.Email = "bob@example.org";
    info.CustomPropertyFilter = "Material=Steel";
    info.IsAdmin = true;
    // set sends the code, presence 1 and then the record. The first record has no Password, so bob
    // keeps his pw.
    auto set = [&](const TestVaultUserInfo& record) {
        return xml(1054, [&](TestVaultWriter& w) {
            w.Int(1054);
            w.Int(1);
            record.WritePositional(w);
        });
    };
    EXPECT_EQ(set(info), 0);
    EXPECT_EQ(server.State().CheckLogin("bob", "pw"), 0) << "an empty password keeps the old one";
    EXPECT_TRUE(server.State().IsAdmin("bob"));

    // The get body is the name alone, with no code in front.
    EXPECT_EQ(xml(1053, [](TestVaultWriter& w) { w.PositionalString("bob"); }), 0);
    // A presence of 1 comes before the record.
    EXPECT_EQ(replyIn->Int(), 1);
    TestVaultUserInfo back;
    back.ReadPositional(*replyIn);
    // The server answers its stored lower-case name, so the expectation is lowered before
    // comparing.
    info.UserName = "bob";
    EXPECT_EQ(back, info);

    info.Password = "new";
    info.IsAdmin = false;
    EXPECT_EQ(set(info), 0);
    EXPECT_EQ(server.State().CheckLogin("bob", "new"), 0);
    EXPECT_FALSE(server.State().IsAdmin("bob"));

    // Refusals still answer a whole reply: Err, Message and presence 0.
    QString message;
    EXPECT_EQ(xml(
                  1053, [](TestVaultWriter& w) { w.PositionalString("ghost"); }, &message),
              23);
    EXPECT_EQ(message, "Unknown user.");
    // Even a refusal answers presence 0, and nothing is left in the block after it.
    EXPECT_EQ(replyIn->Int(), 0);
    EXPECT_EQ(reply->Remaining(), 0);
    info.UserName = "ghost";
    EXPECT_EQ(set(info), 23);
    // With 99 injected for 1053, the request answers 99 and still carries presence 0.
    server.State().InjectError(1053, 99, 1);
    EXPECT_EQ(xml(1053, [](TestVaultWriter& w) { w.PositionalString("bob"); }), 99);
    EXPECT_EQ(replyIn->Int(), 0);
}

TEST_F(TestVaultAdminOpsTest, NotificationsAndTheQueueTest)
{
    QString message;
    // Refused with 750 while no notification settings have been stored.
    EXPECT_EQ(xml(
                  1050, [](TestVaultWriter& w) { w.Int(1050); }, &message),
              750);
    EXPECT_EQ(message, "No notification queue is set.");

    TestVaultNotificationInfo info;
    // Every other flag is set, so flags that were shifted or swapped in the round trip would not
    // compare equal.
    for (int i = 0; i < TestVaultNotificationInfo::kFlags; i += 2)
        info.Flags[i] = true;
    info.FormatName = "DIRECT=OS:vault\\private$\\notify";
    EXPECT_EQ(xml(1049,
                  [&](TestVaultWriter& w) {
                      w.Int(1049);
                      w.Int(1);
                      info.WritePositional(w);
                  }),
              0);
    EXPECT_EQ(xml(1048, [](TestVaultWriter& w) { w.Int(1048); }), 0);
    EXPECT_EQ(replyIn->Int(), 1);
    TestVaultNotificationInfo back;
    back.ReadPositional(*replyIn);
    EXPECT_EQ(back, info);

    EXPECT_EQ(xml(
                  1050, [](TestVaultWriter& w) { w.Int(1050); }, &message),
              0);
    EXPECT_TRUE(message.isEmpty());
    // With the queue made unreachable, the same request fails with 750 and a different message.
    server.State().SetQueueReachable(false);
    EXPECT_EQ(xml(
                  1050, [](TestVaultWriter& w) { w.Int(1050); }, &message),
              750);
    EXPECT_TRUE(message.contains("cannot be reached"));
}

TEST_F(TestVaultAdminOpsTest, RevisionsMoveBetweenDeletableAndRestorable)
{
    server.State().AddProject("P");
    server.State().AddProject("Q");
    ASSERT_EQ(server.State().AddDocument("P", {"d1", "A", "ann"}), 0);
    // A second revision B.2 is made by copying the first revision's record inside Update; the
    // lambda's 0 is the result that Update returns.
    ASSERT_EQ(server.State().Documents().Update([](QList<TestVaultDocument>& all) {
        TestVaultRevision b = all[0].Revisions[0];
        b.Record.Rev = "B.2";
        all[0].Revisions.append(b);
        return 0;
    }),
              0);
    ASSERT_EQ(server.State().AddDocument("Q", {"d2", "A", ""}), 0);
    // Sends the project, an empty string, a stale list and an empty list. mid(2) drops the first
    // two entries of the answered data. A refusal becomes a one-item list of its code so that it
    // compares like data, as in {"302"} for Nowhere.
    auto revData = [&](const QString& project) {
        const qint32 code = xml(1062, [&](TestVaultWriter& w) {
            w.Int(1062);
            w.PositionalString(project);
            w.PositionalString("");
            w.PositionalArray({"stale"});
            w.PositionalArray({});
        });
        QStringList data = replyIn->PositionalArray();
        EXPECT_EQ(replyIn->PositionalArray(), QStringList()) << "the second list goes back empty";
        return code == 0 ? data.mid(2) : QStringList{QString::number(code)};
    };
    // The project goes as "p" and is found regardless of case; code 73 carries a third, empty list
    // that 64 does not.
    auto change = [&](qint32 code, const QStringList& batches) {
        return xml(code, [&](TestVaultWriter& w) {
            w.Int(code);
            w.PositionalString("p");
            w.PositionalString("");
            w.PositionalArray({});
            w.PositionalArray(batches);
            if (code == 73)
                w.PositionalArray({});
        });
    };
    // Only the project's own documents, each revision with its level.
    EXPECT_EQ(revData("p"), QStringList({"d1", "P", "ann", "", "2", "A", "1", "0:0:0:0", "ACTIVE", "B.2", "2",
                                         "0:0:0:0", "ACTIVE"}));
    EXPECT_EQ(change(64, {"d1", "2", "A", "nope"}), 340) << "one unknown revision refuses the batch";
    EXPECT_EQ(change(64, {"d2", "1", "A"}), 341) << "a document of another project";
    EXPECT_EQ(change(64, {"d1", "x", "A"}), 13) << "a count that is no number";
    // Moving A makes it RESTORABLE, listed after B.2 with its archive folder appended.
    EXPECT_EQ(change(64, {"d1", "1", "A"}), 0);
    const QString folder = TestVaultDocuments::ArchiveFolder(QString(), "d1", "A");
    EXPECT_EQ(revData("P"), QStringList({"d1", "P", "ann", "", "2", "B.2", "2", "0:0:0:0", "ACTIVE", "A", "1",
                                         "0:0:0:0", "RESTORABLE", folder}));

    server.State().Documents().SetMissingDirectories({folder});
    // With that folder reported missing, 73 still answers 0 but lists the folder, and A stays
    // ARCHIVED at entry 12.
    EXPECT_EQ(change(73, {"d1", "1", "A"}), 0);
    EXPECT_EQ(replyIn->PositionalArray(), QStringList({folder})) << "a missing archive folder is reported";
    EXPECT_EQ(revData("P").value(12), "ARCHIVED");
    server.State().Documents().SetMissingDirectories({});
    // With the folder present again, 73 brings A back, listed first at entry 5.
    EXPECT_EQ(change(73, {"d1", "1", "A"}), 0);
    EXPECT_EQ(replyIn->PositionalArray(), QStringList());
    EXPECT_EQ(revData("P").value(5), "A") << "back in its old place";
    // B.2 was never moved, so 73 refuses it with 340 and lists no folders.
    EXPECT_EQ(change(73, {"d1", "1", "B.2"}), 340);
    EXPECT_EQ(replyIn->PositionalArray(), QStringList());

    EXPECT_EQ(revData("Nowhere"), QStringList{"302"});
}

TEST_F(TestVaultAdminOpsTest, UnusedDocumentsTableTravelsByColumns)
{
    server.State().SetUnusedDocs({{"a.prt", "Lib", "1", "x", "y", "z"}, {"b.prt", "Lib", "2", "", "", ""}});
    // The table travels column by column: presence, the column count 6, each column as a list,
    // then an Initialized flag.
    EXPECT_EQ(xml(1501, [](TestVaultWriter& w) { w.Int(1501); }), 0);
    EXPECT_EQ(replyIn->Int(), 1) << "presence";
    EXPECT_EQ(replyIn->Int(), 6) << "Size";
    const QList<QStringList> columns = {{"a.prt", "b.prt"}, {"Lib", "Lib"}, {"1", "2"},
                                        {"x", ""},          {"y", ""},      {"z", ""}};
    for (const QStringList& column : columns)
        EXPECT_EQ(replyIn->PositionalArray(), column);
    EXPECT_EQ(replyIn->Int(), 1) << "Initialized";
    EXPECT_EQ(reply->Remaining(), 0);

    // A body that names another request than its header is no request.
    client = std::make_unique<RawClient>(server.AdminPort());
    TestVaultWriter wrong;
    wrong.Int(1048);
    client->Send(AdminRequest("root", "pw", 1501) + WithLength(wrong.Bytes()));
    // With mismatched codes the server sends nothing, so ReadToEnd returns empty once the
    // connection closes or times out.
    EXPECT_TRUE(client->ReadToEnd().isEmpty());
}

TEST_F(TestVaultAdminOpsTest, RequestsNoPageSendsAreRecordedOrStored)
{
    // 1000 answers its text at once, with no result word.
    server.State().SetServerText("Vault 7");
    // 1000 has no result word, so the text is read directly from the socket.
    client = std::make_unique<RawClient>(server.AdminPort());
    client->Send(AdminRequest("root", "pw", 1000));
    EXPECT_EQ(in().ArchiveString(), "Vault 7");
    client = std::make_unique<RawClient>(server.AdminPort());
    client->Send(AdminRequest("root", "wrong", 1000));
    EXPECT_EQ(in().ArchiveString(), "") << "a refused login hears an empty text";

    // The count of 7 below holds 1013, 1071 and 1072 and then the four codes in order, so the two
    // 1000 requests are not among them.
    EXPECT_EQ(call(1013, strings({"a", "b"})), 0);
    EXPECT_EQ(
        call(1071,
             [](TestVaultWriter& w) { w.ArchiveString("c"), w.ArchiveString("d"), w.Int(7), w.Int(-1); }),
        0);
    EXPECT_EQ(call(1072, [](TestVaultWriter& w) { w.ArchiveString("e"), w.ArchiveString("f"), w.Int(3); }),
              0);
    for (qint32 code : {1023, 1032, 1076, 1500})
        EXPECT_EQ(call(code), 0) << code;
    const QList<TestVaultState::RecordedCall> calls = server.State().RecordedCalls();
    ASSERT_EQ(calls.size(), 7);
    EXPECT_EQ(calls[1].Strings, QStringList({"c", "d"}));
    EXPECT_EQ(calls[1].Ints, QList<qint32>({7, -1}));
    EXPECT_EQ(calls[2].Ints, QList<qint32>({3}));
    EXPECT_EQ(calls[6].Request, 1500);

    // An object image is kept as it arrived and answered back as it stands.
    EXPECT_EQ(call(1006), 13) << "nothing stored yet";
    const QByteArray object = QByteArray::fromHex("0102030405fffeff016100");
    // The object is written raw, with no length frame.
    EXPECT_EQ(call(1038, [&](TestVaultWriter& w) { w.Raw(object); }), 0);
    EXPECT_EQ(call(1006), 0);
    // 1006 answers the object unframed after the result word, so exactly its size is read.
    EXPECT_EQ(client->ReadExactly(object.size()), object);
    // 1066 stores three bytes, and 1065 with the int 0 answers them back.
    EXPECT_EQ(call(1066, [&](TestVaultWriter& w) { w.Raw(object.left(3)); }), 0);
    EXPECT_EQ(call(1065, [](TestVaultWriter& w) { w.Int(0); }), 0);
    EXPECT_EQ(client->ReadExactly(3), object.left(3));
}

TEST_F(TestVaultAdminOpsTest, PropertyDefinitionsAndStoredRecordsRoundTrip)
{
    // Writes the code again at the front of the body, then the definition list.
    auto defsBody = [](qint32 code, const QList<TestVaultCustPropDef>& defs) {
        return [=](TestVaultWriter& w) {
            w.Int(code);
            TestVaultCustPropDef::WriteList(w, defs);
        };
    };
    const QList<TestVaultCustPropDef> defs = {{"Material", 0, 1, 2, {"Steel", "Brass"}},
                                              {"Weight", 0, 0, 1, {}}};
    EXPECT_EQ(xml(1044, [](TestVaultWriter& w) { w.Int(1044); }), 0);
    EXPECT_EQ(replyIn->Int(), 0) << "an empty list follows with no presence flag";
    EXPECT_EQ(xml(1045, defsBody(1045, defs)), 0);
    EXPECT_EQ(xml(1045, defsBody(1045, {{"a", 0, 0, 0, {}}, {"A", 0, 0, 0, {}}})), 13) << "names repeat";
    EXPECT_EQ(xml(1045, defsBody(1045, {{" ", 0, 0, 0, {}}})), 13) << "empty name";

    // The positional twins under 1065 and 1066 share the definitions; the
    // archive forms of those codes still keep their own object.
    EXPECT_EQ(xml(1065, [](TestVaultWriter& w) { w.Int(1065); }), 0);
    EXPECT_EQ(TestVaultCustPropDef::ReadList(*replyIn), defs);
    EXPECT_EQ(reply->Remaining(), 0);
    // Storing only Weight through 1066 replaces the definitions, and 1037 then reports Weight as
    // the only property name.
    EXPECT_EQ(xml(1066, defsBody(1066, {defs[1]})), 0);
    EXPECT_EQ(call(1037, [](TestVaultWriter& w) { w.Int(0); }), 0);
    EXPECT_EQ(in().ArchiveStringArray(), QStringList({"Weight"})) << "property names follow the definitions";
    EXPECT_EQ(call(1065, [](TestVaultWriter& w) { w.Int(0); }), 13) << "no archive object stored";

    // The workflow record is kept as sent.
    const QByteArray record = QByteArray::fromHex("020000000100000001000000610000000000");
    EXPECT_EQ(xml(1047, [](TestVaultWriter& w) { w.Int(1047); }), 0);
    EXPECT_EQ(replyIn->Int(), 0) << "nothing stored: no record";
    // 1046 stores the record raw after presence 1; 1047 answers it unchanged, and it is read to
    // the end of the block.
    EXPECT_EQ(xml(1046,
                  [&](TestVaultWriter& w) {
                      w.Int(1046);
                      w.Int(1);
                      w.Raw(record);
                  }),
              0);
    EXPECT_EQ(xml(1047, [](TestVaultWriter& w) { w.Int(1047); }), 0);
    EXPECT_EQ(replyIn->Int(), 1);
    EXPECT_EQ(replyIn->Raw(reply->Remaining()), record);
    EXPECT_EQ(xml(1046, [](TestVaultWriter& w) { w.Int(1046), w.Int(0); }), 13) << "no record to store";
}

TEST_F(TestVaultAdminOpsTest, MappingsAndTitleBlocksAreKeptAsRecords)
{
    TestVaultState& state = server.State();
    const TestVaultMapping cad = {{"Number", "PartNo"}, {"Description", "Title"}};
    TestVaultDrawingInfo drawings;
    drawings.Definitions.append({0, "s.dwg", "TB", {{"TB", {"NO", "DESC"}}}, {{"Number", "NO"}}});
    drawings.DefaultAcadSpace = 1;
    drawings.DefaultSearch = 2;
    // get sends the code alone; set adds presence 1 and then a record.
    auto get = [&](qint32 code) { return xml(code, [code](TestVaultWriter& w) { w.Int(code); }); };
    auto set = [&](qint32 code, const std::function<void(TestVaultWriter&)>& record) {
        return xml(code, [&](TestVaultWriter& w) {
            w.Int(code);
            w.Int(1);
            record(w);
        });
    };

    // Seeded records read back; one never stored answers the empty record,
    // as the request port does.
    TestVaultProperties::SetCadMapping(state, cad);
    TestVaultProperties::SetDrawingInfo(state, drawings);
    ASSERT_EQ(get(1061), 0);
    EXPECT_EQ(replyIn->Int(), 1);
    EXPECT_EQ(ReadMapping(*replyIn), cad);
    ASSERT_EQ(get(1059), 0);
    EXPECT_EQ(replyIn->Int(), 1);
    // Nothing was seeded for 1059, yet it answers presence 1 with an empty mapping rather than
    // presence 0.
    EXPECT_EQ(ReadMapping(*replyIn), TestVaultMapping());
    ASSERT_EQ(get(1051), 0);
    EXPECT_EQ(replyIn->Int(), 1);
    TestVaultDrawingInfo back;
    back.Read(*replyIn);
    EXPECT_EQ(back, drawings);
    EXPECT_EQ(reply->Remaining(), 0);

    // Written records are what the request port's 77, 78 and 71 serve.
    const TestVaultMapping ole = {{"Description", "Subject"}};
    EXPECT_EQ(set(1058, [&](TestVaultWriter& w) { WriteMapping(w, ole); }), 0);
    EXPECT_EQ(set(1060, [&](TestVaultWriter& w) { WriteMapping(w, {}); }), 0) << "an emptied mapping";
    // Emptying the definitions makes the stored drawing info differ from the seeded one.
    drawings.Definitions.clear();
    EXPECT_EQ(set(1052, [&](TestVaultWriter& w) { drawings.Write(w); }), 0);
    EXPECT_EQ(TestVaultProperties::OleMapping(state), ole);
    // The emptied mapping written through 1060 replaced the seeded CAD mapping.
    EXPECT_EQ(TestVaultProperties::CadMapping(state), TestVaultMapping());
    EXPECT_EQ(TestVaultProperties::DrawingInfo(state), drawings);

    // A malformed record is refused whole and keeps the one stored.
    for (const qint32 code : {1052, 1058, 1060}) {
        qint32 result = -1;
        const QByteArray body = QByteArray::fromHex("00000000") + QByteArray::fromHex("01000000ffffff7f");
        QByteArray withCode = body;
        // Overwrites the body's leading zero int with the code, so the body names the same request
        // as Run is given.
        qToLittleEndian<qint32>(code, withCode.data());
        EXPECT_THROW(TestVaultAdminXml::Run(code, withCode, state, 0, "root", &result), TestVaultError)
            << code;
    }
    EXPECT_EQ(TestVaultProperties::OleMapping(state), ole);
    EXPECT_EQ(TestVaultProperties::DrawingInfo(state), drawings);

    // An injected code answers no record and stores nothing.
    const struct
    {
        qint32 code;
        bool write;
    } injected[] = {{1044, false}, {1045, true},  {1051, false}, {1052, true},
                    {1058, true},  {1059, false}, {1060, true},  {1061, false}};
    // Each injection is armed just before its request. 1044 and 1045 are handled apart because the
    // definitions answer a bare list with no presence flag.
    for (const auto& c : injected) {
        state.InjectError(c.code, 5, 1);
        if (c.code == 1044 || c.code == 1045) {
            EXPECT_EQ(c.write ? xml(1045,
                                    [](TestVaultWriter& w) {
                                        w.Int(1045);
                                        TestVaultCustPropDef::WriteList(w, {{"Cost", 0, 0, 0, {}}});
                                    })
                              : get(1044),
                      5);
            if (!c.write) {
                EXPECT_EQ(replyIn->Int(), 0) << "no definitions follow";
            }
            continue;
        }
        if (c.write) {
            EXPECT_EQ(set(c.code,
                          [&](TestVaultWriter& w) {
                              if (c.code == 1052)
                                  TestVaultDrawingInfo().Write(w);
                              else
                                  WriteMapping(w, {{"Lost", "Lost"}});
                          }),
                      5)
                << c.code;
        } else {
            EXPECT_EQ(get(c.code), 5) << c.code;
            EXPECT_EQ(replyIn->Int(), 0) << c.code;
            EXPECT_EQ(reply->Remaining(), 0) << c.code;
        }
    }
    // No injected request changed anything: the records match those from before the loop, and the
    // Cost definition sent under the injected 1045 was never stored.
    EXPECT_EQ(TestVaultProperties::OleMapping(state), ole);
    EXPECT_EQ(TestVaultProperties::CadMapping(state), TestVaultMapping());
    EXPECT_EQ(TestVaultProperties::DrawingInfo(state), drawings);
    EXPECT_TRUE(state.CustPropDefs().isEmpty());
}

TEST_F(TestVaultAdminOpsTest, CopyProjectCopiesTheNamedDocuments)
{
    server.State().AddProject("Src");
    server.State().AddProject("Dst");
    server.State().AddDocument("Src", {"part.prt", "C", "ann"});
    auto copy = [&](const TestVaultCopyProjectInfo& info) {
        return xml(1064, [&](TestVaultWriter& w) {
            w.Int(1064);
            w.Int(1);
            info.WritePositional(w);
        });
    };
    TestVaultCopyProjectInfo info;
    info.User = "bob";
    // The source "PART.prt" finds "part.prt" and the target "dst" finds "Dst", both regardless of
    // case.
    info.Docs.append({"PART.prt", "C", "part-copy.prt", "A", "dst", "", "", "", "bob"});
    const struct
    {
        const char* name;
        std::function<void(TestVaultCopyProjectInfo&)> spoil;
        qint32 expected;
    } refusals[] = {
        {"unknown user", [](TestVaultCopyProjectInfo& i) { i.User = "ghost"; }, 23},
        {"unknown source document", [](TestVaultCopyProjectInfo& i) { i.Docs[0].OldDoc = "none"; }, 341},
        {"unknown target project", [](TestVaultCopyProjectInfo& i) { i.Docs[0].NewProject = "none"; }, 302},
        {"a second copy under a taken name", [](TestVaultCopyProjectInfo& i) { i.Docs.append(i.Docs[0]); },
         13},
    };
    // Each refusal starts from a fresh copy of info, so only one spoilt field is tested at a time.
    for (const auto& r : refusals) {
        TestVaultCopyProjectInfo spoilt = info;
        r.spoil(spoilt);
        EXPECT_EQ(copy(spoilt), r.expected) << r.name;
    }
    EXPECT_EQ(server.State().DocumentCount(), 1) << "a refused batch copies nothing";

    EXPECT_EQ(copy(info), 0);
    // Answered first, copied afterwards.
    server.State().CopyJob().WaitUntilIdle();
    // Without the wait above, the copy might not exist yet when it is looked up.
    TestVaultDocument made;
    ASSERT_TRUE(server.State().Documents().FindDocument("part-copy.prt", &made));
    EXPECT_EQ(made.Project, "Dst");
    ASSERT_EQ(made.Revisions.size(), 1);
    // The copy takes the revision name A given in the request rather than the source's C, and the
    // owner bob from the request.
    EXPECT_EQ(made.Revisions[0].Name(), "A");
    EXPECT_EQ(made.Owner, "bob");
    EXPECT_EQ(server.State().DocumentCount(), 2);
}
