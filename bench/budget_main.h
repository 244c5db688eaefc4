#pragma once
// The end of a benchmark program with budgets: runs what was registered and ends with 1
// when a benchmark marked a budget as exceeded, so that a script or CI sees it.
#include <benchmark/benchmark.h>

#include <cstdio>

namespace plandrel::bench {

inline bool& OverBudget() {
    static bool over = false;
    return over;
}

inline int RunWithBudgets(int argc, char** argv, const char* what) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (OverBudget()) std::fprintf(stderr, "%s OVER budget\n", what);
    return OverBudget() ? 1 : 0;
}

}  // namespace plandrel::bench
