// Budgets of task control and output capture, against the real zorbex from a copy of
// build/bin: "zorbex --list" with 10,000 tasks, a "run" request to the program's exec beside
// a bare spawn of the same program, and
// a task writing 100 MB to stdout against the same writer into a pipe drained by cat.
// Exits 1 over a budget.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "bench/budget_main.h"
#include "bench/order_statistics.h"
#include "common/control_protocol.h"
#include "platform/control/control_client.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using bench::Median;

using namespace std::chrono_literals;
using testing::ReadFile;
using testing::ServiceInstall;
using testing::ServiceRun;
using testing::WaitFor;

// The texts go into the markup unescaped, so name, exe and param must hold no & or <.
std::string TaskXml(const std::string& name, const std::string& exe, const std::string& param, int flag, int hours,
                    int seconds) {
    std::ostringstream out;
    out << "<task><name>" << name << "</name><exe>" << exe << "</exe><param>" << param
        << "</param><visible>0</visible><type>0</type><flag>" << flag << "</flag><interval><sec>" << seconds
        << "</sec><min>0</min><hour>" << hours << "</hour></interval>"
        << "<start><sec>0</sec><min>0</min><hour>3</hour></start><stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop>"
        << "<day>1,1,1,1,1,0,0</day></task>";
    return out.str();
}

// The argument is finished markup: one TaskXml result or many joined end to end.
std::string Config(const std::string& tasks) {
    return "<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
           "</servers><recievers/></smtp><task_list>" + tasks + "</task_list></settings>";
}

// Waits for the started service's control socket.
bool Listening(const ServiceInstall& install, benchmark::State& state) {
    // Polls for the socket file for up to 30 seconds. On false the error is already recorded in
    // state, and the caller has only to return before its measuring loop.
    if (WaitFor([&] { return std::filesystem::exists(install / "zorbex.sock"); }, 30s)) return true;
    state.SkipWithError("the service's control socket did not appear");
    return false;
}

// Counts newline characters, so a last line still being written does not count yet. A file that
// cannot be opened counts as 0, which lets callers poll before it exists.
long CountLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    return static_cast<long>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

// Both fields stay -1 when the status file cannot be read or lacks the line.
struct Resident {
    long totalKb = -1;
    // Memory of the service's own: code pages that a first run maps in are in the total,
    // shared with every other process of the same program and given back under pressure.
    long anonymousKb = -1;
};

// The numbers 6 and 8 are the lengths of the labels. std::stol skips the blanks after the label
// and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
Resident ResidentOf(pid_t pid) {
    Resident resident;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) resident.totalKb = std::stol(line.substr(6));
        if (line.rfind("RssAnon:", 0) == 0) resident.anonymousKb = std::stol(line.substr(8));
    }
    return resident;
}

void BM_ListTenThousandTasks(benchmark::State& state) {
    ServiceInstall install;
    std::string tasks;
    const int flags[] = {1, 2, 3, 10};
    // i % 4 deals the four flag values out in turn, 2,500 tasks to each.
    for (int i = 0; i < 10000; ++i) tasks += TaskXml("task " + std::to_string(i), "/bin/true", "", flags[i % 4], 23, 0);
    install.write("config.xml", Config(tasks));
    ServiceRun run(install.path());
    if (!Listening(install, state)) return;
    // The shell truncates list.txt at each run, so after the loop it holds the last listing alone,
    // and tasks_listed is the line count of that one.
    const std::string command = (install / "zorbex").string() + " --list --json > " + (install / "list.txt").string();
    std::vector<double> times;
    for (auto _ : state) {
        // The time spans the whole command: starting the shell, starting the program, asking the
        // service and writing the file.
        const auto begin = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        if (status != 0) state.SkipWithError("--list failed");
    }
    state.counters["tasks_listed"] = static_cast<double>(CountLines(install / "list.txt"));
    state.counters["median_ms"] = Median(times);
    state.counters["budget_ms"] = 200;
    // A ratio above 1 is over budget: a median of 150 ms gives 0.75.
    state.counters["ratio_to_budget"] = Median(times) / 200;
    ::kill(run.pid(), SIGTERM);
    run.wait(20s);
}
BENCHMARK(BM_ListTenThousandTasks)->Iterations(11)->Unit(benchmark::kMillisecond);

long long RealtimeNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from each request to the exec its stamp file recorded, in order.
std::vector<double> Latencies(const std::vector<long long>& requested, const std::filesystem::path& stamps) {
    WaitFor([&] { return CountLines(stamps) >= static_cast<long>(requested.size()); }, 10s);
    std::vector<double> latencies;
    std::ifstream in(stamps);
    long long exec = 0;
    for (std::size_t i = 0; i < requested.size() && (in >> exec); ++i) latencies.push_back((exec - requested[i]) / 1e6);
    return latencies;
}

