// The request connection's archive-bodied operations against the test vault
// server on loopback: the documents, revisions, projects and tables the pages
// use, the retries and refusals, and the values the other requests keep and
// give back.

#include "model/kestDocumentSummary.h"
#include "model/kestFileData.h"
#include "model/kestProjectInfo.h"
#include "platform/CTime.h"
#include "protocol/kestConnection.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"
#include "support/FakePreviewDrawer.h"
#include "testvault/TestVaultServer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Port = TestVaultServer::Port;

// Builds a revision with a description property and one "Default" configuration carrying a
// Material property, so the property and configuration reads have data to return.
TestVaultRevision Revision(const QString& name, qint64 saved)
{
    TestVaultRevision rev;
    rev.Record.Rev = name;
    rev.Record.Properties = {{"Description", "Hex bolt " + name}};
    rev.SavedTime = saved;
    TestVaultConfig config;
    config.Name = "Default";
    config.Alt = "Short";
    config.Desc = "Default of " + name;
    config.Properties = TestVaultPropertyList{{"Material", "Steel"}};
    rev.Record.Configs.push_back(config);
    return rev;
}

// Reads cells until GetCell fails, so each row keeps its own length and a row with no cells stays
// empty.
QList<QStringList> rowsOf(const kestFileData& table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        QStringList cells;
        QString cell;
        for (int column = 0; table.GetCell(row, column, cell); ++column)
            cells << cell;
        rows << cells;
    }
    return rows;
}

// Each test starts with project Mech and its child Fasteners, a scheme of A to Z then 1 to 99
// joined by ".", bolt.prt with revisions A.1 and B.1 (only B.1 has a preview) and frame.asm, whose
// Ref list names bolt.prt.
class ArchiveOperationsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start()) << m_server.LastError().toStdString();
        TestVaultState& s = m_server.State();
        s.AddUser("ann", "pw");
        s.AddProject("Mech");
        TestVaultProjectInfo fasteners;
        fasteners.Parent = "Mech";
        fasteners.Description = "Bolts and nuts";
        ASSERT_EQ(s.CreateProject("Fasteners", fasteners), 0);

        TestVaultRevisionInfo scheme;
        scheme.PrimaryType = 2;
        scheme.PrimaryScheme = {"A", "Z"};
        scheme.SecondaryType = 2;
        scheme.SecondaryScheme = {"1", "99"};
        scheme.PrimarySeparator = ".";
        s.SetRevisionScheme(scheme);

        TestVaultDocument bolt;
        bolt.Name = "bolt.prt";
        // A child project's path joins parent and child with a backslash.
        bolt.Project = "Mech\\Fasteners";
        bolt.Owner = "ann";
        bolt.CreatedTime = 1000;
        bolt.Revisions = {Revision("A.1", 2000), Revision("B.1", 3000)};
        bolt.Revisions[1].PreviewType = 1;
        bolt.Revisions[1].Preview = "ok";
        ASSERT_EQ(s.Documents().AddDocument(bolt), 0);

        TestVaultDocument frame;
        frame.Name = "frame.asm";
        frame.Project = "Mech";
        frame.Owner = "ann";
        frame.Revisions = {Revision("A.1", 4000)};
        TestVaultItem part;
        part.Name = "bolt.prt";
        // This reference makes frame.asm a user of bolt.prt, which the deletion test relies on.
        frame.Revisions[0].Record.Configs[0].Lists[TestVaultConfig::Ref] = TestVaultItemList{part};
        ASSERT_EQ(s.Documents().AddDocument(frame), 0);

        ASSERT_TRUE(m_conn.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
    }

    bool hasDocument(const QString& name)
    {
        TestVaultDocument d;
        return m_server.State().Documents().FindDocument(name, &d);
    }

    // The request-port connections once count of them have ended.
    QList<TestVaultRecord> connections(int count)
    {
        EXPECT_TRUE(m_server.WaitForConnections(Port::Request, count));
        return m_server.Connections(Port::Request);
    }

    TestVaultServer m_server;
    kestConnection m_conn;
};

} // namespace

