/*
 * Edits the vault's notification settings: a global switch for whether the server sends
 * notifications, one check box per vault event, and the computer named in the queue's direct
 * format name. ReadPage reads the global settings (required) and the notification record
 * (optional), then fills the controls. Each event flag is reached through the kEventBoxes table,
 * which the constructor, loading, saving and enabling all walk. m_filling keeps programmatic text
 * changes from counting as edits, and m_queueChanged decides whether Save rebuilds the format name
 * from the machine field or writes back m_loadedFormatName as it was read.
 */
#include "pages/server/kestTriggerSettingsPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "explorer/BrowseForNetworkPath.h"
#include "model/kestGlobalSettings.h"
#include "model/kestNotificationInfo.h"
#include "model/kestServerInfo.h"

#include <QLineEdit>

namespace {

enum : int
{
    TRG_ALLOW = 1145,
    TRG_MACHINE = 1148,
    TRG_BROWSE = 1149,
    TRG_TEST = 1150,
    TRG_LOGGED_IN = 1233,
    TRG_SAVE = 1146,
    TRG_CLOSE = 1147,
    TRG_CLOSE2 = 1152,
    TRG_HELP = 1151,
};

constexpr int kQueueReport = 750;
constexpr unsigned int kQueueTestPassedText = 8215;
constexpr unsigned int kQueueTestFailedText = 8216;
constexpr unsigned int kQueueTestUnsavedText = 8217;
const QString kDirect = QStringLiteral("DIRECT=OS:");

// Pairs a check box id with a pointer to the record's bool member, so one loop can read, write or
// enable every event without naming each flag.
struct EventBox
{
    int id;
    bool kestNotificationInfo::*flag;
};

const EventBox kEventBoxes[] = {
    {1135, &kestNotificationInfo::m_ChangeDocStatusNotify},
    {1136, &kestNotificationInfo::m_CheckInNotify},
    {1137, &kestNotificationInfo::m_CreateProjectNotify},
    {1139, &kestNotificationInfo::m_DeleteDocNotify},
    {1138, &kestNotificationInfo::m_DeleteProjectNotify},
    {1140, &kestNotificationInfo::m_ModifyProjectNotify},
    {1141, &kestNotificationInfo::m_MoveDocNotify},
    {1143, &kestNotificationInfo::m_ReleaseOwnershipNotify},
    {1142, &kestNotificationInfo::m_TakeOwnershipNotify},
    {1503, &kestNotificationInfo::m_ModifyCustomPropertyNotify},
    {1504, &kestNotificationInfo::m_OpenDocumentNotify},
    {1505, &kestNotificationInfo::m_BumpRevisionNotify},
    {1506, &kestNotificationInfo::m_RenameDocumentNotify},
    {1507, &kestNotificationInfo::m_DetailedModifyProjectNotify},
};

QString triggerText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

} // namespace

kestTriggerSettingsPP::kestTriggerSettingsPP()
    : kestAdminPageBase(kTemplateId, TRG_SAVE, {TRG_CLOSE, TRG_CLOSE2}, TRG_HELP)
{
    SetSettingsPage(TRG_LOGGED_IN);
    // Turning the switch off greys out the events and the queue field but keeps their checks,
    // which are still sent on Save.
    OnCommand(TRG_ALLOW, [this] {
        EnableTriggerControls(IsChecked(TRG_ALLOW));
        SetPageModified(true);
    });
    for (const EventBox& box : kEventBoxes)
        OnCommand(unsigned(box.id), [this] { SetPageModified(true); });
    OnCommand(TRG_BROWSE, [this] { OnBrowseMachine(); });
    OnCommand(TRG_TEST, [this] { OnTestQueue(); });
    // Without the notification record the events and the queue are
    // unavailable and their record is not written; the switch of the
    // global settings still is.
    QList<int> eventControls{TRG_MACHINE, TRG_BROWSE};
    for (const EventBox& box : kEventBoxes)
        eventControls.append(box.id);
    // These keys are the ones ReadPage passes to ReadResult; the second read's control list is the
    // set that becomes unavailable when only that read fails.
    DeclareReads({{1035, 185, ReadNeed::Required, {}},
                  {1048, 765, ReadNeed::Optional, eventControls}});
}

QString kestTriggerSettingsPP::MakeQueuePath(const QString& machine)
{
    // For example, "SRV1" gives "DIRECT=OS:SRV1\Private$\Morvane"; an empty machine gives an empty
    // name rather than a path with no computer.
    return machine.isEmpty() ? QString() : kDirect + machine + QStringLiteral("\\Private$\\Morvane");
}

QString kestTriggerSettingsPP::GetQueueMachine(const QString& formatName)
{
    const qsizetype start = formatName.indexOf(kDirect);
    if (start < 0)
        return QString();
    // Searching from the prefix finds the backslash that ends the computer name, so
    // "DIRECT=OS:SRV1\Private$\Morvane" gives from 10, slash 14 and "SRV1".
    const qsizetype slash = formatName.indexOf(QLatin1Char('\\'), start);
    if (slash < 0)
        return QString();
    const qsizetype from = start + kDirect.size();
    // Also covers a prefix followed directly by a backslash: slash equals from and the result is
    // empty.
    return slash > from ? formatName.mid(from, slash - from) : QString();
}

