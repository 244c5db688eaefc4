#pragma once
// One test connection to a mail server: a TCP connect to host and port, nothing sent or
// read. Opening the connection is the whole test, so the socket is closed as soon as the
// answer is known; nothing relies on it staying open. An attempt that gets no answer
// counts as failed after the attempt time-out, so a dead host can never hang the window.

#include <chrono>

#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

namespace plandrel {

class MailServerTester : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultAttemptTimeout{5000};

    explicit MailServerTester(QObject* parent = nullptr);
    ~MailServerTester() override;

    void setAttemptTimeout(std::chrono::milliseconds timeout) { attemptTimeout_ = timeout; }

    // Closes any attempt still running (its result is dropped) and starts a new one.
    void connectTo(const QString& host, quint16 port);
    bool isRunning() const { return socket_ != nullptr; }

signals:
    void connected(quint16 port);
    void failed(quint16 port);

private:
    void finish(bool accepted);
    void dropSocket();

    QTcpSocket* socket_ = nullptr;
    quint16 port_ = 0;
    QTimer deadline_;
    std::chrono::milliseconds attemptTimeout_ = kDefaultAttemptTimeout;
};

}  // namespace plandrel
