// The runner: executes the compiled form between the walker's hand-overs,
// making script calls and commands in place where nothing would look.
#include "script/compiledform.h"

#include "gamedata/scripttables.h"
#include "gamedata/texthelpers.h"
#include "script/calltiming.h"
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

enum Outcome { kHandedOver, kReturned, kStarted };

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

// A call point's word (see CallPoint) in the window w.
[[gnu::always_inline]] inline int32_t call_word(const CompiledScript& cs, const int32_t* w, int32_t k) {
  return k >= 0 ? w[k] : cs.consts[static_cast<size_t>(~k)];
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

// Whether an activation of cs can run on st's frames: the variables it uses
// lie inside the heap, and no nonlocal shares a word with another variable
// (the window would hold two copies of it).
[[gnu::noinline]] bool nonlocals_fit(const CompiledScript& cs, const OldScriptState& st) {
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

// The window at w gets cs's constants (window_consts has at least four).
[[gnu::always_inline]] inline void have_consts(const CompiledScript& cs, int32_t* w) {
  if (cs.window_const_count <= 4) [[likely]] {
    std::memcpy(w + cs.const_base, cs.window_consts.data(), 4 * sizeof *w);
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

// Up to four words as four (the part of the window takes four at least; the source
// must have four words).
[[gnu::always_inline]] inline void copy_four(int32_t* to, const int32_t* from) {
  std::memcpy(to, from, 4 * sizeof *to);
}

// The first reference of an unseen call's callee: 1 (out of line, so the
// start needs no registers saved).
[[gnu::noinline]] int32_t take_first_reference(ScriptData& scr) {
  script_add_reference(scr);
  return 1;
}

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
// does what the reference's return would (trim_idle_scripts). 0 where
// run_resolved_script would refuse (nothing changed), 1 started with its
// reference taken, 2 without, 3 with its first reference owed. The
// profiler's counts are the caller's to make (script/calltiming.h).
[[gnu::always_inline]] inline int32_t start_unseen_call(const UnseenCallee& c, bool leaf, int32_t caller,
                                                        int32_t base, const int32_t* window, const int32_t* args) {
  const int32_t index = caller + 1;
  const int32_t vars = c.vars, argn = c.argn;
  const int32_t frame0 = script_play.scrat[caller].heapend;
  const int32_t heapend = frame0 + vars;
  // run_resolved_script's refusals that can change from call to call.
  if (index > script_records - 1 || heapend > script_heap_last || !script_game.insideinterpreter) [[unlikely]]
    return 0;
  ScriptData& scr = *c.scr;
  ScriptCallRecord& up = script_play.script_calls[caller];
  up.curkind = c.node[0];
  up.curvalue = c.node[1];
  up.curargc = c.node[2];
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
    return 2;
  if (leaf) return 3;
  return take_first_reference(scr);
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

// start_activation for an isolated callee that start_unseen_call started
// from the caller's window caller_w at site: its frame is inside the heap (the
// start checked its end) and holds what start wrote there, the arguments
// and 0s. Those locals are written into the window as start wrote them (read
// back from the frame, the words just stored there wouldn't reach a wider
// load at once).
[[gnu::always_inline]] inline void start_isolated(const CompiledScript& cs, const OldScriptState& st, int32_t* w,
                                                   const int32_t* caller_w, const CallPoint& site) {
  have_consts(cs, w);
  int32_t* to = w + cs.local_base;
  if (static_cast<uint32_t>(site.arg_locals) <= 4) [[likely]] {
    static constexpr int32_t kZeros[4] = {};
    copy_four(to, kZeros);
    switch (site.arg_locals) {
      case 4: to[3] = caller_w[site.arg_words[3]]; [[fallthrough]];
      case 3: to[2] = caller_w[site.arg_words[2]]; [[fallthrough]];
      case 2: to[1] = caller_w[site.arg_words[1]]; [[fallthrough]];
      case 1: to[0] = caller_w[site.arg_words[0]]; break;
      default: break;
    }
    return;
  }
  copy_words(to, &script_play.script_heap[st.frames[0] + static_cast<int32_t>(cs.local_min)], cs.local_words);
}

// The window word a global the code names is kept in (0: not kept).
[[gnu::always_inline]] inline int32_t kept_global(const CompiledScript& cs, int32_t id) {
  if (id < cs.first_global_id || id > cs.last_global_id) [[likely]]
    return 0;
  const std::vector<int32_t>& g = cs.global_ids;
  const auto it = std::lower_bound(g.begin(), g.end(), id);
  return it != g.end() && *it == id ? cs.global_base + static_cast<int32_t>(it - g.begin()) : 0;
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
  const CallPoint* site;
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
  // The callee's window is the last one taken (script_run.compiled_window_top less the site's
  // callee_window).
  int32_t resume;
  int32_t dst;
  const Ins* caller_ins;
};
// The calls a run makes in place (the callee's code runs in the caller's
// execute, which goes back to the caller at the callee's end): their
// PendingCalls, by the caller's record index.
static_assert(sizeof(PendingCall) == 64);
using CallFrames = PendingCall[script_records + 1];

void see_calls(PendingCall* chain);

// The callers' variables not yet synced out.
void sync_out_callers(PendingCall* chain) {
  for (PendingCall* q = chain; q && !q->vars_out; q = q->below) {
    sync_out(*q->cs, *q->st, q->window);
    q->vars_out = true;
  }
}

// The script record st runs, chain being the call that runs it: an unseen
// record's call record isn't written.
[[gnu::always_inline]] inline ScriptData* script_of(const OldScriptState& st, const PendingCall* chain) {
  return chain && chain->unseen ? chain->site->scr : script_play.script_calls[&st - &script_play.scrat[0]].scr;
}

// The callers' stack words not yet written, below the running record st.
void write_pending(PendingCall* chain, const OldScriptState& st) {
  if (!chain || chain->written) return;
  sync_out_callers(chain);
  see_calls(chain);
  for (PendingCall* q = chain; q && !q->written; q = q->below) {
    // The words up to the arguments, which the call popped.
    int32_t* sp = script_game.script_stack.bottom + q->st->stackbase;
    const int32_t* w = q->cs->call_words.data() + q->site->first_word;
    const uint32_t n = q->site->words - static_cast<uint32_t>(q->site->argc);
    for (uint32_t k = 0; k < n; ++k) sp[k] = call_word(*q->cs, q->window, w[k]);
    q->written = true;
  }
  script_game.script_stack.position = script_game.script_stack.bottom + st.stackbase;
}

// Writes the walker's state at point p: the record, the stack, the last value.
// The stack set back to st's base with room for words more; false (the
// script in the error state, reported) when it can't grow.
bool stack_from_base(OldScriptState& st, int32_t words, PendingCall* chain) {
  write_pending(chain, st);
  set_script_stack_depth(st.stackbase);
  auto room = [&] {
    return script_game.script_stack.bottom && script_game.script_stack.position + words + 8 <
                                                  script_game.script_stack.bottom + script_game.script_stack.size;
  };
  if (!room()) CHECKOVERFLOW(script_game.script_stack, words + 8);
  if (room()) return true;
  // As the walker's descent would: the state error ends all scripts.
  SCRIPTERR("Corrupt script data: script stack overflow", 7);
  st.state = sterror;
  return false;
}

// The record at point p with the given last value.
void set_point(OldScriptState& st, const Point& p, int32_t rv) {
  st.ptr = p.ptr;
  st.curargn = p.curargn;
  st.depth = p.depth;
  st.state = stnext;
  script_game.script_return_value = rv;
  script_game.current_node = st.code + p.ptr;
}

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


// Arguments of a call that can be lazy (its values held while the callee starts).
constexpr int32_t kMaxLazyArgs = max_script_args;

// The callee at a call site as LOADSCRIPT would give it, when it is cached
// with its code and compiled form; null leaves the call to RUNSCRIPT.
[[gnu::noinline]] ScriptData* resolve_callee(const CompiledScript& caller, CallPoint& site) {
  // Ids below the triggers are the scripts' own; a trigger is decoded
  // without a report (RUNSCRIPT makes it).
  const int32_t n = site.id < kFirstTrigger ? site.id : DECODETRIGGER(site.id, false);
  if (n <= 0) return nullptr;
  if (site.scr && site.n == n && site.generation == script_run.script_cache_generation) return site.scr;
  ScriptData* scr = SCRIPTCACHE_FIND(n);
  site.scr = nullptr;
  site.direct = false;
  if (!scr || !scr->code) return nullptr;
  if (!scr->translated && scr->translate_on_call) translate_loaded_script(*scr);
  if (!scr->compiled) return nullptr;
  site.scr = scr;
  site.compiled = scr->compiled.get();
  site.runs_through = site.compiled->runs_through;
  site.root_argc = scr->code[2];  // the translator checked the root
  site.callee_window = site.compiled->window_words;
  site.n = n;
  site.generation = script_run.script_cache_generation;
  site.start = unseen_callee(*scr, n, site.id, site.argc);
  site.direct = site.id == n && site.id < kFirstTrigger;
  const CompiledScript& callee = *site.compiled;
  site.quick = site.direct && callee.runs_through && callee.isolated && caller.contained && site.start.scr &&
               site.argc <= kMaxLazyArgs;
  // Locals 0 .. local_words - 1 below its frame's end: the arguments, then 0s.
  site.arg_locals = -1;
  if (callee.isolated && callee.local_min == 0 && callee.local_words <= 4)
    site.arg_locals = std::min(site.start.argn, callee.local_words);
  for (int32_t i = 0; i < 4; ++i) site.arg_words[i] = i < site.arg_locals ? site.args[i] : 0;
  site.leaf = !callee.has_calls;
  site.callee_ins = callee.ins.data();
  const int64_t words = site.words;
  site.lazy_need = site.argc > kMaxLazyArgs
                       ? INT32_MAX
                       : static_cast<int32_t>(std::min<int64_t>(
                             INT32_MAX, std::max(words + 8, words - site.argc + site.root_argc + 5)));
  return scr;
}

// The callee last resolved while nothing changed, else resolve_callee.
[[gnu::always_inline]] inline ScriptData* resolved_callee(const CompiledScript& caller, CallPoint& site) {
  if (site.direct && site.generation == script_run.script_cache_generation) return site.scr;
  return resolve_callee(caller, site);
}

// SUBSTART's work for a callee that starts at once, its stack base given:
// false (nothing changed) when the stack must grow first, which the walker
// does.
bool start_root(OldScriptState& st, int32_t base) {
  const int32_t argc = st.code[2];  // the translator checked the root
  if (!script_game.script_stack.bottom || int64_t{base} + argc + 5 >= script_game.script_stack.size) return false;
  script_game.script_return_value = 0;
  st.stackbase = base;
  return true;
}

// The rest of the start of a callee running unseen, as call_script's direct
// call would have made it: the caller's record at the call, the callee's
// record pushed (its frame as it is now) and started.
void see_call(PendingCall& q) {
  q.unseen = false;
  const Point& p = q.cs->points[static_cast<size_t>(q.site->point)];
  set_point(*q.st, p, call_word(*q.cs, q.window, q.site->rv));
  see_unseen_call(*q.site->scr, q.site->n, p.ptr, q.referenced);
  start_root(script_play.scrat[script_play.nowscript],
             q.st->stackbase + p.words - q.site->argc);  // the room was checked
}

// Every unseen call of the chain, from the lowest (the unseen ones are the
// top of the chain: a call's start is finished before those above it).
[[gnu::noinline]] void see_unseen_calls(PendingCall* chain) {
  PendingCall* unseen[script_records + 1];
  int32_t n = 0;
  for (PendingCall* q = chain; q && q->unseen && n <= script_records; q = q->below) unseen[n++] = q;
  while (n > 0) see_call(*unseen[--n]);
}
[[gnu::always_inline]] inline void see_calls(PendingCall* chain) {
  if (chain && chain->unseen) see_unseen_calls(chain);
}

// The walker's steps from the root's end (point pi) to the finished script:
// the root's values popped, the record done, then FUNCTIONDONE's. True when the
// caller below in the same fibre goes on (it always is there for a call).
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

// The pending operator operands an op writes first (a back edge before its
// check can look), from the window whose bytes start at wb.
[[gnu::always_inline]] inline void write_retvals(char* wb, const Ins& i) {
  if (i.r0) script_game.retvals[0] = WORD(wb, i.r0);
  if (i.r1) script_game.retvals[1] = WORD(wb, i.r1);
}

Outcome execute(CompiledScript& cs, OldScriptState& st, int32_t* w, int32_t pc, int32_t& counter, bool (*check)(),
                PendingCall* chain, CallFrames& frames);

// The caller's PendingCall q for a callee that start_unseen_call started
// (how: its answer), filled in place (a copy of a record just written in parts
// stalls); what differs by path is set after.
[[gnu::always_inline]] inline PendingCall& pend_unseen_call(PendingCall& q, CompiledScript& cs, OldScriptState& st,
                                                            CallPoint& site, PendingCall* below, int32_t* w,
                                                            bool vars_out, int32_t how) {
  q.cs = &cs;
  q.st = &st;
  q.site = &site;
  q.below = below;
  q.window = w;
  q.written = false;
  q.vars_out = vars_out;
  q.unseen = true;
  q.referenced = how == 1;
  q.owed = how == 3;
  return q;
}

// A script call from compiled code, made as the walker's RUNSCRIPT would make
// it: a callee that is resolved, can start and runs in its compiled form is
// pushed and run, with the caller's stack words left unwritten while nothing
// looks (when the stack has room for them and the callee's root); else the
// caller's state is written as the walker has it when it calls RUNSCRIPT,
// and anything the direct path can't do (a callee not loaded yet, too many
// scripts, a frame that doesn't fit, no room for its window, a callee that
// hands over) is left to the walker from there. A callee started unseen runs
// in the caller's execute (kStarted: its PendingCall in frames at the
// caller's index, its form and window in it); the others run nested here.
// The variables of the caller (and of the callers below it) are synced out
// first unless the callee can't touch them; it syncs them in when it goes on
// if they were (its registers are as they were: the callee ran in a window
// of its own).
Outcome call_script(CompiledScript& cs, OldScriptState& st, int32_t caller, int32_t* w, CallPoint& site,
                    int32_t& counter, bool (*check)(), PendingCall* below, CallFrames& frames, PendingCall*& started) {
  const bool on = compiled_form_seam.enabled && GAMESTATE.debug_scripts == 0;
  // The quick path: the lazy path below for the calls that take it most.
  if (site.quick && site.generation == script_run.script_cache_generation && on) [[likely]] {
    int32_t* const cw = script_run.compiled_window_top;
    if (script_run.compiled_window_end - cw >= site.callee_window && script_game.script_stack.bottom &&
        int64_t{st.stackbase} + site.lazy_need < script_game.script_stack.size) [[likely]] {
      const int32_t base = st.stackbase + static_cast<int32_t>(site.words) - site.argc;
      const int32_t how = start_unseen_call(site.start, site.leaf, caller, base, w, site.args);
      if (how != 0) [[likely]] {
        CompiledScript& ccs = *site.compiled;
        if (script_run.script_profiling) time_unseen_call(script_of(st, below), *site.scr);
        ++compiled_form_seam.direct_calls;
        PendingCall& q = pend_unseen_call(frames[caller], cs, st, site, below, w, false, how);
        q.resume = site.resume;
        start_isolated(ccs, script_play.scrat[caller + 1], cw, w, site);
        q.caller_ins = cs.ins.data();
        q.dst = site.dst;
        script_run.compiled_window_top = cw + site.callee_window;
        started = &q;
        return kStarted;
      }
    }
  }
  // The caller's PendingCall for a callee run nested here, filled only on
  // the paths that run one.
  PendingCall self;
  ScriptData* scr = on ? resolved_callee(cs, site) : nullptr;
  // The callee's window: the first free words.
  int32_t* const cw = script_run.compiled_window_top;
  CompiledScript* ccs =
      scr && site.runs_through && script_run.compiled_window_end - cw >= site.callee_window ? site.compiled : nullptr;
  // The callee's stack base: the caller's words (the point's), the arguments
  // popped.
  const int32_t words = static_cast<int32_t>(site.words);
  const int32_t base = st.stackbase + words - site.argc;
  // (site.lazy_need: the caller's words and the callee root's fit.)
  const bool lazy = ccs && script_game.script_stack.bottom && int64_t{st.stackbase} + site.lazy_need < script_game.script_stack.size;
  // The variables of the caller and those below it synced out unless the
  // callee can't touch them.
  const bool quiet = lazy && cs.contained && ccs->isolated;
  if (!quiet) {
    sync_out(cs, st, w);
    sync_out_callers(below);
  }
  if (lazy) {
    // The callee starts unseen (st may be unseen too): only what outlasts
    // the call or a call from the callee needs is written until something
    // may look (see_calls), and a call that ends unseen leaves no record.
    const int32_t how = site.start.scr ? start_unseen_call(site.start, site.leaf, caller, base, w, site.args) : 0;
    if (how != 0) {
      if (script_run.script_profiling) time_unseen_call(script_of(st, below), *scr);
      OldScriptState& callee = script_play.scrat[caller + 1];
      ++compiled_form_seam.direct_calls;
      PendingCall& q = pend_unseen_call(frames[caller], cs, st, site, below, w, !quiet, how);
      if (ccs->isolated) {
        start_isolated(*ccs, callee, cw, w, site);
      } else if (!start_activation(*ccs, callee, cw)) {
        write_pending(&q, callee);
        return kHandedOver;
      }
      q.resume = site.resume;
      q.caller_ins = cs.ins.data();
      q.dst = site.dst;
      script_run.compiled_window_top = cw + ccs->window_words;
      started = &q;
      return kStarted;
    }
    self = {&cs, &st, &site, below, w, false, !quiet, false, false, false, 0, site.dst, nullptr};
    int32_t args[kMaxLazyArgs];
    for (int32_t i = 0; i < site.argc; ++i) args[i] = w[site.args[i]];
    see_calls(below);
    set_point(st, cs.points[static_cast<size_t>(site.point)], call_word(cs, w, site.rv));
    if (!run_resolved_script(*scr, site.n, args, site.argc)) {
      rebuild_call(cs, st, w, site, below);
      return kHandedOver;
    }
    ++compiled_form_seam.direct_calls;
    OldScriptState& callee = script_play.scrat[script_play.nowscript];
    start_root(callee, base);  // the room was checked
    if (!start_activation(*ccs, callee, cw)) {
      write_pending(&self, callee);
      return kHandedOver;
    }
  } else {
    see_calls(below);
    rebuild_call(cs, st, w, site, below);
    self = {&cs, &st, &site, below, w, true, true, false, false, false, 0, site.dst, nullptr};
    // As the walker: the arguments popped into the callee's frame, then SUBSTART.
    if (st.state != stnext || !scr ||
        !run_resolved_script(*scr, site.n, script_game.script_stack.position - site.argc, site.argc))
      return kHandedOver;
    ++compiled_form_seam.direct_calls;
    script_game.script_stack.position -= site.argc;
    OldScriptState& callee = script_play.scrat[script_play.nowscript];
    if (!ccs || !start_root(callee, script_stack_depth()) || !start_activation(*ccs, callee, cw)) return kHandedOver;
  }
  script_run.compiled_window_top = cw + ccs->window_words;
  if (execute(*ccs, script_play.scrat[script_play.nowscript], cw, 0, counter, check, &self, frames) != kReturned)
    return kHandedOver;
  script_run.compiled_window_top = cw;
  // The caller is at streturn with the callee's ret, as the walker leaves it
  // before it hands back (load).
  script_game.script_stack.position = script_game.script_stack.bottom + st.stackbase;
  w[site.dst] = script_game.script_return_value;
  if (self.vars_out) sync_in(cs, st, w);
  return kReturned;
}

// The end of a callee call_script started unseen (kStarted), which returned
// (finish_called_script when it was seen): the caller's register at the
// call's entry takes the value as call_script's own end gives it.
[[gnu::always_inline]] inline void return_to_caller(const PendingCall& q, int32_t callee_ret) {
  if (q.unseen) {
    if (script_run.script_profiling) time_unseen_return(*q.site->scr, script_of(*q.st, q.below));
    finish_unseen_call(*q.site->scr, q.referenced, q.owed);
    script_game.script_return_value = callee_ret;
    q.window[q.dst] = callee_ret;
    return;
  }
  script_game.script_stack.position = script_game.script_stack.bottom + q.st->stackbase;
  q.window[q.dst] = script_game.script_return_value;
}

Outcome execute(CompiledScript& first, OldScriptState& first_st, int32_t* first_w, int32_t pc, int32_t& counter,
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
      CallPoint& site = cs->calls[static_cast<size_t>(ip->x)];
      counter = interpreter_check_every - n;
      PendingCall* started = nullptr;
      const Outcome r = call_script(*cs, *st, rec, w, site, counter, check, chain, frames, started);
      if (r == kStarted) {
        // The callee's code from its start, here (the check's count goes on).
        chain = started;
        ++in_place;
        ++st;
        ++rec;
        cs = site.compiled;
        w = script_run.compiled_window_top - site.callee_window;
        wb = reinterpret_cast<char*>(w);
        ins = site.callee_ins;
        next = ins;
        NEXT();
      }
      n = interpreter_check_every - counter;
      if (r != kReturned) return kHandedOver;
      next = ins + site.resume;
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

}  // namespace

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
