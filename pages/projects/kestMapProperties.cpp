#include "pages/projects/kestMapProperties.h"

#include "app/CKestServerAdminApp.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "pages/projects/kestMapPropertiesOpener.h"
#include "pages/projects/kestMapPropertiesQvOle.h"
#include "pages/projects/kestSearchFileForProperties.h"
#include "platform/MessageBox.h"

#include <QTabWidget>

namespace {

constexpr unsigned int kTitleBlockTab = 328;
constexpr unsigned int kCadTab = 329;
constexpr unsigned int kOleTab = 330;

} // namespace

kestMapProperties::kestMapProperties(QWidget* parent) : CDialog(kTemplateId, parent)
{
    OnCommand(kHelpButton, [this] { OnHelpInfo(); });
}

kestMapProperties::~kestMapProperties()
{
    // The pages are children of the tab control and go with it; the pointers
    // are only cleared here.
    m_pTitleBlockPage = nullptr;
    m_pOlePage = m_pCadPage = nullptr;
}

QTabWidget* kestMapProperties::GetTabs() const
{
    return GetDlgItemAs<QTabWidget>(kTabs);
}

bool kestMapProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    QTabWidget* tabs = GetTabs();
    if (!tabs)
        return true;
    // The title-block page reads its definitions while it is built, before the others.
    m_pTitleBlockPage = new kestMapPropertiesAutoCAD(this);
    m_pTitleBlockPage->Create(this);
    m_pOlePage = new kestMapPropertiesQvOle(1, this);
    m_pOlePage->Create(this);
    m_pCadPage = new kestMapPropertiesQvOle(0, this);
    m_pCadPage->Create(this);
    for (CDialog* page : {static_cast<CDialog*>(m_pCadPage), static_cast<CDialog*>(m_pOlePage),
                          static_cast<CDialog*>(m_pTitleBlockPage)})
        page->setWindowFlags(Qt::Widget);
    tabs->addTab(m_pCadPage, CKestServerAdminApp::LoadString(kCadTab));
    tabs->addTab(m_pOlePage, CKestServerAdminApp::LoadString(kOleTab));
    tabs->addTab(m_pTitleBlockPage, CKestServerAdminApp::LoadString(kTitleBlockTab));
    tabs->setCurrentIndex(m_nInitialPage >= 0 && m_nInitialPage <= 2 ? m_nInitialPage : 0);
    return true;
}

void kestMapProperties::OnOK()
{
    UpdateData(true);
    // Each page reports its own failure. A page whose send failed keeps the
    // dialog open so its changes are not lost; a page that could not be read
    // has no changes to lose and is simply not saved.
    bool keepOpen = false;
    // The page saves first and is asked what its save did afterwards: the
    // order in which a call's arguments are worked out is the compiler's.
    const auto saved = [&](auto& page, int result) {
        m_bAnySent = m_bAnySent || page.HasSent();
        keepOpen = keepOpen || (result == 0 && page.WasRead());
    };
    if (m_pTitleBlockPage) {
        const int result = m_pTitleBlockPage->SaveDefinitions();
        saved(*m_pTitleBlockPage, result);
    }
    for (kestMapPropertiesQvOle* page : {m_pOlePage, m_pCadPage}) {
        if (page) {
            const int result = page->SaveMappings();
            saved(*page, result);
        }
    }
    if (!keepOpen)
        EndDialog(IDOK);
}

void kestMapProperties::OnCancel()
{
    EndDialog(m_bAnySent ? IDOK : IDCANCEL);
}

bool kestMapProperties::OnHelpInfo()
{
    KestApp()->ShowHelp(int(kTemplateId), 1);
    return true;
}

void RegisterMapPropertiesDialog()
{
    RegisterSampleFileSearch();
    // The dialog is modal and owned by no page, as both of its callers open it.
    SetMapPropertiesOpener([](QWidget*) {
        kestMapProperties dialog;
        return dialog.DoModal();
    });
}
