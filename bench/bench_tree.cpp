// Reading and writing a vault tree of 10,000, 100,000 and a million nodes,
// each beside a memcpy of the same bytes timed in alternating rounds of the
// same run (for the write, into fresh memory as the write's own must be). Time per tenfold step should grow about tenfold, and the ratio
// to the floor stay flat. The read reports the heap its tree holds (glibc's
// in-use count, strings included), the process's peak resident size, and the
// read's own peak measured in a fresh process beside the size of the image
// it reads.
//
// The program holds only trees it read from the server's bytes, so the write
// is timed on such a tree: its nodes in one block in the order they came.
// The same tree made node by node with new, documents dealt out over the
// sub-projects in turn, is timed too: its consecutive nodes lie far apart in
// memory, the worst a caller that builds its own tree could hand the writer.

#include "PairedRatio.h"
#include "model/kestTreeItem.h"
#include "platform/CArchive.h"
#include "platform/CMemFile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kNodesPerTopProject = 10000;
constexpr int kSubProjects = 10;

// Root, one project per 10,000 nodes with 10 sub-projects each, and documents
// spread over the sub-projects; about one document in four also appears in a
// second project, so its record is shared.
struct Vault
{
    kestTreeItem root;
    std::vector<kestTreeItem*> nodes;

    explicit Vault(int count)
    {
        const int topProjects = std::max(1, count / kNodesPerTopProject);
        root.SetName(QStringLiteral("Vault"));
        root.SetKind(kestTreeItem::kKindProject);
        std::vector<kestTreeItem*> leaves;
        auto add = [&](kestTreeItem* parent, kestTreeItem*& last, const QString& name, qint32 kind) {
            auto* node = new kestTreeItem;
            node->SetName(name);
            node->SetKind(kind);
            node->m_Parent = parent;
            (last ? last->m_Sibling : parent->m_Child) = node;
            last = node;
            nodes.push_back(node);
            return node;
        };
        kestTreeItem* lastTop = nullptr;
        for (int p = 0; p < topProjects; ++p) {
            kestTreeItem* top = add(&root, lastTop, QStringLiteral("Project %1").arg(p), 1);
            kestTreeItem* lastSub = nullptr;
            for (int s = 0; s < kSubProjects; ++s)
                leaves.push_back(add(top, lastSub, QStringLiteral("Assembly %1-%2").arg(p).arg(s), 1));
        }
        const int documents = count - 1 - int(nodes.size());
        std::vector<kestTreeItem*> lastDoc(leaves.size(), nullptr);
        for (int d = 0; d < documents; ++d) {
            const size_t at = size_t(d) % leaves.size();
            const int name = d % 4 == 3 ? d - 3 : d;
            kestTreeItem* doc =
                add(leaves[at], lastDoc[at], QStringLiteral("part%1.tvrprt").arg(name, 7, 10, QChar('0')), 3);
            doc->SetOwner(d % 5 == 0 ? QStringLiteral("designer%1").arg(d % 40) : QString());
            doc->SetState1(1 + d % 4);
            doc->SetTextA(QStringLiteral("A"));
            doc->SetLinkValue(d & 0xFFFF);
        }
    }
    ~Vault()
    {
        for (kestTreeItem* node : nodes)
            delete node;
    }
};

// Each size's vault and image are made once, on first use, and kept for the
// run, with the tree the program would hold after reading that image.
struct Sized
{
    Vault vault;
    QByteArray bytes;
    kestTreeItem read;
    explicit Sized(int nodes);
};

Sized& ofSize(int nodes)
{
    static std::map<int, std::unique_ptr<Sized>> made;
    auto& sized = made[nodes];
    if (!sized)
        sized = std::make_unique<Sized>(nodes);
    return *sized;
}

