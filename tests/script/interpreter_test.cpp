#include "script/interpreter.h"

#include "gfx/backendtable.h"
#include "input/keys.h"
#include "os/folders.h"
#include "script/interptest.h"
#include "script/interrupt.h"
#include "script/scriptdata.h"
#include "support/testutil.h"

#include <cstring>
#include <random>

using namespace scriptasm;
using fibrerig::echoed_values;
using fibrerig::kEcho;
using interptest::InterpTest;
using interptest::Report;
using interptest::reports;

namespace {

Node echo(Node v) { return cmd(kEcho, v); }

using FlowTest = InterpTest;
using InterpreterTest = InterpTest;

struct FlowCase {
  const char* name;
  Node root;
  std::vector<int32_t> echoed;
  int32_t global0;  // script_play.script_globals[0] afterwards (-1 before the run)
};

TEST_F(FlowTest, FlowNodes) {
  const Node l0 = local(0);
  const FlowCase cases[] = {
      {"if false runs else", do_(if_(0, then_(echo(1)), else_(echo(2)))), {2}, -1},
      {"if true skips else", do_(if_(1, then_(echo(1)), else_(echo(2)))), {1}, -1},
      {"if evaluates to 0", do_(setvar(global(0), if_(1, then_(echo(5))))), {5}, 0},
      {"for 1 to 3", do_(for_(l0, 1, 3, 1, do_(echo(l0))), setvar(global(0), l0)), {1, 2, 3}, 4},
      {"for 3 down to 1", do_(for_(l0, 3, 1, -1, do_(echo(l0))), setvar(global(0), l0)), {3, 2, 1}, 0},
      {"for 1 to 0 sets the variable only", do_(for_(l0, 1, 0, 1, do_(echo(l0))), setvar(global(0), l0)), {}, 1},
      {"for body changes its variable", do_(for_(l0, 1, 10, 1, do_(echo(l0), inc(l0, 2)))), {1, 4, 7, 10}, -1},
      {"for over a global", do_(for_(global(0), 2, 3, 1, do_(echo(global(0))))), {2, 3}, 4},
      {"switch default", do_(switch_(3, {1, do_(echo(10)), 2, do_(echo(20)), do_(echo(99))})), {99}, -1},
      {"switch runs the matching block only",
       do_(switch_(2, {1, do_(echo(10)), 2, do_(echo(20)), 3, do_(echo(30)), do_(echo(99))})), {20}, -1},
      {"switch with two case values", do_(switch_(2, {1, 2, do_(echo(12)), do_(echo(99))})), {12}, -1},
      {"switch continue falls through",
       do_(switch_(1, {1, do_(echo(10), continue_()), 2, do_(echo(20)), do_(echo(99))})), {10, 20}, -1},
      {"switch skips later case values",
       do_(switch_(1, {echo(1), do_(echo(10)), echo(2), do_(echo(20)), do_()})), {1, 10}, -1},
      {"break leaves a while",
       do_(setvar(global(0), 5), setvar(global(0), while_(1, do_(inc(l0), if_(equal(l0, 3), then_(break_()))))),
           echo(l0)),
       {3}, 0},
      {"break 2 leaves two do blocks", do_(do_(do_(break_(2), echo(1)), echo(2)), echo(3)), {3}, -1},
      {"break leaves a for", do_(for_(l0, 1, 10, 1, do_(if_(equal(l0, 3), then_(break_())), echo(l0))), echo(l0)),
       {1, 2, 3}, -1},
      {"continue in a while tests again",
       do_(while_(less(l0, 5), do_(inc(l0), if_(equal(mod(l0, 2), 0), then_(continue_())), echo(l0)))),
       {1, 3, 5}, -1},
      {"continue in a for steps", do_(for_(l0, 1, 5, 1, do_(if_(equal(l0, 3), then_(continue_())), echo(l0)))),
       {1, 2, 4, 5}, -1},
      {"continue reruns a plain block", do_(do_(inc(l0), if_(less(l0, 3), then_(continue_()))), echo(l0)), {3},
       -1},
      {"exit ends the script", do_(echo(1), exit_(), echo(2)), {1}, -1},
      {"break past the root ends the script", do_(echo(1), break_(5), echo(2)), {1}, -1},
      {"while 0 never runs its body", do_(setvar(global(0), 7), while_(0, do_(echo(1))), echo(2)), {2}, 7},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    fibrerig::rig.echoes.clear();
    reports.clear();
    script_play.script_globals[0] = -1;
    run(main_script(c.root));
    EXPECT_EQ(echoed_values(), c.echoed);
    EXPECT_EQ(script_play.script_globals[0], c.global0);
    EXPECT_EQ(reports, std::vector<Report>{});
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(script_stack_depth(), 0);
  }
}

TEST_F(FlowTest, ContinueOutsideADoEndsTheScript) {
  run(main_script(do_(echo(1), continue_(2), echo(2))));
  EXPECT_EQ(echoed_values(), std::vector<int32_t>{1});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "continue used outside of a do(), script will be exited"}}));
}

