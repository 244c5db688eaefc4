// Alert mails and log mails through the configured servers in turn, delivered by the real
// SMTP client to real SMTP servers on loopback.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/mail/curl_mailer.h"
#include "service/mail/mail_sending.h"
#include "smtp_sink_test.h"

namespace plandrel {
namespace {

using testing::DeadPort;
using testing::SmtpSink;
using testing::SmtpSinkOptions;

// Passes every message to the real client and remembers where it went.
class RecordingMailer final : public Mailer {
public:
    // One call of Send: three fields copied from the message as it was handed over, and the code
    // the real client returned, MailDelivered on success.
    struct Attempt {
        std::string server;
        std::string recipient;
        std::string sender;
        int result;
    };

    // The message is recorded after the real client has answered, so failed attempts are listed
    // with their code too, in the order they were made.
    int Send(const MailMessage& message) override {
        int result = real.Send(message);
        attempts.push_back({message.server, message.recipient, message.sender, result});
        return result;
    }

    // The test servers use a self-signed certificate, which the client accepts only when it is
    // given as its CA file. This replaces the client but keeps the attempts recorded so far; call
    // it before the first mail over TLS.
    void trust(const std::filesystem::path& certificate) {
        CurlMailerOptions options;
        options.caFile = certificate.string();
        real = CurlMailer(options);
    }

    CurlMailer real;
    std::vector<Attempt> attempts;
};

struct LogEntry {
    std::string source;
    std::string message;
};

// Each test gets a new fixture object, so the attempts start empty and the client starts without a
// trusted certificate.
class MailSendingTest : public testing::SmtpSinkTest {
protected:
    static MailSettings settingsWith(std::vector<ConfigMailServer> servers, std::vector<std::string> receivers) {
        MailSettings s;
        s.sMailSender = "zorbex@firma.example";
        s.sMailSubject = "Plandrel Störung";
        // The placeholder stands here twice in its exact spelling and once in lower case, so a
        // mail body shows both that every exact one is replaced and that the other is left alone.
        s.sMailText = "Der Task <TASKNAME> ist fehlgeschlagen. <TASKNAME> bitte prüfen, <taskname> nicht.";
        s.SmtpServers = std::move(servers);
        s.MailReceivers = std::move(receivers);
        return s;
    }

    // The second field says whether the server wants a login; user and password follow.
    static ConfigMailServer plain(const std::string& name) { return {name, false, "", ""}; }
    static ConfigMailServer withLogin(const std::string& name) { return {name, true, "alarm", "Geheim#1"}; }
    // The user and password must be those of withLogin, or the server would refuse the mails. The
    // certificate is trusted first, so the client is ready before the server is used.
    std::unique_ptr<testing::SmtpSink> startLoginSink() {
        mailer.trust(trustedCertificate());
        return startTlsLoginSink("alarm", "Geheim#1");
    }

    std::filesystem::path writeLogFile(const std::string& content) {
        auto path = folder.path() / "log.xml";
        // Binary mode keeps the bytes as given, for the comparison with the attachment. The
        // temporary stream closes at the end of the statement, so the file is complete when its
        // path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // The writer keeps a reference to the vector, so the vector must outlive it.
    LogWriter logTo(std::vector<LogEntry>& entries) {
        return [&entries](const std::string& source, const std::string& message) {
            entries.push_back({source, message});
        };
    }

    RecordingMailer mailer;
};

TEST_F(MailSendingTest, AlertGoesToEveryReceiverWithTheTaskNameInsertedOneConnectionEach) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    SendAlertMail(settingsWith({plain(sink->serverName())}, {"a@firma.example", "b@firma.example"}), mailer,
                  "Nacht Backup");

    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 2u);
    // One connection for each receiver, so each mail names a single recipient and none of them
    // learns of the others.
    EXPECT_EQ(sink->connectionCount(), 2);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"a@firma.example"});
    EXPECT_EQ(mails[1].rcptTos, std::vector<std::string>{"b@firma.example"});
    for (const auto& mail : mails) {
        EXPECT_NE(mail.connection, 0);
        EXPECT_EQ(mail.mailFrom, "zorbex@firma.example");
        EXPECT_EQ(mail.subject, "Plandrel Störung");
        EXPECT_EQ(mail.body,
                  "Der Task \"Nacht Backup\" ist fehlgeschlagen. \"Nacht Backup\" bitte prüfen, <taskname> nicht.");
        EXPECT_EQ(mail.header("X-Mailer"), std::vector<std::string>{"Brisel Plandrel Mail System"});
        EXPECT_TRUE(mail.attachments.empty());
    }
    EXPECT_NE(mails[0].connection, mails[1].connection);
}

