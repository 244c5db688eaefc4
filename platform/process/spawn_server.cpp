#include "platform/process/spawn_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/process/program_spawn.h"
#include "platform/process/spawn_wire.h"

namespace plandrel {

namespace {

// The pid and errno, with the read end of the captured output when there is one.
bool SendReply(int socket, const SpawnedChild& child) {
    SpawnReply reply{child.pid, child.error};
    iovec data{&reply, sizeof reply};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (child.output >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &child.output, sizeof(int));
    }
    for (;;) {
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(sizeof reply)) return true;
        if (sent < 0 && errno == EINTR) continue;
        return false;
    }
}

// Handlers this process may have from before the fork go back to the default, so that
// the programs it starts get the defaults without a word, and every signal is blocked:
// only SIGKILL (the parent-death signal) ends the helper, or the end of its socket.
void QuietSignals() {
    DefaultHandledSignals();
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
}

}  // namespace

void ServeSpawnRequests(int socket) {
    QuietSignals();
    const ChildEnvironment environment;
    ProgramSpawn spawn(SpawnSite::Helper);
    std::string pending;
    static char chunk[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(socket, chunk, sizeof chunk);
        if (count == 0) ::_exit(0);
        if (count < 0) {
            if (errno == EINTR) continue;
            ::_exit(1);
        }
        pending.append(chunk, static_cast<std::size_t>(count));
        std::size_t used = 0;
        for (;;) {
            DecodedRequest request;
            const FrameState state = DecodeSpawnRequest(std::string_view(pending).substr(used), request);
            if (state == FrameState::Broken) ::_exit(1);
            if (state == FrameState::Incomplete) break;
            used += request.used;
            const SpawnedChild child = spawn.spawn(request.plan, environment);
            const bool replied = SendReply(socket, child);
            if (child.output >= 0) ::close(child.output);
            if (!replied) ::_exit(1);
        }
        pending.erase(0, used);
    }
}

}  // namespace plandrel