// More arguments than if, while and for take: reported once, then the script
// ends (its caller goes on with the call's value 0... here the caller's echo).
TEST_F(FlowTest, MalformedLoopsEndTheirScript) {
  struct Case {
    Node node;
    const char* message;
  };
  const Case cases[] = {
      {flow(flowIf, {0, do_(), do_(), do_()}), "if statement overstepped bounds"},
      {flow(flowWhile, {1, do_(echo(1)), do_()}), "while statement has jumped the curb"},
      {flow(flowFor, {var_id(local(0)), 1, 5, 1, do_(echo(1)), do_()}), "for statement is being difficult"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    reports.clear();
    fibrerig::rig.echoes.clear();
    fibrerig::add_script(interptest::script(2, do_(c.node, echo(2)), 2));
    run(main_script(do_(call(2), echo(3))));
    EXPECT_EQ(reports, (std::vector<Report>{{8, c.message}}));
    std::vector<int32_t> echoed = echoed_values();
    EXPECT_EQ(echoed.back(), 3);
    EXPECT_LE(echoed.size(), 2u);
  }
}

TEST_F(InterpreterTest, CallsPassArgumentsAndReturnValues) {
  // 2: returns local 0 + local 1 and copies local 2 (an argument not passed) to global 1.
  fibrerig::add_script(interptest::script(2, do_(setvar(global(1), local(2)), return_(add(local(0), local(1)))), 3, 3));
  // 3: factorial, recursive.
  fibrerig::add_script(
      interptest::script(3,
                         do_(if_(less_equal(local(0), 1), then_(return_(1)),
                                 else_(return_(multiply(local(0), call(3, subtract(local(0), 1))))))),
                         1, 1));
  // 4: exitreturn's value reaches the caller; nothing after it runs.
  fibrerig::add_script(interptest::script(4, do_(exitreturn(9), echo(4))));
  // 5: nested in 1, writes and reads its variables.
  fibrerig::add_script(interptest::script(
      5, do_(setvar(nonlocal(1, 1), add(nonlocal(1, 0), 1)), return_(nonlocal(1, 1))), 1, 0, 1, 1));
  // 6: an empty root finishes at once with 0.
  fibrerig::add_script(interptest::script(6, do_()));
  script_play.script_globals[1] = 99;
  run(main_script(do_(setvar(global(0), call(2, 3, 4)), setvar(global(2), call(3, 5)), setvar(global(3), call(4)),
                      setvar(local(0), 41), setvar(global(4), call(5)), setvar(global(5), local(1)),
                      setvar(global(6), call(6)), setvar(global(7), call(2, 1, 2, 3, 4, 5)))));
  EXPECT_EQ(script_play.script_globals[0], 7);
  EXPECT_EQ(script_play.script_globals[1], 3);  // the last call passed 3 as its third argument
  EXPECT_EQ(script_play.script_globals[2], 120);
  EXPECT_EQ(script_play.script_globals[3], 9);
  EXPECT_EQ(script_play.script_globals[4], 42);
  EXPECT_EQ(script_play.script_globals[5], 42);
  EXPECT_EQ(script_play.script_globals[6], 0);
  EXPECT_EQ(script_play.script_globals[7], 3);
  EXPECT_EQ(echoed_values(), std::vector<int32_t>{});
  EXPECT_EQ(reports, std::vector<Report>{});
  EXPECT_EQ(script_stack_depth(), 0);
}

TEST_F(InterpreterTest, MissingArgumentsAreZero) {
  fibrerig::add_script(interptest::script(2, do_(setvar(global(1), local(2))), 3, 3));
  script_play.script_globals[1] = 99;
  run(main_script(do_(call(2, 5))));
  EXPECT_EQ(script_play.script_globals[1], 0);
}

// A call of a script that can't be loaded evaluates to the script return
// value as it stands (here the value of its argument) and the caller goes on.
TEST_F(InterpreterTest, CallOfAMissingScript) {
  run(main_script(do_(setvar(global(0), call(99, add(2, 3))), echo(1))));
  EXPECT_EQ(script_play.script_globals[0], 5);
  EXPECT_EQ(echoed_values(), std::vector<int32_t>{1});
  ASSERT_FALSE(reports.empty());  // the loader's and RUNSCRIPT's
  EXPECT_EQ(reports.back().level, 7);
}

TEST_F(InterpreterTest, CommandArgumentLimit) {
  std::vector<Node> args32(32, num(7)), args33(33, num(7));
  run(main_script(do_(Node(kCommand, kEcho, args32), echo(1))));
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{7, 1}));
  EXPECT_TRUE(reports.empty());
  fibrerig::rig.echoes.clear();
  run(main_script(do_(Node(kCommand, kEcho, args33), echo(1))));
  EXPECT_EQ(echoed_values(), std::vector<int32_t>{});
  EXPECT_EQ(reports, (std::vector<Report>{{7, "More command arguments than supported"}}));
  EXPECT_EQ(script_play.nowscript, -1);
}

