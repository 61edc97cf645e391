// The check-in run of the bulk load: four passes over the grid, one
// document at a time, each outcome a line of the report.

#include "operations/kestBulkLoad.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestConfigInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentSummary.h"
#include "model/kestItemInfo.h"
#include "model/kestPathNames.h"
#include "model/kestProjectInfo.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "operations/kestOriginalFile.h"
#include "operations/kestRefInfo.h"
#include "platform/CException.h"
#include "platform/CompoundDocument.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/UserFile.h"
#include "platform/UserFileReplacement.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestConnection.h"
#include "protocol/kestFileStatus.h"
#include "protocol/kestProgressSink.h"
#include "readers/kestTavrinPropertyUtils.h"
#include "readers/kestTavrinReferencesUtils.h"
#include "readers/kestToolboxUtils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace bulkrun {

enum : unsigned int
{
    kLookupFailedText = 33,
    kRevisionLowerText = 404,
    kRevisionExistsText = 405,
    kRevisionRefusedText = 406,
    kNotReadableText = 408,
    kCheckInRefusedText = 409,
    kNotSentText = 421,
    kNoRowsText = 439,
    kNoRecordText = 449,
    kWriteFailedText = 450,
    kPropertiesFailedText = 451,
    kReferencesFailedText = 452,
    kNotRevisionManagedText = 454,
    kNoProjectText = 455,
    kConfirmText = 460,
    kNoTypedRevisionText = 468,
    kComponentsMissingText = 493,
    kSkipExistingText = 494,
    kSkippedExistingText = 495,
    kNoAccessText = 521,
    kOwnedByOtherText = 651,
    kNameRefusedText = 652,
    kSubProjectCreatedText = 655,
    kSubProjectFailedText = 656,
    kUnvalidatedRevisionText = 673,
    kNoMemoryText = 739,
    kWarningCaption = 129,
    kLostQuestionText = 9320,
    kLostLineText = 9321,
    kStopLineText = 9322,
    kStopNoteText = 9323,
    kCancelNoteText = 9324,
    kRetryNoteText = 9326,
    kWaitingText = 9327,
    kUserSavedText = 9328,
    kUserRemovedText = 9329,
    kNotPutBackText = 9330,
    kKeptOriginalsText = 9331,
    kLockedText = 9332,
    kChangedFilesText = 9333,
    kMoreFilesText = 9334,
    kMemoryStopText = 9337,
    kStopButtonText = 9339,
    kCancelledInHandText = 9340,
    kBackOverSaveText = 9341,
    kBackOverLostSaveText = 9342,
    kSaveAsideText = 9343,
    kSavesAsideText = 9344,
    kBackOverUnseenSaveText = 10000,
    kLockedKeptText = 9522,
    kMayHoldKeptText = 9523,
    kMayHoldText = 9524,
    kHeldAfterLostText = 9525,
    kChangedInUploadText = 9526,
    kBackslashNameText = 9741,
    kSilentQuestionText = 9543,
    kSilentLineText = 9544,
    kSilentStopLineText = 9545,
    kSilentStopNoteText = 9546,
    kGivenUpText = 9547,
    kHeldAfterGiveUpText = 9548,
    kNotHeldText = 9549,
    kMayHoldGivenUpKeptText = 9550,
    kMayHoldGivenUpAskedText = 9700,
    kMayHoldGivenUpAskedKeptText = 9701,
    kMayHoldAskedText = 9702,
    kMayHoldAskedKeptText = 9703,
    kNotTheKeptFileText = 9850,
    kWithReasonText = 9851,
    kNotTheWrittenFileText = 9852,
    kCheckInDateFailedText = 9853,
    kWrittenThenLostText = 9854,
    kNotRegularText = 9880,
};

// How many of the files a run will change the question names.
constexpr int kChangedFilesShown = 10;
// How often a lost server is asked again after Retry.
constexpr int kServerProbeMs = 1000;
// A vault silent this long is said to be so in the progress window, and a
// lookup made after the user gave up a document gives up with it.
constexpr int kSilentNoticeSeconds = 3;

constexpr int kRevisionLower = 201;
constexpr int kRevisionExists = 207;
constexpr qsizetype kMemoryProbeBytes = 1 << 20;

