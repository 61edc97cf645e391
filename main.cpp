// kestBrenlow: the vault administration program.
//
// The options write the server and its ports into the settings the start-up
// reads, so a run can be pointed at a server without editing them by hand.
#include "app/CKestServerAdminApp.h"
#include "pages/projects/kestProjectPages.h"
#include "pages/server/kestServerPages.h"
#include "platform/RegistryStore.h"
#include "platform/ui/WidgetMessageBox.h"
#include "protocol/RegistrySettings.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace {

bool writePort(const QCommandLineParser& parser, const QString& option, const QString& valueName)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const uint port = parser.value(option).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "kestBrenlow: --%s must be a port from 1 to 65535\n", qPrintable(option));
        return false;
    }
    RegistryStore::CreateKey(RegHive::LocalMachine, ClientKeyPath());
    RegistryStore::SetValue(RegHive::LocalMachine, ClientKeyPath(), valueName, RegValue::Dword(port));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestBrenlow"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Administration of a vault server."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("server"), QStringLiteral("Remember this server as the default one."),
                      QStringLiteral("host")});
    parser.addOption({QStringLiteral("request-port"), QStringLiteral("Remember the request port."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("data-port"), QStringLiteral("Remember the data port."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("admin-port"), QStringLiteral("Remember the admin port."),
                      QStringLiteral("port")});
    parser.process(qtApp);
    if (!writePort(parser, QStringLiteral("request-port"), QStringLiteral("Request Port")) ||
        !writePort(parser, QStringLiteral("data-port"), QStringLiteral("Data Port")) ||
        !writePort(parser, QStringLiteral("admin-port"), QStringLiteral("Admin Port")))
        return 2;

    InstallWidgetMessageBoxHandler();
    RegisterServerPages();
    RegisterProjectPages();
    // The sheet is the program's only window: the run ends when it closes.
    CKestServerAdminApp app;
    if (parser.isSet(QStringLiteral("server")))
        app.SetDefaultAdminVault(parser.value(QStringLiteral("server")));
    app.InitInstance();
    return 0;
}
