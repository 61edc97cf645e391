// Expanding a folder of the local tree and refreshing it (F5), beside a
// plain listing of the same folder (readdir and one fstatat per entry), and
// looking through the whole tree for a root that is not there, beside a walk
// over its items by row, at 1,000, 10,000 and 100,000 files. Expanding a
// chain of folders 1, 10 and 100 deep, beside listing the same folders and
// looking into each subfolder for one of its own. The network browse's
// mounted folders at 10, 100 and 1,000 mounts: read by the enumerator, and
// filled into the dialog's level, beside the plainest parse of the same
// table into the same records (and into a tree's items). Each pair is timed
// alternately in one run.

#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "explorer/CNetDlg.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "explorer/kestNetworkEnumerator.h"
#include "platform/ResourceSet.h"
#include "platform/ShellNamespace.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryFile>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace {

struct Folder
{
    QTemporaryDir dir;
    QString path;
    explicit Folder(int files)
    {
        path = dir.filePath(QStringLiteral("default"));
        QDir().mkpath(path);
        for (int i = 0; i < files; ++i) {
            // A realistic mix of types and names.
            static const char* const kinds[] = {".tvrprt", ".tvrasm", ".tvrdrw", ".pdf", ".txt", ".dwg"};
            QFile file(path + QStringLiteral("/Part %1%2").arg(i, 6, 10, QLatin1Char('0')).arg(kinds[i % 6]));
            file.open(QIODevice::WriteOnly);
        }
    }
};

// Expands an item as the user does: through the control, whose open comes
// from a queued call, run here.
void expand(QTreeWidgetItem* item)
{
    QTreeWidget* tree = item->treeWidget();
    item->setExpanded(true);
    QCoreApplication::sendPostedEvents(tree, QEvent::MetaCall);
}

// The floor: what listing the folder costs at all.
bool plainListing(const QString& path)
{
    DIR* dir = opendir(QFile::encodeName(path).constData());
    if (!dir)
        return false;
    int entries = 0;
    struct stat info;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
            ++entries;
    }
    closedir(dir);
    benchmark::DoNotOptimize(entries);
    return entries > 0;
}

struct Fixture
{
    QTemporaryDir settings;
    CKestServerAdminApp app;
    std::unique_ptr<Folder> folder;
    std::unique_ptr<kestLocalCTreeCtrl> tree;

    explicit Fixture(int files)
    {
        PreparePageBenchApp(settings, app);
        folder = std::make_unique<Folder>(files);
        QDir().mkpath(folder->dir.filePath(QStringLiteral("Desktop")));
        use();
        app.m_strSaveInFolder = folder->path;
        tree = std::make_unique<kestLocalCTreeCtrl>();
        tree->Initialize();
    }
    QTreeWidgetItem* root() const { return tree->topLevelItem(1); }
    // Each size has its own application and folders; they are made current on use.
    void use()
    {
        SetKestApp(&app);
        ShellLayout layout;
        layout.desktop = folder->dir.filePath(QStringLiteral("Desktop"));
        layout.volumes = {{folder->dir.path(), QStringLiteral("Disk"), Shell::DRIVE_FIXED}};
        ShellNamespace::SetLayout(layout);
    }
};

Fixture& fixture(int files)
{
    PageBenchApplication();
    static auto& fixtures = PageBenchKept<std::map<int, std::unique_ptr<Fixture>>>();
    auto& f = fixtures[files];
    if (!f)
        f = std::make_unique<Fixture>(files);
    f->use();
    return *f;
}

void BM_ExpandFolder(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    paired::Run(
        state,
        [&] {
            QTreeWidgetItem* root = f.root();
            root->setExpanded(false);
            f.tree->GetCommands()->DeleteChildren(root);
            expand(root);
            return root->childCount() == state.range(0);
        },
        [&] { return plainListing(f.folder->path); });
}

void BM_RefreshFolder(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    expand(f.root());
    paired::Run(
        state,
        [&] {
            f.tree->OnKeyDown(Qt::Key_F5, Qt::NoModifier);
            return f.root()->childCount() == state.range(0);
        },
        [&] { return plainListing(f.folder->path); });
}

// The floor of a search: every item visited once, by row.
int walkByRow(QTreeWidgetItem* parent)
{
    int visited = 0;
    for (int i = 0; i < parent->childCount(); ++i)
        visited += 1 + walkByRow(parent->child(i));
    return visited;
}