TEST_F(ArchiveOperationsEndToEnd, ArgumentsThatDoNotFitAreRefusedWithoutConnecting)
{
    kestFileData record;
    QStringList list1, list2;
    QList<QStringList> lists;
    QList<qint64> times;
    std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
    std::vector<std::unique_ptr<kestPropertyData>> properties;
    std::vector<std::unique_ptr<kestConfigData>> configs;
    // Each case names an argument shape the client refuses, with the code it must report.
    const struct
    {
        const char* name;
        std::function<bool(int&)> call;
        int code;
    } cases[] = {
        {"summaries without names", [&](int& c) { return m_conn.GetDocumentSummaries({}, {}, summaries, c); }, 1},
        {"property lists of different lengths",
         [&](int& c) { return m_conn.GetPropertyData({"a", "b"}, {"x"}, properties, c); }, 1},
        {"configuration lists empty", [&](int& c) { return m_conn.GetConfigData({}, {}, configs, c); }, 1},
        {"modified times without names",
         [&](int& c) { return m_conn.GetDocumentModifiedTimes(true, {}, times, c); }, 1},
        {"38 without entries", [&](int& c) { return m_conn.Request38({}, list1, list2, c); }, 1},
        {"42 with an empty third list", [&](int& c) { return m_conn.Request42({"a"}, {"b"}, {}, lists, c); }, 1},
        {"121 with lists of different lengths",
         [&](int& c) { return m_conn.Request121(0, {"a"}, {"b", "c"}, times, c); }, 1},
        {"55 with a null first text",
         [&](int& c) { return m_conn.Request55(QString(), "b", "c", "d", {"x"}, {"y"}, c); }, 13},
        {"57 without entries", [&](int& c) { return m_conn.Request57({}, 1, 2, 3, "s", "t", c); }, 13},
        {"58 without entries", [&](int& c) { return m_conn.Request58({}, list1, c); }, 13},
        {"114 without entries", [&](int& c) { return m_conn.Request114({}, record, times, c); }, 13},
        {"116 without entries", [&](int& c) { return m_conn.Request116({}, record, c); }, 13},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_FALSE(c.call(code)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
    // No case opened a connection, so every refusal came from the client alone.
    EXPECT_EQ(m_server.Accepted(Port::Request), 0);
}

TEST_F(ArchiveOperationsEndToEnd, FortyEightIsAskedOnceMore)
{
    kestFileData record;
    const struct
    {
        const char* name;
        qint32 request;
        std::function<bool(int&)> call;
    } cases[] = {
        {"5", 5, [&](int& c) { return m_conn.Request5("key", "Mech", record, c); }},
        {"7", 7, [&](int& c) { return m_conn.Request7("key", "Mech", c); }},
        {"check new name", 8, [&](int& c) { return m_conn.CheckNewDocumentName("new.prt", "Mech", c); }},
    };
    for (const auto& c : cases) {
        for (int times : {1, 2}) {
            // Clearing the records first makes the two connections counted below belong to this
            // attempt only.
            m_server.ClearConnections();
            // A single 48 is retried once and succeeds with 0; two in a row leave the call failing
            // with 48.
            m_server.State().InjectError(c.request, 48, times);
            int code = -1;
            EXPECT_EQ(c.call(code), times == 1) << c.name;
            EXPECT_EQ(code, times == 1 ? 0 : 48) << c.name;
            const QList<TestVaultRecord> seen = connections(2);
            ASSERT_EQ(seen.size(), 2) << c.name;
            // Both attempts go out under the project argument.
            for (const TestVaultRecord& r : seen)
                EXPECT_EQ(r.Header.Project, "Mech") << c.name;
        }
    }
}

TEST_F(ArchiveOperationsEndToEnd, DeletingADocumentRemovesItOrSaysWhyNot)
{
    kestFileData refusal;
    int code = -1;
    // bolt.prt is refused with 101, and the refusal lists its user as document, project, revision
    // and owner.
    EXPECT_FALSE(m_conn.DeleteDocument("bolt.prt", "", refusal, code));
    EXPECT_EQ(code, 101);
    EXPECT_EQ(rowsOf(refusal), (QList<QStringList>{{"frame.asm", "Mech", "A.1", "ann"}}));
    EXPECT_TRUE(hasDocument("bolt.prt"));

    // Its user goes first; then it goes, and nothing follows the 0.
    EXPECT_TRUE(m_conn.DeleteDocument("frame.asm", "", refusal, code));
    EXPECT_EQ(code, 0);
    // bolt.prt is deleted under the "Fasteners" project argument.
    EXPECT_TRUE(m_conn.DeleteDocument("bolt.prt", "Fasteners", refusal, code));
    EXPECT_FALSE(hasDocument("bolt.prt"));

    // A document already gone is 22, which the clean-up counts as removed.
    EXPECT_FALSE(m_conn.DeleteDocument("bolt.prt", "", refusal, code));
    EXPECT_EQ(code, 22);
    EXPECT_EQ(rowsOf(refusal).value(0).value(0), "bolt.prt");
}

TEST_F(ArchiveOperationsEndToEnd, RevisionsAreCheckedAgainstTheSchemeAndTheDocument)
{
    const struct
    {
        const char* name;
        QString document, revision;
        int code;
        QStringList parts;
        QString latest;
    } cases[] = {
        {"the next revision", "bolt.prt", "B.2", 0, {"B", "2"}, "B.1"},
        {"a later letter", "bolt.prt", "c.1", 0, {"c", "1"}, "B.1"},
        {"a new document", "new.prt", "A.1", 0, {"A", "1"}, ""},
        {"outside the range", "bolt.prt", "B.100", 200, {}, ""},
        {"a level left out", "bolt.prt", "C", 200, {}, ""},
        {"text after the last level", "bolt.prt", "C.1.x", 200, {}, ""},
        {"one the document has", "bolt.prt", "a.1", 201, {}, ""},
        {"before the latest", "bolt.prt", "A.5", 207, {}, ""},
    };
    // parts and latest start as "stale" so a success must overwrite both. For "B.2", parts come
    // back as {"B", "2"} and latest as "B.1".
    for (const auto& c : cases) {
        QStringList parts{"stale"};
        QString latest = "stale";
        int code = -1;
        // Letters compare without case: "c.1" counts as later than B.1, while "a.1" is refused
        // with 201 because the document has A.1.
        EXPECT_EQ(m_conn.ValidateRevision(c.document, c.revision, "", parts, latest, code), c.code == 0) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(parts, c.parts) << c.name;
            EXPECT_EQ(latest, c.latest) << c.name;
        }
    }
}

TEST_F(ArchiveOperationsEndToEnd, DocumentsAndProjectsAreDescribedFromTheVault)
{
    int code = -1;
    EXPECT_TRUE(m_conn.CheckNewDocumentName("new.prt", "", code));
    // Names also compare without case, so "BOLT.prt" is refused with 105.
    EXPECT_FALSE(m_conn.CheckNewDocumentName("BOLT.prt", "", code));
    EXPECT_EQ(code, 105);

    QStringList revisions;
    EXPECT_TRUE(m_conn.GetDocumentRevisions("bolt.prt", "Fasteners", revisions, code));
    EXPECT_EQ(revisions, (QStringList{"A.1", "B.1"}));
    // The same document under project Mech answers 341; the connection's project still reads
    // "Mech" afterwards.
    EXPECT_FALSE(m_conn.GetDocumentRevisions("bolt.prt", "Mech", revisions, code));
    EXPECT_EQ(code, 341);
    EXPECT_EQ(m_conn.GetProject(), "Mech");

    kestProjectInfo info;
    EXPECT_TRUE(m_conn.GetProjectInfo("Fasteners", info, code));
    EXPECT_EQ(info.m_Description, "Bolts and nuts");
    EXPECT_EQ(info.m_Parent, "Mech");
    EXPECT_FALSE(m_conn.GetProjectInfo("Nowhere", info, code));
    EXPECT_EQ(code, 302);

    std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
    // Names and projects pair by index, and each name gets one summary, even a name the vault
    // lacks.
    ASSERT_TRUE(m_conn.GetDocumentSummaries({"bolt.prt", "nothing.prt"}, {"Fasteners", "Fasteners"}, summaries, code));
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0]->m_DocName, "bolt.prt");
    EXPECT_EQ(summaries[0]->m_CurrentRevision, "B.1");
    EXPECT_EQ(summaries[0]->m_ProjectDescription, "Bolts and nuts");
    EXPECT_EQ(summaries[0]->m_SavedTime, 3000);
    // A name the vault lacks comes back without a project.
    EXPECT_EQ(summaries[1]->m_Project, "");

    std::vector<std::unique_ptr<kestPropertyData>> properties;
    // An empty configuration name gives the latest revision's own properties, "default" gives the
    // Default configuration's properties, and an unknown document gives an empty table.
    ASSERT_TRUE(m_conn.GetPropertyData({"bolt.prt", "bolt.prt", "nothing.prt"}, {"", "default", ""}, properties, code));
    ASSERT_EQ(properties.size(), 3u);
    EXPECT_EQ(rowsOf(*properties[0]), (QList<QStringList>{{"Description", "Hex bolt B.1"}}));
    EXPECT_EQ(rowsOf(*properties[1]), (QList<QStringList>{{"Material", "Steel"}}));
    EXPECT_EQ(properties[2]->GetRowCount(), 0);

    std::vector<std::unique_ptr<kestConfigData>> configs;
    ASSERT_TRUE(m_conn.GetConfigData({"bolt.prt"}, {"A.1"}, configs, code));
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(rowsOf(*configs[0]), (QList<QStringList>{{"Default", "Short", "Default of A.1"}}));

    QList<qint64> times;
    ASSERT_TRUE(m_conn.GetDocumentModifiedTimes(true, {"bolt.prt", "nothing.prt", "frame.asm"}, times, code));
    // A name the vault lacks gets -1 in its place, so the times stay aligned with the names.
    EXPECT_EQ(times, (QList<qint64>{3000, -1, 4000}));
}

