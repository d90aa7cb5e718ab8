// The language as its reference describes it: each case is a text and the
// value (subtype and text) it must give.
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using vbs_test::EvalExpr;
using vbs_test::RunF;

// One table row. Both members point at string literals, which live for the whole program, so rows
// can be copied into a vector without any ownership to manage.
struct Case {
  const char* text;
  // Compared character for character. A value is its subtype, a space and its text, so an empty
  // string is "String " with the trailing space kept. Null has no text and stands alone. A failure
  // is "error" or "compile" followed by its number, which keeps a script that fails while running
  // apart from one that is rejected as text.
  const char* expected;
};

// Shared by the tests whose rows are bare expressions; tests that need statements or procedures
// loop over RunF themselves. Each row holds its whole input, so rows can be added or reordered
// freely.
void RunExpressionTable(const std::vector<Case>& cases) {
  // EXPECT_EQ does not stop the loop, so one run shows all the failing rows. The text is streamed
  // because each failure reports this same source line and would otherwise not say which row
  // broke.
  for (const Case& c : cases) EXPECT_EQ(EvalExpr(c.text), c.expected) << c.text;
}

// The subtype matters as much as the number here: a result that is numerically right but has the
// wrong subtype fails, because later arithmetic, TypeName and overflow depend on it.
TEST(VbsOperators, ArithmeticAndSubtypes) {
  RunExpressionTable({
      {"1 + 2", "Integer 3"},
      {"32767 + 1", "Long 32768"},            // Integer overflows into Long
      {"-32768 - 1", "Long -32769"},
      {"2147483647 + 1", "Double 2147483648"},  // Long overflows into Double
      {"200 * 200", "Long 40000"},
      {"CByte(200) + CByte(100)", "Integer 300"},
      {"CByte(2) * CByte(3)", "Byte 6"},
      {"1.5 + 1", "Double 2.5"},
      {"CSng(1.5) + 1", "Single 2.5"},
      {"CSng(1.5) + CLng(1)", "Double 2.5"},
      {"\"1\" + 2", "Double 3"},               // a string and a number add as numbers
      {"\"1\" + \"2\"", "String 12"},          // two strings concatenate
      {"\"a\" + 1", "error 13"},
      {"Empty + 1", "Integer 1"},
      {"Empty + Empty", "Integer 0"},
      {"Empty + True", "Boolean True"},       // one Empty operand: the other unchanged
      {"Empty + \"s\"", "String s"},
      {"Null + 1", "Null"},
      {"True + True", "Integer -2"},
      {"1 / 4", "Double 0.25"},
      {"1 / 0", "error 11"},
      {"0 / 0", "error 6"},
      {"7 \\ 2", "Integer 3"},
      {"-7 \\ 2", "Integer -3"},
      {"7.5 \\ 2", "Long 4"},                  // operands are rounded first (8 \ 2)
      {"6.5 \\ 2", "Long 3"},                  // to even: 6 \ 2
      {"1 \\ 0", "error 11"},
      {"7 Mod 3", "Integer 1"},
      {"-7 Mod 3", "Integer -1"},
      {"5.5 Mod 2", "Long 0"},                 // 6 Mod 2
      {"2 ^ 10", "Double 1024"},
      {"-2 ^ 2", "Double -4"},                 // ^ binds tighter than negation
      {"2 ^ -1", "Double 0.5"},
      {"(-8) ^ 0.5", "error 5"},
      {"2 + 3 * 4", "Integer 14"},
      {"10 - 2 - 3", "Integer 5"},
      {"7 \\ 2 * 2", "Integer 1"},             // * before \ : 7 \ 4
      {"10 Mod 4 \\ 2", "Integer 0"},          // \ before Mod: 10 Mod 2
      {"-(-32768)", "Long 32768"},
      {"1 & 2", "String 12"},
      {"\"a\" & Null", "String a"},            // & treats Null as empty
      {"Null & Null", "Null"},
      {"1 + 2 & 3", "String 33"},
      {"True & \"\"", "String True"},
      {"1.5 & \"\"", "String 1.5"},
  });
}

// Several rows are chosen so that a wrong grouping or a wrong kind of comparison gives a different
// answer, not just a different route to the same one.
TEST(VbsOperators, ComparisonAndLogic) {
  // Logic on numbers is bitwise: 5 is 101 and 3 is 011, so And gives 001 (1), Or gives 111 (7) and
  // Xor gives 110 (6). Boolean operands keep a Boolean result. Null spreads unless the other
  // operand already decides: False And Null is False, True Or Null is True. "10" > 9 must compare
  // as numbers, since as text "10" sorts before "9". "a" is not less than "B" because code 97 is
  // above 66. Not 1 = 2 means Not (1 = 2); grouped as (Not 1) = 2 it would compare -2 with 2 and
  // give False.
  RunExpressionTable({
      {"1 < 2", "Boolean True"},
      {"\"abc\" < \"abd\"", "Boolean True"},
      {"\"a\" < \"B\"", "Boolean False"},      // binary comparison
      {"1 = \"1\"", "Boolean True"},
      {"\"10\" > 9", "Boolean True"},
      {"Empty = 0", "Boolean True"},
      {"Empty = \"\"", "Boolean True"},
      {"Null = Null", "Null"},
      {"IsNull(1 < Null)", "Boolean True"},
      {"True = -1", "Boolean True"},
      {"CInt(True)", "Integer -1"},
      {"Not 0", "Integer -1"},
      {"Not True", "Boolean False"},
      {"5 And 3", "Integer 1"},
      {"5 Or 3", "Integer 7"},
      {"5 Xor 3", "Integer 6"},
      {"True And False", "Boolean False"},
      {"True Or False", "Boolean True"},
      {"True Xor True", "Boolean False"},
      {"True And Null", "Null"},
      {"False And Null", "Boolean False"},
      {"True Or Null", "Boolean True"},
      {"Not Null", "Null"},
      {"True Eqv True", "Boolean True"},
      {"False Imp False", "Boolean True"},
      {"Not 1 = 2", "Boolean True"},           // Not is below comparison
      {"1 < 2 And 2 < 3", "Boolean True"},
      {"Nothing Is Nothing", "Boolean True"},
      {"1 Is Nothing", "error 424"},
  });
}

