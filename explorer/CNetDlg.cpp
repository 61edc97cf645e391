/*
 * Sets up the network browse dialog from the UI-utility templates: the tree control takes over the
 * template's tree, and each change of selection records the server's name, or empty for any other
 * item.
 */
#include "explorer/CNetDlg.h"

#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"

CNetDlg::CNetDlg(QWidget* parent) : CDialog(IDD, parent)
{
    m_strTemplateRoot = UiUtilResourceRoot();
}

bool CNetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* tree = GetDlgItemAs<QTreeWidget>(kTreeId)) {
        // The limit is copied before the tree is taken over, so the first level it reads is
        // already bound by it.
        m_tree.m_timeLimitMs = m_timeLimitMs;
        m_tree.SubclassWindow(tree);
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current) { m_strName = CNetTreeCtrl::GetServerName(current); });
    }
    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
    return true;
}

bool CNetDlg::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(kHelpId);
    return true;
}