QByteArray writeTree(kestTreeItem& root)
{
    CMemFile file(1 << 20);
    {
        CArchive ar(&file, CArchive::store);
        root.SerializeTree(ar);
        ar.Close();
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

Sized::Sized(int nodes) : vault(nodes), bytes(writeTree(vault.root))
{
    CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
    CArchive ar(&file, CArchive::load);
    read.SerializeTree(ar);
}

// After paired::SetGrowth: the floor's own growth over the size ten times
// smaller, which the measured growth is held against.
void setFloorGrowth(benchmark::State& state, std::map<long, double>& floors)
{
    const double floor = state.counters["baseline_ms"];
    floors[long(state.range(0))] = floor;
    const auto smaller = floors.find(long(state.range(0)) / 10);
    state.counters["floor_growth"] = smaller != floors.end() && smaller->second > 0 ? floor / smaller->second : 0;
}

// The floor: copying the same bytes once.
auto memcpyFloor(const QByteArray& bytes, std::vector<char>& copy)
{
    copy.resize(size_t(bytes.size()));
    return [&bytes, &copy] {
        std::memcpy(copy.data(), bytes.constData(), copy.size());
        benchmark::ClobberMemory();
        return true;
    };
}

// The read's own peak, measured in a process that does nothing else: this
// program started again with the image's path in its environment reads the
// tree once, prints how far its resident size rose above where it stood
// before the read, and ends before the benchmarks would start. The peak is
// reset once the image is loaded, so memory that loading it took and gave
// back cannot hide part of the read's own peak.
constexpr const char* kChildVariable = "KEST_BENCH_TREE_IMAGE";

// A "VmRSS:" or "VmHWM:" line of the process status, in KiB; -1 without it.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Sets the peak back to the present resident size; false where the kernel
// does not allow it.
bool resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && clear.write("5") == 1;
}

const bool g_childRead = [] {
    const char* path = std::getenv(kChildVariable);
    if (!path)
        return false;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        std::_Exit(2);
    QByteArray bytes = file.readAll();
    file.close();
    // Without a reset, the rise of the peak is the closest measure left.
    const qint64 before = resetResidentPeak() ? statusKiB("VmRSS:") : statusKiB("VmHWM:");
    {
        CMemFile image(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
        CArchive ar(&image, CArchive::load);
        kestTreeItem root;
        root.SerializeTree(ar);
        const qint64 after = statusKiB("VmHWM:");
        std::printf("%lld\n", static_cast<long long>(after - before));
        std::fflush(stdout);
    }
    std::_Exit(0);
}();

// Runs the read in a fresh process; the rise of its peak in KiB, or -1.
qint64 childReadPeakKiB(const QByteArray& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tree.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return -1;
    file.close();
    const QByteArray command = "env " + QByteArray(kChildVariable) + "='" + QFile::encodeName(path) +
                               "' /proc/" + QByteArray::number(qint64(getpid())) + "/exe";
    FILE* child = ::popen(command.constData(), "r");
    if (!child)
        return -1;
    char line[64] = {};
    const bool read = std::fgets(line, sizeof line, child) != nullptr;
    const int status = ::pclose(child);
    return read && status == 0 ? std::atoll(line) : -1;
}

double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_TreeRead(benchmark::State& state)
{
    const int nodes = int(state.range(0));
    QByteArray bytes = ofSize(nodes).bytes;
    std::vector<char> copy;
    std::unique_ptr<kestTreeItem> root;
    double before = 0;
    double held = 0;
    // The tree of the round before is freed untimed, before the heap is counted.
    auto freeTree = [&] {
        if (root)
            kestTreeItem::DeleteTree(root.get(), false);
        root = std::make_unique<kestTreeItem>();
        before = heapInUse();
    };
    paired::RunPrepared(
        state, freeTree,
        [&] {
            CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
            CArchive ar(&file, CArchive::load);
            root->SerializeTree(ar);
            held = heapInUse() - before;
            return root->m_Child != nullptr;
        },
        [] {}, memcpyFloor(bytes, copy));
    if (root)
        kestTreeItem::DeleteTree(root.get(), false);
    root.reset();
    state.SetBytesProcessed(state.iterations() * bytes.size());
    static std::map<long, double> medians;
    static std::map<long, double> floors;
    paired::SetGrowth(state, medians);
    setFloorGrowth(state, floors);
    state.counters["nodes"] = nodes;
    state.counters["tree_heap_MiB"] = held / (1024.0 * 1024.0);
    state.counters["bytes_per_node"] = held / nodes;
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    const qint64 ownPeakKiB = childReadPeakKiB(bytes);
    state.counters["read_peak_MiB"] = double(ownPeakKiB) / 1024.0;
    state.counters["image_MiB"] = double(bytes.size()) / (1024.0 * 1024.0);
    state.counters["peak_per_image"] = double(ownPeakKiB) * 1024.0 / double(bytes.size());
}

// Whether a round's memory is fresh from the system is glibc's choice, and
// it changes with what the rounds before freed: a block is mapped afresh
// above a threshold it raises to the largest block freed so far, up to
// 32 MiB, served from the heap below it, and the heap's top is given back
// once more than twice that lies free there. Left so, a write that frees
// more than its floor is served fresh pages where the floor is not, and
// only at the largest size are both. Here the heap keeps all it is given
// and maps nothing, so after a first round the write and its floor alike
// work in memory the process holds, at every size, and each round counts
// the pages it was given fresh all the same.
void heapKeepsItsMemory()
{
    static const bool kept = mallopt(M_MMAP_MAX, 0) == 1 && mallopt(M_TRIM_THRESHOLD, INT_MAX) == 1;
    (void)kept;
}

// The floor of a write: the same bytes copied once into memory fresh from
// the system, as the write's own image must be, and given back.
auto freshCopyFloor(const QByteArray& bytes)
{
    return [&bytes] {
        std::unique_ptr<char[]> copy(new char[size_t(bytes.size())]);
        std::memcpy(copy.get(), bytes.constData(), size_t(bytes.size()));
        benchmark::DoNotOptimize(copy.get());
        return true;
    };
}

// Writes root's tree beside the floor; the image must come out as the one
// the vault was written to. The timed write leaves its image where it was
// written, in the memory file, and checks only its length: the byte for
// byte comparison is made once, untimed.
void writeBeside(benchmark::State& state, kestTreeItem& root, const QByteArray& expected,
                 std::map<long, double>& medians, std::map<long, double>& floors)
{
    heapKeepsItsMemory();
    if (writeTree(root) != expected) {
        state.SkipWithError("the tree is written differently");
        return;
    }
    paired::Run(
        state,
        [&] {
            CMemFile file(1 << 20);
            CArchive ar(&file, CArchive::store);
            root.SerializeTree(ar);
            ar.Close();
            benchmark::DoNotOptimize(file.GetBuffer());
            return file.GetLength() == expected.size();
        },
        freshCopyFloor(expected));
    state.SetBytesProcessed(state.iterations() * expected.size());
    paired::SetGrowth(state, medians);
    setFloorGrowth(state, floors);
    state.counters["nodes"] = double(state.range(0));
}

// The tree as the program holds it: read from the vault's image.
void BM_TreeWrite(benchmark::State& state)
{
    Sized& sized = ofSize(int(state.range(0)));
    static std::map<long, double> medians;
    static std::map<long, double> floors;
    writeBeside(state, sized.read, sized.bytes, medians, floors);
}

// The same tree made node by node, its nodes scattered over the heap.
void BM_TreeWriteScatteredNodes(benchmark::State& state)
{
    Sized& sized = ofSize(int(state.range(0)));
    static std::map<long, double> medians;
    static std::map<long, double> floors;
    writeBeside(state, sized.vault.root, sized.bytes, medians, floors);
}

} // namespace

// A write of a million nodes takes a second or more: the writes are given
// time for several rounds at every size, so each median is one of several.
BENCHMARK(BM_TreeRead)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeWrite)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeWriteScatteredNodes)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->MinTime(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
