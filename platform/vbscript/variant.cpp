/*
 * Implements the value rules of a VBScript variant: conversion between subtypes, number and date
 * text in both directions, and the arithmetic, logical and comparison operators. An operator
 * settles Null and rejects operands such as arrays, converts the rest through the To... functions,
 * then picks the result subtype from both operands and widens it when the value does not fit.
 * String operands go through ParseNumber and, for some targets, ParseDate. A date is a double
 * counting days from 1899-12-30, with the time of day in its fraction. Failures leave through
 * Raise as a thrown ScriptFault. The one thing remembered between calls is the last date split,
 * held per thread in SplitDate.
 */
#include "platform/vbscript/variant.h"

#include "platform/civil_date.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace mx::vbs {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Folds ASCII letters only; other bytes, including those of multi-byte characters, pass through
// unchanged. It does not depend on the C locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The result is a view into the caller's text, so it must not outlive that text. Text made up
// entirely of blanks gives an empty view.
std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

// Arithmetic rank of a subtype: 0 Byte, 1 Integer (and Boolean, Empty),
// 2 Long, 3 Single, 4 Double (and String, Date).
int Rank(const Variant& v) {
  switch (v.type) {
    case VType::Byte: return 0;
    case VType::Empty:
    case VType::Boolean:
    case VType::Integer: return 1;
    case VType::Long: return 2;
    case VType::Single: return 3;
    case VType::Currency: return 5;
    default: return 4;
  }
}

// Meant for operands of rank 2 or lower. A wider subtype gives 0 here instead of an error, so the
// rank must be checked first.
int64_t ToInt64Exact(const Variant& v) {
  switch (v.type) {
    case VType::Empty: return 0;
    // True is -1, the value with every bit set, so bitwise operators on it act as logical ones.
    case VType::Boolean: return v.u.b ? -1 : 0;
    case VType::Byte: return v.u.by;
    case VType::Integer: return v.u.i;
    case VType::Long: return v.u.l;
    default: return 0;
  }
}

// The integer result of rank r (0..2), promoted when it does not fit.
Variant IntegerResult(int64_t x, int r) {
  if (r == 0 && x >= 0 && x <= 255) return Variant::Byte(uint8_t(x));
  if (r <= 1 && x >= INT16_MIN && x <= INT16_MAX) return Variant::Int(int16_t(x));
  if (x >= INT32_MIN && x <= INT32_MAX) return Variant::Long(int32_t(x));
  return Variant::Double(double(x));
}

Variant DoubleResult(double d) {
  if (!std::isfinite(d)) Raise(6);
  return Variant::Double(d);
}

Variant SingleResult(double d) {
  if (!std::isfinite(d)) Raise(6);
  // The sum was computed in double, so a value too large for a Single is still exact enough to
  // keep: 3E+38 + 3E+38 comes back as the Double 6E+38.
  if (std::fabs(d) > std::numeric_limits<float>::max()) return Variant::Double(d);
  return Variant::Single(float(d));
}

// Null passes this check, so each operator has to return its Null result before relying on it.
void CheckNotObject(const Variant& v) {
  if (v.type == VType::Object || v.type == VType::Array || v.type == VType::Missing) Raise(13);
}

enum class Arith { Add, Sub, Mul };

// Works in one of three domains chosen by the higher rank: 64-bit integers, scaled Currency
// integers, or doubles. Operands are assumed not to be Null; one that got here would take the
// double path and raise 94 there.
Variant Arithmetic(Arith op, const Variant& a, const Variant& b) {
  CheckNotObject(a);
  CheckNotObject(b);
  int r = std::max(Rank(a), Rank(b));
  if (r == 3 && std::min(Rank(a), Rank(b)) == 2) r = 4;  // Single with Long gives Double
  if (r <= 2) {
    int64_t x = ToInt64Exact(a), y = ToInt64Exact(b);
    // 64 bits hold any result of two 32-bit operands, since the largest product is 2^62, so
    // overflow is judged afterwards in IntegerResult.
    int64_t z = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
    return IntegerResult(z, r);
  }
  if (r == 5) {  // Currency wins over every other numeric subtype
    int64_t x = ToCurrency(a), y = ToCurrency(b), z = 0;
    if (op == Arith::Mul) {
      // Both operands are scaled by 10000, so the product is scaled twice and is divided once: 1.5
      // * 2.5 is 15000 * 25000 = 375000000, and the quotient 37500 means 3.75. The raw product can
      // exceed 64 bits, hence the 128-bit type.
      __int128 p = __int128(x) * y;
      __int128 q = p / 10000, rem = p % 10000;
      if (rem < 0) rem = -rem;
      // Rounds half to even in the last Currency digit: 0.0003 * 0.5 gives 15000, quotient 1 with
      // remainder 5000, and the odd 1 becomes 2. The direction comes from the sign of p because q
      // can be 0 for a small negative product, where its own sign is lost.
      if (rem > 5000 || (rem == 5000 && (q & 1))) q += p < 0 ? -1 : 1;
      if (q > INT64_MAX || q < INT64_MIN) Raise(6);
      z = int64_t(q);
    } else if (op == Arith::Add ? __builtin_add_overflow(x, y, &z) : __builtin_sub_overflow(x, y, &z)) {
      Raise(6);
    }
    return Variant::Currency(z);
  }
  double x = ToDouble(a), y = ToDouble(b);
  double z = op == Arith::Add ? x + y : op == Arith::Sub ? x - y : x * y;
  // Two Singles, or a Single with a Byte or Integer, stay Single; the sum itself is still done in
  // double and narrowed once at the end.
  if (r == 3) return SingleResult(z);
  return DoubleResult(z);
}

int64_t ToLongForIntOp(const Variant& v) { return ToLong(v); }

Variant IntOpResult(int64_t z, const Variant& a, const Variant& b) {
  bool bytes = a.type == VType::Byte && b.type == VType::Byte;
  bool small = Rank(a) <= 1 && Rank(b) <= 1;
  if (bytes) return IntegerResult(z, 0);
  if (small) return IntegerResult(z, 1);
  return IntegerResult(z, 2);
}