TEST_F(MailSendingTest, DeadFirstServerThenAuthenticatedSecondSendsAsItsUser) {
    DeadPort dead;
    auto sink = startLoginSink();
    ASSERT_TRUE(sink);
    EXPECT_TRUE(SendAlertMail(settingsWith({plain(dead.serverName()), withLogin(sink->serverName())},
                                           {"a@firma.example", "b@firma.example"}),
                              mailer, "Backup"))
        << "delivered through the second server";

    ASSERT_EQ(mailer.attempts.size(), 4u);
    // The servers form the outer loop and the receivers the inner one: both addresses fail at the
    // dead server before the second server is tried with both, which makes 2 x 2 = 4 attempts.
    const std::pair<std::string, std::string> expected[] = {{dead.serverName(), "a@firma.example"},
                                                            {dead.serverName(), "b@firma.example"},
                                                            {sink->serverName(), "a@firma.example"},
                                                            {sink->serverName(), "b@firma.example"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mailer.attempts[i].server, expected[i].first) << i;
        EXPECT_EQ(mailer.attempts[i].recipient, expected[i].second) << i;
    }
    EXPECT_NE(mailer.attempts[0].result, MailDelivered);
    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 2u);
    for (const auto& mail : mails) {
        EXPECT_EQ(mail.mailFrom, "alarm");
        EXPECT_EQ(mail.login, "alarm");
    }
    // With no server that takes it, the mail counts as failed.
    EXPECT_FALSE(SendAlertMail(settingsWith({plain(dead.serverName())}, {"a@firma.example"}), mailer, "Backup"));
}

TEST_F(MailSendingTest, LoginServerWithoutStartTlsGetsNoLoginAndTheNextServerIsTried) {
    // This server demands a login but offers no encryption, so logging in would send the password
    // in clear text.
    auto clearText = startSink(testing::SmtpSinkOptions::LoginRequired("alarm", "Geheim#1"));
    auto sink = startLoginSink();
    ASSERT_TRUE(clearText && sink);
    SendAlertMail(settingsWith({withLogin(clearText->serverName()), withLogin(sink->serverName())},
                               {"a@firma.example"}),
                  mailer, "Backup");

    // The client did connect, found no STARTTLS and gave up before sending the login. That counts
    // as a failed server, so the next one gets the mail.
    EXPECT_EQ(clearText->connectionCount(), 1);
    EXPECT_TRUE(clearText->loginAttempts().empty());
    EXPECT_EQ(clearText->messageCount(), 0);
    ASSERT_EQ(sink->messages().size(), 1u);
    EXPECT_TRUE(sink->messages()[0].overTls);
    EXPECT_TRUE(sink->loginAttempts().at(0).overTls);
}

TEST_F(MailSendingTest, OneReceiverDeliveredIsEnoughAndTheRefusedOneIsNotTriedElsewhere) {
    SmtpSinkOptions refusesB;
    // Only the first server refuses this address. The second would take it, so a second attempt
    // would show up there as a connection.
    refusesB.refuse = {"b@firma.example"};
    auto first = startSink(refusesB);
    auto second = startSink();
    ASSERT_TRUE(first && second);
    SendAlertMail(settingsWith({plain(first->serverName()), plain(second->serverName())},
                               {"a@firma.example", "b@firma.example"}),
                  mailer, "Backup");

    ASSERT_EQ(first->messages().size(), 1u);
    EXPECT_EQ(first->messages()[0].rcptTos, std::vector<std::string>{"a@firma.example"});
    EXPECT_EQ(second->connectionCount(), 0);
    // Both attempts went to the first server. One delivery ends the search for a server, even with
    // another receiver refused; after a server that delivered nothing, all receivers are tried at
    // the next.
    EXPECT_EQ(mailer.attempts.size(), 2u);
}

TEST_F(MailSendingTest, PoisonedReceiverIsRefusedAndTheOthersStillGetTheirs) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    // Sent as it is, the line break would end the command and the rest would reach the server as a
    // second RCPT TO.
    MailSettings settings = settingsWith({plain(sink->serverName())},
                                         {"evil@firma.example\r\nRCPT TO:<spy@evil.example>", "b@firma.example"});
    settings.sMailSubject = "Störung\r\nBcc: spy@evil.example";
    SendAlertMail(settings, mailer, "Backup");

    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    // One connection in all: the address with the line break is refused before the client
    // connects.
    EXPECT_EQ(sink->connectionCount(), 1);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"b@firma.example"});
    EXPECT_EQ(mails[0].header("Subject").size(), 1u);
    EXPECT_TRUE(mails[0].header("Bcc").empty());
    // The subject is mended and not refused: CR and LF together become one blank, so the Bcc text
    // stays part of the subject line and never forms a header of its own.
    EXPECT_EQ(mails[0].subject, "Störung Bcc: spy@evil.example");
}

TEST_F(MailSendingTest, NoReceiverMeansNoAlertButTheLogStillGoesToTheTaskAddress) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    MailSettings settings = settingsWith({plain(sink->serverName())}, {});
    // The switch and the empty receiver list silence the alert. The log mail ignores both, because
    // its address comes with the request and not from the settings.
    settings.bNoMail = true;
    SendAlertMail(settings, mailer, "Backup");
    EXPECT_EQ(sink->connectionCount(), 0);

    std::vector<LogEntry> log;
    auto logFile = writeLogFile("<log/>");
    EXPECT_TRUE(SendLogFile(settings, mailer, {"Log senden", "chef@firma.example", logFile}, logTo(log)));
    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"chef@firma.example"});
    // A delivered log mail writes nothing to the log.
    EXPECT_TRUE(log.empty());
}

