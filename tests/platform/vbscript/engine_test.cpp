// The interpreter as a script host drives it: texts run one after another in
// one engine, functions are called by name, globals go in and out as data,
// errors come back with their line, and runaway scripts are stopped.
#include "test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

namespace {

using mx::vbs::Engine;
using mx::vbs::ScriptError;
using mx::vbs::Variant;
using vbs_test::Describe;
using vbs_test::TestHooks;

std::string CallText(Engine& e, const std::string& name, std::vector<Variant> args = {}) {
  Variant r;
  ScriptError err;
  switch (e.Call(name, args, &r, &err)) {
    case Engine::CallStatus::NotFound: return "not found";
    case Engine::CallStatus::Error: return "error " + std::to_string(err.number);
    case Engine::CallStatus::Ok: return Describe(r);
  }
  return "?";
}

TEST(VbsEngine, TextsRunInOneEngineAndLaterProceduresReplaceEarlierOnes) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("V_PAGE = \"3\"\r\nV_TITLE = \"Label\"\r\n"));
  ASSERT_TRUE(e.AddCode("Function Helper(v)\r\n  Helper = \"old\" & v\r\nEnd Function\r\n"
                        "Function OnGetData()\r\n  OnGetData = Helper(V_PAGE) & V_TITLE\r\nEnd Function\r\n"));
  EXPECT_EQ(CallText(e, "OnGetData"), "String old3Label");
  ASSERT_TRUE(e.AddCode("Function helper(v)\r\n  helper = \"new\" & v\r\nEnd Function\r\n"));
  EXPECT_EQ(CallText(e, "ONGETDATA"), "String new3Label");  // names ignore case
  EXPECT_TRUE(e.HasProcedure("onGetData"));
  EXPECT_EQ(CallText(e, "OnBeginLabel"), "not found");
  EXPECT_FALSE(e.HasProcedure("OnBeginLabel"));
}

// Calls and names in a text already run still follow what later texts and
// the host define: a built-in replaced by a procedure, a global made later.
TEST(VbsEngine, NamesResolveAgainAfterLaterTexts) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function OnGetData()\r\n  OnGetData = Trim(\" x \") & Helper() & \"|\" & V_LATE\r\n"
                        "End Function\r\nFunction Helper()\r\n  Helper = \"1\"\r\nEnd Function\r\n"));
  EXPECT_EQ(CallText(e, "OnGetData"), "String x1|");
  ASSERT_TRUE(e.AddCode("Function Trim(v)\r\n  Trim = \"[\" & v & \"]\"\r\nEnd Function\r\n"
                        "Function Helper()\r\n  Helper = \"2\"\r\nEnd Function\r\n"));
  EXPECT_EQ(CallText(e, "OnGetData"), "String [ x ]2|");
  e.SetGlobal("V_LATE", Variant::Str("7"));
  EXPECT_EQ(CallText(e, "OnGetData"), "String [ x ]2|7");
}

// Faults deep inside an expression report the place of the operator or call
// that failed.
TEST(VbsEngine, FaultsInsideExpressionsReportTheirColumn) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function Digits(v)\n  Digits = 1 + CInt(Mid(v, 2, 1)) * 2\nEnd Function\n"
                        "Function Rest(n, d)\n  Dim r\n  r = n Mod d\n  Rest = r\nEnd Function\n"
                        "Function Piece(v, n)\n  Piece = \"<\" & Left(v, n) & \">\"\nEnd Function\n"));
  Variant r;
  ScriptError err;
  ASSERT_EQ(e.Call("Digits", {Variant::Str("172")}, &r, &err), Engine::CallStatus::Ok);
  EXPECT_EQ(Describe(r), "Integer 15");
  ASSERT_EQ(e.Call("Digits", {Variant::Str("1x3")}, &r, &err), Engine::CallStatus::Error);
  EXPECT_EQ(err.number, 13);
  EXPECT_EQ(err.line, 2);
  EXPECT_EQ(err.column, 16);  // CInt
  ASSERT_EQ(e.Call("Rest", {Variant::Int(7), Variant::Int(0)}, &r, &err), Engine::CallStatus::Error);
  EXPECT_EQ(err.number, 11);
  EXPECT_EQ(err.line, 6);
  EXPECT_EQ(err.column, 9);  // Mod
  ASSERT_EQ(e.Call("Piece", {Variant::Str("abc"), Variant::Int(-1)}, &r, &err), Engine::CallStatus::Error);
  EXPECT_EQ(err.number, 5);
  EXPECT_EQ(err.line, 10);
  EXPECT_EQ(err.column, 17);  // Left
}

