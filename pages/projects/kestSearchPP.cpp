#include "pages/projects/kestSearchPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestRequestWait.h"
#include "app/kestStatusDialog.h"
#include "explorer/BrowseForFolder.h"
#include "model/kestGlobalSettings.h"
#include "model/kestServerInfo.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/ui/CWaitCursor.h"
#include "protocol/kestServerPathMap.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace {

// Between two repaints while the page waits for its worker.
constexpr int kSearchRepaintSliceMs = 50;
constexpr unsigned int kUnreachableFolderStringId = 9252;
constexpr unsigned int kBackslashFolderStringId = 9741;
constexpr unsigned int kRebuildLeftRunningStringId = 9440;
constexpr unsigned int kRebuildAnswerLostStringId = 9441;
constexpr unsigned int kResetLeftRunningStringId = 9442;
constexpr unsigned int kResetAnswerLostStringId = 9443;
// The rebuild's ends when the vault was locked before it.
constexpr unsigned int kRebuildLeftLockedStringId = 9780;
constexpr unsigned int kRebuildLostLockedStringId = 9781;
// The steps a refusal names.
constexpr unsigned int kLockQueryFailedStringId = 9782;
constexpr unsigned int kLockFailedStringId = 9783;
constexpr unsigned int kUnlockFailedStringId = 9784;
constexpr unsigned int kResetFailedStringId = 9785;
constexpr unsigned int kRebuildFailedStringId = 9786;
constexpr unsigned int kUnlockUnreachedStringId = 9787;
// The lock's request left unanswered by a Cancel, or its answer lost.
constexpr unsigned int kLockUnansweredStringId = 9870;
constexpr unsigned int kLockAnswerLostStringId = 9871;
// The same, as the page lets the user follow it: by Status, Rebuild or
// Read again.
constexpr unsigned int kRebuildNotStartedStringId = 9872;
constexpr unsigned int kRebuildNotStartedRebuildStringId = 9873;
constexpr unsigned int kRebuildNotStartedReadStringId = 9874;
constexpr unsigned int kSilentStringId = 9384;

} // namespace

QString kestSearchPP::WithSearchSubfolder(const QString& folder)
{
    if (folder.isEmpty() || folder.contains(SearchSubfolder()))
        return folder;
    QString base = folder;
    if (base.endsWith(QLatin1Char('\\')))
        base.chop(1);
    return base + QLatin1Char('\\') + SearchSubfolder();
}

kestSearchPP::kestSearchPP() : kestAdminPageBase(IDD, kSave, {1576, 1577}, 1574)
{
    SetReloadOnActivate();
    // Only the global settings go back with a save. Without the server's
    // description the folders cannot be chosen; without the catalog's
    // status its operations are not offered.
    DeclareReads({
        {1001, 9432, ReadNeed::Optional, {kPdmiFolder, kCatalogFolder, kBrowsePdmi, kBrowseCatalog}, ReadBox::Plain,
         9432},
        {1035, 185, ReadNeed::Required, {}},
        {1073, 733, ReadNeed::Optional, {kRebuild, kReset}, ReadBox::Plain},
    });
    OnCommand(kEnabled, [this] {
        SetPageModified(true);
        EnableControls();
    });
    OnCommand(kBrowsePdmi, [this] { OnBrowsePdmiFolder(); });
    OnCommand(kBrowseCatalog, [this] { OnBrowseCatalogFolder(); });
    OnCommand(kStatus, [this] { ShowStatus(); });
    OnCommand(kRebuild, [this] { OnRebuild(); });
    OnCommand(kReset, [this] { OnReset(); });
}

kestSearchPP::~kestSearchPP() = default;

bool kestSearchPP::OnInitDialog()
{
    if (CKestServerAdminApp* app = KestApp())
        m_strServerName = app->m_strServer;
    CPropertyPage::OnInitDialog();
    SetDlgItemText(kServerName, m_strServerName);
    m_strServiceText = GetDlgItemText(kServiceText);
    // Typed folders are changes too, so they are not lost on leaving.
    for (int id : {kPdmiFolder, kCatalogFolder}) {
        if (auto* edit = GetDlgItemAs<QLineEdit>(id))
            connect(edit, &QLineEdit::textEdited, this, [this] { SetPageModified(true); });
    }
    LoadSettings();
    return true;
}