QString text(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

QString adminUser()
{
    const CKestServerAdminApp* app = KestApp();
    return app ? app->m_strAdminUser : QString();
}

// Which rows a pass checks in: parts, assemblies, drawings, the rest.
bool inPass(int pass, int type)
{
    switch (pass) {
    case 0:
        return type == 3;
    case 1:
        return type == 2;
    case 2:
        return type == 4;
    default:
        return type != 2 && type != 3 && type != 4;
    }
}

// Keeps the window alive while a file goes to the vault.
class PumpingSink : public kestProgressSink
{
public:
    explicit PumpingSink(const std::function<void()>& pump) : m_pump(pump) {}
    void SetRange32(int, int) override {}
    void SetPos(int) override {}
    void SetStep(int) override {}
    void StepIt() override
    {
        if (m_pump)
            m_pump();
    }

private:
    const std::function<void()>& m_pump;
};

// The file as it goes to the vault, read through one descriptor of its own.
// A file the user shortens, lengthens or writes into while it is read, even
// one whose modification time is put back after, is noticed before its last
// bytes go, so the vault never takes a mix of two saves; a save that
// replaces the file leaves what is read whole.
class UploadSource : public CFile
{
public:
    UploadSource() = default;
    ~UploadSource() override { Close(); }
    UploadSource(const UploadSource&) = delete;
    UploadSource& operator=(const UploadSource&) = delete;

    // False when the path is no readable regular file; OpenError() then
    // says why as a system error number (ENODEV for a file that is no
    // regular file).
    bool Open(const QString& path)
    {
        // A pipe put in the file's place must not hold the open.
        const int fd = OpenUserFile(path);
        m_openError = fd < 0 ? errno : 0;
        return Open(fd);
    }
    // Reads the file open on fd, which it then owns; false for none (-1).
    bool Open(int fd)
    {
        Close();
        m_fd = fd;
        if (m_fd < 0 || ::fstat(m_fd, &m_opened) != 0) {
            Close();
            return false;
        }
        m_position = 0;
        m_changed = false;
        return true;
    }

    quint32 Read(void* buffer, quint32 count) override
    {
        if (m_fd < 0)
            AfxThrowFileException(CFileException::accessDenied);
        quint32 got = 0;
        while (got < count) {
            const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + got, count - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                AfxThrowFileException(CFileException::hardIO);
            if (n == 0)
                break;
            got += quint32(n);
        }
        // The last bytes, or fewer than the file had when it was opened: they
        // go only while it is still the file that was opened.
        if ((m_position + got >= m_opened.st_size || got < count) && changedSinceOpen()) {
            m_changed = true;
            return 0;
        }
        m_position += got;
        return got;
    }
    void Write(const void*, quint32) override { AfxThrowFileException(CFileException::accessDenied); }
    qint64 Seek(qint64 offset, int from) override
    {
        const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
        const off_t at = m_fd < 0 ? -1 : ::lseek(m_fd, off_t(offset), whence);
        if (at < 0)
            AfxThrowFileException(CFileException::badSeek);
        m_position = at;
        return at;
    }
    qint64 GetPosition() const override { return m_position; }
    qint64 GetLength() const override { return m_opened.st_size; }
    void Close() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The user changed the file while it was read: the upload was given up.
    bool ChangedWhileRead() const { return m_changed; }
    int OpenError() const { return m_openError; }

private:
    // The status change time as well as the modification time: a program
    // may put the modification time back after writing, but every write
    // and every setting of the times moves the status change time on, and
    // nothing can set that back.
    bool changedSinceOpen() const
    {
        struct stat now;
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        return ::fstat(m_fd, &now) != 0 || now.st_size != m_opened.st_size ||
               !same(now.st_mtim, m_opened.st_mtim) || !same(now.st_ctim, m_opened.st_ctim);
    }

    int m_fd = -1;
    struct stat m_opened = {};
    qint64 m_position = 0;
    bool m_changed = false;
    int m_openError = 0;
};

// A report line and why the system refused what it says, when it said.
QString withReason(const QString& line, const QString& reason)
{
    return reason.isEmpty() ? line : text(kWithReasonText).arg(line, kestBulkCheckInReport::Field(reason));
}

// Why a file could not be kept or read, as the report says it.
QString refusalReason(int error)
{
    return error == ENODEV ? text(kNotRegularText) : qt_error_string(error);
}

// One write into the file kept: writers given its path reach only that
// file as last written, and the file the write left is noted. reason says
// why the write was refused, when the writer said so.
bool writeKept(kestOriginalFile& original, const std::function<bool()>& write, QString& reason)
{
    // A reason found after a failed write is that write's own, never an
    // earlier one (the same full disk for the document before) when this
    // write failed before it began a replacement.
    UserFileReplacement::ClearLastError();
    bool written = false;
    {
        const UserFileWriteScope keptOnly = original.WriteScope();
        written = write();
        original.NoteWritten(keptOnly);
    }
    reason = written ? QString() : UserFileReplacement::LastErrorString();
    return written;
}

} // namespace bulkrun

bool kestBulkLoad::IsConnectionLostCode(int code)
{
    // 40 and 44: the exchange broke on the way; 41: no connection was made;
    // 45: the admin exchange failed in the framework.
    return code == 40 || code == 41 || code == 44 || code == 45;
}

int kestBulkLoad::noteReply(int code)
{
    if (IsConnectionLostCode(code) && m_nLostCode == 0) {
        m_nLostCode = code;
        // The exchange's deadline, not a broken connection: the vault is
        // there but has not answered, which the user is told as such.
        const Socket::ExchangeFailure failure = Socket::LastExchangeFailure();
        m_bLostSilent = failure.kind == Socket::Failure::TimedOut;
        // How long it was really waited for, in whole seconds: the answer to
        // an upload through a relay is given far longer than the timeout.
        m_strSilentFor = QString::number(std::max<qint64>(1, (failure.waitedMs + 500) / 1000));
    }
    return code;
}

int kestBulkLoad::silentSeconds()
{
    const qint64 now = CurrentTimeSeconds(m_clock);
    const quint64 transfers = Socket::ThreadTransfers();
    if (m_nQuietSince < 0 || transfers != m_nTransfersSeen) {
        m_nTransfersSeen = transfers;
        m_nQuietSince = now;
    }
    return int(std::max<qint64>(0, now - m_nQuietSince));
}

QString kestBulkLoad::lostLine(const QString& name, int code) const
{
    using namespace bulkrun;
    const QString shown = kestBulkCheckInReport::Field(name);
    return m_bLostSilent ? text(kSilentLineText).arg(shown, m_strSilentFor)
                         : text(kLostLineText).arg(shown, QString::number(code));
}

QString kestBulkLoad::changedFilesNote(int rowCount)
{
    using namespace bulkrun;
    QStringList names;
    for (int row = 1; row <= rowCount; ++row) {
        QString name, type, revision, status, number, description, project, path;
        if (!m_pGrid->GetRowTexts(row, name, type, revision, status, number, description, project, path))
            continue;
        const kestBulkLoadFileData* record = m_pGrid->GetRowData(row);
        const int libraryKind = record && record->GetRefInfo() ? record->GetRefInfo()->m_nLibraryKind : 0;
        if ((libraryKind == 0 || m_settings.m_ToolboxAllowCheckIn != 0) && willWrite(path))
            names.append(kestBulkCheckInReport::Field(name.trimmed()));
    }
    if (names.isEmpty())
        return QString();
    const qsizetype count = names.size();
    if (count > kChangedFilesShown) {
        names = names.mid(0, kChangedFilesShown);
        names.append(text(kMoreFilesText).arg(QString::number(count - kChangedFilesShown)));
    }
    return text(kChangedFilesText).arg(QString::number(count), names.join(QLatin1Char('\n')));
}

