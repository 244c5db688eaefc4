#include "common/clock.h"

#include <chrono>
#include <ctime>

namespace plandrel {

LocalMoment MakeMoment(std::int64_t day, int hour, int minute, int second) {
    // 1970-01-01 was a Thursday (weekday 3 when Monday is 0).
    const int weekday = static_cast<int>(((day % 7) + 7 + 3) % 7);
    return {hour * 3600 + minute * 60 + second, weekday, day};
}

namespace {
// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned dayOfMonth) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}
}  // namespace

namespace {
// Not time(): that reads the coarse clock, which may still show the last second a few
// milliseconds after the turn the evaluation was woken for.
std::time_t PreciseNow() {
    using namespace std::chrono;
    return static_cast<std::time_t>(floor<seconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

LocalMoment SystemClock::Now() const {
    const std::time_t now = PreciseNow();
    std::tm local{};
    localtime_r(&now, &local);
    const auto day = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                   static_cast<unsigned>(local.tm_mday));
    // A leap second (tm_sec 60) counts as the last second of its minute.
    return MakeMoment(day, local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
}

long LocalOffsetAt(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local.tm_gmtoff;
}

int SystemClock::WallSecondsFor(int localSeconds) const {
    return plandrel::WallSecondsFor(PreciseNow(), localSeconds);
}

int WallSecondsFor(std::int64_t from, int localSeconds) {
    if (localSeconds < 1) return localSeconds;
    const auto now = static_cast<std::time_t>(from);
    const long offset = LocalOffsetAt(now);
    if (LocalOffsetAt(now + localSeconds) == offset) return localSeconds;
    // The offset changes on the way: wake at the first second of the new offset (found by
    // halving, a day holds at most one change) and plan again from there.
    int before = 0, after = localSeconds;
    while (after - before > 1) {
        const int middle = before + (after - before) / 2;
        (LocalOffsetAt(now + middle) == offset ? before : after) = middle;
    }
    return after;
}

}  // namespace plandrel
