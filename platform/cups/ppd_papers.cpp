#include "platform/cups/ppd_papers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/numbers.h"

namespace {

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

std::string Unquote(const std::string& s)
{
    std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

// ISO 8859-1 to UTF-8 (the default encoding of PPD texts).
std::string Latin1ToUtf8(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int PointsToTenthsMm(double pt)
{
    if (!(pt > 0) || pt > 1e6)
        return 0;
    return int(std::lround(pt * 254.0 / 72.0));
}

double UnitToPoints(const std::string& unit)
{
    if (unit == "in")
        return 72.0;
    if (unit == "cm")
        return 72.0 / 2.54;
    if (unit == "mm")
        return 72.0 / 25.4;
    if (unit == "m")
        return 72.0 / 0.0254;
    if (unit == "ft")
        return 72.0 * 12;
    return 1.0;  // points
}

void ParseResolution(const std::string& value, int& x, int& y)
{
    // "203dpi", "300x600dpi"
    const char* p = value.c_str();
    char* end = nullptr;
    const long a = std::strtol(p, &end, 10);
    long b = a;
    if (end && *end == 'x')
        b = std::strtol(end + 1, &end, 10);
    if (a > 0 && a <= 100000 && b > 0 && b <= 100000) {
        x = int(a);
        y = int(b);
    }
}

}  // namespace

PpdSummary ParsePpd(const std::string& text)
{
    PpdSummary out;
    struct Size {
        std::string name, label;
    };
    std::vector<Size> sizes;
    std::map<std::string, std::pair<double, double>> dims;
    std::string defaultSize;
    bool latin1 = true;
    bool custom = false;
    double customMin[2] = {0, 0}, customMax[2] = {0, 0};
    double maxMedia[2] = {0, 0};
    int filters = 0, rawFilters = 0;

    std::istringstream in(text);
    std::string line;
    bool inQuote = false;
    while (std::getline(in, line)) {
        if (inQuote) {  // continuation of a quoted value
            if (line.find('"') != std::string::npos)
                inQuote = false;
            continue;
        }
        if (line.size() < 2 || line[0] != '*' || line[1] == '%')
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string head = line.substr(1, colon - 1);
        const std::string value = line.substr(colon + 1);
        {
            size_t quotes = 0;
            for (char c : value)
                quotes += c == '"';
            if (quotes % 2 == 1)
                inQuote = true;
        }
        const size_t space = head.find_first_of(" \t");
        const std::string keyword = head.substr(0, space);
        std::string option, label;
        if (space != std::string::npos) {
            std::string rest = Trim(head.substr(space + 1));
            const size_t slash = rest.find('/');
            option = rest.substr(0, slash);
            if (slash != std::string::npos)
                label = rest.substr(slash + 1);
        }
        if (keyword == "LanguageEncoding") {
            latin1 = Trim(value) == "ISOLatin1";
        } else if (keyword == "NickName") {
            out.nickName = Unquote(value);
        } else if (keyword == "PageSize" && !option.empty()) {
            sizes.push_back({option, label.empty() ? option : label});
        } else if (keyword == "PaperDimension" && !option.empty()) {
            std::istringstream v(Unquote(value));
            double w = 0, h = 0;
            v >> w >> h;
            dims[option] = {w, h};
        } else if (keyword == "DefaultPageSize") {
            defaultSize = Trim(value);
        } else if (keyword == "DefaultResolution") {
            ParseResolution(Trim(value), out.xDpi, out.yDpi);
        } else if (keyword == "Resolution" && !option.empty() && out.firstXDpi == 0) {
            ParseResolution(option, out.firstXDpi, out.firstYDpi);
        } else if (keyword == "CustomPageSize" && option == "True") {
            custom = true;
        } else if (keyword == "ParamCustomPageSize" && (option == "Width" || option == "Height")) {
            std::istringstream v(Trim(value));
            int order = 0;
            std::string unit;
            double lo = 0, hi = 0;
            v >> order >> unit >> lo >> hi;
            const double k = UnitToPoints(unit);
            const int i = option == "Width" ? 0 : 1;
            customMin[i] = lo * k;
            customMax[i] = hi * k;
        } else if (keyword == "cupsFilter" || keyword == "cupsFilter2") {
            // "source-type cost program" (cupsFilter2: "source dest cost program").
            const std::string filter = Trim(Unquote(value));
            ++filters;
            if (filter.compare(0, filter.find_first_of(" \t"), "application/vnd.cups-raw") == 0)
                ++rawFilters;
        } else if (keyword == "MaxMediaWidth" || keyword == "MaxMediaHeight") {
            maxMedia[keyword == "MaxMediaWidth" ? 0 : 1] = MxAtof(Unquote(value));
        }
    }

    out.rawOnly = filters > 0 && filters == rawFilters;
    SpoolerPaperList& list = out.papers;
    int ownId = 257;
    for (const Size& s : sizes) {
        auto d = dims.find(s.name);
        if (d == dims.end())
            continue;
        SpoolerPaper p;
        p.name = latin1 ? Latin1ToUtf8(s.label) : s.label;
        p.width = PointsToTenthsMm(d->second.first);
        p.height = PointsToTenthsMm(d->second.second);
        if (p.width <= 0 || p.height <= 0)
            continue;
        p.id = StandardPaperCode(p.width, p.height);
        for (const SpoolerPaper& q : list.papers) {
            if (q.id == p.id)
                p.id = 0;  // a second paper of a standard size gets an id of its own
        }
        if (p.id == 0)
            p.id = ownId++;
        if (s.name == defaultSize)
            list.defaultIndex = int(list.papers.size());
        list.papers.push_back(p);
    }
    for (const SpoolerPaper& p : list.papers) {
        list.maxExtentX = std::max(list.maxExtentX, p.width);
        list.maxExtentY = std::max(list.maxExtentY, p.height);
        list.minExtentX = list.minExtentX ? std::min(list.minExtentX, p.width) : p.width;
        list.minExtentY = list.minExtentY ? std::min(list.minExtentY, p.height) : p.height;
    }
    if (custom) {
        double maxW = customMax[0] > 0 ? customMax[0] : maxMedia[0];
        double maxH = customMax[1] > 0 ? customMax[1] : maxMedia[1];
        if (maxW > 0 && maxH > 0) {
            list.customSizes = true;
            list.maxExtentX = std::max(list.maxExtentX, PointsToTenthsMm(maxW));
            list.maxExtentY = std::max(list.maxExtentY, PointsToTenthsMm(maxH));
            if (customMin[0] > 0 && customMin[1] > 0) {
                const int minW = PointsToTenthsMm(customMin[0]);
                const int minH = PointsToTenthsMm(customMin[1]);
                list.minExtentX = list.minExtentX ? std::min(list.minExtentX, minW) : minW;
                list.minExtentY = list.minExtentY ? std::min(list.minExtentY, minH) : minH;
            }
            list.papers.push_back({"Custom", list.maxExtentX, list.maxExtentY, DMPAPER_USER});
        }
    }
    return out;
}
