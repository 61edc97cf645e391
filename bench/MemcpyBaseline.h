#pragma once
// The floor for any stream benchmark: copying the same bytes once, measured
// in the same run so the figures stand side by side.

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstring>

inline void RunMemcpyBaseline(benchmark::State& state, const QByteArray& bytes)
{
    QByteArray target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