// Covers how literals pick a subtype, how numbers turn into text and back, and how the rounding
// functions treat halves. The rounding rules differ between functions, so they cannot share one
// helper blindly.
TEST(VbsOperators, LiteralsAndConversions) {
  // Hex literals that fit 16 bits are read as signed Integers, so &HFFFF is -1 while &H10000 is
  // Long 65536. Range is checked after rounding: CInt(32767.5) rounds to 32768 and overflows. Int
  // goes down and Fix goes toward zero, hence -2 and -1 for -1.5. Round must decide halves on the
  // decimal digits: the double nearest 2.675 lies slightly below it, yet 7 is odd, so the answer
  // is 2.68, while 1.765 stays at the even 1.76. Doubles print with at most 15 significant digits,
  // which turns 0.1 + 0.2 into 0.3. Empty counts as numeric, but an empty string does not.
  RunExpressionTable({
      {"&HFF", "Integer 255"},
      {"&HFFFF", "Integer -1"},
      {"&H10000", "Long 65536"},
      {"&O17", "Integer 15"},
      {"40000", "Long 40000"},
      {"3000000000", "Double 3000000000"},
      {"1.5E3", "Double 1500"},
      {"\"say \"\"hi\"\"\"", "String say \"hi\""},
      {"vbCrLf = Chr(13) & Chr(10)", "Boolean True"},
      {"Len(vbTab & vbCr & vbLf)", "Long 3"},
      {"CStr(0.1 + 0.2)", "String 0.3"},
      {"CStr(1 / 3)", "String 0.333333333333333"},
      {"CStr(1E+20)", "String 1E+20"},
      {"CStr(0.00001)", "String 1E-05"},
      {"CStr(0.0001)", "String 0.0001"},
      {"CStr(123456789012345)", "String 123456789012345"},
      {"CStr(-0.5)", "String -0.5"},
      {"CStr(True)", "String True"},
      {"CStr(Empty)", "String "},
      {"CStr(Null)", "error 94"},
      {"CInt(2.5)", "Integer 2"},              // banker's rounding
      {"CInt(3.5)", "Integer 4"},
      {"CInt(-2.5)", "Integer -2"},
      {"CInt(\"12\")", "Integer 12"},
      {"CInt(32767.5)", "error 6"},
      {"CInt(\"x\")", "error 13"},
      {"CLng(1.5)", "Long 2"},
      {"CLng(2147483648)", "error 6"},
      {"CCur(1.23456)", "Currency 1.2346"},
      {"CCur(0.00005)", "Currency 0"},           // to even at the fourth decimal
      {"CCur(\"19.99\") * 3", "Currency 59.97"},
      {"CCur(0.1) + 0.2", "Currency 0.3"},      // Currency wins over Double
      {"CCur(1) / 4", "Double 0.25"},
      {"-CCur(2.5)", "Currency -2.5"},
      {"Int(CCur(-2.5))", "Currency -3"},
      {"Fix(CCur(-2.5))", "Currency -2"},
      {"CInt(CCur(2.5))", "Integer 2"},
      {"CCur(922337203685477) + 1", "error 6"},
      {"TypeName(CCur(1)) & VarType(CCur(1))", "String Currency6"},
      {"CDbl(\"1.5\")", "Double 1.5"},         // '.' whatever the process locale
      {"CDbl(\" 1,234.5 \")", "Double 1234.5"},
      {"CDbl(\"&H10\")", "Double 16"},
      {"CDbl(\"\")", "error 13"},
      {"CBool(\"True\")", "Boolean True"},
      {"CBool(0)", "Boolean False"},
      {"CBool(\"x\")", "error 13"},
      {"CByte(256)", "error 6"},
      {"IsNumeric(\"12.5\")", "Boolean True"},
      {"IsNumeric(\"abc\")", "Boolean False"},
      {"IsNumeric(\"\")", "Boolean False"},
      {"IsNumeric(Empty)", "Boolean True"},
      {"IsEmpty(Empty)", "Boolean True"},
      {"IsNull(Null)", "Boolean True"},
      {"VarType(\"a\")", "Integer 8"},
      {"VarType(Array())", "Integer 8204"},
      {"TypeName(1.5)", "String Double"},
      {"TypeName(Nothing)", "String Nothing"},
      {"Int(-1.5)", "Double -2"},
      {"Fix(-1.5)", "Double -1"},
      {"Int(7)", "Integer 7"},
      {"Abs(-5)", "Integer 5"},
      {"Abs(-32768)", "Long 32768"},
      {"Sgn(-2.5)", "Integer -1"},
      {"Round(2.5)", "Double 2"},
      {"Round(3.5)", "Double 4"},
      {"Round(-2.5)", "Double -2"},
      {"Round(2.675, 2)", "Double 2.68"},
      {"Round(1.765, 2)", "Double 1.76"},      // decimal halves go to the even digit
      {"Round(1.775, 2)", "Double 1.78"},
      {"Round(1.2345, 3)", "Double 1.234"},
      {"Round(7)", "Integer 7"},
      {"Sqr(16)", "Double 4"},
      {"Sqr(-1)", "error 5"},
      {"Log(0)", "error 5"},
  });
}

