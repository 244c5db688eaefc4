#include "bench/service/process_cost.h"

#include <fcntl.h>
#include <spawn.h>

#include <filesystem>
#include <fstream>

extern char** environ;

namespace plandrel::bench {

namespace {

std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// CPU from the scheduler's nanosecond counts of every thread: an idle minute is a few
// clock ticks at most, too coarse for /proc/<pid>/stat to tell two processes apart.
void AddThreads(pid_t pid, ProcessCost& cost) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(thread.path() / "schedstat");
        long long onCpuNs = 0;
        if (schedstat >> onCpuNs) cost.cpuSeconds += static_cast<double>(onCpuNs) / 1e9;
        std::ifstream threadStatus(thread.path() / "status");
        for (std::string line; std::getline(threadStatus, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) cost.wakeUps += std::stoll(line.substr(24));
    }
}

// The spawn helper a zorbex forks at its start, "<name>-spawn".
std::vector<pid_t> HelpersOf(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string helperName = FirstLine(proc + "/comm") + "-spawn";
    std::vector<pid_t> helpers;
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator(proc + "/task", error)) {
        std::ifstream children(thread.path() / "children");
        for (pid_t child = 0; children >> child;)
            if (FirstLine("/proc/" + std::to_string(child) + "/comm") == helperName) helpers.push_back(child);
    }
    return helpers;
}

// What only this process holds: its pages shared with the service count there.
double PrivateMb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    double kb = 0;
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Private_Clean:", 0) == 0 || line.rfind("Private_Dirty:", 0) == 0)
            kb += std::stod(line.substr(line.find(':') + 1));
    return kb / 1024.0;
}

}  // namespace

// A zorbex's spawn helper is part of it: its CPU, its wake-ups and its own pages.
ProcessCost CostOf(pid_t pid) {
    ProcessCost cost;
    AddThreads(pid, cost);
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) cost.rssMb = std::stod(line.substr(6)) / 1024.0;
    for (const pid_t helper : HelpersOf(pid)) {
        AddThreads(helper, cost);
        cost.rssMb += PrivateMb(helper);
    }
    return cost;
}

pid_t Spawn(const std::string& program, const std::string& stderrFile, const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace plandrel::bench