bool kestSearchPP::OnCmdMsg(unsigned int id)
{
    // Read again asks for the server's description as well.
    if (id == unsigned(kReadAgainButtonId))
        m_bServerPlaceRefused = false;
    return kestAdminPageBase::OnCmdMsg(id);
}

// --- controls ------------------------------------------------------------------

void kestSearchPP::enable(int id, bool on)
{
    if (QWidget* control = GetDlgItem(id))
        control->setEnabled(on);
}

void kestSearchPP::showControl(int id, bool on)
{
    if (QWidget* control = GetDlgItem(id))
        control->setVisible(on);
}

// --- reading -------------------------------------------------------------------

void kestSearchPP::DecideServerIsLocal()
{
    // Known once read. A refusal is told once for the page: each later load
    // goes on without it, the folders unavailable, until Read again asks anew.
    if (m_bServerPlaceKnown)
        return;
    if (m_bServerPlaceRefused) {
        MarkNotRead(1001);
        return;
    }
    m_bServerIsLocal = false;
    kestServerInfo info;
    if (ReadResult(1001, KestApp()->m_adminConnection.GetServerInfo(info))) {
        // A server that is gone is asked again with the rest of the page.
        m_bServerPlaceRefused = !LoadFailed();
        return;
    }
    m_bServerPlaceKnown = true;
    m_bServerIsLocal = kestServerPathMap::IsThisComputer(info.m_ServerComputerName);
}

void kestSearchPP::ReadPage()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    DecideServerIsLocal();
    if (LoadFailed())
        return;
    kestGlobalSettings settings;
    if (ReadResult(1035, app->m_adminConnection.GetGlobalSettings(settings)))
        return;
    CheckDlgButton(kEnabled, settings.m_EnableMSSearch != 0);
    SetDlgItemText(kPdmiFolder, settings.m_PdmiFolder);
    SetDlgItemText(kCatalogFolder, settings.m_CatalogFolder);
    ShowStatus();
    SetPageModified(false);
}

void kestSearchPP::ShowStatus()
{
    CKestServerAdminApp* app = KestApp();
    kestGlobalSettings settings;
    if (ReadResult(1035, app->m_adminConnection.GetGlobalSettings(settings)))
        return;
    m_bIndexNeedsRebuild = settings.m_IndexNeedsRebuild == 1;

    m_catalogStatus.Reset();
    if (ReadResult(1073, app->m_adminConnection.GetCatalogStatus(m_catalogStatus)))
        return;
    const kestCatalogStatus& s = m_catalogStatus;
    if (s.m_Value1 == 0) {
        SetDlgItemText(kServiceText, m_strServiceText);
        showControl(kServiceText, true);
    } else if (s.m_Value2 == 0) {
        SetDlgItemText(kServiceText, CKestServerAdminApp::LoadString(740));
        showControl(kServiceText, true);
    } else {
        showControl(kServiceText, false);
    }
    if (s.m_Value3 != 0) {
        showControl(kNoCatalogText, false);
        showControl(kCatalogText, true);
        // While a catalog exists the server names the folders it uses: the
        // catalog's folder first, then the data folder.
        SetDlgItemText(kCatalogFolder, s.m_Text1);
        SetDlgItemText(kPdmiFolder, s.m_Text2);
        unsigned int text = s.m_Value4 != 0 || s.m_Count2 == 0 ? 734 : 735;
        if (m_bIndexNeedsRebuild)
            text = 736;
        SetDlgItemText(kCatalogText, CKestServerAdminApp::LoadString(text));
        SetDlgItemText(kIndexed, QString::number(s.m_Count1));
        SetDlgItemText(kWaiting, QString::number(s.m_Count2));
    } else {
        showControl(kNoCatalogText, true);
        showControl(kCatalogText, false);
        SetDlgItemText(kIndexed, QString());
        SetDlgItemText(kWaiting, QString());
    }
    EnableControls();
}