TEST_F(InterpreterTest, GlobalIdsOutOfRange) {
  // A global node past 50000 ends all scripts; a variable id past it reports and goes on.
  run(main_script(do_(setvar(50001, 3), echo(local(0)), echo(global(50001)), echo(2))));
  EXPECT_EQ(echoed_values(), std::vector<int32_t>{0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "Cannot write global 50001. Out of range"},
                                          {5, "Illegal global variable id 50001"}}));
  EXPECT_EQ(script_play.nowscript, -1);
}

// The interpreter doesn't trust compiled code: each fault reports at level 7
// and ends all scripts, the caller included.
TEST_F(InterpreterTest, CorruptCodeEndsAllScripts) {
  struct Case {
    const char* name;
    Node root;
    int32_t nestdepth;
  };
  const Case cases[] = {
      {"non-local beyond nestdepth", do_(echo(nonlocal(2, 0))), 1},
      {"local outside the heap", do_(echo(Node(kLocal, 9000))), 0},
      {"variable id beyond nestdepth", do_(setvar(nonlocal_id(3, 0), 1)), 1},
      {"return without a value", do_(flow(flowReturn, {})), 0},
      {"break without a count", do_(flow(flowBreak, {})), 0},
      // Flows that pop one word, given more: the words left over would be
      // taken for the saved (ptr, curargn) of the enclosing nodes.
      {"break with extra arguments", do_(while_(1, do_(flow(flowBreak, {1, 2, 3, 4, 5})))), 0},
      {"continue with extra arguments", do_(while_(1, do_(flow(flowContinue, {1, 2, 3, 4, 5})))), 0},
      {"return with two values", do_(flow(flowReturn, {1, 2}), echo(4)), 0},
      {"exitreturn with two values", do_(flow(flowExitReturn, {1, 2})), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports.clear();
    fibrerig::rig.echoes.clear();
    fibrerig::add_script(interptest::script(2, c.root, 1, 0, 1, c.nestdepth));
    run(main_script(do_(call(2), echo(3))));
    EXPECT_EQ(reports.size(), 1u);
    if (!reports.empty()) {
      EXPECT_EQ(reports[0].level, 7);
    }
    EXPECT_EQ(echoed_values(), std::vector<int32_t>{});
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(script_stack_depth(), 0);
  }
}

// Raw code words: a cycle (a node that is its own argument) and an argument
// index past the code, past whatever the loader checks.
TEST_F(InterpreterTest, CorruptTreesAreCaught) {
  const std::vector<std::vector<int32_t>> codes = {
      {2, 0, 1, 0},                          // a root whose argument is itself
      {2, 0, 2, 5, 8, 1, 7, 0, 2, 0, 1, 0},  // a block pointing back at its parent
      {2, 0, 1, 4, 6, kEcho, 1, 500},    // a command's argument past the code
      {2, 0, 1, 4, 6, kEcho, -2},        // a negative argument count
      // An if without its else block, false: the word after its arguments
      // (9) would be taken for the else block, here an echo.
      {2, 0, 1, 4, 2, 4, 2, 10, 13, 16, 1, 0, 0, 2, 5, 0, 6, kEcho, 1, 20, 1, 7, 0},
  };
  for (size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(i);
    reports.clear();
    fibrerig::rig.echoes.clear();
    std::string lump = assemble(interptest::script(1, do_(), 1));
    lump.resize(18);
    for (int32_t w : codes[i]) {
      for (int b = 0; b < 4; ++b) lump.push_back(static_cast<char>((static_cast<uint32_t>(w) >> (8 * b)) & 255));
    }
    write_file_bytes(tmpdir + "1.wrz", lump);
    FREESCRIPTS(0);
    if (RUNSCRIPT(1, true, false, "test") != 1) {
      ADD_FAILURE() << "the loader refused it";
      continue;
    }
    fibrerig::run_until_idle(5);
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(echoed_values(), std::vector<int32_t>{});
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().level, 7);
  }
}