// Logical operands: Boolean, or an integer of the operand's width.
int LogicRank(const Variant& v) {
  switch (v.type) {
    // -1 keeps Boolean apart from the integer widths, so OpLogic can tell when both operands are
    // Boolean and return a Boolean.
    case VType::Boolean: return -1;
    case VType::Byte: return 0;
    case VType::Empty:
    case VType::Integer: return 1;
    default: return 2;
  }
}

int64_t LogicValue(const Variant& v) {
  if (v.type == VType::Boolean) return v.u.b ? -1 : 0;
  if (v.type == VType::String) {
    double d;
    // Going through ToLong rounds half to even and applies its 32-bit range check, so "6.5" acts
    // as 6.
    if (ParseNumber(v.s, d)) return ToLong(Variant::Double(d));
    std::string_view t = TrimBlanks(v.s);
    if (EqualsNoCase(t, "true")) return -1;
    if (EqualsNoCase(t, "false")) return 0;
    Raise(13);
  }
  return ToLong(v);
}

constexpr int64_t kDays1899To1970 = 25569;  // 1899-12-30 .. 1970-01-01

const char* const kMonthNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                     "july",    "august",   "september", "october", "november", "december"};

}  // namespace

// Starting at rank 1 means the result is not a Byte even for small values: 5 gives an Integer,
// 40000 a Long and 3000000000 a Double.
Variant Variant::FromInt64(int64_t x) { return IntegerResult(x, 1); }

// Keeps container.nesting at one more than the deepest array noted for it, so storing an array of
// nesting 2 makes the container at least 3. The counter rises but is not lowered here when an
// element is replaced. The limit is tested before the counter changes, so a refused element leaves
// it as it was.
void NoteArrayElement(ArrayData& container, const Variant& element) {
  if (element.type != VType::Array || !element.arr) return;
  int n = element.arr->nesting + 1;
  if (n > kMaxArrayNesting) Raise(28);
  if (n > container.nesting) container.nesting = uint16_t(n);
}

// Tells whether the subtype itself is held as a number, which includes Empty and Date.
// IsNumericValue builds on it but leaves out Date and adds strings that parse.
bool Variant::IsNumeric() const {
  switch (type) {
    case VType::Empty:
    case VType::Boolean:
    case VType::Byte:
    case VType::Integer:
    case VType::Long:
    case VType::Single:
    case VType::Double:
    case VType::Currency:
    case VType::Date: return true;
    default: return false;
  }
}

// An unlisted number gives an empty string and not a null pointer, so Raise can build a
// description from any number.
const char* StandardErrorText(int number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 51: return "Internal error";
    case 91: return "Object variable not set";
    case 92: return "For loop not initialized";
    case 94: return "Invalid use of Null";
    case 424: return "Object required";
    case 429: return "ActiveX component can't create object";
    case 438: return "Object doesn't support this property or method";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Object not a collection";
    case 500: return "Variable is undefined";
    case 501: return "Illegal assignment";
    case 1001: return "Out of memory";
    case 1002: return "Syntax error";
    case 1003: return "Expected ':'";
    case 1005: return "Expected '('";
    case 1006: return "Expected ')'";
    case 1010: return "Expected identifier";
    case 1011: return "Expected '='";
    case 1012: return "Expected 'If'";
    case 1013: return "Expected 'To'";
    case 1014: return "Expected 'End'";
    case 1015: return "Expected 'Function'";
    case 1016: return "Expected 'Sub'";
    case 1017: return "Expected 'Then'";
    case 1018: return "Expected 'Wend'";
    case 1019: return "Expected 'Loop'";
    case 1020: return "Expected 'Next'";
    case 1021: return "Expected 'Case'";
    case 1022: return "Expected 'Select'";
    case 1023: return "Expected expression";
    case 1024: return "Expected statement";
    case 1025: return "Expected end of statement";
    case 1026: return "Expected integer constant";
    case 1027: return "Expected 'While' or 'Until'";
    case 1028: return "Expected 'While', 'Until' or end of statement";
    case 1031: return "Invalid number";
    case 1032: return "Invalid character";
    case 1033: return "Unterminated string constant";
    case 1038: return "'loop' without 'do'";
    case 1039: return "Invalid 'exit' statement";
    case 1040: return "Invalid 'for' loop control variable";
    case 1041: return "Name redefined";
    case 1045: return "Expected literal constant";
    case 1046: return "Expected 'In'";
    case 1055: return "Unexpected 'Next'";
    default: return "";
  }
}

// Does not return. Many switch cases in the conversions end in Raise without a break and would run
// into the next case if it did.
void Raise(int number) { throw ScriptFault{number, StandardErrorText(number)}; }
void Raise(int number, std::string description) { throw ScriptFault{number, std::move(description)}; }

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Because floor
// is used, the fraction is measured upward for negative values too. NaN stays NaN, which the
// callers' negated range tests then reject.
double RoundHalfEven(double x) {
  double t = std::floor(x);
  double diff = x - t;
  if (diff > 0.5) return t + 1;
  if (diff < 0.5) return t;
  return std::fmod(t, 2.0) == 0.0 ? t : t + 1;
}

