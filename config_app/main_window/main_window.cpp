/*
 * Builds the main window and routes its commands. The constructor creates the models first, then
 * the pages that show them, then menus and toolbar, and finally connects signals and the page
 * modules. Menu entries, toolbar buttons and panel buttons lead to the same few methods or to
 * functions stored in commands_. Edits meet in setChangedStatus, whose flag makes the panel show
 * its save picture. Captions are left empty here and filled in by setCaptions and setToolbarTips.
 */
#include "config_app/main_window/main_window.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "config_app/main_window/change_tracking.h"
#include "config_app/main_window/unsaved_changes.h"
#include "config_app/log_page/log_page.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/task_page/task_page.h"
#include "config_app/hover_tips/accessible_names.h"
#include "config_app/hover_tips/hover_tips.h"
#include "config_app/widgets/image_button.h"
#include "config_app/main_window/page_behaviours.h"
#include "config_app/settings/settings_binding.h"
#include "config_app/settings/settings_model.h"
#include "config_app/widgets/pictures.h"
#include "config_app/service_panel/service_panel_placeholder.h"
#include "config_app/service_panel/service_panel_view.h"

namespace plandrel {

namespace {

// The menu owns the new action. Its text stays empty until setCaptions; the object name is what
// identifies it until then.
QAction* MenuEntry(QMenu* menu, const char* objectName, bool checkable = false) {
    auto* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(objectName));
    action->setCheckable(checkable);
    return action;
}

// One toolbar position. A null key means a separator; otherwise the key becomes the button's data
// and the end of its object name, so "Log" gives Toolbar1_Log.
struct ToolbarButtonSpec {
    const char* key;
    const char* picture;
};

// Toolbar1 in its order; positions 5 and 7 are separators.
constexpr ToolbarButtonSpec kToolbarButtons[] = {
    {"AddTask", "tb_task"}, {"Message", "tb_message"}, {"Log", "tb_log"},
    {"ChangeUsr", "tb_user"}, {nullptr, nullptr},      {"RunNow", "tb_run"},
    {nullptr, nullptr},       {"Info", "tb_info"},     {"Update", "tb_update"},
};

}  // namespace

MainWindow::MainWindow(std::filesystem::path programDirectory, UserDialogs& dialogs,
                 ServicePanelFactory servicePanel, QWidget* parent)
    : QMainWindow(parent), programDirectory_(std::move(programDirectory)), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(Picture(QStringLiteral("quenrow")));
    // Both objects are children of the window, which deletes them. The settings must exist before
    // the pages, because the task and mail pages are constructed with its lists.
    settings_ = new SettingsModel(this);
    unsavedChanges_ = new UnsavedChanges(this);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmMainClient"));
    panel_ = new ServicePanelView(central);
    taskPage_ = new TaskPage(settings_->tasks(), central);
    mailPage_ = new MailSettingsPage(settings_->servers(), central);
    logPage_ = new LogPage(central);

    auto* pages = new QVBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(taskPage_);
    pages->addWidget(mailPage_);
    pages->addWidget(logPage_);

    auto* client = new QHBoxLayout(central);
    client->setContentsMargins(6, 6, 6, 6);
    client->addWidget(panel_);
    client->addLayout(pages, 1);
    setCentralWidget(central);
    // The three pages share one layout, and hidden widgets take no room in it, so the page left
    // visible fills the area. The window starts with the task page.
    mailPage_->hide();
    logPage_->hide();

    buildMenus();
    buildToolbar();
    resize(960, 720);

    // The factory gets a window that is still under construction: pages, panel, menus and toolbar
    // are ready, but hoverTips() has no object behind it yet and no command is connected.
    servicePanel_ = servicePanel ? servicePanel(*this) : std::make_unique<ServicePanelPlaceholder>(*this);
    hoverTips_ = std::make_unique<HoverTips>(*this);
    connectCommands();
    BindSettings(*this);
    // Runs after the pages are complete because it searches them for fields. Qt calls slots in the
    // order they were connected, so moving these calls can change which reaction to an edit comes
    // first.
    TrackEdits(*this);
    AttachPageBehaviours(*this);
    NameImageButtons(*this);
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the full types. hoverTips_ goes first, then servicePanel_, and only after that does
// Qt delete the child widgets, so both can still reach the widgets while they are destroyed.
MainWindow::~MainWindow() = default;

