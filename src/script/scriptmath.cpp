/*
 * Computes the math operators that the inline path declines, taking operands from
 * script_game.retvals and leaving the result in script_game.script_return_value. The error cases
 * report through SCRIPTERR and return before that store, so the earlier value stays. Results
 * worked out in double pass one range check before they become int32.
 */
#include "script/scriptmath.h"

#include "script/scripterr.h"
#include "util/util.h"

#include <cmath>
#include <string>

namespace {

// Indexed by operator id, so the order must match the constants in the header: 12 (mathless) is
// "<<" and 13 (mathgreater) is ">>".
constexpr const char* kNames[] = {
    "random", "exponent", "mod",  "divide", "multiply", "subtract", "add", "xor", "or",
    "and",    "equal",    "!equal", "<<",   ">>",       "<=",       ">=",  "setvar", "inc",
    "dec",    "not",      "&&",   "||",     "^^",       "abs",      "sign", "sqrt",
};

// A double result as int32: rounded halves to even by the caller's choice of
// function; anything outside the 32-bit range (and NaN) is -2147483648.
int32_t fit_int32(double v) {
  // The test is negated so that NaN, which fails both comparisons, also lands here; casting such
  // values to int32 would be undefined.
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

const char* math_operator_name(int32_t id) {
  return id >= 0 && id < static_cast<int32_t>(std::size(kNames)) ? kNames[id] : "";
}

void scriptmath_slow(int32_t id) {
  const int32_t a = script_game.retvals[0], b = script_game.retvals[1];
  switch (id) {
    case mathrandom:
      script_game.script_return_value = fit_int32(
          std::floor(static_cast<double>(a) + RANDO() * (static_cast<double>(b) + 1 - a)));
      return;
    case mathexponent:
      if (a == 0 && b < 0) {
        SCRIPTERR("Tried to take negative power of zero, 0^" + std::to_string(b), 5);
        return;
      }
      // 2^-1 gives 0.5, which rounds to the even 0 in the default rounding mode; 2^31 is out of
      // range and gives -2147483648.
      script_game.script_return_value = fit_int32(std::nearbyint(std::pow(static_cast<double>(a), b)));
      return;
    case mathmod:
      if (b == 0) {
        SCRIPTERR("division by zero: " + std::to_string(a) + ",mod,0", 5);
        return;
      }
      script_game.script_return_value = math_mod(a, b);
      return;
    case mathdivide:
      if (b == 0) {
        SCRIPTERR("division by zero: " + std::to_string(a) + "/0", 5);
        return;
      }
      script_game.script_return_value = math_divide(a, b);
      return;
    case mathsetvar:
      WRITESCRIPTVAR(a, b);
      script_game.script_return_value = b;
      return;
    case mathinc:
    case mathdec: {
      int32_t v = READSCRIPTVAR(a);
      v = id == mathinc ? v + b : v - b;
      WRITESCRIPTVAR(a, v);
      script_game.script_return_value = v;
      return;
    }
    case mathsqrt:
      if (a < 0) {
        SCRIPTERR("Tried to take squareroot of " + std::to_string(a), 5);
        return;
      }
      script_game.script_return_value = fit_int32(std::nearbyint(std::sqrt(static_cast<double>(a))));
      return;
    default:
      // Lets a direct call with an in-place operator such as mathadd still work; ids outside 0..25
      // fall through to the error.
      if (scriptmath_fast(id)) return;
      SCRIPTERR("unsupported math function id " + std::to_string(id), 7);
      return;
  }
}
