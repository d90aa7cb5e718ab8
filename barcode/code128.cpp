// Code 128 and EAN-128: automatic code-set choice, control strings and bars.
#include "barcode/linear.h"

#include <cstring>

namespace barcode {

namespace {

// Element widths (bar, space, bar, space, bar, space) of the symbol
// characters 0-105; the stop character has a seventh element.
constexpr const char* kPatterns[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr const char* kStopPattern = "2331112";

constexpr int kStartA = 103, kStartB = 104, kStartC = 105;
constexpr int kCodeA = 101, kCodeB = 100, kCodeC = 99;
constexpr int kShift = 98, kFnc1 = 102, kFnc2 = 97, kFnc3 = 96;

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int leadingDigits(const char* p) {
    int r = 0;
    while (isDigit(static_cast<unsigned char>(p[r])))
        ++r;
    return r;
}

// A run of at least four digits of even length starts here.
bool startsCRun(const char* p) {
    const int r = leadingDigits(p);
    return r >= 4 && r % 2 == 0;
}

void appendChar(std::string& out, char c) {
    out.push_back(c);
    if (c == '^')
        out.push_back('^');
}

// The code set selected last in a control text (carets read in pairs).
char lastSelectedSet(const std::string& text, char current) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '^')
            continue;
        const char e = text[i + 1];
        if (e == 'A' || e == 'B' || e == 'C')
            current = e;
        ++i;
    }
    return current;
}

void drawWidths(BarWriter& w, const char* widths, int module) {
    bool bar = true;
    for (const char* p = widths; *p; ++p) {
        const int pixels = (*p - '0') * module;
        if (bar)
            w.bar(pixels);
        else
            w.space(pixels);
        bar = !bar;
    }
}

}  // namespace

int Code128CharClass(unsigned char c) {
    if (c < 32 || c >= 128)
        return 1;
    if (c >= 96)
        return 2;
    if (isDigit(c))
        return 3;
    return 4;
}

int Code128RunLength(const char* data, int kind, int count) {
    if (!data)
        return 0;
    int i = 0;
    if (kind == 3) {
        while (i < count && isDigit(static_cast<unsigned char>(data[i])))
            ++i;
        return i;
    }
    while (i < count && data[i]) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        const int cls = Code128CharClass(c);
        if (cls == 4 || (cls == 3 && !startsCRun(data + i)))
            ++i;
        else
            break;
    }
    return i;
}

std::optional<std::string> AutoCode128Text(const char* data) {
    if (!data || !*data)
        return std::nullopt;
    const int n = int(std::strlen(data));
    auto cls = [&](int i) { return Code128CharClass(static_cast<unsigned char>(data[i])); };

    char set;
    const int first = cls(0);
    if (first == 3) {
        const int r = leadingDigits(data);
        if (r >= 4)
            set = (r % 2 == 1 && r == n) ? 'B' : 'C';
        else if (r == n)
            set = 'B';
        else
            set = cls(r) == 1 ? 'A' : 'B';
    } else if (first == 4) {
        const int r = Code128RunLength(data, 4, n);
        if (r >= n)
            set = 'B';
        else
            set = cls(r) == 1 ? 'A' : 'B';
    } else {
        set = first == 1 ? 'A' : 'B';
    }

    std::string out;
    out.reserve(std::size_t(n) * 2 + 2);
    out.push_back('^');
    out.push_back(set);
    int i = 0;
    while (i < n) {
        const char c = data[i];
        const int k = cls(i);
        if (set == 'A' || set == 'B') {
            const int own = set == 'A' ? 1 : 2;    // the class only this set holds
            const int other = set == 'A' ? 2 : 1;  // the class only the other set holds
            if (k == own || k == 4) {
                appendChar(out, c);
                ++i;
            } else if (k == other) {
                if (i + 1 < n && cls(i + 1) == other) {
                    set = set == 'A' ? 'B' : 'A';
                    out.push_back('^');
                    out.push_back(set);
                } else {
                    out += "^S";
                    appendChar(out, c);
                    ++i;
                }
            } else {  // digit
                if (startsCRun(data + i)) {
                    set = 'C';
                    out += "^C";
                } else {
                    out.push_back(c);
                    ++i;
                }
            }
        } else {  // set C
            if (k == 1) {
                set = 'A';
                out += "^A";
            } else if (k == 2) {
                set = 'B';
                out += "^B";
            } else if (k == 3) {
                const int r = leadingDigits(data + i);
                if (r >= 4) {
                    const int take = r % 2 ? r - 1 : r;
                    out.append(data + i, std::size_t(take));
                    i += take;
                } else {
                    set = (i + r < n && cls(i + r) == 1) ? 'A' : 'B';
                    out.push_back('^');
                    out.push_back(set);
                }
            } else {
                const int r = i + Code128RunLength(data + i, 4, n - i);
                set = (r < n && cls(r) == 1) ? 'A' : 'B';
                out.push_back('^');
                out.push_back(set);
            }
        }
    }
    return out;
}

