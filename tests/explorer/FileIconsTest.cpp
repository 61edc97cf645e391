#include "app/AppFixture.h"
#include "explorer/uiFileExplorerIcons_c.h"
#include "platform/MountTable.h"
#include "platform/ShellNamespace.h"
#include "platform/ui/ResourceBitmap.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>

namespace {

// A desktop that knows a few file types and counts what it is asked.
class FileIconsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        uiFileExplorerIcons_c::SetDefaultShellIconSource([this](const QString& nameOrPath, int kind) {
            m_asked << QStringLiteral("%1:%2").arg(kind).arg(nameOrPath);
            const QString lower = nameOrPath.toLower();
            for (const char* known : {".txt", ".pdf", ".lnk", "/tool"})
                if (lower.endsWith(QLatin1String(known)))
                    return Solid(Qt::darkCyan);
            return QIcon();
        });
    }
    void TearDown() override
    {
        uiFileExplorerIcons_c::SetDefaultShellIconSource({});
        AppTest::TearDown();
    }
    static QIcon Solid(const QColor& colour)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    }
    // An icon set built as the admin tree builds it.
    std::unique_ptr<uiFileExplorerIcons_c> Built()
    {
        auto icons = std::make_unique<uiFileExplorerIcons_c>(0, 0);
        icons->SetShortCadExtensions(1);
        icons->SetOverlayMode(2);
        icons->BuildLists(102, 184, -1);
        m_asked.clear();
        return icons;
    }
    static std::pair<int, int> ForFile(uiFileExplorerIcons_c& icons, const QString& name,
                                       const QString& path = {})
    {
        int image = -5;
        int selected = -5;
        icons.IconForFile(name, path, &image, &selected);
        return {image, selected};
    }
    QStringList m_asked;
};

TEST_F(FileIconsTest, TheProgramsImagesKeepTheirFixedNumbers)
{
    auto icons = Built();
    const QPixmap files = LoadResourceBitmap(102);
    const int mainImages = LoadResourceBitmap(184).width() / 16;
    ASSERT_EQ(mainImages, 7);
    const int lastOwn = mainImages + files.width() / 16 - 1;
    EXPECT_EQ(icons->LastSlot(), lastOwn + uiFileExplorerIcons_c::kSpareImages);
    EXPECT_EQ(icons->LastUsed(), lastOwn + 2) << "the two preloaded types the desktop knows";
    // Each fixed image is the file bitmap's image right after the program's seven.
    for (int fixed : {29, 31, 32, 33, 34, 35, 37, 38, 46, 47}) {
        const QImage expected = files.copy((fixed - mainImages) * 16, 0, 16, 16).toImage();
        const QImage actual = icons->MainList().GetImage(fixed).toImage();
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = actual.pixel(x, y);
                // The mask colour is drawn transparent.
                differing += want == qRgb(128, 0, 128) ? qAlpha(got) != 0 : got != want;
            }
        EXPECT_EQ(differing, 0) << fixed;
    }
    struct Case
    {
        const char* name;
        int image;
    } const cases[] = {
        {"Gearbox.TVRASM", 31}, {"shaft.tvrprt", 32}, {"shaft.tvrdrw", 33}, {"a.tvrlfp", 34},
        {"a.tvrdrt", 35},       {"a.prtdot", 32},     {"a.asmdot", 31},     {"setup.exe", 36},
        {"plan.dwg", 46},       {"plan.DXF", 47},     {"old.prt", 32},      {"old.asm", 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForFile(*icons, c.name), std::make_pair(c.image, c.image)) << c.name;
    EXPECT_TRUE(m_asked.isEmpty());
}

TEST_F(FileIconsTest, EachFileTypeIsAskedOnce)
{
    auto icons = Built();
    // Preloaded at build: Report.TXT finds what ".txt" holds.
    const int txt = icons->Store().GetIndex(QStringLiteral(".txt"));
    EXPECT_GT(txt, icons->LastUsed() - 10);
    EXPECT_EQ(ForFile(*icons, "Report.TXT"), std::make_pair(txt, txt));
    EXPECT_TRUE(m_asked.isEmpty());

    // A type the desktop does not know shows image 29, stores nothing and is
    // not asked about again for every file of a large folder.
    EXPECT_EQ(ForFile(*icons, "a.xyz").first, 29);
    EXPECT_EQ(ForFile(*icons, "b.XYZ").first, 29);
    EXPECT_EQ(m_asked, QStringList({"0:a.xyz"}));
    EXPECT_FALSE(icons->Store().Contains(QStringLiteral(".xyz")));

    // A name without an extension is judged by its path each time, and nothing is kept under no key.
    m_asked.clear();
    const auto tool = ForFile(*icons, "tool", "/opt/tool");
    EXPECT_GT(tool.first, 29);
    ForFile(*icons, "tool", "/opt/tool");
    EXPECT_EQ(m_asked, QStringList({"1:/opt/tool", "1:/opt/tool"}));
    EXPECT_FALSE(icons->Store().SetIndex(QString(), 5));
    EXPECT_FALSE(icons->Store().Contains(QString()));

    // The short CAD extensions go when their flag is cleared.
    icons->SetShortCadExtensions(0);
    EXPECT_EQ(ForFile(*icons, "old.prt").first, 29);
    EXPECT_EQ(ForFile(*icons, "new.tvrprt").first, 32);
}

