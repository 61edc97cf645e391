// The main of the benchmarks without widgets.

#include "BenchRun.h"

int main(int argc, char** argv)
{
    return RunBenchmarksInHomesOfTheirOwn(argc, argv);
}
