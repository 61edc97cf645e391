// The programs started for the user run with the user's own configuration
// home, settings files and run folder, not those a run of the tool keeps for
// itself: whatever they save then stays with the user. Each way of starting a program is followed to
// the program itself, which tells what it was given through a pipe.

#include "app/kestProcessLauncher.h"
#include "platform/ui/DesktopOpener.h"
#include "support/DesktopAssociations.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a run of the tool changes for itself, in the order the program tells them.
constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "KEST_REGISTRY_USER",
                                      "KEST_REGISTRY_MACHINE", "KEST_RUN_FOLDER"};

// Sets a variable (or unsets it, for a null value) for the object's life.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, const char* value)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        value ? qputenv(name, value) : qunsetenv(name);
    }
    ~EnvironmentValue() { m_set ? qputenv(m_name.constData(), m_previous) : qunsetenv(m_name.constData()); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    QByteArray m_name;
    bool m_set;
    QByteArray m_previous;
};

class UserProgramEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString pipe = m_dir.filePath("heard");
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Open for writing too, so the program's open never waits for a reader.
        m_pipe = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_pipe, 0);
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("bin")));
        // The desktop's opener of this test: a program that tells what it got.
        QFile program(m_program);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        QByteArray told;
        for (const char* variable : kVariables)
            told += QByteArray("\"${") + variable + "-unset}|\"";
        program.write("#!/bin/sh\nprintf '%s\\n' " + told + "\"$1\" >'" + QFile::encodeName(pipe) + "'\n");
        program.close();
        ASSERT_TRUE(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    void TearDown() override
    {
        if (m_pipe >= 0)
            ::close(m_pipe);
    }

    // The line the program wrote, once it wrote it.
    QString heard()
    {
        QByteArray line;
        char c = 0;
        while (::read(m_pipe, &c, 1) == 1 && c != '\n')
            line += c;
        return QString::fromLocal8Bit(line);
    }

    QTemporaryDir m_dir;
    const QString m_program = m_dir.filePath("bin/xdg-open");
    int m_pipe = -1;
};

TEST_F(UserProgramEnvironmentTest, EveryProgramStartedForTheUserGetsTheUsersOwnConfigurationAndSettings)
{
    const QString text = m_dir.filePath("notes.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a note\n");
    file.close();
    const QByteArray path = QFile::encodeName(m_dir.filePath("bin")) + ':' + qgetenv("PATH");
    const EnvironmentValue searched("PATH", path.constData());

    kestProcessLauncher launcher;
    struct Way
    {
        const char* name;
        std::function<bool()> start;
        QString argument;
    } const ways[] = {
        {"run", [&] { return launcher.Run(m_program, {"run"}, 60000) == 0; }, "run"},
        {"started", [&] { return launcher.StartDetached(m_program, {"started"}) != 0; }, "started"},
        {"watched",
         [&] {
             QEventLoop loop;
             int code = kestProcessLauncher::kNotStarted;
             launcher.RunWatched(m_program, {"watched"}, [&](int exit) {
                 code = exit;
                 loop.quit();
             });
             loop.exec();
             return code == 0;
         },
         "watched"},
        {"an address opened", [&] { return launcher.OpenUrl(QUrl("https://example.invalid/help")); },
         "https://example.invalid/help"},
        {"a file opened",
         [&] {
             DesktopAssociations associations;
             associations.SetViewer({"text/plain"});
             return DesktopOpener::Open(text) == DesktopOpener::Outcome::Opened;
         },
         text},
    };
    // The user's own value of each variable, by its order; an empty one for
    // none set.
    struct Case
    {
        const char* name;
        QStringList users;
        QString expected;
    } const cases[] = {
        {"the user's own set",
         {"/home/ann/.config", "/etc/ann", "/home/ann/user.json", "/home/ann/machine.json", "/home/ann/run"},
         "/home/ann/.config|/etc/ann|/home/ann/user.json|/home/ann/machine.json|/home/ann/run|"},
        {"none of the user's set", {"", "", "", "", ""}, "unset|unset|unset|unset|unset|"},
    };
    for (const Case& c : cases) {
        std::list<EnvironmentValue> set;
        for (qsizetype i = 0; i < std::ssize(kVariables); ++i) {
            const QByteArray variable = kVariables[i];
            set.emplace_back(variable.constData(),
                             QFile::encodeName(m_dir.filePath("the run/" + variable)).constData());
            set.emplace_back(("KEST_USER_" + variable).constData(), c.users[i].toUtf8().constData());
        }
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            ASSERT_TRUE(way.start());
            EXPECT_EQ(heard(), c.expected + way.argument);
        }
    }
    // Outside such a run, a program gets this process's configuration and
    // settings.
    const EnvironmentValue home("XDG_CONFIG_HOME", "/tmp/own/config");
    const EnvironmentValue dirs("XDG_CONFIG_DIRS", nullptr);
    const EnvironmentValue user("KEST_REGISTRY_USER", "/tmp/own/user.json");
    const EnvironmentValue machine("KEST_REGISTRY_MACHINE", nullptr);
    const EnvironmentValue run("KEST_RUN_FOLDER", nullptr);
    ASSERT_EQ(launcher.Run(m_program, {"run"}, 60000), 0);
    EXPECT_EQ(heard(), "/tmp/own/config|unset|/tmp/own/user.json|unset|unset|run");
}

} // namespace