TEST_F(ArchiveOperationsEndToEnd, PreviewIsDrawnFromTheStoredRevision)
{
    FakePreviewDrawer drawer;
    m_conn.SetPreviewDrawer(&drawer);
    kestPreviewWindow window(QSize(10, 10));
    kestPreviewInfo info;
    int code = -1;
    EXPECT_TRUE(m_conn.GetPreviewInfoAlt("bolt.prt", "", "Default", "", &window, 10, 10, info, code));
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindBitmap);
    EXPECT_FALSE(info.m_bitmap.IsNull());
    // The drawer was called once, with the stored preview type 1.
    EXPECT_EQ(drawer.kinds, (QList<int>{1}));

    // A revision without a preview leaves the holder empty and succeeds.
    EXPECT_TRUE(m_conn.GetPreviewInfoAlt("bolt.prt", "A.1", "", "", &window, 10, 10, info, code));
    EXPECT_EQ(info.m_nKind, kestPreviewInfo::kindNone);
    EXPECT_FALSE(m_conn.GetPreviewInfoAlt("bolt.prt", "Z.9", "", "", &window, 10, 10, info, code));
    // A revision the document lacks answers 340.
    EXPECT_EQ(code, 340);
}

TEST_F(ArchiveOperationsEndToEnd, PartlyKnownListAnswersSixWithTheList)
{
    int code = -1;
    ASSERT_TRUE(m_conn.Request17("known", "value", code));
    QStringList answer{"stale"};
    // Only "known" was stored, so the call fails with 6 but still returns the entries it knows.
    EXPECT_FALSE(m_conn.Request58({"known", "unknown"}, answer, code));
    EXPECT_EQ(code, 6);
    EXPECT_EQ(answer, QStringList{"known"});
    // Lookup ignores case, and the answer keeps the spelling that was asked.
    EXPECT_TRUE(m_conn.Request58({"KNOWN"}, answer, code));
    EXPECT_EQ(answer, QStringList{"KNOWN"});
}

