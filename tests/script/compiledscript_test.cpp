// The compiled form against the tree walker: random terminating programs run
// by both from the same start, the whole observable state compared after
// every script step (globals, heap, reports, echoes, the records of running
// and suspended scripts, the script stack); the state the occasional check
// shows when it fires; and what the translator refuses.
#include "interptest.h"

#include "formats/basereset.h"
#include "script/compiledscript.h"
#include "script/interpreter.h"
#include "script/interrupt.h"
#include "script/scripting.h"
#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "support/testutil.h"
#include "util/util.h"

#include <algorithm>
#include <random>
#include <sstream>

namespace {

using namespace scriptasm;
using interptest::InterpTest;
using interptest::Report;

constexpr int32_t kMain = 1, kCallee = 2, kLeaf = 3;
constexpr int32_t kDataLocal = 3, kDataLocals = 5;  // locals 3..7; 0..2 are loop variables
constexpr int32_t kGlobals = 8;

// Random programs that end: loops have constant bounds or a counter counted
// down first thing in their body, calls recurse on a count that falls.
class Gen {
 public:
  // commands: also readglobal and writeglobal (with ids out of range too), and
  // commands that start, trigger or kill scripts, all over loops.
  explicit Gen(uint32_t seed, bool waits, bool commands = false) : rng_(seed), waits_(waits), commands_(commands) {}

  Script main_script() {
    Script s;
    s.id = kMain;
    s.vars = 8;
    s.root = do_();
    for (int i = pick(1, 6); i > 0; --i) s.root.args.push_back(stmt(0, 0));
    return s;
  }
  // callee(n, x): recursion on n, now and then deep. The call may sit beside
  // a value kept across it, every depth may run statements after its call,
  // and the deepest call may run statements (commands, waits, reports) or a
  // loop whose checks fire while every caller above waits.
  // Its frame may be smaller than the locals it uses (the slot past it is
  // the next call's first) and take fewer or more arguments than it is given.
  Script callee() {
    Script s;
    s.id = kCallee;
    s.vars = pick(2, 6);
    s.args = pick(1, std::min(3, s.vars));
    callee_ = true;
    Node recursion = call(kCallee, subtract(local(0), 1), expr(2));
    if (chance(2)) recursion = add(expr(2), std::move(recursion));
    Node deepest = else_();
    if (chance(2)) deepest.args.push_back(stmt(0, 2));
    if (chance(4)) deepest.args.push_back(for_(local(1), 1, 300, 1, do_(inc(local(2), local(1)))));
    deepest.args.push_back(return_(expr(1)));
    // Now and then each depth runs statements between its call and its end.
    Node after = then_(setvar(local(3), std::move(recursion)));
    if (chance(3)) after.args.push_back(stmt(0, 2));
    after.args.push_back(return_(add(local(3), local(2))));
    Node body = do_(setvar(local(2), expr(1)), if_(greater(local(0), 0), std::move(after), std::move(deepest)));
    if (chance(4)) body.args.push_back(stmt(0, 2));
    callee_ = false;
    s.root = body;
    return s;
  }
  // leaf(...): mostly code without a point anything can see while it runs
  // (no call, loop, command, report or divisor that may be 0), called with
  // more or fewer arguments than it takes, from the main script and the
  // callee; now and then a command or a divisor that may be 0 in it.
  Script leaf() {
    Script s;
    s.id = kLeaf;
    s.vars = pick(1, 5);
    s.args = pick(0, std::min(3, s.vars));
    pure_ = true;
    Node body = do_(setvar(local(pick(0, 3)), expr(1)),
                    if_(expr(2), then_(return_(expr(1))), else_(setvar(local(pick(0, 3)), expr(2)))));
    if (chance(2)) body.args.push_back(return_(expr(1)));
    if (chance(5)) body.args.push_back(cmd(fibrerig::kEcho, local(0)));
    if (chance(5)) body.args.push_back(return_(math(mathMod, {expr(2), local(pick(0, 3))})));
    pure_ = false;
    s.root = body;
    return s;
  }

 private:
  std::mt19937 rng_;
  bool waits_;
  bool commands_;
  bool callee_ = false;
  bool pure_ = false;  // leaf: nothing that hands over

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int n) { return pick(0, n - 1) == 0; }

