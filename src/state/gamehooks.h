// The game shell's links to the game modules that come after it (map mode,
// scripts, saves, battles, in-game menus, the data upgrade, live preview,
// debug keys and displays) and to modules built beside it (window
// settings, timers and housekeeping, the file browser, the on-screen gamepad).
// Each module installs its own entries; until then a default does nothing
// harmful and logs once that the module is missing.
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
  // Waiting for their modules:
  void (*RESET_VEHICLE)();
  bool (*VEHICLE_RIDDEN)();
  // Ends any ride at once (map entry).
  void (*FORCEDISMOUNT)();
  // Hero pathing's reaction to a map change (after map entry).
  void (*CHECK_PATHFINDING_FOR_MAP_CHANGE)();
  void (*UPDATE_HERO_PATHFINDING_MENU_QUEUE)();
  void (*UPDATE_HERO_PATHFINDING)(int32_t rank);
  void (*CANCEL_HERO_PATHFINDING)(int32_t rank, bool by_user);
  // Starts the leader's pathing toward the mouse.
  void (*USER_TRIGGER_HERO_PATHFINDING)();
  // The text box's advance and choice controls while it is fully shown.
  void (*TEXT_BOX_CONTROLS)();
  void (*UPDATE_VEHICLE_STATE)();
  void (*LOADSAY)(int32_t box);
  void (*CLEANUP_TEXT_BOX)();
  // The shown text box's backdrop transparency setting (its backdrop is
  // gen(genTextboxBackdrop) - 1); 0 opaque.
  int32_t (*TEXTBOX_BACKDROP_TRANS)();
  // The text box's speaker: the NPC instance the player used last; -1 none.
  int32_t& (*speaker_npc)();
  // Its direction before it turned to face the leader; -1 when it didn't turn.
  int32_t& (*speaker_old_dir)();
  // Offers vehicle (definition id) standing as NPC instance npcnum to the party.
  void (*TRY_MOUNT_VEHICLE)(int32_t vehicle, int32_t npcnum, bool force);
  // Brings the shown text box's slices up to date before a frame is drawn.
  void (*UPDATE_TEXTBOX)();
  // handle names a live script slice (reported at errlvl unless 0).
  bool (*VALID_PLOTSLICE)(int32_t handle, int32_t errlvl);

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
  void (*BREAKPOINT)(int32_t& mode, int32_t callspot);
  void (*SCRIPT_LOG_RESETGAME)();
  void (*WRAPPEDSONG)(int32_t song);
  void (*STOPSONG)();
  // The script slice handle table starts again (no handles, no freed slots).
  void (*RESET_PLOTSLICES)();
  // A line for the script trigger log (when it is on).
  void (*SCRIPT_LOG_LINE)(const std::string& text);

  // ---- Saves ----
  void (*INIT_SAVE_SYSTEM)();
  void (*SET_LAST_SAVE_SLOT)(int32_t slot);
  // The load-slot picker: a slot, -1 new game, -2 exit.
  int32_t (*PICKLOAD)(bool need_continue, bool ticks_as_playtime);
  void (*DOLOADGAME)(int32_t slot, const std::string& prefix);
  int32_t (*COUNT_USED_SAVE_SLOTS)();

  // ---- In-game menus ----
  // UPDATE_MENU_ITEMS and PLAYER_MENU_KEYS: the top game menu takes its input.
  void (*MENU_KEYS)();
  bool (*MENUS_ALLOW_GAMEPLAY)();
  bool (*MENUS_ALLOW_PLAYER)();
  // The player asked for the main menu this tick.
  bool (*USER_TRIGGERED_MAIN_MENU)();
  bool (*ALLOWED_TO_OPEN_MAIN_MENU)();
  void (*ADD_MENU)(int32_t record);
  // Plays the general-data menu sound slot's sound (slot holds sound + 1).
  void (*MENUSOUND)(int32_t slot_value);
  // UPDATE_MENU_STATES and DRAW_MENU of every open menu, bottom to top.
  void (*DRAW_GAME_MENUS)(int32_t page);
  void (*CLOSE_ALL_MENUS)();

  // ---- Live preview ----
  // Sets source_game and workingdir from the editor.
  void (*HANDSHAKE_WITH_MASTER)();
  void (*CHECK_GAME_SCRIVET_VERSIONS_MATCH)();
  void (*TRY_TO_RELOAD_LUMPS_ONMAP)();
  // Map entry: the map backups live preview wants, when it wants them.
  void (*MAKE_MAP_BACKUPS)();

  // ---- Debug keys and displays ----
  void (*CHECK_DEBUG_KEYS)();
  void (*SHOWPLOTSTRINGS)(int32_t page);
  // NPC_DEBUG_DISPLAY, SHOW_TEXTBOX_DEBUG_INFO, TAGDISPLAY, SCRIPTWATCHER.
  void (*DEBUG_OVERLAYS)(int32_t page);

  // ---- File browser ----
  // kind 3: games. "" when cancelled. The default is the file browser; tests
  // put a fake in its place.
  std::string (*BROWSE)(int32_t kind, const std::string& start, const std::string& mask,
                        const std::string& helpkey, bool needf);
};

extern GameHooks game_hooks;
extern const GameHooks default_game_hooks;
void reset_game_hooks();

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