void kestSearchPP::EnableControls()
{
    const kestCatalogStatus& s = m_catalogStatus;
    enable(kEnabled, true);
    if (s.m_Value1 == 0) {
        CheckDlgButton(kEnabled, false);
        enable(kEnabled, false);
        enable(kRebuild, false);
        enable(kReset, false);
    }
    if (s.m_Value2 == 0)
        enable(kRebuild, false);
    if (s.m_Value3 != 0) {
        enable(kReset, true);
        enable(kStatus, true);
        if (m_bIndexNeedsRebuild) {
            CheckDlgButton(kEnabled, false);
            enable(kEnabled, false);
        }
    } else {
        if (s.m_Value2 != 0)
            CheckDlgButton(kEnabled, false);
        enable(kEnabled, false);
        if (s.m_Value2 != 0)
            enable(kRebuild, true);
        enable(kReset, false);
        enable(kStatus, false);
    }
    // Folders are chosen only on the server's own computer, before a catalog exists.
    const bool folders = m_bServerIsLocal && s.m_Value3 == 0;
    for (int id : {kPdmiFolder, kCatalogFolder, kBrowsePdmi, kBrowseCatalog})
        enable(id, folders);
}

// --- folders -------------------------------------------------------------------

void kestSearchPP::browse(int editId, bool searchSubfolder)
{
    // The folders are the server's texts: the picker starts at the local
    // folder one stands for (where the browser's look finds it), and a
    // choice is kept in the server's form. Both follow links off the
    // window's thread, behind a wait.
    const QPointer<kestSearchPP> self(this);
    const QString start = LocalFolderOfServerText(this, GetDlgItemText(editId));
    if (!self)
        return;
    QString chosen;
    if (BrowseForFolder(this, &start, &chosen, nullptr, true) != S_OK)
        return;
    const kestServerFolderForm server = ServerFormOfFolder(this, chosen);
    if (!self || server.givenUp)
        return;
    if (!server.form) {
        // The folder has no form the server knows: say so rather than
        // drop the choice.
        const bool backslash = server.refusal == kestServerFormRefusal::BackslashInName;
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(backslash ? kBackslashFolderStringId
                                                                            : kUnreachableFolderStringId)
                                      .arg(backslash ? server.backslashFolder : chosen));
        return;
    }
    SetDlgItemText(editId, searchSubfolder ? WithSearchSubfolder(*server.form) : *server.form);
    SetPageModified(true);
}

void kestSearchPP::OnBrowsePdmiFolder()
{
    browse(kPdmiFolder, true);
}

void kestSearchPP::OnBrowseCatalogFolder()
{
    browse(kCatalogFolder, false);
}

// --- saving --------------------------------------------------------------------

bool kestSearchPP::SaveSettings()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    const bool enabled = IsDlgButtonChecked(kEnabled);
    const QString pdmiFolder = WithSearchSubfolder(GetDlgItemText(kPdmiFolder));
    const QString catalogFolder = GetDlgItemText(kCatalogFolder);
    kestGlobalSettings settings;
    if (const int reply = app->m_adminConnection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(185));
        return false;
    }
    settings.m_EnableMSSearch = enabled ? 1 : 0;
    settings.m_PdmiFolder = pdmiFolder;
    settings.m_CatalogFolder = catalogFolder;
    if (const int reply = app->m_adminConnection.SetGlobalSettings(settings)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(189));
        return false;
    }
    SetPageModified(false);
    return true;
}

// --- catalog operations ----------------------------------------------------------

void kestSearchPP::OnRebuild()
{
    CKestServerAdminApp* app = KestApp();
    if (app->MsgYesNoCancel(this, CKestServerAdminApp::LoadString(732)) != IDYES)
        return;
    CWaitCursor wait;
    auto lock = kestCatalogRun::Lock::None;
    if (!Save() || !lockForRebuild(lock)) {
        // A wait the user gave up before the lock was asked for: nothing of
        // the catalog or the lock was sent, which the user is owed in words.
        if (app->IsHeldByCancel())
            app->MsgWarning(this, CKestServerAdminApp::LoadString(rebuildNotStartedStringId()));
        return;
    }

    // The lock goes with the server's answer, on the worker.
    const WorkerEnd end = runCatalogWorker(true, lock);
    const bool releases = lock != kestCatalogRun::Lock::None;
    unsigned int leftRunning = releases ? kRebuildLeftRunningStringId : kRebuildLeftLockedStringId;
    if (end.catalogUntouched && lock == kestCatalogRun::Lock::Take)
        leftRunning = kLockUnansweredStringId;
    if (!reportWorkerEnd(end, leftRunning,
                         releases ? kRebuildAnswerLostStringId : kRebuildLostLockedStringId))
        return;
    CheckDlgButton(kEnabled, true);
    ShowStatus();
    SetPageModified(true);
    // Through the page's own Save: a status read that failed just now left
    // the page offline, and an offline page writes nothing.
    Save();
}