  Node number() {
    static const int32_t kEdges[] = {0, 1, -1, 2, 7, 1000, INT32_MAX, INT32_MIN, -7};
    return chance(3) ? Node(kEdges[pick(0, 8)]) : Node(pick(-20, 20));
  }
  Node variable() {
    if (callee_ || pure_) return local(pick(0, 3));
    switch (pick(0, 3)) {
      case 0: return global(pick(0, kGlobals - 1));
      case 1: return local(pick(0, 2));
      default: return local(kDataLocal + pick(0, kDataLocals - 1));
    }
  }
  Node target() {
    if (pure_) return local(pick(0, 3));
    if (callee_) return local(pick(2, 3));
    return chance(3) ? global(pick(0, kGlobals - 1)) : local(kDataLocal + pick(0, kDataLocals - 1));
  }
  Node call_leaf(int d) {
    Node c = call(kLeaf);
    for (int i = pick(0, 3); i > 0; --i) c.args.push_back(expr(d + 1));
    return c;
  }
  Node global_id() {
    static const int32_t kBad[] = {-1, max_global_id + 1, INT32_MIN, INT32_MAX};
    if (chance(8)) return Node(kBad[pick(0, 3)]);
    return chance(4) ? expr(4) : Node(pick(0, kGlobals - 1));
  }
  Node command(int d) {
    switch (pick(0, 9)) {
      case 0:
        if (callee_) break;
        return cmd(fibrerig::kStart, kCallee, pick(0, 2), expr(d + 1));
      case 1:
        // A callee that triggers itself again would refill the queue forever.
        if (callee_ || !chance(4)) break;
        return cmd(fibrerig::kTrigger, kCallee, 0, pick(0, 1), expr(d + 1));
      case 2:
        if (!chance(8)) break;
        return cmd(fibrerig::kKillFibre);
      case 3:
      case 4:
      case 5: return cmd(kWriteGlobalCommand, global_id(), expr(d + 1));
      // Fewer arguments than the body reads: the rest are the last
      // operator's operands, or the last command's arguments.
      case 6:
        if (!chance(2)) break;
        return chance(2) ? cmd(kReadGlobalCommand) : cmd(kWriteGlobalCommand, global_id());
      default: break;
    }
    return cmd(kReadGlobalCommand, global_id());
  }
  Node expr(int d) {
    if (commands_ && !pure_ && d <= 3 && chance(5)) return command(d);
    int k = d > 3 ? pick(0, 1) : pick(0, 12);
    if (pure_ && (k == 5 || k == 6 || k == 7)) k = 9;
    if (!pure_ && k == 6 && chance(3)) return call_leaf(d);
    switch (k) {
      case 0: return number();
      case 1: return variable();
      case 2: return not_(expr(d + 1));
      case 3: return chance(2) ? abs_(expr(d + 1)) : sign(expr(d + 1));
      case 4: return chance(2) ? setvar(target(), expr(d + 1)) : inc(target(), expr(d + 1));
      case 5: return cmd(fibrerig::kEcho, expr(d + 1));
      case 6:
        if (callee_ || !chance(2)) return math(pick(mathMod, mathDivide), {expr(d + 1), expr(d + 1)});
        return call(kCallee, chance(8) ? pick(20, 60) : pick(0, 3), expr(d + 1));
      case 7:
        switch (pick(0, 3)) {
          case 0: return random_(Node(pick(-3, 3)), Node(pick(0, 9)));
          case 1: return exponent(expr(d + 1), Node(pick(-2, 3)));
          case 2: return sqrt_(expr(d + 1));
          default: return dec(target(), expr(d + 1));
        }
      case 8: return math(pick(mathAndAnd, mathXorXor), {expr(d + 1), expr(d + 1)});
      default: return math(pick(mathMultiply, mathGreaterEqual), {expr(d + 1), expr(d + 1)});
    }
  }
  Node block(int d, int loops) {
    Node b = do_();
    for (int i = pick(1, 4); i > 0; --i) b.args.push_back(stmt(d + 1, loops));
    return b;
  }
  // A switch on a small value: case values (numbers, expressions that run
  // commands or calls) and blocks in any order, the last argument the default.
  // Blocks may continue into the next block, break out of the switch, or
  // break through it into an enclosing loop, from their own do or a nested one.
  Node switch_stmt(int d, int loops) {
    std::vector<Node> items;
    for (int i = pick(0, 6); i > 0; --i) {
      if (chance(2)) {
        items.push_back(chance(3) ? expr(2) : Node(pick(-1, 3)));
        continue;
      }
      Node b = block(d, loops);
      const int through = loops > 0 ? pick(0, 1) : 0;  // do levels past the switch, into a loop's body
      switch (pick(0, 5)) {
        case 0: b.args.insert(b.args.begin() + pick(0, 1), if_(expr(1), then_(continue_(1)))); break;
        case 1: b.args.insert(b.args.begin() + pick(0, 1), if_(expr(1), then_(break_(1 + through)))); break;
        case 2:
          b.args.push_back(
              do_(stmt(d + 1, loops), if_(expr(1), then_(chance(2) ? continue_(2) : break_(2 + through)))));
          break;
        default: break;
      }
      items.push_back(std::move(b));
    }
    Node value = chance(3) ? expr(1) : math(mathMod, {variable(), 4});
    return switch_(std::move(value), std::move(items));
  }
  Node stmt(int d, int loops) {
    if (commands_ && !pure_ && chance(4)) return command(1);
    const int k = d > 3 ? pick(0, 2) : pick(0, 16);
    switch (k) {
      case 13:
      case 14: return switch_stmt(d, loops);
      case 0: return setvar(target(), expr(1));
      case 1: return inc(target(), expr(1));
      case 2: return cmd(fibrerig::kEcho, expr(1));
      case 3:
      case 4: {
        Node t = then_(), e = else_();
        for (int i = pick(0, 3); i > 0; --i) t.args.push_back(stmt(d + 1, loops));
        for (int i = pick(0, 2); i > 0; --i) e.args.push_back(stmt(d + 1, loops));
        return if_(expr(1), t, e);
      }
      case 5:
      case 6: {
        if (loops >= 3 || callee_) return setvar(target(), expr(1));
        const int step = chance(3) ? -pick(1, 2) : pick(1, 3);
        Node start = chance(3) ? expr(2) : Node(pick(-3, 3));
        Node end = Node(pick(-4, 8));
        // A start from an expression is brought into range first.
        if (start.kind != kNumber) start = math(mathMod, {start, 5});
        return for_(local(loops), start, end, step, block(d, loops + 1));
      }
      case 7: {
        if (loops >= 3 || callee_) return setvar(target(), expr(1));
        Node body = do_(dec(local(loops)));
        for (int i = pick(1, 3); i > 0; --i) body.args.push_back(stmt(d + 1, loops + 1));
        return do_(setvar(local(loops), pick(0, 6)), while_(greater(local(loops), 0), body));
      }
      case 8:
        if (loops == 0) return return_(expr(1));
        return if_(expr(1), then_(chance(2) ? break_(pick(1, loops)) : continue_(pick(1, loops))));
      case 9:
        if (loops == 0 || !chance(3)) return return_(expr(1));
        // continue(0) runs its own block again: it would never end.
        return chance(2) ? break_(pick(0, 3)) : continue_(pick(1, 3));
      case 10:
        if (chance(12)) return chance(2) ? exit_() : exitreturn(expr(1));
        return return_(expr(2));
      case 11:
        if (waits_) return cmd(fibrerig::kWait, pick(0, 2), expr(1));
        return cmd(fibrerig::kEcho, expr(1));
      default: return setvar(target(), expr(1));
    }
  }
};

// Everything a script run can show, after a step.
std::vector<int64_t> snapshot() {
  std::vector<int64_t> s;
  s.push_back(script_play.nowscript);
  for (int32_t i = 0; i <= script_play.nowscript; ++i) {
    const OldScriptState& st = script_play.scrat[i];
    const ScriptCallRecord& c = script_play.script_calls[i];
    for (int64_t v : {st.state, st.ptr, st.curargn, st.depth, st.ret, st.stackbase, st.id, st.heapend, c.waiting,
                      c.waitarg, c.waitarg2, c.curkind, c.curvalue, c.curargc, c.started})
      s.push_back(v);
  }
  s.push_back(script_stack_depth());
  for (int32_t i = 0; i < script_stack_depth(); ++i) s.push_back(script_game.script_stack.bottom[i]);
  s.push_back(script_game.script_return_value);
  for (int32_t i = 0; i < 64; ++i) s.push_back(script_play.script_heap[i]);
  for (int32_t i = 0; i < kGlobals; ++i) s.push_back(script_play.script_globals[i]);
  s.push_back(static_cast<int64_t>(fibrerig::rig.echoes.size()));
  for (const auto& e : fibrerig::rig.echoes) s.push_back(e.value);
  // What the script cache keeps of each script's runs.
  s.push_back(script_game.script_use_counter);
  s.push_back(script_game.idle_code_words);
  for (int32_t id = 1; id <= 8; ++id) {
    const ScriptData* d = SCRIPTCACHE_FIND(id);
    for (int64_t v : {int64_t{d != nullptr}, int64_t{d ? d->refcount : 0}, int64_t{d ? d->lastuse : 0}}) s.push_back(v);
  }
  return s;
}