// Must run before connectCommands and setCaptions, which use the action and menu pointers set
// here.
void MainWindow::buildMenus() {
    mnuFile_ = menuBar()->addMenu(QString());
    mnuFile_->setObjectName(QStringLiteral("mnuFile"));
    mnuFileSave = MenuEntry(mnuFile_, "mnuFileSave");
    mnuFile_->addSeparator();
    mnuFileExit = MenuEntry(mnuFile_, "mnuFileExit");

    mnuSettings_ = menuBar()->addMenu(QString());
    mnuSettings_->setObjectName(QStringLiteral("mnuSettings"));
    mnuToolTipSettings = MenuEntry(mnuSettings_, "mnuToolTipSettings", true);
    mnuAutoUpd = MenuEntry(mnuSettings_, "mnuAutoUpd", true);
    mnuSettings_->addSeparator();
    mnuServiceAccount = MenuEntry(mnuSettings_, "mnuServiceAccount");
    mnuTaskSettings = MenuEntry(mnuSettings_, "mnuTaskSettings");
    mnuMessageSettings = MenuEntry(mnuSettings_, "mnuMessageSettings");
    mnuLogSettings = MenuEntry(mnuSettings_, "mnuLogSettings");

    mnuHelp_ = menuBar()->addMenu(QString());
    mnuHelp_->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelpAbout = MenuEntry(mnuHelp_, "mnuHelpAbout");
    mnuHelp_->addSeparator();
    mnuUpdate = MenuEntry(mnuHelp_, "mnuUpdate");
}

void MainWindow::buildToolbar() {
    Toolbar1 = addToolBar(QString());
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(28, 28));
    for (const auto& spec : kToolbarButtons) {
        // addSeparator adds an action as well, one without data, so separators also turn up in the
        // search in toolbarButton.
        if (!spec.key) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(spec.key);
        auto* button = Toolbar1->addAction(Picture(QString::fromLatin1(spec.picture)), QString());
        button->setObjectName(QStringLiteral("Toolbar1_") + key);
        button->setData(key);
        // The key is captured by value because the loop variable is gone by the time of the click.
        connect(button, &QAction::triggered, this, [this, key] { toolbarButtonClick(key); });
    }
}

// Finds a button by the key stored as its data and returns null for an unknown key. An empty key
// matches the first separator, at position 5, since an action without data reads as an empty
// string.
QAction* MainWindow::toolbarButton(const QString& key) const {
    for (QAction* action : Toolbar1->actions()) {
        if (action->data().toString() == key) return action;
    }
    return nullptr;
}

