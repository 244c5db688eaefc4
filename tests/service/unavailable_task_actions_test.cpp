// A build without task actions refuses each request with ENOSYS and one line that says
// which request it could not carry out.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "common/string_table.h"
#include "resources/service_text.h"
#include "service/dispatch/unavailable_task_actions.h"

namespace plandrel {
namespace {

// Each case performs one request on a fresh object and compares the lines it logged with the text
// built from the same string table, so a reworded message does not break the test.
TEST(UnavailableTaskActions, EachRequestIsRefusedNamingItsTaskOrComputer) {
    struct Case {
        const char* what;
        // Requests that return a result check its code inside the lambda; for verification and
        // alert mail only the logged line is checked.
        std::function<void(UnavailableTaskActions&)> request;
        ServiceText requestText;
        std::string name;  // the %1 of the request's text
    };
    // One lambda captures this by reference, so it must outlive the cases.
    const RemoteShutdownRequest remote{"pc-7", true, false, 0, ""};
    const Case cases[] = {
        {"local shutdown",
         [](UnavailableTaskActions& a) { EXPECT_EQ(a.LocalShutdown(PowerAction::Reboot, false).code(), ENOSYS); },
         ServiceText::RefusedLocalShutdown, ""},
        {"remote shutdown", [&](UnavailableTaskActions& a) { EXPECT_EQ(a.RemoteShutdown(remote).code(), ENOSYS); },
         ServiceText::RefusedRemoteShutdown, "pc-7"},
        {"verification", [](UnavailableTaskActions& a) { a.StartVerification("Prüfen"); },
         ServiceText::RefusedVerification, "Prüfen"},
        {"log mail", [](UnavailableTaskActions& a) { EXPECT_EQ(a.SendLogFile("Bericht").code(), ENOSYS); },
         ServiceText::RefusedLogMail, "Bericht"},
        {"alert mail", [](UnavailableTaskActions& a) { a.SendAlertMail("Sicherung"); },
         ServiceText::RefusedAlertMail, "Sicherung"},
    };
    const auto& texts = ServiceStrings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        UnavailableTaskActions actions([&lines](const std::string& line) { lines.push_back(line); });
        c.request(actions);
        // The text is filled in two steps: the name goes into the request's own text, and that
        // sentence then into the general refusal.
        const std::string request = FillPlaceholders(texts.text(c.requestText), {c.name});
        // Comparing whole vectors also fails when a request logs nothing or more than one line.
        EXPECT_EQ(lines, std::vector<std::string>{
                             FillPlaceholders(texts.text(ServiceText::RequestNotAvailable), {request})});
    }
}

}  // namespace
}  // namespace plandrel
