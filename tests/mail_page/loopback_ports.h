#pragma once
// Ports on 127.0.0.1 for the server test: one that accepts, one that refuses, one that
// never answers. Everything stays on loopback.

#include <memory>

#include <QTcpServer>

namespace plandrel::test {

// A listener that accepts connections for as long as the object lives.
class OpenPort {
public:
    OpenPort();
    quint16 port() const { return server_->serverPort(); }
    int acceptedCount();  // connections taken from the queue so far

private:
    std::unique_ptr<QTcpServer> server_;
    int accepted_ = 0;
};

// A port that was bound a moment ago and is closed now: connects are refused.
quint16 ClosedPort();

// A listener whose accept queue is full: the kernel drops further SYNs, so a connect
// attempt neither succeeds nor fails until its own time-out.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
};

}  // namespace plandrel::test
