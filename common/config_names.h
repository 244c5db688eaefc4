#pragma once
// Element names and paths of config.xml, shared by its one writer and all of its readers
// (the config program's LoadSettings, the service's task list and mail settings loaders).
// Note the spellings "recievers" and "reciever": existing files use them.

#include <string_view>

namespace plandrel::config_names {

inline constexpr std::string_view kFileName = "config.xml";

inline constexpr std::string_view kSettings = "settings";

inline constexpr std::string_view kFrontSettings = "front_settings";
inline constexpr std::string_view kLastWin = "last_win";
inline constexpr std::string_view kTooltips = "tooltips";
inline constexpr std::string_view kAutoUpd = "autoupd";
inline constexpr std::string_view kTaskType = "task_type";
inline constexpr std::string_view kIntervalSwitch = "interval";  // under front_settings
inline constexpr std::string_view kStartTime = "start_time";
inline constexpr std::string_view kStopTime = "stop_time";
inline constexpr std::string_view kAdvOpt = "adv_opt";
inline constexpr std::string_view kWorkDays = "work_days";
inline constexpr std::string_view kWeekEnd = "week_end";
inline constexpr std::string_view kDaily = "daily";
inline constexpr std::string_view kCustom = "custom";
inline constexpr std::string_view kWeekdays[7] = {"monday", "tuesday", "wednesday", "thursday",
                                                  "friday", "saturday", "sunday"};
inline constexpr std::string_view kMailSubject = "mail_subject";
inline constexpr std::string_view kMailText = "mail_text";

inline constexpr std::string_view kSmtp = "smtp";
inline constexpr std::string_view kServers = "servers";
inline constexpr std::string_view kSender = "sender";
inline constexpr std::string_view kServer = "server";
inline constexpr std::string_view kServerName = "servername";
inline constexpr std::string_view kAuthentify = "authentify";
inline constexpr std::string_view kLogin = "login";
inline constexpr std::string_view kUsr = "usr";
inline constexpr std::string_view kPwd = "pwd";
inline constexpr std::string_view kReceivers = "recievers";
inline constexpr std::string_view kReceiver = "reciever";

inline constexpr std::string_view kTaskList = "task_list";
inline constexpr std::string_view kTask = "task";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kExe = "exe";
inline constexpr std::string_view kParam = "param";
inline constexpr std::string_view kVisible = "visible";
inline constexpr std::string_view kType = "type";
inline constexpr std::string_view kFlag = "flag";
inline constexpr std::string_view kInterval = "interval";  // the group under task
inline constexpr std::string_view kStart = "start";
inline constexpr std::string_view kStop = "stop";
inline constexpr std::string_view kSec = "sec";
inline constexpr std::string_view kMin = "min";
inline constexpr std::string_view kHour = "hour";
inline constexpr std::string_view kDay = "day";
// Optional switches of a task, written only when on; a file without them means off.
inline constexpr std::string_view kNoOverlap = "no_overlap";
inline constexpr std::string_view kCatchUp = "catch_up";

// The paths the readers select with.
inline constexpr std::string_view kFrontSettingsPath = "settings/front_settings";
inline constexpr std::string_view kAbsoluteFrontSettingsPath = "/settings/front_settings";
inline constexpr std::string_view kServersPath = "/settings/smtp/servers";
inline constexpr std::string_view kSenderPath = "/settings/smtp/servers/sender";
inline constexpr std::string_view kServerPath = "/settings/smtp/servers/server";
inline constexpr std::string_view kReceiverPath = "/settings/smtp/recievers/reciever";
inline constexpr std::string_view kTaskPath = "/settings/task_list/task";
inline constexpr std::string_view kLoginUsrPath = "login/usr";  // below a server
inline constexpr std::string_view kLoginPwdPath = "login/pwd";  // below a server

}  // namespace plandrel::config_names
