// The update check as the user meets it: the update window fetching from a real HTTP
// server on loopback, the messages in their order, the quiet start-up check and the
// download page handed to the browser seam.

#include <QMovie>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

#include "common/string_table.h"
#include "config_app/update_check/update_window.h"
#include "loopback_http_server.h"
#include "platform/process/browser_launcher.h"
#include "scripted_dialogs.h"
#include "resources/config_text.h"

// GoogleTest finds PrintTo through the namespace of the argument's type, and QString is in the
// global one, so this function has to stand outside plandrel. It makes failed comparisons show the
// text itself.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace plandrel::testing {
namespace {

// Takes the place of the real browser: it notes each address and reports success, so no page opens
// during a test.
class RecordingBrowser : public BrowserLauncher {
public:
    bool OpenPage(const std::string& url) override {
        pages.push_back(url);
        return true;
    }
    std::vector<std::string> pages;
};

QByteArray Description(const char* version) {
    return QByteArray("<?xml version=\"1.0\"?>\n<plandrel_update><appversion>") + version +
           "</appversion></plandrel_update>\n";
}

QString Text(ConfigText id) { return ConfigStrings().qtext(id); }

// Gives each test its own server, program folder, browser and dialogs, with local version 1.9. A
// test changes what it needs in setup and then calls check(), which returns once the update window
// has closed.
class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        // Description and download page get different hosts, so a test can tell which of the two
        // addresses reached the browser.
        setup.endpoints = {server.address(), QUrl(QStringLiteral("http://www.plandrel.test"))};
        setup.programDirectory = programDir.path().toStdString();
        setup.browser = &browser;
        setup.isConnected = [] { return true; };
        setup.timeoutMs = 5000;
        // Needs programDirectory, so it has to come after that assignment.
        writeLocalVersion("1.9");
        // The update window runs for real; the seam only notes that it was shown.
        dialogs.onDialog = [](QDialog& dialog) { return dialog.exec(); };
    }

    void writeLocalVersion(const char* version) const {
        std::ofstream(setup.programDirectory / "plandrel_update.xml") << Description(version).toStdString();
    }
    void serve(const QByteArray& content) { server.serve(QStringLiteral("update/plandrel_update.xml"), content); }
    // quiet is passed so that the check can change it: tests read it afterwards to see whether the
    // quiet mode has ended.
    void check() { CheckForUpdate(setup, dialogs, quiet, nullptr); }

    test::LoopbackHttpServer server;
    QTemporaryDir programDir;
    RecordingBrowser browser;
    ScriptedDialogs dialogs;
    UpdateCheckSetup setup;
    bool quiet = false;
};

TEST_F(UpdateCheckTest, NewerVersionOffersTheDownloadPage) {
    serve(Description("2.0"));
    dialogs.answers = {MsgAnswer::Yes};
    check();
    ASSERT_EQ(dialogs.texts(), std::vector<QString>{Text(ConfigText::NewVersionQuestion)});
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Information);
    EXPECT_EQ(browser.pages, std::vector<std::string>{"http://www.plandrel.test/download.htm#plandrel"});
    EXPECT_EQ(dialogs.dialogs, std::vector<QString>{QStringLiteral("frmUpdate")});

    // browser.pages is not cleared, so a size of 1 below means that the answer No opened no
    // further page.
    dialogs.asked.clear();
    dialogs.answers = {MsgAnswer::No};
    check();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{Text(ConfigText::NewVersionQuestion)});
    EXPECT_EQ(browser.pages.size(), 1u);
}

TEST_F(UpdateCheckTest, NoNewerVersionSays224UnlessQuiet) {
    struct Case {
        const char* remote;
        bool quiet;
        bool says224;
    };
    // The local version is 1.9. Compared as text, 1.10 is lower, so it gives the same message as
    // 1.9 and 1.8. The last row repeats the equal version in quiet mode, where the message is left
    // out.
    for (const Case& c : {Case{"1.9", false, true}, Case{"1.10", false, true}, Case{"1.8", false, true},
                          Case{"1.9", true, false}}) {
        serve(Description(c.remote));
        dialogs.asked.clear();
        quiet = c.quiet;
        check();
        EXPECT_EQ(dialogs.texts(),
                  c.says224 ? std::vector<QString>{Text(ConfigText::NoUpdate)} : std::vector<QString>{})
            << c.remote;
        EXPECT_FALSE(quiet) << "the quiet mode ends with the first check that finds nothing new";
    }
    EXPECT_TRUE(browser.pages.empty());
}

