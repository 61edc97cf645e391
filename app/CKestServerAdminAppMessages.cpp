// The message boxes of the application: fixed captions and icons, and the
// server-error box that turns a reply code into words.
#include "app/CKestServerAdminApp.h"

#include "app/kestStatusDialog.h"
#include "platform/MessageBox.h"

#include <QHash>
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

void CKestServerAdminApp::MsgServerError(QWidget* parent, int code, const QString& detail)
{
    QString text = LoadString(134).arg(code);
    if (const unsigned int id = ReplyCodeStringId(code))
        text += LoadString(id);
    text += detail;
    MsgWarning(parent, text);
}
