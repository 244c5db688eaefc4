// The TaskScheduler's mail part: reading the mail settings of config.xml (with the
// ListLoadErr error path) and the log mail's address lookup.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>

#include "common/pass_phrase.h"
#include "common/string_table.h"
#include "common/password_cipher.h"
#include "platform/mail/curl_mailer.h"
#include "service/mail/mail_queue.h"
#include "service/schedule/scheduler_mail.h"
#include "smtp_sink_process.h"
#include "tests/common/temp_dir.h"
#include "resources/service_text.h"

namespace plandrel {
namespace {

using testing::SmtpSink;
using testing::TempDir;

// Writes a config.xml into a temporary folder, lets a SchedulerMail load it and checks the return
// value, the resulting settings and the callbacks it made. Small string helpers build the XML, and
// the fixture owns the clock, queues and contexts the mail object is given, so a test makes its
// object with makeMail and calls load before it sends. The sending tests use a real CurlMailer
// against an SMTP server or a refusing port on loopback.
std::string Enciphered(const std::string& plain) {
    return EncryptPassword(PasswordCipher(PassPhrase::Delivered()), plain).value();
}

// The login element is left out altogether, which a server with authentify 0 may do. The name goes
// in unescaped and may carry a port, as in "mail.firma.example:2525".
std::string PlainServer(const std::string& name) {
    return "<server><servername>" + name + "</servername><authentify>0</authentify></server>";
}

// storedPwd is written as it stands: pass the result of Enciphered for a password that loads, or
// malformed text to provoke an error.
std::string LoginServer(const std::string& name, const std::string& user, const std::string& storedPwd) {
    return "<server><servername>" + name + "</servername><authentify>1</authentify><login><usr>" + user +
           "</usr><pwd>" + storedPwd + "</pwd></login></server>";
}

// The element names "recievers" and "reciever" must keep this spelling, because the loader is
// tested against it. An empty servers or receivers argument leaves the surrounding element in
// place but without entries.
std::string Config(const std::string& servers, const std::string& receivers, const std::string& tasks = "") {
    return "<settings><front_settings><last_win>frmTaskList</last_win>"
           "<mail_subject>Störung</mail_subject><mail_text>Task &lt;TASKNAME&gt; fehlgeschlagen</mail_text>"
           "</front_settings><smtp><servers><sender>zorbex@firma.example</sender>" +
           servers + "</servers><recievers>" + receivers + "</recievers></smtp><task_list>" + tasks +
           "</task_list></settings>";
}

// The callbacks given to SchedulerMail capture this fixture, so a mail object must not be used
// after the test that made it.
class SchedulerMailTest : public ::testing::Test {
protected:
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // load reads it. A second call replaces the earlier content.
    void writeConfig(const std::string& xml) { std::ofstream(folder.path() / "config.xml") << xml; }

    // Mails go out at once through `mailer`; none: no mail goes out.
    SchedulerMail makeMail(Mailer* mailer = nullptr) {
        SchedulerMailSetup setup;
        setup.programDirectory = folder.path();
        setup.appTitle = "zorbex";
        setup.exeName = "zorbex";
        setup.ListLoadErr = [this](const std::string& errMsg) { loadErrors.push_back(errMsg); };
        // Without a mailer the context gets a null queue. With one, the queue lives in the
        // fixture, because its address has to stay valid after makeMail returns.
        MailQueue* queue = mailer ? &queues.emplace_back(*mailer) : nullptr;
        const ServiceContext& context = contexts.emplace_back(ServiceContext{
            clock,
            [this](const std::string& source, const std::string& message) {
                logEntries.push_back(source + ": " + message);
            },
            queue});
        return SchedulerMail(context, setup);
    }
    // The file is read at this moment, not in makeMail. The outcome of Load is handed on even when
    // the file is missing, so that failure is also reported through ListLoadErr.
    bool load(SchedulerMail& mail) { return mail.LoadMailSettings(ConfigDocument::Load(folder.path() / "config.xml")); }

