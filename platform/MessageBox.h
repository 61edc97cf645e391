#pragma once
// The one road every message box takes.
//
// Code below the windows (the wire layer, utilities) and the windows alike ask
// through MessageBox(); what answers is an installable handler. The program
// installs one that shows a real box, tests install one that scripts the
// answers and records what was asked. Without a handler the box cannot be
// shown, so the question is logged and its default button is the answer.

#include <QString>
#include <QStringList>

#include <functional>

// Buttons, icons and default button, with the values the callers combine.
enum : unsigned int
{
    MB_OK = 0x00000000,
    MB_OKCANCEL = 0x00000001,
    MB_ABORTRETRYIGNORE = 0x00000002,
    MB_YESNOCANCEL = 0x00000003,
    MB_YESNO = 0x00000004,
    MB_RETRYCANCEL = 0x00000005,
    MB_TYPEMASK = 0x0000000F,

    MB_ICONHAND = 0x00000010,
    MB_ICONQUESTION = 0x00000020,
    MB_ICONEXCLAMATION = 0x00000030,
    MB_ICONASTERISK = 0x00000040,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0x000000F0,

    MB_DEFBUTTON1 = 0x00000000,
    MB_DEFBUTTON2 = 0x00000100,
    MB_DEFBUTTON3 = 0x00000200,
    MB_DEFMASK = 0x00000F00,

    MB_APPLMODAL = 0x00000000,
    MB_SYSTEMMODAL = 0x00001000,
    MB_TASKMODAL = 0x00002000,
    MB_SETFOREGROUND = 0x00010000,
    MB_TOPMOST = 0x00040000,
};

// The answers.
enum : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

struct MessageBoxRequest
{
    MessageBoxRequest() = default;
    MessageBoxRequest(void* owner, QString text, QString caption, unsigned int type, QStringList buttonTexts = {})
        : owner(owner), text(std::move(text)), caption(std::move(caption)), type(type),
          buttonTexts(std::move(buttonTexts))
    {
    }

    void* owner = nullptr; // the owning window, or none
    QString text;
    QString caption;
    unsigned int type = MB_OK;
    // Texts of the buttons in their order where a box says more than the
    // standard words (Stop for a Cancel that ends a run); empty keeps them.
    QStringList buttonTexts;
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs the handler that answers from now on and returns the one before,
// so a test can put it back. An empty handler restores the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Asks the question and returns the answer (IDOK, IDYES, ...).
int MessageBox(void* owner, const QString& text, const QString& caption, unsigned int type);
// The same with buttons of its own words; the answers stay the type's.
int MessageBox(void* owner, const QString& text, const QString& caption, unsigned int type,
               const QStringList& buttonTexts);

// The answer the default button gives for a box of this type.
int DefaultMessageBoxAnswer(unsigned int type);

// The framework's application box: no owner, the application's title as caption.
int AfxMessageBox(const QString& text, unsigned int type = MB_OK);
// The same with a string of the resource sets as its text.
int AfxMessageBox(unsigned int stringId, unsigned int type = MB_OK);
// The application's title: the application name, else the program's name.
QString AfxGetAppName();
