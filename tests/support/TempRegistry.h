#pragma once
// Points both registry hives at files in a temporary folder for the life of
// the object, so a test never reads or writes the real settings.

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

class TempRegistry
{
public:
    TempRegistry()
    {
        remember("KEST_REGISTRY_USER", m_user);
        remember("KEST_REGISTRY_MACHINE", m_machine);
        qputenv("KEST_REGISTRY_USER", (m_dir.path() + "/user.json").toUtf8());
        qputenv("KEST_REGISTRY_MACHINE", (m_dir.path() + "/machine.json").toUtf8());
    }
    ~TempRegistry()
    {
        restore("KEST_REGISTRY_USER", m_user);
        restore("KEST_REGISTRY_MACHINE", m_machine);
    }
    TempRegistry(const TempRegistry&) = delete;
    TempRegistry& operator=(const TempRegistry&) = delete;

    // Makes the machine hive unwritable, as for a user without the right.
    void DenyMachineWrites() { qputenv("KEST_REGISTRY_MACHINE", "/proc/kest-denied/machine.json"); }

private:
    struct Saved
    {
        bool set = false;
        QByteArray value;
    };
    static void remember(const char* name, Saved& saved)
    {
        saved.set = qEnvironmentVariableIsSet(name);
        saved.value = qgetenv(name);
    }
    static void restore(const char* name, const Saved& saved)
    {
        if (saved.set)
            qputenv(name, saved.value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
    Saved m_user;
    Saved m_machine;
};
