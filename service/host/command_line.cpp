#include "service/host/command_line.h"

#include <cstdio>
#include <string_view>
#include <system_error>

#include "common/string_table.h"
#include "platform/journal/app_event_log.h"
#include "platform/systemd/service_unit.h"
#include "resources/service_text.h"

namespace plandrel {

namespace {
constexpr int kHostEventId = 110;
}

// Joins the arguments after the program name with single spaces, so "-i" followed by "x" becomes
// "-i x" and no longer matches the install option.
std::string ArgumentText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

CommandLineAction ParseCommandLine(const std::string& argumentText) {
    if (argumentText == "-i") return CommandLineAction::Install;
    if (argumentText == "-u") return CommandLineAction::Uninstall;
    if (argumentText.empty()) return CommandLineAction::RunService;
    return CommandLineAction::Invalid;
}

CommandLine ParseArguments(int argc, const char* const* argv) {
    const auto argument = [&](int i) { return std::string_view(argv[i]); };
    if (argc == 2 && argument(1) == "--list") return {CommandLineAction::List, {}, {}};
    if (argc == 3 && argument(1) == "--list" && argument(2) == "--json") return {CommandLineAction::ListJson, {}, {}};
    if (argc == 3 && argument(1) == "--run") return {CommandLineAction::RunTask, argv[2], {}};
    if (argc == 4 && argument(1) == "--run" && argument(3) == "--wait") return {CommandLineAction::RunTask, argv[2], {}, true};
    if (argc == 2 && argument(1) == "--check") return {CommandLineAction::Check, {}, {}};
    if (argc == 3 && argument(1) == "--check" && !argument(2).empty()) return {CommandLineAction::Check, {}, argv[2]};
    if (argc == 3 && argument(1) == "--metrics-dir" && !argument(2).empty())
        return {CommandLineAction::RunService, {}, {}, false, argv[2]};
    if (argc == 2 && argument(1) == "--help") return {CommandLineAction::Help, {}, {}};
    if (argc == 2 && argument(1) == "--version") return {CommandLineAction::Version, {}, {}};
    return {ParseCommandLine(ArgumentText(argc, argv)), {}, {}};
}

int RunInstallerAction(CommandLineAction action, const InstallerSetup& setup) {
    const auto& strings = ServiceStrings();
    const std::string displayName = kServiceDisplayName;
    // The journal gets every outcome; whoever typed the command also sees what went wrong.
    const auto tell = [&setup](AppEventType type, const std::string& message) {
        if (type != EventInformation && setup.terminal) std::fprintf(setup.terminal, "%s\n", message.c_str());
        setup.eventLog->LogEvent(type, kHostEventId, message);
    };
    // An empty directory turns the package check off. Joining it with the file name would give a
    // relative path, looked up in the current working directory.
    const auto packageUnit = setup.packageUnitDirectory.empty()
                                 ? std::filesystem::path()
                                 : setup.packageUnitDirectory / kServiceUnitFile;
    const bool packageOwnsUnit = !packageUnit.empty() && std::filesystem::exists(packageUnit);
    switch (action) {
    case CommandLineAction::Install: {
        if (packageOwnsUnit) {
            // Nothing to do, and a copy in /etc would only hide the package's updates.
            const std::string message = FillPlaceholders(strings.text(ServiceText::PackageInstalledTheUnit), {packageUnit.string()});
            // Printed directly because tell keeps informational messages off the terminal, and the
            // user should learn why nothing was installed.
            if (setup.terminal) std::fprintf(setup.terminal, "%s\n", message.c_str());
            setup.eventLog->LogEvent(EventInformation, kHostEventId, message);
            return 0;
        }
        std::string refusal;
        const bool ok = InstallServiceUnit(setup.unitDirectory, setup.executable, setup.unitKind, *setup.manager, &refusal);
        // A refusal is logged as an entry of its own, ahead of the general installed or not
        // installed line.
        if (!refusal.empty()) tell(EventError, refusal);
        tell(ok ? EventInformation : EventError,
             displayName + strings.text(ok ? ServiceText::Installed : ServiceText::NotInstalled));
        return ok ? 0 : 1;
    }
    case CommandLineAction::Uninstall: {
        if (packageOwnsUnit) {
            // Unlike installing, where the package's unit already fulfils the wish, this request
            // cannot be met, so it counts as a failure.
            tell(EventError, FillPlaceholders(strings.text(ServiceText::PackageUnitNotUninstalled), {packageUnit.string()}));
            return 1;
        }
        const bool ok = UninstallServiceUnit(setup.unitDirectory, *setup.manager);
        tell(ok ? EventInformation : EventError,
             displayName + strings.text(ok ? ServiceText::Uninstalled : ServiceText::NotUninstalled));
        return ok ? 0 : 1;
    }
    case CommandLineAction::Invalid: {
        tell(EventWarning, displayName + strings.text(ServiceText::InvalidCommandLineOption));
        return 2;
    }
    // Actions that are not the installer's do nothing here and return 0.
    default: break;
    }
    return 0;
}

int ReportStartError(AppEventLog& eventLog, const std::exception& error) {
    // Only a std::system_error carries a number: one holding ENOENT is logged as "[2] " plus its
    // text, any other exception as "[0] " plus its text.
    const auto* systemError = dynamic_cast<const std::system_error*>(&error);
    const int number = systemError ? systemError->code().value() : 0;
    eventLog.LogEvent(EventError, kHostEventId, "[" + std::to_string(number) + "] " + error.what());
    return 1;
}

}  // namespace plandrel
