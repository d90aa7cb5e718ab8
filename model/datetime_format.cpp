#include "model/datetime_format.h"

#include "platform/civil_date.h"

#include <ctime>
#include <mutex>

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kDayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A number in `width` digits with leading zeros, or without them for the '#' flag.
void AppendNumber(std::string& out, int64_t value, int width, bool noZeros)
{
    std::string digits;
    const bool negative = value < 0;
    uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits.insert(digits.begin(), char('0' + v % 10));
        v /= 10;
    } while (v);
    if (!noZeros)
        while (static_cast<int>(digits.size()) < width)
            digits.insert(digits.begin(), '0');
    if (negative)
        out.push_back('-');
    out += digits;
}

std::mutex g_clockMutex;
LabelClock& ClockSlot()
{
    static LabelClock clock;
    return clock;
}

void FormatInto(std::string& out, const std::string& format, const LocalTimeFields& f, int depth);

// One conversion; `alt` is the '#' flag.
void Convert(std::string& out, char c, bool alt, const LocalTimeFields& f, int depth)
{
    const int hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
    const int64_t year2 = ((f.year % 100) + 100) % 100;
    switch (c) {
    case 'a': out += kDayShort[f.weekday]; break;
    case 'A': out += kDayNames[f.weekday]; break;
    case 'b': out += kMonthShort[f.month - 1]; break;
    case 'B': out += kMonthNames[f.month - 1]; break;
    case 'c':
        FormatInto(out, alt ? "%A, %B %#d, %Y, %H:%M:%S" : "%m/%d/%y %H:%M:%S", f, depth + 1);
        break;
    case 'd': AppendNumber(out, f.day, 2, alt); break;
    case 'H': AppendNumber(out, f.hour, 2, alt); break;
    case 'I': AppendNumber(out, hour12, 2, alt); break;
    case 'j': AppendNumber(out, f.yearDay + 1, 3, alt); break;
    case 'm': AppendNumber(out, f.month, 2, alt); break;
    case 'M': AppendNumber(out, f.minute, 2, alt); break;
    case 'p': out += f.hour < 12 ? "AM" : "PM"; break;
    case 'S': AppendNumber(out, f.second, 2, alt); break;
    case 'U': AppendNumber(out, WeekOfYearSundayFirst(f), 2, alt); break;
    case 'w': AppendNumber(out, f.weekday, 1, alt); break;
    case 'W': AppendNumber(out, WeekOfYearMondayFirst(f), 2, alt); break;
    case 'x': FormatInto(out, alt ? "%A, %B %#d, %Y" : "%m/%d/%y", f, depth + 1); break;
    case 'X': FormatInto(out, "%H:%M:%S", f, depth + 1); break;
    case 'y': AppendNumber(out, year2, 2, alt); break;
    case 'Y': AppendNumber(out, f.year, 1, alt); break;
    case 'z':
    case 'Z': break;  // label times carry no time zone
    case '%': out.push_back('%'); break;
    default: break;  // not a conversion: nothing is written
    }
}

void FormatInto(std::string& out, const std::string& format, const LocalTimeFields& f, int depth)
{
    if (depth > 2)
        return;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (++i >= format.size())
            break;
        bool alt = false;
        if (format[i] == '#') {
            alt = true;
            if (++i >= format.size())
                break;
        }
        Convert(out, format[i], alt, f, depth);
    }
}

}  // namespace

LocalTimeFields BreakDownLocalSeconds(LocalSeconds t)
{
    LocalTimeFields f;
    const int64_t days = FloorDiv(t, kSecondsPerDay);
    const int64_t secs = t - days * kSecondsPerDay;
    const civil::Date date = civil::CivilFromDays(days);
    f.year = date.year;
    f.month = date.month;
    f.day = date.day;
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs / 60 % 60);
    f.second = static_cast<int>(secs % 60);
    f.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
    f.yearDay = static_cast<int>(days - civil::DaysFromCivil(f.year, 1, 1));
    return f;
}

LocalSeconds MakeLocalSeconds(int64_t year, int month, int day, int hour, int minute, int second)
{
    return civil::DaysFromCivil(year, month, day) * kSecondsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

LocalSeconds SystemLocalSeconds()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return MakeLocalSeconds(int64_t(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, local.tm_sec);
}

LocalSeconds LabelClockNow()
{
    {
        std::lock_guard<std::mutex> lock(g_clockMutex);
        if (ClockSlot())
            return ClockSlot()();
    }
    return SystemLocalSeconds();
}

LabelClock SetLabelClock(LabelClock clock)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    LabelClock previous = std::move(ClockSlot());
    ClockSlot() = std::move(clock);
    return previous;
}

double LocalSecondsToDateSerial(LocalSeconds t)
{
    // 1970-01-01 is day 25569 of the script calendar.
    return 25569.0 + static_cast<double>(t) / kSecondsPerDay;
}

std::string FormatLabelTime(const std::string& format, const LocalTimeFields& f)
{
    std::string out;
    out.reserve(format.size() + 16);
    FormatInto(out, format, f, 0);
    return out;
}

std::string FormatLabelTime(const std::string& format, LocalSeconds t)
{
    return FormatLabelTime(format, BreakDownLocalSeconds(t));
}

int WeekOfYearSundayFirst(const LocalTimeFields& f)
{
    return (f.yearDay + 7 - f.weekday) / 7;
}

int WeekOfYearMondayFirst(const LocalTimeFields& f)
{
    return (f.yearDay + 7 - (f.weekday + 6) % 7) / 7;
}
