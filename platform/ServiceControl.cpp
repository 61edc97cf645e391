/*
 * Drives systemd units through systemctl child processes, behind the service-control interface.
 * Open resolves the unit from a machine setting or by escaping the name, runs systemctl show, and
 * keeps the unit only when systemd knows it. Stop, Start and QueryStatus act on that kept unit and
 * fail while none is open. Every call goes through run, which bounds both the time and the output
 * size. The "Name=value" lines of show become a service state and a wait hint.
 */
#include "platform/ServiceControl.h"

#include "platform/RegistryStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <limits>

namespace {

// A failed query, or a value that is blank after trimming, gives the fallback, so an empty setting
// never yields an empty program path or unit name.
QString machineText(const QString& key, const QString& name, const QString& fallback)
{
    RegValue value;
    if (RegistryStore::QueryValue(RegHive::LocalMachine, key, name, &value) != ERROR_SUCCESS)
        return fallback;
    const QString text = value.ToString().trimmed();
    return text.isEmpty() ? fallback : text;
}

} // namespace

kestServiceControl::kestServiceControl()
{
    // The clock is static, so every instance shares one start time; the first call starts it and
    // returns about 0.
    TickCount = [] {
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        return clock.elapsed();
    };
    // Clamping negative delays to zero keeps the unsigned cast from turning them into a very long
    // sleep.
    Sleep = [](int ms) { QThread::msleep(unsigned(std::max(0, ms))); };
}

kestServiceControl::~kestServiceControl() = default;

kestSystemdServiceControl::kestSystemdServiceControl(const QString& settingsKey) : m_settingsKey(settingsKey)
{
}

// The name is escaped byte by byte in UTF-8, so each non-ASCII character becomes one \xNN per
// byte. "/" becomes "-", while "-" itself is escaped and only a leading "." is escaped. For
// example, "vault-db" gives "vault\x2ddb.service". The uchar cast keeps bytes above 0x7F from
// printing as negative numbers.
QString kestSystemdServiceControl::UnitNameFor(const QString& serviceName)
{
    QString unit;
    const QByteArray bytes = serviceName.toUtf8();
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == ':' || c == '_' || (c == '.' && i > 0);
        if (c == '/')
            unit += QLatin1Char('-');
        else if (plain)
            unit += QLatin1Char(c);
        else
            unit += QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    return unit + QStringLiteral(".service");
}

// Pieces separated by spaces are summed, so "1min 30s" gives 60000 + 30 × 1000 = 90000. "1min30s"
// is one piece, fails the pattern and gives -1. Units are case-sensitive, so "M" means months and
// "m" means minutes. A bare "5" means 5000.
qint64 kestSystemdServiceControl::ParseTimeSpanMs(const QString& text)
{
    const QString span = text.trimmed();
    if (span == QLatin1String("infinity"))
        return std::numeric_limits<qint32>::max();
    // Digits are ASCII ones: "\\d" would take any script's, which toDouble
    // then reads as nothing.
    static const QRegularExpression part(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)\\s*([a-zA-Z]*)$"));
    // The units systemd writes, and the ones it reads besides.
    static const QList<std::pair<QStringList, double>> units = {
        {{QStringLiteral("us"), QStringLiteral("usec")}, 0.001},
        {{QStringLiteral("ms"), QStringLiteral("msec")}, 1},
        {{QString(), QStringLiteral("s"), QStringLiteral("sec")}, 1000},
        {{QStringLiteral("min"), QStringLiteral("m")}, 60000},
        {{QStringLiteral("h"), QStringLiteral("hr")}, 3600000},
        {{QStringLiteral("d")}, 86400000},
        {{QStringLiteral("w")}, 604800000},
        {{QStringLiteral("M")}, 2629800000.0},
        {{QStringLiteral("y")}, 31557600000.0},
    };
    double total = 0;
    const QStringList pieces = span.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return -1;
    for (const QString& piece : pieces) {
        const QRegularExpressionMatch match = part.match(piece);
        if (!match.hasMatch())
            return -1;
        double factor = -1;
        // A bare number captures an empty unit, which matches the QString() entry for seconds.
        for (const auto& [names, value] : units)
            if (names.contains(match.captured(2)))
                factor = value;
        if (factor < 0)
            return -1;
        total += match.captured(1).toDouble() * factor;
    }
    // The cast truncates, so "500us" (0.5 ms) gives 0.
    return qint64(std::min(total, double(std::numeric_limits<qint32>::max())));
}

QString kestSystemdServiceControl::SystemctlPath() const
{
    return machineText(m_settingsKey, QStringLiteral("Systemctl"), QStringLiteral("systemctl"));
}

QString kestSystemdServiceControl::UnitFor(const QString& serviceName) const
{
    // The service name itself is the value name under the settings key.
    return machineText(m_settingsKey, serviceName, UnitNameFor(serviceName));
}

