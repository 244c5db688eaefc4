// The account change: drop-in written into the mocked systemd's unit directory, then
// a daemon-reload that makes the mock read it back as the unit's User.

#include <QDBusConnection>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "platform/systemd/account_dropin.h"
#include "platform/systemd/change_service_account.h"
#include "tests/common/temp_dir.h"
#include "tests/service_panel/systemd_bus_environment.h"

namespace plandrel {
namespace {

using test::SystemBusEnvironment;
using testing::ReadFile;

// Shared by the fixture and by the test that runs without it.
const std::string kServiceUnit = "zorbex.service";

// Wires the account change to the mocked systemd, with the host name and the user lookup fixed so
// that the machine's own accounts play no part.
class ChangeServiceAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mock outlives a single test, so units and refusals left by an earlier one are
        // cleared first.
        SystemBusEnvironment::reset();
        setting.unitDirectory = SystemBusEnvironment::unitDirectory().toStdString();
        setting.localHost = "planhost";
        // The only two users that exist here; every other name counts as unknown.
        setting.userExists = [](const std::string& user) { return user == "daemon" || user == "root"; };
        SystemBusEnvironment::addServiceUnit(QString::fromStdString(kServiceUnit), QStringLiteral("inactive"));
    }
    // Asks the code under test for the path, so these tests do not repeat its naming rule.
    std::filesystem::path dropIn() const { return AccountDropInPath(setting.unitDirectory, kServiceUnit); }
    AccountChangeResult change(const std::string& account) {
        return ChangeServiceAccount(manager, kServiceUnit, account, setting);
    }

    AccountChangeSetting setting;
    SystemdServiceManager manager;
};

TEST_F(ChangeServiceAccountTest, NamedUserInBothFormsBecomesTheUnitsUser) {
    // A bare name, the host's name and a dot all mean this machine. The host is compared without
    // regard to case, as the setting says "planhost".
    for (const std::string account : {"daemon", "PLANHOST\\daemon", ".\\daemon"}) {
        const AccountChangeResult result = change(account);
        ASSERT_TRUE(result.ok()) << account << ": " << result.errorText;
        // The whole file is compared, and in later rounds it already exists, so it must be
        // replaced and not added to.
        EXPECT_EQ(ReadFile(dropIn()),
                  "# Written by quenrow when the service account changes.\n[Service]\nUser=daemon\n");
        // Read from the manager, not the file: it holds only if the reload has made the mock take
        // in the new drop-in.
        EXPECT_EQ(manager.AccountName(kServiceUnit), "daemon");
    }
}

TEST_F(ChangeServiceAccountTest, LocalSystemInAnyLetterCaseClearsTheUser) {
    // Starts from a named user, otherwise there would be nothing to clear and the check would pass
    // without a change.
    ASSERT_TRUE(change("daemon").ok());
    for (const std::string account : {"localsystem", "LocalSystem", "LOCALSYSTEM"}) {
        ASSERT_TRUE(change(account).ok()) << account;
        // An empty assignment is how systemd resets a value set earlier. The manager then reports
        // the unit without a user as LocalSystem.
        EXPECT_EQ(ReadFile(dropIn()), "# Written by quenrow when the service account changes.\n[Service]\nUser=\n");
        EXPECT_EQ(manager.AccountName(kServiceUnit), "LocalSystem");
    }
}

TEST_F(ChangeServiceAccountTest, LocalSystemAlsoClearsAUserWrittenIntoTheUnitFileByHand) {
    // Removes the unit from SetUp so that it can be added again with a user in the unit file
    // itself.
    SystemBusEnvironment::reset();
    SystemBusEnvironment::addServiceUnit(QString::fromStdString(kServiceUnit), QStringLiteral("inactive"), QStringLiteral("daemon"));
    ASSERT_EQ(manager.AccountName(kServiceUnit), "daemon");
    // Deleting the drop-in would not be enough here, as the unit file's own user would apply
    // again. The empty assignment overrides it.
    ASSERT_TRUE(change("LocalSystem").ok());
    EXPECT_EQ(manager.AccountName(kServiceUnit), "LocalSystem");
}

TEST_F(ChangeServiceAccountTest, AccountsThatCannotRunTheServiceAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::string account;
        ServiceAccount::Kind kind;
    };
    for (const Case& c : {Case{"nosuchuser", ServiceAccount::Kind::UnknownUser},
                          Case{"", ServiceAccount::Kind::UnknownUser},
                          Case{"otherhost\\daemon", ServiceAccount::Kind::ForeignHost},
                          Case{"dae mon", ServiceAccount::Kind::UnusableName}}) {
        const AccountChangeResult result = change(c.account);
        // A refused account is reported under the same step as a failed write, so the account's
        // kind is what tells the two apart.
        EXPECT_EQ(result.failedStep, AccountChangeStep::ChangeConfig) << c.account;
        EXPECT_EQ(result.account.kind, c.kind) << c.account;
        EXPECT_FALSE(std::filesystem::exists(dropIn())) << c.account;
    }
    EXPECT_EQ(manager.AccountName(kServiceUnit), "LocalSystem");
}

