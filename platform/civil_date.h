// Dates of the proleptic Gregorian calendar as day numbers from 1970-01-01,
// through std::chrono's calendar. Years beyond std::chrono::year's range
// (about ±32767) are folded by the calendar's 400-year cycle of 146097 days.
#pragma once

#include <chrono>
#include <cstdint>

namespace civil {

inline constexpr int64_t kDaysPer400Years = 146097;

struct Date {
    int64_t year;
    int month;  // 1..12
    int day;    // 1..31
};

// Day number of the first of `month` (1..12) in `year`, plus `day` - 1 days
// (a day beyond the month's length runs on into the next ones).
inline int64_t DaysFromCivil(int64_t year, int month, int64_t day)
{
    using namespace std::chrono;
    int64_t cycles = year / 400;
    int64_t inCycle = year % 400;
    if (inCycle < 0)
        inCycle += 400, --cycles;
    const sys_days first{std::chrono::year(int(2000 + inCycle)) / std::chrono::month(unsigned(month)) / 1};
    // 2000 lies on a cycle boundary, so shift back by its five cycles.
    return int64_t(first.time_since_epoch().count()) + (cycles - 5) * kDaysPer400Years + (day - 1);
}

inline Date CivilFromDays(int64_t days)
{
    using namespace std::chrono;
    int64_t cycles = days / kDaysPer400Years;
    int64_t inCycle = days % kDaysPer400Years;
    if (inCycle < 0)
        inCycle += kDaysPer400Years, --cycles;
    const year_month_day ymd{sys_days{std::chrono::days{inCycle}}};
    return {int64_t(int(ymd.year())) + cycles * 400, int(unsigned(ymd.month())), int(unsigned(ymd.day()))};
}

}  // namespace civil
