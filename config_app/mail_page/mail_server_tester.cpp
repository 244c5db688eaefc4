/*
 * Runs one TCP connection attempt at a time; success, socket error and time-out all end in finish,
 * and whichever comes first decides.
 */
#include "config_app/mail_page/mail_server_tester.h"

#include <QTcpSocket>

namespace plandrel {

MailServerTester::MailServerTester(QObject* parent) : QObject(parent) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { finish(false); });
}

MailServerTester::~MailServerTester() { dropSocket(); }

void MailServerTester::connectTo(const QString& host, quint16 port) {
    dropSocket();
    port_ = port;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [this] { finish(true); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { finish(false); });
    deadline_.start(attemptTimeout_);
    socket_->connectToHost(host, port);
}

void MailServerTester::finish(bool accepted) {
    if (!socket_) return;
    // Dropped before the signal, so a receiver can start the next attempt from its slot.
    dropSocket();
    if (accepted)
        emit connected(port_);
    else
        emit failed(port_);
}

void MailServerTester::dropSocket() {
    deadline_.stop();
    if (!socket_) return;
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    // Without this, abort could report back into this object. deleteLater is needed because the
    // socket may be the one emitting right now.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace plandrel