TEST_F(FileIconsTest, ShellItemsShortcutsAndFolders)
{
    QTemporaryDir root;
    ShellLayout layout;
    layout.desktop = root.filePath("Desktop");
    layout.volumes = {{root.path(), QStringLiteral("Disk"), Shell::DRIVE_FIXED}};
    QDir(root.path()).mkpath("Desktop");
    QDir(root.path()).mkpath("plans.txt");
    for (const char* name : {"a.lnk", "b.lnk", "c.pdf"})
        QFile(root.filePath(name)).open(QIODevice::WriteOnly);
    ShellNamespace::SetLayout(layout);
    auto icons = Built();
    auto pidl = [&](const char* name) { return ShellNamespace::ParseDisplayName(root.filePath(name)); };
    int image = -5;
    int selected = -5;

    // A folder is a folder, whatever its name says.
    icons->IconForPidl("plans.txt", pidl("plans.txt"), &image, &selected, true);
    EXPECT_EQ(std::make_pair(image, selected), std::make_pair(37, 38));
    // Shortcuts are never answered from the store: each is asked for its own image.
    icons->IconForPidl("a.lnk", pidl("a.lnk"), &image, &selected, false);
    icons->IconForPidl("b.lnk", pidl("b.lnk"), &image, &selected, false);
    EXPECT_EQ(m_asked.size(), 2);
    // Other types are.
    icons->IconForPidl("c.pdf", pidl("c.pdf"), &image, &selected, false);
    EXPECT_EQ(image, icons->Store().GetIndex(".pdf"));
    EXPECT_EQ(m_asked.size(), 2);
    // Whatever the case of the name; a new type is asked once and then
    // answered under its own key.
    icons->IconForPidl("C.PDF", pidl("c.pdf"), &image, &selected, false);
    EXPECT_EQ(image, icons->Store().GetIndex(".pdf"));
    icons->IconForPidl("d.Xyz", pidl("c.pdf"), &image, &selected, false);
    EXPECT_EQ(m_asked.size(), 3);
    int again = -5;
    icons->IconForPidl("e.XYZ", pidl("c.pdf"), &again, &selected, false);
    EXPECT_EQ(again, image);
    EXPECT_EQ(m_asked.size(), 3);
    // A type answered before follows a change of the store.
    icons->Store().SetIndex(".pdf", 40);
    icons->IconForPidl("f.pdf", pidl("c.pdf"), &image, &selected, false);
    EXPECT_EQ(image, 40);
    icons->Store().RemoveExtension(".pdf");
    icons->IconForPidl("g.pdf", pidl("c.pdf"), &image, &selected, false);
    EXPECT_EQ(m_asked.size(), 4);
    icons->IconForPidl("x.pdf", Pidl(), &image, &selected, false);
    EXPECT_EQ(image, 29);
    ShellNamespace::ResetLayout();
}

TEST_F(FileIconsTest, NothingIsAnsweredBeforeTheListsAreBuiltAndFoldersChangeOnlyWhenForced)
{
    uiFileExplorerIcons_c icons(0, 0);
    int image = -5;
    int selected = -7;
    icons.IconForFile("a.txt", "/a.txt", &image, &selected);
    icons.IconForName("a.txt", "/a.txt", &image, &selected, 2);
    EXPECT_EQ(std::make_pair(image, selected), std::make_pair(-5, -7));

    auto built = Built();
    const QImage folder = built->MainList().GetImage(37).toImage();
    EXPECT_EQ(built->ReplaceIconAt(Solid(Qt::red), 37, false), 0);
    EXPECT_EQ(built->MainList().GetImage(37).toImage(), folder);
    EXPECT_EQ(built->ReplaceIconAt(QIcon(), 40, true), 0) << "a missing icon replaces nothing";
    EXPECT_EQ(built->ReplaceIconAt(Solid(Qt::red), 37, true), 1);

    // The list grows by 55 once its spare images are used.
    const int slot = built->LastSlot();
    for (int i = built->LastUsed(); i < slot; ++i)
        built->AddIcon(Solid(Qt::blue));
    EXPECT_EQ(built->LastUsed(), slot);
    EXPECT_EQ(built->AddIcon(Solid(Qt::blue)), slot + 1);
    EXPECT_EQ(built->LastSlot(), slot + uiFileExplorerIcons_c::kGrowth);
}

// An icon the desktop names, as its theme's icons are named.
class NamedIconEngine : public QIconEngine
{
public:
    explicit NamedIconEngine(const QString& name) : m_name(name) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->fillRect(rect, Qt::magenta);
    }
    QIconEngine* clone() const override { return new NamedIconEngine(m_name); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
};

