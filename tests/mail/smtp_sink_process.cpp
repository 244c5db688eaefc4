/*
 * Runs the Python SMTP server as a child process and turns the files it leaves in its folder into
 * C++ values; it also holds loopback ports for tests of servers that refuse or stay silent.
 * Start() spawns the child with pipes on its stdin and stdout and waits for the port number, after
 * which the SmtpSink owns the process and the write end of the stdin pipe. The readers share
 * nothing with the child but the folder and read it afresh on each call, so they show what has
 * been saved up to that moment.
 */
#include "smtp_sink_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// POSIX leaves this declaration to the program; posix_spawn() needs it to hand the test's
// environment on to the child.
extern char** environ;

namespace plandrel::testing {
namespace {

// A file that can't be opened gives an empty string, so a log not yet written counts as no
// entries. Binary mode keeps the line ends of the raw message.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Text that is not a JSON object gives an empty one, whose fields then read as "", 0 or false.
QJsonObject ParseObject(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string Str(const QJsonValue& value) { return value.toString().toStdString(); }

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The first line the server prints is its port; it must come within `timeout`.
int ReadPort(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    // Fixed once before the loop, so output arriving in small pieces can't extend the wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return 0;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return 0;
        char buffer[64];
        ssize_t n = read(fd, buffer, sizeof buffer);
        // 0 bytes means the child closed its stdout, for example by exiting before it had a port;
        // the wait ends without using up the timeout.
        if (n <= 0) return 0;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    // atoi() stops at the line end, so "2525\n" gives 2525; a line that doesn't start with a
    // number gives 0, the same failure value as a timeout.
    return std::atoi(line.c_str());
}

}  // namespace

std::vector<std::string> ReceivedMail::header(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (Lower(key) == Lower(name)) values.push_back(value);
    return values;
}

std::unique_ptr<SmtpSink> SmtpSink::Start(const std::filesystem::path& folder, SmtpSinkOptions options) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> args{"/usr/bin/python3", PLANDREL_SMTP_SINK_SCRIPT, "--dir", folder.string()};
    if (!options.user.empty()) {
        args.insert(args.end(), {"--user", options.user, "--password", options.password});
    }
    for (const std::string& address : options.refuse) args.insert(args.end(), {"--refuse", address});
    if (options.stallAfterData) args.push_back("--stall-after-data");
    if (!options.tlsCertificate.empty())
        args.insert(args.end(), {"--tls-cert", options.tlsCertificate.string(), "--tls-key", options.tlsKey.string()});
    // These pointers lead into the strings of `args`, which must not be changed or destroyed
    // before posix_spawn() has run.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int in[2];
    int out[2];
    // Close-on-exec keeps the original descriptors out of the child, which gets only the two dup2
    // copies. If it inherited in[1], it would hold its own stdin open and never see it close.
    if (pipe2(in, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    // posix_spawn() returns the error number itself, so errno is not consulted.
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // While the parent kept this write end open, ReadPort() could not see end of file from a child
    // that died early and would wait the full 15 seconds.
    close(out[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        std::fprintf(stderr, "smtp sink: cannot start python3 (%d)\n", spawned);
        return nullptr;
    }
    int port = ReadPort(out[0], std::chrono::seconds(15));
    close(out[0]);
    // Built before the port is checked, so that the early return below runs the destructor, which
    // stops and reaps the child.
    std::unique_ptr<SmtpSink> sink(new SmtpSink(folder, pid, in[1], port));
    if (port <= 0) {
        std::fprintf(stderr, "smtp sink: no port reported\n");
        return nullptr;
    }
    return sink;
}

SmtpSink::SmtpSink(std::filesystem::path folder, int pid, int stdinFd, int port)
    : folder_(std::move(folder)), pid_(pid), stdinFd_(stdinFd), port_(port) {}

SmtpSink::~SmtpSink() {
    close(stdinFd_);  // the server stops when its stdin closes
    kill(pid_, SIGTERM);
    // Allows about 5 seconds (100 times 50 ms) for an orderly exit before SIGKILL. waitpid() with
    // WNOHANG returns 0 while the child still runs; collecting it here leaves no zombie behind.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::vector<ReceivedMail> SmtpSink::messages() const {
    std::vector<ReceivedMail> mails;
    // Messages are numbered from 1 without gaps; the first missing number ends the list.
    for (int n = 1; n < 10000; ++n) {
        auto json = folder_ / (std::to_string(n) + ".json");
        if (!std::filesystem::exists(json)) break;
        QJsonObject o = ParseObject(ReadFile(json));
        ReceivedMail mail;
        mail.connection = o["connection"].toInt();
        mail.mailFrom = Str(o["mail_from"]);
        for (const QJsonValue& r : o["rcpt_tos"].toArray()) mail.rcptTos.push_back(Str(r));
        mail.login = Str(o["login"]);
        for (const QJsonValue& h : o["headers"].toArray())
            mail.headers.emplace_back(Str(h.toArray()[0]), Str(h.toArray()[1]));
        mail.subject = Str(o["subject"]);
        mail.body = Str(o["body"]);
        for (const QJsonValue& a : o["attachments"].toArray()) {
            QJsonObject ao = a.toObject();
            // The JSON holds only the attachment's description; "file" names a separate file in
            // the sink's folder with the content.
            mail.attachments.push_back(
                {Str(ao["filename"]), Str(ao["content_type"]), ReadFile(folder_ / Str(ao["file"]))});
        }
        mail.raw = ReadFile(folder_ / (std::to_string(n) + ".eml"));
        mail.overTls = o["tls"].toBool();
        mails.push_back(std::move(mail));
    }
    return mails;
}

int SmtpSink::messageCount() const {
    int n = 0;
    while (n < 1000000 && std::filesystem::exists(folder_ / (std::to_string(n + 1) + ".json"))) ++n;
    return n;
}

int SmtpSink::connectionCount() const {
    std::istringstream lines(ReadFile(folder_ / "connections.log"));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ++count;
    return count;
}

std::vector<LoginAttempt> SmtpSink::loginAttempts() const {
    std::vector<LoginAttempt> attempts;
    std::istringstream lines(ReadFile(folder_ / "auth.log"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        QJsonObject o = ParseObject(line);
        attempts.push_back({Str(o["mechanism"]), Str(o["login"]), o["ok"].toBool(), o["tls"].toBool()});
    }
    return attempts;
}

namespace {

// A TCP socket bound to a free loopback port; its port, or 0.
int BindLoopback(int& fd) {
    // Set before anything can fail, so the owner can close the socket even when bind() or
    // getsockname() does not succeed.
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 here, which makes bind() choose a free one; getsockname() then reads back
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        return ntohs(address.sin_port);
    return 0;
}

}  // namespace

// Relies on fd_ being declared before port_: its default of -1 is set first, then BindLoopback()
// stores the socket in it. In the reverse order the default would overwrite the open descriptor.
BoundLoopbackPort::BoundLoopbackPort(bool listening) : port_(BindLoopback(fd_)) {
    if (listening && fd_ >= 0 && listen(fd_, 8) != 0) port_ = 0;
}

BoundLoopbackPort::~BoundLoopbackPort() {
    if (fd_ >= 0) close(fd_);
}

bool NoGreetingPort::waitForCaller(std::chrono::milliseconds limit) const {
    // A listening socket is readable while a completed connection waits to be accepted.
    pollfd listening{fd(), POLLIN, 0};
    // poll() gives 1 for a waiting connection, 0 after `limit` and -1 on an error, so the last two
    // both count as no caller. A negative descriptor would be ignored and the whole limit waited
    // out, hence the check in front.
    return fd() >= 0 && poll(&listening, 1, static_cast<int>(limit.count())) == 1;
}

}  // namespace plandrel::testing
