/*
 * Checks the script operators by their results and by the reports they raise. Most tests build a
 * small main script, run it in the interpreter and read the outcome back from the script globals;
 * the random test instead puts the operands in retvals and calls SCRIPTMATH itself. Reports and
 * echoes outlast a single run, so the loops clear what they compare between cases.
 */
#include "script/scriptmath.h"

#include "script/interptest.h"
#include "util/util.h"

#include <climits>
#include <set>

using namespace scriptasm;
using interptest::InterpTest;
using interptest::Report;
using interptest::reports;

namespace {

using ScriptMathTest = InterpTest;

struct MathCase {
  const char* name;
  int32_t op;
  int32_t a, b;
  int32_t expected;
};

// Global 0 := the operator on two number leaves.
TEST_F(ScriptMathTest, OperatorsOnLeaves) {
  // The results are 32-bit. -7 / 2 is -3.5, cut to -3, and the remainder -1 makes up -3 * 2 - 1 =
  // -7. 2^-1 is 0.5, which goes to the even 0, and sqrt 3 is 1.73, which goes to 2. INT_MIN / -1
  // has no int32_t result and would be undefined as a plain C++ division, so the operator has to
  // treat it apart.
  const MathCase cases[] = {
      {"divide truncates", mathdivide, -7, 2, -3},
      {"mod takes a's sign", mathmod, -7, 2, -1},
      {"mod by a negative", mathmod, 7, -2, 1},
      {"min / -1 wraps", mathdivide, INT_MIN, -1, INT_MIN},
      {"min mod -1", mathmod, INT_MIN, -1, 0},
      {"2^-1 rounds half to even", mathexponent, 2, -1, 0},
      {"3^2", mathexponent, 3, 2, 9},
      {"0^0", mathexponent, 0, 0, 1},
      {"2^31 does not fit", mathexponent, 2, 31, INT_MIN},
      {"(-2)^3", mathexponent, -2, 3, -8},
      {"sqrt 2", mathsqrt, 2, 0, 1},
      {"sqrt 3 rounds up", mathsqrt, 3, 0, 2},
      {"sqrt 0", mathsqrt, 0, 0, 0},
      {"add wraps", mathadd, INT_MAX, 1, INT_MIN},
      {"subtract wraps", mathsubtract, INT_MIN, 1, INT_MAX},
      {"multiply wraps", mathmultiply, 65536, 65536, 0},
      {"xor", mathxor, 12, 10, 6},
      {"or", mathor, 12, 10, 14},
      {"and", mathand, 12, 10, 8},
      {"equal", mathequal, 5, 5, 1},
      {"!equal", mathnotequal, 5, 5, 0},
      {"<< compares", mathless, 1, 2, 1},
      {">> compares", mathgreater, 8, 1, 1},
      {"<= equal", mathlessequal, 3, 3, 1},
      {">= less", mathgreaterequal, 2, 3, 0},
      {"not 0", mathnot, 0, 0, 1},
      {"not 7", mathnot, 7, 0, 0},
      {"^^ one set", mathxorxor, 0, 9, 1},
      {"^^ both set", mathxorxor, 3, 9, 0},
      {"abs", mathabs, -5, 0, 5},
      {"abs of min", mathabs, INT_MIN, 0, INT_MIN},
      {"sign negative", mathsign, -9, 0, -1},
      {"sign zero", mathsign, 0, 0, 0},
      {"random of one value", mathrandom, 5, 5, 5},
  };
  for (const MathCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLEAR_SCRIPT_GLOBALS();
    // No case expects 12345, so an operator that stores nothing cannot pass.
    script_play.script_globals[0] = 12345;
    // These four take one child node; their b in the table goes unused.
    const bool unary = c.op == mathnot || c.op == mathabs || c.op == mathsign || c.op == mathsqrt;
    Node expr = unary ? math(c.op, {num(c.a)}) : math(c.op, {num(c.a), num(c.b)});
    run(main_script(do_(setvar(global(0), expr))));
    EXPECT_EQ(script_play.script_globals[0], c.expected);
    EXPECT_EQ(reports, std::vector<Report>{});
    reports.clear();
  }
}

// The level-5 errors leave the script return value as it was: the value of
// the inner add, which finished last before the operator ran.
TEST_F(ScriptMathTest, ErrorsReportAndLeaveTheResultAlone) {
  struct ErrorCase {
    Node expr;
    Report report;
  };
  const ErrorCase cases[] = {
      {exponent(add(0, 0), -2), {5, "Tried to take negative power of zero, 0^-2"}},
      {mod(add(4, 5), 0), {5, "division by zero: 9,mod,0"}},
      {divide(add(3, 4), 0), {5, "division by zero: 7/0"}},
      {sqrt_(subtract(0, 4)), {5, "Tried to take squareroot of -4"}},
      {math(26, {add(1, 2), 1}), {7, "unsupported math function id 26"}},
  };
  // The inner results in case order: 0 + 0, 4 + 5, 3 + 4, 0 - 4 and 1 + 2.
  const int32_t before[] = {0, 9, 7, -4, 3};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].report.message);
    reports.clear();
    script_play.script_globals[0] = 12345;
    run(main_script(do_(setvar(global(0), cases[i].expr), setvar(global(1), 77))));
    EXPECT_EQ(script_play.script_globals[0], before[i]);
    EXPECT_EQ(script_play.script_globals[1], 77);  // the script went on
    EXPECT_EQ(reports, std::vector<Report>{cases[i].report});
  }
}

