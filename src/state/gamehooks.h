// Up-calls from the run's state into the layers above it: map mode's slices,
// the script engine's trigger queue and the game shell's slot pickers; and
// the game browser, a seam that tests replace.
// The program installs every up-call (INSTALL_PROGRAM_HOOKS); a default, seen
// only by a test that leaves its entry out, does nothing harmful and logs once
// that the entry was never installed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Slice;

struct GameHooks {
  // ---- Map mode ----
  // Installed by map mode (up-calls from the slice tree and the party):
  // Creates map layers 0-15, the overhead, overlay, walkabout, hero and NPC
  // layers under the map root and stores them in SliceTable.
  void (*SETUPMAPSLICES)(int32_t layers);
  // A new walkabout container for party slot under its hero layer, with a
  // HEROSLICECONTEXT and the slot's walkabout sprite; null when none is made.
  Slice* (*CREATE_HERO_SLICES)(int32_t slot);
  // Every occupied party slot's walkabout sprite and palette set again.
  void (*VISHERO)();

  // ---- Scripts ----
  // The script engine's TRIGGER_SCRIPT on its trigger queue, for the script
  // timers below it: trigger id with argc arguments (inside a script command
  // it starts at once); kind and location are for the trigger log. Callers
  // follow it with one TRIGGER_SCRIPT_ARG per argument.
  void (*TRIGGER_SCRIPT)(int32_t id, int32_t argc, bool double_trigger_check, const std::string& kind,
                         const std::string& location, int32_t priority);
  // Argument argno (0-based) of the trigger raised last; name (may be null) is
  // for the trigger log.
  void (*TRIGGER_SCRIPT_ARG)(int32_t argno, int32_t value, const char* name);

  // ---- Saves ----
  // The slot pickers (game/savepicker.h), for map mode below the shell.
  // The load-slot picker: a slot, -1 new game, -2 exit.
  int32_t (*PICKLOAD)(bool need_continue, bool ticks_as_playtime);
  // The save-slot picker: a slot, or a negative value when cancelled.
  int32_t (*PICKSAVE)();
};

extern GameHooks game_hooks;
extern const GameHooks default_game_hooks;
// Also puts back game_browse_seam.
void reset_game_hooks();

// Test seam: the game selection's file browser (kind 3: games; "" when
// cancelled). The default is the file browser; tests put a fake in its place.
using GameBrowseFn = std::string (*)(int32_t kind, const std::string& start, const std::string& mask,
                                     const std::string& helpkey, bool needf);
extern GameBrowseFn game_browse_seam;

// Lets a test swap entries of game_hooks; puts back what it found.
class GameHooksGuard {
 public:
  GameHooksGuard() : saved_(game_hooks) {}
  ~GameHooksGuard() { game_hooks = saved_; }
  GameHooksGuard(const GameHooksGuard&) = delete;
  GameHooksGuard& operator=(const GameHooksGuard&) = delete;

 private:
  GameHooks saved_;
};
