#include "app/kestHelpOpener.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestProcessLauncher.h"
#include "platform/DebugOutput.h"
#include "platform/RegistryStore.h"


kestHelpCommand kestHelpOpener::CommandFor(const QString& helpFile, int context)
{
    kestHelpCommand command;
    RegValue viewer;
    if (RegistryStore::QueryValue(RegHive::CurrentUser, CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults"),
                                  QStringLiteral("HelpViewer"), &viewer) == ERROR_SUCCESS &&
        viewer.type == REG_SZ && !viewer.ToString().isEmpty()) {
        // An argument list, never a shell line: the file name cannot become a command.
        command.program = viewer.ToString();
        command.arguments = {helpFile, QString::number(context)};
        return command;
    }
    command.url = QUrl::fromLocalFile(helpFile);
    return command;
}

void kestHelpOpener::HtmlHelp(const QString& helpFile, unsigned int command, int context)
{
    // The help-context command becomes the engine's own; quitting has nothing to close.
    if (command == HELP_QUIT)
        return;
    if (command == HELP_CONTEXT)
        command = HH_HELP_CONTEXT;
    if (command == HH_HELP_CONTEXT)
        Run(CommandFor(helpFile, context));
}

void kestHelpOpener::WinHelp(const QString& helpFile, unsigned int command, int context)
{
    if (command == HELP_CONTEXT)
        Run(CommandFor(helpFile, context));
}

bool kestHelpOpener::Run(const kestHelpCommand& command)
{
    kestProcessLauncher& launcher = GetProcessLauncher();
    if (!command.program.isEmpty())
        return launcher.StartDetached(command.program, command.arguments) != 0;
    if (!launcher.OpenUrl(command.url)) {
        OutputDebugString(QStringLiteral("The help file %1 could not be opened").arg(command.url.toString()));
        return false;
    }
    return true;
}