// A whole-number conversion of a part of a text inside arithmetic: the part's
// value, the conversion's rules for any text that is not plain digits, and
// the place of each fault (the inner call's, or the conversion's).
TEST(VbsEngine, ConversionsOfTextPartsInArithmetic) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function P(v, i, n)\n  Dim s\n  s = s + CInt(Mid(v, i, n)) * 2\n  P = s\nEnd Function\n"
                        "Function Q(v, n)\n  Dim s\n  s = CLng(Left(v, n)) - CLng(Right(v, 1)) + 2147483600\n"
                        "  Q = s\nEnd Function\n"));
  struct Case {
    const char* fn;
    std::vector<Variant> args;
    std::string want;  // the result, or "error <n> col <c>"
  };
  const Case cases[] = {
      {"P", {Variant::Str("172"), Variant::Int(2), Variant::Int(1)}, "Integer 14"},
      {"P", {Variant::Str("x 9y"), Variant::Int(2), Variant::Int(2)}, "Integer 18"},  // blanks around a number
      {"P", {Variant::Str("a1.5"), Variant::Int(2), Variant::Int(3)}, "Integer 4"},   // 1.5 rounds to 2
      {"P", {Variant::Str("a2.5"), Variant::Int(2), Variant::Int(3)}, "Integer 4"},   // 2.5 rounds to 2
      {"P", {Variant::Long(4711), Variant::Int(3), Variant::Int(2)}, "Integer 22"},   // a number's text
      {"P", {Variant::Str("99999"), Variant::Int(1), Variant::Int(5)}, "error 6 col 11"},
      {"P", {Variant::Str("1x3"), Variant::Int(2), Variant::Int(1)}, "error 13 col 11"},
      {"P", {Variant::Str("123"), Variant::Int(5), Variant::Int(1)}, "error 13 col 11"},  // "" is no number
      {"P", {Variant::Null(), Variant::Int(1), Variant::Int(1)}, "error 94 col 11"},
      {"P", {Variant::Str("123"), Variant::Int(0), Variant::Int(1)}, "error 5 col 16"},   // Mid
      {"P", {Variant::Str("123"), Variant::Null(), Variant::Int(1)}, "error 94 col 16"},  // Mid
      {"P", {Variant::Str("123"), Variant::Int(1), Variant::Int(-1)}, "error 5 col 16"},  // Mid
      {"Q", {Variant::Str("0042"), Variant::Int(3)}, "Long 2147483602"},
      {"Q", {Variant::Str("0000000099"), Variant::Int(10)}, "Double 2147483690"},
      {"Q", {Variant::Str("9999999999"), Variant::Int(10)}, "error 6 col 7"},
      {"Q", {Variant::Str("123"), Variant::Int(-2)}, "error 5 col 12"},  // Left
  };
  for (const Case& c : cases) {
    Variant r;
    ScriptError err;
    std::string got;
    if (e.Call(c.fn, c.args, &r, &err) == Engine::CallStatus::Ok) got = Describe(r);
    else got = "error " + std::to_string(err.number) + " col " + std::to_string(err.column);
    EXPECT_EQ(got, c.want) << c.fn << " " << (c.args[0].IsString() ? c.args[0].s : Describe(c.args[0]));
  }
  // Procedures of a later text named like the built-ins take their place.
  const std::vector<Variant> args = {Variant::Str("123"), Variant::Int(1), Variant::Int(1)};
  Variant r;
  ScriptError err;
  ASSERT_EQ(e.Call("P", args, &r, &err), Engine::CallStatus::Ok);
  EXPECT_EQ(Describe(r), "Integer 2");
  ASSERT_TRUE(e.AddCode("Function Mid(v, i, n)\n  Mid = \"7\"\nEnd Function\n"));
  ASSERT_EQ(e.Call("P", args, &r, &err), Engine::CallStatus::Ok);
  EXPECT_EQ(Describe(r), "Integer 14");
  ASSERT_TRUE(e.AddCode("Function CInt(v)\n  CInt = 1000 + v\nEnd Function\n"));
  ASSERT_EQ(e.Call("P", args, &r, &err), Engine::CallStatus::Ok);
  EXPECT_EQ(Describe(r), "Double 2014");  // 1000 + "7" adds as numbers, giving a Double
}

