#pragma once
// How the window's thread waits for a look at the disk that may never
// return (ShellLook): the wait cursor at once, and once the look has lasted
// about half a second, the application's status window with its Cancel,
// which gives the look up. Until then nothing is dispatched; from then on
// the windows keep painting, and the status window, being modal, keeps
// input from the rest of the program while the look runs.

#include "app/kestWaitCursor.h"
#include "platform/ShellLook.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

class kestShellLookWait
{
public:
    // text is what the status window says; over is the window the status
    // window hands back to at the end.
    kestShellLookWait(QString text, QWidget* over);
    ~kestShellLookWait();
    kestShellLookWait(const kestShellLookWait&) = delete;
    kestShellLookWait& operator=(const kestShellLookWait&) = delete;

private:
    bool poll();

    kestWaitCursor m_cursor;
    QString m_text;
    QPointer<QWidget> m_over;
    QElapsedTimer m_clock;
    bool m_shown = false;
    // Another operation's progress was up already: its window serves, and
    // stays when this wait ends.
    bool m_borrowed = false;
    Qt::WindowModality m_modality = Qt::NonModal;
    bool m_cancelled = false;
    ShellLook::WaitScope m_scope;
};
