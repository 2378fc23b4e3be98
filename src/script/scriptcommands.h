// The built-in command dispatcher: one table row per command id 0..724 (id,
// name, body), the frame that runs one command, and what every command body
// shares (optional arguments, the unsupported-command report).
#pragma once

#include "script/commandnames.h"  // COMMANDNAME

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kScriptCommandCount = 725;  // ids 0..724

// A command body; shared bodies tell their ids apart by cmdid. The result is
// what the body leaves in script_game.script_return_value.
using ScriptCommandBody = void (*)(int32_t cmdid);

struct ScriptCommand {
  int32_t id;
  const char* name;  // built-in name (builtin_commandnames); "" for ids 438 and up
  ScriptCommandBody body;

  bool operator==(const ScriptCommand&) const = default;
};

// Indexed by id. Command families install their bodies with
// INSTALL_SCRIPT_COMMAND; a family's ids without them log once that they have
// no bodies and answer 0. The table is script_run.script_commands
// (script/scriptrecords.h).
using ScriptCommandTable = std::array<ScriptCommand, kScriptCommandCount>;
// The table as at program load: no family's bodies installed yet.
ScriptCommandTable default_script_commands();
// Command families; each logs its missing-bodies note once.
inline constexpr int32_t kScriptCommandFamilies = 33;

// Runs command cmdid with the arguments in script_game.retvals; argc is the
// command node's argument count. Sets script_game.script_return_value to 0
// first; ids outside 0..724 (negative ones included) report "Unsupported script
// command" at level 7.
// Called only by the interpreter loop, after it set the script's state to return.
void SCRIPT_FUNCTIONS(int32_t cmdid, int32_t argc);

// Argument argno (0..31) when the running command was passed at least argno + 1
// arguments, else default_value.
int32_t GET_OPTIONAL_ARG(int32_t argno, int32_t default_value);

// The running command's argument count (for commands that pass on a variable
// number of arguments).
int32_t script_command_argc();

// Puts body (and name when not null) in id's row; false for an id outside 0..724.
bool INSTALL_SCRIPT_COMMAND(int32_t id, const char* name, ScriptCommandBody body);

// The body of the unsupported ids (14, 36, 149, 156, 471, 484-486, 561-564)
// and of ids outside the table.
void unsupported_script_command(int32_t cmdid);

// Inside a command: its name + ": " (the prefix of argument messages), else
// "". Outside the interpreter a shown bug and "".
std::string INTERPRETER_CONTEXT_NAME();
// The running command's name, else "(no command)".
std::string CURRENT_COMMAND_NAME();

// readglobal and writeglobal (ids 114 and 115, installed by the system family):
// the compiled form runs them in place while they are the installed bodies, so
// they live beside the dispatcher. An id outside 0..max_global_id reports at
// level 5 and changes nothing.
inline constexpr int32_t kReadGlobalCommand = 114, kWriteGlobalCommand = 115;
void readglobal_command(int32_t cmdid);
void writeglobal_command(int32_t cmdid);

// The family a command belongs to ("" for noop and the unsupported ids).
const char* script_command_family(int32_t cmdid);

// Every row back to its default body; the missing-bodies notes are logged again.
void reset_script_commands();

#include "script/scriptrecords.h"  // script_run.script_commands
