#pragma once
// Registering the scheduler with systemd: the unit file zorbex.service and the manager
// calls around it. The unit folder and the manager are parameters, so tests install into
// a temporary folder against a recording manager and never touch the machine.

#include <filesystem>
#include <string>

namespace plandrel {

inline constexpr const char* kServiceName = "zorbex";
inline constexpr const char* kServiceDisplayName = "Brisel plandrel";
inline constexpr const char* kServiceUnitFile = "zorbex.service";
inline constexpr const char* kSystemUnitDirectory = "/etc/systemd/system";
// Where the Debian package puts its unit.
inline constexpr const char* kPackageUnitDirectory = "/lib/systemd/system";
// Exit status of a service start whose task list could not be loaded. The unit does not
// restart on it: a broken config.xml stays broken until someone saves a new one.
inline constexpr int kExitTaskListUnusable = 78;
// Exit status of a service start that found another zorbex running on the same settings.
// Not restarted either: the other one goes on serving.
inline constexpr int kExitAlreadyRunning = 79;
// The open files the unit allows (soft and hard): room for the control socket's callers
// and the pipes of many tasks at once.
inline constexpr int kUnitOpenFileLimit = 65536;

// Which installation a unit is for: a portable one keeps its files beside the program; a
// distribution build (the package) has systemd make the service's folders, and without a
// config.xml the unit is skipped instead of failing (a fresh install has none yet).
// `zorbex -i` writes the kind of its own build, the package ships the Package one.
enum class ServiceUnitKind { Portable, Package };

// The unit text for the scheduler at `executable` (an absolute path that UnitPathRefusal
// accepts). Sandbox options are left out on purpose: tasks run any program the
// administrator names, and they must be able to do what that program needs. UMask keeps
// files the service creates away from other users; KillMode=process lets a task started
// by the service outlive a stop or restart of the service, as a program started by hand.
std::string ServiceUnitText(const std::filesystem::path& executable,
                            ServiceUnitKind kind = ServiceUnitKind::Portable);

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual bool Reload() = 0;
    virtual bool Enable(const std::string& unit) = 0;
    virtual bool Disable(const std::string& unit) = 0;
    virtual bool Stop(const std::string& unit) = 0;
};

// The real manager: systemctl, waited for, success = exit status 0.
class SystemctlServiceManager final : public ServiceManager {
public:
    bool Reload() override;
    bool Enable(const std::string& unit) override;
    bool Disable(const std::string& unit) override;
    bool Stop(const std::string& unit) override;
};

// Writes the unit file of `kind` (replacing an older one), reloads and enables it. A path
// the unit cannot hold is refused before anything is written (the reason in *refusal); a
// unit that systemd does not take (reload or enable fails) is removed again.
bool InstallServiceUnit(const std::filesystem::path& unitDirectory, const std::filesystem::path& executable,
                        ServiceUnitKind kind, ServiceManager& manager, std::string* refusal = nullptr);
// Stops the service, disables the unit, removes its file and the account drop-in, and
// reloads; false when there was no unit file or a step failed (the others still run).
bool UninstallServiceUnit(const std::filesystem::path& unitDirectory, ServiceManager& manager);

}  // namespace plandrel
