// The windows around a bulk check-in run: the progress window's counts, texts
// and bar as the run announces its documents, its Cancel, and the finished
// window's summary and report opening.

#include "app/AppFixture.h"
#include "app/RecordingLauncher.h"
#include "app/Screenshot.h"
#include "operations/kestBulkLoadProgressDialog.h"
#include "platform/ShellLook.h"
#include "platform/ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <system_error>

namespace {

class RecordingRun : public kestBulkLoadRunOwner
{
public:
    void CancelRun() override { ++cancels; }
    void StopRunNow() override { ++stops; }
    int cancels = 0;
    int stops = 0;
};

// Fails to open the first n addresses, then opens.
class PickyLauncher : public RecordingLauncher
{
public:
    bool OpenUrl(const QUrl& url) override
    {
        opened.append(url);
        return opened.size() > refusals;
    }
    int refusals = 0;
};

} // namespace

class BulkLoadProgressDialogTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        m_start = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)).toSecsSinceEpoch();
        m_now = m_start;
        dialog.SetClock([this] { return m_now; });
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(SW_SHOW);
    }
    QString label(int id) const
    {
        auto* text = dialog.GetDlgItemAs<QLabel>(id);
        return text ? text->text() : QStringLiteral("<none>");
    }
    static QString str(unsigned int id) { return CKestServerAdminApp::LoadString(id); }
    // A report as a run writes it: with its byte order mark and CR LF lines.
    QString writeReport()
    {
        const QString report = m_dir.filePath(QStringLiteral("BulkCheckIn_2026.03.04_09.05.07.txt"));
        QFile file(report);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" "Bulk Check-In Report\r\nP\xC3\xA9\r\n");
        return report;
    }
    // Our own window: read-only, with the file's path, the text without its mark and CR.
    static void expectReportWindow(QDialog* window, const QString& report)
    {
        auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("ReportText"));
        auto* path = window->findChild<QLineEdit*>(QStringLiteral("ReportPath"));
        ASSERT_TRUE(text && path);
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Bulk Check-In Report\nP\u00e9\n"));
        EXPECT_EQ(path->text(), QDir::toNativeSeparators(report));
        EXPECT_TRUE(window->isVisible());
    }
    QProgressBar* bar() const
    {
        return dialog.GetDlgItemAs<QProgressBar>(kestBulkLoadProgressDialog::kProgressBar);
    }

    qint64 m_start = 0;
    qint64 m_now = 0;
    RecordingRun run;
    kestBulkLoadProgressDialog dialog;
};