// Whole-number arithmetic assigned to a local inside loops: the subtypes the
// operators give when a value changes type or leaves the Integer or Long
// range on the way, the faults and their places, On Error Resume Next, and
// the same budget whatever the values are.
TEST(VbsEngine, WholeNumberArithmeticKeepsItsRulesInLoops) {
  struct Case {
    const char* body;  // the statements of F
    const char* want;
  };
  const Case cases[] = {
      {" For i = 1 To 4\n  s = s + i * 2\n  If i = 2 Then s = s & \"\"\n Next\n F = s", "Double 20"},
      {" x = 1073741824\n x = x * 2 - 1\n F = x", "Double 2147483647"},
      {" x = 200\n x = x * x - 40000\n F = x", "Long 0"},
      {" x = 16384\n For i = 1 To 2\n  x = x * 2 + 0\n Next\n F = x", "Long 65536"},
      {" x = y * 5 - 1\n F = x", "Integer -1"},
      {" x = y + y\n F = x", "Integer 0"},
      {" x = 5\n x = (x - 2) * (x Mod 3)\n F = x", "Integer 6"},
      {" x = 3\n y = 100 - x * 2 - 7 Mod (x + 1)\n F = y", "Integer 91"},
      {" v = \"9081726354\"\n x = CInt(Left(v, 2)) + CLng(Right(v, 3)) * 10 - CLng(Mid(v, 8))\n F = x",
       "Long 3276"},
      {" v = String(70, \"1\") & \"5\"\n x = CInt(Mid(v, 71, 1)) * 2\n F = x", "Integer 10"},
      {" v = \"12\"\n For i = 1 To 3\n  x = x + CInt(Mid(v, i, 1))\n Next\n F = x", "error 13"},
      {" On Error Resume Next\n For i = 1 To 4\n  d = 3 - i\n  s = s + 100 Mod d + 1\n Next\n"
       " F = s & \" \" & Err.Number",
       "String 3 11"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vbs_test::RunF(std::string("Function F()\n") + c.body + "\nEnd Function\n"), c.want) << c.body;

  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function R(d)\n  Dim s\n  s = 7 + 100 Mod d * 2\n  R = s\nEnd Function\n"));
  struct Fault {
    Variant d;
    std::string want;  // the result, or "error <n> col <c>"
  };
  const Fault faults[] = {
      {Variant::Int(3), "Integer 11"},
      {Variant::Int(20000), "Long 107"},
      {Variant::Int(0), "error 11 col 15"},  // Mod
      {Variant::Str("x"), "error 13 col 21"},  // *
  };
  for (const Fault& c : faults) {
    Variant r;
    ScriptError err;
    std::string got;
    if (e.Call("R", {c.d}, &r, &err) == Engine::CallStatus::Ok) got = Describe(r);
    else got = "error " + std::to_string(err.number) + " col " + std::to_string(err.column);
    EXPECT_EQ(got, c.want) << Describe(c.d);
  }

  // The smallest budget that lets the loop finish is the same for whole
  // numbers and for Doubles.
  auto leastBudget = [](const char* start) {
    const std::string text = std::string("Function F()\n s = ") + start +
                             "\n For i = 1 To 10\n  s = s + i * 2\n  w = 4 - w\n Next\n F = s\nEnd Function\n";
    for (uint64_t budget = 1; budget < 200; ++budget) {
      TestHooks h;
      Engine eng(&h);
      mx::vbs::EngineLimits limits;
      limits.stepBudget = budget;
      eng.SetLimits(limits);
      if (eng.AddCode(text) && eng.Call("F", {}) == Engine::CallStatus::Ok) return budget;
    }
    return uint64_t(0);
  };
  EXPECT_NE(leastBudget("0"), 0u);
  EXPECT_EQ(leastBudget("0"), leastBudget("0.5"));
}

// Loops of whole-number assignments give what the operators give one
// statement at a time, on every call (the first call of a procedure finds
// its built-ins, the later ones reuse them), including where a value stops
// being a whole number, a conversion fails or two parameters are one
// variable.
TEST(VbsEngine, WholeNumberLoopsKeepTheRulesOfEachStatement) {
  struct Case {
    const char* body;  // the statements of F
    const char* want;
  };
  const Case cases[] = {
      {" For i = 1 To 300\n  s = s + 200\n Next\n F = TypeName(s) & \" \" & s", "String Long 60000"},
      {" x = 2147483000\n For i = 1 To 3\n  x = x + 1000\n Next\n F = x", "Double 2147486000"},
      {" For i = 5 To 1\n  s = s + 1\n Next\n F = IsEmpty(s) & \" \" & i", "String True 5"},
      {" For i = 1 To 10 Step 3\n  n = n + i\n Next\n F = n & \" \" & i", "String 22 13"},
      {" For i = 32766 To 32767\n  n = n + 1\n Next\n F = TypeName(i) & \" \" & i", "String Long 32768"},
      {" For i = 2147483646 To 2147483647\n  n = n + 1\n Next\n F = TypeName(i) & \" \" & n",
       "String Double 2"},
      {" For i = 1 To 3\n  i = i + 1\n  n = n + 1\n Next\n F = n & \" \" & i", "String 2 5"},
      {" For i = CLng(1) To 3\n  n = n + i\n Next\n F = TypeName(n) & TypeName(i)", "String LongLong"},
      {" w = 3\n For i = 1 To 4\n  w = 4 - w\n  t = t + w\n Next\n F = t", "Integer 8"},
      // The check digit of a GTIN-12: weights 3 and 1 from the right.
      {" v = \"62910415002\"\n w = 3\n For i = Len(v) To 1 Step -1\n  sum = sum + CInt(Mid(v, i, 1)) * w\n"
       "  w = 4 - w\n Next\n F = (10 - sum Mod 10) Mod 10",
       "Integer 4"},
      {" v = \"9081\"\n For i = 1 To 4\n  n = n * 10 + CLng(Left(v, i)) Mod 7 + CInt(Right(v, 1))\n Next\n F = n",
       "Long 3763"},
      {" v = \"12a4\"\n On Error Resume Next\n For i = 1 To 4\n  sum = sum + CInt(Mid(v, i, 1))\n Next\n"
       " F = sum & \" \" & Err.Number",
       "String 7 13"},
      {" v = \"12a4\"\n For i = 1 To 4\n  sum = sum + CInt(Mid(v, i, 1))\n Next\n F = sum", "error 13"},
      {" v = \"99999\"\n For i = 1 To 3\n  sum = sum + CLng(Mid(v, 1, 5)) * 30000\n Next\n F = sum",
       "Double 8999910000"},
  };
  for (const Case& c : cases) {
    TestHooks hooks;
    Engine e(&hooks);
    ASSERT_TRUE(e.AddCode(std::string("Function F()\n") + c.body + "\nEnd Function\n")) << c.body;
    for (int call = 0; call < 2; ++call) EXPECT_EQ(CallText(e, "F"), c.want) << c.body << " (call " << call << ")";
  }

  // Parameters by reference that are one variable change it one statement
  // after another.
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode(
      "Sub G(x, y)\n For i = 1 To 3\n  x = x + 1\n  y = y * 2\n Next\nEnd Sub\n"
      "Function F()\n a = 1\n G a, a\n b = 1\n c = 1\n G b, c\n F = a & \" \" & b & \" \" & c\nEnd Function\n"));
  EXPECT_EQ(CallText(e, "F"), "String 22 4 8");
}