std::optional<std::string> ConvertCode128Text(const char* data, int charset) {
    if (!data || !*data)
        return std::nullopt;
    switch (charset) {
    case Code128Charset::Auto:
        return AutoCode128Text(data);
    case Code128Charset::SetA:
    case Code128Charset::SetB:
    case Code128Charset::SetC:
        return std::string("^") + char('A' + (charset - Code128Charset::SetA)) + data;
    case Code128Charset::ControlString:
    case Code128Charset::Ean128ControlString:
        return std::string(data);
    case Code128Charset::Ean128SetA:
    case Code128Charset::Ean128SetB:
    case Code128Charset::Ean128SetC: {
        std::string out = std::string("^") + char('A' + (charset - Code128Charset::Ean128SetA));
        out += "^1";
        out += std::strncmp(data, "^1", 2) == 0 ? data + 2 : data;
        return out;
    }
    default:
        break;
    }

    // EAN-128, automatic: FNC1 first and at every "^1" of the data.
    std::string out;
    char inForce = 0;
    const char* p = data;
    bool endsWithMark = false;
    while (*p) {
        const char* mark = std::strstr(p, "^1");
        const std::string segment = mark ? std::string(p, mark) : std::string(p);
        endsWithMark = mark && mark[2] == '\0';
        p = mark ? mark + 2 : p + segment.size();
        if (segment.empty())
            continue;
        const std::optional<std::string> converted = AutoCode128Text(segment.c_str());
        if (!converted || converted->size() < 2)
            return std::nullopt;
        const char start = (*converted)[1];
        const std::string body = converted->substr(2);
        if (out.empty()) {
            out = std::string("^") + start + "^1" + body;
        } else {
            out += "^1";
            if (start != inForce) {
                out.push_back('^');
                out.push_back(start);
            }
            out += body;
        }
        inForce = lastSelectedSet(body, start);
    }
    if (out.empty())
        return std::nullopt;  // nothing but FNC1 marks: no symbol character to carry
    if (endsWithMark)
        out += "^1";
    return out;
}

std::optional<std::string> ConvertCode128Text(std::string_view data, int charset) {
    if (data.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string text(data);
    return ConvertCode128Text(text.c_str(), charset);
}

BarRows EncodeCode128(const char* control, int module) {
    if (!control || std::strlen(control) < 2 || control[0] != '^')
        return FailedBarRows(EngineError::IllegalCharacter);
    char set = control[1];
    std::vector<int> values;
    values.reserve(std::strlen(control) + 2);
    switch (set) {
    case 'A': values.push_back(kStartA); break;
    case 'B': values.push_back(kStartB); break;
    case 'C': values.push_back(kStartC); break;
    default: return FailedBarRows(EngineError::IllegalCharacter);
    }

    for (const char* p = control + 2; *p;) {
        if (*p == '^') {
            const char e = p[1];
            if (!e)
                break;  // a lone caret at the end carries nothing
            p += 2;
            switch (e) {
            case '1': values.push_back(kFnc1); break;
            case '2': values.push_back(kFnc2); break;
            case '3': values.push_back(kFnc3); break;
            case 'A': values.push_back(kCodeA); set = 'A'; break;
            case 'B': values.push_back(kCodeB); set = 'B'; break;
            case 'C': values.push_back(kCodeC); set = 'C'; break;
            case 'S':
            case '^':
                // Set C has neither a shift nor a caret.
                if (set == 'C')
                    return FailedBarRows(EngineError::IllegalCharacter);
                values.push_back(e == 'S' ? kShift : '^' - 32);
                break;
            default: break;  // an unknown escape is ignored
            }
            continue;
        }
        if (set == 'C') {
            const unsigned char d1 = static_cast<unsigned char>(p[0]);
            const unsigned char d2 = static_cast<unsigned char>(p[1]);
            if (!isDigit(d1) || !isDigit(d2))
                return FailedBarRows(EngineError::IllegalCharacter);
            values.push_back((d1 - '0') * 10 + (d2 - '0'));
            p += 2;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(*p++);
        if (c > 127)
            return FailedBarRows(EngineError::IllegalCharacter);
        values.push_back(c < 32 ? c + 64 : c - 32);
    }

    std::int64_t check = values[0];
    for (std::size_t i = 1; i < values.size(); ++i)
        check += std::int64_t(i) * values[i];
    values.push_back(int(check % 103));

    const std::int64_t width = std::int64_t(module) * (11 * std::int64_t(values.size()) + 13);
    BarRows rows = AllocateBarRows(width, 1);
    if (!rows.ok())
        return rows;
    BarWriter w(rows);
    for (int v : values)
        drawWidths(w, kPatterns[v], module);
    drawWidths(w, kStopPattern, module);
    return rows;
}

BarRows EncodeCode128Auto(const char* data, int module) {
    const std::optional<std::string> control = AutoCode128Text(data);
    if (!control)
        return FailedBarRows(EngineError::OutOfMemory);
    return EncodeCode128(control->c_str(), module);
}

}  // namespace barcode