TEST_F(BulkLoadProgressDialogTest, ARunOfThreeCountsOneDocumentBehind)
{
    using D = kestBulkLoadProgressDialog;
    dialog.StartRun(&run, QStringLiteral("Main\\Sub"), QStringLiteral("/reports/BulkCheckIn.txt"), 3,
                    QStringLiteral("a.tvrprt"));
    EXPECT_EQ(label(D::kDocumentText), QStringLiteral("Checking in a.tvrprt (1 of 3)"));
    EXPECT_EQ(label(D::kProjectText), QStringLiteral("Sub"));
    EXPECT_EQ(label(D::kTotalText), QStringLiteral("Documents to check in: 3"));
    EXPECT_EQ(label(D::kStartTimeText), QStringLiteral("Started at 09:05:07"));
    EXPECT_EQ(label(D::kRemainingText), QStringLiteral("3"));
    EXPECT_EQ(label(D::kTitleText), CKestServerAdminApp::LoadString(438));

    struct Step
    {
        bool succeeded;
        const char* name;
        const char* project;
        const char* document;
        const char* checkedIn;
        const char* failed;
        const char* remaining;
        const char* projectShown;
        int position;
    } const steps[] = {
        {true, "b.tvrasm", "Top", "Checking in b.tvrasm (2 of 3)", "1", "0", "2", "Top", 1},
        // A name holding a placeholder of the text stays as it is.
        {false, "c %2.tvrdrw", "Main\\Sub\\Deep", "Checking in c %2.tvrdrw (3 of 3)", "1", "1", "1", "Deep", 2},
    };
    for (const Step& s : steps) {
        m_now += 3600 + 61;
        if (s.succeeded)
            dialog.DocumentSucceeded(s.name, s.project);
        else
            dialog.DocumentFailed(s.name, s.project);
        EXPECT_EQ(label(D::kDocumentText), QString::fromLatin1(s.document));
        EXPECT_EQ(label(D::kCheckedInText), QString::fromLatin1(s.checkedIn));
        EXPECT_EQ(label(D::kFailedText), QString::fromLatin1(s.failed));
        EXPECT_EQ(label(D::kRemainingText), QString::fromLatin1(s.remaining));
        EXPECT_EQ(label(D::kProjectText), QString::fromLatin1(s.projectShown));
        EXPECT_EQ(bar()->value(), s.position);
    }
    EXPECT_EQ(label(D::kElapsedText), QStringLiteral("Time elapsed: 02:02:02"));
    SaveScreenshot(&dialog, QStringLiteral("BulkLoadProgressDialog"));

    // A last announcement with nothing left finishes the window.
    dialog.DocumentSucceeded(QStringLiteral("d.txt"), QStringLiteral("Top"));
    EXPECT_EQ(label(D::kRemainingText), QStringLiteral("0"));
    EXPECT_EQ(label(D::kDocumentText), QString());
    EXPECT_EQ(label(D::kTitleText), CKestServerAdminApp::LoadString(420));
    EXPECT_EQ(bar()->value(), 3);
    dialog.DocumentFailed(QStringLiteral("e.txt"), QStringLiteral("Top"));
    EXPECT_EQ(label(D::kRemainingText), QStringLiteral("0"));
}

// The document in hand may take as long as the vault takes to answer: the
// first Cancel says at once that the run stops after it, and the button then
// stops the run there and then. The window stays until the run closes it,
// with its account: while the run asks the vault what became of the
// document given up, it says so, and its button gives that question up.
TEST_F(BulkLoadProgressDialogTest, TheFirstCancelSaysTheRunStopsAfterTheDocumentInHandAndTheSecondStopsItNow)
{
    using D = kestBulkLoadProgressDialog;
    dialog.StartRun(&run, QStringLiteral("P"), QStringLiteral("/r.txt"), 5, QStringLiteral("a.tvrprt"));
    auto* button = dialog.GetDlgItemAs<QAbstractButton>(D::kCancelButton);
    EXPECT_EQ(label(D::kNoticeText), QString());
    // A vault that has gone silent is said to be so, as it goes.
    dialog.ShowSilence(4);
    EXPECT_EQ(label(D::kNoticeText), str(9542).arg(4));
    dialog.ShowSilence(5);
    EXPECT_EQ(label(D::kNoticeText), str(9542).arg(5));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(run.cancels, 1);
    EXPECT_EQ(run.stops, 0);
    EXPECT_TRUE(dialog.isVisible()) << "the window stays while the document in hand finishes";
    EXPECT_TRUE(dialog.IsStopping());
    EXPECT_EQ(button->text(), str(9540));
    EXPECT_EQ(label(D::kNoticeText), str(9541).arg("a.tvrprt") + "\n" + str(9542).arg(5));
    SaveScreenshot(&dialog, QStringLiteral("BulkLoadProgressStopsAfterDocument"));
    dialog.ShowSilence(0);
    EXPECT_EQ(label(D::kNoticeText), str(9541).arg("a.tvrprt")) << "the vault answers again";

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(run.cancels, 1);
    EXPECT_EQ(run.stops, 1);
    ASSERT_TRUE(dialog.isVisible()) << "the window stays until the run's account stands";
    EXPECT_TRUE(dialog.IsStoppedNow());
    EXPECT_EQ(button->text(), str(9881));
    EXPECT_EQ(label(D::kNoticeText), str(9882).arg("a.tvrprt"));
    dialog.ShowAsking(QStringLiteral("a.tvrprt"));
    EXPECT_EQ(label(D::kNoticeText), str(9882).arg("a.tvrprt") + "\n" + str(9883).arg("a.tvrprt", str(9881)));
    SaveScreenshot(&dialog, QStringLiteral("BulkLoadProgressStoppedNowAsking"));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(run.stops, 2) << "the question is given up";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(label(D::kNoticeText), str(9884));
    dialog.ShowAsking(QString());
    EXPECT_EQ(label(D::kNoticeText), str(9884));
}