TEST_F(ArchiveOperationsEndToEnd, ValuesAfterTheListAreReadOnlyWhenAskedAndWhole)
{
    int code = -1;
    ASSERT_TRUE(m_conn.Request17("k", "abc", code));
    ASSERT_TRUE(m_conn.Request21("k", "de", code));
    QStringList list;
    QList<qint64> values;
    EXPECT_TRUE(m_conn.Request24("k", "", true, list, values, code));
    EXPECT_EQ(list, (QStringList{"abc", "de"}));
    // With values requested, each entry's length comes back: 3 for "abc" and 2 for "de".
    EXPECT_EQ(values, (QList<qint64>{3, 2}));
    EXPECT_TRUE(m_conn.Request24("k", "", false, list, values, code));
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(values.isEmpty());

    // The body reply cut inside the ints: result 4 bytes, the list 20, one
    // int of the two.
    m_server.SetFault(Port::Request, TestVaultFault::truncateReply(4 + 20 + 4, 1));
    EXPECT_FALSE(m_conn.Request24("k", "", true, list, values, code));
    // A reply cut inside the values fails with 44.
    EXPECT_EQ(code, 44);
}

TEST_F(ArchiveOperationsEndToEnd, WhatOneRequestStoresTheOtherGivesBack)
{
    int code = -1;
    kestFileData sent;
    sent.AddRowFromArray({"x", "1"});
    sent.AddRowFromArray({"y", "2"});
    ASSERT_TRUE(m_conn.Request31("key", sent, code));
    kestFileData first, second;
    // The key matches without case, and the stored table comes back in both outputs.
    ASSERT_TRUE(m_conn.Request16("KEY", "", first, second, code));
    EXPECT_EQ(rowsOf(first), rowsOf(sent));
    EXPECT_EQ(rowsOf(second), rowsOf(sent));

    ASSERT_TRUE(m_conn.Request122(1, code));
    int flag = -1;
    EXPECT_TRUE(m_conn.Request46(flag, code));
    EXPECT_EQ(flag, 1);

    CTime now;
    EXPECT_TRUE(m_conn.Request115(now, code));
    // Checks only that the server's time is past a fixed count of seconds.
    EXPECT_GT(now.GetTime(), 1700000000);

    // These report the server's result without failing.
    m_server.State().InjectError(43, 9, 1);
    EXPECT_TRUE(m_conn.Request43(sent, code));
    EXPECT_EQ(code, 9);
    m_server.State().InjectError(50, 9, 1);
    // Request50 returns -1 with the injected code, and 1 once a value has been stored under the
    // key.
    EXPECT_EQ(m_conn.Request50("key", "x", code), -1);
    EXPECT_EQ(code, 9);
    ASSERT_TRUE(m_conn.Request17("key", "v", code));
    EXPECT_EQ(m_conn.Request50("key", "x", code), 1);
}
