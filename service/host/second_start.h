#pragma once
// A start that does not get the settings folder's lock (see service_instance_lock.h):
// another zorbex runs on the same settings, or the lock file cannot be used. Nothing has
// been started or written yet; this says why on standard error and in the journal.

namespace plandrel {

class AppEventLog;
class ServiceInstanceLock;

// The exit status: kExitAlreadyRunning when another service holds the lock, 1 otherwise.
int RefuseStart(const ServiceInstanceLock& lock, const char* lockFile, AppEventLog& eventLog);

}  // namespace plandrel