// A run of more rows than a 16-bit bar holds still ends with a full bar.
TEST_F(BulkLoadProgressDialogTest, ALargeRunKeepsTheBarsEndWhole)
{
    dialog.StartRun(&run, QStringLiteral("P"), QStringLiteral("/r.txt"), 70000, QStringLiteral("a.tvrprt"));
    EXPECT_EQ(bar()->maximum(), 70000);
    dialog.DocumentSucceeded(QStringLiteral("b.tvrprt"), QStringLiteral("P"));
    EXPECT_EQ(bar()->value(), 1);
    dialog.FinishRun();
    EXPECT_EQ(bar()->value(), 70000);
}

TEST_F(BulkLoadProgressDialogTest, TheFinishedWindowGrowsToShowALongAccountWhole)
{
    // A run stopped deep in a folder tree: many lines and a long path.
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("The run was cancelled after /home/admin/Projects/pump unit-%1/drive shaft-%1.tvrprt; "
                                "325 documents were not attempted.")
                     .arg(i);
    kestBulkLoadFinishedDialog finished;
    finished.SetSummary(lines.join('\n'));
    ASSERT_TRUE(finished.Create());
    finished.ShowWindow(SW_SHOW);
    QApplication::processEvents();
    auto* summary = finished.GetDlgItemAs<QLabel>(kestBulkLoadFinishedDialog::kSummaryText);
    EXPECT_GE(summary->height(), summary->heightForWidth(summary->width()))
        << finished.width() << "x" << finished.height() << " label " << summary->width() << "x" << summary->height();
    auto* ok = finished.GetDlgItemAs<QWidget>(kestBulkLoadFinishedDialog::kCloseButton);
    EXPECT_GE(ok->y(), summary->geometry().bottom()) << "the buttons stay below the text";
    SaveScreenshot(&finished, QStringLiteral("BulkLoadFinishedLongAccount"));
}

TEST_F(BulkLoadProgressDialogTest, TheFinishedWindowShowsTheSummaryAndOpensTheReport)
{
    const QString report = writeReport();
    const QString gone = m_dir.filePath(QStringLiteral("gone.txt"));
    const QString noThread = CKestServerAdminApp::LoadString(9427).arg(
        report,
        QString::fromStdString(std::make_error_code(std::errc::resource_unavailable_try_again).message()));
    struct Case
    {
        const char* name;
        QString path;
        int refusals;
        QList<QUrl> opened;
        bool shownHere;
        // What the user is told; empty: nothing.
        QString warning;
        // The threads the look at the report may have; negative: as many as
        // the system gives.
        int threads = -1;
    } const cases[] = {
        {"opened", report, 0, {QUrl::fromLocalFile(report)}, false, QString()},
        {"no program: our own window", report, 1, {QUrl::fromLocalFile(report)}, true, QString()},
        {"missing report", gone, 0, {}, false, CKestServerAdminApp::LoadString(365).arg(gone)},
        {"no thread for the look", report, 0, {}, false, noThread, 0},
    };
    const auto restore = qScopeGuard([] { ShellLook::RefuseThreadsAfter(-1); });
    for (const Case& c : cases) {
        PickyLauncher launcher;
        launcher.refusals = c.refusals;
        asked.clear();
        ShellLook::RefuseThreadsAfter(c.threads);
        kestBulkLoadFinishedDialog finished;
        finished.SetSummary(QStringLiteral("3 documents checked in, 1 failed, 0 not processed."));
        finished.SetReportPath(c.path);
        ASSERT_TRUE(finished.Create());
        finished.ShowWindow(SW_SHOW);
        EXPECT_EQ(finished.GetDlgItemAs<QLabel>(kestBulkLoadFinishedDialog::kSummaryText)->text(),
                  QStringLiteral("3 documents checked in, 1 failed, 0 not processed."));
        if (c.refusals == 0 && c.opened.size() == 1)
            SaveScreenshot(&finished, QStringLiteral("BulkLoadFinishedDialog"));
        QTest::mouseClick(
            finished.GetDlgItemAs<QAbstractButton>(kestBulkLoadFinishedDialog::kOpenReportButton),
            Qt::LeftButton);
        ShellLook::RefuseThreadsAfter(-1);
        EXPECT_EQ(launcher.opened, c.opened) << c.name;
        ASSERT_EQ(asked.size(), c.warning.isEmpty() ? 0 : 1) << c.name;
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(asked[0].text, c.warning) << c.name;
        }
        QDialog* window = finished.ReportWindow();
        ASSERT_EQ(window != nullptr, c.shownHere) << c.name;
        if (window) {
            expectReportWindow(window, report);
            SaveScreenshot(window, QStringLiteral("BulkLoadReportWindow"));
        }
        // The window stays open after the report was opened.
        EXPECT_TRUE(finished.isVisible()) << c.name;
    }
}

