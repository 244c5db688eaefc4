#pragma once
// The address of a Unix stream socket file, as bind() and connect() take it; nothing when
// the path is too long to fit (the kernel would cut it off and reach another file).

#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace plandrel {

inline std::optional<sockaddr_un> UnixSocketAddress(const std::filesystem::path& socketFile) {
    const std::string path = socketFile.string();
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

}  // namespace plandrel