// The occasional check made to fire: the clock moves a second a reading and
// a key is held; the interrupt records what it sees, lets the script go on a
// few times and then ends all scripts (so programs that never end stop too).
std::vector<std::vector<int64_t>> seen_by_interrupt;
int32_t interrupts_left = 0;
int32_t record_interrupt() {
  // With the operator operands a command given fewer arguments would read.
  seen_by_interrupt.push_back(snapshot());
  seen_by_interrupt.back().push_back(script_game.retvals[0]);
  seen_by_interrupt.back().push_back(script_game.retvals[1]);
  if (--interrupts_left > 0) return 0;
  KILLALLSCRIPTS();
  return -1;
}
// Each reading of the one clock is 2 s on: more than the checks' first delay,
// so every check fires, however many other readers the run has.
double fake_now = 0;
double fake_clock() { return fake_now += 2.0; }
void key_held(int32_t* keys) { keys[SC_SPACE] = KEYBIT_PRESSED; }
void make_checks_fire(int32_t interrupts) {
  fake_now = 0;
  clock_source.monotonic = &fake_clock;
  io_keybits = &key_held;
  script_interrupt_seam = &record_interrupt;
  seen_by_interrupt.clear();
  interrupts_left = interrupts;
}

struct Trace {
  std::vector<std::vector<int64_t>> steps;
  std::vector<Report> reports;
  std::vector<std::vector<int64_t>> interrupts;
  bool compiled = false;  // the main script got a compiled form
  int64_t direct_calls = 0;  // calls the compiled form made itself
  int64_t commands_gone_on = 0;  // commands it ran and went on after
};

// A fresh game's script engine running one form (compiled, or the walker
// alone), the rig's commands fresh.
void start_form(bool compiled, bool everywhere = false) {
  reset_script_engine_state(ResetScope::game);
  compiled_form_seam.enabled = compiled;
  compiled_form_seam.everywhere = everywhere;
  fibrerig::rig = fibrerig::Rig{};
}

Trace run_form(bool compiled, uint32_t seed, int32_t step_limit, bool everywhere = true) {
  start_form(compiled, everywhere);
  interptest::reports.clear();
  RESEED_PRNG(seed);
  make_checks_fire(4);
  Trace t;
  if (RUNSCRIPT(kMain, true, false, "test") != 1) return t;
  // Made at the load (everywhere) or as the main script first enters a loop
  // or makes a call.
  const auto main_compiled = [] {
    const ScriptData* s = SCRIPTCACHE_FIND(kMain);
    return s && s->compiled;
  };
  t.compiled = main_compiled();
  for (int32_t i = 0; i < step_limit && (script_play.nowscript >= 0 || !script_play.script_queue.empty()); ++i) {
    fibrerig::run_step();
    t.steps.push_back(snapshot());
    t.compiled |= main_compiled();
  }
  t.reports = interptest::reports;
  t.interrupts = seen_by_interrupt;
  t.direct_calls = compiled_form_seam.direct_calls;
  t.commands_gone_on = compiled_form_seam.commands_gone_on;
  io_keybits = nullptr;
  return t;
}

std::string describe_difference(const Trace& a, const Trace& b) {
  std::ostringstream os;
  for (size_t i = 0; i < std::min(a.steps.size(), b.steps.size()); ++i) {
    if (a.steps[i] == b.steps[i]) continue;
    os << "first difference after step " << i + 1 << ":";
    for (size_t j = 0; j < std::min(a.steps[i].size(), b.steps[i].size()); ++j)
      if (a.steps[i][j] != b.steps[i][j]) {
        os << " word " << j << " walker " << a.steps[i][j] << " compiled " << b.steps[i][j];
        break;
      }
    return os.str();
  }
  os << "steps " << a.steps.size() << " / " << b.steps.size();
  return os.str();
}

// The main script root (and its callees) run on the walker, then on the
// compiled form entered everywhere and as by default: each compiled run must
// leave the walker's steps, reports and interrupts, and report, when not
// empty, must be among the walker's reports. The compiled traces are
// returned for the caller's own checks.
std::vector<Trace> compiled_matches_walker(const std::string& what, const Node& root,
                                           const std::vector<Script>& callees, const char* report) {
  Script m;
  m.id = kMain;
  m.vars = 8;
  m.root = root;
  fibrerig::add_script(m);
  for (const Script& callee : callees) fibrerig::add_script(callee);
  const Trace walker = run_form(false, 1, 100);
  std::vector<Trace> compiled;
  for (bool everywhere : {true, false}) {
    compiled.push_back(run_form(true, 1, 100, everywhere));
    const Trace& c = compiled.back();
    EXPECT_TRUE(c.compiled) << what;
    EXPECT_EQ(walker.reports, c.reports) << what;
    EXPECT_TRUE(walker.interrupts == c.interrupts) << what;
    EXPECT_TRUE(walker.steps == c.steps) << what << ": " << describe_difference(walker, c);
  }
  bool reported = false;
  for (const Report& r : walker.reports) reported |= r.message.find(report) != std::string::npos;
  EXPECT_TRUE(reported || !*report) << what;
  return compiled;
}

class CompiledScriptTest : public InterpTest {
 protected:
  // Runs count random programs by both forms; returns how many the
  // translator accepted.
  static int differential(uint32_t first_seed, int count, bool waits, int64_t* direct_calls = nullptr,
                          bool commands = false, bool everywhere = true, int64_t* commands_gone_on = nullptr) {
    int accepted = 0;
    for (int n = 0; n < count; ++n) {
      const uint32_t seed = first_seed + static_cast<uint32_t>(n);
      Gen g(seed, waits, commands);
      fibrerig::add_script(g.main_script());
      fibrerig::add_script(g.callee());
      fibrerig::add_script(g.leaf());
      const Trace walker = run_form(false, seed, 400);
      const Trace compiled = run_form(true, seed, 400, everywhere);
      EXPECT_FALSE(walker.compiled);
      accepted += compiled.compiled;
      if (direct_calls) *direct_calls += compiled.direct_calls;
      if (commands_gone_on) *commands_gone_on += compiled.commands_gone_on;
      EXPECT_EQ(walker.reports, compiled.reports) << "seed " << seed;
      EXPECT_TRUE(walker.interrupts == compiled.interrupts) << "seed " << seed;
      if (walker.steps != compiled.steps) {
        ADD_FAILURE() << "seed " << seed << ": " << describe_difference(walker, compiled);
        return accepted;
      }
    }
    return accepted;
  }
};

