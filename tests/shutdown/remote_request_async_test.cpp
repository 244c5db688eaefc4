// A remote request as the running service makes it: ssh runs beside the event loop, the
// call returns at once, and the outcome (exit status, overall limit, stop) arrives later.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "hanging_ssh_client.h"
#include "service/power/shutdown_task_actions.h"
#include "tests/common/temp_dir.h"
#include "tests/service/wait_until.h"

namespace plandrel {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;
using testing::WaitUntil;

// Both calls fail, so a request that reached this computer's power control would end with "no
// power here" instead of an outcome from ssh.
class NoPower final : public PowerControl {
public:
    Result<> requestPowerAction(PowerAction, bool) override { return Result<>::failure("no power here"); }
    Result<> scheduleShutdown(bool, std::chrono::system_clock::time_point, const std::string&) override {
        return Result<>::failure("no power here");
    }
};

class RemoteRequestAsync : public ::testing::Test {
protected:
    // The script plays the part of ssh and can run only with an execute bit; adding just the
    // owner's bit leaves the file's other permissions as they were.
    std::filesystem::path Client(const std::string& name, const std::string& script) {
        const auto client = dir.write(name, "#!/bin/sh\n" + script);
        std::filesystem::permissions(client, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        return client;
    }
    ShutdownTaskActions Actions(const std::filesystem::path& client, int limitSeconds = 60) {
        RemoteShutdownContext context;
        context.ssh.program = client.string();
        context.ssh.overallTimeoutSeconds = limitSeconds;
        context.localNames = std::vector<std::string>{"this-computer"};
        return ShutdownTaskActions(power, std::move(context), verification);
    }
    // The callback writes into the fixture, which outlives the actions object because that is a
    // local of the test body.
    void Request(ShutdownTaskActions& actions) {
        actions.RemoteShutdownAsync({"192.0.2.1", true, true, 60, "Neustart"},
                                    [this](const Result<>& result) { results.push_back(result); });
    }

    TempDir dir;
    NoPower power;
    SystemClock clock;
    // Members are built in the order of their declaration: the context takes the clock and the
    // verification takes the context, so this order must stay.
    const ServiceContext context{clock, {}};
    VerifyTimers verification{context, VerifyTimersSetup{[](const std::string&) { return VerificationTarget{}; }, nullptr, {}}};
    std::vector<Result<>> results;
};

TEST_F(RemoteRequestAsync, AHangingSshNeitherHoldsTheThreadNorOutlivesTheStop) {
    auto actions = Actions(testing::WriteHangingSshClient(dir));
    const auto before = std::chrono::steady_clock::now();
    Request(actions);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    EXPECT_TRUE(results.empty());
    // The marker file shows that the client is running, so the stop below meets a live process and
    // not one still being started.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(dir / "started"); }, 10s));
    EXPECT_EQ(actions.RunningRequests(), 1u);

    actions.EndRunningRequests();
    // No wait comes before this check: the callback must have run by the time EndRunningRequests
    // returns.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].ok());
    EXPECT_NE(results[0].error().find("wurde abgebrochen, da der Dienst beendet wird"), std::string::npos)
        << results[0].error();
    EXPECT_EQ(actions.RunningRequests(), 0u);
}

TEST_F(RemoteRequestAsync, TheOverallLimitEndsARequestWithTheUsualWords) {
    const auto client = testing::WriteHangingSshClient(dir);
    auto actions = Actions(client, 1);
    Request(actions);
    ASSERT_TRUE(WaitUntil([&] { return !results.empty(); }, 10s));
    EXPECT_FALSE(results[0].ok());
    EXPECT_EQ(results[0].error(), client.string() + " wurde nicht innerhalb von 1 Sekunden beendet");
}

TEST_F(RemoteRequestAsync, TheExitOfSshIsTheOutcome) {
    struct Case {
        const char* script;
        bool ok;
        // The failure's text, given the client's path.
        std::function<std::string(const std::string& program)> text;
    };
    // Wraps a constant text as a function that ignores the program's path, so it fits the same
    // field as the texts that need the path.
    const auto fixed = [](std::string text) { return [text](const std::string&) { return text; }; };
    const Case cases[] = {
        {"exit 0\n", true, fixed("")},
        {"echo 'Permission denied (publickey).' >&2\nexit 255\n", false, fixed("Permission denied (publickey).")},
        // Without a word on stderr the exit itself is the reason.
        {"exit 3\n", false,
         [](const std::string& program) {
             return FillPlaceholders(SharedStrings().text(SharedText::ProgramExitStatus), {program, "3"});
         }},
        {"kill -KILL $$\n", false,
         [](const std::string& program) {
             // The shell kills itself, $$ being its own process id, so there is no exit status to
             // name and the text takes only the path.
             return FillPlaceholders(SharedStrings().text(SharedText::ProgramKilled), {program});
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A result left from the previous case would satisfy the wait below at once and be
        // compared with the wrong script.
        results.clear();
        const auto client = Client("ssh" + std::to_string(n++), c.script);
        auto actions = Actions(client);
        Request(actions);
        ASSERT_TRUE(WaitUntil([&] { return !results.empty(); }, 10s)) << c.script;
        EXPECT_EQ(results[0].ok(), c.ok) << c.script;
        EXPECT_EQ(results[0].error(), c.text(client.string())) << c.script;
    }
}

}  // namespace
}  // namespace plandrel