// Enter on the finished window is its OK: the report opens only when its
// button is pressed.
TEST_F(BulkLoadProgressDialogTest, EnterOnTheFinishedWindowIsItsOk)
{
    const QString report = writeReport();
    RecordingLauncher launcher;
    kestBulkLoadFinishedDialog finished;
    finished.SetSummary(QStringLiteral("3 documents checked in, 1 failed, 0 not processed."));
    finished.SetReportPath(report);
    QString focused;
    bool stillOpen = false;
    QMetaObject::invokeMethod(
        &finished,
        [&] {
            if (!QTest::qWaitForWindowActive(&finished, 60000)) {
                ADD_FAILURE() << "the finished window was never active";
                finished.done(-1);
                return;
            }
            QWidget* focus = QApplication::focusWidget();
            focused = focus ? focus->objectName() : QString();
            SaveScreenshot(&finished, QStringLiteral("BulkLoadFinishedDialogDefaultButton"));
            QTest::keyClick(focus ? focus : static_cast<QWidget*>(&finished), Qt::Key_Return);
            // A window that took Enter for something else is closed here, so the test ends.
            stillOpen = finished.isVisible();
            if (stillOpen)
                finished.done(-1);
        },
        Qt::QueuedConnection);
    EXPECT_EQ(finished.DoModal(), IDOK);
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(focused, QString::number(kestBulkLoadFinishedDialog::kCloseButton));
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_TRUE(launcher.ran.isEmpty());
}

namespace {

// The desktop's opener as a script that ends only when told, with the exit
// code it is told: it answers as late as the test likes.
class ScriptedOpener
{
public:
    explicit ScriptedOpener(const QString& folder)
        : m_script(folder + QStringLiteral("/xdg-open")), m_fifo(folder + QStringLiteral("/xdg-open.answer"))
    {
        QFile::remove(m_fifo);
        m_made = ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) == 0;
        QFile file(m_script);
        m_made = m_made && file.open(QIODevice::WriteOnly) &&
                 file.write("#!/bin/sh\nread code < '" + QFile::encodeName(m_fifo) + "'\nexit \"$code\"\n") > 0;
        file.close();
        m_made = m_made && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool Made() const { return m_made; }
    QString Path() const { return m_script; }
    // Lets the opener end with the code; waits until it has read it.
    void End(int code) const
    {
        QFile answer(m_fifo);
        if (answer.open(QIODevice::WriteOnly))
            answer.write(QByteArray::number(code) + "\n");
    }

private:
    QString m_script;
    QString m_fifo;
    bool m_made = false;
};

} // namespace

