// The windows around a bulk check-in run: the progress window's counts, texts
// and bar as the run announces its documents, its Cancel, and the finished
// window's summary and report opening.

#include "app/AppFixture.h"
#include "app/RecordingLauncher.h"
#include "app/Screenshot.h"
#include "operations/kestBulkLoadProgressDialog.h"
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
#include <QTest>

namespace {

class RecordingRun : public kestBulkLoadRunOwner
{
public:
    void CancelRun() override { ++cancels; }
    int cancels = 0;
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

TEST_F(BulkLoadProgressDialogTest, CancelStopsTheRunAndClosesTheWindow)
{
    dialog.StartRun(&run, QStringLiteral("P"), QStringLiteral("/r.txt"), 5, QStringLiteral("a.tvrprt"));
    QTest::mouseClick(dialog.GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton),
                      Qt::LeftButton);
    EXPECT_EQ(run.cancels, 1);
    EXPECT_FALSE(dialog.isVisible());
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
    const QString report = m_dir.filePath(QStringLiteral("BulkCheckIn_2026.03.04_09.05.07.txt"));
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" "Bulk Check-In Report\r\nP\xC3\xA9\r\n");
    }
    const QString opener = QStringLiteral("/usr/bin/xdg-open");
    struct Case
    {
        const char* name;
        QString path;
        int refusals;
        QList<QUrl> opened;
        bool shownHere;
        bool warned;
        // The desktop's opener and its exit code; none: the desktop services alone.
        int openerResult = -100;
    } const cases[] = {
        {"opened", report, 0, {QUrl::fromLocalFile(report)}, false, false},
        {"no program: our own window", report, 1, {QUrl::fromLocalFile(report)}, true, false},
        {"missing report", m_dir.filePath(QStringLiteral("gone.txt")), 0, {}, false, true},
        {"the opener opens it", report, 0, {}, false, false, 0},
        {"the opener still runs the program", report, 0, {}, false, false, kestProcessLauncher::kStillRunning},
        {"the opener finds no program: said, and our own window", report, 0, {}, true, true, 3},
    };
    for (const Case& c : cases) {
        PickyLauncher launcher;
        launcher.refusals = c.refusals;
        if (c.openerResult != -100) {
            launcher.programs.insert(QStringLiteral("xdg-open"), opener);
            launcher.runResult = c.openerResult;
        }
        asked.clear();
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
        EXPECT_EQ(launcher.opened, c.opened) << c.name;
        ASSERT_EQ(asked.size(), c.warned ? 1 : 0) << c.name;
        if (c.openerResult != -100) {
            ASSERT_EQ(launcher.ran.size(), 1) << c.name;
            EXPECT_EQ(launcher.ran[0].program, opener);
            EXPECT_EQ(launcher.ran[0].arguments, QStringList{report});
        }
        if (c.warned && c.openerResult != -100) {
            EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(9527).arg(c.path, "3")) << c.name;
            QMessageBox* box = CreateWidgetMessageBox(asked[0]);
            box->show();
            SaveScreenshot(box, QStringLiteral("BulkLoadReportOpenerFailed"));
            delete box;
        } else if (c.warned) {
            EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(365).arg(c.path)) << c.name;
        }
        QDialog* window = finished.ReportWindow();
        ASSERT_EQ(window != nullptr, c.shownHere) << c.name;
        if (window) {
            // Read-only, with the file's path, the text without its mark and CR.
            auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("ReportText"));
            auto* path = window->findChild<QLineEdit*>(QStringLiteral("ReportPath"));
            ASSERT_TRUE(text && path) << c.name;
            EXPECT_TRUE(text->isReadOnly());
            EXPECT_EQ(text->toPlainText(), QStringLiteral("Bulk Check-In Report\nP\u00e9\n"));
            EXPECT_EQ(path->text(), QDir::toNativeSeparators(report));
            EXPECT_TRUE(window->isVisible());
            SaveScreenshot(window, QStringLiteral("BulkLoadReportWindow"));
        }
        // The window stays open after the report was opened.
        EXPECT_TRUE(finished.isVisible()) << c.name;
    }
}
