/*
 * Gives the sheet's settings pages their shared behaviour. The constructor connects the Save,
 * Close and Help control ids to their handlers. SetModified keeps the Save button enabled in step
 * with the modified flag. Leaving the page, cancelling, the Close buttons and Escape all pass
 * through AskSaveQuestion first. LoadSettings runs each time the page is activated and again after
 * a successful save. The helpers find controls by id, and kestWaitCursor holds the wait cursor for
 * as long as it lives.
 */
#include "pages/server/kestSettingsPage.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestServerAdminPS.h"
#include "platform/MessageBox.h"
#include "platform/ui/CPropertySheet.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QRadioButton>

kestSettingsPage::kestSettingsPage(unsigned int templateId, ControlIds ids)
    : CPropertyPage(templateId), m_ids(std::move(ids))
{
    // The sheet's own Help button stays off; the page has its own.
    m_psp.dwFlags &= ~PSP_HASHELP;
    // An id of zero means the page has no such control, so nothing is connected; Close may list
    // several buttons, and each one leads to OnClose.
    if (m_ids.Save)
        OnCommand(unsigned(m_ids.Save), [this] { OnSave(); });
    for (int id : m_ids.Close)
        OnCommand(unsigned(id), [this] { OnClose(); });
    if (m_ids.Help)
        OnCommand(unsigned(m_ids.Help), [this] { OnHelpInfo(); });
}

QString kestSettingsPage::LoggedInName() const
{
    const CKestServerAdminApp* app = KestApp();
    return app ? app->m_strAdminUser : QString();
}

void kestSettingsPage::SetModified(bool changed)
{
    CPropertyPage::SetModified(changed);
    // EnableItem ignores id zero, so a page without a Save button still keeps its modified flag.
    EnableItem(m_ids.Save, changed);
}

bool kestSettingsPage::OnInitDialog()
{
    // The page decides which radio button of a group is checked.
    for (QRadioButton* radio : findChildren<QRadioButton*>())
        radio->setAutoExclusive(false);
    if (m_ids.LoggedInName)
        SetDlgItemText(m_ids.LoggedInName, LoggedInName());
    EnableItem(m_ids.Save, IsModified());
    return CPropertyPage::OnInitDialog();
}

bool kestSettingsPage::OnSetActive()
{
    LoadSettings();
    return CPropertyPage::OnSetActive();
}

bool kestSettingsPage::AskSaveQuestion()
{
    // AskSaveChanges gets the modified flag and SaveSettings as the save action. False keeps the
    // page. Any other outcome clears the flag, so the same edits do not raise the question twice.
    if (!AskSaveChanges(
            this, IsModified(), [this] { return SaveSettings(); }, nullptr))
        return false;
    SetModified(false);
    return true;
}

bool kestSettingsPage::OnKillActive()
{
    return AskSaveQuestion() && CPropertyPage::OnKillActive();
}

bool kestSettingsPage::OnQueryCancel()
{
    return AskSaveQuestion() && CPropertyPage::OnQueryCancel();
}

bool kestSettingsPage::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(GetTemplateId()), 1, false);
    return true;
}

void kestSettingsPage::OnClose()
{
    if (!AskSaveQuestion())
        return;
    if (CPropertySheet* sheet = GetParentSheet())
        sheet->EndDialog(IDOK);
}

void kestSettingsPage::OnSave()
{
    if (SaveSettings())
        LoadSettings();
}

void kestSettingsPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnClose();
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

bool kestSettingsPage::IsChecked(int id) const
{
    const auto* button = GetDlgItemAs<QAbstractButton>(id);
    return button && button->isChecked();
}

void kestSettingsPage::SetChecked(int id, bool checked)
{
    if (auto* button = GetDlgItemAs<QAbstractButton>(id)) {
        // Radio buttons of a page are grouped by the page, not by Qt.
        button->setAutoExclusive(false);
        button->setChecked(checked);
    }
}

void kestSettingsPage::EnableItem(int id, bool enable)
{
    if (QWidget* item = id ? GetDlgItem(id) : nullptr)
        item->setEnabled(enable);
}

void kestSettingsPage::ShowItem(int id, bool show)
{
    if (QWidget* item = GetDlgItem(id))
        item->setVisible(show);
}

kestCListCtrl* kestSettingsPage::AttachListCtrl(int id)
{
    QWidget* placeholder = GetDlgItem(id);
    // When the control at id is already a list control it is returned unchanged, so a repeated
    // call does not replace it again.
    if (auto* list = qobject_cast<kestCListCtrl*>(placeholder))
        return list;
    if (!placeholder || !placeholder->parentWidget())
        return nullptr;
    auto* list = new kestCListCtrl(placeholder->parentWidget());
    // replaceWidget hands back the layout item that held the placeholder, and the caller frees it;
    // the placeholder widget itself is deleted further down.
    if (QLayout* layout = placeholder->parentWidget()->layout())
        delete layout->replaceWidget(placeholder, list);
    list->setGeometry(placeholder->geometry());
    list->setSizePolicy(placeholder->sizePolicy());
    list->setMinimumSize(placeholder->minimumSize());
    delete placeholder;
    list->setObjectName(QString::number(id));
    return list;
}

kestWaitCursor::kestWaitCursor()
{
    // Qt stacks override cursors, so each wait cursor needs its own restore, which the destructor
    // gives.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

kestWaitCursor::~kestWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
