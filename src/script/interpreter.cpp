#include "script/interpreter.h"

#include "input/input.h"
#include "os/debug.h"
#include "script/compiledscript.h"
#include "script/debugger.h"
#include "script/fibres.h"
#include "script/flowrules.h"
#include "script/interrupt.h"
#include "script/profiler.h"
#include "script/scriptcommands.h"
#include "script/scriptdata.h"
#include "script/scriptend.h"
#include "script/scriptlog.h"
#include "script/scripterr.h"
#include "script/scriptmath.h"
#include "script/scriptstate.h"
#include "script/triggers.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "util/util.h"

#include <string>

// The loop keeps the running record's ptr, curargn and depth and the stack
// position in locals, and writes them back to the record and script_game.script_stack
// before anything outside the loop can look at them (commands, script calls,
// error reports, the debugger, the occasional check). The state is not kept
// at all while the loop runs: each label below is a state. After a call out,
// the loop re-reads everything from script_play.scrat[script_play.nowscript],
// since commands, calls, error dialogs and kills change script_play.nowscript,
// the state and the stack.
//
// Compiled code is untrusted: every argument index is checked against the
// code's size before its words are read, every descent checks that the node's
// words lie inside the code and that the depth stays below size / 3 (deeper
// can only be a cycle), frame variables stay inside the heap and within the
// script's nestdepth, and each flow node's argument count is checked against
// its layout when it is entered (flow_shape_ok), so that what its rules pop
// is what was pushed. A failure reports at level 7 and ends all scripts.

namespace {

constexpr int32_t kCheckEvery = interpreter_check_every;
constexpr double kFirstCheckDelay = 1.1;
constexpr double kCheckInterval = 0.1;
// A cap on the script stack: only a cycle in corrupt code comes near it.
constexpr int64_t kMaxStackEntries = int64_t{1} << 22;

}  // namespace

bool occasional_check_due() { return TIMER_PAST(script_game.next_check_time); }

namespace {

// The clock, the interrupt key and the dialog: every kCheckEvery-th call.
bool occasional_check_slow() {
  if (!TIMER_PAST(script_game.next_check_time)) return false;
  const double now = TIMER();
  if (INTERRUPTING_KEYPRESS()) {
    if (script_game.first_check) {
      DEBUGINFO("Script interpreter: ignoring interruption");
    } else {
      DEBUG("Script interpreter: received interruption");
      return SCRIPT_INTERRUPT() != 0;
    }
  }
  script_game.next_check_time = now + kCheckInterval;
  script_game.first_check = false;
  return false;
}

// The value of a number, local or in-range global leaf at index ai, for a
// math node computed without descending; false for anything else.
[[gnu::always_inline]] inline bool leaf_value(const int32_t* code, uint32_t leaf_max, int32_t frame0, int32_t ai,
                                              int32_t& out) {
  if (static_cast<uint32_t>(ai) > leaf_max) return false;
  const int32_t* leaf = code + ai;
  if (leaf[0] == tynumber) {
    out = leaf[1];
    return true;
  }
  if (leaf[0] == tylocal) {
    const uint32_t slot = static_cast<uint32_t>(frame0 + leaf[1]);
    if (leaf[1] < 0 || slot > static_cast<uint32_t>(script_heap_last)) return false;
    out = script_play.script_heap[slot];
    return true;
  }
  if (leaf[0] == tyglobal && static_cast<uint32_t>(leaf[1]) <= static_cast<uint32_t>(max_global_id)) {
    out = script_play.script_globals[leaf[1]];
    return true;
  }
  return false;
}

std::string num(int64_t n) { return std::to_string(n); }

// The running record's compiled form, when it may run: nothing observes
// single nodes (debug_scripts) and the record runs the code it was made from.
[[gnu::always_inline]] inline CompiledScript* compiled_form(const OldScriptState& st) {
  if (!compiled_form_seam.enabled || GAMESTATE.debug_scripts != 0 || !st.scr || !st.scr->compiled) return nullptr;
  if (st.code != st.scr->code.get() || st.codesize != st.scr->size) return nullptr;
  return st.scr->compiled.get();
}

// A script's compiled form is made when first wanted: as the walker first
// runs one of its loops or makes a call from it (LOADSCRIPT leaves it), or
// at a compiled caller's first call.
[[gnu::noinline]] void make_compiled_form(ScriptData* scr) {
  if (scr && !scr->translated && scr->translate_on_call && scr->code) translate_loaded_script(*scr);
}

// Reports out of the loop's way: the message is made only when reported.
template <class MakeMessage>
[[gnu::noinline, gnu::cold]] void cold_report(MakeMessage make, int32_t level) {
  SCRIPTERR(make(), level);
}

// Where the loop goes after leaving: profiling's stop.
void leave_loop() {
  if (script_run.script_profiling) STOP_FIBRE_TIMING();
}

// Where the walker goes next: each is a step of the loop (a state of the
// running record, or what it does on leaving).
enum class Go {
  outer, next, doarg, subreturn, finish0, for_test, switch_step, block_done, loop_entry, done, malformed, kill_all,
  leave
};

// The walker's registers: the running record's ptr, curargn and depth, its
// node's words and the stack position, held while the loop runs and written
// back (sync_out) before anything outside it can look.
struct Walk {
  OldScriptState* st = nullptr;
  int32_t* code = nullptr;
  uint32_t size = 0;      // code words
  uint32_t leaf_max = 0;  // largest index whose kind, value and argc words exist
  int32_t max_depth = 0;  // size / 3: a tree can't be deeper
  int32_t ptr = 0, curargn = 0, depth = 0;
  int32_t frame0 = 0;  // the running script's first heap slot
  int32_t* node = nullptr;
  int32_t nkind = 0, nvalue = 0, nargc = 0;  // node's first three words
  int32_t* sp = nullptr;     // script stack position
  int32_t* limit = nullptr;  // script stack end (bottom + size)
  // The occasional check's call count, stored back whenever the loop leaves
  // or runs a command.
  int32_t counter = 0;

