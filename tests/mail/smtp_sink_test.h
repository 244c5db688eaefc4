#pragma once
// A test against real SMTP servers on loopback: every startSink() starts a fresh one in a
// folder of the test's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

    TempDir folder;

private:
    int sinks_ = 0;
};

}  // namespace plandrel::testing