void kestTriggerSettingsPP::SetPageModified(bool modified)
{
    kestAdminPageBase::SetPageModified(modified);
    if (!modified)
        m_queueChanged = false;
}

bool kestTriggerSettingsPP::OnInitDialog()
{
    kestAdminPageBase::OnInitDialog();
    if (auto* machine = GetDlgItemAs<QLineEdit>(TRG_MACHINE))
        connect(machine, &QLineEdit::textChanged, this, [this] {
            // Text set while the page fills is not an edit; OnBrowseMachine sets the text outside
            // this guard, so a browsed computer counts as one.
            if (m_filling)
                return;
            SetPageModified(true);
            m_queueChanged = true;
        });
    if (CKestServerAdminApp* app = KestApp()) {
        // The server answers for itself before the page is used.
        kestServerInfo info;
        // A failure is reported, but the dialog still opens.
        if (const int rc = app->m_adminConnection.GetServerInfo(info))
            app->MsgServerError(this, rc, triggerText(9436));
    }
    EnableItem(TRG_ALLOW, true);
    return true;
}

void kestTriggerSettingsPP::EnableTriggerControls(bool enable)
{
    for (const EventBox& box : kEventBoxes)
        EnableItem(box.id, enable);
    EnableItem(TRG_MACHINE, enable);
    EnableItem(TRG_BROWSE, enable);
}

void kestTriggerSettingsPP::ReadPage()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated())
        return;
    kestWaitCursor wait;
    // Save sends the whole notification record, queue name included: a
    // record that did not arrive is never shown with the template's choices
    // as if they were the vault's, nor written.
    kestGlobalSettings settings;
    // Without the global settings nothing is shown or changed.
    if (ReadResult(1035, app->m_adminConnection.GetGlobalSettings(settings)))
        return;
    kestNotificationInfo info;
    if (ReadResult(1048, app->m_adminConnection.GetNotificationInfo(info))) {
        if (LoadFailed())
            return;
        // Unless the whole load failed, the page goes on with a default record: no event checked
        // and no format name.
        info = kestNotificationInfo();
    }
    SetChecked(TRG_ALLOW, settings.m_AllowNotifications != 0);
    for (const EventBox& box : kEventBoxes)
        SetChecked(box.id, info.*box.flag);
    // Kept so that a format name GetQueueMachine cannot parse, and would show as empty, is still
    // written back unchanged when the field is not edited.
    m_loadedFormatName = info.m_FormatName;
    m_filling = true;
    SetDlgItemText(TRG_MACHINE, GetQueueMachine(info.m_FormatName));
    m_filling = false;
    EnableTriggerControls(settings.m_AllowNotifications != 0);
    // Also resets m_queueChanged, which the fill above may otherwise have left set.
    SetPageModified(false);
}

bool kestTriggerSettingsPP::SaveSettings()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated())
        return false;
    kestWaitCursor wait;
    kestGlobalSettings settings;
    // Read again so that only the switch changes; every other global field goes back as the server
    // now holds it.
    if (const int rc = app->m_adminConnection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, triggerText(185));
        return false;
    }
    settings.m_AllowNotifications = IsChecked(TRG_ALLOW) ? 1 : 0;
    if (const int rc = app->m_adminConnection.SetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, triggerText(189));
        return false;
    }
    // Only the switch is written when the record was never read, and the save still counts as
    // done.
    if (!WasRead(1048)) {
        SetPageModified(false);
        return true;
    }
    kestNotificationInfo info;
    for (const EventBox& box : kEventBoxes)
        info.*box.flag = IsChecked(box.id);
    info.m_FormatName = m_queueChanged ? MakeQueuePath(GetDlgItemText(TRG_MACHINE)) : m_loadedFormatName;
    if (const int rc = app->m_adminConnection.SetNotificationInfo(info)) {
        // The events were not stored: the page keeps its edits to try again.
        app->MsgServerError(this, rc, triggerText(766));
        return false;
    }
    SetPageModified(false);
    return true;
}

void kestTriggerSettingsPP::OnBrowseMachine()
{
    QString machine;
    if (BrowseForNetworkPath(this, &machine, 0) == S_OK)
        SetDlgItemText(TRG_MACHINE, machine);
}

void kestTriggerSettingsPP::OnTestQueue()
{
    CKestServerAdminApp* app = KestApp();
    if (!app)
        return;
    const kestError error = app->m_adminConnection.TestMSMQConnection();
    const int code = error.GetCode();
    // This code carries the server's own text, which is shown as a warning instead of the failure
    // message.
    if (code == kQueueReport) {
        app->MsgWarning(this, error.GetErrorMessage());
        return;
    }
    // The server tests the queue it has stored, not what the page shows: a
    // test is never silent, and says when unsaved edits were left out.
    if (code != 0) {
        app->MsgServerError(this, code, CKestServerAdminApp::LoadString(kQueueTestFailedText));
        return;
    }
    QString text = CKestServerAdminApp::LoadString(kQueueTestPassedText).arg(GetQueueMachine(m_loadedFormatName));
    if (IsModified())
        text += QLatin1Char('\n') + CKestServerAdminApp::LoadString(kQueueTestUnsavedText);
    app->MsgInfo(this, text);
}