bool kestBulkLoad::waitForServer(kestBulkLoadProgressDialog* progress, const QString& name)
{
    using namespace bulkrun;
    if (progress && !m_bRunCancelled)
        progress->ShowWaiting(text(kWaitingText).arg(name));
    Socket::WaiterScope scope([this] {
        if (m_duringTransfer)
            m_duringTransfer();
        return m_bRunCancelled.load();
    });
    while (!m_bRunCancelled) {
        int code = 0;
        if (m_connection.Request10(code) && code == 0)
            return true;
        if (!Socket::Pause(kServerProbeMs))
            break;
        if (progress)
            progress->ShowElapsed();
    }
    return false;
}

int kestBulkLoad::askLostConnection(const QString& name, int code, int remaining, unsigned int lostText,
                                     unsigned int silentText)
{
    using namespace bulkrun;
    CKestServerAdminApp* app = KestApp();
    QString server = app ? app->m_strServer : QString();
    if (server.isEmpty())
        server = m_connection.GetHost();
    const QString question = text(m_bLostSilent ? silentText : lostText)
                                 .arg(server, kestBulkCheckInReport::Field(name),
                                      m_bLostSilent ? m_strSilentFor : QString::number(code),
                                      QString::number(remaining));
    // Cancel here ends the run, and says so; it is also what a box nobody
    // can answer gives, so an unattended run never retries for ever.
    const unsigned int style = MB_RETRYCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
    const QString caption = m_pBoxOwner ? CKestServerAdminApp::LoadString(kWarningCaption) : AfxGetAppName();
    return MessageBox(m_pBoxOwner, question, caption, style, {QString(), text(kStopButtonText)});
}

void kestBulkLoad::CancelRun()
{
    m_bRunCancelled = true;
    // The document in hand is done by the time the vault is asked what it
    // took: what is left to cancel is that question.
    if (m_bAskingVault)
        m_bGiveUpAsking = true;
}

void kestBulkLoad::StopRunNow()
{
    m_bRunCancelled = true;
    // Said again, or while the vault is asked what it took: that question
    // is given up as well, and the account says the vault was not asked.
    if (m_bStopNow.exchange(true) || m_bAskingVault)
        m_bGiveUpAsking = true;
}

