#include "script/interpreter.h"

#include "input/input.h"
#include "os/debug.h"
#include "script/compiledscript.h"
#include "script/debugger.h"
#include "script/fibres.h"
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
// position in locals, and writes them back to the record and script_stack
// before anything outside the loop can look at them (commands, script calls,
// error reports, the debugger, the occasional check). The state is not kept
// at all while the loop runs: each label below is a state. After a call out,
// the loop re-reads everything from scrat(nowscript), since commands, calls,
// error dialogs and kills change nowscript, the state and the stack.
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

auto& check_counter = script_game.check_counter;
auto& next_check_time = script_game.next_check_time;
auto& first_check = script_game.first_check;

}  // namespace

bool occasional_check_due() { return TIMER_PAST(next_check_time); }

namespace {

// The clock, the interrupt key and the dialog: every kCheckEvery-th call.
bool occasional_check_slow() {
  if (!TIMER_PAST(next_check_time)) return false;
  const double now = TIMER();
  if (INTERRUPTING_KEYPRESS()) {
    if (first_check) {
      DEBUGINFO("Script interpreter: ignoring interruption");
    } else {
      DEBUG("Script interpreter: received interruption");
      return SCRIPT_INTERRUPT() != 0;
    }
  }
  next_check_time = now + kCheckInterval;
  first_check = false;
  return false;
}

[[gnu::always_inline]] inline bool is_loop_flow(int32_t kind, int32_t value) {
  return kind == tyflow && (value == flowfor || value == flowwhile);
}

// After an argument of a node was pushed: does the state-4 step decide what
// comes next (if, flows above 6, the short-circuit operators)?
[[gnu::always_inline]] inline bool stops_in_doarg(int32_t kind, int32_t value) {
  return (kind == tyflow && (value == flowif || value > flowelse)) ||
         (kind == tymath && value >= mathandand && value <= mathxorxor);
}
// The same test after a child returned (math 20 and above).
[[gnu::always_inline]] inline bool stops_in_return(int32_t kind, int32_t value) {
  return (kind == tyflow && (value == flowif || value > flowelse)) || (kind == tymath && value >= mathandand);
}

// Flows whose completion pops a fixed number of words take exactly that many
// arguments (break, continue, return and exitreturn pop one), and if needs
// the else block its false branch evaluates. Checked where a flow node is
// entered, so the completion rules can trust the stack.
[[gnu::always_inline]] inline bool flow_shape_ok(int32_t value, int32_t argc) {
  switch (value) {
    case flowreturn:
    case flowexitreturn:
    case flowbreak:
    case flowcontinue: return argc == 1;
    case flowif: return argc >= 3;
    default: return true;
  }
}

// Blocks that evaluate to 0 once their statements have run: do, then,
// else and the unnamed flows 1, 2, 8 and 9.
[[gnu::always_inline]] inline bool is_block(int32_t kind, int32_t value) {
  return kind == tyflow && static_cast<uint32_t>(value) < 10 && ((0x367u >> value) & 1);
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
    out = script_heap[slot];
    return true;
  }
  if (leaf[0] == tyglobal && static_cast<uint32_t>(leaf[1]) <= static_cast<uint32_t>(max_global_id)) {
    out = script_globals[leaf[1]];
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

// Reports out of the loop's way: the message is made only when reported.
template <class MakeMessage>
[[gnu::noinline, gnu::cold]] void cold_report(MakeMessage make, int32_t level) {
  SCRIPTERR(make(), level);
}

// Where the loop goes after leaving: profiling's stop.
void leave_loop() {
  if (script_profiling) STOP_FIBRE_TIMING();
}

template <bool kChecks>
void interpreter_loop() {
  if (script_profiling) START_FIBRE_TIMING();
  if (nowscript >= 0) script_calls[nowscript].started = -1;
  next_check_time = TIMER() + kFirstCheckDelay;
  first_check = true;

  // The occasional check's call count, stored back whenever the loop leaves
  // or runs a command.
  int32_t counter = check_counter;
#define LEAVE()               \
  do {                        \
    check_counter = counter;  \
    return leave_loop();      \
  } while (0)

  // Registers of the running record.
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

  // Registers to and from the record and the stack.
#define SET_NODE(p) \
  do {                \
    node = (p);       \
    nkind = node[0];  \
    nvalue = node[1]; \
    nargc = node[2];  \
  } while (0)
#define SYNC_OUT()                          \
  do {                                      \
    st->ptr = ptr;                          \
    st->curargn = curargn;                  \
    st->depth = depth;                      \
    script_stack.position = sp;             \
    current_node = node;                    \
  } while (0)
#define LOAD_STACK()                                        \
  do {                                                      \
    sp = script_stack.position;                             \
    limit = script_stack.bottom + script_stack.size;        \
  } while (0)
#define LOAD_RECORD()                                                   \
  do {                                                                  \
    st = &scrat[nowscript];                                             \
    size = st->codesize >= 3 ? static_cast<uint32_t>(st->codesize) : 0; \
    code = size ? st->code : nullptr; /* no node fits in fewer words */ \
    leaf_max = size ? size - 3 : 0;                                     \
    max_depth = static_cast<int32_t>(size / 3);                         \
    ptr = st->ptr;                                                      \
    curargn = st->curargn;                                              \
    depth = st->depth;                                                  \
    frame0 = st->frames[0];                                             \
    node = nullptr;                                                     \
    if (code && static_cast<uint32_t>(ptr) <= leaf_max) SET_NODE(code + ptr); \
    LOAD_STACK();                                                       \
  } while (0)
  // Calls out with the record in the given state; afterwards the loop goes on
  // with its registers reloaded when nothing changed the running script,
  // else it starts again from scrat(nowscript).
#define CALL_OUT(state_, call)                                  \
  do {                                                          \
    const int32_t self_ = nowscript;                            \
    st->state = (state_);                                       \
    SYNC_OUT();                                                 \
    call;                                                       \
    if (nowscript != self_ || st->state != (state_)) goto outer; \
    LOAD_RECORD();                                              \
  } while (0)
#define CORRUPT(text)                                                                 \
  do {                                                                                \
    st->state = stnext;                                                               \
    SYNC_OUT();                                                                       \
    cold_report([=] { return "Corrupt script data: " + std::string(text); }, 7);      \
    goto kill_all;                                                                    \
  } while (0)
  // A report whose message is made only when it is reported.
#define REPORT(level, text) cold_report([=] { return std::string(text); }, level)
#define POP() (*--sp)
#define PUSH(v) (*sp++ = (v))

outer:
  // Step 2: the running record, re-read after everything that can change it.
  if (nowscript < 0) LEAVE();
  LOAD_RECORD();
  // After a command or script call, the compiled form goes on where it has
  // an entry; it stops with the walker's state rebuilt.
  if (st->state == streturn) {
    if (CompiledScript* cs = compiled_form(*st)) {
      if (run_compiled(*cs, *st, false, counter, kChecks, &occasional_check_slow)) goto outer;
    }
  }

  // Step 3: act on the state.
  switch (st->state) {
    case stnext:
    case streturn:
    case stdoarg:
      if (!node) CORRUPT("script " + num(st->id) + " has no node at " + num(ptr));
      if (st->state == stnext) goto next;
      if (st->state == streturn) goto subreturn;
      goto doarg;
    case ststart: goto substart;
    case stwait: {
      ScriptCallRecord& call = script_calls[nowscript];
      call.curkind = node ? nkind : -1;
      call.curvalue = node ? nvalue : -1;
      call.curargc = node ? nargc : -1;
      LEAVE();
    }
    case stdone: goto done;
    case sttriggered:
      if (GAMESTATE.script_log.enabled && last_trigger) WATCHED_SCRIPT_TRIGGERED(*last_trigger);
      script_calls[nowscript].started = -1;
      st->state = ststart;
      goto outer;
    case sterror:
      KILLALLSCRIPTS();
      LEAVE();
    case stexit: LEAVE();
    default:
      // Only a suspended or unset record gets here (the entry checks exclude
      // them): report rather than spin.
      REPORT(8, "script " + num(nowscript) + " has unexpected state " + num(st->state));
      LEAVE();
  }

substart: {
  // SUBSTART: the node at ptr becomes current with a frame of its own.
  if (!code || static_cast<uint32_t>(ptr) > leaf_max) CORRUPT("script " + num(st->id) + " has no code to run");
  SET_NODE(code + ptr);
  script_return_value = 0;
  st->stackbase = script_stack_depth();
  int32_t argc = nargc;
  if (argc < 0 || static_cast<uint64_t>(ptr) + 3 + static_cast<uint32_t>(argc) > size)
    CORRUPT("script " + num(st->id) + ": root node's arguments run past the code");
  if (!script_stack.bottom || sp + argc + 5 >= limit) {
    CHECKOVERFLOW(script_stack, argc + 5);
    LOAD_STACK();
    if (!script_stack.bottom || sp + argc + 5 >= limit) CORRUPT("script stack overflow");
  }
  if (nkind != tyflow) {
    REPORT(7, "Root script command not flow, but " + num(nkind));
    if (nowscript >= 0) KILLALLSCRIPTS();
    LEAVE();
  }
  if (CompiledScript* cs = compiled_form(*st)) {
    if (run_compiled(*cs, *st, true, counter, kChecks, &occasional_check_slow)) goto outer;
  }
  goto next;
}

next: {
  // The state-4 step.
  if (GAMESTATE.debug_scripts & 8) CALL_OUT(stnext, BREAKPOINT(GAMESTATE.debug_scripts, 1));
  const int32_t kind = nkind, value = nvalue, argc = nargc;
  if (curargn < argc) {
    if (curargn == 0) goto doarg;
    if (kind == tyflow) {
      switch (value) {
        case flowif:
          if (curargn == 1) {
            if (sp[-1] != 0) goto doarg;
            curargn = 2;
            PUSH(0);  // in place of the then block's value
            goto doarg;
          }
          if (curargn == 2) {
            sp -= 2;
            goto finish0;
          }
          CALL_OUT(stnext, REPORT(8, "if statement overstepped bounds"));
          goto malformed;
        case flowwhile:
          if (curargn == 1) {
            if (sp[-1] != 0) goto doarg;
            sp -= 1;
            goto finish0;
          }
          CALL_OUT(stnext, REPORT(8, "while statement has jumped the curb"));
          goto malformed;
        case flowfor:
          if (curargn == 1 || curargn == 3) goto doarg;
          if (curargn == 2) {
            CALL_OUT(stnext, WRITESCRIPTVAR(sp[-2], sp[-1]));
            goto doarg;
          }
          if (curargn == 4) goto for_test;
          CALL_OUT(stnext, REPORT(8, "for statement is being difficult"));
          goto malformed;
        case flowswitch:
          if (curargn == 1) {
            PUSH(0);  // f: still searching
            goto doarg;
          }
          goto switch_step;
        default: goto doarg;
      }
    }
    if (kind == tymath && (value == mathandand || value == mathoror)) {
      const int32_t first = sp[-1];
      if (value == mathandand ? first == 0 : first != 0) {
        script_return_value = value == mathandand ? 0 : 1;
        sp -= curargn;
        goto subreturn;
      }
    }
    goto doarg;
  }

  // All arguments evaluated.
  switch (kind) {
    case tymath:
    case tyfunct: {
      if (argc > max_script_args) {
        CALL_OUT(stnext, REPORT(7, "More command arguments than supported"));
        goto kill_all;
      }
      for (int32_t i = argc - 1; i >= 0; --i) retvals[i] = POP();
      if (kind == tymath) {
        if (!scriptmath_fast(value)) CALL_OUT(streturn, scriptmath_slow(value));
        goto subreturn;
      }
      st->state = streturn;
      SYNC_OUT();
      check_counter = counter;
      SCRIPT_FUNCTIONS(value, argc);
      counter = check_counter;
      goto outer;
    }
    case tyflow: goto completion;
    case tyscript: {
      const int32_t self = nowscript;
      st->state = stnext;
      SYNC_OUT();
      int32_t r = RUNSCRIPT(value, false, false, "called");
      if (r == 1) {
        // The caller's argument values are still on top of the stack.
        script_stack.position -= argc;
        set_script_args(script_stack.position, argc);
      } else if (nowscript == self) {
        script_stack.position -= argc;
        st->state = streturn;
      }
      goto outer;
    }
    case 0:
      CALL_OUT(stnext,
               REPORT(7, "stnext encountered noop " + num(value) + " at " + num(ptr) + " in " + num(nowscript)));
      goto kill_all;
    default:
      CALL_OUT(stnext, REPORT(7, "illegal kind " + num(kind) + " " + num(value) + " in stnext"));
      goto kill_all;
  }
}

completion: {
  // Flow completion rules (curargn = argc).
  const int32_t value = nvalue;
  switch (value) {
    case flowwhile:
      if (curargn != 2) {
        CALL_OUT(stnext, REPORT(8, "while fell out of bounds, landed on " + num(curargn)));
        goto kill_all;
      }
      if (kChecks && ++counter >= kCheckEvery) {
        counter = 0;
        bool stop = false;
        CALL_OUT(stnext, stop = occasional_check_slow());
        if (stop) goto outer;
      }
      sp -= 2;
      curargn = 0;
      goto next;  // the condition again
    case flowfor: {
      if (curargn != 5) {
        CALL_OUT(stnext, REPORT(8, "for fell out of bounds, landed on " + num(curargn)));
        goto kill_all;
      }
      if (kChecks && ++counter >= kCheckEvery) {
        counter = 0;
        bool stop = false;
        CALL_OUT(stnext, stop = occasional_check_slow());
        if (stop) goto outer;
      }
      sp -= 1;
      const int32_t var = sp[-4], step = sp[-1];
      int32_t slot = scriptmath_detail::own_local_slot(var, frame0);
      if (slot >= 0) {
        script_heap[slot] += step;
      } else {
        CALL_OUT(stnext, WRITESCRIPTVAR(var, READSCRIPTVAR(var) + step));
      }
      curargn = 4;
      if (GAMESTATE.debug_scripts & 8) goto next;
      goto for_test;  // what the state-4 step would do next
    }
    case flowreturn:
      st->ret = POP();
      goto subreturn;
    case flowexitreturn:
      st->ret = POP();
      [[fallthrough]];
    case flowexit:
      SYNC_OUT();
      KILLTOPSCRIPT();
      goto outer;
    case flowbreak:
    case flowcontinue: {
      if (value == flowcontinue && kChecks && ++counter >= kCheckEvery) {
        counter = 0;
        bool stop = false;
        CALL_OUT(stnext, stop = occasional_check_slow());
        if (stop) goto outer;
      }
      int32_t n = POP();
      // UNWINDTODO: leave n enclosing do blocks.
      while (n >= 1) {
        if (--depth < 0) break;
        curargn = POP();
        ptr = POP();
        SET_NODE(code + ptr);
        if (nkind == tyflow && nvalue == flowdo) --n;
        sp -= nkind == tyflow && nvalue == flowswitch ? (curargn > 0 ? 2 : 0) : curargn;
      }
      // The return step: the last block left finishes into its parent.
      if (depth >= 0) --depth;
      if (depth < 0) {
        if (value == flowcontinue)
          CALL_OUT(stdone, REPORT(5, "continue used outside of a do(), script will be exited"));
        goto done;
      }
      curargn = POP();
      ptr = POP();
      SET_NODE(code + ptr);
      PUSH(script_return_value);
      ++curargn;
      if (value == flowbreak) {
        if (is_loop_flow(nkind, nvalue)) {
          sp -= curargn;
          goto finish0;
        }
      } else if (nkind == tyflow && nvalue == flowswitch) {
        if (curargn < 2) CORRUPT("continue inside a switch's value");
        sp[-2] = 2;  // f: fall through into the next block
        sp[-1] = 0;
      } else if (!is_loop_flow(nkind, nvalue)) {
        sp -= 1;
        --curargn;  // the block that was left runs again
      }
      if (curargn < nargc && !stops_in_return(nkind, nvalue)) goto doarg;
      goto next;
    }
    case flowswitch:
      sp -= curargn >= 2 ? 3 : curargn;
      goto finish0;
    default:
      sp -= curargn;
      goto finish0;
  }
}

for_test: {
  // for, curargn 4: the loop test. Stack: variable id, start, end, step.
  if (GAMESTATE.debug_scripts & 64) CALL_OUT(stnext, BREAKPOINT(GAMESTATE.debug_scripts, 5));
  const int32_t var = sp[-4], end = sp[-2], step = sp[-1];
  int32_t v;
  int32_t slot = scriptmath_detail::own_local_slot(var, frame0);
  if (slot >= 0) {
    v = script_heap[slot];
  } else {
    CALL_OUT(stnext, v = READSCRIPTVAR(var));
  }
  if ((end < v && step >= 1) || (v < end && step < 0)) {
    sp -= 4;
    goto finish0;
  }
  goto doarg;
}

switch_step: {
  // switch, curargn >= 2 with arguments remaining. Stack: value, f, x.
  const int32_t argc = nargc;
  const int32_t x = POP();
  int32_t f = POP();
  if (f == 0) {
    if (x == sp[-1]) f = 1;
  } else if (f == 1) {
    sp -= 1;
    goto finish0;
  } else {
    f = 1;
  }
  for (;;) {
    const int32_t ai = node[3 + curargn];
    if (static_cast<uint32_t>(ai) > leaf_max) CORRUPT("switch case " + num(ai) + " lies outside the code");
    const bool is_flow = code[ai] == tyflow;
    if ((f == 1 && is_flow) || (f == 0 && (!is_flow || curargn == argc - 1))) {
      PUSH(f);
      goto doarg;
    }
    if (curargn + 1 < argc) {
      ++curargn;
      continue;
    }
    sp -= 1;
    goto finish0;
  }
}

doarg: {
  // SUBDOARG: evaluate arguments of the current node until the state-4 step
  // must decide.
  for (;;) {
    const int32_t ai = node[3 + curargn];
    if (static_cast<uint32_t>(ai) > leaf_max)
      CORRUPT("argument node " + num(ai) + " lies outside the code (" + num(size) + " words) of script " +
              num(st->id));
    int32_t* arg = code + ai;
    switch (arg[0]) {
      case tynumber: PUSH(arg[1]); break;
      case tylocal: {
        const int64_t slot = static_cast<int64_t>(frame0) + arg[1];
        if (slot < 0 || slot > script_heap_last)
          CORRUPT("local variable " + num(arg[1]) + " lies outside the script heap");
        PUSH(script_heap[slot]);
        break;
      }
      case tyglobal: {
        const int32_t id = arg[1];
        if (static_cast<uint32_t>(id) > static_cast<uint32_t>(max_global_id)) {
          CALL_OUT(stnext, REPORT(5, "Illegal global variable id " + num(id)));
          goto kill_all;
        }
        PUSH(script_globals[id]);
        break;
      }
      case tynonlocal: {
        const int32_t d = arg[1] >> 8;
        if (d < 0 || d > st->nestdepth)
          CORRUPT("non-local variable " + num(arg[1]) + " reaches past the script's nestdepth");
        const int64_t slot = static_cast<int64_t>(st->frames[d]) + (arg[1] & 255);
        if (slot > script_heap_last) CORRUPT("non-local variable " + num(arg[1]) + " lies outside the script heap");
        PUSH(script_heap[slot]);
        break;
      }
      default: {
        if (arg[0] <= 0) {
          CALL_OUT(stnext, REPORT(7, "Illegal statement type " + num(arg[0])));
          goto kill_all;
        }
        const int32_t argc = arg[2];
        if (argc < 0 || static_cast<uint64_t>(static_cast<uint32_t>(ai)) + 3 + static_cast<uint32_t>(argc) > size)
          CORRUPT("node " + num(ai) + " of script " + num(st->id) + ": its arguments run past the code");
        if (arg[0] == tyflow && !flow_shape_ok(arg[1], argc))
          CORRUPT("flow " + num(arg[1]) + " at " + num(ai) + " of script " + num(st->id) + " has " + num(argc) +
                  " arguments");
        // A math node over number, local and global leaves is computed
        // without descending: nothing can look at the stack meanwhile, and
        // the operators that can report go the long way.
        if (arg[0] == tymath && (argc == 2 || argc == 1) && !(arg[1] >= mathandand && arg[1] <= mathxorxor)) {
          int32_t a, b = retvals[1];
          if (leaf_value(code, leaf_max, frame0, arg[3], a) &&
              (argc == 1 || leaf_value(code, leaf_max, frame0, arg[4], b))) {
            int32_t r;
            if (scriptmath_compute(arg[1], a, b, frame0, r)) {
              retvals[0] = a;
              retvals[1] = b;
              script_return_value = r;
              PUSH(r);
              goto after_push;
            }
          }
        }
        // Descend.
        if (depth >= max_depth) CORRUPT("script " + num(st->id) + " nests deeper than its code allows (a cycle)");
        if (sp + argc + 7 >= limit) {
          if ((sp - script_stack.bottom) + argc + 7 > kMaxStackEntries) CORRUPT("script stack overflow");
          script_stack.position = sp;
          CHECKOVERFLOW(script_stack, argc + 7);
          LOAD_STACK();
          if (sp + argc + 7 >= limit) CORRUPT("script stack overflow");
        }
        ++depth;
        PUSH(ptr);
        PUSH(curargn);
        SET_NODE(arg);
        ptr = ai;
        curargn = 0;
        script_return_value = 0;
        if (argc > 0) continue;  // its first argument at once
        goto next;
      }
    }
  after_push:
    // Step 4: an argument value was pushed.
    ++curargn;
    if (curargn < nargc) {
      if (stops_in_doarg(nkind, nvalue)) goto next;
      continue;
    }
    if (nkind != tymath) {
      if (is_block(nkind, nvalue) && !(GAMESTATE.debug_scripts & 8)) goto block_done;
      goto next;
    }
    // A math node whose last argument was pushed: computed here.
    {
      const int32_t argc = nargc;
      int32_t a, b = retvals[1];
      if (argc == 2) {
        b = POP();
        a = POP();
      } else if (argc == 1) {
        a = POP();
      } else {
        goto next;  // the state-4 step pops any other count
      }
      retvals[0] = a;
      retvals[1] = b;
      int32_t r;
      if (scriptmath_compute(nvalue, a, b, frame0, r)) {
        script_return_value = r;
      } else {
        CALL_OUT(stnext, scriptmath_slow(nvalue));
      }
    }
    --depth;
    curargn = POP();
    ptr = POP();
    SET_NODE(code + ptr);
    PUSH(script_return_value);
    goto after_push;
  }
}

finish0:
  // The current node finishes with the value 0.
  script_return_value = 0;
  goto subreturn;

subreturn: {
  // SUBRETURN: the current node has finished with script_return_value.
  if (--depth < 0) goto done;
  curargn = POP();
  ptr = POP();
  SET_NODE(code + ptr);
  PUSH(script_return_value);
  ++curargn;
  if (curargn < nargc) {
    if (!stops_in_return(nkind, nvalue)) goto doarg;
  } else if (is_block(nkind, nvalue) && !(GAMESTATE.debug_scripts & 8)) {
    goto block_done;
  }
  goto next;
}

block_done:
  // A block's completion rule, without the state-4 step between (the
  // debugger isn't stepping).
  sp -= curargn;
  script_return_value = 0;
  goto subreturn;

done: {
  st->state = stdone;
  SYNC_OUT();
  int32_t r = FUNCTIONDONE();
  if (r == 1) LEAVE();
  if (r == 2) resumed_fibre_flag = scrat[nowscript].state == stwait ? -1 : -2;
  if (GAMESTATE.debug_scripts & 8) BREAKPOINT(GAMESTATE.debug_scripts, 2);
  goto outer;
}

malformed:
  // A malformed if, while or for would repeat its report for ever: end the script.
  SYNC_OUT();
  KILLTOPSCRIPT();
  goto outer;

kill_all:
  if (nowscript >= 0) KILLALLSCRIPTS();
  LEAVE();

#undef LEAVE
#undef SET_NODE
#undef SYNC_OUT
#undef LOAD_STACK
#undef LOAD_RECORD
#undef CALL_OUT
#undef CORRUPT
#undef REPORT
#undef POP
#undef PUSH
}

}  // namespace

void SCRIPTINTERPRETER() {
  if (nowscript < 0) return;
  OldScriptState& st = scrat[nowscript];
  if (st.state < 0) {
    SCRIPTERR("illegally suspended script", 8);
    st.state = -st.state;
    return;
  }
  if (st.state == stnone) {
    SCRIPTERR("script " + num(nowscript) + " became stateless", 8);
    return;
  }
  if (st.state == stwait) return;
  SCRIPTINTERPRETER_LOOP();
}

void SCRIPTINTERPRETER_LOOP() { interpreter_loop<true>(); }

void interpreter_loop_without_checks() { interpreter_loop<false>(); }

int32_t FUNCTIONDONE() { return finish_running_script(); }

void KILLTOPSCRIPT() {
  if (nowscript < 0) return;
  OldScriptState& st = scrat[nowscript];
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
  if (++check_counter < kCheckEvery) return false;
  check_counter = 0;
  return occasional_check_slow();
}

void delay_interpreter_checks(bool again_first) {
  next_check_time = TIMER() + kFirstCheckDelay;
  if (again_first) first_check = true;
}