  [[gnu::always_inline]] void set_node(int32_t* p) {
    node = p;
    nkind = node[0];
    nvalue = node[1];
    nargc = node[2];
  }
  [[gnu::always_inline]] void sync_out() {
    st->ptr = ptr;
    st->curargn = curargn;
    st->depth = depth;
    script_game.script_stack.position = sp;
    script_game.current_node = node;
  }
  [[gnu::always_inline]] void load_stack() {
    sp = script_game.script_stack.position;
    limit = script_game.script_stack.bottom + script_game.script_stack.size;
  }
  [[gnu::always_inline]] void load_record() {
    st = &script_play.scrat[script_play.nowscript];
    size = st->codesize >= 3 ? static_cast<uint32_t>(st->codesize) : 0;
    code = size ? st->code : nullptr;  // no node fits in fewer words
    leaf_max = size ? size - 3 : 0;
    max_depth = static_cast<int32_t>(size / 3);
    ptr = st->ptr;
    curargn = st->curargn;
    depth = st->depth;
    frame0 = st->frames[0];
    node = nullptr;
    if (code && static_cast<uint32_t>(ptr) <= leaf_max) set_node(code + ptr);
    load_stack();
  }
  [[gnu::always_inline]] int32_t pop() { return *--sp; }
  [[gnu::always_inline]] void push(int32_t v) { *sp++ = v; }
  // The node at ptr popped back from the stack (a child finished or was left).
  [[gnu::always_inline]] void pop_to_parent() {
    curargn = pop();
    ptr = pop();
    set_node(code + ptr);
  }
};

// Calls out with the record in the given state. True when the loop goes on
// (its registers reloaded): nothing changed the running script; false when
// it must start again from script_play.scrat[script_play.nowscript].
template <class Call>
[[gnu::always_inline]] inline bool call_out(Walk& w, int32_t state, Call call) {
  const int32_t self = script_play.nowscript;
  w.st->state = state;
  w.sync_out();
  call();
  if (script_play.nowscript != self || w.st->state != state) return false;
  w.load_record();
  return true;
}
// A report made only when it is reported, then the loop goes on or starts again.
#define REPORT(level, text) cold_report([=] { return std::string(text); }, level)

// Corrupt code: reported at level 7, then every script ends.
template <class MakeText>
[[gnu::always_inline]] inline Go corrupt(Walk& w, MakeText make) {
  w.st->state = stnext;
  w.sync_out();
  cold_report([=] { return "Corrupt script data: " + make(); }, 7);
  return Go::kill_all;
}
// A report at the given level, after which every script ends (unless the
// report changed what runs: the loop starts again).
template <class MakeText>
[[gnu::always_inline]] inline Go fatal(Walk& w, int32_t level, MakeText make) {
  return call_out(w, stnext, [&] { cold_report(make, level); }) ? Go::kill_all : Go::outer;
}

// A loop's back edge: the occasional check when its count comes round. True
// when the loop goes on; false when it must start again (the check stopped
// the script or changed what runs).
template <bool kChecks>
[[gnu::always_inline]] inline bool back_edge(Walk& w) {
  if (!kChecks || !back_edge_checks(w.counter)) return true;
  bool stop = false;
  if (!call_out(w, stnext, [&] { stop = occasional_check_slow(); })) return false;
  return !stop;
}

// ---- Flow steps before their last argument (the state-4 step) -------------

// if, after its condition or its then block.
[[gnu::always_inline]] inline Go if_step(Walk& w) {
  if (w.curargn == 1) {
    if (w.sp[-1] != 0) return Go::doarg;
    w.curargn = 2;
    w.push(0);  // in place of the then block's value
    return Go::doarg;
  }
  if (w.curargn == 2) {
    w.sp -= 2;
    return Go::finish0;
  }
  if (!call_out(w, stnext, [] { REPORT(8, "if statement overstepped bounds"); })) return Go::outer;
  return Go::malformed;
}

// while, after its condition: the body or the end.
[[gnu::always_inline]] inline Go while_step(Walk& w) {
  if (w.curargn == 1) {
    if (w.sp[-1] != 0) return Go::doarg;
    w.sp -= 1;
    return Go::finish0;
  }
  if (!call_out(w, stnext, [] { REPORT(8, "while statement has jumped the curb"); })) return Go::outer;
  return Go::malformed;
}

// for(variable, start, end, step, body): the start is written, then the test.
// With the compiled form on, it may take the loop from its start.
[[gnu::always_inline]] inline Go for_step(Walk& w) {
  if (w.curargn == 1 && compiled_form_seam.enabled) [[unlikely]]
    return Go::loop_entry;
  if (w.curargn == 1 || w.curargn == 3) return Go::doarg;
  if (w.curargn == 2) {
    const int32_t var = w.sp[-2], start = w.sp[-1];
    if (!call_out(w, stnext, [=] { WRITESCRIPTVAR(var, start); })) return Go::outer;
    return Go::doarg;
  }
  if (w.curargn == 4) return Go::for_test;
  if (!call_out(w, stnext, [] { REPORT(8, "for statement is being difficult"); })) return Go::outer;
  return Go::malformed;
}

// and-and and or-or after their first operand: the second only when needed.
[[gnu::always_inline]] inline Go short_circuit(Walk& w) {
  const int32_t first = w.sp[-1];
  if (w.nvalue == mathandand ? first == 0 : first != 0) {
    script_game.script_return_value = w.nvalue == mathandand ? 0 : 1;
    w.sp -= w.curargn;
    return Go::subreturn;
  }
  return Go::doarg;
}

// An operator or command with every argument evaluated.
[[gnu::always_inline]] inline Go operator_or_command(Walk& w) {
  const int32_t argc = w.nargc, value = w.nvalue;
  if (argc > max_script_args) return fatal(w, 7, [] { return std::string("More command arguments than supported"); });
  for (int32_t i = argc - 1; i >= 0; --i) script_game.retvals[i] = w.pop();
  if (w.nkind == tymath) {
    if (!scriptmath_fast(value) && !call_out(w, streturn, [&] { scriptmath_slow(value); })) return Go::outer;
    return Go::subreturn;
  }
  w.st->state = streturn;
  w.sync_out();
  script_game.check_counter = w.counter;
  SCRIPT_FUNCTIONS(value, argc);
  w.counter = script_game.check_counter;
  return Go::outer;
}

// A script call with every argument evaluated: RUNSCRIPT. The caller's
// compiled form goes on from the call's entry when it returns.
[[gnu::always_inline]] inline Go script_call(Walk& w) {
  if (compiled_form_seam.enabled) [[unlikely]]
    make_compiled_form(w.st->scr);
  const int32_t self = script_play.nowscript, argc = w.nargc;
  w.st->state = stnext;
  w.sync_out();
  const int32_t r = RUNSCRIPT(w.nvalue, false, false, "called");
  if (r == 1) {
    // The caller's argument values are still on top of the stack.
    script_game.script_stack.position -= argc;
    set_script_args(script_game.script_stack.position, argc);
  } else if (script_play.nowscript == self) {
    script_game.script_stack.position -= argc;
    w.st->state = streturn;
  }
  return Go::outer;
}

// ---- Flow completion (curargn = argc) ---------------------------------------

// while after its body: the back edge to the condition.
template <bool kChecks>
[[gnu::always_inline]] inline Go while_back_edge(Walk& w) {
  if (w.curargn != 2) {
    const int32_t at = w.curargn;
    return fatal(w, 8, [=] { return "while fell out of bounds, landed on " + num(at); });
  }
  if (!back_edge<kChecks>(w)) return Go::outer;
  w.sp -= 2;
  w.curargn = 0;
  // As at the loop's start: the compiled form may take it from here.
  if (compiled_form_seam.enabled) [[unlikely]]
    return Go::loop_entry;
  return Go::next;  // the condition again
}

// for after its body: the back edge, the variable stepped, then the test.
template <bool kChecks>
[[gnu::always_inline]] inline Go for_back_edge(Walk& w) {
  if (w.curargn != 5) {
    const int32_t at = w.curargn;
    return fatal(w, 8, [=] { return "for fell out of bounds, landed on " + num(at); });
  }
  if (!back_edge<kChecks>(w)) return Go::outer;
  w.sp -= 1;
  const int32_t var = w.sp[-4], step = w.sp[-1];
  const int32_t slot = scriptmath_detail::own_local_slot(var, w.frame0);
  if (slot >= 0) {
    script_play.script_heap[slot] += step;
  } else if (!call_out(w, stnext, [&] { WRITESCRIPTVAR(var, READSCRIPTVAR(var) + step); })) {
    return Go::outer;
  }
  w.curargn = 4;
  if (GAMESTATE.debug_scripts & 8) return Go::next;
  return Go::for_test;  // what the state-4 step would do next
}

// break and continue: unwind to where they land, then what they do there.
template <bool kChecks>
[[gnu::always_inline]] inline Go break_continue(Walk& w, bool is_break) {
  if (!is_break && !back_edge<kChecks>(w)) return Go::outer;
  const int32_t n = w.pop();
  w.depth = UNWINDTODO(n, w.depth, [&](int32_t d) __attribute__((always_inline)) {
    w.depth = d;
    w.pop_to_parent();
    const bool counts = counts_for_unwind(w.nkind, w.nvalue);
    w.sp -= words_held(w.nkind, w.nvalue, w.curargn);
    return counts;
  });
  if (w.depth < 0) {
    if (!is_break &&
        !call_out(w, stdone, [] { REPORT(5, "continue used outside of a do(), script will be exited"); }))
      return Go::outer;
    return Go::done;
  }
  w.pop_to_parent();
  w.push(script_game.script_return_value);
  ++w.curargn;
  switch (landing(is_break, w.nkind, w.nvalue)) {
    case Landing::end_loop:
      w.sp -= w.curargn;
      return Go::finish0;
    case Landing::fall_through:
      if (w.curargn < 2) return corrupt(w, [] { return std::string("continue inside a switch's value"); });
      w.sp[-2] = 2;  // f: fall through into the next block
      w.sp[-1] = 0;
      break;
    case Landing::run_again:
      w.sp -= 1;
      --w.curargn;  // the block that was left runs again
      break;
    case Landing::go_on: break;
  }
  if (w.curargn < w.nargc && !stops_after_child(w.nkind, w.nvalue)) return Go::doarg;
  return Go::next;
}

template <bool kChecks>
[[gnu::always_inline]] inline Go flow_completion(Walk& w) {
  const int32_t value = w.nvalue;
  switch (value) {
    case flowwhile: return while_back_edge<kChecks>(w);
    case flowfor: return for_back_edge<kChecks>(w);
    case flowreturn:
      w.st->ret = w.pop();
      return Go::subreturn;
    case flowexitreturn:
      w.st->ret = w.pop();
      [[fallthrough]];
    case flowexit:
      w.sync_out();
      KILLTOPSCRIPT();
      return Go::outer;
    case flowbreak:
    case flowcontinue: return break_continue<kChecks>(w, value == flowbreak);
    default:
      w.sp -= completion_pops(value, w.curargn);
      return Go::finish0;
  }
}

// The state-4 step: what comes next for the current node.
template <bool kChecks>
[[gnu::always_inline]] inline Go state4(Walk& w) {
  if (GAMESTATE.debug_scripts & 8 &&
      !call_out(w, stnext, [] { BREAKPOINT(GAMESTATE.debug_scripts, 1); }))
    return Go::outer;
  if (w.curargn < w.nargc) {
    if (w.curargn == 0) return Go::doarg;
    if (w.nkind == tyflow) {
      switch (w.nvalue) {
        case flowif: return if_step(w);
        case flowwhile: return while_step(w);
        case flowfor: return for_step(w);
        case flowswitch:
          if (w.curargn == 1) {
            w.push(0);  // f: still searching
            return Go::doarg;
          }
          return Go::switch_step;
        default: return Go::doarg;
      }
    }
    if (w.nkind == tymath && (w.nvalue == mathandand || w.nvalue == mathoror)) return short_circuit(w);
    return Go::doarg;
  }
  // All arguments evaluated.
  switch (w.nkind) {
    case tymath:
    case tyfunct: return operator_or_command(w);
    case tyflow: return flow_completion<kChecks>(w);
    case tyscript: return script_call(w);
    case 0: {
      const int32_t value = w.nvalue, ptr = w.ptr, self = script_play.nowscript;
      return fatal(w, 7, [=] {
        return "stnext encountered noop " + num(value) + " at " + num(ptr) + " in " + num(self);
      });
    }
    default: {
      const int32_t kind = w.nkind, value = w.nvalue;
      return fatal(w, 7, [=] { return "illegal kind " + num(kind) + " " + num(value) + " in stnext"; });
    }
  }
}

// for, curargn 4: the loop test. Stack: variable id, start, end, step.
[[gnu::always_inline]] inline Go for_test(Walk& w) {
  if (GAMESTATE.debug_scripts & 64 &&
      !call_out(w, stnext, [] { BREAKPOINT(GAMESTATE.debug_scripts, 5); }))
    return Go::outer;
  const int32_t var = w.sp[-4], end = w.sp[-2], step = w.sp[-1];
  int32_t v = 0;
  const int32_t slot = scriptmath_detail::own_local_slot(var, w.frame0);
  if (slot >= 0) {
    v = script_play.script_heap[slot];
  } else if (!call_out(w, stnext, [&] { v = READSCRIPTVAR(var); })) {
    return Go::outer;
  }
  if (for_done(v, end, step)) {
    w.sp -= 4;
    return Go::finish0;
  }
  return Go::doarg;
}

// switch, curargn >= 2 with arguments remaining. Stack: value, f, x.
[[gnu::always_inline]] inline Go switch_step(Walk& w) {
  const int32_t argc = w.nargc;
  const int32_t x = w.pop();
  int32_t f = w.pop();
  if (f == 0) {
    if (x == w.sp[-1]) f = 1;
  } else if (f == 1) {
    w.sp -= 1;
    return Go::finish0;
  } else {
    f = 1;
  }
  for (;;) {
    const int32_t ai = w.node[3 + w.curargn];
    if (static_cast<uint32_t>(ai) > w.leaf_max)
      return corrupt(w, [=] { return "switch case " + num(ai) + " lies outside the code"; });
    const bool is_flow = w.code[ai] == tyflow;
    if ((f == 1 && is_flow) || (f == 0 && (!is_flow || w.curargn == argc - 1))) {
      w.push(f);
      return Go::doarg;
    }
    if (w.curargn + 1 < argc) {
      ++w.curargn;
      continue;
    }
    w.sp -= 1;
    return Go::finish0;
  }
}

// SUBDOARG: evaluate arguments of the current node until the state-4 step
// must decide.
[[gnu::always_inline]] inline Go eval_args(Walk& w) {
  for (;;) {
    const int32_t ai = w.node[3 + w.curargn];
    if (static_cast<uint32_t>(ai) > w.leaf_max) {
      const uint32_t size = w.size;
      const int32_t id = w.st->id;
      return corrupt(w, [=] {
        return "argument node " + num(ai) + " lies outside the code (" + num(size) + " words) of script " + num(id);
      });
    }
    int32_t* arg = w.code + ai;
    switch (arg[0]) {
      case tynumber: w.push(arg[1]); break;
      case tylocal: {
        const int64_t slot = static_cast<int64_t>(w.frame0) + arg[1];
        if (slot < 0 || slot > script_heap_last) {
          const int32_t v = arg[1];
          return corrupt(w, [=] { return "local variable " + num(v) + " lies outside the script heap"; });
        }
        w.push(script_play.script_heap[slot]);
        break;
      }
      case tyglobal: {
        const int32_t id = arg[1];
        if (static_cast<uint32_t>(id) > static_cast<uint32_t>(max_global_id))
          return fatal(w, 5, [=] { return "Illegal global variable id " + num(id); });
        w.push(script_play.script_globals[id]);
        break;
      }
      case tynonlocal: {
        const int32_t v = arg[1];
        const int32_t d = v >> 8;
        if (d < 0 || d > w.st->nestdepth)
          return corrupt(w, [=] { return "non-local variable " + num(v) + " reaches past the script's nestdepth"; });
        const int64_t slot = static_cast<int64_t>(w.st->frames[d]) + (v & 255);
        if (slot > script_heap_last)
          return corrupt(w, [=] { return "non-local variable " + num(v) + " lies outside the script heap"; });
        w.push(script_play.script_heap[slot]);
        break;
      }
      default: {
        if (arg[0] <= 0) {
          const int32_t kind = arg[0];
          return fatal(w, 7, [=] { return "Illegal statement type " + num(kind); });
        }
        const int32_t argc = arg[2];
        if (argc < 0 || static_cast<uint64_t>(static_cast<uint32_t>(ai)) + 3 + static_cast<uint32_t>(argc) > w.size) {
          const int32_t id = w.st->id;
          return corrupt(w, [=] {
            return "node " + num(ai) + " of script " + num(id) + ": its arguments run past the code";
          });
        }
        if (arg[0] == tyflow && !flow_shape_ok(arg[1], argc)) {
          const int32_t id = w.st->id, value = arg[1];
          return corrupt(w, [=] {
            return "flow " + num(value) + " at " + num(ai) + " of script " + num(id) + " has " + num(argc) +
                   " arguments";
          });
        }
        // A math node over number, local and global leaves is computed
        // without descending: nothing can look at the stack meanwhile, and
        // the operators that can report go the long way.
        if (arg[0] == tymath && (argc == 2 || argc == 1) && !(arg[1] >= mathandand && arg[1] <= mathxorxor)) {
          int32_t a, b = script_game.retvals[1];
          if (leaf_value(w.code, w.leaf_max, w.frame0, arg[3], a) &&
              (argc == 1 || leaf_value(w.code, w.leaf_max, w.frame0, arg[4], b))) {
            int32_t r;
            if (scriptmath_compute(arg[1], a, b, w.frame0, r)) {
              script_game.retvals[0] = a;
              script_game.retvals[1] = b;
              script_game.script_return_value = r;
              w.push(r);
              goto after_push;
            }
          }
        }
        // Descend.
        if (w.depth >= w.max_depth) {
          const int32_t id = w.st->id;
          return corrupt(w, [=] { return "script " + num(id) + " nests deeper than its code allows (a cycle)"; });
        }
        if (w.sp + argc + 7 >= w.limit) {
          if ((w.sp - script_game.script_stack.bottom) + argc + 7 > kMaxStackEntries)
            return corrupt(w, [] { return std::string("script stack overflow"); });
          script_game.script_stack.position = w.sp;
          CHECKOVERFLOW(script_game.script_stack, argc + 7);
          w.load_stack();
          if (w.sp + argc + 7 >= w.limit) return corrupt(w, [] { return std::string("script stack overflow"); });
        }
        ++w.depth;
        w.push(w.ptr);
        w.push(w.curargn);
        w.set_node(arg);
        w.ptr = ai;
        w.curargn = 0;
        script_game.script_return_value = 0;
        if (argc > 0) continue;  // its first argument at once
        return Go::next;
      }
    }
  after_push:
    // Step 4: an argument value was pushed.
    ++w.curargn;
    if (w.curargn < w.nargc) {
      if (stops_after_argument(w.nkind, w.nvalue)) return Go::next;
      continue;
    }
    if (w.nkind != tymath) {
      if (is_block_node(w.nkind, w.nvalue) && !(GAMESTATE.debug_scripts & 8)) return Go::block_done;
      return Go::next;
    }
    // A math node whose last argument was pushed: computed here.
    {
      const int32_t argc = w.nargc;
      int32_t a, b = script_game.retvals[1];
      if (argc == 2) {
        b = w.pop();
        a = w.pop();
      } else if (argc == 1) {
        a = w.pop();
      } else {
        return Go::next;  // the state-4 step pops any other count
      }
      script_game.retvals[0] = a;
      script_game.retvals[1] = b;
      int32_t r;
      if (scriptmath_compute(w.nvalue, a, b, w.frame0, r)) {
        script_game.script_return_value = r;
      } else {
        const int32_t value = w.nvalue;
        if (!call_out(w, stnext, [&] { scriptmath_slow(value); })) return Go::outer;
      }
    }
    --w.depth;
    w.pop_to_parent();
    w.push(script_game.script_return_value);
    goto after_push;
  }
}

// SUBRETURN: the current node has finished with script_game.script_return_value.
[[gnu::always_inline]] inline Go subreturn(Walk& w) {
  if (--w.depth < 0) return Go::done;
  w.pop_to_parent();
  w.push(script_game.script_return_value);
  ++w.curargn;
  if (w.curargn < w.nargc) {
    if (!stops_after_child(w.nkind, w.nvalue)) return Go::doarg;
  } else if (is_block_node(w.nkind, w.nvalue) && !(GAMESTATE.debug_scripts & 8)) {
    return Go::block_done;
  }
  return Go::next;
}

// A loop with nothing evaluated but a for's variable id (a number, taken
// back: nothing saw it), or a while back at its condition, the compiled form
// on: the compiled form made if still to come, and run from the loop's entry
// when it has one there; else walked on.
template <bool kChecks>
[[gnu::always_inline]] inline Go loop_entry(Walk& w) {
  const int32_t taken = w.curargn;  // 1 at a for, 0 at a while
  make_compiled_form(w.st->scr);
  if (CompiledScript* cs = compiled_form(*w.st)) {
    w.sp -= taken;
    w.curargn = 0;
    w.sync_out();
    int32_t counter = w.counter;
    const bool ran = run_compiled(*cs, *w.st, false, counter, kChecks, &occasional_check_slow);
    w.counter = counter;
    if (ran) return Go::outer;
    w.sp += taken;  // nothing changed
    w.curargn = taken;
  }
  return taken ? Go::doarg : Go::next;
}

// SUBSTART: the node at ptr becomes current with a frame of its own.
template <bool kChecks>
[[gnu::always_inline]] inline Go substart(Walk& w) {
  const int32_t id = w.st->id;
  if (!w.code || static_cast<uint32_t>(w.ptr) > w.leaf_max)
    return corrupt(w, [=] { return "script " + num(id) + " has no code to run"; });
  w.set_node(w.code + w.ptr);
  script_game.script_return_value = 0;
  w.st->stackbase = script_stack_depth();
  const int32_t argc = w.nargc;
  if (argc < 0 || static_cast<uint64_t>(w.ptr) + 3 + static_cast<uint32_t>(argc) > w.size)
    return corrupt(w, [=] { return "script " + num(id) + ": root node's arguments run past the code"; });
  if (!script_game.script_stack.bottom || w.sp + argc + 5 >= w.limit) {
    CHECKOVERFLOW(script_game.script_stack, argc + 5);
    w.load_stack();
    if (!script_game.script_stack.bottom || w.sp + argc + 5 >= w.limit)
      return corrupt(w, [] { return std::string("script stack overflow"); });
  }
  if (w.nkind != tyflow) {
    const int32_t kind = w.nkind;
    REPORT(7, "Root script command not flow, but " + num(kind));
    if (script_play.nowscript >= 0) KILLALLSCRIPTS();
    return Go::leave;
  }
  if (CompiledScript* cs = compiled_form(*w.st)) {
    int32_t counter = w.counter;  // a copy: the walk's registers stay out of memory
    const bool ran = run_compiled(*cs, *w.st, true, counter, kChecks, &occasional_check_slow);
    w.counter = counter;
    if (ran) return Go::outer;
  }
  return Go::next;
}

// Step 2 and 3: the running record, re-read after everything that can change
// it, and what its state asks for.
template <bool kChecks>
[[gnu::always_inline]] inline Go resume(Walk& w) {
  if (script_play.nowscript < 0) return Go::leave;
  w.load_record();
  // After a command or script call, the compiled form goes on where it has
  // an entry; it stops with the walker's state rebuilt.
  if (w.st->state == streturn) {
    if (CompiledScript* cs = compiled_form(*w.st)) {
      int32_t counter = w.counter;
      const bool ran = run_compiled(*cs, *w.st, false, counter, kChecks, &occasional_check_slow);
      w.counter = counter;
      if (ran) return Go::outer;
    }
  }
  switch (w.st->state) {
    case stnext:
    case streturn:
    case stdoarg:
      if (!w.node) {
        const int32_t id = w.st->id, ptr = w.ptr;
        return corrupt(w, [=] { return "script " + num(id) + " has no node at " + num(ptr); });
      }
      if (w.st->state == stnext) return Go::next;
      if (w.st->state == streturn) return Go::subreturn;
      return Go::doarg;
    case ststart: return substart<kChecks>(w);
    case stwait: {
      ScriptCallRecord& call = script_play.script_calls[script_play.nowscript];
      call.curkind = w.node ? w.nkind : -1;
      call.curvalue = w.node ? w.nvalue : -1;
      call.curargc = w.node ? w.nargc : -1;
      return Go::leave;
    }
    case stdone: return Go::done;
    case sttriggered:
      if (GAMESTATE.script_log.enabled && script_play.last_trigger) WATCHED_SCRIPT_TRIGGERED(*script_play.last_trigger);
      script_play.script_calls[script_play.nowscript].started = -1;
      w.st->state = ststart;
      return Go::outer;
    case sterror:
      KILLALLSCRIPTS();
      return Go::leave;
    case stexit: return Go::leave;
    default: {
      // Only a suspended or unset record gets here (the entry checks exclude
      // them): report rather than spin.
      const int32_t self = script_play.nowscript, state = w.st->state;
      REPORT(8, "script " + num(self) + " has unexpected state " + num(state));
      return Go::leave;
    }
  }
}

// The script finished: FUNCTIONDONE, and whatever runs next.
[[gnu::always_inline]] inline Go done(Walk& w) {
  w.st->state = stdone;
  w.sync_out();
  const int32_t r = FUNCTIONDONE();
  if (r == 1) return Go::leave;
  if (r == 2) script_game.resumed_fibre_flag = script_play.scrat[script_play.nowscript].state == stwait ? -1 : -2;
  if (GAMESTATE.debug_scripts & 8) BREAKPOINT(GAMESTATE.debug_scripts, 2);
  return Go::outer;
}

#undef REPORT

// The loop: a dispatch over the steps above, each of which says which comes
// next.
template <bool kChecks>
void interpreter_loop() {
  if (script_run.script_profiling) START_FIBRE_TIMING();
  if (script_play.nowscript >= 0) script_play.script_calls[script_play.nowscript].started = -1;
  script_game.next_check_time = TIMER() + kFirstCheckDelay;
  script_game.first_check = true;

  Walk w;
  w.counter = script_game.check_counter;
#define GO(step)                                  \
  switch (step) {                                 \
    case Go::outer: goto outer;                   \
    case Go::next: goto next;                     \
    case Go::doarg: goto doarg;                   \
    case Go::subreturn: goto subreturn;           \
    case Go::finish0: goto finish0;               \
    case Go::for_test: goto for_test;             \
    case Go::switch_step: goto switch_step;       \
    case Go::block_done: goto block_done;         \
    case Go::loop_entry: goto loop_entry;         \
    case Go::done: goto done;                     \
    case Go::malformed: goto malformed;           \
    case Go::kill_all: goto kill_all;             \
    case Go::leave: goto leave;                   \
  }                                               \
  goto leave

outer:
  GO(resume<kChecks>(w));
next:
  GO(state4<kChecks>(w));
doarg:
  GO(eval_args(w));
for_test:
  GO(for_test(w));
switch_step:
  GO(switch_step(w));
finish0:
  // The current node finishes with the value 0.
  script_game.script_return_value = 0;
subreturn:
  GO(subreturn(w));
block_done:
  // A block's completion rule, without the state-4 step between (the
  // debugger isn't stepping).
  w.sp -= w.curargn;
  script_game.script_return_value = 0;
  goto subreturn;
loop_entry:
  GO(loop_entry<kChecks>(w));
done:
  GO(done(w));
malformed:
  // A malformed if, while or for would repeat its report for ever: end the script.
  w.sync_out();
  KILLTOPSCRIPT();
  goto outer;
kill_all:
  if (script_play.nowscript >= 0) KILLALLSCRIPTS();
leave:
  script_game.check_counter = w.counter;
  leave_loop();
#undef GO
}

}  // namespace