bool kestBulkLoad::RunBulkCheckIn()
{
    using namespace bulkrun;
    CKestServerAdminApp* app = KestApp();
    m_bRunCancelled = false;
    const int rowCount = m_pGrid ? m_pGrid->RowCount() : 0;
    const auto refuse = [&](unsigned int id) {
        if (app)
            app->MsgWarning(m_pBoxOwner, text(id));
        return false;
    };
    TakeOptionsFromControls();
    if (rowCount == 0)
        return refuse(kNoRowsText);
    if (m_strProjectName.isEmpty())
        return refuse(kNoProjectText);
    if (!m_bRevisionManaged)
        return refuse(kNotRevisionManagedText);
    if (m_nRevisionRule == RevisionTyped && m_strTypedRevision.isEmpty())
        return refuse(kNoTypedRevisionText);
    // The user learns before the run which of their files it will change.
    QString confirm = text(kConfirmText).arg(m_strProjectName);
    if (const QString changed = changedFilesNote(rowCount); !changed.isEmpty())
        confirm += QStringLiteral("\n\n") + changed;
    if (!app || app->MsgYesNo(m_pBoxOwner, confirm) != IDYES)
        return false;
    const int skip = app->MsgYesNoCancel(m_pBoxOwner, text(kSkipExistingText));
    if (skip == IDCANCEL)
        return false;
    // The run's own requests wait past the contacting window, so a Cancel
    // the user gave that window before the run is honoured here: nothing
    // is sent, written or switched on the page. The settings come first so
    // that such a Cancel finds the page as the user left it.
    app->RefreshGlobalSettings();
    if (app->IsHeldByCancel())
        return false;
    if (skip == IDYES) {
        m_bSkipExisting = true;
        m_nRevisionRule = RevisionFromDocument;
        OnRevisionRuleSwitched();
        ApplyRevisionRule();
        // A run that never began skips nothing the next time.
        if (app->IsHeldByCancel()) {
            m_bSkipExisting = false;
            return false;
        }
    }
    TakeOptionsFromControls();
    if (!m_report.WriteReportHeader(m_strProjectName))
        return false;

    m_bRunning = true;
    OnBusyChanged(true);
    m_references.ForwardCreationTimes();
    m_checkedInNames.clear();
    m_failedNames.clear();
    m_skippedNames.clear();
    m_keptOriginals.clear();
    m_bSaveSetAside = false;
    m_unconfirmedNames.clear();
    m_pPending.reset();
    m_bStopNow = false;
    m_bGiveUpAsking = false;
    m_nQuietSince = -1;
    bool first = true;
    bool previousSucceeded = false;
    bool stopped = false;
    // What stopped the run by itself: a lost server (its code) or low memory (0).
    int stopCode = 0;
    // The server that stopped it was silent rather than gone, and for how long.
    bool stopSilent = false;
    QString stopSilentFor;
    QString stopName;
    QString lastName;
    QList<bool> attempted(rowCount + 1, false);
    kestBulkLoadProgressDialog* progress = nullptr;
    // The run's own requests wait without the contacting window: the
    // progress window with its Cancel stays in reach. Cancel lets the
    // document in hand finish; Stop Now gives up the request that waits.
    // The elapsed time goes on while a request waits, and a vault that has
    // gone silent is said to be so within seconds: a run that waits, not
    // one that hangs.
    std::optional<Socket::WaiterScope> waiting(std::in_place, [this, &progress] {
        if (m_duringTransfer)
            m_duringTransfer();
        const int silent = silentSeconds();
        if (progress && !m_bStopNow) {
            progress->ShowElapsed();
            progress->ShowSilence(silent >= kSilentNoticeSeconds ? silent : 0);
        }
        return m_bStopNow.load();
    });
    for (int pass = 0; pass < 4 && !stopped && !m_bRunCancelled; ++pass) {
        for (int row = 1; row <= rowCount && !stopped; ++row) {
            try {
                std::unique_ptr<char[]> probe(new char[kMemoryProbeBytes]);
            } catch (const std::bad_alloc&) {
                m_report.WriteReportLine(text(kNoMemoryText), kestBulkCheckInReport::LinePlain);
                app->MsgError(m_pBoxOwner, text(kNoMemoryText));
                stopped = true;
                stopName = lastName;
                break;
            }
            step();
            if (m_bRunCancelled)
                break;
            QString name, type, revision, status, number, description, project, path;
            // A row may have gone since the run began; the count is only a bound.
            if (!m_pGrid->GetRowTexts(row, name, type, revision, status, number, description, project, path))
                continue;
            name = name.trimmed();
            if (!inPass(pass, typeCode(name)))
                continue;
            if (first) {
                progress = OpenRunProgress();
                if (progress)
                    progress->StartRun(this, project, m_report.GetReportPath(), rowCount, name);
                first = false;
            } else if (progress && !m_bRunCancelled) {
                if (previousSucceeded)
                    progress->DocumentSucceeded(name, project);
                else
                    progress->DocumentFailed(name, project);
            }
            m_report.WriteDocumentLine(name, revision, status, number, description, project, path);
            bool givenUp = false;
            bool unconfirmed = false;
            for (;;) {
                m_nLostCode = 0;
                m_bLostSilent = false;
                m_bSkippedDocument = false;
                // After a Retry the vault is first asked whether it took the
                // check-in whose answer was lost: nothing goes in twice.
                const VaultHolds before = m_pPending ? pendingAfterRetry() : VaultHolds::NotHeld;
                previousSucceeded = before == VaultHolds::Held;
                unconfirmed = before == VaultHolds::MayHold;
                if (!previousSucceeded && !unconfirmed && m_nLostCode == 0)
                    previousSucceeded =
                        CheckInBulkDocument(name, revision, status, number, description, project, path, row);
                const int lost = m_nLostCode;
                // Stop Now gave up the request in hand: the vault may have
                // taken the document before its answer was abandoned.
                givenUp = !previousSucceeded && !unconfirmed && m_bStopNow;
                if (givenUp)
                    m_report.WriteReportNote(text(kGivenUpText).arg(kestBulkCheckInReport::Field(name)));
                else if (lost != 0 && !previousSucceeded)
                    m_report.WriteReportError(lostLine(name, lost));
                // The user has said what to do: after a Cancel no question comes.
                if (previousSucceeded || unconfirmed || lost == 0 || m_bRunCancelled)
                    break;
                // The server is gone: one question, not one wait per document.
                const int remaining =
                    rowCount - int(m_checkedInNames.size() + m_failedNames.size() + m_skippedNames.size() +
                                   m_unconfirmedNames.size());
                if (askLostConnection(name, lost, remaining, kLostQuestionText, kSilentQuestionText) == IDRETRY &&
                    waitForServer(progress, name)) {
                    m_report.WriteReportNote(text(kRetryNoteText).arg(kestBulkCheckInReport::Field(name)));
                    continue;
                }
                if (!m_bRunCancelled) {
                    stopped = true;
                    stopCode = lost;
                    stopSilent = m_bLostSilent;
                    stopSilentFor = m_strSilentFor;
                    stopName = name;
                }
                break;
            }
            // Stopped, cancelled or given up without learning what the vault
            // took: it is asked now, where it can be.
            if (m_pPending) {
                const VaultHolds holds = settleGivenUp(givenUp, progress);
                previousSucceeded = holds == VaultHolds::Held;
                unconfirmed = holds == VaultHolds::Unknown || holds == VaultHolds::MayHold;
            }
            attempted[row] = true;
            lastName = name;
            if (unconfirmed)
                m_report.WriteDocumentUnconfirmed(name);
            else
                m_report.WriteDocumentOutcome(name, previousSucceeded);
            (previousSucceeded     ? m_checkedInNames
             : m_bSkippedDocument ? m_skippedNames
             : unconfirmed        ? m_unconfirmedNames
                                  : m_failedNames)
                .append(name);
        }
    }
    waiting.reset();
    kestBulkCheckInOutcome outcome;
    outcome.cancelled = m_bRunCancelled;
    outcome.stopped = stopped;
    outcome.endTime = CurrentTimeSeconds(m_clock);
    outcome.rowCount = rowCount;
    outcome.checkedIn = m_checkedInNames;
    outcome.failed = m_failedNames;
    outcome.skipped = m_skippedNames;
    outcome.unconfirmed = m_unconfirmedNames;
    if (outcome.cancelled || outcome.stopped) {
        for (int row = 1; row <= rowCount; ++row) {
            QString name, type, revision, status, number, description, project, path;
            if (!attempted[row] &&
                m_pGrid->GetRowTexts(row, name, type, revision, status, number, description, project, path))
                outcome.notAttempted.append(name.trimmed());
        }
    }
    const QString shownStop = kestBulkCheckInReport::Field(stopName);
    const QString notAttempted = QString::number(outcome.notAttempted.size());
    if (stopped && stopSilent) {
        outcome.stopLine = text(kSilentStopLineText).arg(shownStop, stopSilentFor);
        outcome.account = text(kSilentStopNoteText).arg(shownStop, stopSilentFor, notAttempted);
    } else if (stopped && stopCode != 0) {
        outcome.stopLine = text(kStopLineText).arg(shownStop, QString::number(stopCode));
        outcome.account = text(kStopNoteText).arg(shownStop, QString::number(stopCode), notAttempted);
    } else if (stopped) {
        outcome.account = text(kMemoryStopText).arg(shownStop, notAttempted);
    } else if (outcome.cancelled) {
        outcome.account = text(kCancelNoteText).arg(kestBulkCheckInReport::Field(lastName), notAttempted);
    }
    const QString summary = m_report.WriteReportEnd(outcome);
    if (progress)
        progress->FinishRun();
    // The box that says only originals are kept beside their files is
    // untrue once a save of another program's lies beside its file.
    if (!m_keptOriginals.isEmpty())
        app->MsgWarning(m_pBoxOwner, text(m_bSaveSetAside ? kSavesAsideText : kKeptOriginalsText)
                                         .arg(m_keptOriginals.join(QLatin1Char('\n'))));
    ShowRunFinished(summary, m_report.GetReportPath());
    CloseRunProgress();
    m_bRunning = false;
    OnBusyChanged(false);
    return true;
}

