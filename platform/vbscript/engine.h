// An interpreter of the VBScript language as label scripts use it.
//
// One Engine holds the state of one script session: texts added with AddCode
// run in it one after another, so globals and procedures of earlier texts stay
// visible to later ones, and a later Function or Sub replaces an earlier one of
// the same name. A text is parsed whole before any of it runs. Procedures are
// then called by name with Call; globals are set and read with SetGlobal and
// GetGlobal (data never becomes source text).
//
// The interpreter reaches nothing outside itself: there is no object creation,
// no file, process, registry or network access. MsgBox and InputBox go to the
// host, as do the clock and the double-byte test of the code page. Every
// AddCode and Call runs under a step budget, a call-depth and stack limit and
// size limits on strings and arrays; running out ends the script with an error.
//
// A script host drives it like this:
//   mx::vbs::Engine engine(&hooks);
//   engine.SetGlobal("V_PAGE", mx::vbs::Variant::Str("1"));   // data, never source
//   std::vector<mx::vbs::ScriptError> errors;
//   if (!engine.AddCode(labelScript, &errors)) { /* error lines from errors */ }
//   engine.Call("OnBeginPrint", {mx::vbs::Variant::Long(2)});   // NotFound is no error
//   mx::vbs::Variant text;
//   if (engine.Call("OnGetData", {}, &text) == mx::vbs::Engine::CallStatus::Ok)
//     use(mx::vbs::ResultText(text));
//   std::optional<mx::vbs::Variant> total = engine.GetGlobal("V_TOTALLABELS");
#pragma once

#include "platform/vbscript/variant.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::vbs {

// One error of a script, compile-time or run-time.
struct ScriptError {
  int number = 0;            // 1002 Syntax error, 13 Type mismatch, ...
  std::string description;   // the runtime's text for the number (or Err.Raise's)
  int line = 0;              // 1-based line within the text that holds the fault
  int column = 0;            // 1-based byte column of the fault within that line
  std::string sourceLine;    // that line of the text, without its line break
  bool compileError = false; // found while parsing (nothing of the text ran)
};

// What the script reaches of the outside world. Every method has a harmless default.
class ScriptHostHooks {
 public:
  virtual ~ScriptHostHooks() = default;
  // MsgBox (prompt, buttons, title): the button pressed (vbOK = 1 by default).
  virtual int MsgBox(const std::string& prompt, int buttons, const std::string& title) { return 1; }
  // InputBox (prompt, title, default): false when the user cancels (the script
  // then gets ""); otherwise the text typed.
  virtual bool InputBox(const std::string& prompt, const std::string& title, const std::string& defaultText,
                        std::string& answer) {
    answer = defaultText;
    return true;
  }
  // The local time as a date serial (days since 1899-12-30); Now, Date and
  // Time read it. The default reads the system clock.
  virtual double Now();
  // Whether a byte starts a double-byte character of the code page in use.
  // Asked once per byte value when the hooks are installed.
  virtual bool IsLeadByte(unsigned char b) { return false; }
  // A host-specific date text for FormatDateTime and CStr (namedFormat 0..4);
  // false keeps the US English default ("12/18/2026", "7:05:03 PM").
  virtual bool FormatDate(double date, int namedFormat, std::string& out) { return false; }
};

// Errors that end a script which runs away or grows too large:
//   kErrorStepBudget  the step budget of the AddCode or Call, or the engine's
//                     total budget, ran out (not caught by On Error Resume Next)
//   28 "Out of stack space"  calls nested too deep, the machine stack limit, an
//                     expression or block nested too deep in the text (when
//                     parsing), arrays nested too deep inside arrays
//   14 "Out of string space"  a text above kMaxStringBytes
//    7 "Out of memory"  an array above kMaxArrayElements
//  429 "ActiveX component can't create object"  CreateObject, GetObject
constexpr int kErrorStepBudget = 4096;

struct EngineLimits {
  uint64_t stepBudget = 5'000'000;  // statements, loop rounds and bytes/64 built, per AddCode or Call
  // The steps of all AddCode and Call runs of the engine together (a print
  // job's session); 0 for no such bound. Once spent, every run stops at its
  // first step with kErrorStepBudget.
  uint64_t totalStepBudget = 0;
  int maxCallDepth = 200;           // nested procedure calls
  size_t maxStackBytes = 2u << 20;  // machine stack an AddCode or Call may use
};

class Engine {
 public:
  explicit Engine(ScriptHostHooks* hooks = nullptr);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void SetHooks(ScriptHostHooks* hooks);  // null: the defaults
  void SetLimits(const EngineLimits& limits) { limits_ = limits; }
  const EngineLimits& Limits() const { return limits_; }

  // Parses the text whole and, when it parses, declares its procedures and
  // runs its top-level statements. Returns true when it parsed and ran without
  // an error that reached the top; otherwise the errors are appended to
  // `errors` (when given). A text that does not parse changes nothing.
  bool AddCode(std::string_view text, std::vector<ScriptError>* errors = nullptr);

  enum class CallStatus { Ok, NotFound, Error };
  // Calls a Function or Sub by name (case-insensitive) with the arguments.
  // NotFound when the script defines no such procedure (no error is made);
  // Error with `error` filled when the call ends in a run-time error.
  CallStatus Call(std::string_view name, const std::vector<Variant>& args, Variant* result = nullptr,
                  ScriptError* error = nullptr);
  bool HasProcedure(std::string_view name) const;

  // Globals, by case-insensitive name. SetGlobal declares the variable when it
  // does not exist yet. GetGlobal answers nothing for an undeclared name.
  void SetGlobal(std::string_view name, Variant value);
  std::optional<Variant> GetGlobal(std::string_view name) const;

  // Forgets every text, procedure and global. Not from inside a hook while a
  // script runs (nor may a hook destroy the engine).
  void Reset();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  EngineLimits limits_;
};

// CStr of a value the way a host wants a result text: Null and Empty give "",
// arrays and objects give "". Never throws.
std::string ResultText(const Variant& v);
// CLng of a value (a global read back, say); false when it has no integer value.
bool ResultInteger(const Variant& v, int32_t& out);

}  // namespace mx::vbs
