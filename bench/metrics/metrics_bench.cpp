// The metrics' budgets, each printed with its ratio (below 1 = within): writing plandrel.prom
// for an outcome with 1,000 tasks, the writes while 1,000 tasks start at once, and the
// wake-ups an idle service spends on its metrics. Exits 1 over a budget (the main() of
// bench/service/qt_benchmark_main.cpp).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/budget_main.h"
#include "bench/service/process_cost.h"
#include "common/clock.h"
#include "common/control_protocol.h"
#include "platform/control/control_client.h"
#include "service/control/scheduled_status.h"
#include "service/metrics/metrics_file.h"
#include "service/metrics/metrics_publisher.h"
#include "service/schedule/task_list_reader.h"
#include "tests/common/service_run.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

constexpr int kTasks = 1000;

// 1,000 tasks "task N" with intervals of `hours` hours and some minutes: none is due soon
// unless asked to run.
std::string ConfigXml(int hours) {
    std::string xml = "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
                      "</servers><recievers/></smtp><task_list>";
    for (int i = 0; i < kTasks; ++i)
        xml += "<task><name>task " + std::to_string(i) + "</name><exe>/bin/true</exe><param/><visible>0</visible>"
               "<type>0</type><flag>1</flag><interval><sec>0</sec><min>" + std::to_string(i % 60) + "</min><hour>" +
               std::to_string(hours) + "</hour></interval><start><sec>-1</sec><min>-1</min><hour>-1</hour></start>"
               "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>";
    return xml + "</task_list></settings>";
}

