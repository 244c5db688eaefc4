/*
 * Runs python3's HTTP server as a child process for tests that fetch over loopback. The
 * constructor lets the system pick a port and reads it from the server's output; port_ stays 0 if
 * that fails, and callers check this through running() before they use address(). Files written by
 * serve() can be fetched while the server runs. stop() ends the process, also from the destructor,
 * and may be called twice.
 */
#include "loopback_http_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

namespace plandrel::test {

LoopbackHttpServer::LoopbackHttpServer() {
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // Without -u, python3 would buffer its start-up line when writing to a pipe, and the port
    // would not arrive in time.
    server_.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                   QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                   root_.path()});
    if (!server_.waitForStarted(5000)) return;
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    static const QRegularExpression kPort(QStringLiteral("port (\\d+)"));
    QByteArray output;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(100);
        output += server_.readAll();
        const auto match = kPort.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            port_ = match.captured(1).toInt();
            break;
        }
    }
}

LoopbackHttpServer::~LoopbackHttpServer() { stop(); }

QUrl LoopbackHttpServer::address() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

void LoopbackHttpServer::serve(const QString& path, const QByteArray& content) {
    const QString file = root_.filePath(path);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(content);
}

void LoopbackHttpServer::stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    // A process that has not ended 3 s after the polite request is killed.
    if (!server_.waitForFinished(3000)) {
        server_.kill();
        server_.waitForFinished(3000);
    }
}

int ClosedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed again when probe goes
}

}  // namespace plandrel::test
