// The texts of a variable: serial counting, database fields, dates and times,
// script values and the formatting applied to every text.
#include "model/variable_values.h"

#include "model/document.h"
#include "model/drawobj.h"
#include "model/drawtext.h"
#include "model/fontcatalog.h"
#include "model/mxapp.h"
#include "model/scripthost.h"
#include "model/variable.h"
#include "platform/codepage.h"
#include "platform/numbers.h"
#include "model/document_driver.h"
#include "res/strings.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kIdFirstDateFormat = 20100;
constexpr unsigned kIdFirstTimeFormat = 20200;
constexpr int kFormatIndexLimit = 100;  // indexes of one table
constexpr unsigned kScriptLibrary = 137;
constexpr int64_t kSecondsPerDay = 86400;

// Clears the OnGetData of an earlier variable on a shared host, so that a
// private script without one yields the empty text.
const char* const kNoOnGetData = "Function OnGetData()\r\nEnd Function\r\n";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Character lengths in the system code page.
class CharWalker {
public:
    CharWalker() : m_dbcs(IsDoubleByteCodePage(GetSystemCodePage())) {}
    size_t Len(const std::string& s, size_t pos) const { return m_dbcs ? CharLengthAt(s, pos) : 1; }
    // The largest character boundary at or before byte n.
    size_t BoundaryAtOrBefore(const std::string& s, size_t n) const
    {
        if (!m_dbcs)
            return std::min(n, s.size());
        size_t i = 0;
        while (i < s.size()) {
            const size_t next = i + Len(s, i);
            if (next > n)
                break;
            i = next;
        }
        return i;
    }
    // The smallest character boundary at or after byte n.
    size_t BoundaryAtOrAfter(const std::string& s, size_t n) const
    {
        if (!m_dbcs)
            return std::min(n, s.size());
        size_t i = 0;
        while (i < n && i < s.size())
            i += Len(s, i);
        return std::min(i, s.size());
    }
    // The end of the last double-byte character (0 without one).
    size_t EndOfLastDoubleByte(const std::string& s) const
    {
        size_t end = 0;
        if (!m_dbcs)
            return 0;
        for (size_t i = 0; i < s.size();) {
            const size_t len = Len(s, i);
            i += len;
            if (len == 2)
                end = i;
        }
        return end;
    }
    bool DoubleByte() const { return m_dbcs; }

private:
    bool m_dbcs;
};

void TrimLeading(std::string& s)
{
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    s.erase(0, i);
}

// Trail bytes of the double-byte code pages are never blanks, so the end can
// be trimmed byte by byte.
void TrimTrailing(std::string& s)
{
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1]))
        --n;
    s.resize(n);
}

bool DigitsAndPoints(const std::string& s)
{
    for (char c : s)
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    return true;
}

// Keep mode 2: round to n decimals.
void RoundToDecimals(std::string& s, int n)
{
    if (s.empty())
        s = "0";
    if (!DigitsAndPoints(s))
        return;
    n = std::min(n, kMaxGeneratedTextLength);
    size_t point = s.find('.');
    if (point == std::string::npos) {
        if (n <= 0)
            return;
        s.push_back('.');
        point = s.size() - 1;
    }
    const size_t decimals = s.size() - point - 1;
    const size_t keep = n > 0 ? static_cast<size_t>(n) : 0;
    if (decimals > keep) {
        const char dropped = s[point + 1 + keep];
        s.resize(point + 1 + keep);
        if (dropped >= '5' && dropped <= '9') {
            bool carry = true;
            for (size_t i = s.size(); i-- > 0 && carry;) {
                if (s[i] == '.')
                    continue;
                if (s[i] == '9') {
                    s[i] = '0';
                } else {
                    ++s[i];
                    carry = false;
                }
            }
            if (carry)
                s.insert(s.begin(), '1');
        }
    } else if (decimals < keep) {
        s.append(keep - decimals, '0');
    }
    if (keep == 0 && !s.empty() && s.back() == '.')
        s.pop_back();
}

// Keep mode 3: the integer part.
void IntegerPart(std::string& s)
{
    if (s.empty())
        s = "0";
    if (!DigitsAndPoints(s))
        return;
    const size_t point = s.find('.');
    if (point != std::string::npos)
        s.resize(point);
    if (s.empty())
        s = "0";
}

// The printf number format of a date index: the entry's own text when it
// takes exactly one integer (a damaged language pack gives the built-in one).
std::string FormatDateNumber(unsigned id, int number)
{
    const std::string& fmt = LoadResFormat(id, "d");
    if (fmt.empty() || FormatConversionKinds(fmt) != "d")
        return {};
    // The conversion has been checked to take exactly one int.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return MxFormat(fmt.c_str(), number);
#pragma GCC diagnostic pop
}

}  // namespace

