// The check-in run when the world moves under it: the vault server stops or
// goes silent mid-run, the user saves, removes or locks a file while it is
// being checked in. The run asks once, stays cancellable, never puts a
// file back over the user's work, and its report and finished window say
// where it stopped and why.

#include "BulkLoadRunFixture.h"
#include "RefusedSwapBack.h"
#include "app/Screenshot.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "app/controls/kestListBox.h"
#include "model/kestDocumentSummary.h"
#include "operations/kestBulkLoadProgressDialog.h"
#include "operations/kestOriginalFile.h"
#include "platform/Socket.h"
#include "platform/ui/WidgetMessageBox.h"
#include "testvault/TestVaultCheckInRequests.h"

#include <QAbstractButton>
#include <QLabel>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

class BulkLoadRunFaultTest : public BulkLoadTest
{
protected:
    void SetUp() override
    {
        BulkLoadTest::SetUp();
        // The run's own two questions come from the script; the question of
        // a lost server goes to onLost.
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            asked.append(request);
            if ((request.type & MB_TYPEMASK) == MB_RETRYCANCEL) {
                ++lostQuestions;
                contactingWindowAtQuestion = app.GetRequestWait() && app.GetRequestWait()->Window();
                return onLost ? onLost(request) : IDCANCEL;
            }
            return answers.isEmpty() ? DefaultMessageBoxAnswer(request.type) : answers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_previous);
        BulkLoadTest::TearDown();
    }

    void writeThree()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            writeLoadFile(data(name), name);
        ASSERT_TRUE(add(m_data));
    }

    // The reply a stopped server gives the run's first request.
    int stoppedServerCode()
    {
        kestDocumentSummary summary;
        int code = 0;
        app.m_connection.GetDocumentSummary(QStringLiteral("x"), QString(), &summary, code);
        return code;
    }

    QString summaryOf(int in, int failed, int notProcessed) const
    {
        return str(417).arg(QString::number(in), QString::number(failed), QString::number(notProcessed),
                            str(419).arg("0", "0", "0"), load->Report().GetReportPath());
    }

    // Stands for the seconds a text says the vault was silent for: how long
    // the run really waited, which a busy machine draws out.
    static inline const QString kSeconds = QStringLiteral("\x01");
    // The seconds in text where it holds expected (kSeconds in the place of
    // each number, all the same), else -1.
    static int silentSeconds(const QString& text, const QString& expected)
    {
        QStringList parts = expected.split(kSeconds);
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpressionMatch found = QRegularExpression(parts.join(QStringLiteral("(\\d+)"))).match(text);
        if (!found.hasMatch())
            return -1;
        for (int i = 2; i <= found.lastCapturedIndex(); ++i) {
            if (found.captured(i) != found.captured(1))
                return -1;
        }
        return found.captured(1).toInt();
    }

    std::function<int(const MessageBoxRequest&)> onLost;
    int lostQuestions = 0;
    bool contactingWindowAtQuestion = false;

private:
    MessageBoxHandler m_previous;
};

TEST_F(BulkLoadRunFaultTest, ALostServerIsAskedOnceAndStopAccountsForWhatWasNotAttempted)
{
    writeThree();
    // The vault is slow to answer the request before the run (the settings
    // it refreshes), as on a busy machine: that request's contacting window
    // comes up, and is let go once the run's window dispatches its events.
    const auto gate = std::make_shared<TestVaultGate>();
    TestVaultFault slow = TestVaultFault::hold(gate, 1);
    slow.connections = 1;
    m_server.SetFault(TestVaultServer::Port::Request, slow);
    bool windowBeforeRun = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!gate->IsOpen() && gate->Holding() && app.GetRequestWait()->Window()) {
            windowBeforeRun = true;
            gate->Open();
        }
    });
    watch.start();
    // The server goes away once the first document is in. Each step
    // dispatches events, as the run's window does.
    load->m_beforeStep = [this] {
        QCoreApplication::processEvents();
        if (load->m_checkedInNames.size() == 1 && m_server.IsRunning())
            m_server.Stop();
    };
    onLost = [](const MessageBoxRequest& request) {
        // The question as the user sees it.
        QMessageBox* box = CreateWidgetMessageBox(request);
        box->show();
        SaveScreenshot(box, QStringLiteral("BulkLoadLostServerQuestion"));
        delete box;
        return IDCANCEL;
    };
    ASSERT_TRUE(run());
    watch.stop();
    gate->Open();
    EXPECT_TRUE(windowBeforeRun) << "the request before the run waited behind its window";
    const int code = stoppedServerCode();
    ASSERT_TRUE(kestBulkLoad::IsConnectionLostCode(code)) << code;

    EXPECT_EQ(lostQuestions, 1) << "one question, not one wait per document";
    EXPECT_FALSE(contactingWindowAtQuestion) << "no modal contacting window over the run's Cancel";
    EXPECT_EQ(asked.last().text, str(9320).arg(app.m_connection.GetHost(), "b.txt", QString::number(code), "2"));
    EXPECT_EQ(asked.last().buttonTexts, (QStringList{QString(), str(9339)})) << "Retry and Stop";
    EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"});
    EXPECT_EQ(load->m_failedNames, QStringList{"b.txt"});

    const QString account = str(9323).arg("b.txt", QString::number(code), "1");
    EXPECT_EQ(load->finishedSummary, summaryOf(1, 1, 1) + "\n" + account);
    const QString report = reportText();
    for (const QString& line :
         {str(432) + str(9321).arg("b.txt", QString::number(code)), str(9322).arg("b.txt", QString::number(code)),
          account, str(9325) + "\r\n    c.txt\r\n"})
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.toStdString();
    EXPECT_FALSE(report.contains(str(409).arg("b.txt"))) << "the vault refused nothing";

    kestBulkLoadFinishedDialog finished;
    finished.SetSummary(load->finishedSummary);
    finished.SetReportPath(load->Report().GetReportPath());
    ASSERT_TRUE(finished.Create());
    finished.ShowWindow(SW_SHOW);
    EXPECT_EQ(finished.GetDlgItemAs<QLabel>(kestBulkLoadFinishedDialog::kSummaryText)->text(),
              load->finishedSummary);
    SaveScreenshot(&finished, QStringLiteral("BulkLoadFinishedAfterStop"));
}

