#include "platform/vbscript/interp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <new>
#include <optional>

namespace mx::vbs {

using namespace detail;

namespace {

std::string LowerName(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

ScriptFault NamedFault(int number, const std::string& name) {
  return ScriptFault{number, std::string(StandardErrorText(number)) + ": '" + name + "'"};
}

}  // namespace

// ---- hooks and helpers ----

double ScriptHostHooks::Now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  return MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string ResultText(const Variant& v) {
  switch (v.type) {
    case VType::Empty:
    case VType::Null:
    case VType::Array:
    case VType::Object:
    case VType::Missing: return std::string();
    default:
      try {
        return ToStr(v);
      } catch (const ScriptFault&) {
        return std::string();
      }
  }
}

bool ResultInteger(const Variant& v, int32_t& out) {
  try {
    if (v.type == VType::Array || v.type == VType::Object || v.type == VType::Missing || v.IsNull()) return false;
    out = ToLong(v);
    return true;
  } catch (const ScriptFault&) {
    return false;
  }
}

Variant* ArrayElement(Variant& arr, const Variant* idx, size_t n, bool forWrite) {
  if (arr.type != VType::Array || !arr.arr) Raise(13);
  ArrayData* a = arr.arr.get();
  if (n != a->ubound.size()) Raise(9);
  size_t off = 0, mul = 1;
  for (size_t d = 0; d < n; ++d) {
    int32_t i = ToLong(idx[d]);
    if (i < 0 || i > a->ubound[d]) Raise(9);
    off += size_t(i) * mul;
    mul *= size_t(a->ubound[d]) + 1;
  }
  if (off >= a->data.size()) Raise(9);
  if (forWrite && arr.arr.use_count() > 1) {
    arr.arr = std::make_shared<ArrayData>(*a);
    a = arr.arr.get();
  }
  return &a->data[off];
}

std::string Engine::Impl::Str(const Variant& v) {
  if (v.type == VType::Date) {
    std::string out;
    if (hooks->FormatDate(v.u.d, 0, out)) return out;
  }
  return ToStr(v);
}

void Engine::Impl::FatalBudget() {
  ScriptFault f{kErrStepBudget, "Script stopped: too many steps", true};
  throw f;
}

void Engine::Impl::CheckStack() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (stackBase && stackBase > here && stackBase - here > engine.limits_.maxStackBytes) Raise(28);
}

void Engine::Impl::SetErr(const ScriptFault& fault) {
  errNumber = fault.number;
  errDescription = fault.description;
  errSource = fault.source.empty() ? std::string("Microsoft VBScript runtime error") : fault.source;
}

void Engine::Impl::ClearErr() {
  errNumber = 0;
  errDescription.clear();
  errSource.clear();
}

int Engine::Impl::GlobalSlot(const std::string& lname, bool create) {
  auto it = globalIndex.find(lname);
  if (it != globalIndex.end()) return it->second;
  if (!create) return -1;
  int idx = int(globals.size());
  globals.push_back(Global{lname, Variant(), false});
  globalIndex.emplace(lname, idx);
  ++gen;
  return idx;
}

ScriptError Engine::Impl::MakeError(const Located& l, bool compile) const {
  ScriptError e;
  e.number = l.fault.number;
  e.description = l.fault.description;
  e.line = l.pos.line;
  e.column = l.pos.col;
  e.compileError = compile;
  if (l.sourceId >= 0 && size_t(l.sourceId) < sources.size() && l.pos.line > 0) {
    const std::string& src = sources[size_t(l.sourceId)];
    size_t start = 0;
    int line = 1;
    for (size_t i = 0; i < src.size() && line < l.pos.line; ++i) {
      if (src[i] == '\r' || src[i] == '\n') {
        if (src[i] == '\r' && i + 1 < src.size() && src[i + 1] == '\n') ++i;
        ++line;
        start = i + 1;
      }
    }
    size_t end = start;
    while (end < src.size() && src[end] != '\r' && src[end] != '\n') ++end;
    e.sourceLine = src.substr(start, end - start);
  }
  return e;
}

inline void Engine::Impl::BeginRun() {
  retiredProcs.clear();  // nothing runs any more
  earlierSteps += steps;
  steps = 0;
  budget = engine.limits_.stepBudget;
  if (const uint64_t total = engine.limits_.totalStepBudget; total != 0)
    budget = std::min(budget, total > earlierSteps ? total - earlierSteps : 0);
  depth = 0;
  stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// ---- names ----

void Engine::Impl::ResolveName(const Expr& e) {
  NameCache c;
  c.gen = gen;
  auto g = globalIndex.find(e.name);
  if (g != globalIndex.end()) {
    c.kind = kNkGlobal;
    c.index = g->second;
    c.global = &globals[size_t(g->second)].v;
  } else if (auto p = procIndex.find(e.name); p != procIndex.end()) {
    c.kind = kNkProc;
    c.index = p->second;
  } else if (const BuiltinInfo* b = FindBuiltin(e.name)) {
    c.kind = kNkBuiltin;
    c.index = b->id;
    c.builtin = b;
  } else if (const Variant* k = FindConstant(e.name)) {
    c.kind = kNkConst;
    c.constant = k;
  } else {
    c.kind = kNkUndefined;
  }
  e.cache = c;
}

// The variable an expression names (a local, or a global), or null.
Variant* Engine::Impl::VarRef(const Expr& e, Frame& f, bool forWrite) {
  if (e.slot >= 0) {
    if (forWrite && f.proc->readonly[size_t(e.slot)] && !initConst) throw NamedFault(501, e.display);
    return f.refs[e.slot];
  }
  Resolve(e);
  switch (e.cache.kind) {
    case kNkGlobal: {
      Global& g = globals[size_t(e.cache.index)];
      if (forWrite && g.readonly && !initConst) throw NamedFault(501, e.display);
      return &g.v;
    }
    case kNkUndefined:
      if (f.proc->explicitVars) throw NamedFault(500, e.display);
      if (!forWrite) return nullptr;
      {
        int idx = GlobalSlot(e.name, true);
        return &globals[size_t(idx)].v;
      }
    default:
      if (forWrite) throw NamedFault(501, e.display);
      return nullptr;
  }
}

Variant* Engine::Impl::Ref(const Expr& e, Frame& f, bool forWrite) {
  switch (e.kind) {
    case EK::Local:
      if (forWrite && f.proc->readonly[size_t(e.slot)] && !initConst) throw NamedFault(501, e.display);
      return f.refs[e.slot];
    case EK::Name: return VarRef(e, f, forWrite);
    case EK::Call: {
      Variant* base = VarRef(e, f, forWrite);
      if (!base) {
        if (e.cache.kind == kNkUndefined) throw NamedFault(13, e.display);
        throw NamedFault(501, e.display);
      }
      if (base->type != VType::Array) throw NamedFault(13, e.display);
      Scratch sc(*this);
      auto& idx = sc.vals();
      for (auto& a : e.args) idx.push_back(Eval(*a, f));
      errPos = e.pos;
      if (forWrite && base->arr && base->arr.use_count() > 1) Charge(base->arr->data.size() * 16);
      return ArrayElement(*base, idx.data(), idx.size(), forWrite);
    }
    default: Raise(501);
  }
}

// ---- expressions ----

bool Engine::Impl::Truth(const Expr& e, Frame& f) {
  Variant v = Eval(e, f);
  if (v.type == VType::Boolean) return v.u.b;
  if (v.IsNull()) return false;
  errPos = e.pos;
  return ToBool(v);
}

Variant Engine::Impl::EvalNode(const Expr& e, Frame& f) {
  switch (e.kind) {
    case EK::Const: return e.value;
    case EK::Local: return Charged(*f.refs[e.slot]);
    case EK::Paren: return Eval(*e.a, f);
    case EK::Name: {
      Resolve(e);
      switch (e.cache.kind) {
        case kNkGlobal: return Charged(globals[size_t(e.cache.index)].v);
        case kNkConst: return *e.cache.constant;
        case kNkUndefined:
          if (f.proc->explicitVars) {
            errPos = e.pos;
            throw NamedFault(500, e.display);
          }
          return Variant();
        default: return EvalCall(e, f);
      }
    }
    case EK::Call: return EvalCall(e, f);
    case EK::Unary: {
      Variant a = Eval(*e.a, f);
      errPos = e.pos;
      switch (e.op) {
        case Op::Neg: return OpNeg(a);
        case Op::Not: return OpNot(a);
        default:
          if (a.type == VType::Object || a.type == VType::Array) Raise(13);
          return a;
      }
    }
    case EK::Binary: return EvalBinary(e, f);
    case EK::ErrProp: {
      errPos = e.pos;
      switch (ErrProp(e.errProp)) {
        case ErrProp::Number: return Variant::Long(errNumber);
        case ErrProp::Description: return Variant::Str(errDescription);
        case ErrProp::Source: return Variant::Str(errSource);
        default:
          if (!e.a) throw NamedFault(438, e.display);
          {
            Variant base = Eval(*e.a, f);
            errPos = e.pos;
            if (base.type == VType::Object && base.u.obj == ObjKind::Nothing) Raise(91);
            if (base.type == VType::Object) throw NamedFault(438, e.display);
            Raise(424);
          }
      }
    }
    case EK::Missing: return Variant::Missing();
    case EK::Index: {
      Variant base = Eval(*e.a, f);
      Scratch sc(*this);
      auto& idx = sc.vals();
      for (auto& a : e.args) idx.push_back(Eval(*a, f));
      errPos = e.pos;
      if (base.type != VType::Array) Raise(13);
      return *ArrayElement(base, idx.data(), idx.size(), false);
    }
  }
  return Variant();
}

// Whether evaluating e can run script code or change a variable: a constant,
// a local or a global variable cannot.
bool Engine::Impl::InertName(const Expr& e) {
  Resolve(e);
  return e.cache.kind == kNkGlobal || e.cache.kind == kNkConst;
}

// The value of e, read in place where e is a constant or names a variable;
// `tmp` holds any other value.
const Variant& Engine::Impl::ValueOfNode(const Expr& e, Frame& f, Variant& tmp) {
  switch (e.kind) {
    case EK::Const: return e.value;
    case EK::Local: return Charged(*f.refs[e.slot]);
    case EK::Name:
      Resolve(e);
      if (e.cache.kind == kNkGlobal) return Charged(*e.cache.global);
      if (e.cache.kind == kNkConst) return *e.cache.constant;
      break;
    default: break;
  }
  e.fn(*this, e, f, tmp);
  return tmp;
}

namespace {

inline bool IsArithOp(Op op) { return op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Mod; }

__attribute__((always_inline)) inline bool AsIntVal(const Variant& v, IntVal& r) {
  if (v.type == VType::Integer) {
    r = IntVal{v.u.i, true};
    return true;
  }
  if (v.type == VType::Long) {
    r = IntVal{v.u.l, false};
    return true;
  }
  return false;
}

// + - * or Mod (q not 0) of two whole numbers, exactly.
__attribute__((always_inline)) inline int64_t WholeArith(Op op, int64_t p, int64_t q) {
  switch (op) {
    case Op::Add: return p + q;
    case Op::Sub: return p - q;
    case Op::Mul: return p * q;
    default: return p % q;
  }
}

// The result z of an operator on x and y with the subtype the operators give
// it: Integer when both operands are and it fits, else Long; false when it
// fits neither (the operators then give a Double).
__attribute__((always_inline)) inline bool WholeResult(IntVal x, IntVal y, int64_t z, IntVal& r) {
  if (x.isInt16 && y.isInt16 && z >= INT16_MIN && z <= INT16_MAX) {
    r = IntVal{int32_t(z), true};
    return true;
  }
  if (z >= INT32_MIN && z <= INT32_MAX) {
    r = IntVal{int32_t(z), false};
    return true;
  }
  return false;
}

// v made the whole number r, with its subtype.
__attribute__((always_inline)) inline void SetIntVal(Variant& v, IntVal r) {
  if (r.isInt16) v.SetInt(int16_t(r.v));
  else v.SetLong(r.v);
}

// Add, Sub, Mul and Mod of Integer and Long operands, giving what the
// operators give (Integer when both are and it fits, else Long, else Double)
// without their general type dispatch. False for other operands or operators.
__attribute__((always_inline)) inline bool IntegerArith(Op op, const Variant& a, const Variant& b, Variant& out) {
  IntVal x, y, r;
  if (!AsIntVal(a, x) || !AsIntVal(b, y) || !IsArithOp(op)) return false;
  if (op == Op::Mod && y.v == 0) Raise(11);
  const int64_t z = WholeArith(op, x.v, y.v);
  if (WholeResult(x, y, z, r)) SetIntVal(out, r);
  else out.SetDouble(double(z));
  return true;
}

}  // namespace

Variant Engine::Impl::EvalBinary(const Expr& e, Frame& f) {
  // Operands are evaluated left to right; Null and type rules live in the
  // operators. The left one is read in place only when the right one cannot
  // change it.
  Variant ta, tb;
  const Variant& a = Inert(*e.b) ? ValueOf(*e.a, f, ta) : (e.a->fn(*this, *e.a, f, ta), ta);
  const Variant& b = ValueOf(*e.b, f, tb);
  errPos = e.pos;
  return BinaryOp(e, a, b, ta);
}

Variant Engine::Impl::BinaryOp(const Expr& e, const Variant& a, const Variant& b, Variant& ta) {
  {
    Variant r;
    if (IntegerArith(e.op, a, b, r)) return r;
  }
  switch (e.op) {
    case Op::Add: {
      Variant r = OpAdd(a, b);
      if (r.IsString()) Charge(r.s.size());
      return r;
    }
    case Op::Sub: return OpSub(a, b);
    case Op::Mul: return OpMul(a, b);
    case Op::Div: return OpDiv(a, b);
    case Op::IntDiv: return OpIntDiv(a, b);
    case Op::Mod: return OpMod(a, b);
    case Op::Pow: return OpPow(a, b);
    case Op::Concat: {
      if (a.type == VType::Date || b.type == VType::Date) {
        if (a.IsNull() && b.IsNull()) return Variant::Null();
        std::string r = a.IsNull() ? std::string() : Str(a);
        std::string rb = b.IsNull() ? std::string() : Str(b);
        if (r.size() + rb.size() > kMaxStringBytes) Raise(14);
        Charge(r.size() + rb.size());
        return Variant::Str(r + rb);
      }
      // A text built by the left operand is extended in place, so a chain
      // of & copies each piece once.
      if (&a == &ta && ta.IsString() &&
          (b.type == VType::String || b.type == VType::Integer || b.type == VType::Long ||
           b.type == VType::Empty || b.type == VType::Null)) {
        if (b.IsString()) {
          if (ta.s.size() + b.s.size() > kMaxStringBytes) Raise(14);
          ta.s += b.s;
        } else {
          std::string rb = ToStrOrEmpty(b);
          if (ta.s.size() + rb.size() > kMaxStringBytes) Raise(14);
          ta.s += rb;
        }
        Charge(ta.s.size());
        return std::move(ta);
      }
      Variant r = OpConcat(a, b);
      Charge(r.s.size());
      return r;
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
      if (a.IsString() || b.IsString()) Charge(a.s.size() + b.s.size());
      int c = Compare(a, b, e.a->literal, e.b->literal);
      if (c == 2) return Variant::Null();
      bool r = false;
      switch (e.op) {
        case Op::Eq: r = c == 0; break;
        case Op::Ne: r = c != 0; break;
        case Op::Lt: r = c < 0; break;
        case Op::Gt: r = c > 0; break;
        case Op::Le: r = c <= 0; break;
        default: r = c >= 0; break;
      }
      return Variant::Bool(r);
    }
    case Op::Is:
      if (a.type != VType::Object || b.type != VType::Object) Raise(424);
      return Variant::Bool(a.u.obj == b.u.obj);
    case Op::And: return OpLogic(LogicOp::And, a, b);
    case Op::Or: return OpLogic(LogicOp::Or, a, b);
    case Op::Xor: return OpLogic(LogicOp::Xor, a, b);
    case Op::Eqv: return OpLogic(LogicOp::Eqv, a, b);
    case Op::Imp: return OpLogic(LogicOp::Imp, a, b);
    default: Raise(51);
  }
}

Variant Engine::Impl::EvalCall(const Expr& e, Frame& f) {
  // A local or global holding an array is indexed; otherwise the name is a procedure.
  Variant* var = nullptr;
  if (e.slot >= 0) {
    var = f.refs[e.slot];
  } else {
    Resolve(e);
    switch (e.cache.kind) {
      case kNkGlobal: var = &globals[size_t(e.cache.index)].v; break;
      case kNkProc: {
        // A procedure replaced while it runs stays alive (retiredProcs).
        const Proc& proc = *procs[size_t(e.cache.index)];
        errPos = e.pos;
        Variant r = CallProc(proc, e.args, f);
        return r;
      }
      case kNkBuiltin: {
        Variant r;
        CallBuiltinNode(e, f, r);
        return r;
      }
      case kNkConst:
        errPos = e.pos;
        if (e.args.empty()) return *e.cache.constant;
        throw NamedFault(13, e.display);
      default:
        errPos = e.pos;
        if (f.proc->explicitVars) throw NamedFault(500, e.display);
        throw NamedFault(13, e.display);
    }
  }
  if (e.kind == EK::Name || e.args.empty()) return Charged(*var);
  if (var->type != VType::Array) {
    errPos = e.pos;
    throw NamedFault(13, e.display);
  }
  Scratch sc(*this);
  auto& idx = sc.vals();
  for (auto& a : e.args) idx.push_back(Eval(*a, f));
  errPos = e.pos;
  // The element is read from the variable as it is after the indices ran.
  return *ArrayElement(*var, idx.data(), idx.size(), false);
}

namespace {

// Calls the built-in of `e` with its n <= Room arguments, each read in place
// when it is a constant, or a variable no later argument can change
// (`read` gives such a value, using the temporary when it must), and
// evaluated into a temporary on the stack otherwise.
template <size_t Room, class Read>
[[gnu::always_inline]] inline void CallWithArgs(Engine::Impl& im, const Expr& e, Frame& f, size_t n, Variant& out,
                                                Read read) {
  const Variant* ptrs[Room];
  alignas(Variant) unsigned char raw[Room * sizeof(Variant)];
  Variant* tmp = reinterpret_cast<Variant*>(raw);
  struct Made {
    Variant* p;
    size_t n = 0;
    ~Made() {
      for (size_t i = 0; i < n; ++i) p[i].~Variant();
    }
  } made{tmp};
  for (size_t i = 0; i < n; ++i) {
    const Expr& x = *e.args[i];
    // A constant of the text never changes.
    if (x.kind == EK::Const) {
      ptrs[i] = &x.value;
      continue;
    }
    bool inPlace = true;
    if (i + 1 < e.leafTail)
      for (size_t j = i + 1; j < n && inPlace; ++j) inPlace = im.Inert(*e.args[j]);
    if (inPlace) {
      if (const Variant* p = im.Place(x, f)) {
        ptrs[i] = p;
        continue;
      }
    }
    Variant* t = new (tmp + made.n) Variant();
    ++made.n;
    if (inPlace) {
      ptrs[i] = &read(x, *t);
    } else {
      x.fn(im, x, f, *t);
      ptrs[i] = t;
    }
  }
  im.errPos = e.pos;
  im.CallBuiltin(*e.cache.builtin, BuiltinArgs{ptrs, n}, out);
}

}  // namespace

// The arguments of a built-in are read where they are (a variable, a constant)
// when no later argument can change them, and evaluated into temporaries
// otherwise; they stay on the stack when there are few.
void Engine::Impl::CallBuiltinNode(const Expr& e, Frame& f, Variant& out) {
  const size_t n = e.args.size();
  constexpr size_t kInline = 4;
  if (n <= kInline) {
    CallWithArgs<kInline>(*this, e, f, n, out,
                          [&](const Expr& x, Variant& t) -> const Variant& { return ValueOfNode(x, f, t); });
    return;
  }
  Scratch sc(*this);
  auto& vals = sc.vals();
  auto& ptrs = sc.ptrs();
  vals.reserve(n);
  for (auto& a : e.args) vals.push_back(Eval(*a, f));
  for (Variant& v : vals) ptrs.push_back(&v);
  errPos = e.pos;
  CallBuiltin(*e.cache.builtin, BuiltinArgs{ptrs.data(), n}, out);
}

// ---- evaluation of compiled nodes ----

void detail::EvalGeneral(Engine::Impl& im, const Expr& e, Frame& f, Variant& out) { out = im.EvalNode(e, f); }

namespace {

using Impl = Engine::Impl;

void EvConst(Impl&, const Expr& e, Frame&, Variant& out) { out = e.value; }

void EvLocal(Impl& im, const Expr& e, Frame& f, Variant& out) { out = im.Charged(*f.refs[e.slot]); }

void EvParen(Impl& im, const Expr& e, Frame& f, Variant& out) { e.a->fn(im, *e.a, f, out); }

void EvName(Impl& im, const Expr& e, Frame& f, Variant& out) {
  im.Resolve(e);
  switch (e.cache.kind) {
    case kNkGlobal: out = im.Charged(*e.cache.global); return;
    case kNkConst: out = *e.cache.constant; return;
    case kNkBuiltin:
      im.errPos = e.pos;
      im.CallBuiltin(*e.cache.builtin, BuiltinArgs{nullptr, 0}, out);
      return;
    default: out = im.EvalNode(e, f); return;
  }
}

// Whether a call by name (no local array of that name) is of a built-in;
// any other is evaluated into `out` here.
__attribute__((always_inline)) inline bool CallsBuiltin(Impl& im, const Expr& e, Frame& f, Variant& out) {
  im.Resolve(e);
  if (e.cache.kind == kNkBuiltin) return true;
  out = im.EvalCall(e, f);
  return false;
}

void EvCall(Impl& im, const Expr& e, Frame& f, Variant& out) {
  if (e.slot >= 0) out = im.EvalCall(e, f);
  else if (CallsBuiltin(im, e, f, out)) im.CallBuiltinNode(e, f, out);
}

// A call by name with N arguments (no local array of that name): a built-in
// evaluates its arguments here, in place where it can.
template <size_t N>
void EvCallN(Impl& im, const Expr& e, Frame& f, Variant& out) {
  if (!CallsBuiltin(im, e, f, out)) return;
  constexpr size_t kRoom = N > 0 ? N : 1;
  CallWithArgs<kRoom>(im, e, f, N, out,
                      [&](const Expr& x, Variant& t) -> const Variant& { return im.ValueOfOther(x, f, t); });
}

// A call by name with N arguments that are all constants or locals: a
// built-in reads every one in place.
template <size_t N>
void EvCallLeaves(Impl& im, const Expr& e, Frame& f, Variant& out) {
  if (!CallsBuiltin(im, e, f, out)) return;
  if (e.foldGen == im.gen) {
    im.errPos = e.pos;
    out = e.folded;
    return;
  }
  const Variant* ptrs[N];
  for (size_t i = 0; i < N; ++i) ptrs[i] = im.Place(*e.args[i], f);
  im.errPos = e.pos;
  im.CallBuiltin(*e.cache.builtin, BuiltinArgs{ptrs, N}, out);
  // A pure built-in on constants gives the same every time: its result is
  // kept where no text it reads or makes is long enough to count as work
  // (so that keeping it changes no count).
  if (e.constArgs && e.cache.builtin->pure && out.type != VType::Array && out.s.size() < Impl::kWorkTextBytes) {
    for (size_t i = 0; i < N; ++i)
      if (ptrs[i]->s.size() >= Impl::kWorkTextBytes) return;
    e.folded = out;
    e.foldGen = im.gen;
  }
}

void EvBinary(Impl& im, const Expr& e, Frame& f, Variant& out) { out = im.EvalBinary(e, f); }

// -a: a whole number or a Double is negated where it was evaluated.
void EvNeg(Impl& im, const Expr& e, Frame& f, Variant& out) {
  e.a->fn(im, *e.a, f, out);
  im.errPos = e.pos;
  if (out.type == VType::Integer && out.u.i != INT16_MIN) {
    out.SetInt(int16_t(-out.u.i));
    return;
  }
  if (out.type == VType::Long && out.u.l != INT32_MIN) {
    out.SetLong(-out.u.l);
    return;
  }
  if (out.type == VType::Double) {
    out.SetDouble(-out.u.d);
    return;
  }
  Variant a = std::move(out);
  out = OpNeg(a);
}

// A temporary made only when an operand needs one (most are read in place).
class LazyVariant {
 public:
  LazyVariant() {}
  ~LazyVariant() {
    if (made_) v_.~Variant();
  }
  LazyVariant(const LazyVariant&) = delete;
  LazyVariant& operator=(const LazyVariant&) = delete;
  Variant& Make() {
    new (&v_) Variant();
    made_ = true;
    return v_;
  }

 private:
  union {
    Variant v_;
  };
  bool made_ = false;
};

// The operands of a binary operator, evaluated left to right. The left one is
// read in place when it is a constant of the text, or a variable that the
// right one cannot change; else it is evaluated into `out`; the right one is read in place
// or evaluated into `tb`. `a` may thus be `out` itself: an operator reads its
// operands before it writes its result.
struct Operands {
  const Variant* a;
  const Variant* b;
};
__attribute__((always_inline)) inline Operands EvalOperands(Impl& im, const Expr& e, Frame& f, Variant& out,
                                                           LazyVariant& tb) {
  const Expr& ea = *e.a;
  const Expr& eb = *e.b;
  const Variant* pa;
  if (ea.kind == EK::Const || eb.kind == EK::Local || eb.kind == EK::Const || im.Inert(eb)) {
    pa = im.Place(ea, f);
    if (!pa) pa = &im.ValueOfOther(ea, f, out);
  } else {
    ea.fn(im, ea, f, out);
    pa = &out;
  }
  const Variant* pb = im.Place(eb, f);
  if (!pb) pb = &im.ValueOfOther(eb, f, tb.Make());
  return {pa, pb};
}

// The general operator for operands where `a` may be `out`.
void GeneralBinary(Impl& im, const Expr& e, const Variant& a, const Variant& b, Variant& out) {
  if (&a == &out) {
    Variant ta = std::move(out);
    out = im.BinaryOp(e, ta, b, ta);
  } else {
    Variant ta;
    out = im.BinaryOp(e, a, b, ta);
  }
}

// Add, Sub, Mul, Mod: Integer and Long operands without the general dispatch.
template <Op kOp>
void EvArith(Impl& im, const Expr& e, Frame& f, Variant& out) {
  LazyVariant tb;
  const Operands o = EvalOperands(im, e, f, out, tb);
  im.errPos = e.pos;
  if (IntegerArith(kOp, *o.a, *o.b, out)) return;
  GeneralBinary(im, e, *o.a, *o.b, out);
}

// Add, Sub, Mul, Mod of two constants or locals, read in place.
template <Op kOp, bool kLocalA, bool kLocalB>
void EvArithLeaves(Impl& im, const Expr& e, Frame& f, Variant& out) {
  const Variant& a = kLocalA ? *f.refs[e.a->slot] : e.a->value;
  const Variant& b = kLocalB ? *f.refs[e.b->slot] : e.b->value;
  if (a.type != VType::String && b.type != VType::String) {
    im.errPos = e.pos;
    if (IntegerArith(kOp, a, b, out)) return;
  } else {
    if (kLocalA) im.Charged(a);
    if (kLocalB) im.Charged(b);
    im.errPos = e.pos;
  }
  GeneralBinary(im, e, a, b, out);
}

// Comparisons; two Integer or Long operands compare without the general dispatch.
template <Op kOp>
void EvCompare(Impl& im, const Expr& e, Frame& f, Variant& out) {
  LazyVariant tb;
  const Operands o = EvalOperands(im, e, f, out, tb);
  const Variant& a = *o.a;
  const Variant& b = *o.b;
  im.errPos = e.pos;
  int c;
  if ((a.type == VType::Integer || a.type == VType::Long) && (b.type == VType::Integer || b.type == VType::Long)) {
    const int32_t x = a.type == VType::Integer ? a.u.i : a.u.l;
    const int32_t y = b.type == VType::Integer ? b.u.i : b.u.l;
    c = x < y ? -1 : x > y ? 1 : 0;
  } else {
    if (a.IsString() || b.IsString()) im.Charge(a.s.size() + b.s.size());
    c = Compare(a, b, e.a->literal, e.b->literal);
    if (c == 2) {
      out = Variant::Null();
      return;
    }
  }
  bool r;
  switch (kOp) {
    case Op::Eq: r = c == 0; break;
    case Op::Ne: r = c != 0; break;
    case Op::Lt: r = c < 0; break;
    case Op::Gt: r = c > 0; break;
    case Op::Le: r = c <= 0; break;
    default: r = c >= 0; break;
  }
  out.SetBool(r);
}

// The text an operand of & gives without the general conversion: a text, a
// whole number, Empty or Null (""); false for other values.
struct Piece {
  const char* p = "";
  size_t n = 0;
  char buf[12];
};
inline bool PieceOf(const Variant& v, Piece& pc) {
  switch (v.type) {
    case VType::String:
      pc.p = v.s.data();
      pc.n = v.s.size();
      return true;
    case VType::Integer:
    case VType::Long: {
      const int32_t x = v.type == VType::Integer ? v.u.i : v.u.l;
      char* end = pc.buf + sizeof pc.buf;
      char* q = WholeNumberDigits(x, end);
      pc.p = q;
      pc.n = size_t(end - q);
      return true;
    }
    case VType::Empty:
    case VType::Null: return true;
    default: return false;
  }
}

// a & b. The left operand is evaluated into `out` (or read in place), and a
// text there is extended in place, so a chain of & copies each piece once.
void EvConcat(Impl& im, const Expr& e, Frame& f, Variant& out) {
  LazyVariant tb;
  const Operands o = EvalOperands(im, e, f, out, tb);
  const Variant& a = *o.a;
  const Variant& b = *o.b;
  im.errPos = e.pos;
  Piece pa, pb;
  if (!(a.IsNull() && b.IsNull()) && PieceOf(a, pa) && PieceOf(b, pb)) {
    if (pa.n + pb.n > kMaxStringBytes) Raise(14);
    if (&a == &out && a.IsString()) {
      out.s.append(pb.p, pb.n);
    } else {
      // pa is a text elsewhere or the digits in pa.buf: out can be rebuilt.
      out.type = VType::String;
      out.u = decltype(out.u){};
      if (out.arr) out.arr.reset();
      if (pa.n + pb.n > out.s.capacity()) out.s.reserve(pa.n + pb.n);
      out.s.clear();
      out.s.append(pa.p, pa.n);
      out.s.append(pb.p, pb.n);
    }
    im.Charge(out.s.size());
    return;
  }
  GeneralBinary(im, e, a, b, out);
}

// ---- whole-number evaluation ----

inline Variant FromIntVal(IntVal x) { return x.isInt16 ? Variant::Int(int16_t(x.v)) : Variant::Long(x.v); }

// Any node: its evaluator, the value then looked at.
bool IGeneral(Impl& im, const Expr& e, Frame& f, IntVal& r, std::optional<Variant>& spill) {
  Variant& v = spill.emplace();
  e.fn(im, e, f, v);
  return AsIntVal(v, r);
}

// (a): the value of a, as a whole number where it is one.
bool IParen(Impl& im, const Expr& e, Frame& f, IntVal& r, std::optional<Variant>& spill) {
  return e.a->ifn(im, *e.a, f, r, spill);
}

bool IConst(Impl&, const Expr& e, Frame&, IntVal& r, std::optional<Variant>& spill) {
  if (AsIntVal(e.value, r)) return true;
  spill.emplace(e.value);
  return false;
}

bool ILocal(Impl& im, const Expr& e, Frame& f, IntVal& r, std::optional<Variant>& spill) {
  const Variant& v = *f.refs[e.slot];
  if (AsIntVal(v, r)) return true;
  spill.emplace(im.Charged(v));
  return false;
}

// The operator of IArith on two whole numbers.
template <Op kOp>
__attribute__((always_inline)) inline bool IntOp(IntVal x, IntVal y, IntVal& r, std::optional<Variant>& spill) {
  if (kOp == Op::Mod && y.v == 0) Raise(11);
  const int64_t z = WholeArith(kOp, x.v, y.v);
  if (WholeResult(x, y, z, r)) return true;
  spill.emplace(Variant::Double(double(z)));
  return false;
}

// IArith's general operator, once both operands are evaluated: each a whole
// number or in its spill (the left one's is `spill`).
template <Op kOp>
[[gnu::noinline]] bool IArithMixed(Impl& im, const Expr& e, bool ia, IntVal x, bool ib, IntVal y, IntVal& r,
                                   std::optional<Variant>& spill, std::optional<Variant>& tb) {
  im.errPos = e.pos;
  Variant ta = ia ? FromIntVal(x) : std::move(*spill);
  Variant vb = ib ? FromIntVal(y) : std::move(*tb);
  Variant res = im.BinaryOp(e, ta, vb, ta);
  if (AsIntVal(res, r)) return true;
  spill.emplace(std::move(res));
  return false;
}

// IArith once the left operand is evaluated (a whole number when `ia`, else
// in `spill`) and the right one is a constant or local that is no whole
// number, or the left one is none.
template <Op kOp>
[[gnu::noinline]] bool IArithRest(Impl& im, const Expr& e, Frame& f, bool ia, IntVal x, IntVal& r,
                                  std::optional<Variant>& spill) {
  IntVal y;
  std::optional<Variant> tb;
  const bool ib = e.b->ifn(im, *e.b, f, y, tb);
  if (ia && ib) {
    im.errPos = e.pos;
    return IntOp<kOp>(x, y, r, spill);
  }
  return IArithMixed<kOp>(im, e, ia, x, ib, y, r, spill, tb);
}

// + - * Mod: the operands left to right (each copied as it is evaluated, so
// a later operand changing an earlier one's variable does not matter); two
// whole numbers give what IntegerArith gives, anything else goes to the
// general operator.
template <Op kOp>
bool IArith(Impl& im, const Expr& e, Frame& f, IntVal& r, std::optional<Variant>& spill) {
  const Expr& ea = *e.a;
  const Expr& eb = *e.b;
  IntVal x, y;
  bool ia;
  if (ea.kind == EK::Local) {
    const Variant& v = *f.refs[ea.slot];
    ia = AsIntVal(v, x);
    if (!ia) spill.emplace(im.Charged(v));
  } else {
    ia = ea.ifn(im, ea, f, x, spill);
  }
  if (eb.kind == EK::Local || eb.kind == EK::Const) {
    const bool ib = AsIntVal(eb.kind == EK::Local ? *f.refs[eb.slot] : eb.value, y);
    if (!ia || !ib) return IArithRest<kOp>(im, e, f, ia, x, r, spill);
  } else if (!ia) {
    return IArithRest<kOp>(im, e, f, ia, x, r, spill);
  } else {
    std::optional<Variant> tb;
    if (!eb.ifn(im, eb, f, y, tb)) return IArithMixed<kOp>(im, e, true, x, false, y, r, spill, tb);
  }
  im.errPos = e.pos;
  return IntOp<kOp>(x, y, r, spill);
}

// The number CInt (toInt) or CLng reads from a part of a text that is plain
// digits, and no more than it takes without counting work; false for any
// other part.
__attribute__((always_inline)) inline bool PartNumber(std::string_view part, bool toInt, IntVal& r) {
  int32_t num;
  if (!PlainDigits(part, toInt ? 4 : 9, num)) return false;
  r = IntVal{num, toInt};
  return true;
}

// CInt or CLng of the part `part` of a text (`text` false: of Null), with
// `errPos` at the conversion.
[[gnu::noinline]] bool ConvertPart(Impl& im, const BuiltinInfo& bi, bool text, std::string_view part, IntVal& r,
                                   std::optional<Variant>& spill) {
  // At most 9 bytes: no work to count for the conversion.
  if (text && PartNumber(part, bi.role == BuiltinRole::CInt, r)) return true;
  Variant arg = text ? Variant::Str(std::string(part)) : Variant::Null();
  const Variant* ap = &arg;
  Variant& out = spill.emplace();
  im.CallBuiltin(bi, BuiltinArgs{&ap, 1}, out);
  return AsIntVal(out, r);
}

// ConvertPart of Left, Right or Mid on these arguments, with `errPos` at
// the inner call and its texts' work counted.
[[gnu::noinline]] bool ConvertSubText(Impl& im, const Expr& e, const BuiltinInfo& bi, const BuiltinInfo& sb,
                                      BuiltinArgs a, IntVal& r, std::optional<Variant>& spill) {
  std::string tmp;
  std::string_view part;
  const bool text = SubText(im, sb.role, a, tmp, part);
  im.errPos = e.pos;
  return ConvertPart(im, bi, text, part, r, spill);
}

inline bool WholeArg(const Variant& v, int32_t& out) {
  if (v.type == VType::Integer) out = v.u.i;
  else if (v.type == VType::Long) out = v.u.l;
  else return false;
  return true;
}

// The part of s that Left, Right or Mid (`role`) gives at place or length x
// and (Mid with a length) length len: false where SubText would refuse them.
__attribute__((always_inline)) inline bool PartAt(BuiltinRole role, const std::string& s, int32_t x, bool hasLen,
                                                 int32_t len, std::string_view& out) {
  const size_t size = s.size();
  if (role == BuiltinRole::Left || role == BuiltinRole::Right) {
    if (x < 0) return false;
    const size_t k = std::min(size_t(x), size);
    out = std::string_view(s.data() + (role == BuiltinRole::Left ? 0 : size - k), k);
    return true;
  }
  if (x < 1) return false;
  size_t end = size;
  if (hasLen) {
    if (len < 0) return false;
    end = std::min(size_t(x) - 1 + std::min(size_t(len), size), size);
  }
  const size_t b = std::min(size_t(x) - 1, size);
  out = end <= b ? std::string_view(s.data(), 0) : std::string_view(s.data() + b, end - b);
  return true;
}

// The part Left, Right or Mid (`role`, on n arguments) gives of a text of
// single-byte characters at whole-number places, as SubText finds it; false
// for any other arguments, and for those SubText refuses.
__attribute__((always_inline)) inline bool PlainPart(BuiltinRole role, const Variant* const* a, size_t n,
                                                    std::string_view& out) {
  int32_t x, len = 0;
  if (a[0]->type != VType::String || !WholeArg(*a[1], x)) return false;
  const bool hasLen = role == BuiltinRole::Mid && n == 3;
  if (hasLen && !WholeArg(*a[2], len)) return false;
  return PartAt(role, a[0]->s, x, hasLen, len, out);
}

// A call of one argument that is a call of N constants or locals: CInt and
// CLng of Left, Right or Mid read the part of the text where it is when it
// is plain digits (what the conversion reads as that number); every other
// case is the call as it is evaluated elsewhere.
template <int N>
bool IConvert(Impl& im, const Expr& e, Frame& f, IntVal& r, std::optional<Variant>& spill) {
  const Expr& x = *e.args[0];
  if (e.fusedGen != im.gen) {
    im.Resolve(e);
    im.Resolve(x);
    const BuiltinInfo* bi = e.cache.builtin;
    const BuiltinInfo* sb = x.cache.builtin;
    if (e.cache.kind != kNkBuiltin || x.cache.kind != kNkBuiltin ||
        (bi->role != BuiltinRole::CInt && bi->role != BuiltinRole::CLng) ||
        (sb->role != BuiltinRole::Left && sb->role != BuiltinRole::Right && sb->role != BuiltinRole::Mid) ||
        N < sb->minArgs || N > sb->maxArgs)
      return IGeneral(im, e, f, r, spill);
    e.fusedGen = im.gen;
  }
  // Both names are still the built-ins found at this gen.
  const BuiltinInfo* bi = e.cache.builtin;
  const BuiltinInfo* sb = x.cache.builtin;
  // The inner call as CallBuiltin makes it: its texts' work first.
  const Variant* ptrs[N];
  size_t bytes = 0;
  for (int i = 0; i < N; ++i) {
    ptrs[i] = im.Place(*x.args[size_t(i)], f);
    if (ptrs[i]->type == VType::String) bytes += ptrs[i]->s.size() / Impl::kWorkTextBytes;
  }
  im.errPos = x.pos;
  if (bytes) {
    im.steps += bytes;
    if (im.steps > im.budget) im.FatalBudget();
  }
  // A text of single-byte characters at whole-number places is cut here.
  std::string_view part;
  if (!im.anyLeadByte && PlainPart(sb->role, ptrs, N, part)) {
    im.errPos = e.pos;
    return ConvertPart(im, *bi, true, part, r, spill);
  }
  return ConvertSubText(im, e, *bi, *sb, BuiltinArgs{ptrs, size_t(N)}, r, spill);
}

// ---- whole-number programs ----

// The most values a whole-number program holds at once.
constexpr size_t kIntStackRoom = 8;

// The value of a Part step where IConvert finds it in place without counting
// work: false when the names are not (or no longer known to be) the
// built-ins, when a text is long enough to count, or when the part is not
// plain digits.
__attribute__((always_inline)) inline bool PartValue(Impl& im, const IntStep& st, Frame& f, IntVal& r) {
  const Expr& e = *st.call;
  if (e.fusedGen != im.gen || im.anyLeadByte) return false;
  const Variant* args[3];
  for (size_t i = 0; i < st.nargs; ++i) args[i] = st.argSlot[i] >= 0 ? f.refs[st.argSlot[i]] : st.argConst[i];
  const bool toInt = e.cache.builtin->role == BuiltinRole::CInt;
  std::string_view part;
  // Of the arguments only the text (the first) can be long enough to count
  // as work.
  return PlainPart(e.args[0]->cache.builtin->role, args, st.nargs, part) && args[0]->s.size() < Impl::kWorkTextBytes &&
         PartNumber(part, toInt, r);
}

// A local's value as a program step reads it: a whole number, or Empty,
// which + - * and Mod take as the Integer 0.
__attribute__((always_inline)) inline bool StepOperand(const Variant& v, IntVal& r) {
  if (v.type == VType::Empty) {
    r = IntVal{0, true};
    return true;
  }
  return AsIntVal(v, r);
}

// x op y into `r`, as the operators give it; false where they would give no
// Integer or Long (or fail).
__attribute__((always_inline)) inline bool StepArith(Op op, IntVal x, IntVal y, IntVal& r) {
  if (op == Op::Mod && y.v == 0) return false;
  return WholeResult(x, y, WholeArith(op, x.v, y.v), r);
}

// The top of the stack op the step's own operand y (or y op the top).
__attribute__((always_inline)) inline bool StepWithLeaf(const IntStep& st, IntVal& top, IntVal y) {
  return st.leafLeft ? StepArith(st.op, y, top, top) : StepArith(st.op, top, y, top);
}

// Runs a whole-number program: true with its value in `r`; false, having
// changed nothing, where a value is no Integer, Long or Empty, a result is
// neither, a Mod divides by zero or a conversion is not one PartValue reads,
// so that the general evaluator takes the statement from its start.
__attribute__((always_inline)) inline bool RunIntSteps(Impl& im, const std::vector<IntStep>& prog, Frame& f,
                                                      IntVal& r) {
  // The value on top is kept apart; the ones below it are left unset until
  // pushed (below[0] takes the top of the empty stack, which is no value).
  IntVal top;
  union Below {
    Below() {}
    IntVal v[kIntStackRoom];
  } room;
  IntVal* below = room.v;
  size_t sp = 0;  // values below the top
  for (const IntStep& st : prog) {
    switch (st.kind) {
      case IntStep::Local:
        below[sp++] = top;
        if (!StepOperand(*f.refs[st.value], top)) return false;
        break;
      case IntStep::Const:
        below[sp++] = top;
        top = IntVal{st.value, st.isInt16};
        break;
      case IntStep::Part:
        below[sp++] = top;
        if (!PartValue(im, st, f, top)) return false;
        break;
      case IntStep::Arith:
        if (!StepArith(st.op, below[--sp], top, top)) return false;
        break;
      case IntStep::ArithLocal: {
        IntVal y;
        if (!StepOperand(*f.refs[st.value], y) || !StepWithLeaf(st, top, y)) return false;
        break;
      }
      case IntStep::ArithConst:
        if (!StepWithLeaf(st, top, IntVal{st.value, st.isInt16})) return false;
        break;
    }
  }
  r = top;
  return true;
}

IntEvalFn IntEvalFor(const Expr& e) {
  switch (e.kind) {
    case EK::Const: return &IConst;
    case EK::Local: return &ILocal;
    case EK::Paren: return &IParen;
    case EK::Binary:
      switch (e.op) {
        case Op::Add: return &IArith<Op::Add>;
        case Op::Sub: return &IArith<Op::Sub>;
        case Op::Mul: return &IArith<Op::Mul>;
        case Op::Mod: return &IArith<Op::Mod>;
        default: return &IGeneral;
      }
    case EK::Call:
      // CInt(Mid(v, i, 1)) and the like, with constants and locals inside.
      if (e.slot < 0 && e.args.size() == 1 && e.args[0]->kind == EK::Call && e.args[0]->slot < 0 &&
          e.args[0]->leafTail == 0) {
        if (e.args[0]->args.size() == 2) return &IConvert<2>;
        if (e.args[0]->args.size() == 3) return &IConvert<3>;
      }
      return &IGeneral;
    default: return &IGeneral;
  }
}

// The step that pushes the value of a constant or a local; false for any
// other node and for a constant that is no Integer or Long.
bool LeafStep(const Expr& e, IntStep& st) {
  if (e.kind == EK::Local) {
    st.kind = IntStep::Local;
    st.value = e.slot;
    return true;
  }
  if (e.kind != EK::Const || (e.value.type != VType::Integer && e.value.type != VType::Long)) return false;
  st.kind = IntStep::Const;
  st.isInt16 = e.value.type == VType::Integer;
  st.value = st.isInt16 ? e.value.u.i : e.value.u.l;
  return true;
}

// Appends the steps of e (already compiled) to `prog`, with `sp` values on
// the stack before them; false when e is not of the kinds a whole-number
// program has or needs more room.
bool CompileIntSteps(const Expr& e, std::vector<IntStep>& prog, size_t sp) {
  if (sp >= kIntStackRoom) return false;
  IntStep st;
  if (LeafStep(e, st)) {
    prog.push_back(st);
    return true;
  }
  if (e.kind == EK::Paren) return CompileIntSteps(*e.a, prog, sp);
  if (e.kind == EK::Call) {
    if (e.ifn != &IConvert<2> && e.ifn != &IConvert<3>) return false;
    st.kind = IntStep::Part;
    st.call = &e;
    const Expr& inner = *e.args[0];
    st.nargs = uint8_t(inner.args.size());
    for (size_t i = 0; i < inner.args.size(); ++i) {
      const Expr& a = *inner.args[i];
      if (a.kind == EK::Local) st.argSlot[i] = a.slot;
      else st.argConst[i] = &a.value;
    }
    prog.push_back(st);
    return true;
  }
  if (e.kind != EK::Binary || !IsArithOp(e.op)) return false;
  // An operand that is a local or constant goes into the operator's step:
  // the right one, or the left one when the right one is not (a program
  // reads and changes nothing, so the order of its reads does not matter).
  if (LeafStep(*e.b, st)) {
    if (!CompileIntSteps(*e.a, prog, sp)) return false;
  } else if (LeafStep(*e.a, st)) {
    if (!CompileIntSteps(*e.b, prog, sp)) return false;
    st.leafLeft = true;
  } else {
    if (!CompileIntSteps(*e.a, prog, sp) || !CompileIntSteps(*e.b, prog, sp + 1)) return false;
    st.kind = IntStep::Arith;
  }
  if (st.kind != IntStep::Arith) st.kind = st.kind == IntStep::Local ? IntStep::ArithLocal : IntStep::ArithConst;
  st.op = e.op;
  prog.push_back(st);
  return true;
}

// ---- whole-number loops ----

constexpr size_t kMaxLoopLocals = 32;  // a bit each in the written-back set
constexpr size_t kMaxLoopRegs = 64;

// Builds an IntLoop: registers of locals are numbered as they are met, the
// others (constants, values between) apart and after them once all are known.
class IntLoopBuilder {
 public:
  explicit IntLoopBuilder(IntLoop& l) : l_(l) {}

  // The register of a local read or set as a whole number; -1 when it is
  // read as a text too.
  int LocalReg(int32_t slot) {
    for (size_t k = 0; k < l_.localSlots.size(); ++k)
      if (l_.localSlots[k] == slot) return int(k);
    for (int32_t t : l_.textSlots)
      if (t == slot) return -1;
    l_.localSlots.push_back(slot);
    return int(l_.localSlots.size() - 1);
  }
  // The register holding the value of e, its operations appended; -1 for a
  // node a whole-number program does not have.
  int Value(const Expr& e) {
    switch (e.kind) {
      case EK::Local: return LocalReg(e.slot);
      case EK::Const:
        if (e.value.type == VType::Integer) return Other(IntVal{e.value.u.i, true});
        if (e.value.type == VType::Long) return Other(IntVal{e.value.u.l, false});
        return -1;
      case EK::Paren: return Value(*e.a);
      case EK::Call: return PartValue(e);
      case EK::Binary: {
        if (!IsArithOp(e.op)) return -1;
        const int a = Value(*e.a), b = a < 0 ? -1 : Value(*e.b);
        if (b < 0) return -1;
        IntLoopOp op;
        op.op = e.op;
        return Push(op, a, b);
      }
      default: return -1;
    }
  }
  // Numbers the registers for good; false when there are too many.
  bool Finish() {
    const size_t nl = l_.localSlots.size();
    if (nl > kMaxLoopLocals || l_.textSlots.size() > kMaxLoopLocals || nl + others_.size() > kMaxLoopRegs)
      return false;
    auto fix = [nl](uint8_t& r) {
      if (r >= kOther) r = uint8_t(nl + (r - kOther));
    };
    for (IntLoopOp& op : l_.ops) {
      fix(op.dst);
      fix(op.a);
      fix(op.b);
    }
    l_.consts = others_;
    return true;
  }

 private:
  static constexpr uint8_t kOther = 128;  // above any local register until Finish

  int Other(IntVal v) {
    if (others_.size() >= kMaxLoopRegs) return -1;
    others_.push_back(v);
    return int(kOther + others_.size() - 1);
  }
  int Push(IntLoopOp op, int a, int b) {
    const int dst = Other(IntVal{});
    if (dst < 0 || a > 255 || b > 255) return -1;
    op.dst = uint8_t(dst);
    op.a = uint8_t(a);
    op.b = uint8_t(b);
    l_.ops.push_back(op);
    return dst;
  }
  // CInt or CLng of Left, Right or Mid over constants and locals, as the
  // whole-number programs take it.
  int PartValue(const Expr& e) {
    if (e.ifn != &IConvert<2> && e.ifn != &IConvert<3>) return -1;
    const Expr& inner = *e.args[0];
    IntLoopOp op;
    op.kind = IntLoopOp::Part;
    op.call = &e;
    op.nargs = uint8_t(inner.args.size());
    const Expr& text = *inner.args[0];
    if (text.kind == EK::Local) {
      for (int32_t s : l_.localSlots)
        if (s == text.slot) return -1;
      if (std::find(l_.textSlots.begin(), l_.textSlots.end(), text.slot) == l_.textSlots.end())
        l_.textSlots.push_back(text.slot);
      op.textSlot = text.slot;
    } else {
      op.textConst = &text.value;
    }
    const int a = Value(*inner.args[1]);
    const int b = a < 0 ? -1 : op.nargs == 3 ? Value(*inner.args[2]) : a;
    if (b < 0) return -1;
    l_.hasPart = true;
    return Push(op, a, b);
  }

  IntLoop& l_;
  std::vector<IntVal> others_;
};

// The For loop s as an IntLoop, or null where it cannot be one: its
// counter is a local and its body (compiled) only whole-number assignments.
std::unique_ptr<IntLoop> CompileIntLoop(const Stmt& s) {
  if (s.kind != SK::For || s.targetConst || s.target->kind != EK::Local || s.body.empty()) return nullptr;
  for (const StmtP& b : s.body)
    if (b->intSteps.empty()) return nullptr;
  auto l = std::make_unique<IntLoop>();
  IntLoopBuilder build(*l);
  build.LocalReg(s.target->slot);  // register 0
  l->setBefore.push_back(1);        // the counter, set before the body
  for (const StmtP& b : s.body) {
    const int v = build.Value(*b->value);
    const int t = v < 0 ? -1 : build.LocalReg(b->target->slot);
    if (t < 0 || l->ops.empty()) return nullptr;
    // The value's last operation sets the target itself (only once it has
    // succeeded, so a statement given up changes nothing).
    l->ops.back().dst = uint8_t(t);
    l->stmtEnd.push_back(uint32_t(l->ops.size()));
    l->setBefore.push_back(l->setBefore.back() | (t < int(kMaxLoopLocals) ? uint32_t(1) << t : 0));
  }
  if (!build.Finish()) return nullptr;
  return l;
}

template <Op kOp>
EvalFn ArithLeavesFor(bool localA, bool localB) {
  if (localA) return localB ? &EvArithLeaves<kOp, true, true> : &EvArithLeaves<kOp, true, false>;
  return localB ? &EvArithLeaves<kOp, false, true> : &EvArithLeaves<kOp, false, false>;
}
EvalFn ArithLeavesFor(Op op, bool localA, bool localB) {
  switch (op) {
    case Op::Add: return ArithLeavesFor<Op::Add>(localA, localB);
    case Op::Sub: return ArithLeavesFor<Op::Sub>(localA, localB);
    case Op::Mul: return ArithLeavesFor<Op::Mul>(localA, localB);
    default: return ArithLeavesFor<Op::Mod>(localA, localB);
  }
}

void CompileExpr(Expr& e) {
  if (e.a) CompileExpr(*e.a);
  if (e.b) CompileExpr(*e.b);
  for (auto& x : e.args) CompileExpr(*x);
  e.constArgs = e.kind == EK::Call && e.slot < 0 && !e.args.empty() &&
                std::all_of(e.args.begin(), e.args.end(), [](const ExprP& x) { return x->kind == EK::Const; });
  e.leafTail = uint16_t(e.args.size());
  while (e.leafTail > 0 && (e.args[e.leafTail - 1]->kind == EK::Local || e.args[e.leafTail - 1]->kind == EK::Const))
    --e.leafTail;
  switch (e.kind) {
    case EK::Const: e.fn = &EvConst; break;
    case EK::Local: e.fn = &EvLocal; break;
    case EK::Paren: e.fn = &EvParen; break;
    case EK::Unary: e.fn = e.op == Op::Neg ? &EvNeg : &EvalGeneral; break;
    case EK::Name: e.fn = &EvName; break;
    case EK::Call:
      switch (e.slot >= 0 ? size_t(99) : e.args.size()) {
        case 1: e.fn = e.leafTail == 0 ? &EvCallLeaves<1> : &EvCallN<1>; break;
        case 2: e.fn = e.leafTail == 0 ? &EvCallLeaves<2> : &EvCallN<2>; break;
        case 3: e.fn = e.leafTail == 0 ? &EvCallLeaves<3> : &EvCallN<3>; break;
        default: e.fn = &EvCall; break;
      }
      break;
    case EK::Binary:
      if ((e.a->kind == EK::Local || e.a->kind == EK::Const) && (e.b->kind == EK::Local || e.b->kind == EK::Const) &&
          (e.op == Op::Add || e.op == Op::Sub || e.op == Op::Mul || e.op == Op::Mod)) {
        e.fn = ArithLeavesFor(e.op, e.a->kind == EK::Local, e.b->kind == EK::Local);
        break;
      }
      switch (e.op) {
        case Op::Add: e.fn = &EvArith<Op::Add>; break;
        case Op::Sub: e.fn = &EvArith<Op::Sub>; break;
        case Op::Mul: e.fn = &EvArith<Op::Mul>; break;
        case Op::Mod: e.fn = &EvArith<Op::Mod>; break;
        case Op::Concat: e.fn = &EvConcat; break;
        case Op::Eq: e.fn = &EvCompare<Op::Eq>; break;
        case Op::Ne: e.fn = &EvCompare<Op::Ne>; break;
        case Op::Lt: e.fn = &EvCompare<Op::Lt>; break;
        case Op::Gt: e.fn = &EvCompare<Op::Gt>; break;
        case Op::Le: e.fn = &EvCompare<Op::Le>; break;
        case Op::Ge: e.fn = &EvCompare<Op::Ge>; break;
        default: e.fn = &EvBinary; break;
      }
      break;
    default: e.fn = &EvalGeneral; break;
  }
  e.ifn = IntEvalFor(e);
}

void CompileExprP(ExprP& e) {
  if (e) CompileExpr(*e);
}

void CompileBlock(Block& b, const Proc& p);

bool IsLeaf(const Expr& e) { return e.kind == EK::Local || e.kind == EK::Const; }

void CompileStmt(Stmt& s, const Proc& p) {
  s.targetConst = s.target && s.target->kind == EK::Local && p.readonly[size_t(s.target->slot)];
  const bool arith = s.kind == SK::Assign && s.target && s.target->kind == EK::Local && s.value &&
                     s.value->kind == EK::Binary && IsArithOp(s.value->op);
  s.intValue = arith && !(IsLeaf(*s.value->a) && IsLeaf(*s.value->b));
  CompileExprP(s.target);
  CompileExprP(s.value);
  // A Const target takes the general way (which refuses it, but while the
  // constants are made).
  if (arith && !s.targetConst && !CompileIntSteps(*s.value, s.intSteps, 0))
    s.intSteps.clear();
  CompileExprP(s.value2);
  CompileExprP(s.value3);
  for (auto& x : s.exprs) CompileExprP(x);
  for (auto& arm : s.arms) {
    CompileExprP(arm.first);
    CompileBlock(arm.second, p);
  }
  for (auto& c : s.cases) {
    for (auto& x : c.first) CompileExprP(x);
    CompileBlock(c.second, p);
  }
  CompileBlock(s.body, p);
  CompileBlock(s.elseBody, p);
  for (auto& rd : s.redims) {
    CompileExprP(rd.first);
    for (auto& x : rd.second) CompileExprP(x);
  }
  s.intLoop = CompileIntLoop(s);
  if (s.intLoop) {
    auto isParam = [&p](int32_t slot) { return slot < p.nparams; };
    s.intLoop->hasParams = std::any_of(s.intLoop->localSlots.begin(), s.intLoop->localSlots.end(), isParam) ||
                           std::any_of(s.intLoop->textSlots.begin(), s.intLoop->textSlots.end(), isParam);
  }
  s.globalStep = s.kind == SK::Assign && s.target && s.target->kind == EK::Name && s.value &&
                 s.value->kind == EK::Binary && (s.value->op == Op::Add || s.value->op == Op::Sub) &&
                 s.value->a->kind == EK::Name && s.value->a->name == s.target->name &&
                 s.value->b->kind == EK::Const &&
                 (s.value->b->value.type == VType::Integer || s.value->b->value.type == VType::Long);
}

void CompileBlock(Block& b, const Proc& p) {
  for (auto& s : b) CompileStmt(*s, p);
}

}  // namespace

void Engine::Impl::Compile(Proc& p) {
  CompileBlock(p.consts, p);
  CompileBlock(p.body, p);
}

Variant Engine::Impl::CallProc(const Proc& p, const std::vector<ExprP>& args, Frame& caller) {
  if (int(args.size()) != p.nparams) throw NamedFault(450, p.name);
  const size_t n = p.slotNames.size();
  FrameScratch sc(*this, n);
  std::vector<Variant>& storage = sc.vals();
  std::vector<Variant*>& refs = sc.ptrs();
  for (int i = 0; i < p.nparams; ++i) {
    const Expr& a = *args[size_t(i)];
    if (p.byref[size_t(i)] && (a.kind == EK::Local || a.kind == EK::Name)) {
      Variant* r = nullptr;
      if (a.kind == EK::Local) {
        r = caller.refs[a.slot];
      } else {
        Resolve(a);
        if (a.cache.kind == kNkGlobal) r = &globals[size_t(a.cache.index)].v;
      }
      if (r) {
        refs[size_t(i)] = r;
        continue;
      }
    }
    if (a.kind == EK::Missing) throw NamedFault(450, p.name);
    storage[size_t(i)] = Eval(a, caller);
  }
  Variant r;
  RunProc(p, storage, refs, r);
  return r;
}

void Engine::Impl::RunProc(const Proc& p, std::vector<Variant>& storage, std::vector<Variant*>& refs, Variant& out) {
  if (depth >= engine.limits_.maxCallDepth) Raise(28);
  CheckStack();
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& x) : d(x) { ++d; }
    ~DepthGuard() { --d; }
  } guard(depth);
  Frame f;
  f.proc = &p;
  f.refs = refs.data();
  if (!p.consts.empty()) {
    initConst = true;
    try {
      ExecBlock(p.consts, f);
    } catch (...) {
      initConst = false;
      throw;
    }
    initConst = false;
  }
  ExecBody(p.body, f);
  if (p.resultSlot >= 0) out = std::move(*refs[size_t(p.resultSlot)]);
  else out = Variant();
}

