// LoadSettings and SaveSettings through the window: config.xml in, controls and lists, config.xml out.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

#include "common/config_reader.h"
#include "common/config_writer.h"
#include "common/pass_phrase.h"
#include "common/password_cipher.h"
#include "common/xml_document.h"
#include "tests/common/run_script_config.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/settings/save_load.h"
#include "config_app/task_page/task_page.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/service_panel_view.h"
#include "window_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

// The cipher of the delivered phrase, built once on the first call and shared by the tests. It is
// used to show that a saved file can no longer be read with that phrase.
const PasswordCipher& Cipher() {
    static const PasswordCipher cipher(PassPhrase::Delivered());
    return cipher;
}

// The sample that most tests start from. Its texts carry angle brackets, ampersands, quotes,
// umlauts and a line break, so a round trip also proves the escaping and the encoding. Some values
// double as search text for replaceInConfig: the tests look for <type>2</type>, <flag>15</flag> or
// <adv_opt>1</adv_opt> in the written file, so changing a value here can break a replacement
// further down.
ConfigModel FullModel() {
    ConfigModel model;
    ConfigFrontSettings& front = model.front;
    front.lastWin = "frmMessage";
    front.tooltips = true;
    front.autoUpdate = false;
    front.taskType = 2;
    front.interval = true;
    front.startTime = true;
    front.stopTime = true;
    front.advancedOptions = true;
    front.custom = true;
    // Monday comes first, so this switches on Tuesday, Thursday and Saturday. The list counts
    // because custom is set above.
    front.days = {false, true, false, true, false, true, false};
    front.mailSubject = "Fehler in <TASKNAME> & mehr";
    front.mailText = "Zeile 1\nÄrger mit \"<TASKNAME>\"";
    model.sender = "plandrel@beispiel.de";
    // One server with a login and one without. The stored password is what makes the first save
    // create a pass phrase file, so tests that count messages depend on it.
    model.servers = {{"smtp.beispiel.de", true, "jörg", "geh<eim>&"}, {"relay.intern", false, "", ""}};
    model.receivers = {"admin@beispiel.de", "ops@beispiel.de"};
    ConfigTask backup;
    backup.name = "Sicherung <täglich>";
    backup.exe = "/usr/bin/rsync";
    backup.param = "-a \"/srv daten\" /backup";
    backup.visible = true;
    backup.type = 0;
    // The flag tells which groups the task uses. 15 turns on interval, start, stop and days
    // together, while the 2 of the second task turns on the start time alone.
    backup.flag = 15;
    // Time groups are written as second, minute, hour: {0, 30, 1} is an interval of one hour and
    // thirty minutes, and the start {0, 0, 7} is seven o'clock.
    backup.interval = {0, 30, 1};
    backup.start = {0, 0, 7};
    backup.stop = {0, 0, 19};
    backup.days = {true, true, true, true, true, false, false};
    backup.noOverlap = true;
    backup.catchUp = true;
    ConfigTask reboot;
    reboot.name = "Neustart";
    // Type 2 differs from the first task's 0 on purpose for the tests: <type>2</type> then occurs
    // in the second task and not in the first.
    reboot.type = 2;
    reboot.flag = 2;
    reboot.start = {30, 15, 3};
    model.tasks = {backup, reboot};
    return model;
}