TEST_F(CompiledScriptTest, RandomProgramsMatchTheWalker) {
  const int kPrograms = 2000;
  int64_t direct_calls = 0;
  const int accepted = differential(1, kPrograms, false, &direct_calls);
  // Nearly every generated program is in the translator's reach; a translator
  // refusing them all would compare nothing.
  EXPECT_GT(accepted, kPrograms * 8 / 10);
  EXPECT_GT(direct_calls, kPrograms);
}

TEST_F(CompiledScriptTest, ProgramsThatWaitInLoopsMatchTheWalkerAtEverySuspension) {
  const int kPrograms = 1000;
  const int accepted = differential(100000, kPrograms, true);
  EXPECT_GT(accepted, kPrograms * 8 / 10);
}

// Commands all over loops, run from the compiled form: readglobal and
// writeglobal with good and bad ids (reports), waits, commands that start,
// trigger or end scripts; both with every entry and with the default choice
// of which scripts the compiled form takes.
TEST_F(CompiledScriptTest, ProgramsWithCommandsInLoopsMatchTheWalker) {
  INSTALL_SCRIPT_COMMAND(kReadGlobalCommand, nullptr, &readglobal_command);
  INSTALL_SCRIPT_COMMAND(kWriteGlobalCommand, nullptr, &writeglobal_command);
  const int kPrograms = 600;
  for (bool everywhere : {true, false}) {
    int64_t gone_on = 0;
    const int accepted = differential(200000, kPrograms, true, nullptr, true, everywhere, &gone_on);
    // By default only the programs with a loop or a call are translated.
    EXPECT_GT(accepted, kPrograms * (everywhere ? 8 : 5) / 10);
    // Most commands return as they were called: the compiled form goes on.
    EXPECT_GT(gone_on, kPrograms) << everywhere;
  }
}

// The check that fires in a for loop inside a while inside an if sees the
// walker's record and stack.
TEST_F(CompiledScriptTest, FiringChecksSeeTheWalkersState) {
  fibrerig::add_script(main_script(
      do_(setvar(local(3), 5),
          if_(1, then_(while_(greater(local(3), 0),
                              do_(dec(local(3)), for_(local(0), 1, 100000, 1, do_(inc(global(0), local(0)))),
                                  cmd(fibrerig::kEcho, local(3))))))),
      8));
  std::vector<std::vector<int64_t>> seen[2];
  for (int form = 0; form < 2; ++form) {
    start_form(form == 1);
    make_checks_fire(6);
    ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
    fibrerig::run_until_idle(50);
    ASSERT_EQ(SCRIPTCACHE_FIND(kMain)->compiled != nullptr, form == 1);
    seen[form] = seen_by_interrupt;
    seen[form].push_back(snapshot());
    io_keybits = nullptr;
  }
  ASSERT_EQ(seen[0].size(), 7u);
  EXPECT_EQ(seen[0], seen[1]);
}

// Plain loops whose edges run uncounted between checks: each check fires at
// the walker's edge with the walker's state, across loop ends and re-entries,
// steps above one, an end at the top of the range (the variable wraps and the
// loop runs on until the checks end it) and bodies that write the variable or
// the end.
TEST_F(CompiledScriptTest, ChecksInPlainLoopsFireAtTheWalkersEdges) {
  const Node roots[] = {
      do_(for_(local(0), 1, 2000, 1, do_(inc(local(3), local(0))))),
      do_(for_(local(0), -5, 3000, 3, do_(inc(local(3), local(0)), setvar(local(4), local(0))))),
      do_(for_(local(0), 1, 700, 250, do_(inc(local(3), local(0))))),
      do_(for_(local(0), INT32_MAX - 600, INT32_MAX, 1, do_(inc(local(3))))),
      do_(for_(local(0), INT32_MAX - 900, INT32_MAX, 7, do_(inc(local(3))))),
      do_(for_(local(0), 1, 3000, 1, do_(setvar(local(0), add(local(0), 1)), inc(local(3))))),
      do_(setvar(local(4), 2000), for_(local(0), 1, local(4), 1, do_(dec(local(4)), inc(local(3))))),
      do_(for_(local(0), 2000, 1, -1, do_(inc(local(3), local(0))))),
      do_(setvar(local(3), 6),
          while_(greater(local(3), 0), do_(dec(local(3)), for_(local(0), 1, 170, 1, do_(inc(global(0), local(0))))))),
  };
  int k = 0;
  for (const Node& r : roots) {
    fibrerig::add_script(main_script(r, 8));
    std::vector<std::vector<int64_t>> seen[2];
    for (int form = 0; form < 2; ++form) {
      start_form(form == 1);
      make_checks_fire(4);
      ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1) << k;
      fibrerig::run_until_idle(50);
      ASSERT_EQ(SCRIPTCACHE_FIND(kMain)->compiled != nullptr, form == 1) << k;
      seen[form] = seen_by_interrupt;
      seen[form].push_back(snapshot());
      io_keybits = nullptr;
    }
    EXPECT_EQ(seen[0], seen[1]) << k;
    ++k;
  }
}

