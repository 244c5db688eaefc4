#pragma once
// What a running process costs, read from /proc, and the spawn of the processes measured.

#include <sys/types.h>

#include <string>
#include <vector>

namespace plandrel::bench {

struct ProcessCost {
    double cpuSeconds = 0;
    double rssMb = 0;
    long long wakeUps = 0;  // voluntary context switches of all threads
};

// `pid` with its spawn helper, if it has one.
ProcessCost CostOf(pid_t pid);

// `program` with `arguments`, its standard error into `stderrFile`.
pid_t Spawn(const std::string& program, const std::string& stderrFile, const std::vector<std::string>& arguments = {});

}  // namespace plandrel::bench