bool kestBulkLoad::CheckInBulkDocument(const QString& name, const QString& revision, const QString& status,
                                       const QString& number, const QString& description,
                                       const QString& target, const QString& path, int row)
{
    using namespace bulkrun;
    // Its names would reach the vault as other names: nothing of it is
    // asked, made, written or sent.
    if (!kestToolboxUtils(m_pDocManager.get(), nullptr).HasServerForm(path)) {
        m_report.WriteReportError(text(kBackslashNameText).arg(kestBulkCheckInReport::Field(path)));
        return false;
    }
    kestDocumentSummary summary;
    int code = 0;
    const QString shown = kestBulkCheckInReport::Field(name);
    const bool read = m_connection.GetDocumentSummary(name, QString(), &summary, code);
    noteReply(code);
    if (!read || code != 0) {
        m_report.WriteReportError(text(kLookupFailedText));
        return false;
    }
    const kestBulkLoadFileData* record = m_pGrid->GetRowData(row);
    const int libraryKind = record && record->GetRefInfo() ? record->GetRefInfo()->m_nLibraryKind : 0;
    const bool inVault = !summary.m_Project.isEmpty();
    if (inVault && summary.m_Access != 1 && libraryKind == 0) {
        m_report.WriteReportError(text(kNoAccessText).arg(shown));
        return false;
    }
    if (inVault) {
        if (m_bSkipExisting) {
            m_report.WriteReportNote(text(kSkippedExistingText).arg(shown));
            m_bSkippedDocument = true;
            return false;
        }
        if (summary.m_Owner.isEmpty()) {
            int nameCode = 0;
            const bool checked = m_connection.CheckNewDocumentName(name, QString(), nameCode);
            noteReply(nameCode);
            if (!checked || nameCode != 0) {
                if (m_nLostCode != 0)
                    return false;
                m_report.WriteReportNote(text(kNameRefusedText).arg(shown));
                return false;
            }
        } else if (summary.m_Owner.compare(adminUser(), Qt::CaseInsensitive) != 0) {
            m_report.WriteReportError(text(kOwnedByOtherText).arg(shown, kestBulkCheckInReport::Field(summary.m_Owner)));
            return false;
        }
    }
    QString project = target;
    if (m_bSubProjects && target.contains(QLatin1Char('\\'))) {
        if (!EnsureSubProjects(name, target, project))
            return false;
    }
    if (revision.compare(CKestServerAdminApp::LoadString(kUnvalidatedRevisionText), Qt::CaseInsensitive) != 0) {
        int error = 0;
        if (!IsRevisionAccepted(name, revision, error)) {
            if (noteReply(error) != 0 && m_nLostCode != 0)
                return false;
            const unsigned int line = error == kRevisionLower    ? kRevisionLowerText
                                      : error == kRevisionExists ? kRevisionExistsText
                                                                 : kRevisionRefusedText;
            m_report.WriteReportError(text(line).arg(shown));
            return false;
        }
    }
    if (SendBulkCheckIn(name, path, number, description, revision, status, project, libraryKind, row))
        return true;
    // Sent, but its answer lost or given up: whether it went in is for the
    // vault to say, not "could not be sent".
    if (!m_pPending)
        m_report.WriteReportError(text(kNotSentText).arg(shown));
    return false;
}

bool kestBulkLoad::EnsureSubProjects(const QString&, const QString& target, QString& project)
{
    using namespace bulkrun;
    project.clear();
    QString rest = target.startsWith(QLatin1Char('\\')) ? target.mid(1) : target;
    QStringList segments = rest.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return true;
    QString parent = segments.takeFirst();
    // A target that names the root alone goes to the root, not to no project.
    project = parent;
    for (const QString& segment : std::as_const(segments)) {
        kestProjectInfo info;
        info.m_Parent.clear();
        int code = 0;
        const bool known = m_connection.GetProjectInfo(segment, info, code) && code == 0;
        // A server that is gone has no answer: the segment is not taken for new.
        if (IsConnectionLostCode(noteReply(code)))
            return false;
        if (known) {
            if (info.m_Parent.compare(parent, Qt::CaseInsensitive) != 0)
                return false;
        } else {
            kestProjectInfo created;
            created.m_Description = segment;
            created.m_Parent = parent;
            created.m_RevisionManaged = 1;
            if (noteReply(m_adminConnection.CreateProject(segment, created)) != 0) {
                m_report.WriteReportError(text(kSubProjectFailedText)
                                              .arg(kestBulkCheckInReport::Field(segment),
                                                   kestBulkCheckInReport::Field(parent)));
                return false;
            }
            m_report.WriteReportLine(text(kSubProjectCreatedText)
                                         .arg(kestBulkCheckInReport::Field(segment),
                                              kestBulkCheckInReport::Field(parent)),
                                     kestBulkCheckInReport::LinePlain);
        }
        parent = segment;
        project = segment;
    }
    return true;
}

bool kestBulkLoad::willWrite(const QString& path) const
{
    const int type = typeCode(path);
    if (IsCadType(type))
        return m_pCadReader != nullptr;
    return !IsDwgType(type) && m_pOleReader && CompoundDocument::HasStorageHeader(path);
}

