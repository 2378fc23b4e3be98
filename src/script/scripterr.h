// Script errors: the log line with the running fibre's call chain, what
// -errlvl and the player's earlier choices suppress, and the full-screen
// dialog that lets the player ignore, hide, stop the script or quit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Levels: 1 diagnostic, 2-3 warning, 4-6 error, 7 corrupt script data or an
// unsupported command, 8 and up an engine bug. Reports at or below
// err_suppress_lvl (state/gameglobals.h) are dropped, log line included.
void SCRIPTERR(const std::string& msg, int32_t errlvl);
// A script passed one of the bounds on what scripts may make the player
// carry: msg after the running command's name at level 6, and the running
// fibre ends (unless the dialog's "Stop this script" already ended it).
void SCRIPT_LIMIT_ERROR(const std::string& msg);
// Above 5 always; otherwise when the game is in debug mode (gen(205) not 0).
bool SHOULD_DISPLAY_ERROR_TO_USER(int32_t errlvl);
// The running fibre's script names, outermost first, joined by " -> ";
// "(No scripts running)" when none runs. trim keeps the last 150 characters
// after " ...".
std::string SCRIPT_CALL_CHAIN(bool trim);
// INTERPRETER_CONTEXT_NAME and CURRENT_COMMAND_NAME: script/scriptcommands.h.

// script_run.hidden_script_errors (script/scriptrecords.h) holds the keys the player
// chose to hide: script id * 100000 + code position, and the STRHASH of the
// message text, kept for the whole run. script_run.scripterr_dialog_depth counts the
// SCRIPTERR dialogs open at once (a debugger opened from one can report more).

// Test seam: when set, a report that would open the dialog (logged, not
// suppressed, not hidden) goes here instead.
extern void (*scripterr_dialog_seam)(const std::string& msg, int32_t errlvl);

// Puts SCRIPTERR and SHOULD_DISPLAY_ERROR_TO_USER into debug_hooks, for the
// reports of the layers below.
void INSTALL_SCRIPTERR_HOOKS();

#include "script/scriptrecords.h"  // script_run.hidden_script_errors, script_run.scripterr_dialog_depth
