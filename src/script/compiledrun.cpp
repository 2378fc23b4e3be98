// The runner: executes the compiled form between the walker's hand-overs,
// making script calls and commands in place where nothing would look.
#include "script/compiledform.h"

#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "script/calltiming.h"
#include "script/compiledrun.h"
#include "script/fibres.h"
#include "script/flowrules.h"
#include "script/interpreter.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scriptend.h"
#include "script/scripterr.h"
#include "script/scriptmath.h"
#include "script/scriptrecords.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"
#include "util/lists.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace compiled_form;

CompiledFormSeam compiled_form_seam;

int32_t compiled_form_words(const CompiledScript& cs) {
  const auto bytes = [](const auto& v) { return v.capacity() * sizeof v[0]; };
  const size_t total = sizeof cs + bytes(cs.ins) + bytes(cs.calls) + bytes(cs.consts) + bytes(cs.window_consts) +
                       bytes(cs.global_ids) +
                       bytes(cs.levels) + bytes(cs.values) + bytes(cs.points) + bytes(cs.entries) +
                       bytes(cs.commands) + bytes(cs.call_words);
  return static_cast<int32_t>(std::min<size_t>((total + 3) / 4, INT32_MAX / 8));
}

void CompiledScriptDeleter::operator()(CompiledScript* cs) const {
  if (script_run.compiled_runs_under_way > 0) script_run.compiled_freed_while_running.push_back(cs);
  else delete cs;
}

namespace {

// The stack of windows (script_run.compiled_windows): made at the first run,
// never moved; compiled_window_top is the first word no activation uses.
int32_t* window_stack_top() {
  if (!script_run.compiled_windows) {
    // Windows start on cache lines (their sizes are whole lines).
    constexpr int32_t kLine = 16;
    script_run.compiled_windows = std::make_unique<int32_t[]>(compiled_window_stack_words + kLine);
    int32_t* const words = script_run.compiled_windows.get();
    const uintptr_t at = reinterpret_cast<uintptr_t>(words);
    script_run.compiled_window_top = words + (kLine - at / sizeof(int32_t) % kLine) % kLine;
    script_run.compiled_window_end = script_run.compiled_window_top + compiled_window_stack_words;
  }
  return script_run.compiled_window_top;
}

// An operand's word in the window whose bytes start at wb.
#define WORD(wb, o) (*reinterpret_cast<int32_t*>((wb) + (o)))

int32_t* place(const CompiledScript& cs, const OldScriptState& st, int32_t* w, const Ref& r) {
  switch (r.kind) {
    case kConst: return const_cast<int32_t*>(&cs.consts[static_cast<size_t>(r.index)]);
    case kReg: return &w[cs.reg_base + r.index];
    case kGlobal: return &script_play.script_globals[r.index];
    case kLocal: return &script_play.script_heap[st.frames[0] + r.index];
    case kNonlocal: return &script_play.script_heap[st.frames[r.depth] + r.index];
    case kNone: break;
  }
  return const_cast<int32_t*>(&cs.consts[0]);
}

}  // namespace

[[gnu::noinline]] bool compiled_form::nonlocals_fit(const CompiledScript& cs, const OldScriptState& st) {
  for (int32_t d = 1; d <= cs.nestdepth; ++d) {
    if (cs.nonlocal_max[d] < 0) continue;
    const int64_t lo = st.frames[d], hi = lo + cs.nonlocal_max[d];
    if (lo < 0 || hi > script_heap_last) return false;
    if (cs.has_locals && lo <= st.frames[0] + cs.local_max && st.frames[0] + cs.local_min <= hi) return false;
    for (int32_t e = 1; e < d; ++e)
      if (cs.nonlocal_max[e] >= 0 && lo <= int64_t{st.frames[e]} + cs.nonlocal_max[e] && st.frames[e] <= hi)
        return false;
  }
  return true;
}
namespace {

// The window word a global the code names is kept in (0: not kept).
[[gnu::always_inline]] inline int32_t kept_global(const CompiledScript& cs, int32_t id) {
  if (id < cs.first_global_id || id > cs.last_global_id) [[likely]]
    return 0;
  const std::vector<int32_t>& g = cs.global_ids;
  const auto it = std::lower_bound(g.begin(), g.end(), id);
  return it != g.end() && *it == id ? cs.global_base + static_cast<int32_t>(it - g.begin()) : 0;
}

}  // namespace

