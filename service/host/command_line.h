#pragma once
// The scheduler's command line: "-i" installs the service, "-u" removes it, nothing runs
// it, as does "--metrics-dir DIR", which writes the metrics into DIR; "--list [--json]",
// "--run NAME [--wait]", "--check [FILE]", "--help" and "--version" talk to
// the running service, about its settings or about the program; anything else is
// refused. Arguments are compared exactly.

#include <exception>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/systemd/service_unit.h"

namespace plandrel {

class AppEventLog;

enum class CommandLineAction { RunService, Install, Uninstall, Invalid, List, ListJson, RunTask, Help, Version, Check };

struct CommandLine {
    CommandLineAction action = CommandLineAction::Invalid;
    std::string taskName;  // of RunTask
    std::string file;      // of Check; empty: the installed config.xml
    bool wait = false;     // of RunTask: until the run has ended
    // Of RunService: where plandrel.prom goes instead of the build's folder for it.
    std::filesystem::path metricsDir{};
};

// The arguments as one text, joined by single blanks ("" when there are none).
std::string ArgumentText(int argc, const char* const* argv);
CommandLineAction ParseCommandLine(const std::string& argumentText);
// The whole command line, the options taking values included.
CommandLine ParseArguments(int argc, const char* const* argv);

struct InstallerSetup {
    std::filesystem::path unitDirectory;
    std::filesystem::path executable;  // absolute path of this program
    ServiceManager* manager = nullptr;
    AppEventLog* eventLog = nullptr;
    ServiceUnitKind unitKind = ServiceUnitKind::Portable;  // the one of this build
    std::FILE* terminal = stderr;  // where failures are told as well
    // The package's unit folder, for the package's own program: a unit there belongs to the
    // package, so -i leaves it as it is and -u refuses. Empty for a portable build.
    std::filesystem::path packageUnitDirectory{};
};

// Carries out "-i", "-u" or the refusal of an invalid option, writes the outcome to the
// application event log (every failure, with its reason, also to `terminal`) and returns
// the process exit status (0 success, 1 failure, 2 invalid option).
int RunInstallerAction(CommandLineAction action, const InstallerSetup& setup);

// A start that failed with `error` before the service ran: the error entry "[number]
// description" (the system's error number for a system error, else 0). Returns the exit
// status, 1.
int ReportStartError(AppEventLog& eventLog, const std::exception& error);

}  // namespace plandrel
