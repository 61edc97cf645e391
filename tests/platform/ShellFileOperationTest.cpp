#include "platform/ShellFileOperation.h"
#include "platform/FileClock.h"
#include "platform/MessageBox.h"
#include "platform/OpenForWriting.h"
#include "platform/SystemFileName.h"
#include "support/FileSizeLimit.h"
#include "support/FuseBindMount.h"
#include "support/RawFileNames.h"
#include "support/WriteHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>

namespace {

// Records each reported copy step and answers with the test's own step.
class RecordingProgress : public ShellFileProgress
{
public:
    using Step = std::function<bool(qint64, qint64, const QString&)>;
    explicit RecordingProgress(Step step) : m_step(std::move(step)) {}
    bool Update(qint64 done, qint64 total, const QString& name) override { return m_step(done, total, name); }

private:
    Step m_step;
};

class ShellFileOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", Path("share-data").toUtf8());
        m_oldBox = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            asked.append(request);
            return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : DefaultMessageBoxAnswer(request.type);
        });
        QDir().mkpath(Path("to"));
    }
    void TearDown() override
    {
        RemoveRawTree(QFile::encodeName(m_dir.path()));
        if (m_other) {
            RemoveRawTree(QFile::encodeName(m_other->path()));
            m_other.reset();
        }
        SetShellFileProgressFactory({});
        FileClock::SetStepForTest(0);
        SetMessageBoxHandler(m_oldBox);
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    void Write(const QString& relative, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QStringList Entries(const QString& relative) const
    {
        return QDir(Path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    int Run(unsigned int func, const QStringList& from, const QStringList& to, bool* aborted = nullptr)
    {
        SHFILEOPSTRUCT op;
        op.wFunc = func;
        op.pFrom = from;
        op.pTo = to;
        const int result = SHFileOperation(&op);
        if (aborted)
            *aborted = op.fAnyOperationsAborted;
        return result;
    }
    void ProgressBy(std::function<bool(qint64, qint64)> step)
    {
        ProgressByName([step](qint64 done, qint64 total, const QString&) { return step(done, total); });
    }
    // The step is also told the name of the file being copied.
    void ProgressByName(RecordingProgress::Step step)
    {
        SetShellFileProgressFactory([step](void*, unsigned int) { return std::make_unique<RecordingProgress>(step); });
    }

    // A folder on another file system than the test's own, where a move is
    // a copy and a removal; empty when the machine has none.
    QString OtherFileSystem()
    {
        m_other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kest-shellop-XXXXXX"));
        if (!m_other->isValid() ||
            QStorageInfo(m_other->path()).device() == QStorageInfo(m_dir.path()).device())
            return QString();
        return m_other->path();
    }
    void ExpectTheMoveLeavesAHeldFile(const QString& other, std::initializer_list<bool> fromBeforeCases);
    static bool RawExists(const QString& folder, const QByteArray& name)
    {
        struct stat st;
        return ::lstat((QFile::encodeName(folder) + '/' + name).constData(), &st) == 0;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QTemporaryDir> m_other;
    QByteArray m_oldDataHome;
    MessageBoxHandler m_oldBox;
    QList<MessageBoxRequest> asked;
};

// Reading a pipe waits for a writer that never comes: the copy is refused
// before it starts, not left hanging.
TEST_F(ShellFileOperationTest, OnlyFilesFoldersAndLinksAreCopied)
{
    Write("from/dir/a.txt", "a");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("from/dir/pipe")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("from/pipe")).constData(), 0600), 0);
    for (const char* source : {"from/dir", "from/pipe"}) {
        asked.clear();
        EXPECT_EQ(Run(FO_COPY, {Path(source)}, {Path("to")}), SHELL_OP_FAILED) << source;
        EXPECT_TRUE(Entries("to").isEmpty()) << source;
        ASSERT_EQ(asked.size(), 1) << source;
        EXPECT_TRUE(asked[0].text.contains("is not a file, folder or link")) << source;
    }
    // A move that needs no copy takes the pipe along.
    EXPECT_EQ(Run(FO_MOVE, {Path("from/dir")}, {Path("to")}), 0);
    EXPECT_TRUE(QFileInfo(Path("to/dir/pipe")).exists());
}

// The source cut short half-way through its copy: the copy holds neither
// the old nor the new file, so it is a failure and goes.
TEST_F(ShellFileOperationTest, ASourceThatChangesWhileItIsCopiedFailsTheCopy)
{
    const QByteArray big(3 << 20, 'b');
    Write("from/big.bin", big);
    Write("from/dir/big.bin", big);
    for (const char* source : {"from/big.bin", "from/dir"}) {
        Write("from/big.bin", big);
        Write("from/dir/big.bin", big);
        const QString truncated = Path(source).endsWith("dir") ? Path("from/dir/big.bin") : Path(source);
        ProgressBy([&](qint64, qint64) { return QFile::resize(truncated, 1000); });
        asked.clear();
        EXPECT_EQ(Run(FO_COPY, {Path(source)}, {Path("to")}), SHELL_OP_FAILED) << source;
        EXPECT_TRUE(Entries("to").isEmpty()) << source;
        EXPECT_EQ(asked.size(), 1) << source;
    }
}

TEST_F(ShellFileOperationTest, ProgressReachesTheTotalAndCancelLeavesNothingBehind)
{
    Write("from/dir/a.bin", QByteArray(1500000, 'a'));
    Write("from/dir/sub/b.bin", QByteArray(1500000, 'b'));
    QList<QPair<qint64, qint64>> steps;
    ProgressBy([&](qint64 done, qint64 total) {
        steps.append({done, total});
        return true;
    });
    ASSERT_EQ(Run(FO_COPY, {Path("from/dir")}, {Path("to")}), 0);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), qMakePair(qint64(3000000), qint64(3000000)));
    EXPECT_EQ(QFileInfo(Path("to/dir/sub/b.bin")).size(), 1500000);

    QDir().mkpath(Path("again"));
    for (const char* source : {"from/dir", "from/dir/a.bin"}) {
        ProgressBy([](qint64, qint64) { return false; });
        bool aborted = false;
        EXPECT_EQ(Run(FO_COPY, {Path(source)}, {Path("again")}, &aborted), SHELL_OP_CANCELLED) << source;
        EXPECT_TRUE(aborted) << source;
        EXPECT_TRUE(Entries("again").isEmpty()) << source;
    }
}

