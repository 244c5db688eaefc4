// Start-up at scale: how long a real zorbex takes from its launch until it is ready (the
// control socket answers and the start entry is in log.xml), and its resident and peak
// memory then, with 100,000 tasks (and 1,000,000 with --million) against a 10-task start
// measured in the same run, the two started in turn for several rounds.
//
// Budgets: 100,000 tasks ready in 1 s with at most 100 MB resident and 150 MB peak;
// 1,000,000 tasks in 10 s with at most 1 GB peak. Exits 1 when a median is over budget.
//
// --phases: where the time and memory of a start go, measured in this process on the
// same pipeline the service runs (reading config.xml, the task table, the mail settings,
// the task timers, the first evaluation). Printed only; no budget.

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/service/fixed_clock.h"
#include "common/config_model.h"
#include "platform/control/control_client.h"
#include "service/context/service_context.h"
#include "service/schedule/config_document.h"
#include "service/schedule/countdown_timer_set.h"
#include "service/schedule/task_list_reader.h"
#include "service/schedule/task_scheduler.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kRounds = 5;
constexpr int kFlags[] = {1, 2, 3, 7, 9, 10, 11, 15, 12, 7};

// config.xml as quenrow writes it (one element a line, indented), tasks of mixed schedules.
void WriteConfig(const std::filesystem::path& file, int tasks) {
    std::ofstream out(file, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n  <front_settings>\n"
           "    <mail_subject>Fehler</mail_subject>\n    <mail_text>Task &lt;TASKNAME&gt;</mail_text>\n"
           "  </front_settings>\n  <smtp>\n    <servers>\n      <sender>plandrel@localhost</sender>\n"
           "    </servers>\n    <recievers/>\n  </smtp>\n  <task_list>\n";
    for (int i = 0; i < tasks; ++i) {
        out << "    <task>\n      <name>task " << i << "</name>\n      <exe>/bin/true</exe>\n      <param>-x " << i
            << "</param>\n      <visible>0</visible>\n      <type>0</type>\n      <flag>" << kFlags[i % 10]
            << "</flag>\n      <interval>\n        <sec>0</sec>\n        <min>" << i % 60
            << "</min>\n        <hour>23</hour>\n      </interval>\n      <start>\n        <sec>0</sec>\n        <min>"
            << i % 60 << "</min>\n        <hour>" << i % 24
            << "</hour>\n      </start>\n      <stop>\n        <sec>0</sec>\n        <min>0</min>\n        <hour>"
            << (i + 8) % 24 << "</hour>\n      </stop>\n      <day>1,1,1,1,1,0,0</day>\n    </task>\n";
    }
    out << "  </task_list>\n</settings>\n";
}

// VmRSS and VmHWM of `pid` ("self" for this process), in MB.
struct Memory {
    double rssMb = 0;
    double peakMb = 0;
};
Memory MemoryOf(const std::string& pid) {
    Memory memory;
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) memory.rssMb = std::stod(line.substr(6)) / 1024.0;
        if (line.rfind("VmHWM:", 0) == 0) memory.peakMb = std::stod(line.substr(6)) / 1024.0;
    }
    return memory;
}

struct StartFigures {
    bool ready = false;
    double seconds = 0;
    Memory memory;
};

bool StartEntryWritten(const std::filesystem::path& log) {
    return testing::ReadFile(log).find("Dienst gestartet") != std::string::npos;
}

// The process has ended and waits to be reaped.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 1, 2, " Z") == 0;
}