void compiled_form::sync_out_callers(PendingCall* chain) {
  for (PendingCall* q = chain; q && !q->vars_out; q = q->below) {
    sync_out(*q->cs, *q->st, q->window);
    q->vars_out = true;
  }
}

void compiled_form::write_pending(PendingCall* chain, const OldScriptState& st) {
  if (!chain || chain->written) return;
  sync_out_callers(chain);
  see_calls(chain);
  for (PendingCall* q = chain; q && !q->written; q = q->below) {
    // The words up to the arguments, which the call popped.
    int32_t* sp = script_game.script_stack.bottom + q->st->stackbase;
    const int32_t* w = q->cs->call_words.data() + q->call->first_word;
    const uint32_t n = q->call->words - static_cast<uint32_t>(q->call->argc);
    for (uint32_t k = 0; k < n; ++k) sp[k] = call_word(*q->cs, q->window, w[k]);
    q->written = true;
  }
  script_game.script_stack.position = script_game.script_stack.bottom + st.stackbase;
}

bool compiled_form::stack_from_base(OldScriptState& st, int32_t words, PendingCall* chain) {
  write_pending(chain, st);
  set_script_stack_depth(st.stackbase);
  auto room = [&] {
    return script_game.script_stack.bottom && script_game.script_stack.position + words + kRebuildStackMargin <
                                                  script_game.script_stack.bottom + script_game.script_stack.size;
  };
  if (!room()) CHECKOVERFLOW(script_game.script_stack, words + kRebuildStackMargin);
  if (room()) return true;
  // As the walker's descent would: the state error ends all scripts.
  SCRIPTERR("Corrupt script data: script stack overflow", 7);
  st.state = sterror;
  return false;
}

void compiled_form::set_point(OldScriptState& st, const Point& p, int32_t rv) {
  st.ptr = p.ptr;
  st.curargn = p.curargn;
  st.depth = p.depth;
  st.state = stnext;
  script_game.script_return_value = rv;
  script_game.current_node = st.code + p.ptr;
}