// The variables of a procedure start Empty on every call, whatever an earlier
// call at the same depth (or a deeper one) left in them.
TEST(VbsEngine, LocalsStartEmptyOnEveryCall) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function G(n)\n  Dim a, b\n  G = TypeName(a) & TypeName(b) & TypeName(G)\n"
                        "  a = String(300, \"x\")\n  b = Array(1, 2)\n"
                        "  If n > 0 Then G = G & \"/\" & G(n - 1)\nEnd Function\n"));
  for (int i = 0; i < 3; ++i) {
    Variant r;
    ASSERT_EQ(e.Call("G", {Variant::Int(2)}, &r), Engine::CallStatus::Ok);
    EXPECT_EQ(r.s, "EmptyEmptyEmpty/EmptyEmptyEmpty/EmptyEmptyEmpty");
  }
}

TEST(VbsEngine, GlobalsAreDataNotSource) {
  TestHooks hooks;
  Engine e(&hooks);
  const std::string tricky = "He said \"hi\"\r\nnext line\n' not a comment";
  e.SetGlobal("Title", Variant::Str(tricky));
  ASSERT_TRUE(e.AddCode("Function OnGetData()\r\n  OnGetData = Title & \"|\" & Len(Title)\r\nEnd Function\r\n"));
  EXPECT_EQ(CallText(e, "OnGetData"), "String " + tricky + "|" + std::to_string(tricky.size()));
}

// A counter kept in a global (set by the host, or made by the script) goes
// from Integer to Long to Double as the operators make it, and a constant,
// a procedure or an undeclared name keeps its own rules.
TEST(VbsEngine, CountersInGlobalsKeepTheirRules) {
  struct Case {
    Variant start;  // Empty: the host sets nothing
    const char* text;
    std::string want;  // F's result on its second call
  };
  const Case cases[] = {
      {Variant::Int(32766), "Function F()\n G = G + 1\n F = TypeName(G) & \" \" & G\nEnd Function\n",
       "String Long 32768"},
      {Variant::Long(2147483646), "Function F()\n G = G + 1\n F = TypeName(G) & \" \" & G\nEnd Function\n",
       "String Double 2147483648"},
      {Variant::Int(5), "Function F()\n G = G - 2\n F = TypeName(G) & \" \" & G\nEnd Function\n", "String Integer 1"},
      {Variant::Str("5"), "Function F()\n G = G + 1\n F = TypeName(G) & \" \" & G\nEnd Function\n",
       "String Double 7"},
      {Variant(), "Dim G\nFunction F()\n G = G + 1\n F = TypeName(G) & \" \" & G\nEnd Function\n",
       "String Integer 2"},
      // Not a global: a local of F, Empty on every call.
      {Variant(), "Function F()\n G = G + 1\n F = TypeName(G) & \" \" & G\nEnd Function\n", "String Integer 1"},
      {Variant(), "Const G = 5\nFunction F()\n G = G + 1\n F = G\nEnd Function\n", "error 501"},
      {Variant(), "Option Explicit\nFunction F()\n G = G + 1\n F = G\nEnd Function\n", "error 500"},
      {Variant(), "Function G()\n G = 1\nEnd Function\nFunction F()\n G = G + 1\n F = 0\nEnd Function\n", "error 501"},
  };
  for (const Case& c : cases) {
    TestHooks hooks;
    Engine e(&hooks);
    if (c.start.type != mx::vbs::VType::Empty) e.SetGlobal("G", c.start);
    ASSERT_TRUE(e.AddCode(c.text)) << c.text;
    CallText(e, "F");
    EXPECT_EQ(CallText(e, "F"), c.want) << c.text;
  }
}

