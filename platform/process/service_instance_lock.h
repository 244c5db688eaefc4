#pragma once
// One service per settings folder. A running zorbex holds a lock on zorbex.lock in its
// runtime folder for as long as it runs, and the file names its pid. The lock is an open
// file description lock (F_OFD_SETLK): the kernel drops it when the process ends, however
// it ends, so a file left behind by a killed service blocks nothing. Others ask whether it
// is held (F_OFD_GETLK) without taking it, so asking never makes a service that starts at
// that moment believe another one runs. The file is never removed: removing it while a
// second service opens it would give the two services a file each.

#include <filesystem>
#include <string>

namespace plandrel {

inline constexpr const char* kServiceLockFileName = "zorbex.lock";

class ServiceInstanceLock {
public:
    enum class Outcome { Taken, HeldByAnother, Failed };

    // Takes the lock on `file` (created with mode 0644 when missing; a symbolic link or
    // anything but a regular file is refused) and writes this process's pid into it. The
    // lock lasts as long as this object.
    explicit ServiceInstanceLock(const std::filesystem::path& file);
    ~ServiceInstanceLock();
    ServiceInstanceLock(const ServiceInstanceLock&) = delete;
    ServiceInstanceLock& operator=(const ServiceInstanceLock&) = delete;

    Outcome outcome() const { return outcome_; }
    // HeldByAnother: the pid the file names (0 when it names none).
    long holder() const { return holder_; }
    // Failed: why, as the system says it.
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    Outcome outcome_ = Outcome::Failed;
    long holder_ = 0;
    std::string error_;
};

// True while some process holds the lock on `file`; false when there is no such file.
bool ServiceLockHeld(const std::filesystem::path& file);

}  // namespace plandrel
