// CPU of many enabled Lonticker instances against one, over the same wall time, on the
// real event loop and clock. Budgets: 10,000 instances cost at most 2 times one when
// nobody listens to CountDown (task timers), at most 10 times with CountDown receivers
// (verification timers). Plain one-second QTimers are measured alongside for scale.
//
// Each window runs the process as the service does: a Qt event loop that also carries
// the service's one-second check timer. The window without it is printed as well.
// One instance costs well under a millisecond per window, so a single window's figure
// swings with whatever else the machine does; each case runs kWindows windows. The ratio
// of the least disturbed (cheapest) windows is printed, the ratio of the medians judged.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/order_statistics.h"
#include "timer/lonticker.h"

namespace plandrel {
namespace {

using bench::Median;

enum class Kind { Silent, Listened, PlainQTimer };
constexpr std::chrono::milliseconds kWindow{4000};
constexpr int kWindows = 5;

const char* NameOf(Kind kind) {
    switch (kind) {
        case Kind::Silent: return "Lonticker without CountDown receiver";
        case Kind::Listened: return "Lonticker with CountDown receiver";
        default: return "plain one-second QTimer";
    }
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Window {
    double cpuMs = 0;
    long events = 0;
    double worstLatenessMs = 0;  // of the first instance's ticks against enabling + k s
};

Window RunWindow(Kind kind, int count, bool checkTimer) {
    Window result;
    std::mt19937 random(7);
    // Task intervals from one minute to an hour: a few fire inside the window.
    std::uniform_int_distribution<int> seconds(60, 3600);
    std::vector<std::unique_ptr<QObject>> objects;
    objects.reserve(count);
    QElapsedTimer sinceEnabling;
    long firstTicks = 0;
    for (int i = 0; i < count; ++i) {
        if (kind == Kind::PlainQTimer) {
            auto timer = std::make_unique<QTimer>();
            timer->setInterval(1000);
            QObject::connect(timer.get(), &QTimer::timeout, [&result] { ++result.events; });
            objects.push_back(std::move(timer));
            continue;
        }
        auto timer = std::make_unique<Lonticker>();
        timer->SetIntervalSeconds(i == 0 ? 2 : seconds(random));
        QObject::connect(timer.get(), &Lonticker::Timer, [&result] { ++result.events; });
        if (kind == Kind::Listened) {
            QObject::connect(timer.get(), &Lonticker::CountDown,
                             [&result](int, int, int, int, int, int, int) { ++result.events; });
        }
        if (i == 0) {
            QObject::connect(timer.get(), &Lonticker::Timer, [&] {
                // The first instance fires every 2 s: how late against its own schedule?
                firstTicks += 2;
                const double late = sinceEnabling.nsecsElapsed() / 1e6 - firstTicks * 1000.0;
                result.worstLatenessMs = std::max(result.worstLatenessMs, late);
            });
        }
        objects.push_back(std::move(timer));
    }

    QTimer service;  // the service's schedule evaluation, always running
    service.setInterval(1000);
    QObject::connect(&service, &QTimer::timeout, [] {});
    if (checkTimer) service.start();

    sinceEnabling.start();
    for (auto& object : objects) {
        if (kind == Kind::PlainQTimer)
            static_cast<QTimer*>(object.get())->start();
        else
            static_cast<Lonticker*>(object.get())->SetEnabled(true);
    }
    QEventLoop loop;
    QTimer::singleShot(kWindow, &loop, &QEventLoop::quit);
    const double cpuBefore = ProcessCpuMs();
    loop.exec();
    result.cpuMs = ProcessCpuMs() - cpuBefore;
    return result;
}

std::map<std::tuple<Kind, int, bool>, std::vector<double>> cpuOfWindows;

double Cheapest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }


void BM_Window(benchmark::State& state, Kind kind, bool checkTimer) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const Window window = RunWindow(kind, count, checkTimer);
        cpuOfWindows[{kind, count, checkTimer}].push_back(window.cpuMs);
        state.SetIterationTime(window.cpuMs / 1000.0);
        state.counters["cpu_ms"] = window.cpuMs;
        state.counters["events"] = static_cast<double>(window.events);
        state.counters["worst_late_ms"] = window.worstLatenessMs;
    }
}

void Register() {
    for (bool checkTimer : {true, false}) {
        for (Kind kind : {Kind::Silent, Kind::Listened, Kind::PlainQTimer}) {
            const std::string name = std::string(kind == Kind::Silent     ? "silent"
                                                 : kind == Kind::Listened ? "listened"
                                                                          : "qtimer") +
                                     (checkTimer ? "/service_loop" : "/bare_loop");
            benchmark::RegisterBenchmark(name.c_str(), BM_Window, kind, checkTimer)
                ->Arg(1)
                ->Arg(10000)
                ->Iterations(kWindows)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Prints every ratio; false when one is over its budget.
bool PrintRatios() {
    bool within = true;
    std::printf("\nCPU over %lld ms wall (cheapest of %d windows), 10,000 instances against one:\n",
                static_cast<long long>(kWindow.count()), kWindows);
    for (bool checkTimer : {true, false}) {
        std::printf("  %s\n", checkTimer ? "with the service's check timer in the loop"
                                         : "bare event loop");
        for (Kind kind : {Kind::Silent, Kind::Listened, Kind::PlainQTimer}) {
            const auto one = cpuOfWindows.find({kind, 1, checkTimer});
            const auto many = cpuOfWindows.find({kind, 10000, checkTimer});
            if (one == cpuOfWindows.end() || many == cpuOfWindows.end()) continue;
            const double oneMs = Cheapest(one->second);
            const double manyMs = Cheapest(many->second);
            const double ratio = manyMs / std::max(oneMs, 1e-3);
            // Judged by the medians: one instance costs a few tenths of a millisecond a
            // window, and its cheapest window alone swings the ratio by a factor of three.
            const double medianRatio = Median(many->second) / std::max(Median(one->second), 1e-3);
            const double budget = kind == Kind::Silent ? 2.0 : kind == Kind::Listened ? 10.0 : 0;
            std::printf("    %-40s %8.2f ms vs %6.2f ms  ratio %7.2f  median ratio %7.2f", NameOf(kind), manyMs, oneMs,
                        ratio, medianRatio);
            if (budget > 0) {
                std::printf("  budget %4.1f  %s", budget, medianRatio <= budget ? "within" : "OVER");
                within = within && medianRatio <= budget;
            }
            std::printf("\n");
        }
    }
    return within;
}

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    plandrel::Register();
    benchmark::RunSpecifiedBenchmarks();
    const bool within = plandrel::PrintRatios();
    benchmark::Shutdown();
    return within ? 0 : 1;  // over a budget is a failure, not a remark
}
