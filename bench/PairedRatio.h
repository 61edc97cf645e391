#pragma once
// A measured step and its baseline timed alternately in every iteration, so
// both see the same machine at the same moment; the counters give each one's
// median and their ratio. Register with UseManualTime(): the reported time is
// the measured step's alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace paired {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// baseline() and measured() each do one whole step; a false return skips the run.
template <typename Measured, typename Baseline>
void Run(benchmark::State& state, Measured measured, Baseline baseline)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> measuredMs;
    std::vector<double> baselineMs;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!baseline()) {
            state.SkipWithError("baseline failed");
            return;
        }
        const auto t1 = Clock::now();
        if (!measured()) {
            state.SkipWithError("measured step failed");
            return;
        }
        const auto t2 = Clock::now();
        const double base = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double step = std::chrono::duration<double, std::milli>(t2 - t1).count();
        baselineMs.push_back(base);
        measuredMs.push_back(step);
        state.SetIterationTime(step / 1000.0);
    }
    const double m = median(measuredMs);
    const double b = median(baselineMs);
    state.counters["measured_ms"] = m;
    state.counters["baseline_ms"] = b;
    state.counters["ratio"] = b > 0 ? m / b : 0;
}

} // namespace paired
