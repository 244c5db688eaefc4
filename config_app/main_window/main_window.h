#pragma once
#include <filesystem>
#include <functional>
#include <memory>

#include <QMainWindow>

#include "config_app/settings/config_backup.h"
#include "config_app/settings/config_state.h"
#include "config_app/main_window/page_commands.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace plandrel {

class UnsavedChanges;
class LogPage;
class MailSettingsPage;
class TaskPage;
class HoverTips;
class ServicePanelOperations;
class ServicePanelView;
class SettingsModel;
class UserDialogs;

// The configuration program's one main window: three pages sharing the window (one shown
// at a time), the service panel beside them, menu bar and toolbar, the unsaved-changes
// flag and the save and close sequences.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class Page { Task, Message, Log };
    using ServicePanelFactory = std::function<std::unique_ptr<ServicePanelOperations>(MainWindow&)>;

    // `programDirectory` holds config.xml and log.xml. `dialogs` answers every modal
    // question and must outlive the window. Without a factory the service panel is the
    // placeholder that touches no service.
    MainWindow(std::filesystem::path programDirectory, UserDialogs& dialogs,
            ServicePanelFactory servicePanel = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's start-up order: captions, settings, log, service state, first page.
    void startUp();

    // Pages and panel.
    TaskPage& taskPage() const { return *taskPage_; }
    MailSettingsPage& mailPage() const { return *mailPage_; }
    LogPage& logPage() const { return *logPage_; }
    ServicePanelView& panel() const { return *panel_; }

    // What a save writes; the pages edit it. state() is its window part.
    SettingsModel& settings() const { return *settings_; }
    ConfigState& state();

    // Seams for the pages' behaviour modules.
    PageCommands& commands() { return commands_; }
    UserDialogs& dialogs() const { return dialogs_; }
    ServicePanelOperations& servicePanel() const { return *servicePanel_; }
    HoverTips& hoverTips() const { return *hoverTips_; }
    const std::filesystem::path& programDirectory() const { return programDirectory_; }
    // config.xml as it was before this window's first save.
    OriginalBackup& originalBackup() { return originalBackup_; }
    UnsavedChanges& unsavedChanges() const { return *unsavedChanges_; }

    void showTaskPage();
    void showMessagePage();
    void showLogPage();
    void showPage(Page page);
    Page pageShowing() const;

    // Sets the unsaved-changes flag; every edit and list command calls it.
    void setChangedStatus();

    // The save button's command (ImgBtnSave click).
    void saveCommand();
    // saveButtonPressed/saveButtonReleased: the save button was pressed / released. The service start command
    // sets both before it calls saveCommand itself.
    bool saveButtonPressed() const { return saveButtonPressed_; }
    bool saveButtonReleased() const { return saveButtonReleased_; }
    void setSaveButtonArmed(bool pressed, bool released);

    // The two switches of the settings menu; each sets its menu check mark as well.
    void setToolTips(bool on);
    void setAutoUpdate(bool on);

    // A click on the toolbar button with this key ("AddTask", "Message", "Log",
    // "ChangeUsr", "RunNow", "Info", "Update").
    void toolbarButtonClick(const QString& key);
    QAction* toolbarButton(const QString& key) const;

    void showAboutBox();

    // The task editor holds input that is not in the task list yet.
    bool hasPendingTask() const;

    // Menu entries by their design names.
    QAction* mnuFileSave;
    QAction* mnuFileExit;
    QAction* mnuToolTipSettings;
    QAction* mnuAutoUpd;
    QAction* mnuServiceAccount;
    QAction* mnuTaskSettings;
    QAction* mnuMessageSettings;
    QAction* mnuLogSettings;
    QAction* mnuHelpAbout;
    QAction* mnuUpdate;
    QToolBar* Toolbar1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbar();
    void connectCommands();
    void setCaptions();
    void setToolbarTips();
    bool save();

    std::filesystem::path programDirectory_;
    OriginalBackup originalBackup_;
    UserDialogs& dialogs_;
    SettingsModel* settings_;
    PageCommands commands_;
    UnsavedChanges* unsavedChanges_;
    TaskPage* taskPage_;
    MailSettingsPage* mailPage_;
    LogPage* logPage_;
    ServicePanelView* panel_;
    QMenu* mnuFile_;
    QMenu* mnuSettings_;
    QMenu* mnuHelp_;
    std::unique_ptr<ServicePanelOperations> servicePanel_;
    std::unique_ptr<HoverTips> hoverTips_;
    bool saveButtonPressed_ = false;
    bool saveButtonReleased_ = false;
};

}  // namespace plandrel
