// The cost of one run against the size of the task list: the service's own CPU for a run
// (the evaluation or the timer event, the plan made anew, the spawn, the log entry with its
// stderr mirror) with 100,000 tasks against the same run in a list of only the tasks that
// run, for start-time, window and interval tasks. The same ServiceHost the service runs,
// on a clock and a tick hub the benchmark turns, so that both sides see exactly the same
// runs. Rounds alternate the side measured first; the ratio is judged by its median.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/budget_main.h"
#include "platform/process/posix_program_launcher.h"
#include "service/dispatch/unavailable_task_actions.h"
#include "service/host/service_host.h"
#include "service/results/service_log.h"
#include "service/schedule/countdown_timer_set.h"
#include "tests/common/recording_event_log.h"
#include "tests/common/temp_dir.h"
#include "tests/service/fake_clock.h"
#include "tests/service/fake_wall_alarm.h"

namespace plandrel {
namespace {

constexpr int kBigList = 100000;
constexpr int kRounds = 7;
constexpr int kRunsPerRound = 5;
constexpr double kBudget = 1.2;

enum class Kind { StartTime, Window, Interval };

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string TimeXml(const char* element, int hour, int minute, int second) {
    std::ostringstream out;
    out << '<' << element << "><sec>" << second << "</sec><min>" << minute << "</min><hour>" << hour << "</hour></"
        << element << '>';
    return out.str();
}

std::string TaskXml(const std::string& name, int flag, int intervalSeconds, int intervalHours, const std::string& start,
                    const std::string& stop) {
    std::ostringstream out;
    out << "<task><name>" << name << "</name><exe>/bin/true</exe><param/><visible>0</visible><type>0</type><flag>" << flag
        << "</flag><interval><sec>" << intervalSeconds << "</sec><min>0</min><hour>" << intervalHours << "</hour></interval>"
        << start << stop << "<day>1,1,1,1,1,1,1</day></task>";
    return out.str();
}

// The tasks that run in the rounds first, then as many of the same kind that do not run
// while the rounds last (other start times; intervals of 23 hours) as make `tasks`.
std::string ConfigXml(Kind kind, int tasks) {
    const std::string noTime = TimeXml("start", -1, -1, -1), noStop = TimeXml("stop", -1, -1, -1);
    std::string xml = "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
                      "</servers><recievers/></smtp><task_list>";
    const int running = kind == Kind::StartTime ? kRounds * kRunsPerRound : 1;
    for (int i = 0; i < tasks; ++i) {
        const std::string name = "task " + std::to_string(i);
        const bool runs = i < running;
        switch (kind) {
        case Kind::StartTime: {
            // Due at 12:00:01, 12:00:02, ...; the others before noon (passed at the start)
            // or from 13:00 on.
            const int hour = runs ? 12 : (i % 2 ? i % 12 : 13 + i % 11);
            const int second = runs ? 1 + i : i % 60;
            xml += TaskXml(name, 2, 0, 0, TimeXml("start", hour, runs ? 0 : i / 60 % 60, second), noStop);
            break;
        }
        case Kind::Window:
            xml += TaskXml(name, 7, runs ? 1 : 0, runs ? 0 : 23, TimeXml("start", 11, i % 60, 0),
                           TimeXml("stop", 23, i % 60, 0));
            break;
        case Kind::Interval: xml += TaskXml(name, 1, runs ? 1 : 0, runs ? 0 : 23, noTime, noStop); break;
        }
    }
    return xml + "</task_list></settings>";
}

// A running host over one task list.
class Side {
public:
    Side(Kind kind, int tasks)
        : mirror_(std::fopen("/dev/null", "w")),
          log_(clock_, ServiceLogSetup{dir_.path(), mirror_.get()}),
          context_{clock_, log_.writer()},
          launcher_("/usr/bin:/bin"),
          actions_(nullptr) {
        dir_.write("config.xml", ConfigXml(kind, tasks));
        clock_.now = MakeMoment(20801, 12, 0, 0);
        ServiceHostSetup setup;
        setup.programDirectory = dir_.path();
        setup.appTitle = setup.exeName = "zorbex";
        setup.eventLog = &events_;
        setup.launcher = &launcher_;
        setup.actions = actions_.all();
        setup.makeWallAlarm = [this] {
            auto alarm = std::make_unique<testing::FakeWallAlarm>();
            alarm_ = alarm.get();
            return alarm;
        };
        setup.makeTaskTimers = [this](TaskTimerSet::TimerHandler handler) {
            return std::make_unique<CountdownTimerSet>(std::move(handler), hub_);
        };
        host_ = std::make_unique<ServiceHost>(context_, std::move(setup));
        started_ = host_->start();
    }
    ~Side() {
        host_->stop();
        host_.reset();
    }
    bool started() const { return started_; }

