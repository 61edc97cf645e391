// The question every page of this folder asks before its edits are left
// behind, one table for the four pages, and their place in the sheet.

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/projects/kestPropertiesPP.h"
#include "pages/projects/kestRevisionSchemePP.h"
#include "pages/projects/kestRevisionTablePP.h"
#include "pages/projects/kestSearchPP.h"
#include "pages_server/PagesFixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>

#include <memory>

namespace project_pages_leave {

// One page: how to build it, make an edit, and see whether the server has it.
struct PageUnderTest
{
    // Shown through SCOPED_TRACE with the answer's name, so a failed expectation says which page
    // and which answer it came from.
    const char* name;
    // Returns a new page that the test takes into a unique_ptr, so each page and answer pair gets
    // its own page.
    std::function<kestAdminPageBase*()> make;
    std::function<void(kestAdminPageBase&)> edit;
    // Read after OnKillActive and compared with the answer's saved flag: true only when the edit
    // reached the vault.
    std::function<bool(TestVaultState&)> saved;
    // Request code in which an error is injected to make the save fail, e.g. 1045 for properties
    // and 1036 for both the revision table and search pages.
    int saveRequest;
};

QList<PageUnderTest> pages()
{
    // Clicks a button by its id; captured by value into the revision table's edit.
    auto check = [](kestAdminPageBase& page, int id) { page.GetDlgItemAs<QAbstractButton>(id)->click(); };
    return {
        {"properties", [] { return new kestPropertiesPP; },
         [](kestAdminPageBase& page) {
             // The properties page is activated before its list gets the new name, and is then
             // marked modified by hand.
             static_cast<kestPropertiesPP&>(page).OnSetActive();
             page.GetDlgItemAs<QListWidget>(1038)->addItem("Finish");
             page.SetPageModified(true);
         },
         [](TestVaultState& vault) { return vault.PropertyNames().contains("Finish"); }, 1045},
        {"revision scheme", [] { return new kestRevisionSchemePP; },
         [](kestAdminPageBase& page) { page.GetDlgItemAs<QLineEdit>(1038)->setText("DRAFT"); },
         [](TestVaultState& vault) { return vault.RevisionScheme().WorkingCopy == "DRAFT"; }, 1017},
        {"revision table", [] { return new kestRevisionTablePP; },
         [check](kestAdminPageBase& page) { check(page, 1436); },
         [](TestVaultState& vault) { return vault.GlobalSettings().RevisionBlockEnabled == 1; }, 1036},
        {"search", [] { return new kestSearchPP; },
         [](kestAdminPageBase& page) {
             page.SetDlgItemText(1314, "E:\\Catalog");
             page.SetPageModified(true);
         },
         [](TestVaultState& vault) { return vault.GlobalSettings().CatalogFolder == "E:\\Catalog"; }, 1036},
    };
}

class ProjectPagesLeave : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Set into the vault before every case, so each page starts from the same revision scheme.
        m_scheme.PrimaryType = 2;
        m_scheme.PrimaryScheme = {"A", "Z"};
    }
    void TearDown() override
    {
        // Registered pages are cleared before the base teardown runs.
        ClearAdminPages();
        PagesTest::TearDown();
    }

    TestVaultRevisionInfo m_scheme;
};

TEST_F(ProjectPagesLeave, EachPageAsksBeforeItsEditsAreLeft)
{
    struct Answer
    {
        const char* name;
        int answer;
        bool saveFails;
        bool leaves;
        bool saved;
    };
    // Each row gives the reply, whether the save is made to fail, whether the page may be left,
    // and whether the vault then holds the edit; e.g. "yes, save fails" keeps the page and saves
    // nothing.
    const QList<Answer> answersTable = {
        {"yes", IDYES, false, true, true},
        {"yes, save fails", IDYES, true, false, false},
        {"no", IDNO, false, true, false},
        {"cancel", IDCANCEL, false, false, false},
    };
    for (const PageUnderTest& p : pages()) {
        for (const Answer& a : answersTable) {
            SCOPED_TRACE(std::string(p.name) + ", " + a.name);
            // The vault is reset each time, so an earlier case's save cannot make this case's
            // saved check pass.
            m_server.State().SetGlobalSettings(TestVaultGlobalSettings());
            ASSERT_EQ(m_server.State().SetCustPropDefs({}), 0);
            m_server.State().SetRevisionScheme(m_scheme);
            std::unique_ptr<kestAdminPageBase> page(p.make());
            ASSERT_TRUE(page->Create());
            page->OnSetActive();
            // An unmodified page leaves without a question.
            asked.clear();
            // The unmodified page is left before any edit, and it must not ask anything.
            EXPECT_TRUE(page->OnKillActive());
            EXPECT_TRUE(asked.isEmpty());

            p.edit(*page);
            ASSERT_TRUE(page->IsPageModified());
            // The save request fails once with code 13.
            if (a.saveFails)
                m_server.State().InjectError(p.saveRequest, 13, 1);
            // The one reply for the question that leaving the edited page raises.
            answers = {a.answer};
            EXPECT_EQ(page->OnKillActive(), a.leaves);
            ASSERT_FALSE(asked.isEmpty());
            // Every page asks the same question, str(147).
            EXPECT_EQ(asked[0].text, str(147));
            EXPECT_EQ(p.saved(m_server.State()), a.saved);
            // A page that was left is no longer modified, whether its edit was saved ("yes") or
            // dropped ("no"); a page kept keeps its edit.
            EXPECT_EQ(page->IsPageModified(), !a.leaves);
            // An injected error that was not used must not carry over into the next case.
            m_server.State().ClearInjectedErrors();
        }
    }
}

TEST_F(ProjectPagesLeave, ThePagesTakeTheirPlacesInTheSheet)
{
    // Registration starts from an empty list, so the sheet holds only what RegisterProjectPages
    // adds.
    ClearAdminPages();
    RegisterProjectPages();
    kestServerAdminPS sheet(QStringLiteral("sheet"));
    QStringList order;
    // Pages of other types are skipped, so order lists only these four.
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        CPropertyPage* page = sheet.GetPage(i);
        if (dynamic_cast<kestSearchPP*>(page))
            order << "search";
        else if (dynamic_cast<kestRevisionSchemePP*>(page))
            order << "scheme";
        else if (dynamic_cast<kestRevisionTablePP*>(page))
            order << "table";
        else if (dynamic_cast<kestPropertiesPP*>(page))
            order << "properties";
    }
    // Search comes first and properties last, whatever else the sheet holds.
    EXPECT_EQ(order, QStringList({"search", "scheme", "table", "properties"}));
}

} // namespace project_pages_leave
