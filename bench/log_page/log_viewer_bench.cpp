// The log page's costs in one run (the task list's last runs, learnt from the same entries,
// included): a whole reading of a 100,000-entry and of a 1,000,000-entry log (against the loader the page had before its compact model, kept in
// reference_log_loader.cpp), a tick on an unchanged file, and a tick after the service
// appended one entry. Prints the budgets as ratios of what this machine measured in the
// same run; peak memory is each loader's rise of the process's high-water mark.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include "common/event_log.h"
#include "config_app/log_page/event_log_source.h"
#include "config_app/log_page/log_viewer.h"
#include "config_app/task_page/task_health_monitor.h"
#include "reference_log_loader.h"

namespace {

constexpr int kSmall = 100'000;
constexpr int kLarge = 1'000'000;

// A log as the service writes it, with texts of the usual lengths.
void writeLog(const std::filesystem::path& file, int entries) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<log>";
    std::string text;
    for (int i = 0; i < entries; ++i) {
        text = "<entry><time>14.12.2026 23:";
        text += std::to_string(10 + i % 50) + ":" + std::to_string(10 + i % 49);
        text += "</time><source>Sicherung " + std::to_string(i % 37) + "</source><msg>Ausgeführt</msg></entry>";
        out << text;
    }
    out << "</log>";
}

struct Installation {
    QTemporaryDir dir;
    std::filesystem::path path() const { return dir.path().toStdString(); }
    std::filesystem::path logFile() const { return path() / "log.xml"; }
    explicit Installation(int entries) { writeLog(logFile(), entries); }
};

Installation& Small() {
    static Installation install(kSmall);
    return install;
}
Installation& Large() {
    static Installation install(kLarge);
    return install;
}

// A viewer as the window shows it: both grids attached to their views, and the task list's
// last runs learnt from the same entries.
struct ShownViewer {
    plandrel::LogViewer viewer;
    QTableView grdLog;
    QTableView grdMiniLog;
    plandrel::TaskHealthMonitor health;
    explicit ShownViewer(const std::filesystem::path& dir)
        : viewer(dir, plandrel::MakeEventLogSource()), health(dir / "zorbex.sock", *viewer.logModel()) {
        viewer.setBackgroundReadBytes(UINT64_MAX);  // measure the reading itself, on this thread
        grdLog.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grdLog.setModel(viewer.logModel());
        grdMiniLog.setModel(viewer.miniLogModel());
    }
};

// The old page: the same view on the reference model.
struct ShownReference {
    plandrel::bench::ReferenceLogModel model;
    QTableView grdLog;
    ShownReference() {
        grdLog.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grdLog.setModel(&model);
    }
};

void LoadCompact(benchmark::State& state, Installation& install, int entries) {
    for (auto _ : state) {
        ShownViewer shown(install.path());
        shown.viewer.LoadLogFile();
        if (shown.viewer.logModel()->rowCount() != entries) state.SkipWithError("not all entries shown");
    }
}

void LoadReference(benchmark::State& state, Installation& install, int entries) {
    for (auto _ : state) {
        ShownReference shown;
        if (!plandrel::bench::ReferenceLoad(install.logFile(), shown.model) || shown.model.rowCount() != entries)
            state.SkipWithError("reference did not read the log");
    }
}

void BM_LoadLogFile_100k(benchmark::State& state) { LoadCompact(state, Small(), kSmall); }
void BM_ReferenceLoad_100k(benchmark::State& state) { LoadReference(state, Small(), kSmall); }
void BM_LoadLogFile_1M(benchmark::State& state) { LoadCompact(state, Large(), kLarge); }
void BM_ReferenceLoad_1M(benchmark::State& state) { LoadReference(state, Large(), kLarge); }

void BM_TickUnchanged_100k(benchmark::State& state) {
    ShownViewer shown(Small().path());
    shown.viewer.LoadLogFile();
    for (auto _ : state) shown.viewer.LoadLogFile();
}

void BM_TickAfterOneAppend_100k(benchmark::State& state) {
    Installation install(kSmall);
    ShownViewer shown(install.path());
    shown.viewer.LoadLogFile();
    int appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plandrel::AppendLogEntry(install.logFile(), {"15.12.2026 08:00:00", "Sicherung", "Ausgeführt"});
        ++appended;
        state.ResumeTiming();
        shown.viewer.LoadLogFile();
    }
    if (shown.viewer.logModel()->rowCount() != kSmall + appended) state.SkipWithError("append not shown");
}