// Returns false for text that is not a number but raises 6 when the text is a number outside the
// range of a double, so callers that want a plain yes or no must catch the fault. out is written
// only on success.
bool ParseNumber(std::string_view text, double& out) {
  // Plain digits are the common case (data fields, Mid of a number).
  if (!text.empty() && text.size() <= 9) {
    int64_t v = 0;
    size_t k = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) v = v * 10 + (text[k] - '0');
    if (k == text.size()) {
      out = double(v);
      return true;
    }
  }
  std::string_view t = TrimBlanks(text);
  if (t.empty()) return false;
  bool neg = false;
  size_t i = 0;
  if (t[0] == '+' || t[0] == '-') {
    neg = t[0] == '-';
    ++i;
    while (i < t.size() && IsBlank(t[i])) ++i;
  }
  // Both the prefix letter and at least the position after it must exist, so a lone "&" falls
  // through to the decimal parser and is refused there.
  if (i + 1 < t.size() && t[i] == '&' && (t[i + 1] == 'h' || t[i + 1] == 'H' || t[i + 1] == 'o' || t[i + 1] == 'O')) {
    int base = (t[i + 1] == 'h' || t[i + 1] == 'H') ? 16 : 8;
    i += 2;
    if (i >= t.size()) return false;
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
      char c = Lower(t[i]);
      // 99 stands for a character that is no digit in either base, so the single comparison below
      // refuses it along with an 8 or 9 in octal text.
      int dgt = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
      if (dgt >= base) return false;
      v = v * base + dgt;
      // Checked after every digit, which keeps v within 32 bits before the next multiplication, so
      // the 64-bit accumulator cannot wrap however long the text is.
      if (v > 0xFFFFFFFFull) return false;
    }
    // Hex and octal texts are 32-bit patterns (16-bit when they fit in 16 bits).
    double d = v <= 0xFFFF ? double(int16_t(uint16_t(v))) : double(int32_t(uint32_t(v)));
    out = neg ? -d : d;
    return true;
  }
  // The text is rewritten into the form from_chars accepts: no sign, no commas, and e as the
  // exponent letter. "1,234.5D2" becomes "1234.5e2", which is 123450.
  std::string canon;
  canon.reserve(t.size());
  bool digits = false, dot = false, exp = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      canon += c;
      digits = true;
    } else if (c == ',' && digits && !dot && !exp) {
      // thousands separator of the US locale
    } else if (c == '.' && !dot && !exp) {
      canon += '.';
      dot = true;
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exp) {
      canon += 'e';
      exp = true;
      // Takes the exponent's sign here, since a sign anywhere else in the digits is refused.
      if (i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) canon += t[++i];
      // An exponent needs at least one digit; otherwise from_chars would stop before the e and
      // leave a tail.
      if (i + 1 >= t.size() || !(t[i + 1] >= '0' && t[i + 1] <= '9')) return false;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  double d = 0;
  // from_chars ignores the locale, so the point is the decimal mark on every system.
  auto res = std::from_chars(canon.data(), canon.data() + canon.size(), d);
  if (res.ec == std::errc::result_out_of_range) Raise(6);
  if (res.ec != std::errc() || res.ptr != canon.data() + canon.size()) return false;
  if (!std::isfinite(d)) Raise(6);
  out = neg ? -d : d;
  return true;
}

// Answers without raising. Empty and Boolean count as numeric, a Date does not, and a string
// counts when ParseNumber accepts it.
bool IsNumericValue(const Variant& v) {
  if (v.IsNumeric()) return v.type != VType::Date;
  if (v.type == VType::String) {
    double d;
    try {
      return ParseNumber(v.s, d);
    } catch (const ScriptFault&) {
      return false;
    }
  }
  return false;
}

double ToDoubleGeneral(const Variant& v) {
  switch (v.type) {
    case VType::Empty: return 0;
    case VType::Null: Raise(94);
    case VType::Boolean: return v.u.b ? -1 : 0;
    case VType::Byte: return v.u.by;
    case VType::Integer: return v.u.i;
    case VType::Long: return v.u.l;
    case VType::Single: return v.u.f;
    case VType::Double:
    case VType::Date: return v.u.d;
    case VType::Currency: return double(v.u.cy) / 10000.0;
    case VType::String: {
      double d;
      // The number is tried before the date, so text that could be either, such as "1.5", is taken
      // as the number 1.5. ToDate tries them in the opposite order.
      if (ParseNumber(v.s, d)) return d;
      std::string_view t = TrimBlanks(v.s);
      if (EqualsNoCase(t, "true")) return -1;
      if (EqualsNoCase(t, "false")) return 0;
      double date;
      if (ParseDate(v.s, date)) return date;
      Raise(13);
    }
    default: Raise(13);
  }
}

// Integer subtypes are returned directly; the rest are converted to double, rounded half to even
// and range checked, so 2.5 becomes 2 and 2147483647.5 raises an overflow.
int32_t ToLongGeneral(const Variant& v) {
  switch (v.type) {
    case VType::Empty: return 0;
    case VType::Boolean: return v.u.b ? -1 : 0;
    case VType::Byte: return v.u.by;
    case VType::Integer: return v.u.i;
    case VType::Long: return v.u.l;
    case VType::String: {
      int32_t n;
      if (PlainDigits(v.s, 9, n)) return n;
      break;
    }
    default: break;
  }
  double r = RoundHalfEven(ToDouble(v));
  // Written as a negated test so that NaN, which fails both comparisons, also raises instead of
  // reaching the cast.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) Raise(6);
  return int32_t(r);
}

int16_t ToInteger(const Variant& v) {
  switch (v.type) {
    case VType::Empty: return 0;
    case VType::Boolean: return v.u.b ? -1 : 0;
    case VType::Byte: return v.u.by;
    case VType::Integer: return v.u.i;
    case VType::String: {
      int32_t n;
      if (PlainDigits(v.s, 4, n)) return int16_t(n);
      break;
    }
    default: break;
  }
  // A Long is already whole, so it needs just the range check and no rounding.
  double r = v.type == VType::Long ? double(v.u.l) : RoundHalfEven(ToDouble(v));
  if (!(r >= -32768.0 && r <= 32767.0)) Raise(6);
  return int16_t(r);
}

// The words true and false are tried before a number, and any nonzero number is True. A string
// that is neither raises a type mismatch, with no attempt to read it as a date.
bool ToBool(const Variant& v) {
  switch (v.type) {
    case VType::Empty: return false;
    case VType::Null: Raise(94);
    case VType::Boolean: return v.u.b;
    case VType::String: {
      std::string_view t = TrimBlanks(v.s);
      if (EqualsNoCase(t, "true")) return true;
      if (EqualsNoCase(t, "false")) return false;
      double d;
      if (ParseNumber(v.s, d)) return d != 0;
      Raise(13);
    }
    default: return ToDouble(v) != 0;
  }
}