// One start of the installed zorbex, stopped again once it is ready.
StartFigures StartOnce(const testing::ServiceInstall& install, std::chrono::seconds limit) {
    std::filesystem::remove(install / "log.xml");
    const auto started = SteadyClock::now();
    testing::ServiceRun run(install.path(), "zorbex.err");
    StartFigures figures;
    const auto deadline = started + limit;
    // Polled in small steps: the figure is the start, and a step is its resolution.
    while (SteadyClock::now() < deadline) {
        if (std::filesystem::exists(install / "zorbex.sock") && StartEntryWritten(install / "log.xml")) {
            const ControlAnswer answer = AskService(install / "zorbex.sock", {"run", "no such task"});
            if (answer.reached && answer.reply) {
                figures.ready = true;
                break;
            }
        }
        if (Ended(run.pid())) break;  // it refused the start
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    figures.seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    figures.memory = MemoryOf(std::to_string(run.pid()));
    ::kill(run.pid(), SIGTERM);
    run.wait(std::chrono::seconds(30));
    return figures;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};
Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

struct Budget {
    int tasks;
    double seconds;
    std::optional<double> rssMb;
    double peakMb;
};

// Alternates the small and the large start so that both meet the same machine state.
bool MeasureStarts(const Budget& budget) {
    testing::ServiceInstall small;
    testing::ServiceInstall large;
    WriteConfig(small / "config.xml", 10);
    WriteConfig(large / "config.xml", budget.tasks);
    std::vector<double> smallTime, largeTime, largeRss, largePeak, smallRss, smallPeak;
    const auto limit = std::chrono::seconds(static_cast<int>(budget.seconds * 10) + 10);
    for (int round = 0; round < kRounds; ++round) {
        const StartFigures a = StartOnce(small, limit);
        const StartFigures b = StartOnce(large, limit);
        if (!a.ready || !b.ready) {
            std::printf("tasks %d: zorbex was not ready within %lld s (see %s)\n", budget.tasks,
                        static_cast<long long>(limit.count()), (a.ready ? large : small).path().c_str());
            return false;
        }
        smallTime.push_back(a.seconds);
        smallRss.push_back(a.memory.rssMb);
        smallPeak.push_back(a.memory.peakMb);
        largeTime.push_back(b.seconds);
        largeRss.push_back(b.memory.rssMb);
        largePeak.push_back(b.memory.peakMb);
    }
    const auto print = [&](const char* what, const std::vector<double>& large, const std::vector<double>& small,
                           std::optional<double> limitValue) {
        const Spread l = SpreadOf(large);
        const Spread s = SpreadOf(small);
        std::printf("  %-8s %d tasks min %8.3f median %8.3f max %8.3f | 10 tasks median %7.3f | ratio %6.1f",
                    what, budget.tasks, l.min, l.median, l.max, s.median, l.median / s.median);
        if (!limitValue) {
            std::printf("\n");
            return true;
        }
        const bool within = l.median <= *limitValue;
        std::printf(" | budget %g ratio %.2f %s\n", *limitValue, l.median / *limitValue, within ? "ok" : "OVER");
        return within;
    };
    std::printf("start with %d tasks against 10 tasks, %d rounds each (s, MB)\n", budget.tasks, kRounds);
    bool within = print("ready_s", largeTime, smallTime, budget.seconds);
    within = print("rss_mb", largeRss, smallRss, budget.rssMb) && within;
    within = print("peak_mb", largePeak, smallPeak, budget.peakMb) && within;
    return within;
}

// ---- where a start goes, in this process ----

void Phase(const char* name, const std::function<void()>& step) {
    ::malloc_trim(0);  // what the step before freed is not counted as this step's
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the resident size
    const Memory before = MemoryOf("self");
    const auto started = SteadyClock::now();
    step();
    const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count();
    const Memory after = MemoryOf("self");
    std::printf("  %-34s %9.1f ms  resident %+8.1f MB  peak above start %8.1f MB\n", name, ms,
                after.rssMb - before.rssMb, after.peakMb - before.rssMb);
}

void MeasurePhases(int tasks) {
    testing::TempDir dir;
    WriteConfig(dir / "config.xml", tasks);
    bench::FixedClock clock;
    const ServiceContext context{clock, {}};
    TaskSchedulerSetup setup;
    setup.programDirectory = dir.path();
    setup.runTask = [](int) {};
    std::printf("phases of a start with %d tasks (sizeof ConfigTask %zu bytes)\n", tasks, sizeof(ConfigTask));
    std::optional<TaskScheduler> scheduler;
    scheduler.emplace(context, std::move(setup), std::make_unique<CountdownTimerSet>([](int) {}));
    std::optional<ConfigDocument> config;
    TaskTable table;
    Phase("config.xml parsed", [&] { config.emplace(ConfigDocument::Load(dir / "config.xml")); });
    Phase("task records read", [&] { ReadTaskList(*config, table); });
    Phase("mail settings read", [&] { scheduler->LoadMailSettings(*config); });
    Phase("document released", [&] { config.reset(); });
    Phase("table adopted (index, stretches)", [&] { scheduler->AdoptTaskTable(std::move(table)); });
    Phase("task timers made (InitTaskTimers)", [&] { scheduler->InitTaskTimers(); });
    Phase("first evaluation (CheckTaskTimers)", [&] { scheduler->CheckTaskTimers(); });
    Phase("released", [&] { scheduler.reset(); });
}

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool million = false;
    bool phases = false;
    for (int i = 1; i < argc; ++i) {
        million = million || std::strcmp(argv[i], "--million") == 0;
        phases = phases || std::strcmp(argv[i], "--phases") == 0;
    }
    if (phases) {
        plandrel::MeasurePhases(100000);
        if (million) plandrel::MeasurePhases(1000000);
        return 0;
    }
    bool within = plandrel::MeasureStarts({100000, 1.0, 100.0, 150.0});
    if (million) within = plandrel::MeasureStarts({1000000, 10.0, std::nullopt, 1024.0}) && within;
    return within ? 0 : 1;
}
