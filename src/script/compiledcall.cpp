// The runner's in-place script calls: a call from compiled code starts its
// callee as the walker's RUNSCRIPT would, and runs the callee's compiled form
// in a window of its own above the caller's, leaving unwritten what nothing
// looks at until something may look.
#include "script/compiledrun.h"

#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "script/calltiming.h"
#include "script/compiledform.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/scriptdata.h"
#include "script/scriptend.h"
#include "script/scriptrecords.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace compiled_form {

namespace {

// Arguments of a call that can be lazy (its values held while the callee starts).
constexpr int32_t kMaxLazyArgs = max_script_args;

// The callee at a call point as LOADSCRIPT would give it, when it is cached
// with its code and compiled form (built whole into c.callee); null (the
// callee cleared) leaves the call to RUNSCRIPT.
[[gnu::noinline]] ScriptData* resolve_callee(const CompiledScript& caller, CallPoint& c) {
  // Ids below the triggers are the scripts' own; a trigger is decoded
  // without a report (RUNSCRIPT makes it).
  const int32_t n = c.id < kFirstTrigger ? c.id : DECODETRIGGER(c.id, false);
  ResolvedCallee& r = c.callee;
  if (r.scr && r.n == n && r.generation == script_run.script_cache_generation) return r.scr;
  r = {};
  if (n <= 0) return nullptr;
  ScriptData* scr = SCRIPTCACHE_FIND(n);
  if (!scr || !scr->code) return nullptr;
  if (!scr->translated && scr->translate_on_call) translate_loaded_script(*scr);
  if (!scr->compiled) return nullptr;
  const CompiledScript& callee = *scr->compiled;
  ResolvedCallee to;
  to.scr = scr;
  to.compiled = scr->compiled.get();
  to.ins = callee.ins.data();
  to.n = n;
  to.generation = script_run.script_cache_generation;
  to.window = callee.window_words;
  const int64_t words = c.words;
  const int32_t root_argc = scr->code[2];  // the translator checked the root
  to.lazy_need = c.argc > kMaxLazyArgs
                     ? INT32_MAX
                     : static_cast<int32_t>(std::min<int64_t>(
                           INT32_MAX, std::max(words + kRebuildStackMargin, words - c.argc + root_argc + kRootStackMargin)));
  to.start = unseen_callee(*scr, n, c.id, c.argc);
  to.runs_through = callee.runs_through;
  to.direct = c.id == n && c.id < kFirstTrigger;
  to.quick = to.direct && callee.runs_through && callee.isolated && caller.contained && to.start.scr &&
             c.argc <= kMaxLazyArgs;
  to.leaf = !callee.has_calls;
  r = to;
  return scr;
}

// The callee last resolved while nothing changed, else resolve_callee.
[[gnu::always_inline]] inline ScriptData* resolved_callee(const CompiledScript& caller, CallPoint& c) {
  if (c.callee.direct && c.callee.generation == script_run.script_cache_generation) return c.callee.scr;
  return resolve_callee(caller, c);
}

// SUBSTART's work for a callee that starts at once, its stack base given:
// false (nothing changed) when the stack must grow first, which the walker
// does.
bool start_root(OldScriptState& st, int32_t base) {
  const int32_t argc = st.code[2];  // the translator checked the root
  if (!script_game.script_stack.bottom || int64_t{base} + argc + kRootStackMargin >= script_game.script_stack.size)
    return false;
  script_game.script_return_value = 0;
  st.stackbase = base;
  return true;
}

// The rest of the start of a callee running unseen, as call_script's direct
// call would have made it: the caller's record at the call, the callee's
// record pushed (its frame as it is now) and started.
void see_call(PendingCall& q) {
  q.unseen = false;
  const CallPoint& c = *q.call;
  const Point& p = q.cs->points[static_cast<size_t>(c.point)];
  set_point(*q.st, p, call_word(*q.cs, q.window, c.rv));
  see_unseen_call(*c.callee.scr, c.callee.n, p.ptr, q.referenced);
  start_root(script_play.scrat[script_play.nowscript],
             q.st->stackbase + p.words - c.argc);  // the room was checked
}

// rebuild at a call point, from its flat word list (the variables synced out
// already).
void rebuild_call(CompiledScript& cs, OldScriptState& st, const int32_t* win, const CallPoint& c,
                  PendingCall* chain) {
  const Point& p = cs.points[static_cast<size_t>(c.point)];
  if (!stack_from_base(st, p.words, chain)) return;
  int32_t* sp = script_game.script_stack.position;
  const int32_t* w = cs.call_words.data() + c.first_word;
  for (uint32_t k = 0; k < c.words; ++k) sp[k] = call_word(cs, win, w[k]);
  script_game.script_stack.position = sp + c.words;
  set_point(st, p, call_word(cs, win, c.rv));
}

}  // namespace