double ToDate(const Variant& v) {
  double d;
  if (v.type == VType::String) {
    // Date text comes first and a number is the fallback, so a string like "36526" is used as a
    // day serial. A parsed date returns at once, without the range check below.
    if (ParseDate(v.s, d)) return d;
    if (!ParseNumber(v.s, d)) Raise(13);
  } else {
    d = ToDouble(v);
  }
  // The small margin above kMaxDate absorbs rounding in the time fraction. NaN fails the test and
  // raises too.
  if (!(d >= kMinDate && d < kMaxDate + 1e-9)) Raise(6);
  return d;
}

// Gives the amount as an integer count of ten-thousandths: the Integer 3 becomes 30000. Integer
// subtypes are multiplied exactly; others go through a double and are rounded half to even.
int64_t ToCurrency(const Variant& v) {
  switch (v.type) {
    case VType::Currency: return v.u.cy;
    case VType::Empty: return 0;
    case VType::Boolean: return v.u.b ? -10000 : 0;
    case VType::Byte: return int64_t(v.u.by) * 10000;
    case VType::Integer: return int64_t(v.u.i) * 10000;
    case VType::Long: return int64_t(v.u.l) * 10000;
    default: break;
  }
  double r = RoundHalfEven(ToDouble(v) * 10000.0);
  // The upper limit is 2^63 as a double, which does not fit in 64 signed bits, hence < above and
  // >= below, where -2^63 does fit.
  if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) Raise(6);
  return int64_t(r);
}

// Lets snprintf round to the wanted number of significant digits, then lays those digits out again
// as plain or scientific text. digits is 7 for a Single and 15 for a Double, which hides binary
// noise such as that of 0.1.
std::string FormatDouble(double d, int digits) {
  // Catches negative zero as well, which would otherwise print a minus sign.
  if (d == 0) return "0";
  if (!std::isfinite(d)) return d != d ? "NaN" : (d > 0 ? "1.#INF" : "-1.#INF");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, d);
  // buf: [-]d<point>ddd e[+-]xx ; the point may be any character in a foreign locale.
  std::string mant;
  bool neg = false;
  int exp10 = 0;
  const char* p = buf;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  for (; *p && *p != 'e' && *p != 'E'; ++p)
    if (*p >= '0' && *p <= '9') mant += *p;
  // The exponent text carries its own sign, so "e-05" gives -5.
  if (*p) exp10 = std::atoi(p + 1);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  std::string out = neg ? "-" : "";
  // Scientific form is used below 0.0001 or when the integer part needs more digits than are kept:
  // with 15 digits, 1E+15 is scientific while 100000000000000 is written out.
  if (exp10 < -4 || exp10 >= digits) {
    out += mant[0];
    if (mant.size() > 1) {
      out += '.';
      out.append(mant, 1, std::string::npos);
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exp10 < 0 ? '-' : '+', exp10 < 0 ? -exp10 : exp10);
    out += e;
  } else if (exp10 < 0) {
    out += "0.";
    // For 0.00125 the digits are 125 and the exponent is -3, so two zeros go between the point and
    // the digits.
    out.append(size_t(-exp10 - 1), '0');
    out += mant;
  } else {
    // The digits end inside the integer part, so the trailing zeros removed earlier are put back:
    // 1200 has the digits 12 and the exponent 3, and two zeros are added.
    if (mant.size() <= size_t(exp10) + 1) {
      out += mant;
      out.append(size_t(exp10) + 1 - mant.size(), '0');
    } else {
      out.append(mant, 0, size_t(exp10) + 1);
      out += '.';
      out.append(mant, size_t(exp10) + 1, std::string::npos);
    }
  }
  return out;
}

std::string ToStr(const Variant& v) {
  switch (v.type) {
    case VType::Empty: return std::string();
    case VType::Null: Raise(94);
    case VType::Boolean: return v.u.b ? "True" : "False";
    case VType::Byte: return std::to_string(v.u.by);
    case VType::Integer: return std::to_string(v.u.i);
    case VType::Long: return std::to_string(v.u.l);
    case VType::Single: return FormatDouble(v.u.f, 7);
    case VType::Double: return FormatDouble(v.u.d, 15);
    case VType::Currency: {
      // The magnitude is taken in unsigned arithmetic because negating the lowest 64-bit value
      // would overflow as a signed number.
      uint64_t mag = v.u.cy < 0 ? uint64_t(0) - uint64_t(v.u.cy) : uint64_t(v.u.cy);
      std::string out = v.u.cy < 0 ? "-" : "";
      out += std::to_string(mag / 10000);
      unsigned frac = unsigned(mag % 10000);
      if (frac) {
        char buf[8];
        // Four padded digits keep the leading zeros of the fraction: 10005 is 1 and 5, printed as
        // 0005, giving 1.0005. For 15000 the 5000 is then trimmed to 5, giving 1.5.
        std::snprintf(buf, sizeof buf, "%04u", frac);
        std::string f = buf;
        while (!f.empty() && f.back() == '0') f.pop_back();
        out += '.';
        out += f;
      }
      return out;
    }
    case VType::Date: return FormatDateUS(v.u.d, 0);
    case VType::String: return v.s;
    default: Raise(13);
  }
}

// Lets OpConcat treat one Null operand as an empty string, where ToStr would raise 94.
std::string ToStrOrEmpty(const Variant& v) {
  if (v.type == VType::Null) return std::string();
  return ToStr(v);
}

// ---- dates ----

namespace {

// The day of a date serial within the range and the second of that day, in
// whole seconds, rounded; a negative serial counts days back with the time
// still running forward.
void DayAndSecond(double date, int64_t& day, int64_t& secs) {
  double days = std::trunc(date);
  // The fraction is taken without its sign, so -1.25 is day -1 at 06:00 and not 18:00 of the day
  // before. MakeDate builds serials the same way.
  double frac = std::fabs(date - days);
  secs = int64_t(std::llround(frac * 86400.0));
  day = int64_t(days);
  // Rounding can reach a full day: 1.999999 gives 86400 seconds, which becomes day 2 at second 0.
  // This keeps secs within 0 to 86399.
  if (secs >= 86400) {
    secs -= 86400;
    day += date < 0 ? -1 : 1;
  }
}

}  // namespace

