#include "state/gamehooks.h"

#include "os/debug.h"
#include "state/gamestate.h"
#include "ui/browse.h"

#include <set>
#include <string>

namespace {

// Logs line the first time it is given in this run.
void missing(const char* line) {
  static std::set<const char*> logged;
  if (logged.insert(line).second) DEBUGINFO(line);
}

#define TW_MAP(name) "" #name ": map mode isn't built yet"
#define TW_MISSING(name, what) "" #name ": " what " isn't built yet"

}  // namespace

const GameHooks default_game_hooks = {
    // Map mode
    [](bool, bool) { missing(TW_MAP(PREPARE_MAP)); },
    [](int32_t) { missing(TW_MAP(SETUPMAPSLICES)); },
    [](int32_t, int32_t, int32_t) { missing(TW_MAP(INIT_WALKERS)); },
    [] { missing(TW_MAP(RESET_WALKERS)); },
    [] { missing(TW_MAP(RESET_VEHICLE)); },
    [](bool) { missing(TW_MAP(UPDATE_HEROES)); },
    []() -> bool { return false; },  // no vehicles without map mode
    [](int32_t) -> bool { return true; },  // no walker is between tiles
    [](bool, int32_t, int32_t) { missing(TW_MAP(SET_LEADER_STEP)); },
    [] { missing(TW_MAP(UPDATE_HERO_PATHFINDING_MENU_QUEUE)); },
    [](int32_t) { missing(TW_MAP(UPDATE_HERO_PATHFINDING)); },
    [](int32_t, bool) { missing(TW_MAP(CANCEL_HERO_PATHFINDING)); },
    [] { missing(TW_MAP(USER_TRIGGER_HERO_PATHFINDING)); },
    []() -> int32_t {
      missing(TW_MAP(FIND_USEABLE_NPC));
      return -1;
    },
    [] { missing(TW_MAP(TEXT_BOX_CONTROLS)); },
    [] { missing(TW_MAP(UPDATE_VEHICLE_STATE)); },
    [] { missing(TW_MAP(UPDATE_NPCS)); },
    [](int32_t) { missing(TW_MAP(LOADSAY)); },
    [](int32_t, int32_t) { missing(TW_MAP(USEDOOR)); },
    [](int32_t, int32_t) -> bool {
      missing(TW_MAP(USENPC));
      return false;
    },
    [] { missing(TW_MAP(CLEANUP_TEXT_BOX)); },
    [] { missing(TW_MAP(CLEAR_NPC_INSTANCES)); },
    [] { missing(TW_MAP(PREPARE_MAP_DRAW)); },
    []() -> int32_t { return 0; },  // without text boxes nothing asks for one
    [](int32_t) { missing(TW_MAP(AFTER_MAP_DRAW)); },
    [] { missing(TW_MAP(CLEANUP_WALKABOUT_SLICES)); },
    [] { missing(TW_MAP(UNLOAD_MAP_DATA)); },
    // Scripts
    [] { missing(TW_MISSING(LOAD_GAME_SCRIPTS, "the script engine")); },
    [](int32_t, const std::vector<int32_t>&, bool, const std::string&) {
      missing(TW_MISSING(TRIGGER_SCRIPT, "the script engine"));
    },
    [] { missing(TW_MISSING(TRIGGER_ONKEYPRESS_SCRIPT, "the script engine")); },
    [](int32_t&, int32_t) { missing(TW_MISSING(BREAKPOINT, "the script debugger")); },
    [] { missing(TW_MISSING(RUN_SCRIPTS, "the script engine")); },
    [] { missing(TW_MISSING(KILLALLSCRIPTS, "the script engine")); },
    [] { missing(TW_MISSING(RESETINTERPRETER, "the script engine")); },
    [] { missing(TW_MISSING(SCRIPT_LOG_RESETGAME, "the script trigger log")); },
    [](int32_t) { missing(TW_MISSING(WRAPPEDSONG, "the script engine's music")); },
    [] { missing(TW_MISSING(STOPSONG, "the script engine's music")); },
    [] {},  // without the table no slice has a handle
    [] { missing(TW_MISSING(RESET_PLOTSTRINGS, "plot strings")); },
    [] { missing(TW_MISSING(CLEAR_SCRIPT_GLOBALS, "the script engine")); },
    [](const std::string&) {},  // no trigger log to write to
    // Saves
    [] { missing(TW_MISSING(INIT_SAVE_SYSTEM, "the save system")); },
    [](int32_t) {},  // nothing remembers a slot yet
    [](bool, bool) -> int32_t {
      missing(TW_MISSING(PICKLOAD, "the save system") " (a new game starts)");
      return -1;
    },
    [](int32_t, const std::string&) { missing(TW_MISSING(DOLOADGAME, "the save system")); },
    []() -> int32_t {
      missing(TW_MISSING(COUNT_USED_SAVE_SLOTS, "the save system"));
      return 0;
    },
    // Battles
    [](int32_t) -> bool {
      missing(TW_MISSING(BATTLE, "the battle system") " (counted as won)");
      return true;
    },
    []() -> int32_t {
      // Active heroes with HP left, straight from the party slots.
      int32_t count = 0;
      for (int32_t slot = 0; slot < 4; ++slot) {
        const HeroState& hero = GAMESTATE.party[slot];
        if (hero.id >= 0 && hero.cur[0] > 0) ++count;
      }
      return count;
    },
    // In-game menus
    [] { missing(TW_MISSING(EVALHEROTAGS, "in-game menus")); },
    [] { missing(TW_MISSING(MENU_KEYS, "in-game menus")); },
    []() -> bool { return true; },  // no menus are open, so nothing stops play
    []() -> bool { return true; },  // nor the player
    []() -> bool {
      missing(TW_MISSING(USER_TRIGGERED_MAIN_MENU, "in-game menus"));
      return false;
    },
    []() -> bool { return false; },  // no main menu to open
    [](int32_t) { missing(TW_MISSING(ADD_MENU, "in-game menus")); },
    [](int32_t) { missing(TW_MISSING(MENUSOUND, "in-game menus")); },
    [](int32_t) { missing(TW_MISSING(DRAW_GAME_MENUS, "in-game menus")); },
    [] { missing(TW_MISSING(CLOSE_ALL_MENUS, "in-game menus")); },
    // Data upgrade
    [](bool) { missing(TW_MISSING(UPGRADE, "the data upgrade")); },
    // Live preview
    [] { missing(TW_MISSING(HANDSHAKE_WITH_MASTER, "live preview")); },
    [] { missing(TW_MISSING(CHECK_GAME_SCRIVET_VERSIONS_MATCH, "live preview")); },
    [] { missing(TW_MISSING(TRY_TO_RELOAD_LUMPS_ONMAP, "live preview")); },
    [] { missing(TW_MISSING(MAKEBACKUPS, "live preview")); },
    // Debug keys and displays
    [] { missing(TW_MISSING(CHECK_DEBUG_KEYS, "debug keys")); },
    [](int32_t) { missing(TW_MISSING(SHOWPLOTSTRINGS, "plot strings")); },
    [](int32_t) { missing(TW_MISSING(DEBUG_OVERLAYS, "debug displays")); },
    // Camera
    [] { missing(TW_MISSING(RESET_CAMERA, "the camera")); },
    // File browser
    [](int32_t kind, const std::string& start, const std::string& mask, const std::string& helpkey,
       bool needf) -> std::string {
      std::string path = start;
      return BROWSE(kind, path, mask, helpkey, needf);
    },
};

GameHooks game_hooks = default_game_hooks;

void reset_game_hooks() { game_hooks = default_game_hooks; }
