#include "model/textlayout.h"

#include "platform/codepage.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace textlayout {

namespace {

constexpr double kPi = 3.1415926535;

int Trunc(double v)
{
    if (!(v > INT32_MIN))  // also NaN
        return INT32_MIN;
    if (v >= INT32_MAX)
        return INT32_MAX;
    return static_cast<int>(v);
}

}  // namespace

void BreakLines(const std::string& text, int available, const MeasureFn& measure, TextLineList& out)
{
    out.clear();
    // Carriage returns go; a double-byte character is copied whole.
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t n = CharLengthAt(text, i);
        if (!(n == 1 && text[i] == '\r'))
            plain.append(text, i, n);
        i += n;
    }

    std::string line;
    CSize last;
    bool measured = false;
    bool swallowLineFeed = false;
    auto addLine = [&](const std::string& t, CSize size) { out.push_back(TextLineEntry{t, size.cx, size.cy}); };
    // The line holds exactly what fits: it ends here and the next starts empty.
    auto endFull = [&]() {
        addLine(line, last);
        line.clear();
        last.cx = 0;
        swallowLineFeed = true;
    };

    for (size_t i = 0; i < plain.size();) {
        const size_t n = CharLengthAt(plain, i);
        const std::string ch = plain.substr(i, n);
        i += n;
        if (n == 1 && ch[0] == '\n') {
            if (swallowLineFeed) {
                swallowLineFeed = false;
                continue;
            }
            if (!measured) {
                last = measure("A");
                measured = true;
            }
            addLine(line, last);
            line.clear();
            continue;
        }
        swallowLineFeed = false;
        const CSize before = last;
        const bool hadCharacters = !line.empty();
        line += ch;
        last = measure(line);
        measured = true;
        if (last.cx < available)
            continue;
        if (last.cx > available && hadCharacters) {
            // Broken before the character, which starts the next line.
            addLine(line.substr(0, line.size() - ch.size()), before);
            line = ch;
            last = measure(line);
            if (last.cx >= available)
                endFull();  // too wide on its own: a line of its own
            continue;
        }
        endFull();
    }
    if (!line.empty())
        addLine(line, last);
}

int LineGap(int kind, int lineHeight, int customGap)
{
    switch (kind) {
    case LineGapHalfLine:
        return lineHeight / 2;
    case LineGapOneLine:
        return lineHeight;
    case LineGapCustom:
        return customGap;
    default:
        return 0;
    }
}

int ExtentAlong(const CRect& rect, int rotation)
{
    return (rotation & 1) ? rect.Height() : rect.Width();
}

int ExtentAcross(const CRect& rect, int rotation)
{
    return (rotation & 1) ? rect.Width() : rect.Height();
}

CRect LineRect(const CRect& object, int rotation, int alignment, int index, int w, int h, int gap)
{
    const int64_t extent = ExtentAlong(object, rotation);
    int64_t a0 = 0;  // from the start edge along the reading direction
    int64_t length = w;
    switch (alignment) {
    case TextAlignRight:
        a0 = extent - w;
        break;
    case TextAlignCenter:
        a0 = extent / 2 - w / 2;
        break;
    case TextAlignFull:
        length = extent;
        break;
    default:
        break;
    }
    const int64_t c0 = int64_t(index) * (int64_t(gap) + h);  // from the edge the top faces
    const int64_t c1 = int64_t(index) * gap + (int64_t(index) + 1) * h;
    const int64_t l = object.left, t = object.top, r = object.right, b = object.bottom;
    switch (rotation & 3) {
    case 1:  // reading upwards from the bottom, the top facing left
        return CRect(SaturateToInt(l + c0), SaturateToInt(b - a0 - length), SaturateToInt(l + c1), SaturateToInt(b - a0));
    case 2:  // reading leftwards from the right, the top facing down
        return CRect(SaturateToInt(r - a0 - length), SaturateToInt(b - c1), SaturateToInt(r - a0), SaturateToInt(b - c0));
    case 3:  // reading downwards from the top, the top facing right
        return CRect(SaturateToInt(r - c1), SaturateToInt(t + a0), SaturateToInt(r - c0), SaturateToInt(t + a0 + length));
    default:
        return CRect(SaturateToInt(l + a0), SaturateToInt(t + c0), SaturateToInt(l + a0 + length), SaturateToInt(t + c1));
    }
}

CRect MirrorLineRect(const CRect& line, const CRect& object, int rotation, int mirrorMode)
{
    if (mirrorMode != 1 && mirrorMode != 2)
        return line;
    // Mode 1 reflects along the reading direction, mode 2 across it.
    const bool horizontal = (mirrorMode == 1) == ((rotation & 1) == 0);
    CRect out = line;
    if (horizontal) {
        const int64_t sum = int64_t(object.left) + object.right;
        out.left = SaturateToInt(sum - line.right);
        out.right = SaturateToInt(sum - line.left);
    } else {
        const int64_t sum = int64_t(object.top) + object.bottom;
        out.top = SaturateToInt(sum - line.bottom);
        out.bottom = SaturateToInt(sum - line.top);
    }
    return out;
}

double CharacterAngle(const CircleLayout& layout, int k, int n)
{
    const double start = double(layout.startAngle) + 90.0 * layout.rotation;
    const double arc = layout.arc == 0 ? 360.0 : double(layout.arc);
    int divisor = n;
    if (layout.arc % 360 != 0 && n > 1)
        divisor = n - 1;
    const double step = divisor > 0 ? double(k) * arc / divisor : 0.0;
    double u = layout.wrap == 1 ? start + step : start - step;
    if (u == std::floor(u) && std::fmod(u, 90.0) == 0.0)
        u += 0.1;
    return u;
}

int CharacterEscapement(const CircleLayout& layout, double angle)
{
    return Trunc(angle * 10 + (layout.direction == 1 ? 900 : 2700));
}

CPoint CharacterPoint(const CircleLayout& layout, double angle, int r, int cx, int cy, int cw, int ch)
{
    const double theta = (2 - angle / 180) * kPi;
    const double c = std::cos(theta);
    const double sn = std::sin(theta);
    const int half = cw / 2;
    if (layout.direction == 1)
        return CPoint(Trunc(c * r + cx - sn * half), Trunc(c * half + r * sn + cy));
    const double outer = double(ch) + r;
    return CPoint(Trunc(c * outer + sn * half + cx), Trunc(outer * sn + cy - c * half));
}

}  // namespace textlayout
