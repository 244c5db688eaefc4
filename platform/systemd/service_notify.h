#pragma once
// Telling systemd how the start and the stop of a Type=notify service went. Outside
// systemd (no NOTIFY_SOCKET) these do nothing.

namespace plandrel {

void NotifyServiceReady();
void NotifyServiceStopping();
// A reload (SIGHUP) has begun; NotifyServiceReady ends it.
void NotifyServiceReloading();

}  // namespace plandrel
