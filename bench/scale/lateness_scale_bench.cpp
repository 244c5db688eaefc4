// Start-time lateness at scale: how late past its second a start-time task's program
// starts on the real zorbex with 10 tasks and with 100,000 tasks, against the floor of
// this machine, a bare sleep to the second and spawn of the same program by this process,
// all in one run: the seconds take turns (small list, floor, big list, floor, ...). The
// 100,000 are mostly idle: interval tasks of 23 hours and start-time tasks due twelve
// hours away. Budget: median and p99 each within 1.5x the floor's. Rounds: the small list
// is reloaded with ten new due tasks each round; PLANDREL_LATENESS_ROUNDS (default 3).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/budget_main.h"
#include "bench/stamped_starts.h"
#include "tests/common/service_run.h"

extern char** environ;

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::WaitFor;

constexpr int kSmallList = 10;
constexpr int kBigList = 100000;
constexpr int kSlotsPerRound = 4 * kSmallList;  // small, floor, big, floor
// Between rounds: the small list of the next round is up and waiting before its first second.
constexpr int kRoundSeconds = kSlotsPerRound + 5;
constexpr double kBudget = 1.5;

int Rounds() {
    const char* text = std::getenv("PLANDREL_LATENESS_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : 3;
}

std::tm LocalTm(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// Every 23 hours: enabled, counting, never due in the run.
std::string IntervalTask(const std::string& name) {
    return "<task><name>" + name + "</name><exe>/bin/true</exe><param/><visible>0</visible><type>0</type><flag>1</flag>"
           "<interval><sec>0</sec><min>0</min><hour>23</hour></interval><start><sec>-1</sec><min>-1</min><hour>-1</hour>"
           "</start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>";
}

std::string Settings(const std::string& tasks) { return testing::Config(tasks); }

// Sleeps to each second of `due` and spawns stamp_now there, as a bare loop would.
void Floor(const std::vector<std::time_t>& due, const std::filesystem::path& stamps) {
    const std::string file = stamps.string();
    for (std::size_t i = 0; i < due.size(); ++i) {
        const timespec at{due[i], 0};
        while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
        const std::string name = "floor" + std::to_string(i);
        char* argv[] = {const_cast<char*>(STAMP_NOW), const_cast<char*>(name.c_str()), const_cast<char*>(file.c_str()),
                        nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, STAMP_NOW, nullptr, nullptr, argv, environ) == 0) ::waitpid(pid, nullptr, 0);
    }
}

struct Lateness {
    std::vector<double> ms;
    double median() const { return bench::Percentile(ms, 0.5); }
    double p99() const { return bench::Percentile(ms, 0.99); }
};

Lateness LatenessOf(const std::filesystem::path& stamps, const std::map<std::string, std::time_t>& due) {
    Lateness late;
    for (const auto& [name, at] : bench::Stamps(stamps))
        if (const auto found = due.find(name); found != due.end())
            late.ms.push_back((at - static_cast<double>(found->second)) * 1e3);
    std::sort(late.ms.begin(), late.ms.end());
    return late;
}

void BM_LatenessAt10And100000Tasks(benchmark::State& state) {
    const int rounds = Rounds();
    for (auto _ : state) {
        ServiceInstall big;
        ServiceInstall small;
        testing::TempDir floorDir;
        const auto bigStamps = big / "stamps", smallStamps = small / "stamps", floorStamps = floorDir / "stamps";
        // Far enough ahead for the big list to be read and running.
        const std::time_t base = std::time(nullptr) + 15;
        std::map<std::string, std::time_t> bigDue, smallDue, floorDue;
        std::vector<std::time_t> floorSeconds;
        std::string bigTasks;
        for (int round = 0; round < rounds; ++round)
            for (int slot = 0; slot < kSlotsPerRound; ++slot) {
                const std::time_t second = base + round * kRoundSeconds + slot;
                if (slot % 4 == 2) {
                    const std::string name = "big" + std::to_string(bigDue.size());
                    bigTasks += testing::StartTimeTask(name, STAMP_NOW, name + " " + bigStamps.string(), LocalTm(second));
                    bigDue[name] = second;
                } else if (slot % 2 == 1) {
                    floorDue["floor" + std::to_string(floorSeconds.size())] = second;
                    floorSeconds.push_back(second);
                }
            }
        const std::tm farAway = LocalTm(base + 12 * 3600);
        for (int i = static_cast<int>(bigDue.size()); i < kBigList; ++i) {
            std::tm at = farAway;
            at.tm_min = i % 60;
            at.tm_sec = i / 60 % 60;
            bigTasks += i % 2 ? IntervalTask("idle" + std::to_string(i))
                              : testing::StartTimeTask("idle" + std::to_string(i), "/bin/true", "", at);
        }
        big.write("config.xml", Settings(bigTasks));
        bigTasks.clear();
        bigTasks.shrink_to_fit();
        ServiceRun bigRun(big.path());
        std::thread floor(Floor, floorSeconds, floorStamps);
        // One small service throughout, as a service runs for long: each round's ten tasks
        // come with a reload a little before their first second.
        std::optional<ServiceRun> smallRun;
        const auto smallStarts = [&] {
            const auto entries = testing::LogEntries(small / "log.xml");
            return std::count(entries.begin(), entries.end(), "zorbex| [plandrel Dienst gestartet]");
        };
        for (int round = 0; round < rounds; ++round) {
            std::string smallTasks;
            for (int i = 0; i < kSmallList; ++i) {
                const std::time_t second = base + round * kRoundSeconds + 4 * i;
                const std::string name = "small" + std::to_string(round) + "_" + std::to_string(i);
                smallTasks += testing::StartTimeTask(name, STAMP_NOW, name + " " + smallStamps.string(), LocalTm(second));
                smallDue[name] = second;
            }
            const std::time_t roundBegins = base + round * kRoundSeconds;
            WaitFor([&] { return std::time(nullptr) >= roundBegins - 3; }, 60s);
            small.write("config.xml", Settings(smallTasks));
            if (!smallRun)
                smallRun.emplace(small.path());
            else
                ::kill(smallRun->pid(), SIGHUP);
            WaitFor([&] { return smallStarts() == round + 1; }, 10s);
            WaitFor([&] { return std::time(nullptr) >= roundBegins + kSlotsPerRound; }, 120s);
        }
        ::kill(smallRun->pid(), SIGTERM);
        smallRun->wait(10s);
        floor.join();
        WaitFor([&] { return bench::Stamps(bigStamps).size() >= bigDue.size(); }, 10s);
        ::kill(bigRun.pid(), SIGTERM);
        bigRun.wait(60s);

        const Lateness smallLate = LatenessOf(smallStamps, smallDue), bigLate = LatenessOf(bigStamps, bigDue),
                       floorLate = LatenessOf(floorStamps, floorDue);
        if (smallLate.ms.size() != smallDue.size() || bigLate.ms.size() != bigDue.size() ||
            floorLate.ms.size() != floorDue.size()) {
            std::fprintf(stderr, "started: small %zu of %zu, big %zu of %zu, floor %zu of %zu\n", smallLate.ms.size(),
                         smallDue.size(), bigLate.ms.size(), bigDue.size(), floorLate.ms.size(), floorDue.size());
            state.SkipWithError("a start did not happen");
            bench::OverBudget() = true;
            return;
        }
        state.counters["floor_median_ms"] = floorLate.median();
        state.counters["floor_p99_ms"] = floorLate.p99();
        state.counters["t10_median_ms"] = smallLate.median();
        state.counters["t10_p99_ms"] = smallLate.p99();
        state.counters["t100000_median_ms"] = bigLate.median();
        state.counters["t100000_p99_ms"] = bigLate.p99();
        state.counters["t10_min_ms"] = smallLate.ms.front();
        state.counters["t100000_min_ms"] = bigLate.ms.front();
        state.counters["t10_max_ms"] = smallLate.ms.back();
        state.counters["t100000_max_ms"] = bigLate.ms.back();
        const double ratios[] = {smallLate.median() / floorLate.median(), smallLate.p99() / floorLate.p99(),
                                 bigLate.median() / floorLate.median(), bigLate.p99() / floorLate.p99()};
        state.counters["t10_median_ratio"] = ratios[0];
        state.counters["t10_p99_ratio"] = ratios[1];
        state.counters["t100000_median_ratio"] = ratios[2];
        state.counters["t100000_p99_ratio"] = ratios[3];
        for (const double ratio : ratios)
            if (ratio > kBudget) bench::OverBudget() = true;
    }
}
BENCHMARK(BM_LatenessAt10And100000Tasks)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) {
    return plandrel::bench::RunWithBudgets(argc, argv, "lateness");
}
