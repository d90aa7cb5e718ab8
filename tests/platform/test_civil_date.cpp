#include "platform/civil_date.h"

#include <gtest/gtest.h>

namespace {

// Day numbers of known dates (days from 1970-01-01 of the proleptic Gregorian
// calendar) and the way back.
TEST(CivilDate, KnownDatesBothWays)
{
    const struct {
        int64_t year;
        int month, day;
        int64_t days;
    } cases[] = {
        {1970, 1, 1, 0},      {1969, 12, 31, -1}, {2000, 3, 1, 11017},   {1899, 12, 30, -25569},  {1900, 3, 1, -25508},
        {2024, 2, 29, 19782}, {0, 3, 1, -719468}, {-1, 12, 31, -719529}, {9999, 12, 31, 2932896}, {100, 1, 1, -683003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(civil::DaysFromCivil(c.year, c.month, c.day), c.days);
        const civil::Date back = civil::CivilFromDays(c.days);
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
    }
    // A day past the month's end runs on into the next month.
    EXPECT_EQ(civil::DaysFromCivil(2023, 2, 29), civil::DaysFromCivil(2023, 3, 1));
    EXPECT_EQ(civil::DaysFromCivil(2024, 1, 0), civil::DaysFromCivil(2023, 12, 31));
}

// Beyond the years std::chrono::year holds, the calendar repeats every 400
// years of 146097 days.
TEST(CivilDate, YearsBeyondTheCalendarTypeFollowTheCycle)
{
    for (const int64_t cycles : {int64_t(-1000), int64_t(-90), int64_t(90), int64_t(250000)}) {
        SCOPED_TRACE(cycles);
        const int64_t days = civil::DaysFromCivil(1996 + 400 * cycles, 2, 29);
        EXPECT_EQ(days, civil::DaysFromCivil(1996, 2, 29) + 146097 * cycles);
        const civil::Date back = civil::CivilFromDays(days);
        EXPECT_EQ(back.year, 1996 + 400 * cycles);
        EXPECT_EQ(back.month, 2);
        EXPECT_EQ(back.day, 29);
    }
}

}  // namespace
