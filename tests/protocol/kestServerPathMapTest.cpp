#include "platform/MountTable.h"
#include "protocol/kestServerPathMap.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The server form of a path below root on the mounts; empty for none.
QString mountedForm(const QByteArray& root, const char* local, const QList<kestServerPathMapping>& mounts)
{
    return kestServerPathMap::MountedServerPath(QFile::decodeName(root) + local, mounts).value_or(QString());
}

class ServerPathMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kestServerPathMap::SetMapping(QStringLiteral("D:"), m_drive.path()));
        ASSERT_TRUE(kestServerPathMap::SetMapping(QStringLiteral("\\\\vault\\share"), m_share.path()));
    }
    TempRegistry m_registry;
    QTemporaryDir m_drive;
    QTemporaryDir m_share;
};

TEST_F(ServerPathMapTest, ServerTextsOnlyBecomeLocalWhereAMappingCoversThem)
{
    struct Case
    {
        const char* server;
        QString local; // empty: no local path
    } const cases[] = {
        {"D:\\Vault\\Archive", m_drive.path() + "/Vault/Archive"},
        {"d:/Vault", m_drive.path() + "/Vault"},
        {"D:\\", m_drive.path()},
        {"\\\\VAULT\\Share\\x", m_share.path() + "/x"},
        {"E:\\Vault", {}},                    // no mapping for the drive
        {"\\\\vault\\shareX\\x", {}},         // a prefix only at a component boundary
        {"\\\\other\\share", {}},             // a remote server stays remote
        {"D:\\Vault\\..\\..\\etc", {}},       // never climbs out of the mapped folder
        {"D:\\Vault\\..", {}},
        {"/etc/passwd", {}},                  // a local text is not a server text
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto local = kestServerPathMap::ToLocalPath(QString::fromLatin1(c.server));
        EXPECT_EQ(local.value_or(QString()), c.local) << c.server;
    }
}

TEST_F(ServerPathMapTest, NeitherANulNorALinkLeadsOutOfTheMappedFolder)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(m_drive.path()).mkpath("Vault/Real"));
    ASSERT_TRUE(QFile::link(outside.path(), m_drive.filePath("Vault/Out")));
    ASSERT_TRUE(QFile::link(m_drive.filePath("Vault/Real"), m_drive.filePath("Vault/In")));
    ASSERT_TRUE(QFile::link(outside.filePath("gone"), m_drive.filePath("Vault/Dangling")));
    const QChar nul(0);
    struct Case
    {
        QString server;
        QString local; // empty: no local path
    } const cases[] = {
        {QStringLiteral("D:\\..") + nul, {}}, // the file system would stop at the NUL, in the parent
        {QStringLiteral("D:\\Vault") + nul + QStringLiteral("x"), {}},
        {"D:\\Vault\\Out", {}},
        {"D:\\Vault\\Out\\new", {}},     // not there yet, but would be made outside
        {"D:\\Vault\\Dangling", {}},       // would be made outside through the link
        {"D:\\Vault\\In\\new", m_drive.path() + "/Vault/Real/new"}, // a link that stays inside is fine
    };
    for (const Case& c : cases) {
        const auto local = kestServerPathMap::ToLocalPath(c.server);
        EXPECT_EQ(local.value_or(QString()), c.local) << c.server.toStdString();
    }
    // A mapped folder named through a link still maps both ways.
    QTemporaryDir real;
    ASSERT_TRUE(QFile::link(real.path(), outside.filePath("named")));
    ASSERT_TRUE(kestServerPathMap::SetMapping("L:", outside.filePath("named")));
    const auto viaLink = kestServerPathMap::ToLocalPath("L:\\x");
    EXPECT_EQ(viaLink.value_or(QString()), real.path() + "/x");
    EXPECT_EQ(kestServerPathMap::ToServerPath(viaLink.value_or(QString())).value_or(QString()), "L:\\x");
    EXPECT_EQ(kestServerPathMap::ToServerPath(outside.filePath("named/y")).value_or(QString()), "L:\\y");
}

