// A start with a log.xml of another program: a million entries against ten, on the real
// zorbex, the two sides alternating in one run. Per start: when the control socket first
// answers, how late a start-time task due two seconds after the start runs, and the
// service's peak resident memory once the log is checked and the task logged.
//
// Budgets: peak memory with a million entries at most 1.2x that with ten; the socket
// answers within 100 ms of the start; the task runs within 100 ms of its second (the
// ten-entry side shows the floor). Exits 1 over a budget.
//
//   PLANDREL_FOREIGN_ENTRIES (default 1000000), PLANDREL_FOREIGN_ROUNDS (default 3)

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/control/control_client.h"
#include "tests/common/foreign_log.h"
#include "tests/common/service_run.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::ServiceInstall;
using testing::ServiceRun;

constexpr double kMemoryBudget = 1.2;
constexpr double kAnswerBudgetMs = 100;
constexpr double kLateBudgetMs = 100;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::max(1, std::atoi(text)) : fallback;
}

struct Start {
    double answerMs = -1;  // from the spawn to the first closing reply of a "list"
    double lateMs = -1;    // the task's start after its second
    double peakMb = -1;    // VmHWM of the service once the task's entry is in log.xml
    double checkS = -1;    // from the spawn until the start entry is in log.xml: the check is done
    double cpuS = -1;      // the service's CPU time by then and the task's entry
};

// User and system time of the process.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto afterName = text.rfind(')');
    if (afterName == std::string::npos) return -1;
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; ++i)
        if (i == 14 || i == 15) ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double PeakMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// The last bytes of the file (the whole log is too big to read for every look).
std::string Tail(const std::filesystem::path& file, std::size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
    in.seekg(static_cast<std::streamoff>(size - std::min(size, bytes)));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double StampOf(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string name;
    double at = -1;
    in >> name >> at;
    return at;
}

Start Measure(const std::filesystem::path& foreignLog) {
    ServiceInstall install;
    std::filesystem::copy_file(foreignLog, install / "log.xml");
    const auto stamps = install / "stamps";
    // Due at the turn of the second two seconds from now (and at least 1.5 s away).
    const std::time_t due = std::time(nullptr) + 2;
    std::tm local{};
    localtime_r(&due, &local);
    install.write("config.xml",
                  testing::Config(testing::StartTimeTask("Pünktlich", STAMP_NOW, "p " + stamps.string(), local)));

    Start start;
    const auto spawnedAt = std::chrono::steady_clock::now();
    ServiceRun run(install.path());
    const auto sinceSpawnMs = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawnedAt).count();
    };
    while (sinceSpawnMs() < 10000) {
        const ControlAnswer answer = AskService(install / "zorbex.sock", {"list", ""}, 1000ms);
        if (answer.reply && answer.reply->ok) {
            start.answerMs = sinceSpawnMs();
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    while (sinceSpawnMs() < 60000) {
        if (Tail(install / "log.xml", 4096).find("Dienst gestartet]</msg>") != std::string::npos) {
            start.checkS = sinceSpawnMs() / 1000.0;
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    testing::WaitFor(
        [&] { return Tail(install / "log.xml", 4096).find("Pünktlich</source><msg>Ausgeführt") != std::string::npos; },
        60s);
    start.cpuS = CpuSeconds(run.pid());
    if (const double at = StampOf(stamps); at > 0) start.lateMs = (at - static_cast<double>(due)) * 1000.0;
    start.peakMb = PeakMb(run.pid());
    ::kill(run.pid(), SIGTERM);
    run.wait(30s);
    return start;
}

struct Spread {
    double min, median, max;
};
Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

}  // namespace
}  // namespace plandrel

int main() {
    using namespace plandrel;
    const int entries = EnvInt("PLANDREL_FOREIGN_ENTRIES", 1000000);
    const int rounds = EnvInt("PLANDREL_FOREIGN_ROUNDS", 3);
    testing::TempDir scratch;
    const auto big = scratch / "big.xml";
    const auto small = scratch / "small.xml";
    testing::WriteForeignLog(big, entries);
    testing::WriteForeignLog(small, 10);
    std::printf("foreign log.xml: %d entries (%.0f MB) against 10, %d rounds, sides alternating\n", entries,
                static_cast<double>(std::filesystem::file_size(big)) / 1e6, rounds);

    std::vector<Start> bigRuns, smallRuns;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which side goes first, so a drift of the machine hits both.
        if (round % 2 == 0) {
            smallRuns.push_back(Measure(small));
            bigRuns.push_back(Measure(big));
        } else {
            bigRuns.push_back(Measure(big));
            smallRuns.push_back(Measure(small));
        }
        std::printf("  round %d (big / 10): socket %.1f / %.1f ms, late %.1f / %.1f ms, peak %.1f / %.1f MB, "
                    "start entry after %.2f / %.2f s\n",
                    round + 1, bigRuns.back().answerMs, smallRuns.back().answerMs, bigRuns.back().lateMs,
                    smallRuns.back().lateMs, bigRuns.back().peakMb, smallRuns.back().peakMb, bigRuns.back().checkS,
                    smallRuns.back().checkS);
    }

    bool within = true;
    auto report = [&](const char* what, auto field, double budget, bool ratio) {
        std::vector<double> bigValues, smallValues, ratios;
        bool missing = false;
        for (std::size_t i = 0; i < bigRuns.size(); ++i) {
            const double b = bigRuns[i].*field, s = smallRuns[i].*field;
            missing = missing || b < 0 || s < 0;
            bigValues.push_back(b);
            smallValues.push_back(s);
            ratios.push_back(s > 0 ? b / s : 0);
        }
        const Spread bigSpread = SpreadOf(bigValues), smallSpread = SpreadOf(smallValues);
        const double worst = ratio ? SpreadOf(ratios).max : bigSpread.max;
        const bool over = missing || worst > budget;
        within = within && !over;
        std::printf("%-28s big min %.1f median %.1f max %.1f | 10 entries min %.1f median %.1f max %.1f | ", what,
                    bigSpread.min, bigSpread.median, bigSpread.max, smallSpread.min, smallSpread.median,
                    smallSpread.max);
        if (ratio) {
            const Spread r = SpreadOf(ratios);
            std::printf("ratio min %.2f median %.2f max %.2f budget %.1fx", r.min, r.median, r.max, budget);
        } else {
            std::printf("budget %.0f", budget);
        }
        std::printf("%s\n", over ? (missing ? " MISSING" : " OVER") : "");
    };
    report("peak resident (MB)", &Start::peakMb, kMemoryBudget, true);
    report("socket answers after (ms)", &Start::answerMs, kAnswerBudgetMs, false);
    report("task late by (ms)", &Start::lateMs, kLateBudgetMs, false);
    const auto medianOf = [](const std::vector<Start>& runs, double Start::*field) {
        std::vector<double> values;
        for (const auto& run : runs) values.push_back(run.*field);
        return SpreadOf(values).median;
    };
    std::printf("%-28s big median %.2f s, CPU %.2f s | 10 entries median %.2f s, CPU %.2f s\n",
                "start entry written after", medianOf(bigRuns, &Start::checkS), medianOf(bigRuns, &Start::cpuS),
                medianOf(smallRuns, &Start::checkS), medianOf(smallRuns, &Start::cpuS));
    return within ? 0 : 1;
}