// Tests put a config.xml into the folder, open the window on it, work the controls and read the
// file back. writeModel and replaceInConfig prepare the file and must run before the window
// starts; savedModel, lines and servers look at the outcome.
class SettingsTest : public WindowTest {
protected:
    // Written with the folder's pass phrase, as quenrow would after its first save.
    void writeModel(const ConfigModel& model) {
        // The cipher is looked up for the folder at the time of the call, so a pass phrase file
        // left by an earlier save is used again. A failed ASSERT leaves this helper, not the
        // calling test.
        const Result<PasswordCipher> cipher = PasswordCipherFor(dir());
        ASSERT_TRUE(cipher) << cipher.error();
        ASSERT_TRUE(SaveConfig(configFile(), model, cipher.value()));
    }
    // Changes the first occurrence of the text and no later one. The search must succeed: if the
    // writer spelled the element differently, the test would otherwise go on with an unchanged
    // file and prove nothing.
    void replaceInConfig(const std::string& from, const std::string& to) {
        std::string text = readConfig();
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        writeConfig(text.replace(at, from.size(), to));
    }
    // Read as the service would: with the folder's pass phrase (its own one once a save
    // stored a password).
    ConfigModel savedModel() const {
        const Result<PasswordCipher> cipher = PasswordCipherFor(dir());
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and an empty model is handed back, which keeps cipher.value() from being reached
        // without a cipher.
        EXPECT_TRUE(cipher) << cipher.error();
        if (!cipher) return {};
        ConfigReadResult read = ReadConfig(configFile(), cipher.value());
        // Reading back must also be complete, so a test that calls this proves that the save left
        // no element missing or unreadable.
        EXPECT_TRUE(read.complete) << read.error;
        return read.model;
    }
    // Goes through the item model of the common base class, so it serves the plain list views and
    // the list widget alike. It returns the texts as displayed, not the records behind them.
    QStringList lines(const char* list) const {
        QStringList result;
        const QAbstractItemModel* model = control<QAbstractItemView>(list)->model();
        for (int i = 0; i < model->rowCount(); ++i) result << model->index(i, 0).data().toString();
        return result;
    }
    // A reference into the page of the current window: it must not be kept across window.reset().
    const std::vector<ConfigMailServer>& servers() const { return window->mailPage().servers->records(); }
    // Expects exactly one message in dialogs.asked, so a test that has already caused messages
    // must clear the list first. The text has to go on after the fixed opening sentence, which
    // shows that a reason was added.
    void expectOneLoadFailure(const std::string& mentioning) {
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_TRUE(dialogs.asked[0].text.startsWith(S(ConfigText::ConfigFileNotLoaded)));
        EXPECT_GT(dialogs.asked[0].text.size(), S(ConfigText::ConfigFileNotLoaded).size());
        EXPECT_NE(dialogs.asked[0].text.toStdString().find(mentioning), std::string::npos) << dialogs.asked[0].text.toStdString();
        EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Information);
    }
};

TEST_F(SettingsTest, MissingFileShowsTheParserReasonAndStartsEmptyOnTheTaskPage) {
    open();
    expectOneLoadFailure("");
    EXPECT_EQ(window->pageShowing(), MainWindow::Page::Task);
    EXPECT_EQ(window->windowTitle(), S(ConfigText::WindowTitle));  // no page switch yet after the captions
    // Filling the controls at the start must not count as an edit, or the user would be asked to
    // save without having changed anything.
    EXPECT_FALSE(hasChanged());
    EXPECT_EQ(window->panel().ImgBtnSave->pictureName(), QStringLiteral("save_clean"));
    // With no file there is no task type to select, so the box stays without a choice instead of
    // falling on its first entry.
    EXPECT_EQ(control<QComboBox>("cmbTaskType")->currentIndex(), -1);
    EXPECT_FALSE(window->state().ToolTipsEnabled);
    EXPECT_FALSE(window->mnuToolTipSettings->isChecked());
    EXPECT_TRUE(tasks().empty());
    EXPECT_TRUE(lines("lstWatchTasks").isEmpty());
}

TEST_F(SettingsTest, LastWindowLogOpensTheFreshlyLoadedLogPage) {
    ConfigModel model;
    model.front.lastWin = "frmLog";
    writeModel(model);
    // The window is built by hand because the command has to be replaced after construction and
    // before startUp, which is where the page is opened.
    window = std::make_unique<MainWindow>(dir(), dialogs);
    bool loadedBeforeShown = false;
    // Notes which page shows at the moment the log is loaded. The flag stays false if the command
    // never runs or runs after the page switch, so one check covers both.
    window->commands().loadLogFile = [&] { loadedBeforeShown = window->pageShowing() != MainWindow::Page::Log; };
    window->startUp();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(window->pageShowing(), MainWindow::Page::Log);
    EXPECT_EQ(window->windowTitle(), S(ConfigText::LogViewerTitle));
    EXPECT_TRUE(loadedBeforeShown);
}

// The service would refuse these settings; the program loads them and says why, once.
TEST_F(SettingsTest, SettingsOthersCouldChangeAreLoadedWithAWarning) {
    writeModel(FullModel());
    // Mode 0666 lets group and others write. It is set after writeModel, so the file is complete
    // and the mode is the one thing the start can object to.
    std::filesystem::permissions(configFile(), std::filesystem::perms(0666));
    open();
    ASSERT_EQ(dialogs.asked.size(), 1u);
    const QString text = dialogs.asked[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Der Dienst wird diese Einstellungen nicht ausführen."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString("\"" + configFile().string() +
                                                     "\" ist für Gruppe oder andere beschreibbar")))
        << text.toStdString();
    EXPECT_EQ(tasks().size(), FullModel().tasks.size());
}

