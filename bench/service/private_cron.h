#pragma once
// Debian's cron as the yardstick of an idle scheduler, run so that it can never touch the
// machine's own crontabs: in a mount namespace of its own, with the benchmark's folders
// bind-mounted over /etc/cron.d, /etc/crontab and /var/spool/cron/crontabs before cron
// starts (a mount that fails keeps cron from starting at all).
#include <sys/types.h>

#include <filesystem>

namespace plandrel::bench {

class PrivateCron {
public:
    // `entries` lines in the system crontab, each due once a day at `hour`.
    PrivateCron(const std::filesystem::path& folder, int entries, int hour);
    ~PrivateCron();  // stops it
    PrivateCron(const PrivateCron&) = delete;
    PrivateCron& operator=(const PrivateCron&) = delete;

    // The cron daemon's pid, or -1 when it could not be started (no cron, no right to
    // make a mount namespace).
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

}  // namespace plandrel::bench
