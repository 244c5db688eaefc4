// A thousand tasks due in the same second, on the real zorbex, against a bare burst of a
// thousand spawns of the same program by this process, alternating, one burst each a
// round. Prints the spans from first to last start and their ratio (budget 1.2x, judged
// by the median), the gaps of a 1 s task through the bursts (none over 1.5 s, none under
// 0.5 s) and the longest answer of the control socket meanwhile, which is the longest the
// service's thread was held (budget 50 ms). Exits 1 over any budget.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/budget_main.h"
#include "bench/stamped_starts.h"
#include "platform/control/control_client.h"
#include "tests/common/service_run.h"

extern char** environ;

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::Task;
using testing::WaitFor;

constexpr int kBurst = 1000;
constexpr int kIntervalSeconds = 10;
constexpr double kSpanBudget = 1.2;
constexpr double kLongestHoldMs = 50;

int Rounds() {
    const char* text = std::getenv("PLANDREL_BURST_ROUNDS");
    return text ? std::max(5, std::atoi(text)) : 5;
}

std::vector<double> TimesOf(const std::filesystem::path& file) {
    std::vector<double> times;
    for (const auto& [name, at] : bench::Stamps(file)) times.push_back(at);
    std::sort(times.begin(), times.end());
    return times;
}

// First to last of each burst of kBurst stamps, in seconds.
std::vector<double> Spans(const std::vector<double>& times) {
    std::vector<double> spans;
    for (std::size_t begin = 0; begin + kBurst <= times.size(); begin += kBurst)
        spans.push_back(times[begin + kBurst - 1] - times[begin]);
    return spans;
}

void BareBurst(const std::filesystem::path& stamps, int round) {
    std::vector<pid_t> children;
    children.reserve(kBurst);
    const std::string file = stamps.string();
    for (int i = 0; i < kBurst; ++i) {
        const std::string name = "bare" + std::to_string(round) + "_" + std::to_string(i);
        char* argv[] = {const_cast<char*>(STAMP_NOW), const_cast<char*>(name.c_str()), const_cast<char*>(file.c_str()),
                        nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, STAMP_NOW, nullptr, nullptr, argv, environ) == 0) children.push_back(pid);
    }
    for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
}

void BM_ThousandDueAgainstBareSpawns(benchmark::State& state) {
    const int rounds = Rounds();
    for (auto _ : state) {
        ServiceInstall install;
        const auto burst = install / "burst", bare = install / "bare", takt = install / "takt";
        std::string tasks;
        for (int i = 0; i < kBurst; ++i) {
            const std::string name = "b" + std::to_string(i);
            tasks += Task(name, STAMP_NOW, name + " " + burst.string(), 0, 1, kIntervalSeconds);
        }
        tasks += Task("Takt", STAMP_NOW, "takt " + takt.string(), 0, 1, 1);
        install.write("config.xml", testing::Config(tasks));
        ServiceRun run(install.path());
        const auto socket = install / "zorbex.sock";
        if (!WaitFor([&] { return std::filesystem::exists(socket); }, 30s)) {
            state.SkipWithError("zorbex did not start");
            return;
        }
        // How long the service takes to answer, from the first burst on.
        std::atomic<bool> probing{true}, measuring{false};
        double longestMs = 0;
        std::thread probe([&] {
            while (probing) {
                const auto asked = std::chrono::steady_clock::now();
                AskService(socket, {"run", "niemand"}, 2s);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
                if (measuring) longestMs = std::max(longestMs, ms);
                std::this_thread::sleep_for(10ms);
            }
        });
        for (int round = 0; round < rounds; ++round) {
            const auto begun = [&] { return TimesOf(burst).size() >= static_cast<std::size_t>(round * kBurst + 1); };
            if (!WaitFor(begun, 60s)) break;
            measuring = true;
            const std::size_t done = static_cast<std::size_t>((round + 1) * kBurst);
            if (!WaitFor([&] { return TimesOf(burst).size() >= done; }, 60s)) break;
            // Half an interval out of phase with the service's bursts.
            const double first = TimesOf(burst)[static_cast<std::size_t>(round * kBurst)];
            WaitFor([&] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() >=
                                 first + kIntervalSeconds / 2.0; },
                    60s);
            BareBurst(bare, round);
        }
        probing = false;
        probe.join();
        ::kill(run.pid(), SIGTERM);
        run.wait(30s);

        const auto zorbexSpans = Spans(TimesOf(burst));
        const auto bareSpans = Spans(TimesOf(bare));
        const std::size_t measured = std::min(zorbexSpans.size(), bareSpans.size());
        if (measured < static_cast<std::size_t>(rounds)) {
            state.SkipWithError("not every burst started in full");
            bench::OverBudget() = true;
            return;
        }
        std::vector<double> ratios, zorbexMs, bareMs;
        for (std::size_t r = 0; r < measured; ++r) {
            ratios.push_back(zorbexSpans[r] / std::max(bareSpans[r], 1e-6));
            zorbexMs.push_back(zorbexSpans[r] * 1e3);
            bareMs.push_back(bareSpans[r] * 1e3);
        }
        for (auto* figures : {&ratios, &zorbexMs, &bareMs}) std::sort(figures->begin(), figures->end());
        // The 1 s task from the first burst on.
        const auto taktTimes = TimesOf(takt);
        const double firstBurst = TimesOf(burst).front();
        std::vector<double> gaps;
        for (std::size_t i = 1; i < taktTimes.size(); ++i)
            if (taktTimes[i] >= firstBurst - 1) gaps.push_back(taktTimes[i] - taktTimes[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        state.counters["rounds"] = static_cast<double>(measured);
        state.counters["zorbex_span_ms_median"] = bench::Percentile(zorbexMs, 0.5);
        state.counters["bare_span_ms_median"] = bench::Percentile(bareMs, 0.5);
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_median"] = bench::Percentile(ratios, 0.5);
        state.counters["ratio_max"] = ratios.back();
        state.counters["takt_gap_min_s"] = gaps.empty() ? 0 : gaps.front();
        state.counters["takt_gap_max_s"] = gaps.empty() ? 0 : gaps.back();
        state.counters["longest_answer_ms"] = longestMs;
        state.counters["ratio_to_budget"] = bench::Percentile(ratios, 0.5) / kSpanBudget;
        if (bench::Percentile(ratios, 0.5) > kSpanBudget || gaps.empty() || gaps.back() > 1.5 || gaps.front() < 0.5 ||
            longestMs > kLongestHoldMs)
            bench::OverBudget() = true;
    }
}
BENCHMARK(BM_ThousandDueAgainstBareSpawns)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) {
    return plandrel::bench::RunWithBudgets(argc, argv, "start burst");
}
