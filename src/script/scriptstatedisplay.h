// One line saying where a script of the running fibre is in its code, read
// from the interpreter's live state (script_play.scrat, the current node, the script
// stack) without changing it; and the variable names the debugger shows.
#pragma once

#include <cstdint>
#include <string>

// walk_mode: 0 only the running script; 2 every script down to index 0; 3
// down to target keeping only the target's text; other non-zero values down
// to target stopping at a suspended script; -1 is 3 with a target, else 2.
// "" when no script runs.
std::string SCRIPTSTATE(int32_t target = -1, int32_t walk_mode = -1);
// A variable node's value (kinds local and non-local) given the script's
// argument count (999: unknown): "local7", "arg1", "var3", "nonloc1_44".
std::string LOCALVARIABLENAME(int32_t value, int32_t args);
// A variable id as setvar/inc/dec/for take it: "global12", "arg0", "var2", "local2".
std::string MATHVARIABLENAME(int32_t value, int32_t args);