// Positions count from 1. Reaching past the end is allowed and gives a shorter or empty string,
// while a zero start or a negative length is error 5.
TEST(VbsFunctions, Strings) {
  // Replace with a start drops what comes before it: from position 3, "abcabc" is "cabc", giving
  // "caBc". InStrRev with start 4 searches backwards from there, so it finds the b at 2, not the
  // one at 5. A Split limit leaves the rest unsplit in the last element, and splitting "" gives an
  // empty array with upper bound -1. Hex width follows the subtype: -1 is FFFF as Integer and
  // FFFFFFFF as Long. FormatNumber rounds halves away from zero, so 0.125 gives 0.13 where
  // rounding to even would give 0.12, and a value that rounds to zero loses its minus sign.
  RunExpressionTable({
      {"Len(\"abc\")", "Long 3"},
      {"Len(123)", "Long 3"},
      {"Len(Null)", "Null"},
      {"Left(\"abcdef\", 3)", "String abc"},
      {"Left(\"ab\", 5)", "String ab"},
      {"Left(\"ab\", -1)", "error 5"},
      {"Right(\"abcdef\", 2)", "String ef"},
      {"Mid(\"abcdef\", 2, 3)", "String bcd"},
      {"Mid(\"abcdef\", 4)", "String def"},
      {"Mid(\"abc\", 5)", "String "},
      {"Mid(\"abc\", 0)", "error 5"},
      {"Mid(Null, 1)", "Null"},
      {"InStr(\"abcabc\", \"c\")", "Long 3"},
      {"InStr(4, \"abcabc\", \"c\")", "Long 6"},
      {"InStr(1, \"ABC\", \"b\", 1)", "Long 2"},
      {"InStr(\"abc\", \"x\")", "Long 0"},
      {"InStr(\"abc\", \"\")", "Long 1"},
      {"InStr(Null, \"a\")", "Null"},
      {"InStrRev(\"abcabc\", \"b\")", "Long 5"},
      {"InStrRev(\"abcabc\", \"b\", 4)", "Long 2"},
      {"Replace(\"a-b-c\", \"-\", \"+\")", "String a+b+c"},
      {"Replace(\"a-b-c\", \"-\", \"\", 1, 1)", "String ab-c"},
      {"Replace(\"aXbxc\", \"x\", \"\", 1, -1, 1)", "String abc"},
      {"Replace(\"abcabc\", \"b\", \"B\", 3)", "String caBc"},
      {"Trim(\"  a b  \")", "String a b"},
      {"LTrim(\"  a \")", "String a "},
      {"RTrim(\" a  \")", "String  a"},
      {"UCase(\"abC1\")", "String ABC1"},
      {"LCase(\"AbC\")", "String abc"},
      {"String(3, \"xy\")", "String xxx"},
      {"String(2, 65)", "String AA"},
      {"Space(2) & \"|\"", "String   |"},
      {"StrReverse(\"abc\")", "String cba"},
      {"StrComp(\"a\", \"B\")", "Integer 1"},
      {"StrComp(\"a\", \"A\", 1)", "Integer 0"},
      {"StrComp(\"a\", \"b\")", "Integer -1"},
      {"Join(Split(\"a,b,c\", \",\"), \"|\")", "String a|b|c"},
      {"Join(Split(\"a,b,c\", \",\", 2), \"|\")", "String a|b,c"},
      {"Join(Split(\"aXbxc\", \"x\", -1, 1), \"|\")", "String a|b|c"},
      {"UBound(Split(\"\"))", "Long -1"},
      {"UBound(Split(\"a b\"))", "Long 1"},
      {"Join(Array(1, \"b\", True))", "String 1 b True"},
      {"UBound(Array(1, 2, 3))", "Long 2"},
      {"Split(\"a,b,c\", \",\")(1)", "String b"},
      {"Array(Array(1, 2), 3)(0)(1)", "Integer 2"},
      {"Split(\"a\")(1)", "error 9"},
      {"Len(\"ab\")(0)", "error 13"},
      {"LBound(Array(1, 2, 3))", "Long 0"},
      {"UBound(5)", "error 13"},
      {"Asc(\"A\")", "Integer 65"},
      {"Asc(\"\")", "error 5"},
      {"Chr(66)", "String B"},
      {"Chr(300)", "error 5"},
      {"Hex(255)", "String FF"},
      {"Hex(-1)", "String FFFF"},
      {"Hex(CLng(-1))", "String FFFFFFFF"},
      {"Oct(8)", "String 10"},
      {"FormatNumber(1234.5)", "String 1,234.50"},
      {"FormatNumber(1234.567, 1)", "String 1,234.6"},
      {"FormatNumber(0.5, 2, 0)", "String .50"},
      {"FormatNumber(-1234, 0, , -1)", "String (1,234)"},
      {"FormatNumber(1234.5, 2, , , 0)", "String 1234.50"},
      {"FormatNumber(-0.001, 2)", "String 0.00"},
      {"FormatNumber(0.125, 2)", "String 0.13"},
      {"FormatPercent(0.256, 1)", "String 25.6%"},
  });
}