void kestBulkLoad::settleFailedOriginal(kestOriginalFile& original)
{
    using namespace bulkrun;
    // A program that took a lock on the file while it went to the vault is
    // using it: nothing is put back under it, as nothing is written under a
    // lock taken before.
    const bool locked = original.IsWritten() && !original.KeptPath().isEmpty() && original.IsAsWritten() &&
                        IsFileBusy(original.GetPath(), true);
    const kestOriginalFile::RestoreResult result = locked ? original.KeepBeside() : original.Restore();
    const QString path = kestBulkCheckInReport::Field(original.GetPath());
    const QString save = kestBulkCheckInReport::Field(original.SavePath());
    unsigned int id = 0;
    switch (result) {
    case kestOriginalFile::Restored:
    case kestOriginalFile::NotWritten:
        return;
    case kestOriginalFile::RestoredOverSave:
        id = kBackOverSaveText;
        // Gone from its name is known only when the look found nothing there.
        if (!original.IsSaveFound())
            id = original.SaveLookError() == ENOENT ? kBackOverLostSaveText : kBackOverUnseenSaveText;
        break;
    case kestOriginalFile::KeptBesideNewer:
        id = kUserSavedText;
        break;
    case kestOriginalFile::KeptFileGone:
        id = kUserRemovedText;
        break;
    case kestOriginalFile::RestoreFailed:
        id = kNotPutBackText;
        break;
    case kestOriginalFile::KeptBeside:
        id = kLockedKeptText;
        break;
    }
    // Both paths, in the report and in the box at the end of the run: the
    // file's, and where the original lies, or, with the original in the
    // file, where the save it went back over lies.
    const bool backOverSave = result == kestOriginalFile::RestoredOverSave;
    QString line =
        text(id).arg(path, backOverSave ? save : kestBulkCheckInReport::Field(original.KeptPath()));
    if (id == kBackOverUnseenSaveText)
        line = line.arg(qt_error_string(original.SaveLookError()));
    line = withReason(line, original.RestoreErrorString());
    // The original went back over a save, and the file changed again after.
    if (!backOverSave && original.IsSaveFound())
        line += QLatin1Char(' ') + text(kSaveAsideText).arg(save);
    m_bSaveSetAside = m_bSaveSetAside || !original.SavePath().isEmpty();
    m_report.WriteReportError(line);
    m_keptOriginals.append(line);
}

kestBulkLoad::VaultHolds kestBulkLoad::askVaultHolds(const PendingCheckIn& pending, int& code)
{
    kestDocumentSummary summary;
    code = 0;
    if (!m_connection.GetDocumentSummary(pending.name, QString(), &summary, code) || code != 0)
        return VaultHolds::Unknown;
    // The revision sent is one the vault did not have (it was validated
    // before); a document without revisions is known by the time sent,
    // which the summary carries in 32 bits.
    const bool held = !summary.m_Project.isEmpty() &&
                      (pending.revisionManaged
                           ? summary.m_CurrentRevision.compare(pending.revision, Qt::CaseInsensitive) == 0
                           : summary.m_SavedTime == qint64(qint32(pending.modified)));
    return held ? VaultHolds::Held : VaultHolds::NotHeld;
}

void kestBulkLoad::settleHeld(unsigned int id)
{
    using namespace bulkrun;
    const std::unique_ptr<PendingCheckIn> pending = std::move(m_pPending);
    m_report.WriteReportNote(text(id).arg(kestBulkCheckInReport::Field(pending->name),
                                          kestBulkCheckInReport::Field(pending->revision)));
    // The file holds what the vault took: that is the document now.
    if (pending->original)
        pending->original->Discard();
}

kestBulkLoad::VaultHolds kestBulkLoad::pendingHolds(PendingCheckIn& pending, int& code)
{
    code = 0;
    if (pending.notHeld)
        return VaultHolds::NotHeld;
    const VaultHolds holds = askVaultHolds(pending, code);
    if (holds != VaultHolds::NotHeld)
        return holds;
    // A vault that still has the connection open may yet read the request
    // it was sent and carry it out: until it has ended that connection, "not
    // held" only means "not yet".
    if (!pending.vaultEnded)
        return VaultHolds::MayHold;
    pending.notHeld = true;
    return VaultHolds::NotHeld;
}

kestBulkLoad::VaultHolds kestBulkLoad::pendingAfterRetry()
{
    using namespace bulkrun;
    int code = 0;
    const VaultHolds holds = pendingHolds(*m_pPending, code);
    // A lookup that fails otherwise is the check-in's to report: it looks again.
    noteReply(code);
    if (holds == VaultHolds::Held)
        settleHeld(kHeldAfterLostText);
    else if (holds == VaultHolds::MayHold)
        settlePendingCheckIn(false, true);
    return holds;
}

kestBulkLoad::VaultHolds kestBulkLoad::settleGivenUp(bool givenUp, kestBulkLoadProgressDialog* progress)
{
    using namespace bulkrun;
    VaultHolds holds = VaultHolds::NotHeld;
    if (!m_pPending->notHeld && m_bGiveUpAsking) {
        holds = VaultHolds::Unknown;
    } else if (!m_pPending->notHeld) {
        // Asked once, even of a vault the user gave up for its silence: a
        // scope of its own, since Stop Now has given up the run's; the
        // window stays up and says what it waits for, and a vault that stays
        // silent gives this up too, as does the user's word.
        m_nQuietSince = -1;
        if (progress)
            progress->ShowAsking(m_pPending->name);
        m_bAskingVault = true;
        Socket::WaiterScope asking([this, progress] {
            if (m_duringTransfer)
                m_duringTransfer();
            if (progress)
                progress->ShowElapsed();
            return silentSeconds() >= kSilentNoticeSeconds || m_bGiveUpAsking;
        });
        int code = 0;
        holds = pendingHolds(*m_pPending, code);
        m_bAskingVault = false;
        if (progress)
            progress->ShowAsking(QString());
    }
    switch (holds) {
    case VaultHolds::Held:
        settleHeld(givenUp ? kHeldAfterGiveUpText : kHeldAfterLostText);
        break;
    case VaultHolds::NotHeld:
        m_pPending->notHeld = true;
        m_report.WriteReportNote(text(kNotHeldText).arg(kestBulkCheckInReport::Field(m_pPending->name)));
        settlePendingCheckIn(givenUp);
        break;
    case VaultHolds::MayHold:
    case VaultHolds::Unknown:
        settlePendingCheckIn(givenUp, holds == VaultHolds::MayHold);
        break;
    }
    return holds;
}

