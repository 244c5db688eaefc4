// Appending one entry to logs of 1,000 and 1,000,000 entries; budget: the big log costs
// at most 3 times the small one. The first append of a new process (a service start)
// after the previous run wrote a log of 10 or 1,000,000 entries; budget: CPU at most 2
// times, peak resident size at most 1.2 times the small log's. Also the reader on 100,000 entries, and the plain
// load-extend-save on 1,000 entries for scale. Exits 1 over a budget.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/budget_main.h"
#include "common/event_log.h"
#include "common/xml_document.h"

namespace plandrel {
namespace {

// The static's initialiser runs on the first call only, so all benchmarks of one run share one
// directory, and main removes it by the same call. LogOfPreviousRun calls this before it forks, so
// parent and child agree on the path.
std::filesystem::path Scratch() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "eventlog-bench-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so it needs a writable buffer, and
        // the pattern holds the real name afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

// Entries differ only in their source, which cycles through 50 names: entry 123 comes from "Task
// 23".
EventLogEntry Sample(std::size_t i) {
    return {"14.12.2026 23:23:15", "Task " + std::to_string(i % 50), "Ausgeführt"};
}

// Written on the first request for a size and reused afterwards. The count in the name is the one
// the file was created with: what BM_Append adds stays in it for later calls.
std::filesystem::path LogOf(std::size_t entries) {
    const auto file = Scratch() / ("log-" + std::to_string(entries) + ".xml");
    if (!std::filesystem::exists(file)) {
        std::vector<EventLogEntry> all;
        all.reserve(entries);
        for (std::size_t i = 0; i < entries; ++i) all.push_back(Sample(i));
        if (!RewriteLog(file, all)) std::abort();
    }
    return file;
}

// Written by another process, as the previous run of the service would have: this one
// keeps no memory of the write, and none of the memory it took.
std::filesystem::path LogOfPreviousRun(std::size_t entries) {
    const auto file = Scratch() / ("previous-" + std::to_string(entries) + ".xml");
    if (std::filesystem::exists(file)) return file;
    const pid_t writer = ::fork();
    // The child leaves through _exit, so it neither flushes stdio buffers copied from the parent
    // nor runs the parent's exit handlers. Its exit status is the only result it hands back.
    if (writer == 0) {
        std::vector<EventLogEntry> all;
        all.reserve(entries);
        for (std::size_t i = 0; i < entries; ++i) all.push_back(Sample(i));
        ::_exit(RewriteLog(file, all) ? 0 : 1);
    }
    int status = 0;
    // Without this check a child that failed or was killed could leave a missing or partial log to
    // be measured.
    if (::waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return file;
}

// What main compares between the two log sizes. While the benchmark loops, cpuSeconds is a running
// sum and becomes the mean at the end; peakRssKb is the highest value of any iteration.
struct StartCost {
    double cpuSeconds = 0;
    long peakRssKb = 0;
};
// Keyed by the entry count, which main looks up as 10 and 1000000, so the Arg values below must
// match. A repeated run of a size replaces its earlier result.
std::map<std::size_t, StartCost> startCosts;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Each iteration is a new process that appends one entry and ends; its CPU time and peak
// resident size come from the kernel's accounting of that process.
void BM_FirstAppendAfterStart(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const auto file = LogOfPreviousRun(entries);
    StartCost cost;
    for (auto _ : state) {
        const pid_t run = ::fork();
        if (run == 0) {
            // The append must have gone in place: any other way of writing has a different cost
            // and would distort the comparison, so it ends with status 1 and the parent stops the
            // benchmark.
            const auto result = AppendLogEntry(file, Sample(entries));
            ::_exit(result && result.value().way == EventLogWriteWay::AppendedInPlace ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of exactly this child, whereas getrusage with RUSAGE_CHILDREN
        // would accumulate over all children waited for so far.
        if (::wait4(run, &status, 0, &usage) != run || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the new process did not append in place");
            break;
        }
        const double cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        // With UseManualTime the reported time is what is set here: the child's user plus system
        // time, without the time the parent spends waiting.
        state.SetIterationTime(cpu);
        cost.cpuSeconds += cpu;
        cost.peakRssKb = std::max(cost.peakRssKb, usage.ru_maxrss);
    }
    if (state.iterations() > 0) {
        // Turns the sum into a mean: 0.05 s over 200 iterations gives 250 us.
        cost.cpuSeconds /= static_cast<double>(state.iterations());
        startCosts[entries] = cost;
        state.counters["peak_rss_kb"] = static_cast<double>(cost.peakRssKb);
    }
}
BENCHMARK(BM_FirstAppendAfterStart)->Arg(10)->Arg(1000000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// For scale: the same start when the mark is gone (the previous writer died before
// storing it), so the file is read through once. Memory, not time, is what stays flat.
void BM_FirstAppendWithoutMark(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const auto file = LogOfPreviousRun(entries);
    long peakRssKb = 0;
    for (auto _ : state) {
        // The mark lives in the .lock file beside the log, and emptying it forces the
        // read-through. It is done before every fork, so that no iteration finds a mark left by an
        // earlier one; CheckedThenAppended in the child confirms it.
        std::filesystem::resize_file(file.string() + ".lock", 0);
        const pid_t run = ::fork();
        if (run == 0) {
            const auto result = AppendLogEntry(file, Sample(entries));
            ::_exit(result && result.value().way == EventLogWriteWay::CheckedThenAppended ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        if (::wait4(run, &status, 0, &usage) != run || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the new process did not check and append");
            break;
        }
        state.SetIterationTime(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
        peakRssKb = std::max(peakRssKb, usage.ru_maxrss);
    }
    // Only shown: the name does not end in "ratio_to_budget", so BudgetReporter does not judge it.
    state.counters["peak_rss_kb"] = static_cast<double>(peakRssKb);
}
BENCHMARK(BM_FirstAppendWithoutMark)->Arg(10)->Arg(1000000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// Mean seconds of one append, keyed "append/<entries>"; main finds its two sides by exactly these
// strings. The library may call BM_Append several times while it settles the iteration count, and
// the last call's mean stays.
std::map<std::string, double> secondsPerCall;

void BM_Append(benchmark::State& state) {
    const auto entries = static_cast<std::size_t>(state.range(0));
    const auto file = LogOf(entries);
    double total = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = AppendLogEntry(file, Sample(i++));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Checked after the clock has stopped, so the check costs no measured time.
        if (!result || result.value().way != EventLogWriteWay::AppendedInPlace) {
            state.SkipWithError("append did not go in place");
            break;
        }
        total += took.count();
        state.SetIterationTime(took.count());
    }
    if (state.iterations() > 0)
        secondsPerCall["append/" + std::to_string(entries)] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Append)->Arg(1000)->Arg(1000000)->UseManualTime()->MinTime(1.0)->Unit(benchmark::kMicrosecond);

// The cost here grows with the file, since all of it is parsed and written again. The result goes
// to naive.xml, so the log keeps its size from one iteration to the next.
void BM_NaiveLoadExtendSave(benchmark::State& state) {
    const auto file = LogOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        xml::Document document;
        if (!document.load(file)) std::abort();
        xml::Node entry = document.createElement("entry");
        entry.appendChild(document.createElement("time")).setText("14.12.2026 23:23:15");
        entry.appendChild(document.createElement("source")).setText("Task");
        entry.appendChild(document.createElement("msg")).setText("Ausgeführt");
        document.documentElement().appendChild(entry);
        if (!document.save(Scratch() / "naive.xml")) std::abort();
    }
}
BENCHMARK(BM_NaiveLoadExtendSave)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadLog(benchmark::State& state) {
    const auto file = LogOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const EventLogReading reading = ReadLog(file);
        if (reading.status != EventLogReadStatus::Read) std::abort();
        // Keeps the compiler from dropping the read because its entries are otherwise unused.
        benchmark::DoNotOptimize(reading.entries.data());
    }
}
BENCHMARK(BM_ReadLog)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plandrel

// Does the steps of RunWithBudgets itself, because these budgets compare two benchmarks: they can
// be judged only after all have run, and must be noted before BudgetExit.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    plandrel::bench::RunBudgetedBenchmarks();
    const auto small = plandrel::secondsPerCall.find("append/1000");
    const auto big = plandrel::secondsPerCall.find("append/1000000");
    // When --benchmark_filter leaves out either side there is nothing to compare, and the budget
    // is passed over without counting as exceeded.
    if (small != plandrel::secondsPerCall.end() && big != plandrel::secondsPerCall.end()) {
        const double ratio = big->second / small->second;
        std::printf("\nappend one entry: %.4f ms at 1,000 entries, %.4f ms at 1,000,000 entries\n",
                    small->second * 1e3, big->second * 1e3);
        std::printf("ratio 1,000,000 / 1,000: %.2f  budget 3.0  %s\n", ratio,
                    ratio <= 3.0 ? "within" : "OVER");
        // Judged on the unrounded ratio: exactly 3.0 is within, while 3.004 prints as 3.00 and is
        // over.
        if (ratio > 3.0) plandrel::bench::NoteOverBudget("append to 1,000,000 against 1,000 entries");
    }
    const auto small10 = plandrel::startCosts.find(10);
    const auto big1m = plandrel::startCosts.find(1000000);
    if (small10 != plandrel::startCosts.end() && big1m != plandrel::startCosts.end()) {
        const double cpuRatio = big1m->second.cpuSeconds / small10->second.cpuSeconds;
        // Both sides are cast because dividing the longs would truncate: 5200 kB against 4000 kB
        // must give 1.3, not 1.
        const double rssRatio = static_cast<double>(big1m->second.peakRssKb) / static_cast<double>(small10->second.peakRssKb);
        std::printf("\nfirst append of a new process: CPU %.1f us / %.1f us, peak RSS %ld kB / %ld kB "
                    "(1,000,000 / 10 entries)\n",
                    big1m->second.cpuSeconds * 1e6, small10->second.cpuSeconds * 1e6, big1m->second.peakRssKb,
                    small10->second.peakRssKb);
        std::printf("CPU ratio %.2f  budget 2.0  %s\n", cpuRatio, cpuRatio <= 2.0 ? "within" : "OVER");
        std::printf("peak RSS ratio %.2f  budget 1.2  %s\n", rssRatio, rssRatio <= 1.2 ? "within" : "OVER");
        if (cpuRatio > 2.0) plandrel::bench::NoteOverBudget("CPU of the first append, 1,000,000 against 10 entries");
        if (rssRatio > 1.2) plandrel::bench::NoteOverBudget("peak RSS of the first append, 1,000,000 against 10 entries");
    }
    std::error_code ignored;
    // The error_code overload does not throw on a failed removal, so cleaning up cannot change the
    // exit status.
    std::filesystem::remove_all(plandrel::Scratch(), ignored);
    benchmark::Shutdown();
    return plandrel::bench::BudgetExit("eventlog");
}
