// The time text of an entry: date, blank, time in the locale's formats; date alone at
// exactly midnight.

#include <gtest/gtest.h>

#include <locale.h>

#include <tuple>

#include "common/event_log_time.h"

namespace plandrel {
namespace {

// tm_year counts from 1900 and tm_mon from 0, so 126 and 11 stand for December 2026.
std::tm At(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 14;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(EventLogTime, FollowsTheLocaleAndDropsTheTimeAtExactlyMidnightAndReadsBack) {
    const locale_t german = newlocale(LC_TIME_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(german, static_cast<locale_t>(0)) << "de_DE.UTF-8 must be generated (scripts/bootstrap)";
    const locale_t plain = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    const struct {
        locale_t locale;
        std::tm time;
        const char* text;
    } cases[] = {
        {german, At(23, 23, 15), "14.12.2026 23:23:15"},
        {german, At(0, 0, 0), "14.12.2026"},
        {german, At(0, 0, 1), "14.12.2026 00:00:01"},
        {german, At(12, 0, 0), "14.12.2026 12:00:00"},
        {plain, At(7, 5, 3), "12/14/26 07:05:03"},
        {plain, At(0, 0, 0), "12/14/26"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatLogTime(c.time, c.locale), c.text);
        const auto read = ReadLogTime(c.text, c.locale);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::tie(read->tm_year, read->tm_mon, read->tm_mday, read->tm_hour, read->tm_min, read->tm_sec),
                  std::tie(c.time.tm_year, c.time.tm_mon, c.time.tm_mday, c.time.tm_hour, c.time.tm_min, c.time.tm_sec));
    }
    // Another locale's text, or one with more after it, is no time of this one.
    for (const char* foreign : {"12/14/26 07:05:03", "14.12.2026 23:23:15 Uhr", "", "gestern"})
        EXPECT_FALSE(ReadLogTime(foreign, german)) << foreign;
    freelocale(german);
    freelocale(plain);
}

TEST(EventLogTime, WriteLogTakesTheLocaleOfTheEnvironment) {
    // ctest runs this program with LC_ALL=de_DE.UTF-8.
    const char* all = std::getenv("LC_ALL");
    // LogTimeText is given no locale, so the expected text holds only under this setting;
    // elsewhere the test is skipped and not failed.
    if (!all || std::string(all) != "de_DE.UTF-8") GTEST_SKIP() << "run through ctest";
    EXPECT_EQ(LogTimeText(At(23, 23, 15)), "14.12.2026 23:23:15");
}

}  // namespace
}  // namespace plandrel
