#pragma once
// When a stopping service lets a mail transfer go on. Once the stop is seen no message
// begins any more; a message whose server has already greeted may finish within the
// grace, one whose server never greeted is given up at once. Shared between the
// service's thread (the stop) and the mail thread (the transfer); every member is atomic.

#include <atomic>
#include <chrono>

namespace plandrel {

class MailStopGate {
public:
    using Clock = std::chrono::steady_clock;

    // `stopSignalled` (optional) tells of a stop request before the service's thread has
    // handled it; no message begins from then on either.
    explicit MailStopGate(bool (*stopSignalled)() = nullptr) : stopSignalled_(stopSignalled) {}

    void Stop(Clock::duration grace) {
        graceEndsNs_.store((Clock::now() + grace).time_since_epoch().count());
        stopping_.store(true);
    }
    bool Stopping() const { return stopping_.load() || (stopSignalled_ && stopSignalled_()); }

    // The mail thread, per message.
    void MessageBegins() { greeted_.store(false); }
    void Greeted() { greeted_.store(true); }

    // Asked by the transfer under way: give up now?
    bool Abandon() const {
        if (!Stopping()) return false;
        if (!greeted_.load()) return true;
        // Signalled but not yet handled: the grace has not begun to run.
        if (!stopping_.load()) return false;
        return Clock::now().time_since_epoch().count() >= graceEndsNs_.load();
    }

private:
    bool (*stopSignalled_)() = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> greeted_{false};
    std::atomic<Clock::rep> graceEndsNs_{0};
};

}  // namespace plandrel
