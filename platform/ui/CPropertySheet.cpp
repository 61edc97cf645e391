/*
 * Runs a tabbed dialog over pages the caller owns. build creates the tab bar, the stack, the
 * buttons and the page shortcuts once, giving each page a placeholder widget. SetActivePage swaps
 * the real page in for its placeholder the first time the page is shown. Tab clicks, keys and
 * direct calls all change pages through SetActivePage, which asks the current page's OnKillActive
 * and sets the tab back when the page refuses. m_switching marks tab-bar changes the sheet makes
 * itself, so the tab-bar handlers ignore them. m_active is the index of the shown page, or -1.
 */
#include "platform/ui/CPropertySheet.h"

#include "platform/ui/CPropertyPage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : CDialog(0, parent), m_startPage(selectPage)
{
    setWindowTitle(caption);
    OnCommand(ID_APPLY_NOW, [this] { OnApplyNow(); });
    // Help goes to the shown page only; with no active page it does nothing.
    OnCommand(IDHELP, [this] {
        if (CPropertyPage* page = GetActivePage())
            page->OnHelpInfo();
    });
}

CPropertySheet::~CPropertySheet()
{
    // The pages belong to whoever added them, not to the window that shows them.
    for (CPropertyPage* page : m_pages)
        if (page->parent() == m_stack)
            page->setParent(nullptr);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // Before build, only the list grows. After build, a tab and a placeholder are added at the
    // end, which keeps the tab, stack and m_pages indices equal.
    m_pages.append(page);
    if (m_tabs) {
        m_tabs->addTab(page->GetCaption());
        m_stack->addWidget(new QWidget(m_stack));
    }
}

void CPropertySheet::RemovePage(CPropertyPage* page)
{
    const int index = GetPageIndex(page);
    if (index < 0)
        return;
    m_pages.removeAt(index);
    if (m_tabs) {
        // Removing a tab can move the current tab and emit currentChanged; m_switching keeps that
        // from activating a page in the middle of the removal.
        m_switching = true;
        m_tabs->removeTab(index);
        m_switching = false;
        // At this index the stack holds either the built page or its placeholder. A built page is
        // detached rather than deleted, since its owner keeps it; a placeholder is deleted.
        QWidget* shown = m_stack->widget(index);
        m_stack->removeWidget(shown);
        if (shown == page)
            page->setParent(nullptr);
        else
            delete shown;
    }
    // Removing the shown page leaves no active page. Removing a page before it shifts m_active
    // down so that it still names the same page: active 3, remove 1, active becomes 2.
    if (m_active == index)
        m_active = -1;
    else if (m_active > index)
        --m_active;
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    // An unknown page gives -1, which GetPage and SetActivePage treat as out of range.
    return int(m_pages.indexOf(page));
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_active);
}

void CPropertySheet::build()
{
    // Runs once, although both Create and DoModal call it.
    if (m_tabs)
        return;
    auto* box = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_stack = new QStackedWidget(this);
    box->addWidget(m_tabs);
    box->addWidget(m_stack, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(tr("OK"), this);
    // The object names hold the command ids; they are read back below to bind each button's click
    // to OnCmdMsg.
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setObjectName(QString::number(ID_APPLY_NOW));
    m_apply->setEnabled(false);
    m_help = new QPushButton(tr("Help"), this);
    m_help->setObjectName(QString::number(IDHELP));
    for (QPushButton* b : {ok, cancel, m_apply, m_help}) {
        row->addWidget(b);
        const unsigned int id = b->objectName().toUInt();
        connect(b, &QPushButton::clicked, this, [this, id] { OnCmdMsg(id); });
    }
    box->addLayout(row);
    // m_psh is read only here, so its flags and icon must be set before Create or DoModal; later
    // changes have no effect.
    m_apply->setVisible(!(m_psh.dwFlags & PSH_NOAPPLYNOW));
    m_help->setVisible(m_psh.dwFlags & PSH_HASHELP);
    if (m_psh.dwFlags & PSH_USEHICON)
        setWindowIcon(m_psh.hIcon);

    // Each tab holds a placeholder until its page is first shown.
    for (CPropertyPage* page : m_pages) {
        m_tabs->addTab(page->GetCaption());
        m_stack->addWidget(new QWidget(m_stack));
    }
    connect(m_tabs, &QTabBar::currentChanged, this, &CPropertySheet::onTabChanged);
    // The page keys belong to the whole window, so they work from whatever
    // control of a page has the focus. Shift+Tab arrives as Backtab, which
    // the toolkit matches against Shift+Tab as well.
    const std::pair<QKeyCombination, int> pageKeys[] = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    for (const auto& [key, step] : pageKeys) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // Each shortcut's lambda captures its own copy of the step.
        const int by = step;
        connect(shortcut, &QShortcut::activated, this, [this, by] { stepPage(by); });
    }
    // A click on the tab already shown changes nothing, so it is heard here.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on another tab also changes the current tab, and onTabChanged then calls
        // OnTabActivation. So this handler acts only for the tab already shown, which avoids
        // telling OnTabActivation twice.
        if (index == m_active && !m_switching)
            OnTabActivation(index);
    });
}

