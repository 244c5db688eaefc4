#pragma once
// The time text of a log entry: the locale's date format, one blank, its time format
// (with de_DE: 14.12.2026 23:23:15). At exactly midnight the text is the date alone.

#include <ctime>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>

namespace plandrel {

// In the given LC_TIME locale.
std::string FormatLogTime(const std::tm& localTime, locale_t timeLocale);
// In the locale of the process's environment (LC_ALL, LC_TIME, LANG), as the service
// account has it.
std::string LogTimeText(const std::tm& localTime);

// A time text as FormatLogTime writes it in `timeLocale`, read back (date and time fields
// only); nothing when it is not one.
std::optional<std::tm> ReadLogTime(std::string_view text, locale_t timeLocale);
// In the locale of the process's environment, as LogTimeText writes it.
std::optional<std::tm> ReadLogTimeText(std::string_view text);

}  // namespace plandrel