bool kestSystemdServiceControl::run(const QStringList& arguments, QByteArray* output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(SystemctlPath(), arguments, QIODevice::ReadOnly);
    // The time-out is measured from this point on, so waiting for the program to start can add up
    // to another kRunTimeoutMs.
    if (!process.waitForStarted(kRunTimeoutMs))
        return false;
    // The program is a machine setting: what it writes is taken only up to
    // its bound, and only within the run's time.
    QElapsedTimer clock;
    clock.start();
    QByteArray written;
    bool within = true;
    while (within && process.state() != QProcess::NotRunning) {
        const auto left = [&clock] { return kRunTimeoutMs - clock.elapsed(); };
        if (left() <= 0) {
            within = false;
            break;
        }
        // Once its output is closed, only the program's end is waited for.
        if (!process.waitForReadyRead(int(left())) && process.state() != QProcess::NotRunning) {
            const qint64 remaining = left();
            within = remaining > 0 && process.waitForFinished(int(remaining));
        }
        written += process.readAllStandardOutput();
        // Checking after every read stops a program that writes without end once it passes 1 MiB,
        // before more is buffered.
        if (written.size() > kMaxOutputBytes) {
            within = false;
            break;
        }
    }
    if (!within) {
        process.kill();
        // The killed program gets up to a second to end before the QProcess is destroyed.
        process.waitForFinished(1000);
        return false;
    }
    // This read collects output that arrived between the last read and the program's end.
    written += process.readAllStandardOutput();
    if (written.size() > kMaxOutputBytes)
        return false;
    if (output)
        *output = written;
    // Output is stored before the exit is judged, so a crash or a non-zero exit code returns false
    // with output already filled in.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A line without "=", or one starting with it, is skipped. The value keeps everything after the
// first "=". Fields that are absent leave the caller's values as they were. A time-out alone does
// not count as an answer, and a time-out that cannot be parsed is stored as -1.
bool kestSystemdServiceControl::ParseShow(const QByteArray& output, QString* loadState, QString* activeState,
                                          qint64* startTimeoutMs)
{
    bool any = false;
    for (const QByteArray& raw : output.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString name = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (name == QLatin1String("LoadState"))
            *loadState = value, any = true;
        else if (name == QLatin1String("ActiveState"))
            *activeState = value, any = true;
        else if (name == QLatin1String("TimeoutStartUSec"))
            *startTimeoutMs = ParseTimeSpanMs(value);
    }
    return any;
}

bool kestSystemdServiceControl::show(const QString& unit, QString* loadState, QString* activeState,
                                     qint64* startTimeoutMs) const
{
    QByteArray output;
    // The "--" makes systemctl take a unit name that begins with "-" as a unit, not an option.
    return run({QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState,TimeoutStartUSec"),
                QStringLiteral("--"), unit},
               &output) &&
           ParseShow(output, loadState, activeState, startTimeoutMs);
}

bool kestSystemdServiceControl::Open(const QString& serviceName)
{
    // Closing first means a failed Open leaves no earlier unit behind.
    Close();
    const QString unit = UnitFor(serviceName);
    QString loadState, activeState;
    qint64 timeout = 0;
    // systemctl that cannot run, or that finds no systemd to talk to,
    // fails; a unit systemd does not know is "not-found".
    if (!show(unit, &loadState, &activeState, &timeout)) {
        m_missing = Missing::NoServiceManager;
        return false;
    }
    // Output that names ActiveState but no LoadState is also treated as no such service.
    if (loadState == QLatin1String("not-found") || loadState.isEmpty()) {
        m_missing = Missing::NoSuchService;
        return false;
    }
    m_unit = unit;
    return true;
}

bool kestSystemdServiceControl::Stop()
{
    SERVICE_STATUS status;
    // Checking the status first makes stopping an already stopped unit return false, as a refused
    // stop control would. With --no-block, systemctl returns once the job is queued, so callers
    // poll QueryStatus to see the unit stop.
    if (m_unit.isEmpty() || !QueryStatus(status) || status.dwCurrentState == SERVICE_STOPPED)
        return false;
    return run({QStringLiteral("stop"), QStringLiteral("--no-block"), QStringLiteral("--"), m_unit});
}

bool kestSystemdServiceControl::Start()
{
    return !m_unit.isEmpty() &&
           run({QStringLiteral("start"), QStringLiteral("--no-block"), QStringLiteral("--"), m_unit});
}

bool kestSystemdServiceControl::QueryStatus(SERVICE_STATUS& status)
{
    QString loadState, activeState;
    qint64 timeout = 0;
    if (m_unit.isEmpty() || !show(m_unit, &loadState, &activeState, &timeout))
        return false;
    status = SERVICE_STATUS{};
    if (activeState == QLatin1String("deactivating"))
        status.dwCurrentState = SERVICE_STOP_PENDING;
    else if (activeState == QLatin1String("activating"))
        status.dwCurrentState = SERVICE_START_PENDING;
    else if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading"))
        status.dwCurrentState = SERVICE_RUNNING;
    else
        status.dwCurrentState = SERVICE_STOPPED;
    // A time-out of -1 from a failed parse becomes 0, and "1min 30s" gives 90000. dwCheckPoint
    // stays 0.
    status.dwWaitHint = quint32(std::max<qint64>(0, timeout));
    return true;
}

void kestSystemdServiceControl::Close()
{
    m_unit.clear();
}
