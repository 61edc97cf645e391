// The revision table page: the cached global settings shown in the boxes,
// the save that writes the four values into the server's current record,
// and the cache that follows only what the server accepted.

#include "pages/projects/kestRevisionTablePP.h"
#include "pages_server/PagesFixture.h"
#include "platform/ui/CPropertySheet.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace revision_table_page {

// The page's control ids, as passed to GetDlgItem and GetDlgItemAs by the helpers and tests below.
enum : int
{
    kEnabled = 1436,
    kRevision = 1431,
    kDescription = 1434,
    kDate = 1432,
    kApproved = 1433,
    kNewestFirst = 1456,
    kNewestLast = 1457,
    kRowsEdit = 1437,
    kRowsSpin = 1443,
    kSave = 1440,
};

class TablePage : public PagesTest
{
protected:
    // Writes the four revision-table values into the server's global settings, keeping every other
    // setting as the server has it, and then fills the application's cached copy. The page reads
    // that cache, so a test that skipped the refresh would see the old values.
    void seed(qint32 enabled, qint32 rows, qint32 level, qint32 order)
    {
        TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
        settings.RevisionBlockEnabled = enabled;
        settings.RevisionBlockRows = rows;
        settings.RevisionBlockRevLevel = level;
        settings.RevisionBlockOrder = order;
        m_server.State().SetGlobalSettings(settings);
        // The cache is filled as at login.
        ASSERT_EQ(app.RefreshGlobalSettings(), 0);
    }
    // Replaces any earlier page with a new one and runs OnSetActive, so the controls hold the
    // cached values before a test reads them. The reference stays valid until the next call,
    // because m_page owns the page.
    kestRevisionTablePP& open()
    {
        m_page = std::make_unique<kestRevisionTablePP>();
        EXPECT_TRUE(m_page->Create());
        m_page->OnSetActive();
        return *m_page;
    }
    bool checked(int id) const { return m_page->GetDlgItemAs<QAbstractButton>(id)->isChecked(); }
    void click(int id) { m_page->GetDlgItemAs<QAbstractButton>(id)->click(); }
    QSpinBox* rows() const { return m_page->GetDlgItemAs<QSpinBox>(kRowsSpin); }
    // The four part boxes, in the order the level's hex digits run in the cases below: revision,
    // description, date, approved.
    QList<bool> parts() const
    {
        return {checked(kRevision), checked(kDescription), checked(kDate), checked(kApproved)};
    }

    std::unique_ptr<kestRevisionTablePP> m_page;
};

