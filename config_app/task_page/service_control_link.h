#pragma once
// The configuration program's way to the service's control socket. Each request runs on a
// worker thread with a time limit, so a slow or hung service never freezes the window; the
// answer comes back on the window's thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include <QObject>

#include "platform/control/control_client.h"

class QThread;

namespace plandrel {

class ServiceControlLink : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const ControlAnswer& answer)>;

    explicit ServiceControlLink(std::filesystem::path socket, QObject* parent = nullptr);
    // Waits for the requests under way; each ends within its limit.
    ~ServiceControlLink() override;

    const std::filesystem::path& socket() const { return socket_; }
    // `done` runs later on this object's thread, also when no service listens.
    void ask(ControlRequest request, std::chrono::milliseconds limit, Done done);

private:
    std::filesystem::path socket_;
    std::vector<QThread*> workers_;
};

}  // namespace plandrel
