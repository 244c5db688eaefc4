// The service's mailer: the mail module loaded from beside the programs on first use.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "platform/mail/mail_module.h"
#include "platform/mail/module_mailer.h"
#include "tests/mail/smtp_sink_test.h"

namespace plandrel {
namespace {

using testing::DeadPort;
using ModuleMailerTest = testing::SmtpSinkTest;

const std::filesystem::path kShippedModule = std::filesystem::path(PLANDREL_BIN_DIR) / kMailModuleFileName;

// The umlaut in the subject makes the message pass through header encoding, so the comparison
// after delivery covers that way as well.
MailMessage MessageTo(const std::string& server) {
    MailMessage message;
    message.sender = "zorbex@firma.example";
    message.recipient = "admin@firma.example";
    message.subject = "Störung";
    message.body = "Zeile eins";
    message.server = server;
    return message;
}

TEST_F(ModuleMailerTest, DeliversThroughTheShippedModuleWithTheOptionsGiven) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    std::string trace;
    CurlMailerOptions options;
    // The callback writes to the local string by reference, so the string is declared before the
    // mailer and outlives it.
    options.trace = [&trace](std::string_view line) { trace.append(line); };
    // A reported reason means the module could not be used, which fails this test even if a later
    // check would pass.
    ModuleMailer mailer(kShippedModule, options, [](const std::string& reason) { ADD_FAILURE() << reason; });

    ASSERT_EQ(mailer.Send(MessageTo(sink->serverName())), MailDelivered);
    ASSERT_EQ(sink->messages().size(), 1u);
    EXPECT_EQ(sink->messages()[0].subject, "Störung");
    EXPECT_NE(trace.find("RCPT TO:<admin@firma.example>"), std::string::npos) << "the trace option reached the module";

    // The same mailer, with its module already loaded, now meets a port that refuses. The system
    // error has to come back out of the module to the caller.
    DeadPort dead;
    EXPECT_NE(mailer.Send(MessageTo(dead.serverName())), MailDelivered);
    EXPECT_EQ(mailer.lastSystemError(), ECONNREFUSED);
}

// Every way the module can be unusable fails the message, says why once, and leaves the
// next attempt free to load a repaired installation.
TEST_F(ModuleMailerTest, UnusableModuleFailsEachMessageReportsOnceAndIsRetried) {
    // One way of spoiling the installation, with the reason it should produce.
    struct Case {
        const char* what;
        SharedText reason;
        // The whole reason is known; else the loader's own text follows the table's.
        bool whole;
        // A plain function pointer, so the lambdas capture nothing and get the module's path as
        // their argument.
        void (*prepare)(const std::filesystem::path& module);
        // A library that stays in the process (the timer library's Qt symbols pin it) is
        // not loaded again from a corrected file.
        bool repairable = true;
    };
    const std::vector<Case> cases = {
        {"missing", SharedText::MailModuleNotLoaded, false, [](const std::filesystem::path&) {}},
        {"not a library", SharedText::MailModuleNotLoaded, false,
         [](const std::filesystem::path& module) { std::ofstream(module) << "kein Modul"; }},
        {"a library without the factory", SharedText::MailModuleLacksFactory, true,
         [](const std::filesystem::path& module) {
             // A genuine library loads without trouble, so this case gets past the loader and
             // fails only when the factory is looked up.
             std::filesystem::copy_file(std::filesystem::path(PLANDREL_BIN_DIR) / "liblonticker.so", module);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sink = startSink();
        ASSERT_TRUE(sink);
        // A folder for each case keeps one case from finding the file another has put there.
        const auto caseFolder = folder / c.what;
        std::filesystem::create_directory(caseFolder);
        const auto module = caseFolder / kMailModuleFileName;
        c.prepare(module);
        std::vector<std::string> reasons;
        // The file is prepared before this, though building the mailer reports nothing yet; the
        // module is loaded by the first Send.
        ModuleMailer mailer(module, {}, [&reasons](const std::string& reason) { reasons.push_back(reason); });

        EXPECT_EQ(mailer.Send(MessageTo(sink->serverName())), MailSetupFailed);
        // The second message fails like the first but adds no reason, which the count below
        // checks.
        EXPECT_EQ(mailer.Send(MessageTo(sink->serverName())), MailSetupFailed);
        // The failure came before a connection was tried, so there is no system error to pass on.
        EXPECT_EQ(mailer.lastSystemError(), 0);
        ASSERT_EQ(reasons.size(), 1u) << "reported once, not once a message";
        // Where the loader's words are not known in advance, the path is left blank and the filled
        // text serves as the expected beginning. Otherwise the path is filled in and the whole
        // text must match.
        const std::string reason = FillPlaceholders(SharedStrings().text(c.reason),
                                                    {c.whole ? module.string() : "", kMailModuleFactoryName});
        if (c.whole) {
            EXPECT_EQ(reasons[0], reason);
        } else {
            EXPECT_TRUE(reasons[0].starts_with(reason)) << reasons[0];
            EXPECT_GT(reasons[0].size(), reason.size()) << "the loader's reason follows";
        }

        if (!c.repairable) continue;
        // copy_file refuses an existing target, so the spoiled file goes first. In the "missing"
        // case there is nothing to remove, which is no error.
        std::filesystem::remove(module);
        std::filesystem::copy_file(kShippedModule, module);
        // Still the same mailer object: its earlier failures must not have settled the matter for
        // good.
        EXPECT_EQ(mailer.Send(MessageTo(sink->serverName())), MailDelivered) << "repaired without a restart";
        EXPECT_EQ(sink->messages().size(), 1u);
    }
}

TEST(ModuleMailer, RelativePathIsNeverLookedUpInTheLibrarySearchPath) {
    std::vector<std::string> reasons;
    // The loader would search its library directories for a bare file name, so a path that is not
    // absolute is refused with a reason of its own.
    ModuleMailer mailer(kMailModuleFileName, {}, [&reasons](const std::string& reason) { reasons.push_back(reason); });
    EXPECT_EQ(mailer.Send(MessageTo("127.0.0.1:1")), MailSetupFailed);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0], FillPlaceholders(SharedStrings().text(SharedText::MailModulePathNotAbsolute),
                                           {std::string(kMailModuleFileName)}));
}

}  // namespace
}  // namespace plandrel
