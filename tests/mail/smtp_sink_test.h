#pragma once
// A test against real SMTP servers on loopback: every startSink() starts a fresh one in a
// folder of the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "loopback_certificate.h"
#include "smtp_sink_process.h"
#include "tests/common/temp_dir.h"

namespace plandrel::testing {

class SmtpSinkTest : public ::testing::Test {
protected:
    std::unique_ptr<SmtpSink> startSink(SmtpSinkOptions options = {}) {
        auto sink = SmtpSink::Start(folder.path() / ("sink" + std::to_string(++sinks_)), std::move(options));
        EXPECT_TRUE(sink) << "aiosmtpd could not be started";
        return sink;
    }

    // A server that demands a login and offers STARTTLS with a throwaway certificate for
    // 127.0.0.1; the certificate is in trustedCertificate() for the client to trust alone.
    std::unique_ptr<SmtpSink> startTlsLoginSink(std::string user, std::string password) {
        SmtpSinkOptions options = SmtpSinkOptions::LoginRequired(std::move(user), std::move(password));
        options.tlsCertificate = trustedCertificate();
        options.tlsKey = folder.path() / "loopback-key.pem";
        return startSink(std::move(options));
    }

    std::filesystem::path trustedCertificate() {
        const auto certificate = folder.path() / "loopback-cert.pem";
        if (!std::filesystem::exists(certificate)) {
            EXPECT_TRUE(MakeLoopbackCertificate(certificate, folder.path() / "loopback-key.pem"));
        }
        return certificate;
    }

    TempDir folder;

private:
    int sinks_ = 0;
};

}  // namespace plandrel::testing
