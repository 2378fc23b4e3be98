// The 26 math operators of compiled scripts, on script_game.retvals[0] and
// script_game.retvals[1].
// SCRIPTMATH is inline so the interpreter's loop compiles the common
// operators in place; the double-precision ones, the errors and variables
// other than the running script's own locals go out of line.
#pragma once

#include "script/scriptstate.h"

#include <cstdint>

// Math operator ids (value of a math node).
inline constexpr int32_t mathrandom = 0, mathexponent = 1, mathmod = 2, mathdivide = 3,
                         mathmultiply = 4, mathsubtract = 5, mathadd = 6, mathxor = 7, mathor = 8,
                         mathand = 9, mathequal = 10, mathnotequal = 11, mathless = 12,
                         mathgreater = 13, mathlessequal = 14, mathgreaterequal = 15,
                         mathsetvar = 16, mathinc = 17, mathdec = 18, mathnot = 19, mathandand = 20,
                         mathoror = 21, mathxorxor = 22, mathabs = 23, mathsign = 24, mathsqrt = 25;

// Name the debugger shows ("add", "&&", ...); "" outside 0..25.
const char* math_operator_name(int32_t id);

// Whether id names an operator (0..25).
constexpr bool math_id_valid(int32_t id) { return id >= mathrandom && id <= mathsqrt; }

// The operators of one operand (not, abs, sign, sqrt); the others take two.
constexpr bool math_is_unary(int32_t id) {
  return id == mathnot || id == mathabs || id == mathsign || id == mathsqrt;
}
constexpr int32_t math_arity(int32_t id) { return math_is_unary(id) ? 1 : 2; }

// The one-operand operators but sqrt, on a.
[[gnu::always_inline]] constexpr int32_t math_not(int32_t a) { return a == 0; }
[[gnu::always_inline]] constexpr int32_t math_abs(int32_t a) { return a < 0 ? -a : a; }  // -2147483648 stays
[[gnu::always_inline]] constexpr int32_t math_sign(int32_t a) { return (a > 0) - (a < 0); }

// divide and mod by a divisor b other than 0, truncated toward zero. By -1
// the quotient is -a and the remainder 0: -2147483648 / -1 wraps to itself
// where the machine's division would trap.
[[gnu::always_inline]] inline int32_t math_divide(int32_t a, int32_t b) { return b == -1 ? -a : a / b; }
[[gnu::always_inline]] inline int32_t math_mod(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

// The operators that need more than a line, out of line: random, exponent,
// mod and divide (the zero divisor), sqrt, variable updates of anything but
// an own local, and ids outside 0..25 (level 7).
void scriptmath_slow(int32_t id);


namespace scriptmath_detail {
// The heap slot of variable id when it is a local of the frame starting at
// frame0 inside the heap, else -1.
[[gnu::always_inline]] inline int32_t own_local_slot(int32_t id, int32_t frame0) {
  if (id >= 0 || (~id >> 8) != 0) return -1;
  const int32_t slot = frame0 + (~id & 255);
  return slot <= script_heap_last ? slot : -1;
}
}  // namespace scriptmath_detail

// The operators computed in place, on operands a and b of a script whose
// own frame starts at heap slot frame0: the result in r, or false (nothing
// done) for the ones scriptmath_slow computes.
[[gnu::always_inline]] inline bool scriptmath_compute(int32_t id, int32_t a, int32_t b, int32_t frame0, int32_t& r) {
  switch (id) {
    case mathmultiply: r = a * b; return true;  // -fwrapv: wraps at 32 bits
    case mathsubtract: r = a - b; return true;
    case mathadd: r = a + b; return true;
    case mathxor: r = a ^ b; return true;
    case mathor: r = a | b; return true;
    case mathand: r = a & b; return true;
    case mathequal: r = a == b; return true;
    case mathnotequal: r = a != b; return true;
    case mathless: r = a < b; return true;
    case mathgreater: r = a > b; return true;
    case mathlessequal: r = a <= b; return true;
    case mathgreaterequal: r = a >= b; return true;
    case mathsetvar:
    case mathinc:
    case mathdec: {
      const int32_t slot = scriptmath_detail::own_local_slot(a, frame0);
      if (slot < 0) return false;
      r = id == mathsetvar ? b : id == mathinc ? script_play.script_heap[slot] + b : script_play.script_heap[slot] - b;
      script_play.script_heap[slot] = r;
      return true;
    }
    case mathnot: r = math_not(a); return true;
    case mathandand:
    case mathoror: r = b != 0; return true;
    case mathxorxor: r = (a != 0) != (b != 0); return true;
    case mathabs: r = math_abs(a); return true;
    case mathsign: r = math_sign(a); return true;
    default: return false;
  }
}

// scriptmath_compute on script_game.retvals into script_game.script_return_value.
[[gnu::always_inline]] inline bool scriptmath_fast(int32_t id) {
  const int32_t frame0 = script_play.nowscript >= 0 ? script_play.scrat[script_play.nowscript].frames[0] : 0;
  int32_t r;
  if (!scriptmath_compute(id, script_game.retvals[0], script_game.retvals[1], frame0, r)) return false;
  script_game.script_return_value = r;
  return true;
}

// Evaluates operator id on script_game.retvals into
// script_game.script_return_value; the level-5 errors (a zero divisor, ...)
// report and leave script_game.script_return_value as it was.
inline void SCRIPTMATH(int32_t id) {
  if (!scriptmath_fast(id)) scriptmath_slow(id);
}