// The delivered phrase is known to everybody; the first save of a password as root or the
// service account makes the installation its own, once.
TEST_F(SettingsTest, FirstSavedPasswordGetsAnOwnPassPhraseOnlyTheOwnerReads) {
    writeModel(FullModel());  // stored under the delivered phrase, as an older installation did
    open();
    const auto phraseFile = dir() / "plandrel.passphrase";
    // Neither writing the model nor starting the window may create the phrase file; the save below
    // has to do it.
    ASSERT_FALSE(std::filesystem::exists(phraseFile));
    // No control was edited, so the test marks the settings as changed itself before it presses
    // the save button.
    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);

    struct stat status {};
    ASSERT_EQ(::stat(phraseFile.c_str(), &status), 0);
    // The mask 07777 keeps the special bits in the comparison too, so the mode must be exactly
    // read and write for the owner.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    const Result<PassPhrase> phrase = ReadPassPhrase(dir());
    ASSERT_TRUE(phrase) << phrase.error();
    // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups, and
    // 11 times 4 is 44.
    EXPECT_EQ(phrase.value().reveal().size(), 44u);  // 32 bytes in base64
    EXPECT_NE(phrase.value().reveal(), PassPhrase::Delivered().reveal());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].text.contains(QString::fromStdString(phraseFile.string())));
    // savedModel finds the new phrase file in the folder, so equal servers mean that the password
    // was encrypted again under the new phrase and can be read with it.
    EXPECT_EQ(savedModel().servers, FullModel().servers);
    EXPECT_FALSE(ReadConfig(configFile(), Cipher()).passwordError.empty()) << "no longer the delivered phrase";

    // A second save keeps the phrase and says nothing.
    const std::string phraseText = phrase.value().reveal();
    // The message about the new phrase is dropped here, so that the empty list below speaks for
    // the second save alone.
    dialogs.asked.clear();
    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(ReadPassPhrase(dir()).value().reveal(), phraseText);
}

TEST_F(SettingsTest, FullFileFillsControlsListsAndArrays) {
    writeModel(FullModel());
    open();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(window->pageShowing(), MainWindow::Page::Message);
    EXPECT_TRUE(window->state().ToolTipsEnabled);
    EXPECT_TRUE(window->mnuToolTipSettings->isChecked());
    EXPECT_FALSE(window->mnuAutoUpd->isChecked());
    EXPECT_EQ(control<QComboBox>("cmbTaskType")->currentIndex(), 2);
    for (const char* box : {"optIntervall", "optStartTime", "optStopTime", "optAdvancedSettings"}) {
        EXPECT_TRUE(control<QCheckBox>(box)->isChecked()) << box;
    }
    EXPECT_TRUE(control<QRadioButton>("optCustom")->isChecked());
    // The file's days are off, on, off, on, off, on, off from Monday: Monday is clear, Tuesday and
    // Saturday are ticked.
    EXPECT_FALSE(control<QCheckBox>("optMonday")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("optTuesday")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("optSaturday")->isChecked());
    EXPECT_EQ(control<QLineEdit>("txtMailSubject")->text(), QStringLiteral("Fehler in <TASKNAME> & mehr"));
    EXPECT_EQ(control<QPlainTextEdit>("txtMailText")->toPlainText(), QString::fromUtf8("Zeile 1\nÄrger mit \"<TASKNAME>\""));
    EXPECT_EQ(control<QLineEdit>("txtSender")->text(), QStringLiteral("plandrel@beispiel.de"));
    EXPECT_EQ(lines("lstServerList"), (QStringList{"smtp.beispiel.de", "relay.intern"}));
    ASSERT_EQ(servers().size(), 2u);
    EXPECT_EQ(servers()[0], (ConfigMailServer{"smtp.beispiel.de", true, "jörg", "geh<eim>&"}));
    EXPECT_EQ(servers()[1], (ConfigMailServer{"relay.intern", false, "", ""}));
    EXPECT_EQ(lines("lstListOfRecievers"), (QStringList{"admin@beispiel.de", "ops@beispiel.de"}));
    EXPECT_EQ(lines("lstWatchTasks"), (QStringList{QString::fromUtf8("Sicherung <täglich>"), "Neustart"}));
    ASSERT_EQ(tasks().size(), 2u);
    const ConfigTask& backup = tasks()[0];
    EXPECT_TRUE(backup.hasInterval() && backup.hasStart() && backup.hasStop() && backup.hasDays());
    EXPECT_EQ(backup.interval.hour, 1);
    EXPECT_EQ(backup.interval.min, 30);
    EXPECT_EQ(backup.param, "-a \"/srv daten\" /backup");
    const ConfigTask& reboot = tasks()[1];
    EXPECT_TRUE(reboot.hasStart());
    EXPECT_FALSE(reboot.hasInterval() || reboot.hasStop() || reboot.hasDays());
    // A group that the flag leaves out is loaded as -1, not 0, so it cannot be mistaken for a time
    // of zero seconds.
    EXPECT_EQ(reboot.interval.sec, -1);
    EXPECT_EQ(reboot.start.sec, 30);
    EXPECT_FALSE(hasChanged());
}

