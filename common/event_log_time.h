#pragma once
// The time text of a log entry: the locale's date format, one blank, its time format
// (with de_DE: 14.12.2026 23:23:15). At exactly midnight the text is the date alone.

#include <ctime>
#include <locale.h>
#include <string>

namespace plandrel {

// In the given LC_TIME locale.
std::string FormatLogTime(const std::tm& localTime, locale_t timeLocale);
// In the locale of the process's environment (LC_ALL, LC_TIME, LANG), as the service
// account has it.
std::string LogTimeText(const std::tm& localTime);

}  // namespace plandrel
