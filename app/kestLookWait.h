#pragma once
// How the window's thread waits for a look at the disk that may never
// return (ShellLook), or for work on a thread of its own that makes such
// looks: the wait cursor and the windows' painting at once (input waits in
// its queue), and once the look has lasted about half a second, the
// application's status window with its Cancel, which gives the look up;
// being modal, it keeps input from the rest of the program while the look
// runs. What the dispatched events do may take away what the look is for:
// a wait told how to see that gives the look up once it is gone.

#include "app/kestWaitCursor.h"
#include "platform/ShellLook.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class kestLookWait
{
public:
    // Whether what the look is for went while the events ran.
    using GoneCheck = std::function<bool()>;

    // text is what the status window says; over is the window the status
    // window hands back to at the end (none before the first window shows).
    kestLookWait(QString text, QWidget* over, GoneCheck gone = {});
    ~kestLookWait();
    kestLookWait(const kestLookWait&) = delete;
    kestLookWait& operator=(const kestLookWait&) = delete;

    // The same wait for work that runs on a thread of its own rather than
    // in a look: asked about every DetachedLook::kPollMs, it paints, puts
    // the status window up in time and tells whether the user gave up,
    // asked as its looks ask it (once given up, it stays so).
    bool GivenUp() { return m_scope.GivesUp(); }

    // Runs `work` on a thread of its own while the window waits as for a
    // look; false where the wait gave it up, or what it is for went, first,
    // or no thread could be made (see ShellLook::RunOffThread for
    // `notStarted`): the work is then left to end on its own (or never
    // ran), and must hold nothing of the caller's.
    static bool RunOffThread(const QString& text, QWidget* over, std::function<void()> work,
                             QString* notStarted = nullptr, GoneCheck gone = {});

    // The window's looks run its events kPollMs after they last ran, also
    // across looks that each answer sooner: from the first call on, the
    // looks are told each time the window's event loop runs.
    static void FollowEvents();

private:
    bool poll();
    bool gone() const { return m_gone && m_gone(); }

    kestWaitCursor m_cursor;
    QString m_text;
    QPointer<QWidget> m_over;
    GoneCheck m_gone;
    QElapsedTimer m_clock;
    bool m_shown = false;
    // Another operation's progress was up already: its window serves, and
    // stays when this wait ends.
    bool m_borrowed = false;
    Qt::WindowModality m_modality = Qt::NonModal;
    bool m_cancelled = false;
    // A look that the dispatched events start asks this wait's poll as
    // well: it dispatches nothing more from within.
    bool m_polling = false;
    ShellLook::WaitScope m_scope;
};
