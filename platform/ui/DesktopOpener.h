#pragma once
// Opening a file as the desktop does, the one way every open of the local
// tree goes (double-click, Enter, the context menu's Open). A program,
// script or launcher is never started: an administrator opens files of any
// origin here. A document goes to the program the desktop has set for its
// type; with none set, the desktop's own chooser is offered through the
// desktop portal where one runs.
//
// The file is checked through a descriptor opened on it, by its bytes as
// read here (however the desktop itself tells types), and handed over only
// while its name still leads to the file that was checked.

#include <QString>

#include <functional>

class DesktopOpener
{
public:
    enum class Outcome
    {
        Opened,       // handed to the type's program
        ChooserShown, // no program was set: the desktop asks the user for one
        Runnable,     // a program, script or launcher: refused
        NoProgram,    // no program is set and no chooser could be offered
        Missing,      // no such file
        NotRegular,   // a pipe, a device, a socket or a folder: never opened
        Unreadable,   // there, but this user may not read it
        Failed,       // the program could not be started
        Changed,      // the file was changed or replaced after its check
    };

    // What opens a file; its type (a MIME type's description) is given back
    // for the messages.
    static Outcome Open(const QString& path, QString* typeName = nullptr);

    // The desktop entry (an id like "viewer.desktop") set to open the
    // file's type or one it derives from; empty for none.
    static QString DefaultApplication(const QString& path);

    // What hands a file to its program; tests put their own in. The
    // previous one is given back.
    using Launcher = std::function<bool(const QString& path)>;
    static Launcher SetLauncher(Launcher launcher);
    // What runs between the file's check and its hand-off; tests put their
    // own in to change the file there. The previous one is given back.
    using Hook = std::function<void(const QString& path)>;
    static Hook SetBeforeHandOff(Hook hook);
    // The session bus asked for the portal: the user's unless a test names
    // one by its address (empty restores the user's).
    static void SetSessionBusAddress(const QString& address);

    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kOpenUriInterface = "org.freedesktop.portal.OpenURI";
    // The portal answers at once with the handle of its request; the chooser
    // then runs on its own. A portal that does not answer in this time is
    // taken for none.
    static constexpr int kPortalTimeoutMs = 5000;
};