bool CPropertySheet::SetActivePage(int index)
{
    CPropertyPage* next = GetPage(index);
    // Before build there is no tab bar, so no page can be activated.
    if (!next || !m_tabs)
        return false;
    if (index == m_active)
        return true;
    CPropertyPage* current = GetActivePage();
    // A click may already have moved the tab bar, so on a refusal it is set back to the active
    // tab. m_switching keeps that from re-entering onTabChanged.
    if (current && !current->OnKillActive()) {
        m_switching = true;
        m_tabs->setCurrentIndex(m_active);
        m_switching = false;
        return false;
    }
    if (!next->IsCreated()) {
        QWidget* placeholder = m_stack->widget(index);
        // CreatePage builds the page with the stack as its parent, and insertWidget then puts it
        // at the placeholder's index. For a placeholder at 2: the page goes in at 2, the
        // placeholder moves to 3, and removing the placeholder leaves every other page at its old
        // index.
        next->CreatePage(this, m_stack);
        // A tab caption may come from the template, known only now.
        m_stack->insertWidget(index, next);
        m_stack->removeWidget(placeholder);
        delete placeholder;
        m_tabs->setTabText(index, next->GetCaption());
    }
    // m_active is set before OnSetActive, so the page is already the active one when it is told;
    // its result is ignored.
    m_active = index;
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
    // The stack is switched separately because the tab bar's own change signal was muted.
    m_stack->setCurrentIndex(index);
    next->OnSetActive();
    return true;
}

bool CPropertySheet::SetActivePage(CPropertyPage* page)
{
    return SetActivePage(GetPageIndex(page));
}

void CPropertySheet::onTabChanged(int index)
{
    if (m_switching)
        return;
    // OnTabActivation hears of the choice even when the current page then refuses to leave.
    OnTabActivation(index);
    SetActivePage(index);
}

void CPropertySheet::stepPage(int step)
{
    const int count = GetPageCount();
    if (count < 2 || m_active < 0)
        return;
    // Wraps both ways: with 4 pages, active 0 and step -1, this gives (-1 % 4 + 4) % 4 = 3.
    const int index = ((m_active + step) % count + count) % count;
    // Focus left in the page that goes moves to the page that comes; on the
    // tab bar it stays there, as after the arrow keys.
    QWidget* focus = focusWidget();
    // Checked before the switch, while the page that has the focus is still the active one.
    const bool inPage = focus && GetActivePage() && GetActivePage()->isAncestorOf(focus);
    OnTabActivation(index);
    if (!SetActivePage(index) || !inPage)
        return;
    CPropertyPage* page = GetActivePage();
    // Walks the focus chain from the page to its first visible, enabled, tab-focusable descendant;
    // if there is none, the focus goes to the tab bar.
    for (QWidget* next = page->nextInFocusChain(); next && next != page; next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && next->isVisibleTo(page) && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    m_tabs->setFocus(Qt::TabFocusReason);
}

bool CPropertySheet::Create(QWidget* parent)
{
    // Keeping Qt::Dialog among the flags when reparenting keeps the sheet its own window over the
    // parent instead of a child widget.
    if (parent)
        setParent(parent, windowFlags() | Qt::Dialog);
    if (IsCreated())
        return true;
    build();
    if (!CDialog::Create(nullptr))
        return false;
    // A start page past the end falls back to the first page.
    SetActivePage(m_startPage < GetPageCount() ? m_startPage : 0);
    return true;
}

int CPropertySheet::DoModal()
{
    build();
    // Resetting m_active lets OnInitDialog choose the start page anew on each modal run.
    m_active = -1;
    const int result = CDialog::DoModal();
    return result;
}

bool CPropertySheet::OnInitDialog()
{
    if (m_active < 0)
        SetActivePage(m_startPage < GetPageCount() ? m_startPage : 0);
    return true;
}

void CPropertySheet::OnOK()
{
    CPropertyPage* current = GetActivePage();
    // OK is refused while the shown page will not leave. Otherwise only built pages hear OnOK,
    // since a page never shown has no controls to save.
    if (current && !current->OnKillActive())
        return;
    for (CPropertyPage* page : m_pages)
        if (page->IsCreated())
            page->OnOK();
    EndDialog(1);
}

void CPropertySheet::OnCancel()
{
    CPropertyPage* current = GetActivePage();
    // Only the shown page is asked whether Cancel may go ahead; every built page then hears
    // OnCancel.
    if (current && !current->OnQueryCancel())
        return;
    for (CPropertyPage* page : m_pages)
        if (page->IsCreated())
            page->OnCancel();
    EndDialog(2);
}

void CPropertySheet::OnApplyNow()
{
    CPropertyPage* current = GetActivePage();
    if (current && !current->OnKillActive())
        return;
    for (CPropertyPage* page : m_pages)
        if (page->IsCreated() && page->IsModified() && !page->OnApply())
            return;
    PageModified();
}

void CPropertySheet::PageModified()
{
    // Before build there is no Apply button to update.
    if (!m_apply)
        return;
    bool any = false;
    for (CPropertyPage* page : m_pages)
        any = any || page->IsModified();
    m_apply->setEnabled(any);
}