// Node kinds the loop cannot run, and the states its entry refuses.
TEST_F(InterpreterTest, IllegalKindsAndEntryStatesAreReported) {
  const struct {
    std::vector<int32_t> code;
    Report want;
  } cases[] = {
      {{2, 0, 1, 4, 0, 7, 0}, {7, "Illegal statement type 0"}},
      {{2, 0, 1, 4, -3, 7, 0}, {7, "Illegal statement type -3"}},
      {{2, 0, 1, 4, 9, 5, 0}, {7, "illegal kind 9 5 in stnext"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want.message);
    reports.clear();
    std::string lump = assemble(interptest::script(1, do_(), 1));
    lump.resize(18);
    for (int32_t w : c.code) {
      for (int b = 0; b < 4; ++b) lump.push_back(static_cast<char>((static_cast<uint32_t>(w) >> (8 * b)) & 255));
    }
    write_file_bytes(tmpdir + "1.wrz", lump);
    FREESCRIPTS(0);
    ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
    fibrerig::run_until_idle(5);
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(reports, std::vector<Report>{c.want});
  }

  fibrerig::add_script(interptest::script(2, do_(echo(1))));
  FREESCRIPTS(0);
  ASSERT_EQ(RUNSCRIPT(2, true, false, "test"), 1);
  reports.clear();
  script_play.scrat[0].state = -ststart;
  SCRIPTINTERPRETER();
  EXPECT_EQ(script_play.scrat[0].state, ststart);  // made positive, nothing run
  script_play.scrat[0].state = stnone;
  SCRIPTINTERPRETER();
  EXPECT_EQ(reports, (std::vector<Report>{{8, "illegally suspended script"}, {8, "script 0 became stateless"}}));
  EXPECT_EQ(echoed_values(), std::vector<int32_t>{});
  KILLALLSCRIPTS();
}

// The stack layout the state display reads: for each node on the path from
// the root, its evaluated argument values, then the saved (ptr, curargn).
TEST_F(InterpreterTest, StackLayoutInsideACommand) {
  static std::vector<int32_t> seen;
  static int32_t seen_base = 0;
  seen.clear();
  INSTALL_SCRIPT_COMMAND(kEcho, "echo", [](int32_t) {
    seen.assign(script_game.script_stack.bottom, script_game.script_stack.position);
    seen_base = script_play.scrat[script_play.nowscript].stackbase;
  });
  Script s = main_script(do_(echo(0), add(1, echo(5))));
  // Words: root do at 0 [2,0,2,a,b]; echo(0) at 5; add at 9 [5,6,2,13,...].
  run(s);
  std::vector<int32_t> code = code_words(s);
  ASSERT_EQ(seen_base, 0);
  // Root do: 1 value (echo(0)'s result), then the pair (ptr 0, curargn 1)
  // saved when it entered add; add: 1 value (1), then (add's ptr, 1).
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1], 0);
  EXPECT_EQ(seen[2], 1);
  const int32_t add_ptr = seen[4];
  EXPECT_EQ(code[add_ptr], kMath);
  EXPECT_EQ(seen[3], 1);
  EXPECT_EQ(seen[5], 1);

  int32_t node[4];
  OldScriptState copy;
  copy.code = code.data();
  copy.codesize = static_cast<int32_t>(code.size());
  int32_t index = static_cast<int32_t>(seen.size());
  READSTACKCOMMAND(node, copy, seen.data(), index);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(copy.ptr, add_ptr);
  EXPECT_EQ(node[0], kMath);
  EXPECT_EQ(node[1], mathAdd);
}

