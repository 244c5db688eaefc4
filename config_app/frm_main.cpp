/*
 * Builds the main window and routes its commands. The constructor creates the service panel and
 * three pages sharing one area, then menus and toolbar, and connects signals last, when the
 * widgets they refer to exist. Menu entries, toolbar buttons and panel buttons lead to the same
 * few methods, to the service panel object or to the replaceable handlers in commands_. Edits and
 * changed settings meet in SetChangedStatus(), whose first call after a clean state switches the
 * save picture on.
 */
#include "config_app/frm_main.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "config_app/change_tracking.h"
#include "config_app/cls_change.h"
#include "config_app/frm_log.h"
#include "config_app/frm_mail_settings.h"
#include "config_app/frm_task_list.h"
#include "config_app/hover_tips.h"
#include "config_app/image_button.h"
#include "config_app/page_behaviours.h"
#include "config_app/pictures.h"
#include "config_app/service_panel_placeholder.h"
#include "config_app/service_panel_view.h"

namespace plandrel {

namespace {

// The entry starts without a caption and is identified by its object name.
QAction* MenuEntry(QMenu* menu, const char* objectName, bool checkable = false) {
    auto* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(objectName));
    action->setCheckable(checkable);
    return action;
}

struct ToolbarButtonSpec {
    const char* key;
    const char* picture;
};

// Toolbar1 in its order; position 5 is a separator.
constexpr ToolbarButtonSpec kToolbarButtons[] = {
    {"AddTask", "tb_task"}, {"Message", "tb_message"}, {"Log", "tb_log"},
    {"ChangeUsr", "tb_user"}, {nullptr, nullptr},      {"Info", "tb_info"},
    {"Update", "tb_update"},
};

}  // namespace

FrmMain::FrmMain(std::filesystem::path programDirectory, UserDialogs& dialogs,
                 ServicePanelFactory servicePanel, QWidget* parent)
    : QMainWindow(parent), programDirectory_(std::move(programDirectory)), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(Picture(QStringLiteral("quenrow")));
    // Created before anything is connected, because TrackEdits() and the settings commands end in
    // this object. The window is its Qt parent and deletes it.
    objChange_ = new clsChange(this);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("frmMainClient"));
    panel_ = new ServicePanelView(central);
    frmTaskList_ = new FrmTaskList(central);
    frmMailSettings_ = new FrmMailSettings(central);
    frmLog_ = new FrmLog(central);

    auto* pages = new QVBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(frmTaskList_);
    pages->addWidget(frmMailSettings_);
    pages->addWidget(frmLog_);

    auto* client = new QHBoxLayout(central);
    client->setContentsMargins(6, 6, 6, 6);
    client->addWidget(panel_);
    // The stretch factor gives the pages all the extra width, while the panel keeps its own.
    client->addLayout(pages, 1);
    setCentralWidget(central);
    // All three pages sit in one layout and a hidden one takes no room, so the window opens on the
    // task page.
    frmMailSettings_->hide();
    frmLog_->hide();

    buildMenus();
    buildToolbar();
    resize(960, 720);

    // The factory receives a window whose pages, menus and toolbar already exist. With no factory
    // given, the placeholder fills the role, so the commands can call servicePanel_ without a null
    // check.
    servicePanel_ = servicePanel ? servicePanel(*this) : std::make_unique<ServicePanelPlaceholder>(*this);
    hoverTips_ = std::make_unique<HoverTips>(*this);
    connectCommands();
    // Comes after the pages are built, since it looks up the fields that exist at this moment.
    TrackEdits(*this);
    AttachPageBehaviours(*this);
}

FrmMain::~FrmMain() = default;

