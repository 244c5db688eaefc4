/*
 * Sends one request over a Unix stream socket and gathers the answer line by line until a closing
 * reply comes. Received bytes pile up in one buffer; whole lines are taken out of it before the
 * next wait, and each wait gets what remains of a single deadline. Every early return hands back
 * what was gathered so far, so a missing reply is how the caller sees a time-out or a broken
 * connection.
 */
#include "platform/control/control_client.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/unique_fd.h"
#include "common/unix_socket_address.h"

namespace plandrel {

namespace {

// A deadline already past gives 0, so poll() still reports bytes that have arrived but does not
// wait.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // poll() takes an int: a caller that waits for a run's end may name a far deadline.
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, std::numeric_limits<int>::max()));
}

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a hung-up peer into an EPIPE error; without it SIGPIPE would by
        // default end the whole process.
        const ssize_t count = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

ControlAnswer AskService(const std::filesystem::path& socketPath, const ControlRequest& request,
                         std::chrono::milliseconds limit, bool rawTaskLines) {
    ControlAnswer answer;
    const std::optional<sockaddr_un> address = UnixSocketAddress(socketPath);
    if (!address) return answer;

    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return answer;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        answer.refused = errno == EACCES || errno == EPERM;
        return answer;
    }
    answer.reached = true;
    // A refusing service answers and hangs up before it reads: what it said is still there
    // to read when sending fails.
    SendAll(socket.get(), ToJsonLine(request) + "\n");

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string pending;
    char buffer[65536];
    for (;;) {
        std::size_t begin = 0;
        for (auto end = pending.find('\n'); end != std::string::npos; begin = end + 1, end = pending.find('\n', begin)) {
            const std::string_view text = std::string_view(pending).substr(begin, end - begin);
            if (rawTaskLines && IsTaskLine(text)) {
                answer.taskLines.append(text).push_back('\n');
                continue;
            }
            const auto line = ParseControlReplyLine(text);
            // A line that does not parse is skipped and does not end the answer.
            if (!line) continue;
            if (line->task) answer.tasks.push_back(std::move(*line->task));
            if (line->reply) {
                answer.reply = line->reply;
                return answer;
            }
        }
        // Keeps only the unfinished last line: with "a\nbc" begin is 2, and "bc" waits for its
        // line break.
        pending.erase(0, begin);
        pollfd wait{socket.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, MillisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return answer;
        const ssize_t count = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR) continue;
        // 0 means the service closed the connection; an unfinished line in pending is dropped.
        if (count <= 0) return answer;
        pending.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace plandrel
