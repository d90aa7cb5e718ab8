// Values of the label-script language: the Variant with its subtypes and the
// conversions and operators between them. Text is bytes in the system code page.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mx::vbs {

// Subtypes; the numbers are those VarType answers.
enum class VType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,   // 16-bit
  Long = 3,      // 32-bit
  Single = 4,
  Double = 5,
  Currency = 6,  // fixed point, 4 decimals (value * 10000 in 64 bits)
  Date = 7,      // days since 1899-12-30, time as the fraction
  String = 8,
  Object = 9,    // only Nothing and the Err object exist
  Missing = 10,  // an argument left out of a call (VarType's vbError)
  Boolean = 11,
  Byte = 17,
  Array = 8192,
};

enum class ObjKind : uint8_t { Nothing = 0, Err = 1 };

struct ArrayData;

struct Variant {
  VType type = VType::Empty;
  union {
    bool b;
    uint8_t by;
    int16_t i;
    int32_t l;
    float f;
    double d;
    int64_t cy;
    ObjKind obj;
  } u{};
  std::string s;
  std::shared_ptr<ArrayData> arr;

  Variant() = default;
  // Copies and moves touch the text and the array only when there is one, so
  // a number passes through without string or reference-count work.
  Variant(const Variant& o) : type(o.type), u(o.u) {
    if (!o.s.empty()) s = o.s;
    if (o.arr) arr = o.arr;
  }
  __attribute__((always_inline)) Variant(Variant&& o) noexcept : type(o.type), u(o.u) {
    if (!o.s.empty()) s = std::move(o.s);
    if (o.arr) arr = std::move(o.arr);
  }
  Variant& operator=(const Variant& o) {
    if (this == &o) return *this;
    type = o.type;
    u = o.u;
    if (!o.s.empty()) s = o.s;
    else s.clear();
    if (o.arr || arr) arr = o.arr;
    return *this;
  }
  __attribute__((always_inline)) Variant& operator=(Variant&& o) noexcept {
    if (this == &o) return *this;
    type = o.type;
    u = o.u;
    if (!o.s.empty()) s = std::move(o.s);
    else s.clear();
    if (o.arr) arr = std::move(o.arr);
    else if (arr) arr.reset();
    return *this;
  }
  __attribute__((always_inline)) ~Variant() {}
  static Variant Null() { Variant v; v.type = VType::Null; return v; }
  static Variant Missing() { Variant v; v.type = VType::Missing; return v; }
  static Variant Bool(bool x) { Variant v; v.type = VType::Boolean; v.SetValueBits(x); return v; }
  static Variant Byte(uint8_t x) { Variant v; v.type = VType::Byte; v.SetValueBits(x); return v; }
  static Variant Int(int16_t x) { Variant v; v.type = VType::Integer; v.SetValueBits(x); return v; }
  static Variant Long(int32_t x) { Variant v; v.type = VType::Long; v.SetValueBits(x); return v; }
  static Variant Single(float x) { Variant v; v.type = VType::Single; v.SetValueBits(x); return v; }
  static Variant Double(double x) { Variant v; v.type = VType::Double; v.u.d = x; return v; }
  static Variant Date(double x) { Variant v; v.type = VType::Date; v.u.d = x; return v; }
  static Variant Currency(int64_t scaled) { Variant v; v.type = VType::Currency; v.u.cy = scaled; return v; }
  static Variant Str(std::string x) { Variant v; v.type = VType::String; v.s = std::move(x); return v; }
  static Variant Object(ObjKind k) { Variant v; v.type = VType::Object; v.SetValueBits(k); return v; }
  static Variant Nothing() { return Object(ObjKind::Nothing); }
  // The smallest integer subtype holding x (Integer, Long), else Double.
  static Variant FromInt64(int64_t x);

