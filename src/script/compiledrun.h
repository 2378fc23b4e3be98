// The runner's parts its dispatch loop (compiledrun.cpp) and its in-place
// calls (compiledcall.cpp) share: the window and its sync, the pending calls
// of a run, and the call code's interface to the loop.
#pragma once

#include "script/calltiming.h"
#include "script/compiledscript.h"
#include "script/fibres.h"
#include "script/compiledform.h"
#include "script/scriptdata.h"
#include "script/scriptrecords.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace compiled_form {

enum Outcome { kHandedOver, kReturned, kStarted };

// The room a rebuild leaves on the stack above the words it writes.
inline constexpr int32_t kRebuildStackMargin = 8;
// The room SUBSTART makes above a root's arguments (as the walker does).
inline constexpr int32_t kRootStackMargin = 5;
// The words a window's constants are copied as at least (one 16-byte move):
// the translator gives window_consts as many.
inline constexpr int32_t kWindowPartWords = 4;

// A call point's word (see CallSite) in the window w.
[[gnu::always_inline]] inline int32_t call_word(const CompiledScript& cs, const int32_t* w, int32_t k) {
  return k >= 0 ? w[k] : cs.consts[static_cast<size_t>(~k)];
}

// Whether an activation of cs can run on st's frames: the variables it uses
// lie inside the heap, and no nonlocal shares a word with another variable
// (the window would hold two copies of it).
bool nonlocals_fit(const CompiledScript& cs, const OldScriptState& st);
[[gnu::always_inline]] inline bool frames_fit(const CompiledScript& cs, const OldScriptState& st) {
  if (st.nestdepth != cs.nestdepth) return false;
  if (cs.has_locals && (st.frames[0] + cs.local_min < 0 || st.frames[0] + cs.local_max > script_heap_last))
    return false;
  return cs.nestdepth == 0 || nonlocals_fit(cs, st);
}

// n words from from to to: a few in place, more by memcpy.
[[gnu::always_inline]] inline void copy_words(int32_t* to, const int32_t* from, int32_t n) {
  switch (n) {
    case 4: to[3] = from[3]; [[fallthrough]];
    case 3: to[2] = from[2]; [[fallthrough]];
    case 2: to[1] = from[1]; [[fallthrough]];
    case 1: to[0] = from[0]; [[fallthrough]];
    case 0: return;
    default: std::memcpy(to, from, static_cast<size_t>(n) * sizeof *to);
  }
}

// The variables the code uses into the window (sync in), and back (sync out).
[[gnu::always_inline]] inline void sync_in(const CompiledScript& cs, const OldScriptState& st, int32_t* w) {
  copy_words(w + cs.local_base, &script_play.script_heap[st.frames[0] + cs.local_min], cs.local_words);
  if (cs.nestdepth != 0) [[unlikely]]
    for (int32_t d = 1; d <= cs.nestdepth; ++d)
      if (cs.nonlocal_max[d] >= 0)
        std::memcpy(w + cs.nonlocal_base[d], &script_play.script_heap[st.frames[d]],
                    static_cast<size_t>(cs.nonlocal_max[d] + 1) * sizeof *w);
  const size_t globals = cs.global_ids.size();
  for (size_t k = 0; k < globals; ++k)
    w[cs.global_base + static_cast<int32_t>(k)] = script_play.script_globals[cs.global_ids[k]];
}
[[gnu::always_inline]] inline void sync_out(const CompiledScript& cs, const OldScriptState& st, const int32_t* w) {
  if (!cs.writes_vars) return;  // the window holds what the heap and the globals do
  copy_words(&script_play.script_heap[st.frames[0] + cs.local_min], w + cs.local_base, cs.local_words);
  if (cs.nestdepth != 0) [[unlikely]]
    for (int32_t d = 1; d <= cs.nestdepth; ++d)
      if (cs.nonlocal_max[d] >= 0)
        std::memcpy(&script_play.script_heap[st.frames[d]], w + cs.nonlocal_base[d],
                    static_cast<size_t>(cs.nonlocal_max[d] + 1) * sizeof *w);
  const size_t globals = cs.global_ids.size();
  for (size_t k = 0; k < globals; ++k)
    script_play.script_globals[cs.global_ids[k]] = w[cs.global_base + static_cast<int32_t>(k)];
}

