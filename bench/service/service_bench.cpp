// Prints each budget's measured figure and its ratio to the budget (below 1 = within);
// exits 1 over a budget (the main() of qt_benchmark_main.cpp).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "bench/service/fixed_clock.h"
#include "bench/service/private_cron.h"
#include "bench/service/process_cost.h"
#include "common/control_protocol.h"
#include "platform/control/control_client.h"
#include "platform/process/posix_program_launcher.h"
#include "service/schedule/countdown_timer_set.h"
#include "service/dispatch/task_dispatcher.h"
#include "service/schedule/task_list_reader.h"
#include "service/schedule/task_scheduler.h"
#include "service/dispatch/unavailable_task_actions.h"
#include "tests/common/service_run.h"
#include "tests/common/temp_dir.h"
#include "timer/lonticker.h"

extern char** environ;

namespace plandrel {
namespace {

using bench::CostOf;
using bench::Spawn;
using Clock = std::chrono::steady_clock;
constexpr int kTasks = 10000;
const int kFlags[] = {1, 2, 3, 7, 9, 10, 11, 15, 12, 7};

using bench::FixedClock;

std::string TaskXml(int i, int flag, int intervalHours, const char* exe = "/bin/true") {
    std::ostringstream out;
    out << "<task><name>task " << i << "</name><exe>" << exe << "</exe><param>-x " << i
        << "</param><visible>0</visible><type>0</type><flag>" << flag << "</flag><interval><sec>0</sec><min>"
        << (i % 60) << "</min><hour>" << intervalHours << "</hour></interval><start><sec>0</sec><min>" << (i % 60)
        << "</min><hour>" << (i % 24) << "</hour></start><stop><sec>0</sec><min>0</min><hour>" << ((i + 8) % 24)
        << "</hour></stop><day>1,1,1,1,1,0,0</day></task>";
    return out.str();
}

std::string ConfigXml(int tasks, bool mixedFlags, int intervalHours) {
    std::string xml = "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
                      "</servers><recievers/></smtp><task_list>";
    for (int i = 0; i < tasks; ++i) xml += TaskXml(i, mixedFlags ? kFlags[i % 10] : 1, intervalHours);
    return xml + "</task_list></settings>";
}

// 10,000 tasks of mixed flags on a fixed clock, evaluated once.
class EvaluationBench {
public:
    EvaluationBench() {
        dir_.write("config.xml", ConfigXml(kTasks, true, 1));
        TaskSchedulerSetup setup;
        setup.programDirectory = dir_.path();
        setup.runTask = [](int) {};
        auto hub = TickHub::CreateManual();
        scheduler.emplace(context, std::move(setup), std::make_unique<CountdownTimerSet>([](int) {}, hub));
        scheduler->LoadTaskList(ConfigDocument::Load(dir_.path() / "config.xml"));
        scheduler->InitTaskTimers();
        scheduler->CheckTaskTimers();
    }
    FixedClock clock;
    const ServiceContext context{clock, {}};
    std::optional<TaskScheduler> scheduler;

private:
    testing::TempDir dir_;
};

void CountAgainstOneMillisecond(benchmark::State& state) {
    state.counters["budget_ms"] = 1.0;
    state.counters["ratio_to_budget"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 1e-3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The worst second: every task evaluated. A timer switched from outside before each call
// (task 8 has flag 12, which the schedule never touches) keeps any evaluation from being
// skipped.
void BM_CheckTaskTimers10000(benchmark::State& state) {
    EvaluationBench bench;
    auto& timers = bench.scheduler->TaskTimer();
    int second = 0;
    for (auto _ : state) {
        // Walk through the day so windows open and close on the way.
        bench.clock.now = MakeMoment(20801 + second / 86400, (second / 3600) % 24, (second / 60) % 60, second % 60);
        second += 7;
        timers.SetEnabled(8, !timers.Enabled(8));
        bench.scheduler->CheckTaskTimers();
    }
    CountAgainstOneMillisecond(state);
}
BENCHMARK(BM_CheckTaskTimers10000)->Unit(benchmark::kMicrosecond);

// The usual second: nothing due since the last evaluation, so nothing is evaluated.
void BM_CheckTaskTimersSettled10000(benchmark::State& state) {
    EvaluationBench bench;
    bench.scheduler->CheckTaskTimers();
    for (auto _ : state) bench.scheduler->CheckTaskTimers();
    CountAgainstOneMillisecond(state);
}
BENCHMARK(BM_CheckTaskTimersSettled10000)->Unit(benchmark::kMicrosecond);

void BM_LoadTaskList10000(benchmark::State& state) {
    testing::TempDir dir;
    dir.write("config.xml", ConfigXml(kTasks, true, 1));
    for (auto _ : state) {
        TaskTable table;
        const auto read = ReadTaskList(dir / "config.xml", table);
        if (read.status != TaskListStatus::Loaded || table.size() != kTasks) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(table.data());
    }
    state.counters["budget_ms"] = 200.0;
    state.counters["ratio_to_budget"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 0.2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadTaskList10000)->Unit(benchmark::kMillisecond)->Iterations(5);

// From a task timer's Timer event to the program's exec (posix_spawn returns once the
// exec has happened), in a process made large on purpose: 512 MB touched.
void BM_TimerToExecMedian(benchmark::State& state) {
    constexpr std::size_t kBallast = 512u << 20;
    auto* ballast = static_cast<char*>(::mmap(nullptr, kBallast, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::memset(ballast, 1, kBallast);

    testing::TempDir dir;
    PosixProgramLauncher launcher("/usr/bin:/bin");
    UnavailableTaskActions actions(nullptr);
    FixedClock clock;
    const ServiceContext context{clock, [](const std::string&, const std::string&) {}};
    TaskDispatcher dispatcher(context, {dir.path(), &launcher, actions.all()});
    TaskTable table{{.name = "exec", .exe = "/bin/true", .type = TaskStandard}};
    auto hub = TickHub::CreateManual();
    Lonticker timer(hub);
    timer.SetIntervalSeconds(1);
    Clock::time_point fired;
    std::vector<double> latencies;
    QObject::connect(&timer, &Lonticker::Timer, [&] {
        fired = Clock::now();
        dispatcher.Dispatch(table, "exec");
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - fired).count());
    });
    timer.SetEnabled(true);
    for (auto _ : state) {
        hub->Advance(std::chrono::seconds(1));
        launcher.ReapExited();
    }
    for (int i = 0; i < 200 && launcher.ReapExited() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["budget_ms"] = 5.0;
    state.counters["ratio_to_budget"] = median / 5.0;
    ::munmap(ballast, kBallast);
}
BENCHMARK(BM_TimerToExecMedian)->Iterations(101)->Unit(benchmark::kMillisecond);

// 1,000 interval tasks of long intervals, every one of which has run once (half of them
// failed with status 1), so that the service holds a result, a last start and a finished
// output reader behind each.
std::string TrackedConfigXml() {
    std::string xml = "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
                      "</servers><recievers/></smtp><task_list>";
    for (int i = 0; i < 1000; ++i) xml += TaskXml(i, 1, 23, i % 2 ? "/bin/false" : "/bin/true");
    return xml + "</task_list></settings>";
}

// Asks the running service to run each task once and waits until every one has a result
// and none runs any more. Returns the number of tasks with a result.
std::size_t RunEveryTaskOnce(const std::filesystem::path& socket, int tasks) {
    if (!testing::WaitFor([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(30))) return 0;
    for (int i = 0; i < tasks; ++i) AskService(socket, {"run", "task " + std::to_string(i)});
    std::size_t withResult = 0;
    testing::WaitFor(
        [&] {
            const auto answer = AskService(socket, {"list", {}});
            withResult = static_cast<std::size_t>(std::count_if(answer.tasks.begin(), answer.tasks.end(), [](const TaskStatus& task) {
                return task.lastResult && !task.pid;
            }));
            return withResult == static_cast<std::size_t>(tasks);
        },
        std::chrono::seconds(120));
    return withResult;
}

// zorbex with 1,000 interval tasks of long intervals beside a bare Qt loop, over the
// same minute; with Arg(1) every task has run once before the minute.
void BM_IdleCostAgainstBareQtLoop(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    const bool tracked = state.range(1) != 0;
    testing::ServiceInstall install;
    install.write("config.xml", tracked ? TrackedConfigXml() : ConfigXml(1000, false, 23));
    for (auto _ : state) {
        const auto started = Clock::now();
        const pid_t zorbex = Spawn((install / "zorbex").string(), (install / "zorbex.err").string());
        if (tracked) {
            const std::size_t withResult = RunEveryTaskOnce(install / "zorbex.sock", 1000);
            state.counters["tasks_with_result"] = static_cast<double>(withResult);
            if (withResult != 1000) state.SkipWithError("not every task ran and ended");
        }
        // Half a second out of step, so that their one-second wake-ups do not coincide:
        // whichever woke second would find the Qt and C library code already in the cache.
        const auto wholeSeconds = std::chrono::ceil<std::chrono::seconds>(Clock::now() - started);
        std::this_thread::sleep_until(started + wholeSeconds + std::chrono::milliseconds(500));
        const pid_t bare = Spawn(BARE_QT_LOOP, (install / "bare.err").string());
        std::this_thread::sleep_for(std::chrono::seconds(2));  // both past their start
        const auto zorbexStart = CostOf(zorbex);
        const auto bareStart = CostOf(bare);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto zorbexEnd = CostOf(zorbex);
        const auto bareEnd = CostOf(bare);
        for (pid_t pid : {zorbex, bare}) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        const double zorbexCpu = zorbexEnd.cpuSeconds - zorbexStart.cpuSeconds;
        const double bareCpu = std::max(bareEnd.cpuSeconds - bareStart.cpuSeconds, 1e-6);
        state.counters["zorbex_cpu_pct"] = 100.0 * zorbexCpu / seconds;
        state.counters["bare_cpu_pct"] = 100.0 * (bareEnd.cpuSeconds - bareStart.cpuSeconds) / seconds;
        state.counters["zorbex_rss_mb"] = zorbexEnd.rssMb;
        state.counters["bare_rss_mb"] = bareEnd.rssMb;
        state.counters["zorbex_wakeups_per_min"] = static_cast<double>(zorbexEnd.wakeUps - zorbexStart.wakeUps) * 60.0 / seconds;
        state.counters["bare_wakeups_per_min"] = static_cast<double>(bareEnd.wakeUps - bareStart.wakeUps) * 60.0 / seconds;
        state.counters["cpu_ratio_to_budget"] = (zorbexCpu / bareCpu) / 1.5;
        state.counters["rss_ratio_to_budget"] = (zorbexEnd.rssMb / bareEnd.rssMb) / 2.0;
    }
}
BENCHMARK(BM_IdleCostAgainstBareQtLoop)->ArgNames({"seconds", "tracked"})->Args({60, 0})->Args({60, 1})->Iterations(1)->Unit(benchmark::kSecond);

// A start-time task of the lateness run, due at the wall-clock second `due`.
std::string StampTaskXml(int i, std::time_t due, const std::filesystem::path& stamps) {
    std::tm local{};
    localtime_r(&due, &local);
    std::ostringstream out;
    out << "<task><name>due " << i << "</name><exe>" << STAMP_NOW << "</exe><param>due" << i << ' ' << stamps.string()
        << "</param><visible>0</visible><type>0</type><flag>2</flag><interval><sec>0</sec><min>0</min><hour>0</hour>"
           "</interval><start><sec>"
        << local.tm_sec << "</sec><min>" << local.tm_min << "</min><hour>" << local.tm_hour
        << "</hour></start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>";
    return out.str();
}

std::vector<double> LatenessMs(const std::filesystem::path& stamps, const std::vector<std::time_t>& due) {
    std::vector<double> stamped;
    std::ifstream in(stamps);
    std::string name;
    for (double at = 0; in >> name >> at;) stamped.push_back(at);
    std::sort(stamped.begin(), stamped.end());
    std::vector<double> lateness;
    for (std::size_t i = 0; i < stamped.size() && i < due.size(); ++i)
        lateness.push_back((stamped[i] - static_cast<double>(due[i])) * 1000.0);
    std::sort(lateness.begin(), lateness.end());
    return lateness;
}

// Idle like cron, or better: 1,000 tasks of which none is due within the minute, beside
// Debian's cron with 1,000 entries that are not due either, over the same minute. In the
// same minute a second zorbex with the same 1,000 tasks and 18 start-time tasks due every
// 3 s shows that a sleeping service still starts them on their second.
void BM_SleepingAgainstCron(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    constexpr int kDue = 18;
    testing::ServiceInstall idle;
    idle.write("config.xml", ConfigXml(1000, false, 23));
    testing::ServiceInstall timed;
    testing::TempDir cronFolder;
    for (auto _ : state) {
        const std::time_t base = std::time(nullptr);
        std::tm local{};
        localtime_r(&base, &local);
        bench::PrivateCron cron(cronFolder.path(), 1000, (local.tm_hour + 12) % 24);
        if (cron.pid() < 0) {
            state.SkipWithError("cron could not be started in a mount namespace of its own (cron.err)");
            return;
        }
        std::string tasks;
        for (int i = 0; i < 1000; ++i) tasks += TaskXml(i, 1, 23);
        std::vector<std::time_t> due;
        for (int i = 0; i < kDue; ++i) {
            due.push_back(base + 6 + 3 * i);
            tasks += StampTaskXml(i, due.back(), timed / "stamps.txt");
        }
        timed.write("config.xml", "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp>"
                                  "<servers><sender/></servers><recievers/></smtp><task_list>" + tasks +
                                      "</task_list></settings>");
        const pid_t zorbex = Spawn((idle / "zorbex").string(), (idle / "zorbex.err").string());
        const pid_t withDue = Spawn((timed / "zorbex").string(), (timed / "zorbex.err").string());
        std::this_thread::sleep_for(std::chrono::seconds(2));  // past their start
        const auto zorbexStart = CostOf(zorbex);
        const auto cronStart = CostOf(cron.pid());
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto zorbexEnd = CostOf(zorbex);
        const auto cronEnd = CostOf(cron.pid());
        for (pid_t pid : {zorbex, withDue}) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        const double perMinute = 60.0 / seconds;
        const double zorbexWakeUps = static_cast<double>(zorbexEnd.wakeUps - zorbexStart.wakeUps) * perMinute;
        const double cronWakeUps = static_cast<double>(cronEnd.wakeUps - cronStart.wakeUps) * perMinute;
        const double zorbexCpuMs = (zorbexEnd.cpuSeconds - zorbexStart.cpuSeconds) * 1e3 * perMinute;
        const double cronCpuMs = (cronEnd.cpuSeconds - cronStart.cpuSeconds) * 1e3 * perMinute;
        state.counters["zorbex_wakeups_per_min"] = zorbexWakeUps;
        state.counters["cron_wakeups_per_min"] = cronWakeUps;
        state.counters["zorbex_cpu_ms_per_min"] = zorbexCpuMs;
        state.counters["cron_cpu_ms_per_min"] = cronCpuMs;
        state.counters["wakeup_ratio_to_budget"] = zorbexWakeUps / 2.0;
        state.counters["cpu_ratio_to_cron"] = zorbexCpuMs / std::max(cronCpuMs, 1e-6);

        const auto lateness = LatenessMs(timed / "stamps.txt", due);
        if (lateness.size() != due.size()) state.SkipWithError("a start-time task did not start");
        const double p99 = lateness.empty() ? 0 : lateness[(lateness.size() * 99 + 99) / 100 - 1];
        state.counters["starts"] = static_cast<double>(lateness.size());
        state.counters["lateness_median_ms"] = lateness.empty() ? 0 : lateness[lateness.size() / 2];
        state.counters["lateness_p99_ms"] = p99;
        state.counters["lateness_ratio_to_budget"] = p99 / 20.0;
    }
}
BENCHMARK(BM_SleepingAgainstCron)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plandrel
