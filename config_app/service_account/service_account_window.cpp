/*
 * Lets the user choose between the built-in account and a named local one, and carries the choice
 * through to the service. Construction wires the controls first and then reads the current
 * account, so that setting the matching radio button also enables or disables the fields. On OK
 * the passwords are compared, the account's folder access is settled, a running service is
 * stopped, the account is changed and the service is started again. Failures of the change are put
 * into words by the helpers at the top, from the failed step plus a reason.
 */
#include "config_app/service_account/service_account_window.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/string_table.h"
#include "config_app/service_account/account_access_offer.h"
#include "config_app/service_account/browse_for_user.h"
#include "config_app/hover_tips/hover_tracker.h"
#include "config_app/widgets/field_look.h"
#include "config_app/hover_tips/hover_tips.h"
#include "config_app/widgets/image_button.h"
#include "config_app/service_panel/service_control_functions.h"
#include "config_app/hover_tips/accessible_names.h"
#include "config_app/hover_tips/tip_table.h"
#include "config_app/widgets/ui_builders.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// Reaching the manager, opening the service and locking the database have messages of their own;
// ChangeConfig, NotStarted and Done share the general one after the switch.
ConfigText MessageOfStep(AccountChangeStep step) {
    switch (step) {
        case AccountChangeStep::ReachManager: return ConfigText::ServiceManagerUnreachable;
        case AccountChangeStep::OpenService: return ConfigText::ServiceUnreachable;
        case AccountChangeStep::LockDatabase: return ConfigText::ServiceDatabaseNotLocked;
        case AccountChangeStep::ChangeConfig:
        case AccountChangeStep::NotStarted:
        case AccountChangeStep::Done: break;
    }
    return ConfigText::AccountNotChanged;
}

// Gives a reason for the account kinds that cannot be used, and an empty text for LocalSystem and
// LocalUser. An empty user name gets its own message, as the one for unknown users would have no
// name to show.
QString RefusalReason(const ServiceAccount& account) {
    const QString user = QString::fromStdString(account.user);
    switch (account.kind) {
        case ServiceAccount::Kind::UnknownUser:
            return user.isEmpty() ? ConfigStrings().qtext(ConfigText::AccountMissing)
                                  : ConfigStrings().qtext(ConfigText::AccountUnknown).arg(user);
        case ServiceAccount::Kind::ForeignHost: return ConfigStrings().qtext(ConfigText::AccountForeign).arg(user);
        case ServiceAccount::Kind::UnusableName:
            return ConfigStrings().qtext(ConfigText::AccountNameUnusable).arg(user);
        case ServiceAccount::Kind::LocalSystem:
        case ServiceAccount::Kind::LocalUser: break;
    }
    return {};
}

}  // namespace

QString AccountChangeFailureText(const AccountChangeResult& result) {
    // An error text from the system wins; the account's kind is consulted only when there is none,
    // as when the account was refused by its name.
    const QString reason =
        result.errorText.empty() ? RefusalReason(result.account) : QString::fromStdString(result.errorText);
    QString message = ConfigStrings().qtext(MessageOfStep(result.failedStep));
    // 354 has no blank of its own at its end, unlike 355 to 357; the reason must not stick to it.
    if (!message.endsWith(QLatin1Char(' '))) message += QLatin1Char(' ');
    return message + reason;
}

