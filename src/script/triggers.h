// Starting scripts on game events: the trigger queue, whose records become
// fibres at the next script step (highest priority value runs first), the
// immediate start of a trigger raised inside a command, and the map's
// on-keypress trigger.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One triggered script.
struct ScriptFibre {
  int32_t script_id = 0;             // after DECODETRIGGER; 0 nothing to run
  std::string trigger_type;          // "NPC", "textbox", ... (messages, the trigger log)
  std::string trigger_loc;           // where it was triggered; may be empty
  int32_t double_trigger_check = 0;  // boolean 0 / -1
  int32_t priority = 0;              // queue order key
  std::string log_line;              // script name + "(" + the arguments, for the trigger log
  int32_t argc = 0;                  // 0..32
  int32_t args[32] = {};

  bool operator==(const ScriptFibre&) const = default;
};

inline constexpr int32_t kMaxTriggerArgs = 32;

// Sorted ascending by priority; equal priorities in trigger order.
using ScriptQueue = std::vector<std::unique_ptr<ScriptFibre>>;

// Trigger id (a script id, or a trigger number of 16384 and up) with argc
// arguments, set next by TRIGGER_SCRIPT_ARG. Inside a command it starts at
// once as a new fibre above the running one; otherwise it is queued.
void TRIGGER_SCRIPT(int32_t id, int32_t argc, bool double_trigger_check, const std::string& trigger_type,
                    const std::string& trigger_loc, ScriptQueue& queue, int32_t priority);
// Argument argno (0-based) of the trigger raised last; argname (may be null)
// is for the trigger log.
void TRIGGER_SCRIPT_ARG(int32_t argno, int32_t value, const char* argname);

// Starts every queued record as a new fibre, lowest priority first, then
// empties the queue.
void RUN_QUEUED_SCRIPTS();
void RUN_QUEUED_SCRIPT(ScriptFibre& fibre);
// Frees every queued record.
void DEQUEUE_SCRIPTS();

// Queues the map's (else the game's) on-keypress script when a key, joystick
// button or (with mouse keys on) mouse button is held, unless the top script
// waits in waitforkey.
void TRIGGER_ONKEYPRESS_SCRIPT();

#include "script/scriptrecords.h"  // script_play.script_queue, script_play.last_trigger, script_game.immediate_trigger