TEST_F(TablePage, BitsBecomeBoxesAndBoxesBecomeBitsAgain)
{
    struct Case
    {
        qint32 level;
        QList<bool> boxes;
    };
    // One hex digit per box, the highest digit for revision. 0x1000 checks only revision, 0x1 only
    // approved, 0x1111 all four, and 0 none.
    const QList<Case> cases = {
        {0x1000, {true, false, false, false}}, {0x100, {false, true, false, false}},
        {0x10, {false, false, true, false}},   {0x1, {false, false, false, true}},
        {0x1111, {true, true, true, true}},    {0x0, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Rows 7 and order 1 are seeded each time. Order 1 shows as the newest-last button.
        seed(1, 7, c.level, 1);
        kestRevisionTablePP& page = open();
        EXPECT_EQ(parts(), c.boxes);
        EXPECT_EQ(rows()->value(), 7);
        EXPECT_TRUE(checked(kNewestLast));
        EXPECT_FALSE(checked(kNewestFirst));
        EXPECT_FALSE(page.IsPageModified());
        // Saving unchanged boxes writes the same bits back.
        m_server.State().SetGlobalSettings([&] {
            TestVaultGlobalSettings s = m_server.State().GlobalSettings();
            s.RevisionBlockRevLevel = 0x7777;
            return s;
        }());
        ASSERT_TRUE(page.SaveSettings());
        EXPECT_EQ(m_server.State().GlobalSettings().RevisionBlockRevLevel, c.level);
    }
}

TEST_F(TablePage, AnUnsetTableShowsFourRowsWithRevisionAndDescriptionUnmodified)
{
    // Rows 0 and order 0 are seeded with only the 0x10 (date) bit. The page shows 4 rows and
    // newest-first, and checks revision and description as well as date.
    seed(1, 0, 0x10, 0);
    kestRevisionTablePP& page = open();
    EXPECT_EQ(rows()->value(), 4);
    EXPECT_EQ(parts(), QList<bool>({true, true, true, false}));
    EXPECT_TRUE(checked(kNewestFirst));
    EXPECT_FALSE(page.IsPageModified());
    EXPECT_FALSE(page.GetDlgItem(kSave)->isEnabled());
    // The defaults are only shown: the cached rows stay 0, and Save stays greyed because nothing
    // counts as changed.
    EXPECT_EQ(app.m_globalSettings.m_RevisionBlockRows, 0);
    SaveScreenshot(&page, "page_728_revision_table");
}

TEST_F(TablePage, ATableSwitchedOffDisablesItsControlsAndKeepsTheirValues)
{
    // Level 0x101 checks description and approved. The table is seeded on, so the click below
    // switches it off.
    seed(1, 9, 0x101, 1);
    kestRevisionTablePP& page = open();
    click(kEnabled);
    EXPECT_TRUE(page.IsPageModified());
    for (int id : {kRevision, kDescription, kDate, kApproved, kRowsSpin, kNewestFirst, kNewestLast})
        EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
    // Greyed controls still give their values to the save, so only the enabled flag changes, on
    // the server and in the cache.
    ASSERT_TRUE(page.SaveSettings());
    const TestVaultGlobalSettings stored = m_server.State().GlobalSettings();
    EXPECT_EQ(stored.RevisionBlockEnabled, 0);
    EXPECT_EQ(stored.RevisionBlockRows, 9);
    EXPECT_EQ(stored.RevisionBlockRevLevel, 0x101);
    EXPECT_EQ(stored.RevisionBlockOrder, 1);
    EXPECT_EQ(app.m_globalSettings.m_RevisionBlockEnabled, 0);
}

TEST_F(TablePage, TypedRowsCountAsAChangeAndAreSaved)
{
    seed(1, 3, 0x1000, 0);
    kestRevisionTablePP& page = open();
    auto* edit = page.GetDlgItemAs<QLineEdit>(kRowsEdit);
    ASSERT_NE(edit, nullptr);
    // Selecting first makes the typed "12" replace the 3 rather than join it.
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_TRUE(page.GetDlgItem(kSave)->isEnabled());
    // After the Save button's save, the page no longer counts as modified.
    click(kSave);
    EXPECT_EQ(m_server.State().GlobalSettings().RevisionBlockRows, 12);
    EXPECT_FALSE(page.IsPageModified());
}

TEST_F(TablePage, AFailedSaveKeepsThePageModifiedAndTheCacheAsTheServerHasIt)
{
    seed(1, 3, 0x1000, 0);
    kestRevisionTablePP& page = open();
    // The date click adds 0x10 to 0x1000, so a save that succeeded would store 0x1010.
    click(kDate);
    // Each pass makes one of the two requests fail once with code 13. The single box shows the
    // server error with the context string paired with that request.
    for (const auto& [request, context] : {std::pair{1035, 185u}, std::pair{1036, 189u}}) {
        SCOPED_TRACE(request);
        asked.clear();
        m_server.State().InjectError(request, 13, 1);
        EXPECT_FALSE(page.SaveSettings());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, serverError(13, str(context)));
        EXPECT_TRUE(page.IsPageModified());
        // After either failure the cache and the server both still hold 0x1000, because the cache
        // takes only what the server accepted.
        EXPECT_EQ(app.m_globalSettings.m_RevisionBlockRevLevel, 0x1000);
        EXPECT_EQ(m_server.State().GlobalSettings().RevisionBlockRevLevel, 0x1000);
    }
}

