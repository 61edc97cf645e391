/*
 * Turns a help file and a context number into either a viewer to start or a page for the program's
 * help window, then runs it. PageFor maps the context through the application's topic table to a
 * page in the folder beside the help file. CommandFor prefers a viewer set in the user's settings.
 * Run starts that viewer detached, or shows the page and reports one that is not on disk.
 */
#include "app/kestHelpOpener.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpWindow.h"
#include "app/kestProcessLauncher.h"
#include "platform/DebugOutput.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Contexts are offset by this base, and only numbers above it have a topic: 0x10005 looks up topic
// 5, while 0x10000 itself gives no page.
constexpr int kContextBase = 0x10000;

} // namespace

QString kestHelpOpener::PageFolderFor(const QString& helpFile)
{
    // A help file at /opt/x/app.chm gives the folder /opt/x/help.
    return QFileInfo(helpFile).absolutePath() + QStringLiteral("/help");
}

QString kestHelpOpener::PageFor(const QString& helpFile, int context)
{
    QString topic;
    if (context <= kContextBase || !CKestServerAdminApp::GetHelpTopic(context - kContextBase, topic))
        return QString();
    // The topic names the page inside the help file; only its last part
    // names our page, so no topic can reach outside the page folder.
    return PageFolderFor(helpFile) + QLatin1Char('/') + topic.section(QLatin1Char('/'), -1);
}

kestHelpCommand kestHelpOpener::CommandFor(const QString& helpFile, int context)
{
    kestHelpCommand command;
    const QString page = PageFor(helpFile, context);
    RegValue viewer;
    if (RegistryStore::QueryValue(RegHive::CurrentUser, CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults"),
                                  QStringLiteral("HelpViewer"), &viewer) == ERROR_SUCCESS &&
        viewer.type == REG_SZ && !viewer.ToString().isEmpty()) {
        // An argument list, never a shell line: the file name cannot become a command.
        command.program = viewer.ToString();
        // Without a page for the context, the viewer gets the help file itself.
        command.arguments = {page.isEmpty() ? helpFile : page, QString::number(context)};
        return command;
    }
    if (!page.isEmpty())
        command.url = QUrl::fromLocalFile(page);
    return command;
}

void kestHelpOpener::HtmlHelp(const QString& helpFile, unsigned int command, int context)
{
    // The help-context command becomes the engine's own; quitting has nothing to close.
    if (command == HELP_QUIT)
        return;
    // Both context commands end up opening the page; every other command is ignored.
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
    if (!command.program.isEmpty())
        return GetProcessLauncher().StartDetached(command.program, command.arguments) != 0;
    const QString page = command.url.toLocalFile();
    // An empty url, meaning the context had no topic, is reported the same way as a missing file.
    if (page.isEmpty() || !QFileInfo(page).isFile()) {
        OutputDebugString(QStringLiteral("The help page %1 is not installed").arg(page));
        if (CKestServerAdminApp* app = KestApp())
            app->MsgError(nullptr, kestHelpWindow::Text(kestHelpWindow::kMissingPageText)
                                       .arg(QDir::toNativeSeparators(page)));
        return false;
    }
    kestHelpWindow::Instance().ShowPage(command.url);
    return true;
}
