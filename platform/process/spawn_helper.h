#pragma once
// The service's side of its spawn helper (spawn_server.h): forks it, hands it starts and
// hears the replies on the event loop, in the order of the starts. Requests wait here
// while the socket is full and go out as it takes them, so the service's thread never
// waits for the helper.

#include <QObject>

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/process/program_spawn.h"

class QSocketNotifier;

namespace plandrel {

// The forked helper before the service has its event loop.
struct HelperProcess {
    int socket = -1;  // none: the fork failed
    pid_t pid = -1;
};

// Forks the helper, named `name` in the process list. Call it while the process has one
// thread, before anything opens many descriptors.
HelperProcess ForkSpawnHelper(const std::string& name);

class SpawnHelper final : public QObject {
public:
    // A reply, in the order of the requests.
    using Replied = std::function<void(const SpawnedChild& child)>;
    // The helper is gone; `unanswered` requests had been handed to it and have no reply
    // (they may have started), the rest of those waiting never reached it.
    using Ended = std::function<void(std::size_t unanswered)>;

    // Takes over a forked helper (its socket must be valid).
    SpawnHelper(HelperProcess process, Replied replied, Ended ended);
    ~SpawnHelper() override;  // the helper ends with its socket, and is reaped here
    SpawnHelper(const SpawnHelper&) = delete;
    SpawnHelper& operator=(const SpawnHelper&) = delete;

    bool alive() const { return socket_ >= 0; }
    pid_t pid() const { return pid_; }
    void send(const SpawnPlan& plan);
    // Waits until every request handed to the helper has its reply, at most `limit`.
    void settle(std::chrono::milliseconds limit);

private:
    void flush();
    // Takes every reply there is; false: the helper is gone.
    bool readReplies();
    void end();

    int socket_;
    pid_t pid_;
    Replied replied_;
    Ended ended_;
    std::string outbox_;                 // frames not yet taken by the socket
    std::size_t outboxBase_ = 0;         // bytes ever taken from the outbox
    std::deque<std::size_t> frameEnds_;  // where each frame not wholly taken ends, counted as outboxBase_
    std::size_t unanswered_ = 0;         // frames taken whole by the socket, without a reply
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
};

}  // namespace plandrel
