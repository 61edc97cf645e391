// The looking program is run only from beside the program, and only where
// no one but root and the user could have put another in its place: a copy
// of a program of the platform alone is placed in a folder of its own beside
// a looking program of each kind, while a sound one lies in its working
// folder and its path and the build's own lies where the build put it.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What lies beside the copy of the program under the looking program's name.
enum class Beside
{
    Nothing,
    Looker,
    Folder,
    // A link to the one in the working folder.
    LinkToLooker,
};

struct LookerCase
{
    const char* name;
    Beside beside;
    // Of the looking program, or of the one the link leads to.
    mode_t lookerMode;
    // Of the folder that holds the copy of the program.
    mode_t folderMode;
    bool otherOwner;
    // A part of why it is refused; nullptr where it is run.
    const char* refused;
};

const LookerCase kLookerCases[] = {
    {"OneBesideIsRun", Beside::Looker, 0755, 0755, false, nullptr},
    {"ALinkBesideToASoundOneIsRun", Beside::LinkToLooker, 0755, 0755, false, nullptr},
    {"NoneBesideIsNeverTakenFromTheBuildThePathOrTheWorkingFolder", Beside::Nothing, 0755, 0755, false,
     "is not there"},
    {"OneOthersMayWrite", Beside::Looker, 0757, 0755, false, "may be changed by other users"},
    {"OneItsGroupMayWrite", Beside::Looker, 0775, 0755, false, "may be changed by other users"},
    {"ALinkToOneOthersMayWrite", Beside::LinkToLooker, 0757, 0755, false, "may be changed by other users"},
    {"OneInAFolderOthersMayWrite", Beside::Looker, 0755, 0777, false,
     "lies in a folder other users may change"},
    {"OneOfAnotherUser", Beside::Looker, 0755, 0755, true, "belongs to another user"},
    {"OneNoOneMayRun", Beside::Looker, 0644, 0755, false, "may not be run by this user"},
    {"AFolderInItsPlace", Beside::Folder, 0755, 0755, false, "is not a regular file"},
};

// Each case shows as its name.
void PrintTo(const LookerCase& c, std::ostream* out)
{
    *out << c.name;
}

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Runs the probe at `probe` in `workingFolder`, with that folder as its
// path: its three lines, or more or fewer with what it wrote to stderr.
QStringList runProbe(const QString& probe, const QString& listed, const QString& workingFolder,
                     const QString& scratch)
{
    const QByteArray program = native(probe);
    const QByteArray folder = native(listed);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(folder.constData()), nullptr};
    const QByteArray pathVariable = "PATH=" + native(workingFolder);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable)
        if (qstrncmp(*variable, "PATH=", 5) != 0)
            environment.push_back(*variable);
    environment.push_back(const_cast<char*>(pathVariable.constData()));
    environment.push_back(nullptr);
    const QByteArray out = native(scratch + QStringLiteral("/out"));
    const QByteArray err = native(scratch + QStringLiteral("/err"));
    const QByteArray cwd = native(workingFolder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());
    pid_t child = 0;
    const int failed =
        ::posix_spawn(&child, program.constData(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return {QStringLiteral("not started: %1").arg(failed)};
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const auto read = [](const QByteArray& path) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QString printed = read(out);
    printed.chop(1);
    QStringList lines = printed.split(QLatin1Char('\n'));
    if (lines.size() != 3 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        lines << QStringLiteral("status %1").arg(status) << read(err);
    return lines;
}

class LookerBeside : public ::testing::TestWithParam<LookerCase>
{
};

TEST_P(LookerBeside, RunsOnlyASoundOne)
{
    const LookerCase& c = GetParam();
    if (c.otherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    const QString listed = root.filePath(QStringLiteral("listed"));
    for (const QString& folder : {bin, elsewhere, listed}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(native(folder).constData(), 0755), 0);
    }
    QFile marker(listed + QStringLiteral("/marker"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString probe = bin + QStringLiteral("/LookerProbe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEST_LOOKER_PROBE), probe));
    const QString inWorkingFolder = elsewhere + QStringLiteral("/kestBrenlowLook");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEST_LOOKER_BUILT), inWorkingFolder));
    ASSERT_EQ(::chmod(native(inWorkingFolder).constData(), 0755), 0);

    const QString beside = bin + QStringLiteral("/kestBrenlowLook");
    switch (c.beside) {
    case Beside::Nothing:
        break;
    case Beside::Looker:
        ASSERT_TRUE(QFile::copy(QStringLiteral(KEST_LOOKER_BUILT), beside));
        ASSERT_EQ(::chmod(native(beside).constData(), c.lookerMode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(native(beside).constData(), 65534, 65534), 0);
        }
        break;
    case Beside::Folder:
        ASSERT_TRUE(QDir().mkdir(beside));
        break;
    case Beside::LinkToLooker:
        ASSERT_EQ(::chmod(native(inWorkingFolder).constData(), c.lookerMode), 0);
        ASSERT_TRUE(QFile::link(inWorkingFolder, beside));
        break;
    }
    ASSERT_EQ(::chmod(native(bin).constData(), c.folderMode), 0);

    const QStringList lines = runProbe(probe, listed, elsewhere, root.path());
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], beside);
    if (c.refused) {
        EXPECT_TRUE(lines[1].contains(beside)) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QLatin1String(c.refused))) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("not listed"));
    } else {
        EXPECT_EQ(lines[1], QString());
        EXPECT_EQ(lines[2], QStringLiteral("listed 1"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LookerBeside, ::testing::ValuesIn(kLookerCases),
                         [](const ::testing::TestParamInfo<LookerCase>& info) { return info.param.name; });

} // namespace