[[gnu::noinline]] UnseenStart take_first_reference(ScriptData& scr) {
  script_add_reference(scr);
  return UnseenStart::kReferenced;
}

[[gnu::noinline]] void see_unseen_calls(PendingCall* chain) {
  PendingCall* unseen[script_records + 1];
  int32_t n = 0;
  for (PendingCall* q = chain; q && q->unseen && n <= script_records; q = q->below) unseen[n++] = q;
  while (n > 0) see_call(*unseen[--n]);
}

bool finish_called_script(const CompiledScript& cs, OldScriptState& st, int32_t pi) {
  const Point& p = cs.points[static_cast<size_t>(pi)];
  // The caller's words below may be unwritten: no check against the depth.
  script_game.script_stack.position = script_game.script_stack.bottom + st.stackbase;
  st.ptr = p.ptr;
  st.curargn = p.curargn;
  st.depth = -1;
  st.state = stdone;
  script_game.current_node = st.code + p.ptr;
  script_game.script_return_value = 0;
  return finish_running_script() == 0;
}

namespace {

// A lazy call's callee started unseen (start_unseen_call answered how): it
// runs in the caller's execute (kStarted, its PendingCall in frames at the
// caller's index), or the walker runs it (kHandedOver: its frames don't fit
// the compiled form, its start made seen).
Outcome start_unseen(CompiledScript& cs, OldScriptState& st, int32_t caller, int32_t* w, CallPoint& c,
                     CompiledScript& callee_cs, int32_t* cw, bool vars_out, UnseenStart how, PendingCall* below,
                     CallFrames& frames) {
  const ResolvedCallee& r = c.callee;
  if (script_run.script_profiling) time_unseen_call(script_of(st, below), *r.scr);
  OldScriptState& callee = script_play.scrat[caller + 1];
  ++compiled_form_seam.direct_calls;
  PendingCall& q = pend_unseen_call(frames[caller], cs, st, c, below, w, vars_out, how);
  if (callee_cs.isolated) {
    start_isolated(callee_cs, callee, cw);
  } else if (!start_activation(callee_cs, callee, cw)) {
    write_pending(&q, callee);
    return kHandedOver;
  }
  script_run.compiled_window_top = cw + r.window;
  return kStarted;
}

// The callee's record pushed by run_resolved_script with the caller's stack
// words left unwritten (the room for them and the callee's root checked), and
// its activation started in window cw: false hands over.
bool push_lazy(CompiledScript& cs, OldScriptState& st, int32_t* w, CallPoint& c, CompiledScript& callee_cs,
               int32_t* cw, int32_t base, PendingCall& self) {
  int32_t args[kMaxLazyArgs];
  for (int32_t i = 0; i < c.argc; ++i) args[i] = w[c.args[i]];
  see_calls(self.below);
  set_point(st, cs.points[static_cast<size_t>(c.point)], call_word(cs, w, c.rv));
  if (!run_resolved_script(*c.callee.scr, c.callee.n, args, c.argc)) {
    rebuild_call(cs, st, w, c, self.below);
    return false;
  }
  ++compiled_form_seam.direct_calls;
  OldScriptState& callee = script_play.scrat[script_play.nowscript];
  start_root(callee, base);  // the room was checked
  if (!start_activation(callee_cs, callee, cw)) {
    write_pending(&self, callee);
    return false;
  }
  return true;
}

// As the walker makes the call: the caller's state written, the arguments
// popped into the callee's frame, then SUBSTART, and the callee's activation
// started in window cw when it has a compiled form (callee_cs): false hands
// over (the walker runs what was pushed).
bool push_walked(CompiledScript& cs, OldScriptState& st, int32_t* w, CallPoint& c, ScriptData* scr,
                 CompiledScript* callee_cs, int32_t* cw, PendingCall& self) {
  see_calls(self.below);
  rebuild_call(cs, st, w, c, self.below);
  if (st.state != stnext || !scr ||
      !run_resolved_script(*scr, c.callee.n, script_game.script_stack.position - c.argc, c.argc))
    return false;
  ++compiled_form_seam.direct_calls;
  script_game.script_stack.position -= c.argc;
  OldScriptState& callee = script_play.scrat[script_play.nowscript];
  return callee_cs && start_root(callee, script_stack_depth()) && start_activation(*callee_cs, callee, cw);
}

}  // namespace