// The window keeps a reference to functions and a plain pointer to tips, so both must outlive it.
// startUp has to stay the last call: it checks a radio button, and the toggled handlers connected
// above it are what set the fields' enabled state.
ServiceAccountWindow::ServiceAccountWindow(ServiceControlFunctions& functions, AccountChangeSetting setting, HoverTips* tips,
                             std::function<void()> setChangedStatus, QWidget* owner)
    : QDialog(owner),
      optLocalSys(Named<QRadioButton>(this, "optLocalSys")),
      optSpecUsrAccount(Named<QRadioButton>(this, "optSpecUsrAccount")),
      lblUserName(Named<QLabel>(this, "lblUserName")),
      txtUserName(Named<QLineEdit>(this, "txtUserName")),
      lblUserPwd(Named<QLabel>(this, "lblUserPwd")),
      txtUserPwd(Named<QLineEdit>(this, "txtUserPwd")),
      lblUserRptPwd(Named<QLabel>(this, "lblUserRptPwd")),
      txtUserRptPwd(Named<QLineEdit>(this, "txtUserRptPwd")),
      imgBtnBrowse(new ImageButton(QStringLiteral("imgBtnBrowse"), QStringLiteral("browse"), this)),
      cmdOK(Named<QPushButton>(this, "cmdOK")),
      functions_(functions),
      setting_(std::move(setting)),
      tips_(tips),
      setChangedStatus_(std::move(setChangedStatus)) {
    setObjectName(QStringLiteral("frmChangeUser"));
    cmdOK->setText(QStringLiteral("OK"));
    txtUserPwd->setEchoMode(QLineEdit::Password);
    txtUserRptPwd->setEchoMode(QLineEdit::Password);
    lblUserName->setBuddy(txtUserName);
    lblUserPwd->setBuddy(txtUserPwd);
    lblUserRptPwd->setBuddy(txtUserRptPwd);
    cmdOK->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(lblUserName, 0, 0);
    fields->addWidget(txtUserName, 0, 1);
    fields->addWidget(imgBtnBrowse, 0, 2);
    fields->addWidget(lblUserPwd, 1, 0);
    fields->addWidget(txtUserPwd, 1, 1);
    fields->addWidget(lblUserRptPwd, 2, 0);
    fields->addWidget(txtUserRptPwd, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(optLocalSys);
    layout->addWidget(optSpecUsrAccount);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    for (QLineEdit* box : {txtUserName, txtUserPwd, txtUserRptPwd}) box->installEventFilter(this);
    // A switch makes both radio buttons emit toggled, one with false and one with true. Each
    // handler acts on true alone, so the order of the two signals does not matter.
    connect(optLocalSys, &QRadioButton::toggled, this, [this](bool on) {
        if (on) setAccountFieldsEnabled(false);
    });
    connect(optSpecUsrAccount, &QRadioButton::toggled, this, [this](bool on) {
        if (on) setAccountFieldsEnabled(true);
    });
    connect(imgBtnBrowse, &QAbstractButton::clicked, this, &ServiceAccountWindow::imgBtnBrowse_Click);
    connect(cmdOK, &QPushButton::clicked, this, &ServiceAccountWindow::cmdOK_Click);
    startUp();
}

// Defined here because the header only forward-declares HoverTracker, and destroying the
// unique_ptrs in trackers_ needs the complete type.
ServiceAccountWindow::~ServiceAccountWindow() = default;

void ServiceAccountWindow::startUp() {
    if (tips_) {
        for (QWidget* control : std::initializer_list<QWidget*>{txtUserName, txtUserPwd, txtUserRptPwd, imgBtnBrowse,
                                                                optLocalSys, optSpecUsrAccount}) {
            // The lambda holds its own copy of the object name and fetches the tip text when
            // called. The tracker is kept in trackers_ and so lives as long as the window.
            trackers_.push_back(tips_->trackControl(
                control, [name = control->objectName()] { return ServiceAccountTip(name); }));
        }
    }

    const auto& strings = ConfigStrings();
    setWindowTitle(strings.qtext(ConfigText::ChangeServiceAccount));
    NameAccountWindowButtons(*this);
    optLocalSys->setText(strings.qtext(ConfigText::LocalSystem));
    optSpecUsrAccount->setText(strings.qtext(ConfigText::SpecifyUser));
    lblUserName->setText(strings.qtext(ConfigText::AccountUserNameLabel));
    lblUserPwd->setText(strings.qtext(ConfigText::AccountPasswordLabel));
    lblUserRptPwd->setText(strings.qtext(ConfigText::RepeatPassword).trimmed() + QLatin1Char(':'));
    txtUserPwd->clear();
    txtUserRptPwd->clear();

    const std::string account = functions_.GetServiceAccount(ServiceName);
    // GetServiceAccount gives an empty string when the account cannot be read. That differs from
    // "LocalSystem" too, so the window then opens on the named account with an empty name field.
    if (account != "LocalSystem")
        optSpecUsrAccount->setChecked(true);
    else
        optLocalSys->setChecked(true);
    txtUserName->setText(QString::fromStdString(account));
}

void ServiceAccountWindow::setAccountFieldsEnabled(bool enabled) {
    for (QWidget* widget : std::initializer_list<QWidget*>{lblUserName, lblUserPwd, lblUserRptPwd, imgBtnBrowse})
        widget->setEnabled(enabled);
    for (QLineEdit* box : {txtUserName, txtUserPwd, txtUserRptPwd}) SetFieldEnabled(box, enabled);
}

// Selects the whole text of a box when it gains focus. The box is the timer's context object, so
// the call is dropped if the box is destroyed first, and the event still goes on to QDialog.
bool ServiceAccountWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // After the focus event, so a mouse click into the box does not undo the selection.
        if (auto* box = qobject_cast<QLineEdit*>(watched)) QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void ServiceAccountWindow::imgBtnBrowse_Click() {
    if (tips_) tips_->HideBalloonTip();
    const Result<QString> chosen =
        BrowseForUser(functions_.dialogs(), this, QString(), ConfigStrings().qtext(ConfigText::ChooseUser));
    txtUserName->setText(chosen ? chosen.value() : QString());  // a cancel empties the field
}

// The service is named "zorbex" in the program but "zorbex.service" for systemd, hence UnitName. A
// failure is shown here and not returned, so cmdOK_Click goes on to restart the service and close
// the window in that case too.
void ServiceAccountWindow::changeServiceAccount(const std::string& account, const std::string& serviceGroup) {
    const AccountChangeResult result = ChangeServiceAccount(
        functions_.manager(), ServiceControlFunctions::UnitName(ServiceName), account, setting_, serviceGroup);
    if (!result.ok())
        functions_.dialogs().message(this, AccountChangeFailureText(result), MsgIcon::None, MsgButtons::Ok);
}

void ServiceAccountWindow::cmdOK_Click() {
    if (txtUserPwd->text() != txtUserRptPwd->text()) {
        functions_.dialogs().message(this, ConfigStrings().qtext(ConfigText::PasswordsDiffer), MsgIcon::Error,
                                     MsgButtons::Ok);
        return;
    }
    const std::string account = optSpecUsrAccount->isChecked() ? txtUserName->text().toStdString() : "localsystem";
    // Settled before the service is touched: a cancelled change leaves it running as it was,
    // and the window open for another account.
    const std::optional<std::string> serviceGroup = OfferServiceAccountAccess(functions_.dialogs(), this, setting_, account);
    // This tests whether the optional holds a value, not whether the group is empty: "" means no
    // group is needed and the change goes on.
    if (!serviceGroup) return;
    // Must be read before the stop, as it decides on the restart below. Only "running" counts: a
    // service that is stopped, or still starting or stopping, is neither stopped nor started here.
    const bool wasRunning = functions_.GetServiceState(ServiceName) == "running";
    if (wasRunning) functions_.StopServiceByName(ServiceName);

    changeServiceAccount(account, *serviceGroup);
    // The password boxes have done their job; nothing of them leaves this window.
    txtUserPwd->clear();
    txtUserRptPwd->clear();

    if (wasRunning) functions_.StartServiceByName(ServiceName);
    if (setChangedStatus_) setChangedStatus_();
    accept();
}

}  // namespace plandrel
