// Numbers independent of the user's locale: Win32's MulDiv, a 32-bit atoi,
// atof and printf-style formatting that always use '.' as decimal point.
#pragma once

#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <string>

// A 64-bit value held to the int range (INT_MAX above it, INT_MIN below it).
constexpr int SaturateToInt(int64_t v)
{
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int(v));
}

// Appends the decimal text of a number ("-12"), whatever the locale.
inline void AppendDecimal(std::string& out, int64_t v)
{
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// (a × b) / c with the full 128-bit product, rounded half away from zero; -1
// when c is 0 or the result does not fit in 32 bits. For 32-bit operands,
// Win32's MulDiv.
int MulDiv(int64_t a, int64_t b, int64_t c);
// The same, named where the operands are wider than 32 bits (a resolution
// times ten, say).
inline int MulDivWide(int64_t a, int64_t b, int64_t c)
{
    return MulDiv(a, b, c);
}

// atoi of the platform: leading white space, an optional sign, then digits;
// 0 when there are none. Values beyond 32 bits saturate to INT_MAX / INT_MIN.
int MxAtoi(const char* text);
int MxAtoi(const std::string& text);

// atof in the C locale: the longest leading number ("1.5x" gives 1.5), 0 when none.
double MxAtof(const char* text);
double MxAtof(const std::string& text);

// double to int truncated toward zero, saturating at the 32-bit limits; NaN gives 0.
int MxTruncToInt(double v);

// printf-style formatting in the C locale, whatever LC_NUMERIC says.
std::string MxFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string MxFormatV(const char* fmt, va_list args);

// Sets LC_NUMERIC to "C" for the process (call after creating the Qt application).
void MxResetNumericLocale();
