#include "platform/process/service_lock_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace plandrel {

ServiceLockWatch::ServiceLockWatch(const std::filesystem::path& lockFile, QObject* parent) : QObject(parent) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // Only a writer's close: the configuration program's own looks at the lock open the
    // file read-only, so they never wake this watch.
    if (::inotify_add_watch(fd_, lockFile.c_str(), IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW) < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ServiceLockWatch::drain);
}

ServiceLockWatch::~ServiceLockWatch() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

void ServiceLockWatch::drain() {
    alignas(inotify_event) char buffer[4096];
    bool seen = false;
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        seen = true;
    }
    if (seen) emit lockFileClosed();
}

}  // namespace plandrel