void kestBulkLoad::settlePendingCheckIn(bool givenUp, bool reached)
{
    using namespace bulkrun;
    const std::unique_ptr<PendingCheckIn> pending = std::move(m_pPending);
    const QString shown = kestBulkCheckInReport::Field(pending->name);
    // Reached: the vault answered that it does not hold the document yet.
    // Otherwise it could not be asked.
    const unsigned int mayHold = reached ? (givenUp ? kMayHoldGivenUpAskedText : kMayHoldAskedText)
                                         : (givenUp ? kCancelledInHandText : kMayHoldText);
    const unsigned int mayHoldKept = reached ? (givenUp ? kMayHoldGivenUpAskedKeptText : kMayHoldAskedKeptText)
                                             : (givenUp ? kMayHoldGivenUpKeptText : kMayHoldKeptText);
    if (!pending->original) {
        if (!pending->notHeld)
            m_report.WriteReportError(text(mayHold).arg(shown));
        return;
    }
    kestOriginalFile& original = *pending->original;
    // The vault said it does not hold it: a failed check-in as any other.
    if (pending->notHeld) {
        settleFailedOriginal(original);
        return;
    }
    if (original.KeepBeside() == kestOriginalFile::KeptBeside) {
        const QString line = text(mayHoldKept).arg(shown, kestBulkCheckInReport::Field(original.GetPath()),
                                                   kestBulkCheckInReport::Field(original.KeptPath()));
        m_report.WriteReportError(line);
        m_keptOriginals.append(line);
    } else {
        m_report.WriteReportError(text(mayHold).arg(shown));
    }
}

bool kestBulkLoad::SendBulkCheckIn(const QString& name, const QString& path, const QString& number,
                                   const QString& description, const QString& revision, const QString& status,
                                   const QString& project, int libraryKind, int row)
{
    using namespace bulkrun;
    kestDocRevInfo2 revisionInfo;
    kestBulkLoadFileData* record = m_pGrid->GetRowData(row);
    const QString shown = kestBulkCheckInReport::Field(name);
    if (!record) {
        m_report.WriteReportError(text(kNoRecordText).arg(shown));
        return false;
    }
    const int type = typeCode(path);
    if (type == 2) {
        if (!m_pDocManager || !m_pCadReader)
            return false;
        m_pCadReader->SetFile(path);
        if (!m_pCadReader->CheckAssemblyComponents()) {
            m_report.WriteReportError(text(kComponentsMissingText).arg(shown));
            return false;
        }
    }
    const QStringList values = record->GetRefInfo() ? record->GetRefInfo()->m_values : QStringList();
    const bool writes = libraryKind == 0 || m_settings.m_ToolboxAllowCheckIn != 0;
    const bool changesFile = writes && willWrite(path);
    // The file is changed only while its original is kept: a check-in that
    // fails puts it back as the user had it, unless the user saved it since.
    // After a lost answer the vault did not hold, the original is still the
    // one kept before that check-in, while nobody saved the file since.
    std::unique_ptr<kestOriginalFile> kept;
    const bool resumed = m_pPending && m_pPending->original && m_pPending->original->GetPath() == path &&
                         m_pPending->original->IsWritten() && m_pPending->original->IsAsWritten();
    // The vault is told when the document was made, not when this run
    // rewrote its file: a new copy renamed into place is a file born now.
    // After a lost answer the file may be the one written already, and its
    // time is the one read before that first write.
    const qint64 created =
        resumed ? m_pPending->created : kestFileStatus::GetFileStatus(path).GetCreatedTime();
    if (resumed)
        kept = std::move(m_pPending->original);
    if (m_pPending)
        settlePendingCheckIn();
    if (!kept)
        kept = std::make_unique<kestOriginalFile>(path);
    kestOriginalFile& original = *kept;
    const auto fail = [&](unsigned int id, const QString& value, const QString& reason = QString()) {
        if (changesFile)
            settleFailedOriginal(original);
        if (id)
            m_report.WriteReportError(withReason(text(id).arg(kestBulkCheckInReport::Field(value)), reason));
        return false;
    };
    // A write refused because the path no longer leads to the file kept (a
    // link pointed elsewhere, a file saved in its place) says so, and
    // whether an earlier write of the run had gone in; each says why the
    // writer refused it.
    const auto failedWrite = [&](const QString& reason) {
        if (original.LeadsToWritten())
            return fail(kWriteFailedText, name, reason);
        return fail(original.IsWritten() ? kWrittenThenLostText : kNotTheKeptFileText, path, reason);
    };
    // Another program that holds a lock on the file is using it: asked right
    // before each write, with the same check the Add made.
    const auto lockedNow = [&] {
        if (!IsFileBusy(path, true))
            return false;
        m_report.WriteReportError(text(kLockedText).arg(kestBulkCheckInReport::Field(path)));
        return true;
    };
    QString reason;
    if (changesFile && !resumed) {
        if (!original.Keep()) {
            // A program that holds a lock on the file holds it open for
            // writing too: the lock is told, as it is right before a write.
            if (original.KeepError() == ETXTBSY && lockedNow())
                return fail(kWriteFailedText, name);
            m_report.WriteReportError(
                withReason(text(kWriteFailedText).arg(shown), original.KeepErrorString().isEmpty()
                                                                  ? refusalReason(original.KeepError())
                                                                  : original.KeepErrorString()));
            return false;
        }
        if (lockedNow())
            return fail(kWriteFailedText, name);
        if (m_beforeWrite)
            m_beforeWrite(path);
        if (!writeKept(
                original,
                [&] {
                    return WriteFileProperties(path, name, number, description, revision, status, project,
                                               values);
                },
                reason))
            return failedWrite(reason);
    }
    if (!FillRevisionProperties(path, name, number, description, revision, status, project, QString(), values,
                                &revisionInfo))
        return fail(kPropertiesFailedText, name);
    if (IsCadType(type) && !BuildReferenceList(path, &revisionInfo))
        return fail(kReferencesFailedText, name);
    AddConfigReferences(path, revisionInfo.GetConfigInfo(), record);
    const qint64 modified = kestFileStatus::GetFileStatus(path).GetModifiedTime();
    CKestServerAdminApp* app = KestApp();
    kestToolboxUtils toolbox(m_pDocManager.get(), app ? &app->m_toolboxDataFolders : nullptr);
    // Every document the run may write carries its check-in date: CAD
    // documents through the component, OLE documents and templates as a
    // property of their own.
    if (changesFile) {
        if (lockedNow())
            return fail(kWriteFailedText, name);
        if (m_beforeWrite)
            m_beforeWrite(path);
        const bool written = writeKept(
            original, [&] { return toolbox.WriteCheckInDate(path, modified); }, reason);
        // Only a file that is no longer the one kept stops the check-in; one
        // left without its date goes in as it is, and the report says so.
        if (!written && !original.LeadsToWritten())
            return failedWrite(reason);
        if (!written)
            m_report.WriteReportError(withReason(text(kCheckInDateFailedText).arg(shown), reason));
    }
    if (m_beforeUpload)
        m_beforeUpload(path);
    // A file the run wrote goes to the vault as written: read from the file
    // it kept, and only while that is still the file written and the path
    // still leads to it. Anything else there now is not what the run read
    // the document's values from, nor wrote them into.
    bulkrun::UploadSource file;
    if (changesFile && !file.Open(original.OpenWritten()))
        return fail(kNotTheWrittenFileText, path);
    if (!changesFile && !file.Open(path))
        return fail(kNotReadableText, path, refusalReason(file.OpenError()));
    bulkrun::PumpingSink sink(m_duringTransfer);
    int code = 0;
    bool sent = false;
    if (libraryKind != 0 && m_settings.m_ToolboxAllowCheckIn == 0) {
        QString libraryProject = project;
        QString named;
        if (toolbox.GetLibraryProjectName(path, &m_settings, named) && !named.isEmpty())
            libraryProject = named;
        kestProjectInfo projectInfo;
        int projectCode = 0;
        QString subFolder;
        const bool read = m_connection.GetProjectInfo(libraryProject, projectInfo, projectCode);
        noteReply(projectCode);
        if (read && projectCode == 0)
            toolbox.GetSubFolderBelowProject(path, true, libraryKind == kestToolboxUtils::ToolboxDocument,
                                             &projectInfo, subFolder);
        sent = m_connection.CheckInNonRevManagedDocument(name, libraryProject, modified, created, &revisionInfo,
                                                         libraryKind, subFolder, &file, &sink, code);
    } else {
        sent = m_connection.CheckInDocument(name, revision, project, m_report.GetCheckInComment(), modified,
                                            created, &revisionInfo, libraryKind, status, !m_bKeepOwnership, &file,
                                            &sink, code);
    }
    file.Close();
    // Changed by the user while it was sent: the upload was given up before
    // its end, so the vault took nothing, and the run goes on.
    if (file.ChangedWhileRead())
        return fail(kChangedInUploadText, path);
    noteReply(code);
    if (!sent || code != 0) {
        // A lost server refused nothing, nor did one whose answer the user
        // gave up: the run says what happened instead. It may have taken the
        // check-in before its answer was lost, so the file stays as it was
        // sent and its original stays kept until the vault says which.
        if (m_nLostCode != 0 || m_bStopNow) {
            const bool revisionManaged = libraryKind == 0 || m_settings.m_ToolboxAllowCheckIn != 0;
            // A check-in request that did not go whole is one the vault
            // cannot read, so never carries out: it does not hold the document.
            const kestConnection::RequestReach reach = kestConnection::LastRequestReach();
            m_pPending.reset(new PendingCheckIn{name, revision, modified, created, revisionManaged,
                                                !reach.sentWhole, reach.endedByServer, std::move(kept)});
            return false;
        }
        return fail(kCheckInRefusedText, name);
    }
    original.Discard();
    return true;
}