// A loop that never waits, with a key held all the time: the first time check
// (1.1 s after the loop began) ignores the key, the next one (0.1 s later)
// opens the interrupt dialog, which here ends all scripts.
TEST_F(InterpreterTest, OccasionalCheckInterruptsALoop) {
  static double now = 100.0;
  static double interrupted_at = 0;
  now = 100.0;
  interrupted_at = 0;
  clock_source.monotonic = [] { return now += 0.001; };
  auto* saved_keybits = io_keybits;
  io_keybits = [](int32_t* keys) { keys[SC_SPACE] = KEYBIT_PRESSED; };
  script_interrupt_seam = [] {
    interrupted_at = now;
    KILLALLSCRIPTS();
    return -1;
  };
  // for with step 0 never ends by itself.
  fibrerig::add_script(interptest::script(1, do_(for_(local(0), 1, 1, 0, do_(inc(local(1))))), 2));
  FREESCRIPTS(0);
  ASSERT_EQ(RUNSCRIPT(1, true, false, "test"), 1);
  EXECUTE_SCRIPT_FIBRES();
  io_keybits = saved_keybits;
  EXPECT_EQ(script_play.nowscript, -1);
  EXPECT_GE(interrupted_at, 100.0 + 1.2);
  EXPECT_LT(interrupted_at, 100.0 + 1.3);
  EXPECT_EQ(log_count("Script interpreter: ignoring interruption"), 1);
  EXPECT_EQ(log_count("Script interpreter: received interruption"), 1);
}

// Well-formed random trees: math over leaves and locals, blocks, ifs,
// bounded fors, switches, breaks and continues inside loops, echo commands
// and calls. A recursive evaluator gives the expected echoes.
class RandomTree {
 public:
  explicit RandomTree(uint32_t seed) : rng_(seed) {}