TEST_F(ShellFileOperationTest, TheTrashRecordIsWrittenWholeBeforeTheItemMoves)
{
    Write("from/a.txt", "a");
    {
        FileSizeLimit full(10);
        ASSERT_TRUE(full.IsActive());
        asked.clear();
        EXPECT_EQ(Run(FO_DELETE, {Path("from/a.txt")}, {}), SHELL_OP_FAILED);
    }
    EXPECT_TRUE(QFileInfo::exists(Path("from/a.txt")));
    EXPECT_TRUE(Entries("share-data/Trash/info").isEmpty());
    EXPECT_TRUE(Entries("share-data/Trash/files").isEmpty());
    ASSERT_EQ(asked.size(), 2); // the question, then the error
    EXPECT_TRUE(asked[1].text.contains("it was not deleted"));

    // With room, each item lands beside its record; a second of the same name takes another.
    ASSERT_EQ(Run(FO_DELETE, {Path("from/a.txt")}, {}), 0);
    Write("from/a b.txt", "2");
    Write("from/a.txt", "3");
    ASSERT_EQ(Run(FO_DELETE, {Path("from/a.txt"), Path("from/a b.txt")}, {}), 0);
    EXPECT_EQ(Entries("share-data/Trash/files"), (QStringList{"a b.txt", "a.2.txt", "a.txt"}));
    QFile record(Path("share-data/Trash/info/a b.txt.trashinfo"));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = record.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_EQ(lines[1], "Path=" + QFile::encodeName(Path("from")).replace(" ", "%20") + "/a%20b.txt");
    EXPECT_TRUE(lines[2].startsWith("DeletionDate=20"));
    EXPECT_EQ(Entries("share-data/Trash/info").size(), 3);
}

