// Before a save the service's own check (the zorbex program beside quenrow) reads what is
// about to be written; what it would refuse is saved only when the user insists.
#include <filesystem>

#include <QLineEdit>

#include "config_app/mail_page/mail_page.h"
#include "config_app/settings/save_check_question.h"
#include "config_app/settings/save_load.h"
#include "config_app/settings/service_check.h"
#include "readme_example.h"
#include "service/check/settings_check.h"
#include "window_fixture.h"

namespace plandrel::testing {
namespace {

// Checks the question asked before a save, from the service's verdict on a file to the text the
// user reads. The window tests write a variant of the README's example, open the window on it,
// edit the mail subject and save; the recorded dialogs and the bytes of config.xml then show what
// happened. installService() has to come before the save for the tests that need the service's
// program. The last test needs no window and feeds the parsing and describing functions directly.
class SaveCheckTest : public WindowTest {
protected:
    // The service program where an installation has it: beside quenrow, with the libraries
    // it loads from its own folder.
    void installService() const {
        const std::filesystem::path program(ZORBEX_PROGRAM);
        // copy_file without options throws when the target exists, so this can run only once for a
        // folder.
        std::filesystem::copy_file(program, dir() / program.filename());
        for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
            if (entry.path().extension() == ".so") std::filesystem::copy_file(entry.path(), dir() / entry.path().filename());
        }
    }
    void editSubject(const char* subject) const { window->mailPage().txtMailSubject->setText(QString::fromUtf8(subject)); }
};

TEST_F(SaveCheckTest, TheReadmeExampleLoadsInBothProgramsWithoutAMessage) {
    writeConfig(ReadmeExampleConfig());
    open();
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text.toStdString();
    // Ties the README to the test: its example must keep one task with an interval of five
    // minutes.
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_FALSE(tasks()[0].unread.has_value());
    EXPECT_EQ(tasks()[0].interval, (TimeGroup{0, 5, 0}));

    // This check runs inside the test process, without the copied program. Any finding, even a
    // warning, fails the test with its own line as the message.
    const std::vector<SettingsFinding> findings = CheckSettingsFile({configFile(), dir(), false});
    for (const SettingsFinding& finding : findings) ADD_FAILURE() << FindingLine(configFile(), finding);
}

TEST_F(SaveCheckTest, WhatTheServiceWouldRefuseIsSavedOnlyWhenTheUserSaysYes) {
    installService();
    // "eins" is text where a number belongs. Replaced() also fails the test if the README no
    // longer contains the flag element.
    writeConfig(Replaced(ReadmeExampleConfig(), "<flag>1</flag>", "<flag>eins</flag>"));
    open();
    // Opening the window may already have asked something; cleared, the count below belongs to the
    // save alone.
    dialogs.asked.clear();

    // The default answer is No: nothing is written, the changes stay pending.
    const std::string before = readConfig();
    editSubject("Erster Versuch");
    EXPECT_FALSE(SaveSettings(*window));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].buttons, MsgButtons::YesNoDefaultNo);
    const QString question = dialogs.asked[0].text;
    EXPECT_TRUE(question.contains(QString::fromUtf8("Task „Backup“: "))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("eins"))) << question.toStdString();
    // The table's line marker becomes a line break: the question ends on its own line.
    EXPECT_FALSE(question.contains(QStringLiteral("\\n"))) << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("\n\nTrotzdem speichern?"))) << question.toStdString();
    EXPECT_EQ(readConfig(), before);
    // No backup either: a refused save must stop before it touches the folder.
    EXPECT_FALSE(std::filesystem::exists(dir() / "config.xml.bak"));

    // Yes: the save goes on as without the check.
    dialogs.asked.clear();
    dialogs.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(SaveSettings(*window));
    EXPECT_EQ(dialogs.asked.size(), 1u);
    // The subject was not typed again, so finding it proves that the first attempt's edit survived
    // the No.
    EXPECT_NE(readConfig().find("Erster Versuch"), std::string::npos);
    // The value that could not be read is written back as it stood, not replaced by a default.
    EXPECT_NE(readConfig().find("<flag>eins</flag>"), std::string::npos);
}

TEST_F(SaveCheckTest, WhatTheServiceTakesIsSavedWithoutAQuestion) {
    // The program is in place here too, so that the missing question speaks for the config and not
    // for a check that could not run.
    installService();
    writeConfig(ReadmeExampleConfig());
    open();
    editSubject("Neu");
    EXPECT_TRUE(SaveSettings(*window));
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text.toStdString();
    EXPECT_NE(readConfig().find("Neu"), std::string::npos);
}

TEST_F(SaveCheckTest, TheCheckOutputIsReadLineByLineAndProblemsAreNamedByTask) {
    struct Case {
        const char* line;
        std::optional<ServiceFinding> expected;
    };
    const Case cases[] = {
        {"/tmp/c.xml:12: Fehler: Das Element fehlt", ServiceFinding{12, "Fehler: Das Element fehlt"}},
        {"/tmp/c.xml:3:17: Fehler: kein XML", ServiceFinding{3, "Fehler: kein XML"}},
        {"/tmp/c.xml: Fehler: keine Tasks", ServiceFinding{0, "Fehler: keine Tasks"}},
        {"/tmp/c.xml:9: Warnung: startet nie", ServiceFinding{9, "Warnung: startet nie"}},
        {"/tmp/anders.xml:12: Fehler: x", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto found = ParseFindingLine(c.line, "/tmp/c.xml");
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (!found) continue;
        EXPECT_EQ(found->line, c.expected->line);
        EXPECT_EQ(found->text, c.expected->text);
    }

    const std::string bytes =
        "<settings>\n<front_settings/>\n<task_list>\n<task>\n<name>Eins</name>\n</task>\n"
        "<task>\n<name>Zwei</name>\n<flag>x</flag>\n</task>\n</task_list>\n</settings>\n";
    const std::string described = DescribeFindings(bytes, {{9, "Fehler: A"}, {2, "Fehler: B"}, {0, "Fehler: C"}, {5, "Fehler: D"}});
    EXPECT_EQ(described, "Task „Zwei“: Fehler: A\nFehler: B\nFehler: C\nTask „Eins“: Fehler: D");
}

}  // namespace
}  // namespace plandrel::testing
