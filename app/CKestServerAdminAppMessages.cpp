// The message boxes of the application: fixed captions and icons, and the
// server-error box that turns a reply code into words.
#include "app/CKestServerAdminApp.h"

#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "app/kestServerAdminPS.h"
#include "app/kestStatusDialog.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"
#include "platform/ui/CPropertyPage.h"
#include "platform/ui/CPropertySheet.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QTimer>
#include <QWidget>

namespace {

// With a parent the box is the parent's own, captioned by the string id;
// without one it is the framework's box under the application's title.
int show(QWidget* parent, const QString& text, unsigned int captionId, unsigned int style)
{
    if (!parent)
        return AfxMessageBox(text, style);
    return MessageBox(parent, text, CKestServerAdminApp::LoadString(captionId), style);
}

constexpr unsigned int kInfoCaption = 128;
constexpr unsigned int kWarningCaption = 129;
constexpr unsigned int kErrorCaption = 130;
constexpr unsigned int kQuestionCaption = 131;
constexpr unsigned int kServerGoneText = 9150;
constexpr unsigned int kServerSilentText = 9151;
// The same in a window that has no tabs (the copy project, the bulk load).
constexpr unsigned int kServerGoneInDialogText = 9434;
constexpr unsigned int kServerSilentInDialogText = 9435;

// Whether the box comes up where a tab of the sheet can be chosen (a page,
// a window beside the sheet such as the preview, or nothing at all) or over
// a modal window of its own that keeps the sheet out of reach.
bool overSheet(QWidget* parent)
{
    QWidget* front = parent ? parent->window() : QApplication::activeModalWidget();
    // The contacting window stays up until the thread is idle, so a box
    // about the request it stood for comes up while it is still in front:
    // what counts is the window it was shown over.
    if (qobject_cast<kestContactingServerDialog*>(front))
        front = front->parentWidget() ? front->parentWidget()->window() : nullptr;
    const auto* dialog = qobject_cast<QDialog*>(front);
    return !dialog || qobject_cast<CPropertySheet*>(front) || qobject_cast<CPropertyPage*>(front) ||
           (!dialog->isModal() && dialog->windowModality() == Qt::NonModal);
}

} // namespace

void CKestServerAdminApp::MsgInfo(QWidget* parent, const QString& text)
{
    show(parent, text, kInfoCaption, MB_OK | MB_ICONINFORMATION);
}

void CKestServerAdminApp::MsgWarning(QWidget* parent, const QString& text)
{
    show(parent, text, kWarningCaption, MB_OK | MB_ICONEXCLAMATION);
}

void CKestServerAdminApp::MsgError(QWidget* parent, const QString& text)
{
    show(parent, text, kErrorCaption, MB_OK | MB_ICONSTOP);
}

int CKestServerAdminApp::MsgOkCancel(QWidget* parent, const QString& text)
{
    return show(parent, text, kQuestionCaption, MB_OKCANCEL | MB_ICONQUESTION);
}

int CKestServerAdminApp::MsgYesNo(QWidget* parent, const QString& text)
{
    return show(parent, text, kQuestionCaption, MB_YESNO | MB_ICONQUESTION);
}

int CKestServerAdminApp::MsgYesNoCancel(QWidget* parent, const QString& text)
{
    return show(parent, text, kQuestionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
}

int CKestServerAdminApp::MsgYesNoCancelOnPreview(QWidget* parent, const QString& text)
{
    // Questions may come while a preview is up: the box belongs to it then.
    // A hidden preview owns nothing, or the box would be hidden with it.
    QWidget* owner = parent;
    if (!owner && m_bPreviewShown)
        owner = GetPopupPreviewDialog();
    if (!owner && m_nProgressShown)
        owner = GetStatusDialog();
    return show(owner, text, kQuestionCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
}

void CKestServerAdminApp::MsgConnectionLost(QWidget* parent)
{
    MsgWarning(parent, LoadString(133));
}

void CKestServerAdminApp::MsgPresetWarning(QWidget* parent)
{
    MsgWarning(parent, LoadString(132));
}

unsigned int CKestServerAdminApp::ReplyCodeStringId(int code)
{
    static const QHash<int, unsigned int> texts = {
        {10, 212},  {11, 213},  {12, 214},  {20, 215},  {21, 216},   {22, 217},   {23, 218},
        {30, 219},  {41, 220},  {42, 221},  {43, 221},  {100, 222},  {101, 223},  {102, 224},
        {103, 225}, {104, 226}, {105, 227}, {117, 701}, {118, 700},  {200, 228},  {201, 229},
        {202, 230}, {203, 231}, {204, 232}, {205, 233}, {206, 234},  {400, 235},  {401, 236},
        {500, 237}, {501, 238}, {600, 239}, {601, 240}, {1001, 241}, {1002, 242}, {1003, 243},
        {1004, 244},
    };
    return texts.value(code, 0);
}

bool CKestServerAdminApp::IsServerGoneCode(int code)
{
    // 40 and 44: the exchange broke on the way; 41: no connection was made.
    return code == 40 || code == 41 || code == 44;
}

bool CKestServerAdminApp::ReportServerGone(QWidget* parent, int code)
{
    const Socket::ExchangeFailure failure = Socket::LastExchangeFailure();
    // The admin port's framework failure (45) counts when the socket layer
    // saw the server unreachable, silent or given up.
    const bool gone = IsServerGoneCode(code) || (code == 45 && failure.kind != Socket::Failure::None);
    // Before the login its dialog says itself what became of the server.
    if (!m_bLoggedIn || !gone)
        return false;
    if (m_bServerGone)
        return true;
    m_bServerGone = true;
    if (m_pRequestWait)
        m_pRequestWait->SetAbandoned(true);
    // A wait the user gave up needs no telling.
    if (failure.kind == Socket::Failure::Cancelled)
        return true;
    const int port = failure.port ? failure.port : m_nAdminPort;
    const bool silent = failure.kind == Socket::Failure::TimedOut;
    const unsigned int textId = overSheet(parent) ? (silent ? kServerSilentText : kServerGoneText)
                                                  : (silent ? kServerSilentInDialogText : kServerGoneInDialogText);
    const int answer =
        show(parent, LoadString(textId).arg(m_strServer).arg(port), kWarningCaption, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    // Retry waits until the command that met the failure has ended; its
    // remaining requests fail at once and quietly meanwhile.
    if (answer == IDRETRY)
        QTimer::singleShot(0, [this] {
            if (KestApp() == this)
                RetryServer();
        });
    return true;
}

bool CKestServerAdminApp::ClearServerGone()
{
    const bool held = m_bServerGone;
    m_bServerGone = false;
    m_bServerInDoubt = m_bServerInDoubt || held;
    m_bHeldByCancel = false;
    if (m_pRequestWait)
        m_pRequestWait->SetAbandoned(false);
    return held;
}

void CKestServerAdminApp::RetryServer()
{
    ClearServerGone();
    if (m_pSheet)
        m_pSheet->ShowActivePageAgain();
}

void CKestServerAdminApp::MsgRequestError(QWidget* parent, int code, const QString& text)
{
    if (!ReportServerGone(parent, code))
        MsgError(parent, text);
}

void CKestServerAdminApp::MsgServerError(QWidget* parent, int code, const QString& detail)
{
    if (ReportServerGone(parent, code))
        return;
    QString text = LoadString(134).arg(code);
    if (const unsigned int id = ReplyCodeStringId(code))
        text += LoadString(id);
    text += detail;
    MsgWarning(parent, text);
}
