#pragma once
// Tells when the zorbex holding a lock file (service_instance_lock.h) may have ended. The
// service keeps the file open for writing as long as it runs; the kernel closes it when the
// process ends, however it ends, and inotify reports that close at once. Nothing is polled:
// the watch costs no wake-up while the service runs.

#include <filesystem>

#include <QObject>

class QSocketNotifier;

namespace plandrel {

class ServiceLockWatch final : public QObject {
    Q_OBJECT
public:
    // Watches `lockFile` from now on; isValid() is false when it cannot be watched (no such
    // file, no inotify).
    explicit ServiceLockWatch(const std::filesystem::path& lockFile, QObject* parent = nullptr);
    ~ServiceLockWatch() override;

    bool isValid() const { return notifier_ != nullptr; }

signals:
    // A writer closed the file, or it went: ask the lock whether its holder still runs. The
    // report may come a moment before the kernel has dropped the lock.
    void lockFileClosed();

private:
    void drain();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace plandrel
