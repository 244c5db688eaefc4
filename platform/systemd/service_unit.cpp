#include "platform/systemd/service_unit.h"

#include "platform/systemd/account_dropin.h"
#include "platform/systemd/unit_command_line.h"
#include "platform/systemd/unit_path_check.h"
#include "platform/systemd/package_unit_lines.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

extern char** environ;

namespace plandrel {

namespace {

bool RunSystemctl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "systemctl");
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The account drop-in goes with the unit; its folder too once nothing else is in it
// (another drop-in there is the administrator's own).
bool RemoveAccountDropIn(const std::filesystem::path& unitDirectory) {
    const auto dropIn = AccountDropInPath(unitDirectory, kServiceUnitFile);
    std::error_code error;
    std::filesystem::remove(dropIn, error);
    if (error) return false;
    std::filesystem::remove(dropIn.parent_path(), error);  // fails, harmlessly, when not empty
    return true;
}

}  // namespace

std::string ServiceUnitText(const std::filesystem::path& executable, ServiceUnitKind kind) {
    const bool package = kind == ServiceUnitKind::Package;
    return std::string("[Unit]\n") + "Description=" + kServiceDisplayName + "\n" +
           "After=network-online.target\n"
           "Wants=network-online.target\n" +
           (package ? PackageUnitConditionLines(executable) : "") +
           "\n"
           "[Service]\n"
           "Type=notify\n"
           "ExecStart=" + UnitCommandLine(executable) + "\n" +
           // systemd runs the reload's lines in order and stops at the first that fails: a
           // config.xml the service would refuse fails "systemctl reload" with the check's
           // findings in the journal, and the service is never signalled. SIGHUP rereads
           // config.xml in the running process (see the service's main).
           "ExecReload=" + UnitCommandLine(executable, {"--check"}) + "\n" +
           "ExecReload=/bin/kill -HUP $MAINPID\n" +
           (package ? PackageUnitServiceLines(executable) : "") +
           "Restart=on-failure\n"
           "RestartSec=10\n"
           "RestartPreventExitStatus=" + std::to_string(kExitTaskListUnusable) + " " +
           std::to_string(kExitAlreadyRunning) + "\n" +
           "LimitNOFILE=" + std::to_string(kUnitOpenFileLimit) + "\n" +
           "UMask=0027\n"
           "KillMode=process\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

bool SystemctlServiceManager::Reload() { return RunSystemctl({"daemon-reload"}); }
bool SystemctlServiceManager::Enable(const std::string& unit) { return RunSystemctl({"enable", unit}); }
bool SystemctlServiceManager::Disable(const std::string& unit) { return RunSystemctl({"disable", unit}); }
bool SystemctlServiceManager::Stop(const std::string& unit) { return RunSystemctl({"stop", unit}); }

bool InstallServiceUnit(const std::filesystem::path& unitDirectory, const std::filesystem::path& executable,
                        ServiceUnitKind kind, ServiceManager& manager, std::string* refusal) {
    if (auto reason = UnitPathRefusal(executable)) {
        if (refusal) *refusal = std::move(*reason);
        return false;
    }
    const auto target = unitDirectory / kServiceUnitFile;
    const auto temporary = unitDirectory / (std::string(kServiceUnitFile) + ".new");
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << ServiceUnitText(executable, kind);
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::permissions(temporary, std::filesystem::perms(0644), error);
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    const bool reloaded = manager.Reload();
    if (reloaded && manager.Enable(kServiceUnitFile)) return true;
    // A unit systemd did not take must not stay behind to be picked up at the next boot.
    std::filesystem::remove(target, error);
    if (reloaded) manager.Reload();
    return false;
}

bool UninstallServiceUnit(const std::filesystem::path& unitDirectory, ServiceManager& manager) {
    const auto target = unitDirectory / kServiceUnitFile;
    std::error_code error;
    if (!std::filesystem::exists(target, error)) return false;
    // Stopped first: a disabled unit whose file is gone can no longer be stopped by name.
    const bool stopped = manager.Stop(kServiceUnitFile);
    const bool disabled = manager.Disable(kServiceUnitFile);
    const bool removed = std::filesystem::remove(target, error);
    const bool dropInRemoved = RemoveAccountDropIn(unitDirectory);
    const bool reloaded = manager.Reload();
    return stopped && disabled && removed && dropInRemoved && reloaded;
}

}  // namespace plandrel