// A check that fires in a callee three calls deep ends all scripts, and with
// the idle code over its limit that frees every script, those whose compiled
// code is still unwinding included: the state is the walker's (and under ASan
// nothing freed is touched).
TEST_F(CompiledScriptTest, ScriptsFreedByAnInterruptInNestedCallsMatchTheWalker) {
  using interptest::script;
  fibrerig::add_script(main_script(do_(setvar(global(0), add(local(3), call(2, 3)))), 8));
  fibrerig::add_script(script(2,
                              do_(if_(greater(local(0), 0), then_(return_(add(local(0), call(2, subtract(local(0), 1))))),
                                      else_(for_(local(1), 1, 1000, 1, do_(inc(global(1), local(1))))))),
                              2, 1));
  std::vector<std::vector<int64_t>> seen[2];
  for (int form = 0; form < 2; ++form) {
    start_form(form == 1);
    make_checks_fire(1);
    ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
    script_game.idle_code_words += 70000;  // past the limit: the next script to go idle frees them all
    fibrerig::run_until_idle(50);
    seen[form] = seen_by_interrupt;
    seen[form].push_back(snapshot());
    EXPECT_EQ(SCRIPTCACHE_FIND(2), nullptr) << form;
    io_keybits = nullptr;
  }
  if (compiled_form_seam.direct_calls == 0) ADD_FAILURE() << "the compiled form made no call itself";
  ASSERT_EQ(seen[0].size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
}

// A callee nothing sees while it runs, going idle at its end with the idle
// code over its limit, frees the idle scripts (itself too) where the walker's
// end of it would; the next call loads it again.
TEST_F(CompiledScriptTest, AnUnseenCallGoingIdleFreesScriptsAsTheWalkersDoes) {
  using interptest::script;
  fibrerig::add_script(main_script(
      do_(for_(local(0), 1, 3, 1, do_(inc(global(0), call(2, local(0), 4)), cmd(fibrerig::kWait, 1, global(0))))), 8));
  fibrerig::add_script(script(2, do_(return_(multiply(local(0), local(1)))), 2, 2));
  fibrerig::add_script(script(3, do_(return_(1))));
  std::vector<std::vector<int64_t>> seen[2];
  for (int form = 0; form < 2; ++form) {
    start_form(form == 1, true);
    ASSERT_NE(LOADSCRIPT(2, true), nullptr);  // the first call is made directly
    ASSERT_NE(LOADSCRIPT(3, true), nullptr);  // idle, freed with the callee
    ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
    script_game.idle_code_words += 70000;
    for (int i = 0; i < 20 && script_play.nowscript >= 0; ++i) {
      fibrerig::run_step();
      seen[form].push_back(snapshot());
      if (i == 0) {
        EXPECT_EQ(SCRIPTCACHE_FIND(3), nullptr) << form;
      }
    }
  }
  EXPECT_GT(compiled_form_seam.direct_calls, 0);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(script_play.script_globals[0], 24);
}

// The same with the idle compiled forms over their budget: the callee's form
// is dropped at the unseen call's end (under a run, so kept until it ends),
// the site finds its callee again and everything stays the walker's.
TEST_F(CompiledScriptTest, CompiledFormsDroppedAtAnUnseenCallsEndMatchTheWalker) {
  using interptest::script;
  fibrerig::add_script(main_script(
      do_(for_(local(0), 1, 3, 1, do_(inc(global(0), call(2, local(0), 4)), cmd(fibrerig::kWait, 1, global(0))))), 8));
  fibrerig::add_script(script(2, do_(return_(multiply(local(0), local(1)))), 2, 2));
  std::vector<std::vector<int64_t>> seen[2];
  for (int form = 0; form < 2; ++form) {
    start_form(form == 1, true);
    ASSERT_NE(LOADSCRIPT(2, true), nullptr);
    ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
    script_game.idle_compiled_words += int64_t{1} << 20;
    for (int i = 0; i < 20 && script_play.nowscript >= 0; ++i) {
      fibrerig::run_step();
      seen[form].push_back(snapshot());
      if (i == 0 && form == 1) {
        EXPECT_EQ(SCRIPTCACHE_FIND(2)->compiled, nullptr);
      }
    }
  }
  EXPECT_GT(compiled_form_seam.direct_calls, 0);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(script_play.script_globals[0], 24);
}

// What the translator refuses runs on the walker as before.
TEST_F(CompiledScriptTest, TranslatorRefusesWhatItCannotProve) {
  struct Case {
    const char* what;
    Node root;
  };
  const Case cases[] = {
      {"for over a computed variable id", do_(for_(add(local(0), 0), 1, 3, 1, do_()))},
      {"global out of range", do_(setvar(global(0), global(60000)))},
      // Read only where the walker would stop: in a command's arguments.
      {"global out of range in a command", do_(cmd(fibrerig::kEcho, 1, global(60000)))},
      {"global out of range in a call", do_(call(kCallee, global(-1)))},
      {"math with a wrong argument count", do_(math(mathAdd, {1, 2, 3}))},
      {"if without its else", do_(flow(flowIf, {1, then_()}))},
  };
  compiled_form_seam.everywhere = true;  // the loop-free ones too
  for (const Case& c : cases) {
    fibrerig::add_script(main_script(c.root));
    FREESCRIPTS(0);
    ScriptData* s = LOADSCRIPT(kMain, true);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->compiled, nullptr) << c.what;
  }
  fibrerig::add_script(main_script(do_(setvar(global(0), add(local(0), 2)))));
  FREESCRIPTS(0);
  ScriptData* s = LOADSCRIPT(kMain, true);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->compiled, nullptr);
}

