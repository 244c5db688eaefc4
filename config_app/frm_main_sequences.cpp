// The window's start-up, page switching, save and close sequences.
#include <QCloseEvent>
#include <QCheckBox>
#include <QLineEdit>

#include "common/string_table.h"
#include "config_app/about_box.h"
#include "config_app/cls_change.h"
#include "config_app/frm_log.h"
#include "config_app/frm_mail_settings.h"
#include "config_app/frm_main.h"
#include "config_app/frm_task_list.h"
#include "config_app/hover_tips.h"
#include "config_app/save_load.h"
#include "config_app/service_panel_operations.h"
#include "config_app/service_panel_view.h"
#include "config_app/trusted_files_warning.h"
#include "config_app/user_dialogs.h"

namespace plandrel {

void FrmMain::Form_Load() {
    state_.Tasks.clear();
    state_.MailServers.clear();
    objChange_->setHasChanged(false);
    hoverTips_->setBalloonShown(false);
    bInitA1_ = bInitA2_ = false;
    hoverTips_->enableMouseTracking();
    ShowTaskPage();
    // The captions come after the first page switch, so the window keeps the plain
    // program caption until the user switches pages.
    SetCaptions();
    // Only a page named by the file is switched to below: without one the task page stays,
    // still under the program caption of the captions step.
    const QString shownPage = state_.LastWindow;
    state_.LastWindow.clear();
    LoadSettings(*this);
    WarnAboutUntrustedFiles(*this);
    const bool fileNamedPage = !state_.LastWindow.isEmpty();
    if (!fileNamedPage) state_.LastWindow = shownPage;
    PageCommands::run(commands_.loadLogFile);
    panel_->showSavePicture(false);
    SetToolbarTips();
    servicePanel_->setServiceControlButtons();
    PageCommands::run(commands_.scheduleReactions);
    PageCommands::run(commands_.smtpAuthReaction);

    if (fileNamedPage) {
        if (state_.LastWindow == QLatin1String("frmTaskList")) ShowTaskPage();
        else if (state_.LastWindow == QLatin1String("frmMessage")) ShowMessagePage();
        else if (state_.LastWindow == QLatin1String("frmLog")) ShowLogPage();
    }

    // Loading ran the controls' reactions; none of that is a change by the user.
    objChange_->setHasChanged(false);
    panel_->showSavePicture(false);

    if (state_.AutoUpdateEnabled) {
        state_.QuietUpdateCheck = true;
        PageCommands::run(commands_.checkForUpdate);
    } else {
        state_.QuietUpdateCheck = false;
    }
}

void FrmMain::ShowTaskPage() {
    frmMailSettings_->hide();
    frmLog_->hide();
    frmTaskList_->show();
    setWindowTitle(ConfigStrings().qtext(199));
    state_.LastWindow = QStringLiteral("frmTaskList");
}

void FrmMain::ShowMessagePage() {
    frmTaskList_->hide();
    frmLog_->hide();
    frmMailSettings_->show();
    setWindowTitle(ConfigStrings().qtext(200));
    state_.LastWindow = QStringLiteral("frmMessage");
}

void FrmMain::ShowLogPage() {
    PageCommands::run(commands_.loadLogFile);
    frmTaskList_->hide();
    frmMailSettings_->hide();
    frmLog_->show();
    setWindowTitle(ConfigStrings().qtext(204));
    state_.LastWindow = QStringLiteral("frmLog");
}

void FrmMain::showPage(Page page) {
    switch (page) {
        case Page::Task: ShowTaskPage(); break;
        case Page::Message: ShowMessagePage(); break;
        case Page::Log: ShowLogPage(); break;
    }
}

FrmMain::Page FrmMain::pageShowing() const {
    // Asked of the pages themselves, so it also holds before the window is on screen.
    if (!frmLog_->isHidden()) return Page::Log;
    if (!frmTaskList_->isHidden()) return Page::Task;
    return Page::Message;
}

bool FrmMain::saveAndReturnToPage() {
    const Page noted = pageShowing();
    ShowTaskPage();  // so that last_win is written as "frmTaskList"
    const bool saved = SaveSettings(*this);
    showPage(noted);
    return saved;
}

void FrmMain::SaveCommand() {
    bool saveFailed = false;
    if (bInitA1_ && bInitA2_ && objChange_->HasChanged()) {
        const Page noted = pageShowing();
        ShowTaskPage();
        if (!frmTaskList_->txtTaskName->text().isEmpty() &&
            dialogs_.message(this, ConfigStrings().qtext(341), MsgIcon::None, MsgButtons::YesNo) == MsgAnswer::Yes) {
            PageCommands::run(commands_.addTask);
        }
        saveFailed = !SaveSettings(*this);
        showPage(noted);
        if (!saveFailed) panel_->showSavePicture(false);
    }
    servicePanel_->restartAfterSave();
    bInitA1_ = bInitA2_ = false;
    // A save that failed leaves the changes pending, so that closing still offers to save
    // them instead of dropping them silently.
    objChange_->setHasChanged(saveFailed);
}

bool FrmMain::hasPendingTask() const {
    const FrmTaskList& t = *frmTaskList_;
    for (const QLineEdit* field : {t.txtIntHour, t.txtPath, t.txtStartParams, t.txtTaskName}) {
        if (!field->text().isEmpty()) return true;
    }
    for (const QCheckBox* box : {t.optIntervall, t.optStartTime, t.optStopTime, t.optAdvancedSettings}) {
        if (box->isChecked()) return true;
    }
    return false;
}

void FrmMain::closeEvent(QCloseEvent* event) {
    if (hasPendingTask() &&
        dialogs_.message(this, ConfigStrings().qtext(341), MsgIcon::Information, MsgButtons::YesNo) == MsgAnswer::Yes) {
        PageCommands::run(commands_.addTask);
        event->ignore();  // the window stays open with the task now in the list
        return;
    }
    if (objChange_->HasChanged()) {
        switch (dialogs_.message(this, ConfigStrings().qtext(165), MsgIcon::Information, MsgButtons::YesNoCancel)) {
            case MsgAnswer::Yes:
                if (!saveAndReturnToPage()) {
                    // Nothing was written: stay open rather than lose the changes.
                    event->ignore();
                    return;
                }
                break;
            case MsgAnswer::Cancel:
                event->ignore();
                return;
            default:
                break;
        }
    }
    objChange_->setHasChanged(false);
    // Only a close that goes through ends the hover tips: after a cancelled close the
    // window is still in use, and its tips must keep working.
    hoverTips_->disableMouseTracking();
    event->accept();
}

void FrmMain::ShowAboutBox() {
    AboutBox about(this);
    dialogs_.execDialog(about);
}

}  // namespace plandrel