void BM_SearchTree(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    expand(f.root());
    paired::Run(
        state,
        [&] {
            // Samples are not shown here: the search goes through every item.
            return uiFileExplorerKestCommonTreeCmds_c::FindItemByKind(f.tree.get(), nullptr, kKindSamples,
                                                                      false, false) == nullptr;
        },
        [&] { return walkByRow(f.tree->invisibleRootItem()) > state.range(0); });
}

// A chain of folders `depth` deep below the default folder, each holding a
// few documents and the next folder.
constexpr int kFilesPerLevel = 10;
constexpr char kLevelName[] = "level";

struct DeepFixture
{
    QTemporaryDir dir;
    QString top;
    CKestServerAdminApp app;
    QTemporaryDir settings;
    std::unique_ptr<kestLocalCTreeCtrl> tree;
    int depth = 0;

    explicit DeepFixture(int levels) : depth(levels)
    {
        PreparePageBenchApp(settings, app);
        top = dir.filePath(QStringLiteral("default"));
        QString folder = top;
        for (int level = 0; level <= depth; ++level) {
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerLevel; ++i) {
                QFile file(folder + QStringLiteral("/Part %1.tvrprt").arg(i));
                file.open(QIODevice::WriteOnly);
            }
            folder += QLatin1Char('/') + QLatin1String(kLevelName);
        }
        QDir().mkpath(dir.filePath(QStringLiteral("Desktop")));
        use();
        app.m_strSaveInFolder = top;
        tree = std::make_unique<kestLocalCTreeCtrl>();
        tree->Initialize();
    }
    void use()
    {
        SetKestApp(&app);
        ShellLayout layout;
        layout.desktop = dir.filePath(QStringLiteral("Desktop"));
        layout.volumes = {{dir.path(), QStringLiteral("Disk"), Shell::DRIVE_FIXED}};
        ShellNamespace::SetLayout(layout);
    }
};

DeepFixture& deepFixture(int depth)
{
    PageBenchApplication();
    static auto& fixtures = PageBenchKept<std::map<int, std::unique_ptr<DeepFixture>>>();
    auto& f = fixtures[depth];
    if (!f)
        f = std::make_unique<DeepFixture>(depth);
    f->use();
    return *f;
}

// The floor of one level: its entries listed and looked at, and each
// subfolder looked into (opened from the level's folder) until it shows a
// folder of its own, which is what deciding its expand button takes.
bool listLevel(const QByteArray& path, QByteArray* next)
{
    DIR* dir = opendir(path.constData());
    if (!dir)
        return false;
    struct stat info;
    int entries = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ++entries;
        if (!S_ISDIR(info.st_mode))
            continue;
        *next = path + '/' + entry->d_name;
        const int innerFd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* inner = innerFd < 0 ? nullptr : fdopendir(innerFd);
        if (!inner) {
            if (innerFd >= 0)
                close(innerFd);
            continue;
        }
        struct stat innerInfo;
        while (dirent* child = readdir(inner)) {
            if (child->d_name[0] != '.' && fstatat(dirfd(inner), child->d_name, &innerInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(innerInfo.st_mode))
                break;
        }
        closedir(inner);
    }
    closedir(dir);
    benchmark::DoNotOptimize(entries);
    return entries > 0;
}

// Expanding the chain from the default folder down to its deepest folder,
// beside listing the same folders.
void BM_ExpandDeepTree(benchmark::State& state)
{
    DeepFixture& f = deepFixture(int(state.range(0)));
    paired::Run(
        state,
        [&] {
            QTreeWidgetItem* item = f.tree->topLevelItem(1);
            item->setExpanded(false);
            f.tree->GetCommands()->DeleteChildren(item);
            for (int level = 0; level <= f.depth; ++level) {
                expand(item);
                if (level == f.depth)
                    return item->childCount() == kFilesPerLevel;
                QTreeWidgetItem* next = nullptr;
                for (int i = 0; i < item->childCount() && !next; ++i)
                    if (item->child(i)->text(0) == QLatin1String(kLevelName))
                        next = item->child(i);
                if (!next)
                    return false;
                item = next;
            }
            return false;
        },
        [&] {
            QByteArray path = QFile::encodeName(f.top);
            for (int level = 0; level <= f.depth; ++level) {
                QByteArray next;
                if (!listLevel(path, &next) || (level < f.depth && next.isEmpty()))
                    return false;
                path = next;
            }
            return true;
        });
}

// --- the network browse's mounted folders

// A mount table of `mounts` network folders, each on a host of its own,
// among as many local file systems.
struct MountTable
{
    QTemporaryFile file;
    explicit MountTable(int mounts)
    {
        file.open();
        for (int i = 0; i < mounts; ++i) {
            file.write(QStringLiteral("/dev/sd%1 /srv/disk%1 ext4 rw,relatime 0 0\n").arg(i).toUtf8());
            file.write(QStringLiteral("//nas%1.office.example/plans /mnt/plans%1 cifs rw,vers=3.0 0 0\n")
                           .arg(i)
                           .toUtf8());
        }
        file.flush();
    }
};