// By default nothing is translated at load: a script is translated as the
// walker first runs one of its loops (the compiled form takes over there)
// or makes a call from it (the compiled form goes on after the call), or
// when a compiled caller first calls it. A loop never reached leaves its
// script walked. The forms' memory counts in the cache.
TEST_F(CompiledScriptTest, ScriptsAreTranslatedWhenFirstWanted) {
  using interptest::script;
  fibrerig::add_script(main_script(do_(cmd(fibrerig::kEcho, 0),
                                       for_(local(0), 1, 5, 1,
                                            do_(inc(global(0), call(2, local(0))), cmd(fibrerig::kEcho, local(0)))))));
  fibrerig::add_script(script(2, do_(return_(multiply(local(0), 3))), 1, 1));
  fibrerig::add_script(script(3, do_(return_(4))));
  fibrerig::add_script(script(4, do_(cmd(fibrerig::kEcho, 7), setvar(global(1), call(3)), cmd(fibrerig::kEcho, 8))));
  fibrerig::add_script(script(5, do_(if_(global(9), then_(for_(local(0), 1, 5, 1, do_(inc(global(0))))), else_()))));
  for (int32_t id : {kMain, 2, 3, 4, 5}) {
    const ScriptData* s = LOADSCRIPT(id, true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->compiled, nullptr) << id;
  }
  EXPECT_EQ(script_game.cached_compiled_words, 0);

  ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  EXPECT_EQ(script_play.script_globals[0], 45);
  EXPECT_NE(SCRIPTCACHE_FIND(kMain)->compiled, nullptr);
  // The echoes in the loop ran from the compiled form, the one before it walked.
  EXPECT_EQ(compiled_form_seam.commands_gone_on, 5);
  ASSERT_NE(SCRIPTCACHE_FIND(2)->compiled, nullptr);  // for the compiled caller's call
  EXPECT_EQ(compiled_form_seam.direct_calls, 5);

  ASSERT_EQ(RUNSCRIPT(5, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  EXPECT_EQ(SCRIPTCACHE_FIND(5)->compiled, nullptr);  // its loop never ran
  EXPECT_EQ(script_play.script_globals[0], 45);

  // A call walked from script 4 translates it; the echo after the call runs
  // from its compiled form, the one before walked. Its callee, straight code
  // the walker called, stays walked.
  ASSERT_EQ(RUNSCRIPT(4, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  EXPECT_EQ(script_play.script_globals[1], 4);
  EXPECT_NE(SCRIPTCACHE_FIND(4)->compiled, nullptr);
  EXPECT_EQ(SCRIPTCACHE_FIND(3)->compiled, nullptr);
  EXPECT_EQ(compiled_form_seam.commands_gone_on, 6);

  // A while runs its first pass walked; from its first back edge on, the
  // compiled form runs it.
  fibrerig::add_script(script(6, do_(while_(less(global(3), 4), do_(inc(global(3)), cmd(fibrerig::kEcho, global(3)))))));
  ASSERT_EQ(RUNSCRIPT(6, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  EXPECT_EQ(script_play.script_globals[3], 4);
  EXPECT_NE(SCRIPTCACHE_FIND(6)->compiled, nullptr);
  EXPECT_EQ(compiled_form_seam.commands_gone_on, 9);

  int64_t counted = 0;
  for (int32_t id : {kMain, 2, 4, 6}) counted += SCRIPTCACHE_FIND(id)->compiled_words;
  EXPECT_GT(counted, 0);
  EXPECT_EQ(script_game.cached_compiled_words, counted);
  EXPECT_EQ(script_game.idle_compiled_words, counted);
  FREESCRIPTS(0);
  EXPECT_EQ(script_game.cached_compiled_words, 0);
  EXPECT_EQ(script_game.idle_compiled_words, 0);
}

// Idle compiled forms past their budget are dropped, oldest first, while the
// records and everything a script sees stay; the next run translates again.
TEST_F(CompiledScriptTest, IdleCompiledFormsPastTheirBudgetAreDropped) {
  using interptest::script;
  fibrerig::add_script(main_script(do_(for_(local(0), 1, 5, 1, do_(inc(global(0), local(0)))))));
  fibrerig::add_script(script(2, do_(while_(less(global(1), 3), do_(inc(global(1), 1))))));
  ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  const ScriptData* first = SCRIPTCACHE_FIND(kMain);
  ASSERT_NE(first->compiled, nullptr);
  const int32_t code_words = script_game.idle_code_words, use = first->lastuse;
  const int64_t past_budget = int64_t{1} << 20;
  script_game.idle_compiled_words += past_budget;  // the next script to go idle drops them
  ASSERT_EQ(RUNSCRIPT(2, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  EXPECT_EQ(SCRIPTCACHE_FIND(kMain), first);
  EXPECT_EQ(first->compiled, nullptr);
  EXPECT_EQ(first->compiled_words, 0);
  EXPECT_EQ(first->lastuse, use);
  EXPECT_EQ(SCRIPTCACHE_FIND(2)->compiled, nullptr);  // the one just idle goes too: still over
  EXPECT_EQ(script_game.idle_code_words, code_words + SCRIPTCACHE_FIND(2)->size);
  EXPECT_EQ(script_game.idle_compiled_words, past_budget);
  EXPECT_EQ(script_game.cached_compiled_words, 0);
  script_game.idle_compiled_words -= past_budget;
  ASSERT_EQ(RUNSCRIPT(kMain, true, false, "test"), 1);
  fibrerig::run_until_idle(20);
  EXPECT_NE(first->compiled, nullptr);
  EXPECT_EQ(script_play.script_globals[0], 30);
  EXPECT_EQ(script_game.cached_compiled_words, first->compiled_words);
}

// Damaged code: argument indices past the code. What loads has no compiled
// form; the walker reports as it always has.
TEST_F(CompiledScriptTest, DamagedCodeIsRefused) {
  for (Bad bad : {Bad::index_past_code, Bad::argc_past_code}) {
    close_lazily_closed_files();
    write_file_bytes(tmpdir + "1.wrz", assemble_bad(main_script(do_(setvar(global(0), add(1, local(0))), cmd(fibrerig::kEcho))), bad));
    FREESCRIPTS(0);
    ScriptData* s = LOADSCRIPT(kMain, true);
    if (s) {
      EXPECT_EQ(s->compiled, nullptr) << static_cast<int>(bad);
    }
  }
}

}  // namespace
namespace {

// One of each construct, by hand: commands inside if, for and while bodies,
// continue and break into loops, a call, operators the walker computes, a
// command inside a math node.
TEST_F(CompiledScriptTest, EachConstructMatchesTheWalker) {
  const Node roots[] = {
      do_(setvar(global(0), add(local(3), 1)), cmd(fibrerig::kEcho, global(0))),
      do_(if_(less(local(3), 1), then_(cmd(fibrerig::kEcho, 5)), else_(cmd(fibrerig::kEcho, 6)))),
      do_(if_(greater(local(3), 1), then_(cmd(fibrerig::kEcho, 5)), else_(cmd(fibrerig::kEcho, 6)))),
      do_(for_(local(0), 1, 3, 1, do_(cmd(fibrerig::kEcho, local(0))))),
      do_(setvar(local(1), 3), while_(greater(local(1), 0), do_(dec(local(1)), cmd(fibrerig::kEcho, local(1))))),
      do_(for_(local(0), 1, 5, 1, do_(if_(equal(local(0), 3), then_(continue_())), cmd(fibrerig::kEcho, local(0))))),
      do_(for_(local(0), 1, 5, 1, do_(if_(equal(local(0), 3), then_(break_())), cmd(fibrerig::kEcho, local(0))))),
      do_(cmd(fibrerig::kEcho, call(kCallee, 2, 5))),
      do_(cmd(fibrerig::kEcho, sqrt_(-1)), cmd(fibrerig::kEcho, divide(local(3), 0))),
      do_(setvar(global(1), 4), cmd(fibrerig::kEcho, add(global(1), cmd(fibrerig::kEcho, 3)))),
      // switch: a match, the default, a case value after the match left
      // alone, a continue falling through, a break out of it and through it.
      do_(for_(local(0), 0, 3, 1,
               do_(switch_(local(0), {1, do_(cmd(fibrerig::kEcho, 10)), cmd(fibrerig::kEcho, 2),
                                      do_(cmd(fibrerig::kEcho, 20), continue_()), 3,
                                      do_(cmd(fibrerig::kEcho, 30), break_(), cmd(fibrerig::kEcho, 31)),
                                      do_(cmd(fibrerig::kEcho, 40))})))),
      do_(for_(local(0), 0, 5, 1,
               do_(switch_(local(0), {2, do_(break_(2)), do_(cmd(fibrerig::kEcho, local(0)))}),
                   cmd(fibrerig::kEcho, 50)))),
      // After a loop of plain arithmetic, a command given no argument reads
      // the last operator's operands: the loop variable's before its last step.
      do_(for_(local(0), 1, 4, 1, do_(inc(local(3), 2), add(local(0), local(3)))), cmd(fibrerig::kEcho)),
      do_(for_(local(0), 9, 1, -4, do_(if_(less(local(0), 5), then_(add(local(0), 1)), else_(add(local(3), 7))))),
          cmd(fibrerig::kEcho)),
  };
  int k = 0;
  for (const Node& r : roots) {
    Script m;
    m.id = kMain;
    m.vars = 8;
    m.root = r;
    fibrerig::add_script(m);
    Gen g(1, false);
    fibrerig::add_script(g.callee());
    const Trace a = run_form(false, 1, 100);
    const Trace b = run_form(true, 1, 100);
    EXPECT_TRUE(b.compiled) << k;
    EXPECT_EQ(a.reports, b.reports) << k;
    EXPECT_TRUE(a.steps == b.steps) << k << ": " << describe_difference(a, b);
    ++k;
  }
}

}  // namespace

namespace {

// Script calls the compiled form makes itself, against the walker's calls:
// every argument count against the callee's args, a callee not loaded yet and
// one that doesn't exist, recursion to the limit of running scripts, callees
// that report, exit, run a command or read their parent's locals, a parent
// that isn't running, mutual recursion, and checks that fire in a callee.
TEST_F(CompiledScriptTest, CallsMatchTheWalker) {
  using interptest::script;
  struct Case {
    const char* what;
    Node root;
    std::vector<Script> callees;
    const char* report = "";  // a report the walker makes
  };
  auto loop = [](Node body) { return for_(local(0), 1, 3, 1, do_(std::move(body))); };
  const Case cases[] = {
      {"argument counts",
       do_(loop(do_(inc(global(0), call(2)), inc(global(1), call(2, local(0))), inc(global(2), call(3)),
                    inc(global(3), call(3, local(0))), inc(global(4), call(3, local(0), 5, 6)),
                    inc(global(5), call(4, local(0), 2, 3)), inc(global(6), call(4, local(0)))))),
       {script(2, do_(return_(7)), 1, 0), script(3, do_(return_(add(multiply(local(0), 10), local(1)))), 3, 2),
        script(4, do_(return_(add(multiply(local(0), 100), add(multiply(local(1), 10), local(2))))), 4, 3)}},
      {"a callee loaded by its first call, a callee that doesn't exist",
       do_(loop(do_(inc(global(0), call(2, local(0))), inc(global(1), call(99, local(0)))))),
       {script(2, do_(return_(multiply(local(0), 3))), 1, 1)},
       "Failed to load called script 99"},
      {"recursion past the limit of running scripts",
       do_(loop(do_(setvar(global(0), call(2, 0))))),
       {script(2, do_(setvar(global(1), local(0)), return_(add(call(2, add(local(0), 1)), 1))), 1, 1)},
       "too many scripts running"},
      {"callees that report, exit, run a command, draw a random number",
       do_(for_(local(0), -1, 1, 1,
                do_(inc(global(0), call(2, 10, local(0))), inc(global(1), call(3, local(0))),
                    inc(global(2), call(4, local(0))), inc(global(3), call(5, local(0)))))),
       {script(2, do_(return_(divide(local(0), local(1)))), 2, 2),
        script(3, do_(exitreturn(add(local(0), 4)), setvar(global(7), 1)), 1, 1),
        script(4, do_(return_(cmd(fibrerig::kEcho, local(0)))), 1, 1),
        script(5, do_(return_(add(random_(0, 9), local(0)))), 1, 1)}},
      {"a callee reading its parent's locals; a parent that isn't running",
       do_(setvar(local(3), 9), loop(do_(inc(global(0), call(2, local(0))), inc(global(1), call(3, local(0)))))),
       {script(2, do_(setvar(nonlocal(1, 2), local(0)), return_(add(nonlocal(1, 3), local(0)))), 1, 1, 1, 1),
        script(3, do_(return_(local(0))), 1, 1, 77, 1)},
       "Could not find parent call frame"},
      {"a callee touching only its frame runs a command whose script reads the globals its caller wrote",
       do_(loop(do_(setvar(global(3), multiply(local(0), 5)), inc(global(4), call(2, local(0)))))),
       {script(2, do_(return_(add(cmd(fibrerig::kStart, 3, local(0)), local(0)))), 1, 1),
        script(3, do_(inc(global(3), local(0)), return_(add(global(3), local(0)))), 1, 1)}},
      {"mutual recursion",
       do_(loop(do_(inc(global(0), call(2, local(0)))))),
       {script(2, do_(if_(greater(local(0), 0), then_(return_(add(call(3, subtract(local(0), 1)), local(0)))),
                          else_(return_(1)))),
               1, 1),
        script(3, do_(return_(multiply(call(2, local(0)), 2))), 1, 1)}},
      {"recursion interrupted at its deepest call by a wait, a command, a report, a computed operator and checks "
       "that fire, with a value kept across each call",
       do_(for_(local(0), 0, 4, 1, do_(inc(global(0), call(2, add(local(0), 3), local(0)))))),
       {script(2,
               do_(setvar(local(2), multiply(local(0), 7)),
                   if_(greater(local(0), 0),
                       then_(return_(add(local(2), call(2, subtract(local(0), 1), local(1))))),
                       else_(if_(equal(local(1), 0), then_(return_(cmd(fibrerig::kWait, 2, 5))),
                                 else_(if_(equal(local(1), 1), then_(return_(cmd(fibrerig::kEcho, 6))),
                                           else_(if_(equal(local(1), 2), then_(return_(divide(local(1), local(0)))),
                                                     else_(if_(equal(local(1), 3), then_(return_(sqrt_(-1))),
                                                               else_(for_(local(3), 1, 600, 1,
                                                                          do_(inc(global(1), local(3))))))))))))))),
               4, 2)}},
      {"checks that fire in a callee",
       do_(for_(local(0), 1, 40, 1, do_(inc(global(0), call(2, local(0)))))),
       {script(2, do_(for_(local(1), 1, 300, 1, do_(inc(local(2), local(1)))), return_(add(local(2), local(0)))), 3,
               1)}},
      {"deep recursion that waits, reports and fires checks on its way back, with a value kept across each call",
       do_(for_(local(0), 58, 60, 1, do_(inc(global(0), call(2, local(0)))))),
       {script(2,
               do_(if_(greater(local(0), 0),
                       then_(setvar(local(1), add(multiply(local(0), 3), call(2, subtract(local(0), 1)))),
                             if_(equal(mod(local(0), 20), 0), then_(inc(global(1), cmd(fibrerig::kWait, 1, local(0))))),
                             if_(equal(local(0), 45), then_(inc(global(2), divide(local(0), global(7))))),
                             if_(equal(local(0), 30),
                                 then_(for_(local(2), 1, 300, 1, do_(inc(global(3), local(2)))))),
                             return_(add(local(1), local(0)))),
                       else_(return_(1)))),
               3, 1)}},
  };
  for (const Case& c : cases)
    for (const Trace& compiled : compiled_matches_walker(c.what, c.root, c.callees, c.report))
      EXPECT_GT(compiled.direct_calls, 0) << c.what;
}

// A recursion whose callee is too large for an instance at every depth: the
// compiled form calls it directly until the instances are used up, the
// walker makes the deeper calls, and both give the same.
TEST_F(CompiledScriptTest, RecursionPastTheInstancesMatchesTheWalker) {
  using interptest::script;
  constexpr int32_t kDepth = 120;
  Node body = do_();
  for (int32_t i = 0; i < 3000; ++i) body.args.push_back(inc(global(i % 4), add(local(0), i)));
  body.args.push_back(if_(greater(local(0), 0), then_(return_(add(call(2, subtract(local(0), 1)), 1))),
                          else_(return_(global(1)))));
  for (const Trace& compiled :
       compiled_matches_walker("recursion past the instances", do_(setvar(global(5), call(2, kDepth))),
                               {script(2, body, 1, 1)}, "")) {
    EXPECT_GT(compiled.direct_calls, 1);
    EXPECT_LT(compiled.direct_calls, kDepth + 1);
  }
}

}  // namespace

namespace {

// Commands in loops, by hand: readglobal and writeglobal with ids in and out
// of range, a wait in every iteration, commands that start, trigger and end
// scripts, a command in a callee called in a loop, one with more arguments
// than a command takes.
TEST_F(CompiledScriptTest, CommandsInLoopsMatchTheWalker) {
  using interptest::script;
  INSTALL_SCRIPT_COMMAND(kReadGlobalCommand, nullptr, &readglobal_command);
  INSTALL_SCRIPT_COMMAND(kWriteGlobalCommand, nullptr, &writeglobal_command);
  constexpr int32_t kRead = kReadGlobalCommand, kWrite = kWriteGlobalCommand;
  struct Case {
    const char* what;
    Node root;
    std::vector<Script> callees;
    const char* report = "";  // a report the walker makes
    int64_t gone_on = 0;  // commands the compiled form runs and goes on after (a trigger starts its script)
  };
  const Script reader = script(2, do_(return_(add(cmd(kRead, 1), local(0)))), 1, 1);
  Node many = cmd(fibrerig::kEcho);
  for (int32_t i = 0; i <= max_script_args; ++i) many.args.push_back(Node(i));
  const Case cases[] = {
      {"readglobal and writeglobal, ids in and out of range",
       do_(for_(local(0), -2, 3, 1,
                do_(cmd(kWrite, add(local(0), 1), multiply(local(0), 3)), inc(global(6), cmd(kRead, local(0))),
                    setvar(global(7), cmd(kRead, add(local(0), 49998)))))),
       {},
       "readglobal: Cannot read global 50001. Out of range",
       4},
      {"writeglobal out of range",
       do_(for_(local(0), -2, 1, 1, do_(cmd(kWrite, local(0), 5), inc(global(1), cmd(kRead, 0))))),
       {},
       "writeglobal: Cannot write global -1. Out of range",
       2},
      {"a wait in every iteration",
       do_(for_(local(0), 1, 4, 1, do_(inc(global(0), cmd(fibrerig::kWait, 1, local(0))), cmd(kWrite, local(0), 2)))),
       {}},
      {"a command that starts a script, one that ends the fibre",
       do_(setvar(global(1), 10),
           for_(local(0), 1, 5, 1,
                do_(inc(global(0), cmd(fibrerig::kStart, 2, local(0))),
                    if_(equal(local(0), 4), then_(cmd(fibrerig::kKillFibre))), cmd(kWrite, 3, local(0))))),
       {reader}},
      {"a trigger in a loop",
       do_(for_(local(0), 1, 3, 1, do_(cmd(fibrerig::kTrigger, 2, 0, local(0)), inc(global(0), cmd(kRead, 1))))),
       {reader}},
      {"a command in a callee called in a loop",
       do_(setvar(global(1), 7), for_(local(0), 1, 3, 1, do_(inc(global(0), call(2, local(0)))))),
       {reader}},
      {"a command ending all scripts in a nested loop",
       do_(for_(local(0), 1, 3, 1,
                do_(for_(local(1), 1, 3, 1,
                         do_(inc(global(0), cmd(kRead, 2)),
                             if_(equal(add(local(0), local(1)), 4), then_(cmd(fibrerig::kKillAll)))))))),
       {}},
      {"arguments whose variables a later argument changes",
       do_(for_(local(0), 1, 3, 1,
                do_(cmd(kWrite, local(1), inc(local(1), 2)), cmd(fibrerig::kEcho, local(2), setvar(local(2), local(0))),
                    inc(global(0), add(cmd(kRead, local(1)), local(2)))))),
       {},
       "",
       3},
      {"commands inside commands",
       do_(for_(local(0), 1, 3, 1,
                do_(setvar(global(2), cmd(fibrerig::kEcho, add(cmd(fibrerig::kEcho, local(0)), cmd(kRead, 2))))))),
       {},
       "",
       6},
      {"a command with more arguments than a command takes",
       do_(for_(local(0), 1, 3, 1, do_(inc(global(0), cmd(kRead, 2)), many))),
       {},
       "More command arguments than supported"},
  };
  for (const Case& c : cases)
    for (const Trace& compiled : compiled_matches_walker(c.what, c.root, c.callees, c.report))
      EXPECT_EQ(compiled.commands_gone_on, c.gone_on) << c.what;
}

// Other bodies installed for readglobal and writeglobal run in both forms.
int32_t other_writes = 0;
void other_readglobal(int32_t) { script_game.script_return_value = script_game.retvals[0] * 2 + 1; }
void other_writeglobal(int32_t) { other_writes += script_game.retvals[1]; }

TEST_F(CompiledScriptTest, OtherReadglobalBodiesRunInTheCompiledForm) {
  INSTALL_SCRIPT_COMMAND(kReadGlobalCommand, nullptr, &other_readglobal);
  INSTALL_SCRIPT_COMMAND(kWriteGlobalCommand, nullptr, &other_writeglobal);
  Script m;
  m.id = kMain;
  m.vars = 8;
  m.root = do_(for_(local(0), 1, 4, 1,
                    do_(inc(global(0), cmd(kReadGlobalCommand, local(0))), cmd(kWriteGlobalCommand, 0, local(0)))));
  fibrerig::add_script(m);
  int32_t writes[2];
  Trace t[2];
  for (int form = 0; form < 2; ++form) {
    other_writes = 0;
    t[form] = run_form(form == 1, 1, 20, false);
    writes[form] = other_writes;
  }
  EXPECT_TRUE(t[1].compiled);
  EXPECT_TRUE(t[0].steps == t[1].steps) << describe_difference(t[0], t[1]);
  EXPECT_EQ(script_play.script_globals[0], 3 + 5 + 7 + 9);
  EXPECT_EQ(writes[0], 10);
  EXPECT_EQ(writes[1], 10);
}

}  // namespace
