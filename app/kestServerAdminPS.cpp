/*
 * Builds the administration sheet from the registered page factories. It owns every page it builds
 * but adds to the window only those with a positive tab position, sorted by that position. The
 * window hides the sheet's OK and Cancel buttons and sends help to the application, and choosing a
 * tab can reload the active page once the application clears a lost server. AskSaveChanges is the
 * shared Yes/No/Cancel step a page runs before its edits are left.
 */
#include "app/kestServerAdminPS.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestAdminPages.h"
#include "platform/MessageBox.h"
#include "platform/ResourceSet.h"
#include "platform/ui/CPropertyPage.h"

#include <QPushButton>

#include <algorithm>

namespace {

constexpr unsigned int kSaveQuestionStringId = 147;

// Returns a null icon when the resource set finds no file named after kIconId.
QIcon sheetIcon()
{
    const QString path = ResourceSet::Find(QStringLiteral("icons"), QStringLiteral("%1.png").arg(kestServerAdminPS::kIconId));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace

kestServerAdminPS::kestServerAdminPS(const QString& caption, QWidget* parent, int selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
    buildPages(true);
    // Only this constructor sets the icon and flags; the captionId one leaves m_psh as the base
    // made it.
    m_psh.hIcon = sheetIcon();
    m_psh.dwFlags &= ~PSH_HASHELP;
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_USEHICON;
}

kestServerAdminPS::kestServerAdminPS(unsigned int captionId, QWidget* parent, int selectPage)
    : CPropertySheet(ResourceSet::LoadString(captionId), parent, selectPage)
{
    buildPages(false);
}

kestServerAdminPS::~kestServerAdminPS()
{
    // The window lets go of the pages first; they die in reverse building order.
    for (auto& page : m_ownedPages)
        RemovePage(page.get());
    while (!m_ownedPages.empty())
        m_ownedPages.pop_back();
}

void kestServerAdminPS::buildPages(bool addThem)
{
    QList<std::pair<int, CPropertyPage*>> tabs;
    for (const kestAdminPageEntry& entry : RegisteredAdminPages()) {
        // A factory that returns null is skipped, so built-page indexes count only the pages
        // actually made.
        CPropertyPage* page = entry.factory();
        if (!page)
            continue;
        m_ownedPages.emplace_back(page);
        // A page is owned whatever its position; only a position above 0 gives it a tab.
        const int position = AdminPageTabPosition(entry.slot);
        if (position > 0)
            tabs.append({position, page});
    }
    if (!addThem)
        return;
    // The sort is stable, so equal positions keep registration order: positions 2, 1, 2 for pages
    // A, B, C add B, A, C.
    std::stable_sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& tab : tabs)
        AddPage(tab.second);
}

CPropertyPage* kestServerAdminPS::GetBuiltPage(int index) const
{
    // Any index outside 0 to count-1 yields null.
    return index >= 0 && index < int(m_ownedPages.size()) ? m_ownedPages[size_t(index)].get() : nullptr;
}

bool kestServerAdminPS::OnInitDialog()
{
    const bool result = CPropertySheet::OnInitDialog();
    // Each button is disabled as well as hidden, so it cannot be triggered while unseen.
    for (int id : {IDOK, IDCANCEL}) {
        if (QWidget* button = GetDlgItem(id)) {
            button->hide();
            button->setEnabled(false);
        }
    }
    // The window frame's minimize box stands in for the system menu's item.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    return result;
}

void kestServerAdminPS::ShowActivePageAgain()
{
    // A page holding edits (most often those its save could not send to a
    // lost server) keeps them for the next Save: reading it anew would drop
    // them without a question, and what it shows was read whole already.
    if (CPropertyPage* page = GetActivePage(); page && !page->IsModified())
        page->OnSetActive();
}

void kestServerAdminPS::OnTabActivation(int index)
{
    CKestServerAdminApp* app = KestApp();
    // ClearServerGone runs on every tab choice, even one that reloads nothing; the reload happens
    // only when it returns true and the chosen tab is already the active one.
    if (app && app->ClearServerGone() && index == GetActiveIndex())
        ShowActivePageAgain();
}

bool kestServerAdminPS::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(kHelpId, 1, false);
    // Returning true marks the help request as handled.
    return true;
}

bool AskSaveChanges(QWidget* parent, bool modified, const std::function<bool()>& save,
                    const std::function<void()>& drop)
{
    if (!modified)
        return true;
    CKestServerAdminApp* app = KestApp();
    const QString question = CKestServerAdminApp::LoadString(kSaveQuestionStringId);
    // Without an application object, a plain message box asks, titled with the application name.
    const int answer = app ? app->MsgYesNoCancel(parent, question)
                           : MessageBox(parent, question, AfxGetAppName(), MB_YESNOCANCEL | MB_ICONQUESTION);
    switch (answer) {
    case IDYES:
        return save();
    case IDNO:
        if (drop)
            drop();
        return true;
    // Cancel, or any other answer such as closing the box, keeps the page.
    default:
        return false;
    }
}
