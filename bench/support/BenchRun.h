#pragma once
// The run of a benchmark program: its options read; then configuration,
// data, state, cache and runtime homes of its own, removed at the end, so a
// benchmark leaves nothing in the user's (the notes of kept copies among
// them) nor in the temporary folder; then the benchmarks; then what the
// program must end while those homes still stand.

#include "tests/support/BuiltLooker.h"
#include "tests/support/PrivateHomes.h"

#include <benchmark/benchmark.h>

#include <functional>

inline int RunBenchmarksInHomesOfTheirOwn(int argc, char** argv, const std::function<void()>& atEnd = {})
{
    // Asked for its help, the library prints it and ends the program within
    // this call, before any home is made that only an end could remove.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const PrivateHomes homes;
    UseBuiltLooker();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd)
        atEnd();
    return 0;
}