TEST(VbsEngine, EventWithIntegerArgumentSetsTotalLabels) {
  TestHooks hooks;
  Engine e(&hooks);
  e.SetGlobal("V_TOTALLABELS", Variant::Str("1"));
  ASSERT_TRUE(e.AddCode("Function OnBeginPrint(State)\r\n"
                        "  'State = 2 : Label Print\r\n"
                        "  If State = 2 Then V_TOTALLABELS = State * 5\r\n"
                        "End Function\r\n"
                        "Function OnEndPrint()\r\nEnd Function\r\n"));
  EXPECT_EQ(CallText(e, "OnBeginPrint", {Variant::Long(0)}), "Empty");
  EXPECT_EQ(Describe(*e.GetGlobal("v_totallabels")), "String 1");
  EXPECT_EQ(CallText(e, "OnBeginPrint", {Variant::Long(2)}), "Empty");
  EXPECT_EQ(Describe(*e.GetGlobal("V_TOTALLABELS")), "Long 10");
  EXPECT_EQ(mx::vbs::ResultText(*e.GetGlobal("V_TOTALLABELS")), "10");
  EXPECT_FALSE(e.GetGlobal("V_NEVER_SET").has_value());
  int32_t total = 0;
  EXPECT_TRUE(mx::vbs::ResultInteger(*e.GetGlobal("V_TOTALLABELS"), total));
  EXPECT_EQ(total, 10);
  EXPECT_TRUE(mx::vbs::ResultInteger(Variant::Str(" 7 "), total));
  EXPECT_EQ(total, 7);
  EXPECT_FALSE(mx::vbs::ResultInteger(Variant::Str("seven"), total));
  EXPECT_FALSE(mx::vbs::ResultInteger(Variant::Null(), total));
  EXPECT_EQ(mx::vbs::ResultText(Variant::Date(-1e9)), "");  // no throw on a broken value
  EXPECT_EQ(CallText(e, "OnBeginPrint"), "error 450");  // wrong number of arguments
  EXPECT_EQ(CallText(e, "OnEndPrint"), "Empty");
}

TEST(VbsEngine, AWholeTextIsParsedBeforeAnyOfItRuns) {
  TestHooks hooks;
  Engine e(&hooks);
  std::vector<ScriptError> errors;
  EXPECT_FALSE(e.AddCode("x = 1\r\nMsgBox \"ran\"\r\ny = (2 +\r\n", &errors));
  ASSERT_EQ(errors.size(), 1u);
  const ScriptError& err = errors[0];
  EXPECT_TRUE(err.compileError);
  EXPECT_EQ(err.number, 1023);
  EXPECT_EQ(err.description, "Expected expression");
  EXPECT_EQ(err.line, 3);
  EXPECT_EQ(err.column, 9);
  EXPECT_EQ(err.sourceLine, "y = (2 +");
  EXPECT_TRUE(hooks.messages.empty());
  EXPECT_FALSE(e.GetGlobal("x").has_value());
}

TEST(VbsEngine, RuntimeErrorReportsLinePositionAndSourceLine) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function Ratio(n)\n  Dim a\n  a = 10\n  Ratio = a / n\nEnd Function\n"));
  ASSERT_TRUE(e.AddCode("Function OnGetData()\n  OnGetData = Ratio(0)\nEnd Function\n"));
  Variant r;
  ScriptError err;
  ASSERT_EQ(e.Call("OnGetData", {}, &r, &err), Engine::CallStatus::Error);
  EXPECT_FALSE(err.compileError);
  EXPECT_EQ(err.number, 11);
  EXPECT_EQ(err.description, "Division by zero");
  EXPECT_EQ(err.line, 4);     // in the first text, where the fault is
  EXPECT_EQ(err.column, 13);  // the '/'
  EXPECT_EQ(err.sourceLine, "  Ratio = a / n");

  ASSERT_TRUE(e.AddCode("Function Bad()\n  Bad = Missing(1)\nEnd Function\n"));
  ASSERT_EQ(e.Call("Bad", {}, &r, &err), Engine::CallStatus::Error);
  EXPECT_EQ(err.number, 13);
  EXPECT_EQ(err.description, "Type mismatch: 'Missing'");
  EXPECT_EQ(err.line, 2);
  EXPECT_EQ(err.column, 9);

  std::vector<ScriptError> errors;
  EXPECT_FALSE(e.AddCode("a = 1\nb = CInt(\"x\")\n", &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].number, 13);
  EXPECT_EQ(errors[0].line, 2);
  EXPECT_EQ(errors[0].column, 5);
  EXPECT_EQ(errors[0].sourceLine, "b = CInt(\"x\")");
}

TEST(VbsEngine, EndlessLoopsEndWithAnErrorLineInsideTheBudget) {
  TestHooks hooks;
  Engine e(&hooks);
  mx::vbs::EngineLimits limits;
  limits.stepBudget = 200000;
  e.SetLimits(limits);
  ASSERT_TRUE(e.AddCode("Function Spin()\n  On Error Resume Next\n  Do\n    x = x + 1\n  Loop\nEnd Function\n"
                        "Function Empty1()\n  Do : Loop\nEnd Function\n"
                        "Function Fine()\n  Fine = \"ok\"\nEnd Function\n"));
  for (const char* name : {"Spin", "Empty1"}) {
    Variant r;
    ScriptError err;
    ASSERT_EQ(e.Call(name, {}, &r, &err), Engine::CallStatus::Error) << name;
    EXPECT_EQ(err.number, mx::vbs::kErrorStepBudget) << name;
    EXPECT_GT(err.line, 1) << name;
    EXPECT_FALSE(err.sourceLine.empty()) << name;
  }
  // the budget is per call
  EXPECT_EQ(CallText(e, "Fine"), "String ok");

  std::vector<ScriptError> errors;
  EXPECT_FALSE(e.AddCode("While True\nWend\n", &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].number, 4096);
  EXPECT_EQ(errors[0].line, 1);
}