TEST_F(ServerPathMapTest, LocalFoldersGoBackToTheServersForm)
{
    EXPECT_EQ(kestServerPathMap::ToServerPath(m_drive.path() + "/Vault/A").value_or(QString()),
              QStringLiteral("D:\\Vault\\A"));
    EXPECT_EQ(kestServerPathMap::ToServerPath(m_drive.path()).value_or(QString()), QStringLiteral("D:\\"));
    EXPECT_EQ(kestServerPathMap::ToServerPath(m_share.path() + "/x").value_or(QString()),
              QStringLiteral("\\\\vault\\share\\x"));
    EXPECT_FALSE(kestServerPathMap::ToServerPath(QStringLiteral("/")).has_value());
    EXPECT_FALSE(kestServerPathMap::ToServerPath(m_drive.path() + "x").has_value());
}

TEST(ServerPathMapEmpty, NothingIsLocalWithoutASetting)
{
    TempRegistry registry;
    EXPECT_TRUE(kestServerPathMap::Mappings().isEmpty());
    EXPECT_FALSE(kestServerPathMap::ToLocalPath(QStringLiteral("C:\\Vault")).has_value());
}

TEST(ServerPathMapComputer, WholeNamesCompareWithoutRegardToCase)
{
    const QString host = QSysInfo::machineHostName();
    ASSERT_FALSE(host.isEmpty());
    EXPECT_TRUE(kestServerPathMap::IsThisComputer(host.toUpper()));
    EXPECT_TRUE(kestServerPathMap::IsThisComputer(host.toLower()));
    EXPECT_FALSE(kestServerPathMap::IsThisComputer(host + QStringLiteral("x")));
    EXPECT_FALSE(kestServerPathMap::IsThisComputer(host.left(host.size() - 1)));
    EXPECT_FALSE(kestServerPathMap::IsThisComputer(QString()));
}