void FrmMain::buildMenus() {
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

void FrmMain::buildToolbar() {
    Toolbar1 = addToolBar(QString());
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(28, 28));
    for (const auto& spec : kToolbarButtons) {
        // A null key marks the separator, which gets neither a key nor a connection.
        if (!spec.key) {
            Toolbar1->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(spec.key);
        auto* button = Toolbar1->addAction(Picture(QString::fromLatin1(spec.picture)), QString());
        button->setObjectName(QStringLiteral("Toolbar1_") + key);
        // The key is stored on the action so that toolbarButton() can find it again.
        button->setData(key);
        // The key is captured by value because the loop variable is gone by the time of a click.
        connect(button, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    }
}

// Gives nullptr for an unknown key. Separators hold no data and compare equal to an empty key, so
// callers should pass a real one.
QAction* FrmMain::toolbarButton(const QString& key) const {
    for (QAction* action : Toolbar1->actions()) {
        if (action->data().toString() == key) return action;
    }
    return nullptr;
}

void FrmMain::connectCommands() {
    // The signal comes only when the flag turns on, so further edits do not redraw the picture
    // until the flag has been cleared.
    connect(objChange_, &clsChange::hasChangedRaised, this, [this] { panel_->showSavePicture(true); });

    connect(mnuFileSave, &QAction::triggered, this, [this] { servicePanel_->startServiceCommand(); });
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    // triggered, unlike toggled, does not fire on setChecked(). SetToolTips() can therefore set
    // the check mark without running this handler again or marking a change.
    connect(mnuToolTipSettings, &QAction::triggered, this, [this](bool checked) {
        // Switching tips off also clears the one the task type box is showing now.
        if (!checked) frmTaskList_->cmbTaskType->setToolTip(QString());
        SetToolTips(checked);
        SetChangedStatus();
    });
    connect(mnuAutoUpd, &QAction::triggered, this, [this](bool checked) {
        SetAutoUpdate(checked);
        SetChangedStatus();
    });
    // commands_ is read at the moment of the click, so a handler may be set after the window has
    // been built.
    connect(mnuServiceAccount, &QAction::triggered, this, [this] { PageCommands::run(commands_.showServiceAccount); });
    connect(mnuTaskSettings, &QAction::triggered, this, &FrmMain::ShowTaskPage);
    connect(mnuMessageSettings, &QAction::triggered, this, &FrmMain::ShowMessagePage);
    connect(mnuLogSettings, &QAction::triggered, this, &FrmMain::ShowLogPage);
    connect(mnuHelpAbout, &QAction::triggered, this, &FrmMain::ShowAboutBox);
    connect(mnuUpdate, &QAction::triggered, this, [this] { PageCommands::run(commands_.checkForUpdate); });

    // The save button remembers that it was pressed and released before its click counts.
    connect(panel_->ImgBtnSave, &QAbstractButton::pressed, this, [this] { bInitA1_ = true; });
    connect(panel_->ImgBtnSave, &QAbstractButton::released, this, [this] { bInitA2_ = true; });
    // Qt emits pressed, released and clicked in that order, so a normal click has set both flags
    // by the time SaveCommand runs.
    connect(panel_->ImgBtnSave, &QAbstractButton::clicked, this, &FrmMain::SaveCommand);
    connect(panel_->ImgBtnStartService, &QAbstractButton::clicked, this, [this] { servicePanel_->startServiceCommand(); });
    connect(panel_->ImgBtnStopService, &QAbstractButton::clicked, this, [this] { servicePanel_->stopServiceCommand(); });

    // Ways into the log page besides menu and toolbar.
    connect(panel_->picMagnifier, &QAbstractButton::clicked, this, &FrmMain::ShowLogPage);
    // Reacts to the press itself, without waiting for the release.
    connect(panel_->Image6, &QAbstractButton::pressed, this, &FrmMain::ShowLogPage);
    // Refreshing is simply showing the log page again.
    connect(frmLog_->imgbtnRefreshLog, &QAbstractButton::clicked, this, &FrmMain::ShowLogPage);
}

void FrmMain::Toolbar1_ButtonClick(const QString& key) {
    // Every command whose key matches runs, in the toolbar's order.
    if (key == QLatin1String("AddTask")) ShowTaskPage();
    if (key == QLatin1String("Message")) ShowMessagePage();
    if (key == QLatin1String("Log")) ShowLogPage();
    if (key == QLatin1String("ChangeUsr")) PageCommands::run(commands_.showServiceAccount);
    if (key == QLatin1String("Info")) ShowAboutBox();
    if (key == QLatin1String("Update")) PageCommands::run(commands_.checkForUpdate);
}

// Keeps the stored state and the menu's check mark in step. It does not mark a change; the menu
// handler does that itself, so code can set the option without creating an unsaved change.
void FrmMain::SetToolTips(bool on) {
    state_.ToolTipsEnabled = on;
    mnuToolTipSettings->setChecked(on);
}

void FrmMain::SetAutoUpdate(bool on) {
    state_.AutoUpdateEnabled = on;
    mnuAutoUpd->setChecked(on);
}

// Cheap to call on every keystroke, since setting a flag that is already on emits nothing.
void FrmMain::SetChangedStatus() { objChange_->setHasChanged(true); }

// Sets both halves of the save button's press and release memory directly, without a real click.
void FrmMain::setSaveButtonArmed(bool pressed, bool released) {
    bInitA1_ = pressed;
    bInitA2_ = released;
}

}  // namespace plandrel
