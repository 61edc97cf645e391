// The reference lists a bulk check-in sends with a CAD document or a DWG
// drawing: the bytes of the configuration entry against the layout, and the
// lists as the vault stores them after a real check-in.

#include "model/kestConfigInfo.h"
#include "model/kestDocRevInfo2.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "operations/kestCheckInReferences.h"
#include "platform/CMemFile.h"
#include "support/PageFixture.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

namespace {

// An item as the bulk load fills it: name and revision, the rest empty,
// no configurations of its own.
QByteArray item(const QString& name, const QString& revision)
{
    return Wstr(name) + Wstr(revision) + Wstr("") + Wstr("") + Wstr("") + Wstr("") + Le32(0) /*State*/ +
           Le32(0) /*IsLibraryDoc*/ + Le32(0) /*LinkType*/ + Le32(0) /*no configurations*/;
}

// One unnamed configuration with its reference and external-reference lists
// (absent when null), no where-used, attachments or properties.
QByteArray entry(const QList<QByteArray>* refs, const QList<QByteArray>* extRefs)
{
    QByteArray bytes =
        Le32(1) /*Size*/ + Wstr("") + Wstr("") + Wstr("") + Le32(0) /*Quantity*/ + Le32(1) /*State*/;
    for (const QList<QByteArray>* list : {refs, extRefs}) {
        bytes += Le32(list ? 1 : 0);
        if (list) {
            bytes += Le32(qint32(list->size()));
            for (const QByteArray& i : *list)
                bytes += i;
        }
    }
    return bytes + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) /*Properties*/;
}

struct Listed
{
    QString name;
    QString rev;
    bool operator==(const Listed&) const = default;
};

QList<Listed> listed(const TestVaultConfig& config, TestVaultConfig::List which)
{
    QList<Listed> items;
    if (config.Lists[which])
        for (const TestVaultItem& i : *config.Lists[which])
            items.append({i.Name, i.Rev});
    return items;
}

} // namespace

class CheckInReferencesTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        m_server.State().AddProject(QStringLiteral("P"));
        TestVaultDocument bolt;
        bolt.Name = QStringLiteral("bolt.tvrprt");
        bolt.Project = QStringLiteral("P");
        for (const char* rev : {"B", "C"}) {
            TestVaultRevision revision;
            revision.Record.Rev = QString::fromLatin1(rev);
            bolt.Revisions.append(revision);
        }
        ASSERT_EQ(m_server.State().Documents().AddDocument(bolt), 0);

        grid.InitializeGrid();
        row(QStringLiteral("bracket.tvrprt"), QStringLiteral("B"), false);
        row(QStringLiteral("washer.tvrprt"), QStringLiteral("A"), true);
        grid.AddFileRow(3, QStringLiteral("bare.tvrprt"), "", QStringLiteral("A"), "", "", "", "P",
                        QStringLiteral("/data/bare.tvrprt"));
    }

    void row(const QString& name, const QString& revision, bool external)
    {
        const int r =
            grid.AddFileRow(3, name, "", revision, "", "", "", "P", QStringLiteral("/data/") + name);
        auto* record = NewBulkLoadFileData(name, 3);
        auto* info = new kestRefInfo;
        info->m_bExternal = external;
        info->m_nCreationTime = 1700000000 + r;
        record->SetRefInfo(info);
        grid.SetRowData(r, record);
    }

    // An assembly that references rows of the grid and documents outside it.
    std::unique_ptr<kestBulkLoadQvFileData> assembly()
    {
        auto record = std::make_unique<kestBulkLoadQvFileData>(QStringLiteral("pump.tvrasm"), 2);
        *record->GetReferences() = {"/data/bracket.tvrprt", "/DATA/WASHER.tvrprt", "/lib/bolt.tvrprt",
                                    "/lib/ghost.tvrprt",    "/lib/nut.tvrprt",     "/data/bare.tvrprt"};
        // The reader's second search found the nut outside the assembly's folders.
        *record->GetExternalReferences() = {"/elsewhere/NUT.tvrprt"};
        return record;
    }

    kestBulkLoadFilesGrid grid;
    kestCheckInReferences references{&grid, &app.m_connection};
};