// ---- statements ----

Flow Engine::Impl::ExecBlockFrom(const Block& b, size_t from, Frame& f) {
  for (size_t i = from; i < b.size(); ++i) {
    const StmtP& s = b[i];
    Flow r;
    if (!f.resumeNext) {
      r = ExecOne(*s, f);
    } else {
      try {
        r = Exec(*s, f);
      } catch (const Located& l) {
        if (l.fault.fatal) throw;
        SetErr(l.fault);
        continue;
      }
    }
    if (r != Flow::Normal) return r;
  }
  return Flow::Normal;
}

void Engine::Impl::DimArray(Variant& target, const std::vector<ExprP>& dims, Frame& f, bool preserve, bool isDim) {
  // Dim a(n) makes a fixed array (ReDim refuses it); Dim a() a dynamic one.
  const bool fixed = isDim && !dims.empty();
  std::vector<int32_t> ub;
  size_t total = 1;
  for (auto& d : dims) {
    Variant v = Eval(*d, f);
    errPos = d->pos;
    int32_t n = ToLong(v);
    if (n < -1) Raise(9);
    ub.push_back(n);
    total *= size_t(int64_t(n) + 1);
    if (total > kMaxArrayElements) Raise(7);
  }
  if (dims.empty()) total = 0;
  Charge(total * 4);
  if (!isDim && target.type == VType::Array && target.arr && target.arr->fixedSize) Raise(10);
  auto a = std::make_shared<ArrayData>();
  a->ubound = ub;
  a->fixedSize = fixed;
  if (preserve && target.type == VType::Array && target.arr) {
    const ArrayData& old = *target.arr;
    if (!old.ubound.empty()) {
      if (old.ubound.size() != ub.size()) Raise(9);
      for (size_t i = 0; i + 1 < ub.size(); ++i)
        if (old.ubound[i] != ub[i]) Raise(9);
    }
    a->data = old.data;
    a->data.resize(total);
  } else {
    a->data.resize(total);
  }
  target.type = VType::Array;
  target.s.clear();
  target.arr = std::move(a);
}

