#pragma once
// Builds task records for schedule tests from readable texts.
#include <cstdio>
#include <string>

#include "common/clock.h"
#include "common/config_model.h"

namespace plandrel::testing {

// "hh:mm:ss" into the three fields; "" leaves them unset (-1).
inline void SetTime(const std::string& text, std::int16_t& hour, std::int16_t& minute, std::int16_t& second) {
    int h = -1, m = -1, s = -1;
    if (!text.empty()) std::sscanf(text.c_str(), "%d:%d:%d", &h, &m, &s);
    hour = static_cast<std::int16_t>(h);
    minute = static_cast<std::int16_t>(m);
    second = static_cast<std::int16_t>(s);
}

// days: seven characters, '1' for a chosen day, Monday first.
inline ConfigTask Task(int flag, const std::string& start = "", const std::string& stop = "",
                       const std::string& days = "0000000", const std::string& name = "task") {
    ConfigTask record;
    record.name = name;
    record.flag = flag;
    record.interval.sec = 0;
    record.interval.min = 10;
    record.interval.hour = 0;
    SetTime(start, record.start.hour, record.start.min, record.start.sec);
    SetTime(stop, record.stop.hour, record.stop.min, record.stop.sec);
    for (std::size_t i = 0; i < 7 && i < days.size(); ++i) record.days[i] = days[i] == '1';
    return record;
}

// 2026-12-14 is a Monday; day offsets from it give the weekday.
inline constexpr std::int64_t kMonday = 20801;
enum Weekday { Mon, Tue, Wed, Thu, Fri, Sat, Sun };

inline LocalMoment At(Weekday weekday, const std::string& time) {
    int h = 0, m = 0, s = 0;
    std::sscanf(time.c_str(), "%d:%d:%d", &h, &m, &s);
    return MakeMoment(kMonday + weekday, h, m, s);
}

}  // namespace plandrel::testing