    // Members are destroyed in reverse order, so the contexts go before the queues and the clock
    // they were built with.
    SystemClock clock;
    // A deque keeps references to its elements valid when more are appended. With a vector, a
    // second makeMail in one test could move the first object's queue or context.
    std::deque<InlineMailQueue> queues;
    std::deque<ServiceContext> contexts;
    TempDir folder;
    std::vector<std::string> loadErrors;
    std::vector<std::string> logEntries;
};

TEST_F(SchedulerMailTest, ReadsServersWithDecipheredPasswordsAndReceiversInOrder) {
    writeConfig(Config(PlainServer("mail.firma.example:2525") +
                           LoginServer("smtp.provider.example", "alarm", Enciphered("Geheim#1")),
                       "<reciever>a@firma.example</reciever><reciever>b@firma.example</reciever>"));
    auto mail = makeMail();
    ASSERT_TRUE(load(mail));
    const MailSettings& s = mail.settings();
    EXPECT_TRUE(loadErrors.empty());
    EXPECT_FALSE(s.bNoMail);
    EXPECT_EQ(s.sMailSender, "zorbex@firma.example");
    EXPECT_EQ(s.sMailSubject, "Störung");
    // The XML entities are decoded on loading, but the placeholder itself stays unfilled until a
    // mail is written for a task.
    EXPECT_EQ(s.sMailText, "Task <TASKNAME> fehlgeschlagen");
    ASSERT_EQ(s.SmtpServers.size(), 2u);
    EXPECT_EQ(s.SmtpServers[0].serverName, "mail.firma.example:2525");
    EXPECT_FALSE(s.SmtpServers[0].authentify);
    EXPECT_EQ(s.SmtpServers[0].user, "");
    EXPECT_EQ(s.SmtpServers[0].password, "");
    EXPECT_EQ(s.SmtpServers[1].serverName, "smtp.provider.example");
    EXPECT_TRUE(s.SmtpServers[1].authentify);
    EXPECT_EQ(s.SmtpServers[1].user, "alarm");
    EXPECT_EQ(s.SmtpServers[1].password, "Geheim#1");
    EXPECT_EQ(s.MailReceivers, (std::vector<std::string>{"a@firma.example", "b@firma.example"}));
}

TEST_F(SchedulerMailTest, NoServerOrNoReceiverSwitchesAlertsOffWithoutAnError) {
    writeConfig(Config("", "<reciever>a@firma.example</reciever>"));
    auto noServer = makeMail();
    EXPECT_FALSE(load(noServer));
    EXPECT_TRUE(noServer.settings().bNoMail);

    // Overwrites the first config, so now the server is present and the receiver is missing.
    writeConfig(Config(PlainServer("mail.firma.example"), ""));
    auto noReceiver = makeMail();
    EXPECT_FALSE(load(noReceiver));
    EXPECT_TRUE(noReceiver.settings().bNoMail);
    EXPECT_EQ(noReceiver.settings().SmtpServers.size(), 1u);  // the servers stay for the log mail
    EXPECT_TRUE(loadErrors.empty());
}

// Loading stops at the first bad entry: servers read before it are kept, and the receivers are not
// filled although the config names one.
TEST_F(SchedulerMailTest, BadEntriesRaiseListLoadErrWithTheErrorReport) {
    // Placed ahead of a bad entry, this server shows that earlier ones survive, hence serversKept
    // is 1 in those cases and 0 where the bad entry stands alone.
    const std::string good = LoginServer("ok.example", "alarm", Enciphered("Geheim#1"));
    struct Case {
        const char* what;
        std::string servers;
        const char* number;  // the report's error number
        const char* mentions;
        std::size_t serversKept;
    } cases[] = {
        {"switch that is no boolean", good + "<server><servername>x</servername><authentify>ja</authentify></server>",
         "13", "authentify", 1},
        {"password that does not decipher", good + LoginServer("bad.example", "alarm", "00FF00FF00FF00FF00FF00FF00FF00FF11"),
         "5", "bad.example", 1},
        {"password from another pass phrase", LoginServer("bad.example", "alarm", "ABC"), "5", "bad.example", 0},
        {"login missing", good + "<server><servername>x</servername><authentify>1</authentify></server>", "91",
         "login/usr", 1},
        {"servername missing", "<server><authentify>0</authentify></server>", "91", "servername", 0},
    };
    for (const auto& c : cases) {
        // The list is shared by all cases; without clearing it, the second case would already find
        // two reports.
        loadErrors.clear();
        writeConfig(Config(c.servers, "<reciever>a@firma.example</reciever>"));
        auto mail = makeMail();
        EXPECT_FALSE(load(mail)) << c.what;
        ASSERT_EQ(loadErrors.size(), 1u) << c.what;
        const std::string& report = loadErrors[0];
        EXPECT_TRUE(report.starts_with(ServiceStrings().text(ServiceText::LoadErrorHeading))) << c.what;
        // The label before and the line end after pin the whole number, so an expected "5" cannot
        // match a report with 53.
        EXPECT_NE(report.find(ServiceStrings().text(ServiceText::LoadErrorNumber) + c.number + "\r\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(c.mentions), std::string::npos) << report;
        // The good server's password has already been deciphered when a later entry fails, and it
        // must not show up in the report.
        EXPECT_EQ(report.find("Geheim#1"), std::string::npos) << report;
        EXPECT_EQ(mail.settings().SmtpServers.size(), c.serversKept) << c.what;
        // A load error leaves bNoMail false, unlike a config that merely lacks servers or
        // receivers. Both make the load return false.
        EXPECT_FALSE(mail.settings().bNoMail) << c.what;
        EXPECT_TRUE(mail.settings().MailReceivers.empty()) << c.what;
    }
}

TEST_F(SchedulerMailTest, MissingConfigNamesTheFile) {
    auto mail = makeMail();
    EXPECT_FALSE(load(mail));
    ASSERT_EQ(loadErrors.size(), 1u);
    EXPECT_EQ(loadErrors[0],
              ServiceStrings().text(ServiceText::FileNotLoaded) + (folder.path() / "config.xml").string() + ": " +
                  std::strerror(ENOENT));
    // The check above takes its text from the same string table, so only this literal notices a
    // changed wording.
    EXPECT_EQ(ServiceStrings().text(ServiceText::FileNotLoaded), "Die folgende Datei konnte nicht geladen werden: ");
}

TEST_F(SchedulerMailTest, LogMailGoesToTheFirstTaskOfThatName) {
    auto sink = SmtpSink::Start(folder.path() / "sink");
    ASSERT_TRUE(sink);
    writeConfig(Config(PlainServer(sink->serverName()), ""));
    std::ofstream(folder.path() / "log.xml") << "<log/>";
    CurlMailer mailer;
    auto mail = makeMail(&mailer);
    EXPECT_FALSE(load(mail));  // no receiver: alerts off, log mail still possible

    TaskTable tasks(3);
    tasks[0].name = "Andere";
    tasks[0].exe = "x@firma.example";
    tasks[1].name = "Log senden";
    // For a log mail task, exe holds the receiver's address. Two tasks share the name, and the
    // first in table order decides.
    tasks[1].exe = "erster@firma.example";
    tasks[2].name = "Log senden";
    tasks[2].exe = "zweiter@firma.example";
    EXPECT_TRUE(mail.SendLogFile("Log senden", tasks).ok());
    // With no receivers loaded this sends nothing and logs nothing, so the sink holds just the log
    // mail.
    mail.SendAlertMail("Log senden");

    auto mails = sink->messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"erster@firma.example"});
    EXPECT_TRUE(logEntries.empty());
}

TEST_F(SchedulerMailTest, LogMailFailureCarriesTheSystemErrorOfTheLastAttempt) {
    // Holds its port bound without listening, so it has to live until the send is over.
    testing::DeadPort dead;
    writeConfig(Config(PlainServer(dead.serverName()), "<reciever>a@firma.example</reciever>"));
    CurlMailer mailer;
    auto mail = makeMail(&mailer);
    // A successful load rules out the settings as the cause, which leaves the refused connection.
    ASSERT_TRUE(load(mail));
    TaskTable tasks(1);
    tasks[0].name = "Log senden";
    tasks[0].exe = "chef@firma.example";
    auto result = mail.SendLogFile("Log senden", tasks);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.code(), ECONNREFUSED);
}

// With no server nothing can go out: the task fails with message 140 as its words, so the
// dispatcher writes that entry and sends the alert like for any other failure.
TEST_F(SchedulerMailTest, LogMailWithoutAnyServerFailsWithItsOwnText) {
    writeConfig(Config("", "<reciever>a@firma.example</reciever>"));
    // A mailer is supplied so that the missing server, not a null queue, is what makes the send
    // fail.
    CurlMailer mailer;
    auto mail = makeMail(&mailer);
    EXPECT_FALSE(load(mail));
    TaskTable tasks(1);
    tasks[0].name = "Log senden";
    tasks[0].exe = "chef@firma.example";
    const auto result = mail.SendLogFile("Log senden", tasks);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.code(), 0) << "a code of 0 would keep the dispatcher from writing the entry";
    EXPECT_EQ(result.error(), "Die Log Datei konnte nicht gesendet werden.");
}

}  // namespace
}  // namespace plandrel
