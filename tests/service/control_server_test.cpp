/*
 * Drives a ControlServer over a real Unix socket in a temporary folder and checks both the answers
 * and when connections are closed. The server works in the Qt event loop of the test's own thread,
 * so a client gets nothing unless that loop is being turned. A blocking client therefore talks
 * from a second thread while Serve turns the loop; where several callers must be open at once,
 * they are non-blocking objects on the test's thread, polled by ServeUntil between turns. The
 * handlers given to the server stand in for the task list and the runs.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/control/control_server.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;

// A client as awkward as a real one may be: its request in pieces, its reading slow.
struct Client {
    // Sent in order with 20 ms after each, so that the server is likely to read a split request in
    // more than one go.
    std::vector<std::string> pieces;
    // Slept after each read of up to 16384 bytes, so a long answer fills the socket buffers and
    // the server has to wait for room.
    std::chrono::milliseconds pauseBetweenReads{0};
    // Closes right after connecting: `pieces` are not sent and nothing is read.
    bool hangUpAtOnce = false;
};

// Collects what the server sends until the server closes the connection, which recv reports as 0.
// It blocks, so it must not run on the thread that turns the event loop: the server could then
// never answer it.
std::string Talk(const std::filesystem::path& socketPath, const Client& client) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "no connection";
    }
    std::string received;
    if (!client.hangUpAtOnce) {
        for (const auto& piece : client.pieces) {
            ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(20ms);
        }
        // Shorter than the 30 s in Serve, so a client that keeps receiving gives up while the loop
        // is still being turned.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        char buffer[16384];
        for (ssize_t count; std::chrono::steady_clock::now() < deadline && (count = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(count));
            std::this_thread::sleep_for(client.pauseBetweenReads);
        }
    }
    ::close(fd);
    return received;
}

// Runs `client` on a thread of its own while the event loop serves it.
std::string Serve(const std::filesystem::path& socketPath, const Client& client) {
    // Set after `received` is filled and used only to end the loop. The text itself is read after
    // join, so it needs no lock.
    std::atomic<bool> done{false};
    std::string received;
    std::thread talking([&] {
        received = Talk(socketPath, client);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    talking.join();
    return received;
}

// Counts the newlines, so a last line without one is not counted.
std::size_t CountLines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// All cases go to one server, one after the other, so each also shows that the client before it
// left the server working. That is why the list is asked again after the caller that hung up.
TEST(ControlServer, AnswersWholeListsToSlowReadersAndRefusesWhatIsNoRequest) {
    testing::TempDir dir;
    // Far more than the socket buffers hold: the answer goes out as the reader takes it.
    std::vector<TaskStatus> tasks(30000, TaskStatus{"Aufgabe", "Standard Task", "alle 01:00:00", {}, {}, {}, {}});
    // Filled by the run handler before it decides, so a name it refuses is recorded as well.
    std::vector<std::string> ran;
    ControlServer server({[&] { return tasks; }, [&](const ControlRequest& request, ControlResponder respond) {
                              ran.push_back(request.name);
                              if (request.name != "Nacht") return respond(ControlReply::Refused(kErrorUnknownTask));
                              ControlReply started;
                              started.ok = true;
                              started.outcome = "started";
                              respond(started);
                          }});
    std::string error;
    ASSERT_TRUE(server.Listen(dir / "zorbex.sock", error)) << error;

    struct Case {
        const char* what;
        Client client;
        // For a list this is one line for each task plus the closing line with the count: 30000 +
        // 1 = 30001.
        std::size_t lines;
        // Without its newline, which the comparison below adds.
        std::string lastLine;
    };
    // The first request is split inside the word "command"; the second has blanks before it and
    // ends in CR LF, and both must still be understood. The 70000 braces come with no newline at
    // all, yet the client must get its refusal although it keeps its sending side open.
    const Case cases[] = {
        {"a list, asked in pieces and read slowly", {{"{\"comm", "and\":\"list\"}\n"}, 2ms}, 30001, "{\"count\":30000,\"ok\":true}"},
        {"a run", {{"  {\"command\":\"run\",\"name\":\"Nacht\"}\r\n"}}, 1, "{\"ok\":true,\"outcome\":\"started\"}"},
        {"a run of no task", {{"{\"command\":\"run\",\"name\":\"Tag\"}\n"}}, 1, "{\"error\":\"unknown_task\",\"ok\":false}"},
        {"no JSON", {{"list\n"}}, 1, "{\"error\":\"bad_request\",\"ok\":false}"},
        {"a line without end", {{std::string(70000, '{')}}, 1, "{\"error\":\"bad_request\",\"ok\":false}"},
        {"a caller that hangs up at once", {{}, 0ms, true}, 0, ""},
        {"the list once more", {{"{\"command\":\"list\"}\n"}}, 30001, "{\"count\":30000,\"ok\":true}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string received = Serve(dir / "zorbex.sock", c.client);
        EXPECT_EQ(CountLines(received), c.lines);
        // No answer means no last line to cut out.
        if (c.lines == 0) continue;
        // The search starts before the final newline, or it would find that one. With "a\nb\n" (4
        // characters) it starts at index 2, finds the newline at 1 and leaves "b\n". An answer of
        // one line has no earlier newline, so it is taken from 0.
        const auto start = received.rfind('\n', received.size() - 2);
        EXPECT_EQ(received.substr(start == std::string::npos ? 0 : start + 1), c.lastLine + "\n");
    }
    // Just the two well-formed run requests reach the handler; lists and bad requests do not.
    EXPECT_EQ(ran, (std::vector<std::string>{"Nacht", "Tag"}));
    server.Close();
    EXPECT_FALSE(std::filesystem::exists(dir / "zorbex.sock"));
}

// A caller on the test's own thread: connects at once (the socket queues it until the
// server accepts), and reads without blocking what the server sent and whether it closed.
class Caller {
public:
    // Non-blocking, so that recv returns at once when nothing has come and the same thread can go
    // on turning the loop.
    explicit Caller(const std::filesystem::path& socketPath) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Caller() { ::close(fd_); }
    // The object owns the descriptor; a copy would close it a second time.
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }
    // MSG_NOSIGNAL turns a write to a connection the server has closed into an error instead of a
    // SIGPIPE that would end the test program.
    void ask(const std::string& line) { ::send(fd_, line.data(), line.size(), MSG_NOSIGNAL); }
    // True once the server has closed the connection; `received()` is what came before.
    bool ended() {
        char buffer[4096];
        // Reads until nothing more is there, so one call takes all that has arrived. A negative
        // count, such as for no data yet, changes nothing and leaves the decision to a later call;
        // once the end was seen it stays seen.
        for (;;) {
            const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
            if (count > 0) {
                received_.append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count == 0) ended_ = true;
            return ended_;
        }
    }
    // Grows only inside ended(), so call that first.
    const std::string& received() const { return received_; }

private:
    int fd_;
    bool connected_ = false;
    bool ended_ = false;
    std::string received_;
};

// Runs the event loop until `condition` holds; false when it does not within `limit`.
bool ServeUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is looked at before the time, so one that already holds needs no turn of the
    // loop, and one that comes true in the last turn still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

constexpr const char* kList = "{\"command\":\"list\"}\n";
// With no tasks the whole answer is this one line, and it carries no count.
constexpr const char* kEmptyListAnswer = "{\"ok\":true}\n";

ControlHandlers NoTasks() {
    return {[] { return std::vector<TaskStatus>{}; },
            [](const ControlRequest&, ControlResponder respond) { respond(ControlReply::Refused(kErrorUnknownTask)); }};
}

TEST(ControlServer, SilentCallersGetFewPlaces) {
    testing::TempDir dir;
    const auto path = dir / "zorbex.sock";
    // Three places for callers that have not asked yet. Both times are an hour, so no connection
    // is closed here for its age and the number of places alone decides.
    ControlServer server(NoTasks(), ControlLimits{3, std::chrono::hours(1), std::chrono::hours(1)});
    std::string error;
    ASSERT_TRUE(server.Listen(path, error)) << error;

    Caller first(path), second(path), third(path), fourth(path);
    ASSERT_TRUE(first.connected() && second.connected() && third.connected() && fourth.connected());
    EXPECT_TRUE(ServeUntil([&] { return fourth.ended(); })) << "no place left for a fourth silent caller";
    EXPECT_EQ(fourth.received(), "");
    // Its request is already waiting in the socket, but with three silent callers in place it is
    // closed unread.
    Caller refused(path);
    refused.ask(kList);
    EXPECT_TRUE(ServeUntil([&] { return refused.ended(); }));
    EXPECT_EQ(refused.received(), "") << "not even one that asks at once";

    // A caller that has asked is answered, and its place goes to the next one.
    first.ask(kList);
    EXPECT_TRUE(ServeUntil([&] { return first.ended(); }));
    EXPECT_EQ(first.received(), kEmptyListAnswer);
    Caller next(path);
    next.ask(kList);
    EXPECT_TRUE(ServeUntil([&] { return next.ended(); }));
    EXPECT_EQ(next.received(), kEmptyListAnswer);
    EXPECT_FALSE(second.ended() || third.ended()) << "the silent ones keep their places until their time is over";
}

TEST(ControlServer, ACallerTakesThePlaceOfOneSilentForLong) {
    testing::TempDir dir;
    const auto path = dir / "zorbex.sock";
    // Two places, and 0 ms of silence is enough to have to make room, so the next caller pushes
    // one out instead of being refused.
    ControlServer server(NoTasks(), ControlLimits{2, std::chrono::hours(1), 0ms});
    std::string error;
    ASSERT_TRUE(server.Listen(path, error)) << error;
    // Connected in this order, which decides who is the oldest.
    Caller oldest(path), younger(path);
    Caller asking(path);
    asking.ask(kList);
    EXPECT_TRUE(ServeUntil([&] { return asking.ended(); }));
    EXPECT_EQ(asking.received(), kEmptyListAnswer);
    EXPECT_TRUE(oldest.ended()) << "the one that waited longest made room";
    EXPECT_FALSE(younger.ended());
}

// A caller waiting for its run's end has asked: it takes no place of the silent ones, the
// request deadline does not close it, and its late answer reaches it, also when it closed
// its sending side after asking. An answer for a caller that hung up meanwhile goes nowhere.
TEST(ControlServer, ARunCallerWaitsForItsAnswerOutsideTheSilentOnesPlaces) {
    testing::TempDir dir;
    const auto path = dir / "zorbex.sock";
    // Keeps the responders beyond the handler's call, so the test can answer when it likes.
    // Declared before the server because the handler refers to it.
    std::vector<ControlResponder> held;
    ControlServer server({[] { return std::vector<TaskStatus>{}; },
                          [&held](const ControlRequest& request, ControlResponder respond) {
                              if (request.wait) held.push_back(std::move(respond));
                          }},
                         ControlLimits{1, 300ms, std::chrono::hours(1)});
    std::string error;
    ASSERT_TRUE(server.Listen(path, error)) << error;
    Caller waiting(path), leaving(path);
    waiting.ask("{\"command\":\"run\",\"name\":\"Lang\",\"wait\":true}\n");
    ::shutdown(waiting.fd(), SHUT_WR);
    // Waiting here before the second request fixes the order: held[0] answers `waiting`, held[1]
    // answers `leaving`.
    ASSERT_TRUE(ServeUntil([&] { return held.size() == 1; }));
    leaving.ask("{\"command\":\"run\",\"name\":\"Lang\",\"wait\":true}\n");
    ASSERT_TRUE(ServeUntil([&] { return held.size() == 2; }));
    // Finds the single place free, since the other two have asked, and then loses it after 300 ms.
    // `waiting` asked earlier, so the same time is over for it too.
    Caller silent(path);
    EXPECT_TRUE(ServeUntil([&] { return silent.ended(); })) << "the silent one's time ran out";
    EXPECT_FALSE(waiting.ended()) << "the waiting caller is still being answered";
    ::shutdown(leaving.fd(), SHUT_RDWR);
    // Gives the server a turn to notice the hang-up before the answer for that caller comes.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    held[1](ControlReply::Refused(kErrorServiceStopped));
    ControlReply done;
    done.ok = false;
    done.outcome = "failed";
    done.exitStatus = 3;
    done.text = "Der Task wurde mit dem Status 3 beendet.";
    held[0](done);
    held[0](ControlReply::Refused(kErrorServiceStopped));  // a second answer is not sent
    EXPECT_TRUE(ServeUntil([&] { return waiting.ended(); }));
    EXPECT_EQ(waiting.received(),
              "{\"exit_status\":3,\"ok\":false,\"outcome\":\"failed\",\"text\":\"Der Task wurde mit dem Status 3 beendet.\"}\n");
}

TEST(ControlServer, ARequestLineMustArriveInTime) {
    testing::TempDir dir;
    const auto path = dir / "zorbex.sock";
    // 32 places are more than enough, so a connection closed here was closed by the 300 ms.
    ControlServer server(NoTasks(), ControlLimits{32, 300ms, std::chrono::hours(1)});
    std::string error;
    ASSERT_TRUE(server.Listen(path, error)) << error;
    // Taken before the callers connect, so the time measured cannot come out shorter than the one
    // the server gave them.
    const auto start = std::chrono::steady_clock::now();
    Caller silent(path), halfALine(path);
    halfALine.ask("{\"command\":");
    EXPECT_TRUE(ServeUntil([&] { return silent.ended() && halfALine.ended(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    // Both are closed without an answer; the begun line counts as no request.
    EXPECT_EQ(silent.received() + halfALine.received(), "");
    Caller prompt(path);
    prompt.ask(kList);
    EXPECT_TRUE(ServeUntil([&] { return prompt.ended(); }));
    EXPECT_EQ(prompt.received(), kEmptyListAnswer);
}

// Another service may have put its own socket at the path since: that one stays.
TEST(ControlServer, RemovesOnlyItsOwnSocketAtClose) {
    testing::TempDir dir;
    const auto path = dir / "zorbex.sock";
    std::string error;
    {
        ControlServer replaced(NoTasks());
        ASSERT_TRUE(replaced.Listen(path, error)) << error;
        ControlServer current(NoTasks());
        // Listening at a path where another server's socket lies succeeds and takes the path over.
        ASSERT_TRUE(current.Listen(path, error)) << error;
        replaced.Close();
        EXPECT_TRUE(std::filesystem::exists(path));
        Caller stillServed(path);
        stillServed.ask(kList);
        EXPECT_TRUE(ServeUntil([&] { return stillServed.ended(); }));
        EXPECT_EQ(stillServed.received(), kEmptyListAnswer);
    }
    // `current` was not closed by hand: its destructor at the end of the block has removed the
    // socket.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace plandrel
