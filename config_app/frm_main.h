#pragma once
#include <filesystem>
#include <functional>
#include <memory>

#include <QMainWindow>

#include "config_app/config_state.h"
#include "config_app/page_commands.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

namespace plandrel {

class clsChange;
class FrmLog;
class FrmMailSettings;
class FrmTaskList;
class HoverTips;
class ServicePanelOperations;
class ServicePanelView;
class UserDialogs;

// The configuration program's one main window: three pages sharing the window (one shown
// at a time), the service panel beside them, menu bar and toolbar, the unsaved-changes
// flag and the save and close sequences.
class FrmMain : public QMainWindow {
    Q_OBJECT
public:
    enum class Page { Task, Message, Log };
    using ServicePanelFactory = std::function<std::unique_ptr<ServicePanelOperations>(FrmMain&)>;

    // `programDirectory` holds config.xml and log.xml. `dialogs` answers every modal
    // question and must outlive the window. Without a factory the service panel is the
    // placeholder that touches no service.
    FrmMain(std::filesystem::path programDirectory, UserDialogs& dialogs,
            ServicePanelFactory servicePanel = {}, QWidget* parent = nullptr);
    ~FrmMain() override;

    // The window's start-up order: captions, settings, log, service state, first page.
    void Form_Load();

    // Pages and panel.
    FrmTaskList& taskPage() const { return *frmTaskList_; }
    FrmMailSettings& mailPage() const { return *frmMailSettings_; }
    FrmLog& logPage() const { return *frmLog_; }
    ServicePanelView& panel() const { return *panel_; }

    // Shared state and seams for the pages' behaviour modules.
    ConfigState& state() { return state_; }
    PageCommands& commands() { return commands_; }
    UserDialogs& dialogs() const { return dialogs_; }
    ServicePanelOperations& servicePanel() const { return *servicePanel_; }
    HoverTips& hoverTips() const { return *hoverTips_; }
    const std::filesystem::path& programDirectory() const { return programDirectory_; }
    clsChange& objChange() const { return *objChange_; }

    void ShowTaskPage();
    void ShowMessagePage();
    void ShowLogPage();
    void showPage(Page page);
    Page pageShowing() const;

    // Sets the unsaved-changes flag; every edit and list command calls it.
    void SetChangedStatus();

    // The save button's command (ImgBtnSave click).
    void SaveCommand();
    // bInitA1/bInitA2: the save button was pressed / released. The service start command
    // sets both before it calls SaveCommand itself.
    bool bInitA1() const { return bInitA1_; }
    bool bInitA2() const { return bInitA2_; }
    void setSaveButtonArmed(bool pressed, bool released);

    // The two switches of the settings menu; each sets its menu check mark as well.
    void SetToolTips(bool on);
    void SetAutoUpdate(bool on);

    // A click on the toolbar button with this key ("AddTask", "Message", "Log",
    // "ChangeUsr", "Info", "Update").
    void Toolbar1_ButtonClick(const QString& key);
    QAction* toolbarButton(const QString& key) const;

    void ShowAboutBox();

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
    void SetCaptions();
    void SetToolbarTips();
    bool hasPendingTask() const;
    bool saveAndReturnToPage();

    std::filesystem::path programDirectory_;
    UserDialogs& dialogs_;
    ConfigState state_;
    PageCommands commands_;
    clsChange* objChange_;
    FrmTaskList* frmTaskList_;
    FrmMailSettings* frmMailSettings_;
    FrmLog* frmLog_;
    ServicePanelView* panel_;
    QMenu* mnuFile_;
    QMenu* mnuSettings_;
    QMenu* mnuHelp_;
    std::unique_ptr<ServicePanelOperations> servicePanel_;
    std::unique_ptr<HoverTips> hoverTips_;
    bool bInitA1_ = false;
    bool bInitA2_ = false;
};

}  // namespace plandrel
