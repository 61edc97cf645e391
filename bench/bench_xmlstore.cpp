// Throughput of the positional value stream, writing and reading ints, texts
// and byte blocks, at 1,000, 10,000 and 100,000 values (a block for every
// hundred), each timed in the same rounds as its floor at the same size: a
// memcpy of the same bytes, or for the texts' read a loop that builds the
// same QStrings. The counters give the ratio to the floor and the growth of
// both from the size ten times smaller.

#include "PairedGrowth.h"
#include "StringBaseline.h"
#include "protocol/XMLStore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

void writeInts(XMLStore& store, int values)
{
    for (int i = 0; i < values; ++i)
        store.WriteInt("I", i);
}

void writeStrings(XMLStore& store, int values)
{
    const QString text = QStringLiteral("Revision description of a typical length");
    for (int i = 0; i < values; ++i)
        store.WriteString("S", text);
}

void writeBlocks(XMLStore& store, int values)
{
    static const QByteArray block(16384, 'b');
    for (int i = 0; i < values / 100; ++i)
        store.WriteBytes("D", qint32(block.size()), block.constData());
}

void readInts(XMLStore& store, int values)
{
    for (int i = 0; i < values; ++i)
        benchmark::DoNotOptimize(store.ReadInt("I"));
}

void readBlocks(XMLStore& store, int values)
{
    QByteArray block;
    for (int i = 0; i < values / 100; ++i)
        benchmark::DoNotOptimize(store.ReadBytes("D", 0, block));
}

using Step = void (*)(XMLStore&, int);

QByteArray bytesOf(Step write, int values)
{
    XMLStore store(XMLStore::modeWrite);
    write(store, values);
    return store.GetBytes();
}

// The floor for any stream: copying the same bytes once.
bool copyOnce(const QByteArray& bytes, QByteArray& target)
{
    std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
    benchmark::ClobberMemory();
    return true;
}

void BM_Write(benchmark::State& state, Step write, const char* kind)
{
    const int values = int(state.range(0));
    const QByteArray bytes = bytesOf(write, values);
    QByteArray target(bytes.size(), '\0');
    paired::Run(
        state,
        [&] {
            XMLStore store(XMLStore::modeWrite);
            write(store, values);
            benchmark::DoNotOptimize(store.Buffer().GetBuffer());
            return store.Buffer().GetLength() == bytes.size();
        },
        [&] { return copyOnce(bytes, target); });
    paired::SetGrowths(state, std::string("write ") + kind);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Beside a loop that builds the same QStrings from the same bytes.
void BM_ReadStrings(benchmark::State& state)
{
    const int values = int(state.range(0));
    stringbaseline::RunReader(state, bytesOf(writeStrings, values), [values](XMLStore& store) {
        // Kept and freed within the step, as the baseline's are.
        std::vector<QString> read;
        read.reserve(values);
        for (int i = 0; i < values; ++i)
            read.push_back(store.ReadString("S"));
        return true;
    });
    paired::SetGrowths(state, "read strings");
}

void BM_Read(benchmark::State& state, Step write, Step read, const char* kind)
{
    const int values = int(state.range(0));
    const QByteArray bytes = bytesOf(write, values);
    QByteArray target(bytes.size(), '\0');
    const stringbaseline::UnboundedBudget budget;
    XMLStore store(XMLStore::modeRead);
    store.AttachBytes(bytes);
    paired::Run(
        state,
        [&] {
            stringbaseline::Rewind(store);
            read(store, values);
            return true;
        },
        [&] { return copyOnce(bytes, target); });
    paired::SetGrowths(state, std::string("read ") + kind);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void atValueSizes(benchmark::internal::Benchmark* run)
{
    run->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_Write, ints, writeInts, "ints")->Apply(atValueSizes);
BENCHMARK_CAPTURE(BM_Read, ints, writeInts, readInts, "ints")->Apply(atValueSizes);
BENCHMARK_CAPTURE(BM_Write, strings, writeStrings, "strings")->Apply(atValueSizes);
BENCHMARK(BM_ReadStrings)->Apply(atValueSizes);
BENCHMARK_CAPTURE(BM_Write, blocks, writeBlocks, "blocks")->Apply(atValueSizes);
BENCHMARK_CAPTURE(BM_Read, blocks, writeBlocks, readBlocks, "blocks")->Apply(atValueSizes);
