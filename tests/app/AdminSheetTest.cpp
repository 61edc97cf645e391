/*
 * Tests of the administration property sheet: each slot gets a factory of FakePage, which writes
 * its building and destruction into the fixture's log, so the order in which the sheet builds,
 * shows and destroys pages can be checked. Prompts go through the fixture's scripted message
 * boxes, with answers queued in answers and each prompt recorded in asked.
 */
#include "AppFixture.h"

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "platform/ui/CPropertyPage.h"


namespace {

// A page that keeps edits and asks before they are left behind.
class FakePage : public CPropertyPage
{
public:
    FakePage(const QString& name, QStringList* log) : CPropertyPage(0), m_name(name), m_log(log)
    {
        setWindowTitle(name);
        m_log->append("built " + name);
    }
    ~FakePage() override { m_log->append("gone " + m_name); }

    // Switching away from the page and cancelling the sheet both run the same save prompt, and the
    // page stays when it answers false.
    bool OnKillActive() override { return ask(); }
    bool OnQueryCancel() override { return ask(); }

    bool saveWorks = true;
    int saves = 0;
    int drops = 0;

private:
    // Yes runs the save callback and leaves only if the save returns true; No runs the drop
    // callback and leaves; Cancel runs neither and stays. The modified mark is cleared only on a
    // successful save or a drop, so a failed save leaves the page modified.
    bool ask()
    {
        return AskSaveChanges(this, IsModified(), [this] {
            ++saves;
            if (saveWorks)
                SetModified(false);
            return saveWorks;
        }, [this] {
            ++drops;
            SetModified(false);
        });
    }

    QString m_name;
    QStringList* m_log;
};

// Listed in slot declaration order; the sheet builds and shows them in its own orders, which the
// first test pins down.
const QList<std::pair<kestAdminPageSlot, QString>> kAllPages = {
    {kestAdminPageSlot::Search, "search"},
    {kestAdminPageSlot::QVAddIn, "addin"},
    {kestAdminPageSlot::Server, "server"},
    {kestAdminPageSlot::TriggerSettings, "triggers"},
    {kestAdminPageSlot::ProjectSettings, "projects"},
    {kestAdminPageSlot::RevisionTable, "revtable"},
    {kestAdminPageSlot::UsersGroups, "users"},
    {kestAdminPageSlot::Workflow, "workflow"},
    {kestAdminPageSlot::RevisionScheme, "revscheme"},
    {kestAdminPageSlot::Properties, "properties"},
    {kestAdminPageSlot::ToolboxSettings, "toolbox"},
};

} // namespace

class AdminSheetTest : public AppTest
{
protected:
    void TearDown() override
    {
        // Registrations would otherwise carry over into the next test's sheets.
        ClearAdminPages();
        AppTest::TearDown();
    }
    void registerPages(const QList<std::pair<kestAdminPageSlot, QString>>& pages)
    {
        for (const auto& [slot, name] : pages)
            RegisterAdminPage(slot, [this, name = name] { return new FakePage(name, &log); });
    }
    QStringList tabs(const kestServerAdminPS& sheet)
    {
        QStringList names;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            names << sheet.GetPage(i)->windowTitle();
        return names;
    }

    QStringList log;
};

// Eleven pages are built but only ten become tabs: "addin" is built and never shown, yet it is
// still destroyed, in reverse build order.
TEST_F(AdminSheetTest, BuildsPagesInDeclarationOrderShowsTenInTabOrderAndDropsThemInReverse)
{
    registerPages(kAllPages);
    {
        kestServerAdminPS sheet(QStringLiteral("caption"));
        EXPECT_EQ(log, QStringList({"built server", "built projects", "built users", "built revscheme",
                                    "built workflow", "built properties", "built toolbox", "built triggers",
                                    "built addin", "built revtable", "built search"}));
        EXPECT_EQ(tabs(sheet), QStringList({"server", "users", "search", "revscheme", "revtable", "projects",
                                            "workflow", "properties", "toolbox", "triggers"}));
        EXPECT_EQ(sheet.GetBuiltPageCount(), 11);
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(sheet.GetActivePage()->windowTitle(), "server");
        // Clearing here leaves only the destruction entries for the check after the scope ends.
        log.clear();
    }
    EXPECT_EQ(log, QStringList({"gone search", "gone revtable", "gone addin", "gone triggers", "gone toolbox",
                                "gone properties", "gone workflow", "gone revscheme", "gone users",
                                "gone projects", "gone server"}));
}