  Node statement(int depth, bool in_loop) {
    switch (pick(depth > 3 ? 3 : 8)) {
      case 0: return setvar(local(pick(3)), expr(depth + 1));
      case 1: return echo(expr(depth + 1));
      case 2: return inc(local(pick(3)), expr(depth + 1));
      case 3: return in_loop && pick(4) == 0 ? (pick(2) ? break_() : continue_()) : echo(expr(depth + 1));
      // break and continue only stand directly in a loop's body block.
      case 4: return if_(expr(depth + 1), then_(block(depth + 1, false)), else_(block(depth + 1, false)));
      case 5: {
        // Loop variables 3..6, one per depth, are never written by a body.
        return for_(local(3 + depth), pick(3), pick(5), pick(2) ? 1 : 2, block(depth + 1, true));
      }
      case 6: {
        std::vector<Node> cases;
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
          cases.push_back(num(pick(4)));
          cases.push_back(block(depth + 1, false));
        }
        cases.push_back(block(depth + 1, false));
        return switch_(expr(depth + 1), cases);
      }
      default: return echo(call(2, expr(depth + 1), expr(depth + 1)));
    }
  }
  Node block(int depth, bool in_loop) {
    std::vector<Node> s;
    const int n = pick(4);
    for (int i = 0; i < n; ++i) s.push_back(statement(depth, in_loop));
    return flow(flowDo, s);
  }
  Node expr(int depth) {
    switch (pick(depth > 4 ? 2 : 9)) {
      case 0: return num(static_cast<int32_t>(rng_() % 21) - 10);
      case 1: return local(pick(7));
      case 2: return add(expr(depth + 1), expr(depth + 1));
      case 3: return subtract(expr(depth + 1), expr(depth + 1));
      case 4: return multiply(expr(depth + 1), expr(depth + 1));
      case 5: return less(expr(depth + 1), expr(depth + 1));
      case 6: return andand(expr(depth + 1), expr(depth + 1));
      case 7: return oror(expr(depth + 1), expr(depth + 1));
      default: return equal(expr(depth + 1), expr(depth + 1));
    }
  }

 private:
  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  std::mt19937 rng_;
};

// The reference: a direct recursive walk of the same tree.
struct Reference {
  std::vector<int32_t> echoes;
  int32_t locals[8] = {};
  enum class Jump { none, brk, cont, ret };
  Jump jump = Jump::none;

  int32_t& var(const Node& id_node) { return locals[~id_node.value]; }
  int32_t eval(const Node& n) {
    switch (n.kind) {
      case kNumber: return n.value;
      case kLocal: return locals[n.value];
      case kCommand: {
        int32_t v = eval(n.args[0]);
        echoes.push_back(v);
        return v;
      }
      case kCall: {
        int32_t a = eval(n.args[0]);
        int32_t b = eval(n.args[1]);
        return a * 2 + b;  // script 2
      }
      case kMath: {
        const int32_t a = eval(n.args[0]);
        if (n.value == mathAndAnd && a == 0) return 0;
        if (n.value == mathOrOr && a != 0) return 1;
        if (n.value == mathSetvar) return var(n.args[0]) = eval(n.args[1]);
        if (n.value == mathInc) {
          const int32_t b = eval(n.args[1]);
          return var(n.args[0]) += b;
        }
        const int32_t b = eval(n.args[1]);
        switch (n.value) {
          case mathAdd: return a + b;
          case mathSubtract: return a - b;
          case mathMultiply: return a * b;
          case mathLess: return a < b;
          case mathEqual: return a == b;
          default: return b != 0;  // && and || with the first operand passed
        }
      }
      default: break;
    }
    // Flow.
    switch (n.value) {
      case flowDo:
      case flowThen:
      case flowElse:
        for (size_t i = 0; i < n.args.size(); ++i) {
          eval(n.args[i]);
          if (jump != Jump::none) return 0;
        }
        return 0;
      case flowIf:
        if (eval(n.args[0]) != 0) eval(n.args[1]);
        else eval(n.args[2]);
        return 0;
      case flowFor: {
        int32_t& v = var(n.args[0]);
        v = eval(n.args[1]);
        const int32_t end = eval(n.args[2]), step = eval(n.args[3]);
        for (;;) {
          if ((end < v && step >= 1) || (v < end && step < 0)) break;
          eval(n.args[4]);
          if (jump == Jump::brk) {
            jump = Jump::none;
            break;
          }
          jump = Jump::none;
          v += step;
        }
        return 0;
      }
      case flowBreak:
        jump = Jump::brk;
        return 0;
      case flowContinue:
        jump = Jump::cont;
        return 0;
      case flowSwitch: {
        const int32_t value = eval(n.args[0]);
        const size_t last = n.args.size() - 1;
        bool matched = false;
        for (size_t i = 1; i < last; i += 2) {
          if (eval(n.args[i]) == value) {
            eval(n.args[i + 1]);
            matched = true;
            break;
          }
        }
        if (!matched) eval(n.args[last]);
        return 0;
      }
    }
    return 0;
  }
};

