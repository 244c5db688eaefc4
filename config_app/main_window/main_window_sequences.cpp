// The window's start-up, page switching, save and close sequences.
#include <QCloseEvent>
#include <QCheckBox>
#include <QLineEdit>

#include "common/string_table.h"
#include "config_app/main_window/about_box.h"
#include "config_app/main_window/unsaved_changes.h"
#include "config_app/log_page/log_page.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"
#include "config_app/hover_tips/hover_tips.h"
#include "config_app/settings/save_load.h"
#include "config_app/settings/settings_model.h"
#include "config_app/settings/trusted_files_warning.h"
#include "config_app/service_panel/service_panel_operations.h"
#include "config_app/service_panel/service_panel_view.h"
#include "config_app/widgets/first_field_focus.h"
#include "config_app/widgets/user_dialogs.h"
#include "resources/config_text.h"

namespace plandrel {

void MainWindow::startUp() {
    settings_->tasks().setRecords({});
    settings_->servers().setRecords({});
    unsavedChanges_->setHasChanged(false);
    hoverTips_->setBalloonShown(false);
    saveButtonPressed_ = saveButtonReleased_ = false;
    hoverTips_->enableMouseTracking();
    showTaskPage();
    // The captions come after the first page switch, so the window keeps the plain
    // program caption until the user switches pages.
    setCaptions();
    // Only a page named by the file is switched to below: without one the task page stays,
    // still under the program caption of the captions step.
    const QString shownPage = state().LastWindow;
    state().LastWindow.clear();
    LoadSettings(*this);
    WarnAboutUntrustedFiles(*this);
    const bool fileNamedPage = !state().LastWindow.isEmpty();
    if (!fileNamedPage) state().LastWindow = shownPage;
    PageCommands::run(commands_.loadLogFile);
    panel_->showSavePicture(false);
    setToolbarTips();
    servicePanel_->setServiceControlButtons();
    PageCommands::run(commands_.scheduleReactions);
    PageCommands::run(commands_.smtpAuthReaction);

    if (fileNamedPage) {
        if (state().LastWindow == QLatin1String("frmTaskList")) showTaskPage();
        else if (state().LastWindow == QLatin1String("frmMessage")) showMessagePage();
        else if (state().LastWindow == QLatin1String("frmLog")) showLogPage();
    }

    // Loading ran the controls' reactions; none of that is a change by the user.
    unsavedChanges_->setHasChanged(false);
    panel_->showSavePicture(false);

    if (state().AutoUpdateEnabled) {
        state().QuietUpdateCheck = true;
        PageCommands::run(commands_.checkForUpdate);
    } else {
        state().QuietUpdateCheck = false;
    }
}

void MainWindow::showTaskPage() {
    mailPage_->hide();
    logPage_->hide();
    taskPage_->show();
    FocusFirstField(taskPage_);
    setWindowTitle(ConfigStrings().qtext(ConfigText::TaskSettingsTitle));
    state().LastWindow = QStringLiteral("frmTaskList");
}

void MainWindow::showMessagePage() {
    taskPage_->hide();
    logPage_->hide();
    mailPage_->show();
    FocusFirstField(mailPage_);
    setWindowTitle(ConfigStrings().qtext(ConfigText::MessageSettingsTitle));
    state().LastWindow = QStringLiteral("frmMessage");
}

void MainWindow::showLogPage() {
    PageCommands::run(commands_.loadLogFile);
    taskPage_->hide();
    mailPage_->hide();
    logPage_->show();
    FocusFirstField(logPage_);
    setWindowTitle(ConfigStrings().qtext(ConfigText::LogViewerTitle));
    state().LastWindow = QStringLiteral("frmLog");
}

void MainWindow::showPage(Page page) {
    switch (page) {
        case Page::Task: showTaskPage(); break;
        case Page::Message: showMessagePage(); break;
        case Page::Log: showLogPage(); break;
    }
}

MainWindow::Page MainWindow::pageShowing() const {
    // Asked of the pages themselves, so it also holds before the window is on screen.
    if (!logPage_->isHidden()) return Page::Log;
    if (!taskPage_->isHidden()) return Page::Task;
    return Page::Message;
}

bool MainWindow::save() {
    const bool saved = SaveSettings(*this);
    if (saved) PageCommands::run(commands_.settingsSaved);
    return saved;
}

void MainWindow::saveCommand() {
    bool saveFailed = false;
    if (saveButtonPressed_ && saveButtonReleased_ && unsavedChanges_->hasChanged()) {
        if (!taskPage_->txtTaskName->text().isEmpty() &&
            dialogs_.message(this, ConfigStrings().qtext(ConfigText::SaveNewTaskQuestion), MsgIcon::None,
                             MsgButtons::YesNo) == MsgAnswer::Yes) {
            PageCommands::run(commands_.addTask);
        }
        saveFailed = !save();
        if (!saveFailed) panel_->showSavePicture(false);
    }
    servicePanel_->restartAfterSave();
    saveButtonPressed_ = saveButtonReleased_ = false;
    // A save that failed leaves the changes pending, so that closing still offers to save
    // them instead of dropping them silently.
    unsavedChanges_->setHasChanged(saveFailed);
}

bool MainWindow::hasPendingTask() const {
    const TaskPage& t = *taskPage_;
    for (const QLineEdit* field : {t.txtIntHour, t.txtPath, t.txtStartParams, t.txtTaskName}) {
        if (!field->text().isEmpty()) return true;
    }
    for (const QCheckBox* box : {t.optIntervall, t.optStartTime, t.optStopTime, t.optAdvancedSettings}) {
        if (box->isChecked()) return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (hasPendingTask() && dialogs_.message(this, ConfigStrings().qtext(ConfigText::SaveNewTaskQuestion),
                                             MsgIcon::Information, MsgButtons::YesNo) == MsgAnswer::Yes) {
        PageCommands::run(commands_.addTask);
        event->ignore();  // the window stays open with the task now in the list
        return;
    }
    if (unsavedChanges_->hasChanged()) {
        switch (dialogs_.message(this, ConfigStrings().qtext(ConfigText::SaveChangesQuestion), MsgIcon::Information,
                                 MsgButtons::YesNoCancel)) {
            case MsgAnswer::Yes:
                if (!save()) {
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
    unsavedChanges_->setHasChanged(false);
    // Only a close that goes through ends the hover tips: after a cancelled close the
    // window is still in use, and its tips must keep working.
    hoverTips_->disableMouseTracking();
    event->accept();
}

void MainWindow::showAboutBox() {
    AboutBox about(this);
    dialogs_.execDialog(about);
}

}  // namespace plandrel
