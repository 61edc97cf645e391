#pragma once
// A tabbed sheet of property pages.
//
// Pages are added in tab order and built when first shown. A change of tab
// first asks the current page's OnKillActive; when it says no, the tab does
// not change. The sheet's own buttons carry the framework's ids: OK 1,
// Cancel 2, Apply 0x3021 and Help 9.
//
// The keyboard changes pages as a tab click does, through the same leave
// check: Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and
// Ctrl+PgUp to the previous one, round from the last to the first.

#include "platform/ui/CDialog.h"

#include <QIcon>

class CPropertyPage;
class QStackedWidget;
class QTabBar;
class QPushButton;

// Sheet flags.
enum : unsigned int
{
    PSH_USEHICON = 0x0002,
    PSH_NOAPPLYNOW = 0x0080,
    PSH_HASHELP = 0x0200,
};

constexpr int ID_APPLY_NOW = 0x3021;
constexpr int IDHELP = 9;

struct PROPSHEETHEADER
{
    unsigned int dwFlags = 0;
    QIcon hIcon;
};

class CPropertySheet : public CDialog
{
    Q_OBJECT
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);
    ~CPropertySheet() override;

    // Pages stay owned by the caller and must outlive the sheet's window.
    void AddPage(CPropertyPage* page);
    // Takes the page off the sheet; the page itself lives on with its owner.
    void RemovePage(CPropertyPage* page);
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // False when the current page refuses to leave or the index is out of range.
    bool SetActivePage(int index);
    bool SetActivePage(CPropertyPage* page);

    int DoModal() override;
    bool Create(QWidget* parent = nullptr) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnApplyNow();

    // A page changed its modified state.
    void PageModified();

    PROPSHEETHEADER m_psh;

protected:
    // The user chose a tab, the one shown included, before any page hears of
    // it.
    virtual void OnTabActivation(int index) { Q_UNUSED(index); }

private:
    void build();
    void onTabChanged(int index);
    // The page `step` tabs on (or back), as if its tab were clicked.
    void stepPage(int step);

    QList<CPropertyPage*> m_pages;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_help = nullptr;
    int m_active = -1;
    int m_startPage;
    bool m_switching = false;
};