// The window at w gets cs's constants (window_consts has kWindowPartWords at
// least).
[[gnu::always_inline]] inline void have_consts(const CompiledScript& cs, int32_t* w) {
  if (cs.window_const_count <= kWindowPartWords) [[likely]] {
    std::memcpy(w + cs.const_base, cs.window_consts.data(), kWindowPartWords * sizeof *w);
    return;
  }
  std::memcpy(w + cs.const_base, cs.window_consts.data(), static_cast<size_t>(cs.window_const_count) * sizeof *w);
}

// An activation of cs starts in the window at w on st's frames: false (w
// untouched) when they don't fit.
[[gnu::always_inline]] inline bool start_activation(const CompiledScript& cs, const OldScriptState& st, int32_t* w) {
  if (!frames_fit(cs, st)) return false;
  have_consts(cs, w);
  sync_in(cs, st, w);
  return true;
}

// A caller running a callee it called directly. Its stack words (what the
// walker holds below the callee) are written only when something may look:
// a rebuild above it. Until then its window holds them (the callee runs in a
// window above it). Written ones lie below. Its variables too stay in its
// window while nothing looks and the callee can't touch them (a contained
// caller, an isolated callee); vars_out: synced out since the call, so it
// syncs them in when it goes on. Those synced out lie below too.
// One cache line (the call writes it, the callee's start and end read it).
struct alignas(64) PendingCall {
  CompiledScript* cs;
  OldScriptState* st;
  const CallPoint* call;
  PendingCall* below;
  int32_t* window;
  bool written;
  bool vars_out;
  // The callee runs as start_unseen_call set it up: its start is finished
  // (see_call) before anything may look. referenced: it took a reference of
  // its own; owed: its first one, not taken yet (see_call takes it).
  bool unseen;
  bool referenced;
  bool owed;
  // A call started unseen (call_script's kStarted): where the caller goes on
  // and the register that takes the value (its code and its site's resume
  // and dst, kept here: the end's next dispatch and its store wait on them).
  // The callee's window is the last one taken (script_run.compiled_window_top
  // less the callee's window size).
  int32_t resume;
  int32_t dst;
  const Ins* caller_ins;
};
static_assert(sizeof(PendingCall) == 64);
// The calls a run makes in place (the callee's code runs in the caller's
// execute, which goes back to the caller at the callee's end): their
// PendingCalls, by the caller's record index.
using CallFrames = PendingCall[script_records + 1];

// The script record st runs, chain being the call that runs it: an unseen
// record's call record isn't written.
[[gnu::always_inline]] inline ScriptData* script_of(const OldScriptState& st, const PendingCall* chain) {
  return chain && chain->unseen ? chain->call->callee.scr : script_play.script_calls[&st - &script_play.scrat[0]].scr;
}

// The dispatch loop: runs cs's activation in window w from instruction pc.
Outcome execute(CompiledScript& cs, OldScriptState& st, int32_t* w, int32_t pc, int32_t& counter, bool (*check)(),
                PendingCall* chain, CallFrames& frames);

// The callers' variables not yet synced out.
void sync_out_callers(PendingCall* chain);
// The callers' stack words not yet written, below the running record st.
void write_pending(PendingCall* chain, const OldScriptState& st);
// The stack set back to st's base with room for words more (and the callers'
// words written); false (the script in the error state, reported) when it
// can't grow.
bool stack_from_base(OldScriptState& st, int32_t words, PendingCall* chain);
// The record at point p with the given last value.
void set_point(OldScriptState& st, const Point& p, int32_t rv);

// ---- The in-place calls: the quick start here, inlined into the loop's call;
// the rest in compiledcall.cpp ----

// How start_unseen_call started a callee.
enum class UnseenStart {
  kRefused,     // where run_resolved_script would refuse: nothing changed
  kReferenced,  // started, its first reference taken
  kHeld,        // started; a record below holds a reference, which outlasts the call
  kOwed,        // a leaf started without its first reference (see_call takes it)
};

// The first reference of an unseen call's callee (out of line, so the start
// needs no registers saved): kReferenced.
UnseenStart take_first_reference(ScriptData& scr);