namespace {

// `g = g + c` or `g = g - c` where g is a global that holds a whole number
// and so does the result: the global changed in place; false, having changed
// nothing, for every other case (which the general way takes).
bool GlobalStep(Impl& im, const Stmt& s) {
  const Expr& t = *s.target;
  const Expr& a = *s.value->a;
  im.Resolve(t);
  im.Resolve(a);
  if (t.cache.kind != kNkGlobal || a.cache.kind != kNkGlobal || t.cache.global != a.cache.global ||
      (im.globals[size_t(t.cache.index)].readonly && !im.initConst))
    return false;
  Variant& g = *t.cache.global;
  IntVal x, y, r;
  if (!AsIntVal(g, x) || !AsIntVal(s.value->b->value, y) || !StepArith(s.value->op, x, y, r)) return false;
  im.errPos = t.pos;
  SetIntVal(g, r);
  return true;
}

}  // namespace

void Engine::Impl::Assign(const Stmt& s, Frame& f) {
  const Expr& t = *s.target;
  if (s.globalStep && GlobalStep(*this, s)) return;
  if (t.kind == EK::ErrProp) {
    Variant v = Eval(*s.value, f);
    errPos = t.pos;
    switch (ErrProp(t.errProp)) {
      case ErrProp::Number: errNumber = ToLong(v); return;
      case ErrProp::Description: errDescription = ToStr(v); return;
      case ErrProp::Source: errSource = ToStr(v); return;
      default: Raise(424);
    }
  }
  if (t.kind == EK::Call && t.slot < 0) {
    // element of a global array: evaluate the value first, then the place
    Variant v = Eval(*s.value, f);
    if (v.type == VType::Object) Raise(91);
    Variant* dst = Ref(t, f, true);
    if (v.IsArray()) NoteArrayElement(*VarRef(t, f, false)->arr, v);
    *dst = std::move(v);
    return;
  }
  Variant v;
  s.value->fn(*this, *s.value, f, v);
  errPos = t.pos;
  if (v.type == VType::Object) Raise(91);
  if (v.type == VType::Missing) Raise(5);
  if (t.kind == EK::Local) {
    if (f.proc->readonly[size_t(t.slot)] && !initConst) throw NamedFault(501, t.display);
    *f.refs[t.slot] = std::move(v);
    return;
  }
  Variant* dst = Ref(t, f, true);
  if (t.kind == EK::Call && v.IsArray()) NoteArrayElement(*f.refs[t.slot]->arr, v);  // element of a local array
  *dst = std::move(v);
}