TEST(VbsEngine, SizeAndDepthLimitsEndTheScriptWithAnError) {
  TestHooks hooks;
  Engine e(&hooks);
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"Function F()\n s = \"x\"\n Do\n  s = s & s\n Loop\nEnd Function", {14, 4096}},
      {"Function F()\n F = Space(1073741824)\nEnd Function", {14}},
      {"Function F()\n F = String(2000000, \"a\")\nEnd Function", {14}},
      {"Function F()\n ReDim a(100000000)\nEnd Function", {7}},
      {"Function F()\n ReDim a(2000, 2000, 2000)\nEnd Function", {7}},
      {"Function F()\n F = Join(Split(Space(600000), \" \"), \"ab\")\nEnd Function", {7, 14, 4096}},
      {"Function F()\n F = F()\nEnd Function", {28}},
      {"Function F()\n a = Array()\n Do\n  a = Array(a)\n Loop\nEnd Function", {28}},
      {"Function F()\n Dim a(0)\n Do\n  b = a\n  a(0) = b\n Loop\nEnd Function", {28}},
      {"g = Array(0)\nFunction F()\n Do\n  b = g\n  g(0) = b\n Loop\nEnd Function", {28}},
  };
  for (auto& [script, allowed] : cases) {
    std::string out = vbs_test::RunF(script, &hooks);
    bool ok = false;
    for (int n : allowed) ok = ok || out == "error " + std::to_string(n);
    EXPECT_TRUE(ok) << script << " gave " << out;
  }

  // Deep nesting in the text is refused while parsing, without using up the stack.
  std::string parens = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  std::string chain = "x = 1";
  for (int i = 0; i < 20000; ++i) chain += " + 1";
  std::string ifs;
  for (int i = 0; i < 1000; ++i) ifs += "If 1 Then\n";
  for (int i = 0; i < 1000; ++i) ifs += "End If\n";
  std::string nots = "x = ", negs = "x = ";
  for (int i = 0; i < 5000; ++i) {
    nots += "Not ";
    negs += "- ";
  }
  nots += "1";
  negs += "1";
  for (const std::string& text : {parens, chain, ifs, nots, negs}) {
    Engine fresh(&hooks);
    std::vector<ScriptError> errors;
    EXPECT_FALSE(fresh.AddCode(text, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].compileError);
    EXPECT_EQ(errors[0].number, 28);
  }
}

// Work on long texts is counted: scanning them in a loop ends by the budget,
// and one function over many hits stays linear (also with double-byte text).
TEST(VbsEngine, WorkOnLongTextsIsCountedAndLinear) {
  TestHooks dbcs;
  dbcs.doubleByte = true;
  Engine e(&dbcs);
  mx::vbs::EngineLimits limits;
  limits.stepBudget = 200000;
  e.SetLimits(limits);
  ASSERT_TRUE(e.AddCode("Function Scan()\n s = Space(100000)\n Do\n  x = InStr(s, \"z\") + Len(s)\n Loop\nEnd Function\n"
                        "Function Copy()\n s = Space(100000)\n Do\n  t = s\n Loop\nEnd Function\n"
                        "Function Many()\n s = String(200000, \"a\")\n"
                        " Many = Len(Replace(s, \"A\", \"bb\", 1, -1, 1)) & \" \" & UBound(Split(s, \"A\", -1, 1))\n"
                        "End Function\n"));
  EXPECT_EQ(CallText(e, "Scan"), "error 4096");
  EXPECT_EQ(CallText(e, "Copy"), "error 4096");
  limits.stepBudget = 5'000'000;
  e.SetLimits(limits);
  EXPECT_EQ(CallText(e, "Many"), "String 400000 200000");
}

TEST(VbsEngine, DialogsClockAndDateFormatGoThroughTheHost) {
  struct GermanDates : TestHooks {
    bool FormatDate(double date, int namedFormat, std::string& out) override {
      if (namedFormat != 2) return false;
      mx::vbs::DateParts p = mx::vbs::SplitDate(date);
      out = std::to_string(p.day) + "." + std::to_string(p.month) + "." + std::to_string(p.year);
      return true;
    }
  } hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode("Function Ask()\n"
                        "  r = MsgBox(\"Continue?\", vbYesNo + vbQuestion, \"Print\")\n"
                        "  Ask = r & \"/\" & InputBox(\"Count\", \"Labels\", 5)\n"
                        "End Function\n"
                        "Function Stamp()\n  Stamp = FormatDateTime(Now, vbShortDate) & \" \" & Time\nEnd Function\n"));
  EXPECT_EQ(CallText(e, "Ask"), "String 6/typed");
  ASSERT_EQ(hooks.messages.size(), 2u);
  EXPECT_EQ(hooks.messages[0], "Continue?|36|Print");
  EXPECT_EQ(hooks.messages[1], "input:Count|Labels|5");
  hooks.inputCancel = true;
  EXPECT_EQ(CallText(e, "Ask"), "String 6/");
  EXPECT_EQ(CallText(e, "Stamp"), "String 18.12.2026 7:05:03 PM");
}

