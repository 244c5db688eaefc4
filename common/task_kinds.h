#pragma once
// The codes a task carries in config.xml: what it does (type) and which parts of its
// schedule count (flag bits).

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

}  // namespace plandrel
