#pragma once
// Models shared by the config file tests.
#include <string>
#include <vector>

#include "common/config_model.h"

namespace plandrel::testing {

// One of everything: a server with and one without login, two receivers, one task.
inline ConfigModel SmallConfig() {
    ConfigModel model;
    model.front.tooltips = true;
    model.front.taskType = 2;
    model.front.interval = true;
    model.front.workDays = true;
    model.front.days = {true, true, true, true, true, false, false};
    model.front.mailSubject = "plandrel Fehler";
    model.front.mailText = "Der Task <TASKNAME> ist fehlgeschlagen.";
    model.sender = "plandrel@example.org";
    model.servers = {{"mail.example.org", false, "", ""}, {"smtp.example.org", true, "admin", "geheim"}};
    model.receivers = {"admin@example.org", "it@example.org"};
    ConfigTask task;
    task.name = "Sicherung";
    task.exe = "/usr/local/bin/backup";
    task.param = "--all";
    task.visible = true;
    task.type = 0;
    task.flag = 7;
    task.interval = {0, 30, 0};
    task.start = {0, 0, 8};
    task.stop = {0, 0, 17};
    task.days = {true, true, true, true, true, false, false};
    model.tasks = {task};
    return model;
}

// A program task started every `seconds`, every day.
inline ConfigTask IntervalTask(const std::string& name, const std::string& exe, const std::string& param, int seconds) {
    ConfigTask task;
    task.name = name;
    task.exe = exe;
    task.param = param;
    task.flag = 1;
    task.interval = {static_cast<std::int16_t>(seconds % 60), static_cast<std::int16_t>(seconds / 60 % 60),
                     static_cast<std::int16_t>(seconds / 3600)};
    task.days = {true, true, true, true, true, true, true};
    return task;
}

// A program task started once a day at hour:minute:second.
inline ConfigTask StartTimeTask(const std::string& name, const std::string& exe, int hour, int minute, int second) {
    ConfigTask task = IntervalTask(name, exe, "", 0);
    task.flag = 2;
    task.start = {static_cast<std::int16_t>(second), static_cast<std::int16_t>(minute), static_cast<std::int16_t>(hour)};
    return task;
}

// A whole configuration as quenrow saves it, with `tasks` and no mail to send.
inline ConfigModel ConfigWithTasks(std::vector<ConfigTask> tasks) {
    ConfigModel model = SmallConfig();
    model.servers.clear();
    model.receivers.clear();
    model.tasks = std::move(tasks);
    return model;
}

}  // namespace plandrel::testing