TEST_F(FileIconsTest, FreeOperationsOnAnyListAndTheCadFolderClass)
{
    // The desktop names the icon it gives every type it does not know.
    uiFileExplorerIcons_c::SetDefaultShellIconSource([](const QString& nameOrPath, int) {
        return nameOrPath.endsWith(QLatin1String(".pdf")) ? Solid(Qt::darkCyan)
                                                          : QIcon(new NamedIconEngine("unknown-type"));
    });
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
    list.SetImageCount(3);
    const QIcon unknown(new NamedIconEngine("unknown-type"));
    EXPECT_EQ(uiFileExplorerIcons_c::ReplaceIconIfKnown(&list, unknown, 0, unknown.name()), 0);
    EXPECT_TRUE(list.GetImage(0).isNull());
    EXPECT_EQ(uiFileExplorerIcons_c::ReplaceIconIfKnown(&list, Solid(Qt::red), 0, QString()), 1);
    EXPECT_EQ(list.GetImage(0).toImage().pixelColor(8, 8), QColor(Qt::red));
    // From a file: by its type alone, the file need not exist.
    EXPECT_EQ(uiFileExplorerIcons_c::SetIconFromFile(&list, "/nowhere/report.pdf", 1), 1);
    EXPECT_EQ(list.GetImage(1).toImage().pixelColor(8, 8), QColor(Qt::darkCyan));
    EXPECT_EQ(uiFileExplorerIcons_c::SetIconFromFile(&list, "/nowhere/report.qqq", 2), 0);
    EXPECT_TRUE(list.GetImage(2).isNull());

    // No folder of this namespace is the CAD product's; both texts and a list are needed.
    const Pidl computer = ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES);
    EXPECT_FALSE(uiFileExplorerIcons_c::IsCadShellFolder("a", "b", computer));
    EXPECT_FALSE(uiFileExplorerIcons_c::IsCadShellFolder("", "b", computer));
    EXPECT_FALSE(uiFileExplorerIcons_c::IsCadShellFolder("a", "b", Pidl()));
    EXPECT_EQ(ShellFolder(computer).ClassId(), QLatin1String(ShellFolder::kNamespaceFolderClass));
}

} // namespace

namespace {

// The drive roots are the mount table's volumes: the kernel's own file
// systems and what lies below its and the system's run folders are none.
TEST_F(FileIconsTest, TheDriveRootsAreTheVolumesOfTheMountTable)
{
    const struct
    {
        const char* type;
        const char* folder;
        bool volume;
    } mounts[] = {
        {"ext4", "/", true},
        {"ext4", "/home", true},
        {"xfs", "/srv/data\\040store", true},
        {"nfs4", "/mnt/vault", true},
        {"fuse.sshfs", "/mnt/remote", true},
        {"vfat", "/run/media/ann/STICK", true},
        {"iso9660", "/media/disc", true},
        {"ext4", "/process", true},
        {"proc", "/proc", false},
        {"binfmt_misc", "/proc/sys/fs/binfmt_misc", false},
        {"sysfs", "/sys", false},
        {"cgroup2", "/sys/fs/cgroup", false},
        {"cgroup", "/cgroup", false},
        {"securityfs", "/sys/kernel/security", false},
        {"pstore", "/sys/fs/pstore", false},
        {"bpf", "/sys/fs/bpf", false},
        {"debugfs", "/sys/kernel/debug", false},
        {"tracefs", "/sys/kernel/tracing", false},
        {"configfs", "/sys/kernel/config", false},
        {"fusectl", "/sys/fs/fuse/connections", false},
        {"devtmpfs", "/dev", false},
        {"devpts", "/dev/pts", false},
        {"mqueue", "/dev/mqueue", false},
        {"hugetlbfs", "/dev/hugepages", false},
        {"autofs", "/mnt/auto", false},
        {"tmpfs", "/tmp", false},
        {"squashfs", "/snap/tool/1", false},
        {"ext4", "/dev/loop-bind", false},
        {"fuse.portal", "/run/user/1000/doc", false},
        {"ext4", "relative", false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QByteArray table;
    QStringList volumes;
    for (const auto& mount : mounts) {
        table += QByteArray("/dev/sda1 ") + mount.folder + ' ' + mount.type + " rw 0 0\n";
        const QString root = QFile::decodeName(MountTable::Unescaped(mount.folder));
        EXPECT_EQ(MountTable::IsVolume(mount.type, root), mount.volume) << mount.type << ' ' << mount.folder;
        if (mount.volume)
            volumes << root.toUpper();
    }
    QFile file(folder.filePath(QStringLiteral("mounts")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(table);
    file.close();
    MountTable::SetTablePath(file.fileName());
    const std::unique_ptr<uiFileExplorerIcons_c> icons = Built();
    MountTable::SetTablePath(QString());
    EXPECT_EQ(icons->DriveRoots(), volumes);
}

} // namespace
