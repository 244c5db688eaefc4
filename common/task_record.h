#pragma once
// The service's in-memory task list: one TaskRecord per <task> of config.xml, in file
// order. Index i of the TaskTable and index i of the task timer set belong together.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/day_list.h"

namespace plandrel {

enum TaskType : int {
    TaskStandard = 0,
    TaskLogoff = 1,
    TaskReboot = 2,
    TaskPowerOff = 3,
    TaskRemoteReboot = 4,
    TaskRemoteShutdown = 5,
    TaskSendLog = 6,
};

enum ScheduleFlag : int { FlagInterval = 1, FlagStart = 2, FlagStop = 4, FlagDays = 8 };

struct TaskRecord {
    std::string Name{};
    std::string Exe{};  // program, target computer or mail address, by Type
    bool Visible = false;
    std::string Param{};
    bool Fired = false; // a start-time task already ran (or was due before the start) today
    std::int32_t Type = 0;
    std::int32_t Flag = 0;
    std::int16_t IntervalSec = 0, IntervalMin = 0, IntervalHour = 0;  // -1: unset
    std::int16_t StartSec = 0, StartMin = 0, StartHour = 0;
    std::int16_t StopSec = 0, StopMin = 0, StopHour = 0;
    DayList RunDays{};  // Monday = 0 ... Sunday = 6
    bool NoOverlap = false;  // skip a due start while the last run still runs
    bool CatchUp = false;    // make up a start time missed while the service was down
};

using TaskTable = std::vector<TaskRecord>;

}  // namespace plandrel