// The end of an assignment to a local variable, once its value is in `v`.
inline void Engine::Impl::StoreLocal(const Stmt& s, Frame& f, Variant& v) {
  const Expr& t = *s.target;
  errPos = t.pos;
  if (v.type == VType::Object) Raise(91);
  if (v.type == VType::Missing) Raise(5);
  if (s.targetConst && !initConst) throw NamedFault(501, t.display);
  *f.refs[t.slot] = std::move(v);
}

inline void Engine::Impl::EvalAndStoreLocal(const Stmt& s, Frame& f) {
  // A constant or a variable is copied straight into the target.
  const Expr& e = *s.value;
  const Variant* src = nullptr;
  if (e.kind == EK::Const) {
    src = &e.value;
  } else if (e.kind == EK::Local) {
    src = &Charged(*f.refs[e.slot]);
  } else if (e.kind == EK::Name) {
    Resolve(e);
    if (e.cache.kind == kNkGlobal) src = &Charged(*e.cache.global);
    else if (e.cache.kind == kNkConst) src = e.cache.constant;
  }
  if (src) {
    const Expr& t = *s.target;
    errPos = t.pos;
    if (src->type == VType::Object) Raise(91);
    if (src->type == VType::Missing) Raise(5);
    if (s.targetConst && !initConst) throw NamedFault(501, t.display);
    *f.refs[t.slot] = *src;
    return;
  }
  Variant v;
  s.value->fn(*this, *s.value, f, v);
  StoreLocal(s, f, v);
}

