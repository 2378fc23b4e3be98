// The rules of the flow nodes, one place each: the tree walker
// (interpreter.cpp) steps by them and the translator (translator.cpp)
// compiles by them, so the two forms agree.
#pragma once

#include "script/compiledscript.h"
#include "script/scriptmath.h"
#include "script/scriptstate.h"

#include <cstdint>

// What ends a block: do, then, else and the unnamed flows 1, 2, 8 and 9 run
// their statements in order and end with the value 0 once the last has run.
inline constexpr int32_t unnamed_block_flows[] = {1, 2, 8, 9};
inline constexpr uint32_t block_flow_bits = [] {
  uint32_t bits = 1u << flowdo | 1u << flowthen | 1u << flowelse;
  for (int32_t value : unnamed_block_flows) bits |= 1u << value;
  return bits;
}();
constexpr bool is_block_flow(int32_t value) {
  return static_cast<uint32_t>(value) < 32 && ((block_flow_bits >> value) & 1);
}
constexpr bool is_block_node(int32_t kind, int32_t value) { return kind == tyflow && is_block_flow(value); }

// The loops: while and for, whose back edges count toward the occasional check.
constexpr bool is_loop_node(int32_t kind, int32_t value) {
  return kind == tyflow && (value == flowfor || value == flowwhile);
}

// A for loop is done when its variable has passed the end in the step's
// direction (a step of 0 counts as upward).
constexpr bool for_done(int32_t v, int32_t end, int32_t step) {
  return (end < v && step >= 1) || (v < end && step < 0);
}

// A loop's back edge: the occasional check's count goes up; true (the count
// back to 0) when the check is called on this edge.
inline bool back_edge_checks(int32_t& counter) {
  if (++counter < interpreter_check_every) return false;
  counter = 0;
  return true;
}

// What a flow pops: the flows whose completion pops a fixed count take
// exactly that many arguments (break, continue, return and exitreturn pop
// one), and if needs the else block its false branch evaluates.
constexpr bool flow_shape_ok(int32_t value, int32_t argc) {
  switch (value) {
    case flowreturn:
    case flowexitreturn:
    case flowbreak:
    case flowcontinue: return argc == 1;
    case flowif: return argc >= 3;
    default: return true;
  }
}

// The words a node holds above its (ptr, curargn) pair while its argument
// curargn is evaluated: a switch its value and its state word once it has
// its value, any other node its evaluated arguments.
constexpr int32_t words_held(int32_t kind, int32_t value, int32_t curargn) {
  if (kind == tyflow && value == flowswitch) return curargn > 0 ? 2 : 0;
  return curargn;
}

// What a completed flow pops: a switch its value, state word and last case
// value (fewer before it has them), any other flow its arguments.
constexpr int32_t completion_pops(int32_t value, int32_t curargn) {
  return value == flowswitch && curargn >= 2 ? 3 : curargn;
}

// Where an argument's evaluation stops: after an argument of the node was
// pushed, the state-4 step decides what comes next for an if, the flows past
// else and the short-circuit and logical operators.
constexpr bool stops_after_argument(int32_t kind, int32_t value) {
  return (kind == tyflow && (value == flowif || value > flowelse)) ||
         (kind == tymath && value >= mathandand && value <= mathxorxor);
}
// The same after a child node returned (math from and-and on).
constexpr bool stops_after_child(int32_t kind, int32_t value) {
  return (kind == tyflow && (value == flowif || value > flowelse)) || (kind == tymath && value >= mathandand);
}

// UNWINDTODO: break and continue with count n, from the node at depth: they
// leave n enclosing do blocks, then the last block left finishes into its
// parent. leave(d) is called for each level left (d the level whose node
// becomes current) and says whether its node is a do block. The depth landed
// at; below 0 past the root.
template <class Leave>
[[gnu::always_inline]] inline int32_t UNWINDTODO(int32_t n, int32_t depth, Leave leave) {
  while (n >= 1) {
    if (--depth < 0) break;
    if (leave(depth)) --n;
  }
  if (depth >= 0) --depth;
  return depth;
}
// The block that break and continue count.
constexpr bool counts_for_unwind(int32_t kind, int32_t value) { return kind == tyflow && value == flowdo; }

// What break or continue does where it lands, the node landed on having just
// taken the left block's value as its argument: a break ends a loop; a
// continue falls through a switch into its next block, goes on with a loop
// (its back edge) and runs the left block of anything else again; a break
// elsewhere goes on after the left block.
enum class Landing { end_loop, fall_through, run_again, go_on };
constexpr Landing landing(bool is_break, int32_t kind, int32_t value) {
  if (is_break) return is_loop_node(kind, value) ? Landing::end_loop : Landing::go_on;
  if (kind == tyflow && value == flowswitch) return Landing::fall_through;
  return is_loop_node(kind, value) ? Landing::go_on : Landing::run_again;
}
