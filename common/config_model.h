#pragma once
// The whole of config.xml as plain data: what the config program edits and saves, and what
// the readers fill. Passwords are held in plain text here; only the file holds them enciphered.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/boxed_optional.h"
#include "common/day_list.h"
#include "common/task_kinds.h"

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

// A task or server whose element could not be read. quenrow keeps its XML as it was and
// writes it back unchanged, so that a save never loses what it could not show.
struct UnreadRecord {
    std::string xml;     // the whole element
    std::string reason;  // why it could not be read, for the list's tip

    bool operator==(const UnreadRecord&) const = default;
};

struct ConfigMailServer {
    std::string serverName{};  // "host" or "host:port"
    bool authentify = false;
    std::string user{};    // written only when authentify
    std::string password{};  // plain; enciphered in the file; written only when authentify
    std::optional<UnreadRecord> unread{};  // set: only this is written, the fields are empty

    bool operator==(const ConfigMailServer&) const = default;
};

// Hours, minutes, seconds of an interval or a time of day; -1 each when the group is unset.
struct TimeGroup {
    std::int16_t sec = -1;
    std::int16_t min = -1;
    std::int16_t hour = -1;

    bool operator==(const TimeGroup&) const = default;
};

// One task, the same for the service (which runs it) and quenrow (which edits it).
struct ConfigTask {
    std::string name{};
    std::string exe{};  // program, target computer or mail address, by type
    bool visible = false;
    std::string param{};
    std::int32_t type = 0;  // TaskType code
    std::int32_t flag = 0;  // ScheduleFlag bits
    TimeGroup interval{};
    TimeGroup start{};
    TimeGroup stop{};
    DayList days{};  // Monday first; written whatever the flag says
    bool noOverlap = false;  // a due start is skipped while the last run still runs
    bool catchUp = false;    // a start time missed while the service was down is made up
    // Set: only this is written, the fields are empty. Boxed: the service holds a record per
    // task and never sets it.
    BoxedOptional<UnreadRecord> unread{};

    bool hasInterval() const { return (flag & FlagInterval) != 0; }
    bool hasStart() const { return (flag & FlagStart) != 0; }
    bool hasStop() const { return (flag & FlagStop) != 0; }
    bool hasDays() const { return (flag & FlagDays) != 0; }

    bool operator==(const ConfigTask&) const = default;
};

// The service's task list, in file order: index i of the table and of the task timer set
// belong together.
using TaskTable = std::vector<ConfigTask>;

struct ConfigModel {
    ConfigFrontSettings front;
    std::string sender;
    std::vector<ConfigMailServer> servers;   // in the order they are tried
    std::vector<std::string> receivers;      // alert mail receivers, in list order
    std::vector<ConfigTask> tasks;           // in list order

    bool operator==(const ConfigModel&) const = default;
};

}  // namespace plandrel