TEST_F(UpdateCheckTest, QuietModeOutlivesAFailedCheck) {
    serve("not a description");
    quiet = true;
    check();
    EXPECT_TRUE(dialogs.asked.empty());
    // An answer that cannot be read is not a finding of "nothing new", so the next check is still
    // quiet.
    EXPECT_TRUE(quiet);
}

TEST_F(UpdateCheckTest, ServerDownGives235With236AndTheReasonOnly) {
    // The description's address alone is redirected to a port where nobody listens; the local file
    // stays valid.
    setup.endpoints.server = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(test::ClosedLoopbackPort()));
    check();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    const QString prefix = Text(ConfigText::UpdateServerUnreachable) + QStringLiteral("\r\n") +
                           Text(ConfigText::FailureCause) + QStringLiteral("\r\n");
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(prefix)) << dialogs.asked[0].text.toStdString();
    // The reason after the prefix comes from the network layer and its wording can vary, so the
    // test checks just that there is one.
    EXPECT_GT(dialogs.asked[0].text.size(), prefix.size());
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Information);
}

TEST_F(UpdateCheckTest, MissingLocalDescriptionGives222WithTheReason) {
    serve(Description("2.0"));
    // SetUp wrote this file. Without it, even the newer 2.0 on the server does not lead to a
    // question or to the browser.
    std::filesystem::remove(setup.programDirectory / "plandrel_update.xml");
    check();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(Text(ConfigText::UpdateFileNotLoaded) + QLatin1Char(' ')))
        << dialogs.asked[0].text.toStdString();
    EXPECT_TRUE(browser.pages.empty());
}

TEST_F(UpdateCheckTest, AnAnswerThatIsNoXmlIsSilent) {
    // The open tags make this text ill-formed. quiet is false here, so the silence comes from the
    // kind of answer and not from the mode.
    serve("<html><p>Wartungsarbeiten");
    check();
    EXPECT_TRUE(dialogs.asked.empty());
}

TEST_F(UpdateCheckTest, WithoutConnectionOnly225EvenWhenQuiet) {
    setup.isConnected = [] { return false; };
    quiet = true;
    check();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{Text(ConfigText::NotOnline)});
    // The connection is tested first: without one, the update window is not even shown.
    EXPECT_TRUE(dialogs.dialogs.empty());
}

TEST_F(UpdateCheckTest, TheAnimationMovesWhileTheServerThinks) {
    QTcpServer silent;  // takes the request and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    setup.endpoints.server = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    setup.timeoutMs = 1500;
    // The program folder starts without an animation, so the file has to be in place before
    // check() opens the window.
    std::filesystem::copy_file(PLANDREL_SOURCE_DIR "/resources/update.gif", setup.programDirectory / "update.gif");

    int framesSeen = 0;
    bool running = false;
    // This replaces the handler from SetUp, so it has to run the dialog itself. The cast relies on
    // the update window being the dialog that arrives here.
    dialogs.onDialog = [&](QDialog& dialog) {
        auto& window = static_cast<UpdateWindow&>(dialog);
        // With the window as context, both the connection and the timer below end with it.
        QObject::connect(window.animation(), &QMovie::frameChanged, &window, [&] { ++framesSeen; });
        // 700 ms lies well inside the 1500 ms time-out, so the request must still be waiting when
        // the state is read.
        QTimer::singleShot(700, &window, [&] { running = window.checkRunning(); });
        return dialog.exec();
    };
    check();
    EXPECT_TRUE(running);
    // 1500 ms at 100 ms a frame would give about 15 changes; asking for 4 leaves room for a slow
    // machine but still fails if the wait blocks the event loop.
    EXPECT_GE(framesSeen, 4) << "frames every 100 ms while the request waits";
    ASSERT_EQ(dialogs.asked.size(), 1u);  // the time-out, reported as a failed connection
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(Text(ConfigText::UpdateServerUnreachable)));
}

}  // namespace
}  // namespace plandrel::testing