DateParts SplitDate(double date) {
  // The check runs before the remembered date is consulted and refuses NaN, so the NaN pattern in
  // lastBits cannot match a real argument. The extra day on each side leaves room for serials just
  // past the limits.
  if (!(date >= kMinDate - 1 && date <= kMaxDate + 1)) Raise(6);
  // Year, Month and Day of one date split it one after another: the last
  // date split (per thread) is remembered.
  thread_local uint64_t lastBits = ~uint64_t(0);  // a NaN: no date
  thread_local DateParts last{};
  uint64_t bits;
  // Comparing bit patterns makes the match exact; a miss costs just a recomputation.
  std::memcpy(&bits, &date, sizeof bits);
  if (bits == lastBits) return last;
  int64_t day, secs;
  DayAndSecond(date, day, secs);
  DateParts p{};
  // The civil date functions count days from 1970-01-01, so the serial is shifted to that epoch
  // first.
  const civil::Date civilDate = civil::CivilFromDays(day - kDays1899To1970);
  p.year = int(civilDate.year);
  p.month = civilDate.month;
  p.day = civilDate.day;
  p.hour = int(secs / 3600);
  p.minute = int(secs / 60 % 60);
  p.second = int(secs % 60);
  // 1970-01-01 is serial 25569, which gives 4 and so weekday 5, counting Sunday as 1. Dates before
  // 1970 can leave a negative remainder, which is corrected next.
  int64_t w = (day - kDays1899To1970 + 4) % 7;  // 1970-01-01 was a Thursday
  if (w < 0) w += 7;
  p.weekday = int(w) + 1;
  lastBits = bits;
  last = p;
  return p;
}

// Places a serial on one linear scale of whole seconds, so two moments can be subtracted without
// the sign rule of negative serials getting in the way.
int64_t SerialSeconds(double date) {
  if (!(date >= kMinDate - 1 && date <= kMaxDate + 1)) Raise(6);
  int64_t day, secs;
  DayAndSecond(date, day, secs);
  return day * 86400 + secs;
}

double DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  // Months run over into years; days over into months.
  int64_t m0 = month - 1;
  // Division truncates toward zero, so negative months need their own formula: month 14 of 2023
  // becomes February 2024, and month 0 has m0 = -1, giving December of the year before.
  year += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
  m0 = ((m0 % 12) + 12) % 12;
  // The day is added as an offset from the first of the month, so day 0 is the last day of the
  // previous month and day 32 runs on into the next.
  return double(civil::DaysFromCivil(year, int(m0 + 1), 1) + kDays1899To1970 + (day - 1));
}

double MakeTime(int64_t hour, int64_t minute, int64_t second) {
  // The parts are not limited, so 90 minutes or a negative hour work as plain amounts of time; 6
  // hours gives 0.25.
  return double(hour * 3600 + minute * 60 + second) / 86400.0;
}

double MakeDate(int year, int month, int day, int hour, int minute, int second) {
  double d = DaysFromCivil(year, month, day);
  double t = MakeTime(hour, minute, second);
  // Before the epoch the time is subtracted, because the fraction of a serial is read without its
  // sign: day -1 at 06:00 is -1.25.
  double r = d >= 0 ? d + t : d - t;
  if (!(r >= kMinDate && r <= kMaxDate)) Raise(5);
  return r;
}

namespace {

// One piece of date text. value and digits belong to Num, text to Word, in lower case, and sep to
// Sep. digits holds the length as written, so that 05 and 2005 can be told apart as a short and a
// full year.
struct DateToken {
  enum Kind { Num, Word, Sep } kind;
  std::string text;
  int value = 0;
  int digits = 0;
  char sep = 0;
};

// Accepts any prefix of at least three letters, such as "sept", and gives 0 for no match. The
// first three letters differ between all twelve months, so a prefix cannot fit two of them.
int MonthFromWord(std::string_view w) {
  if (w.size() < 3) return 0;
  for (int i = 0; i < 12; ++i) {
    std::string_view full = kMonthNames[i];
    if (w.size() <= full.size() && EqualsNoCase(w, full.substr(0, w.size()))) return i + 1;
  }
  return 0;
}

// Two-digit years split at 30: 29 becomes 2029 and 30 becomes 1930. The length written decides,
// not the value, so "029" stays 29 and later fails ValidDay.
int ExpandYear(int y, int digits) {
  if (digits <= 2) return y < 30 ? 2000 + y : 1900 + y;
  return y;
}

bool ValidDay(int y, int m, int d) {
  if (m < 1 || m > 12 || d < 1 || y < 100 || y > 9999) return false;
  static const int dim[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > dim[m - 1]) return false;
  // The table allows 29 days in February for any year, so the leap year rule is needed just for
  // that one day: 2000 passes and 1900 does not.
  if (m == 2 && d == 29) return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return true;
}

}  // namespace

