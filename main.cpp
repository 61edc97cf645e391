// kestBrenlow: the vault administration program.
//
// The options write the server and its ports into the settings the start-up
// reads, so a run can be pointed at a server without editing them by hand.
// Remembered passwords go to the desktop's secret store.
#include "app/CKestServerAdminApp.h"
#include "app/ProgramOptions.h"
#include "app/kestKeychainCredentialStore.h"
#include "operations/kestOperationsRegistration.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/server/kestServerPages.h"
#include "platform/RegistryStore.h"
#include "platform/ui/PlainToolkitTexts.h"
#include "platform/ui/ShellFileProgressDialog.h"
#include "platform/ui/WidgetMessageBox.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

int main(int argc, char** argv)
{
    // Help needs no display: it is answered before the widgets start.
    if (AsksForHelp(argc, argv))
        return ShowProgramHelp(argc, argv);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestBrenlow"));

    QCommandLineParser parser;
    AddProgramOptions(parser);
    parser.process(qtApp);
    // Until the program's own box can tell it, a settings file the options
    // could not be written into is said where the options were given.
    RegistryStore::SetSaveFailureListener([](const RegistryStore::SaveFailure& failure) {
        std::fprintf(stderr, "kestBrenlow: the settings file %s could not be written: %s\n",
                     qPrintable(failure.path), qPrintable(failure.reason));
    });
    QStringList messages;
    const bool written = WritePortOptions(parser, messages);
    for (const QString& message : messages)
        std::fprintf(stderr, "%s\n", qPrintable(message));
    if (!written)
        return 2;

    InstallDesktopCredentialStore();
    InstallWidgetMessageBoxHandler();
    InstallPlainToolkitTexts();
    InstallShellFileProgressDialog();
    RegisterServerPages();
    RegisterProjectPages();
    RegisterOperations();
    // The sheet is the program's only window: the run ends when it closes.
    CKestServerAdminApp app;
    if (parser.isSet(QStringLiteral("server")))
        app.SetDefaultAdminVault(parser.value(QStringLiteral("server")));
    app.InitInstance();
    return 0;
}
