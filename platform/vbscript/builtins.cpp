// The function library of the label-script language: strings, conversions,
// maths, dates, arrays and the two dialogs (through the host's hooks).
#include "platform/vbscript/interp.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace mx::vbs {

using namespace detail;

namespace {

// Links the name table in Builtins() to the code that runs. A new built-in needs an id here, a row
// in that table, and a case in either OwnFunction or BuiltinSwitch; BuiltinSwitch raises error 5
// for an id it has no case for.
enum BuiltinId : int {
  bLeft = 1, bRight, bMid, bLen, bInStr, bInStrRev, bReplace, bTrim, bLTrim, bRTrim, bUCase, bLCase, bString,
  bSpace, bStrReverse, bStrComp, bSplit, bJoin, bArray, bUBound, bLBound, bAsc, bChr, bHex, bOct, bCStr, bCInt,
  bCLng, bCDbl, bCSng, bCByte, bCBool, bCDate, bIsNumeric, bIsEmpty, bIsNull, bIsArray, bIsDate, bIsObject,
  bVarType, bTypeName, bInt, bFix, bAbs, bRound, bSgn, bSqr, bExp, bLog, bSin, bCos, bTan, bAtn, bRnd,
  bRandomize, bTimer, bNow, bDate, bTime, bYear, bMonth, bDay, bHour, bMinute, bSecond, bWeekday, bDateAdd,
  bDateDiff, bDatePart, bDateSerial, bTimeSerial, bDateValue, bTimeValue, bMonthName, bWeekdayName,
  bFormatDateTime, bFormatNumber, bFormatPercent, bMsgBox, bInputBox, bCreateObject, bGetObject, bFilter,
  bCCur,
};

// Declared ahead of its definition because the table below stores the pointers it returns, while
// the functions themselves come later.
BuiltinFn OwnFunction(int id);

// The key is the lower-case name, and the two numbers after the id are the fewest and the most
// arguments, with -1 for Array, which takes a list of any length. The implementations read their
// required arguments by index without looking at the count, so a minimum set too low here would
// let them read past the end. The map is built on first use and not changed afterwards.
const std::unordered_map<std::string, BuiltinInfo>& Builtins() {
  static const std::unordered_map<std::string, BuiltinInfo> m = [] {
    std::unordered_map<std::string, BuiltinInfo> t = {
      {"left", {bLeft, 2, 2}},
      {"right", {bRight, 2, 2}},
      {"mid", {bMid, 2, 3}},
      {"len", {bLen, 1, 1}},
      {"instr", {bInStr, 2, 4}},
      {"instrrev", {bInStrRev, 2, 4}},
      {"replace", {bReplace, 3, 6}},
      {"trim", {bTrim, 1, 1}},
      {"ltrim", {bLTrim, 1, 1}},
      {"rtrim", {bRTrim, 1, 1}},
      {"ucase", {bUCase, 1, 1}},
      {"lcase", {bLCase, 1, 1}},
      {"string", {bString, 2, 2}},
      {"space", {bSpace, 1, 1}},
      {"strreverse", {bStrReverse, 1, 1}},
      {"strcomp", {bStrComp, 2, 3}},
      {"split", {bSplit, 1, 4}},
      {"join", {bJoin, 1, 2}},
      {"array", {bArray, 0, -1}},
      {"ubound", {bUBound, 1, 2}},
      {"lbound", {bLBound, 1, 2}},
      {"asc", {bAsc, 1, 1}},
      {"chr", {bChr, 1, 1}},
      {"hex", {bHex, 1, 1}},
      {"oct", {bOct, 1, 1}},
      {"cstr", {bCStr, 1, 1}},
      {"cint", {bCInt, 1, 1}},
      {"clng", {bCLng, 1, 1}},
      {"cdbl", {bCDbl, 1, 1}},
      {"csng", {bCSng, 1, 1}},
      {"cbyte", {bCByte, 1, 1}},
      {"cbool", {bCBool, 1, 1}},
      {"cdate", {bCDate, 1, 1}},
      {"ccur", {bCCur, 1, 1}},
      {"isnumeric", {bIsNumeric, 1, 1}},
      {"isempty", {bIsEmpty, 1, 1}},
      {"isnull", {bIsNull, 1, 1}},
      {"isarray", {bIsArray, 1, 1}},
      {"isdate", {bIsDate, 1, 1}},
      {"isobject", {bIsObject, 1, 1}},
      {"vartype", {bVarType, 1, 1}},
      {"typename", {bTypeName, 1, 1}},
      {"int", {bInt, 1, 1}},
      {"fix", {bFix, 1, 1}},
      {"abs", {bAbs, 1, 1}},
      {"round", {bRound, 1, 2}},
      {"sgn", {bSgn, 1, 1}},
      {"sqr", {bSqr, 1, 1}},
      {"exp", {bExp, 1, 1}},
      {"log", {bLog, 1, 1}},
      {"sin", {bSin, 1, 1}},
      {"cos", {bCos, 1, 1}},
      {"tan", {bTan, 1, 1}},
      {"atn", {bAtn, 1, 1}},
      {"rnd", {bRnd, 0, 1}},
      {"randomize", {bRandomize, 0, 1}},
      {"timer", {bTimer, 0, 0}},
      {"now", {bNow, 0, 0}},
      {"date", {bDate, 0, 0}},
      {"time", {bTime, 0, 0}},
      {"year", {bYear, 1, 1}},
      {"month", {bMonth, 1, 1}},
      {"day", {bDay, 1, 1}},
      {"hour", {bHour, 1, 1}},
      {"minute", {bMinute, 1, 1}},
      {"second", {bSecond, 1, 1}},
      {"weekday", {bWeekday, 1, 2}},
      {"dateadd", {bDateAdd, 3, 3}},
      {"datediff", {bDateDiff, 3, 5}},
      {"datepart", {bDatePart, 2, 4}},
      {"dateserial", {bDateSerial, 3, 3}},
      {"timeserial", {bTimeSerial, 3, 3}},
      {"datevalue", {bDateValue, 1, 1}},
      {"timevalue", {bTimeValue, 1, 1}},
      {"monthname", {bMonthName, 1, 2}},
      {"weekdayname", {bWeekdayName, 1, 3}},
      {"formatdatetime", {bFormatDateTime, 1, 2}},
      {"formatnumber", {bFormatNumber, 1, 5}},
      {"formatpercent", {bFormatPercent, 1, 5}},
      {"msgbox", {bMsgBox, 1, 5}},
      {"inputbox", {bInputBox, 1, 7}},
      {"createobject", {bCreateObject, 1, 2}},
      {"getobject", {bGetObject, 0, 2}},
      {"filter", {bFilter, 2, 4}},
    };
    // Fills in what the rows leave out. The role marks the five functions that whole-number
    // evaluation and SubText have to recognise without comparing ids.
    for (auto& [name, info] : t) {
      info.fn = OwnFunction(info.id);
      switch (info.id) {
        case bCInt: info.role = BuiltinRole::CInt; break;
        case bCLng: info.role = BuiltinRole::CLng; break;
        case bLeft: info.role = BuiltinRole::Left; break;
        case bRight: info.role = BuiltinRole::Right; break;
        case bMid: info.role = BuiltinRole::Mid; break;
        default: break;
      }
      switch (info.id) {
        // The result of a pure function depends on its arguments and the engine's character set
        // alone, so a call on constants can be computed once and kept. Nothing that reads the
        // clock, the random generator or the host belongs in this list, because its first answer
        // would then be repeated.
        case bLeft: case bRight: case bMid: case bLen: case bTrim: case bLTrim: case bRTrim: case bUCase:
        case bLCase: case bString: case bSpace: case bStrReverse: case bChr: case bAsc:
          info.pure = true;
          break;
        default: break;
      }
    }
    return t;
  }();
  return m;
}

const std::unordered_map<std::string, Variant>& Constants() {
  static const std::unordered_map<std::string, Variant> m = [] {
    std::unordered_map<std::string, Variant> c;
    c["vbcrlf"] = Variant::Str("\r\n");
    c["vbnewline"] = Variant::Str("\r\n");
    c["vbcr"] = Variant::Str("\r");
    c["vblf"] = Variant::Str("\n");
    c["vbtab"] = Variant::Str("\t");
    c["vbformfeed"] = Variant::Str("\f");
    c["vbverticaltab"] = Variant::Str("\v");
    c["vbnullstring"] = Variant::Str("");
    // The explicit count matters: a string made from the literal "\0" alone would be empty.
    c["vbnullchar"] = Variant::Str(std::string(1, '\0'));
    c["vbbinarycompare"] = Variant::Int(0);
    c["vbtextcompare"] = Variant::Int(1);
    c["vbusesystemdayofweek"] = Variant::Int(0);
    const char* days[] = {"vbsunday", "vbmonday", "vbtuesday", "vbwednesday", "vbthursday", "vbfriday", "vbsaturday"};
    // Sunday is 1 and Saturday 7, the numbering that FirstDayOfWeek returns and WeekdayFrom
    // expects.
    for (int i = 0; i < 7; ++i) c[days[i]] = Variant::Int(int16_t(i + 1));
    c["vbusesystem"] = Variant::Int(0);
    c["vbfirstjan1"] = Variant::Int(1);
    c["vbfirstfourdays"] = Variant::Int(2);
    c["vbfirstfullweek"] = Variant::Int(3);
    c["vbgeneraldate"] = Variant::Int(0);
    c["vblongdate"] = Variant::Int(1);
    c["vbshortdate"] = Variant::Int(2);
    c["vblongtime"] = Variant::Int(3);
    c["vbshorttime"] = Variant::Int(4);
    c["vbokonly"] = Variant::Int(0);
    c["vbokcancel"] = Variant::Int(1);
    c["vbabortretryignore"] = Variant::Int(2);
    c["vbyesnocancel"] = Variant::Int(3);
    c["vbyesno"] = Variant::Int(4);
    c["vbretrycancel"] = Variant::Int(5);
    c["vbcritical"] = Variant::Int(16);
    c["vbquestion"] = Variant::Int(32);
    c["vbexclamation"] = Variant::Int(48);
    c["vbinformation"] = Variant::Int(64);
    c["vbdefaultbutton1"] = Variant::Int(0);
    c["vbdefaultbutton2"] = Variant::Int(256);
    c["vbdefaultbutton3"] = Variant::Int(512);
    c["vbdefaultbutton4"] = Variant::Int(768);
    c["vbapplicationmodal"] = Variant::Int(0);
    c["vbsystemmodal"] = Variant::Int(4096);
    c["vbok"] = Variant::Int(1);
    c["vbcancel"] = Variant::Int(2);
    c["vbabort"] = Variant::Int(3);
    c["vbretry"] = Variant::Int(4);
    c["vbignore"] = Variant::Int(5);
    c["vbyes"] = Variant::Int(6);
    c["vbno"] = Variant::Int(7);
    c["vbempty"] = Variant::Int(0);
    c["vbnull"] = Variant::Int(1);
    c["vbinteger"] = Variant::Int(2);
    c["vblong"] = Variant::Int(3);
    c["vbsingle"] = Variant::Int(4);
    c["vbdouble"] = Variant::Int(5);
    c["vbcurrency"] = Variant::Int(6);
    c["vbdate"] = Variant::Int(7);
    c["vbstring"] = Variant::Int(8);
    c["vbobject"] = Variant::Int(9);
    c["vberror"] = Variant::Int(10);
    c["vbboolean"] = Variant::Int(11);
    c["vbvariant"] = Variant::Int(12);
    c["vbdataobject"] = Variant::Int(13);
    c["vbbyte"] = Variant::Int(17);
    c["vbarray"] = Variant::Int(8192);
    c["vbtrue"] = Variant::Int(-1);
    c["vbfalse"] = Variant::Int(0);
    c["vbusedefault"] = Variant::Int(-2);
    // The value has the top bit set, so as a 32-bit Long it is the negative number -2147221504.
    c["vbobjecterror"] = Variant::Long(int32_t(0x80040000u));
    return c;
  }();
  return m;
}

// An optional argument can be absent in two ways: the list is too short, or its place between
// commas was left empty. Both count as not given, and optional arguments are tested with this
// before they are read.
bool Given(BuiltinArgs a, size_t i) { return i < a.size() && !a[i].IsMissing(); }

// Changes ASCII letters alone, whatever the locale. Bytes from 0x80 up stay as they are.
char LowerC(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
char UpperC(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Gives 0 for a binary comparison and 1 for a text one. An argument left out means binary, 2 is
// treated like 1, and anything else raises error 5.
int CompareMode(BuiltinArgs a, size_t i) {
  if (!Given(a, i)) return 0;
  int32_t m = ToLong(a[i]);
  if (m < 0 || m > 2) Raise(5);
  return m == 0 ? 0 : 1;
}

std::string ToLowerAscii(std::string s) {
  for (char& c : s) c = LowerC(c);
  return s;
}

// Callers cast the result to size_t, where a negative number would become a huge length, so it is
// refused here with error 5.
int32_t NonNegative(const Variant& v) {
  int32_t n = ToLong(v);
  if (n < 0) Raise(5);
  return n;
}

// Builds a one-dimensional array whose upper bound is the count less one. Three items give a bound
// of 2 and an empty list gives -1, so a script loop from 0 to UBound then runs no times.
Variant MakeArray(std::vector<Variant> items) {
  Variant v;
  v.type = VType::Array;
  v.arr = std::make_shared<ArrayData>();
  v.arr->ubound.push_back(int32_t(items.size()) - 1);
  v.arr->data = std::move(items);
  return v;
}

// The decimal digits of |x| rounded half away from zero to `decimals` places,
// as integer part and fraction part.
void DecimalDigits(double x, int decimals, std::string& intPart, std::string& fracPart) {
  // The sign is dropped here, and FormatNumberText puts it back. Working on printed digits rather
  // than on a scaled double keeps a decimal tie a tie: 1234.565 prints as 1.23456500000000e+03, so
  // exp10 is 3, and for two places 3 + 1 + 2 = 6 digits are kept. The next digit is 5, so 123456
  // becomes 123457 and the parts are "1234" and "57".
  x = std::fabs(x);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", x);  // 15 significant digits, no binary noise
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') mant += *p;
  int exp10 = *p ? std::atoi(p + 1) : 0;
  // digits[k] has weight 10^(exp10 - k)
  int keep = exp10 + 1 + decimals;  // number of mantissa digits kept
  std::string digits;
  // The first significant digit lies more than one place below the last one wanted, so the value
  // rounds to zero. For 0.0004 at two places, keep is -4 + 1 + 2 = -1.
  if (keep < 0) {
    digits.assign(1, '0');
    exp10 = 0;
  } else {
    digits = mant.substr(0, std::min<size_t>(mant.size(), size_t(keep)));
    digits.resize(size_t(keep), '0');
    bool up = size_t(keep) < mant.size() && mant[size_t(keep)] >= '5';
    if (up) {
      int k = int(digits.size()) - 1;
      while (k >= 0 && digits[size_t(k)] == '9') digits[size_t(k--)] = '0';
      // Ends the carry at the first digit that is not a nine. When all the kept digits were nines,
      // a new leading 1 is needed and the exponent grows with it: 9.999 at two places goes from
      // 999 to 1000 with exp10 = 1, giving "10" and "00". The same branch serves keep = 0, where
      // 0.007 at two places has no kept digit and becomes a single 1 of weight 0.01.
      if (k >= 0) digits[size_t(k)]++;
      else {
        digits.insert(digits.begin(), '1');
        ++exp10;
      }
    }
    // No digit was kept and none was carried in, as for 0.003 at two places. A lone zero with a
    // matching exponent lets the placing below work unchanged.
    if (digits.empty()) {
      digits.assign(1, '0');
      exp10 = decimals > 0 ? -1 : 0;
    }
  }
  // place the point: integer digits are those with weight >= 1
  int intCount = exp10 + 1;
  // The first digit stands behind the point, so the gap is filled with zeros: 0.05 at three places
  // has digits "50" and intCount = -1, which gives the fraction "050".
  if (intCount <= 0) {
    intPart.assign(1, '0');
    std::string frac(size_t(-intCount), '0');
    frac += digits;
    frac.resize(size_t(decimals), '0');
    fracPart = frac;
  } else {
    intPart = digits.substr(0, std::min<size_t>(digits.size(), size_t(intCount)));
    intPart.resize(size_t(intCount), '0');
    fracPart = size_t(intCount) < digits.size() ? digits.substr(size_t(intCount)) : std::string();
    fracPart.resize(size_t(decimals), '0');
  }
  size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

// Reads an option that may be true, false or "use default", the last being -2 as in vbUseDefault.
// The caller supplies the default, and any other non-zero number, such as -1 for vbTrue, counts as
// true.
int TriState(BuiltinArgs a, size_t i, int deflt) {
  if (!Given(a, i)) return deflt;
  int32_t v = ToLong(a[i]);
  if (v == -2) return deflt;
  return v != 0 ? 1 : 0;
}

// Shared by FormatNumber and FormatPercent. From index `first` on, the arguments are the number of
// decimals, the leading zero, parentheses for negatives, and digit grouping. Decimals left out or
// given as -1 mean two; beyond 0 to 255 they raise error 5.
std::string FormatNumberText(double x, BuiltinArgs a, size_t first) {
  int decimals = Given(a, first) ? ToLong(a[first]) : -1;
  if (decimals == -1) decimals = 2;
  if (decimals < 0 || decimals > 255) Raise(5);
  int leading = TriState(a, first + 1, 1);
  int parens = TriState(a, first + 2, 0);
  int group = TriState(a, first + 3, 1);
  std::string ip, fp;
  DecimalDigits(x, decimals, ip, fp);
  // The sign is decided after rounding, so -0.001 at two places is written "0.00" and not "-0.00".
  bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
  bool neg = x < 0 && !zero;
  std::string body;
  if (group && ip.size() > 3) {
    // The first group takes the digits left over from groups of three: 1234567 gives "1", then
    // "234" and "567", hence "1,234,567". With 123456 nothing is left over and body is still empty
    // at the first group, which keeps a comma from leading the number.
    size_t first3 = ip.size() % 3;
    if (first3) body = ip.substr(0, first3);
    for (size_t k = first3; k < ip.size(); k += 3) {
      if (!body.empty()) body += ',';
      body.append(ip, k, 3);
    }
  } else {
    body = ip;
  }
  // Without the leading zero 0.5 becomes ".50". With no decimals the zero has to stay, or the
  // result would be an empty text.
  if (!leading && body == "0" && decimals > 0) body.clear();
  if (decimals > 0) {
    body += '.';
    body += fp;
  }
  if (!neg) return body;
  std::string out(parens ? "(" : "-");
  out += body;
  if (parens) out += ')';
  return out;
}

const char* const kMonthLong[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const kDayLong[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

int DayOfYear(const DateParts& p) {
  return int(DaysFromCivil(p.year, p.month, p.day) - DaysFromCivil(p.year, 1, 1)) + 1;
}

// Left out and 0 (the system setting) both mean Sunday, so the result lies in 1 to 7 as
// WeekdayFrom needs it.
int FirstDayOfWeek(BuiltinArgs a, size_t i) {
  if (!Given(a, i)) return 1;
  int32_t v = ToLong(a[i]);
  if (v < 0 || v > 7) Raise(5);
  return v == 0 ? 1 : v;
}

// Renumbers a weekday so that the chosen first day counts as 1. Adding 7 keeps the remainder from
// going negative: Sunday (1) in a week that starts on Monday (2) gives (1 - 2 + 7) % 7 + 1 = 7.
int WeekdayFrom(int weekday, int fdow) { return ((weekday - fdow + 7) % 7) + 1; }

// The interval argument of DateAdd, DateDiff and DatePart.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, None };

Interval IntervalOf(const Variant& v) {
  // The text of the interval, lowered; a text argument is read in place.
  std::string made;
  const std::string& text = v.IsString() ? v.s : (made = ToStr(v));
  // This test also protects the copy below, which has room for four characters.
  if (text.size() > 4) return Interval::None;
  char lowered[4];
  for (size_t i = 0; i < text.size(); ++i) lowered[i] = LowerC(text[i]);
  const std::string_view iv(lowered, text.size());
  // The length is looked at first because it carries meaning: "w" is not "ww", and "y" (day of the
  // year) is not "yyyy". Minutes are "n", since "m" is taken by months. An unknown text gives
  // None, on which the callers raise error 5.
  switch (iv.size()) {
    case 1:
      switch (iv[0]) {
        case 'q': return Interval::Quarter;
        case 'm': return Interval::Month;
        case 'y': return Interval::DayOfYear;
        case 'd': return Interval::Day;
        case 'w': return Interval::Weekday;
        case 'h': return Interval::Hour;
        case 'n': return Interval::Minute;
        case 's': return Interval::Second;
        default: break;
      }
      break;
    case 2:
      if (iv == "ww") return Interval::Week;
      break;
    case 4:
      if (iv == "yyyy") return Interval::Year;
      break;
    default: break;
  }
  return Interval::None;
}

// Truncates rather than floors because the fraction of a negative serial is a time running
// forward: -1.25 is 06:00 on day -1, and floor would give day -2.
double DatePartOnly(double d) { return std::trunc(d); }

// The serial of whole seconds counted from day 0 (SerialSeconds turned back),
// with the time part running forward also for negative serials.
double SerialFromSeconds(int64_t secs) {
  // Rounds the day down for negative counts, so that the rest is a time of day from 0 to 86399.
  // For -64800 the day is -1 and the rest 21600, a quarter of a day. It is then subtracted, not
  // added, which gives the serial -1.25.
  int64_t day = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rest = secs - day * 86400;
  double t = double(rest) / 86400.0;
  return day >= 0 ? double(day) + t : double(day) - t;
}

// fwoy selects what counts as week 1: the week holding 1 January (1), the first with four days of
// the year (2), or the first full one (3). Other values behave like 1 here; DatePart checks the
// range and maps 0 to 1 beforehand.
int WeekOfYear(const DateParts& p, int fdow, int fwoy) {
  int doy = DayOfYear(p);
  DateParts jan1 = SplitDate(DaysFromCivil(p.year, 1, 1));
  int off = WeekdayFrom(jan1.weekday, fdow) - 1;  // days of week 1 before Jan 1
  int week = (doy - 1 + off) / 7 + 1;
  if (fwoy == 2 && off > 3) week -= 1;       // week 1 needs four days of the year
  if (fwoy == 3 && off > 0) week -= 1;       // week 1 is the first full week
  // The date comes before week 1, so it belongs to the last week of the previous year. For 1
  // January 2021 with Monday first and fwoy = 2, off is 4, the week becomes 0, and 31 December
  // 2020 gives 53. The recursion goes one level deep, since the last day of a year is far past its
  // week 1.
  if (week < 1) {
    DateParts dec31 = SplitDate(DaysFromCivil(p.year - 1, 12, 31));
    return WeekOfYear(dec31, fdow, fwoy);
  }
  return week;
}

// ---- built-ins with their own functions ----

// Byte offsets that do not split a double-byte character.
size_t FloorB(const Engine::Impl& im, const std::string& s, size_t n) {
  // Rounds down to a character boundary. Without lead bytes every offset is one and clamping is
  // enough. Otherwise the walk has to begin at the start of the text, because a byte alone does
  // not tell whether it begins a character or ends one. For two double-byte characters and n = 3
  // the result is 2.
  if (!im.anyLeadByte) return std::min(n, s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t step = (im.IsLead((unsigned char)s[i]) && i + 1 < s.size()) ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  return i;
}
// The counterpart of FloorB, rounding up: for the same two characters and n = 3 it gives 4. Starts
// of a range go through this and ends through FloorB, so a character that the range covers by half
// is left out.
size_t CeilB(const Engine::Impl& im, const std::string& s, size_t n) {
  if (!im.anyLeadByte) return std::min(n, s.size());
  size_t i = 0;
  while (i < n && i < s.size()) i += (im.IsLead((unsigned char)s[i]) && i + 1 < s.size()) ? 2 : 1;
  return std::min(i, s.size());
}

// The text of an argument, read in place when it is one; `tmp` holds the text
// of any other value.
const std::string& TextOf(Engine::Impl& im, const Variant& v, std::string& tmp) {
  // The reference is good only while the argument and `tmp` both exist, so the caller has to keep
  // `tmp` in scope until the text has been used.
  if (v.IsString()) return v.s;
  tmp = im.Str(v);
  return tmp;
}

// A text result written into `out`, reusing its buffer.
void SetText(Variant& out, const char* p, size_t n) { out.SetText(p, n); }
void SetText(Variant& out, const std::string& s, size_t pos, size_t n) { SetText(out, s.data() + pos, n); }

}  // namespace

// The part of the text Left, Right or Mid gives, as a view into the first
// argument's text or into `tmp`; false when that argument is Null (the
// result is then Null).
bool detail::SubText(Engine::Impl& im, BuiltinRole role, BuiltinArgs a, std::string& tmp, std::string_view& out) {
  // The view given back points into the argument or into `tmp`, so it must be used before either
  // changes. Counts and positions are bytes, adjusted to whole characters.
  if (a[0].IsNull()) return false;
  const std::string& s = TextOf(im, a[0], tmp);
  if (role == BuiltinRole::Left) {
    size_t n = size_t(NonNegative(a[1]));
    out = std::string_view(s.data(), FloorB(im, s, n));
    return true;
  }
  if (role == BuiltinRole::Right) {
    size_t n = size_t(NonNegative(a[1]));
    // The first test keeps s.size() - n from wrapping when more is asked for than there is. The
    // start is rounded up, so Right with 1 on a text ending in a double-byte character gives an
    // empty text rather than half of it.
    size_t start = n >= s.size() ? 0 : CeilB(im, s, s.size() - n);
    out = std::string_view(s.data() + start, s.size() - start);
    return true;
  }
  // What is left is Mid. Its start is 1-based, and a start beyond the end is no error: CeilB
  // clamps it to the text's size and the result is empty.
  int32_t start = ToLong(a[1]);
  if (start < 1) Raise(5);
  size_t b = CeilB(im, s, size_t(start) - 1);
  if (!Given(a, 2)) {
    out = std::string_view(s.data() + b, s.size() - b);
    return true;
  }
  size_t len = size_t(NonNegative(a[2]));
  // Limiting len to the size of the text keeps the sum small. For "ABCDE" with start 3 and a huge
  // length this is 2 + 5 = 7, then cut to 5, which gives "CDE".
  size_t endWanted = size_t(start) - 1 + std::min(len, s.size());
  size_t e = FloorB(im, s, std::min(endWanted, s.size()));
  // The end can fall below the start, because one is rounded down and the other up. With start 2
  // and length 0 on one double-byte character b is 2 and e is 0, and e - b would wrap.
  if (e <= b) {
    out = std::string_view(s.data(), 0);
    return true;
  }
  out = std::string_view(s.data() + b, e - b);
  return true;
}

namespace {

// One instance per role, so that OwnFunction can hand out a plain function pointer without the
// role being passed at each call. The buffer `tmp` has to live until SetText has copied the view.
template <BuiltinRole kRole>
void FnSubText(Engine::Impl& im, BuiltinArgs a, Variant& out) {
  std::string tmp;
  std::string_view v;
  if (!SubText(im, kRole, a, tmp, v)) {
    out = Variant::Null();
    return;
  }
  SetText(out, v.data(), v.size());
}

// Counts bytes, not characters: a double-byte character adds 2, which matches the positions that
// Left, Mid and InStr work with.
void FnLen(Engine::Impl& im, BuiltinArgs a, Variant& out) {
  if (a[0].IsNull()) out = Variant::Null();
  else if (a[0].IsString()) out.SetLong(int32_t(a[0].s.size()));
  else out = Variant::Long(int32_t(im.Str(a[0]).size()));
}

// Strips the blank character alone; tabs and line ends stay. For a text of nothing but blanks the
// first loop that runs meets the other end, and the result is empty.
template <bool kLeft, bool kRight>
void FnTrim(Engine::Impl& im, BuiltinArgs a, Variant& out) {
  if (a[0].IsNull()) {
    out = Variant::Null();
    return;
  }
  std::string tmp;
  const std::string& s = TextOf(im, a[0], tmp);
  size_t b = 0, e = s.size();
  if (kLeft)
    while (b < e && s[b] == ' ') ++b;
  if (kRight)
    while (e > b && s[e - 1] == ' ') --e;
  SetText(out, s, b, e - b);
}

template <bool kUpper>
void FnCase(Engine::Impl& im, BuiltinArgs a, Variant& out) {
  if (a[0].IsNull()) {
    out = Variant::Null();
    return;
  }
  std::string tmp;
  const std::string& s = TextOf(im, a[0], tmp);
  // The text is copied into the result first and changed there, which leaves the argument as it
  // was.
  SetText(out, s, 0, s.size());
  std::string& r = out.s;
  if (!im.anyLeadByte) {
    for (char& c : r) c = kUpper ? UpperC(c) : LowerC(c);
    return;
  }
  for (size_t i = 0; i < r.size(); ++i) {
    // The second byte of a double-byte character can have the value of an ASCII letter, and
    // changing its case would make another character of it.
    if (im.IsLead((unsigned char)r[i]) && i + 1 < r.size()) {
      ++i;  // leave both bytes of a double-byte character alone
      continue;
    }
    r[i] = kUpper ? UpperC(r[i]) : LowerC(r[i]);
  }
}

void FnString(Engine::Impl& im, BuiltinArgs a, Variant& out) {
  if (a[0].IsNull() || a[1].IsNull()) {
    out = Variant::Null();
    return;
  }
  size_t n = size_t(NonNegative(a[0]));
  char unit[2];
  size_t unitLen = 1;
  if (a[1].IsString()) {
    if (a[1].s.empty()) Raise(5);
    // Takes the first character alone, one byte or two, so the copy fits into `unit`. The empty
    // text was refused just above, which is why there is a character to take.
    unitLen = CeilB(im, a[1].s, 1);
    std::memcpy(unit, a[1].s.data(), unitLen);
  } else {
    int32_t code = ToLong(a[1]);
    // Folds any code into 0 to 255, negative ones too: 321 gives 65 and -1 gives 255.
    unit[0] = char(((code % 256) + 256) % 256);
  }
  // Checked before the buffer is filled, so an over-long request fails with error 14 instead of
  // taking the memory first.
  if (n * unitLen > kMaxStringBytes) Raise(14);
  im.Charge(n * unitLen);
  // Makes `out` an empty text value first; the lines below then fill its buffer directly.
  SetText(out, "", 0);
  if (unitLen == 1) {
    out.s.assign(n, unit[0]);
    return;
  }
  out.s.reserve(n * unitLen);
  for (size_t i = 0; i < n; ++i) out.s.append(unit, unitLen);
}

void FnCStr(Engine::Impl& im, BuiltinArgs a, Variant& out) {
  if (a[0].type == VType::Array || a[0].type == VType::Object) Raise(13);
  if (a[0].IsString()) {
    SetText(out, a[0].s, 0, a[0].s.size());
    return;
  }
  if (a[0].type == VType::Integer || a[0].type == VType::Long) {
    // Whole numbers take a short way round Str. The digits are written backwards from the end of
    // the buffer, and 12 bytes are enough for the longest case, the 11 characters of -2147483648.
    const int32_t x = a[0].type == VType::Integer ? a[0].u.i : a[0].u.l;
    char buf[12];
    char* end = buf + sizeof buf;
    char* q = WholeNumberDigits(x, end);
    SetText(out, q, size_t(end - q));
    return;
  }
  out = Variant::Str(im.Str(a[0]));
}

void FnCInt(Engine::Impl&, BuiltinArgs a, Variant& out) { out.SetInt(ToInteger(a[0])); }
void FnCLng(Engine::Impl&, BuiltinArgs a, Variant& out) { out.SetLong(ToLong(a[0])); }

// Year, Month, Day, Hour, Minute, Second.
template <int DateParts::*kPart>
void FnDatePart(Engine::Impl&, BuiltinArgs a, Variant& out) {
  if (a[0].IsNull()) {
    out = Variant::Null();
    return;
  }
  DateParts p = SplitDate(ToDate(a[0]));
  // The member pointer is fixed by the instance that OwnFunction picks, so one body serves all six
  // functions.
  out.SetInt(int16_t(p.*kPart));
}

void FnNow(Engine::Impl& im, BuiltinArgs, Variant& out) { out.SetDate(im.NowSerial()); }
void FnDate(Engine::Impl& im, BuiltinArgs, Variant& out) { out = Variant::Date(std::floor(im.NowSerial())); }
void FnTime(Engine::Impl& im, BuiltinArgs, Variant& out) {
  double now = im.NowSerial();
  out = Variant::Date(now - std::floor(now));
}

void FnDateAdd(Engine::Impl&, BuiltinArgs a, Variant& out) {
  const Interval iv = IntervalOf(a[0]);
  // Null is an error here, whereas DateDiff and DatePart return Null for it.
  if (a[1].IsNull() || a[2].IsNull()) Raise(94);
  double n = std::trunc(ToDouble(a[1]));
  double d = ToDate(a[2]);
  // The bound also protects the integer arithmetic below: 4e6 days in seconds are about 3.5e11,
  // and even taken as weeks the product with 7 * 86400 stays near 2e17, well inside 64 bits.
  if (std::fabs(n) > 4e6 * 86400.0) Raise(5);
  double r;
  if (iv == Interval::Year || iv == Interval::Quarter || iv == Interval::Month) {
    int64_t months = int64_t(n) * (iv == Interval::Year ? 12 : iv == Interval::Quarter ? 3 : 1);
    if (std::llabs(months) > 240000) Raise(5);
    DateParts p = SplitDate(d);
    // Months are counted from year 0, so a step over the year's end needs no special case. For 31
    // January 2023 plus one month the total is 2023 * 12 + 0 + 1 = 24277, which is month 2 of
    // 2023, and the day is then cut from 31 to 28.
    int64_t total = int64_t(p.year) * 12 + (p.month - 1) + months;
    // Division that rounds down also for negative totals, so the month below stays within 1 to 12:
    // a total of -1 is year -1, month 12.
    int64_t y = total >= 0 ? total / 12 : -((-total + 11) / 12);
    int m = int(total - y * 12) + 1;
    static const int dim[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int maxDay = dim[m - 1];
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) maxDay = 29;
    int day = std::min(p.day, maxDay);
    if (y < 100 || y > 9999) Raise(5);
    r = MakeDate(int(y), m, day, p.hour, p.minute, p.second);
  } else {
    int64_t secs;
    if (iv == Interval::DayOfYear || iv == Interval::Day || iv == Interval::Weekday) secs = int64_t(n) * 86400;
    else if (iv == Interval::Week) secs = int64_t(n) * 7 * 86400;
    else if (iv == Interval::Hour) secs = int64_t(n) * 3600;
    else if (iv == Interval::Minute) secs = int64_t(n) * 60;
    else if (iv == Interval::Second) secs = int64_t(n);
    else Raise(5);
    // Adds in whole seconds rather than to the serial itself, because fractions of a day such as
    // one second are not exact in binary and because serials below zero do not run evenly.
    r = SerialFromSeconds(SerialSeconds(d) + secs);
  }
  // Written as a negated range so that a value that is not a number is refused as well.
  if (!(r >= kMinDate && r <= kMaxDate)) Raise(5);
  out.SetDate(r);
}

// A null result means that the function has no body of its own here and is handled by
// BuiltinSwitch.
BuiltinFn OwnFunction(int id) {
  switch (BuiltinId(id)) {
    case bLeft: return &FnSubText<BuiltinRole::Left>;
    case bRight: return &FnSubText<BuiltinRole::Right>;
    case bMid: return &FnSubText<BuiltinRole::Mid>;
    case bLen: return &FnLen;
    case bTrim: return &FnTrim<true, true>;
    case bLTrim: return &FnTrim<true, false>;
    case bRTrim: return &FnTrim<false, true>;
    case bUCase: return &FnCase<true>;
    case bLCase: return &FnCase<false>;
    case bString: return &FnString;
    case bCStr: return &FnCStr;
    case bCInt: return &FnCInt;
    case bCLng: return &FnCLng;
    case bYear: return &FnDatePart<&DateParts::year>;
    case bMonth: return &FnDatePart<&DateParts::month>;
    case bDay: return &FnDatePart<&DateParts::day>;
    case bHour: return &FnDatePart<&DateParts::hour>;
    case bMinute: return &FnDatePart<&DateParts::minute>;
    case bSecond: return &FnDatePart<&DateParts::second>;
    case bNow: return &FnNow;
    case bDate: return &FnDate;
    case bTime: return &FnTime;
    case bDateAdd: return &FnDateAdd;
    default: return nullptr;
  }
}

}  // namespace

namespace detail {

// The name has to be in lower case already, as the table's keys are. The pointer may be kept,
// since entries are neither added nor removed once the table is built; null means that there is no
// such built-in.
const BuiltinInfo* FindBuiltin(const std::string& lname) {
  auto& m = Builtins();
  auto it = m.find(lname);
  return it == m.end() ? nullptr : &it->second;
}

const Variant* FindConstant(const std::string& lname) {
  auto& m = Constants();
  auto it = m.find(lname);
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace detail

// Runs the built-ins for which OwnFunction gives null. Each case either returns its value or
// raises a script error, and an id without a case ends in error 5 at the bottom. The argument
// count is not tested here; the cases rely on the minimum from the table.
Variant Engine::Impl::BuiltinSwitch(int id, BuiltinArgs a) {
  auto strArg = [&](size_t i) { return Str(a[i]); };
  // The text of an argument read in place when it is one; `tmp` holds the
  // text of any other value.
  auto textOf = [&](size_t i, std::string& tmp) -> const std::string& {
    if (a[i].IsString()) return a[i].s;
    tmp = Str(a[i]);
    return tmp;
  };
  // Raises error 14 for a text over the limit, ahead of the charge. Space calls this before it
  // allocates, Replace once the length of the result is known.
  auto checkLen = [&](size_t n) {
    if (n > kMaxStringBytes) Raise(14);
    Charge(n);
  };
  // Searching one text for another, honouring the compare mode and the
  // character boundaries; the lowered copies and the boundary table are made
  // once per text, so a scan over many hits stays linear.
  struct Searcher {
    const std::string& hay;
    std::string lowHay, lowNeedle;
    // These point either at the caller's texts or at the lowered members of this very object. A
    // Searcher therefore must not be copied, and must not outlive the texts it was given.
    const std::string* H;
    const std::string* N;
    std::vector<uint8_t> boundary;  // empty: every position is one
    Searcher(const Engine::Impl& im, const std::string& h, const std::string& n, bool text) : hay(h) {
      if (text) {
        lowHay = ToLowerAscii(h);
        lowNeedle = ToLowerAscii(n);
        H = &lowHay;
        N = &lowNeedle;
      } else {
        H = &h;
        N = &n;
      }
      if (im.anyLeadByte) {
        // One entry more than the text has bytes, because an empty needle can be found at the very
        // end. Lowering keeps the length, so the table, made from the original text, fits the
        // lowered copy too.
        boundary.assign(h.size() + 1, 0);
        size_t i = 0;
        while (i < h.size()) {
          boundary[i] = 1;
          i += (im.IsLead((unsigned char)h[i]) && i + 1 < h.size()) ? 2 : 1;
        }
        boundary[h.size()] = 1;
      }
    }
    bool At(size_t pos) const { return boundary.empty() || boundary[pos]; }
    size_t Find(size_t from) const {
      for (size_t pos = from;; ++pos) {
        pos = H->find(*N, pos);
        // A hit that starts on the second byte of a double-byte character is no real match, so the
        // search goes on one byte further.
        if (pos == std::string::npos || At(pos)) return pos;
      }
    }
    size_t RFind(size_t from) const {
      for (size_t pos = from;; --pos) {
        pos = H->rfind(*N, pos);
        if (pos == std::string::npos || At(pos)) return pos;
        // Position 0 has been tried, and stepping below it would wrap around to a huge offset.
        if (pos == 0) return std::string::npos;
      }
    }
  };
  auto find = [&](const std::string& hay, const std::string& needle, size_t from, bool text) -> size_t {
    return Searcher(*this, hay, needle, text).Find(from);
  };

  switch (BuiltinId(id)) {
    // ---- strings ----
    case bInStr: {
      // InStr([start,] string1, string2[, compare])
      size_t base = 0;
      int32_t start = 1;
      // The optional start comes first in the list, so the count decides what the arguments are:
      // with three or more, the first is the start. A compare mode can thus be given only together
      // with a start. For InStr(2, "ABCA", "A") the search runs from offset 1, hits offset 3 and
      // returns 4.
      if (a.size() >= 3) {
        if (a[0].IsNull()) Raise(94);
        start = ToLong(a[0]);
        if (start < 1) Raise(5);
        base = 1;
      }
      if (a[base].IsNull() || a[base + 1].IsNull()) return Variant::Null();
      int mode = CompareMode(a, base + 2);
      std::string s1 = strArg(base), s2 = strArg(base + 1);
      // Tested before the empty needle, so looking for "" in "" gives 0, while in a longer text it
      // gives the start.
      if (size_t(start) > s1.size()) return Variant::Long(0);
      if (s2.empty()) return Variant::Long(start);
      size_t pos = find(s1, s2, size_t(start) - 1, mode == 1);
      return Variant::Long(pos == std::string::npos ? 0 : int32_t(pos) + 1);
    }
    case bInStrRev: {
      if (a[0].IsNull() || a[1].IsNull()) return Variant::Null();
      std::string s1 = strArg(0), s2 = strArg(1);
      int32_t start = Given(a, 2) ? ToLong(a[2]) : -1;
      if (start == 0 || start < -1) Raise(5);
      int mode = CompareMode(a, 3);
      if (start == -1) start = int32_t(s1.size());
      if (s2.empty()) return Variant::Long(start);
      if (size_t(start) > s1.size()) return Variant::Long(0);
      // `start` is the last byte that a match may cover, so a longer needle cannot fit, and the
      // subtraction below would wrap. For "AB" in "ABAB" from 3 the latest possible beginning is
      // offset 1, and the hit at offset 0 returns 1.
      if (s2.size() > size_t(start)) return Variant::Long(0);
      size_t pos = Searcher(*this, s1, s2, mode == 1).RFind(size_t(start) - s2.size());
      return Variant::Long(pos == std::string::npos ? 0 : int32_t(pos) + 1);
    }
    case bReplace: {
      if (a[0].IsNull()) return Variant::Null();
      if (a[1].IsNull() || a[2].IsNull()) Raise(94);
      std::string s = strArg(0), what = strArg(1), with = strArg(2);
      int32_t start = Given(a, 3) ? ToLong(a[3]) : 1;
      int32_t count = Given(a, 4) ? ToLong(a[4]) : -1;
      if (start < 1 || count < -1) Raise(5);
      int mode = CompareMode(a, 5);
      if (size_t(start) > s.size()) return Variant::Str("");
      // The text before the start is dropped from the result, not just skipped: Replace("ABCABC",
      // "A", "x", 3) works on "CABC" and returns "CxBC".
      std::string src = s.substr(CeilB(*this, s, size_t(start) - 1));
      // An empty search text has to leave here, because each hit would be empty and the loop below
      // would never move on.
      if (what.empty() || count == 0) return Variant::Str(src);
      std::string out;
      size_t pos = 0;
      int32_t done = 0;
      Searcher search(*this, src, what, mode == 1);
      while (count < 0 || done < count) {
        size_t hit = search.Find(pos);
        if (hit == std::string::npos) break;
        out.append(src, pos, hit - pos);
        out += with;
        // Tested inside the loop, so that a long replacement stops soon after the limit instead of
        // growing for all remaining hits.
        if (out.size() > kMaxStringBytes) Raise(14);
        pos = hit + what.size();
        ++done;
      }
      out.append(src, pos, std::string::npos);
      checkLen(out.size());
      return Variant::Str(std::move(out));
    }
    case bSpace: {
      size_t n = size_t(NonNegative(a[0]));
      checkLen(n);
      return Variant::Str(std::string(n, ' '));
    }
    case bStrReverse: {
      if (a[0].IsNull()) Raise(94);
      std::string s = strArg(0), out;
      out.reserve(s.size());
      // The start and length of each character are gathered from front to back, since lead bytes
      // can be told only that way, and written out in reverse. Both bytes of a double-byte
      // character thus keep their order.
      std::vector<std::pair<size_t, size_t>> chars;
      for (size_t i = 0; i < s.size();) {
        size_t step = (IsLead((unsigned char)s[i]) && i + 1 < s.size()) ? 2 : 1;
        chars.emplace_back(i, step);
        i += step;
      }
      for (auto it = chars.rbegin(); it != chars.rend(); ++it) out.append(s, it->first, it->second);
      return Variant::Str(std::move(out));
    }
    case bStrComp: {
      if (a[0].IsNull() || a[1].IsNull()) return Variant::Null();
      int mode = CompareMode(a, 2);
      return Variant::Int(int16_t(CompareStrings(strArg(0), strArg(1), mode == 1)));
    }
    case bSplit: {
      if (a[0].IsNull()) return Variant::Null();
      std::string sTmp;
      const std::string& s = textOf(0, sTmp);
      std::string delim = Given(a, 1) ? strArg(1) : std::string(" ");
      int32_t count = Given(a, 2) ? ToLong(a[2]) : -1;
      if (count < -1) Raise(5);
      int mode = CompareMode(a, 3);
      std::vector<Variant> items;
      // An empty text gives an array without elements (upper bound -1), not one that holds an
      // empty text.
      if (s.empty() || count == 0) return MakeArray({});
      // The whole text becomes the one element. An empty separator must not reach the loop, where
      // it would be found again and again at the same place.
      if (delim.empty()) return MakeArray({Variant::Str(s)});
      size_t pos = 0;
      Searcher search(*this, s, delim, mode == 1);
      for (;;) {
        // Stops one short of the count, because the rest of the text is added after the loop as
        // the last element: Split("a,b,c", ",", 2) gives "a" and "b,c".
        if (count > 0 && int32_t(items.size()) == count - 1) break;
        size_t hit = search.Find(pos);
        if (hit == std::string::npos) break;
        items.push_back(Variant::Str(s.substr(pos, hit - pos)));
        if (items.size() >= kMaxArrayElements) Raise(7);
        Charge(64);
        pos = hit + delim.size();
      }
      items.push_back(Variant::Str(s.substr(pos)));
      return MakeArray(std::move(items));
    }
    case bJoin: {
      if (a[0].type != VType::Array || !a[0].arr) Raise(13);
      // An array of more dimensions is error 5 here but error 13 in Filter.
      if (a[0].arr->ubound.size() > 1) Raise(5);
      std::string delim = Given(a, 1) ? strArg(1) : std::string(" ");
      std::string out;
      bool first = true;
      for (const Variant& v : a[0].arr->data) {
        if (!first) out += delim;
        first = false;
        out += v.IsNull() ? std::string() : Str(v);
        if (out.size() > kMaxStringBytes) Raise(14);
      }
      Charge(out.size());
      return Variant::Str(std::move(out));
    }
    case bFilter: {
      if (a[0].type != VType::Array || !a[0].arr || a[0].arr->ubound.size() > 1) Raise(13);
      std::string what = strArg(1);
      bool include = Given(a, 2) ? ToBool(a[2]) : true;
      int mode = CompareMode(a, 3);
      std::vector<Variant> items;
      for (const Variant& v : a[0].arr->data) {
        std::string s = v.IsNull() ? std::string() : Str(v);
        bool hit = find(s, what, 0, mode == 1) != std::string::npos;
        // With include false the elements without the text are kept. Null elements are compared as
        // empty texts, and kept elements come back as texts whatever their type was.
        if (hit == include) items.push_back(Variant::Str(std::move(s)));
      }
      return MakeArray(std::move(items));
    }
    case bArray: {
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i].IsMissing()) Raise(450);
      Charge(a.size() * 4);
      std::vector<Variant> items;
      items.reserve(a.size());
      for (size_t i = 0; i < a.size(); ++i) items.push_back(a[i]);
      Variant r = MakeArray(std::move(items));
      // Done once the elements are in the finished array, because the call takes both the array
      // and the element in its place.
      for (auto& v : r.arr->data) NoteArrayElement(*r.arr, v);
      return r;
    }
    case bUBound:
    case bLBound: {
      if (a[0].type != VType::Array || !a[0].arr) Raise(13);
      int32_t dim = Given(a, 1) ? ToLong(a[1]) : 1;
      const auto& ub = a[0].arr->ubound;
      // Dimensions count from 1. LBound is 0 for any dimension, but the number is still checked,
      // so a wrong one raises error 9 in both functions.
      if (dim < 1 || size_t(dim) > ub.size()) Raise(9);
      return Variant::Long(id == bUBound ? ub[size_t(dim) - 1] : 0);
    }
    case bAsc: {
      if (a[0].IsNull()) Raise(94);
      std::string sTmp;
      const std::string& s = textOf(0, sTmp);
      if (s.empty()) Raise(5);
      unsigned char b0 = (unsigned char)s[0];
      // A double-byte character gives its 16-bit code as a signed Integer, so codes from 0x8000 up
      // are negative: the bytes 82 A0 give 33440 - 65536 = -32096. Chr accepts that number as well
      // as 33440.
      if (IsLead(b0) && s.size() >= 2)
        return Variant::Int(int16_t(uint16_t((b0 << 8) | (unsigned char)s[1])));
      return Variant::Int(b0);
    }
    case bChr: {
      int32_t code = ToLong(a[0]);
      if (code >= 0 && code <= 255) return Variant::Str(std::string(1, char(code)));
      // Taking the code modulo 65536 makes the negative numbers from Asc and their positive forms
      // the same character. The high byte must be a lead byte; otherwise the code is no
      // double-byte character and error 5 follows.
      if (anyLeadByte && code >= -32768 && code <= 65535) {
        uint16_t c = uint16_t(code);
        std::string s;
        s += char(c >> 8);
        s += char(c & 0xFF);
        if (IsLead((unsigned char)s[0])) return Variant::Str(s);
      }
      Raise(5);
    }
    case bHex:
    case bOct: {
      if (a[0].IsNull()) return Variant::Null();
      // The width of a negative number follows its type: -1 gives FFFF as an Integer and FFFFFFFF
      // as a Long.
      bool narrow = a[0].type == VType::Integer || a[0].type == VType::Byte || a[0].type == VType::Boolean ||
                    a[0].type == VType::Empty;
      int32_t v = ToLong(a[0]);
      uint32_t bits = narrow ? uint32_t(uint16_t(int16_t(v))) : uint32_t(v);
      if (narrow && (v < -32768 || v > 32767)) bits = uint32_t(v);
      char buf[16];
      std::snprintf(buf, sizeof buf, id == bHex ? "%X" : "%o", bits);
      return Variant::Str(buf);
    }
    // ---- conversions ----
    case bCDbl: return Variant::Double(ToDouble(a[0]));
    case bCSng: {
      double d = ToDouble(a[0]);
      if (std::fabs(d) > 3.402823466e38) Raise(6);
      return Variant::Single(float(d));
    }
    case bCByte: {
      double r = RoundHalfEven(ToDouble(a[0]));
      // The range is tested after rounding, so 255.4 is accepted as 255.
      if (r < 0 || r > 255) Raise(6);
      return Variant::Byte(uint8_t(r));
    }
    case bCBool: return Variant::Bool(ToBool(a[0]));
    case bCDate: return Variant::Date(ToDate(a[0]));
    case bCCur: return Variant::Currency(ToCurrency(a[0]));
    case bIsNumeric: return Variant::Bool(IsNumericValue(a[0]));
    case bIsEmpty: return Variant::Bool(a[0].IsEmpty());
    case bIsNull: return Variant::Bool(a[0].IsNull());
    case bIsArray: return Variant::Bool(a[0].IsArray());
    case bIsObject: return Variant::Bool(a[0].type == VType::Object);
    case bIsDate: {
      if (a[0].type == VType::Date) return Variant::Bool(true);
      if (!a[0].IsString()) return Variant::Bool(false);
      double d;
      return Variant::Bool(ParseDate(a[0].s, d));
    }
    case bVarType:
      if (a[0].IsArray()) return Variant::Int(8192 + 12);
      // The type's enum value is handed to the script as it is, so the numbers in VType have to
      // agree with vbInteger, vbString and the others in Constants(). An array reports vbArray
      // plus vbVariant, 8204.
      return Variant::Int(int16_t(a[0].type));
    case bTypeName:
      switch (a[0].type) {
        case VType::Empty: return Variant::Str("Empty");
        case VType::Null: return Variant::Str("Null");
        case VType::Integer: return Variant::Str("Integer");
        case VType::Long: return Variant::Str("Long");
        case VType::Single: return Variant::Str("Single");
        case VType::Double: return Variant::Str("Double");
        case VType::Currency: return Variant::Str("Currency");
        case VType::Date: return Variant::Str("Date");
        case VType::String: return Variant::Str("String");
        case VType::Object: return Variant::Str(a[0].u.obj == ObjKind::Nothing ? "Nothing" : "ErrObject");
        case VType::Missing: return Variant::Str("Error");
        case VType::Boolean: return Variant::Str("Boolean");
        case VType::Byte: return Variant::Str("Byte");
        case VType::Array: return Variant::Str("Variant()");
      }
      return Variant::Str("Unknown");
    // ---- maths ----
    case bInt:
    case bFix: {
      const Variant& v = a[0];
      // Int goes down and Fix towards zero: -2.5 gives -3 and -2. The result mostly keeps the type
      // of the argument, and whole-number types are returned untouched.
      auto cut = [&](double d) { return id == bInt ? std::floor(d) : std::trunc(d); };
      switch (v.type) {
        case VType::Null: return Variant::Null();
        case VType::Empty: return Variant::Int(0);
        case VType::Boolean: return Variant::Int(v.u.b ? -1 : 0);
        case VType::Byte:
        case VType::Integer:
        case VType::Long: return v;
        case VType::Single: return Variant::Single(float(cut(v.u.f)));
        case VType::Date: return Variant::Date(cut(v.u.d));
        case VType::Currency: {
          // Currency is held in units of 1/10000, and integer division cuts towards zero. -2.5 is
          // -25000, so q is -2 with a remainder of -5000, and Int has to take one more off to
          // reach -3.
          int64_t q = v.u.cy / 10000, rem = v.u.cy % 10000;
          if (id == bInt && rem < 0) --q;
          return Variant::Currency(q * 10000);
        }
        default: return Variant::Double(cut(ToDouble(v)));
      }
    }
    case bAbs: {
      const Variant& v = a[0];
      switch (v.type) {
        case VType::Null: return Variant::Null();
        case VType::Empty: return Variant::Int(0);
        case VType::Boolean: return Variant::Int(v.u.b ? 1 : 0);
        case VType::Byte: return v;
        // Widened before negating, because 32768, the result for -32768, does not fit an Integer.
        case VType::Integer: return Variant::FromInt64(v.u.i < 0 ? -int64_t(v.u.i) : v.u.i);
        case VType::Long:
          // The one Long whose positive counterpart does not fit a Long, so it becomes a Double.
          if (v.u.l == INT32_MIN) return Variant::Double(2147483648.0);
          return Variant::Long(v.u.l < 0 ? -v.u.l : v.u.l);
        case VType::Single: return Variant::Single(std::fabs(v.u.f));
        case VType::Currency:
          if (v.u.cy == INT64_MIN) Raise(6);
          return Variant::Currency(v.u.cy < 0 ? -v.u.cy : v.u.cy);
        case VType::Date: return Variant::Date(std::fabs(v.u.d));
        default: return Variant::Double(std::fabs(ToDouble(v)));
      }
    }
    case bSgn: {
      if (a[0].IsNull()) Raise(94);
      double d = ToDouble(a[0]);
      return Variant::Int(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
    }
    case bRound: {
      const Variant& v = a[0];
      if (v.IsNull()) return Variant::Null();
      int32_t places = Given(a, 1) ? ToLong(a[1]) : 0;
      if (places < 0) Raise(5);
      switch (v.type) {
        case VType::Empty: return Variant::Int(0);
        case VType::Boolean: return Variant::Int(v.u.b ? -1 : 0);
        case VType::Byte:
        case VType::Integer:
        case VType::Long: return v;
        default: break;
      }
      double x = ToDouble(v);
      // Powers of ten above 10^22 are not exact as doubles, and so many places leave nothing to
      // round. The value is returned as it came, except that a text becomes a number.
      if (places > 22) return v.type == VType::String ? Variant::Double(x) : v;
      double p = std::pow(10.0, places);
      double sc = x * p;
      if (!std::isfinite(sc)) return v.type == VType::String ? Variant::Double(x) : v;
      double t = std::floor(sc);
      double diff = sc - t;
      double r;
      // Ties go to the even neighbour, as 2.5 gives 2 and 3.5 gives 4. The tolerance catches ties
      // that binary storage has moved slightly: 1.015 to two places scales to just under 101.5, t
      // is 101 and odd, so r is 102 and the result 1.02, where plain rounding would give 1.01.
      if (std::fabs(diff - 0.5) <= 1e-9 * std::max(1.0, std::fabs(sc))) r = std::fmod(t, 2.0) == 0 ? t : t + 1;
      else r = std::round(sc);
      double out = r / p;
      if (v.type == VType::Single) return Variant::Single(float(out));
      if (v.type == VType::Date) return Variant::Date(out);
      if (v.type == VType::Currency) return Variant::Currency(ToCurrency(Variant::Double(out)));
      return Variant::Double(out);
    }
    case bSqr: {
      double d = ToDouble(a[0]);
      if (d < 0) Raise(5);
      return Variant::Double(std::sqrt(d));
    }
    case bExp: {
      double r = std::exp(ToDouble(a[0]));
      if (!std::isfinite(r)) Raise(6);
      return Variant::Double(r);
    }
    case bLog: {
      double d = ToDouble(a[0]);
      if (d <= 0) Raise(5);
      return Variant::Double(std::log(d));
    }
    case bSin: return Variant::Double(std::sin(ToDouble(a[0])));
    case bCos: return Variant::Double(std::cos(ToDouble(a[0])));
    case bTan: return Variant::Double(std::tan(ToDouble(a[0])));
    case bAtn: return Variant::Double(std::atan(ToDouble(a[0])));
    case bRnd: {
      double n = Given(a, 0) ? ToDouble(a[0]) : 1;
      // A negative argument reseeds from its own value, so the same one gives the same number
      // again, and then goes on to draw. Zero repeats the last number without drawing. A positive
      // argument or none takes the next one.
      if (n < 0) {
        rng.seed(uint32_t(std::fmod(-n * 1000003.0, 4294967296.0)));
      } else if (n == 0) {
        return Variant::Single(lastRnd);
      }
      // A float holds 24 bits exactly, so a 24-bit draw divided by 2^24 keeps its value and cannot
      // round up to 1.
      lastRnd = float(double(rng() >> 8) / double(1u << 24));
      return Variant::Single(lastRnd);
    }
    case bRandomize: {
      double seed = Given(a, 0) ? ToDouble(a[0]) : NowSerial() * 86400.0;
      // The remainder times 1000 stays below 4294967000, which fits the 32-bit seed. The factor
      // lets fractions of a second change the seed.
      double m = std::fmod(std::fabs(seed), 4294967.0) * 1000.0;
      rng.seed(uint32_t(m));
      return Variant();
    }
    // ---- dates ----
    case bTimer: {
      double now = NowSerial();
      return Variant::Single(float((now - std::floor(now)) * 86400.0));
    }
    case bWeekday: {
      if (a[0].IsNull()) return Variant::Null();
      DateParts p = SplitDate(ToDate(a[0]));
      return Variant::Int(int16_t(WeekdayFrom(p.weekday, FirstDayOfWeek(a, 1))));
    }
    case bDateSerial: {
      if (a[0].IsNull() || a[1].IsNull() || a[2].IsNull()) return Variant::Null();
      int64_t y = ToLong(a[0]), m = ToLong(a[1]), d = ToLong(a[2]);
      // Two-digit years belong to the 1900s: 24 means 1924.
      if (y >= 0 && y <= 99) y += 1900;
      // The limits are far wider than the calendar, so a month of 13 or a day of 0 is passed on to
      // DaysFromCivil as it is. They keep the arithmetic in bounds; the date itself is checked
      // afterwards.
      if (y < -20000 || y > 20000 || m < -240000 || m > 240000 || d < -8000000 || d > 8000000) Raise(5);
      double r = DaysFromCivil(y, m, d);
      if (!(r >= kMinDate && r <= kMaxDate)) Raise(5);
      return Variant::Date(r);
    }
    case bTimeSerial: {
      if (a[0].IsNull() || a[1].IsNull() || a[2].IsNull()) return Variant::Null();
      // Parts may be negative or exceed their usual range, and the sum is taken in 64 bits so that
      // large ones do not overflow. One hour and -15 minutes are 3600 - 900 = 2700 seconds, the
      // serial 0.03125.
      int64_t secs = int64_t(ToLong(a[0])) * 3600 + int64_t(ToLong(a[1])) * 60 + ToLong(a[2]);
      double r = SerialFromSeconds(secs);
      if (!(r >= kMinDate && r <= kMaxDate)) Raise(5);
      return Variant::Date(r);
    }
    case bDateValue: {
      if (a[0].IsNull()) return Variant::Null();
      return Variant::Date(DatePartOnly(ToDate(a[0])));
    }
    case bTimeValue: {
      if (a[0].IsNull()) return Variant::Null();
      double d = ToDate(a[0]);
      // The time is the size of the fraction also for serials below zero: -1.25 gives 0.25, which
      // is 06:00.
      return Variant::Date(std::fabs(d - std::trunc(d)));
    }
    case bMonthName: {
      int32_t m = ToLong(a[0]);
      if (m < 1 || m > 12) Raise(5);
      std::string s = kMonthLong[m - 1];
      if (Given(a, 1) && ToBool(a[1])) s = s.substr(0, 3);
      return Variant::Str(s);
    }
    case bWeekdayName: {
      int32_t w = ToLong(a[0]);
      if (w < 1 || w > 7) Raise(5);
      int fdow = FirstDayOfWeek(a, 2);
      // The number counts from the chosen first day, so 1 with Monday first gives index (0 + 2 -
      // 1) % 7 = 1, "Monday".
      std::string s = kDayLong[(w - 1 + fdow - 1) % 7];
      if (Given(a, 1) && ToBool(a[1])) s = s.substr(0, 3);
      return Variant::Str(s);
    }
    case bDateDiff: {
      const Interval iv = IntervalOf(a[0]);
      if (a[1].IsNull() || a[2].IsNull()) return Variant::Null();
      double d1 = ToDate(a[1]), d2 = ToDate(a[2]);
      int fdow = FirstDayOfWeek(a, 3);
      DateParts p1 = SplitDate(d1), p2 = SplitDate(d2);
      int64_t day1 = int64_t(DaysFromCivil(p1.year, p1.month, p1.day));
      int64_t day2 = int64_t(DaysFromCivil(p2.year, p2.month, p2.day));
      int64_t r;
      // Counts the boundaries between the two dates, not the time elapsed: 31 December to 1
      // January is one year, and 10:59 to 11:00 is one hour. An earlier second date gives a
      // negative result.
      if (iv == Interval::Year) r = p2.year - p1.year;
      else if (iv == Interval::Quarter) r = (int64_t(p2.year) * 4 + (p2.month - 1) / 3) - (int64_t(p1.year) * 4 + (p1.month - 1) / 3);
      else if (iv == Interval::Month) r = (int64_t(p2.year) * 12 + p2.month) - (int64_t(p1.year) * 12 + p1.month);
      else if (iv == Interval::DayOfYear || iv == Interval::Day) r = day2 - day1;
      else if (iv == Interval::Weekday) r = (day2 - day1) / 7;
      else if (iv == Interval::Week) {
        // count of first-days-of-week crossed
        auto weekStart = [&](int64_t day, int weekday) { return day - (WeekdayFrom(weekday, fdow) - 1); };
        // Both dates are moved back to the first day of their week, so the difference is a
        // multiple of 7. From a Saturday to the next day, with Sunday first, this gives 1, whereas
        // the "w" interval above counts full spans of seven days and gives 0.
        int64_t w1 = weekStart(day1, p1.weekday), w2 = weekStart(day2, p2.weekday);
        r = (w2 - w1) / 7;
      } else if (iv == Interval::Hour) r = (day2 * 24 + p2.hour) - (day1 * 24 + p1.hour);
      else if (iv == Interval::Minute) r = (day2 * 1440 + p2.hour * 60 + p2.minute) - (day1 * 1440 + p1.hour * 60 + p1.minute);
      else if (iv == Interval::Second) r = SerialSeconds(d2) - SerialSeconds(d1);
      else Raise(5);
      // FromInt64 serves as a range test here: where it chooses a Double the number is kept as
      // one, and otherwise the result is made a Long, even if an Integer would hold it.
      return Variant::FromInt64(r).type == VType::Double ? Variant::Double(double(r)) : Variant::Long(int32_t(r));
    }
    case bDatePart: {
      const Interval iv = IntervalOf(a[0]);
      if (a[1].IsNull()) return Variant::Null();
      DateParts p = SplitDate(ToDate(a[1]));
      int fdow = FirstDayOfWeek(a, 2);
      int fwoy = Given(a, 3) ? ToLong(a[3]) : 1;
      if (fwoy < 0 || fwoy > 3) Raise(5);
      if (fwoy == 0) fwoy = 1;
      int r;
      if (iv == Interval::Year) r = p.year;
      else if (iv == Interval::Quarter) r = (p.month - 1) / 3 + 1;
      else if (iv == Interval::Month) r = p.month;
      else if (iv == Interval::DayOfYear) r = DayOfYear(p);
      else if (iv == Interval::Day) r = p.day;
      else if (iv == Interval::Weekday) r = WeekdayFrom(p.weekday, fdow);
      else if (iv == Interval::Week) r = WeekOfYear(p, fdow, fwoy);
      else if (iv == Interval::Hour) r = p.hour;
      else if (iv == Interval::Minute) r = p.minute;
      else if (iv == Interval::Second) r = p.second;
      else Raise(5);
      return Variant::Int(int16_t(r));
    }
    case bFormatDateTime: {
      if (a[0].IsNull()) Raise(94);
      double d = ToDate(a[0]);
      int fmt = Given(a, 1) ? ToLong(a[1]) : 0;
      if (fmt < 0 || fmt > 4) Raise(5);
      std::string out;
      // The host may format the date in its own way; when it declines, the US form is used.
      if (hooks->FormatDate(d, fmt, out)) return Variant::Str(out);
      return Variant::Str(FormatDateUS(d, fmt));
    }
    case bFormatNumber:
    case bFormatPercent: {
      if (a[0].IsNull()) Raise(94);
      double x = ToDouble(a[0]);
      if (id == bFormatPercent) {
        // Multiplied before formatting, so the decimals apply to the percentage: 0.1234 gives
        // "12.34%". The sign is added after a closing parenthesis, as in "(12.34)%".
        std::string r = FormatNumberText(x * 100.0, a, 1);
        r += '%';
        return Variant::Str(std::move(r));
      }
      return Variant::Str(FormatNumberText(x, a, 1));
    }
    // ---- dialogs ----
    case bMsgBox: {
      std::string prompt = ToStrOrEmpty(a[0]);
      int buttons = Given(a, 1) ? ToLong(a[1]) : 0;
      std::string title = Given(a, 2) ? ToStrOrEmpty(a[2]) : std::string();
      return Variant::Int(int16_t(hooks->MsgBox(prompt, buttons, title)));
    }
    case bInputBox: {
      std::string prompt = ToStrOrEmpty(a[0]);
      std::string title = Given(a, 1) ? ToStrOrEmpty(a[1]) : std::string();
      std::string deflt = Given(a, 2) ? ToStrOrEmpty(a[2]) : std::string();
      std::string answer;
      // When the dialog gives no answer the script gets an empty text, the same as for an answer
      // left empty.
      if (!hooks->InputBox(prompt, title, deflt, answer)) return Variant::Str("");
      // An over-long answer is cut to the limit, where the text functions above raise error 14.
      if (answer.size() > kMaxStringBytes) answer.resize(kMaxStringBytes);
      return Variant::Str(std::move(answer));
    }
    // ---- no objects ----
    case bCreateObject:
    // Both names are in the table although no objects can be made, so that a call ends in error
    // 429.
    case bGetObject: Raise(429);
    default: break;  // the built-ins with their own functions
  }
  Raise(5);
}

}  // namespace mx::vbs
