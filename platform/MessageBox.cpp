/*
 * Routes every message box through one installable handler held in a mutex-guarded global.
 * MessageBox copies the handler under the lock and calls it after the lock is released, so a
 * handler may itself install another without deadlock. With no handler installed, it logs the
 * caption and text and returns the answer of the type's default button. The Afx forms supply the
 * application name as caption and turn string ids into text.
 */
#include "platform/MessageBox.h"

#include "platform/DebugOutput.h"
#include "platform/ResourceSet.h"

#include <QCoreApplication>

#include <mutex>

namespace
{
std::mutex g_handlerLock;
MessageBoxHandler g_handler;

// The buttons of each type, in the order they stand on the box.
QList<int> ButtonsOf(unsigned int type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}
} // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerLock);
    MessageBoxHandler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

int DefaultMessageBoxAnswer(unsigned int type)
{
    const QList<int> buttons = ButtonsOf(type);
    // The default-button bits pick an index into the type's buttons: MB_YESNOCANCEL |
    // MB_DEFBUTTON2 gives index 1, IDNO; an index past the buttons falls back to the first.
    const int index = int((type & MB_DEFMASK) >> 8);
    return index < buttons.size() ? buttons[index] : buttons.first();
}

int MessageBox(void* owner, const QString& text, const QString& caption, unsigned int type)
{
    return MessageBox(owner, text, caption, type, QStringList());
}

int MessageBox(void* owner, const QString& text, const QString& caption, unsigned int type,
               const QStringList& buttonTexts)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        handler = g_handler;
    }
    if (handler)
        return handler(MessageBoxRequest{owner, text, caption, type, buttonTexts});

    OutputDebugString(QStringLiteral("Message box \"%1\": %2").arg(caption, text));
    return DefaultMessageBoxAnswer(type);
}

QString AfxGetAppName()
{
    const QString name = QCoreApplication::applicationName();
    // An empty application name falls back to the program's own name.
    return name.isEmpty() ? QStringLiteral("kestBrenlow") : name;
}

int AfxMessageBox(const QString& text, unsigned int type)
{
    return MessageBox(nullptr, text, AfxGetAppName(), type);
}

int AfxMessageBox(unsigned int stringId, unsigned int type)
{
    return AfxMessageBox(ResourceSet::LoadString(stringId), type);
}
