/*
 * Checks how a server text is split into host and port, and how single connection attempts are
 * answered. The first part is a table of texts run through ParseMailServerTarget. The second
 * drives a MailServerTester against loopback ports that accept, refuse or stay silent;
 * runAttempt() starts an attempt, runs the event loop until a signal arrives and returns it as an
 * Outcome. The last test starts a second attempt while the first is still open.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "config_app/mail_page/mail_server_target.h"
#include "config_app/mail_page/mail_server_tester.h"
#include "loopback_ports.h"

using namespace std::chrono_literals;
using plandrel::MailServerTester;
using plandrel::ParseMailServerTarget;

namespace {

struct TargetCase {
    const char* text;
    const char* host;
    int port;  // 0: none named
};

class MailServerTargetText : public ::testing::TestWithParam<TargetCase> {};

TEST_P(MailServerTargetText, SplitsAnExplicitPortOnly) {
    const TargetCase& c = GetParam();
    const auto target = ParseMailServerTarget(QString::fromUtf8(c.text));
    EXPECT_EQ(target.host.toStdString(), c.host) << c.text;
    // 0 can stand for "no port" because the parser does not take 0 as a port: "host:0" stays a
    // host text as a whole.
    EXPECT_EQ(target.port.value_or(0), c.port) << c.text;
}

// A port is split off only if it is a number from 1 to 65535; otherwise the whole text stays the
// host, as with "host:65536". Bare "::1" is left whole despite its colons, and brackets are
// dropped even without a port.
INSTANTIATE_TEST_SUITE_P(Table, MailServerTargetText,
                         ::testing::Values(TargetCase{"mail.example.de", "mail.example.de", 0},
                                           TargetCase{"127.0.0.1:2525", "127.0.0.1", 2525},
                                           TargetCase{"mail.example.de:587", "mail.example.de", 587},
                                           TargetCase{"[::1]:2525", "::1", 2525},
                                           TargetCase{"[::1]", "::1", 0},
                                           TargetCase{"::1", "::1", 0},
                                           TargetCase{"host:0", "host:0", 0},
                                           TargetCase{"host:65536", "host:65536", 0},
                                           TargetCase{"host:smtp", "host:smtp", 0},
                                           TargetCase{"host:", "host:", 0},
                                           TargetCase{":25", ":25", 0}));

// The defaults mean that no answer came. A refusal also has connected false but carries the port
// tried, so checking the port tells the two apart.
struct Outcome {
    bool connected = false;
    quint16 port = 0;
};

Outcome runAttempt(MailServerTester& tester, const QString& host, quint16 port) {
    QSignalSpy ok(&tester, &MailServerTester::connected);
    QSignalSpy failed(&tester, &MailServerTester::failed);
    tester.connectTo(host, port);
    // Only connected ends a wait early; a failure is noticed when the 100 ms slice is over. The
    // loop gives up after about 100 x 100 ms = 10 s.
    for (int i = 0; i < 100 && ok.isEmpty() && failed.isEmpty(); ++i) ok.wait(100);
    EXPECT_EQ(ok.size() + failed.size(), 1) << "exactly one answer per attempt";
    if (!ok.isEmpty()) return {true, ok.first().first().value<quint16>()};
    if (!failed.isEmpty()) return {false, failed.first().first().value<quint16>()};
    return {};
}

TEST(MailServerTester, ReportsAcceptedRefusedAndSilentPortsAndClosesItsConnection) {
    plandrel::test::OpenPort open;
    plandrel::test::SilentPort silent;
    const quint16 closed = plandrel::test::ClosedPort();
    MailServerTester tester;
    tester.setAttemptTimeout(300ms);

    const Outcome accepted = runAttempt(tester, "127.0.0.1", open.port());
    EXPECT_TRUE(accepted.connected);
    EXPECT_EQ(accepted.port, open.port());
    EXPECT_FALSE(tester.isRunning()) << "the connection is closed once the answer is known";

    const Outcome refused = runAttempt(tester, "127.0.0.1", closed);
    EXPECT_FALSE(refused.connected);
    EXPECT_EQ(refused.port, closed);

    QElapsedTimer clock;
    clock.start();
    const Outcome unanswered = runAttempt(tester, "127.0.0.1", silent.port());
    EXPECT_FALSE(unanswered.connected);
    // The time-out is 300 ms: 250 allows for a timer firing slightly early, and 3000 shows that
    // the tester's own limit ended the attempt.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(MailServerTester, ANewAttemptDropsTheAnswerOfTheOldOne) {
    plandrel::test::OpenPort open;
    plandrel::test::SilentPort silent;
    MailServerTester tester;
    tester.setAttemptTimeout(300ms);
    QSignalSpy failed(&tester, &MailServerTester::failed);
    // Deliberately not waited for: this attempt is still open when the next one starts.
    tester.connectTo("127.0.0.1", silent.port());
    const Outcome second = runAttempt(tester, "127.0.0.1", open.port());
    EXPECT_TRUE(second.connected);
    // Runs the event loop for up to 500 ms, past the first attempt's 300 ms, so that a late
    // failure would have time to show up in the outer spy.
    QSignalSpy(&tester, &MailServerTester::failed).wait(500);
    EXPECT_TRUE(failed.isEmpty());
}

}  // namespace
