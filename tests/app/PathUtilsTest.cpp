/*
 * Tests the free path helpers and a few CKestServerAdminApp file helpers with worked inputs. Paths
 * are split on both separators, runs of separators are collapsed, and existence is tested with
 * wildcards, drives and URLs. Temporary and report folders, writability probes, tree deletion next
 * to a symbolic link, and shortcut resolution for symlinks and desktop entries are checked against
 * real files in QTemporaryDir folders. File kinds are turned into type names, and file times are
 * compared with a tolerance.
 */
#include "AppFixture.h"

#include "app/PathUtils.h"

#include <QDir>
#include <QStandardPaths>
#include <QFile>

namespace {
// The ASSERT returns only from touch, not from the calling test; the file is created empty and
// closed when f goes out of scope.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(PathUtils, NamePartsOfPaths)
{
    struct Case
    {
        QString path;
        QString name, title, folder, extension;
    } cases[] = {
        {"a/b\\c.txt", "c.txt", "c", "a/b", "txt"},
        {"C:\\dir\\archive.tar.gz", "archive.tar.gz", "archive.tar", "C:\\dir", "gz"},
        {"C:\\dir.old\\file", "file", "file", "C:\\dir.old", ""},
        {"file.", "file.", "file", "", ""},
        {"file.txt", "file.txt", "file", "", "txt"},
        {"\\file.txt", "file.txt", "file", "", "txt"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNameFromPath(c.path), c.name) << c.path.toStdString();
        EXPECT_EQ(FileTitleFromPath(c.path), c.title) << c.path.toStdString();
        EXPECT_EQ(FolderFromPath(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(ExtensionFromPath(c.path), c.extension) << c.path.toStdString();
    }
    // GetFileName splits on '\' only: "a/b" stays whole, and "x\\a/b" yields "a/b".
    EXPECT_EQ(CKestServerAdminApp::GetFileName("a/b"), "a/b");
    EXPECT_EQ(CKestServerAdminApp::GetFileName("x\\a/b"), "a/b");
    // The dot is searched for without regard to separators, so "a.b/c" gives "b/c".
    EXPECT_EQ(ExtensionAfterLastDot("a.b/c"), "b/c");
    EXPECT_EQ(TextBeforeLastDot(".hidden"), "");
    // A trailing separator is dropped before the last component, so "C:\\a\\b\\" becomes "C:\\a".
    EXPECT_EQ(RemoveLastPathComponent("C:\\a\\b\\"), "C:\\a");
    EXPECT_TRUE(IsShortcutExtension("x/Link.LNK"));
    QByteArray narrow;
    EXPECT_FALSE(ToNarrowText("", narrow));
    ASSERT_TRUE(ToNarrowText(QString::fromUtf8("Stra\u00dfe"), narrow));
    // The literal has six characters and the array copies seven bytes, so the expected result
    // includes the terminating zero, with ß as the single byte 0xDF.
    EXPECT_EQ(narrow, QByteArray("Stra\xdf" "e", 7));
}

TEST(PathUtils, CollapsingKeepsTheNetworkPrefix)
{
    struct Case
    {
        QString in, out;
    } cases[] = {
        {"\\\\server\\\\share//x", "\\\\server\\share/x"},
        {"/tmp//a\\\\/b", "/tmp/a\\b"},
        {"a", "a"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString path = c.in;
        CollapsePathSeparators(path);
        EXPECT_EQ(path, c.out) << c.in.toStdString();
    }
}

TEST(PathUtils, ExistenceRules)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("sub");
    ASSERT_TRUE(QDir().mkpath(folder));
    touch(dir.filePath("file.txt"));
    struct Case
    {
        QString path;
        bool folderExists, pathExists;
    } cases[] = {
        {"C:", true, false},
        {"c:\\", true, false},
        {"HTTP://example.invalid/x", true, true},
        {folder, true, true},
        {folder + "/", true, true},
        {folder + "\\", true, true},
        {dir.filePath("file.txt"), false, true},
        {dir.filePath("su*"), true, true},
        {dir.filePath("*.txt"), false, true},
        {dir.filePath("missing"), false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderExists(c.path), c.folderExists) << c.path.toStdString();
        EXPECT_EQ(PathExists(c.path), c.pathExists) << c.path.toStdString();
    }
}

TEST(PathUtils, TemporaryFoldersAndWritableChecks)
{
    QString temp;
    ASSERT_TRUE(GetTempFolder(temp));
    EXPECT_TRUE(temp.endsWith('/'));
    QString reports;
    ASSERT_TRUE(GetDefaultBulkCheckInReportsFolder(reports));
    // The reports folder is the application's local data location followed by
    // "/BulkCheckInReports".
    EXPECT_EQ(reports, QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/BulkCheckInReports");

    QTemporaryDir dir;
    EXPECT_TRUE(IsFolderWritable(dir.path()));
    EXPECT_TRUE(CanCreateFileInFolder(dir.path()));
    // The probe file is removed again: the folder stays empty, hidden entries included.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(IsFolderWritable(dir.filePath("missing")));
    EXPECT_FALSE(CanCreateFileInFolder(dir.filePath("missing")));
}

TEST(PathUtils, DeletingATreeNeverFollowsLinksOut)
{
    QTemporaryDir outside;
    touch(outside.filePath("keep.txt"));
    QTemporaryDir dir;
    const QString tree = dir.filePath("tree");
    ASSERT_TRUE(QDir().mkpath(tree + "/deep"));
    touch(tree + "/deep/a.txt");
    // The link inside the tree points at another temporary folder, whose file must survive the
    // deletion.
    ASSERT_TRUE(QFile::link(outside.path(), tree + "/link"));
    DeleteFolderTree(tree);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("keep.txt")));
}

TEST(PathUtils, ShortcutsResolveToTheirTargets)
{
    QTemporaryDir dir;
    touch(dir.filePath("target.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath("target.txt"), dir.filePath("link")));
    QString target;
    EXPECT_EQ(ResolveShortcut(dir.filePath("link"), target), S_OK);
    EXPECT_EQ(target, dir.filePath("target.txt"));
    // A regular file is no shortcut and gives E_FAIL.
    EXPECT_EQ(ResolveShortcut(dir.filePath("target.txt"), target), E_FAIL);

    // Desktop links are read as the desktop reads its entries.
    const struct
    {
        const char* entry;
        QString target; // empty: no link
    } links[] = {
        {"[Desktop Entry]\nType=Link\nURL=file:///parts/a,b.tvrprt\n", "/parts/a,b.tvrprt"},
        {"[Desktop Entry]\nType=Link\nURL=https://host/a;b\n", "https://host/a;b"},
        {"[Desktop Entry]\nType = Link\nURL = file:///q\n", "/q"},
        {"[Desktop Entry]\nType=Link\nURL=file:///parts/a\\sb.tvrprt\n", "/parts/a b.tvrprt"},
        {"# Type=Link\n[Desktop Entry]\nType=Application\nURL=file:///bin/sh\n", {}},
        {"[Other]\nType=Link\nURL=file:///x\n", {}},
        {"[Desktop Entry]\nType=Link\nURL=\n", {}},
        {"[Desktop Entry]\nType=Link\nURL=file://\n", {}},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.entry);
        QFile file(dir.filePath("link.desktop"));
        // Truncate reuses the one file for every entry, so nothing from a longer earlier entry
        // remains.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(link.entry);
        file.close();
        target.clear();
        EXPECT_EQ(ResolveShortcut(file.fileName(), target), link.target.isEmpty() ? E_FAIL : S_OK);
        if (!link.target.isEmpty()) {
            EXPECT_EQ(target, link.target);
        }
    }
}

TEST_F(AppTest, FileTypesAndTimes)
{
    // Kinds 1 and 2 give fixed type names whatever the path, while an unknown extension gives
    // "Unknown".
    EXPECT_EQ(CKestServerAdminApp::GetFileTypeNameForKind("x", 1), CKestServerAdminApp::LoadString(559));
    EXPECT_EQ(CKestServerAdminApp::GetFileTypeNameForKind("x", 2), CKestServerAdminApp::LoadString(596));
    EXPECT_EQ(CKestServerAdminApp::GetFileTypeName("noextension.zzzq"), "Unknown");
    EXPECT_NE(CKestServerAdminApp::GetFileTypeName("never-there.txt"), "Unknown");

    const QString path = m_dir.filePath("dated.txt");
    touch(path);
    const qint64 t = QFileInfo(path).lastModified().toSecsSinceEpoch();
    struct Case
    {
        qint64 time;
        int result;
    } cases[] = {{t, 1}, {t - 3, 1}, {t + 3, 1}, {t - 4, 2}, {t + 4, 3}, {-1, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(CKestServerAdminApp::CompareLocalFileTime(path, c.time, false), c.result) << c.time - t;
    // For a missing file the last argument decides the result: 0 when false, 2 when true.
    EXPECT_EQ(CKestServerAdminApp::CompareLocalFileTime(m_dir.filePath("missing"), t, false), 0);
    EXPECT_EQ(CKestServerAdminApp::CompareLocalFileTime(m_dir.filePath("missing"), t, true), 2);
}
