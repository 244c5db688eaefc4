#pragma once
// The whole of config.xml as plain data: what the config program edits and saves, and what
// the readers fill. Passwords are held in plain text here; only the file holds them enciphered.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/day_list.h"

namespace plandrel {

// Window state of the config program plus the texts of the alert mail.
struct ConfigFrontSettings {
    std::string lastWin = "frmTaskList";
    bool tooltips = false;
    bool autoUpdate = false;
    int taskType = 0;  // index in the task kind list; -1 (no selection) is written as 1
    bool interval = false;
    bool startTime = false;
    bool stopTime = false;
    bool advancedOptions = false;  // "Start Tage angeben"
    bool workDays = false;
    bool weekEnd = false;
    bool daily = false;
    bool custom = false;
    DayList days{};  // the editor's seven day boxes, Monday first
    std::string mailSubject;
    std::string mailText;  // may hold the placeholder <TASKNAME>

    bool operator==(const ConfigFrontSettings&) const = default;
};

struct ConfigMailServer {
    std::string serverName;
    bool authentify = false;
    std::string user;      // written only when authentify
    std::string password;  // plain; enciphered in the file; written only when authentify

    bool operator==(const ConfigMailServer&) const = default;
};

// Hours, minutes, seconds of an interval or a time of day; -1 each when the group is unset.
struct TimeGroup {
    std::int16_t sec = -1;
    std::int16_t min = -1;
    std::int16_t hour = -1;

    bool operator==(const TimeGroup&) const = default;
};

struct ConfigTask {
    std::string name;
    std::string exe;
    std::string param;
    bool visible = false;
    std::int32_t type = 0;  // TaskType code
    std::int32_t flag = 0;  // ScheduleFlag bits
    TimeGroup interval;
    TimeGroup start;
    TimeGroup stop;
    DayList days{};  // written whatever the flag says
    bool noOverlap = false;  // a due start is skipped while the last run still runs
    bool catchUp = false;    // a start time missed while the service was down is made up

    bool operator==(const ConfigTask&) const = default;
};

struct ConfigModel {
    ConfigFrontSettings front;
    std::string sender;
    std::vector<ConfigMailServer> servers;   // in the order they are tried
    std::vector<std::string> receivers;      // alert mail receivers, in list order
    std::vector<ConfigTask> tasks;           // in list order

    bool operator==(const ConfigModel&) const = default;
};

}  // namespace plandrel
