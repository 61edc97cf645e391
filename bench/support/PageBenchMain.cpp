// The main of a page benchmark: the runs, then what they kept ended while the
// widget application still stands, then the application itself, and last
// the homes of the benchmark's own (made before the application reads them)
// that keep the user's configuration, data and state out of the runs.

#include "../PageBenchApplication.h"
#include "BenchRun.h"

#include <vector>

namespace {

std::vector<std::function<void()>>& pageBenchEnds()
{
    // Never destroyed: it must outlive every static that registers with it.
    static auto* ends = new std::vector<std::function<void()>>;
    return *ends;
}

} // namespace

void AtPageBenchEnd(std::function<void()> end)
{
    pageBenchEnds().push_back(std::move(end));
}

int main(int argc, char** argv)
{
    return RunBenchmarksInHomesOfTheirOwn(argc, argv, [] {
        auto& ends = pageBenchEnds();
        while (!ends.empty()) {
            const std::function<void()> end = std::move(ends.back());
            ends.pop_back();
            end();
        }
    });
}