TEST_F(InterpreterTest, RandomTreesMatchADirectWalk) {
  fibrerig::add_script(interptest::script(2, do_(return_(add(multiply(local(0), 2), local(1)))), 2, 2));
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    RandomTree gen_tree(seed);
    Node root = gen_tree.block(0, false);
    Reference ref;
    ref.eval(root);
    fibrerig::rig.echoes.clear();
    reports.clear();
    run(interptest::script(1, root, 7), 5);
    EXPECT_EQ(echoed_values(), ref.echoes);
    EXPECT_EQ(reports, std::vector<Report>{});
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(script_stack_depth(), 0);
    FREESCRIPTS(0);
  }
}

// Random trees with words overwritten by small numbers: whatever the code
// says, the interpreter stays inside its arrays (the sanitizer build checks)
// and every script ends. A watchdog stops loops that never end: the clock
// jumps a second per look and a key is held, so the second look interrupts.
TEST_F(InterpreterTest, DamagedTreesStayInBounds) {
  static double now = 0;
  clock_source.monotonic = [] { return now += 1.0; };
  auto* saved_keybits = io_keybits;
  io_keybits = [](int32_t* keys) { keys[SC_SPACE] = KEYBIT_PRESSED; };
  script_interrupt_seam = [] {
    KILLALLSCRIPTS();
    return -1;
  };
  fibrerig::add_script(interptest::script(2, do_(return_(add(local(0), local(1)))), 2, 2));
  std::mt19937 rng(7);
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    RandomTree gen_tree(seed);
    scriptasm::Script s = interptest::script(1, gen_tree.block(0, false), 7);
    std::vector<int32_t> words = code_words(s);
    const int flips = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < flips && words.size() > 3; ++i) {
      // Keep the root a do block so the loader takes it.
      words[3 + rng() % (words.size() - 3)] = static_cast<int32_t>(rng() % 40) - 3;
    }
    std::string lump = assemble(interptest::script(1, do_(), 7));
    lump.resize(18);
    for (int32_t w : words) {
      for (int b = 0; b < 4; ++b) lump.push_back(static_cast<char>((static_cast<uint32_t>(w) >> (8 * b)) & 255));
    }
    write_file_bytes(tmpdir + "1.wrz", lump);
    FREESCRIPTS(0);
    if (RUNSCRIPT(1, true, false, "test") != 1) continue;
    fibrerig::run_until_idle(3);
    KILLALLSCRIPTS();  // a script left waiting in a command
    EXPECT_EQ(script_play.nowscript, -1);
    EXPECT_EQ(script_stack_depth(), 0);
  }
  io_keybits = saved_keybits;
}

}  // namespace
