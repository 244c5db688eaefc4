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

#include "common/string_table.h"
#include "config_app/log_page/log_page.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/service_panel/service_panel_view.h"

namespace plandrel {

namespace {

QString S(int id) { return ConfigStrings().qtext(id); }

// The task kinds in list order; the position is the stored task type.
constexpr int kTaskTypeIds[] = {157, 158, 159, 160, 161, 171, 237};

}  // namespace

void MainWindow::setCaptions() {
    setWindowTitle(S(105));

    panel_->lblServiceOptions->setText(S(101));
    panel_->lblBtnDesc->clear();
    panel_->lblServiceStatus2->setText(S(106));

    TaskPage& t = *taskPage_;
    t.lblTaskSettings->setText(S(107));
    t.lblTaskName->setText(S(108));
    t.lblPath->setText(S(115));
    t.lblStartParams->setText(S(122));
    t.lblStartTime->setText(S(132));
    t.lblStartTime2->setText(S(118));
    t.lblStopTime->setText(S(133));
    t.lblTaskList->setText(S(137));
    t.lblTaskWatchList->setText(S(138));
    t.lblTaskType->setText(S(154));
    t.lblAdd->setText(S(162));
    t.lblRemove->setText(S(163));
    t.lblEdit->setText(S(218));
    t.optCustom->setText(S(119));
    const auto days = t.dayBoxes();
    for (int i = 0; i < 7; ++i) days[i]->setText(S(124 + i));
    t.optAdvancedSettings->setText(S(131));
    t.optIntervall->setText(S(135));
    t.optStartTime->setText(S(134));
    t.optStopTime->setText(S(117));
    t.optWorkDays->setText(S(140));
    t.optWeekend->setText(S(141));
    t.optDaily->setText(S(142));
    t.optIsVisible->setText(S(170));

    MailSettingsPage& m = *mailPage_;
    m.lblServerData->setText(S(175));
    m.lblMailServer->setText(S(177));
    m.lblSender->setText(S(178));
    m.lblUserName->setText(S(180));
    m.lblPWD->setText(S(181));
    m.chkSmtpAuth->setText(S(179));
    m.lblMailServerList->setText(S(174));
    m.lblAddServer->setText(S(172));
    m.lblRemoveServer->setText(S(173));
    m.lblRecieverOpt->setText(S(176));
    m.lblReciever->setText(S(182));
    m.lblListOfRecievers->setText(S(183));
    m.lblAddReciever->setText(S(184));
    m.lblRemoveReciever->setText(S(185));
    m.lblMessageText->setText(S(227));
    m.lblMailSubject->setText(S(228));
    m.lblMailText->setText(S(229));
    m.lblAddTaskName->setText(S(342));

    logPage_->lblLog->setText(S(205));
    logPage_->lblDelLog->setText(S(345));
    logPage_->lblRefreshLog->setText(S(346));

    mnuFile_->setTitle(S(109));
    mnuFileSave->setText(S(110));
    mnuFileExit->setText(S(111));
    mnuSettings_->setTitle(S(215));
    mnuToolTipSettings->setText(S(233));
    mnuAutoUpd->setText(S(244));
    mnuServiceAccount->setText(S(243));
    mnuTaskSettings->setText(S(193));
    mnuMessageSettings->setText(S(194));
    mnuLogSettings->setText(S(195));
    mnuHelp_->setTitle(S(112));
    mnuHelpAbout->setText(S(114));
    mnuUpdate->setText(S(221));

    {
        // Filling the list is no choice of a kind: the kind reaction must not run here.
        const QSignalBlocker quiet(t.cmbTaskType);
        t.cmbTaskType->clear();
        for (int id : kTaskTypeIds) t.cmbTaskType->addItem(S(id));
        t.cmbTaskType->setCurrentIndex(-1);  // no kind until one is chosen or loaded
    }

    // Column headings "Zeit|Quelle|Nachricht" (a log model with headings of its own keeps them).
    QAbstractItemModel* log = logPage_->grdLog->model();
    for (int column = 0; column < 3; ++column) log->setHeaderData(column, Qt::Horizontal, S(207 + column));
}

void MainWindow::setToolbarTips() {
    const std::pair<const char*, int> tips[] = {
        {"AddTask", 193}, {"Message", 194}, {"Log", 195}, {"ChangeUsr", 243}, {"Info", 196}, {"Update", 221},
    };
    for (const auto& [key, id] : tips) {
        QAction* button = toolbarButton(QString::fromLatin1(key));
        button->setText(S(id));
        button->setToolTip(S(id));
    }
}

}  // namespace plandrel
