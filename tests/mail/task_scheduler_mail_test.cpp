// The TaskScheduler's mail operations as the dispatcher reaches them: settings from
// config.xml, the log mail to the task's address, the alert mail to every receiver.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/mail/curl_mailer.h"
#include "service/mail/mail_queue.h"
#include "service/schedule/scheduler_mail_actions.h"
#include "service/schedule/task_scheduler.h"
#include "smtp_sink_process.h"
#include "tests/common/temp_dir.h"

namespace plandrel {
namespace {

using testing::SmtpSink;
using testing::TempDir;

// `exe` serves two purposes: for the log mail task it holds the recipient's address, for "Backup"
// a program path. Name and exe are inserted unescaped.
std::string Task(const std::string& name, int type, const std::string& exe) {
    return "<task><name>" + name + "</name><exe>" + exe + "</exe><param></param><visible>0</visible><type>" +
           std::to_string(type) +
           "</type><flag>1</flag><interval><sec>0</sec><min>1</min><hour>0</hour></interval>"
           "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start><stop><sec>-1</sec><min>-1</min>"
           "<hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>";
}

// Follows the whole way from the file through a real TaskScheduler to the mails at the sink, with
// the actions object reaching the scheduler only through a function.
TEST(TaskSchedulerMail, DispatcherMailActionsReachTheRunningSchedulersSettings) {
    TempDir folder;
    auto sink = SmtpSink::Start(folder.path() / "sink");
    ASSERT_TRUE(sink);
    std::ofstream(folder.path() / "config.xml")
        << "<settings><front_settings><mail_subject>Störung</mail_subject>"
           "<mail_text>&lt;TASKNAME&gt; ist fehlgeschlagen</mail_text></front_settings>"
           "<smtp><servers><sender>zorbex@firma.example</sender><server><servername>" +
               sink->serverName() +
               "</servername><authentify>0</authentify></server></servers>"
               "<recievers><reciever>a@firma.example</reciever><reciever>b@firma.example</reciever></recievers>"
               "</smtp><task_list>" +
               Task("Log senden", 6, "chef@firma.example") + Task("Backup", 0, "/nonexistent/backup") +
               "</task_list></settings>";
    std::ofstream(folder.path() / "log.xml") << "<log/>";

    CurlMailer mailer;
    std::vector<std::string> errors;
    // Sends within the call itself, so the mails have arrived in a fixed order when the sink is
    // read, with no waiting.
    InlineMailQueue queue(mailer);
    SystemClock clock;
    const ServiceContext context{clock, [](const std::string&, const std::string&) {}, &queue};
    TaskSchedulerSetup setup;
    setup.programDirectory = folder.path();
    setup.ListLoadErr = [&](const std::string& e) { errors.push_back(e); };
    auto scheduler = std::make_unique<TaskScheduler>(context, std::move(setup), nullptr);
    const ConfigDocument config = ConfigDocument::Load(folder.path() / "config.xml");
    // The log mail takes its address from the task list, the alert its receivers from the mail
    // settings, so both loads are needed; they share one parsed document.
    ASSERT_TRUE(scheduler->LoadTaskList(config));
    ASSERT_TRUE(scheduler->LoadMailSettings(config));
    EXPECT_TRUE(errors.empty());

    // Passing a function instead of a pointer lets the actions notice that the scheduler is gone:
    // after the reset it returns null, where a stored pointer would dangle.
    SchedulerMailActions actions([&] { return scheduler.get(); });
    EXPECT_TRUE(actions.SendLogFile("Log senden").ok());
    actions.SendAlertMail("Backup");

    auto mails = sink->messages();
    // One log mail plus one alert for each of the two receivers: the alert goes out as separate
    // mails, not as one mail with two recipients.
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_EQ(mails[0].rcptTos, std::vector<std::string>{"chef@firma.example"});
    EXPECT_EQ(mails[0].attachments.size(), 1u);
    EXPECT_EQ(mails[1].rcptTos, std::vector<std::string>{"a@firma.example"});
    EXPECT_EQ(mails[2].rcptTos, std::vector<std::string>{"b@firma.example"});
    // The placeholder is replaced by the task name in quotation marks, so `<TASKNAME>` becomes
    // `"Backup"`.
    EXPECT_EQ(mails[2].body, "\"Backup\" ist fehlgeschlagen");

    // After the stop request there is no scheduler: nothing goes out, the log mail fails.
    scheduler.reset();
    EXPECT_FALSE(actions.SendLogFile("Log senden").ok());
    actions.SendAlertMail("Backup");
    // Still the three from before; an alert sent after the reset would have raised the count.
    EXPECT_EQ(sink->messageCount(), 3);
}

}  // namespace
}  // namespace plandrel
