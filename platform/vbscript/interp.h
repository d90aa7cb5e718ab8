// The evaluator behind Engine (internal to platform/vbscript).
#pragma once

#include "platform/vbscript/ast.h"
#include "platform/vbscript/engine.h"

#include <array>
#include <deque>
#include <random>
#include <span>

namespace mx::vbs {

namespace detail {

enum NameKind : uint8_t { kNkNone = 0, kNkGlobal, kNkProc, kNkBuiltin, kNkConst, kNkUndefined };

// A fault with the place it happened.
struct Located {
  ScriptFault fault;
  Pos pos;
  int sourceId;
};

struct Frame {
  const Proc* proc = nullptr;
  Variant** refs = nullptr;
  bool resumeNext = false;
};

enum class Flow { Normal, ExitDo, ExitFor, ExitProc };

constexpr int kErrStepBudget = kErrorStepBudget;

// Built-in functions and constants (builtins.cpp).

// The arguments of a built-in, each read where it is (a variable, a constant
// of the text or a temporary of the call).
struct BuiltinArgs {
  const Variant* const* p;
  size_t n;
  const Variant& operator[](size_t i) const { return *p[i]; }
  size_t size() const { return n; }
};

// A built-in with its own function writes its result into `out` (a temporary
// that none of the arguments shares); the others run in CallBuiltin's switch.
using BuiltinFn = void (*)(Engine::Impl& im, BuiltinArgs a, Variant& out);

// Built-ins that evaluation treats on their own (a whole-number conversion
// of a part of a text reads that part where it is).
enum class BuiltinRole : uint8_t { None, CInt, CLng, Left, Right, Mid };

struct BuiltinInfo {
  int id;
  int minArgs;
  int maxArgs;  // -1: any number
  BuiltinFn fn = nullptr;
  BuiltinRole role = BuiltinRole::None;
  // The result depends on the arguments alone (and on the host's lead
  // bytes, which a change of hooks makes the engine look at again).
  bool pure = false;
};
// The part of the text Left, Right or Mid gives on these arguments (already
// counted and charged), as a view into the first argument's text or `tmp`;
// false when that argument is Null.
bool SubText(Engine::Impl& im, BuiltinRole role, BuiltinArgs a, std::string& tmp, std::string_view& out);
const BuiltinInfo* FindBuiltin(const std::string& lname);
const Variant* FindConstant(const std::string& lname);

}  // namespace detail

struct Engine::Impl {
  struct Global {
    std::string name;
    Variant v;
    bool readonly = false;
  };

  explicit Impl(Engine& owner) : engine(owner) {}

  Engine& engine;
  ScriptHostHooks defaultHooks;
  ScriptHostHooks* hooks = &defaultHooks;
  std::array<bool, 256> leadByte{};
  bool anyLeadByte = false;

  std::deque<Global> globals;
  std::unordered_map<std::string, int> globalIndex;
  std::vector<std::shared_ptr<detail::Proc>> procs;
  // Procedures a text added from a hook replaced while a script ran: kept
  // until the next run, as one of them may still be running, so a call
  // needs no hold on its procedure.
  std::vector<std::shared_ptr<detail::Proc>> retiredProcs;
  std::unordered_map<std::string, int> procIndex;
  std::vector<std::string> sources;
  uint64_t gen = 1;
  // Names recently given to Call and the procedure each found (while gen holds).
  struct CallName {
    std::string name;
    uint64_t gen = 0;
    int index = -1;
  };
  std::array<CallName, 8> callNames;
  size_t nextCallName = 0;

  // Err object.
  int errNumber = 0;
  std::string errDescription;
  std::string errSource;

  // Per run.
  uint64_t steps = 0;
  uint64_t budget = 0;
  // The steps of the engine's earlier runs (for EngineLimits::totalStepBudget).
  uint64_t earlierSteps = 0;
  int depth = 0;
  uintptr_t stackBase = 0;
  detail::Pos errPos;
  bool initConst = false;

  // Argument lists and frames, reused in stack order so that a call does not
  // allocate; each level has its own place, so the vectors of outer levels
  // stay where they are.
  struct ScratchLevel {
    std::vector<Variant> vals;
    std::vector<Variant*> ptrs;
  };
  std::vector<std::unique_ptr<ScratchLevel>> scratch;
  size_t scratchTop = 0;
  struct Scratch {
    Impl& im;
    ScratchLevel* lv;
    explicit Scratch(Impl& i) : im(i) {
      if (im.scratch.size() <= im.scratchTop) im.scratch.push_back(std::make_unique<ScratchLevel>());
      lv = im.scratch[im.scratchTop++].get();
    }
    ~Scratch() {
      lv->vals.clear();
      lv->ptrs.clear();
      --im.scratchTop;
    }
    std::vector<Variant>& vals() { return lv->vals; }
    std::vector<Variant*>& ptrs() { return lv->ptrs; }
  };