// A hook may call back into the engine; the inner call shares the budget of the outer run.
TEST(VbsEngine, HooksMayCallBackIntoTheEngine) {
  struct Reentrant : TestHooks {
    Engine* engine = nullptr;
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
      engine->SetGlobal("Answer", Variant::Str("from host " + prompt));
      Variant r;
      engine->Call("Inner", {}, &r);
      return int(r.type == mx::vbs::VType::Integer ? r.u.i : -1);
    }
  } hooks;
  Engine e(&hooks);
  hooks.engine = &e;
  ASSERT_TRUE(e.AddCode("Function Inner()\n Inner = 42\nEnd Function\n"
                        "Function Outer()\n n = MsgBox(\"q\")\n Outer = n & \" \" & Answer\nEnd Function\n"));
  EXPECT_EQ(CallText(e, "Outer"), "String 42 from host q");
}

// A text added from a hook may replace the procedure that is running: it runs
// on to its end as it was, and later calls get the new one.
TEST(VbsEngine, AProcedureReplacedWhileItRunsFinishesAsItWas) {
  struct Replacer : TestHooks {
    Engine* engine = nullptr;
    int MsgBox(const std::string& prompt, int buttons, const std::string& title) override {
      EXPECT_TRUE(engine->AddCode("Function Outer()\n Outer = \"new \" & Helper()\nEnd Function\n"
                                  "Function Helper()\n Helper = \"h2\"\nEnd Function\n"));
      return 1;
    }
  } hooks;
  Engine e(&hooks);
  hooks.engine = &e;
  ASSERT_TRUE(e.AddCode("Function Helper()\n Helper = \"h1\"\nEnd Function\n"
                        "Function Outer()\n Dim s\n s = \"old \" & Helper()\n MsgBox \"swap\"\n"
                        " For i = 1 To 3\n  s = s & i\n Next\n Outer = s & \" \" & Helper()\nEnd Function\n"));
  EXPECT_EQ(CallText(e, "Outer"), "String old h1123 h2");
  EXPECT_EQ(CallText(e, "Outer"), "String new h2");
}

TEST(VbsEngine, DoubleByteCharactersAreNotSplitWhenTheHostSaysSo) {
  const std::string text = "\xB0\xA1\xB0\xA2" "aB";  // two double-byte characters, then "aB"
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"Len(s)", "Long 6"},
      {"Left(s, 3)", "String \xB0\xA1"},
      {"Left(s, 4)", "String \xB0\xA1\xB0\xA2"},
      {"Right(s, 3)", "String aB"},
      {"Mid(s, 3, 2)", "String \xB0\xA2"},
      {"Mid(s, 2)", "String \xB0\xA2" "aB"},
      {"InStr(s, \"\xA1\xB0\")", "Long 0"},
      {"InStr(s, \"\xB0\xA2\")", "Long 3"},
      {"UCase(s)", "String \xB0\xA1\xB0\xA2" "AB"},
      {"UCase(\"\xB0" "a\")", "String \xB0" "a"},  // 'a' here is a trail byte
      {"StrReverse(s)", "String Ba\xB0\xA2\xB0\xA1"},
      {"Asc(s)", "Integer -20319"},
      {"Chr(-20319) = Left(s, 2)", "Boolean True"},
  };
  TestHooks dbcs;
  dbcs.doubleByte = true;
  for (auto& [expr, expected] : cases) {
    Engine e(&dbcs);
    e.SetGlobal("s", Variant::Str(text));
    ASSERT_TRUE(e.AddCode(std::string("Function F()\n F = ") + expr + "\nEnd Function\n"));
    EXPECT_EQ(CallText(e, "F"), expected) << expr;
  }
  // Without the hook the text is plain bytes.
  TestHooks single;
  Engine e(&single);
  e.SetGlobal("s", Variant::Str(text));
  ASSERT_TRUE(e.AddCode("Function F()\n F = Left(s, 3) & \"|\" & Asc(s)\nEnd Function\n"));
  EXPECT_EQ(CallText(e, "F"), "String \xB0\xA1\xB0|176");
}

// A built-in called on constants gives, on every call, what it gives at the
// time: after a text that names a procedure the same, or a change of the
// host's lead bytes, the call follows them.
TEST(VbsEngine, CallsOnConstantsFollowLaterTextsAndHooks) {
  TestHooks single;
  Engine e(&single);
  ASSERT_TRUE(e.AddCode("Function F()\n F = String(3, \"0\") & Left(\"\xB0\xA1" "a\", 1) & Len(String(70, \"x\"))\n"
                        "End Function\n"));
  for (int call = 0; call < 2; ++call) EXPECT_EQ(CallText(e, "F"), "String 000\xB0" "70");
  TestHooks dbcs;
  dbcs.doubleByte = true;
  e.SetHooks(&dbcs);
  EXPECT_EQ(CallText(e, "F"), "String 00070");  // one byte holds no part of a double-byte character
  ASSERT_TRUE(e.AddCode("Function String(n, c)\n String = \"#\"\nEnd Function\n"));
  EXPECT_EQ(CallText(e, "F"), "String #1");
}