// Under load the desktop's opener takes seconds to show the report or say
// that it failed: the window says at once that the report is being opened,
// the opener is followed to its end while the window goes on, and whenever
// its failure comes the user is told what failed and reads the report here.
// An opener that answers 4 may have found no program at all.
TEST_F(BulkLoadProgressDialogTest, AnOpenerThatFailsLateIsSaidByItsAnswerAndTheReportIsShownHere)
{
    const QString report = writeReport();
    const ScriptedOpener opener(m_dir.path());
    ASSERT_TRUE(opener.Made());
    struct Case
    {
        int code;
        unsigned int text; // 0: opened, nothing said
    } const cases[] = {{0, 0}, {1, 9554}, {2, 9555}, {3, 9527}, {4, 9553}};
    for (const Case& c : cases) {
        RecordingLauncher launcher;
        launcher.programs.insert(QStringLiteral("xdg-open"), opener.Path());
        asked.clear();
        kestBulkLoadFinishedDialog finished;
        finished.SetSummary(QStringLiteral("1 documents checked in, 0 failed, 0 not processed."));
        finished.SetReportPath(report);
        ASSERT_TRUE(finished.Create());
        finished.ShowWindow(SW_SHOW);
        auto* opening = finished.GetDlgItemAs<QLabel>(kestBulkLoadFinishedDialog::kOpeningText);
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(opening->text(), QString()) << c.code;
        QTest::mouseClick(
            finished.GetDlgItemAs<QAbstractButton>(kestBulkLoadFinishedDialog::kOpenReportButton),
            Qt::LeftButton);
        ASSERT_EQ(launcher.ran.size(), 1) << c.code;
        EXPECT_EQ(launcher.ran[0].program, opener.Path());
        EXPECT_EQ(launcher.ran[0].arguments, QStringList{report});
        // The click came back while the opener still runs: nothing is known
        // yet, but what is under way is said.
        EXPECT_EQ(finished.OpenersRunning(), 1) << c.code;
        EXPECT_TRUE(asked.isEmpty()) << c.code;
        EXPECT_EQ(finished.ReportWindow(), nullptr) << c.code;
        EXPECT_EQ(opening->text(), str(9704).arg(report)) << c.code;
        EXPECT_TRUE(opening->isVisible()) << c.code;
        QApplication::processEvents();
        EXPECT_GE(opening->height(), opening->heightForWidth(opening->width())) << c.code << ": shown whole";
        if (c.code == 0)
            SaveScreenshot(&finished, QStringLiteral("BulkLoadFinishedOpeningReport"));
        opener.End(c.code);
        while (finished.OpenersRunning() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        EXPECT_EQ(opening->text(), QString()) << c.code << ": the opener has answered";
        if (c.text == 0) {
            EXPECT_TRUE(asked.isEmpty()) << c.code;
            EXPECT_EQ(finished.ReportWindow(), nullptr) << c.code;
            continue;
        }
        ASSERT_EQ(asked.size(), 1) << c.code;
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(c.text).arg(report, QString::number(c.code)));
        if (c.code == 4) {
            EXPECT_TRUE(asked[0].text.contains(QStringLiteral("no program is set for this kind of file")))
                << asked[0].text.toStdString();
            QMessageBox* box = CreateWidgetMessageBox(asked[0]);
            box->show();
            SaveScreenshot(box, QStringLiteral("BulkLoadReportOpenerFailed"));
            delete box;
        }
        ASSERT_NE(finished.ReportWindow(), nullptr) << c.code;
        expectReportWindow(finished.ReportWindow(), report);
        EXPECT_TRUE(finished.isVisible()) << c.code;
    }

    // The finished window was closed before the opener failed: the report still comes.
    RecordingLauncher launcher;
    launcher.programs.insert(QStringLiteral("xdg-open"), opener.Path());
    asked.clear();
    {
        kestBulkLoadFinishedDialog finished;
        finished.SetReportPath(report);
        ASSERT_TRUE(finished.Create());
        finished.ShowWindow(SW_SHOW);
        finished.OpenReport();
    }
    opener.End(4);
    while (asked.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(9553).arg(report, "4"));
    QDialog* alone = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("ReportWindow") && top->isVisible())
            alone = qobject_cast<QDialog*>(top);
    }
    ASSERT_NE(alone, nullptr);
    expectReportWindow(alone, report);
    delete alone;
}

