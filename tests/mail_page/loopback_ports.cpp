/*
 * Provides loopback ports for three situations: a listener that counts its callers, a port nobody
 * listens on, and a listener whose full queue leaves further connects waiting. The system picks
 * each number, so tests need no fixed ports.
 */
#include "loopback_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include <QTcpSocket>

namespace plandrel::test {

OpenPort::OpenPort() : server_(std::make_unique<QTcpServer>()) {
    if (!server_->listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on loopback");
}

int OpenPort::acceptedCount() {
    // The total carries over between calls. Qt queues callers only while events are processed, so
    // the event loop must have run before the count is read.
    while (QTcpSocket* s = server_->nextPendingConnection()) {
        ++accepted_;
        s->deleteLater();
    }
    return accepted_;
}

quint16 ClosedPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost)) throw std::runtime_error("cannot listen on loopback");
    const quint16 port = server.serverPort();
    // Once closed, the port refuses connections for as long as nobody else binds it.
    server.close();
    return port;
}

namespace {

sockaddr_in loopback(quint16 port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

}  // namespace

SilentPort::SilentPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    // Binding to port 0 lets the system choose; getsockname then overwrites addr with the real
    // number.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 0) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("cannot set up the silent listener");
    port_ = ntohs(addr.sin_port);
    // With a backlog of 0 one completed connection fills the queue; it is never accepted.
    filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target = loopback(port_);
    if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0)
        throw std::runtime_error("cannot fill the silent listener's queue");
}

SilentPort::~SilentPort() {
    if (filler_ >= 0) ::close(filler_);
    if (listener_ >= 0) ::close(listener_);
}

}  // namespace plandrel::test
