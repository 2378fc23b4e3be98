// The script trigger log: "script_log.txt" in the log folder, one section
// per tick in which scripts were triggered, started, finished or waited.
// Its state is GAMESTATE.script_log (state/gamestate.h). Every piece of text
// after the header starts with its own line break, so a line stays open for
// later events to append to; "\n" is written as CR LF. The file is opened and
// closed for each write, so it is complete after a crash.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct ScriptFibre;

// Turns logging on, replaces the file with the header. A file that can't be
// opened is reported ("Could not open <file>. Script logging disabled.") and
// logging stays off.
void START_SCRIPT_TRIGGER_LOG();
// Appends text when logging is on ("\n" becomes CR LF, no line end added).
void SCRIPT_LOG_OUT(const std::string& text);
// spaces blanks, then per stack depth 0..upto (-1: script_play.nowscript - 1)
// of a watched script "| " when it has started, else ": ".
std::string SCRIPT_LOG_INDENT(int32_t upto, int32_t spaces);
// The tick's line, after the fibres ran.
void SCRIPT_LOG_TICK();
// The end of a game: "--- Game ended ---", tick and repeat count reset.
void SCRIPT_LOG_RESETGAME();

// Event lines, called while logging is on. TRIGGERED: the trigger's script
// has just started at script_play.nowscript. RESUMED and FINISHED: for the watched
// script at script_play.nowscript.
void WATCHED_SCRIPT_TRIGGERED(const ScriptFibre& fibre);
void WATCHED_SCRIPT_RESUMED();
void WATCHED_SCRIPT_FINISHED();