    // The service's CPU seconds for the next `runs` seconds, each with its run.
    double RunSeconds(int runs) {
        double cpu = 0;
        for (int i = 0; i < runs; ++i) {
            clock_.now = MakeMoment(clock_.now.day, 0, 0, clock_.now.secondOfDay + 1);
            const double before = ThreadCpuSeconds();
            hub_->Advance(std::chrono::seconds(1));
            alarm_->FireIfDue(testing::WallTimeOf(clock_.now));
            cpu += ThreadCpuSeconds() - before;
            Reap();
        }
        return cpu;
    }
    // Every program started so far, once it has ended.
    std::size_t Ended(std::size_t expected) {
        for (int wait = 0; wait < 500 && ended_ < expected; ++wait) {
            Reap();
            if (ended_ < expected) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ended_;
    }
private:
    void Reap() {
        const auto exits = launcher_.CollectExited();
        ended_ += exits.size();
        host_->childrenExited(exits);
    }

    testing::TempDir dir_;
    testing::FakeClock clock_;
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // Closed after the log, which writes the entries it still holds when it goes.
    std::unique_ptr<std::FILE, Closer> mirror_;
    ServiceLog log_;
    const ServiceContext context_;
    testing::RecordingEventLog events_;
    PosixProgramLauncher launcher_;
    UnavailableTaskActions actions_;
    std::shared_ptr<TickHub> hub_ = TickHub::CreateManual();
    testing::FakeWallAlarm* alarm_ = nullptr;
    std::unique_ptr<ServiceHost> host_;
    bool started_ = false;
    std::size_t ended_ = 0;
};

void BM_RunCostAgainstOneTask(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    for (auto _ : state) {
        Side small(kind, kind == Kind::StartTime ? kRounds * kRunsPerRound : 1);
        Side big(kind, kBigList);
        if (!small.started() || !big.started()) {
            state.SkipWithError("a task list did not load");
            return;
        }
        std::vector<double> ratios, smallMs, bigMs;
        for (int round = 0; round < kRounds; ++round) {
            double smallCpu = 0, bigCpu = 0;
            if (round % 2 == 0) {
                smallCpu = small.RunSeconds(kRunsPerRound);
                bigCpu = big.RunSeconds(kRunsPerRound);
            } else {
                bigCpu = big.RunSeconds(kRunsPerRound);
                smallCpu = small.RunSeconds(kRunsPerRound);
            }
            smallMs.push_back(smallCpu * 1e3 / kRunsPerRound);
            bigMs.push_back(bigCpu * 1e3 / kRunsPerRound);
            ratios.push_back(bigCpu / std::max(smallCpu, 1e-9));
        }
        const std::size_t runs = kRounds * kRunsPerRound;
        state.counters["runs_1"] = static_cast<double>(small.Ended(runs));
        state.counters["runs_100000"] = static_cast<double>(big.Ended(runs));
        if (state.counters["runs_1"] != runs || state.counters["runs_100000"] != runs) {
            state.SkipWithError("not every run happened");
            bench::OverBudget() = true;
        }
        for (auto* figures : {&ratios, &smallMs, &bigMs}) std::sort(figures->begin(), figures->end());
        const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
        state.counters["ms_per_run_1"] = median(smallMs);
        state.counters["ms_per_run_100000"] = median(bigMs);
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_median"] = median(ratios);
        state.counters["ratio_max"] = ratios.back();
        state.counters["ratio_to_budget"] = median(ratios) / kBudget;
        if (median(ratios) > kBudget) bench::OverBudget() = true;
    }
}
BENCHMARK(BM_RunCostAgainstOneTask)
    ->ArgName("kind")
    ->Arg(static_cast<int>(Kind::StartTime))
    ->Arg(static_cast<int>(Kind::Window))
    ->Arg(static_cast<int>(Kind::Interval))
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return plandrel::bench::RunWithBudgets(argc, argv, "run cost");
}
