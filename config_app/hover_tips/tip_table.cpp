/*
 * Maps the design name of a control to the string-table ids of its balloon's title and text.
 * Balloons that stay the same sit in one table per window and are found by a linear search. In the
 * main window three more controls have a balloon that depends on the selected task type; code
 * chooses it after the table has given no match. The list of names that carry a balloon combines
 * both sources, so a change to either has to keep it complete.
 */
#include "config_app/hover_tips/tip_table.h"

#include <QStringList>

namespace plandrel {

namespace {

// One table row. The name has to equal the widget's objectName letter for letter, since the
// comparison is case-sensitive.
struct FixedTip {
    const char* control;
    TipIds ids;
};

// cmbTaskType, txtPath and imgBtnBrowse must stay out of this table: it is searched first, so a
// row for one of them would hide the choice by task type and put the name twice into
// MainWindowTipControls.
constexpr FixedTip kMainWindowTips[] = {
    {"txtTaskName", {ConfigText::TaskNameLabel, ConfigText::TaskNameTip}},
    {"txtStartParams", {ConfigText::StartParametersLabel, ConfigText::StartParametersTip}},
    {"optIsVisible", {ConfigText::ShowTaskWhileRunning, ConfigText::ShowTaskWhileRunningTip}},
    {"optNoOverlap", {ConfigText::NoOverlapSwitch, ConfigText::NoOverlapTip}},
    {"optCatchUp", {ConfigText::CatchUpSwitch, ConfigText::CatchUpTip}},
    {"optAdvancedSettings", {ConfigText::ChooseStartDays, ConfigText::CustomDaysTip}},
    {"optWorkDays", {ConfigText::WorkDays, ConfigText::WorkDaysTip}},
    {"optWeekend", {ConfigText::Weekend, ConfigText::WeekendTip}},
    {"optDaily", {ConfigText::Daily, ConfigText::DailyTip}},
    {"optCustom", {ConfigText::CustomDays, ConfigText::CustomDaysOptionTip}},
    {"lstWatchTasks", {ConfigText::TaskListLabel, ConfigText::TaskListTip}},
    {"txtMailServer", {ConfigText::MailServerLabel, ConfigText::MailServerTip}},
    {"txtSender", {ConfigText::SenderLabel, ConfigText::SenderTip}},
    {"chkSmtpAuth", {ConfigText::SmtpAuthentication, ConfigText::SmtpAuthenticationTip}},
    {"txtUserName", {ConfigText::MailUserNameLabel, ConfigText::MailUserNameTip}},
    {"txtPwd", {ConfigText::MailPasswordLabel, ConfigText::MailPasswordTip}},
    {"lstServerList", {ConfigText::MailServerListLabel, ConfigText::MailServerListTip}},
    {"txtNewReciever", {ConfigText::ReceiverLabel, ConfigText::ReceiverTip}},
    {"lstListOfRecievers", {ConfigText::ReceiverListLabel, ConfigText::ReceiverListTip}},
    {"txtMailSubject", {ConfigText::SubjectLabel, ConfigText::SubjectTip}},
    {"txtMailText", {ConfigText::MailTextLabel, ConfigText::MailTextTip}},
    {"picMagnifier", {ConfigText::LogViewerButton, ConfigText::SwitchToLogViewer}},
    {"grdLog", {ConfigText::LogViewerButton, ConfigText::WholeLogFile}},
    {"grdMiniLog", {ConfigText::LogEventsHeading, ConfigText::LastLogEntry}},
};

// A table of its own because names recur with other texts: txtUserName is the mail user in the
// main window and the account here, and imgBtnBrowse has one fixed balloon here.
constexpr FixedTip kServiceAccountTips[] = {
    {"txtUserName", {ConfigText::UserNameColumn, ConfigText::UserNameTip}},
    {"txtUserPwd", {ConfigText::PasswordColumn, ConfigText::PasswordTip}},
    {"txtUserRptPwd", {ConfigText::PasswordColumn, ConfigText::RepeatPasswordTip}},
    {"imgBtnBrowse", {ConfigText::ChooseUserButton, ConfigText::ChooseUserTip}},
    {"optLocalSys", {ConfigText::LocalAccount, ConfigText::LocalAccountTip}},
    {"optSpecUsrAccount", {ConfigText::SpecificAccount, ConfigText::SpecificAccountTip}},
};

// Texts of cmbTaskType by task kind position 0-6.
constexpr ConfigText kTaskTypeTexts[] = {ConfigText::StandardTaskTip,     ConfigText::LogoffTaskTip,
                                         ConfigText::RebootTaskTip,       ConfigText::PowerOffTaskTip,
                                         ConfigText::RemoteRebootTaskTip, ConfigText::RemoteShutdownTaskTip,
                                         ConfigText::SendLogFileTaskTip};

// The first matching row wins, so a second row with the same name would never be reached.
std::optional<TipIds> Find(const auto& table, const QString& objectName) {
    for (const auto& tip : table) {
        if (objectName == QLatin1String(tip.control)) return tip.ids;
    }
    return std::nullopt;
}

// Positions are those of kTaskTypeTexts. For txtPath, position 5 gives the computer texts,
// position 6 the send-to texts, and position 2 no balloon at all.
std::optional<TipIds> TaskTypeDependentTip(const QString& objectName, int position) {
    if (objectName == QLatin1String("cmbTaskType")) {
        // Guards the array index: -1, no selection, would read before the first text. A text added
        // to kTaskTypeTexts needs this upper bound raised too.
        if (position < 0 || position > 6) return std::nullopt;
        return TipIds{ConfigText::TaskTypeLabel, kTaskTypeTexts[position]};
    }
    const bool remote = position == 4 || position == 5;
    if (objectName == QLatin1String("txtPath")) {
        if (position == 0) return TipIds{ConfigText::PathLabel, ConfigText::PathTip};
        if (remote) return TipIds{ConfigText::ChooseComputerLabel, ConfigText::ComputerTip};
        if (position == 6) return TipIds{ConfigText::SendToLabel, ConfigText::SendToTip};
        return std::nullopt;
    }
    if (objectName == QLatin1String("imgBtnBrowse")) {
        if (position == 0) return TipIds{ConfigText::PathLabel, ConfigText::BrowseExecutablesTip};
        if (remote) return TipIds{ConfigText::ChooseComputerLabel, ConfigText::BrowseComputersTip};
        // Position 6 ends here as well: txtPath has a balloon for it, the browse button has none.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<TipIds> MainWindowTip(const QString& objectName, int taskTypePosition) {
    if (auto tip = Find(kMainWindowTips, objectName)) return tip;
    return TaskTypeDependentTip(objectName, taskTypePosition);
}

const QStringList& MainWindowTipControls() {
    // Built by the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList names = [] {
        QStringList list;
        for (const auto& tip : kMainWindowTips) list << QString::fromLatin1(tip.control);
        // These names have no table row and are added by hand; a name added to
        // TaskTypeDependentTip belongs here too. Being listed does not promise a balloon: for
        // txtPath at position 1 MainWindowTip gives nullopt.
        list << QStringLiteral("cmbTaskType") << QStringLiteral("txtPath") << QStringLiteral("imgBtnBrowse");
        return list;
    }();
    return names;
}

std::optional<TipIds> ServiceAccountTip(const QString& objectName) { return Find(kServiceAccountTips, objectName); }

}  // namespace plandrel
