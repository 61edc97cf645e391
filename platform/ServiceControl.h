#pragma once
// Control of the vault server's system service, in the shape the vault
// repair uses: open a service by its name, ask it to stop or start, read its
// state, and wait with a clock and a sleep that tests can replace.
//
// kestSystemdServiceControl drives a systemd unit through systemctl. The
// program path and the unit of each service name are machine settings under
// the key given to it:
//   "Systemctl"      the program (default "systemctl")
//   <service name>   the unit (default the name escaped as systemd-escape
//                    does, with ".service" appended)
// A machine without systemd, or without the unit, answers as a missing
// service, and says which of the two it was. systemctl reports no check point; the wait hint is the unit's
// start time-out.

#include <QString>
#include <QStringList>

#include <functional>

enum : quint32
{
    SERVICE_STOPPED = 1,
    SERVICE_START_PENDING = 2,
    SERVICE_STOP_PENDING = 3,
    SERVICE_RUNNING = 4,
};

struct SERVICE_STATUS
{
    quint32 dwCurrentState = 0;
    quint32 dwCheckPoint = 0;
    quint32 dwWaitHint = 0;
};

class kestServiceControl
{
public:
    kestServiceControl();
    virtual ~kestServiceControl();
    kestServiceControl(const kestServiceControl&) = delete;
    kestServiceControl& operator=(const kestServiceControl&) = delete;

    // Why the last Open found no service to control.
    enum class Missing
    {
        // The system's service manager cannot be reached from here.
        NoServiceManager,
        // The manager runs, but knows no service of that name.
        NoSuchService,
    };

    // Opens the service by its name; false when there is no such service.
    virtual bool Open(const QString& serviceName) = 0;
    virtual Missing WhyNotOpened() const { return Missing::NoSuchService; }
    // The stop control; false when it is refused (the service is not running).
    virtual bool Stop() = 0;
    virtual bool Start() = 0;
    virtual bool QueryStatus(SERVICE_STATUS& status) = 0;
    virtual void Close() = 0;

    // Milliseconds of a monotonic clock, and the sleep of the waits.
    std::function<qint64()> TickCount;
    std::function<void(int ms)> Sleep;
};

class kestSystemdServiceControl : public kestServiceControl
{
public:
    // The systemctl run may take at most this long.
    static constexpr int kRunTimeoutMs = 30000;

    explicit kestSystemdServiceControl(const QString& settingsKey);

    // The unit name systemd-escape gives for a text, with ".service".
    static QString UnitNameFor(const QString& serviceName);
    // The most systemctl may write: its answers here are a few lines.
    static constexpr qint64 kMaxOutputBytes = qint64(1) << 20;

    // A systemd time span ("1min 30s", "500ms", "infinity") in milliseconds,
    // at most the largest 32-bit count; -1 for a text that is none.
    static qint64 ParseTimeSpanMs(const QString& text);
    // The unit's states and start time-out in what systemctl show wrote
    // ("Name=value" lines); false when it names neither state.
    static bool ParseShow(const QByteArray& output, QString* loadState, QString* activeState,
                          qint64* startTimeoutMs);

    QString SystemctlPath() const;
    QString UnitFor(const QString& serviceName) const;

    bool Open(const QString& serviceName) override;
    Missing WhyNotOpened() const override { return m_missing; }
    bool Stop() override;
    bool Start() override;
    bool QueryStatus(SERVICE_STATUS& status) override;
    void Close() override;

private:
    // Runs systemctl with the arguments; false when it cannot run or fails.
    bool run(const QStringList& arguments, QByteArray* output = nullptr) const;
    // The unit's properties as systemctl show lists them; false without them.
    bool show(const QString& unit, QString* loadState, QString* activeState, qint64* startTimeoutMs) const;

    QString m_settingsKey;
    QString m_unit;
    Missing m_missing = Missing::NoSuchService;
};
