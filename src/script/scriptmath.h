// The 26 math operators of compiled scripts, on retvals(0) and retvals(1).
#pragma once

#include <cstdint>

// Math operator ids (value of a math node).
inline constexpr int32_t mathrandom = 0, mathexponent = 1, mathmod = 2, mathdivide = 3,
                         mathmultiply = 4, mathsubtract = 5, mathadd = 6, mathxor = 7, mathor = 8,
                         mathand = 9, mathequal = 10, mathnotequal = 11, mathless = 12,
                         mathgreater = 13, mathlessequal = 14, mathgreaterequal = 15,
                         mathsetvar = 16, mathinc = 17, mathdec = 18, mathnot = 19, mathandand = 20,
                         mathoror = 21, mathxorxor = 22, mathabs = 23, mathsign = 24, mathsqrt = 25;

// Evaluates operator id on retvals into script_return_value; the level-5
// errors (division by zero, ...) leave script_return_value as it was.
void SCRIPTMATH(int32_t id);

// Name the debugger shows ("add", "&&", ...); "" outside 0..25.
const char* math_operator_name(int32_t id);
