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

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * int64_t(b);
    const bool neg = (p < 0) != (c < 0);
    const uint64_t up = p < 0 ? uint64_t(0) - uint64_t(p) : uint64_t(p);
    const uint64_t uc = c < 0 ? uint64_t(0) - uint64_t(int64_t(c)) : uint64_t(c);
    uint64_t q = up / uc;
    const uint64_t r = up % uc;
    if (r * 2 >= uc)
        ++q;
    if (!neg) {
        if (q > uint64_t(INT_MAX))
            return -1;
        return int(q);
    }
    if (q > uint64_t(INT_MAX) + 1)
        return -1;
    return int(-int64_t(q));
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