  // Stores a value narrower than the union in one write of the whole union
  // (the rest zero), so a later copy of the union reads it back in one go.
  template <class T>
  void SetValueBits(T x) {
    static_assert(sizeof(T) <= sizeof(u));
    unsigned char bits[sizeof(u)] = {};
    std::memcpy(bits, &x, sizeof(T));
    std::memcpy(&u, bits, sizeof(u));
  }

  // Makes this variable a number (or Boolean) in place: the text and the
  // array go, the text's buffer stays for a later text.
  template <class T>
  __attribute__((always_inline)) void SetScalar(VType t, T x) {
    type = t;
    SetValueBits(x);
    s.clear();
    if (arr) arr.reset();
  }
  __attribute__((always_inline)) void SetInt(int16_t x) { SetScalar(VType::Integer, x); }
  __attribute__((always_inline)) void SetLong(int32_t x) { SetScalar(VType::Long, x); }
  __attribute__((always_inline)) void SetBool(bool x) { SetScalar(VType::Boolean, x); }
  __attribute__((always_inline)) void SetDouble(double x) { SetScalar(VType::Double, x); }
  __attribute__((always_inline)) void SetDate(double x) { SetScalar(VType::Date, x); }
  // Makes this variable a text in place, reusing the buffer it has; `p` does
  // not point into this variable's own text.
  void SetText(const char* p, size_t n) {
    type = VType::String;
    u = decltype(u){};
    if (arr) arr.reset();
    s.clear();
    s.append(p, n);
  }

  bool IsEmpty() const { return type == VType::Empty; }
  bool IsNull() const { return type == VType::Null; }
  bool IsString() const { return type == VType::String; }
  bool IsArray() const { return type == VType::Array; }
  bool IsMissing() const { return type == VType::Missing; }
  bool IsNumeric() const;  // a number, Boolean, Date or Empty subtype (no string)
};

// An array: zero-based bounds per dimension, elements with the first index
// running fastest (so ReDim Preserve of the last dimension keeps them in place).
struct ArrayData {
  std::vector<int32_t> ubound;  // upper bound per dimension; -1 = no elements
  std::vector<Variant> data;
  bool fixedSize = false;  // made by Dim a(n): ReDim refused, Erase clears
  uint16_t nesting = 1;    // 1 + the deepest array held as an element (never lowered)
};

// Arrays inside arrays are kept shallow so that freeing them stays shallow too.
constexpr uint16_t kMaxArrayNesting = 60;
// The nesting an array gets when it holds `element`; 28 when too deep.
void NoteArrayElement(ArrayData& container, const Variant& element);

// A run-time error of the language: the standard number and its description.
struct ScriptFault {
  ScriptFault(int n, std::string d, bool f = false, std::string src = {})
      : number(n), description(std::move(d)), fatal(f), source(std::move(src)) {}
  int number;
  std::string description;
  bool fatal = false;  // not caught by On Error Resume Next (budget, stack)
  std::string source;  // Err.Source; empty: the runtime's own
};

[[noreturn]] void Raise(int number);
[[noreturn]] void Raise(int number, std::string description);
// The runtime's description of a standard error number ("" when unknown).
const char* StandardErrorText(int number);

// Limits that keep a script from exhausting memory.
constexpr size_t kMaxStringBytes = 1u << 20;   // 1 MiB per string
constexpr size_t kMaxArrayElements = 1u << 18;  // elements per array

// Conversions, as the conversion functions of the language do them.
// All throw ScriptFault (13 Type mismatch, 6 Overflow, 94 Invalid use of Null).
double ToDoubleGeneral(const Variant& v);
inline double ToDouble(const Variant& v) {
  if (v.type == VType::Long) return v.u.l;
  if (v.type == VType::Integer) return v.u.i;
  if (v.type == VType::Double) return v.u.d;
  return ToDoubleGeneral(v);
}
int32_t ToLongGeneral(const Variant& v);
inline int32_t ToLong(const Variant& v) {  // banker's rounding, 32-bit range
  if (v.type == VType::Long) return v.u.l;
  if (v.type == VType::Integer) return v.u.i;
  return ToLongGeneral(v);
}
int16_t ToInteger(const Variant& v);  // banker's rounding, 16-bit range
// The value of a text of 1 to `maxDigits` (at most 9) decimal digits and
// nothing else, which every conversion reads as that number; false for any
// other text.
inline bool PlainDigits(std::string_view t, size_t maxDigits, int32_t& out) {
  if (t.empty() || t.size() > maxDigits) return false;
  int32_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}
