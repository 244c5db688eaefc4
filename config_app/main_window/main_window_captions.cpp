// Every caption of the window comes from the configuration program's string table.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QAbstractItemModel>
#include <QTableView>

#include "common/shared_text.h"
#include "common/string_table.h"
#include "common/task_kind_text.h"
#include "common/task_kinds.h"
#include "config_app/log_page/log_page.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/widgets/config_caption.h"
#include "resources/config_text.h"

namespace plandrel {

namespace {

// Monday comes first. setCaptions pairs these entries by index with the boxes from dayBoxes(), so
// both must keep the same order and hold seven entries; index 6 is Sunday.
constexpr ConfigText kDayNames[] = {ConfigText::Monday,   ConfigText::Tuesday, ConfigText::Wednesday,
                                    ConfigText::Thursday, ConfigText::Friday,  ConfigText::Saturday,
                                    ConfigText::Sunday};
// Indexed by log column: 0 is the time, 1 the source and 2 the message.
constexpr ConfigText kLogHeadings[] = {ConfigText::TimeColumn, ConfigText::SourceColumn, ConfigText::MessageColumn};

}  // namespace

// Looks up each text by its ConfigText id and writes it into widgets that already exist, going
// through the panel, the three pages, the menus, the task type box and the log headings. It needs
// buildMenus to have run. A new label, box or menu entry needs a line of its own here, or it keeps
// the text it was created with.
void MainWindow::setCaptions() {
    setWindowTitle(S(ConfigText::WindowTitle));

    panel_->lblServiceOptions->setText(S(ConfigText::ServiceOptionsHeading));
    // This label gets no caption from the table and is emptied instead.
    panel_->lblBtnDesc->clear();
    panel_->lblServiceStatus2->setText(S(ConfigText::LogEventsHeading));

    TaskPage& t = *taskPage_;
    t.lblTaskSettings->setText(S(ConfigText::TaskSettingsHeading));
    t.lblTaskName->setText(S(ConfigText::TaskNameLabel));
    t.lblPath->setText(S(ConfigText::PathLabel));
    t.lblStartParams->setText(S(ConfigText::StartParametersLabel));
    t.lblStartTime->setText(S(ConfigText::StartTimeLabel));
    t.lblStartTime2->setText(S(ConfigText::IntervalLabel));
    t.lblStopTime->setText(S(ConfigText::StopTimeLabel));
    t.lblTaskList->setText(S(ConfigText::TaskListHeading));
    t.lblTaskWatchList->setText(S(ConfigText::TaskListLabel));
    t.lblTaskType->setText(S(ConfigText::TaskTypeLabel));
    t.lblAdd->setText(S(ConfigText::AddTask));
    t.lblRemove->setText(S(ConfigText::EditTask));
    t.lblEdit->setText(S(ConfigText::RemoveTask));
    t.optCustom->setText(S(ConfigText::CustomDays));
    const auto days = t.dayBoxes();
    // A changed order in dayBoxes() would put a wrong day name on a box without any error.
    for (int i = 0; i < 7; ++i) days[i]->setText(S(kDayNames[i]));
    t.optAdvancedSettings->setText(S(ConfigText::ChooseStartDays));
    t.optIntervall->setText(S(ConfigText::IntervalHint));
    t.optStartTime->setText(S(ConfigText::StartTimeHint));
    t.optStopTime->setText(S(ConfigText::StopTimeHint));
    t.optWorkDays->setText(S(ConfigText::WorkDays));
    t.optWeekend->setText(S(ConfigText::Weekend));
    t.optDaily->setText(S(ConfigText::Daily));
    t.optIsVisible->setText(S(ConfigText::ShowTaskWhileRunning));
    t.optNoOverlap->setText(S(ConfigText::NoOverlapSwitch));
    t.optCatchUp->setText(S(ConfigText::CatchUpSwitch));

    // Only labels and the check box are set on this page; the input fields keep their contents, so
    // captions can be set again without losing input.
    MailSettingsPage& m = *mailPage_;
    m.lblServerData->setText(S(ConfigText::ServerSettingsHeading));
    m.lblMailServer->setText(S(ConfigText::MailServerLabel));
    m.lblSender->setText(S(ConfigText::SenderLabel));
    m.lblUserName->setText(S(ConfigText::MailUserNameLabel));
    m.lblPWD->setText(S(ConfigText::MailPasswordLabel));
    m.chkSmtpAuth->setText(S(ConfigText::SmtpAuthentication));
    m.lblMailServerList->setText(S(ConfigText::MailServerListLabel));
    m.lblAddServer->setText(S(ConfigText::AddServer));
    m.lblRemoveServer->setText(S(ConfigText::RemoveServer));
    m.lblRecieverOpt->setText(S(ConfigText::ReceiverSettingsHeading));
    m.lblReciever->setText(S(ConfigText::ReceiverLabel));
    m.lblListOfRecievers->setText(S(ConfigText::ReceiverListLabel));
    m.lblAddReciever->setText(S(ConfigText::AddReceiver));
    m.lblRemoveReciever->setText(S(ConfigText::RemoveReceiver));
    m.lblMessageText->setText(S(ConfigText::MailSettingsHeading));
    m.lblMailSubject->setText(S(ConfigText::SubjectLabel));
    m.lblMailText->setText(S(ConfigText::MailTextLabel));
    m.lblAddTaskName->setText(S(ConfigText::InsertTaskName));

    logPage_->lblLog->setText(S(ConfigText::LogViewerHeading));
    logPage_->lblDelLog->setText(S(ConfigText::DeleteLogFile));
    logPage_->lblRefreshLog->setText(S(ConfigText::RefreshLog));

    // Menus take their text through setTitle and entries through setText; buildMenus created both
    // with empty strings.
    mnuFile_->setTitle(S(ConfigText::FileMenu));
    mnuFileSave->setText(S(ConfigText::SaveSettingsMenu));
    mnuFileExit->setText(S(ConfigText::QuitMenu));
    mnuSettings_->setTitle(S(ConfigText::SettingsMenu));
    mnuToolTipSettings->setText(S(ConfigText::EnableTooltips));
    mnuAutoUpd->setText(S(ConfigText::UpdateAtStart));
    mnuServiceAccount->setText(S(ConfigText::ServiceSettingsButton));
    mnuTaskSettings->setText(S(ConfigText::TaskSettingsButton));
    mnuMessageSettings->setText(S(ConfigText::MessageSettingsButton));
    mnuLogSettings->setText(S(ConfigText::LogViewerButton));
    mnuHelp_->setTitle(S(ConfigText::HelpMenu));
    mnuHelpAbout->setText(S(ConfigText::AboutMenu));
    mnuUpdate->setText(S(ConfigText::Update));

    {
        // Filling the list is no choice of a kind: the kind reaction must not run here.
        const QSignalBlocker quiet(t.cmbTaskType);
        // Emptying first keeps a second call from adding the kinds twice. The blocked signals also
        // keep the change tracking quiet, so filling the box is not taken for an unsaved change.
        t.cmbTaskType->clear();
        // The position in the list is the stored task type.
        for (int type = TaskStandard; type <= TaskSendLog; ++type)
            t.cmbTaskType->addItem(QString::fromStdString(TaskKindText(type, SharedStrings())));
        // Qt selects the first item added to an empty box, which would leave index 0 chosen. This
        // has to happen while the signals are still blocked; the block ends with the closing
        // brace.
        t.cmbTaskType->setCurrentIndex(-1);  // no kind until one is chosen or loaded
    }

    // Column headings "Zeit|Quelle|Nachricht" (a log model with headings of its own keeps them).
    QAbstractItemModel* log = logPage_->grdLog->model();
    // The table must have its model by now, because the pointer is used without a check. Column 0
    // gets the first entry of kLogHeadings, column 2 the last.
    for (int column = 0; column < 3; ++column) log->setHeaderData(column, Qt::Horizontal, S(kLogHeadings[column]));
}

// Gives toolbar buttons the texts that buildToolbar left empty, so the toolbar must be built
// first. The page buttons share their ids with the entries of the settings menu, so a changed
// table text appears in both places.
void MainWindow::setToolbarTips() {
    const std::pair<const char*, ConfigText> tips[] = {
        {"AddTask", ConfigText::TaskSettingsButton},
        {"Message", ConfigText::MessageSettingsButton},
        {"Log", ConfigText::LogViewerButton},
        {"ChangeUsr", ConfigText::ServiceSettingsButton},
        {"Info", ConfigText::About},
        {"Update", ConfigText::Update},
    };
    for (const auto& [key, id] : tips) {
        // Each key in the list must also stand in kToolbarButtons with the same spelling, because
        // toolbarButton returns null for others and the result is used at once.
        QAction* button = toolbarButton(QString::fromLatin1(key));
        button->setText(S(id));
        // The same string serves as the button's text and as its tip, so an icon is explained when
        // the mouse rests on it.
        button->setToolTip(S(id));
    }
}

}  // namespace plandrel
