#include "platform/systemd/unit_command_line.h"

namespace plandrel {

namespace {

// In double quotes; '%' doubled always, '$' doubled only where systemd expands variables.
std::string Quoted(const std::string& word, bool isArgument) {
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '\\' || c == '"') quoted += '\\';
        if (c == '%') quoted += '%';
        if (c == '$' && isArgument) quoted += '$';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string UnitCommandLine(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    const std::string program = executable.string();
    std::string line;
    if (program.find_first_of("\"'\\") == std::string::npos) {
        line = Quoted(program, false);
    } else {
        // sh receives the program as $0 and the arguments as $@ ("$$" is systemd's "$").
        line = "/bin/sh -c " + Quoted("exec \"$0\" \"$@\"", true) + " " + Quoted(program, true);
    }
    for (const std::string& argument : arguments) line += " " + Quoted(argument, true);
    return line;
}

}  // namespace plandrel