TEST_F(ScriptMathTest, RandomStaysInItsRange) {
  std::set<int32_t> dice, reversed;
  // With 600 rolls the chance of missing a face is negligible, so the exact set can be asserted.
  // For the reversed range 5 to 1 the result 1 must not turn up: the bounds checked below are 2
  // and 5.
  for (int i = 0; i < 600; ++i) {
    script_game.retvals[0] = 1;
    script_game.retvals[1] = 6;
    SCRIPTMATH(mathrandom);
    dice.insert(script_game.script_return_value);
    script_game.retvals[0] = 5;
    script_game.retvals[1] = 1;
    SCRIPTMATH(mathrandom);
    reversed.insert(script_game.script_return_value);
  }
  EXPECT_EQ(dice, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_GE(*reversed.begin(), 2);
  EXPECT_LE(*reversed.rbegin(), 5);
}

TEST_F(ScriptMathTest, VariableUpdates) {
  // inc on local 0 (id -1) holding 4 by 3 writes and returns 7; dec and
  // setvar on a global and a local.
  run(main_script(do_(setvar(local(0), 4), setvar(global(0), inc(local(0), 3)),
                      setvar(global(1), local(0)), setvar(global(2), 10),
                      setvar(global(3), dec(global(2), 4)), setvar(global(4), setvar(local(1), 6)))));
  EXPECT_EQ(script_play.script_globals[0], 7);
  EXPECT_EQ(script_play.script_globals[1], 7);
  // Set to 10, then 10 - 4 = 6; dec hands the same 6 on to global 3.
  EXPECT_EQ(script_play.script_globals[2], 6);
  EXPECT_EQ(script_play.script_globals[3], 6);
  EXPECT_EQ(script_play.script_globals[4], 6);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScriptMathTest, ShortCircuitSkipsTheSecondOperand) {
  using fibrerig::kEcho;
  // echoed lists the operands that ran, in order, so a skipped one shows as missing.
  struct Case {
    Node expr;
    int32_t expected;
    std::vector<int32_t> echoed;
  };
  // The result is 0 or 1, not an operand: 3 and 5 give 1. ^^ needs both sides, so its echo runs
  // even after a 1.
  const Case cases[] = {
      {andand(0, cmd(kEcho, 5)), 0, {}},
      {oror(1, cmd(kEcho, 5)), 1, {}},
      {andand(local(0), cmd(kEcho, 5)), 1, {5}},
      {oror(0, cmd(kEcho, 0)), 0, {0}},
      {xorxor(1, cmd(kEcho, 0)), 1, {0}},
      {andand(cmd(kEcho, 2), cmd(kEcho, 0)), 0, {2, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // Echoes gather across runs and would be counted against the next case.
    fibrerig::rig.echoes.clear();
    run(main_script(do_(setvar(local(0), 3), setvar(global(0), cases[i].expr))));
    EXPECT_EQ(script_play.script_globals[0], cases[i].expected);
    EXPECT_EQ(fibrerig::echoed_values(), cases[i].echoed);
  }
}

}  // namespace
