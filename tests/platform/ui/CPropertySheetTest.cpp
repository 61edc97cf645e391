#include "UiFixture.h"

#include "platform/ui/CPropertyPage.h"
#include "platform/ui/CPropertySheet.h"

#include <QPushButton>
#include <QTabBar>
#include <QTimer>

namespace {

class Page : public CPropertyPage
{
public:
    explicit Page(unsigned int id, unsigned int caption = 0) : CPropertyPage(id, caption) {}

    bool OnSetActive() override
    {
        ++m_setActive;
        return CPropertyPage::OnSetActive();
    }
    bool OnKillActive() override
    {
        ++m_killActive;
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
    QTimer::singleShot(0, [&] {
        s.sheet.GetDlgItemAs<QPushButton>(IDCANCEL)->click();
        EXPECT_TRUE(s.sheet.isVisible());
        EXPECT_EQ(s.first.m_cancelled, 0);
        s.first.m_mayCancel = true;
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
    auto* apply = s.sheet.GetDlgItemAs<QPushButton>(ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());
    s.first.SetModified(true);
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_FALSE(s.first.IsModified());
    EXPECT_FALSE(apply->isEnabled());
}
