#pragma once
// A measured step and its baseline timed alternately in every iteration, so
// both see the same machine at the same moment; the counters give each one's
// median and their ratio. Register with UseManualTime(): the reported time is
// the measured step's alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace paired {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// As Run, with each step's set-up done untimed just before it: prepare()
// readies the state both steps start from (a filled grid, a selection),
// then baseline() and measured() are timed.
template <typename PrepareMeasured, typename Measured, typename PrepareBaseline, typename Baseline>
void RunPrepared(benchmark::State& state, PrepareMeasured prepareMeasured, Measured measured,
                 PrepareBaseline prepareBaseline, Baseline baseline)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> measuredMs;
    std::vector<double> baselineMs;
    for (auto _ : state) {
        prepareBaseline();
        const auto t0 = Clock::now();
        if (!baseline()) {
            state.SkipWithError("baseline failed");
            return;
        }
        const auto t1 = Clock::now();
        prepareMeasured();
        const auto t1m = Clock::now();
        if (!measured()) {
            state.SkipWithError("measured step failed");
            return;
        }
        const auto t2 = Clock::now();
        const double base = std::chrono::duration<double, std::milli>(t1 - t0).count();
        const double step = std::chrono::duration<double, std::milli>(t2 - t1m).count();
        baselineMs.push_back(base);
        measuredMs.push_back(step);
        state.SetIterationTime(step / 1000.0);
    }
    const double m = median(measuredMs);
    const double b = median(baselineMs);
    state.counters["measured_ms"] = m;
    state.counters["baseline_ms"] = b;
    state.counters["ratio"] = b > 0 ? m / b : 0;
    // The median of each round's own ratio: on a busy machine a round whose
    // two steps met the same load says more than medians taken apart.
    std::vector<double> rounds;
    for (std::size_t i = 0; i < measuredMs.size(); ++i)
        if (baselineMs[i] > 0)
            rounds.push_back(measuredMs[i] / baselineMs[i]);
    state.counters["round_ratio"] = median(rounds);
}

// baseline() and measured() each do one whole step; a false return skips the run.
template <typename Measured, typename Baseline>
void Run(benchmark::State& state, Measured measured, Baseline baseline)
{
    RunPrepared(state, [] {}, measured, [] {}, baseline);
}

// After a Run: the counter "growth", the measured median over that of the
// size ten times smaller (state.range(0)), each benchmark keeping its own
// medians; 0 for the smallest size.
inline void SetGrowth(benchmark::State& state, std::map<long, double>& medians)
{
    const double measured = state.counters["measured_ms"];
    medians[long(state.range(0))] = measured;
    const auto smaller = medians.find(long(state.range(0)) / 10);
    state.counters["growth"] = smaller != medians.end() && smaller->second > 0 ? measured / smaller->second : 0;
}

} // namespace paired
