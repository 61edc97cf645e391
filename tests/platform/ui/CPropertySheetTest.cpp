/*
 * Tests a property sheet of pages. A page is built only when it is first made active, and until
 * then its tab is named from its template. Leaving a page asks its OnKillActive, which can keep it
 * in front against a click, SetActivePage or a key. Cancelling asks the active page's
 * OnQueryCancel, Apply follows the pages' modified flags, and Ctrl keys step round the pages. Page
 * counts calls, and its two flags let a test choose the answers.
 */
#include "UiFixture.h"

#include "platform/ui/CPropertyPage.h"
#include "platform/ui/CPropertySheet.h"

#include <QPushButton>
#include <QTabBar>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

class Page : public CPropertyPage
{
public:
    // A caption of 0 means no caption string, so the tab takes the template's title.
    explicit Page(unsigned int id, unsigned int caption = 0) : CPropertyPage(id, caption) {}

    bool OnSetActive() override
    {
        ++m_setActive;
        return CPropertyPage::OnSetActive();
    }
    bool OnKillActive() override
    {
        ++m_killActive;
        // Answers from m_mayLeave alone, without calling the base class.
        return m_mayLeave;
    }
    bool OnQueryCancel() override { return m_mayCancel; }
    void OnCancel() override { ++m_cancelled; }

    int m_setActive = 0;
    int m_killActive = 0;
    int m_cancelled = 0;
    bool m_mayLeave = true;
    bool m_mayCancel = true;
};

// The pages are declared before the sheet, so they are built before it and destroyed after it.
struct Sheet
{
    Sheet() : sheet("Sheet")
    {
        sheet.AddPage(&first);
        sheet.AddPage(&second);
    }
    Page first{501, 700};
    Page second{502};
    CPropertySheet sheet;
};

QTabBar* tabsOf(CPropertySheet& sheet)
{
    // Finds the first QTabBar among the sheet's descendants.
    return sheet.findChild<QTabBar*>();
}

} // namespace

TEST(CPropertySheet, PagesAreBuiltWhenFirstShownInTabOrder)
{
    UseTestResources();
    Sheet s;
    ASSERT_TRUE(s.sheet.Create());
    EXPECT_TRUE(s.first.IsCreated());
    EXPECT_FALSE(s.second.IsCreated());
    // Caption 700 is the string "First page" in the test resources.
    EXPECT_EQ(tabsOf(s.sheet)->tabText(0), "First page"); // caption string
    // A tab is named from its template before its page is built.
    EXPECT_EQ(tabsOf(s.sheet)->tabText(1), "Page 502");
    EXPECT_EQ(s.first.m_setActive, 1);

    ASSERT_TRUE(s.sheet.SetActivePage(1));
    EXPECT_TRUE(s.second.IsCreated());
    EXPECT_EQ(tabsOf(s.sheet)->tabText(1), "Page 502"); // template title
    EXPECT_EQ(s.first.m_killActive, 1);
    EXPECT_EQ(s.sheet.GetActivePage(), &s.second);
    EXPECT_EQ(s.second.GetParentSheet(), &s.sheet);
    EXPECT_NE(s.second.GetDlgItem(1300), nullptr);
}

TEST(CPropertySheet, PageThatRefusesToLeaveKeepsTheFront)
{
    UseTestResources();
    Sheet s;
    ASSERT_TRUE(s.sheet.Create());
    s.first.m_mayLeave = false;

    // Setting the tab bar's index stands for the user's click; the refusal puts the index back to
    // 0.
    tabsOf(s.sheet)->setCurrentIndex(1); // the user clicks the second tab
    EXPECT_EQ(s.sheet.GetActiveIndex(), 0);
    EXPECT_EQ(tabsOf(s.sheet)->currentIndex(), 0);
    EXPECT_FALSE(s.second.IsCreated());
    EXPECT_FALSE(s.sheet.SetActivePage(1));

    s.first.m_mayLeave = true;
    tabsOf(s.sheet)->setCurrentIndex(1);
    EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
}