// Works in three steps: cut the text into tokens, read a time from the end, and read the date from
// what comes before. Text that does not fit returns false with out unchanged. Either part may be
// missing; currentYear fills in for a year that was not written.
bool ParseDate(std::string_view text, double& out, int currentYear) {
  std::vector<DateToken> toks;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (IsBlank(c) || c == ',') {
      ++i;
      continue;
    }
    if (c >= '0' && c <= '9') {
      DateToken t{DateToken::Num, {}};
      int64_t v = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Stops long digit runs early, so neither v nor the later int conversion can overflow.
        if (v > 99999) return false;
        ++t.digits;
        ++i;
      }
      t.value = int(v);
      toks.push_back(t);
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      DateToken t{DateToken::Word, {}};
      while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z')))
        t.text += Lower(text[i++]);
      toks.push_back(t);
    } else if (c == '/' || c == '-' || c == ':' || c == '.') {
      DateToken t{DateToken::Sep, {}};
      t.sep = c;
      toks.push_back(t);
      ++i;
    } else {
      return false;
    }
    // A bound on the pieces, so long text is given up early instead of being collected in full.
    if (toks.size() > 16) return false;
  }
  if (toks.empty()) return false;

  // Split off the time: a number followed by ':' starts it, or a number with AM/PM.
  size_t timeStart = toks.size();
  for (size_t k = 0; k + 1 < toks.size(); ++k) {
    if (toks[k].kind == DateToken::Num && toks[k + 1].kind == DateToken::Sep && toks[k + 1].sep == ':') {
      timeStart = k;
      break;
    }
    if (toks[k].kind == DateToken::Num && toks[k + 1].kind == DateToken::Word &&
        (toks[k + 1].text == "am" || toks[k + 1].text == "pm" || toks[k + 1].text == "a" || toks[k + 1].text == "p")) {
      timeStart = k;
      break;
    }
  }
  // A time at the very first token means there is no date, and the result is then the bare
  // fraction of a day.
  bool haveDate = timeStart > 0, haveTime = timeStart < toks.size();
  double datePart = 0, timePart = 0;
  if (haveTime) {
    int parts[3] = {0, 0, 0};
    int n = 0;
    size_t k = timeStart;
    while (k < toks.size() && toks[k].kind == DateToken::Num && n < 3) {
      parts[n++] = toks[k].value;
      ++k;
      if (k < toks.size() && toks[k].kind == DateToken::Sep && toks[k].sep == ':') ++k;
      else break;
    }
    int ampm = 0;
    if (k < toks.size() && toks[k].kind == DateToken::Word) {
      const std::string& w = toks[k].text;
      if (w == "am" || w == "a") ampm = 1;
      else if (w == "pm" || w == "p") ampm = 2;
      else return false;
      ++k;
    }
    // Tokens left over after the time make the whole text invalid, so a date must come before its
    // time and not after it.
    if (k != toks.size() || n == 0) return false;
    int h = parts[0];
    if (ampm) {
      if (h < 1 || h > 12) return false;
      // On the 12-hour clock 12 AM is hour 0 and 12 PM stays 12; the other PM hours gain 12, so 3
      // PM is 15.
      if (ampm == 1 && h == 12) h = 0;
      if (ampm == 2 && h != 12) h += 12;
    }
    if (h > 23 || parts[1] > 59 || parts[2] > 59) return false;
    timePart = MakeTime(h, parts[1], parts[2]);
  }
  if (haveDate) {
    std::vector<DateToken> nums;
    int month = 0;
    int numCount = 0;
    std::vector<int> vals, digs;
    // Numbers are gathered in order with their lengths, and separator tokens are passed over, so
    // 12/18/2026 and 12-18-2026 read alike.
    for (size_t k = 0; k < timeStart; ++k) {
      const DateToken& t = toks[k];
      if (t.kind == DateToken::Num) {
        vals.push_back(t.value);
        digs.push_back(t.digits);
        ++numCount;
      } else if (t.kind == DateToken::Word) {
        int m = MonthFromWord(t.text);
        // Reached when the word is no month or a month was already found. It must then be a
        // weekday name of at least three letters, which is not checked against the date; a second
        // month name fails.
        if (!m || month) {
          // weekday names are allowed and ignored
          static const char* const wd[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
          bool ok = false;
          for (const char* w : wd)
            if (t.text.size() >= 3 && std::string_view(w).substr(0, t.text.size()) == t.text) ok = true;
          if (!ok) return false;
          continue;
        }
        month = m;
      }
    }
    int y = 0, m = 0, d = 0;
    if (month) {
      if (numCount == 1) {
        d = vals[0];
        y = currentYear;
      } else if (numCount == 2) {
        // "December 18 2026" or "18 December 2026"
        d = vals[0];
        y = ExpandYear(vals[1], digs[1]);
        // A first number of three or more digits must be the year, as in "2026 December 18", so
        // the two roles are swapped.
        if (digs[0] >= 3) {
          y = vals[0];
          d = vals[1];
        }
      } else {
        return false;
      }
      m = month;
    } else if (numCount == 3) {
      if (digs[0] >= 3) {  // y-m-d
        y = vals[0];
        m = vals[1];
        d = vals[2];
      } else {  // m/d/y
        m = vals[0];
        d = vals[1];
        y = ExpandYear(vals[2], digs[2]);
        // Month first is preferred, and day first is used when that alone is valid: 18/12/2026
        // becomes December 18, while 5/6/2026 stays May 6.
        if (!ValidDay(y, m, d) && ValidDay(y, d, m)) std::swap(m, d);
      }
    } else if (numCount == 2) {
      m = vals[0];
      d = vals[1];
      y = currentYear;
      // Reads as month and day first. If that fails, a long second number is a year, so 12/2026
      // means December 1, 2026; otherwise day first is tried, so 18/12 is December 18.
      if (!ValidDay(y, m, d)) {  // m/y
        if (vals[0] >= 1 && vals[0] <= 12 && digs[1] >= 3) {
          y = vals[1];
          d = 1;
        } else if (ValidDay(y, d, m)) {
          std::swap(m, d);
        }
      }
    } else {
      return false;
    }
    // Needed before DaysFromCivil, which would turn February 30 into a day in March instead of
    // refusing it.
    if (!ValidDay(y, m, d)) return false;
    datePart = DaysFromCivil(y, m, d);
  }
  out = datePart >= 0 ? datePart + timePart : datePart - timePart;
  return true;
}

