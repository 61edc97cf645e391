#include "operations/kestBulkLoadProgressDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestProcessLauncher.h"
#include "explorer/BrowseForFolder.h"
#include "platform/UserFile.h"
#include "platform/ui/PlainToolkitTexts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Named, so the helpers stay apart from those of the sources compiled beside this one.
namespace bulkloadrun {

constexpr unsigned int kOpenFailed = 365;
constexpr unsigned int kFinished = 420;
constexpr unsigned int kStartedAt = 434;
constexpr unsigned int kElapsed = 435;
constexpr unsigned int kTotal = 436;
constexpr unsigned int kDocument = 437;
constexpr unsigned int kTitle = 438;
constexpr unsigned int kReportWindowTitle = 9336;
constexpr unsigned int kLookingAtReport = 9426;
constexpr unsigned int kReportLookNotStarted = 9427;
constexpr unsigned int kStopNowButton = 9540;
constexpr unsigned int kStopsAfterDocument = 9541;
constexpr unsigned int kVaultSilent = 9542;
constexpr unsigned int kShownHere = 9338;
constexpr unsigned int kOpenerFailed = 9527;
constexpr unsigned int kOpenerActionFailed = 9553;
constexpr unsigned int kOpenerSyntax = 9554;
constexpr unsigned int kOpenerNoFile = 9555;
constexpr unsigned int kOpenerEnded = 9556;
constexpr unsigned int kOpening = 9704;
constexpr unsigned int kDontWaitButton = 9881;
constexpr unsigned int kStoppedNow = 9882;
constexpr unsigned int kAsking = 9883;
constexpr unsigned int kNotWaiting = 9884;

// The last level of a project path: Sub for Main\Sub.
QString lastLevel(const QString& project)
{
    return project.mid(project.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace bulkloadrun

kestBulkLoadProgressDialog::kestBulkLoadProgressDialog(QWidget* parent) : CDialog(kTemplateId, parent)
{
    OnCommand(kCancelButton, [this] { OnCancel(); });
}

kestBulkLoadProgressDialog::~kestBulkLoadProgressDialog() = default;

QProgressBar* kestBulkLoadProgressDialog::progressBar() const
{
    return GetDlgItemAs<QProgressBar>(kProgressBar);
}

bool kestBulkLoadProgressDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pOwner = nullptr;
    m_nTotal = m_nCheckedIn = m_nFailed = m_nRemaining = 0;
    m_strProject.clear();
    m_strReportPath.clear();
    m_strDocument.clear();
    m_stop = Running;
    m_strAsking.clear();
    m_nSilentSeconds = 0;
    return true;
}

void kestBulkLoadProgressDialog::showCounts()
{
    SetDlgItemText(kCheckedInText, QString::number(m_nCheckedIn));
    SetDlgItemText(kFailedText, QString::number(m_nFailed));
    SetDlgItemText(kRemainingText, QString::number(std::max(m_nRemaining, 0)));
}

void kestBulkLoadProgressDialog::showDocument(const QString& name)
{
    m_strDocument = name;
    // A new document: what was said of the one before no longer holds.
    m_nSilentSeconds = 0;
    showNotice();
    // One pass over the text, so a name that holds "%2" stays as it is.
    SetDlgItemText(kDocumentText,
                   CKestServerAdminApp::LoadString(bulkloadrun::kDocument)
                       .arg(name, QString::number(m_nCheckedIn + m_nFailed + 1), QString::number(m_nTotal)));
}

void kestBulkLoadProgressDialog::StartRun(kestBulkLoadRunOwner* owner, const QString& project,
                                          const QString& reportPath, int total, const QString& name)
{
    m_pOwner = owner;
    m_strProject = project;
    SetDlgItemText(kProjectText, bulkloadrun::lastLevel(project));
    m_strReportPath = reportPath;
    SetDlgItemText(kReportPathText, reportPath);
    m_nTotal = total;
    m_nCheckedIn = m_nFailed = 0;
    m_nRemaining = total;
    SetDlgItemText(kTotalText, CKestServerAdminApp::LoadString(bulkloadrun::kTotal).arg(total));
    showCounts();
    showDocument(name);
    // The whole total: a run of more than 65,535 rows must not wrap the bar.
    if (QProgressBar* bar = progressBar()) {
        bar->setRange(0, std::max(total, 1));
        bar->setValue(0);
    }
    SetDlgItemText(kTitleText, CKestServerAdminApp::LoadString(bulkloadrun::kTitle));
    m_nStartTime = CurrentTimeSeconds(m_clock);
    const kestLocalTime start = LocalTimeParts(m_nStartTime);
    m_strStartTime = CKestServerAdminApp::LoadString(bulkloadrun::kStartedAt)
                         .arg(TwoDigits(start.hour), TwoDigits(start.minute), TwoDigits(start.second));
    SetDlgItemText(kStartTimeText, m_strStartTime);
    SetDlgItemText(kElapsedText, QString());
}

void kestBulkLoadProgressDialog::documentDone(int& counter, int counterText, const QString& name,
                                              const QString& project)
{
    --m_nRemaining;
    ++counter;
    SetDlgItemText(counterText, QString::number(counter));
    SetDlgItemText(kRemainingText, QString::number(std::max(m_nRemaining, 0)));
    showDocument(name);
    SetDlgItemText(kProjectText, bulkloadrun::lastLevel(project));
    ShowElapsed();
    if (m_nRemaining > 0) {
        if (QProgressBar* bar = progressBar())
            bar->setValue(std::min(m_nCheckedIn + m_nFailed, bar->maximum()));
    } else {
        FinishRun();
    }
}

void kestBulkLoadProgressDialog::DocumentSucceeded(const QString& name, const QString& project)
{
    documentDone(m_nCheckedIn, kCheckedInText, name, project);
}

void kestBulkLoadProgressDialog::DocumentFailed(const QString& name, const QString& project)
{
    documentDone(m_nFailed, kFailedText, name, project);
}

void kestBulkLoadProgressDialog::FinishRun()
{
    SetDlgItemText(kDocumentText, QString());
    if (QProgressBar* bar = progressBar())
        bar->setValue(std::clamp(m_nTotal, 0, bar->maximum()));
    SetDlgItemText(kTitleText, CKestServerAdminApp::LoadString(bulkloadrun::kFinished));
}

void kestBulkLoadProgressDialog::ShowWaiting(const QString& text)
{
    SetDlgItemText(kDocumentText, text);
}

void kestBulkLoadProgressDialog::ShowElapsed()
{
    SetDlgItemText(kElapsedText, DurationText(CKestServerAdminApp::LoadString(bulkloadrun::kElapsed),
                                              CurrentTimeSeconds(m_clock) - m_nStartTime));
}

void kestBulkLoadProgressDialog::ShowSilence(int seconds)
{
    if (seconds == m_nSilentSeconds)
        return;
    m_nSilentSeconds = seconds;
    showNotice();
}

void kestBulkLoadProgressDialog::ShowAsking(const QString& name)
{
    m_strAsking = name;
    showNotice();
}

void kestBulkLoadProgressDialog::showNotice()
{
    using namespace bulkloadrun;
    QStringList lines;
    switch (m_stop) {
    case Running:
        break;
    case Stopping:
        lines.append(CKestServerAdminApp::LoadString(kStopsAfterDocument).arg(m_strDocument));
        break;
    case StoppedNow:
        lines.append(CKestServerAdminApp::LoadString(kStoppedNow).arg(m_strDocument));
        break;
    case NotWaiting:
        lines.append(CKestServerAdminApp::LoadString(kNotWaiting));
        break;
    }
    if (!m_strAsking.isEmpty() && m_stop != NotWaiting) {
        const QString button = GetDlgItemText(kCancelButton).remove(QLatin1Char('&'));
        lines.append(CKestServerAdminApp::LoadString(kAsking).arg(m_strAsking, button));
    }
    if (m_nSilentSeconds > 0)
        lines.append(CKestServerAdminApp::LoadString(kVaultSilent).arg(m_nSilentSeconds));
    SetDlgItemText(kNoticeText, lines.join(QLatin1Char('\n')));
}

void kestBulkLoadProgressDialog::OnOK()
{
    DestroyWindow();
}

void kestBulkLoadProgressDialog::OnCancel()
{
    using namespace bulkloadrun;
    if (!m_pOwner) {
        DestroyWindow();
        return;
    }
    switch (m_stop) {
    case Running:
        // The first Cancel lets the document in hand finish, which may take
        // as long as the vault takes to answer: the window says so at once
        // and stays, its button now stopping the run there and then.
        m_stop = Stopping;
        m_pOwner->CancelRun();
        SetDlgItemText(kCancelButton, CKestServerAdminApp::LoadString(kStopNowButton));
        break;
    case Stopping:
        // The run may still ask the vault what became of the document given
        // up before its account stands: the window stays until the run
        // closes it, and its button now gives up what the run waits for.
        m_stop = StoppedNow;
        m_pOwner->StopRunNow();
        SetDlgItemText(kCancelButton, CKestServerAdminApp::LoadString(kDontWaitButton));
        break;
    case StoppedNow:
        m_stop = NotWaiting;
        m_pOwner->StopRunNow();
        // Nothing is left for it to give up.
        if (QWidget* button = GetDlgItem(kCancelButton))
            button->setEnabled(false);
        break;
    case NotWaiting:
        break;
    }
    showNotice();
}

bool kestBulkLoadProgressDialog::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(kHelpId, 1, false);
    return true;
}

// --- the finished window

kestBulkLoadFinishedDialog::kestBulkLoadFinishedDialog(QWidget* parent) : CDialog(kTemplateId, parent)
{
    OnCommand(kOpenReportButton, [this] { OpenReport(); });
    OnCommand(kCloseButton, [this] { OnOK(); });
}

bool kestBulkLoadFinishedDialog::SetSummary(const QString& text)
{
    m_strSummary = text;
    return true;
}

bool kestBulkLoadFinishedDialog::SetReportPath(const QString& path)
{
    m_strReportPath = path;
    return true;
}

bool kestBulkLoadFinishedDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(kSummaryText, m_strSummary);
    // The window's first button would take the focus, and with it Enter:
    // Enter is OK here, and opening the report is asked for by its button.
    if (auto* ok = GetDlgItemAs<QPushButton>(kCloseButton)) {
        ok->setDefault(true);
        ok->setFocus();
    }
    fitText();
    return true;
}