namespace {

// The running activation's variables are synced out first.
[[gnu::noinline]] void rebuild(CompiledScript& cs, OldScriptState& st, int32_t* w, int32_t pi, PendingCall* chain) {
  sync_out(cs, st, w);
  const Point& p = cs.points[static_cast<size_t>(pi)];
  if (!stack_from_base(st, p.words, chain)) return;
  int32_t* sp = script_game.script_stack.position;
  for (int32_t l = 0; l <= p.depth; ++l) {
    const SnapLevel& lv = cs.levels[p.first_level + static_cast<uint32_t>(l)];
    for (uint32_t v = 0; v < lv.count; ++v) *sp++ = *place(cs, st, w, cs.values[lv.first + v]);
    if (l < p.depth) {
      *sp++ = lv.ptr;
      *sp++ = lv.curargn;
    }
  }
  script_game.script_stack.position = sp;
  set_point(st, p, *place(cs, st, w, p.rv));
}

// Reads the walker's stack into the registers at entry e; false when the
// stack isn't what the entry expects.
bool load(CompiledScript& cs, OldScriptState& st, int32_t* w, const Entry& e) {
  if (st.depth != e.depth || script_stack_depth() - st.stackbase != e.words || st.stackbase < 0) return false;
  const int32_t* sp = script_game.script_stack.bottom + st.stackbase;
  for (int32_t l = 0; l < e.depth; ++l) {
    const SnapLevel& lv = cs.levels[e.first_level + static_cast<uint32_t>(l)];
    if (sp[lv.count] != lv.ptr || sp[lv.count + 1] != lv.curargn) return false;
    for (uint32_t v = 0; v < lv.count; ++v) {
      const Ref& r = cs.values[lv.first + v];
      if (r.kind == kConst && sp[v] != cs.consts[static_cast<size_t>(r.index)]) return false;
    }
    sp += lv.count + 2;
  }
  sp = script_game.script_stack.bottom + st.stackbase;
  for (int32_t l = 0; l < e.depth; ++l) {
    const SnapLevel& lv = cs.levels[e.first_level + static_cast<uint32_t>(l)];
    for (uint32_t v = 0; v < lv.count; ++v, ++sp) {
      const Ref& r = cs.values[lv.first + v];
      if (r.kind == kReg) w[cs.reg_base + r.index] = *sp;
    }
    sp += 2;
  }
  set_script_stack_depth(st.stackbase);
  w[cs.reg_base + e.dst] = script_game.script_return_value;
  return true;
}

// The occasional check at a back edge that fires: when it would look, with
// the walker's state written, as the walker calls it. True when the run must
// hand over.
[[gnu::noinline]] bool fire_check(CompiledScript& cs, OldScriptState& st, int32_t* w, int32_t pi, bool (*check)(),
                                  PendingCall* chain) {
  if (!check || !occasional_check_due()) return false;
  rebuild(cs, st, w, pi, chain);
  const int32_t self = script_play.nowscript;
  const bool stop = check();
  if (stop || script_play.nowscript != self || st.state != stnext) return true;
  set_script_stack_depth(st.stackbase);
  sync_in(cs, st, w);
  return false;
}

// The command at point k, run as the walker runs it: the record at the
// command (state streturn, curargn its argument count), the stack without its
// arguments, which are in retvals, then SCRIPT_FUNCTIONS. When it returned
// with the same record running, still at the command, with the code, compiled
// form and frames it had and the debugger off, the walker would hand back at
// the command's entry: the entry, loaded as the walker loads it. Else null,
// the walker's state as the command left it.
[[gnu::noinline]] const Entry* run_command(CompiledScript& cs, OldScriptState& st, int32_t* w, const CommandPoint& k,
                                           int32_t& counter, PendingCall* chain) {
  sync_out(cs, st, w);
  const Point& p = cs.points[static_cast<size_t>(k.point)];
  if (!stack_from_base(st, p.words, chain)) return nullptr;
  int32_t* sp = script_game.script_stack.position;
  for (int32_t l = 0; l <= p.depth; ++l) {
    const SnapLevel& lv = cs.levels[p.first_level + static_cast<uint32_t>(l)];
    if (l == p.depth) {
      for (uint32_t v = 0; v < lv.count; ++v) script_game.retvals[v] = *place(cs, st, w, cs.values[lv.first + v]);
      break;
    }
    for (uint32_t v = 0; v < lv.count; ++v) *sp++ = *place(cs, st, w, cs.values[lv.first + v]);
    *sp++ = lv.ptr;
    *sp++ = lv.curargn;
  }
  script_game.script_stack.position = sp;
  set_point(st, p, *place(cs, st, w, p.rv));
  st.state = streturn;
  const int32_t self = script_play.nowscript;
  script_game.check_counter = counter;
  SCRIPT_FUNCTIONS(k.id, k.argc);
  counter = script_game.check_counter;
  if (script_play.nowscript != self || st.state != streturn || st.ptr != p.ptr) return nullptr;
  if (!compiled_form_seam.enabled || GAMESTATE.debug_scripts != 0 || !st.scr || st.scr->compiled.get() != &cs ||
      st.code != st.scr->code.get() || st.codesize != st.scr->size || !frames_fit(cs, st))
    return nullptr;
  const Entry& e = cs.entries[static_cast<size_t>(k.entry)];
  if (!load(cs, st, w, e)) return nullptr;
  sync_in(cs, st, w);
  ++compiled_form_seam.commands_gone_on;
  return &e;
}


// The pending operator operands an op writes first (a back edge before its
// check can look), from the window whose bytes start at wb.
[[gnu::always_inline]] inline void write_retvals(char* wb, const Ins& i) {
  if (i.r0) script_game.retvals[0] = WORD(wb, i.r0);
  if (i.r1) script_game.retvals[1] = WORD(wb, i.r1);
}

}  // namespace

