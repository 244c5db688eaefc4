// The service account window: preselection from the unit, the OK steps around the
// account change, the account picker, all against the mocked systemd.

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "config_app/service_account/browse_for_user.h"
#include "config_app/main_window/unsaved_changes.h"
#include "common/shared_text.h"
#include "common/string_table.h"
#include "config_app/service_account/service_account_window.h"
#include "platform/systemd/account_dropin.h"
#include "service_feature_fixture.h"
#include "resources/config_text.h"

namespace plandrel::testing {
namespace {

using test::SystemBusEnvironment;

// Fixture for the tests that drive the account window from inside the dialog seam.
// openAccountWindow() triggers the menu action, the seam hands the new dialog to the test's
// callback, and the test then compares the messages asked, the drop-in file and the mock's call
// log.
class ServiceAccountWindowTest : public ServiceFeatureTest {
protected:
    // Opens the account window through the menu and lets `drive` work on it.
    void openAccountWindow(const std::function<void(ServiceAccountWindow&)>& drive) {
        // Records that the menu really led to the account window. Without it a callback that never
        // ran would skip its checks and the test would still pass.
        bool shown = false;
        dialogs.onDialog = [&](QDialog& dialog) {
            // The seam gets each modal window of the program, so the type decides who drives it.
            // The picker arrives nested: `drive` clicks Browse while the account window is still
            // being handled, and this same function is entered again.
            if (auto* accountWindow = qobject_cast<ServiceAccountWindow*>(&dialog)) {
                shown = true;
                drive(*accountWindow);
            } else if (auto* picker = qobject_cast<BrowseForUserDialog*>(&dialog); picker && answerPicker) {
                answerPicker(*picker);
            }
            // No event loop runs for the dialog here. The result is what the clicked buttons left
            // behind: Accepted after a successful accept, or 0 when nothing closed the window.
            return dialog.result();
        };
        window->mnuServiceAccount->trigger();
        // A failed ASSERT returns from this helper, not from the calling test, which goes on to
        // its own checks.
        ASSERT_TRUE(shown);
    }
    // Drives the user picker. While it is empty a picker is neither touched nor accepted. Tests
    // set it inside `drive`, before they click Browse.
    std::function<void(BrowseForUserDialog&)> answerPicker;