// A "run" request (answered once the program has started) to the program's exec, side by
// side with this process spawning the same program itself: the service's share is the
// ratio of the two.
void BM_RunRequestToExec(benchmark::State& state) {
    ServiceInstall install;
    const auto stamps = install / "stamps.txt";
    const auto bareStamps = install / "bare-stamps.txt";
    install.write("config.xml", Config(TaskXml("Jetzt", EXEC_STAMP, stamps.string(), 1, 23, 0)));
    ServiceRun run(install.path());
    if (!Listening(install, state)) return;
    std::vector<long long> requested, spawned;
    const auto viaService = [&] {
        requested.push_back(RealtimeNanoseconds());
        const auto answer = AskService(install / "zorbex.sock", {"run", "Jetzt"});
        if (!answer.reply || !answer.reply->ok) state.SkipWithError("run refused");
    };
    const auto bare = [&] {
        const std::string program = EXEC_STAMP, file = bareStamps.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
        spawned.push_back(RealtimeNanoseconds());
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) ::waitpid(pid, nullptr, 0);
    };
    for (auto _ : state) {
        // Taking turns at going first.
        if (requested.size() % 2 == 0) {
            viaService();
            bare();
        } else {
            bare();
            viaService();
        }
        std::this_thread::sleep_for(50ms);  // one run at a time
    }
    const double service = Median(Latencies(requested, stamps));
    const double spawn = Median(Latencies(spawned, bareStamps));
    state.counters["median_ms"] = service;
    state.counters["bare_spawn_ms"] = spawn;
    state.counters["ratio_to_bare_spawn"] = spawn > 0 ? service / spawn : 0;
    state.counters["ratio_to_budget"] = spawn > 0 ? service / spawn / 2 : 0;  // within 2x a bare spawn
    ::kill(run.pid(), SIGTERM);
    run.wait(20s);
}
BENCHMARK(BM_RunRequestToExec)->Iterations(51)->Unit(benchmark::kMillisecond);

// The writer times itself, so both runs measure the same thing: 100 MB of text lines.
constexpr const char* kWriter =
    "#!/bin/sh\nbegin=$(date +%s%N)\nyes 'eine Zeile Ausgabe, wie ein Sicherungsprogramm sie schreibt' | head -c 100000000\n"
    "end=$(date +%s%N)\necho $((end - begin)) > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n";

void BM_HundredMegabytesOfOutput(benchmark::State& state) {
    ServiceInstall install;
    const auto writer = install.write("writer.sh", kWriter);
    // Both the service and the shell execute the script directly, so it needs the execute bit.
    std::filesystem::permissions(writer, std::filesystem::perms(0755));
    const auto underService = install / "service.ns";
    install.write("config.xml", Config(TaskXml("Viel", writer.string(), underService.string(), 1, 23, 0)));
    ServiceRun run(install.path());
    if (!Listening(install, state)) return;
    std::vector<double> ratios;
    long growthKb = 0;
    long anonymousGrowthKb = 0;
    for (auto _ : state) {
        const auto viaCat = install / "cat.ns";
        const auto throughCat = [&] {
            std::filesystem::remove(viaCat);
            std::system((writer.string() + " " + viaCat.string() + " | cat > /dev/null").c_str());
        };
        const auto underTheService = [&] {
            // The result of the previous round must go first, or the wait below would end at once
            // and the old time would be read again.
            std::filesystem::remove(underService);
            const Resident before = ResidentOf(run.pid());
            Resident peak = before;
            AskService(install / "zorbex.sock", {"run", "Viel"});
            // The condition doubles as the sampler: each poll raises the peak before it looks for
            // the result. A rise that comes and goes between two polls is not seen.
            WaitFor([&] {
                const Resident now = ResidentOf(run.pid());
                peak.totalKb = std::max(peak.totalKb, now.totalKb);
                peak.anonymousKb = std::max(peak.anonymousKb, now.anonymousKb);
                // The script writes a .tmp file and renames it, so once this name exists the
                // number in it is complete.
                return std::filesystem::exists(underService);
            },
                    120s);
            growthKb = std::max(growthKb, peak.totalKb - before.totalKb);
            anonymousGrowthKb = std::max(anonymousGrowthKb, peak.anonymousKb - before.anonymousKb);
        };
        // Taking turns at going first, so that neither always meets the machine as the
        // other left it.
        if (ratios.size() % 2 == 0) {
            throughCat();
            underTheService();
        } else {
            underTheService();
            throughCat();
        }
        const double service = std::stod(ReadFile(underService));
        const double cat = std::stod(ReadFile(viaCat));
        ratios.push_back(service / cat);
    }
    state.counters["time_ratio_to_cat"] = Median(ratios);
    // A service run of 1.08 times the cat run gives 0.9 of the budget of 1.2.
    state.counters["time_ratio_to_budget"] = Median(ratios) / 1.2;
    state.counters["rss_growth_kb"] = static_cast<double>(growthKb);
    state.counters["anon_growth_kb"] = static_cast<double>(anonymousGrowthKb);
    // The budget is 1,024 kB of anonymous growth, the largest of all rounds; growth of the total
    // is reported but not judged.
    state.counters["rss_ratio_to_budget"] = anonymousGrowthKb / 1024.0;
    ::kill(run.pid(), SIGTERM);
    run.wait(20s);
}
BENCHMARK(BM_HundredMegabytesOfOutput)->Iterations(15)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace plandrel

int main(int argc, char** argv) { return plandrel::bench::RunWithBudgets(argc, argv, "control"); }