  // The variables of running procedures, one level per call depth, kept
  // between calls: a level's variables are Empty, each in its own place,
  // while no call has it; a call that ends makes them so again (their text
  // buffers stay, their arrays go).
  struct FrameLevel {
    std::vector<Variant> vals;
    std::vector<Variant*> ptrs;
    size_t used = 0;
  };
  std::vector<std::unique_ptr<FrameLevel>> frames;
  size_t frameTop = 0;
  struct FrameScratch {
    Impl& im;
    FrameLevel* lv;
    __attribute__((always_inline)) FrameScratch(Impl& i, size_t n) : im(i) {
      if (im.frames.size() <= im.frameTop) im.frames.push_back(std::make_unique<FrameLevel>());
      lv = im.frames[im.frameTop++].get();
      if (lv->vals.size() < n) {
        lv->vals.resize(n);
        lv->ptrs.resize(n);
        for (size_t k = 0; k < n; ++k) lv->ptrs[k] = &lv->vals[k];
      }
      lv->used = n;
    }
    __attribute__((always_inline)) ~FrameScratch() {
      for (size_t k = 0; k < lv->used; ++k) {
        Variant& v = lv->vals[k];
        v.type = VType::Empty;
        v.u = decltype(v.u){};
        if (v.s.capacity() > 256) std::string().swap(v.s);
        else v.s.clear();
        if (v.arr) v.arr.reset();
        lv->ptrs[k] = &v;
      }
      --im.frameTop;
    }
    std::vector<Variant>& vals() { return lv->vals; }
    std::vector<Variant*>& ptrs() { return lv->ptrs; }
  };

  std::mt19937 rng{12345};
  float lastRnd = 0;

  // A run starts at the outermost AddCode or Call; one made from a hook while
  // a script runs shares the budget, depth and stack of the run around it.
  int entries = 0;
  struct EntryGuard {
    Impl& im;
    explicit EntryGuard(Impl& i) : im(i) {
      if (im.entries++ == 0) im.BeginRun();
    }
    ~EntryGuard() { --im.entries; }
  };

  // Entry points.
  bool AddCode(std::string_view text, std::vector<ScriptError>* errors);
  CallStatus Call(std::string_view name, const std::vector<Variant>& args, Variant* result, ScriptError* error);

  // Evaluation.
  __attribute__((always_inline)) void BeginRun();
  void Tick() {
    if (++steps > budget) FatalBudget();
  }
  // A text counts as one step of work for each kWorkTextBytes bytes of it,
  // so a shorter one costs nothing.
  static constexpr size_t kWorkTextBytes = 64;
  void Charge(size_t bytes) {
    steps += bytes / kWorkTextBytes;
    if (steps > budget) FatalBudget();
  }
  [[noreturn]] void FatalBudget();
  void CheckStack();

