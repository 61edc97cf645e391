#pragma once
// The run of a benchmark program: configuration, data and state homes of
// its own, removed at the end, so a benchmark leaves nothing in the user's
// (the notes of kept copies among them); then the benchmarks; then what the
// program must end while those homes still stand.

#include "tests/support/PrivateHomes.h"

#include <benchmark/benchmark.h>

#include <functional>

inline int RunBenchmarksInHomesOfTheirOwn(int argc, char** argv, const std::function<void()>& atEnd = {})
{
    const PrivateHomes homes;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}