// Starts the call c names from record caller (script_play.nowscript, or a
// record above it that is itself unseen): only what outlasts the call or what
// a call from the callee needs is done: the caller's call record's node, the
// use counter, the callee's call record's node (none), its frame with its
// arguments (the call's argn values: window[args[i]]), and of its record
// frames[0], heapend, nestdepth, ret and stackbase = base. The callee's
// reference is taken only when it has none: one it has is held by a record
// below, which outlasts the call. A leaf callee's first reference waits
// until something looks (see_call takes it) and is never taken when nothing
// does: nothing can look at the counts while it runs unseen, and its end then
// does what the reference's return would (trim_idle_scripts). The profiler's
// counts are the caller's to make (script/calltiming.h).
[[gnu::always_inline]] inline UnseenStart start_unseen_call(const ResolvedCallee& c, int32_t caller, int32_t base,
                                                            const int32_t* window, const int32_t* args) {
  const UnseenCallee& u = c.start;
  const int32_t index = caller + 1;
  const int32_t vars = u.vars, argn = u.argn;
  const int32_t frame0 = script_play.scrat[caller].heapend;
  const int32_t heapend = frame0 + vars;
  // run_resolved_script's refusals that can change from call to call.
  if (index > script_records - 1 || heapend > script_heap_last || !script_game.insideinterpreter) [[unlikely]]
    return UnseenStart::kRefused;
  ScriptData& scr = *u.scr;
  ScriptCallRecord& up = script_play.script_calls[caller];
  up.curkind = u.node[0];
  up.curvalue = u.node[1];
  up.curargc = u.node[2];
  scr.lastuse = ++script_game.script_use_counter;
  // The node a call from the callee names, as in a fresh call record.
  ScriptCallRecord& call = script_play.script_calls[index];
  call.curkind = call.curvalue = call.curargc = -1;
  OldScriptState& st = script_play.scrat[index];
  st.frames[0] = frame0;
  st.heapend = heapend;
  st.nestdepth = 0;
  st.ret = 0;
  st.stackbase = base;
  // The frame, its end slot too: the arguments, then 0s (as clear_frame, then
  // write_args: args <= vars). Every argument is read first: one may lie in
  // the frame (a local of the caller's past its own frame).
  int32_t* frame = &script_play.script_heap[frame0];
  switch (argn) {
    case 0: break;
    case 1: frame[0] = window[args[0]]; break;
    case 2: {
      const int32_t a0 = window[args[0]], a1 = window[args[1]];
      frame[0] = a0;
      frame[1] = a1;
      break;
    }
    default: {
      int32_t values[max_script_args];
      for (int32_t i = 0; i < argn; ++i) values[i] = window[args[i]];
      for (int32_t i = 0; i < argn; ++i) frame[i] = values[i];
    }
  }
  for (int32_t i = argn; i <= vars; ++i) frame[i] = 0;
  if (scr.refcount != 0) [[likely]]
    return UnseenStart::kHeld;
  if (c.leaf) return UnseenStart::kOwed;
  return take_first_reference(scr);
}

// start_activation for an isolated callee that start_unseen_call started:
// its frame is inside the heap (the start checked its end) and holds what the
// start wrote there, the arguments and 0s, read back into the window (an
// isolated callee uses no nonlocals or globals).
[[gnu::always_inline]] inline void start_isolated(const CompiledScript& cs, const OldScriptState& st, int32_t* w) {
  have_consts(cs, w);
  copy_words(w + cs.local_base, &script_play.script_heap[st.frames[0] + cs.local_min], cs.local_words);
}

// The caller's PendingCall q for a callee that start_unseen_call started
// (how), filled in place (a copy of a record just written in parts stalls).
[[gnu::always_inline]] inline PendingCall& pend_unseen_call(PendingCall& q, CompiledScript& cs, OldScriptState& st,
                                                            CallPoint& c, PendingCall* below, int32_t* w,
                                                            bool vars_out, UnseenStart how) {
  q.cs = &cs;
  q.st = &st;
  q.call = &c;
  q.below = below;
  q.window = w;
  q.written = false;
  q.vars_out = vars_out;
  q.unseen = true;
  q.referenced = how == UnseenStart::kReferenced;
  q.owed = how == UnseenStart::kOwed;
  q.resume = c.resume;
  q.dst = c.dst;
  q.caller_ins = cs.ins.data();
  return q;
}