Outcome compiled_form::execute(CompiledScript& first, OldScriptState& first_st, int32_t* first_w, int32_t pc, int32_t& counter,
                bool (*check)(), PendingCall* chain, CallFrames& frames) {
  // The running form, record and window: a call started unseen switches to
  // the callee's, its end back to the caller's (the top `in_place` of chain).
  CompiledScript* cs = &first;
  OldScriptState* st = &first_st;
  int32_t rec = static_cast<int32_t>(st - &script_play.scrat[0]);  // st's index
  int32_t* w = first_w;
  char* wb = reinterpret_cast<char*>(w);
  int32_t in_place = 0;
  const Ins* ins = cs->ins.data();
  // Back edges left before the check: counted down to 0 (one instruction less
  // per edge than counting up); the call count is what the walker keeps.
  // Without a check the count never comes round in practice.
  int32_t n = check ? std::max(interpreter_check_every - counter, 1) : INT32_MAX;
  // The steady quiet loop whose edges run without counting (see
  // h_opForLoopQuiet): armed at an edge for the armed_edges edges that
  // follow it, up to armed_lim, which pass neither the end nor the check and
  // can't overflow the variable. The loop's body can't leave it, so only its
  // own edge past armed_lim disarms it, after exactly those edges.
  const Ins* armed = nullptr;
  int32_t armed_lim = 0, armed_edges = 0;
  auto arm = [&](const Ins* loop, int32_t v, int32_t end, int32_t step) {
    const int64_t lim = std::min<int64_t>(end, int64_t{INT32_MAX} - step);
    int64_t k = n - 1;  // the check's edge is the n-th
    if (int64_t{v} + k * step > lim) k = (lim - v) / step;
    if (k < 1) return;
    armed = loop;
    armed_lim = static_cast<int32_t>(v + k * step);
    armed_edges = static_cast<int32_t>(k);
  };
  auto disarm = [&] {
    n -= armed_edges;
    armed = nullptr;
  };
#define V(o) WORD(wb, o)
#define BACK_EDGE(i)                                 \
  if (--n == 0) [[unlikely]] {                       \
    n = interpreter_check_every;                     \
    if (fire_check(*cs, *st, w, (i).x, check, chain)) { \
      counter = interpreter_check_every - n;         \
      return kHandedOver;                            \
    }                                                \
  }
  // Threaded dispatch: each handler jumps to the next one itself.
  static const void* const kHandlers[] = {
      &&h_opAdd, &&h_opSub, &&h_opMul, &&h_opXor, &&h_opOr, &&h_opAnd, &&h_opEq, &&h_opNe, &&h_opLt, &&h_opGt,
      &&h_opLe, &&h_opGe, &&h_opXorXor, &&h_opModNZ, &&h_opDivNZ, &&h_opMod, &&h_opDiv, &&h_opNot, &&h_opAbs,
      &&h_opSign, &&h_opTruth, &&h_opMov, &&h_opRetvals, &&h_opJz, &&h_opAndSkip, &&h_opOrSkip, &&h_opJmp, &&h_opSetRet,
      &&h_opForTest, &&h_opForLoop, &&h_opBack, &&h_opCheck, &&h_opExit, &&h_opCall, &&h_opCommand,
      &&h_opReadGlobal, &&h_opWriteGlobal, &&h_opJEq, &&h_opJNe, &&h_opJLt, &&h_opJGt, &&h_opJLe, &&h_opJGe,
      &&h_opSetRetEnd, &&h_opForLoopQuiet, &&h_opEnd};
  static_assert(sizeof kHandlers / sizeof kHandlers[0] == opEnd + 1);
  // ip is the instruction running, next the one after it unless it jumps.
  const Ins* ip = nullptr;
  const Ins* next = ins + pc;
#define NEXT()               \
  do {                       \
    ip = next++;             \
    goto* kHandlers[ip->op]; \
  } while (0)
  NEXT();
  {
    h_opAdd: V(ip->c) = V(ip->a) + V(ip->b); NEXT();
    h_opSub: V(ip->c) = V(ip->a) - V(ip->b); NEXT();
    h_opMul: V(ip->c) = V(ip->a) * V(ip->b); NEXT();
    h_opXor: V(ip->c) = V(ip->a) ^ V(ip->b); NEXT();
    h_opOr: V(ip->c) = V(ip->a) | V(ip->b); NEXT();
    h_opAnd: V(ip->c) = V(ip->a) & V(ip->b); NEXT();
    h_opEq: V(ip->c) = V(ip->a) == V(ip->b); NEXT();
    h_opNe: V(ip->c) = V(ip->a) != V(ip->b); NEXT();
    h_opLt: V(ip->c) = V(ip->a) < V(ip->b); NEXT();
    h_opGt: V(ip->c) = V(ip->a) > V(ip->b); NEXT();
    h_opLe: V(ip->c) = V(ip->a) <= V(ip->b); NEXT();
    h_opGe: V(ip->c) = V(ip->a) >= V(ip->b); NEXT();
    h_opXorXor: V(ip->c) = (V(ip->a) != 0) != (V(ip->b) != 0); NEXT();
    h_opModNZ: V(ip->c) = math_mod(V(ip->a), V(ip->b)); NEXT();
    h_opDivNZ: V(ip->c) = math_divide(V(ip->a), V(ip->b)); NEXT();
    h_opMod:
    h_opDiv: {
      const int32_t b = V(ip->b);
      if (b == 0) {
        counter = interpreter_check_every - n;
        rebuild(*cs, *st, w, ip->x, chain);
        return kHandedOver;
      }
      V(ip->c) = ip->op == opMod ? math_mod(V(ip->a), b) : math_divide(V(ip->a), b);
      NEXT();
    }
    h_opNot: V(ip->c) = math_not(V(ip->a)); NEXT();
    h_opAbs: V(ip->c) = math_abs(V(ip->a)); NEXT();
    h_opSign: V(ip->c) = math_sign(V(ip->a)); NEXT();
    h_opTruth: V(ip->c) = V(ip->a) != 0; NEXT();
    h_opMov: V(ip->c) = V(ip->a); NEXT();
    h_opRetvals:
      if (ip->a) script_game.retvals[0] = V(ip->a);
      if (ip->b) script_game.retvals[1] = V(ip->b);
      NEXT();
    h_opJz:
      write_retvals(wb, *ip);
      if (V(ip->a) == 0) next = ins + ip->t;
      NEXT();
#define COMPARE_JUMP(name, op)          \
  h_##name: {                           \
    const int32_t r = V(ip->a) op V(ip->b); \
    V(ip->c) = r;                       \
    write_retvals(wb, *ip);             \
    if (r == 0) next = ins + ip->t;     \
    NEXT();                             \
  }
    COMPARE_JUMP(opJEq, ==)
    COMPARE_JUMP(opJNe, !=)
    COMPARE_JUMP(opJLt, <)
    COMPARE_JUMP(opJGt, >)
    COMPARE_JUMP(opJLe, <=)
    COMPARE_JUMP(opJGe, >=)
#undef COMPARE_JUMP
    h_opAndSkip:
      if (V(ip->a) == 0) {
        V(ip->c) = 0;
        next = ins + ip->t;
      }
      NEXT();
    h_opOrSkip:
      if (V(ip->a) != 0) {
        V(ip->c) = 1;
        next = ins + ip->t;
      }
      NEXT();
    h_opJmp:
      write_retvals(wb, *ip);
      next = ins + ip->t;
      NEXT();
    h_opSetRet:
      write_retvals(wb, *ip);
      st->ret = V(ip->a);
      NEXT();
    h_opForTest:
      if (for_done(V(ip->a), V(ip->b), V(ip->c))) next = ins + ip->t;
      NEXT();
    h_opForLoop: {
      write_retvals(wb, *ip);
      BACK_EDGE(*ip);
      // End and step are in registers or constants, never the variable:
      // read once, before the variable is written.
      const int32_t step = V(ip->c), end = V(ip->b);
      const int32_t v = V(ip->a) + step;
      V(ip->a) = v;
      if (for_done(v, end, step)) [[unlikely]]
        NEXT();
      next = ins + ip->t;
      NEXT();
    }
    h_opForLoopQuiet: {
      // A steady loop armed at its last edge: while the variable stays at or
      // below lim, neither the end nor the check is near (the edges are
      // counted off n when it leaves).
      if (ip == armed) [[likely]] {
        const Ins* const body = ins + ip->t;
        const Op body_op = body->op;
        const int32_t v = V(ip->a) + V(ip->c);
        if (v <= armed_lim) [[likely]] {
          V(ip->a) = v;
          ip = body;
          next = body + 1;
          goto* kHandlers[body_op];
        }
      }
      // Nothing the path above loaded is kept for the one below (keeping it
      // would spill it on the path above).
      asm volatile("" ::: "memory");
      if (armed) disarm();
      const int32_t step = V(ip->c);
      const Ins* const body = ins + ip->t;
      const Op body_op = body->op;
      const int32_t old = V(ip->a);
      if (--n == 0) [[unlikely]] {
        write_retvals(wb, *ip);
        n = interpreter_check_every;
        if (fire_check(*cs, *st, w, ip->x, check, chain)) {
          counter = interpreter_check_every - n;
          return kHandedOver;
        }
      }
      const int32_t end = V(ip->b);
      const int32_t v = old + step;
      V(ip->a) = v;
      if (!for_done(v, end, step)) [[likely]] {
        if (ip->steady && step >= 1) arm(ip, v, end, step);
        ip = body;
        next = body + 1;
        goto* kHandlers[body_op];
      }
      // As written before the variable stepped.
      if (ip->r0) script_game.retvals[0] = ip->r0 == ip->a ? old : V(ip->r0);
      if (ip->r1) script_game.retvals[1] = ip->r1 == ip->a ? old : V(ip->r1);
      NEXT();
    }
    h_opBack:
      write_retvals(wb, *ip);
      BACK_EDGE(*ip);
      next = ins + ip->t;
      NEXT();
    h_opCheck:
      write_retvals(wb, *ip);
      BACK_EDGE(*ip);
      NEXT();
    h_opExit:
      counter = interpreter_check_every - n;
      rebuild(*cs, *st, w, ip->x, chain);
      return kHandedOver;
    h_opCall: {
      write_retvals(wb, *ip);
      CallPoint& call = cs->calls[static_cast<size_t>(ip->x)];
      counter = interpreter_check_every - n;
      PendingCall* started = quick_call(*cs, *st, rec, w, call, chain, frames);
      const Outcome r = started ? kStarted : call_script(*cs, *st, rec, w, call, counter, check, chain, frames, started);
      if (r == kStarted) {
        // The callee's code from its start, here (the check's count goes on).
        chain = started;
        ++in_place;
        ++st;
        ++rec;
        cs = call.callee.compiled;
        w = script_run.compiled_window_top - call.callee.window;
        wb = reinterpret_cast<char*>(w);
        ins = call.callee.ins;
        next = ins;
        NEXT();
      }
      n = interpreter_check_every - counter;
      if (r != kReturned) return kHandedOver;
      next = ins + call.resume;
      NEXT();
    }
    h_opCommand: {
      counter = interpreter_check_every - n;
      const Entry* e = run_command(*cs, *st, w, cs->commands[static_cast<size_t>(ip->x)], counter, chain);
      if (!e) return kHandedOver;
      n = std::max(interpreter_check_every - counter, 1);
      next = ins + e->resume;
      NEXT();
    }
    // readglobal and writeglobal in place: the walker's retvals and argument
    // count, the value (the window's copy of a global the code names);
    // anything else (another body installed, an id out of range, which
    // reports) runs the command.
    h_opReadGlobal: {
      const int32_t id = V(ip->a);
      if (!global_id_in_range(id) || script_run.script_commands[kReadGlobalCommand].body != &readglobal_command) [[unlikely]]
        goto h_opCommand;
      script_game.retvals[0] = id;
      script_game.command_argc = 1;
      const int32_t kept = kept_global(*cs, id);
      V(ip->c) = kept ? w[kept] : script_play.script_globals[id];
      NEXT();
    }
    h_opWriteGlobal: {
      const int32_t id = V(ip->a);
      if (!global_id_in_range(id) || script_run.script_commands[kWriteGlobalCommand].body != &writeglobal_command) [[unlikely]]
        goto h_opCommand;
      const int32_t v = V(ip->b);
      script_game.retvals[0] = id;
      script_game.retvals[1] = v;
      script_game.command_argc = 2;
      script_play.script_globals[id] = v;
      if (const int32_t kept = kept_global(*cs, id)) w[kept] = v;
      V(ip->c) = 0;
      NEXT();
    }
    h_opSetRetEnd:
      write_retvals(wb, *ip);
      st->ret = V(ip->a);
      goto end;
    h_opEnd:
      write_retvals(wb, *ip);
    end:
      counter = interpreter_check_every - n;
      if (chain) {
        sync_out(*cs, *st, w);
        const bool on = chain->unseen || finish_called_script(*cs, *st, ip->x);
        if (in_place == 0) return on ? kReturned : kHandedOver;
        // Back to the caller of a call started here.
        const PendingCall& q = *chain;
        const int32_t ret = st->ret;
        --in_place;
        script_run.compiled_window_top = w;
        if (!on) return kHandedOver;
        // The caller's state read after (kept across the call, it would be
        // saved and restored around it).
        return_to_caller(q, ret);
        chain = q.below;
        cs = q.cs;
        st = q.st;
        --rec;
        w = q.window;
        wb = reinterpret_cast<char*>(w);
        if (q.vars_out) sync_in(*cs, *st, w);
        ins = q.caller_ins;
        next = ins + q.resume;
        NEXT();
      }
      rebuild(*cs, *st, w, ip->x, chain);
      return kHandedOver;
  }