// The page shows the application's copy of the settings: while the server
// is held for gone it is offline like every other page, with the banner,
// and Save sends nothing until it is read again.
TEST_F(TablePage, AServerHeldForGoneLeavesThePageOffline)
{
    seed(1, 3, 0x1000, 0);
    // Cancel answers the box that MsgServerError raises, and this leaves the server held for gone.
    answers = {IDCANCEL};
    app.MsgServerError(nullptr, 41, QString());
    ASSERT_TRUE(app.IsServerGone());
    kestRevisionTablePP& page = open();
    EXPECT_TRUE(page.IsOffline());
    EXPECT_TRUE(page.GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(&page));
    EXPECT_FALSE(page.GetDlgItem(kDate)->isEnabled());
    SaveScreenshot(&page, "revision_table_page_server_gone");
    // The admin connections are counted before and after Save, which shows that the offline Save
    // opens none.
    const int connections = m_server.Accepted(TestVaultServer::Port::Admin);
    page.SetPageModified(true);
    EXPECT_FALSE(page.Save());
    EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Admin), connections);

    // Read again lifts the hold. The date click then gives 0x1000 + 0x10 = 0x1010, which the save
    // stores.
    page.OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
    EXPECT_FALSE(page.IsOffline());
    EXPECT_FALSE(app.IsServerGone());
    click(kDate);
    EXPECT_TRUE(page.Save());
    EXPECT_EQ(m_server.State().GlobalSettings().RevisionBlockRevLevel, 0x1010);
}

// Choosing a tab (or Read again) lifts the hold, yet the server has not
// answered since it was lost: the page asks it once before showing the
// copy, shows what the server holds, and stays offline while it is gone.
TEST_F(TablePage, LiftingTheHoldAsksTheServerBeforeShowingTheCopy)
{
    seed(1, 3, 0x1000, 0);
    answers = {IDCANCEL};
    app.MsgServerError(nullptr, 41, QString());
    kestRevisionTablePP& page = open();
    ASSERT_TRUE(page.IsOffline());

    // Changed on the server behind the application's back.
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    // The rows change only on the server, so seeing 7 after Read again shows the page asked the
    // server rather than showing the old cache.
    settings.RevisionBlockRows = 7;
    m_server.State().SetGlobalSettings(settings);
    page.OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
    EXPECT_FALSE(page.IsOffline());
    EXPECT_EQ(rows()->value(), 7);
    // Asked once: the next showing is the copy again.
    const int connections = m_server.Accepted(TestVaultServer::Port::Admin);
    page.OnSetActive();
    EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Admin), connections);

    // Lost again, and still gone when the hold is lifted.
    answers = {IDCANCEL};
    app.MsgServerError(nullptr, 41, QString());
    // With the server stopped, the Read again fails with one box, answered Cancel, and the page
    // stays offline.
    m_server.Stop();
    asked.clear();
    answers = {IDCANCEL};
    page.OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
    EXPECT_TRUE(page.IsOffline());
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(TablePage, EscapeAsksAboutChangesAndThenClosesTheSheet)
{
    seed(1, 3, 0x1000, 0);
    // The page goes into a property sheet here rather than being created alone, so that Escape is
    // handled as a sheet's close.
    m_page = std::make_unique<kestRevisionTablePP>();
    CPropertySheet sheet(QStringLiteral("sheet"));
    sheet.AddPage(m_page.get());
    ASSERT_TRUE(sheet.Create());
    sheet.show();
    click(kApproved);
    // No to the question about unsaved changes. The sheet still closes with result 1, the approved
    // change is dropped, and the server keeps 0x1000.
    answers = {IDNO};
    QTest::keyClick(m_page.get(), Qt::Key_Escape);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(147));
    EXPECT_EQ(sheet.result(), 1);
    EXPECT_FALSE(m_page->IsPageModified());
    EXPECT_EQ(m_server.State().GlobalSettings().RevisionBlockRevLevel, 0x1000);
    sheet.RemovePage(m_page.get());
}

} // namespace revision_table_page