namespace {

// What RunIntLoop leaves to the general way of a For loop.
constexpr size_t kLoopNotTaken = SIZE_MAX;      // everything, from the start
constexpr size_t kLoopDone = SIZE_MAX - 1;      // nothing: the loop has ended
constexpr size_t kLoopRoundTop = SIZE_MAX - 2;  // the rounds from the next one's start
// Any other number k: the statements of the body from k on, then the
// counter's step and the rounds after it.

// A Part operation: the number CInt or CLng reads from the part of the text,
// as PartValue finds it; false where that gives up.
__attribute__((always_inline)) inline bool LoopPart(const IntLoopOp& op, const IntVal* reg, Frame& f,
                                                    IntVal& r) {
  const Variant& t = *op.partText;
  std::string_view part;
  return PartAt(BuiltinRole(op.partRole), t.s, reg[op.a].v, op.nargs == 3, reg[op.b].v, part) &&
         PartNumber(part, op.partToInt, r);
}

__attribute__((always_inline)) inline bool LoopOp(const IntLoopOp& op, IntVal* reg, Frame& f) {
  IntVal r;
  if (op.kind == IntLoopOp::Part ? !LoopPart(op, reg, f, r) : !StepArith(op.op, reg[op.a], reg[op.b], r))
    return false;
  reg[op.dst] = r;
  return true;
}

// The locals of the registers in `dirty` written back.
void WriteBackLoop(const IntLoop& l, const IntVal* reg, uint32_t dirty, Frame& f) {
  for (size_t k = 0; dirty; ++k, dirty >>= 1) {
    if (!(dirty & 1)) continue;
    SetIntVal(*f.refs[l.localSlots[k]], reg[k]);
  }
}

// The rounds of an IntLoop from the one its registers are at, counting up
// (kUp) or down; the locals written back.
template <bool kUp>
size_t IntLoopRounds(Impl& im, const Stmt& s, Frame& f, IntVal* reg, int32_t to, IntVal step) {
  const IntLoop& l = *s.intLoop;
  const size_t n = l.stmtEnd.size();
  const IntLoopOp* const ops = l.ops.data();
  const IntLoopOp* const opsEnd = ops + l.ops.size();
  const uint32_t setByBody = l.setBefore[n];
  // A round counts a step for itself and one for each statement; one
  // there is no room for is the general way's to count and refuse.
  const uint64_t roundsInBudget = (im.budget - im.steps) / (n + 1);
  uint64_t rounds = 0;  // the rounds that have run in full
  uint64_t extra = 0;   // the steps of the one that has not
  uint32_t dirty = 1;   // the counter
  size_t left;
  for (;;) {
    if (rounds == roundsInBudget) {
      left = kLoopRoundTop;
      break;
    }
    if (kUp ? reg[0].v > to : reg[0].v < to) {
      extra = 1;
      left = kLoopDone;
      break;
    }
    const IntLoopOp* op = ops;
    while (op != opsEnd && LoopOp(*op, reg, f)) ++op;
    if (op != opsEnd) {
      // The statements before this operation's have run.
      left = size_t(std::upper_bound(l.stmtEnd.begin(), l.stmtEnd.end(), uint32_t(op - ops)) - l.stmtEnd.begin());
      extra = 1 + left;
      dirty |= l.setBefore[left];
      break;
    }
    ++rounds;
    dirty = setByBody;
    IntVal next;
    if (!StepArith(Op::Add, reg[0], step, next)) {
      left = n;
      break;
    }
    reg[0] = next;
  }
  im.steps += rounds * (n + 1) + extra;
  WriteBackLoop(l, reg, dirty, f);
  if (left == kLoopDone) im.errPos = s.pos;
  return left;
}

// Runs the For loop s as its IntLoop from the counter's first value on, as
// the general way would, while every value stays a whole number; returns
// what is left to the general way (kLoop...).
[[gnu::noinline]] size_t RunIntLoop(Impl& im, const Stmt& s, Frame& f, IntVal from, int32_t to, IntVal step) {
  const IntLoop& l = *s.intLoop;
  if (l.hasPart) {
    if (im.anyLeadByte) return kLoopNotTaken;
    for (const IntLoopOp& op : l.ops) {
      if (op.kind != IntLoopOp::Part) continue;
      const Expr& e = *op.call;
      if (e.fusedGen != im.gen) return kLoopNotTaken;
      // A text that is none, or long enough to count as work, is the
      // general way's.
      const Variant* text = op.textSlot >= 0 ? f.refs[op.textSlot] : op.textConst;
      if (text->type != VType::String || text->s.size() >= Impl::kWorkTextBytes) return kLoopNotTaken;
      op.partRole = uint8_t(e.args[0]->cache.builtin->role);
      op.partToInt = e.cache.builtin->role == BuiltinRole::CInt;
      op.partText = text;
    }
  }
  union Regs {
    Regs() {}
    IntVal v[kMaxLoopRegs];
  } room;
  IntVal* reg = room.v;
  const size_t nl = l.localSlots.size();
  // Each local as the programs read it (Empty as the Integer 0).
  for (size_t k = 1; k < nl; ++k)
    if (!StepOperand(*f.refs[l.localSlots[k]], reg[k])) return kLoopNotTaken;
  // Each in a place of its own: parameters by reference may share one.
  if (l.hasParams) {
    const Variant* places[kMaxLoopLocals * 2];
    size_t np = 0;
    for (int32_t slot : l.localSlots) places[np++] = f.refs[slot];
    for (int32_t t : l.textSlots) places[np++] = f.refs[t];
    for (size_t i = 1; i < np; ++i)
      for (size_t j = 0; j < i; ++j)
        if (places[i] == places[j]) return kLoopNotTaken;
  }
  std::copy(l.consts.begin(), l.consts.end(), reg + nl);
  reg[0] = from;
  return step.v >= 0 ? IntLoopRounds<true>(im, s, f, reg, to, step) : IntLoopRounds<false>(im, s, f, reg, to, step);
}

}  // namespace

