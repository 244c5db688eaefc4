#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

namespace plandrel::test {

// python3's http.server on 127.0.0.1 and a free port, serving a temporary folder.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    bool running() const { return port_ != 0; }
    QUrl address() const;
    // Puts `content` at `path` (below the served folder), e.g. "update/plandrel_update.xml".
    void serve(const QString& path, const QByteArray& content);
    void stop();

private:
    QTemporaryDir root_;
    QProcess server_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens right now.
int ClosedLoopbackPort();

}  // namespace plandrel::test
