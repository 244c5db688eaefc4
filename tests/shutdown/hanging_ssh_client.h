#pragma once
// A stand-in for the ssh client that never finishes: it leaves a file "started" beside
// itself and then sleeps far longer than any test waits. For the paths that must give up
// on a request that hangs.
#include <filesystem>
#include <string>

#include "tests/common/temp_dir.h"

namespace plandrel::testing {

inline std::filesystem::path WriteHangingSshClient(const TempDir& dir) {
    const auto client = dir.write("hanging-ssh", "#!/bin/sh\n: > '" + (dir / "started").string() + "'\nexec sleep 60\n");
    std::filesystem::permissions(client, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    return client;
}

}  // namespace plandrel::testing
