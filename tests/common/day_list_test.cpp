/*
 * Tests the text form of the seven run days and the parsing of switches and integers. A day list
 * has one writer and two readers: one looks at fixed character positions, the other splits at the
 * commas. They must agree on everything the writer produces but may differ on other texts, and the
 * table of cases pins down where.
 */
#include <gtest/gtest.h>

#include "common/config_values.h"
#include "common/day_list.h"

using namespace plandrel;

namespace {
constexpr DayList kMondayToFriday = {true, true, true, true, true, false, false};
constexpr DayList kNone = {};
constexpr DayList kMondayOnly = {true, false, false, false, false, false, false};
}  // namespace

TEST(DayList, EncodesThirteenCharactersMondayFirst) {
    EXPECT_EQ(EncodeDayList(kMondayToFriday), "1,1,1,1,1,0,0");
    EXPECT_EQ(EncodeDayList(kNone), "0,0,0,0,0,0,0");
    EXPECT_EQ(EncodeDayList({false, false, false, false, false, false, true}), "0,0,0,0,0,0,1");
}

TEST(DayList, BothReadingsAgreeOnWhatTheWriterProduces) {
    // Runs through all 2^7 = 128 combinations, with bit 0 as Monday: 5 gives Monday and Wednesday,
    // "1,0,1,0,0,0,0". The 13 characters are seven digits and six commas.
    for (unsigned bits = 0; bits < 128; ++bits) {
        DayList days{};
        for (int d = 0; d < 7; ++d) days[d] = (bits >> d) & 1;
        const std::string text = EncodeDayList(days);
        ASSERT_EQ(text.size(), 13u);
        EXPECT_EQ(DecodeDayListByPosition(text), days) << text;
        EXPECT_EQ(DecodeDayListByParts(text), days) << text;
    }
}

TEST(DayList, ReadingsOfOtherTexts) {
    struct Case {
        const char* text;
        std::optional<DayList> byPosition;
        std::optional<DayList> byParts;
    };
    // Reading by position needs the full length but ignores what follows it. Reading by parts
    // takes missing days as off, so "1,0" is Monday only, and refuses an eighth part.
    const Case cases[] = {
        {"", std::nullopt, kNone},
        {"1,0", std::nullopt, kMondayOnly},
        {"1,1,1,1,1,0,0,1", kMondayToFriday, std::nullopt},  // an eighth part is an error for the service
        {"1,1,1,1,1,0", std::nullopt, DayList{true, true, true, true, true, false, false}},
        {"1,1,x,1,1,0,0", std::nullopt, std::nullopt},
        {"1;1;1;1;1;0;0", kMondayToFriday, std::nullopt},  // the config program never looks at the separators
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeDayListByPosition(c.text), c.byPosition);
        EXPECT_EQ(DecodeDayListByParts(c.text), c.byParts);
    }
}

TEST(ConfigValues, SwitchesAndNumbers) {
    EXPECT_EQ(ParseSwitch("1"), true);
    EXPECT_EQ(ParseSwitch("0"), false);
    // Any number other than zero is on, including negative ones.
    EXPECT_EQ(ParseSwitch("-1"), true);
    EXPECT_EQ(ParseSwitch(" True "), true);
    EXPECT_EQ(ParseSwitch("FALSE"), false);
    EXPECT_EQ(ParseSwitch(""), std::nullopt);
    EXPECT_EQ(ParseSwitch("ja"), std::nullopt);

    EXPECT_EQ(ParseInt16("-1"), -1);
    EXPECT_EQ(ParseInt16("32767"), 32767);
    EXPECT_EQ(ParseInt16("-32768"), -32768);
    EXPECT_EQ(ParseInt16("32768"), std::nullopt);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
    EXPECT_EQ(ParseInt32(" +7 "), 7);
    // Covers malformed texts and, last, a number too large even for 64 bits. All give the same
    // empty result, so a caller that needs the reason has to look at the text again.
    for (const char* bad : {"", "-", "1.5", "0x10", "7a", "1 2", "99999999999999999999"}) {
        EXPECT_EQ(ParseInt32(bad), std::nullopt) << bad;
    }
}
