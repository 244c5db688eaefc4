#include "config_app/settings/window_settings_model.h"

#include <cstdlib>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "common/task_record.h"
#include "config_app/settings/config_state.h"
#include "config_app/mail_page/mail_page.h"
#include "config_app/main_window/main_window.h"
#include "config_app/task_page/task_page.h"

namespace plandrel {

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

ConfigTask TaskFromEntry(const TaskEntry& entry) {
    ConfigTask task;
    task.name = entry.name;
    task.exe = entry.exe;
    task.param = entry.param;
    task.visible = entry.visible;
    task.type = entry.type;
    task.flag = entry.flag;
    task.interval = {entry.intervalSec, entry.intervalMin, entry.intervalHour};
    task.start = {entry.startSec, entry.startMin, entry.startHour};
    task.stop = {entry.stopSec, entry.stopMin, entry.stopHour};
    task.days = entry.days;
    return task;
}

TaskEntry EntryFromTask(const ConfigTask& task) {
    TaskEntry entry;
    entry.name = task.name;
    entry.exe = task.exe;
    entry.param = task.param;
    entry.visible = task.visible;
    entry.type = task.type;
    entry.flag = static_cast<std::int16_t>(task.flag);
    entry.intervalSet = (task.flag & FlagInterval) != 0;
    entry.startSet = (task.flag & FlagStart) != 0;
    entry.stopSet = (task.flag & FlagStop) != 0;
    entry.advanced = (task.flag & FlagDays) != 0;
    entry.intervalSec = task.interval.sec;
    entry.intervalMin = task.interval.min;
    entry.intervalHour = task.interval.hour;
    entry.startSec = task.start.sec;
    entry.startMin = task.start.min;
    entry.startHour = task.start.hour;
    entry.stopSec = task.stop.sec;
    entry.stopMin = task.stop.min;
    entry.stopHour = task.stop.hour;
    entry.days = task.days;
    return entry;
}

ConfigMailServer ServerFromEntry(const MailServerEntry& entry) {
    ConfigMailServer server;
    server.serverName = entry.servername;
    server.authentify = entry.authentify;
    if (entry.authentify) {  // a server without login keeps no user and password in the file
        server.user = entry.usr;
        server.password = entry.pwd;
    }
    return server;
}

MailServerEntry EntryFromServer(const ConfigMailServer& server) {
    MailServerEntry entry;
    entry.servername = server.serverName;
    entry.authentify = server.authentify;
    if (server.authentify) {
        entry.usr = server.user;
        entry.pwd = server.password;
    }
    return entry;
}

ConfigModel ModelFromWindow(MainWindow& window) {
    const ConfigState& state = window.state();
    const TaskPage& t = window.taskPage();
    const MailSettingsPage& m = window.mailPage();

    ConfigModel model;
    ConfigFrontSettings& front = model.front;
    front.lastWin = Utf8(state.LastWindow);
    front.tooltips = state.ToolTipsEnabled;
    front.autoUpdate = state.AutoUpdateEnabled;
    front.taskType = std::abs(t.cmbTaskType->currentIndex());
    front.interval = t.optIntervall->isChecked();
    front.startTime = t.optStartTime->isChecked();
    front.stopTime = t.optStopTime->isChecked();
    front.advancedOptions = t.optAdvancedSettings->isChecked();
    front.workDays = t.optWorkDays->isChecked();
    front.weekEnd = t.optWeekend->isChecked();
    front.daily = t.optDaily->isChecked();
    front.custom = t.optCustom->isChecked();
    const auto days = t.dayBoxes();
    for (std::size_t i = 0; i < days.size(); ++i) front.days[i] = days[i]->isChecked();
    front.mailSubject = Utf8(m.txtMailSubject->text());
    front.mailText = Utf8(m.txtMailText->toPlainText());

    model.sender = Utf8(m.txtSender->text());
    const int serverLines = m.lstServerList->count();
    for (int i = 0; i < serverLines && i < static_cast<int>(state.MailServers.size()); ++i) {
        model.servers.push_back(ServerFromEntry(state.MailServers[static_cast<std::size_t>(i)]));
    }
    for (int i = 0; i < m.lstListOfRecievers->count(); ++i) {
        model.receivers.push_back(Utf8(m.lstListOfRecievers->item(i)->text()));
    }
    // One task per entry of Tasks, not per line of the list box.
    for (const TaskEntry& entry : state.Tasks) model.tasks.push_back(TaskFromEntry(entry));
    return model;
}

}  // namespace plandrel