bool kestBulkLoad::BuildReferenceList(const QString& path, kestDocRevInfo2* revisionInfo)
{
    if (!m_pDocManager || !m_pCadReader || !revisionInfo)
        return false;
    QStringList virtualComponents;
    if (typeCode(path) == 2) {
        kestTavrinReferencesUtils reader(m_pDocManager.get(), path);
        reader.GetVirtualComponents(QString(), &virtualComponents);
    }
    m_pCadReader->SetFile(path);
    QList<std::shared_ptr<kestTavrinConfigReferences>> configurations;
    if (!m_pCadReader->ReadConfigurations(revisionInfo->GetConfigInfo(), &configurations))
        return false;
    const bool haveRows = m_pGrid && m_pGrid->RowCount() > 0;
    for (const auto& configuration : std::as_const(configurations)) {
        kestConfigEntry* entry = configuration ? configuration->m_pConfigEntry : nullptr;
        if (!entry)
            continue;
        for (qsizetype i = 0; i < configuration->m_FileNames.size(); ++i) {
            const QString& reference = configuration->m_FileNames.at(i);
            QString revision;
            int row = -1;
            if (haveRows) {
                const QString title = FileTitleFromPath(reference);
                if (std::any_of(virtualComponents.cbegin(), virtualComponents.cend(),
                                [&title](const QString& v) { return v.compare(title, Qt::CaseInsensitive) == 0; }))
                    continue;
                row = m_pGrid->FindRowByName(reference);
                if (row >= 1) {
                    QString name, type, status, number, description, project, rowPath;
                    m_pGrid->GetRowTexts(row, name, type, revision, status, number, description, project,
                                         rowPath);
                }
            }
            kestItemEntry* item = entry->GetRefList(true)->AddEntry();
            item->SetValues(reference, revision, QString(), QString(), QString(), QString(), 0);
            if (row >= 1) {
                const kestBulkLoadFileData* record = m_pGrid->GetRowData(row);
                if (record && record->GetRefInfo())
                    item->SetIsLibraryDoc(record->GetRefInfo()->m_nLibraryKind);
            }
            const QString configName = configuration->m_ConfigNames.value(i);
            const qint32 quantity = qint32(configuration->m_Quantities.value(i));
            item->GetConfigInfo()->AddEntry()->SetValues(configName, QString(), QString(), quantity, 0);
        }
    }
    return true;
}

void kestBulkLoad::AddConfigReferences(const QString& path, kestConfigInfo* configInfo,
                                       kestBulkLoadFileData* record)
{
    const int type = typeCode(path);
    if (IsCadType(type))
        m_references.AddCadConfigReferences(configInfo, record);
    else if (IsDwgType(type))
        m_references.AddDwgConfigReferences(configInfo, record);
}