    // The whole drop-in as text. A file that does not exist also gives an empty string, so tests
    // that expect no drop-in ask the file system instead.
    std::string dropIn() const {
        std::ifstream in(AccountDropInPath(setup.accountSetting.unitDirectory, "zorbex.service"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Three units in turn: one with an empty user, shown as LocalSystem, one running as daemon, and
// none at all, which selects the named account with an empty name.
TEST_F(ServiceAccountWindowTest, PreselectionFollowsTheUnitsAccount) {
    struct Case {
        const char* installedUser;  // nullptr: not installed
        bool localSystem;
        QString shownName;
    };
    for (const Case& c : {Case{"", true, QStringLiteral("LocalSystem")}, Case{"daemon", false, QStringLiteral("daemon")},
                          Case{nullptr, false, QString()}}) {
        // Drops the unit of the previous case; otherwise the case with nullptr would still find
        // the one of daemon.
        SystemBusEnvironment::reset();
        if (c.installedUser) installService("inactive", c.installedUser);
        // The main window is opened for the first case and kept, so the later cases also show that
        // the account window asks for the unit's account each time it opens.
        if (!window) open();
        openAccountWindow([&](ServiceAccountWindow& w) {
            EXPECT_EQ(w.optLocalSys->isChecked(), c.localSystem);
            EXPECT_EQ(w.optSpecUsrAccount->isChecked(), !c.localSystem);
            EXPECT_EQ(w.txtUserName->text(), c.shownName);
            EXPECT_EQ(w.txtUserName->isEnabled(), !c.localSystem);
            EXPECT_EQ(w.imgBtnBrowse->isEnabled(), !c.localSystem);
            EXPECT_EQ(w.txtUserPwd->echoMode(), QLineEdit::Password);
            EXPECT_EQ(w.windowTitle(), ConfigStrings().qtext(ConfigText::ChangeServiceAccount));
        });
    }
}

TEST_F(ServiceAccountWindowTest, DifferentPasswordsGive219AndKeepTheWindowOpen) {
    installService("active");
    open();
    openAccountWindow([&](ServiceAccountWindow& w) {
        w.optSpecUsrAccount->setChecked(true);
        w.txtUserName->setText(QStringLiteral("daemon"));
        w.txtUserPwd->setText(QStringLiteral("secret"));
        // Differs from the first password just in the case of its last letter, so a comparison
        // that ignores case would let it through.
        w.txtUserRptPwd->setText(QStringLiteral("secreT"));
        w.cmdOK->click();
        // 0 is QDialog::Rejected and also the result of a dialog nobody has closed: OK did not
        // accept.
        EXPECT_EQ(w.result(), 0);
    });
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, ConfigStrings().qtext(ConfigText::PasswordsDiffer));
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::Error);
    // The passwords are compared before systemd is asked to do anything, so the running service is
    // not interrupted by a typing error.
    EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty());
    EXPECT_FALSE(window->unsavedChanges().hasChanged());
}

TEST_F(ServiceAccountWindowTest, NamedAccountStopsChangesAndStartsARunningService) {
    installService("active");
    open();
    openAccountWindow([&](ServiceAccountWindow& w) {
        w.optSpecUsrAccount->setChecked(true);
        w.txtUserName->setText(QStringLiteral("planhost\\daemon"));
        w.txtUserPwd->setText(QStringLiteral("secret"));
        w.txtUserRptPwd->setText(QStringLiteral("secret"));
        w.cmdOK->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(dropIn(), "# Written by quenrow when the service account changes.\n[Service]\nUser=daemon\n");
    // The exact comparison above covers this too, but a failure here says plainly that the
    // password reached a file.
    EXPECT_EQ(dropIn().find("secret"), std::string::npos);
    EXPECT_EQ(manager.AccountName("zorbex.service"), "daemon");
    // The order matters: the service stops under the old account, Reload makes systemd read the
    // new drop-in, and the start then uses it. A start before the reload would still run under the
    // old account.
    EXPECT_EQ(SystemBusEnvironment::callLog(),
              (QStringList{QStringLiteral("StopUnit zorbex.service"), QStringLiteral("Reload"),
                           QStringLiteral("StartUnit zorbex.service")}));
    EXPECT_EQ(serviceState(), "running");
    // A completed account change counts as an unsaved change of the main window, whereas the
    // refused one with different passwords does not.
    EXPECT_TRUE(window->unsavedChanges().hasChanged());
}

TEST_F(ServiceAccountWindowTest, LocalSystemOptionWritesTheBuiltInAccount) {
    installService("inactive");
    // Puts the unit on daemon first, so that the switch back has something to undo. This call does
    // its own Reload, the first of the two in the log below.
    ASSERT_TRUE(ChangeServiceAccount(manager, "zorbex.service", "daemon", setup.accountSetting).ok());
    ASSERT_EQ(manager.AccountName("zorbex.service"), "daemon");
    open();
    openAccountWindow([&](ServiceAccountWindow& w) {
        w.optLocalSys->setChecked(true);
        EXPECT_FALSE(w.txtUserName->isEnabled());
        w.cmdOK->click();
    });
    // The drop-in stays, with an empty User=. In systemd an empty assignment resets the setting,
    // so it also overrides an account named earlier in the unit's configuration.
    EXPECT_EQ(dropIn(), "# Written by quenrow when the service account changes.\n[Service]\nUser=\n");
    EXPECT_EQ(manager.AccountName("zorbex.service"), "LocalSystem");
    // One Reload from the preparation and one from OK. There is no stop or start, because the
    // service was inactive.
    EXPECT_EQ(SystemBusEnvironment::callLog(), (QStringList{QStringLiteral("Reload"), QStringLiteral("Reload")}));
}

TEST_F(ServiceAccountWindowTest, UnknownAccountIsRefusedWith357AndTheServiceRunsOn) {
    installService("active");
    open();
    openAccountWindow([&](ServiceAccountWindow& w) {
        w.optSpecUsrAccount->setChecked(true);
        w.txtUserName->setText(QStringLiteral("no-such-account-here"));
        w.cmdOK->click();
        // Unlike different passwords or a lack of access, an unknown account closes the window as
        // accepted. The failure is told by the message, so the result alone does not prove a
        // change.
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              ConfigStrings().qtext(ConfigText::AccountNotChanged) +
                  ConfigStrings().qtext(ConfigText::AccountUnknown).arg(QStringLiteral("no-such-account-here")));
    EXPECT_EQ(dialogs.asked[0].icon, MsgIcon::None);
    // The account is looked up before anything is written: no drop-in is left that would make the
    // next start fail.
    EXPECT_FALSE(std::filesystem::exists(AccountDropInPath(setup.accountSetting.unitDirectory, "zorbex.service")));
    EXPECT_EQ(serviceState(), "running");
}

TEST_F(ServiceAccountWindowTest, ServiceNotInstalledGives355WithTheReason) {
    open();
    openAccountWindow([&](ServiceAccountWindow& w) {
        // Without a unit the named account is already selected, so the name can be typed directly.
        // root exists on the machine, which rules out the unknown account as the reason for the
        // message.
        w.txtUserName->setText(QStringLiteral("root"));
        w.cmdOK->click();
    });
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              ConfigStrings().qtext(ConfigText::ServiceUnreachable) +
                  QString::fromStdString(FillPlaceholders(SharedStrings().text(SharedText::UnitNotFound), {"zorbex.service"})));
}

TEST_F(ServiceAccountWindowTest, PickerChoiceOrCancelReplacesTheName) {
    installService("inactive", "daemon");
    open();
    openAccountWindow([&](ServiceAccountWindow& w) {
        answerPicker = [](BrowseForUserDialog& picker) {
            EXPECT_EQ(picker.windowTitle(), ConfigStrings().qtext(ConfigText::ChooseUser));
            EXPECT_FALSE(picker.cmdOK->isEnabled());
            // The backslash belongs to the search text: it ties the match to the whole user name,
            // so an account whose name merely ends in "root" is not found as well.
            const auto root = picker.lstUsers->findItems(QStringLiteral("\\root"), Qt::MatchEndsWith);
            ASSERT_EQ(root.size(), 1);
            picker.lstUsers->setCurrentItem(root.constFirst());
            picker.cmdOK->click();
        };
        w.imgBtnBrowse->click();
        EXPECT_TRUE(w.txtUserName->text().endsWith(QStringLiteral("\\root"))) << w.txtUserName->text().toStdString();

        answerPicker = [](BrowseForUserDialog& picker) { picker.cmdCancel->click(); };
        w.imgBtnBrowse->click();
        // Cancel does not keep the earlier choice: the field held a name ending in \root and is
        // empty afterwards.
        EXPECT_EQ(w.txtUserName->text(), QString());
    });
}

// The account must be able to use the service's folders before the change: the package's
// layout (settings 0750 and config.xml 0600, root's) keeps "daemon" out of both, and of the
// log folder. The group through which access is given is "nogroup" here, one "daemon" is not in.
class AccountAccessTest : public ServiceAccountWindowTest {
protected:
    // Builds the folders and the settings for one case. The table test below calls it again for
    // each of its cases, so it must also work when the folders exist already.
    void SetUp() override {
        ServiceAccountWindowTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "giving an account access needs root";
        std::filesystem::create_directory(settings);
        std::filesystem::create_directory(logFolder);
        // The temporary stream is closed at the end of this statement. The modes are then set
        // explicitly, because those given at creation depend on the umask.
        std::ofstream(settings / "config.xml") << "<settings/>\n";
        ::chmod(settings.c_str(), 0750);
        ::chmod(logFolder.c_str(), 0750);
        ::chmod((settings / "config.xml").c_str(), 0600);
        // Afresh for each case of a table: no case's change stays for the next.
        AccountChangeSetting fresh;
        fresh.unitDirectory = setup.accountSetting.unitDirectory;
        fresh.localHost = "planhost";
        setup.accountSetting = fresh;
        // The first folder holds the settings the service reads; the list names the folders it
        // writes to. The gaps found below follow from this split.
        setup.accountSetting.folders = ServiceFolders{settings, {logFolder}};
        setup.accountSetting.serviceGroup = "nogroup";
    }
    // Picks daemon and presses OK, leaving the passwords alone. `accepted` tells whether the
    // window closed with success, and each call overwrites it.
    void chooseDaemon() {
        openAccountWindow([&](ServiceAccountWindow& w) {
            w.optSpecUsrAccount->setChecked(true);
            w.txtUserName->setText(QStringLiteral("daemon"));
            w.cmdOK->click();
            accepted = w.result() == QDialog::Accepted;
        });
    }
    // A message of the table as the box shows it, its line markers as line breaks.
    static QString Shown(ConfigText id) {
        return ConfigStrings().qtext(id).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    }
    // The gaps daemon has in the layout from SetUp(), in the order the messages list them:
    // settings folder, config.xml, log folder. A change to the modes or folders there must be
    // followed here.
    QString gapLines() const {
        return ConfigStrings().qtext(ConfigText::AccountCannotRead).arg(QString::fromStdString(settings.string())) + '\n' +
               ConfigStrings().qtext(ConfigText::AccountCannotRead).arg(QString::fromStdString((settings / "config.xml").string())) +
               '\n' + ConfigStrings().qtext(ConfigText::AccountCannotWrite).arg(QString::fromStdString(logFolder.string()));
    }
    // programDir belongs to the base fixture and is therefore constructed before these paths are
    // derived from it.
    std::filesystem::path settings = std::filesystem::path(programDir.path().toStdString()) / "etc";
    std::filesystem::path logFolder = std::filesystem::path(programDir.path().toStdString()) / "log";
    bool accepted = false;
};

TEST_F(AccountAccessTest, AYesGivesAccessThroughTheGroupThatTheDropInAdds) {
    installService("active");
    open();
    dialogs.answers = {MsgAnswer::Yes};
    chooseDaemon();
    ASSERT_EQ(dialogs.texts(), std::vector<QString>{Shown(ConfigText::AccountAccessQuestion)
                                                        .arg(QStringLiteral("daemon"), gapLines(), QStringLiteral("nogroup"))});
    EXPECT_TRUE(accepted);
    EXPECT_EQ(dropIn(), "# Written by quenrow when the service account changes.\n[Service]\nUser=daemon\n"
                        "SupplementaryGroups=nogroup\n");
    EXPECT_EQ(SystemBusEnvironment::callLog(),
              (QStringList{QStringLiteral("StopUnit zorbex.service"), QStringLiteral("Reload"),
                           QStringLiteral("StartUnit zorbex.service")}));
    // 0600 has become 0640: the group may read the file, and others still get nothing.
    EXPECT_EQ(std::filesystem::status(settings / "config.xml").permissions(), std::filesystem::perms(0640));

    // Given once, the next change to that account only needs the group again.
    dialogs.asked.clear();
    chooseDaemon();
    EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked[0].text.toStdString();
    // The drop-in is written anew by each change. Without this line in it the service would run as
    // daemon outside the group and lose the access given before.
    EXPECT_NE(dropIn().find("SupplementaryGroups=nogroup\n"), std::string::npos);
}

TEST_F(AccountAccessTest, BackToTheBuiltInAccountThePassPhraseComesBackToRoot) {
    const auto passPhrase = settings / "plandrel.passphrase";
    // A pass phrase file with mode 0600 is readable by its owner alone, so access through the
    // group does not help and the file itself has to change hands.
    std::ofstream(passPhrase) << "Satz\n";
    ::chmod(passPhrase.c_str(), 0600);
    installService("inactive");
    open();
    // One answer for the change to daemon and one for the change back to root.
    dialogs.answers = {MsgAnswer::Yes, MsgAnswer::Yes};
    chooseDaemon();
    struct stat status {};
    ASSERT_EQ(::stat(passPhrase.c_str(), &status), 0);
    // 1 is the usual user id of daemon on Linux distributions.
    EXPECT_EQ(status.st_uid, 1u) << "handed to daemon";

    dialogs.asked.clear();
    openAccountWindow([&](ServiceAccountWindow& w) {
        w.optLocalSys->setChecked(true);
        w.cmdOK->click();
    });
    // Only the ownership of the pass phrase is left to ask about. The folders and config.xml are
    // no gap for root, whom their permissions do not keep out.
    ASSERT_EQ(dialogs.texts(),
              std::vector<QString>{Shown(ConfigText::AccountAccessQuestion)
                                       .arg(QStringLiteral("root"),
                                            ConfigStrings().qtext(ConfigText::AccountNotPassPhraseOwner)
                                                .arg(QString::fromStdString(passPhrase.string())),
                                            QStringLiteral("nogroup"))});
    ASSERT_EQ(::stat(passPhrase.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    // The mask removes the file type from st_mode and leaves the permission bits: the way to
    // daemon and back has not opened the file to the group.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // No SupplementaryGroups line, although the question named the group: the built-in account
    // does without it.
    EXPECT_EQ(dropIn(), "# Written by quenrow when the service account changes.\n[Service]\nUser=\n");
}

TEST_F(AccountAccessTest, WithoutAccessTheChangeIsCancelledWithTheReason) {
    // `arrange` changes the fresh settings, `asked` tells whether the question must come, and
    // `said` builds the message expected after it. The answer is queued even where no question is
    // due; a Yes there would let a wrongly asked question go ahead and be noticed.
    struct Case {
        const char* what;
        std::function<void(AccountChangeSetting&)> arrange;
        MsgAnswer answer;
        std::function<QString()> said;  // after the question; empty: nothing
        bool asked;
    };
    const QString daemon = QStringLiteral("daemon");
    const Case cases[] = {
        {"the user says no", [](AccountChangeSetting&) {}, MsgAnswer::No, {}, true},
        {"quenrow is not root", [](AccountChangeSetting& s) { s.runsAsRoot = false; }, MsgAnswer::Yes,
         [&] {
             // Without root the gaps cannot be closed, so the reason comes at once in place of a
             // question.
             return Shown(ConfigText::AccountAccessNeedsRoot).arg(daemon, gapLines());
         },
         false},
        {"the group is missing", [](AccountChangeSetting& s) { s.serviceGroup = "no-such-group-here"; }, MsgAnswer::Yes,
         [&] {
             return Shown(ConfigText::AccountGroupMissing)
                 .arg(daemon, gapLines(), QStringLiteral("no-such-group-here"));
         },
         false},
        {"the log folder is the settings folder", [this](AccountChangeSetting& s) { s.folders->written = {settings}; },
         MsgAnswer::Yes,
         [&] {
             // Here the Yes is carried out, but it gives the group no write access to the settings
             // folder. With that folder also listed as written, one gap remains, and the change is
             // cancelled after the question.
             return Shown(ConfigText::AccountAccessStillMissing)
                 .arg(daemon, QStringLiteral("nogroup"),
                      ConfigStrings().qtext(ConfigText::AccountCannotWrite).arg(QString::fromStdString(settings.string())));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp() once for the test. Each pass repeats it to get
        // back the modes, the group and the folders that the previous case changed.
        SetUp();
        installService("active");
        // Must come after SetUp(), which replaces the whole setting and would undo it.
        c.arrange(setup.accountSetting);
        open();
        dialogs.answers = {c.answer};
        chooseDaemon();
        std::vector<QString> texts = dialogs.texts();
        if (c.asked) {
            ASSERT_FALSE(texts.empty());
            // Comparing the opening words is enough to recognise the question; its full text is
            // checked in the test where the user says yes.
            EXPECT_TRUE(texts.front().startsWith(Shown(ConfigText::AccountAccessQuestion).left(10)));
            texts.erase(texts.begin());
        }
        // An empty `said` converts to false and stands for no further message, as when the user
        // says no.
        EXPECT_EQ(texts, c.said ? std::vector<QString>{c.said()} : std::vector<QString>{});
        EXPECT_FALSE(accepted) << "the window stays open for another account";
        EXPECT_FALSE(std::filesystem::exists(AccountDropInPath(setup.accountSetting.unitDirectory, "zorbex.service")));
        // The access check comes before the stop, so a cancelled change costs no interruption.
        EXPECT_TRUE(SystemBusEnvironment::callLog().isEmpty()) << "the running service is left alone";
        EXPECT_EQ(serviceState(), "running");
        // Ends this case's main window, so that the next open() starts from the next case's
        // settings.
        window.reset();
        // Setting the modes again would not undo a changed group or owner, so the folders are
        // removed and created anew.
        std::filesystem::remove_all(settings);
        std::filesystem::remove_all(logFolder);
    }
}

// Needs neither the window nor the mocked systemd: the lines come from the accounts of the machine
// that runs the test.
TEST(BrowseForUser, LinesAreHostBackslashUser) {
    const QStringList lines = LocalAccountLines();
    ASSERT_FALSE(lines.isEmpty());
    const QString host = QString::fromStdString(LocalHostName());
    for (const QString& line : lines) EXPECT_TRUE(line.startsWith(host + QLatin1Char('\\'))) << line.toStdString();
    // root is the one account that can be expected on any Linux machine. The comparison is with a
    // whole line, so additions after the user name would fail here.
    EXPECT_TRUE(lines.contains(host + QStringLiteral("\\root")));
}

}  // namespace
}  // namespace plandrel::testing