// ---- Helpers ----

std::string CutAtFirstLineFeed(std::string text)
{
    const size_t lf = text.find('\n');
    if (lf != std::string::npos && lf != 0)
        text.erase(lf);
    return text;
}

std::string FormatDateIndex(int index, LocalSeconds t)
{
    if (index < 0 || index >= kFormatIndexLimit)
        return {};
    const unsigned id = kIdFirstDateFormat + static_cast<unsigned>(index);
    const LocalTimeFields f = BreakDownLocalSeconds(t);
    switch (index) {
    case 25:
    case 26:
        return FormatDateNumber(id, WeekOfYearSundayFirst(f) + 1);
    case 34:
        return FormatDateNumber(id, WeekOfYearMondayFirst(f) + 1);
    case 35:
        return FormatDateNumber(id, f.weekday == 0 ? 7 : f.weekday);
    default:
        return FormatLabelTime(LoadResString(id), f);
    }
}

std::string FormatTimeIndex(int index, LocalSeconds t)
{
    if (index < 0 || index >= kFormatIndexLimit)
        return {};
    return FormatLabelTime(LoadResString(kIdFirstTimeFormat + static_cast<unsigned>(index)), t);
}

// ---- Texts ----

std::string CVariable::GetDisplayText(CDrawObj* object, int clockFlag)
{
    switch (m_nKind) {
    case SourceDate:
        return FormatValue(GetDateText(object, clockFlag));
    case SourceTime:
        return FormatValue(GetTimeText(object, clockFlag));
    default:
        return FormatValue(m_strValue);
    }
}

std::string CVariable::GetVariableText(const PrintPosition& pos, CDrawObj* object, int clockFlag)
{
    switch (m_nKind) {
    case SourceFixed:
    case SourceKeyboard:
        return FormatValue(m_strValue);
    case SourceSerial:
        return FormatValue(NextSerialText(pos));
    case SourceDatabase:
        return FormatValue(GetDatabaseFieldText(&pos));
    case SourceDate:
        return FormatValue(GetDateText(object, clockFlag));
    case SourceTime:
        return FormatValue(GetTimeText(object, clockFlag));
    case SourceScript:
        return FormatValue(GetScriptValue());
    default:
        return FormatValue(std::string());
    }
}

// ---- Serial numbers ----

std::string CVariable::NextSerialText(const PrintPosition& pos) const
{
    const std::string& value = m_strValue;
    if (value.empty())
        return value;
    const std::string set = GetCharset();
    const int64_t base = static_cast<int64_t>(set.size());
    if (base < 2)
        return value;  // one character cannot count
    int digitOf[256];
    std::fill(std::begin(digitOf), std::end(digitOf), -1);
    for (size_t i = set.size(); i-- > 0;)
        digitOf[static_cast<unsigned char>(set[i])] = static_cast<int>(i);

    // The counter: the run of charset characters at the end, never the trail
    // byte of a double-byte character.
    size_t start = value.size();
    while (start > 0 && digitOf[static_cast<unsigned char>(value[start - 1])] >= 0)
        --start;
    start = std::max(start, CharWalker().EndOfLastDoubleByte(value));
    if (start == value.size())
        return value;

    const int repeat = m_nRepeat >= 1 ? m_nRepeat : 1;
    int unit = pos.m_nLabel;
    if (m_nSerialBasis == SerialByRunningIndex)
        unit = GetVariableProperty(VarPropCountByCopy) == "1" ? pos.m_nCopy : pos.m_nIndex;
    int64_t count = int64_t(unit) / repeat * m_nStep;
    if (count == 0)
        return value;

    std::string out = value;
    const int64_t first = static_cast<int64_t>(start);
    int64_t i = static_cast<int64_t>(out.size()) - 1;
    if (count > 0) {
        std::string front;  // new places of a value that is all counter, last first
        int64_t carry = 0;
        while (count > 0 || carry > 0) {
            int64_t digit;
            if (i >= first)
                digit = digitOf[static_cast<unsigned char>(out[i])];
            else if (first == 0)
                digit = 0;
            else
                break;  // a prefix stops the counter: it wraps within its width
            const int64_t sum = digit + count % base + carry;
            const char c = set[static_cast<size_t>(sum % base)];
            if (i >= first)
                out[i] = c;
            else
                front.push_back(c);
            carry = sum / base;
            count /= base;
            --i;
        }
        if (!front.empty())
            out.insert(0, std::string(front.rbegin(), front.rend()));
    } else {
        int64_t magnitude = -count;
        int64_t borrow = 0;
        for (; i >= first && (magnitude > 0 || borrow > 0); --i) {
            int64_t v = digitOf[static_cast<unsigned char>(out[i])] - magnitude % base - borrow;
            borrow = v < 0;
            if (v < 0)
                v += base;
            out[i] = set[static_cast<size_t>(v)];
            magnitude /= base;
        }
    }
    return out;
}

