/*
 * Declares the program's command-line options and handles help and the ports outside the normal
 * start. Help is spotted in the raw arguments and printed through a throwaway QCoreApplication;
 * the port options are checked and written to the settings one at a time, collecting a message for
 * each one the user must hear about.
 */
#include "app/ProgramOptions.h"

#include "protocol/RegistrySettings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

void AddProgramOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Administration of a vault server."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("server"), QStringLiteral("Remember this server as the default one."),
                      QStringLiteral("host")});
    parser.addOption({QStringLiteral("request-port"), QStringLiteral("Remember the request port."),
                      QStringLiteral("port")});
    parser.addOption(
        {QStringLiteral("data-port"), QStringLiteral("Remember the data port."), QStringLiteral("port")});
    parser.addOption(
        {QStringLiteral("admin-port"), QStringLiteral("Remember the admin port."), QStringLiteral("port")});
}

bool AsksForHelp(int argc, char** argv)
{
    // Scans raw argv before any application object exists; a "--" ends the options, and only exact
    // spellings match, so "--help=x" does not.
    for (int i = 1; i < argc; ++i) {
        const QLatin1String argument(argv[i]);
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help") ||
            argument == QLatin1String("-?") || argument == QLatin1String("--help-all"))
            return true;
    }
    return false;
}

int ShowProgramHelp(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestBrenlow"));
    QCommandLineParser parser;
    AddProgramOptions(parser);
    // Prints the help and ends the program with code 0.
    parser.process(core);
    // Reached only when process() does not exit, which the help options make it do.
    return 0;
}

bool WritePortOptions(const QCommandLineParser& parser, QStringList& messages)
{
    struct Option
    {
        const char* name;
        int defaultPort;
    } const options[] = {
        {"request-port", kDefaultRequestPort},
        {"data-port", kDefaultDataPort},
        {"admin-port", kDefaultAdminPort},
    };
    for (const Option& option : options) {
        const QString name = QString::fromLatin1(option.name);
        if (!parser.isSet(name))
            continue;
        bool ok = false;
        const uint port = parser.value(name).toUInt(&ok);
        // toUInt rejects signs and non-digits; 0 and anything above 65535 are refused too, so
        // "70000" gives the message and false.
        if (!ok || port == 0 || port > 65535) {
            messages.append(QStringLiteral("kestBrenlow: --%1 must be a port from 1 to 65535").arg(name));
            // Ports are handled in the table's order, not the command line's, and earlier ones
            // stay written: with --request-port 9000 --data-port 0 the request port is already
            // kept when false returns.
            return false;
        }
        switch (WriteClientPort(option.defaultPort, port)) {
        case ClientPortWrite::Machine:
            break;
        // A user-level write is a success with a warning and the loop goes on; only Failed stops
        // it.
        case ClientPortWrite::User:
            messages.append(
                QStringLiteral("kestBrenlow: the machine settings cannot be written; --%1 is kept "
                               "in this user's settings")
                    .arg(name));
            break;
        case ClientPortWrite::Failed:
            messages.append(
                QStringLiteral("kestBrenlow: --%1 could not be written to the settings").arg(name));
            return false;
        }
    }
    return true;
}