MountTable& mountTable(int mounts)
{
    // Kept for the run and ended with it, so each table's file leaves the
    // temporary folder when the benchmark does.
    static auto& tables = PageBenchKept<std::map<int, std::unique_ptr<MountTable>>>();
    auto& table = tables[mounts];
    if (!table)
        table = std::make_unique<MountTable>(mounts);
    return *table;
}

// The floor: the table read and cut into the same records by the plainest
// parse, each host once.
QList<kestNetResource> plainMountedHosts(const QString& path)
{
    QList<kestNetResource> level;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return level;
    const QByteArray table = file.readAll();
    QSet<QString> seen;
    for (qsizetype start = 0, end = 0; start < table.size(); start = end + 1) {
        end = table.indexOf('\n', start);
        if (end < 0)
            end = table.size();
        const QByteArrayView line(table.constData() + start, end - start);
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        const qsizetype third = second < 0 ? -1 : line.indexOf(' ', second + 1);
        if (third < 0 || line.sliced(second + 1, third - second - 1) != QByteArrayView("cifs") ||
            !line.startsWith("//"))
            continue;
        const qsizetype slash = line.indexOf('/', 2);
        const QString host = QString::fromUtf8(line.sliced(2, (slash < 0 ? first : slash) - 2));
        if (seen.contains(host.toCaseFolded()))
            continue;
        seen.insert(host.toCaseFolded());
        kestNetResource resource;
        resource.displayType = RESOURCEDISPLAYTYPE_SERVER;
        resource.remoteName = QStringLiteral("//") + host;
        resource.provider = QLatin1String(kestLocalNetworkEnumerator::kMountsProvider);
        level << resource;
    }
    return level;
}

void BM_MountedHosts(benchmark::State& state)
{
    PageBenchApplication();
    MountTable& table = mountTable(int(state.range(0)));
    kestLocalNetworkEnumerator enumerator;
    enumerator.m_mountTablePath = table.file.fileName();
    kestNetResource mounts;
    mounts.provider = QLatin1String(kestLocalNetworkEnumerator::kMountsProvider);
    paired::Run(
        state, [&] { return enumerator.Enumerate(&mounts, nullptr).size() == state.range(0); },
        [&] { return plainMountedHosts(table.file.fileName()).size() == state.range(0); });
}

// The dialog's level of mounted folders filled, beside the floor's records
// put into a tree as labelled, sorted items.
void BM_NetworkLevel(benchmark::State& state)
{
    fixture(1); // the application and its resources
    static const bool uiUtil = LoadUiUtilResourceLibraryFrom(QStringLiteral(KEST_BIN_DIR "/lang/english"));
    if (!uiUtil) {
        state.SkipWithError("no UI-utility resources");
        return;
    }
    MountTable& table = mountTable(int(state.range(0)));
    auto machine = std::make_shared<kestLocalNetworkEnumerator>();
    machine->m_mountTablePath = table.file.fileName();
    SetNetworkEnumerator(machine);
    CNetDlg dialog;
    if (!dialog.Create()) {
        state.SkipWithError("no dialog");
        return;
    }
    QTreeWidget* tree = dialog.Tree().GetTree();
    const QList<QTreeWidgetItem*> found =
        tree->findItems(ResourceSet::LoadString(UiUtilResourceRoot(), 503), Qt::MatchExactly);
    if (found.size() != 1) {
        state.SkipWithError("no level of mounted folders");
        return;
    }
    QTreeWidgetItem* level = found.first();
    QTreeWidget floorTree;
    paired::Run(
        state,
        [&] {
            level->setExpanded(false);
            qDeleteAll(level->takeChildren());
            level->setExpanded(true);
            return level->childCount() == state.range(0);
        },
        [&] {
            floorTree.clear();
            QList<QTreeWidgetItem*> items;
            for (const kestNetResource& resource : plainMountedHosts(table.file.fileName()))
                items << new QTreeWidgetItem(QStringList(resource.remoteName.sliced(2)));
            floorTree.addTopLevelItems(items);
            floorTree.sortItems(0, Qt::AscendingOrder);
            return floorTree.topLevelItemCount() == state.range(0);
        });
    SetNetworkEnumerator(nullptr);
}

BENCHMARK(BM_MountedHosts)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkLevel)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ExpandDeepTree)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ExpandFolder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshFolder)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SearchTree)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
