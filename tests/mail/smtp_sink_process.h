#pragma once
// A real SMTP server (tests/mail/smtp_sink.py on aiosmtpd) on 127.0.0.1, started for one
// test and stopped with it, plus readers for what it saved.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace plandrel::testing {

struct SmtpSinkOptions {
    std::string user;                  // non-empty: AUTH LOGIN required with user/password
    std::string password;
    std::vector<std::string> refuse;   // recipients answered with 550
    std::filesystem::path tlsCertificate;  // set with tlsKey: STARTTLS is offered
    std::filesystem::path tlsKey;
    bool stallAfterData = false;  // the end of a message is never answered ("data-received" in the folder)

    static SmtpSinkOptions LoginRequired(std::string user, std::string password) {
        SmtpSinkOptions options;
        options.user = std::move(user);
        options.password = std::move(password);
        return options;
    }
};

struct ReceivedAttachment {
    std::string fileName;
    std::string contentType;
    std::string content;
};

struct ReceivedMail {
    int connection = 0;
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    std::string login;  // empty without login
    std::vector<std::pair<std::string, std::string>> headers;  // decoded values
    std::string subject;
    std::string body;   // line ends as "\n"
    std::vector<ReceivedAttachment> attachments;
    std::string raw;    // the message as it came over the wire
    bool overTls = false;

    std::vector<std::string> header(const std::string& name) const;  // case-insensitive
};

struct LoginAttempt {
    std::string mechanism;
    std::string login;
    bool ok = false;
    bool overTls = false;
};

class SmtpSink {
public:
    // Nothing (with a message on stderr) when the server could not be started.
    static std::unique_ptr<SmtpSink> Start(const std::filesystem::path& folder, SmtpSinkOptions options = {});
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    std::string serverName() const { return "127.0.0.1:" + std::to_string(port_); }

    std::vector<ReceivedMail> messages() const;  // in the order received
    int messageCount() const;
    int connectionCount() const;
    std::vector<LoginAttempt> loginAttempts() const;

private:
    SmtpSink(std::filesystem::path folder, int pid, int stdinFd, int port);

    std::filesystem::path folder_;
    int pid_;
    int stdinFd_;
    int port_;
};

// A free loopback port held by a bound socket for as long as the object lives, so that
// nobody else can take it while the test runs.
class BoundLoopbackPort {
public:
    ~BoundLoopbackPort();
    BoundLoopbackPort(const BoundLoopbackPort&) = delete;
    BoundLoopbackPort& operator=(const BoundLoopbackPort&) = delete;
    std::string serverName() const { return "127.0.0.1:" + std::to_string(port_); }

protected:
    explicit BoundLoopbackPort(bool listening);
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that refuses connections: bound but not listening.
class DeadPort : public BoundLoopbackPort {
public:
    DeadPort() : BoundLoopbackPort(false) {}
};

// A loopback port that takes connections (the system completes them) but never says a
// word: a mail server that hangs before its greeting.
class NoGreetingPort : public BoundLoopbackPort {
public:
    NoGreetingPort() : BoundLoopbackPort(true) {}
    // True once a client's connection waits in the queue (it is never taken), false when
    // none came within `limit`.
    bool waitForCaller(std::chrono::milliseconds limit) const;
};

}  // namespace plandrel::testing
