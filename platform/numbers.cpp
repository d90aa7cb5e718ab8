#include "platform/numbers.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {
locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}
}  // namespace

int MulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return -1;
    // Factors of 32 bits: the product and the rounding fit 64-bit arithmetic
    // (|a * b| <= 2^62), which saves the 128-bit division.
    if (a >= INT32_MIN && a <= INT32_MAX && b >= INT32_MIN && b <= INT32_MAX && c != INT64_MIN) {
        const int64_t p = a * b;
        int64_t q = p / c;
        const int64_t r = p % c;
        const uint64_t absR = r < 0 ? uint64_t(-r) : uint64_t(r);
        const uint64_t absC = c < 0 ? uint64_t(-c) : uint64_t(c);
        if (2 * absR >= absC)
            q += ((p < 0) != (c < 0)) ? -1 : 1;
        return q > INT_MAX || q < INT_MIN ? -1 : static_cast<int>(q);
    }
    const __int128 p = static_cast<__int128>(a) * b;
    __int128 q = p / c;
    const __int128 r = p % c;
    const __int128 absR = r < 0 ? -r : r;
    const __int128 absC = c < 0 ? -static_cast<__int128>(c) : c;
    if (2 * absR >= absC)
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT_MAX || q < INT_MIN)
        return -1;
    return static_cast<int>(q);
}

int MxAtoi(const char* s)
{
    if (!s)
        return 0;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    bool neg = false;
    if (*s == '+' || *s == '-')
        neg = *s++ == '-';
    int64_t v = 0;
    while (*s >= '0' && *s <= '9') {
        v = v * 10 + (*s++ - '0');
        if (v > int64_t(INT_MAX) + 1)
            v = int64_t(INT_MAX) + 1;  // saturated; keep reading the digits
    }
    return SaturateToInt(neg ? -v : v);
}

int MxAtoi(const std::string& s)
{
    return MxAtoi(s.c_str());
}

double MxAtof(const char* s)
{
    if (!s)
        return 0.0;
    // Only the decimal form: [sign] digits [. digits] [e [sign] digits]; no hex, inf or nan.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const char* p = s;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    bool any = p != digits;
    if (*p == '.') {
        ++p;
        const char* frac = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        any = any || p != frac;
    }
    if (!any)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9')
                ++e;
            p = e;
        }
    }
    const std::string num(s, size_t(p - s));
    return strtod_l(num.c_str(), nullptr, CLocale());
}

double MxAtof(const std::string& s)
{
    return MxAtof(s.c_str());
}

int MxTruncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

std::string MxFormatV(const char* fmt, va_list args)
{
    locale_t old = uselocale(CLocale());
    char buf[256];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
    va_end(copy);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (size_t(n) < sizeof buf) {
        out.assign(buf, size_t(n));
    } else {
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, args);
        out.assign(big.data(), size_t(n));
    }
    uselocale(old);
    return out;
}

std::string MxFormat(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = MxFormatV(fmt, ap);
    va_end(ap);
    return s;
}

void MxResetNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}
