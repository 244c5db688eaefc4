#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <QDialog>

#include "platform/systemd/change_service_account.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace plandrel {

class HoverTracker;
class HoverTips;
class ImageButton;
class ServiceControlFunctions;

// The service account window: the built-in account or a named local account, chosen
// by hand or from the account picker. The two password boxes are compared and then
// forgotten: systemd starts a service under any local account without a password, so
// none is stored or passed on.
class ServiceAccountWindow : public QDialog {
    Q_OBJECT
public:
    ServiceAccountWindow(ServiceControlFunctions& functions, AccountChangeSetting setting, HoverTips* tips,
                  std::function<void()> setChangedStatus, QWidget* owner);
    ~ServiceAccountWindow() override;

    QRadioButton* optLocalSys;
    QRadioButton* optSpecUsrAccount;
    QLabel* lblUserName;
    QLineEdit* txtUserName;
    QLabel* lblUserPwd;
    QLineEdit* txtUserPwd;
    QLabel* lblUserRptPwd;
    QLineEdit* txtUserRptPwd;
    ImageButton* imgBtnBrowse;
    QPushButton* cmdOK;

    void imgBtnBrowse_Click();
    void cmdOK_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startUp();
    void setAccountFieldsEnabled(bool enabled);
    void changeServiceAccount(const std::string& account, const std::string& serviceGroup);

    ServiceControlFunctions& functions_;
    AccountChangeSetting setting_;
    HoverTips* tips_;
    std::function<void()> setChangedStatus_;
    std::vector<std::unique_ptr<HoverTracker>> trackers_;
};

// Text of the failure box of an account change: the step's message (354 to 357)
// directly followed by systemd's or the system's reason, or by why the account was
// refused.
QString AccountChangeFailureText(const AccountChangeResult& result);

}  // namespace plandrel
