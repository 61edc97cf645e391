// kestTestVault: the test vault server as a program, for running the
// administration tool against a local vault.

#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultServer.h"

#include <QCoreApplication>
#include <QCommandLineParser>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set only by the signal handler and polled by main's wait loop; sig_atomic_t keeps the write from
// the handler well defined.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// An option that is absent leaves *port at its default and still succeeds. Text that is not a
// number, or a value above 65535 such as "70000", fails and leaves *port untouched.
bool portOption(const QCommandLineParser& parser, const QString& name, quint16* port)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const uint value = parser.value(name).toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestTestVault"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A vault server on 127.0.0.1 for tests and trials."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("seed"),
                      QStringLiteral("Vault content to start with: demo, large (the demo with thousands of "
                                     "statuses, users and groups) or empty."),
                      QStringLiteral("name"), QStringLiteral("empty")});
    parser.addOption({QStringLiteral("request-port"), QStringLiteral("Request port (0: a free one)."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("data-port"), QStringLiteral("Data port (0: a free one)."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("admin-port"), QStringLiteral("Admin port (0: a free one)."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("idle-timeout"),
                      QStringLiteral("Milliseconds a client may stay silent before its connection ends."),
                      QStringLiteral("ms"), QString::number(TestVaultServer::kDefaultIdleTimeoutMs)});
    parser.process(app);

    // Ports not given on the command line keep the defaults from Ports.
    TestVaultServer::Ports ports;
    if (!portOption(parser, QStringLiteral("request-port"), &ports.Request) ||
        !portOption(parser, QStringLiteral("data-port"), &ports.Data) ||
        !portOption(parser, QStringLiteral("admin-port"), &ports.Admin)) {
        std::fprintf(stderr, "kestTestVault: a port must be a number from 0 to 65535\n");
        return 2;
    }

    bool idleOk = false;
    const int idleMs = parser.value(QStringLiteral("idle-timeout")).toInt(&idleOk);
    // Values such as "0", "-5" or "abc" are refused with exit code 2.
    if (!idleOk || idleMs < 1) {
        std::fprintf(stderr, "kestTestVault: the idle time-out must be a positive number of milliseconds\n");
        return 2;
    }

    TestVaultServer server;
    server.SetIdleTimeout(idleMs);
    // The seed fills the server state before Start, so the vault has its content before any port
    // listens; "empty" leaves the state as constructed.
    const QString seed = parser.value(QStringLiteral("seed"));
    if (seed == QStringLiteral("demo")) {
        TestVaultSeed::Demo(server.State());
    } else if (seed == QStringLiteral("large")) {
        TestVaultSeed::Large(server.State());
    } else if (seed != QStringLiteral("empty")) {
        std::fprintf(stderr, "kestTestVault: unknown seed '%s' (demo, large or empty)\n", qPrintable(seed));
        return 2;
    }

    // The handlers are installed before Start, so a SIGINT or SIGTERM that arrives while starting
    // still ends in Stop rather than the default kill.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Runs for hours as the demo vault: no test reads the connections' bytes.
    server.SetRecording(false);
    if (!server.Start(ports)) {
        std::fprintf(stderr, "kestTestVault: %s\n", qPrintable(server.LastError()));
        return 1;
    }
    // Prints the ports actually bound, so a caller that asked for 0 learns the chosen ports; the
    // flush lets a script reading through a pipe see them at once.
    std::printf("request-port %u\ndata-port %u\nadmin-port %u\n", server.RequestPort(), server.DataPort(),
                server.AdminPort());
    std::fflush(stdout);
    // The handler only sets the flag, so the loop checks it every 100 ms and the shutdown work
    // happens here.
    while (!g_stop)
        ::usleep(100 * 1000);
    server.Stop();
    return 0;
}