// A date is a day count with the time of day as its fraction, and day 0 is 12/30/1899. That is why
// 1/1/1900 converts to 2 and why adding 1 moves a date by one day.
TEST(VbsFunctions, Dates) {
  // Text leaves out a midnight time or a zero day; when both are zero, 12:00:00 AM is printed.
  // DateAdd clamps to the month's last day (1/31 plus a month is 2/28), while DateSerial rolls
  // over: month 13 is next January and day 0 is the last day of the previous month. DateDiff
  // counts boundaries crossed, not time elapsed: 11:59 PM to 12:01 AM is one hour. By weeks it
  // counts Sundays, so Friday 12/18 to 12/27 passes 12/20 and 12/27 and gives 2. The Now, Date and
  // Time rows need a host clock fixed at 12/18/2026 7:05:03 PM.
  RunExpressionTable({
      {"CDate(\"12/18/2026\")", "Date 12/18/2026"},
      {"CDate(\"2026-12-18 19:05:03\")", "Date 12/18/2026 7:05:03 PM"},
      {"CDate(\"December 18, 2026\")", "Date 12/18/2026"},
      {"CDate(\"7:05 PM\")", "Date 7:05:00 PM"},
      {"CDate(\"not a date\")", "error 13"},
      {"#12/18/2026 7:05:03 PM#", "Date 12/18/2026 7:05:03 PM"},
      {"CDbl(#12/30/1899#)", "Double 0"},
      {"CDbl(#1/1/1900#)", "Double 2"},
      {"CDbl(#12/18/2026#)", "Double 46374"},
      {"#12/18/2026# + 1", "Date 12/19/2026"},
      {"#12/19/2026# - #12/18/2026#", "Double 1"},
      {"#12/18/2026# - 1", "Date 12/17/2026"},
      {"Year(#12/18/2026#)", "Integer 2026"},
      {"Month(#12/18/2026#)", "Integer 12"},
      {"Day(#12/18/2026#)", "Integer 18"},
      {"Hour(#7:05:03 PM#)", "Integer 19"},
      {"Minute(#7:05:03 PM#)", "Integer 5"},
      {"Second(#7:05:03 PM#)", "Integer 3"},
      {"Weekday(#12/18/2026#)", "Integer 6"},
      {"Weekday(#12/18/2026#, vbMonday)", "Integer 5"},
      {"DateAdd(\"m\", 1, #1/31/2026#)", "Date 2/28/2026"},
      {"DateAdd(\"yyyy\", 1, #2/29/2028#)", "Date 2/28/2029"},
      {"DateAdd(\"d\", 1, #12/31/2026#)", "Date 1/1/2027"},
      {"DateAdd(\"h\", 5, #12/18/2026 10:00:00 PM#)", "Date 12/19/2026 3:00:00 AM"},
      {"DateAdd(\"ww\", -1, #12/18/2026#)", "Date 12/11/2026"},
      {"DateAdd(\"x\", 1, #12/18/2026#)", "error 5"},
      {"DateDiff(\"d\", #12/18/2026#, #1/1/2027#)", "Long 14"},
      {"DateDiff(\"yyyy\", #12/31/2026#, #1/1/2027#)", "Long 1"},
      {"DateDiff(\"m\", #1/31/2026#, #3/1/2026#)", "Long 2"},
      {"DateDiff(\"h\", #12/18/2026 11:59:00 PM#, #12/19/2026 12:01:00 AM#)", "Long 1"},
      {"DateDiff(\"n\", #12/18/2026 10:00:00 AM#, #12/18/2026 9:30:00 AM#)", "Long -30"},
      {"DateDiff(\"ww\", #12/18/2026#, #12/27/2026#)", "Long 2"},
      {"DatePart(\"q\", #12/18/2026#)", "Integer 4"},
      {"DatePart(\"y\", #2/1/2026#)", "Integer 32"},
      {"DatePart(\"ww\", #1/3/2026#)", "Integer 1"},
      {"DatePart(\"ww\", #1/4/2026#)", "Integer 2"},
      {"DateSerial(2026, 13, 1)", "Date 1/1/2027"},
      {"DateSerial(2026, 3, 0)", "Date 2/28/2026"},
      {"TimeSerial(19, 5, 3)", "Date 7:05:03 PM"},
      {"DateValue(\"12/18/2026 7:05 PM\")", "Date 12/18/2026"},
      {"TimeValue(\"12/18/2026 7:05 PM\")", "Date 7:05:00 PM"},
      {"MonthName(12)", "String December"},
      {"MonthName(2, True)", "String Feb"},
      {"WeekdayName(6)", "String Friday"},
      {"FormatDateTime(#12/18/2026 19:05:03#)", "String 12/18/2026 7:05:03 PM"},
      {"FormatDateTime(#12/18/2026 19:05:03#, vbLongDate)", "String Friday, December 18, 2026"},
      {"FormatDateTime(#12/18/2026 19:05:03#, vbShortDate)", "String 12/18/2026"},
      {"FormatDateTime(#12/18/2026 19:05:03#, vbLongTime)", "String 7:05:03 PM"},
      {"FormatDateTime(#12/18/2026 19:05:03#, vbShortTime)", "String 19:05"},
      {"FormatDateTime(#12/18/2026 00:00:00#, vbLongTime)", "String 12:00:00 AM"},
      {"IsDate(\"12/18/2026\")", "Boolean True"},
      {"IsDate(\"hello\")", "Boolean False"},
      {"Now", "Date 12/18/2026 7:05:03 PM"},   // the host's clock
      {"Date", "Date 12/18/2026"},
      {"Time", "Date 7:05:03 PM"},
      {"Date & \"\"", "String 12/18/2026"},
      {"CStr(CDate(0))", "String 12:00:00 AM"},
  });
}