inline Flow Engine::Impl::ExecIntSteps(const Stmt& s, Frame& f) {
  // Nothing here can fail once the step is within the budget.
  IntVal r;
  if (steps < budget && RunIntSteps(*this, s.intSteps, f, r)) {
    ++steps;
    SetIntVal(*f.refs[s.target->slot], r);
    errPos = s.target->pos;
    return Flow::Normal;
  }
  return ExecAssignLocal(s, f);
}

// An assignment to a local variable: Exec's work for it without the
// dispatch over every kind of statement.
Flow Engine::Impl::ExecAssignLocal(const Stmt& s, Frame& f) {
  errPos = s.pos;
  try {
    Tick();
    const Expr& t = *s.target;
    if (s.intValue) {
      IntVal r;
      std::optional<Variant> spill;
      if (s.value->ifn(*this, *s.value, f, r, spill)) {
        errPos = t.pos;
        if (s.targetConst && !initConst) throw NamedFault(501, t.display);
        SetIntVal(*f.refs[t.slot], r);
        return Flow::Normal;
      }
      StoreLocal(s, f, *spill);
      return Flow::Normal;
    }
    EvalAndStoreLocal(s, f);
  } catch (const ScriptFault& fault) {
    throw Located{fault, errPos, f.proc->sourceId};
  } catch (const std::bad_alloc&) {
    throw Located{ScriptFault{7, StandardErrorText(7), true}, errPos, f.proc->sourceId};
  }
  return Flow::Normal;
}