unsigned int kestSearchPP::rebuildNotStartedStringId()
{
    // Status is greyed while no catalog exists, and every command but Read
    // again on a page left offline.
    if (IsOffline())
        return kRebuildNotStartedReadStringId;
    const QWidget* status = GetDlgItem(kStatus);
    return status && status->isEnabledTo(this) ? kRebuildNotStartedStringId
                                               : kRebuildNotStartedRebuildStringId;
}

bool kestSearchPP::lockForRebuild(kestCatalogRun::Lock& lock)
{
    CKestServerAdminApp* app = KestApp();
    lock = kestCatalogRun::Lock::None;
    switch (takeEarlierLock()) {
    case kestCatalogRun::Handing::HandedOn:
        // An earlier rebuild waited for out of sight holds the lock this
        // page took: this one holds it on, so it goes with the last answer.
        lock = kestCatalogRun::Lock::HandedOn;
        return true;
    case kestCatalogRun::Handing::Unsettled:
        return false;
    case kestCatalogRun::Handing::None:
        break;
    }
    qint32 locked = 0;
    if (const int reply = app->m_adminConnection.IsVaultLocked(locked)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(kLockQueryFailedStringId));
        return false;
    }
    if (locked == 0)
        lock = kestCatalogRun::Lock::Take;
    return true;
}

kestCatalogRun::Handing kestSearchPP::takeEarlierLock()
{
    CKestServerAdminApp* app = KestApp();
    for (;;) {
        bool unsettled = false;
        for (const std::shared_ptr<kestBackgroundWork>& work : app->m_backgroundWork.Kept()) {
            const auto run = std::dynamic_pointer_cast<kestCatalogRun>(work);
            const auto handing = run ? run->HandOnRelease() : kestCatalogRun::Handing::None;
            if (handing == kestCatalogRun::Handing::HandedOn)
                return handing;
            unsettled = unsettled || handing == kestCatalogRun::Handing::Unsettled;
        }
        if (!unsettled)
            return kestCatalogRun::Handing::None;
        // Whether the vault is locked, and whose the lock is, waits on that
        // rebuild's answer: waited for as a request is, behind the
        // contacting window, whose Cancel gives this rebuild up.
        if (!Socket::Pause(kSearchRepaintSliceMs))
            return kestCatalogRun::Handing::Unsettled;
    }
}

void kestSearchPP::OnReset()
{
    CKestServerAdminApp* app = KestApp();
    if (app->MsgYesNoCancel(this, CKestServerAdminApp::LoadString(731)) != IDYES)
        return;
    CWaitCursor wait;
    const WorkerEnd end = runCatalogWorker(false, kestCatalogRun::Lock::None);
    if (!reportWorkerEnd(end, kResetLeftRunningStringId, kResetAnswerLostStringId))
        return;
    ShowStatus();
    SetPageModified(true);
    Save();
}

