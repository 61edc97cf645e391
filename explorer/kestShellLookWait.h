#pragma once
// How the window's thread waits for a look of the shell namespace at the
// disk (see kestLookWait): a wait that holds the tree item the look is for
// gives the look up once the dispatched events took that item away.

#include "app/kestLookWait.h"
#include "explorer/kestHeldTreeItem.h"

#include <QString>
#include <QWidget>

#include <functional>

class kestShellLookWait : public kestLookWait
{
public:
    // text is what the status window says; over is the window the status
    // window hands back to at the end; held, when given, the item the look
    // is for, which must outlive the wait.
    kestShellLookWait(QString text, QWidget* over, const kestHeldTreeItem* held = nullptr);

    // The first look at the volumes comes wherever the window first asks
    // for the namespace's layout (a tree's first item, the folder picker's
    // start folder): from then on it waits as the tree's own looks wait.
    static void WaitForVolumes();

    // Runs `work` on a thread of its own (a look the looking program does
    // not make, such as parsing a path component by component) while the
    // window waits as for a look; false where the wait gave it up, or the
    // held item went, first, or where no thread could be made (see
    // ShellLook::RunOffThread for `notStarted`): the work is then left to
    // end on its own, and must hold nothing of the caller's.
    static bool RunOffThread(const QString& text, QWidget* over, const kestHeldTreeItem* held,
                             std::function<void()> work, QString* notStarted = nullptr);

private:
    static GoneCheck heldGone(const kestHeldTreeItem* held);
};