  Variant Eval(const detail::Expr& e, detail::Frame& f) {
    Variant r;
    e.fn(*this, e, f, r);
    return r;
  }
  // The general evaluator, by the kind of node.
  Variant EvalNode(const detail::Expr& e, detail::Frame& f);
  // Chooses how each expression of a procedure is evaluated.
  static void Compile(detail::Proc& p);
  bool Truth(const detail::Expr& e, detail::Frame& f);
  Variant EvalCall(const detail::Expr& e, detail::Frame& f);
  Variant EvalBinary(const detail::Expr& e, detail::Frame& f);
  // A binary operator on its evaluated operands; `ta` is the left operand's
  // temporary (a text in it is extended in place).
  Variant BinaryOp(const detail::Expr& e, const Variant& a, const Variant& b, Variant& ta);
  void CallBuiltinNode(const detail::Expr& e, detail::Frame& f, Variant& out);
  bool Inert(const detail::Expr& e) {
    if (e.kind == detail::EK::Const || e.kind == detail::EK::Local) return true;
    return e.kind == detail::EK::Name && InertName(e);
  }
  bool InertName(const detail::Expr& e);
  // The place of a constant or a local variable, read in place; null for any
  // other node.
  __attribute__((always_inline)) const Variant* Place(const detail::Expr& e, detail::Frame& f) {
    if (e.kind == detail::EK::Local) return &Charged(*f.refs[e.slot]);
    if (e.kind == detail::EK::Const) return &e.value;
    return nullptr;
  }
  const Variant& ValueOf(const detail::Expr& e, detail::Frame& f, Variant& tmp) {
    if (const Variant* p = Place(e, f)) return *p;
    return ValueOfOther(e, f, tmp);
  }
  // ValueOf for a node that is no constant and no local.
  const Variant& ValueOfOther(const detail::Expr& e, detail::Frame& f, Variant& tmp) {
    if (e.kind == detail::EK::Name) return ValueOfNode(e, f, tmp);
    e.fn(*this, e, f, tmp);
    return tmp;
  }
  const Variant& ValueOfNode(const detail::Expr& e, detail::Frame& f, Variant& tmp);
  Variant* Ref(const detail::Expr& e, detail::Frame& f, bool forWrite);
  Variant* VarRef(const detail::Expr& e, detail::Frame& f, bool forWrite);
  void Resolve(const detail::Expr& e) {
    if (e.cache.gen != gen) ResolveName(e);
  }
  void ResolveName(const detail::Expr& e);
  Variant CallProc(const detail::Proc& p, const std::vector<detail::ExprP>& args, detail::Frame& caller);
  // Runs p on its variables; its result (Empty for a Sub) is moved into `out`.
  void RunProc(const detail::Proc& p, std::vector<Variant>& storage, std::vector<Variant*>& refs, Variant& out);
  // A built-in on its evaluated arguments: their count and the work of their
  // texts are checked first.
  void CallBuiltin(const detail::BuiltinInfo& info, detail::BuiltinArgs a, Variant& out) {
    const int n = int(a.size());
    if (n < info.minArgs || (info.maxArgs >= 0 && n > info.maxArgs)) Raise(450);
    // A required argument left out is refused before any work is counted;
    // the work of a string function grows with its texts.
    size_t bytes = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      const VType t = a[i].type;
      if (t == VType::String) bytes += a[i].s.size() / kWorkTextBytes;
      else if (t == VType::Missing && int(i) < info.minArgs) Raise(450);
    }
    if (bytes) {
      steps += bytes;
      if (steps > budget) FatalBudget();
    }
    if (info.fn) info.fn(*this, a, out);
    else out = BuiltinSwitch(info.id, a);
  }
  Variant BuiltinSwitch(int id, detail::BuiltinArgs args);
  detail::Flow ExecBlock(const detail::Block& b, detail::Frame& f) { return ExecBlockFrom(b, 0, f); }
  // The statements of b from the one at `from` on.
  detail::Flow ExecBlockFrom(const detail::Block& b, size_t from, detail::Frame& f);
  // ExecBlock written out where it runs often (a loop's round, a
  // procedure's body): without On Error Resume Next the statements run
  // here, and ExecBlockFrom takes over once it is on.
  __attribute__((always_inline)) detail::Flow ExecBody(const detail::Block& b, detail::Frame& f) {
    for (size_t i = 0, n = b.size(); i < n; ++i) {
      if (f.resumeNext) return ExecBlockFrom(b, i, f);
      const detail::Flow r = ExecOne(*b[i], f);
      if (r != detail::Flow::Normal) return r;
    }
    return detail::Flow::Normal;
  }
  detail::Flow Exec(const detail::Stmt& s, detail::Frame& f);
  detail::Flow ExecAssignLocal(const detail::Stmt& s, detail::Frame& f);
  // A statement without On Error Resume Next.
  __attribute__((always_inline)) detail::Flow ExecOne(const detail::Stmt& s, detail::Frame& f) {
    if (!s.intSteps.empty()) return ExecIntSteps(s, f);
    if (s.kind == detail::SK::Assign && s.target->kind == detail::EK::Local) return ExecAssignLocal(s, f);
    return Exec(s, f);
  }
  // An assignment with a whole-number program (Stmt::intSteps), run within
  // the budget; where the program gives up, ExecAssignLocal takes it.
  __attribute__((always_inline)) detail::Flow ExecIntSteps(const detail::Stmt& s, detail::Frame& f);
  // ExecAssignLocal's ways with a value that is no whole number.
  __attribute__((always_inline)) void StoreLocal(const detail::Stmt& s, detail::Frame& f, Variant& v);
  __attribute__((always_inline)) void EvalAndStoreLocal(const detail::Stmt& s, detail::Frame& f);
  void Assign(const detail::Stmt& s, detail::Frame& f);
  void DimArray(Variant& target, const std::vector<detail::ExprP>& dims, detail::Frame& f, bool preserve, bool isDim);
  int GlobalSlot(const std::string& lname, bool create);
  void SetErr(const ScriptFault& fault);
  void ClearErr();
  ScriptError MakeError(const detail::Located& l, bool compile) const;

  // Strings and dates through the hooks.
  std::string Str(const Variant& v);
  double NowSerial() {
    double d = hooks->Now();
    return (d >= kMinDate && d <= kMaxDate) ? d : 0.0;  // a broken clock reads as day 0
  }
  // A value read from a variable: copying a long text counts as work.
  __attribute__((always_inline)) const Variant& Charged(const Variant& v) {
    if (v.type == VType::String && v.s.size() >= kWorkTextBytes) Charge(v.s.size());
    return v;
  }
  bool IsLead(unsigned char c) const { return anyLeadByte && leadByte[c]; }
};

// Element of an array by indices; 9 when out of range. `forWrite` gives the
// array its own copy first when it is shared.
Variant* ArrayElement(Variant& arr, const Variant* idx, size_t n, bool forWrite);

// The decimal digits of a whole number written backwards ending at `end`
// (room for 11 characters before it); returns where they start.
inline char* WholeNumberDigits(int32_t x, char* end) {
  char* q = end;
  uint32_t m = x < 0 ? uint32_t(0) - uint32_t(x) : uint32_t(x);
  do {
    *--q = char('0' + m % 10);
    m /= 10;
  } while (m);
  if (x < 0) *--q = '-';
  return q;
}

}  // namespace mx::vbs
