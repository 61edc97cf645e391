/*
 * Exercises the free file helpers of kestFileUtils: moves and copies that refuse to replace,
 * unique names, folder listing, deletion, tree copy and search, toolbox-folder detection, file
 * times, cancellation and error logging. Each test builds its own scratch tree with Tree, whose
 * files hold their own relative path, so content checks show which file ended up where. Tests that
 * fake file-system behaviour install FileCreationTime seams and restore them through a scope
 * guard. The log test swaps the Qt message handler and puts the previous one back right after its
 * call.
 */
#include "platform/FileCreationTime.h"
#include "protocol/kestException.h"
#include "protocol/kestFileUtils.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch folder with a tree described by relative paths: a path ending in
// '/' is a folder, any other a file holding its own path as content.
class Tree
{
public:
    // Entries are added in the order given; a nested file creates its parent folders, so those
    // need no entries of their own.
    explicit Tree(const QStringList& entries = {})
    {
        for (const QString& e : entries)
            add(e);
    }
    // An empty relative gives the root itself. Nothing is normalised, so a relative path may carry
    // '..' or a trailing '/'.
    QString path(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() : m_dir.path() + "/" + relative;
    }
    void add(const QString& relative) const
    {
        // A trailing '/' makes only the folder, with all its parents.
        if (relative.endsWith('/')) {
            QDir().mkpath(path(relative));
            return;
        }
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(relative.toUtf8());
    }
    QByteArray content(const QString& relative) const
    {
        QFile f(path(relative));
        // A missing or unreadable file yields "<missing>" rather than an empty array, so a content
        // check cannot pass by accident.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    QStringList names(const QString& relative = QString()) const
    {
        // Includes hidden and system entries, leaves out . and .., and sorts by name, so checks
        // also see dot files, pipes and links.
        QStringList list = QDir(path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot, QDir::Name);
        return list;
    }

private:
    // Removed with everything in it when the Tree is destroyed.
    QTemporaryDir m_dir;
};

// Clears every write bit; the deletion tests expect such a file to be left behind and reported.
void makeReadOnly(const QString& path)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
}

} // namespace

TEST(kestFileUtils, SafeMoveFileMovesOnlyOntoFreeTargets)
{
    Tree tree({"a.txt", "b.txt", "folder/inside.txt"});
    // error starts at 99 to show which calls write it.
    int error = 99;

    // A move onto an existing target fails with kErrorPathNotFound and leaves both files as they
    // were.
    EXPECT_FALSE(SafeMoveFile(tree.path("a.txt"), tree.path("b.txt"), &error));
    EXPECT_EQ(error, kErrorPathNotFound);
    EXPECT_EQ(tree.content("a.txt"), "a.txt");
    EXPECT_EQ(tree.content("b.txt"), "b.txt");

    error = 99;
    EXPECT_FALSE(SafeMoveFile(tree.path("none.txt"), tree.path("c.txt"), &error));
    EXPECT_EQ(error, kErrorPathNotFound);
    // A null error pointer is accepted on failure.
    EXPECT_FALSE(SafeMoveFile(tree.path("none.txt"), tree.path("c.txt"), nullptr));

    error = 99;
    EXPECT_TRUE(SafeMoveFile(tree.path("a.txt"), tree.path("c.txt"), &error));
    EXPECT_EQ(error, 99) << "success leaves the error code alone";
    EXPECT_FALSE(tree.exists("a.txt"));
    EXPECT_EQ(tree.content("c.txt"), "a.txt");

    // Folders move as well, with their contents.
    EXPECT_TRUE(SafeMoveFile(tree.path("folder"), tree.path("moved"), nullptr));
    EXPECT_EQ(tree.content("moved/inside.txt"), "folder/inside.txt");
}

