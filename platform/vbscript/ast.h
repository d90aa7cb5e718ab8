// Syntax tree of the label-script interpreter (internal to platform/vbscript).
#pragma once

#include "platform/vbscript/engine.h"
#include "platform/vbscript/variant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mx::vbs::detail {

struct Pos {
  int line = 0;  // 1-based
  int col = 0;   // 1-based
};

enum class EK : uint8_t {
  Const,    // value
  Local,    // slot (a plain local variable)
  Name,     // name, resolved at run time (global, procedure, built-in)
  Call,     // name or local slot with an argument list (call or index)
  Unary,    // op, a
  Binary,   // op, a, b
  ErrProp,  // Err.<op>
  Missing,  // an argument left out
  Paren,    // (a): forces a value, no reference
  Index,    // a(args) where a is a call's result: an element of the array it gives
};

enum class Op : uint8_t {
  Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
  Eq, Ne, Lt, Gt, Le, Ge, Is,
  And, Or, Xor, Eqv, Imp,
  Neg, Not, Plus,
};

enum class ErrProp : uint8_t { Number, Description, Source, Object };

struct BuiltinInfo;

// How a run-time name was last resolved; valid while gen matches the engine's.
struct NameCache {
  uint64_t gen = 0;
  uint8_t kind = 0;  // 0 unresolved, see Interp
  int index = -1;
  const Variant* constant = nullptr;     // a built-in constant's value
  const BuiltinInfo* builtin = nullptr;  // a built-in function
  Variant* global = nullptr;             // a global variable
};

struct Expr;
using ExprP = std::unique_ptr<Expr>;
struct Frame;

// How a node is evaluated: its value is written into `out`, a temporary of the
// caller that no variable of the script shares. Chosen for each node once the
// text is parsed (Compile, in interp.cpp); a node not yet chosen for runs the
// general evaluator.
using EvalFn = void (*)(Engine::Impl& im, const Expr& e, Frame& f, Variant& out);
void EvalGeneral(Engine::Impl& im, const Expr& e, Frame& f, Variant& out);

// A whole number as an Integer or Long subtype gives it.
struct IntVal {
  int32_t v = 0;
  bool isInt16 = false;  // Integer, else Long
};
// How a node is evaluated where a whole number is the likely value (in
// arithmetic): true with `r` set when the value is an Integer or a Long,
// else false with the value in `spill`. Set by Compile for the nodes under
// an arithmetic assignment.
using IntEvalFn = bool (*)(Engine::Impl& im, const Expr& e, Frame& f, IntVal& r, std::optional<Variant>& spill);

struct Expr {
  EvalFn fn = &EvalGeneral;
  IntEvalFn ifn = nullptr;
  EK kind = EK::Const;
  Op op = Op::Add;
  bool literal = false;  // a constant written in the source
  uint8_t errProp = 0;
  // Set by Compile: the first argument from which on every argument is a
  // constant or a local (which no evaluation of another argument runs code
  // for).
  uint16_t leafTail = UINT16_MAX;
  uint16_t depth = 1;
  Pos pos;
  int slot = -1;
  Variant value;
  std::string name;     // lower case
  std::string display;  // as written
  mutable NameCache cache;
  // The engine's gen at which this node and its first argument were last
  // found to be the built-ins a whole-number evaluator treats on its own.
  mutable uint64_t fusedGen = 0;
  // A call of a pure built-in on constants (constArgs, set by Compile):
  // its short result, valid while the engine's gen is foldGen.
  bool constArgs = false;
  mutable uint64_t foldGen = 0;
  mutable Variant folded;
  std::vector<ExprP> args;
  ExprP a, b;
};

// One step of a whole-number program (Stmt::intSteps): a value pushed on
// the program's stack, or an operator on the value on top of it and either
// the one below it or a local or constant of its own.
struct IntStep {
  enum Kind : uint8_t { Local, Const, Part, Arith, ArithLocal, ArithConst };
  Kind kind = Const;
  Op op = Op::Add;        // Arith*: + - * Mod
  bool isInt16 = false;   // Const, ArithConst: an Integer, else a Long
  bool leafLeft = false;  // ArithLocal, ArithConst: the step's own operand is the left one
  uint8_t nargs = 0;      // Part: the inner call's arguments
  int32_t value = 0;      // Local, ArithLocal: the slot; Const, ArithConst: the number
  // Part: the CInt or CLng call of Left, Right or Mid, and each argument of
  // the inner call: a local's slot, or -1 with the constant.
  const Expr* call = nullptr;
  int32_t argSlot[3] = {-1, -1, -1};
  const Variant* argConst[3] = {};
};

