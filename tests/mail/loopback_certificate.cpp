/*
 * Runs openssl through the shell to write an unencrypted key and a certificate valid for two days,
 * and succeeds only if the command exits with 0 and the certificate file exists.
 */
#include "loopback_certificate.h"

#include <cstdlib>
#include <string>

namespace plandrel::testing {

bool MakeLoopbackCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key) {
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                key.string() + "' -out '" + certificate.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(certificate);
}

}  // namespace plandrel::testing
