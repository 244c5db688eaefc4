/*
 * Forks a child that serves start requests over a socket pair, and runs the service's end of that
 * stream on the Qt event loop. A request is encoded into an outbox, goes out as far as the socket
 * takes it, and counts as unanswered once its last byte is gone; each reply lowers that count and
 * goes to one callback. When the stream ends or breaks, the socket is closed, the helper is killed
 * and reaped, and the other callback gets the count that is left.
 */
#include "platform/process/spawn_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <QSocketNotifier>

#include "platform/process/spawn_server.h"
#include "platform/process/spawn_wire.h"

namespace plandrel {

namespace {

constexpr int kHelperSocket = 3;

[[noreturn]] void BecomeHelper(int socket, pid_t parent, const std::string& name) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before the prctl call would send no death signal, so its pid, taken
    // before the fork, is compared here.
    if (::getppid() != parent) ::_exit(0);
    ::prctl(PR_SET_NAME, name.c_str());
    if (socket != kHelperSocket && ::dup2(socket, kHelperSocket) != kHelperSocket) ::_exit(1);
    // The standard streams stay, for visible programs; nothing else of the service does.
    ::close_range(kHelperSocket + 1, ~0U, 0);
    ServeSpawnRequests(kHelperSocket);
}

// One reply and the descriptor that came with it. 0: none there; -1: the stream ended or broke.
int ReceiveReply(int socket, SpawnedChild& child) {
    SpawnReply reply;
    iovec data{&reply, sizeof reply};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do received = ::recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    child = {};
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) std::memcpy(&child.output, CMSG_DATA(header), sizeof(int));
    if (received != static_cast<ssize_t>(sizeof reply)) {
        if (child.output >= 0) ::close(child.output);
        return -1;
    }
    child.pid = reply.pid;
    child.error = reply.error;
    return 1;
}

// Ends the helper at once, whatever it was doing, and reaps it.
void Reap(pid_t pid) {
    // For -1, kill would signal every process it may and waitpid would take any child; end()
    // leaves -1 behind for the destructor.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

HelperProcess ForkSpawnHelper(const std::string& name) {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
    // No handler of ours runs in the helper before it has put them back.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // BecomeHelper never returns. The service then drops its copy of ends[1]; while it held one,
    // the helper's death would bring no end of file.
    if (pid == 0) BecomeHelper(ends[1], parent, name);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return {};
    }
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    return {ends[0], pid};
}

SpawnHelper::SpawnHelper(HelperProcess process, Replied replied, Ended ended)
    : socket_(process.socket), pid_(process.pid), replied_(std::move(replied)), ended_(std::move(ended)) {
    reader_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, [this] {
        if (!readReplies()) end();
    });
    writer_ = new QSocketNotifier(socket_, QSocketNotifier::Write, this);
    // A socket with room stays writable, so this notifier would fire without pause; flush()
    // enables it only while bytes are waiting.
    writer_->setEnabled(false);
    connect(writer_, &QSocketNotifier::activated, this, &SpawnHelper::flush);
}

SpawnHelper::~SpawnHelper() {
    if (socket_ >= 0) ::close(socket_);
    Reap(pid_);
}

void SpawnHelper::send(const SpawnPlan& plan) {
    outbox_ += EncodeSpawnRequest(plan);
    // Ends are counted from the first byte ever sent, so erasing the front of the outbox leaves
    // them right. With outboxBase_ at 100 and an empty outbox, a 40-byte frame ends at 140: after
    // 30 bytes it is still pending, after 10 more it is unanswered.
    frameEnds_.push_back(outboxBase_ + outbox_.size());
    flush();
}

void SpawnHelper::flush() {
    while (socket_ >= 0 && !outbox_.empty()) {
        const ssize_t sent = ::send(socket_, outbox_.data(), outbox_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            end();
            return;
        }
        const auto taken = static_cast<std::size_t>(sent);
        outbox_.erase(0, taken);
        outboxBase_ += taken;
        while (!frameEnds_.empty() && frameEnds_.front() <= outboxBase_) {
            frameEnds_.pop_front();
            ++unanswered_;
        }
    }
    if (writer_) writer_->setEnabled(socket_ >= 0 && !outbox_.empty());
}

bool SpawnHelper::readReplies() {
    SpawnedChild child;
    for (;;) {
        const int got = ReceiveReply(socket_, child);
        if (got == 0) return true;
        if (got < 0 || unanswered_ == 0) {
            if (child.output >= 0) ::close(child.output);
            return false;
        }
        // Lowered before the callback, which may call send() and so reach end(): this reply must
        // not be reported as unanswered.
        --unanswered_;
        replied_(child);
        if (socket_ < 0) return true;  // ended meanwhile
    }
}

void SpawnHelper::settle(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Requests still in the outbox are not waited for. The time left is worked out anew each
    // round, so an interrupted poll does not stretch the limit.
    while (socket_ >= 0 && unanswered_ > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        pollfd readable{socket_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0 && !readReplies()) end();
    }
}

void SpawnHelper::end() {
    if (socket_ < 0) return;
    // Called from their own signals, too.
    reader_->setEnabled(false);
    writer_->setEnabled(false);
    // They live until the loop deletes them, so they are disabled before the descriptor closes and
    // its number can be reused.
    reader_->deleteLater();
    writer_->deleteLater();
    reader_ = writer_ = nullptr;
    ::close(socket_);
    socket_ = -1;
    // A frame sent in part is dropped uncounted: the helper starts nothing from an incomplete one.
    outbox_.clear();
    frameEnds_.clear();
    const std::size_t unanswered = unanswered_;
    unanswered_ = 0;
    Reap(pid_);
    pid_ = -1;
    if (ended_) ended_(unanswered);
}

}  // namespace plandrel
