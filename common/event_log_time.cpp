/*
 * Turns a broken-down local time into the text of a log entry and back, using the date and time
 * patterns the C library holds for a locale. Writing and reading take the same patterns from
 * nl_langinfo_l, so a text reads back only under the locale that wrote it. The short forms without
 * a locale parameter share one locale taken from the environment.
 */
#include "common/event_log_time.h"

#include <langinfo.h>

namespace plandrel {

namespace {

std::string Strftime(const char* format, const std::tm& time, locale_t locale) {
    // A text that does not fit yields length 0, hence an empty string, not a cut one.
    char buffer[256];
    const std::size_t length = strftime_l(buffer, sizeof buffer, format, &time, locale);
    return std::string(buffer, length);
}

locale_t EnvironmentTimeLocale() {
    // Built once, on first use, and kept; newlocale gives null for an unknown locale, hence the
    // "C" fallback.
    static const locale_t locale = [] {
        locale_t fromEnvironment = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        return fromEnvironment ? fromEnvironment
                               : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

}  // namespace

std::string FormatLogTime(const std::tm& localTime, locale_t timeLocale) {
    std::string text = Strftime(nl_langinfo_l(D_FMT, timeLocale), localTime, timeLocale);
    if (localTime.tm_hour == 0 && localTime.tm_min == 0 && localTime.tm_sec == 0) return text;
    return text + " " + Strftime(nl_langinfo_l(T_FMT, timeLocale), localTime, timeLocale);
}

std::string LogTimeText(const std::tm& localTime) {
    return FormatLogTime(localTime, EnvironmentTimeLocale());
}

std::optional<std::tm> ReadLogTime(std::string_view text, locale_t timeLocale) {
    const std::string owned(text);
    const std::string date = nl_langinfo_l(D_FMT, timeLocale);
    const std::string full = date + " " + nl_langinfo_l(T_FMT, timeLocale);
    // strptime reads in the thread's locale: this one, for this call only.
    const locale_t before = uselocale(timeLocale);
    std::optional<std::tm> read;
    // At exactly midnight the text is the date alone.
    for (const std::string& format : {full, date}) {
        // Fresh for each format, since a failed strptime may leave fields half filled.
        std::tm time{};
        const char* end = strptime(owned.c_str(), format.c_str(), &time);
        if (end && *end == '\0') {
            read = time;
            break;
        }
    }
    uselocale(before);
    return read;
}

std::optional<std::tm> ReadLogTimeText(std::string_view text) { return ReadLogTime(text, EnvironmentTimeLocale()); }

}  // namespace plandrel
