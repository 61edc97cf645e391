#pragma once
// How the window's thread waits for a look at the disk that may never
// return (ShellLook): the wait cursor and the windows' painting at once
// (input waits in its queue), and once the look has lasted about half a
// second, the application's status window with its Cancel, which gives the
// look up; being modal, it keeps input from the rest of the program while
// the look runs. What the dispatched events do may take away the tree item
// the look is for: a wait that holds it gives the look up once it is gone.

#include "app/kestWaitCursor.h"
#include "explorer/kestHeldTreeItem.h"
#include "platform/ShellLook.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class kestShellLookWait
{
public:
    // text is what the status window says; over is the window the status
    // window hands back to at the end; held, when given, the item the look
    // is for, which must outlive the wait.
    kestShellLookWait(QString text, QWidget* over, const kestHeldTreeItem* held = nullptr);
    ~kestShellLookWait();
    kestShellLookWait(const kestShellLookWait&) = delete;
    kestShellLookWait& operator=(const kestShellLookWait&) = delete;

    // The first look at the volumes comes wherever the window first asks
    // for the namespace's layout (a tree's first item, the folder picker's
    // start folder): from then on it waits as the tree's own looks wait.
    static void WaitForVolumes();

    // The same wait for work that runs on a thread of its own rather than
    // in a look: asked about every DetachedLook::kPollMs, it paints, puts
    // the status window up in time and tells whether the user gave up,
    // asked as its looks ask it (once given up, it stays so).
    bool GivenUp() { return m_scope.GivesUp(); }

    // Runs `work` on a thread of its own (a look the looking program does
    // not make, such as parsing a path component by component) while the
    // window waits as for a look; false where the wait gave it up, or the
    // held item went, first, or where no thread could be made (see
    // ShellLook::RunOffThread for `notStarted`): the work is then left to
    // end on its own, and must hold nothing of the caller's.
    static bool RunOffThread(const QString& text, QWidget* over, const kestHeldTreeItem* held,
                             std::function<void()> work, QString* notStarted = nullptr);

private:
    bool poll();
    bool heldGone() const { return m_held && m_held->IsGone(); }

    kestWaitCursor m_cursor;
    QString m_text;
    QPointer<QWidget> m_over;
    const kestHeldTreeItem* m_held;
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
