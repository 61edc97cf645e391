#pragma once
// The folder browser as its callers run it: a script for the dialog once it
// is up, and a namespace of the test's own (a desktop, documents and one
// volume in a temporary folder) for it to show in place of the machine's.

#include "explorer/kestFolderBrowserDlg.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "platform/ShellNamespace.h"
#include "support/CancelOnShow.h"
#include "support/EventLoopGap.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QDir>

#include <functional>

// The next folder browser shown is handed to `script`; one it leaves open
// is cancelled.
inline void AnswerFolderBrowser(ModalDialogs& modal, std::function<void(kestFolderBrowserDlg*)> script)
{
    modal.answerNext([script = std::move(script)](QDialog* dialog) { script(dynamic_cast<kestFolderBrowserDlg*>(dialog)); },
                     [](QDialog* dialog) { return dynamic_cast<kestFolderBrowserDlg*>(dialog) != nullptr; });
}

// What a caller's browse did where every look it waited for was given up.
struct BrowsedCancellingEachWait
{
    // Whether the window's events waited less than kWindowHeldMs meanwhile
    // (EventLoopGap::HeldUnder), saying where the thread was held if not.
    testing::AssertionResult held = testing::AssertionSuccess();
    // The waits whose status window came up, each cancelled at once.
    int cancelled = 0;
    // The folder the browser showed selected once it was up.
    QString selected;
};

// Runs `browse` (a caller's Browse) with the Cancel of each wait's status
// window that says `waitText` pressed as it comes up; `inBrowser`, when
// given, acts in the browser once it is up, which is then cancelled.
inline BrowsedCancellingEachWait BrowseCancellingEachWait(ModalDialogs& modal, const QString& waitText,
                                                          const std::function<void()>& browse,
                                                          std::function<void(kestFolderBrowserDlg*)> inBrowser = {})
{
    BrowsedCancellingEachWait done;
    CancelOnShow canceller(waitText);
    qApp->installEventFilter(&canceller);
    EventLoopGap gap;
    AnswerFolderBrowser(modal, [&done, inBrowser = std::move(inBrowser)](kestFolderBrowserDlg* browser) {
        done.selected = browser->ItemPath(browser->Tree()->currentItem());
        if (inBrowser)
            inBrowser(browser);
    });
    browse();
    qApp->removeEventFilter(&canceller);
    done.held = gap.HeldUnder(kWindowHeldMs);
    done.cancelled = canceller.shown;
    return done;
}

// While it lives, the namespace is the one under `root`, which holds
// everything on one volume.
class TestShellLayout
{
public:
    explicit TestShellLayout(const QString& root)
    {
        for (const char* folder : {"Desktop", "Documents", "Trash"})
            QDir(root).mkpath(QLatin1String(folder));
        ShellLayout layout;
        layout.desktop = root + QStringLiteral("/Desktop");
        layout.documents = root + QStringLiteral("/Documents");
        layout.trash = root + QStringLiteral("/Trash");
        layout.volumes = {{root, QStringLiteral("Data Disk"), Shell::DRIVE_FIXED}};
        ShellNamespace::SetLayout(layout);
    }
    ~TestShellLayout() { ShellNamespace::ResetLayout(); }
    TestShellLayout(const TestShellLayout&) = delete;
    TestShellLayout& operator=(const TestShellLayout&) = delete;
};