TEST_F(SettingsTest, SaveWritesBackWhatWasLoadedWithLastWindowTaskList) {
    const ConfigModel original = FullModel();
    writeModel(original);
    open();
    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    ConfigModel expected = original;
    // The save stores the task list as last window although the message page is showing, so this
    // is the one field that may differ from the loaded model.
    expected.front.lastWin = "frmTaskList";
    EXPECT_EQ(savedModel(), expected);
    EXPECT_EQ(window->pageShowing(), MainWindow::Page::Message);  // the page shown before the save

    // A second start from that file shows the same state, and saving again gives the same bytes.
    const std::string firstSave = readConfig();
    // The old window is destroyed before the new one starts, so nothing but the file carries state
    // into the second run.
    window.reset();
    dialogs.asked.clear();
    open();
    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    // The comparison covers the stored password as well: with the phrase unchanged, it must come
    // out as the same text again.
    EXPECT_EQ(readConfig(), firstSave);
    EXPECT_TRUE(dialogs.asked.empty());
}

// The save writes the settings model, so every edit of a settings control must reach it as
// it happens, whichever page the control is on and whichever page shows at the save.
TEST_F(SettingsTest, EditsOfAPageNotShownAtTheSaveAreWritten) {
    writeModel(FullModel());
    open();
    ASSERT_EQ(window->pageShowing(), MainWindow::Page::Message);
    control<QLineEdit>("txtSender")->setText("neu@beispiel.de");
    control<QLineEdit>("txtMailSubject")->setText("Betreff");
    control<QPlainTextEdit>("txtMailText")->setPlainText("Text");
    // The new receiver goes to the end and row 0 is then removed: admin, ops becomes admin, ops,
    // dritter and finally ops, dritter. Both the saved file and the list on screen are checked
    // against that.
    control<QLineEdit>("txtNewReciever")->setText("dritter@beispiel.de");
    control<QAbstractButton>("ImgBtnAdd")->click();
    control<QListWidget>("lstListOfRecievers")->setCurrentRow(0);
    control<QAbstractButton>("ImgBtnRemove")->click();
    window->showTaskPage();
    control<QComboBox>("cmbTaskType")->setCurrentIndex(4);
    // Tuesday goes off and Sunday on, which turns off, on, off, on, off, on, off into off, off,
    // off, on, off, on, on. The boxes can be set one by one because the sample has custom chosen.
    control<QCheckBox>("optStopTime")->setChecked(false);
    control<QCheckBox>("optTuesday")->setChecked(false);
    control<QCheckBox>("optSunday")->setChecked(true);
    // Triggering the menu entry flips it. The sample starts with tips on, so the saved value must
    // be off.
    window->mnuToolTipSettings->trigger();
    // The log page is in front at the save, so neither of the two edited pages is the one showing.
    window->showLogPage();

    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    ConfigModel expected = FullModel();
    expected.front.lastWin = "frmTaskList";
    expected.front.tooltips = false;
    expected.front.taskType = 4;
    expected.front.stopTime = false;
    expected.front.days = {false, false, false, true, false, true, true};
    expected.front.mailSubject = "Betreff";
    expected.front.mailText = "Text";
    expected.sender = "neu@beispiel.de";
    expected.receivers = {"ops@beispiel.de", "dritter@beispiel.de"};
    EXPECT_EQ(savedModel(), expected);
    EXPECT_EQ(lines("lstListOfRecievers"), (QStringList{"ops@beispiel.de", "dritter@beispiel.de"}));
}