void MainWindow::connectCommands() {
    connect(unsavedChanges_, &UnsavedChanges::hasChangedRaised, this, [this] { panel_->showSavePicture(true); });

    // Save in the menu takes the service start command, the same call as ImgBtnStartService, and
    // not saveCommand directly.
    connect(mnuFileSave, &QAction::triggered, this, [this] { servicePanel_->startServiceCommand(); });
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    // triggered comes from a user's choice and not from setChecked, so the setChecked call inside
    // setToolTips does not lead back here. The action has already switched its check mark, and
    // checked is the new state.
    connect(mnuToolTipSettings, &QAction::triggered, this, [this](bool checked) {
        // Qt shows a widget's own tip as long as its text is not empty, so switching tips off has
        // to clear the one on this box.
        if (!checked) taskPage_->cmbTaskType->setToolTip(QString());
        setToolTips(checked);
        setChangedStatus();
    });
    connect(mnuAutoUpd, &QAction::triggered, this, [this](bool checked) {
        setAutoUpdate(checked);
        setChangedStatus();
    });
    // The function is read from commands_ at the moment of the click, so a page module may set it
    // after this connection is made.
    connect(mnuServiceAccount, &QAction::triggered, this, [this] { PageCommands::run(commands_.showServiceAccount); });
    connect(mnuTaskSettings, &QAction::triggered, this, &MainWindow::showTaskPage);
    connect(mnuMessageSettings, &QAction::triggered, this, &MainWindow::showMessagePage);
    connect(mnuLogSettings, &QAction::triggered, this, &MainWindow::showLogPage);
    connect(mnuHelpAbout, &QAction::triggered, this, &MainWindow::showAboutBox);
    connect(mnuUpdate, &QAction::triggered, this, [this] { PageCommands::run(commands_.checkForUpdate); });

    // The save button remembers that it was pressed and released before its click counts.
    connect(panel_->ImgBtnSave, &QAbstractButton::pressed, this, [this] { saveButtonPressed_ = true; });
    // Qt emits pressed, released and clicked in this order, so both flags are true when a click
    // reaches saveCommand.
    connect(panel_->ImgBtnSave, &QAbstractButton::released, this, [this] { saveButtonReleased_ = true; });
    connect(panel_->ImgBtnSave, &QAbstractButton::clicked, this, &MainWindow::saveCommand);
    connect(panel_->ImgBtnStartService, &QAbstractButton::clicked, this, [this] { servicePanel_->startServiceCommand(); });
    connect(panel_->ImgBtnStopService, &QAbstractButton::clicked, this, [this] { servicePanel_->stopServiceCommand(); });

    // Ways into the log page besides menu and toolbar.
    connect(panel_->picMagnifier, &QAbstractButton::clicked, this, &MainWindow::showLogPage);
    connect(panel_->Image6, &QAbstractButton::pressed, this, &MainWindow::showLogPage);
    // Refreshing the log is the same as opening its page again.
    connect(logPage_->imgbtnRefreshLog, &QAbstractButton::clicked, this, &MainWindow::showLogPage);
}

// The keys differ, so one click runs one command: "Log" passes only the third test. An unknown key
// does nothing, and the comparison is case-sensitive.
void MainWindow::toolbarButtonClick(const QString& key) {
    // Every command whose key matches runs, in the toolbar's order.
    if (key == QLatin1String("AddTask")) showTaskPage();
    if (key == QLatin1String("Message")) showMessagePage();
    if (key == QLatin1String("Log")) showLogPage();
    if (key == QLatin1String("ChangeUsr")) PageCommands::run(commands_.showServiceAccount);
    if (key == QLatin1String("RunNow")) PageCommands::run(commands_.runTaskNow);
    if (key == QLatin1String("Info")) showAboutBox();
    if (key == QLatin1String("Update")) PageCommands::run(commands_.checkForUpdate);
}

ConfigState& MainWindow::state() { return settings_->window(); }

// Keeps the stored switch and the menu's check mark equal. It does not mark a change itself; the
// menu handler does, so other callers can set the switch without raising the flag here.
void MainWindow::setToolTips(bool on) {
    state().ToolTipsEnabled = on;
    mnuToolTipSettings->setChecked(on);
}

void MainWindow::setAutoUpdate(bool on) {
    state().AutoUpdateEnabled = on;
    mnuAutoUpd->setChecked(on);
}

// Only raises the flag; clearing it is not possible through this method.
void MainWindow::setChangedStatus() { unsavedChanges_->setHasChanged(true); }

// Sets both flags without a mouse click: (true, true) looks like a completed press, (false, false)
// forgets an earlier one.
void MainWindow::setSaveButtonArmed(bool pressed, bool released) {
    saveButtonPressed_ = pressed;
    saveButtonReleased_ = released;
}

}  // namespace plandrel
