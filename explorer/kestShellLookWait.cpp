/*
 * Adapts kestLookWait to the shell tree: a held tree item becomes the gone-check handed to the
 * base wait, and the volumes hook and off-thread runs pass that check on.
 */
#include "explorer/kestShellLookWait.h"

#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "platform/ShellNamespace.h"

#include <QApplication>

kestShellLookWait::GoneCheck kestShellLookWait::heldGone(const kestHeldTreeItem* held)
{
    // Without a held item the check is empty, so no item going away can end the wait.
    if (!held)
        return {};
    return [held] { return held->IsGone(); };
}

kestShellLookWait::kestShellLookWait(QString text, QWidget* over, const kestHeldTreeItem* held)
    : kestLookWait(std::move(text), over, heldGone(held))
{
}

void kestShellLookWait::WaitForVolumes()
{
    FollowEvents();
    // Every look at the volumes runs inside a wait titled with the volumes text; an empty path
    // picks that text. The wait lasts until look() returns.
    ShellNamespace::SetVolumesWait([](const std::function<void()>& look) {
        const kestShellLookWait wait(qvFileExplorerShellTreeUtils_c::LookingAtText(QString()),
                                     QApplication::activeWindow());
        look();
    });
}

bool kestShellLookWait::RunOffThread(const QString& text, QWidget* over, const kestHeldTreeItem* held,
                                     std::function<void()> work, QString* notStarted)
{
    return kestLookWait::RunOffThread(text, over, std::move(work), notStarted, heldGone(held));
}