TEST_F(SettingsTest, TheOptionalTaskSwitchesAreWrittenOnlyWhenOn) {
    // A file from before the switches existed comes back byte for byte.
    ConfigModel without = FullModel();
    without.front.lastWin = "frmTaskList";
    // Both switches are turned off in both tasks, so the writer has no reason to mention either
    // element.
    for (ConfigTask& task : without.tasks) task.noOverlap = task.catchUp = false;
    writeModel(without);
    open();
    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    const std::string before = readConfig();
    ASSERT_EQ(before.find("no_overlap"), std::string::npos);
    ASSERT_EQ(before.find("catch_up"), std::string::npos);
    window.reset();
    open();
    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    EXPECT_EQ(readConfig(), before);

    // Each switch on its own survives the save, and only its task carries it.
    for (const bool overlap : {true, false}) {
        // Starts again from the model without switches. Its last window is already the task list,
        // so the save changes nothing else and the models can be compared whole.
        ConfigModel one = without;
        (overlap ? one.tasks[1].noOverlap : one.tasks[1].catchUp) = true;
        writeModel(one);
        window.reset();
        open();
        window->setChangedStatus();
        QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
        EXPECT_EQ(savedModel(), one);
        const std::string saved = readConfig();
        const std::string element = overlap ? "<no_overlap>1</no_overlap>" : "<catch_up>1</catch_up>";
        // Equal first and last positions mean that the element does not occur twice, and a
        // position after the second task's name ties it to that task. Two failed searches would be
        // equal as well, so it is the model comparison above that proves the element is there.
        EXPECT_EQ(saved.find(element), saved.rfind(element));
        EXPECT_GT(saved.find(element), saved.find("Neustart"));
    }
}

TEST_F(SettingsTest, SwitchValuesOtherThanZeroOrOneChangeNothing) {
    ConfigModel model;
    model.front.tooltips = true;
    model.front.autoUpdate = true;
    writeModel(model);
    // 2 and -3 are valid numbers, so the load reports nothing, yet they are neither on nor off and
    // the switches keep their starting value of false. A text in the same place is reported, as
    // the broken value test shows.
    replaceInConfig("<tooltips>1</tooltips>", "<tooltips>2</tooltips>");
    replaceInConfig("<autoupd>1</autoupd>", "<autoupd>-3</autoupd>");
    int updateChecks = 0;
    window = std::make_unique<MainWindow>(dir(), dialogs);
    window->commands().checkForUpdate = [&] { ++updateChecks; };
    window->startUp();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_FALSE(window->state().ToolTipsEnabled);
    EXPECT_FALSE(window->mnuToolTipSettings->isChecked());
    EXPECT_FALSE(window->state().AutoUpdateEnabled);
    // The command is replaced before startUp, so a check started by the value -3 would have been
    // counted here.
    EXPECT_EQ(updateChecks, 0);
    EXPECT_FALSE(window->state().QuietUpdateCheck);
}

TEST_F(SettingsTest, AutoUpdateRunsAQuietCheckAtStart) {
    ConfigModel model;
    model.front.autoUpdate = true;
    writeModel(model);
    window = std::make_unique<MainWindow>(dir(), dialogs);
    bool quiet = false;
    // The quiet state is read while the command runs, since that is when the check needs it. The
    // result stays false if the command is never called.
    window->commands().checkForUpdate = [&] { quiet = window->state().QuietUpdateCheck; };
    window->startUp();
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(window->mnuAutoUpd->isChecked());
}

TEST_F(SettingsTest, DaySwitchesOfTheFileCountOnlyForCustom) {
    ConfigModel model;
    // The file contradicts itself on purpose: the work day preset is chosen while the day switches
    // name all seven days.
    model.front.workDays = true;
    model.front.custom = false;
    model.front.days = {true, true, true, true, true, true, true};
    writeModel(model);
    open();
    EXPECT_TRUE(control<QRadioButton>("optWorkDays")->isChecked());
    // The preset decides the boxes, never the file's day switches.
    EXPECT_FALSE(control<QCheckBox>("optSaturday")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("optSunday")->isChecked());
}