TEST(CPropertySheet, CancelAsksTheActivePageFirst)
{
    UseTestResources();
    Sheet s;
    s.first.m_mayCancel = false;
    // Queued to run inside DoModal; the first click is refused by OnQueryCancel, and the sheet
    // stays open.
    QTimer::singleShot(0, [&] {
        s.sheet.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        EXPECT_TRUE(s.sheet.isVisible());
        EXPECT_EQ(s.first.m_cancelled, 0);
        s.first.m_mayCancel = true;
        // Now the page allows it, so its OnCancel runs once and DoModal returns IDCANCEL.
        s.sheet.reject(); // Escape or the close box
    });
    EXPECT_EQ(s.sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(s.first.m_cancelled, 1);
    EXPECT_EQ(s.second.m_cancelled, 0); // never built
}

TEST(CPropertySheet, ApplyFollowsTheModifiedPages)
{
    UseTestResources();
    Sheet s;
    ASSERT_TRUE(s.sheet.Create());
    // Apply starts disabled and is enabled only while a page is marked modified.
    auto* apply = s.sheet.GetDlgItemAs<QPushButton>(ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    s.first.SetModified(true);
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_FALSE(s.first.IsModified());
    EXPECT_FALSE(apply->isEnabled());
}

namespace {

// Three pages, shown and active, so the window's keys reach the sheet.
struct KeyedSheet
{
    // Shows and activates the sheet, because key events reach only the active window; the wait
    // allows up to 60 seconds.
    KeyedSheet() : sheet("Sheet")
    {
        for (Page* page : {&first, &second, &third})
            sheet.AddPage(page);
        EXPECT_TRUE(sheet.Create());
        sheet.show();
        sheet.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet, 60000));
    }
    Page first{501, 700};
    Page second{502};
    // Reuses template 501, so every page has a control 1300 to take the focus.
    Page third{501};
    CPropertySheet sheet;
};

} // namespace

// Ctrl+Tab and Ctrl+PgDn go on, Ctrl+Shift+Tab and Ctrl+PgUp go back, round
// the ends, from a control of the page; the focus moves into the page that
// comes.
TEST(CPropertySheet, PageKeysChangePagesRoundTheEnds)
{
    UseTestResources();
    KeyedSheet s;
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } steps[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
        {"Ctrl+PgDn", Qt::Key_PageDown, Qt::ControlModifier, 2},
        {"Ctrl+Tab round the end", Qt::Key_Tab, Qt::ControlModifier, 0},
        {"Ctrl+Shift+Tab round the start", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"Ctrl+PgUp", Qt::Key_PageUp, Qt::ControlModifier, 1},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    // Steps start from a control of the first page, as the keys must work from inside a page.
    s.first.GetDlgItem(1300)->setFocus();
    for (const auto& step : steps) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << step.name;
        QTest::keyClick(focus, step.key, step.modifiers);
        EXPECT_EQ(s.sheet.GetActiveIndex(), step.page) << step.name;
        EXPECT_EQ(tabsOf(s.sheet)->currentIndex(), step.page) << step.name;
        EXPECT_EQ(QApplication::focusWidget(), s.sheet.GetActivePage()->GetDlgItem(1300)) << step.name;
    }
    // The second page becomes active at steps 1 and 5 and the third at steps 2 and 4, so each
    // counts 2.
    EXPECT_EQ(s.second.m_setActive, 2);
    EXPECT_EQ(s.third.m_setActive, 2);
}

// A page that refuses to leave keeps the front against the keys as against
// a click; on the tab bar the focus stays there.
TEST(CPropertySheet, PageKeysAskThePageToLeaveAsATabClickDoes)
{
    UseTestResources();
    KeyedSheet s;
    s.first.m_mayLeave = false;
    s.first.GetDlgItem(1300)->setFocus();
    // The refused step calls OnKillActive once and leaves the second page unbuilt.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(s.sheet.GetActiveIndex(), 0);
    EXPECT_EQ(tabsOf(s.sheet)->currentIndex(), 0);
    EXPECT_EQ(s.first.m_killActive, 1);
    EXPECT_FALSE(s.second.IsCreated());

    s.first.m_mayLeave = true;
    // With the focus on the tab bar, Ctrl+Tab changes the page but leaves the focus on the tab
    // bar.
    tabsOf(s.sheet)->setFocus();
    QTest::keyClick(tabsOf(s.sheet), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(s.sheet.GetActiveIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), tabsOf(s.sheet));
}