void SCRIPTINTERPRETER() {
  if (script_play.nowscript < 0) return;
  OldScriptState& st = script_play.scrat[script_play.nowscript];
  if (st.state < 0) {
    SCRIPTERR("illegally suspended script", 8);
    st.state = -st.state;
    return;
  }
  if (st.state == stnone) {
    SCRIPTERR("script " + num(script_play.nowscript) + " became stateless", 8);
    return;
  }
  if (st.state == stwait) return;
  SCRIPTINTERPRETER_LOOP();
}

void SCRIPTINTERPRETER_LOOP() { interpreter_loop<true>(); }

void interpreter_loop_without_checks() { interpreter_loop<false>(); }

int32_t FUNCTIONDONE() { return finish_running_script(); }

void KILLTOPSCRIPT() {
  if (script_play.nowscript < 0) return;
  OldScriptState& st = script_play.scrat[script_play.nowscript];
  if (st.stackbase >= 0 && st.stackbase <= script_stack_depth()) set_script_stack_depth(st.stackbase);
  st.state = stdone;
}

void READSTACKCOMMAND(int32_t node[4], OldScriptState& st, const int32_t* stack, int32_t& index) {
  for (int i = 0; i < 4; ++i) node[i] = 0;
  if (index < 2) {
    index -= 2;
    return;
  }
  st.curargn = stack[index - 1];
  st.ptr = stack[index - 2];
  for (int32_t i = 0; i < 4; ++i) {
    int64_t at = static_cast<int64_t>(st.ptr) + i;
    if (st.code && at >= 0 && at < st.codesize) node[i] = st.code[at];
  }
  index -= 2;
}

bool INTERPRETER_OCCASIONAL_CHECKS() {
  if (++script_game.check_counter < kCheckEvery) return false;
  script_game.check_counter = 0;
  return occasional_check_slow();
}

void delay_interpreter_checks(bool again_first) {
  script_game.next_check_time = TIMER() + kFirstCheckDelay;
  if (again_first) script_game.first_check = true;
}