TEST_F(SettingsTest, ABrokenValueIsReportedAndEverythingElseIsRead) {
    // One damaged spot per case: the text to replace, its replacement, the tips switch and task
    // type expected after the load, and a word the message must contain.
    struct Case {
        const char* name;
        std::string from;
        std::string to;
        bool tipsOn;
        int taskType;
        std::string mentioned;
    };
    // Damage costs the value it hits and no other. A task kind of 9 falls back to 0, while a bad
    // adv_opt leaves the kind at 2; tips that are no number stay off, while a missing autoupd
    // leaves the tips that were read before it switched on.
    const Case cases[] = {
        {"bad task type of the second task", "<type>2</type>", "<type>zwei</type>", true, 2, "zwei"},
        {"bad editor switch", "<adv_opt>1</adv_opt>", "<adv_opt>x</adv_opt>", true, 2, "adv_opt"},
        {"task kind outside the list", "<task_type>2</task_type>", "<task_type>9</task_type>", true, 0, "task_type"},
        {"tooltips no number", "<tooltips>1</tooltips>", "<tooltips>an</tooltips>", false, 2, "tooltips"},
        {"missing sender", "<sender>plandrel@beispiel.de</sender>", "", true, 2, "sender"},
        {"missing autoupd after the tips switch", "<autoupd>0</autoupd>", "", true, 2, "autoupd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass writes the whole sample again, so the damage of one case does not carry over
        // into the next.
        writeModel(FullModel());
        replaceInConfig(c.from, c.to);
        dialogs.asked.clear();
        open();
        expectOneLoadFailure(c.mentioned);
        EXPECT_EQ(window->state().ToolTipsEnabled, c.tipsOn);
        EXPECT_EQ(control<QComboBox>("cmbTaskType")->currentIndex(), c.taskType);
        // Views and records are counted separately, because a list could show two rows while the
        // data behind it lost one, or the other way round.
        EXPECT_EQ(lines("lstServerList").size(), 2);
        EXPECT_EQ(servers().size(), 2u);
        EXPECT_EQ(lines("lstListOfRecievers").size(), 2);
        EXPECT_EQ(lines("lstWatchTasks").size(), 2);
        EXPECT_EQ(tasks().size(), 2u);
        EXPECT_FALSE(hasChanged());
    }
}

TEST_F(SettingsTest, ABrokenTaskIsShownGreyedAndSavedBackUnchanged) {
    writeModel(FullModel());
    replaceInConfig("<flag>15</flag>", "<flag>fünfzehn</flag>");
    // The mode is fixed so that the backup can be compared with a known value below. Without write
    // access for others, the start also has no second message to give.
    std::filesystem::permissions(configFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string before = readConfig();
    open();
    // The path counts from 1 as XPath does, so task[1] is the first task, the one whose flag was
    // replaced.
    expectOneLoadFailure("/settings/task_list/task[1]/flag");
    EXPECT_EQ(lines("lstWatchTasks"), (QStringList{QString::fromUtf8("Sicherung <täglich>"), "Neustart"}));
    const QAbstractItemModel* list = control<QListView>("lstWatchTasks")->model();
    // The two rows are compared with each other, not with a fixed colour, so the check does not
    // depend on the palette in use.
    const auto foreground = [list](int row) { return list->index(row, 0).data(Qt::ForegroundRole).value<QBrush>().color(); };
    const auto toolTip = [list](int row) { return list->index(row, 0).data(Qt::ToolTipRole).toString(); };
    EXPECT_NE(foreground(0), foreground(1)) << "greyed";
    EXPECT_TRUE(toolTip(0).contains(QString::fromUtf8("fünfzehn"))) << toolTip(0).toStdString();
    // A readable task's tip is its whole line, with no reason in it.
    EXPECT_TRUE(toolTip(1).startsWith(QStringLiteral("Neustart · "))) << toolTip(1).toStdString();
    EXPECT_FALSE(toolTip(1).contains(QString::fromUtf8("fünfzehn")));

    control<QLineEdit>("txtMailSubject")->setText("Neuer Betreff");
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    // The save itself only tells about the pass phrase it made for the stored password.
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_TRUE(dialogs.asked[1].text.contains(QStringLiteral("plandrel.passphrase"))) << dialogs.asked[1].text.toStdString();

    const std::string after = readConfig();
    // The element must come back with its unreadable text. A writer that put a default in its
    // place would destroy what the user could still correct by hand.
    EXPECT_NE(after.find("<flag>fünfzehn</flag>"), std::string::npos) << after;
    EXPECT_NE(after.find("Neuer Betreff"), std::string::npos);
    xml::Document saved;
    ASSERT_TRUE(saved.loadXML(after));
    // Two tasks, with the broken one still first: it was neither dropped, nor written twice, nor
    // moved behind the readable one.
    EXPECT_EQ(saved.selectNodes("/settings/task_list/task").length(), 2u);
    EXPECT_EQ(saved.selectSingleNode("/settings/task_list/task[1]/name").text(), "Sicherung <täglich>");

    // The file before the save stays beside it, with its mode.
    const auto backup = dir() / "config.xml.bak";
    ASSERT_TRUE(std::filesystem::exists(backup));
    std::ifstream in(backup, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), before);
    EXPECT_EQ(std::filesystem::status(backup).permissions(), std::filesystem::status(configFile()).permissions());
    EXPECT_EQ(std::filesystem::status(backup).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(SettingsTest, TheDemoConfigurationKeepsItsTasksThroughLoadAndSave) {
    // As scripts/run writes it (front_settings has only the two mail texts), with its task
    // written out three times by hand.
    std::string text = testing::RunScriptConfig(PLANDREL_SOURCE_DIR "/scripts/run", dir().string());
    const auto taskBegin = text.find("<task>");
    const auto taskEnd = text.find("</task>");
    ASSERT_NE(taskBegin, std::string::npos) << "scripts/run writes no config.xml any more";
    ASSERT_NE(taskEnd, std::string::npos);
    // The 7 is the length of the closing </task> tag, so the piece runs from the opening tag
    // through the closing one.
    const std::string task = text.substr(taskBegin, taskEnd + 7 - taskBegin);
    const auto nameAt = task.find("<name>Demo</name>");
    ASSERT_NE(nameAt, std::string::npos);
    std::string tasks;
    for (const char* name : {"Eins", "Zwei", "Drei"}) {
        // Every pass works on a fresh copy of the task, so nameAt stays valid. The 17 characters
        // replaced are <name>Demo</name>: 6 for the opening tag, 4 for the name and 7 for the
        // closing tag.
        tasks += std::string(task).replace(nameAt, 17, std::string("<name>") + name + "</name>");
    }
    writeConfig(text.replace(taskBegin, task.size(), tasks));
    open();
    // The missing window state is named on one line.
    const std::string missing = FillPlaceholders(
        ConfigStrings().text(ConfigText::ElementsMissing),
        {"/settings/front_settings", "\"last_win\", \"tooltips\", \"autoupd\", \"task_type\", \"interval\", "
                                     "\"start_time\", \"stop_time\", \"adv_opt\", \"work_days\", \"week_end\", \"daily\", "
                                     "\"custom\", \"monday\", \"tuesday\", \"wednesday\", \"thursday\", \"friday\", "
                                     "\"saturday\", \"sunday\""});
    // The expected line is built from the program's own string table, so rewording the message
    // does not break the test. The order of the element names does matter, since the line is
    // searched for as one piece.
    expectOneLoadFailure(missing);
    EXPECT_FALSE(dialogs.asked[0].text.contains(QStringLiteral("/settings/front_settings/"))) << dialogs.asked[0].text.toStdString();
    EXPECT_EQ(lines("lstWatchTasks"), (QStringList{"Eins", "Zwei", "Drei"}));
    // The section lacks its window state, but the mail subject it does have is still taken over.
    EXPECT_EQ(control<QLineEdit>("txtMailSubject")->text(), QStringLiteral("plandrel"));

    window->setChangedStatus();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    // The read inside savedModel must be complete, so the save has also filled in the elements the
    // demo file lacked.
    const ConfigModel saved = savedModel();
    ASSERT_EQ(saved.tasks.size(), 3u);
    EXPECT_EQ(saved.tasks[2].name, "Drei");
    // Seconds come first: {5, 0, 0} is an interval of five seconds.
    EXPECT_EQ(saved.tasks[0].interval, (TimeGroup{5, 0, 0}));
    EXPECT_EQ(saved.front.mailText, "Task <TASKNAME> failed");
    EXPECT_TRUE(std::filesystem::exists(dir() / "config.xml.bak"));
}

TEST_F(SettingsTest, TheBackupKeepsTheFileFromBeforeTheFirstSaveOfARun) {
    writeModel(FullModel());
    const std::string original = readConfig();
    // Reads the backup anew at each call, so the loop sees its state after each save.
    const auto backup = [this] {
        std::ifstream in(dir() / "config.xml.bak", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    open();
    for (const char* subject : {"Erster", "Zweiter"}) {
        control<QLineEdit>("txtMailSubject")->setText(QString::fromLatin1(subject));
        ASSERT_TRUE(SaveSettings(*window));
        EXPECT_NE(readConfig().find(subject), std::string::npos);
        // After the second save the backup must still be the file from before the run, not the one
        // that the first save wrote.
        EXPECT_EQ(backup(), original) << "after the save of " << subject;
    }

    // The next run keeps what its own first save replaced.
    const std::string lastSaved = readConfig();
    // Destroying the window ends the run. The next window's first save may replace the backup,
    // which then holds the version with the second subject.
    window.reset();
    open();
    control<QLineEdit>("txtMailSubject")->setText(QStringLiteral("Dritter"));
    ASSERT_TRUE(SaveSettings(*window));
    EXPECT_EQ(backup(), lastSaved);
}

TEST_F(SettingsTest, AnUnusablePassPhraseFileCostsOnlyTheStoredPasswords) {
    writeModel(FullModel());
    // The temporary stream creates the file and closes it at the end of the statement, before the
    // window starts. It must come after writeModel, which needs a usable cipher for the same
    // folder.
    std::ofstream(dir() / "plandrel.passphrase") << "";  // empty: refused
    open();
    expectOneLoadFailure("plandrel.passphrase");
    EXPECT_EQ(lines("lstWatchTasks").size(), 2);
    EXPECT_EQ(lines("lstListOfRecievers").size(), 2);
    ASSERT_EQ(servers().size(), 2u);
    EXPECT_EQ(servers()[0].user, "jörg");
    // The user name is not encrypted with the password and stays readable; the password alone is
    // left empty.
    EXPECT_TRUE(servers()[0].password.empty());

    // Saving under that file is refused with its reason; config.xml stays as it was.
    const std::string before = readConfig();
    control<QLineEdit>("txtMailSubject")->setText("Fehler");
    dialogs.asked.clear();
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Error);
    // The unchanged bytes matter: the window holds an empty password here, and writing it would
    // lose the one still stored in the file.
    EXPECT_EQ(readConfig(), before);
}

TEST_F(SettingsTest, MalformedFileAppliesNothing) {
    writeConfig("<settings><front_settings>");
    open();
    expectOneLoadFailure("");
    // A file that is not well-formed XML gives no single values to keep, unlike a file with one
    // broken value, so the window keeps its starting state.
    EXPECT_EQ(window->state().LastWindow, QStringLiteral("frmTaskList"));
    EXPECT_TRUE(tasks().empty());
}

TEST_F(SettingsTest, AFailedSaveReportsWithAnErrorIconAndKeepsTheChangesPending) {
    open();
    // This turns config.xml itself into a directory with something in it, which a file cannot be
    // renamed over. It is done after the start, so the load sees a missing file.
    std::filesystem::create_directories(configFile() / "blocker");  // nothing can replace this
    dialogs.asked.clear();
    control<QLineEdit>("txtMailSubject")->setText("Fehler");
    QTest::mouseClick(window->panel().ImgBtnSave, Qt::LeftButton);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Error);
    EXPECT_FALSE(dialogs.asked[0].text.isEmpty());
    // The changed state may be cleared after a successful write and not before, or the edit would
    // be lost at closing without a question.
    EXPECT_TRUE(hasChanged());
    EXPECT_EQ(window->panel().ImgBtnSave->pictureName(), QStringLiteral("save_pending"));
    EXPECT_EQ(control<QLineEdit>("txtMailSubject")->text(), QStringLiteral("Fehler"));

    // Closing offers the changes again; a save that fails once more keeps the window open.
    dialogs.answers = {MsgAnswer::Yes};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.asked.back().icon, MsgIcon::Error);
}

}  // namespace
}  // namespace plandrel::testing