#undef NEXT
#undef BACK_EDGE
#undef V
}

bool run_compiled(CompiledScript& cs, OldScriptState& st, bool at_start, int32_t& counter, bool checks,
                  bool (*check)()) {
  // Starting a run costs more than the walker's steps through straight code:
  // the compiled form takes scripts with loops or calls.
  if (!compiled_form_seam.everywhere && !cs.has_loop && !cs.has_calls) return false;
  int32_t* const w = window_stack_top();
  if (script_run.compiled_window_end - w < cs.window_words || !frames_fit(cs, st)) return false;
  int32_t pc = 0;
  if (at_start) {
    if (st.ptr != 0 || st.curargn != 0 || st.depth != 0 || script_stack_depth() != st.stackbase) return false;
  } else {
    // A shared node has one entry per place it is used: the stack tells which.
    const auto first = std::lower_bound(cs.entries.begin(), cs.entries.end(), st.ptr,
                                        [](const Entry& e, int32_t ptr) { return e.ptr < ptr; });
    size_t i = static_cast<size_t>(first - cs.entries.begin());
    bool loaded = false;
    for (; i < cs.entries.size() && cs.entries[i].ptr == st.ptr && !loaded; ++i) {
      const Entry& e = cs.entries[i];
      loaded = load(cs, st, w, e);
      if (loaded) pc = e.resume;
    }
    if (!loaded) return false;
  }
  start_activation(cs, st, w);  // the frames fit
  ++script_run.compiled_runs_under_way;
  script_run.compiled_window_top = w + cs.window_words;
  CallFrames frames;
  // Without the checks (a benchmark seam) the same code runs with no check,
  // so what the checks cost is all the two runs differ by.
  int32_t unchecked_counter = 0;
  execute(cs, st, w, pc, checks ? counter : unchecked_counter, checks ? check : nullptr, nullptr, frames);
  script_run.compiled_window_top = w;
  if (--script_run.compiled_runs_under_way == 0 && !script_run.compiled_freed_while_running.empty()) {
    std::vector<CompiledScript*> freed;
    freed.swap(script_run.compiled_freed_while_running);
    for (CompiledScript* f : freed) delete f;
  }
  return true;
}