Flow Engine::Impl::Exec(const Stmt& s, Frame& f) {
  errPos = s.pos;
  try {
    Tick();
    switch (s.kind) {
      case SK::Assign: Assign(s, f); return Flow::Normal;
      case SK::SetAssign: {
        Variant v = Eval(*s.value, f);
        errPos = s.pos;
        if (v.type != VType::Object) Raise(424);
        Variant* dst = Ref(*s.target, f, true);
        *dst = std::move(v);
        return Flow::Normal;
      }
      case SK::CallStmt: {
        const Expr& e = *s.value;
        if (e.kind == EK::Name || e.kind == EK::Call) {
          if (e.slot < 0) {
            Resolve(e);
            if (e.cache.kind == kNkProc || e.cache.kind == kNkBuiltin) {
              EvalCall(e, f);
              return Flow::Normal;
            }
          }
          errPos = e.pos;
          if (e.cache.kind == kNkUndefined && f.proc->explicitVars) throw NamedFault(500, e.display);
          throw NamedFault(13, e.display);
        }
        Eval(e, f);
        return Flow::Normal;
      }
      case SK::If: {
        for (auto& arm : s.arms) {
          bool take;
          if (!f.resumeNext) {
            take = Truth(*arm.first, f);
          } else {
            // Under On Error Resume Next a failing condition resumes with the
            // next statement, which is the first one of its branch.
            try {
              take = Truth(*arm.first, f);
            } catch (const ScriptFault& fault) {
              if (fault.fatal) throw;
              SetErr(fault);
              take = true;
            } catch (const Located& l) {
              if (l.fault.fatal) throw;
              SetErr(l.fault);
              take = true;
            }
          }
          if (take) return ExecBlock(arm.second, f);
        }
        if (s.hasElse) return ExecBlock(s.elseBody, f);
        return Flow::Normal;
      }
      case SK::Select: {
        Variant subject = Eval(*s.value, f);
        for (auto& c : s.cases) {
          for (auto& v : c.first) {
            Variant x = Eval(*v, f);
            errPos = v->pos;
            if (Compare(subject, x, s.value->literal, v->literal) == 0) return ExecBlock(c.second, f);
          }
        }
        if (s.hasElse) return ExecBlock(s.elseBody, f);
        return Flow::Normal;
      }
      case SK::For: {
        Variant from = Eval(*s.value, f);
        Variant to = Eval(*s.value2, f);
        Variant step = s.value3 ? Eval(*s.value3, f) : Variant::Int(1);
        errPos = s.pos;
        if (from.IsString()) from = Variant::Double(ToDouble(from));
        if (step.IsString()) step = Variant::Double(ToDouble(step));
        double toD = ToDouble(to), stepD = ToDouble(step);
        ToDouble(from);
        Variant* var = Ref(*s.target, f, true);
        // A loop over whole numbers runs as one while it can; the general
        // way below takes it over where it stops.
        size_t resume = kLoopNotTaken;
        IntVal fromI, toI, stepI;
        if (s.intLoop && AsIntVal(from, fromI) && AsIntVal(to, toI) && AsIntVal(step, stepI)) {
          resume = RunIntLoop(*this, s, f, fromI, toI.v, stepI);
          if (resume == kLoopDone) return Flow::Normal;
        }
        if (resume == kLoopNotTaken) {
          *var = from;
          resume = kLoopRoundTop;
        }
        // A local counter stays where it is; a global one is looked up
        // again each round (the body may make it another variable).
        const bool local = s.target->kind == EK::Local;
        for (;;) {
          Flow r;
          if (resume == kLoopRoundTop) {
            Tick();
            errPos = s.pos;
            double cur = var->type == VType::Integer ? double(var->u.i)
                         : var->type == VType::Long  ? double(var->u.l)
                                                     : ToDouble(*var);
            if (stepD >= 0 ? cur > toD : cur < toD) break;
            r = ExecBody(s.body, f);
          } else {
            r = ExecBlockFrom(s.body, resume, f);
            resume = kLoopRoundTop;
          }
          if (r == Flow::ExitFor) break;
          if (r != Flow::Normal) return r;
          errPos = s.pos;
          if (!local) var = Ref(*s.target, f, true);
          if (!IntegerArith(Op::Add, *var, step, *var)) *var = OpAdd(*var, step);
        }
        return Flow::Normal;
      }
      case SK::ForEach: {
        Variant coll = Eval(*s.value, f);
        errPos = s.pos;
        if (coll.type != VType::Array || !coll.arr) Raise(451);
        std::shared_ptr<ArrayData> keep = coll.arr;
        for (size_t i = 0; i < keep->data.size(); ++i) {
          Tick();
          Variant* var = Ref(*s.target, f, true);
          *var = keep->data[i];
          Flow r = ExecBlock(s.body, f);
          if (r == Flow::ExitFor) break;
          if (r != Flow::Normal) return r;
        }
        return Flow::Normal;
      }
      case SK::Do: {
        for (;;) {
          Tick();
          if (s.hasCond && s.testTop && Truth(*s.value, f) != s.whileCond) break;
          Flow r = ExecBody(s.body, f);
          if (r == Flow::ExitDo) break;
          if (r != Flow::Normal) return r;
          if (s.hasCond && !s.testTop && Truth(*s.value, f) != s.whileCond) break;
        }
        return Flow::Normal;
      }
      case SK::While: {
        for (;;) {
          Tick();
          if (!Truth(*s.value, f)) break;
          Flow r = ExecBody(s.body, f);
          if (r != Flow::Normal) return r;
        }
        return Flow::Normal;
      }
      case SK::Exit:
        switch (s.exitKind) {
          case ExitKind::Do: return Flow::ExitDo;
          case ExitKind::For: return Flow::ExitFor;
          default: return Flow::ExitProc;
        }
      case SK::OnErrorResume:
        f.resumeNext = true;
        ClearErr();
        return Flow::Normal;
      case SK::OnErrorGoto0:
        f.resumeNext = false;
        ClearErr();
        return Flow::Normal;
      case SK::ReDim:
      case SK::DimArray:
        for (auto& rd : s.redims) {
          Variant* target = Ref(*rd.first, f, true);
          errPos = rd.first->pos;
          if (s.kind == SK::DimArray) {
            // A declaration takes effect once: reached again (in a loop, or a
            // later text at the top level) it keeps the array it made.
            if (target->type == VType::Array) continue;
          }
          DimArray(*target, rd.second, f, s.preserve, s.kind == SK::DimArray);
        }
        return Flow::Normal;
      case SK::Erase: {
        Variant* target = Ref(*s.target, f, true);
        if (target->type != VType::Array || !target->arr) Raise(13);
        if (target->arr->fixedSize) {
          auto a = std::make_shared<ArrayData>();
          a->ubound = target->arr->ubound;
          a->fixedSize = true;
          a->data.resize(target->arr->data.size());
          target->arr = std::move(a);
        } else {
          target->arr = std::make_shared<ArrayData>();
        }
        return Flow::Normal;
      }
      case SK::ErrClear: ClearErr(); return Flow::Normal;
      case SK::ErrRaise: {
        std::vector<Variant> a;
        for (auto& x : s.exprs) a.push_back(Eval(*x, f));
        errPos = s.pos;
        int32_t number = ToLong(a[0]);
        if (number == 0) Raise(5);
        std::string source = a.size() > 1 && !a[1].IsMissing() ? ToStr(a[1]) : std::string();
        std::string desc;
        if (a.size() > 2 && !a[2].IsMissing()) desc = ToStr(a[2]);
        else {
          desc = StandardErrorText(number);
          if (desc.empty()) desc = "Unknown runtime error";
        }
        throw ScriptFault{number, desc, false, source};
      }
      case SK::Nop: return Flow::Normal;
    }
  } catch (const ScriptFault& fault) {
    throw Located{fault, errPos, f.proc->sourceId};
  } catch (const std::bad_alloc&) {
    throw Located{ScriptFault{7, StandardErrorText(7), true}, errPos, f.proc->sourceId};
  }
  return Flow::Normal;
}