std::string FormatDateUS(double date, int namedFormat) {
  // Splitting first also checks the range, so a serial too far out raises here before any text is
  // made.
  DateParts p = SplitDate(date);
  char buf[96];
  auto shortDate = [&] {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", p.month, p.day, p.year);
    return std::string(buf);
  };
  auto longTime = [&] {
    // Hours 0 and 12 both show as 12, told apart by AM and PM; hour 13 shows as 1.
    int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h12, p.minute, p.second, p.hour < 12 ? "AM" : "PM");
    return std::string(buf);
  };
  double whole = std::trunc(date);
  bool hasTime = date != whole;
  switch (namedFormat) {
    case 1: {
      static const char* const wd[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
      static const char* const mn[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
      std::snprintf(buf, sizeof buf, "%s, %s %d, %d", wd[p.weekday - 1], mn[p.month - 1], p.day, p.year);
      return buf;
    }
    case 2: return shortDate();
    case 3: return longTime();
    case 4:
      // This form uses the 24-hour clock and leaves out the seconds.
      std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
      return buf;
    default:
      if (whole == 0) return longTime();  // no date part: the time alone
      if (!hasTime) return shortDate();
      return shortDate() + " " + longTime();
  }
}

// ---- operators ----

Variant OpAdd(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.IsString() && b.IsString()) {
    if (a.s.size() + b.s.size() > kMaxStringBytes) Raise(14);
    return Variant::Str(a.s + b.s);
  }
  if (a.IsEmpty() && !b.IsEmpty()) {  // the other operand, unchanged
    CheckNotObject(b);
    return b;
  }
  // Swapping sends the call back to the case above, which returns a unchanged. Two Empty operands
  // skip both cases and add up to the Integer 0.
  if (b.IsEmpty() && !a.IsEmpty()) return OpAdd(b, a);
  if (a.type == VType::Date || b.type == VType::Date) {
    CheckNotObject(a);
    CheckNotObject(b);
    // A date plus a number of days is again a Date and must stay within the date range.
    double r = ToDouble(a) + ToDouble(b);
    if (!(r >= kMinDate && r <= kMaxDate)) Raise(6);
    return Variant::Date(r);
  }
  return Arithmetic(Arith::Add, a, b);
}

Variant OpSub(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  if (a.type == VType::Date || b.type == VType::Date) {
    CheckNotObject(a);
    CheckNotObject(b);
    double r = ToDouble(a) - ToDouble(b);
    // The difference of two dates is a count of days, not a date, so it is a Double and is not
    // held to the date range.
    if (a.type == VType::Date && b.type == VType::Date) return DoubleResult(r);
    if (!(r >= kMinDate && r <= kMaxDate)) Raise(6);
    return Variant::Date(r);
  }
  return Arithmetic(Arith::Sub, a, b);
}

Variant OpMul(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  return Arithmetic(Arith::Mul, a, b);
}

Variant OpDiv(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  CheckNotObject(a);
  CheckNotObject(b);
  double x = ToDouble(a), y = ToDouble(b);
  // 0 / 0 raises an overflow, while any other value divided by zero raises division by zero.
  if (y == 0) Raise(x == 0 ? 6 : 11);
  // Two Singles keep the Single subtype; every other pair gives a Double, so 6 / 2 is the Double
  // 3.
  if (a.type == VType::Single && b.type == VType::Single) return SingleResult(x / y);
  return DoubleResult(x / y);
}

Variant OpIntDiv(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  CheckNotObject(a);
  CheckNotObject(b);
  int64_t x = ToLongForIntOp(a), y = ToLongForIntOp(b);
  if (y == 0) Raise(11);
  return IntOpResult(x / y, a, b);
}

Variant OpMod(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  CheckNotObject(a);
  CheckNotObject(b);
  int64_t x = ToLongForIntOp(a), y = ToLongForIntOp(b);
  if (y == 0) Raise(11);
  // The remainder takes the sign of the left operand: -7 Mod 2 is -1.
  return IntOpResult(x % y, a, b);
}

Variant OpPow(const Variant& a, const Variant& b) {
  if (a.IsNull() || b.IsNull()) return Variant::Null();
  CheckNotObject(a);
  CheckNotObject(b);
  double x = ToDouble(a), y = ToDouble(b);
  // A negative base with a fractional exponent has no real result, and 0 to a negative power would
  // be infinite; both raise 5 before pow is called.
  if (x < 0 && y != std::trunc(y)) Raise(5);
  if (x == 0 && y < 0) Raise(5);
  return DoubleResult(std::pow(x, y));
}

Variant OpNeg(const Variant& a) {
  switch (a.type) {
    case VType::Null: return a;
    case VType::Empty: return Variant::Int(0);
    case VType::Boolean: return Variant::Int(a.u.b ? 1 : 0);
    // Negating leaves the range of a Byte, so the result is an Integer, which holds -255.
    case VType::Byte: return Variant::Int(int16_t(-int(a.u.by)));
    // Widening covers the lowest value: -(-32768) is 32768, a Long, and the same step takes the
    // lowest Long to a Double.
    case VType::Integer: return IntegerResult(-int64_t(a.u.i), 1);
    case VType::Long: return IntegerResult(-int64_t(a.u.l), 2);
    case VType::Single: return Variant::Single(-a.u.f);
    case VType::Double: return Variant::Double(-a.u.d);
    case VType::Currency:
      // The lowest Currency value has no positive counterpart in 64 bits and no wider Currency
      // exists, so this raises.
      if (a.u.cy == INT64_MIN) Raise(6);
      return Variant::Currency(-a.u.cy);
    case VType::Date: return Variant::Date(-a.u.d);
    case VType::String: return DoubleResult(-ToDouble(a));
    default: Raise(13);
  }
}

Variant OpConcat(const Variant& a, const Variant& b) {
  // Null results only when both sides are Null; a single Null counts as an empty string.
  if (a.IsNull() && b.IsNull()) return Variant::Null();
  if (a.type == VType::Object || a.type == VType::Array || b.type == VType::Object || b.type == VType::Array) Raise(13);
  if (a.IsString() && b.IsString()) {
    // The size is checked before the memory is reserved, so an oversized result raises 14 without
    // allocating it.
    if (a.s.size() + b.s.size() > kMaxStringBytes) Raise(14);
    std::string r;
    r.reserve(a.s.size() + b.s.size());
    r += a.s;
    r += b.s;
    return Variant::Str(std::move(r));
  }
  std::string r = ToStrOrEmpty(a);
  std::string rb = ToStrOrEmpty(b);
  if (r.size() + rb.size() > kMaxStringBytes) Raise(14);
  r += rb;
  return Variant::Str(std::move(r));
}

