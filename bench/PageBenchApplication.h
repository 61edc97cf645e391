#pragma once
// The one widget application of a page benchmark: offscreen unless the
// caller chose a platform, made on first use. What the benchmark keeps for
// all its runs is ended after the last run, newest first, and the widget
// application last (support/PageBenchMain.cpp).

#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <utility>

// end runs after the last run, before any that was registered earlier.
void AtPageBenchEnd(std::function<void()> end);

inline QApplication& PageBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        AtPageBenchEnd([made] { delete made; });
        return made;
    }();
    return *app;
}

// An object kept for all the runs. A window must not be left to the process's
// exit handlers: the window system's per-thread state may be gone by then,
// depending on which run first used it.
template <typename T, typename... Args> T& PageBenchKept(Args&&... args)
{
    T* kept = new T(std::forward<Args>(args)...);
    AtPageBenchEnd([kept] { delete kept; });
    return *kept;
}

// The application object of a page benchmark: the English resources, a
// private registry in dir, and every message box answered as by default.
inline void PreparePageBenchApp(const QTemporaryDir& dir, CKestServerAdminApp& app)
{
    qputenv("KEST_REGISTRY_USER", dir.filePath("user.json").toUtf8());
    qputenv("KEST_REGISTRY_MACHINE", dir.filePath("machine.json").toUtf8());
    LoadMainResourceLibrary(QStringLiteral(KEST_BIN_DIR "/lang/english"));
    SetMessageBoxHandler(
        [](const MessageBoxRequest& request) { return DefaultMessageBoxAnswer(request.type); });
    SetKestApp(&app);
}