TEST(kestFileUtils, SafeMoveFileAcrossFileSystemsCopiesThenRemoves)
{
    Tree tree({"a.txt"});
    // /dev/shm is tried as a second file system. The test is skipped when that fails or shares
    // st_dev with the scratch tree, since only a different device leads to copy-then-remove.
    QTemporaryDir other("/dev/shm/kest-XXXXXX");
    struct stat here, there;
    if (!other.isValid() || ::stat(QFile::encodeName(tree.path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    const QString target = other.path() + "/a.txt";
    EXPECT_TRUE(SafeMoveFile(tree.path("a.txt"), target, nullptr));
    EXPECT_FALSE(tree.exists("a.txt"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "a.txt");
}

TEST(kestFileUtils, CopyFileNeverReplacesAndLeavesNoPartialFile)
{
    Tree tree({"src.txt", "dst.txt"});
    // An old fixed time shows whether the copy keeps the source's modification time.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile f(tree.path("src.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFile::FileModificationTime));
    }
    int error = 0;
    // An existing target fails with EEXIST and keeps its own content.
    EXPECT_FALSE(CopyFileNoReplace(tree.path("src.txt"), tree.path("dst.txt"), &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(tree.content("dst.txt"), "dst.txt");

    EXPECT_TRUE(CopyFileNoReplace(tree.path("src.txt"), tree.path("new.txt"), &error));
    EXPECT_EQ(tree.content("new.txt"), "src.txt");
    EXPECT_EQ(QFileInfo(tree.path("new.txt")).lastModified(), old);

    // A pipe is refused at once instead of blocking the copy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("pipe")).constData(), 0644), 0);
    EXPECT_FALSE(CopyFileNoReplace(tree.path("pipe"), tree.path("pipe.copy"), &error));
    // A missing source gives ENOENT.
    EXPECT_FALSE(CopyFileNoReplace(tree.path("missing"), tree.path("x"), &error));
    EXPECT_EQ(error, ENOENT);

    // The listing shows that neither the refused pipe copy nor the failed copy to x left a file
    // behind.
    EXPECT_EQ(tree.names(), (QStringList{"dst.txt", "new.txt", "pipe", "src.txt"}));
}

TEST(kestFileUtils, UniqueFileNameStaysInItsFolder)
{
    Tree tree;
    // With no index given, the name is report_<number>_<two-digit counter>; the pattern also
    // admits a negative number.
    const QString name = MakeUniqueFileName(tree.path(), "report", 2);
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(tree.path()) + "/report_-?\\d+_00$")
                    .match(name)
                    .hasMatch())
        << name.toStdString();

    // Fills b_7_00 to b_7_99, every two-digit counter for index 7, so the next call must find none
    // free and return empty. The folder path with a trailing '/' is accepted.
    for (int i = 0; i < 100; ++i)
        tree.add(QString("b_7_%1").arg(i, 2, 10, QChar('0')));
    EXPECT_EQ(MakeUniqueFileName(tree.path() + "/", "b", 2, 7), "");
    // With one digit, b_7_0 is taken by a folder, so folders also count as taken and b_7_1 is
    // next.
    tree.add("b_7_0/");
    EXPECT_EQ(MakeUniqueFileName(tree.path(), "b", 1, 7), tree.path("b_7_1"));

    // A base name is a name: one that would lead out of the folder is refused.
    for (const char* base : {"../evil", "a/b", "..\\evil"})
        EXPECT_EQ(MakeUniqueFileName(tree.path(), base, 2), "") << base;
    // Digit counts of 0 and 10 are both refused with an empty name.
    EXPECT_EQ(MakeUniqueFileName(tree.path(), "x", 0), "");
    EXPECT_EQ(MakeUniqueFileName(tree.path(), "x", 10), "");
}

TEST(kestFileUtils, ListFolderNames)
{
    Tree tree({"f.txt", ".hidden", "sub/deep.txt"});
    // Seeding names with "stale" shows that a successful listing replaces it and a failed one
    // leaves it alone.
    QStringList names{"stale"};
    // Counts direct entries only, hidden ones included; the subfolder's own file is not counted.
    EXPECT_EQ(ListFolderNames(tree.path() + "/", names), 3);
    names.sort();
    EXPECT_EQ(names, (QStringList{".hidden", "f.txt", "sub"}));

    names = QStringList{"stale"};
    EXPECT_EQ(ListFolderNames(tree.path("missing"), names), 0);
    EXPECT_EQ(names, QStringList{"stale"});
    EXPECT_EQ(ListFolderNames(tree.path("sub"), names), 1);
}

TEST(kestFileUtils, DeleteFilesInFolderKeepsFoldersAndReportsFailures)
{
    Tree tree({"a.txt", ".b", "locked.txt", "sub/c.txt", ".hid/x.txt"});
    makeReadOnly(tree.path("locked.txt"));
    // sublink points at a folder; it survives along with the real folders.
    ASSERT_TRUE(QFile::link(tree.path("sub"), tree.path("sublink")));

    QStringList failures;
    // Returns true although locked.txt stayed. failures holds its full path, and hidden files such
    // as .b are removed.
    EXPECT_TRUE(DeleteFilesInFolder(tree.path(), failures));
    EXPECT_EQ(failures, QStringList{tree.path("locked.txt")});
    EXPECT_EQ(tree.names(), (QStringList{".hid", "locked.txt", "sub", "sublink"}));
    EXPECT_TRUE(tree.exists("sub/c.txt"));

    failures.clear();
    // An empty path, a file and a missing folder all return false.
    EXPECT_FALSE(DeleteFilesInFolder("", failures));
    EXPECT_FALSE(DeleteFilesInFolder(tree.path("sub/c.txt"), failures));
    EXPECT_FALSE(DeleteFilesInFolder(tree.path("missing"), failures));
    // A folder whose name starts with a dot is refused too, and its file stays.
    EXPECT_FALSE(DeleteFilesInFolder(tree.path(".hid"), failures));
    EXPECT_TRUE(tree.exists(".hid/x.txt"));
    // None of the refused calls adds to failures.
    EXPECT_TRUE(failures.isEmpty());
}

TEST(kestFileUtils, CopyFolderTree)
{
    Tree tree({"src/a.txt", "src/sub/b.txt", "src/sub/deeper/", "busy/"});
    // A link back up the tree is copied as a link, not walked round and round.
    ASSERT_TRUE(QFile::link("..", tree.path("src/sub/up")));

    // The relative link '..' in src/sub points at src; copied as a link, it resolves to dst.
    EXPECT_TRUE(CopyFolderTree(tree.path("src"), tree.path("dst")));
    EXPECT_EQ(tree.content("dst/a.txt"), "src/a.txt");
    EXPECT_EQ(tree.content("dst/sub/b.txt"), "src/sub/b.txt");
    EXPECT_TRUE(QFileInfo(tree.path("dst/sub/deeper")).isDir());
    EXPECT_EQ(QFileInfo(tree.path("dst/sub/up")).symLinkTarget(), tree.path("dst"));

    // A target that already exists is refused, and nothing is copied into it.
    EXPECT_FALSE(CopyFolderTree(tree.path("src"), tree.path("busy")));
    EXPECT_TRUE(tree.names("busy").isEmpty());

    // An empty source, a file as source and an empty target all return true and create nothing.
    EXPECT_TRUE(CopyFolderTree("", tree.path("x")));
    EXPECT_TRUE(CopyFolderTree(tree.path("src/a.txt"), tree.path("x")));
    EXPECT_TRUE(CopyFolderTree(tree.path("src"), ""));
    EXPECT_FALSE(tree.exists("x"));

    // A file that cannot be copied fails the whole copy.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("src/pipe")).constData(), 0644), 0);
    EXPECT_FALSE(CopyFolderTree(tree.path("src"), tree.path("dst2")));
}

TEST(kestFileUtils, DeleteTreeGoesOnPastFailures)
{
    Tree tree({"t/a.txt", "t/one/b.txt", "t/one/two/locked.txt", "t/one/two/c.txt", "t/other/d.txt", "outside/keep.txt"});
    makeReadOnly(tree.path("t/one/two/locked.txt"));
    // A link out of the tree is removed, never followed.
    ASSERT_TRUE(QFile::link(tree.path("outside"), tree.path("t/one/out")));

    int error = 0;
    // Deletion goes on past the locked file: everything else is removed, leaving only
    // one/two/locked.txt. The link out goes without anything in outside being touched.
    EXPECT_FALSE(DeleteTree(tree.path("t"), error));
    EXPECT_EQ(error, EACCES) << "the read-only file's code, not its folder's";
    EXPECT_EQ(tree.names("t"), QStringList{"one"});
    EXPECT_EQ(tree.names("t/one"), QStringList{"two"});
    EXPECT_EQ(tree.names("t/one/two"), QStringList{"locked.txt"});
    EXPECT_TRUE(tree.exists("outside/keep.txt"));

    ASSERT_EQ(::chmod(QFile::encodeName(tree.path("t/one/two/locked.txt")).constData(), 0644), 0);
    // Once the file is writable again the whole tree goes, and error is reset to 0.
    EXPECT_TRUE(DeleteTree(tree.path("t"), error));
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(tree.exists("t"));

    tree.add("single.txt");
    // A single file can be deleted. A second call on it gives ENOENT, and an empty path fails with
    // error 0.
    EXPECT_TRUE(DeleteTree(tree.path("single.txt"), error));
    EXPECT_FALSE(DeleteTree(tree.path("single.txt"), error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(DeleteTree("", error));
    EXPECT_EQ(error, 0);
}

TEST(kestFileUtils, FindFileInTree)
{
    Tree tree({"root/first/x.txt", "root/first/deep/y.txt", "root/second/Target.TVRPRT"});
    QString found;
    // Names match without regard to case, and found is overwritten on each hit.
    EXPECT_TRUE(FindFileInTree(tree.path("root"), "target.tvrprt", found));
    // The folder that holds it, whatever was searched before.
    EXPECT_EQ(found, tree.path("root/second"));
    EXPECT_TRUE(FindFileInTree(tree.path("root"), "Y.TXT", found));
    EXPECT_EQ(found, tree.path("root/first/deep"));
    EXPECT_FALSE(FindFileInTree(tree.path("root"), "none", found));
    EXPECT_FALSE(FindFileInTree(tree.path("missing"), "x.txt", found));
}

TEST(kestFileUtils, FindFolderContainingHonoursDepth)
{
    Tree tree({"root/a/match here/", "root/b/"});
    QString found;
    // The last argument limits depth: 0 sees only root's children, 1 one level deeper, and -1 has
    // no limit. The match is a case-sensitive substring of the folder name, and with 2 as the
    // fourth argument and a limit of 1 nothing is found.
    EXPECT_FALSE(FindFolderContaining(tree.path("root"), "match", found, 0, 0));
    EXPECT_TRUE(FindFolderContaining(tree.path("root"), "match", found, 0, 1));
    EXPECT_EQ(found, tree.path("root/a/match here"));
    EXPECT_TRUE(FindFolderContaining(tree.path("root"), "match", found, 0, -1));
    EXPECT_FALSE(FindFolderContaining(tree.path("root"), "Match", found, 0, -1));
    EXPECT_FALSE(FindFolderContaining(tree.path("root"), "match", found, 2, 1));
}

TEST(kestFileUtils, ToolboxDataFolderNeedsAllThreeSamples)
{
    // One sample part each under ansi inch, din and ansi metric.
    const QStringList layout{
        "tb/lang/english/ansi inch/bearings/instrument ball bearing_ai.tvrprt",
        "tb/lang/english/din/screws/socket countersunk head screw_din.tvrprt",
        "tb/lang/english/ansi metric/hex bolt_am.tvrprt",
    };
    Tree complete(layout);
    EXPECT_TRUE(IsToolboxDataFolder(complete.path("tb")));

    // Each round drops one sample but keeps its folder, so an empty folder is not enough; all
    // three files are needed.
    for (int missing = 0; missing < layout.size(); ++missing) {
        QStringList partial = layout;
        partial.removeAt(missing);
        Tree tree(partial);
        tree.add(QFileInfo(layout[missing]).path() + "/");
        EXPECT_FALSE(IsToolboxDataFolder(tree.path("tb"))) << missing;
    }
    EXPECT_FALSE(IsToolboxDataFolder(""));
}

TEST(kestFileUtils, FileTimes)
{
    Tree tree({"f.txt"});
    EXPECT_TRUE(SetFileLastWriteTime(tree.path("f.txt"), 1234567890));
    EXPECT_EQ(GetFileModifiedTime(tree.path("f.txt")), 1234567890);
    EXPECT_GT(GetFileCreatedTime(tree.path("f.txt")), 0);

    // A negative time, a missing file (which is not created), an empty path and a folder are all
    // refused.
    EXPECT_FALSE(SetFileLastWriteTime(tree.path("f.txt"), -1));
    EXPECT_FALSE(SetFileLastWriteTime(tree.path("new.txt"), 100));
    EXPECT_FALSE(tree.exists("new.txt"));
    EXPECT_FALSE(SetFileLastWriteTime("", 100));
    EXPECT_FALSE(SetFileLastWriteTime(tree.path(), 100));
    // No birth time can be set here; the failure is said, not hidden.
    EXPECT_FALSE(SetFileCreationTime(tree.path("f.txt"), 100));

    EXPECT_EQ(GetFileModifiedTime(QString()), -1);
    EXPECT_EQ(GetFileCreatedTime(tree.path("missing")), -1);

    const FILETIME epoch = TimeToFileTime(0);
    // The Unix epoch as a FILETIME is 116444736000000000 ticks.
    EXPECT_EQ((quint64(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ull);
    // The year-3000 round trip must come back to the same seconds.
    EXPECT_EQ(UnixTimeFromFileTime(TimeToFileTime(32503680000)), 32503680000); // the year 3000
}

// A creation time goes, as the file system's attribute for it, to a file
// that exists and opens for writing, and only for a time and a path that
// can be one; where the file system takes it, the answer is true.
TEST(kestFileUtils, ACreationTimeIsSetWhereTheFileSystemTakesIt)
{
    constexpr unsigned long kSmbShare = 0xff534d42;
    Tree tree({"f.txt"});
    QList<QByteArray> values;
    // The writer seam records each value it is given and reports success with 0; the reader is
    // left empty.
    FileCreationTime::SetSeam({[](int) { return kSmbShare; },
                               [&values](int, const QByteArray&, const QByteArray& value) {
                                   values << value;
                                   return 0;
                               },
                               {}});
    // Restores the real seams even if an ASSERT returns early.
    const auto restore = qScopeGuard([] { FileCreationTime::SetSeam({}); });
    EXPECT_TRUE(SetFileCreationTime(tree.path("f.txt"), 1234567890));
    ASSERT_EQ(values.size(), 1);
    const FILETIME time = TimeToFileTime(1234567890);
    // The bytes written must equal what AttributeFor builds for the same file system and FILETIME.
    EXPECT_EQ(values[0], FileCreationTime::AttributeFor({kSmbShare, {}, {}}, time).value);

    // A bad time, a missing file, an empty path and a folder are all refused before any write, so
    // values stays at one.
    EXPECT_FALSE(SetFileCreationTime(tree.path("f.txt"), -1));
    EXPECT_FALSE(SetFileCreationTime(tree.path("new.txt"), 100));
    EXPECT_FALSE(tree.exists("new.txt"));
    EXPECT_FALSE(SetFileCreationTime("", 100));
    EXPECT_FALSE(SetFileCreationTime(tree.path(), 100));
    EXPECT_EQ(values.size(), 1);
}

TEST(kestFileUtils, ThrowIfCancelled)
{
    // A null flag is never treated as cancelled.
    ThrowIfCancelled(nullptr);
    std::atomic<bool> cancelled{false};
    ThrowIfCancelled(&cancelled);
    cancelled = true;
    try {
        // A set flag throws a heap kestException with code 8 and an empty message; the catcher
        // owns it and deletes it.
        ThrowIfCancelled(&cancelled);
        FAIL() << "no exception";
    } catch (kestException* e) {
        EXPECT_EQ(e->GetCode(), 8);
        EXPECT_TRUE(e->GetMessage().isEmpty());
        delete e;
    }
}

namespace {
QStringList g_logged;
// Keeps warnings only; every other message type is dropped.
void capture(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_logged.append(text);
}
} // namespace

TEST(kestFileUtils, ErrorEventGoesToTheWarningLog)
{
    g_logged.clear();
    // The previous handler is put back right after the call, before any ASSERT can return early.
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    EXPECT_TRUE(ReportErrorEvent("disk on fire"));
    qInstallMessageHandler(previous);
    ASSERT_EQ(g_logged.size(), 1);
    // The warning must carry the server's name as well as the text given.
    EXPECT_TRUE(g_logged[0].contains("Morvane Server"));
    EXPECT_TRUE(g_logged[0].contains("disk on fire"));
}
