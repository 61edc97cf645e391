/*
 * Tests kestToolboxUtils, which turns local paths into UNC text, classifies a file as lying in a
 * toolbox library folder and names its project, finds a file's sub-folder below a project folder,
 * and reads and writes check-in stamps and the toolbox and library flags. kestToolboxUtilsTest
 * injects fixed lookups for the computer name and network drives, so results do not depend on the
 * machine. kestToolboxServerFormTest instead builds a real folder tree, maps the server's D: drive
 * to a local folder through kestServerPathMap and writes a mount table, so that settings holding
 * server-form folders are compared against local files, including links and names with ':' or '\'.
 */
#include "readers/kestToolboxUtils.h"

#include "CadFixture.h"

#include "model/kestGlobalSettings.h"
#include "model/kestProjectInfo.h"
#include "protocol/kestServerPathMap.h"
#include "readers/kestStorageFile.h"
#include "support/PropertySetBytes.h"
#include "support/TempRegistry.h"

#include <QDir>

namespace {

class kestToolboxUtilsTest : public CadFixture
{
protected:
    // Each call builds a fresh utils in which the computer name is always HOST and only drive X:
    // has a network share, \\server\share; any other drive start reports no mapping.
    kestToolboxUtils Utils()
    {
        kestToolboxUtils utils(&m_fake, &m_dataFolders);
        utils.SetComputerNameLookup([](QString& name) {
            name = "HOST";
            return true;
        });
        utils.SetNetworkLookup([](const QString& start, QString& remote) {
            if (start.compare("X:", Qt::CaseInsensitive) != 0)
                return false;
            remote = "\\\\server\\share";
            return true;
        });
        return utils;
    }
    // Handed to the utils by pointer, so a test can replace the list later and an existing utils
    // sees the change.
    QStringList m_dataFolders{"c:\\toolboxdata"};
    kestGlobalSettings m_settings;
};

// The vault's folder texts in the server's form, on a machine where the
// server's D: drive is mapped to a local folder and its share \\fs\Std is
// mounted.
class kestToolboxServerFormTest : public CadFixture
{
protected:
    // Lays out d/ as the server's D: drive and "std mount" as the place where \\fs\Std is mounted,
    // then points kestServerPathMap at a mount table naming that mount.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("d/Vault/Lib/Bolts/Hex"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("d/Vault/LibOld"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("std mount/Screws"));
        ASSERT_TRUE(kestServerPathMap::SetMapping("D:", Path("d")));
        QFile table(Path("mounts"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // The mount point uses the canonical path, with its space written as \040 as mount tables
        // escape it.
        table.write("/dev/sda1 / ext4 rw 0 0\n//fs/Std " + QDir(m_dir.path()).canonicalPath().toUtf8() +
                    "/std\\040mount cifs rw,vers=3.0 0 0\n");
        table.close();
        kestServerPathMap::SetMountTablePath(Path("mounts"));
        for (const char* name :
             {"d/Vault/Lib/Bolts/Hex/hex.tvrprt", "d/Vault/Lib/washer.tvrprt", "d/Vault/LibOld/old.tvrprt",
              "std mount/Screws/screw.tvrprt", "std mount/Screws/M6:20.tvrprt", "d/Vault/Lib/a:b.tvrprt"})
            Add(name);
        // Links in the share and in the mapped folder that lead out, beside
        // a folder that a path's text would climb back to.
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("away/inner"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("away/Outside"));
        ASSERT_TRUE(QFile::link(Path("away/inner"), Path("std mount/escape")));
        ASSERT_TRUE(QFile::link(Path("away/inner"), Path("d/Vault/Lib/escape")));
        Add("away/Outside/secret.tvrprt");
        // The settings hold server-form folders, with the share given a trailing backslash and a
        // different case; each project pairs by position with a folder.
        m_settings.m_ToolboxFolders = {"\\\\FS\\Std\\", "D:\\Vault\\Lib"};
        m_settings.m_ToolboxProjects = {"Fasteners", "Toolbox References"};
    }
    // Clearing the table path keeps this mount table from reaching later tests.
    void TearDown() override { kestServerPathMap::SetMountTablePath(QString()); }

    TempRegistry m_registry;
    kestGlobalSettings m_settings;
};

} // namespace

TEST_F(kestToolboxUtilsTest, UncPaths)
{
    const kestToolboxUtils utils = Utils();
    const QList<QPair<QString, QString>> cases = {
        {"C:\\Library\\a.tvrprt", "\\\\HOST\\C\\Library\\a.tvrprt"},
        {"x:/Lib//a.tvrprt", "\\\\server\\share\\Lib\\a.tvrprt"},
        {"\\\\srv\\s\\a.tvrprt", "\\\\srv\\s\\a.tvrprt"},
        {"/home/u/a.tvrprt", "\\home\\u\\a.tvrprt"},
        {"HTTP://host/a", "HTTP:\\\\host\\a"},
    };
    for (const auto& [path, unc] : cases) {
        QString out;
        EXPECT_TRUE(utils.GetUncPath(path, out));
        EXPECT_EQ(out, unc) << path.toStdString();
    }
    // When the computer name lookup fails, a drive path is not made UNC and only gets backslashes.
    kestToolboxUtils noName(nullptr, nullptr);
    noName.SetComputerNameLookup([](QString&) { return false; });
    QString out;
    noName.GetUncPath("C:/dir/a", out);
    EXPECT_EQ(out, "C:\\dir\\a");
}

TEST_F(kestToolboxUtilsTest, LibraryKinds)
{
    struct Case
    {
        const char* path;
        QStringList folders;
        QStringList projects;
        int kind;
    };
    // Expected kinds: 0 outside every folder or for a non-part extension; 1 when the matched
    // project is Toolbox References in any case, the folder is a data folder, or the path holds a
    // Toolbox folder; 2 for any other project. LibraryOld shows that a folder matches only up to a
    // separator, and X: is compared through its share.
    const QList<Case> cases = {
        {"C:\\Library\\Bolts\\a.tvrprt", {"C:\\Library"}, {"Toolbox References"}, 1},
        {"C:\\Library\\Bolts\\a.tvrprt", {"C:\\Library"}, {"Fasteners"}, 2},
        {"c:/library/Bolts/a.tvrprt", {"C:\\Library"}, {"toolbox references"}, 1},
        {"C:\\LibraryOld\\a.tvrprt", {"C:\\Library"}, {"Toolbox References"}, 0},
        {"C:\\Library\\a.tvrdrw", {"C:\\Library"}, {"Toolbox References"}, 0},
        {"X:\\Lib\\a.tvrprt", {"\\\\server\\share\\Lib"}, {"Fasteners"}, 2},
        {"C:\\ToolboxData\\a.tvrprt", {"C:\\ToolboxData", "C:\\Other"}, {"Fasteners"}, 1},
        {"C:\\Other\\a.tvrprt", {"C:\\ToolboxData", "C:\\Other"}, {"Fasteners"}, 2},
        {"C:\\Parts\\Toolbox\\a.tvrprt", {"C:\\Library"}, {"x"}, 1},
        {"C:\\Parts\\a.tvrprt", {"C:\\Library"}, {"x"}, 0},
    };
    kestToolboxUtils utils = Utils();
    for (const Case& c : cases) {
        m_settings.m_ToolboxFolders = c.folders;
        m_settings.m_ToolboxProjects = c.projects;
        EXPECT_EQ(utils.GetLibraryKind(c.path, &m_settings), c.kind) << c.path;
    }
    // Null settings or an empty path give 0.
    EXPECT_EQ(utils.GetLibraryKind("C:\\Library\\a.tvrprt", nullptr), 0);
    EXPECT_EQ(utils.GetLibraryKind(QString(), &m_settings), 0);

    // Outside every folder a CAD part whose indicator is set is a toolbox document.
    Add("bolt.tvrprt").toolbox = 1;
    m_settings.m_ToolboxFolders = {"C:\\Library"};
    EXPECT_EQ(utils.GetLibraryKind(Path("bolt.tvrprt"), &m_settings), 1);
    ExpectAllClosed();
}

TEST_F(kestToolboxUtilsTest, ProjectNamesTestTheSeparatorLikeTheKind)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Library/Bolts"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("LibraryOld"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("Parts/toolbox"));
    const QString inside = Path("Library/Bolts/a.txt");
    const QString beside = Path("LibraryOld/a.txt");
    const QString marked = Path("Parts/toolbox/a.txt");
    // The files must exist, because a missing file inside the library folder fails later on.
    for (const QString& path : {inside, beside, marked}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    m_settings.m_ToolboxFolders = {Path("Library")};
    m_settings.m_ToolboxProjects = {"Fasteners"};
    kestToolboxUtils utils = Utils();
    QString project;
    EXPECT_TRUE(utils.GetLibraryProjectName(inside, &m_settings, project));
    EXPECT_EQ(project, "Fasteners");
    project.clear();
    EXPECT_FALSE(utils.GetLibraryProjectName(beside, &m_settings, project));
    EXPECT_TRUE(project.isEmpty());
    // The marked file lies under a lower-case "toolbox" folder outside every library folder and
    // still gets the Toolbox References project.
    EXPECT_TRUE(utils.GetLibraryProjectName(marked, &m_settings, project));
    EXPECT_EQ(project, "Toolbox References");
    EXPECT_FALSE(utils.GetLibraryProjectName(Path("Library/missing.txt"), &m_settings, project));

    // Lists of unequal length: a toolbox data folder names the toolbox project,
    // a folder beyond the project list none.
    m_settings.m_ToolboxFolders = {Path("Other"), Path("Library")};
    // Library is now second while only one project is listed, so it has no project.
    EXPECT_FALSE(utils.GetLibraryProjectName(inside, &m_settings, project));
    // Lower-cased to show that the data folder comparison ignores case.
    m_dataFolders = {Path("Library").toLower()};
    EXPECT_TRUE(utils.GetLibraryProjectName(inside, &m_settings, project));
    EXPECT_EQ(project, "Toolbox References");
}

TEST_F(kestToolboxUtilsTest, SubFolderBelowTheProject)
{
    kestToolboxUtils utils = Utils();
    kestProjectInfo project;
    project.m_Folder = "\\\\server\\vault\\Toolbox";
    QString sub = "unchanged";
    // The text after the project folder loses its file name, and its folders come back upper-cased
    // and wrapped in backslashes.
    EXPECT_TRUE(utils.GetSubFolderBelowProject("\\\\server\\vault\\Toolbox\\Bolts\\Hex\\a.tvrprt", true,
                                               false, &project, sub));
    EXPECT_EQ(sub, "\\BOLTS\\HEX\\");
    sub = "unchanged";
    // For a file lying directly in the project folder, true as the fourth argument succeeds
    // without writing sub, while false for both flags fails below.
    EXPECT_TRUE(
        utils.GetSubFolderBelowProject("\\\\server\\vault\\Toolbox\\a.tvrprt", false, true, &project, sub));
    EXPECT_EQ(sub, "unchanged");
    // A file outside the project folder fails whatever the flags.
    EXPECT_FALSE(
        utils.GetSubFolderBelowProject("\\\\server\\vault\\Other\\a.tvrprt", true, true, &project, sub));
    EXPECT_FALSE(
        utils.GetSubFolderBelowProject("\\\\server\\vault\\Toolbox\\a.tvrprt", false, false, &project, sub));
    // A null project fails.
    EXPECT_FALSE(utils.GetSubFolderBelowProject("a", true, true, nullptr, sub));
}

TEST_F(kestToolboxUtilsTest, CheckInStampsKeepTheFullTimeAndAnswerTheResult)
{
    Add("part.tvrprt");
    kestToolboxUtils utils = Utils();
    const qint64 after2038 = 4102444800; // 2100-01-01
    ASSERT_TRUE(utils.WriteCheckInDate(Path("part.tvrprt"), 1000));
    // The second write replaces the first, so one property remains, holding the full seconds as
    // decimal text beyond the signed 32-bit range.
    ASSERT_TRUE(utils.WriteCheckInDate(Path("part.tvrprt"), after2038));
    const FakeDocumentData& data = m_fake.documents[Path("part.tvrprt")];
    ASSERT_EQ(data.properties.list.size(), 1);
    EXPECT_EQ(data.properties.list[0].value, "4102444800");
    qint64 value = 0;
    EXPECT_TRUE(utils.ReadCheckInDate(Path("part.tvrprt"), value));
    EXPECT_EQ(value, after2038);

    const QString ole = Path("sheet.doc");
    // An empty compound document made by PropertySetBytes takes the same stamp as a text property,
    // read back here through kestStorageFile.
    ASSERT_TRUE(PropertySetBytes::WriteDocument(ole, QByteArray(), QByteArray()));
    EXPECT_TRUE(utils.WriteCheckInDate(ole, after2038));
    value = 0;
    EXPECT_TRUE(utils.ReadCheckInDate(ole, value));
    EXPECT_EQ(value, after2038);
    kestStorageFile storage;
    ASSERT_TRUE(storage.Open(ole, STGM_READ));
    QString text;
    EXPECT_TRUE(storage.GetProperty("MorvaneDCI", text));
    EXPECT_EQ(text, "4102444800");

    const QString plain = Path("plain.txt");
    QFile(plain).open(QIODevice::WriteOnly);
    // A plain text file is neither kind of document, so both calls fail.
    EXPECT_FALSE(utils.WriteCheckInDate(plain, 1));
    EXPECT_FALSE(utils.ReadCheckInDate(plain, value));
    // A save error makes the write report false.
    m_fake.documents[Path("part.tvrprt")].saveError = 2;
    EXPECT_FALSE(utils.WriteCheckInDate(Path("part.tvrprt"), 5));
}

TEST_F(kestToolboxUtilsTest, ToolboxAndLibraryFlagsAndThrows)
{
    FakeDocumentData data;
    data.toolbox = 2;
    Add("bolt.tvrprt", data);
    kestToolboxUtils utils = Utils();
    int indicator = 0;
    bool library = true;
    // Indicator 2 counts as a toolbox document, and library comes back false because the library
    // property is not set yet.
    EXPECT_TRUE(utils.IsToolboxDocument(Path("bolt.tvrprt"), indicator, &library));
    EXPECT_EQ(indicator, 2);
    EXPECT_FALSE(library);
    EXPECT_TRUE(utils.SetLibraryDocument(Path("bolt.tvrprt")));
    // SetLibraryDocument stores a yes/no property, which IsLibraryDocument then reads.
    EXPECT_EQ(m_fake.documents[Path("bolt.tvrprt")].properties.Find("LibraryDocument")->type, dmTypeYesNo);
    EXPECT_TRUE(utils.IsLibraryDocument(Path("bolt.tvrprt")));
    // With indicator 0, the file no longer counts as a toolbox document.
    EXPECT_TRUE(utils.SetToolboxIndicator(Path("bolt.tvrprt"), 0));
    EXPECT_FALSE(utils.IsToolboxDocument(Path("bolt.tvrprt"), indicator));

    // A throw at any step of opening, reading the indicator, adding a property or saving must make
    // the chain fail and still close every document.
    for (const char* call : {"OpenDocument", "GetToolboxIndicator", "AddCustomProperty", "Save"}) {
        SCOPED_TRACE(call);
        m_fake.throwing = call;
        EXPECT_FALSE(utils.SetLibraryDocument(Path("bolt.tvrprt")) &&
                     utils.IsToolboxDocument(Path("bolt.tvrprt"), indicator) &&
                     utils.WriteCheckInDate(Path("bolt.tvrprt"), 1));
        ExpectAllClosed();
    }
}

TEST_F(kestToolboxServerFormTest, FoldersCompareThroughThePathMapAndMountedShares)
{
    // No data folders here: the UNC forms come from the mount table and the path map instead of
    // the lookups.
    kestToolboxUtils utils(&m_fake, nullptr);
    QString unc;
    // A file under the mount point maps back to \\fs\Std in the table's own case.
    utils.GetUncPath(Path("std mount/Screws/screw.tvrprt"), unc);
    EXPECT_EQ(unc, "\\\\fs\\Std\\Screws\\screw.tvrprt");
    // "escape" is a link, so ".." is taken after following it; the file lands in away/Outside,
    // which no share covers, and the result is its canonical local path with backslashes.
    utils.GetUncPath(Path("std mount/escape/../Outside/secret.tvrprt"), unc);
    EXPECT_EQ(unc, QDir(Path("away/Outside")).canonicalPath().replace('/', '\\') + "\\secret.tvrprt");

    struct Case
    {
        const char* file;
        int kind;
        const char* project; // null: no library project
        const char* projectFolder;
        const char* subFolder; // what the sub-folder holds after the call
    } const cases[] = {
        {"std mount/Screws/screw.tvrprt", 2, "Fasteners", "\\\\fs\\std", "\\SCREWS\\"},
        {"d/Vault/Lib/Bolts/Hex/hex.tvrprt", 1, "Toolbox References", "d:/vault/lib\\", "\\BOLTS\\HEX\\"},
        {"d/Vault/Lib/washer.tvrprt", 1, "Toolbox References", "D:\\Vault\\Lib", "unchanged"},
        {"d/Vault/LibOld/old.tvrprt", 0, nullptr, "D:\\Vault\\Lib", nullptr},
        // A ':' in a local name is part of the name, not a drive.
        {"std mount/Screws/M6:20.tvrprt", 2, "Fasteners", "\\\\fs\\std", "\\SCREWS\\"},
        {"d/Vault/Lib/a:b.tvrprt", 1, "Toolbox References", "D:\\Vault\\Lib", "unchanged"},
        // The file lies beside the links' target, outside both.
        {"std mount/escape/../Outside/secret.tvrprt", 0, nullptr, "\\\\fs\\std", nullptr},
        {"d/Vault/Lib/escape/../Outside/secret.tvrprt", 0, nullptr, "D:\\Vault\\Lib", nullptr},
        // A file that is a link counts where it leads, whatever its folder.
        {"away/Outside/washer link.tvrprt", 1, "Toolbox References", "D:\\Vault\\Lib", "unchanged"},
        {"d/Vault/Lib/secret link.tvrprt", 0, nullptr, "D:\\Vault\\Lib", nullptr},
    };
    // Links whose own folder differs from their target's folder.
    ASSERT_TRUE(QFile::link(Path("d/Vault/Lib/washer.tvrprt"), Path("away/Outside/washer link.tvrprt")));
    ASSERT_TRUE(QFile::link(Path("away/Outside/secret.tvrprt"), Path("d/Vault/Lib/secret link.tvrprt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(utils.GetLibraryKind(Path(c.file), &m_settings), c.kind);
        QString project;
        EXPECT_EQ(utils.GetLibraryProjectName(Path(c.file), &m_settings, project), c.project != nullptr);
        EXPECT_EQ(project, c.project ? QString(c.project) : QString());
        kestProjectInfo info;
        info.m_Folder = c.projectFolder;
        QString sub = "unchanged";
        EXPECT_EQ(utils.GetSubFolderBelowProject(Path(c.file), true, c.kind == 1, &info, sub),
                  c.subFolder != nullptr);
        EXPECT_EQ(sub, c.subFolder ? QString(c.subFolder) : QString("unchanged"));
    }

    // Unmapped, the server's D: drive is another machine's: nothing local lies in it.
    ASSERT_TRUE(kestServerPathMap::RemoveMapping("D:"));
    kestToolboxUtils unmapped(&m_fake, nullptr);
    // The same file is now kind 0, since D: no longer resolves to a local folder.
    EXPECT_EQ(unmapped.GetLibraryKind(Path("d/Vault/Lib/washer.tvrprt"), &m_settings), 0);
    ExpectAllClosed();
}

TEST_F(kestToolboxServerFormTest, AFileWithABackslashInANameIsRefusedAndTheOthersAreStillChecked)
{
    // A real folder whose name holds a backslash.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("d/Vault/Lib/we\\ird"));
    // On the share's top, a name that reads as the folders Screws\M6 and one
    // that climbs out of the share; a toolbox part whose indicator would
    // make it one anywhere; a folder's name; and a link leading to one.
    Add("std mount/Screws\\M6\\twin.tvrprt");
    Add("std mount/a\\..\\..\\..\\..\\Windows\\evil.tvrprt");
    Add("d/Vault/Lib/Bolts\\hex.tvrprt").toolbox = 1;
    Add("d/Vault/Lib/we\\ird/plate.tvrprt");
    ASSERT_TRUE(QFile::link(Path("std mount/Screws\\M6\\twin.tvrprt"), Path("away/Outside/alias.tvrprt")));
    kestToolboxUtils utils(&m_fake, nullptr);
    for (const char* file :
         {"std mount/Screws\\M6\\twin.tvrprt", "std mount/a\\..\\..\\..\\..\\Windows\\evil.tvrprt",
          "d/Vault/Lib/Bolts\\hex.tvrprt", "d/Vault/Lib/we\\ird/plate.tvrprt", "away/Outside/alias.tvrprt"}) {
        SCOPED_TRACE(file);
        // Every query refuses these files: no server form, UNC text cleared to empty, NotLibrary,
        // no project and no sub-folder. This holds even for the part with indicator 1, which
        // counts as a library file elsewhere.
        EXPECT_FALSE(utils.HasServerForm(Path(file)));
        QString unc = "unchanged";
        EXPECT_FALSE(utils.GetUncPath(Path(file), unc));
        EXPECT_EQ(unc, QString());
        EXPECT_EQ(utils.GetLibraryKind(Path(file), &m_settings), kestToolboxUtils::NotLibrary);
        QString project;
        EXPECT_FALSE(utils.GetLibraryProjectName(Path(file), &m_settings, project));
        for (const char* folder : {"\\\\fs\\std", "D:\\Vault\\Lib"}) {
            kestProjectInfo info;
            info.m_Folder = folder;
            QString sub = "unchanged";
            EXPECT_FALSE(utils.GetSubFolderBelowProject(Path(file), true, true, &info, sub));
            EXPECT_EQ(sub, "unchanged");
        }
    }
    // The files beside them are checked as before, by the same reader.
    const struct
    {
        const char* file;
        const char* projectFolder;
        const char* subFolder;
    } kept[] = {
        {"std mount/Screws/screw.tvrprt", "\\\\fs\\std", "\\SCREWS\\"},
        {"d/Vault/Lib/Bolts/Hex/hex.tvrprt", "D:\\Vault\\Lib", "\\BOLTS\\HEX\\"},
    };
    // Refusing those files leaves the same reader working for the files beside them.
    for (const auto& k : kept) {
        SCOPED_TRACE(k.file);
        EXPECT_TRUE(utils.HasServerForm(Path(k.file)));
        EXPECT_NE(utils.GetLibraryKind(Path(k.file), &m_settings), kestToolboxUtils::NotLibrary);
        kestProjectInfo info;
        info.m_Folder = k.projectFolder;
        QString sub;
        EXPECT_TRUE(utils.GetSubFolderBelowProject(Path(k.file), true, true, &info, sub));
        EXPECT_EQ(sub, k.subFolder);
    }
    // A text in a drive's or a share's form separates by its backslashes.
    EXPECT_TRUE(utils.HasServerForm("\\\\fs\\Std\\Screws\\screw.tvrprt"));
    ExpectAllClosed();
}
