#pragma once
#include <filesystem>

namespace plandrel::testing {

// A throwaway self-signed certificate for 127.0.0.1 (its own CA), made with the openssl
// command; false when that failed.
bool MakeLoopbackCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key);

}  // namespace plandrel::testing