// The task list's share of a whole reading: its last runs learnt from a loaded log.
void BM_LearnLastRuns_1M(benchmark::State& state) {
    ShownViewer shown(Large().path());
    shown.viewer.LoadLogFile();
    for (auto _ : state) {
        plandrel::TaskHealthMonitor health(Large().path() / "zorbex.sock", *shown.viewer.logModel());
        while (health.learning()) QCoreApplication::processEvents();
        if (!health.lineOf("Sicherung 5")) state.SkipWithError("no last run learnt");
    }
}

BENCHMARK(BM_LoadLogFile_100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReferenceLoad_100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LoadLogFile_1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReferenceLoad_1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TickUnchanged_100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAfterOneAppend_100k)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_LearnLastRuns_1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the real time per iteration of each benchmark for the budget lines.
class BudgetReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                                           benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// How far the process's resident memory rose while `load` ran and its result was shown.
double PeakRiseMb(const std::function<void()>& load) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again from now
    const long before = StatusKb("VmRSS:");
    load();
    const long peak = StatusKb("VmHWM:");
    malloc_trim(0);
    return before < 0 || peak < 0 ? -1.0 : static_cast<double>(peak - before) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Large();  // written once, before anything is measured
    const double referenceMb = PeakRiseMb([] {
        ShownReference shown;
        plandrel::bench::ReferenceLoad(Large().logFile(), shown.model);
    });
    const double compactMb = PeakRiseMb([] {
        ShownViewer shown(Large().path());
        shown.viewer.LoadLogFile();
    });

    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double small = reporter.ms["BM_LoadLogFile_100k/iterations:10"];
    const double smallRef = reporter.ms["BM_ReferenceLoad_100k/iterations:10"];
    const double large = reporter.ms["BM_LoadLogFile_1M/iterations:3"];
    const double largeRef = reporter.ms["BM_ReferenceLoad_1M/iterations:3"];
    const double unchanged = reporter.ms["BM_TickUnchanged_100k"];
    const double appended = reporter.ms["BM_TickAfterOneAppend_100k/iterations:200"];
    const double learnt = reporter.ms["BM_LearnLastRuns_1M/iterations:3"];
    if (small <= 0 || smallRef <= 0 || large <= 0 || largeRef <= 0 || unchanged <= 0 || appended <= 0 || learnt <= 0 ||
        referenceMb <= 0 || compactMb < 0) {
        std::puts("budget: some benchmark did not run");
        return 1;
    }
    const bool smallOk = small <= 0.5 * smallRef, largeOk = large <= 0.4 * largeRef,
               memoryOk = compactMb <= 0.3 * referenceMb, unchangedOk = unchanged <= 1.0,
               appendedOk = appended <= 5.0 && appended <= small / 20.0;
    // What the window does at once is one slice; the rest follows between other events.
    const double slices = std::ceil(kLarge / double(plandrel::TaskHealthMonitor::kLearnSlice));
    const bool learntOk = learnt <= 0.35 * large && learnt / slices <= 0.02 * large;
    std::printf("budget LoadLogFile 100,000 entries:   %.1f ms = %.2f x reference %.1f ms (budget 0.5) %s\n", small,
                small / smallRef, smallRef, smallOk ? "ok" : "OVER");
    std::printf("budget LoadLogFile 1,000,000 entries: %.1f ms = %.2f x reference %.1f ms (budget 0.4) %s\n", large,
                large / largeRef, largeRef, largeOk ? "ok" : "OVER");
    std::printf("budget peak memory 1,000,000 entries: %.1f MB = %.2f x reference %.1f MB (budget 0.3) %s\n",
                compactMb, compactMb / referenceMb, referenceMb, memoryOk ? "ok" : "OVER");
    std::printf("budget tick unchanged:                %.4f ms (budget 1 ms) %s\n", unchanged, unchangedOk ? "ok" : "OVER");
    std::printf("budget tick after one append:         %.4f ms (budget 5 ms), 1/%.0f of the full load (budget 1/20) %s\n",
                appended, small / appended, appendedOk ? "ok" : "OVER");
    std::printf("budget last runs of 1,000,000 entries: %.1f ms = %.2f x the whole reading (budget 0.35), "
                "%.1f ms = %.3f x per slice (budget 0.02) %s\n",
                learnt, learnt / large, learnt / slices, learnt / slices / large, learntOk ? "ok" : "OVER");
    return smallOk && largeOk && memoryOk && unchangedOk && appendedOk && learntOk ? 0 : 1;
}
