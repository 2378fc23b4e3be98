// The interpreter: walks a running script's node tree as a state machine over
// its script_play.scrat record, keeping evaluated argument values and saved
// (ptr, curargn) pairs on the script stack; flow control and the occasional
// check.
#pragma once

#include <cstdint>

struct OldScriptState;

// Runs the fibre whose top record is script_play.scrat[script_play.nowscript]
// until a script waits, all scripts end or they are killed. The caller
// (EXECUTE_SCRIPT_FIBRES) sets the inside-interpreter flag around it and
// repeats it as script_game.resumed_fibre_flag asks.
void SCRIPTINTERPRETER();
// The state machine itself (SCRIPTINTERPRETER after its entry checks).
void SCRIPTINTERPRETER_LOOP();

// Pops the finished top script: 0 its caller continues, 1 no script is left,
// 2 a suspended fibre was resumed.
int32_t FUNCTIONDONE();
// Ends the running script at once (exit, exitreturn, commands); the loop
// finishes it through FUNCTIONDONE with its current ret.
void KILLTOPSCRIPT();

// For the state display: restores the (ptr, curargn) pair saved below word
// index of stack into st, copies the first four words of the node at the
// restored ptr into node (zeros past the code), and lowers index by 2.
void READSTACKCOMMAND(int32_t node[4], OldScriptState& st, const int32_t* stack, int32_t& index);

// True when the interrupt dialog stopped the fibre or all scripts or opened
// the debugger; only every 250th call looks at the clock.
bool INTERPRETER_OCCASIONAL_CHECKS();
// Pushes the next occasional check 1.1 s ahead and (again_first) sets the
// first-check flag again (modal screens call it when they close, so their
// time doesn't count; the interrupt dialog keeps the flag as it is).
void delay_interpreter_checks(bool again_first = true);

// Benchmark seam: SCRIPTINTERPRETER_LOOP without the occasional checks, to
// measure what they cost.
void interpreter_loop_without_checks();