Variant OpNot(const Variant& a) {
  switch (a.type) {
    case VType::Null: return a;
    case VType::Boolean: return Variant::Bool(!a.u.b);
    // The bits are flipped within the operand's own width, so Not on Byte 1 is 254, while on
    // Integer 1 it is -2.
    case VType::Byte: return Variant::Byte(uint8_t(~a.u.by));
    case VType::Empty: return Variant::Int(-1);
    case VType::Integer: return Variant::Int(int16_t(~a.u.i));
    case VType::Object:
    case VType::Array:
    case VType::Missing: Raise(13);
    // The remaining subtypes, strings and fractional numbers among them, are taken as 32-bit
    // integers, so Not "True" is the Long 0.
    default: return Variant::Long(int32_t(~LogicValue(a)));
  }
}

// Works bit by bit on integers and picks the result width from the operands; two Booleans give a
// Boolean. Objects and arrays are refused before Null is looked at.
Variant OpLogic(LogicOp op, const Variant& a, const Variant& b) {
  if (a.type == VType::Object || a.type == VType::Array || b.type == VType::Object || b.type == VType::Array) Raise(13);
  if (a.IsNull() || b.IsNull()) {
    // Null where the result depends on it; a decided result otherwise.
    const Variant& other = a.IsNull() ? b : a;
    // Two Nulls decide nothing for any operator, so below this point exactly one side has a value.
    if (other.IsNull()) return Variant::Null();
    int64_t o = LogicValue(other);
    bool isBool = other.type == VType::Boolean;
    auto mk = [&](int64_t x) {
      if (isBool) return Variant::Bool(x != 0);
      return IntOpResult(x, other, other);
    };
    switch (op) {
      case LogicOp::And:
        // 0 And anything is 0, whatever the Null stands for. Any other value leaves bits that
        // depend on it, so 6 And Null is Null.
        if (o == 0) return mk(0);
        return Variant::Null();
      case LogicOp::Or:
        // With every bit already set, Or cannot change the value; 6 Or Null is Null.
        if (o == -1) return mk(-1);
        return Variant::Null();
      case LogicOp::Imp:
        if (a.IsNull() && o == -1) return mk(-1);  // Null Imp True
        if (b.IsNull() && o == 0) return mk(-1);   // False Imp Null
        return Variant::Null();
      default: return Variant::Null();
    }
  }
  int64_t x = LogicValue(a), y = LogicValue(b);
  int64_t z = 0;
  switch (op) {
    case LogicOp::And: z = x & y; break;
    case LogicOp::Or: z = x | y; break;
    case LogicOp::Xor: z = x ^ y; break;
    case LogicOp::Eqv: z = ~(x ^ y); break;
    case LogicOp::Imp: z = (~x) | y; break;
  }
  int ra = LogicRank(a), rb = LogicRank(b);
  if (ra == -1 && rb == -1) return Variant::Bool(z != 0);
  // A Boolean adds no width of its own beside an integer: True And the Integer 6 is the Integer 6.
  int r = std::max(std::max(ra, 0), std::max(rb, 0));
  if (r == 0) return Variant::Byte(uint8_t(z));
  if (r == 1) return Variant::Int(int16_t(z));
  return Variant::Long(int32_t(z));
}

// Returns -1, 0 or 1. Bytes are compared as unsigned, so those above 127 sort after ASCII. Text
// comparison folds only ASCII letters, and a string sorts after any shorter string that it starts
// with.
int CompareStrings(std::string_view a, std::string_view b, bool textCompare) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
    if (textCompare) {
      x = (unsigned char)Lower(char(x));
      y = (unsigned char)Lower(char(y));
    }
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Returns -1, 0 or 1, or 2 when either side is Null, so callers must test for 2 before reading the
// sign. A string against a non-string depends on which side is a literal in the source, as passed
// in aLiteral and bLiteral.
int Compare(const Variant& a, const Variant& b, bool aLiteral, bool bLiteral, bool textCompare) {
  if (a.IsNull() || b.IsNull()) return 2;
  if (a.type == VType::Object || a.type == VType::Array || a.type == VType::Missing || b.type == VType::Object ||
      b.type == VType::Array || b.type == VType::Missing)
    Raise(13);
  auto num = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (a.IsString() && b.IsString()) return CompareStrings(a.s, b.s, textCompare);
  if (a.IsString() || b.IsString()) {
    const Variant& str = a.IsString() ? a : b;
    const Variant& other = a.IsString() ? b : a;
    bool strLit = a.IsString() ? aLiteral : bLiteral;
    bool otherLit = a.IsString() ? bLiteral : aLiteral;
    int sign = a.IsString() ? 1 : -1;  // result as (str ? other), flipped when str is b
    if (other.IsEmpty()) return sign * CompareStrings(str.s, "", textCompare);
    if (otherLit) {
      double d;
      bool ok = false;
      try {
        ok = ParseNumber(str.s, d);
      } catch (const ScriptFault&) {
        ok = false;
      }
      // With a numeric literal the string is read as a number, so "010" equals 10. This is tested
      // before strLit and so wins when both sides are literals.
      if (ok) return sign * num(d, ToDouble(other));
      return sign * 1;  // a string is greater than a number
    }
    // With a string literal the other side is turned into text instead, so a variable holding 10
    // equals "10" but not "010".
    if (strLit) return sign * CompareStrings(str.s, ToStr(other), textCompare);
    // With no literal the types alone decide: the string is greater, even when its text reads as
    // the same number.
    return sign * 1;
  }
  // True is -1 and False is 0, so True sorts below False.
  if (a.type == VType::Boolean && b.type == VType::Boolean) return num(a.u.b ? -1 : 0, b.u.b ? -1 : 0);
  return num(ToDouble(a), ToDouble(b));
}

}  // namespace mx::vbs
