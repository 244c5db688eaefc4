// The one shown form of a moment, from the socket's ISO times and from log.xml's time text.
#include <gtest/gtest.h>

#include "common/control_protocol.h"
#include "common/event_log_time.h"
#include "common/shown_time.h"

namespace plandrel {
namespace {

TEST(ShownTime, IsoTimesAreShownAsTheirLocalReading) {
    const struct {
        const char* iso;
        std::optional<std::string> shown;
    } cases[] = {
        {"2026-12-16T09:10:00+01:00", "16.12.2026 09:10:00"},
        {"2026-01-02T23:59:59-05:30", "02.01.2026 23:59:59"},
        {"0999-07-04T00:00:00+00:00", "04.07.0999 00:00:00"},
        {"2026-12-16 09:10:00", std::nullopt},
        {"2026-12-16T09:10", std::nullopt},
        {"2026-1x-16T09:10:00+01:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownTimeOfIso(c.iso), c.shown) << c.iso;

    // What the service writes comes back as the clock read it.
    const LocalMoment moment = MakeMoment(20803, 8, 5, 9);  // 16.12.2026
    EXPECT_EQ(ShownTimeOfIso(IsoLocalTime(TimeOfMoment(moment))), "16.12.2026 08:05:09");
}

TEST(ShownTime, LogTimeTextIsReadInTheLocaleItWasWrittenIn) {
    std::tm evening{};
    evening.tm_year = 2026 - 1900;
    evening.tm_mon = 11;
    evening.tm_mday = 16;
    evening.tm_hour = 22;
    evening.tm_min = 55;
    evening.tm_sec = 36;
    EXPECT_EQ(ShownTimeOfLogText(LogTimeText(evening)), "16.12.2026 22:55:36");
    std::tm midnight = evening;
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    EXPECT_EQ(ShownTimeOfLogText(LogTimeText(midnight)), "16.12.2026 00:00:00");
    EXPECT_FALSE(ShownTimeOfLogText("kein Datum"));
}

}  // namespace
}  // namespace plandrel