// Takes the steps in the order the change runs them: find the unit, lock, write, reload. Each
// failure is cleared away before the next, so that the change gets one step further.
TEST_F(ChangeServiceAccountTest, EachFailingStepIsNamedWithItsReason) {
    SystemBusEnvironment::reset();  // no unit at all
    AccountChangeResult result = change("daemon");
    EXPECT_EQ(result.failedStep, AccountChangeStep::OpenService);
    EXPECT_EQ(result.errorText, FillPlaceholders(SharedStrings().text(SharedText::UnitNotFound), {kServiceUnit}));
    // Not even the drop-in's folder may be created for a unit that does not exist.
    EXPECT_FALSE(std::filesystem::exists(dropIn().parent_path()));

    SystemBusEnvironment::addServiceUnit(QString::fromStdString(kServiceUnit), QStringLiteral("inactive"));
    {
        // Holds the lock for this block only; leaving the block lets the following changes pass
        // this step.
        const UnitDirectoryLock otherWindow(setting.unitDirectory);
        ASSERT_TRUE(otherWindow.locked());
        result = change("daemon");
        EXPECT_EQ(result.failedStep, AccountChangeStep::LockDatabase);
        EXPECT_FALSE(result.errorText.empty());
    }

    // The drop-in folder's name taken by a file: the write fails with the system's reason.
    std::ofstream(dropIn().parent_path()) << "in the way";
    result = change("daemon");
    EXPECT_EQ(result.failedStep, AccountChangeStep::ChangeConfig);
    EXPECT_FALSE(result.errorText.empty());
    // Makes room for the folder again, so the next attempt can write and reaches the reload.
    std::filesystem::remove(dropIn().parent_path());

    // From here the mock answers Reload with an error, whose text has to come through unchanged.
    // The step named is the same as for a failed write.
    SystemBusEnvironment::setRefusal(QStringLiteral("Reload"), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                     QStringLiteral("Access denied"));
    result = change("daemon");
    EXPECT_EQ(result.failedStep, AccountChangeStep::ChangeConfig);
    EXPECT_EQ(result.errorText, "Access denied");
}

TEST(ChangeServiceAccountUnreachable, SystemdNotAnsweringStopsAtTheFirstStep) {
    // A bus of its own on which no systemd answers, so connecting works but the manager's calls do
    // not.
    testing::PrivateSystemBus emptyBus;
    QDBusConnection withoutSystemd = QDBusConnection::connectToBus(emptyBus.address(), QStringLiteral("empty"));
    SystemdServiceManager manager(withoutSystemd);
    // The user lookup and host name can stay unset, because the change ends before an account is
    // examined.
    AccountChangeSetting setting;
    setting.unitDirectory = SystemBusEnvironment::unitDirectory().toStdString();
    const AccountChangeResult result = ChangeServiceAccount(manager, kServiceUnit, "root", setting);
    EXPECT_EQ(result.failedStep, AccountChangeStep::ReachManager);
    EXPECT_FALSE(result.errorText.empty());
    // Qt keeps a named connection registered until it is removed by that name.
    QDBusConnection::disconnectFromBus(QStringLiteral("empty"));
}

TEST(ResolveServiceAccount, AccountTextForms) {
    // The user "a%b" exists and is refused all the same, since a percent sign starts a specifier
    // in unit files.
    const std::set<std::string> users{"alice", "root", "a%b"};
    const auto exists = [&users](const std::string& user) { return users.count(user) > 0; };
    struct Case {
        const char* text;
        ServiceAccount::Kind kind;
        const char* user;
    };
    using K = ServiceAccount::Kind;
    // An empty prefix, a dot or this host's name in any case means local. Another prefix makes the
    // account foreign, even for LocalSystem or an existing user. Unusable characters count before
    // existence: the last text names no user yet is called unusable, not unknown, because its line
    // break would put a second setting into the drop-in.
    for (const Case& c : {Case{"alice", K::LocalUser, "alice"}, Case{"PlanHost\\alice", K::LocalUser, "alice"},
                          Case{"\\alice", K::LocalUser, "alice"}, Case{".\\root", K::LocalUser, "root"},
                          Case{"LocalSystem", K::LocalSystem, ""}, Case{"planhost\\localSYSTEM", K::LocalSystem, ""},
                          Case{"elsewhere\\LocalSystem", K::ForeignHost, "LocalSystem"},
                          Case{"elsewhere\\alice", K::ForeignHost, "alice"}, Case{"bob", K::UnknownUser, "bob"},
                          Case{"planhost\\", K::UnknownUser, ""}, Case{"a%b", K::UnusableName, "a%b"},
                          Case{"alice\nExecStart=/bin/sh", K::UnusableName, "alice\nExecStart=/bin/sh"}}) {
        const ServiceAccount account = ResolveServiceAccount(c.text, "planhost", exists);
        EXPECT_EQ(account.kind, c.kind) << c.text;
        // The user part is filled in for refused accounts too, without its host prefix, so that a
        // message can name it. For LocalSystem on this host it is empty.
        EXPECT_EQ(account.user, c.user) << c.text;
    }
}

}  // namespace
}  // namespace plandrel