TEST_F(AdminSheetTest, OpensWithoutPagesAndWithoutButtons)
{
    kestServerAdminPS sheet(CKestServerAdminApp::LoadString(kestServerAdminPS::kCaptionStringId));
    ASSERT_TRUE(sheet.Create());
    EXPECT_EQ(sheet.GetPageCount(), 0);
    EXPECT_EQ(sheet.windowTitle(), "Vault Administration");
    // Each of the four standard buttons exists but is hidden on an empty sheet.
    for (int id : {int(IDOK), int(IDCANCEL), ID_APPLY_NOW, IDHELP}) {
        QWidget* button = sheet.GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isHidden()) << id;
    }
    EXPECT_FALSE(sheet.GetDlgItem(IDOK)->isEnabled());
    EXPECT_TRUE(sheet.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(sheet.windowIcon().isNull());
}

TEST_F(AdminSheetTest, IdCaptionBuildsPagesButAddsNone)
{
    registerPages({{kestAdminPageSlot::Server, "server"}});
    kestServerAdminPS sheet(kestServerAdminPS::kCaptionStringId);
    EXPECT_EQ(sheet.GetBuiltPageCount(), 1);
    EXPECT_EQ(sheet.GetPageCount(), 0);
}

TEST_F(AdminSheetTest, LeavingAModifiedPageAsksWhetherToSave)
{
    struct Case
    {
        const char* what;
        int answer;
        bool saveWorks;
        bool left;
        int saves;
        int drops;
    };
    // Each row gives the scripted answer, whether the page's save succeeds, whether the sheet
    // moves to page 1, and the expected save and drop counts.
    const Case cases[] = {
        {"yes saves and leaves", IDYES, true, true, 1, 0},
        {"a failed save stays", IDYES, false, false, 1, 0},
        {"no drops and leaves", IDNO, true, true, 0, 1},
        {"cancel stays", IDCANCEL, true, false, 0, 0},
    };
    registerPages({{kestAdminPageSlot::Server, "server"}, {kestAdminPageSlot::UsersGroups, "users"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kestServerAdminPS sheet(QStringLiteral("caption"));
        ASSERT_TRUE(sheet.Create());
        auto* page = static_cast<FakePage*>(sheet.GetPage(0));
        page->saveWorks = c.saveWorks;
        page->SetModified(true);
        // A fresh sheet each round, with one queued answer, so exactly one prompt is expected per
        // case.
        asked.clear();
        answers = {c.answer};
        EXPECT_EQ(sheet.SetActivePage(1), c.left);
        EXPECT_EQ(sheet.GetActiveIndex(), c.left ? 1 : 0);
        EXPECT_EQ(page->saves, c.saves);
        EXPECT_EQ(page->drops, c.drops);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(147));
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
    }
}

TEST_F(AdminSheetTest, UnmodifiedPageLeavesAndClosingAsksTheActivePage)
{
    registerPages({{kestAdminPageSlot::Server, "server"}, {kestAdminPageSlot::UsersGroups, "users"}});
    kestServerAdminPS sheet(QStringLiteral("caption"));
    ASSERT_TRUE(sheet.Create());
    EXPECT_TRUE(sheet.SetActivePage(1));
    EXPECT_TRUE(asked.isEmpty());

    // Closing the frame is a cancel: the page keeps the sheet open on Cancel.
    sheet.show();
    // Only a modified page asks, so the first close attempt gets a prompt to answer Cancel to.
    sheet.GetActivePage()->SetModified(true);
    answers = {IDCANCEL};
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible());
    // No drops the edits, so the second close goes through and the sheet's result is IDCANCEL.
    answers = {IDNO};
    sheet.reject();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), IDCANCEL);
}
