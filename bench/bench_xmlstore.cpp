// Throughput of the positional value stream, writing and reading ints, texts
// and byte blocks, beside a memcpy of the same bytes measured in the same run.

#include "MemcpyBaseline.h"
#include "StringBaseline.h"
#include "protocol/XMLStore.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kValues = 10000;

void writeInts(XMLStore& store)
{
    for (int i = 0; i < kValues; ++i)
        store.WriteInt("I", i);
}

void writeStrings(XMLStore& store)
{
    const QString text = QStringLiteral("Revision description of a typical length");
    for (int i = 0; i < kValues; ++i)
        store.WriteString("S", text);
}

void writeBlocks(XMLStore& store)
{
    static const QByteArray block(16384, 'b');
    for (int i = 0; i < kValues / 100; ++i)
        store.WriteBytes("D", qint32(block.size()), block.constData());
}

void readInts(XMLStore& store)
{
    for (int i = 0; i < kValues; ++i)
        benchmark::DoNotOptimize(store.ReadInt("I"));
}

void readBlocks(XMLStore& store)
{
    QByteArray block;
    for (int i = 0; i < kValues / 100; ++i)
        benchmark::DoNotOptimize(store.ReadBytes("D", 0, block));
}

using Step = void (*)(XMLStore&);

QByteArray bytesOf(Step write)
{
    XMLStore store(XMLStore::modeWrite);
    write(store);
    return store.GetBytes();
}

void BM_Write(benchmark::State& state, Step write)
{
    const qint64 bytes = bytesOf(write).size();
    for (auto _ : state) {
        XMLStore store(XMLStore::modeWrite);
        write(store);
        benchmark::DoNotOptimize(store.Buffer().GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// Beside a loop that builds the same QStrings from the same bytes.
void BM_ReadStrings(benchmark::State& state)
{
    stringbaseline::RunReader(state, bytesOf(writeStrings), [](XMLStore& store) {
        // Kept and freed within the step, as the baseline's are.
        std::vector<QString> read;
        read.reserve(kValues);
        for (int i = 0; i < kValues; ++i)
            read.push_back(store.ReadString("S"));
        return true;
    });
}

void BM_Read(benchmark::State& state, Step write, Step read)
{
    const QByteArray bytes = bytesOf(write);
    const stringbaseline::UnboundedBudget budget;
    XMLStore store(XMLStore::modeRead);
    store.AttachBytes(bytes);
    for (auto _ : state) {
        stringbaseline::Rewind(store);
        read(store);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The floor for any stream: copying the same bytes once.
void BM_MemcpyBaseline(benchmark::State& state, Step write)
{
    RunMemcpyBaseline(state, bytesOf(write));
}

} // namespace

BENCHMARK_CAPTURE(BM_MemcpyBaseline, ints, writeInts);
BENCHMARK_CAPTURE(BM_Write, ints, writeInts);
BENCHMARK_CAPTURE(BM_Read, ints, writeInts, readInts);
BENCHMARK_CAPTURE(BM_MemcpyBaseline, strings, writeStrings);
BENCHMARK_CAPTURE(BM_Write, strings, writeStrings);
BENCHMARK(BM_ReadStrings)->UseManualTime();
BENCHMARK_CAPTURE(BM_MemcpyBaseline, blocks, writeBlocks);
BENCHMARK_CAPTURE(BM_Write, blocks, writeBlocks);
BENCHMARK_CAPTURE(BM_Read, blocks, writeBlocks, readBlocks);
