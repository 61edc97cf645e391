#pragma once
// After a paired Run at one of three sizes ten times apart: the growth from
// the size ten times smaller of the measured step ("growth") and of its floor
// ("baseline_growth"). The floor's growth is what the work itself grows by,
// so the step's growth reads against it on the same machine in the same run.

#include "PairedRatio.h"

#include <map>
#include <string>

namespace paired {

// key names the benchmark (one key per measured path and floor), as the
// captures of one function share its statics.
inline void SetGrowths(benchmark::State& state, const std::string& key)
{
    static std::map<std::string, std::map<long, double>> measured;
    static std::map<std::string, std::map<long, double>> baseline;
    SetGrowth(state, measured[key]);
    std::map<long, double>& floors = baseline[key];
    const double floor = state.counters["baseline_ms"];
    floors[long(state.range(0))] = floor;
    const auto smaller = floors.find(long(state.range(0)) / 10);
    state.counters["baseline_growth"] =
        smaller != floors.end() && smaller->second > 0 ? floor / smaller->second : 0;
}

} // namespace paired