// One operation of a whole-number loop (IntLoop) on its registers.
struct IntLoopOp {
  enum Kind : uint8_t { Arith, Part };
  Kind kind = Arith;
  Op op = Op::Add;  // Arith: + - * Mod
  uint8_t dst = 0;
  uint8_t a = 0, b = 0;  // the operands; Part: the place and (with 3 arguments) the length
  uint8_t nargs = 0;     // Part: the inner call's arguments
  // Part: the CInt or CLng call, and the text: a local's slot, or -1 with
  // the constant.
  const Expr* call = nullptr;
  int32_t textSlot = -1;
  const Variant* textConst = nullptr;
  // Part, as the loop found them when it started: the built-ins' roles and
  // the text (which nothing in the loop changes).
  mutable uint8_t partRole = 0;
  mutable bool partToInt = false;
  mutable const Variant* partText = nullptr;
};

// A For loop with a local counter whose body is only assignments with
// whole-number programs, as operations on registers that hold whole
// numbers: first the locals it reads or sets (the counter first), then its
// constants, then the values between. Run while every value stays an
// Integer or a Long; where one would not, the locals are written back and
// the general way goes on from that statement.
struct IntLoop {
  std::vector<int32_t> localSlots;
  std::vector<IntVal> consts;  // the registers after the locals
  std::vector<int32_t> textSlots;  // locals read as texts, never set
  std::vector<IntLoopOp> ops;
  std::vector<uint32_t> stmtEnd;  // the operations of statement k end at stmtEnd[k]
  // The local registers the statements before statement k set, as bits
  // (n + 1 of them: the last for the whole body).
  std::vector<uint32_t> setBefore;
  bool hasPart = false;
  // A local of it is a parameter, which may be the same variable as another
  // parameter passed by reference.
  bool hasParams = false;
};

enum class SK : uint8_t {
  Assign, SetAssign, CallStmt, If, Select, For, ForEach, Do, While, Exit,
  OnErrorResume, OnErrorGoto0, ReDim, Erase, DimArray, ErrClear, ErrRaise, Nop,
};

struct Stmt;
using StmtP = std::unique_ptr<Stmt>;
using Block = std::vector<StmtP>;

enum class ExitKind : uint8_t { Do, For, Function, Sub };

struct Stmt {
  SK kind = SK::Nop;
  Pos pos;
  ExprP target, value, value2, value3;
  std::vector<ExprP> exprs;
  std::vector<std::pair<ExprP, Block>> arms;                     // If
  std::vector<std::pair<std::vector<ExprP>, Block>> cases;        // Select
  Block body, elseBody;
  bool hasElse = false;
  ExitKind exitKind = ExitKind::Do;
  bool preserve = false;
  bool whileCond = true;  // Do: While (true) or Until (false)
  bool testTop = true;
  bool hasCond = false;
  std::vector<std::pair<ExprP, std::vector<ExprP>>> redims;  // ReDim / Dim a(...)
  bool targetConst = false;  // set by Compile: the target is a local Const
  // Set by Compile: an assignment to a local of + - * Mod whose operands are
  // not both constants or locals, which are evaluated as whole numbers where
  // they are.
  bool intValue = false;
  // Set by Compile for an assignment of + - * Mod to a local over locals,
  // whole-number constants and CInt or CLng of a part of a text: the value
  // as a flat program, which gives up (having changed nothing) wherever a
  // value is no Integer or Long, so that the general way takes the statement.
  std::vector<IntStep> intSteps;
  // Set by Compile for a For loop that can run as one (see IntLoop).
  std::unique_ptr<IntLoop> intLoop;
  // Set by Compile for an assignment `g = g + c` or `g = g - c` of a name
  // and a whole-number constant (a counter kept in a global).
  bool globalStep = false;
};

struct Proc {
  std::string name;   // as written
  std::string lname;  // lower case
  bool isFunction = false;
  bool isTop = false;  // the top-level statements of a text
  int nparams = 0;
  std::vector<bool> byref;
  std::vector<std::string> slotNames;  // params, then the result, then locals
  std::vector<uint8_t> readonly;       // per slot: a Const
  int resultSlot = -1;
  std::unordered_map<std::string, int> localIndex;
  Block consts;  // Const assignments, run first
  Block body;
  int sourceId = 0;
  bool explicitVars = false;
  Pos pos;
};

struct Program {
  std::vector<std::shared_ptr<Proc>> procs;
  std::shared_ptr<Proc> top;
  bool explicitVars = false;
  std::vector<std::string> globalNames;  // declared or assigned at the top level
  std::vector<std::string> constNames;   // top-level Const
};

struct ParseFault {
  int number;
  Pos pos;
};

// Parses a whole text; throws ParseFault on the first error.
// knownGlobal tells whether a name is a global of the engine already (it then
// is not made an implicit local of a procedure).
struct ParseContext {
  const std::unordered_map<std::string, int>* globals = nullptr;
  const std::unordered_map<std::string, int>* procs = nullptr;
};
std::unique_ptr<Program> ParseProgram(std::string_view text, int sourceId, const ParseContext& ctx);

constexpr int kMaxExprDepth = 400;   // nesting of an expression tree
constexpr int kMaxBlockDepth = 100;  // nesting of blocks

}  // namespace mx::vbs::detail
