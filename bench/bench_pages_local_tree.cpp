// Expanding a folder of the local tree and refreshing it (F5), beside a
// plain listing of the same folder (readdir and one fstatat per entry), and
// looking through the whole tree for a root that is not there, beside a walk
// over its items by row, at 1,000, 10,000 and 100,000 files. Each pair is
// timed alternately in one run.

#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "platform/ShellNamespace.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>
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
    // The desktop's icon lookups leave clean-up behind that fails when the
    // application object goes down among the process's own exit handlers;
    // the results are out by then, so the process ends before that.
    static const bool exitEarly = [] {
        std::atexit([] {
            std::fflush(nullptr);
            std::_Exit(0);
        });
        return true;
    }();
    (void)exitEarly;
    // Kept to the end of the process, whose exit reclaims them: the trees'
    // windows must not outlive the application object they belong to.
    static auto* fixtures = new std::map<int, std::unique_ptr<Fixture>>;
    auto& f = (*fixtures)[files];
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
            root->setExpanded(true);
            return root->childCount() == state.range(0);
        },
        [&] { return plainListing(f.folder->path); });
}

void BM_RefreshFolder(benchmark::State& state)
{
    Fixture& f = fixture(int(state.range(0)));
    f.root()->setExpanded(true);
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
    f.root()->setExpanded(true);
    paired::Run(
        state,
        [&] {
            // Samples are not shown here: the search goes through every item.
            return uiFileExplorerKestCommonTreeCmds_c::FindItemByKind(f.tree.get(), nullptr, kKindSamples,
                                                                      false, false) == nullptr;
        },
        [&] { return walkByRow(f.tree->invisibleRootItem()) > state.range(0); });
}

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
