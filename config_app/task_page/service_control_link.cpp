/*
 * Carries each request to AskService on its own QThread and returns the answer through this
 * object's event loop, so workers_ is touched only on that thread and needs no lock.
 */
#include "config_app/task_page/service_control_link.h"

#include <algorithm>
#include <memory>

#include <QThread>

namespace plandrel {

ServiceControlLink::ServiceControlLink(std::filesystem::path socket, QObject* parent)
    : QObject(parent), socket_(std::move(socket)) {}

ServiceControlLink::~ServiceControlLink() {
    for (QThread* worker : workers_) {
        // Cuts the finished handler first, so the thread is deleted only here and no callback runs
        // on a dying object.
        worker->disconnect(this);
        worker->wait();
        delete worker;
    }
}

void ServiceControlLink::ask(ControlRequest request, std::chrono::milliseconds limit, Done done) {
    std::error_code error;
    if (!std::filesystem::exists(socket_, error)) {
        // Most windows meet no service at all: no thread for that.
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(ControlAnswer{}); }, Qt::QueuedConnection);
        return;
    }
    // Shared by worker and handler: the worker writes it, and the handler reads it only after the
    // thread has finished.
    auto answer = std::make_shared<ControlAnswer>();
    QThread* worker = QThread::create([socket = socket_, request = std::move(request), limit, answer] {
        *answer = AskService(socket, request, limit);
    });
    workers_.push_back(worker);
    connect(worker, &QThread::finished, this, [this, worker, answer, done = std::move(done)] {
        std::erase(workers_, worker);
        worker->deleteLater();
        done(*answer);
    });
    worker->start();
}

}  // namespace plandrel