void kestBulkLoadFinishedDialog::fitText()
{
    // The template's height suits a short account; a window does not follow
    // its wrapped text by itself, so a long one makes it taller here.
    if (QLayout* box = layout()) {
        box->invalidate();
        const int needed = box->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

void kestBulkLoadFinishedDialog::OpenReport()
{
    const QFileInfo report(m_strReportPath);
    CKestServerAdminApp* app = KestApp();
    // The report's folder may be the user's anywhere: it is looked at off
    // the window's thread, which waits with its Cancel. Given up, nothing
    // opens and nothing is said; where no thread could be made for the look,
    // that is said.
    const auto isFile = std::make_shared<bool>(false);
    const QPointer<kestBulkLoadFinishedDialog> looking(this);
    const QString looked = m_strReportPath;
    QString notStarted;
    if (!looked.isEmpty() &&
        !WaitOffThread(
            CKestServerAdminApp::LoadString(bulkloadrun::kLookingAtReport).arg(looked), this,
            [isFile, looked] { *isFile = QFileInfo(looked).isFile(); }, &notStarted)) {
        if (looking && app && !notStarted.isEmpty())
            app->MsgWarning(
                this,
                CKestServerAdminApp::LoadString(bulkloadrun::kReportLookNotStarted).arg(looked, notStarted));
        return;
    }
    if (!looking)
        return;
    if (m_strReportPath.isEmpty() || !*isFile) {
        if (app)
            app->MsgWarning(this, CKestServerAdminApp::LoadString(bulkloadrun::kOpenFailed).arg(m_strReportPath));
        return;
    }
    kestProcessLauncher& launcher = GetProcessLauncher();
    // The desktop's opener answers only once it has looked for a program,
    // and under load that takes seconds: it is followed to its end while the
    // window goes on, and its answer is taken whenever it comes. Until then
    // the window says what is under way.
    showOpening(true);
    const QString opener = launcher.FindProgram(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // A desktop without a program for it still leaves the report readable here.
        const bool opened = launcher.OpenUrl(QUrl::fromLocalFile(report.absoluteFilePath()));
        showOpening(false);
        if (!opened && !showReportWindow() && app)
            app->MsgWarning(this, CKestServerAdminApp::LoadString(bulkloadrun::kOpenFailed).arg(m_strReportPath));
        return;
    }
    ++m_nOpenersRunning;
    const QString path = m_strReportPath;
    QPointer<kestBulkLoadFinishedDialog> self(this);
    launcher.RunWatched(opener, {report.absoluteFilePath()}, [self, path](int result) {
        if (self && --self->m_nOpenersRunning == 0)
            self->showOpening(false);
        if (result == 0)
            return;
        // The window may be closed by now: the report still comes, on its own.
        CKestServerAdminApp* app = KestApp();
        if (app)
            app->MsgWarning(self ? static_cast<QWidget*>(self.data()) : nullptr, OpenerFailureText(path, result));
        const bool shown = self ? self->showReportWindow() : ShowReportWindow(nullptr, path) != nullptr;
        if (!shown && app)
            app->MsgWarning(self ? static_cast<QWidget*>(self.data()) : nullptr,
                            CKestServerAdminApp::LoadString(bulkloadrun::kOpenFailed).arg(path));
    });
}

QString kestBulkLoadFinishedDialog::OpenerFailureText(const QString& path, int result)
{
    // The opener's exit codes: 1 a call it did not understand, 2 no such
    // file, 3 nothing to open it with, 4 the opening failed, which some
    // desktops answer when no program is set for the file as well.
    unsigned int id = bulkloadrun::kOpenerEnded;
    switch (result) {
    case 1:
        id = bulkloadrun::kOpenerSyntax;
        break;
    case 2:
        id = bulkloadrun::kOpenerNoFile;
        break;
    case 3:
        id = bulkloadrun::kOpenerFailed;
        break;
    case 4:
        id = bulkloadrun::kOpenerActionFailed;
        break;
    default:
        break;
    }
    return CKestServerAdminApp::LoadString(id).arg(path, QString::number(result));
}

void kestBulkLoadFinishedDialog::showOpening(bool opening)
{
    SetDlgItemText(kOpeningText, opening ? CKestServerAdminApp::LoadString(bulkloadrun::kOpening)
                                               .arg(QDir::toNativeSeparators(m_strReportPath))
                                         : QString());
    fitText();
    // The opener may hold the window's thread before the next paint.
    if (QWidget* label = GetDlgItem(kOpeningText); label && label->isVisible())
        label->repaint();
}

bool kestBulkLoadFinishedDialog::showReportWindow()
{
    QDialog* window = ShowReportWindow(this, m_strReportPath);
    if (!window)
        return false;
    delete m_pReportWindow;
    m_pReportWindow = window;
    return true;
}

QDialog* kestBulkLoadFinishedDialog::ShowReportWindow(QWidget* parent, const QString& reportPath)
{
    QFile file;
    if (!OpenUserFile(file, reportPath))
        return nullptr;
    // A report is ours, but the file may have been replaced: only so much is read.
    const QByteArray bytes = file.read(kMaxShownReportBytes);
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    auto* window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("ReportWindow"));
    window->setWindowTitle(
        CKestServerAdminApp::LoadString(bulkloadrun::kReportWindowTitle).arg(QFileInfo(reportPath).fileName()));
    auto* layout = new QVBoxLayout(window);
    auto* note = NewPlainLabel(CKestServerAdminApp::LoadString(bulkloadrun::kShownHere), window);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* path = new QLineEdit(QDir::toNativeSeparators(QFileInfo(reportPath).absoluteFilePath()), window);
    path->setObjectName(QStringLiteral("ReportPath"));
    path->setReadOnly(true);
    layout->addWidget(path);
    auto* view = new QPlainTextEdit(window);
    view->setObjectName(QStringLiteral("ReportText"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setPlainText(text);
    layout->addWidget(view, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    layout->addWidget(buttons);
    window->resize(760, 520);
    window->show();
    return window;
}
