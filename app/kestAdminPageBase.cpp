#include "app/kestAdminPageBase.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestServerAdminPS.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/CPropertySheet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLayout>
#include <QRadioButton>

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
    return AskSaveChanges(
        this, m_bPageModified, [this] { return SavePage(); }, [this] { SetPageModified(false); });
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

void kestAdminPageBase::SetSettingsPage(int loggedInNameId)
{
    m_bSettingsPage = true;
    m_nLoggedInNameId = loggedInNameId;
}

QString kestAdminPageBase::LoggedInName() const
{
    const CKestServerAdminApp* app = KestApp();
    return app ? app->m_strAdminUser : QString();
}

bool kestAdminPageBase::OnInitDialog()
{
    if (m_bSettingsPage) {
        // The page decides which radio button of a group is checked.
        for (QRadioButton* radio : findChildren<QRadioButton*>())
            radio->setAutoExclusive(false);
        if (m_nLoggedInNameId)
            SetDlgItemText(m_nLoggedInNameId, LoggedInName());
        EnableItem(m_nSaveButtonId, IsModified());
    }
    return CPropertyPage::OnInitDialog();
}

bool kestAdminPageBase::OnSetActive()
{
    if (m_bSettingsPage)
        ReloadAfterSave();
    return CPropertyPage::OnSetActive();
}

bool kestAdminPageBase::IsChecked(int id) const
{
    const auto* button = GetDlgItemAs<QAbstractButton>(id);
    return button && button->isChecked();
}

void kestAdminPageBase::SetChecked(int id, bool checked)
{
    if (auto* button = GetDlgItemAs<QAbstractButton>(id)) {
        // Radio buttons of a page are grouped by the page, not by Qt.
        button->setAutoExclusive(false);
        button->setChecked(checked);
    }
}

void kestAdminPageBase::EnableItem(int id, bool enable)
{
    if (QWidget* item = id ? GetDlgItem(id) : nullptr)
        item->setEnabled(enable);
}

void kestAdminPageBase::ShowItem(int id, bool show)
{
    if (QWidget* item = GetDlgItem(id))
        item->setVisible(show);
}

kestCListCtrl* kestAdminPageBase::AttachListCtrl(int id)
{
    QWidget* placeholder = GetDlgItem(id);
    if (auto* list = qobject_cast<kestCListCtrl*>(placeholder))
        return list;
    if (!placeholder || !placeholder->parentWidget())
        return nullptr;
    auto* list = new kestCListCtrl(placeholder->parentWidget());
    if (QLayout* layout = placeholder->parentWidget()->layout())
        delete layout->replaceWidget(placeholder, list);
    list->setGeometry(placeholder->geometry());
    list->setSizePolicy(placeholder->sizePolicy());
    list->setMinimumSize(placeholder->minimumSize());
    delete placeholder;
    list->setObjectName(QString::number(id));
    return list;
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