// Each script leaves its answer in F, often joining several observations into one string so that a
// single comparison checks them together, such as the number of passes and the final counter.
TEST(VbsStatements, ControlFlow) {
  // A finished For leaves its counter one step past the end: 0 To 1 Step 0.25 runs five times and
  // leaves 1.25. A loop that does not run still sets the counter, and the untouched n prints as
  // nothing, giving "|1". Dim a(3) has elements 0 to 3, so 9 + 3 is 12, Long because UBound
  // returns Long. Dim inside a loop does not clear the array again on the second pass, but ReDim
  // without Preserve does. Assigning an array copies it. Erase empties a fixed array and keeps its
  // bounds. Using a member of a number is error 424, of Nothing 91.
  const std::vector<Case> cases = {
      {"Function F()\n x = 5\n If x < 3 Then\n  F = \"small\"\n ElseIf x < 10 Then\n  F = \"medium\"\n Else\n"
       "  F = \"large\"\n End If\nEnd Function",
       "String medium"},
      {"Function F()\n x = 1\n If x = 1 Then a = \"one\" : b = \"!\" Else a = \"other\" : b = \"?\"\n F = a & b\n"
       "End Function",
       "String one!"},
      {"Function F()\n x = 2\n If x = 1 Then a = \"one\" : b = \"!\" Else a = \"other\" : b = \"?\"\n F = a & b\n"
       "End Function",
       "String other?"},
      {"Function F()\n For Each v In Array(\"b\", 7, \"zz\")\n  Select Case v\n   Case \"a\", \"b\"\n"
       "    s = s & \"ab \"\n   Case 7\n    s = s & \"seven \"\n   Case Else\n    s = s & \"else\"\n  End Select\n"
       " Next\n F = s\nEnd Function",
       "String ab seven else"},
      {"Function F()\n For i = 10 To 1 Step -3 : s = s & i & \",\" : Next\n F = s\nEnd Function",
       "String 10,7,4,1,"},
      {"Function F()\n For i = 0 To 1 Step 0.25\n  n = n + 1\n Next\n F = n & \" \" & i\nEnd Function",
       "String 5 1.25"},
      {"Function F()\n For i = 1 To 0\n  n = n + 1\n Next\n F = n & \"|\" & i\nEnd Function", "String |1"},
      {"Function F()\n For Each v In Array(1, 2, 3)\n  t = t + v\n Next\n F = t\nEnd Function", "Integer 6"},
      {"Function F()\n Do While i < 5\n  i = i + 1\n Loop\n F = i\nEnd Function", "Integer 5"},
      {"Function F()\n Do\n  i = i + 2\n Loop Until i >= 7\n F = i\nEnd Function", "Integer 8"},
      {"Function F()\n Do Until i = 3\n  i = i + 1\n Loop\n F = i\nEnd Function", "Integer 3"},
      {"Function F()\n i = 10\n Do\n  i = i + 1\n Loop While i < 5\n F = i\nEnd Function", "Integer 11"},
      {"Function F()\n While i < 4\n  i = i + 1\n Wend\n F = i\nEnd Function", "Integer 4"},
      {"Function F()\n Do\n  i = i + 1\n  If i = 3 Then Exit Do\n Loop\n F = i\nEnd Function", "Integer 3"},
      {"Function F()\n For i = 1 To 3\n  For j = 1 To 3\n   If j = 2 Then Exit For\n   n = n + 1\n  Next\n Next\n"
       " F = n\nEnd Function",
       "Integer 3"},
      {"Function F()\n F = 1\n Exit Function\n F = 2\nEnd Function", "Integer 1"},
      {"Function F()\n s = \"a\" & _\n     \"b\" & _\n     \"c\"\n F = s\nEnd Function", "String abc"},
      {"' comment line\nFunction F() ' trailing comment\n Rem a remark\n F = 1 : Rem after a colon\nEnd Function",
       "Integer 1"},
      {"FUNCTION f()\n DIM X\n x = \"mixed\"\n F = X\nEnd function", "String mixed"},
      {"Function F()\n Dim a(3)\n For i = 0 To 3 : a(i) = i * i : Next\n F = a(3) + UBound(a)\nEnd Function",
       "Long 12"},
      {"Function F()\n Dim a()\n ReDim a(1)\n a(0) = \"x\" : a(1) = \"y\"\n ReDim Preserve a(2)\n a(2) = \"z\"\n"
       " F = Join(a, \"\")\nEnd Function",
       "String xyz"},
      {"Function F()\n ReDim a(1)\n a(0) = 1\n ReDim a(1)\n F = IsEmpty(a(0))\nEnd Function", "Boolean True"},
      {"Function F()\n Dim m(2, 3)\n m(2, 3) = 7\n F = m(2, 3) & UBound(m, 1) & UBound(m, 2)\nEnd Function",
       "String 723"},
      {"Function F()\n Dim a(2)\n F = a(3)\nEnd Function", "error 9"},
      {"Function F()\n For i = 1 To 2\n  Dim a(1)\n  a(0) = a(0) & \"x\"\n Next\n F = a(0)\nEnd Function", "String xx"},
      {"Function F()\n Dim a(2)\n ReDim a(5)\nEnd Function", "error 10"},
      {"Function F()\n a = Array(1, 2)\n b = a\n b(0) = 9\n F = a(0) & b(0)\nEnd Function", "String 19"},
      {"Function F()\n Dim a(1)\n a(0) = 5\n Erase a\n F = IsEmpty(a(0)) & UBound(a)\nEnd Function",
       "String True1"},
      {"Function F()\n s = \"10\" : n = 9\n F = (s < n) & \" \" & (s > 9)\nEnd Function", "String False True"},
      {"Const Greeting = \"hi\"\nFunction F()\n Const Two = 2\n F = Greeting & Two\nEnd Function", "String hi2"},
      {"Const Limit = 5\nFunction F()\n Limit = 6\nEnd Function", "error 501"},
      {"Option Explicit\nDim known\nFunction F()\n known = 1\n F = unknown\nEnd Function", "error 500"},
      {"Option Explicit\nFunction F()\n Dim x\n x = 3\n F = x\nEnd Function", "Integer 3"},
      {"Function F()\n Set o = Nothing\n F = (o Is Nothing)\nEnd Function", "Boolean True"},
      {"Function F()\n F = CreateObject(\"Scripting.FileSystemObject\")\nEnd Function", "error 429"},
      {"Function F()\n F = Execute(\"x = 1\")\nEnd Function", "error 13"},
      {"Function F()\n F = Eval(\"1 + 1\")\nEnd Function", "error 13"},
      {"Function F()\n Set fso = GetObject(\"x\")\nEnd Function", "error 429"},
      {"Function F()\n x = 5\n x.Value = 1\nEnd Function", "error 424"},
      {"Function F()\n x = 5\n x.Show 1, y\nEnd Function", "error 424"},
      {"Function F()\n Set x = Nothing\n x.Show\nEnd Function", "error 91"},
  };
  // Values and errors arrive in the same string form, so rows that must fail need no separate
  // path.
  for (const Case& c : cases) EXPECT_EQ(RunF(c.text), c.expected) << c.text;
}