bool kestSearchPP::reportWorkerEnd(const WorkerEnd& end, unsigned int leftRunningId, unsigned int answerLostId)
{
    CKestServerAdminApp* app = KestApp();
    if (end.cancelled) {
        // The user stopped waiting for a server that may be silent: nothing
        // more is asked of it now, so the window is free at once.
        app->MsgWarning(this, CKestServerAdminApp::LoadString(leftRunningId));
        return false;
    }
    if (end.run.result != 0 && end.run.request == 1021) {
        // No catalog request left: the catalog is as it was.
        if (end.run.answerLost) {
            app->MsgWarning(this, CKestServerAdminApp::LoadString(kLockAnswerLostStringId));
        } else {
            Socket::SetLastExchangeFailure(end.run.failure);
            app->MsgServerError(this, end.run.result, CKestServerAdminApp::LoadString(kLockFailedStringId));
        }
        return false;
    }
    if (end.run.answerLost) {
        // The request reached the server and its answer was lost: the server
        // may well be at work still, and nothing failed that the page knows
        // of. What it reports now is all that can be shown.
        app->MsgWarning(this, CKestServerAdminApp::LoadString(answerLostId));
        ShowStatus();
        return false;
    }
    if (end.run.result != 0) {
        Socket::SetLastExchangeFailure(end.run.failure);
        const unsigned int step = end.run.request == 1074 ? kRebuildFailedStringId : kResetFailedStringId;
        app->MsgServerError(this, end.run.result, CKestServerAdminApp::LoadString(step));
    }
    if (end.run.unlockSent && end.run.unlockResult != 0)
        reportUnlockFailure(end.run);
    if (end.run.result != 0) {
        ShowStatus();
        return false;
    }
    return true;
}

void kestSearchPP::reportUnlockFailure(const kestCatalogRun::End& end)
{
    CKestServerAdminApp* app = KestApp();
    Socket::SetLastExchangeFailure(end.unlockFailure);
    // A server that is gone is told once, and its box says nothing of the
    // lock: the lock is told on its own.
    if (app->ReportServerGone(this, end.unlockResult))
        app->MsgWarning(this, CKestServerAdminApp::LoadString(kUnlockUnreachedStringId));
    else
        app->MsgServerError(this, end.unlockResult, CKestServerAdminApp::LoadString(kUnlockFailedStringId));
}

kestSearchPP::WorkerEnd kestSearchPP::runCatalogWorker(bool rebuild, kestCatalogRun::Lock lock)
{
    CKestServerAdminApp* app = KestApp();
    setEnabled(false);
    // The progress window takes the input while the page waits, so its
    // Cancel is the one thing in reach.
    kestStatusDialog* status = app->GetStatusDialog();
    const Qt::WindowModality modality = status ? status->windowModality() : Qt::NonModal;
    if (status && !status->isVisible())
        status->setWindowModality(Qt::ApplicationModal);
    app->ShowProgress(CKestServerAdminApp::LoadString(738), -1, true);
    // A Cancel left over from an earlier use of the window is not this one's.
    app->IsProgressCancelled();

    m_run = kestCatalogRun::Start(app->m_adminConnection, rebuild, lock);
    m_bBusy = true;
    WorkerEnd end;
    end.cancelled = !waitForWorker();
    m_bBusy = false;
    if (end.cancelled && rebuild) {
        // The rebuild the user asked for follows its reset out of sight, and
        // a lock goes only once the server has answered: the application
        // keeps the run until then.
        end.catalogUntouched = m_run->StopWaiting();
        app->m_backgroundWork.Keep(std::move(m_run));
    } else if (end.cancelled) {
        // Nothing waits on the answer: the request is given up at once.
        m_run->GiveUp();
        m_run->Join();
    } else {
        m_run->Join();
        end.run = m_run->GetEnd();
    }
    m_run.reset();

    app->HideProgress(nullptr);
    if (status && !status->isVisible())
        status->setWindowModality(modality);
    setEnabled(true);
    return end;
}

bool kestSearchPP::waitForWorker()
{
    // Steps of the wait's length; within a step the windows repaint, the
    // progress window says whether the vault has been silent for a while,
    // and its Cancel is looked at, which ends the wait at once.
    CKestServerAdminApp* app = KestApp();
    kestVaultSilence silence;
    m_nWaitSteps = 0;
    for (;;) {
        ++m_nWaitSteps;
        QElapsedTimer step;
        step.start();
        while (step.elapsed() < m_nWaitStepMs) {
            const qint64 slice = qMin<qint64>(kSearchRepaintSliceMs, m_nWaitStepMs - step.elapsed());
            if (m_run->WaitForEnd(int(qMax<qint64>(slice, 1))))
                return true;
            if (silence.Look(m_run->Transfers()))
                app->StepProgress(
                    silence.IsSilent() ? CKestServerAdminApp::LoadString(kSilentStringId) : QString(), false);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // An answer that came with the Cancel is the answer.
            if (app->IsProgressCancelled())
                return m_run->HasEnded();
        }
    }
}