// ---- entry points ----

bool Engine::Impl::AddCode(std::string_view text, std::vector<ScriptError>* errors) {
  int sourceId = int(sources.size());
  std::unique_ptr<Program> prog;
  try {
    ParseContext ctx{&globalIndex, &procIndex};
    prog = ParseProgram(text, sourceId, ctx);
  } catch (const ParseFault& pf) {
    // Keep the text only long enough to quote its line.
    sources.emplace_back(text);
    Located l{ScriptFault{pf.number, StandardErrorText(pf.number)}, pf.pos, sourceId};
    if (errors) errors->push_back(MakeError(l, true));
    sources.pop_back();
    return false;
  } catch (const std::bad_alloc&) {
    if (errors) {
      ScriptError e;
      e.number = 1001;
      e.description = StandardErrorText(1001);
      e.compileError = true;
      errors->push_back(e);
    }
    return false;
  }
  sources.emplace_back(text);
  Compile(*prog->top);
  for (auto& p : prog->procs) Compile(*p);
  for (auto& p : prog->procs) {
    auto it = procIndex.find(p->lname);
    if (it != procIndex.end()) {
      if (entries > 0) retiredProcs.push_back(std::move(procs[size_t(it->second)]));
      procs[size_t(it->second)] = p;
    } else {
      procIndex.emplace(p->lname, int(procs.size()));
      procs.push_back(p);
    }
  }
  ++gen;
  for (auto& n : prog->globalNames) GlobalSlot(n, true);
  for (auto& n : prog->constNames) globals[size_t(GlobalSlot(n, true))].readonly = true;

  EntryGuard entry(*this);
  Frame f;
  f.proc = prog->top.get();
  // A text without procedures is needed only while it runs (for its error lines).
  struct DropSource {
    Impl& im;
    size_t id;
    bool drop;
    ~DropSource() {
      if (drop && im.sources.size() == id + 1) im.sources.pop_back();
    }
  } dropSource{*this, size_t(sourceId), prog->procs.empty()};
  try {
    initConst = true;
    try {
      ExecBlock(prog->top->consts, f);
    } catch (...) {
      initConst = false;
      throw;
    }
    initConst = false;
    ExecBlock(prog->top->body, f);
  } catch (const Located& l) {
    if (errors) errors->push_back(MakeError(l, false));
    return false;
  } catch (const std::bad_alloc&) {
    if (errors) {
      ScriptError e;
      e.number = 7;
      e.description = StandardErrorText(7);
      errors->push_back(e);
    }
    return false;
  } catch (const std::exception&) {
    if (errors) {
      ScriptError e;
      e.number = 51;
      e.description = StandardErrorText(51);
      errors->push_back(e);
    }
    return false;
  }
  return true;
}

Engine::CallStatus Engine::Impl::Call(std::string_view name, const std::vector<Variant>& args, Variant* result,
                                      ScriptError* error) {
  // The procedures a host calls on every label are found again through a few
  // remembered names (as the host spells them), valid until the next text.
  int index = -1;
  for (const CallName& c : callNames)
    if (c.gen == gen && c.name == name) {
      index = c.index;
      break;
    }
  if (index < 0) {
    auto it = procIndex.find(LowerName(name));
    if (it == procIndex.end()) return CallStatus::NotFound;
    index = it->second;
    CallName& c = callNames[nextCallName++ % callNames.size()];
    c.name.assign(name);
    c.gen = gen;
    c.index = index;
  }
  const Proc* p = procs[size_t(index)].get();
  EntryGuard entry(*this);
  try {
    if (int(args.size()) != p->nparams) {
      Located l{NamedFault(450, p->name), p->pos, p->sourceId};
      if (error) *error = MakeError(l, false);
      return CallStatus::Error;
    }
    const size_t n = p->slotNames.size();
    FrameScratch sc(*this, n);
    std::vector<Variant>& storage = sc.vals();
    std::vector<Variant*>& refs = sc.ptrs();
    for (size_t i = 0; i < args.size(); ++i) storage[i] = args[i];
    if (result) {
      RunProc(*p, storage, refs, *result);
    } else {
      Variant r;
      RunProc(*p, storage, refs, r);
    }
    return CallStatus::Ok;
  } catch (const Located& l) {
    if (error) *error = MakeError(l, false);
  } catch (const ScriptFault& fault) {
    if (error) *error = MakeError(Located{fault, p->pos, p->sourceId}, false);
  } catch (const std::bad_alloc&) {
    if (error) *error = MakeError(Located{ScriptFault{7, StandardErrorText(7)}, p->pos, p->sourceId}, false);
  } catch (const std::exception&) {
    if (error) *error = MakeError(Located{ScriptFault{51, StandardErrorText(51)}, p->pos, p->sourceId}, false);
  }
  return CallStatus::Error;
}

// ---- Engine ----

Engine::Engine(ScriptHostHooks* hooks) : impl_(std::make_unique<Impl>(*this)) { SetHooks(hooks); }
Engine::~Engine() = default;

void Engine::SetHooks(ScriptHostHooks* hooks) {
  impl_->hooks = hooks ? hooks : &impl_->defaultHooks;
  ++impl_->gen;  // what was found under the earlier lead bytes is looked at again
  impl_->anyLeadByte = false;
  for (int b = 0; b < 256; ++b) {
    impl_->leadByte[size_t(b)] = b >= 0x80 && impl_->hooks->IsLeadByte((unsigned char)b);
    impl_->anyLeadByte = impl_->anyLeadByte || impl_->leadByte[size_t(b)];
  }
}

bool Engine::AddCode(std::string_view text, std::vector<ScriptError>* errors) { return impl_->AddCode(text, errors); }

Engine::CallStatus Engine::Call(std::string_view name, const std::vector<Variant>& args, Variant* result,
                                ScriptError* error) {
  return impl_->Call(name, args, result, error);
}

bool Engine::HasProcedure(std::string_view name) const { return impl_->procIndex.count(LowerName(name)) != 0; }

void Engine::SetGlobal(std::string_view name, Variant value) {
  int idx = impl_->GlobalSlot(LowerName(name), true);
  impl_->globals[size_t(idx)].v = std::move(value);
}

std::optional<Variant> Engine::GetGlobal(std::string_view name) const {
  int idx = impl_->GlobalSlot(LowerName(name), false);
  if (idx < 0) return std::nullopt;
  return impl_->globals[size_t(idx)].v;
}

void Engine::Reset() {
  ScriptHostHooks* hooks = impl_->hooks == &impl_->defaultHooks ? nullptr : impl_->hooks;
  impl_ = std::make_unique<Impl>(*this);
  SetHooks(hooks);
}

}  // namespace mx::vbs