// Loop counters changed by the loop body, whole-number arithmetic that
// leaves its subtype, and operands and arguments read before a later operand
// or argument changes them.
TEST(VbsStatements, CountersOperandsAndArgumentsKeepTheirRules) {
  // The counter is read back from the variable at Next: i becomes 3, 6, 9 and 12 in the body and
  // 4, 7, 10 and 13 after Next, so four passes end at 13. With i reset to "2" each pass, Next
  // reaches 3 and the loop would not end, hence Exit For at n = 6, before the step turns the
  // String into a number. A failed x = x Mod y leaves x at 7. In Mid(s, G(), 1), s is read as
  // "abc" before G replaces it, so character 2 is "b"; a late read would give "y".
  const std::vector<Case> cases = {
      {"Function F()\n For i = 1 To 10\n  n = n + 1\n  i = i + 2\n Next\n F = n & \" \" & i\nEnd Function",
       "String 4 13"},
      {"Function F()\n For i = 1 To 3\n  i = i + 0.5\n  s = s & i & \",\"\n Next\n F = s\nEnd Function",
       "String 1.5,3,"},
      {"Function F()\n For i = 1 To 3\n  i = \"2\"\n  n = n + 1\n  If n > 5 Then Exit For\n Next\n"
       " F = n & TypeName(i)\nEnd Function",
       "String 6String"},
      {"Function F()\n x = 32767\n y = 1\n x = x + y\n F = x\nEnd Function", "Long 32768"},
      {"Function F()\n x = -32768\n x = x - 1\n F = x\nEnd Function", "Long -32769"},
      {"Function F()\n x = 2147483647\n x = x + 1\n F = x\nEnd Function", "Double 2147483648"},
      {"Function F()\n x = 300\n x = x * x\n F = x\nEnd Function", "Long 90000"},
      {"Function F()\n x = \"5\"\n y = 2\n x = x * y\n F = x\nEnd Function", "Double 10"},
      {"Function F()\n x = 2.5\n x = x + 1\n F = x\nEnd Function", "Double 3.5"},
      {"Function F()\n x = 7\n x = x - y\n F = x\nEnd Function", "Integer 7"},
      {"Function F()\n x = 7\n x = x Mod 3\n F = x\nEnd Function", "Integer 1"},
      {"Function F()\n On Error Resume Next\n x = 7\n y = 0\n x = x Mod y\n F = x & \" \" & Err.Number\n"
       "End Function",
       "String 7 11"},
      {"Function F()\n Const k = 1\n k = k + 1\nEnd Function", "error 501"},
      {"Function F()\n x = 3\n F = (x < 4) & (x > 4) & (x = 3) & (x <> 3) & (x <= 3) & (x >= 4)\nEnd Function",
       "String TrueFalseTrueFalseTrueFalse"},
      {"s = \"abc\"\nFunction G()\n s = \"xyz\"\n G = 2\nEnd Function\n"
       "Function F()\n F = Mid(s, G(), 1) & s\nEnd Function",
       "String bxyz"},
      {"s = \"abc\"\nFunction G()\n s = \"xyz\"\n G = 2\nEnd Function\nFunction F()\n F = s & G() & s\nEnd Function",
       "String abc2xyz"},
      {"Function G(ByRef t)\n t = \"changed\"\n G = 1\nEnd Function\n"
       "Function F()\n v = \"kept\"\n F = Left(v, 4) & Len(v) & G(v) & v\nEnd Function",
       "String kept41changed"},
      {"Function G(ByRef t)\n t = \"xyz\"\n G = 2\nEnd Function\n"
       "Function F()\n v = \"abc\"\n F = Mid(v, G(v), 1) & v\nEnd Function",
       "String bxyz"},
      {"Function G(ByRef t)\n t = 10\n G = 1\nEnd Function\n"
       "Function F()\n n = 5\n F = n + G(n) & \" \" & n\nEnd Function",
       "String 6 10"},
      {"Function F()\n v = \"  ab \"\n v = Trim(v)\n v = UCase(v) & LCase(v)\n F = v & Len(v)\nEnd Function",
       "String ABab4"},
      {"Function F()\n x = -12\n F = x & 3 & y & Null\nEnd Function", "String -123"},
      {"Function F()\n F = Null & Null\nEnd Function", "Null"},
      {"Function F()\n F = CStr(-32768) & CStr(2147483647) & CStr(True)\nEnd Function",
       "String -327682147483647True"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunF(c.text), c.expected) << c.text;
}

// Covers argument passing, name lookup and calls out to the host. Assigning to a function's own
// name sets its result, while the same name with arguments calls it again, as Fact does.
TEST(VbsStatements, Procedures) {
  // In the first Inc script a becomes 2, then 3, and stays 3 because Inc (a) changes a copy; the
  // parentheses in Call Inc(a) are only the argument list. G sees the global x and not its
  // caller's local, giving "localglobal". Procedures may be called above their definition. Endless
  // recursion must end as error 28 and not exhaust the test process's own stack. Fact(10) passes
  // the Integer limit at 8! = 40320 and so ends as Long. MsgBox gives 6 and InputBox gives
  // "typed", not the default "dflt": these answers must come from the test host.
  const std::vector<Case> cases = {
      {"Function Fact(n)\n If n <= 1 Then\n  Fact = 1\n Else\n  Fact = n * Fact(n - 1)\n End If\nEnd Function\n"
       "Function F()\n F = Fact(10)\nEnd Function",
       "Long 3628800"},
      // ByRef is the default; parentheses around an argument pass a copy.
      {"Sub Inc(x)\n x = x + 1\nEnd Sub\nFunction F()\n a = 1\n Inc a\n Call Inc(a)\n Inc (a)\n F = a\nEnd Function",
       "Integer 3"},
      {"Sub Inc(ByVal x)\n x = x + 1\nEnd Sub\nFunction F()\n a = 1\n Inc a\n F = a\nEnd Function", "Integer 1"},
      {"g = 1\nSub Bump(x)\n x = x * 10\nEnd Sub\nFunction F()\n Bump g\n F = g\nEnd Function", "Integer 10"},
      {"Function Two(a, b)\n Two = a & \"-\" & b\nEnd Function\nFunction F()\n F = Two(\"x\", 3)\nEnd Function",
       "String x-3"},
      {"Function Two(a, b)\nEnd Function\nFunction F()\n F = Two(1)\nEnd Function", "error 450"},
      // a local of a procedure hides a global of the same name
      {"x = \"global\"\nFunction F()\n Dim x\n x = \"local\"\n F = x & G()\nEnd Function\nFunction G()\n G = x\n"
       "End Function",
       "String localglobal"},
      // an undeclared name assigned in a procedure is local to it
      {"Sub S()\n tmp = 5\nEnd Sub\nFunction F()\n S\n F = IsEmpty(tmp)\nEnd Function", "Boolean True"},
      // ... unless a global of that name exists
      {"count = 0\nSub S()\n count = count + 1\nEnd Sub\nFunction F()\n S : S\n F = count\nEnd Function",
       "Integer 2"},
      {"Function F()\n F = G\nEnd Function\nFunction G()\n G = \"later\"\nEnd Function", "String later"},
      {"Function F()\n F = Deep(0)\nEnd Function\nFunction Deep(n)\n Deep = Deep(n + 1)\nEnd Function", "error 28"},
      {"Function F()\n MsgBox \"hello\", vbYesNo, \"Title\"\n F = MsgBox(\"q\")\nEnd Function", "Integer 6"},
      {"Function F()\n F = InputBox(\"Name?\", \"T\", \"dflt\")\nEnd Function", "String typed"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunF(c.text), c.expected) << c.text;
}

// Checks which statement runs after a failure, what Err holds then, and which procedure a handler
// belongs to.
TEST(VbsStatements, ErrorHandling) {
  // Resuming skips the rest of the failed statement and continues with the next. For a block If
  // that next statement is inside the Then branch, so a failed condition behaves as if it were
  // true. When S fails, its marker = 1 is not reached, so the global stays 0 while F continues
  // with error 11. A new error replaces the whole Err record: after Raise with source "mine", 1 /
  // 0 puts the runtime's own source back. Err.Raise 6 without a description gets the built-in
  // text. Null results are values, not errors, so Err.Number stays 0.
  const std::vector<Case> cases = {
      {"Function F()\n On Error Resume Next\n x = 1 / 0\n F = Err.Number & \" \" & Err.Description\nEnd Function",
       "String 11 Division by zero"},
      {"Function F()\n On Error Resume Next\n x = CInt(\"x\")\n F = Err.Number\nEnd Function", "Long 13"},
      {"Function F()\n On Error Resume Next\n Dim a(1)\n a(5) = 1\n F = Err.Number & \" \" & Err.Description\n"
       "End Function",
       "String 9 Subscript out of range"},
      {"Function F()\n On Error Resume Next\n x = 1 / 0\n Err.Clear\n F = Err.Number\nEnd Function", "Long 0"},
      {"Function F()\n On Error Resume Next\n Err.Raise 1000, \"src\", \"custom\"\n"
       " F = Err.Number & \" \" & Err.Source & \" \" & Err.Description\nEnd Function",
       "String 1000 src custom"},
      {"Function F()\n On Error Resume Next\n Err.Raise 6\n F = Err.Description\nEnd Function", "String Overflow"},
      {"Function F()\n On Error Resume Next\n Err.Raise 7, \"mine\"\n x = 1 / 0\n F = Err.Source\nEnd Function",
       "String Microsoft VBScript runtime error"},
      {"Function F()\n On Error Resume Next\n x = 1 / 0\n If Err Then F = \"caught\"\nEnd Function", "String caught"},
      // a failing If condition resumes inside its branch
      {"Function F()\n On Error Resume Next\n If 1 / 0 = 1 Then\n  F = \"then \" & Err.Number\n Else\n  F = \"else\"\n"
       " End If\nEnd Function",
       "String then 11"},
      // an error inside a callee ends the callee; the caller resumes after the call
      {"Sub S()\n y = 1 / 0\n marker = 1\nEnd Sub\nmarker = 0\nFunction F()\n On Error Resume Next\n S\n"
       " F = Err.Number & \" \" & marker\nEnd Function",
       "String 11 0"},
      {"Function F()\n On Error Resume Next\n On Error GoTo 0\n x = 1 / 0\n F = 1\nEnd Function", "error 11"},
      // On Error Resume Next holds for the procedure that ran it, not for its caller
      {"Sub Quiet()\n On Error Resume Next\n x = 1 / 0\nEnd Sub\nFunction F()\n Quiet\n y = CInt(\"z\")\n F = 1\n"
       "End Function",
       "error 13"},
      {"Function F()\n Err.Raise 1000, \"src\", \"custom\"\nEnd Function", "error 1000"},
      {"Function F()\n On Error Resume Next\n Err.Raise 0\n F = Err.Number\nEnd Function", "Long 5"},
      {"Function F()\n On Error Resume Next\n x = Null + \"\"\n y = Len(Null)\n F = IsNull(x) & IsNull(y) & Err.Number\n"
       "End Function",
       "String TrueTrue0"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunF(c.text), c.expected) << c.text;
}

// These scripts must be rejected as text, so the "compile" prefix is part of what is tested: the
// same number reported while running would fail the row.
TEST(VbsStatements, SyntaxErrorsAreReportedWithTheirNumber) {
  // The number depends on what the parser was expecting where it stopped. An If or For still open
  // at End Function gives 1012 or 1020, while a stray Loop or Next gives 1038 or 1055. A string
  // must close on its own line. A leftover token after a complete statement is 1025, but a
  // character the language does not use is 1032. Class and New are refused here at compile time,
  // unlike CreateObject, which compiles and then gives error 429 when it runs.
  const std::vector<Case> cases = {
      {"Function F()\n F = (1 + \nEnd Function", "compile 1023"},
      {"Function F()\n If 1 Then\n F = 1\nEnd Function", "compile 1012"},
      {"Function F()\n For i = 1 To 2\n F = 1\nEnd Function", "compile 1020"},
      {"Function F()\n x = \"open\nEnd Function", "compile 1033"},
      {"Function F()\n Exit For\nEnd Function", "compile 1039"},
      {"Function F()\n x = 1 y\nEnd Function", "compile 1025"},
      {"Function F()\n x = 1 @ 2\nEnd Function", "compile 1032"},
      {"Function F()\n Loop\nEnd Function", "compile 1038"},
      {"Function F()\n Next\nEnd Function", "compile 1055"},
      {"Function F()\n Function G()\n End Function\nEnd Function", "compile 1002"},
      {"Function F(a, a)\nEnd Function", "compile 1041"},
      {"Class C\nEnd Class", "compile 1024"},
      {"Function F()\n Set x = New Thing\nEnd Function", "compile 1002"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunF(c.text), c.expected) << c.text;
}

}  // namespace