// The vault is silent to the request before the run (the settings it
// refreshes) and the user cancels its contacting window: the run never
// starts, whichever answer was given to the question of documents the
// vault has, and the dialog stays as it was.
TEST_F(BulkLoadRunFaultTest, CancelOnTheContactingWindowBeforeTheRunStartsNothing)
{
    // A Cancel that went unheard would leave the request to wait out the
    // vault's silence: for a minute here, far beyond any wait of a busy
    // machine, so that the test says so rather than hangs.
    const int deadline = Socket::ExchangeTimeout();
    const auto restore = qScopeGuard([deadline] { Socket::SetExchangeTimeout(deadline); });
    Socket::SetExchangeTimeout(60000);
    writeThree();
    const QStringList revisionsBefore = column(kestBulkLoadFilesGrid::kRevisionColumn);
    const int ruleBefore = load->m_nRevisionRule;
    // The user presses Cancel on the contacting window while the vault
    // holds the settings request, from the window's own events. The window
    // need not come up for that request: one that came up for a slow
    // request before (the fixture's, on a busy machine) stays up for the
    // next request of the same command, and is the one to cancel.
    std::shared_ptr<TestVaultGate> gate;
    bool pressed = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        kestContactingServerDialog* window = app.GetRequestWait()->Window();
        if (pressed || !gate || !gate->Holding() || !window || !window->isVisible())
            return;
        pressed = true;
        window->GetDlgItemAs<QAbstractButton>(IDCANCEL)->click();
    });
    watch.start();
    for (const int skipExisting : {IDNO, IDYES}) {
        gate = std::make_shared<TestVaultGate>();
        pressed = false;
        TestVaultFault silent = TestVaultFault::hold(gate, 1);
        silent.connections = 1;
        m_server.SetFault(TestVaultServer::Port::Request, silent);
        const int dataBefore = m_server.Accepted(TestVaultServer::Port::Data);
        const int requestsBefore = m_server.Accepted(TestVaultServer::Port::Request);

        EXPECT_FALSE(run(skipExisting)) << skipExisting;
        const bool heldByCancel = app.IsHeldByCancel();
        const int requestsAfter = m_server.Accepted(TestVaultServer::Port::Request);
        gate->Open();
        m_server.ClearFaults();

        EXPECT_TRUE(pressed) << "a contacting window was up while the vault held the settings request: "
                             << skipExisting;
        EXPECT_TRUE(heldByCancel) << "the Cancel, not the exchange's deadline, ended the request: " << skipExisting;
        EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Data), dataBefore) << "no upload: " << skipExisting;
        EXPECT_EQ(requestsAfter, requestsBefore + 1) << "the settings alone: " << skipExisting;
        EXPECT_TRUE(load->m_checkedInNames.isEmpty() && load->m_failedNames.isEmpty()) << skipExisting;
        EXPECT_TRUE(load->finishedSummary.isEmpty()) << "no run to account for: " << skipExisting;
        EXPECT_FALSE(QFileInfo::exists(load->Report().GetReportPath())) << skipExisting;
        EXPECT_FALSE(load->m_bSkipExisting) << skipExisting;
        EXPECT_EQ(load->m_nRevisionRule, ruleBefore) << skipExisting;
        EXPECT_EQ(column(kestBulkLoadFilesGrid::kRevisionColumn), revisionsBefore) << skipExisting;
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            EXPECT_TRUE(vaultDocument(name).Name.isEmpty()) << name;
            EXPECT_EQ(loadedBytes(data(name)), QByteArray(name));
        }
        // The held command has ended: the next one reaches the vault again.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !app.IsServerGone(); }, 60000))
            << "the command the Cancel held back has ended: " << skipExisting;
    }
}