TEST_F(MailSendingTest, LogMailAfterAFailedServerCarriesTheLogExactlyOnceAndNoLaterMailDoes) {
    DeadPort dead;
    auto sink = startLoginSink();
    ASSERT_TRUE(sink);
    // Umlauts and an entity, so that any re-encoding or XML rewriting on the way would change the
    // bytes compared below.
    std::string content = "<log><entry><time>16.12.2026 09:00:00</time><source>Büro &amp; Lager</source>"
                          "<msg>Ausgeführt</msg></entry></log>";
    auto logFile = writeLogFile(content);
    MailSettings settings = settingsWith({plain(dead.serverName()), withLogin(sink->serverName())},
                                         {"a@firma.example"});
    std::vector<LogEntry> log;

    EXPECT_TRUE(SendLogFile(settings, mailer, {"Log senden", "chef@firma.example", logFile}, logTo(log)));
    // Sent after the log mail with the same mailer, to show that the attachment does not stay
    // behind for the next message.
    SendAlertMail(settings, mailer, "Backup");

    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].subject, "Brisel plandrel Log File");
    // The log mail has a subject of its own and no body; the configured subject and text belong to
    // alerts.
    EXPECT_EQ(mails[0].body, "");
    EXPECT_EQ(mails[0].mailFrom, "alarm");
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"chef@firma.example"});
    ASSERT_EQ(mails[0].attachments.size(), 1u);
    EXPECT_EQ(mails[0].attachments[0].fileName, "log.xml");
    EXPECT_EQ(mails[0].attachments[0].contentType, "application/xml");
    EXPECT_EQ(mails[0].attachments[0].content, content);
    EXPECT_TRUE(mails[1].attachments.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(MailSendingTest, MissingLogFileIsLoggedAndTheMailGoesOutWithoutIt) {
    auto sink = startSink();
    ASSERT_TRUE(sink);
    std::vector<LogEntry> log;
    // Still true: the mail was delivered, and the missing attachment is reported only through the
    // log line.
    EXPECT_TRUE(SendLogFile(settingsWith({plain(sink->serverName())}, {}), mailer,
                            {"Log senden", "chef@firma.example", folder.path() / "missing" / "log.xml"},
                            logTo(log)));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].source, "Log senden");
    EXPECT_EQ(log[0].message, "Die Log Datei konnte nicht gesendet werden.");
    ASSERT_EQ(sink->messages().size(), 1u);
    EXPECT_TRUE(sink->messages()[0].attachments.empty());
}

TEST_F(MailSendingTest, LogMailFailsWithoutServerOrWithAWrongPasswordTriedOnce) {
    auto logFile = writeLogFile("<log/>");
    std::vector<LogEntry> log;
    // Without a server there is nothing to try, so the call fails with no attempt made, even
    // though the log file exists.
    EXPECT_FALSE(SendLogFile(settingsWith({}, {"a@firma.example"}), mailer,
                             {"Log senden", "chef@firma.example", logFile}, logTo(log)));
    EXPECT_TRUE(mailer.attempts.empty());

    auto sink = startLoginSink();
    ASSERT_TRUE(sink);
    ConfigMailServer wrong = withLogin(sink->serverName());
    wrong.password = "falsch";
    EXPECT_FALSE(SendLogFile(settingsWith({wrong}, {}), mailer, {"Log senden", "chef@firma.example", logFile},
                             logTo(log)));
    // A refused password is not tried again, neither on the same connection nor on a new one.
    EXPECT_EQ(sink->loginAttempts().size(), 1u);
    EXPECT_EQ(sink->connectionCount(), 1);
    EXPECT_TRUE(sink->messages().empty());
    // Both failures are reported by the return value alone; the log line is for a file that could
    // not be attached.
    EXPECT_TRUE(log.empty());
}

TEST(TaskNamePlaceholder, EveryExactOccurrenceGetsTheQuotedName) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Task <TASKNAME> schlug fehl: <TASKNAME>", "Task \"Backup\" schlug fehl: \"Backup\""},
        {"<taskname> und <TaskName>", "<taskname> und <TaskName>"},
        {"<TASKNAME><TASKNAME>", "\"Backup\"\"Backup\""},
        {"", ""},
        {"<TASKNAME", "<TASKNAME"},
    };
    // The cases cover a wrong spelling, two placeholders side by side with no text between them,
    // an empty text and a placeholder cut off before its closing bracket, which stays as it is.
    for (const auto& c : cases) EXPECT_EQ(ReplaceTaskNamePlaceholder(c.text, "Backup"), c.expected) << c.text;
}

}  // namespace
}  // namespace plandrel
