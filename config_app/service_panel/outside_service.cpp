/*
 * Follows a service instance that runs without systemd and reports when it has ended. A watch on
 * the lock file prompts each look, with a timer for the looks in between or in place of a watch
 * that is not valid. Whether the service still runs is decided by runs() alone, never by the
 * watch's signal. Orders go separately through the control socket.
 */
#include "config_app/service_panel/outside_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>

#include "common/control_protocol.h"
#include "common/install_locations.h"
#include "config_app/task_page/service_control_link.h"
#include "platform/process/service_instance_lock.h"
#include "platform/process/service_lock_watch.h"
#include "platform/process/service_outside_systemd.h"

namespace plandrel {

OutsideService::OutsideService(std::filesystem::path programDir, QObject* parent)
    : QObject(parent),
      programDir_(std::move(programDir)),
      link_(new ServiceControlLink(RuntimeDirectory(programDir_) / kControlSocketName, this)),
      look_(new QTimer(this)) {
    look_->setSingleShot(true);
    connect(look_, &QTimer::timeout, this, &OutsideService::lookAgain);
}

bool OutsideService::runs() const { return ServiceRunsInDirectory(programDir_); }

// The look at the end can find the service already gone, so ended() may be emitted before this
// call returns; connect to it first.
void OutsideService::follow() {
    if (following_) return;
    following_ = true;
    watch_ = new ServiceLockWatch(RuntimeDirectory(programDir_) / kServiceLockFileName, this);
    if (watch_->isValid()) {
        connect(watch_, &ServiceLockWatch::lockFileClosed, this, [this] {
            looksLeft_ = kSettleLooks;
            lookAgain();
        });
    } else {
        look_->start(kFallbackLook);
    }
    // It may have ended between the look that showed it and the watch.
    lookAgain();
}

// After a close of the lock file, up to 20 further looks follow 50 ms apart, about one second in
// all. If the service still runs then, the timer rests until the next close.
void OutsideService::lookAgain() {
    if (!following_) return;
    if (!runs()) {
        // Following is fully undone before the signal goes out, so a slot of ended() may call
        // follow() again.
        stopFollowing();
        emit ended();
        return;
    }
    if (!watch_->isValid()) look_->start(kFallbackLook);
    else if (looksLeft_-- > 0) look_->start(kSettleStep);
}

void OutsideService::stopFollowing() {
    following_ = false;
    look_->stop();
    // Its report may be the one being delivered now.
    watch_->disconnect(this);
    watch_->deleteLater();
    watch_ = nullptr;
}

OutsideService::Control OutsideService::control() const {
    struct stat socket {};
    const auto path = RuntimeDirectory(programDir_) / kControlSocketName;
    if (::stat(path.c_str(), &socket) != 0 || !S_ISSOCK(socket.st_mode)) return Control::NoSocket;
    // The socket is the service's own, mode 0600: its owner is the service's account.
    return ::geteuid() == 0 || socket.st_uid == ::geteuid() ? Control::Allowed : Control::NotPermitted;
}

void OutsideService::order(const std::string& command, std::function<void(const ControlAnswer&)> done) {
    link_->ask(ControlRequest{command, {}}, kOrderLimit, std::move(done));
}

}  // namespace plandrel
