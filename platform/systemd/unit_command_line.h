#pragma once
// A command line for ExecStart= and ExecReload= that makes systemd run exactly the given
// program with exactly the given arguments, whatever characters the program's path holds
// (UnitPathRefusal has already kept out what a unit file cannot hold at all).
//
// systemd treats the program name and its arguments differently: '%' starts a specifier
// everywhere, but "$" is expanded only in arguments, and a program name holding a quote
// (' or ") or a backslash is refused outright ("Executable name contains special
// characters"). Such a program is therefore started through /bin/sh, which hands its own
// process over with exec: the main process is still the program, as Type=notify needs.

#include <filesystem>
#include <string>
#include <vector>

namespace plandrel {

std::string UnitCommandLine(const std::filesystem::path& executable, const std::vector<std::string>& arguments = {});

}  // namespace plandrel
