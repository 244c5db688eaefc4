#pragma once
// A zorbex of this program directory that runs without systemd (by hand, from a script, in
// a container). systemd knows nothing of it, so the panel follows it itself: its end shows
// as soon as the kernel drops its lock, and stop and reload go to it through its control
// socket, which serves only root and the service's own account.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <QObject>

class QTimer;

namespace plandrel {

class ServiceControlLink;
class ServiceLockWatch;
struct ControlAnswer;

class OutsideService : public QObject {
    Q_OBJECT
public:
    // A reload reads the whole task list before it answers.
    static constexpr std::chrono::milliseconds kOrderLimit{30000};
    // After a writer's close the lock may still stand for a moment: looks this far apart,
    // this many, before the close counts as someone else's.
    static constexpr std::chrono::milliseconds kSettleStep{50};
    static constexpr int kSettleLooks = 20;
    // Where the lock cannot be watched, the lock and socket are looked at this often.
    static constexpr std::chrono::milliseconds kFallbackLook{1000};

    explicit OutsideService(std::filesystem::path programDir, QObject* parent = nullptr);

    // A zorbex of this directory runs (socket or lock, see service_outside_systemd.h).
    bool runs() const;
    // From now on ended() tells when it is gone; a second call while following changes nothing.
    void follow();
    bool following() const { return following_; }
    // Whether this user may give it orders: root, or the owner of its socket.
    enum class Control { Allowed, NotPermitted, NoSocket };
    Control control() const;
    // Sends "stop" or "reload"; `done` runs on this thread once it answered (or did not).
    void order(const std::string& command, std::function<void(const ControlAnswer&)> done);

signals:
    void ended();

private:
    void lookAgain();
    void stopFollowing();

    std::filesystem::path programDir_;
    ServiceControlLink* link_;
    ServiceLockWatch* watch_ = nullptr;
    QTimer* look_;
    bool following_ = false;
    int looksLeft_ = 0;
};

}  // namespace plandrel