// Called directly, a rename still takes only a name in the item's own folder.
TEST_F(ShellFileOperationTest, ARenameRefusesWhatIsNotOneNewName)
{
    Write("p/old.txt", "old");
    Write("p/new", "kept");
    QDir().mkpath(Path("p/sub"));
    ASSERT_TRUE(QFile::link(Path("p/sub"), Path("p/link")));
    struct Case
    {
        const char* name;
        QString to;
    } const cases[] = {
        {"a NUL ending the name early", Path("p/new") + QChar(0) + "evil"},
        {"a folder through a link", Path("p/link/../x")},
        {"another folder", Path("p/sub/x")},
        {"an existing name", Path("p/new")},
        {"the parent", Path("p/..")},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(Run(FO_RENAME, {Path("p/old.txt")}, {c.to}), SHELL_OP_FAILED) << c.name;
        EXPECT_EQ(asked.size(), 1) << c.name;
    }
    EXPECT_EQ(Entries("p"), (QStringList{"link", "new", "old.txt", "sub"}));
    EXPECT_TRUE(Entries("p/sub").isEmpty());
    QFile kept(Path("p/new"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");
    // The same folder written another way is still the same folder.
    EXPECT_EQ(Run(FO_RENAME, {Path("p/old.txt")}, {Path("p//renamed.txt")}), 0);
    EXPECT_TRUE(QFileInfo::exists(Path("p/renamed.txt")));
}

// A listing in text leaves out a name that is no UTF-8 text: a copy made by
// such a listing lacked the file and answered done, a move across file
// systems left it behind. Now the whole item is refused before anything is
// copied or removed, naming a few of what cannot go and counting the rest.
TEST_F(ShellFileOperationTest, AFolderHoldingANameThatIsNoTextIsCarriedWholeOrNotAtAll)
{
    const QString other = OtherFileSystem();
    QStringList places = {Path("from")};
    if (!other.isEmpty())
        places << other;
    for (const QString& place : places) {
        QDir().mkpath(place + "/dir/sub");
        QFile kept(place + "/dir/a.txt");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.close();
        for (char n = '1'; n <= '7'; ++n)
            MakeRawEntry(place + "/dir/sub", QByteArray("n") + n + "\xff", n == '7');
        const QString first =
            SystemFileName::RefusalText(QFile::decodeName(QFile::encodeName(place) + "/dir/sub/n1\xff"));
        // Within one file system a move is a rename and needs no copy.
        QList<unsigned int> refused = {FO_COPY};
        if (place == other)
            refused << FO_MOVE;
        for (unsigned int func : refused) {
            const std::string where = place.toStdString() + (func == FO_MOVE ? " move" : " copy");
            asked.clear();
            EXPECT_EQ(Run(func, {place + "/dir"}, {Path("to")}), SHELL_OP_FAILED) << where;
            ASSERT_EQ(asked.size(), 1) << where;
            EXPECT_TRUE(asked[0].text.contains(first)) << asked[0].text.toStdString();
            EXPECT_TRUE(asked[0].text.endsWith("and 2 more.")) << asked[0].text.toStdString();
            EXPECT_TRUE(Entries("to").isEmpty()) << where;
            EXPECT_TRUE(QFileInfo::exists(place + "/dir/a.txt")) << where;
            EXPECT_TRUE(RawExists(place + "/dir/sub", "n7\xff")) << where;
        }
    }
    ASSERT_EQ(Run(FO_MOVE, {Path("from/dir")}, {Path("to")}), 0);
    EXPECT_TRUE(QFileInfo::exists(Path("to/dir/a.txt")));
    EXPECT_TRUE(RawExists(Path("to/dir/sub"), "n1\xff"));
    EXPECT_FALSE(QFileInfo::exists(Path("from/dir")));

    // Such a name given as text is told as the listing tells it, not as missing.
    const QString text = QFile::decodeName(QFile::encodeName(Path("to/dir/sub")) + "/n1\xff");
    asked.clear();
    EXPECT_EQ(Run(FO_COPY, {text}, {Path("from")}), SHELL_OP_FAILED);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, SystemFileName::RefusalText(text));
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system: the move across file systems went untried";
}

// A file put into the folder while a move across file systems copied it was
// not copied: it stays, so the old place is not removed whole, and the box
// names what stayed. The removal once took it with the rest, unseen.
TEST_F(ShellFileOperationTest, AMoveAcrossFileSystemsRemovesOnlyWhatItCarriedAndNamesWhatStayed)
{
    const QString other = OtherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    for (const char* name : {"/dir/a.bin", "/dir/sub/b.bin"}) {
        QDir().mkpath(QFileInfo(other + name).absolutePath());
        QFile file(other + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    const QString late = other + "/dir/late.txt";
    ProgressBy([&](qint64, qint64) {
        QFile file(late);
        return QFileInfo::exists(late) || (file.open(QIODevice::WriteOnly) && file.write("late") == 4);
    });
    asked.clear();
    EXPECT_EQ(Run(FO_MOVE, {other + "/dir"}, {Path("to")}), SHELL_OP_FAILED);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith("\"dir\" was copied")) << asked[0].text.toStdString();
    EXPECT_TRUE(asked[0].text.endsWith("\n\"" + late + "\"")) << asked[0].text.toStdString();
    EXPECT_EQ(QFileInfo(Path("to/dir/a.bin")).size(), 1000);
    EXPECT_EQ(QFileInfo(Path("to/dir/sub/b.bin")).size(), 1000);
    EXPECT_EQ(QDir(other + "/dir").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"late.txt"}));
}

