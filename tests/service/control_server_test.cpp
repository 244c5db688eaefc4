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
    std::vector<std::string> pieces;
    std::chrono::milliseconds pauseBetweenReads{0};
    bool hangUpAtOnce = false;
};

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

std::size_t CountLines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(ControlServer, AnswersWholeListsToSlowReadersAndRefusesWhatIsNoRequest) {
    testing::TempDir dir;
    // Far more than the socket buffers hold: the answer goes out as the reader takes it.
    std::vector<TaskStatus> tasks(30000, TaskStatus{"Aufgabe", "Standard Task", "alle 01:00:00", {}, {}, {}, {}});
    std::vector<std::string> ran;
    ControlServer server({[&] { return tasks; }, [&](const std::string& name) {
                              ran.push_back(name);
                              return name == "Nacht";
                          }});
    std::string error;
    ASSERT_TRUE(server.Listen(dir / "zorbex.sock", error)) << error;

    struct Case {
        const char* what;
        Client client;
        std::size_t lines;
        std::string lastLine;
    };
    const Case cases[] = {
        {"a list, asked in pieces and read slowly", {{"{\"comm", "and\":\"list\"}\n"}, 2ms}, 30001, "{\"count\":30000,\"ok\":true}"},
        {"a run", {{"  {\"command\":\"run\",\"name\":\"Nacht\"}\r\n"}}, 1, "{\"ok\":true}"},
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
        if (c.lines == 0) continue;
        const auto start = received.rfind('\n', received.size() - 2);
        EXPECT_EQ(received.substr(start == std::string::npos ? 0 : start + 1), c.lastLine + "\n");
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"Nacht", "Tag"}));
    server.Close();
    EXPECT_FALSE(std::filesystem::exists(dir / "zorbex.sock"));
}

}  // namespace
}  // namespace plandrel