// A script call from compiled code, made as the walker's RUNSCRIPT would make
// it: a callee that is resolved, can start and runs in its compiled form is
// pushed and run, with the caller's stack words left unwritten while nothing
// looks (a lazy call: when the stack has room for them and the callee's
// root); else the caller's state is written as the walker has it when it
// calls RUNSCRIPT, and anything the direct path can't do (a callee not
// loaded yet, too many scripts, a frame that doesn't fit, no room for its
// window, a callee that hands over) is left to the walker from there. A lazy
// call's callee started unseen runs in the caller's execute (kStarted); the
// others run nested here. The variables of the caller (and of the callers
// below it) are synced out first unless the callee can't touch them; it
// syncs them in when it goes on if they were (its registers are as they
// were: the callee ran in a window of its own).
Outcome call_script(CompiledScript& cs, OldScriptState& st, int32_t caller, int32_t* w, CallPoint& c,
                    int32_t& counter, bool (*check)(), PendingCall* below, CallFrames& frames,
                    PendingCall*& started) {
  const bool on = compiled_form_seam.enabled && GAMESTATE.debug_scripts == 0;
  const ResolvedCallee& r = c.callee;
  ScriptData* scr = on ? resolved_callee(cs, c) : nullptr;
  // The callee's window: the first free words.
  int32_t* const cw = script_run.compiled_window_top;
  CompiledScript* ccs = scr && r.runs_through && script_run.compiled_window_end - cw >= r.window ? r.compiled : nullptr;
  // The callee's stack base: the caller's words (the point's), the arguments
  // popped.
  const int32_t base = st.stackbase + static_cast<int32_t>(c.words) - c.argc;
  const bool lazy = ccs && script_game.script_stack.bottom &&
                    int64_t{st.stackbase} + r.lazy_need < script_game.script_stack.size;
  // The variables of the caller and those below it synced out unless the
  // callee can't touch them.
  const bool quiet = lazy && cs.contained && ccs->isolated;
  if (!quiet) {
    sync_out(cs, st, w);
    sync_out_callers(below);
  }
  // The callee starts unseen (st may be unseen too): only what outlasts the
  // call or a call from the callee needs is written until something may look
  // (see_calls), and a call that ends unseen leaves no record.
  if (lazy && r.start.scr) {
    const UnseenStart how = start_unseen_call(r, caller, base, w, c.args);
    if (how != UnseenStart::kRefused) {
      started = &frames[caller];
      return start_unseen(cs, st, caller, w, c, *ccs, cw, !quiet, how, below, frames);
    }
  }
  // The caller's PendingCall for a callee run nested here.
  PendingCall self = {&cs, &st, &c, below, w, !lazy, !quiet, false, false, false, 0, c.dst, nullptr};
  if (lazy ? !push_lazy(cs, st, w, c, *ccs, cw, base, self) : !push_walked(cs, st, w, c, scr, ccs, cw, self))
    return kHandedOver;
  script_run.compiled_window_top = cw + ccs->window_words;
  if (execute(*ccs, script_play.scrat[script_play.nowscript], cw, 0, counter, check, &self, frames) != kReturned)
    return kHandedOver;
  script_run.compiled_window_top = cw;
  // The caller is at streturn with the callee's ret, as the walker leaves it
  // before it hands back (load).
  script_game.script_stack.position = script_game.script_stack.bottom + st.stackbase;
  w[c.dst] = script_game.script_return_value;
  if (self.vars_out) sync_in(cs, st, w);
  return kReturned;
}

}  // namespace compiled_form