void CVariable::AdvanceSerial(const PrintPosition& pos)
{
    m_strValue = NextSerialText(pos);
}

// ---- Database fields ----

std::string CVariable::GetDatabaseFieldText(const PrintPosition* pos) const
{
    if (!m_pDocument)
        return {};
    const int64_t record = int64_t(m_pDocument->GetLabelFormat().m_nStartRecord) + (pos ? pos->m_nLabel : 0);
    if (record > m_pDocument->GetRecordCount() || record < INT32_MIN)
        return {};
    const size_t lf = m_strDatabaseField.find('\n');
    const std::string name = m_strDatabaseField.substr(0, lf);
    const int column = lf == std::string::npos ? 0 : MxAtoi(m_strDatabaseField.c_str() + lf + 1);
    return m_pDocument->GetRecordFieldText(static_cast<int>(record), name, column);
}

bool CVariable::RefreshDatabaseValue()
{
    m_strValue = GetDatabaseFieldText(nullptr);
    return true;
}

// ---- Dates and times ----

bool CVariable::UsesPrinterClock(CDrawObj* object, int clockFlag) const
{
    CMXDoc* doc = m_pDocument ? m_pDocument : (object ? object->m_pDocument : nullptr);
    if (!doc || !doc->GetDriver())
        return false;
    if (clockFlag >= 1)
        return doc->GetDriverCapability(CDrawObj::kCapPrinterClock) != 0 &&
               MxAtoi(GetVariableProperty(VarPropPrinterClock)) != 0;
    if (clockFlag < 0 || !object || object->GetType() != DrawObjText || !object->CanUsePrinterClock())
        return false;
    // A text in a printer-resident font of the document's catalogue.
    const auto* text = dynamic_cast<const CDrawText*>(object);
    const FontEntry* font = text ? doc->GetFontCatalog().FindFont(text->m_strFace) : nullptr;
    return font && !font->IsTrueType();
}

std::string CVariable::ComputeClockText(bool date, CDrawObj* object, int clockFlag)
{
    const LocalSeconds now = LabelClockNow();
    const LocalSeconds t = date ? now + int64_t(m_nOffset) / kSecondsPerDay * kSecondsPerDay : now + m_nOffset;
    std::string text;
    if (UsesPrinterClock(object, clockFlag)) {
        CMXDoc* doc = m_pDocument ? m_pDocument : object->m_pDocument;
        DocumentDriver* driver = doc->GetDriver();
        const int index = MxAtoi(GetVariableProperty(VarPropClockFormat));
        if (date)
            driver->FormatClockDate(text, static_cast<std::time_t>(t), index);
        else
            driver->FormatClockTime(text, static_cast<std::time_t>(t), index);
    } else {
        text = date ? FormatDateIndex(m_nFormatIndex, t) : FormatTimeIndex(m_nFormatIndex, t);
    }
    text = CutAtFirstLineFeed(std::move(text));
    if (text != m_strValue) {
        m_strValue = text;
        if (!m_bRefreshingUsers) {
            m_bRefreshingUsers = true;
            const std::vector<CDrawObj*> users = m_users;
            for (CDrawObj* user : users)
                user->Refresh();
            m_bRefreshingUsers = false;
        }
    }
    return text;
}

std::string CVariable::GetDateText(CDrawObj* object, int clockFlag)
{
    return ComputeClockText(true, object, clockFlag);
}

std::string CVariable::GetTimeText(CDrawObj* object, int clockFlag)
{
    return ComputeClockText(false, object, clockFlag);
}

std::string CVariable::FormatNow(const std::string& format, long offsetSeconds)
{
    return CutAtFirstLineFeed(FormatLabelTime(format, LabelClockNow() + offsetSeconds));
}

// ---- Scripts ----

namespace {
// The variable's private script on a host, then its OnGetData. False when the
// script does not run; `out` is then untouched.
bool RunPrivateScript(CScriptHost& host, const CVariable& v, std::string& out)
{
    if (!host.RunScript(kNoOnGetData) || !host.RunScript(v.GetVariableProperty(VarPropScript)))
        return false;
    std::string result;
    if (!host.CallScriptFunction("OnGetData", result, -1))
        result.clear();
    out = std::move(result);
    return true;
}
}  // namespace

std::string CVariable::GetScriptValue()
{
    DocumentDriver* driver = m_pDocument ? m_pDocument->GetDriver() : nullptr;
    CScriptHost* host = driver ? driver->GetScriptHost() : nullptr;
    std::string text;
    if (!host || !RunPrivateScript(*host, *this, text))
        return {};
    return text;
}

