#pragma once
// The commands of the message settings page: the server list with its checks and test
// connection, the receiver list and the task-name placeholder. Plain edits of the page's
// fields are marked as unsaved changes by the window's own change tracking.

#include <functional>
#include <optional>
#include <vector>

#include <QObject>

#include "common/config_model.h"
#include "config_app/widgets/record_list_model.h"
#include "config_app/mail_page/mail_server_tester.h"
#include "resources/config_text.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QWidget;

namespace plandrel {

class MailSettingsPage;
class SettingsModel;
class UserDialogs;

// The two ports a new server is tried on, in order; a test fixture points them at its own
// loopback listeners.
struct MailTestPorts {
    quint16 first = 25;
    quint16 second = 110;
};

class MailSettingsEditor : public QObject {
    Q_OBJECT
public:
    // The receivers are edited in `settings`, which the page's receiver list shows.
    MailSettingsEditor(MailSettingsPage& page, SettingsModel& settings, UserDialogs& dialogs,
                       std::function<void()> setChangedStatus, MailTestPorts ports = {}, QObject* parent = nullptr);

    MailServerTester& tester() { return tester_; }
    void setTestPorts(MailTestPorts ports) { ports_ = ports; }
    bool testRunning() const { return testRunning_; }

    void ChkSmtpAuthReaction();
    void AddServer();
    void TestMailServer(quint16 port);
    void AddTestedMailServer();
    void RemoveServer();
    void AddReceiver();
    void RemoveReceiver();
    void InsertTaskName();

signals:
    // The test connection has its answer and the window is usable again.
    void testFinished(bool added);

private:
    void connectControls();
    void showInfo(ConfigText message);
    void endTest(bool added);
    bool repeatedPasswordMatches();

    MailSettingsPage& page_;
    SettingsModel& settings_;
    UserDialogs& dialogs_;
    std::function<void()> setChangedStatus_;
    MailTestPorts ports_;
    MailServerTester tester_;
    bool testRunning_ = false;
    // The running attempt is the first of the pair; false for "host:port", which is tried alone.
    bool onFirstPort_ = false;

    QLineEdit* txtMailServer_;
    QCheckBox* chkSmtpAuth_;
    QLabel* lblUserName_;
    QLineEdit* txtUserName_;
    QLabel* lblPWD_;
    QLineEdit* txtPwd_;
    QLineEdit* txtSender_;
    QListView* lstServerList_;
    RecordListModel<ConfigMailServer>& servers_;
    QLineEdit* txtNewReciever_;
    QListWidget* lstListOfRecievers_;
    QPlainTextEdit* txtMailText_;
};

}  // namespace plandrel