// Counts renames onto plandrel.prom in a folder, with the time of each.
class RenameWatch {
public:
    explicit RenameWatch(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~RenameWatch() { ::close(fd_); }
    // Collects events until `until`.
    void Collect(std::chrono::steady_clock::time_point until) {
        alignas(inotify_event) char buffer[4096];
        for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
            pollfd ready{fd_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            if (::poll(&ready, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
            const ssize_t length = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len && std::string(event->name) == kMetricsFileName) times.push_back(std::chrono::steady_clock::now());
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    // The most renames within any one second.
    int MostInOneSecond() const {
        int most = 0;
        for (std::size_t i = 0; i < times.size(); ++i)
            most = std::max<int>(most, static_cast<int>(std::count_if(times.begin() + static_cast<long>(i), times.end(), [&](auto t) {
                                     return t - times[i] < std::chrono::milliseconds(1000);
                                 })));
        return most;
    }
    std::vector<std::chrono::steady_clock::time_point> times;

private:
    int fd_;
};

// One outcome's write: the facts of 1,000 tasks from their statuses as the host makes them
// (next run, last start, last result, last success and failure), rendered and put in place.
void BM_MetricsWritePerOutcome1000(benchmark::State& state) {
    testing::TempDir dir;
    dir.write("config.xml", ConfigXml(23));
    TaskTable table;
    ReadTaskList(dir / "config.xml", table);
    const LocalMoment now = MakeMoment(20801, 12, 0, 0);
    const std::time_t nowTime = TimeOfMoment(now);
    MetricsSetup setup;
    setup.folder = dir.path();
    setup.statuses = [&] {
        std::vector<TaskStatus> statuses;
        statuses.reserve(table.size());
        for (const ConfigTask& record : table) {
            TaskStatus status = ScheduledStatus(record, nowTime + 3600);
            status.lastStart = IsoLocalTime(nowTime - 60);
            status.lastResult = "status 1";
            status.lastSuccess = IsoLocalTime(nowTime - 3600);
            status.lastFailure = IsoLocalTime(nowTime - 55);
            statuses.push_back(std::move(status));
        }
        return statuses;
    };
    MetricsPublisher metrics(std::move(setup));
    int i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        TaskOutcome outcome;
        outcome.task = "task " + std::to_string(i++ % kTasks);
        outcome.kind = i % 2 ? OutcomeKind::Success : OutcomeKind::Failed;
        outcome.exitStatus = i % 2 ? 0 : 1;
        outcome.at = nowTime;
        metrics.Note(outcome);
        const std::string text = metrics.Text();
        bytes = text.size();
        if (!WriteMetricsFile(dir.path(), text).ok()) state.SkipWithError("write failed");
    }
    state.counters["file_kb"] = static_cast<double>(bytes) / 1024.0;
    state.counters["budget_ms"] = 1.0;
    state.counters["ratio_to_budget"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MetricsWritePerOutcome1000)->Unit(benchmark::kMicrosecond);

void Stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// zorbex of `install` writing its metrics into `metricsDir`, once its first file is there;
// -1 when it never came.
pid_t StartWritingMetrics(const testing::ServiceInstall& install, const std::filesystem::path& metricsDir) {
    std::filesystem::create_directory(metricsDir);
    const pid_t zorbex = bench::Spawn((install / "zorbex").string(), (install / "zorbex.err").string(),
                                      {"--metrics-dir", metricsDir.string()});
    if (testing::WaitFor([&] { return std::filesystem::exists(metricsDir / kMetricsFileName); }, std::chrono::seconds(30)))
        return zorbex;
    Stop(zorbex);
    return -1;
}

// 1,000 tasks asked to start within a second: plandrel.prom is rewritten at most once a
// second while their starts and outcomes come in.
void BM_MetricsWritesWhile1000Start(benchmark::State& state) {
    testing::ServiceInstall install;
    install.write("config.xml", ConfigXml(23));
    const auto metricsDir = install / "metrics";
    for (auto _ : state) {
        const pid_t zorbex = StartWritingMetrics(install, metricsDir);
        const auto socket = install / kControlSocketName;
        if (zorbex < 0) {
            state.SkipWithError("no metrics file after the start");
            return;
        }
        RenameWatch watch(metricsDir);
        const auto begun = std::chrono::steady_clock::now();
        for (int i = 0; i < kTasks; ++i) AskService(socket, {"run", "task " + std::to_string(i)});
        const double askSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        watch.Collect(std::chrono::steady_clock::now() + std::chrono::seconds(3));
        Stop(zorbex);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        state.counters["ask_seconds"] = askSeconds;
        state.counters["writes"] = static_cast<double>(watch.times.size());
        state.counters["writes_per_s_budget"] = 1.0;
        state.counters["most_writes_in_1s"] = watch.MostInOneSecond();
        state.counters["ratio_to_budget"] = watch.MostInOneSecond() / 1.0;
        state.counters["watched_seconds"] = seconds;
    }
}
BENCHMARK(BM_MetricsWritesWhile1000Start)->Iterations(1)->Unit(benchmark::kSecond);

// Two idle services with 1,000 tasks of which none is due, over the same stretch: one
// writes metrics, the other does not. The metrics may cost no wake-up and no write.
void BM_MetricsIdleWakeUps(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    testing::ServiceInstall with;
    testing::ServiceInstall without;
    with.write("config.xml", ConfigXml(23));
    without.write("config.xml", ConfigXml(23));
    const auto metricsDir = with / "metrics";
    for (auto _ : state) {
        const pid_t writing = StartWritingMetrics(with, metricsDir);
        const pid_t plain = bench::Spawn((without / "zorbex").string(), (without / "zorbex.err").string());
        if (writing < 0) {
            state.SkipWithError("no metrics file after the start");
            Stop(plain);
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));  // past the start's write
        RenameWatch watch(metricsDir);
        const auto writingStart = bench::CostOf(writing);
        const auto plainStart = bench::CostOf(plain);
        watch.Collect(std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
        const auto writingEnd = bench::CostOf(writing);
        const auto plainEnd = bench::CostOf(plain);
        Stop(writing);
        Stop(plain);
        const double perMinute = 60.0 / seconds;
        const double withWakeUps = static_cast<double>(writingEnd.wakeUps - writingStart.wakeUps) * perMinute;
        const double withoutWakeUps = static_cast<double>(plainEnd.wakeUps - plainStart.wakeUps) * perMinute;
        state.counters["with_metrics_wakeups_per_min"] = withWakeUps;
        state.counters["without_metrics_wakeups_per_min"] = withoutWakeUps;
        state.counters["metrics_wakeups_per_min"] = withWakeUps - withoutWakeUps;
        state.counters["idle_writes"] = static_cast<double>(watch.times.size());
        // A wake-up is told by the two services' difference, which the machine blurs; a
        // write is told exactly.
        if (!watch.times.empty())
            bench::NoteOverBudget("BM_MetricsIdleWakeUps: " + std::to_string(watch.times.size()) + " writes while idle");
    }
}
BENCHMARK(BM_MetricsIdleWakeUps)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plandrel
