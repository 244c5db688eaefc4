/*
 * Each function sends systemd one state string and ignores the result; the 0 keeps NOTIFY_SOCKET
 * in the environment for later calls.
 */
#include "platform/systemd/service_notify.h"

#include <systemd/sd-daemon.h>

namespace plandrel {

void NotifyServiceReady() { sd_notify(0, "READY=1"); }

void NotifyServiceStopping() { sd_notify(0, "STOPPING=1"); }

void NotifyServiceReloading() { sd_notify(0, "RELOADING=1"); }

}  // namespace plandrel
