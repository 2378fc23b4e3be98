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
#include <vector>

using namespace compiled_form;

CompiledFormSeam compiled_form_seam;

namespace {

}  // namespace

int32_t compiled_form_words(const CompiledScript& cs) {
  const auto bytes = [](const auto& v) { return v.capacity() * sizeof v[0]; };
  const size_t total = sizeof cs + bytes(cs.ins) + bytes(cs.calls) + bytes(cs.clones) + bytes(cs.frame_ops) +
                       bytes(cs.regs) + bytes(cs.consts) + bytes(cs.levels) + bytes(cs.values) + bytes(cs.points) +
                       bytes(cs.entries) + bytes(cs.commands) + bytes(cs.call_words) + bytes(cs.pair_words);
  return static_cast<int32_t>(std::min<size_t>((total + 3) / 4, INT32_MAX / 8));
}

void CompiledScriptDeleter::operator()(CompiledScript* cs) const {
  if (script_run.compiled_runs_under_way > 0) script_run.compiled_freed_while_running.push_back(cs);
  else delete cs;
}

namespace {

enum Outcome { kHandedOver, kReturned, kStarted };

int32_t* place(CompiledScript& cs, const OldScriptState& st, const Ref& r) {
  switch (r.kind) {
    case kConst: return &cs.consts[static_cast<size_t>(r.index)];
    case kReg: return &cs.regs[static_cast<size_t>(r.index)];
    case kGlobal: return &script_play.script_globals[r.index];
    case kLocal: return &script_play.script_heap[st.frames[0] + r.index];
    case kNonlocal: return &script_play.script_heap[st.frames[r.depth] + r.index];
    case kNone: break;
  }
  return &cs.consts[0];
}

// The frames the code uses lie inside the heap; the frame operands point at
// this run's frames (frames an instance was last bound to passed the checks:
// bind_frames, which checks and re-points only when they changed).
[[gnu::noinline]] bool bind_frames_again(CompiledScript& cs, const OldScriptState& st) {
  if (cs.has_locals && (st.frames[0] + cs.local_min < 0 || st.frames[0] + cs.local_max > script_heap_last))
    return false;
  for (int32_t d = 0; d <= cs.nestdepth; ++d)
    if (cs.nonlocal_max[d] >= 0 && (st.frames[d] < 0 || int64_t{st.frames[d]} + cs.nonlocal_max[d] > script_heap_last))
      return false;
  for (const CompiledScript::FrameOp& f : cs.frame_ops) *f.op = &script_play.script_heap[st.frames[f.depth] + f.index];
  std::memcpy(cs.patched_frames, st.frames, sizeof st.frames);
  cs.patched = true;
  return true;
}

[[gnu::always_inline]] inline bool bind_frames(CompiledScript& cs, const OldScriptState& st) {
  if (st.nestdepth != cs.nestdepth) return false;
  // Only the frames the code uses, word by word (the record was just written).
  if (cs.patched) {
    bool same = true;
    for (int32_t d = 0; d <= cs.nestdepth; ++d) same &= cs.patched_frames[d] == st.frames[d];
    if (same) return true;
  }
  return bind_frames_again(cs, st);
}

// bind_frames for a callee started unseen (no enclosing frames): the frame
// its instance was last bound to, most often.
[[gnu::always_inline]] inline bool bind_unseen_frames(CompiledScript& cs, const OldScriptState& st) {
  if (cs.patched && cs.nestdepth == 0 && cs.patched_frames[0] == st.frames[0]) [[likely]]
    return true;
  return bind_frames(cs, st);
}

// A caller running a callee it called directly. Its stack words (what the
// walker holds below the callee) are written only when something may look:
// a rebuild above it. Until then its registers hold them, and nothing else
// uses them (a recursion runs another instance). Written ones lie below.
struct PendingCall {
  CompiledScript* cs;
  OldScriptState* st;
  const CallPoint* site;
  PendingCall* below;
  bool written;
  // The callee runs as start_unseen_call set it up: its start is finished
  // (see_call) before anything may look. referenced: it took a reference of
  // its own.
  bool unseen;
  bool referenced;
  // A call started unseen (call_script's kStarted): where the caller goes on,
  // the register that takes the value, the callee's instance.
  int32_t resume;
  int32_t* dst;
  CompiledScript* callee;
};
// The calls a run makes in place (the callee's code runs in the caller's
// execute, which goes back to the caller at the callee's end): their
// PendingCalls, by the caller's record index.
using CallFrames = PendingCall[script_records + 1];

void see_calls(PendingCall* chain);

// The script record st runs, chain being the call that runs it: an unseen
// record's call record isn't written.
[[gnu::always_inline]] inline ScriptData* script_of(const OldScriptState& st, const PendingCall* chain) {
  return chain && chain->unseen ? chain->site->scr : script_play.script_calls[&st - &script_play.scrat[0]].scr;
}

// The callers' stack words not yet written, below the running record st.
void write_pending(PendingCall* chain, const OldScriptState& st) {
  if (!chain || chain->written) return;
  see_calls(chain);
  for (PendingCall* q = chain; q && !q->written; q = q->below) {
    // The words up to the arguments, which the call popped.
    int32_t* sp = script_game.script_stack.bottom + q->st->stackbase;
    const int32_t* const* w = q->cs->call_words.data() + q->site->first_word;
    const uint32_t n = q->site->words - static_cast<uint32_t>(q->site->argc);
    for (uint32_t k = 0; k < n; ++k) sp[k] = *w[k];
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

[[gnu::noinline]] void rebuild(CompiledScript& cs, OldScriptState& st, int32_t pi, PendingCall* chain) {
  const Point& p = cs.points[static_cast<size_t>(pi)];
  if (!stack_from_base(st, p.words, chain)) return;
  int32_t* sp = script_game.script_stack.position;
  for (int32_t l = 0; l <= p.depth; ++l) {
    const SnapLevel& lv = cs.levels[p.first_level + static_cast<uint32_t>(l)];
    for (uint32_t v = 0; v < lv.count; ++v) *sp++ = *place(cs, st, cs.values[lv.first + v]);
    if (l < p.depth) {
      *sp++ = lv.ptr;
      *sp++ = lv.curargn;
    }
  }
  script_game.script_stack.position = sp;
  set_point(st, p, *place(cs, st, p.rv));
}

// rebuild at a call point, from its flat word list.
void rebuild_call(CompiledScript& cs, OldScriptState& st, const CallPoint& c, PendingCall* chain) {
  const Point& p = cs.points[static_cast<size_t>(c.point)];
  if (!stack_from_base(st, p.words, chain)) return;
  int32_t* sp = script_game.script_stack.position;
  const int32_t* const* w = cs.call_words.data() + c.first_word;
  for (uint32_t k = 0; k < c.words; ++k) sp[k] = *w[k];
  script_game.script_stack.position = sp + c.words;
  set_point(st, p, *c.rv);
}

// Reads the walker's stack into the registers at entry e; false when the
// stack isn't what the entry expects.
bool load(CompiledScript& cs, OldScriptState& st, const Entry& e) {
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
      if (r.kind == kReg) cs.regs[static_cast<size_t>(r.index)] = *sp;
    }
    sp += 2;
  }
  set_script_stack_depth(st.stackbase);
  cs.regs[static_cast<size_t>(e.dst)] = script_game.script_return_value;
  return true;
}

// The occasional check at a back edge that fires: when it would look, with
// the walker's state written, as the walker calls it. True when the run must
// hand over.
[[gnu::noinline]] bool fire_check(CompiledScript& cs, OldScriptState& st, int32_t pi, bool (*check)(),
                                  PendingCall* chain) {
  if (!check || !occasional_check_due()) return false;
  rebuild(cs, st, pi, chain);
  const int32_t self = script_play.nowscript;
  const bool stop = check();
  if (stop || script_play.nowscript != self || st.state != stnext) return true;
  set_script_stack_depth(st.stackbase);
  return false;
}

// The command at point k, run as the walker runs it: the record at the
// command (state streturn, curargn its argument count), the stack without its
// arguments, which are in retvals, then SCRIPT_FUNCTIONS. When it returned
// with the same record running, still at the command, with the code, compiled
// form and frames it had and the debugger off, the walker would hand back at
// the command's entry: the entry, loaded as the walker loads it. Else null,
// the walker's state as the command left it.
[[gnu::noinline]] const Entry* run_command(CompiledScript& cs, OldScriptState& st, const CommandPoint& k,
                                           int32_t& counter, PendingCall* chain) {
  const Point& p = cs.points[static_cast<size_t>(k.point)];
  if (!stack_from_base(st, p.words, chain)) return nullptr;
  int32_t* sp = script_game.script_stack.position;
  for (int32_t l = 0; l <= p.depth; ++l) {
    const SnapLevel& lv = cs.levels[p.first_level + static_cast<uint32_t>(l)];
    if (l == p.depth) {
      for (uint32_t v = 0; v < lv.count; ++v) script_game.retvals[v] = *place(cs, st, cs.values[lv.first + v]);
      break;
    }
    for (uint32_t v = 0; v < lv.count; ++v) *sp++ = *place(cs, st, cs.values[lv.first + v]);
    *sp++ = lv.ptr;
    *sp++ = lv.curargn;
  }
  script_game.script_stack.position = sp;
  set_point(st, p, *place(cs, st, p.rv));
  st.state = streturn;
  const int32_t self = script_play.nowscript;
  script_game.check_counter = counter;
  SCRIPT_FUNCTIONS(k.id, k.argc);
  counter = script_game.check_counter;
  if (script_play.nowscript != self || st.state != streturn || st.ptr != p.ptr) return nullptr;
  if (!compiled_form_seam.enabled || GAMESTATE.debug_scripts != 0 || !st.scr || st.scr->compiled.get() != cs.primary ||
      st.code != st.scr->code.get() || st.codesize != st.scr->size || !bind_frames(cs, st))
    return nullptr;
  const Entry& e = cs.entries[static_cast<size_t>(k.entry)];
  if (!load(cs, st, e)) return nullptr;
  ++compiled_form_seam.commands_gone_on;
  return &e;
}


// Arguments of a call that can be lazy (its values held while the callee starts).
constexpr int32_t kMaxLazyArgs = max_script_args;

// The callee at a call site as LOADSCRIPT would give it, when it is cached
// with its code and compiled form; null leaves the call to RUNSCRIPT.
[[gnu::noinline]] ScriptData* resolve_callee(CallPoint& site) {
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
  site.instance_active = -1;
  site.n = n;
  site.generation = script_run.script_cache_generation;
  site.start = unseen_callee(*scr, n, site.id, site.argc);
  site.direct = site.id == n && site.id < kFirstTrigger;
  const int64_t words = site.words;
  site.lazy_need = site.argc > kMaxLazyArgs
                       ? INT32_MAX
                       : static_cast<int32_t>(std::min<int64_t>(
                             INT32_MAX, std::max(words + 8, words - site.argc + site.root_argc + 5)));
  return scr;
}

// The callee last resolved while nothing changed, else resolve_callee.
[[gnu::always_inline]] inline ScriptData* resolved_callee(CallPoint& site) {
  if (site.direct && site.generation == script_run.script_cache_generation) return site.scr;
  return resolve_callee(site);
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
  set_point(*q.st, p, *q.site->rv);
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
// check can look).
[[gnu::always_inline]] inline void write_retvals(const Ins& i) {
  if (i.r0) script_game.retvals[0] = *i.r0;
  if (i.r1) script_game.retvals[1] = *i.r1;
}

// The instances of a script's compiled form in use are the first ones: a run
// nested in the running ones takes the next, made when first needed. The
// instances of one script together hold at most this many instructions and
// recorded states; a deeper recursion is left to the walker.
constexpr size_t kMaxInstanceEntries = size_t{1} << 18;
[[gnu::noinline]] CompiledScript* new_instance(ScriptData& scr) {
  CompiledScript& p = *scr.compiled;
  const size_t k = static_cast<size_t>(p.active) - 1;
  const size_t entries = p.ins.size() + p.levels.size() + p.values.size() + p.call_words.size();
  if ((k + 2) * entries > kMaxInstanceEntries) return nullptr;
  CompiledScriptPtr c = translate_script(scr);
  if (!c) return nullptr;
  c->primary = &p;
  script_compiled_form_grew(scr, compiled_form_words(*c));
  p.clones.push_back(std::move(c));
  return p.clones.back().get();
}
[[gnu::always_inline]] inline CompiledScript* free_instance(CompiledScript& p, ScriptData& scr) {
  if (p.active == 0) return &p;
  const size_t k = static_cast<size_t>(p.active) - 1;
  return k < p.clones.size() ? p.clones[k].get() : new_instance(scr);
}
// free_instance for the callee of a call site, as the site last found it
// while the same number of instances are active (clones are kept while the
// script is).
[[gnu::always_inline]] inline CompiledScript* free_instance(CallPoint& site) {
  const int32_t active = site.compiled->active;
  if (active == site.instance_active) [[likely]]
    return site.instance;
  CompiledScript* c = free_instance(*site.compiled, *site.scr);
  if (c) {
    site.instance_active = active;
    site.instance = c;
  }
  return c;
}

Outcome execute(CompiledScript& cs, OldScriptState& st, int32_t pc, int32_t& counter, bool (*check)(),
                PendingCall* chain, CallFrames& frames);


// A script call from compiled code, made as the walker's RUNSCRIPT would make
// it: a callee that is resolved, can start and runs in its compiled form is
// pushed and run, with the caller's stack words left unwritten while nothing
// looks (when the stack has room for them and the callee's root); else the
// caller's state is written as the walker has it when it calls RUNSCRIPT,
// and anything the direct path can't do (a callee not loaded yet, too many
// scripts, a frame that doesn't fit, a callee that hands over) is left to the
// walker from there. A callee started unseen runs in the caller's execute
// (kStarted: its PendingCall in frames at the caller's index, its instance in
// its callee); the others run nested here. After the call the caller's
// registers are as they were: the callee ran another instance.
Outcome call_script(CompiledScript& cs, OldScriptState& st, CallPoint& site, int32_t& counter, bool (*check)(),
                    PendingCall* below, CallFrames& frames, PendingCall*& started) {
  // The caller's PendingCall for a callee run nested here, filled only on
  // the paths that run one.
  PendingCall self;
  ScriptData* scr = compiled_form_seam.enabled && GAMESTATE.debug_scripts == 0 ? resolved_callee(site) : nullptr;
  CompiledScript* ccs = scr && site.runs_through ? free_instance(site) : nullptr;
  // The callee's stack base: the caller's words (the point's), the arguments
  // popped.
  const int32_t words = static_cast<int32_t>(site.words);
  const int32_t base = st.stackbase + words - site.argc;
  // (site.lazy_need: the caller's words and the callee root's fit.)
  const bool lazy =
      ccs && script_game.script_stack.bottom && int64_t{st.stackbase} + site.lazy_need < script_game.script_stack.size;
  if (lazy) {
    // The callee starts unseen (st may be unseen too): only what outlasts
    // the call or a call from the callee needs is written until something
    // may look (see_calls), and a call that ends unseen leaves no record.
    const int32_t caller = static_cast<int32_t>(&st - &script_play.scrat[0]);
    const int32_t how = site.start.scr ? start_unseen_call(site.start, caller, base, site.args) : 0;
    if (how != 0) {
      if (script_run.script_profiling) time_unseen_call(script_of(st, below), *scr);
      OldScriptState& callee = script_play.scrat[caller + 1];
      ++compiled_form_seam.direct_calls;
      // Made in place (a copy of a record just written in parts stalls).
      PendingCall& q = frames[caller];
      q.cs = &cs;
      q.st = &st;
      q.site = &site;
      q.below = below;
      q.written = false;
      q.unseen = true;
      q.referenced = how == 1;
      if (!bind_unseen_frames(*ccs, callee)) {
        write_pending(&q, callee);
        return kHandedOver;
      }
      q.resume = site.resume;
      q.dst = site.dst;
      q.callee = ccs;
      started = &q;
      return kStarted;
    }
    self = {&cs, &st, &site, below, false, false, false, 0, nullptr, nullptr};
    int32_t args[kMaxLazyArgs];
    for (int32_t i = 0; i < site.argc; ++i) args[i] = *site.args[i];
    see_calls(below);
    set_point(st, cs.points[static_cast<size_t>(site.point)], *site.rv);
    if (!run_resolved_script(*scr, site.n, args, site.argc)) {
      rebuild_call(cs, st, site, below);
      return kHandedOver;
    }
    ++compiled_form_seam.direct_calls;
    OldScriptState& callee = script_play.scrat[script_play.nowscript];
    start_root(callee, base);  // the room was checked
    if (!bind_frames(*ccs, callee)) {
      write_pending(&self, callee);
      return kHandedOver;
    }
  } else {
    see_calls(below);
    rebuild_call(cs, st, site, below);
    self = {&cs, &st, &site, below, true, false, false, 0, nullptr, nullptr};
    // As the walker: the arguments popped into the callee's frame, then SUBSTART.
    if (st.state != stnext || !scr ||
        !run_resolved_script(*scr, site.n, script_game.script_stack.position - site.argc, site.argc))
      return kHandedOver;
    ++compiled_form_seam.direct_calls;
    script_game.script_stack.position -= site.argc;
    OldScriptState& callee = script_play.scrat[script_play.nowscript];
    if (!ccs || !start_root(callee, script_stack_depth()) || !bind_frames(*ccs, callee)) return kHandedOver;
  }
  if (execute(*ccs, script_play.scrat[script_play.nowscript], 0, counter, check, &self, frames) != kReturned)
    return kHandedOver;
  // The caller is at streturn with the callee's ret, as the walker leaves it
  // before it hands back (load).
  script_game.script_stack.position = script_game.script_stack.bottom + st.stackbase;
  *site.dst = script_game.script_return_value;
  return kReturned;
}

// The end of a callee call_script started unseen (kStarted), which returned
// (finish_called_script when it was seen): the caller's register at the
// call's entry takes the value as call_script's own end gives it.
[[gnu::always_inline]] inline void return_to_caller(const PendingCall& q, int32_t callee_ret) {
  if (q.unseen) {
    if (script_run.script_profiling) time_unseen_return(*q.site->scr, script_of(*q.st, q.below));
    finish_unseen_call(*q.site->scr, q.referenced);
    script_game.script_return_value = callee_ret;
    *q.dst = callee_ret;
    return;
  }
  script_game.script_stack.position = script_game.script_stack.bottom + q.st->stackbase;
  *q.dst = script_game.script_return_value;
}

Outcome execute(CompiledScript& first, OldScriptState& first_st, int32_t pc, int32_t& counter, bool (*check)(),
                PendingCall* chain, CallFrames& frames) {
  // The running instance and record: a call started unseen switches to the
  // callee's, its end back to the caller's (the top `in_place` of chain).
  CompiledScript* cs = &first;
  OldScriptState* st = &first_st;
  int32_t in_place = 0;
  const Ins* ins = cs->ins.data();
  // An instance is in use until its run ends (before FUNCTIONDONE, which
  // may free the script).
  ++cs->primary->active;
  auto leave = [&](Outcome o) {
    --cs->primary->active;
    for (const PendingCall* q = chain; in_place > 0; q = q->below, --in_place) --q->cs->primary->active;
    return o;
  };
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
#define BACK_EDGE(i)                                \
  if (--n == 0) [[unlikely]] {                      \
    n = interpreter_check_every;                    \
    if (fire_check(*cs, *st, (i).x, check, chain)) {\
      counter = interpreter_check_every - n;        \
      return leave(kHandedOver);                    \
    }                                               \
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
    h_opAdd: *ip->c = *ip->a + *ip->b; NEXT();
    h_opSub: *ip->c = *ip->a - *ip->b; NEXT();
    h_opMul: *ip->c = *ip->a * *ip->b; NEXT();
    h_opXor: *ip->c = *ip->a ^ *ip->b; NEXT();
    h_opOr: *ip->c = *ip->a | *ip->b; NEXT();
    h_opAnd: *ip->c = *ip->a & *ip->b; NEXT();
    h_opEq: *ip->c = *ip->a == *ip->b; NEXT();
    h_opNe: *ip->c = *ip->a != *ip->b; NEXT();
    h_opLt: *ip->c = *ip->a < *ip->b; NEXT();
    h_opGt: *ip->c = *ip->a > *ip->b; NEXT();
    h_opLe: *ip->c = *ip->a <= *ip->b; NEXT();
    h_opGe: *ip->c = *ip->a >= *ip->b; NEXT();
    h_opXorXor: *ip->c = (*ip->a != 0) != (*ip->b != 0); NEXT();
    h_opModNZ: {
      const int32_t b = *ip->b;
      *ip->c = b == -1 ? 0 : *ip->a % b;
      NEXT();
    }
    h_opDivNZ: {
      const int32_t b = *ip->b;
      *ip->c = b == -1 ? -*ip->a : *ip->a / b;
      NEXT();
    }
    h_opMod:
    h_opDiv: {
      const int32_t b = *ip->b;
      if (b == 0) {
        counter = interpreter_check_every - n;
        rebuild(*cs, *st, ip->x, chain);
        return leave(kHandedOver);
      }
      *ip->c = ip->op == opMod ? (b == -1 ? 0 : *ip->a % b) : (b == -1 ? -*ip->a : *ip->a / b);
      NEXT();
    }
    h_opNot: *ip->c = *ip->a == 0; NEXT();
    h_opAbs: {
      const int32_t a = *ip->a;
      *ip->c = a < 0 ? -a : a;
      NEXT();
    }
    h_opSign: {
      const int32_t a = *ip->a;
      *ip->c = (a > 0) - (a < 0);
      NEXT();
    }
    h_opTruth: *ip->c = *ip->a != 0; NEXT();
    h_opMov: *ip->c = *ip->a; NEXT();
    h_opRetvals:
      if (ip->a) script_game.retvals[0] = *ip->a;
      if (ip->b) script_game.retvals[1] = *ip->b;
      NEXT();
    h_opJz:
      write_retvals(*ip);
      if (*ip->a == 0) next = ins + ip->t;
      NEXT();
#define COMPARE_JUMP(name, op)          \
  h_##name: {                           \
    const int32_t r = *ip->a op *ip->b; \
    *ip->c = r;                         \
    write_retvals(*ip);                 \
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
      if (*ip->a == 0) {
        *ip->c = 0;
        next = ins + ip->t;
      }
      NEXT();
    h_opOrSkip:
      if (*ip->a != 0) {
        *ip->c = 1;
        next = ins + ip->t;
      }
      NEXT();
    h_opJmp:
      write_retvals(*ip);
      next = ins + ip->t;
      NEXT();
    h_opSetRet:
      write_retvals(*ip);
      st->ret = *ip->a;
      NEXT();
    h_opForTest:
      if (for_done(*ip->a, *ip->b, *ip->c)) next = ins + ip->t;
      NEXT();
    h_opForLoop: {
      write_retvals(*ip);
      BACK_EDGE(*ip);
      // End and step are in registers or constants, never the variable:
      // read once, before the variable is written.
      const int32_t step = *ip->c, end = *ip->b;
      const int32_t v = *ip->a + step;
      *ip->a = v;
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
        const int32_t v = *ip->a + *ip->c;
        if (v <= armed_lim) [[likely]] {
          *ip->a = v;
          ip = body;
          next = body + 1;
          goto* kHandlers[body_op];
        }
      }
      // Nothing the path above loaded is kept for the one below (keeping it
      // would spill it on the path above).
      asm volatile("" ::: "memory");
      if (armed) disarm();
      const int32_t step = *ip->c;
      const Ins* const body = ins + ip->t;
      const Op body_op = body->op;
      const int32_t old = *ip->a;
      if (--n == 0) [[unlikely]] {
        write_retvals(*ip);
        n = interpreter_check_every;
        if (fire_check(*cs, *st, ip->x, check, chain)) {
          counter = interpreter_check_every - n;
          return leave(kHandedOver);
        }
      }
      const int32_t end = *ip->b;
      const int32_t v = old + step;
      *ip->a = v;
      if (!for_done(v, end, step)) [[likely]] {
        if (ip->steady && step >= 1) arm(ip, v, end, step);
        ip = body;
        next = body + 1;
        goto* kHandlers[body_op];
      }
      // As written before the variable stepped.
      if (ip->r0) script_game.retvals[0] = ip->r0 == ip->a ? old : *ip->r0;
      if (ip->r1) script_game.retvals[1] = ip->r1 == ip->a ? old : *ip->r1;
      NEXT();
    }
    h_opBack:
      write_retvals(*ip);
      BACK_EDGE(*ip);
      next = ins + ip->t;
      NEXT();
    h_opCheck:
      write_retvals(*ip);
      BACK_EDGE(*ip);
      NEXT();
    h_opExit:
      counter = interpreter_check_every - n;
      rebuild(*cs, *st, ip->x, chain);
      return leave(kHandedOver);
    h_opCall: {
      write_retvals(*ip);
      CallPoint& site = cs->calls[static_cast<size_t>(ip->x)];
      counter = interpreter_check_every - n;
      PendingCall* started = nullptr;
      const Outcome r = call_script(*cs, *st, site, counter, check, chain, frames, started);
      if (r == kStarted) {
        // The callee's code from its start, here (the check's count goes on).
        chain = started;
        ++in_place;
        ++st;
        cs = started->callee;
        ++cs->primary->active;
        ins = cs->ins.data();
        next = ins;
        NEXT();
      }
      n = interpreter_check_every - counter;
      if (r != kReturned) return leave(kHandedOver);
      next = ins + site.resume;
      NEXT();
    }
    h_opCommand: {
      counter = interpreter_check_every - n;
      const Entry* e = run_command(*cs, *st, cs->commands[static_cast<size_t>(ip->x)], counter, chain);
      if (!e) return leave(kHandedOver);
      n = std::max(interpreter_check_every - counter, 1);
      next = ins + e->resume;
      NEXT();
    }
    // readglobal and writeglobal in place: the walker's retvals and argument
    // count, the value; anything else (another body installed, an id out of
    // range, which reports) runs the command.
    h_opReadGlobal: {
      const int32_t id = *ip->a;
      if (!global_id_in_range(id) || script_run.script_commands[kReadGlobalCommand].body != &readglobal_command)
          [[unlikely]]
        goto h_opCommand;
      script_game.retvals[0] = id;
      script_game.command_argc = 1;
      *ip->c = script_play.script_globals[id];
      NEXT();
    }
    h_opWriteGlobal: {
      const int32_t id = *ip->a;
      if (!global_id_in_range(id) || script_run.script_commands[kWriteGlobalCommand].body != &writeglobal_command)
          [[unlikely]]
        goto h_opCommand;
      const int32_t v = *ip->b;
      script_game.retvals[0] = id;
      script_game.retvals[1] = v;
      script_game.command_argc = 2;
      script_play.script_globals[id] = v;
      *ip->c = 0;
      NEXT();
    }
    h_opSetRetEnd:
      write_retvals(*ip);
      st->ret = *ip->a;
      goto end;
    h_opEnd:
      write_retvals(*ip);
    end:
      counter = interpreter_check_every - n;
      if (chain) {
        --cs->primary->active;
        const bool on = chain->unseen || finish_called_script(*cs, *st, ip->x);
        if (in_place == 0) return on ? kReturned : kHandedOver;
        // Back to the caller of a call started here.
        const PendingCall& q = *chain;
        const int32_t ret = st->ret;
        --in_place;
        if (!on) {
          chain = q.below;
          cs = q.cs;
          return leave(kHandedOver);
        }
        // The caller's state read after (kept across the call, it would be
        // saved and restored around it).
        return_to_caller(q, ret);
        chain = q.below;
        cs = q.cs;
        st = q.st;
        ins = cs->ins.data();
        next = ins + q.resume;
        NEXT();
      }
      rebuild(*cs, *st, ip->x, chain);
      return leave(kHandedOver);
  }
#undef NEXT
#undef BACK_EDGE
}

}  // namespace