// The quick start: call_script's lazy start for the calls that take it most,
// a direct call of an isolated callee from a contained caller, inlined into
// the loop's call. The callee's PendingCall (started unseen, to run in the
// caller's execute, its window the last one taken), or null: call_script
// makes the call.
[[gnu::always_inline]] inline PendingCall* quick_call(CompiledScript& cs, OldScriptState& st, int32_t caller,
                                                      int32_t* w, CallPoint& c, PendingCall* below,
                                                      CallFrames& frames) {
  const ResolvedCallee& r = c.callee;
  if (!r.quick || r.generation != script_run.script_cache_generation || !compiled_form_seam.enabled ||
      GAMESTATE.debug_scripts != 0) [[unlikely]]
    return nullptr;
  int32_t* const cw = script_run.compiled_window_top;
  if (script_run.compiled_window_end - cw < r.window || !script_game.script_stack.bottom ||
      int64_t{st.stackbase} + r.lazy_need >= script_game.script_stack.size) [[unlikely]]
    return nullptr;
  const int32_t base = st.stackbase + static_cast<int32_t>(c.words) - c.argc;
  const UnseenStart how = start_unseen_call(r, caller, base, w, c.args);
  if (how == UnseenStart::kRefused) [[unlikely]]
    return nullptr;
  if (script_run.script_profiling) time_unseen_call(script_of(st, below), *r.scr);
  ++compiled_form_seam.direct_calls;
  PendingCall& q = pend_unseen_call(frames[caller], cs, st, c, below, w, false, how);
  start_isolated(*r.compiled, script_play.scrat[caller + 1], cw);
  script_run.compiled_window_top = cw + r.window;
  return &q;
}

// The script call at call point c from record caller running cs in window w,
// as the walker's RUNSCRIPT would make it, where quick_call didn't. kStarted:
// the callee started unseen, to run in the caller's execute (started: its
// PendingCall, in frames at the caller's index; its window the last one
// taken).
Outcome call_script(CompiledScript& cs, OldScriptState& st, int32_t caller, int32_t* w, CallPoint& c,
                    int32_t& counter, bool (*check)(), PendingCall* below, CallFrames& frames,
                    PendingCall*& started);

// The walker's steps from the root's end (point pi) to the finished script:
// true when the caller below in the same fibre goes on.
bool finish_called_script(const CompiledScript& cs, OldScriptState& st, int32_t pi);

// Every unseen call of the chain made seen, from the lowest.
void see_unseen_calls(PendingCall* chain);
[[gnu::always_inline]] inline void see_calls(PendingCall* chain) {
  if (chain && chain->unseen) see_unseen_calls(chain);
}

// The end of a call that ran unseen: the use counter, and the reference its
// start took given back (owed: what its return would do).
[[gnu::always_inline]] inline void finish_unseen_call(ScriptData& scr, bool referenced, bool owed) {
  scr.lastuse = ++script_game.script_use_counter;
  if (referenced) DEREF_SCRIPT(&scr);
  else if (owed && (script_game.idle_code_words > kIdleCodeWords ||
                     script_game.idle_compiled_words > kIdleCompiledWords)) [[unlikely]]
    trim_idle_scripts();
}

// The end of a callee call_script started unseen (kStarted), which returned
// (finish_called_script when it was seen): the caller's register takes the
// value as call_script's own end gives it. Inlined into the loop's end.
[[gnu::always_inline]] inline void return_to_caller(const PendingCall& q, int32_t callee_ret) {
  if (q.unseen) {
    if (script_run.script_profiling) time_unseen_return(*q.call->callee.scr, script_of(*q.st, q.below));
    finish_unseen_call(*q.call->callee.scr, q.referenced, q.owed);
    script_game.script_return_value = callee_ret;
    q.window[q.dst] = callee_ret;
    return;
  }
  script_game.script_stack.position = script_game.script_stack.bottom + q.st->stackbase;
  q.window[q.dst] = script_game.script_return_value;
}

}  // namespace compiled_form