TEST_F(BulkLoadRunFaultTest, RetryChecksTheSameDocumentInOnceTheServerAnswersAgain)
{
    writeThree();
    const TestVaultServer::Ports ports{m_server.RequestPort(), m_server.DataPort(), m_server.AdminPort()};
    load->m_beforeStep = [this] {
        if (load->m_checkedInNames.size() == 1 && m_server.IsRunning() && lostQuestions == 0)
            m_server.Stop();
    };
    onLost = [&](const MessageBoxRequest&) {
        EXPECT_TRUE(m_server.Start(ports)) << m_server.LastError().toStdString();
        return IDRETRY;
    };
    ASSERT_TRUE(run());
    EXPECT_EQ(lostQuestions, 1);
    EXPECT_EQ(load->m_checkedInNames, (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(load->m_failedNames.isEmpty());
    EXPECT_TRUE(reportText().contains(str(433) + str(9326).arg("b.txt")));
    EXPECT_EQ(load->finishedSummary, summaryOf(3, 0, 0));
    EXPECT_EQ(vaultDocument("b.txt").Name, QStringLiteral("b.txt"));
}

TEST_F(BulkLoadRunFaultTest, CancelEndsARunWhoseServerHasGoneSilent)
{
    const int deadline = Socket::ExchangeTimeout();
    const auto restore = qScopeGuard([deadline] { Socket::SetExchangeTimeout(deadline); });
    writeThree();
    bool uploading = false;
    quint64 transfersBefore = 0;
    load->m_beforeUpload = [&](const QString& path) {
        if (QFileInfo(path).fileName() != "b.txt")
            return;
        // Short for b.txt's upload alone, which the silent vault holds:
        // the exchanges before it answer however busy the machine. The
        // vault takes the upload and never answers it.
        Socket::SetExchangeTimeout(300);
        m_server.SetFault(TestVaultServer::Port::Data, TestVaultFault::stall());
        uploading = true;
        transfersBefore = Socket::ThreadTransfers();
    };
    // The user presses Cancel once the upload's bytes have gone out: the
    // run's pump dispatches the click. The document in hand goes on until
    // the vault's deadline gives it up; the vault is then asked whether it
    // took it, and it says it did not.
    load->m_duringTransfer = [&] {
        // Bytes moved on this thread since: the upload's exchange has begun,
        // with its short deadline, however long the connect took.
        if (uploading && Socket::ThreadTransfers() != transfersBefore) {
            uploading = false;
            load->CancelRun();
            // The lookup after the upload has the usual deadline.
            Socket::SetExchangeTimeout(deadline);
        }
    };
    QElapsedTimer ran;
    ran.start();
    ASSERT_TRUE(run());
    const qint64 ranSeconds = (ran.elapsed() + 999) / 1000;
    EXPECT_EQ(lostQuestions, 0) << "the user has said what to do";
    EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"});
    EXPECT_EQ(load->m_failedNames, QStringList{"b.txt"});
    const QString account = str(9324).arg("b.txt", "1");
    EXPECT_EQ(load->finishedSummary, summaryOf(1, 1, 1) + "\n" + account);
    const QString report = reportText();
    for (const QString& line :
         {QStringLiteral("Bulk checkin canceled."),
          str(433) + str(9549).arg("b.txt"), str(416).arg("b.txt"), str(9325) + "\r\n    c.txt\r\n"}) {
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.toStdString();
    }
    // How long the upload's answer was really waited for, not the deadline
    // as it stands when it is given up (five minutes by then).
    const int silent = silentSeconds(report, str(432) + str(9544).arg("b.txt", kSeconds));
    EXPECT_GE(silent, 1) << report.toStdString();
    EXPECT_LE(silent, ranSeconds);
    EXPECT_FALSE(report.contains(QStringLiteral("may hold it"))) << report.toStdString();
    EXPECT_EQ(loadedBytes(data("b.txt")), QByteArray("b.txt"));
}

TEST_F(BulkLoadRunFaultTest, WhatTheUserDoesToAFileDuringItsFailedCheckInStays)
{
    // The check-in is refused after its upload. The data port holds its
    // answer a moment, so the run's wait for it (or the upload before it)
    // is where the user acts: the file has been written and sent by then.
    const auto renameSave = [this](const QString& name) {
        writeLoadFile(data(name + ".new"), "the user's save");
        ASSERT_EQ(::rename(QFile::encodeName(data(name + ".new")).constData(),
                           QFile::encodeName(data(name)).constData()),
                  0);
    };
    const struct Case
    {
        QString name;
        bool ole;
        std::function<void(const QString&)> user;
        QByteArray after;
        unsigned int line; // 0: no original kept beside the file
    } cases[] = {
        {"saved by rename.doc", true, renameSave, "the user's save", 9328},
        {"saved in place.doc", true, [this](const QString& n) { writeLoadFile(data(n), "saved in place"); },
         "saved in place", 9328},
        {"removed.doc", true, [this](const QString& n) { QFile::remove(data(n)); }, "<missing>", 9329},
        {"text saved by rename.txt", false, renameSave, "the user's save", 0},
    };
    for (const Case& c : cases) {
        const std::string label = c.name.toStdString();
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        if (c.ole)
            ASSERT_TRUE(PropertySetBytes::WriteDocument(data(c.name), PropertySetBytes::DocumentSummary(),
                                                        PropertySetBytes::Summary()));
        else
            writeLoadFile(data(c.name), "text as it was");
        const QByteArray original = loadedBytes(data(c.name));
        ASSERT_TRUE(add(data(c.name))) << label;
        m_server.State().InjectError(61, 300);
        // The upload's answer waits until the user has acted on the file.
        const auto gate = std::make_shared<TestVaultGate>();
        TestVaultFault held = TestVaultFault::hold(gate);
        held.connections = 1;
        m_server.SetFault(TestVaultServer::Port::Data, held);
        bool acted = false;
        load->m_duringTransfer = [&] {
            if (!acted && gate->Holding()) {
                acted = true;
                c.user(c.name);
                gate->Open();
            }
        };
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(c.name + ".report.txt"));
        asked.clear();
        ASSERT_TRUE(run()) << label;
        EXPECT_TRUE(acted) << label;
        EXPECT_EQ(load->m_failedNames, QStringList{c.name}) << label;
        EXPECT_EQ(loadedBytes(data(c.name)), c.after) << label;
        const QString beside = kestOriginalFile::PlainKeptName(data(c.name), 1);
        if (c.line) {
            EXPECT_EQ(loadedBytes(beside), original) << label;
            const QString line = str(c.line).arg(data(c.name), beside);
            EXPECT_TRUE(reportText().contains(str(432) + line)) << line.toStdString();
            // And one box at the end of the run says the same.
            EXPECT_TRUE(askedTexts().contains(str(9331).arg(line))) << askedTexts().join("\n|").toStdString();
        } else {
            EXPECT_FALSE(QFile::exists(beside)) << label;
            EXPECT_EQ(asked.size(), 2) << label;
        }
        const QStringList hidden =
            QDir(m_data).entryList({QStringLiteral(".*original*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(',').toStdString();
        m_server.ClearFaults();
        m_server.State().ClearInjectedErrors();
    }
}

TEST_F(BulkLoadRunFaultTest, APutBackOverASaveThatCouldNotGoBackSaysWhatTheFileHoldsAndWhereTheSaveLies)
{
    // The check-in is refused; as its original is swapped back in, another
    // program saves the file, and the swap that would put that save back
    // is refused. The report and the box at the end say what the file
    // holds, and where the save lies or that it is gone from there.
    using refusedswapback::Refusal;
    const struct
    {
        QString name;
        Refusal refusal;
        QByteArray file; // empty: the original
        unsigned int line;
    } cases[] = {
        {"refused.doc", Refusal::Eio, {}, 9341},
        {"moved away.doc", Refusal::HiddenNameMovedAway, {}, 9342},
        {"saved again.doc", Refusal::SavedAgainThenEio, "a later save", 9328},
    };
    const auto noSeam = qScopeGuard([] { kestOriginalFile::SetPutBackRename({}); });
    for (const auto& c : cases) {
        const std::string label = c.name.toStdString();
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        ASSERT_TRUE(PropertySetBytes::WriteDocument(data(c.name), PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
        const QByteArray original = loadedBytes(data(c.name));
        ASSERT_TRUE(add(data(c.name))) << label;
        m_server.State().InjectError(61, 300);
        QString hidden;
        int swaps = 0;
        kestOriginalFile::SetPutBackRename(refusedswapback::rename(data(c.name), c.refusal, hidden, swaps));
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(c.name + ".report.txt"));
        asked.clear();
        ASSERT_TRUE(run()) << label;
        kestOriginalFile::SetPutBackRename({});
        m_server.State().ClearInjectedErrors();
        EXPECT_EQ(swaps, 2) << label << ": the swap, then the swap back";
        EXPECT_EQ(load->m_failedNames, QStringList{c.name}) << label;

        const bool movedAway = c.refusal == Refusal::HiddenNameMovedAway;
        const QString moved = data(refusedswapback::movedName());
        const QString beside = kestOriginalFile::PlainKeptName(data(c.name), 1);
        EXPECT_EQ(loadedBytes(data(c.name)), c.file.isEmpty() ? original : c.file) << label;
        EXPECT_EQ(loadedBytes(movedAway ? moved : hidden), "another program's save") << label;
        EXPECT_EQ(loadedBytes(beside), c.file.isEmpty() ? QByteArray("<missing>") : original)
            << label << ": kept only while it is not in the file";
        const QString line = c.file.isEmpty()
                                 ? str(c.line).arg(data(c.name), hidden)
                                 : str(c.line).arg(data(c.name), beside) + ' ' + str(9343).arg(hidden);
        EXPECT_TRUE(reportText().contains(str(432) + line)) << line.toStdString() << "\n"
                                                            << reportText().toStdString();
        EXPECT_TRUE(askedTexts().contains(str(9344).arg(line))) << askedTexts().join("\n|").toStdString();
        for (const QString& left : {hidden, moved, beside})
            QFile::remove(left);
    }
}

namespace bulkloadrunfault {

// Another program holding a record lock on the file: a child process, since
// a lock of our own would go with the first descriptor we close on the file.
class LockingProcess
{
public:
    LockingProcess(const QString& path, bool useLockf)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        const QByteArray file = QFile::encodeName(path);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(m_release[1]);
            const int fd = ::open(file.constData(), O_RDWR);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const bool locked = fd >= 0 && (useLockf ? ::lockf(fd, F_TLOCK, 0) == 0 : ::fcntl(fd, F_SETLK, &lock) == 0);
            const char answer = locked ? '1' : '0';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            char released = 0;
            while (::read(m_release[0], &released, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char answer = 0;
        m_locked = m_pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~LockingProcess()
    {
        ::close(m_release[1]);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_locked = false;
};

} // namespace bulkloadrunfault

using bulkloadrunfault::LockingProcess;

TEST_F(BulkLoadRunFaultTest, ALockTakenAfterTheAddKeepsTheRunFromWritingTheFile)
{
    ASSERT_TRUE(PropertySetBytes::WriteDocument(data("held.doc"), PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    const QByteArray before = loadedBytes(data("held.doc"));
    for (const char* kind : {"fcntl", "lockf", "flock"}) {
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        ASSERT_TRUE(add(data("held.doc"))) << kind;
        std::unique_ptr<LockingProcess> other;
        int ownLock = -1;
        if (QByteArray(kind) == "flock") {
            ownLock = ::open(QFile::encodeName(data("held.doc")).constData(), O_RDONLY);
            ASSERT_EQ(::flock(ownLock, LOCK_SH), 0);
        } else {
            other = std::make_unique<LockingProcess>(data("held.doc"), QByteArray(kind) == "lockf");
            ASSERT_TRUE(other->Locked()) << kind;
        }
        EXPECT_TRUE(kestBulkLoad::IsFileBusy(data("held.doc"), true)) << kind;
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(QString::fromLatin1(kind) + ".txt"));
        ASSERT_TRUE(run()) << kind;
        EXPECT_EQ(load->m_failedNames, QStringList{"held.doc"}) << kind;
        EXPECT_TRUE(reportText().contains(str(432) + str(9332).arg(data("held.doc")))) << kind;
        EXPECT_EQ(loadedBytes(data("held.doc")), before) << kind;
        other.reset();
        if (ownLock >= 0)
            ::close(ownLock);
    }
    // The Add asks the same: a whole-file lock that keeps readers out is busy too.
    const int exclusive = ::open(QFile::encodeName(data("held.doc")).constData(), O_RDONLY);
    ASSERT_EQ(::flock(exclusive, LOCK_EX), 0);
    EXPECT_TRUE(kestBulkLoad::IsFileBusy(data("held.doc")));
    ::close(exclusive);
    EXPECT_FALSE(kestBulkLoad::IsFileBusy(data("held.doc"), true));
}

TEST_F(BulkLoadRunFaultTest, TheRunSaysWhichFilesItWillChangeAndStampsOleDocuments)
{
    ASSERT_TRUE(PropertySetBytes::WriteDocument(data("sheet.doc"), PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    writeLoadCad(data("bracket.tvrprt"));
    writeLoadFile(data("notes.txt"), "n");
    ASSERT_TRUE(add(m_data));
    ASSERT_TRUE(run());
    ASSERT_EQ(load->m_checkedInNames.size(), 3) << reportText().toStdString();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].text, str(460).arg("P") + "\n\n" + str(9333).arg(2).arg("bracket.tvrprt\nsheet.doc"));

    // The OLE document carries its check-in date as a CAD document does.
    kestToolboxUtils toolbox(load->GetDocManagerApp(), nullptr);
    qint64 stamped = 0;
    EXPECT_TRUE(toolbox.ReadCheckInDate(data("sheet.doc"), stamped));
    EXPECT_GT(stamped, 0);
    EXPECT_TRUE(toolbox.ReadCheckInDate(data("bracket.tvrprt"), stamped));
}

TEST_F(BulkLoadRunFaultTest, TheAddLogSaysABinaryDrawingGoesInWithoutReferencesOrTitleBlock)
{
    writeLoadFile(data("plan.dwg"), QByteArray("AC1015") + QByteArray(128, '\0'));
    ASSERT_TRUE(log.Create());
    ASSERT_TRUE(add(data("plan.dwg")));
    auto* list = log.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList);
    ASSERT_NE(list, nullptr);
    QStringList lines;
    for (int i = 0; i < list->GetCount(); ++i)
        lines.append(list->GetText(i));
    EXPECT_TRUE(lines.contains(str(9335).arg(data("plan.dwg")))) << lines.join('\n').toStdString();
}

TEST_F(BulkLoadRunFaultTest, AServerSilentPastTheExchangeDeadlineIsAskedAboutWhileItsTimeGoesOn)
{
    writeThree();
    const int deadline = Socket::ExchangeTimeout();
    // The run's window, on a clock that moves a second each time the run
    // looks after its window while a request waits.
    qint64 clock = m_now;
    kestBulkLoadProgressDialog progress;
    progress.SetClock([&] { return clock; });
    ASSERT_TRUE(progress.Create());
    load->progress = &progress;
    bool silent = false;
    load->m_beforeStep = [&] {
        if (load->m_checkedInNames.size() == 1 && !silent) {
            silent = true;
            // Short only from here on, for the exchanges the silent vault
            // holds: the ones before it answer however busy the machine.
            Socket::SetExchangeTimeout(300);
            m_server.SetFault(TestVaultServer::Port::Request, TestVaultFault::stall());
        }
    };
    const auto elapsed = [&] {
        return progress.GetDlgItemAs<QLabel>(kestBulkLoadProgressDialog::kElapsedText)->text();
    };
    QString elapsedAtSilence;
    load->m_duringTransfer = [&] {
        if (!silent)
            return;
        if (elapsedAtSilence.isEmpty())
            elapsedAtSilence = elapsed();
        ++clock;
    };
    QString elapsedAtQuestion;
    onLost = [&](const MessageBoxRequest&) {
        elapsedAtQuestion = elapsed();
        return IDCANCEL;
    };
    QElapsedTimer ran;
    ran.start();
    ASSERT_TRUE(run());
    const qint64 ranSeconds = (ran.elapsed() + 999) / 1000;
    Socket::SetExchangeTimeout(deadline);
    ASSERT_EQ(lostQuestions, 1) << "the vault's silence is asked about once its deadline passed";
    ASSERT_FALSE(asked.isEmpty());
    // Silent, not lost: the question says what happened, and for how long
    // the vault was waited for (the short deadline, or longer on a machine
    // that kept the run from looking at once).
    const int waited =
        silentSeconds(asked.last().text, str(9543).arg(app.m_connection.GetHost(), "b.txt", kSeconds, "2"));
    EXPECT_GE(waited, 1) << asked.last().text.toStdString();
    EXPECT_LE(waited, ranSeconds);
    const QString seconds = QString::number(waited);
    EXPECT_EQ(asked.last().buttonTexts, (QStringList{QString(), str(9339)}));
    EXPECT_EQ(elapsedAtSilence, DurationText(str(435), 0));
    EXPECT_NE(elapsedAtQuestion, elapsedAtSilence) << "the elapsed time went on during the wait";
    EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"});
    EXPECT_EQ(load->m_failedNames, QStringList{"b.txt"});
    const QString account = str(9546).arg("b.txt", seconds, "1");
    EXPECT_EQ(load->finishedSummary, summaryOf(1, 1, 1) + "\n" + account);
    const QString report = reportText();
    for (const QString& line : {str(432) + str(9544).arg("b.txt", seconds), str(9545).arg("b.txt", seconds)}) {
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.toStdString();
    }
}

TEST_F(BulkLoadRunFaultTest, ACheckInWhoseAnswerWasLostIsLookedForInTheVaultBeforeItGoesAgain)
{
    struct Case
    {
        const char* name;
        int answer;
        // The vault is gone when Stop is chosen: it cannot be asked.
        bool vaultGone;
        bool checkedIn;
    } const cases[] = {
        {"retry finds it in the vault", IDRETRY, false, true},
        {"stop finds it in the vault", IDCANCEL, false, true},
        {"stop cannot ask the vault", IDCANCEL, true, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name).replace(' ', '-') + QStringLiteral(".doc");
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        ASSERT_TRUE(PropertySetBytes::WriteDocument(data(name), PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
        const QByteArray original = loadedBytes(data(name));
        ASSERT_TRUE(add(data(name))) << c.name;
        // The vault takes the document; its answer never comes.
        m_server.State().InjectError(TestVaultCheckInRequests::kCheckIn, TestVaultCheckInRequests::kTakeAndLoseAnswer,
                                     1);
        QByteArray whenAsked;
        lostQuestions = 0;
        onLost = [&](const MessageBoxRequest&) {
            whenAsked = loadedBytes(data(name));
            if (c.vaultGone)
                m_server.Stop();
            return c.answer;
        };
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(name + ".report.txt"));
        asked.clear();
        ASSERT_TRUE(run()) << c.name;
        EXPECT_EQ(lostQuestions, 1) << c.name;
        // Until the outcome is known the file holds what the vault was sent.
        EXPECT_NE(whenAsked, original) << c.name;
        EXPECT_NE(loadedBytes(data(name)), original) << c.name;
        ASSERT_EQ(vaultDocument(name).Revisions.size(), 1) << c.name << ": sent once";
        const QString report = reportText();
        const QString beside = kestOriginalFile::PlainKeptName(data(name), 1);
        // Sent, and its answer lost: never "could not be sent".
        EXPECT_FALSE(report.contains(str(421).arg(name))) << report.toStdString();
        if (c.checkedIn) {
            // One true thing: it is in the vault, and nothing says otherwise.
            EXPECT_EQ(load->m_checkedInNames, QStringList{name}) << c.name;
            EXPECT_TRUE(load->m_failedNames.isEmpty()) << c.name;
            EXPECT_TRUE(load->m_unconfirmedNames.isEmpty()) << c.name;
            EXPECT_TRUE(report.contains(str(433) + str(9525).arg(name, "A"))) << report.toStdString();
            EXPECT_TRUE(report.contains(str(415).arg(name))) << report.toStdString();
            EXPECT_FALSE(report.contains(str(416).arg(name))) << report.toStdString();
            EXPECT_FALSE(report.contains(QStringLiteral("may hold it"))) << report.toStdString();
            EXPECT_FALSE(QFile::exists(beside)) << c.name;
        } else {
            EXPECT_EQ(load->m_unconfirmedNames, QStringList{name}) << c.name;
            EXPECT_TRUE(load->m_failedNames.isEmpty()) << c.name;
            EXPECT_EQ(loadedBytes(beside), original) << c.name;
            const QString line = str(9523).arg(name, data(name), beside);
            EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
            EXPECT_TRUE(report.contains(str(9551).arg(name))) << report.toStdString();
            EXPECT_FALSE(report.contains(str(416).arg(name))) << report.toStdString();
            EXPECT_TRUE(askedTexts().contains(str(9331).arg(line))) << askedTexts().join("\n|").toStdString();
        }
        const QStringList hidden =
            QDir(m_data).entryList({QStringLiteral(".*original*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(hidden.isEmpty()) << hidden.join(',').toStdString();
        m_server.State().ClearInjectedErrors();
    }
}

// Stop Now, pressed after Cancel, gives up the document in hand at once; what
// the document then counts as follows from how far its check-in went, on a
// vault that is only slow as on one that answers at once. A check-in request
// that never left cannot be held: the file is put back. Once it left, the
// vault is asked, even after it was quiet for seconds; its "not held" is
// believed only once it has ended the request's connection, since until then
// it may still read the request and carry it out. The vault holds the answer
// of the upload, or of the check-in it has already carried out, or the
// check-in request itself unread, until the user has pressed.
TEST_F(BulkLoadRunFaultTest, StopNowGivesUpTheDocumentInHandAndAsksTheVaultWhetherItTookIt)
{
    enum Outcome
    {
        NotTaken,
        Taken,
        CannotAsk,
        // Sent whole, not read yet: the vault reads it once the user has pressed.
        TakenLater
    };
    struct Case
    {
        const char* name;
        bool ole;
        Outcome outcome;
        // The vault has been silent long enough for the window to say so.
        bool quiet;
    } const cases[] = {
        {"plain before the vault took it", false, NotTaken, false},
        {"ole before the vault took it", true, NotTaken, false},
        {"ole after the vault took it", true, Taken, false},
        {"plain before a quiet vault took it", false, NotTaken, true},
        {"ole before a quiet vault took it", true, NotTaken, true},
        {"plain after a quiet vault took it", false, Taken, true},
        {"ole after a quiet vault took it", true, Taken, true},
        {"plain before the vault read it", false, TakenLater, false},
        {"ole before the vault read it", true, TakenLater, false},
        // Last: the vault is gone after it.
        {"ole and the vault gone", true, CannotAsk, false},
    };
    for (const Case& c : cases) {
        const QString inHand = addCaseFolder(QString::fromLatin1(c.name), c.ole, {"b.txt"});
        const QString inHandName = QFileInfo(inHand).fileName();
        const QByteArray before = loadedBytes(inHand);
        kestBulkLoadProgressDialog progress;
        openProgress(progress);
        const auto upload = std::make_shared<TestVaultGate>();
        const auto checkIn = std::make_shared<TestVaultGate>();
        TestVaultFault holdUpload = TestVaultFault::hold(upload);
        holdUpload.connections = 1;
        m_server.SetFault(TestVaultServer::Port::Data, holdUpload);
        m_server.ClearConnections();
        const auto press = [&] {
            auto* button = progress.GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
        };
        const auto notice = [&] {
            return progress.GetDlgItemAs<QLabel>(kestBulkLoadProgressDialog::kNoticeText)->text();
        };
        // Whether a check-in request reached the vault and its connection has ended.
        const auto checkInArrived = [&] {
            const QList<TestVaultRecord> requests = m_server.Connections(TestVaultServer::Port::Request);
            return std::any_of(requests.cbegin(), requests.cend(), [](const TestVaultRecord& r) {
                return r.Header.Request == TestVaultCheckInRequests::kCheckIn;
            });
        };
        bool pressed = false;
        QByteArray whenPressed;
        load->m_duringTransfer = [&] {
            if (pressed)
                return;
            if (c.outcome != NotTaken && upload->Holding()) {
                // The next request is the check-in: the vault carries it out
                // and holds its answer, or holds it unread.
                TestVaultFault holdCheckIn = c.outcome == TakenLater ? TestVaultFault::holdUnread(checkIn, 1)
                                                                     : TestVaultFault::hold(checkIn, 1);
                holdCheckIn.connections = 1;
                m_server.SetFault(TestVaultServer::Port::Request, holdCheckIn);
                upload->Open();
                return;
            }
            if (!(c.outcome == NotTaken ? upload : checkIn)->Holding())
                return;
            // A second passes each time the run looks after its window, until
            // the window says the vault has been silent.
            if (c.quiet && notice() != str(9542).arg(3)) {
                ++m_now;
                return;
            }
            pressed = true;
            whenPressed = loadedBytes(inHand);
            press();
            if (c.outcome == CannotAsk)
                m_server.Stop();
        };
        asked.clear();
        lostQuestions = 0;
        ASSERT_TRUE(run()) << c.name;
        load->progress = nullptr;
        load->m_duringTransfer = nullptr;
        upload->Open();

        ASSERT_TRUE(pressed) << c.name;
        EXPECT_EQ(lostQuestions, 0) << c.name << ": the user has said what to do";
        EXPECT_FALSE(progress.isVisible()) << c.name;
        const QString report = reportText();
        EXPECT_TRUE(report.contains(str(433) + str(9547).arg(inHandName))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Bulk checkin canceled."))) << c.name;
        EXPECT_FALSE(report.contains(str(421).arg(inHandName))) << report.toStdString();
        EXPECT_TRUE(vaultDocument("b.txt").Name.isEmpty()) << c.name;
        const QString beside = kestOriginalFile::PlainKeptName(inHand, 1);
        switch (c.outcome) {
        case NotTaken:
            EXPECT_TRUE(load->m_checkedInNames.isEmpty()) << c.name;
            EXPECT_EQ(load->m_failedNames, QStringList{inHandName}) << c.name;
            EXPECT_TRUE(load->m_unconfirmedNames.isEmpty()) << c.name;
            EXPECT_TRUE(report.contains(str(433) + str(9549).arg(inHandName))) << report.toStdString();
            EXPECT_TRUE(report.contains(str(416).arg(inHandName))) << report.toStdString();
            EXPECT_FALSE(report.contains(QStringLiteral("may hold it"))) << report.toStdString();
            EXPECT_TRUE(vaultDocument(inHandName).Name.isEmpty()) << c.name;
            EXPECT_EQ(loadedBytes(inHand), before) << c.name << ": the original is back";
            EXPECT_FALSE(QFile::exists(beside)) << c.name;
            EXPECT_FALSE(checkInArrived()) << c.name << ": no check-in request left";
            break;
        case Taken:
            EXPECT_EQ(load->m_checkedInNames, QStringList{inHandName}) << c.name;
            EXPECT_TRUE(load->m_failedNames.isEmpty()) << c.name;
            EXPECT_TRUE(report.contains(str(433) + str(9548).arg(inHandName, "A"))) << report.toStdString();
            EXPECT_FALSE(report.contains(QStringLiteral("may hold it"))) << report.toStdString();
            EXPECT_EQ(vaultDocument(inHandName).Revisions.size(), 1) << c.name;
            EXPECT_EQ(loadedBytes(inHand), whenPressed) << c.name << ": the file is what the vault holds";
            EXPECT_FALSE(QFile::exists(beside)) << c.name;
            break;
        case CannotAsk: {
            EXPECT_EQ(load->m_unconfirmedNames, QStringList{inHandName}) << c.name;
            const QString line = str(9550).arg(inHandName, inHand, beside);
            EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
            EXPECT_TRUE(report.contains(str(9551).arg(inHandName))) << report.toStdString();
            EXPECT_EQ(loadedBytes(inHand), whenPressed) << c.name;
            EXPECT_EQ(loadedBytes(beside), before) << c.name;
            EXPECT_TRUE(askedTexts().contains(str(9331).arg(line))) << askedTexts().join("\n|").toStdString();
            break;
        }
        case TakenLater: {
            // The vault did not hold it when asked, but still could take it.
            EXPECT_EQ(load->m_unconfirmedNames, QStringList{inHandName}) << c.name;
            EXPECT_TRUE(load->m_failedNames.isEmpty()) << c.name;
            const QString line =
                c.ole ? str(9701).arg(inHandName, inHand, beside) : str(9700).arg(inHandName);
            EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
            EXPECT_TRUE(report.contains(str(9551).arg(inHandName))) << report.toStdString();
            EXPECT_FALSE(report.contains(str(9549).arg(inHandName))) << report.toStdString();
            EXPECT_EQ(loadedBytes(inHand), whenPressed) << c.name << ": the file is what was sent";
            EXPECT_EQ(loadedBytes(beside), c.ole ? before : QByteArray("<missing>")) << c.name;
            EXPECT_EQ(askedTexts().contains(str(9331).arg(line)), c.ole) << askedTexts().join("\n|").toStdString();
            // The vault reads the request now, and carries it out.
            checkIn->Open();
            EXPECT_TRUE(QTest::qWaitFor(checkInArrived, 60000)) << c.name;
            EXPECT_EQ(vaultDocument(inHandName).Revisions.size(), 1) << c.name << ": as the report feared";
            break;
        }
        }
        checkIn->Open();
        m_server.ClearFaults();
    }
}

// A vault that stops answering is said to be silent in the progress window
// within seconds, its count going on; Stop Now on it then gives the document
// up. Its upload was not answered, so no check-in request went: the vault is
// asked nothing more, and the document is not checked in.
TEST_F(BulkLoadRunFaultTest, ASilentVaultIsSaidWithinSecondsAndStopNowAsksItNothingMore)
{
    // Only the user ends this silence: the exchange's deadline is the usual one.
    const int deadline = Socket::ExchangeTimeout();
    Socket::SetExchangeTimeout(300000);
    const auto restore = qScopeGuard([deadline] { Socket::SetExchangeTimeout(deadline); });
    writeThree();
    kestBulkLoadProgressDialog progress;
    openProgress(progress);
    // The vault goes silent on the upload of the second document: it holds
    // its answer for as long as the test does not let it go.
    const auto gate = std::make_shared<TestVaultGate>();
    bool silent = false;
    load->m_beforeStep = [&] {
        if (load->m_checkedInNames.size() == 1 && !silent) {
            silent = true;
            m_server.SetFault(TestVaultServer::Port::Data, TestVaultFault::hold(gate));
        }
    };
    const auto notice = [&] {
        return progress.GetDlgItemAs<QLabel>(kestBulkLoadProgressDialog::kNoticeText)->text();
    };
    // A second passes each time the run looks after its window during a wait.
    QStringList said;
    int requestsAtStop = -1;
    load->m_duringTransfer = [&] {
        if (!gate->Holding() || requestsAtStop >= 0)
            return;
        ++m_now;
        if (said.isEmpty() || said.last() != notice())
            said.append(notice());
        if (notice() == str(9542).arg(5)) {
            auto* button = progress.GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton);
            QTest::mouseClick(button, Qt::LeftButton);
            QTest::mouseClick(button, Qt::LeftButton);
            requestsAtStop = m_server.Accepted(TestVaultServer::Port::Request);
        }
    };
    ASSERT_TRUE(run());
    gate->Open();
    EXPECT_EQ(said, (QStringList{QString(), str(9542).arg(3), str(9542).arg(4), str(9542).arg(5)}));
    EXPECT_EQ(lostQuestions, 0);
    EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Request), requestsAtStop) << "nothing more was asked";
    EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"});
    EXPECT_EQ(load->m_failedNames, QStringList{"b.txt"});
    EXPECT_TRUE(load->m_unconfirmedNames.isEmpty());
    const QString report = reportText();
    for (const QString& line : {str(433) + str(9547).arg("b.txt"), str(433) + str(9549).arg("b.txt"),
                                str(416).arg("b.txt")}) {
        EXPECT_TRUE(report.contains(line)) << line.toStdString() << "\n" << report.toStdString();
    }
}

TEST_F(BulkLoadRunFaultTest, AFileChangedDuringItsUploadIsSaidAndTheRunGoesOn)
{
    const struct Case
    {
        const char* name;
        std::function<void(const QString&)> change;
    } cases[] = {
        {"shortened", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 1000)); }},
        {"written into", [](const QString& path) { writeLoadFile(path, QByteArray(300000, 'y')); }},
        // Same size, and its modification time put back as it was: only the
        // status change time tells.
        {"rewritten in place with its times put back",
         [](const QString& path) {
             struct stat was;
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &was), 0);
             const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(fd, 0);
             const QByteArray other(300000, 'z');
             EXPECT_EQ(::pwrite(fd, other.constData(), size_t(other.size()), 0), ssize_t(other.size()));
             const timespec times[2] = {was.st_atim, was.st_mtim};
             EXPECT_EQ(::futimens(fd, times), 0);
             ::close(fd);
             struct stat now;
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
             EXPECT_EQ(now.st_size, was.st_size);
             EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
             EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
         }},
    };
    for (const Case& c : cases) {
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        // Documents the vault does not have yet, in a folder of the case's own.
        const QString folder = data(QString::fromLatin1(c.name).replace(' ', '-'));
        const QString big = folder + QStringLiteral("/big.txt");
        m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
        writeLoadFile(folder + QStringLiteral("/a.txt"), "a");
        writeLoadFile(big, QByteArray(300000, 'x'));
        writeLoadFile(folder + QStringLiteral("/c.txt"), "c");
        ASSERT_TRUE(add(folder)) << c.name;
        bool changed = false;
        load->m_duringTransfer = [&] {
            if (!changed && openHere(big)) {
                changed = true;
                c.change(big);
            }
        };
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(QString::fromLatin1(c.name) + ".report.txt"));
        lostQuestions = 0;
        ASSERT_TRUE(run()) << c.name;
        EXPECT_TRUE(changed) << c.name;
        EXPECT_EQ(lostQuestions, 0) << c.name << ": the vault was not lost";
        EXPECT_EQ(load->m_checkedInNames, (QStringList{"a.txt", "c.txt"})) << c.name;
        EXPECT_EQ(load->m_failedNames, QStringList{"big.txt"}) << c.name;
        EXPECT_TRUE(reportText().contains(str(432) + str(9526).arg(big))) << reportText().toStdString();
        EXPECT_TRUE(vaultDocument("big.txt").Name.isEmpty()) << c.name;
    }
}

TEST_F(BulkLoadRunFaultTest, ALockTakenDuringTheUploadKeepsARefusedCheckInFromPuttingTheOriginalBack)
{
    ASSERT_TRUE(PropertySetBytes::WriteDocument(data("held.doc"), PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    const QByteArray original = loadedBytes(data("held.doc"));
    ASSERT_TRUE(add(data("held.doc")));
    // The vault refuses the check-in after the upload, whose answer it holds
    // back until the other program has taken its lock.
    m_server.State().InjectError(61, 300);
    const auto gate = std::make_shared<TestVaultGate>();
    TestVaultFault held = TestVaultFault::hold(gate);
    held.connections = 1;
    m_server.SetFault(TestVaultServer::Port::Data, held);
    std::unique_ptr<LockingProcess> other;
    load->m_duringTransfer = [&] {
        if (!other && gate->Holding()) {
            other = std::make_unique<LockingProcess>(data("held.doc"), false);
            gate->Open();
        }
    };
    ASSERT_TRUE(run());
    ASSERT_TRUE(other && other->Locked());
    EXPECT_EQ(load->m_failedNames, QStringList{"held.doc"});
    EXPECT_NE(loadedBytes(data("held.doc")), original) << "nothing is written under the lock";
    const QString beside = kestOriginalFile::PlainKeptName(data("held.doc"), 1);
    EXPECT_EQ(loadedBytes(beside), original);
    const QString line = str(9522).arg(data("held.doc"), beside);
    EXPECT_TRUE(reportText().contains(str(432) + line)) << reportText().toStdString();
    EXPECT_TRUE(askedTexts().contains(str(9331).arg(line))) << askedTexts().join("\n|").toStdString();
}

// After Stop Now the run still asks the vault what became of the document it
// gave up: the progress window stays up until the account stands and says
// what it waits for. The vault's answer settles the document; the window's
// button gives the question up there and then, and the account says the
// vault was not asked. So too after a check-in whose answer was lost and a
// Stop at the question: the window's Cancel gives the question up. Only the
// vault or the user ends the wait here: the run's clock stands still, so the
// vault never counts as silent.
TEST_F(BulkLoadRunFaultTest, AfterStopNowTheWindowStaysUntilTheAccountStandsAndCanGiveUpTheVaultsAnswer)
{
    const struct
    {
        const char* name;
        // Stopped at the question of a lost answer rather than by Stop Now.
        bool atQuestion;
        bool giveUp;
    } cases[] = {{"answered", false, false}, {"given up", false, true}, {"stopped at the question", true, true}};
    for (const auto& c : cases) {
        addCaseFolder(QStringLiteral("stays ") + QString::fromLatin1(c.name), false, {"b.txt"});
        kestBulkLoadProgressDialog progress;
        openProgress(progress);
        // Asked for afresh each time: a window that closed has neither.
        const auto button = [&] {
            return progress.GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton);
        };
        const auto notice = [&] {
            const auto* label = progress.GetDlgItemAs<QLabel>(kestBulkLoadProgressDialog::kNoticeText);
            return label ? label->text() : QString();
        };
        const QString cancelText = button()->text();
        // The vault carries the check-in of a.txt out and holds its answer,
        // or loses it; asked after that what it took, it holds that answer.
        const auto upload = std::make_shared<TestVaultGate>();
        const auto checkIn = std::make_shared<TestVaultGate>();
        const auto question = std::make_shared<TestVaultGate>();
        const auto holdQuestion = [&] {
            TestVaultFault hold = TestVaultFault::hold(question, 1);
            hold.connections = 1;
            m_server.SetFault(TestVaultServer::Port::Request, hold);
        };
        bool stopped = false;
        if (c.atQuestion) {
            m_server.State().InjectError(TestVaultCheckInRequests::kCheckIn,
                                         TestVaultCheckInRequests::kTakeAndLoseAnswer, 1);
        } else {
            TestVaultFault holdUpload = TestVaultFault::hold(upload);
            holdUpload.connections = 1;
            m_server.SetFault(TestVaultServer::Port::Data, holdUpload);
        }
        onLost = [&](const MessageBoxRequest&) {
            stopped = true;
            holdQuestion();
            return IDCANCEL;
        };
        bool answeredOrGivenUp = false;
        int pollsAfterGivingUp = 0;
        bool visibleWhileAsked = false;
        QString noticeWhileAsked;
        QString buttonWhileAsked;
        load->m_duringTransfer = [&] {
            if (upload->Holding() && !checkIn->Holding() && !stopped) {
                TestVaultFault holdCheckIn = TestVaultFault::hold(checkIn, 1);
                holdCheckIn.connections = 1;
                m_server.SetFault(TestVaultServer::Port::Request, holdCheckIn);
                upload->Open();
                return;
            }
            if (!stopped && checkIn->Holding()) {
                stopped = true;
                holdQuestion();
                QTest::mouseClick(button(), Qt::LeftButton);
                if (button())
                    QTest::mouseClick(button(), Qt::LeftButton);
                return;
            }
            if (answeredOrGivenUp) {
                // The wait goes on after the user gave it up: ended here,
                // and counted, rather than left to hang the test.
                ++pollsAfterGivingUp;
                question->Open();
                return;
            }
            if (!question->Holding())
                return;
            answeredOrGivenUp = true;
            visibleWhileAsked = progress.isVisible();
            noticeWhileAsked = notice();
            buttonWhileAsked = button() && button()->isEnabled() ? button()->text() : QString();
            if (!c.atQuestion)
                SaveScreenshot(&progress, QStringLiteral("BulkLoadProgressAsksAfterStopNow"));
            if (c.giveUp && button()) {
                QTest::mouseClick(button(), Qt::LeftButton);
                if (!c.atQuestion) {
                    EXPECT_FALSE(button()->isEnabled()) << c.name << ": nothing more to give up";
                    EXPECT_EQ(notice(), str(9884)) << c.name;
                }
            } else {
                question->Open();
                answeredOrGivenUp = false;
            }
        };
        lostQuestions = 0;
        ASSERT_TRUE(run()) << c.name;
        load->m_duringTransfer = nullptr;
        load->progress = nullptr;
        onLost = nullptr;
        question->Open();
        checkIn->Open();
        upload->Open();
        m_server.ClearFaults();
        m_server.State().ClearInjectedErrors();

        ASSERT_TRUE(stopped) << c.name;
        EXPECT_EQ(lostQuestions, c.atQuestion ? 1 : 0) << c.name;
        EXPECT_TRUE(visibleWhileAsked) << c.name;
        const QString asking = str(9883).arg("a.txt", c.atQuestion ? QString(cancelText).remove('&') : str(9881));
        EXPECT_EQ(noticeWhileAsked, c.atQuestion ? asking : str(9882).arg("a.txt") + "\n" + asking) << c.name;
        EXPECT_EQ(buttonWhileAsked, c.atQuestion ? cancelText : str(9881)) << c.name;
        EXPECT_EQ(pollsAfterGivingUp, 0) << c.name;
        EXPECT_FALSE(progress.isVisible()) << c.name << ": closed with the run";
        const QString report = reportText();
        EXPECT_EQ(report.contains(str(433) + str(9547).arg("a.txt")), !c.atQuestion) << report.toStdString();
        if (c.giveUp) {
            EXPECT_EQ(load->m_unconfirmedNames, QStringList{"a.txt"}) << c.name;
            const QString line = str(c.atQuestion ? 9524 : 9340).arg("a.txt");
            EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
        } else {
            EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"}) << c.name;
            EXPECT_TRUE(report.contains(str(433) + str(9548).arg("a.txt", "A"))) << report.toStdString();
        }
    }
}

TEST_F(BulkLoadRunFaultTest, ALinkPointedAtAnotherFileWhileTheRunWritesItIsNeitherWrittenNorCheckedIn)
{
    // The user listed a link; before one of the run's writes it is pointed
    // at another document. Neither document is left changed, and the run
    // says why it did not check the link in.
    const QString real = QDir(m_dir.filePath("real")).absolutePath();
    const QString a = real + "/a.doc";
    const QString b = real + "/b.doc";
    const QString link = data("linked.doc");
    const auto pointLink = [&link](const QString& target) {
        QFile::remove(link);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    };
    // Which of the run's writes the link is pointed elsewhere before: the
    // vault's values, or the check-in date after the values went in.
    for (const int atWrite : {1, 2}) {
        const std::string label = "before write " + std::to_string(atWrite);
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        ASSERT_NO_FATAL_FAILURE(writeTwoLoadDocuments(real, a, b));
        const QByteArray aBefore = loadedBytes(a);
        const QByteArray bBefore = loadedBytes(b);
        pointLink(a);
        ASSERT_TRUE(add(link)) << label;
        int writes = 0;
        load->m_beforeWrite = [&](const QString& path) {
            EXPECT_EQ(path, link) << label;
            if (++writes == atWrite)
                pointLink(b);
        };
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(QString::fromStdString(label) + ".report.txt"));
        ASSERT_TRUE(run()) << label;
        EXPECT_EQ(writes, atWrite) << label;
        EXPECT_TRUE(load->m_checkedInNames.isEmpty()) << label;
        EXPECT_EQ(load->m_failedNames, QStringList{"linked.doc"}) << label;
        EXPECT_EQ(loadedBytes(a), aBefore) << label;
        EXPECT_EQ(loadedBytes(b), bBefore) << label;
        // Said written only once the vault's values went into a, though
        // its original is back by now.
        const QString line = str(atWrite == 1 ? 9850 : 9854).arg(link);
        EXPECT_TRUE(reportText().contains(str(432) + line)) << reportText().toStdString();
        // No original left anywhere: none was needed.
        const QStringList files = QDir(real).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(files, (QStringList{"a.doc", "b.doc"})) << label;
        EXPECT_TRUE(vaultDocument("linked.doc").Name.isEmpty()) << label;
        load->m_beforeWrite = {};
    }
}