bool CVariable::EvaluateScriptOn(CScriptHost& host)
{
    return RunPrivateScript(host, *this, m_strValue);
}

bool CVariable::EvaluateScript(const std::vector<CVariable*>* variables)
{
    if (!variables) {
        if (!m_pDocument)
            return false;
        return EvaluateScriptOn(DocumentScriptHost(*m_pDocument));
    }
    CScriptHost host;
    if (!host.StartScriptEngine())
        return false;
    if (m_pDocument) {
        host.V_TITLE = m_pDocument->GetTitle();
        host.V_PRINTER = m_pDocument->GetLabelFormat().m_strPrinterName;
    }
    host.SetScriptPrintVariables();
    host.SetScriptVariables(*variables, [](CVariable& v) { return v.GetDisplayText(nullptr, 0); });
    host.RunScript(CMXApp::LoadScriptResource(kScriptLibrary));
    if (m_pDocument)
        host.RunScript(m_pDocument->GetLabelFormat().GetSetting(kSettingScript));
    std::string ignored;
    host.CallScriptFunction("OnBeginPrint", ignored, 0);
    host.CallScriptFunction("OnBeginLabel", ignored);
    std::string result;
    RunPrivateScript(host, *this, result);
    host.CallScriptFunction("OnEndLabel", ignored);
    host.CallScriptFunction("OnEndPrint", ignored);
    m_strValue = result;
    return true;
}

// ---- Formatting ----

std::string CVariable::FormatValue(const std::string& text) const
{
    const int flags = m_nFormatFlags;
    if (!(flags & (FormatPadToMinimum | FormatCutToMaximum | FormatTrimLeading | FormatTrimTrailing |
                   FormatDropLeft | FormatDropRight | FormatKeep)))
        return text;
    const CharWalker walk;
    std::string s = text;

    // 1. White space.
    if (flags & FormatTrimLeading)
        TrimLeading(s);
    if (flags & FormatTrimTrailing)
        TrimTrailing(s);

    // 2. At least N bytes from the start, a double-byte character whole.
    if ((flags & FormatDropLeft) && m_nDropLeft > 0)
        s.erase(0, walk.BoundaryAtOrAfter(s, static_cast<size_t>(m_nDropLeft)));

    // 3. The last N bytes; a double-byte character cut by them goes whole.
    if ((flags & FormatDropRight) && m_nDropRight > 0) {
        if (s.size() <= static_cast<size_t>(m_nDropRight))
            s.clear();
        else
            s.resize(walk.BoundaryAtOrBefore(s, s.size() - static_cast<size_t>(m_nDropRight)));
    }

    // 4. Keep mode.
    if (flags & FormatKeep) {
        const int n = m_nKeepCount;
        switch (m_nKeepMode) {
        case KeepLeft:
            if (n <= 0)
                s.clear();
            else if (s.size() > static_cast<size_t>(n))
                s.resize(walk.BoundaryAtOrBefore(s, static_cast<size_t>(n)));
            break;
        case KeepRight:
            if (n <= 0) {
                s.clear();
            } else if (s.size() > static_cast<size_t>(n)) {
                // The character that the cut would split stays whole.
                s.erase(0, walk.BoundaryAtOrBefore(s, s.size() - static_cast<size_t>(n)));
            }
            break;
        case KeepRoundDecimals:
            RoundToDecimals(s, n);
            break;
        case KeepIntegerPart:
            IntegerPart(s);
            break;
        default:
            break;
        }
    }

    // 5. White space again.
    if (flags & FormatTrimLeading)
        TrimLeading(s);
    if (flags & FormatTrimTrailing)
        TrimTrailing(s);

    // 6. Padding to the minimum length (held to the generated-text limit; a
    //    NUL pad byte pads nothing).
    if (flags & FormatPadToMinimum) {
        const int minimum = std::min(m_nMinLength, kMaxGeneratedTextLength);
        const char pad = static_cast<char>(m_nPadChar & 0xFF);
        if (pad != '\0' && minimum > 0 && s.size() < static_cast<size_t>(minimum)) {
            const size_t missing = static_cast<size_t>(minimum) - s.size();
            if (m_nPadSide == 0)
                s.insert(0, missing, pad);
            else if (m_nPadSide == 1)
                s.append(missing, pad);
        }
    }

    // 7. Cut to the maximum length.
    if (flags & FormatCutToMaximum) {
        const size_t maximum = m_nMaxLength > 0 ? static_cast<size_t>(m_nMaxLength) : 0;
        if (s.size() > maximum) {
            if (m_nCutSide == 0)
                s.resize(walk.BoundaryAtOrBefore(s, maximum));
            else if (m_nCutSide == 1)
                s.erase(0, walk.BoundaryAtOrAfter(s, s.size() - maximum));
        }
    }
    return s;
}