// A network client refuses every lease its server did not delegate, as a
// writer's hold is refused here: the move carries a file nobody holds.
TEST_F(ShellFileOperationTest, AMoveAcrossFileSystemsFromAShareThatGrantsNoLeaseMovesTheFiles)
{
    const QString other = OtherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    QDir().mkpath(other + "/dir/sub");
    for (const char* name : {"/dir/a.bin", "/dir/sub/b.bin"}) {
        QFile file(other + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    SetLeaseFileSystemForTest(NFS_SUPER_MAGIC, EAGAIN);
    const auto unseam = qScopeGuard([] { SetLeaseFileSystemForTest(0, 0); });
    asked.clear();
    EXPECT_EQ(Run(FO_MOVE, {other + "/dir"}, {Path("to")}), 0);
    EXPECT_EQ(asked.size(), 0);
    EXPECT_EQ(QFileInfo(Path("to/dir/a.bin")).size(), 1000);
    EXPECT_EQ(QFileInfo(Path("to/dir/sub/b.bin")).size(), 1000);
    EXPECT_FALSE(QFileInfo::exists(other + "/dir"));
}

// A file changed in its old place after its copy was made, while the move
// copied the rest: the copy holds it as it was, so it must stay where it is
// and be named. The removal once went by its identity alone and took it, with
// the change lost and no word of it. A second name of a file carried along
// is no change: it goes with the rest. A change that keeps the file's size
// within the step of the file system's clock (of 15 ms here) in which the
// file was written leaves its times as they were, so the copy's look waits
// for that step to pass: the change comes after it, and shows.
TEST_F(ShellFileOperationTest, AMoveAcrossFileSystemsLeavesAFileThatChangedAfterItsCopy)
{
    const QString other = OtherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    struct Case
    {
        const char* name;
        // Done to dir/a.bin while dir/sub/b.bin is copied; false when it could not be done.
        std::function<bool(const QString& path)> change;
        bool stays;
    } const cases[] = {
        {"appended in place",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::Append) && file.write("more") == 4;
         },
         true},
        {"its modification time set, its size kept",
         [](const QString& path) {
             const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
             return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
                    0;
         },
         true},
        {"written where it lies, its size kept",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::ReadWrite) && file.write("more") == 4;
         },
         true},
        {"a second name of it, carried too, removed first", [](const QString&) { return true; }, false},
    };
    for (const Case& c : cases) {
        const QString dir = other + "/dir";
        QDir(dir).removeRecursively();
        QDir(Path("to/dir")).removeRecursively();
        FileClock::SetStepForTest(15'000'000);
        QDir().mkpath(dir + "/sub");
        for (const char* name : {"/a.bin", "/sub/b.bin"}) {
            QFile file(dir + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
        }
        if (!c.stays) { // named before a.bin, so removed before it
            ASSERT_EQ(::link(QFile::encodeName(dir + "/a.bin").constData(),
                             QFile::encodeName(dir + "/0.bin").constData()),
                      0);
        }
        bool changed = false;
        ProgressByName([&](qint64, qint64, const QString& name) {
            if (name == "b.bin" && !changed)
                changed = c.change(dir + "/a.bin");
            return true;
        });
        asked.clear();
        const int result = Run(FO_MOVE, {dir}, {Path("to")});
        ASSERT_TRUE(changed) << c.name;
        EXPECT_EQ(QFileInfo(Path("to/dir/a.bin")).size(), 1000) << c.name;
        EXPECT_EQ(QFileInfo(Path("to/dir/sub/b.bin")).size(), 1000) << c.name;
        if (!c.stays) {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_TRUE(asked.isEmpty()) << c.name;
            EXPECT_FALSE(QFileInfo::exists(dir)) << c.name;
            continue;
        }
        EXPECT_EQ(result, SHELL_OP_FAILED) << c.name;
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_TRUE(asked[0].text.startsWith("\"dir\" was copied")) << asked[0].text.toStdString();
        EXPECT_TRUE(asked[0].text.endsWith("\n\"" + dir + "/a.bin\"")) << asked[0].text.toStdString();
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"a.bin"}))
            << c.name;
    }
}