bool run_compiled(CompiledScript& cs, OldScriptState& st, bool at_start, int32_t& counter, bool checks,
                  bool (*check)()) {
  // Starting a run costs more than the walker's steps through straight code:
  // the compiled form takes scripts with loops or calls.
  if (!compiled_form_seam.everywhere && !cs.has_loop && !cs.has_calls) return false;
  if (cs.active != 0) return false;  // only a run nested in a check could ask
  int32_t pc = 0;
  if (at_start) {
    if (st.ptr != 0 || st.curargn != 0 || st.depth != 0 || script_stack_depth() != st.stackbase) return false;
    if (!bind_frames(cs, st)) return false;
  } else {
    // A shared node has one entry per place it is used: the stack tells which.
    const auto first = std::lower_bound(cs.entries.begin(), cs.entries.end(), st.ptr,
                                        [](const Entry& e, int32_t ptr) { return e.ptr < ptr; });
    size_t i = static_cast<size_t>(first - cs.entries.begin());
    bool bound = false, loaded = false;
    for (; i < cs.entries.size() && cs.entries[i].ptr == st.ptr && !loaded; ++i) {
      const Entry& e = cs.entries[i];
      if (!bound && !bind_frames(cs, st)) return false;
      bound = true;
      loaded = load(cs, st, e);
      if (loaded) pc = e.resume;
    }
    if (!loaded) return false;
  }
  ++script_run.compiled_runs_under_way;
  CallFrames frames;
  // Without the checks (a benchmark seam) the same code runs with no check,
  // so what the checks cost is all the two runs differ by.
  int32_t unchecked_counter = 0;
  execute(cs, st, pc, checks ? counter : unchecked_counter, checks ? check : nullptr, nullptr, frames);
  if (--script_run.compiled_runs_under_way == 0 && !script_run.compiled_freed_while_running.empty()) {
    std::vector<CompiledScript*> freed;
    freed.swap(script_run.compiled_freed_while_running);
    for (CompiledScript* f : freed) delete f;
  }
  return true;
}