bool ToBool(const Variant& v);
double ToDate(const Variant& v);      // strings parsed as dates
int64_t ToCurrency(const Variant& v); // CCur: value * 10000, banker's rounding, 6 when out of range
// CStr: Empty "", Boolean "True"/"False", numbers with '.', dates in the US
// short form; Null raises 94.
std::string ToStr(const Variant& v);
// As ToStr, but Null gives "" (the & operator, message texts).
std::string ToStrOrEmpty(const Variant& v);

// Number <-> text without the process locale.
std::string FormatDouble(double d, int significantDigits = 15);
// Parses a number as the runtime accepts it in a string (blanks around, sign,
// digits with '.', thousands ',', exponent, &H / &O); false when it is none.
bool ParseNumber(std::string_view text, double& out);
bool IsNumericValue(const Variant& v);

// Dates.
constexpr double kMinDate = -657434.0;  // 100-01-01
constexpr double kMaxDate = 2958465.99999999;  // 9999-12-31 23:59:59
struct DateParts {
  int year, month, day, hour, minute, second;
  int weekday;  // 1 = Sunday
};
DateParts SplitDate(double date);
// The seconds from day 0 to a date (whole seconds, rounded, as SplitDate
// counts them); 6 when far outside the date range.
int64_t SerialSeconds(double date);
// The serial of a date; month and day may run over their ranges (DateSerial).
double DaysFromCivil(int64_t year, int64_t month, int64_t day);
double MakeTime(int64_t hour, int64_t minute, int64_t second);  // fraction of a day
// A date from its parts, checked against the date range (5 when outside).
double MakeDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Parses the date forms of the US English runtime: m/d/y, y-m-d, month names,
// h:m[:s] [AM|PM]; false when the text is no date.
bool ParseDate(std::string_view text, double& out, int currentYear = 2000);
// vbGeneralDate (0), vbLongDate (1), vbShortDate (2), vbLongTime (3), vbShortTime (4).
std::string FormatDateUS(double date, int namedFormat = 0);

// Operators. Each takes the operands as evaluated; Null propagates as the
// language says.
Variant OpAdd(const Variant& a, const Variant& b);
Variant OpSub(const Variant& a, const Variant& b);
Variant OpMul(const Variant& a, const Variant& b);
Variant OpDiv(const Variant& a, const Variant& b);
Variant OpIntDiv(const Variant& a, const Variant& b);
Variant OpMod(const Variant& a, const Variant& b);
Variant OpPow(const Variant& a, const Variant& b);
Variant OpNeg(const Variant& a);
Variant OpConcat(const Variant& a, const Variant& b);
Variant OpNot(const Variant& a);
enum class LogicOp { And, Or, Xor, Eqv, Imp };
Variant OpLogic(LogicOp op, const Variant& a, const Variant& b);
// Comparison: -1, 0, 1, or 2 for Null. A literal operand makes a string on the
// other side compare as a number (and a number as a string), as the runtime does.
int Compare(const Variant& a, const Variant& b, bool aLiteral = false, bool bLiteral = false,
            bool textCompare = false);
// Byte-wise or ASCII case-insensitive string comparison: -1, 0, 1.
int CompareStrings(std::string_view a, std::string_view b, bool textCompare);

// Round half to even, as CInt, CLng and Round do.
double RoundHalfEven(double x);

}  // namespace mx::vbs