// A file another program holds open for writing may take a save whose bytes
// land after the move's copy read it, stamped before the copy's look: the
// move leaves it where it is, held from before the move (nothing is
// copied or removed) or opened while the move copied the rest (the copy
// stands, and the file stays and is named), and the save lands whole.
void ShellFileOperationTest::ExpectTheMoveLeavesAHeldFile(const QString& other,
                                                          std::initializer_list<bool> fromBeforeCases)
{
    for (const bool fromBefore : fromBeforeCases) {
        const char* label = fromBefore ? "held from before the move" : "opened while the rest was copied";
        const QString dir = other + "/dir";
        QDir(dir).removeRecursively();
        QDir(Path("to/dir")).removeRecursively();
        QDir().mkpath(dir + "/sub");
        for (const char* name : {"/a.bin", "/sub/b.bin"}) {
            QFile file(dir + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
        }
        std::optional<WriteHolder> holder;
        if (fromBefore)
            holder.emplace(dir + "/a.bin");
        ProgressByName([&](qint64, qint64, const QString& name) {
            if (name == "b.bin" && !holder)
                holder.emplace(dir + "/a.bin");
            return true;
        });
        asked.clear();
        EXPECT_EQ(Run(FO_MOVE, {dir}, {Path("to")}), SHELL_OP_FAILED) << label;
        ASSERT_TRUE(holder && holder->IsHolding()) << label;
        ASSERT_EQ(asked.size(), 1) << label;
        const QString expected =
            fromBefore
                ? QString("Cannot move \"dir\": \"%1/a.bin\" was not moved: another program has it open "
                          "for writing")
                      .arg(dir)
                : QString("\"dir\" was copied, but what follows stayed in its old place, as another "
                          "program has it open for writing");
        EXPECT_TRUE(asked[0].text.startsWith(expected)) << asked[0].text.toStdString();
        if (fromBefore) {
            EXPECT_FALSE(QFileInfo::exists(Path("to/dir"))) << label;
            EXPECT_EQ(Entries("to"), QStringList()) << label;
        } else {
            EXPECT_TRUE(asked[0].text.endsWith("\n\"" + dir + "/a.bin\"")) << asked[0].text.toStdString();
            EXPECT_EQ(QFileInfo(Path("to/dir/sub/b.bin")).size(), 1000) << label;
        }
        ASSERT_TRUE(holder->SaveAndEnd("saved")) << label;
        QFile moved(dir + "/a.bin");
        ASSERT_TRUE(moved.open(QIODevice::ReadOnly)) << label;
        EXPECT_EQ(moved.readAll(), QByteArray(1000, 'x') + "saved") << label;
    }
}

TEST_F(ShellFileOperationTest, AMoveAcrossFileSystemsLeavesAFileAnotherProgramHoldsOpenForWriting)
{
    const QString other = OtherFileSystem();
    if (other.isEmpty())
        GTEST_SKIP() << "no second file system";
    ExpectTheMoveLeavesAHeldFile(other, {true, false});
}

// A FUSE file system leaves the lease to the kernel, which sees every
// program opening the file through the mount. Held from before the move
// only: a file the move copied and removed at once may still count as open
// to the daemon, which then keeps it under a hidden name of its own a while,
// and the move names that as left behind.
TEST_F(ShellFileOperationTest, AMoveFromAFuseMountLeavesAFileAnotherProgramHoldsOpenForWriting)
{
    FuseBindMount fuse;
    if (const QString why = fuse.Start(); !why.isEmpty())
        GTEST_SKIP() << "no FUSE mount: " << why.toStdString();
    ExpectTheMoveLeavesAHeldFile(fuse.Path(), {true});
}

} // namespace
