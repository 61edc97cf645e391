#pragma once
// The one widget application of a page benchmark: offscreen unless the
// caller chose a platform, made on first use.

#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QTemporaryDir>

inline QApplication& PageBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench_pages";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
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
