// The log page's three costs in one run: a whole reading of a 100,000-entry log, a tick on
// that file unchanged, and a tick after the service appended one entry. Prints the budgets
// as ratios of what this machine measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include "common/event_log.h"
#include "config_app/log_page/event_log_source.h"
#include "config_app/log_page/log_viewer.h"

namespace {

constexpr int kEntries = 100'000;

// A log as the service writes it, with texts of the usual lengths.
void writeLog(const std::filesystem::path& file, int entries) {
    std::string text = "<log>";
    text.reserve(static_cast<std::size_t>(entries) * 110);
    for (int i = 0; i < entries; ++i) {
        text += "<entry><time>14.12.2026 23:";
        text += std::to_string(10 + i % 50) + ":" + std::to_string(10 + i % 49);
        text += "</time><source>Sicherung " + std::to_string(i % 37) + "</source><msg>Ausgeführt</msg></entry>";
    }
    text += "</log>";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Installation {
    QTemporaryDir dir;
    std::filesystem::path path() const { return dir.path().toStdString(); }
    std::filesystem::path logFile() const { return path() / "log.xml"; }
    Installation() { writeLog(logFile(), kEntries); }
};

// A viewer as the window shows it: both grids attached to their views.
struct ShownViewer {
    plandrel::LogViewer viewer;
    QTableView grdLog;
    QTableView grdMiniLog;
    explicit ShownViewer(const std::filesystem::path& dir)
        : viewer(dir, plandrel::MakeEventLogSource()) {
        viewer.setBackgroundReadBytes(UINT64_MAX);  // measure the reading itself, on this thread
        grdLog.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        grdLog.setModel(viewer.logModel());
        grdMiniLog.setModel(viewer.miniLogModel());
    }
};

void BM_LoadLogFile_100k(benchmark::State& state) {
    Installation install;
    for (auto _ : state) {
        ShownViewer shown(install.path());
        shown.viewer.LoadLogFile();
        if (shown.viewer.logModel()->rowCount() != kEntries) state.SkipWithError("not all entries shown");
    }
}

void BM_TickUnchanged_100k(benchmark::State& state) {
    Installation install;
    ShownViewer shown(install.path());
    shown.viewer.LoadLogFile();
    for (auto _ : state) shown.viewer.LoadLogFile();
}

void BM_TickAfterOneAppend_100k(benchmark::State& state) {
    Installation install;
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
    if (shown.viewer.logModel()->rowCount() != kEntries + appended) state.SkipWithError("append not shown");
}

BENCHMARK(BM_LoadLogFile_100k)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TickUnchanged_100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAfterOneAppend_100k)->Unit(benchmark::kMicrosecond)->Iterations(200);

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BudgetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double full = reporter.ms["BM_LoadLogFile_100k/iterations:10"];
    const double unchanged = reporter.ms["BM_TickUnchanged_100k"];
    const double appended = reporter.ms["BM_TickAfterOneAppend_100k/iterations:200"];
    if (full <= 0 || unchanged <= 0 || appended <= 0) {
        std::puts("budget: some benchmark did not run");
        return 1;
    }
    const bool fullOk = full <= 150.0, unchangedOk = unchanged <= 1.0,
               appendedOk = appended <= 5.0 && appended <= full / 20.0;
    std::printf("budget LoadLogFile 100,000 entries: %.1f ms (budget 150 ms) %s\n", full, fullOk ? "ok" : "OVER");
    std::printf("budget tick unchanged:              %.4f ms (budget 1 ms) %s\n", unchanged, unchangedOk ? "ok" : "OVER");
    std::printf("budget tick after one append:       %.4f ms (budget 5 ms), 1/%.0f of the full load (budget 1/20) %s\n",
                appended, full / appended, appendedOk ? "ok" : "OVER");
    return fullOk && unchangedOk && appendedOk ? 0 : 1;
}
