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
    // Each page reports its own failure; a failed page keeps the dialog
    // open so its changes are not lost.
    bool allSaved = true;
    for (int saved :
         {m_pTitleBlockPage ? m_pTitleBlockPage->SaveDefinitions() : 1,
          m_pOlePage ? m_pOlePage->SaveMappings() : 1, m_pCadPage ? m_pCadPage->SaveMappings() : 1}) {
        if (saved)
            m_bAnySaved = true;
        else
            allSaved = false;
    }
    if (allSaved)
        EndDialog(IDOK);
}

void kestMapProperties::OnCancel()
{
    EndDialog(m_bAnySaved ? IDOK : IDCANCEL);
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
