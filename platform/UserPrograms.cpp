#include "platform/UserPrograms.h"

#include <QProcess>

#include <utility>

namespace {

// Each variable the run changed, and the one naming the user's own value.
constexpr std::pair<const char*, const char*> kUserOwn[] = {
    {"XDG_CONFIG_HOME", "KEST_USER_XDG_CONFIG_HOME"},
    {"XDG_CONFIG_DIRS", "KEST_USER_XDG_CONFIG_DIRS"},
    // A program of the user's that is this tool again (or reads its
    // settings) works with the user's settings and notes, not the run's.
    {"KEST_REGISTRY_USER", "KEST_USER_KEST_REGISTRY_USER"},
    {"KEST_REGISTRY_MACHINE", "KEST_USER_KEST_REGISTRY_MACHINE"},
    {"KEST_RUN_FOLDER", "KEST_USER_KEST_RUN_FOLDER"},
};

} // namespace

bool RunKeepsOwnConfiguration()
{
    for (const auto& [variable, users] : kUserOwn)
        if (qEnvironmentVariableIsSet(users))
            return true;
    return false;
}

QProcessEnvironment UserProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [variable, users] : kUserOwn) {
        const QString name = QLatin1String(users);
        if (!environment.contains(name))
            continue;
        const QString value = environment.value(name);
        if (value.isEmpty())
            environment.remove(QLatin1String(variable));
        else
            environment.insert(QLatin1String(variable), value);
        environment.remove(name);
    }
    return environment;
}

qint64 StartUserProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(UserProgramEnvironment());
    qint64 processId = 0;
    return process.startDetached(&processId) ? processId : 0;
}
