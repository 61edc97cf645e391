#include "app/kestAdminPageBase.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestServerAdminPS.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/CPropertySheet.h"

#include <QAbstractItemView>
#include <QKeyEvent>

kestAdminPageBase::kestAdminPageBase(unsigned int templateId, int saveButtonId,
                                     std::initializer_list<unsigned int> closeIds, unsigned int helpButtonId)
    : CPropertyPage(templateId), m_nSaveButtonId(saveButtonId)
{
    kestCListCtrl::RegisterTemplateClass();
    // The pages carry their own Help button; the sheet shows none for them.
    m_psp.dwFlags &= ~PSP_HASHELP;
    OnCommand(unsigned(saveButtonId), [this] {
        if (SavePage())
            ReloadAfterSave();
    });
    for (unsigned int id : closeIds)
        OnCommand(id, [this] { OnClose(); });
    OnCommand(helpButtonId, [this] { OnHelp(); });
}

void kestAdminPageBase::SetPageModified(bool modified)
{
    m_bPageModified = modified;
    SetModified(modified);
    if (QWidget* save = GetDlgItem(m_nSaveButtonId))
        save->setEnabled(modified);
}

bool kestAdminPageBase::AskLeave()
{
    return AskSaveChanges(this, m_bPageModified, [this] { return SavePage(); },
                          [this] { SetPageModified(false); });
}

bool kestAdminPageBase::OnKillActive()
{
    return AskLeave() && CPropertyPage::OnKillActive();
}

bool kestAdminPageBase::OnQueryCancel()
{
    return AskLeave() && CPropertyPage::OnQueryCancel();
}

void kestAdminPageBase::OnClose()
{
    if (!AskLeave())
        return;
    if (CPropertySheet* sheet = GetParentSheet())
        sheet->EndDialog(1);
}

void kestAdminPageBase::OnHelp()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(GetTemplateId()), 1, false);
}

bool kestAdminPageBase::OnHelpInfo()
{
    OnHelp();
    return true;
}

void kestAdminPageBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnClose();
        event->accept();
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

void kestAdminPageBase::TrackContextMenu(CMenu& menu, QAbstractItemView* view, const QPoint& point)
{
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup || !view)
        return;
    const QPoint global = view->viewport()->mapToGlobal(point);
    if (m_menuTracker) {
        if (const unsigned int command = m_menuTracker(*popup, global))
            OnCmdMsg(command);
        return;
    }
    popup->TrackPopupMenu(0, global, this);
}

void FillListRows(kestCListCtrl* list, const QStringList& names, const QIcon& icon)
{
    if (!list)
        return;
    list->DeleteAllItems();
    for (const QString& name : names) {
        const int row = list->InsertItem(list->GetItemCount(), name);
        if (!icon.isNull() && row >= 0)
            list->model()->setData(list->model()->index(row, 0), icon, Qt::DecorationRole);
    }
}