// Numbers and dates read and print the same under a locale with a decimal comma.
TEST(VbsEngine, NumbersIgnoreTheProcessLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
    GTEST_SKIP() << "no German locale installed";
  std::string a = vbs_test::EvalExpr("CStr(1.5) & \"|\" & CDbl(\"2.25\") * 2 & \"|\" & FormatNumber(1234.5) & \"|\" & 0.5");
  std::string b = vbs_test::EvalExpr("CStr(#12/18/2026 7:05:03 PM#) & \"|\" & CSng(0.25)");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(a, "String 1.5|4.5|1,234.50|0.5");
  EXPECT_EQ(b, "String 12/18/2026 7:05:03 PM|0.25");
}

// A label script as users write them: check digits, serials and dates.
const char* const kLabelScript =
    "' check digit with weights 3 and 1 from the right\r\n"
    "Function CheckDigit(Value)\r\n"
    "  Dim i, sum, w\r\n"
    "  CheckDigit = \"\"\r\n"
    "  If Len(Value) = 0 Then Exit Function\r\n"
    "  w = 3\r\n"
    "  For i = Len(Value) To 1 Step -1\r\n"
    "    If InStr(\"0123456789\", Mid(Value, i, 1)) = 0 Then Exit Function\r\n"
    "    sum = sum + CInt(Mid(Value, i, 1)) * w\r\n"
    "    w = 4 - w\r\n"
    "  Next\r\n"
    "  CheckDigit = CStr((10 - sum Mod 10) Mod 10)\r\n"
    "End Function\r\n"
    "Function Serial(n)\r\n"
    "  Serial = \"SN\" & Right(String(6, \"0\") & CStr(n), 6)\r\n"
    "End Function\r\n"
    "Function Stamp(d)\r\n"
    "  Stamp = Year(d) & \"-\" & Right(\"0\" & Month(d), 2) & \"-\" & Right(\"0\" & Day(d), 2)\r\n"
    "End Function\r\n";

TEST(VbsEngine, ALabelScriptComputesItsTexts) {
  TestHooks hooks;
  Engine e(&hooks);
  ASSERT_TRUE(e.AddCode(kLabelScript));
  EXPECT_EQ(CallText(e, "CheckDigit", {Variant::Str("1234567")}), "String 0");
  EXPECT_EQ(CallText(e, "CheckDigit", {Variant::Str("629104150021")}), "String 3");
  EXPECT_EQ(CallText(e, "CheckDigit", {Variant::Str("12a4")}), "String ");
  EXPECT_EQ(CallText(e, "Serial", {Variant::Long(42)}), "String SN000042");
  EXPECT_EQ(CallText(e, "Stamp", {Variant::Date(mx::vbs::MakeDate(2026, 3, 7))}), "String 2026-03-07");
}

// Mangled texts must give errors, never crashes or hangs.
TEST(VbsEngine, MangledTextsNeverCrash) {
  const std::vector<std::string> seeds = {
      kLabelScript,
      "Function F()\n Dim a(3)\n For Each v In Array(1, \"x\", Null)\n  Select Case v\n   Case 1 : a(0) = v\n"
      "   Case Else : a(1) = v & a(0)\n  End Select\n Next\n F = Join(a, \",\")\nEnd Function\n",
      "Function F()\n On Error Resume Next\n Do While i < 10\n  i = i + 1 : ReDim Preserve b(i)\n"
      "  If i Mod 2 = 0 Then Err.Raise 5 Else x = #1/2/2026# + i\n Loop\n F = DateDiff(\"d\", x, Now) & Err.Number\n"
      "End Function\n",
  };
  const std::string alphabet = "()\"',:_.&+-*/\\^=<># \n\r\tabcdefxyzIfThenElseEndForNextDoLoop0123456789";
  std::mt19937 rng(20261218);
  TestHooks hooks;
  mx::vbs::EngineLimits limits;
  limits.stepBudget = 20000;
  for (int iter = 0; iter < 3000; ++iter) {
    std::string text = seeds[size_t(iter) % seeds.size()];
    int edits = 1 + int(rng() % 6);
    for (int k = 0; k < edits && !text.empty(); ++k) {
      size_t pos = rng() % text.size();
      switch (rng() % 4) {
        case 0: text.erase(pos, 1 + rng() % 8); break;
        case 1: text.insert(pos, 1, alphabet[rng() % alphabet.size()]); break;
        case 2: text[pos] = char(rng() % 256); break;
        default: {
          size_t from = rng() % text.size();
          text.insert(pos, text.substr(from, rng() % 24));
        }
      }
    }
    Engine e(&hooks);
    e.SetLimits(limits);
    std::vector<ScriptError> errors;
    bool ok = e.AddCode(text, &errors);
    if (!ok) {
      ASSERT_FALSE(errors.empty());
      continue;
    }
    for (const char* name : {"F", "CheckDigit", "Serial", "Stamp"}) {
      Variant r;
      ScriptError err;
      if (std::string(name) == "F") e.Call(name, {}, &r, &err);
      else e.Call(name, {Variant::Str("123")}, &r, &err);
    }
  }
}

}  // namespace
