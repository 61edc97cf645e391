// Reading and writing a vault tree of a million nodes, beside a memcpy of the
// same bytes measured in the same run. The read reports the heap its tree
// holds (glibc's in-use count, strings included) and the process's peak
// resident size.

#include "model/kestTreeItem.h"
#include "platform/CArchive.h"
#include "platform/CMemFile.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kNodes = 1000000;
constexpr int kTopProjects = 100;
constexpr int kSubProjects = 10;

// Root, 100 projects of 10 sub-projects each, and documents spread over the
// sub-projects; about one document in four also appears in a second project,
// so its record is shared.
struct Vault
{
    kestTreeItem root;
    std::vector<kestTreeItem*> nodes;

    Vault()
    {
        root.m_Name = QStringLiteral("Vault");
        root.m_Kind = kestTreeItem::kKindProject;
        std::vector<kestTreeItem*> leaves;
        auto add = [&](kestTreeItem* parent, kestTreeItem*& last, const QString& name, qint32 kind) {
            auto* node = new kestTreeItem;
            node->m_Name = name;
            node->m_Kind = kind;
            node->m_Parent = parent;
            (last ? last->m_Sibling : parent->m_Child) = node;
            last = node;
            nodes.push_back(node);
            return node;
        };
        kestTreeItem* lastTop = nullptr;
        for (int p = 0; p < kTopProjects; ++p) {
            kestTreeItem* top = add(&root, lastTop, QStringLiteral("Project %1").arg(p), 1);
            kestTreeItem* lastSub = nullptr;
            for (int s = 0; s < kSubProjects; ++s)
                leaves.push_back(add(top, lastSub, QStringLiteral("Assembly %1-%2").arg(p).arg(s), 1));
        }
        const int documents = kNodes - 1 - int(nodes.size());
        std::vector<kestTreeItem*> lastDoc(leaves.size(), nullptr);
        for (int d = 0; d < documents; ++d) {
            const size_t at = size_t(d) % leaves.size();
            const int name = d % 4 == 3 ? d - 3 : d;
            kestTreeItem* doc =
                add(leaves[at], lastDoc[at], QStringLiteral("part%1.tvrprt").arg(name, 7, 10, QChar('0')), 3);
            doc->m_Owner = d % 5 == 0 ? QStringLiteral("designer%1").arg(d % 40) : QString();
            doc->m_State1 = 1 + d % 4;
            doc->m_TextA = QStringLiteral("A");
            doc->m_LinkValue = d & 0xFFFF;
        }
    }
    ~Vault()
    {
        for (kestTreeItem* node : nodes)
            delete node;
    }
};

Vault& vault()
{
    static Vault v;
    return v;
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

const QByteArray& treeBytes()
{
    static const QByteArray bytes = writeTree(vault().root);
    return bytes;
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
    QByteArray bytes = treeBytes();
    double held = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
        CArchive ar(&file, CArchive::load);
        kestTreeItem root;
        root.SerializeTree(ar);
        state.PauseTiming();
        held = heapInUse() - before;
        kestTreeItem::DeleteTree(&root, false);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["nodes"] = kNodes;
    state.counters["tree_heap_MiB"] = held / (1024.0 * 1024.0);
    state.counters["bytes_per_node"] = held / kNodes;
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

void BM_TreeWrite(benchmark::State& state)
{
    const qint64 size = treeBytes().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(writeTree(vault().root));
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["nodes"] = kNodes;
}

void BM_MemcpyBaseline(benchmark::State& state)
{
    const QByteArray& bytes = treeBytes();
    std::vector<char> copy(size_t(bytes.size()));
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.constData(), copy.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_TreeRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreeWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);