// Rows give their revision, the vault its current one, an unknown document
// none; a row without a record gives nothing; the second search and an
// external row make external references.
TEST_F(CheckInReferencesTest, ACadEntryHasTheBytesOfItsLayout)
{
    auto record = assembly();
    kestConfigInfo info;
    EXPECT_TRUE(references.AddCadConfigReferences(&info, record.get()));
    const QList<QByteArray> refs = {item("bracket.tvrprt", "B"), item("bolt.tvrprt", "C"),
                                    item("ghost.tvrprt", "")};
    const QList<QByteArray> extRefs = {item("washer.tvrprt", "A"), item("nut.tvrprt", "")};
    EXPECT_EQ(WrittenBytes(info).toHex(), entry(&refs, &extRefs).toHex());

    // Without references there is still the one empty configuration.
    kestBulkLoadQvFileData lone(QStringLiteral("lone.tvrprt"), 3);
    kestConfigInfo empty;
    references.AddCadConfigReferences(&empty, &lone);
    EXPECT_EQ(WrittenBytes(empty).toHex(), entry(nullptr, nullptr).toHex());
}

// A DWG reference is found by name; outside the grid it is left out.
TEST_F(CheckInReferencesTest, ADwgEntryListsOnlyRowsOfTheGrid)
{
    kestBulkLoadAcadFileData drawing(QStringLiteral("site.dwg"), 10);
    *drawing.GetDwgReferences() = {{"bracket.tvrprt", "/xref/BRACKET.tvrprt", true},
                                   {"washer.tvrprt", "/xref/washer.tvrprt", true},
                                   {"bolt.tvrprt", "/xref/bolt.tvrprt", true},
                                   {"bare.tvrprt", "/xref/bare.tvrprt", true}};
    kestConfigInfo info;
    EXPECT_TRUE(references.AddDwgConfigReferences(&info, &drawing));
    const QList<QByteArray> refs = {item("BRACKET.tvrprt", "B")};
    const QList<QByteArray> extRefs = {item("washer.tvrprt", "A")};
    EXPECT_EQ(WrittenBytes(info).toHex(), entry(&refs, &extRefs).toHex());
}

TEST_F(CheckInReferencesTest, TheVaultKeepsTheListsOfACheckedInAssembly)
{
    auto record = assembly();
    kestDocRevInfo2 revision;
    references.AddCadConfigReferences(revision.GetConfigInfo(), record.get());
    CMemFile file;
    file.Write("assembly", 8);
    file.Seek(0, CFile::begin);
    int code = -1;
    ASSERT_TRUE(app.m_connection.CheckInDocument(QStringLiteral("pump.tvrasm"), "A", "P", "", 1000, 900,
                                                 &revision, 0, QString(), true, &file, nullptr, code))
        << code;

    TestVaultDocument stored;
    ASSERT_TRUE(m_server.State().Documents().FindDocument(QStringLiteral("pump.tvrasm"), &stored));
    ASSERT_EQ(stored.Revisions.size(), 1);
    const TestVaultConfigList& configs = stored.Revisions[0].Record.Configs;
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(listed(configs[0], TestVaultConfig::Ref),
              QList<Listed>({{"bracket.tvrprt", "B"}, {"bolt.tvrprt", "C"}, {"ghost.tvrprt", ""}}));
    EXPECT_EQ(listed(configs[0], TestVaultConfig::ExtRef),
              QList<Listed>({{"washer.tvrprt", "A"}, {"nut.tvrprt", ""}}));
}

TEST_F(CheckInReferencesTest, CreationTimesGoForwardForRecordsThatAreNotExternal)
{
    // Nothing to forward: nothing is sent.
    EXPECT_TRUE(references.ForwardCreationTimes());

    TestVaultDocument bracket;
    bracket.Name = QStringLiteral("bracket.tvrprt");
    bracket.Project = QStringLiteral("P");
    bracket.CreatedTime = 5;
    ASSERT_EQ(m_server.State().Documents().AddDocument(bracket), 0);
    references.RecordsToForward() = {grid.GetRowData(1), grid.GetRowData(2)};
    EXPECT_TRUE(references.ForwardCreationTimes());
    TestVaultDocument stored;
    ASSERT_TRUE(m_server.State().Documents().FindDocument(QStringLiteral("bracket.tvrprt"), &stored));
    EXPECT_EQ(stored.CreatedTime, 1700000001);
    // The external washer was not sent: the vault, which does not know it,
    // would have refused the whole request.
}
