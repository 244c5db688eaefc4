#pragma once
// The end of a benchmark program with budgets: runs what was registered and ends with 1
// when a budget was exceeded, so that a script or CI sees it.
//
// A budget is exceeded when a benchmark says so (OverBudget() = true, for budgets that are
// no ratio), when one of its counters named "..ratio_to_budget" is above 1 as printed, or
// when it ended with an error, so that its budget was never measured. Over several
// repetitions the median is judged, not each repetition.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plandrel::bench {

inline bool& OverBudget() {
    static bool over = false;
    return over;
}

// What exceeded a budget, one line each, for the end of the program.
inline std::vector<std::string>& OverBudgetLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Marks a budget as exceeded and says which.
inline void NoteOverBudget(std::string line) {
    OverBudget() = true;
    OverBudgetLines().push_back(std::move(line));
}

// Passes every report on to the reporter --benchmark_format asks for and judges the
// budget counters on the way, as they are printed.
class BudgetReporter : public benchmark::BenchmarkReporter {
public:
    BudgetReporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) Judge(run);
        shown_->ReportRuns(runs);
    }

    void Finalize() override { shown_->Finalize(); }

    static bool IsBudgetRatio(std::string_view counter) {
        constexpr std::string_view kSuffix = "ratio_to_budget";
        return counter.size() >= kSuffix.size() && counter.substr(counter.size() - kSuffix.size()) == kSuffix;
    }

private:
    static void Judge(const Run& run) {
        if (run.error_occurred) {
            NoteOverBudget(run.benchmark_name() + ": not measured: " + run.error_message);
            return;
        }
        const bool judged = run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "median";
        if (!judged) return;
        for (const auto& [name, counter] : run.counters)
            if (IsBudgetRatio(name) && counter.value > 1.0)
                NoteOverBudget(run.benchmark_name() + ": " + name + " " + std::to_string(counter.value));
    }

    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

// Runs the registered benchmarks (after benchmark::Initialize) through the BudgetReporter.
inline void RunBudgetedBenchmarks() {
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

// The program's exit status: 1 when a budget was exceeded, naming each on stderr.
inline int BudgetExit(const char* what) {
    for (const std::string& line : OverBudgetLines()) std::fprintf(stderr, "OVER budget: %s\n", line.c_str());
    if (OverBudget()) std::fprintf(stderr, "%s OVER budget\n", what);
    return OverBudget() ? 1 : 0;
}

inline int RunWithBudgets(int argc, char** argv, const char* what) {
    benchmark::Initialize(&argc, argv);
    RunBudgetedBenchmarks();
    benchmark::Shutdown();
    return BudgetExit(what);
}

}  // namespace plandrel::bench