TEST(ServerPathMapMounts, NetworkSharesOfTheMountTableNameTheirFiles)
{
    const QList<kestServerPathMapping> mounts =
        kestServerPathMap::NetworkMounts("/dev/sda1 / ext4 rw 0 0\n"
                                         "//fs/Std /mnt/std cifs rw 0 0\n"
                                         "//fs/Std/Deep\\040Parts /mnt/std/deep\\040parts smb3 rw 0 0\n"
                                         "nas:/export/lib/ /mnt/lib nfs4 rw 0 0\n"
                                         "tmpfs /mnt/std/tmp tmpfs rw 0 0\n"
                                         "broken-line\n"
                                         "cifs-without-host /mnt/x cifs rw 0 0\n");
    ASSERT_EQ(mounts.size(), 4);
    // The share mounted inside another comes first: it holds the paths below it.
    EXPECT_EQ(mounts[0].ServerPrefix, "\\\\fs\\Std\\Deep Parts");
    EXPECT_EQ(mounts[0].LocalFolder, "/mnt/std/deep parts");
    // So does the local file system inside the share, whose files lie on no share.
    EXPECT_EQ(mounts[1].ServerPrefix, "");
    EXPECT_EQ(mounts[1].LocalFolder, "/mnt/std/tmp");
    EXPECT_EQ(mounts[2].ServerPrefix, "\\\\fs\\Std");
    EXPECT_EQ(mounts[3].ServerPrefix, "\\\\nas\\export\\lib");
    EXPECT_EQ(mounts[3].LocalFolder, "/mnt/lib");

    QTemporaryDir dir;
    QFile table(dir.filePath("mounts"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("//fs/Std " + QFile::encodeName(dir.path()) + "/std cifs rw 0 0\n");
    table.close();
    kestServerPathMap::SetMountTablePath(table.fileName());
    const struct
    {
        QString local;
        QString server; // empty: on no share
    } cases[] = {
        {dir.path() + "/std/Bolts/a.tvrprt", "\\\\fs\\Std\\Bolts\\a.tvrprt"},
        {dir.path() + "/std", "\\\\fs\\Std"},
        {dir.path() + "/stdOld/a.tvrprt", {}},
        {"relative/std/a", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestServerPathMap::MountedServerPath(c.local).value_or(QString()), c.server)
            << c.local.toStdString();
    kestServerPathMap::SetMountTablePath(dir.filePath("missing"));
    EXPECT_FALSE(kestServerPathMap::MountedServerPath(dir.path() + "/std/a").has_value());
    kestServerPathMap::SetMountTablePath(QString());
}

TEST(ServerPathMapMounts, OnlyWhereAFileReallyLiesNamesItsShare)
{
    // A share with links leading out of it, within it and from outside into it.
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QDir(root).mkpath("std/Bolts"));
    ASSERT_TRUE(QFile::link(QDir(outside.path()).canonicalPath(), root + "/std/Out"));
    ASSERT_TRUE(QFile::link(root + "/std/Bolts", root + "/std/Short"));
    ASSERT_TRUE(QFile::link(root + "/std/Bolts", root + "/into"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/std/Dangling"));
    // A link leading out to a folder that has an "outside" beside it: the
    // path's text climbs back into the share, the file system does not.
    const QString away = QDir(outside.path()).canonicalPath();
    ASSERT_TRUE(QDir(away).mkpath("inner"));
    ASSERT_TRUE(QDir(away).mkpath("outside"));
    ASSERT_TRUE(QDir(root).mkpath("std/outside"));
    QFile secret(away + "/outside/secret.txt");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    ASSERT_TRUE(QFile::link(away + "/inner", root + "/std/escape"));
    const QList<kestServerPathMapping> mounts =
        kestServerPathMap::NetworkMounts("//fs/Std " + QFile::encodeName(root) +
                                         "/std cifs rw 0 0\n"
                                         // Sources whose "." or ".." segments make them name another folder.
                                         "//fs/Std/../Other " +
                                         QFile::encodeName(root) +
                                         "/other cifs rw 0 0\n"
                                         "//fs/./Std " +
                                         QFile::encodeName(root) +
                                         "/dot cifs rw 0 0\n"
                                         "nas:/export/.. " +
                                         QFile::encodeName(root) +
                                         "/up nfs4 rw 0 0\n"
                                         "nas:/export/./lib " +
                                         QFile::encodeName(root) +
                                         "/lib nfs rw 0 0\n"
                                         // A host named "..", one holding a "/", an empty share
                                         // name, and names a NUL would end.
                                         "//nas/x:/export " +
                                         QFile::encodeName(root) +
                                         "/slash nfs rw 0 0\n"
                                         "//fs//Std " +
                                         QFile::encodeName(root) +
                                         "/empty cifs rw 0 0\n"
                                         "..:/export " +
                                         QFile::encodeName(root) +
                                         "/host nfs rw 0 0\n"
                                         "//fs/Std\\000x " +
                                         QFile::encodeName(root) +
                                         "/nul cifs rw 0 0\n"
                                         "//fs/Std " +
                                         QFile::encodeName(root) + "/nul\\000x cifs rw 0 0\n");
    ASSERT_EQ(mounts.size(), 1);
    const struct
    {
        QString local;
        QString server; // empty: on no share
    } cases[] = {
        {root + "/std/Out/a.tvrprt", {}},
        {root + "/std/Out", {}},
        {root + "/std/Dangling", {}},
        {root + "/std/Short/a.tvrprt", "\\\\fs\\Std\\Bolts\\a.tvrprt"},
        {root + "/into/a.tvrprt", "\\\\fs\\Std\\Bolts\\a.tvrprt"},
        {root + "/std/Bolts/../a.tvrprt", "\\\\fs\\Std\\a.tvrprt"},
        {root + "/std/escape/../outside/secret.txt", {}},
        {root + "/std/escape/../outside/new.txt", {}}, // not there yet, and would be made outside
        {root + "/std/escape/../outside", {}},
        {root + "/std/escape/..", {}},
        {root + "/std/Bolts/a" + QChar(0) + "x.tvrprt", {}}, // the file system would stop at the NUL
        {root + "/std/Bolts/new/../a.tvrprt", {}},           // a missing folder has no ".."
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestServerPathMap::MountedServerPath(c.local, mounts).value_or(QString()), c.server)
            << c.local.toStdString();
}

TEST_F(ServerPathMapTest, ALinkLeadingOutOfAMappedFolderGetsNoServerForm)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir(m_drive.path()).mkpath("Vault/Real"));
    ASSERT_TRUE(QFile::link(outside.path(), m_drive.filePath("Vault/Out")));
    ASSERT_TRUE(QFile::link(m_drive.filePath("Vault/Real"), m_drive.filePath("Vault/In")));
    EXPECT_FALSE(kestServerPathMap::ToServerPath(m_drive.filePath("Vault/Out")).has_value());
    EXPECT_FALSE(kestServerPathMap::ToServerPath(m_drive.filePath("Vault/Out/x")).has_value());
    EXPECT_EQ(kestServerPathMap::ToServerPath(m_drive.filePath("Vault/In/x")).value_or(QString()),
              QStringLiteral("D:\\Vault\\Real\\x"));

    // The path's text climbs back into the folder through the link; the
    // file system takes it beside the link's target instead.
    ASSERT_TRUE(QDir(outside.path()).mkpath("inner"));
    ASSERT_TRUE(QFile::link(outside.filePath("inner"), m_drive.filePath("Vault/Escape")));
    QFile secret(outside.filePath("secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    for (const QString& local :
         {m_drive.filePath("Vault/Escape/../secret.txt"), m_drive.filePath("Vault/Escape/../new.txt"),
          m_drive.filePath("Vault/Escape/.."), m_drive.filePath("Vault/A") + QChar(0) + QStringLiteral("x")})
        EXPECT_FALSE(kestServerPathMap::ToServerPath(local).has_value()) << local.toStdString();
    EXPECT_EQ(kestServerPathMap::RealPath(m_drive.filePath("Vault/Escape/../secret.txt")).value_or(QString()),
              QDir(outside.path()).canonicalPath() + "/secret.txt");
}

} // namespace

namespace {

TEST_F(ServerPathMapTest, ANameHoldingABackslashHasNoServerForm)
{
    // The same names below a mapped drive and below a mounted NFS export;
    // the export's folder itself holds a backslash, which no server form has.
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).canonicalPath();
    const QString share = root + "/we\\ird";
    QFile table(dir.filePath("mounts"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("nas:/lib " + QFile::encodeName(root) + "/we\\134ird nfs4 rw 0 0\n");
    table.close();
    kestServerPathMap::SetMountTablePath(table.fileName());
    const auto restore = qScopeGuard([] { kestServerPathMap::SetMountTablePath(QString()); });
    for (const QString& folder : {m_drive.path(), share})
        ASSERT_TRUE(QDir(folder).mkpath("lib/Screws/M6"));
    ASSERT_TRUE(QDir(m_drive.path()).mkpath("we\\ird"));
    ASSERT_TRUE(QDir(share).mkpath("we\\ird"));
    using R = kestServerFormRefusal;
    const struct
    {
        const char* local; // below the mapped folder and the share
        const char* rest;  // the server form's part below them; null: none
        R refusal;
    } cases[] = {
        {"lib/Screws/M6/twin.tvrprt", "\\lib\\Screws\\M6\\twin.tvrprt", R::None},
        {"lib/Screws/M6", "\\lib\\Screws\\M6", R::None},
        {"lib/..\\..\\evil", nullptr, R::BackslashInName},
        {"lib/Screws\\M6\\twin.tvrprt", nullptr, R::BackslashInName},
        {"a\\..\\..\\..\\..\\Windows\\evil.tvrprt", nullptr, R::BackslashInName},
        {"we\\ird/plate.tvrprt", nullptr, R::BackslashInName},
        {"we\\ird", nullptr, R::BackslashInName},
        {"lib\\", nullptr, R::BackslashInName},
    };
    const QList<kestServerPathMapping> mounts = kestServerPathMap::NetworkMounts();
    ASSERT_EQ(mounts.size(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        R refusal = R::Unmapped;
        const auto mapped = kestServerPathMap::ToServerPath(m_drive.filePath(c.local), &refusal);
        EXPECT_EQ(mapped.value_or("none"), c.rest ? "D:" + QString(c.rest) : "none");
        EXPECT_EQ(refusal, c.refusal);
        refusal = R::Unmapped;
        const auto mounted = kestServerPathMap::MountedServerPath(share + "/" + c.local, mounts, &refusal);
        EXPECT_EQ(mounted.value_or("none"), c.rest ? "\\\\nas\\lib" + QString(c.rest) : "none");
        EXPECT_EQ(refusal, c.refusal);
    }
    // Outside every mapping and share the answer says so.
    R refusal = R::None;
    EXPECT_FALSE(kestServerPathMap::ToServerPath(root + "/elsewhere\\x", &refusal).has_value());
    EXPECT_EQ(refusal, R::Unmapped);
    refusal = R::None;
    EXPECT_FALSE(kestServerPathMap::MountedServerPath(root + "/elsewhere\\x", mounts, &refusal).has_value());
    EXPECT_EQ(refusal, R::Unmapped);
    // An export whose own path holds a backslash names other folders in the
    // server's form: it is no share of the path map.
    const QList<kestServerPathMapping> exports =
        kestServerPathMap::NetworkMounts("nas:/lib\\134old /mnt/old nfs rw 0 0\n"
                                         "//fs/Std /mnt/std cifs rw 0 0\n");
    ASSERT_EQ(exports.size(), 1);
    EXPECT_EQ(exports[0].ServerPrefix, "\\\\fs\\Std");
}

TEST(ServerPathMapMounts, OfSharesMountedOverOneAnotherTheOneOnTopNamesTheFiles)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(QDir(dir.path()).canonicalPath());
    // Two shares on one folder; a share inside a folder that another, later
    // share covers; and one mounted inside a share after it.
    const QByteArray table = "//fs/Old " + root + "/std cifs rw 0 0\n" +
                             "//fs/New " + root + "/std cifs rw 0 0\n" +
                             "nas:/deep " + root + "/lib/deep nfs4 rw 0 0\n" +
                             "nas:/over " + root + "/lib nfs4 rw 0 0\n" +
                             "nas:/inner " + root + "/lib/inner nfs4 rw 0 0\n";
    const QList<kestServerPathMapping> mounts = kestServerPathMap::NetworkMounts(table);
    QStringList listed;
    for (const kestServerPathMapping& mount : mounts)
        listed << mount.ServerPrefix;
    EXPECT_EQ(listed, (QStringList{"\\\\nas\\inner", "\\\\fs\\New", "\\\\nas\\over"}));
    const struct
    {
        const char* local;
        const char* server;
    } cases[] = {
        {"/std/a.tvrprt", "\\\\fs\\New\\a.tvrprt"},
        {"/std", "\\\\fs\\New"},
        {"/lib/deep/x.tvrprt", "\\\\nas\\over\\deep\\x.tvrprt"},
        {"/lib/inner/y.tvrprt", "\\\\nas\\inner\\y.tvrprt"},
        {"/lib/z.tvrprt", "\\\\nas\\over\\z.tvrprt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestServerPathMap::MountedServerPath(QFile::decodeName(root) + c.local, mounts).value_or(QString()),
                  c.server)
            << c.local;
}

TEST(ServerPathMapMounts, AMountOfAnyKindHidesWhatLiesBelowIt)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(QDir(dir.path()).canonicalPath());
    const QByteArray table = "/dev/sda1 / ext4 rw 0 0\n"
                             // A scratch space mounted over a share's folder.
                             "//fs/Std " + root + "/std cifs rw 0 0\n" +
                             "tmpfs " + root + "/std tmpfs rw 0 0\n" +
                             // A disk mounted over a folder above a share.
                             "//fs/Lib " + root + "/up/lib cifs rw 0 0\n" +
                             "/dev/sdb1 " + root + "/up ext4 rw 0 0\n" +
                             // A scratch space inside a share.
                             "//fs/Deep " + root + "/deep cifs rw 0 0\n" +
                             "tmpfs " + root + "/deep/scratch tmpfs rw 0 0\n" +
                             // A share over a disk, and one inside a disk.
                             "/dev/sdc1 " + root + "/data ext4 rw 0 0\n" +
                             "//fs/Data " + root + "/data cifs rw 0 0\n" +
                             "tmpfs " + root + "/t tmpfs rw 0 0\n" +
                             "//fs/Inner " + root + "/t/in cifs rw 0 0\n";
    const QList<kestServerPathMapping> mounts = kestServerPathMap::NetworkMounts(table);
    const struct
    {
        const char* local;
        const char* server; // empty: on no share
        const char* type;   // of the mount that holds the file
    } cases[] = {
        {"/std/a.tvrprt", "", "tmpfs"},
        {"/up/lib/b.tvrprt", "", "ext4"},
        {"/up/c.tvrprt", "", "ext4"},
        {"/deep/scratch/d.tvrprt", "", "tmpfs"},
        {"/deep/e.tvrprt", "\\\\fs\\Deep\\e.tvrprt", "cifs"},
        {"/data/f.tvrprt", "\\\\fs\\Data\\f.tvrprt", "cifs"},
        {"/t/in/g.tvrprt", "\\\\fs\\Inner\\g.tvrprt", "cifs"},
        {"/t/h.tvrprt", "", "tmpfs"},
    };
    for (const auto& c : cases) {
        const QString local = QFile::decodeName(root) + c.local;
        EXPECT_EQ(mountedForm(root, c.local, mounts), QString(c.server)) << c.local;
        QByteArray type;
        QByteArray source;
        EXPECT_TRUE(MountTable::MountHolding(table, QFile::encodeName(local), &type, &source)) << c.local;
        EXPECT_EQ(type, c.type) << c.local;
    }
}

// The per-mount table says which folder of its file system each mount
// shows: a bind of a share's folder, or a later mount of a folder of a share
// already mounted, names the files by that folder, not by the share's root
// its source names. The kernel names an NFS mount's folder, a bind's and a
// bind's bind's too, in the source and gives "/" as the root; a table that
// keeps the first mount's source for its binds gives the folder a bind
// shows in the root, below the source's folder; so does the kernel for a
// bind of a share's folder, below the folder its first mount shows, which
// the line showing the file system's root ("/") names. No folder is named
// twice.
// The table's escapes hold in the folder shown too.
TEST(ServerPathMapMounts, ABindOfAShareFolderNamesTheFolderItShows)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(QDir(dir.path()).canonicalPath());
    // A line of the table: its fields up to the root, the folder below the
    // test's own, and the rest.
    const auto line = [&root](const char* head, const char* folder, const char* tail) {
        return QByteArray(head) + ' ' + root + folder + ' ' + tail + '\n';
    };
    const QByteArray table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n" +
        line("40 22 0:50 /", "/std", "rw,relatime shared:20 - cifs //fs/Std rw,vers=3.1.1") +
        // A bind of the share's folder sub, and of a folder below it whose
        // names hold blanks.
        line("41 22 0:50 /sub", "/sub", "rw,relatime shared:20 master:3 - cifs //fs/Std rw") +
        line("42 22 0:50 /sub/Deep\\040Parts", "/deep\\040bind", "rw - cifs //fs/Std rw") +
        // A folder of the share mounted on its own: the file system is the
        // share's, and so is the root.
        line("43 22 0:50 /Lib", "/lib", "rw - smb3 //fs/Std/Lib rw") +
        // A share whose server lets the client no higher than the folder
        // mounted: the file system's root is that folder.
        line("44 22 0:52 /", "/top", "rw - cifs //fs/Only/Top rw") +
        line("45 22 0:52 /inner", "/inner", "rw - cifs //fs/Only/Top rw") +
        // An export's source already names the folder a bind shows.
        line("46 22 0:53 /", "/nfs", "rw - nfs4 nas:/export/lib/sub rw") +
        // A folder shown whose name holds a backslash has no server form.
        line("47 22 0:50 /a\\134b", "/odd", "rw - cifs //fs/Std rw") +
        // An export, its folder sub mounted on its own, and binds of sub,
        // of a folder below it and of that bind, as the kernel writes them.
        line("50 22 0:60 /", "/export", "rw,relatime shared:30 - nfs4 nas:/export rw,vers=4.2") +
        line("51 22 0:60 /", "/nfssub", "rw - nfs4 nas:/export/sub rw") +
        line("52 22 0:60 /", "/nfsbind", "rw shared:30 - nfs4 nas:/export/sub rw") +
        line("53 22 0:60 /", "/nfsbindbind", "rw - nfs4 nas:/export/sub/deep rw") +
        // The same binds with the folder shown in the root, and a bind of
        // the mount of sub.
        line("54 22 0:60 /sub", "/rootbind", "rw - nfs4 nas:/export rw") +
        line("55 22 0:60 /sub/Deep\\040Parts", "/rootbindbind", "rw - nfs nas:/export/ rw") +
        line("56 22 0:60 /deep", "/subbind", "rw - nfs4 nas:/export/sub rw") +
        // A root whose name holds a backslash, one that climbs, and one
        // that is no folder's name no server form.
        line("57 22 0:60 /a\\134b", "/nfsodd", "rw - nfs4 nas:/export rw") +
        line("58 22 0:60 /..", "/nfsup", "rw - nfs4 nas:/export rw") +
        line("59 22 0:60 sub", "/nfsrelative", "rw - nfs4 nas:/export rw") +
        // A share's folder sub mounted, as the kernel writes it, and binds
        // of its own folder sub and of a folder below that: the file
        // system's root is the folder the source names.
        line("60 22 0:70 /", "/cifssub", "rw,relatime shared:40 - cifs //fs/Std/sub rw,vers=3.1.1") +
        line("61 22 0:70 /sub", "/cifssubsub", "rw shared:40 - cifs //fs/Std/sub rw") +
        line("62 22 0:70 /sub/Deep\\040Parts", "/cifsdeep", "rw - smb3 //fs/Std/sub/ rw");
    const QList<kestServerPathMapping> mounts = kestServerPathMap::NetworkMounts(table);
    const struct
    {
        const char* local;
        const char* server; // empty: on no share
    } cases[] = {
        {"/std/f.txt", "\\\\fs\\Std\\f.txt"},
        {"/sub/f.txt", "\\\\fs\\Std\\sub\\f.txt"},
        {"/sub", "\\\\fs\\Std\\sub"},
        {"/deep bind/g.tvrprt", "\\\\fs\\Std\\sub\\Deep Parts\\g.tvrprt"},
        {"/lib/h.tvrprt", "\\\\fs\\Std\\Lib\\h.tvrprt"},
        {"/top/i.tvrprt", "\\\\fs\\Only\\Top\\i.tvrprt"},
        {"/inner/j.tvrprt", "\\\\fs\\Only\\Top\\inner\\j.tvrprt"},
        {"/nfs/k.tvrprt", "\\\\nas\\export\\lib\\sub\\k.tvrprt"},
        {"/odd/l.tvrprt", ""},
        {"/export/f.txt", "\\\\nas\\export\\f.txt"},
        {"/nfssub/f.txt", "\\\\nas\\export\\sub\\f.txt"},
        {"/nfsbind/f.txt", "\\\\nas\\export\\sub\\f.txt"},
        {"/nfsbindbind/f.txt", "\\\\nas\\export\\sub\\deep\\f.txt"},
        {"/rootbind/f.txt", "\\\\nas\\export\\sub\\f.txt"},
        {"/rootbind", "\\\\nas\\export\\sub"},
        {"/rootbindbind/f.txt", "\\\\nas\\export\\sub\\Deep Parts\\f.txt"},
        {"/subbind/f.txt", "\\\\nas\\export\\sub\\deep\\f.txt"},
        {"/nfsodd/f.txt", ""},
        {"/nfsup/f.txt", ""},
        {"/nfsrelative/f.txt", ""},
        {"/cifssub/f.txt", "\\\\fs\\Std\\sub\\f.txt"},
        {"/cifssubsub/f.txt", "\\\\fs\\Std\\sub\\sub\\f.txt"},
        {"/cifssubsub", "\\\\fs\\Std\\sub\\sub"},
        {"/cifsdeep/f.txt", "\\\\fs\\Std\\sub\\sub\\Deep Parts\\f.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mountedForm(root, c.local, mounts), QString(c.server)) << c.local;
    // The mount holding a file, its kind and its source, read from the same form.
    QByteArray type;
    QByteArray source;
    ASSERT_TRUE(MountTable::MountHolding(table, root + "/deep bind/g.tvrprt", &type, &source));
    EXPECT_EQ(type, "cifs");
    EXPECT_EQ(source, "//fs/Std");

    // The machine's own table is read in the per-mount form.
    QFile file(dir.filePath("mountinfo"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    kestServerPathMap::SetMountTablePath(file.fileName());
    const auto reset = qScopeGuard([] { kestServerPathMap::SetMountTablePath(QString()); });
    EXPECT_EQ(
        kestServerPathMap::MountedServerPath(QFile::decodeName(root) + "/sub/f.txt").value_or(QString()),
        "\\\\fs\\Std\\sub\\f.txt");
    EXPECT_EQ(MountTable::TablePath(), file.fileName());
    kestServerPathMap::SetMountTablePath(QString());
    EXPECT_EQ(MountTable::TablePath(), "/proc/self/mountinfo");
}

} // namespace
