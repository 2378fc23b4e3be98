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
    .SETUPMAPSLICES = [](int32_t) { missing(TW_MAP(SETUPMAPSLICES)); },
    .CREATE_HERO_SLICES = [](int32_t) -> Slice* {
      missing(TW_MAP(CREATE_HERO_SLICES));
      return nullptr;
    },
    .VISHERO = [] { missing(TW_MAP(VISHERO)); },
    .RESET_VEHICLE = [] { missing(TW_MAP(RESET_VEHICLE)); },
    .VEHICLE_RIDDEN = []() -> bool { return false; },  // no vehicles without map mode
    .FORCEDISMOUNT = [] { missing(TW_MISSING(FORCEDISMOUNT, "vehicles")); },
    .CHECK_PATHFINDING_FOR_MAP_CHANGE = [] { missing(TW_MISSING(CHECK_PATHFINDING_FOR_MAP_CHANGE, "hero pathing")); },
    .UPDATE_HERO_PATHFINDING_MENU_QUEUE = [] { missing(TW_MAP(UPDATE_HERO_PATHFINDING_MENU_QUEUE)); },
    .UPDATE_HERO_PATHFINDING = [](int32_t) { missing(TW_MAP(UPDATE_HERO_PATHFINDING)); },
    .CANCEL_HERO_PATHFINDING = [](int32_t, bool) { missing(TW_MAP(CANCEL_HERO_PATHFINDING)); },
    .USER_TRIGGER_HERO_PATHFINDING = [] { missing(TW_MAP(USER_TRIGGER_HERO_PATHFINDING)); },
    .UPDATE_VEHICLE_STATE = [] { missing(TW_MAP(UPDATE_VEHICLE_STATE)); },
    .TRY_MOUNT_VEHICLE = [](int32_t, int32_t, bool) { missing(TW_MISSING(TRY_MOUNT_VEHICLE, "vehicles")); },
    // Scripts
    .TRIGGER_SCRIPT = [](int32_t, int32_t, bool, const std::string&, const std::string&,
                         int32_t) { missing(TW_MISSING(TRIGGER_SCRIPT, "the script engine")); },
    .TRIGGER_SCRIPT_ARG = [](int32_t, int32_t, const char*) {},  // nothing was queued
    .BREAKPOINT = [](int32_t&, int32_t) { missing(TW_MISSING(BREAKPOINT, "the script debugger")); },
    .SCRIPT_LOG_RESETGAME = [] { missing(TW_MISSING(SCRIPT_LOG_RESETGAME, "the script trigger log")); },
    .SCRIPT_LOG_LINE = [](const std::string&) {},  // no trigger log to write to
    // Saves
    .INIT_SAVE_SYSTEM = [] { missing(TW_MISSING(INIT_SAVE_SYSTEM, "the save system")); },
    .SET_LAST_SAVE_SLOT = [](int32_t) {},  // nothing remembers a slot yet
    .PICKLOAD = [](bool, bool) -> int32_t {
      missing(TW_MISSING(PICKLOAD, "the save system") " (a new game starts)");
      return -1;
    },
    .DOLOADGAME = [](int32_t, const std::string&) { missing(TW_MISSING(DOLOADGAME, "the save system")); },
    .COUNT_USED_SAVE_SLOTS = []() -> int32_t {
      missing(TW_MISSING(COUNT_USED_SAVE_SLOTS, "the save system"));
      return 0;
    },
    .PICKSAVE = []() -> int32_t {
      missing(TW_MISSING(PICKSAVE, "the save system") " (nothing is saved)");
      return -2;
    },
    .SAVEGAME = [](int32_t, const std::string&) { missing(TW_MISSING(SAVEGAME, "the save system")); },
    .SAVE_SLOT_USED = [](int32_t, const std::string&) -> bool { return false; },  // no saves without the system
    .ERASE_SAVE_SLOT = [](int32_t) { missing(TW_MISSING(ERASE_SAVE_SLOT, "the save system")); },
    .lastsaveslot = []() -> int32_t { return 0; },  // nothing was saved
    // In-game menus
    .ITEM_SCREEN = []() -> int32_t {
      missing(TW_MISSING(ITEM_SCREEN, "the item screen"));
      return 0;
    },
    .OLD_SPELLS_MENU = [](int32_t) { missing(TW_MISSING(OLD_SPELLS_MENU, "the spells screen")); },
    .STATUS_SCREEN = [](int32_t) { missing(TW_MISSING(STATUS_SCREEN, "the status screen")); },
    .EQUIP_MENU = [](int32_t, bool) { missing(TW_MISSING(EQUIP_MENU, "the equipment screen")); },
    .HERO_SWAP_MENU = [](bool) { missing(TW_MISSING(HERO_SWAP_MENU, "the party order screen")); },
    .MINIMAP = [](int32_t, int32_t) { missing(TW_MISSING(MINIMAP, "the minimap screen")); },
    // Shops and inns
    .SHOP = [](int32_t) { missing(TW_MISSING(SHOP, "shops")); },
    .USEINN = [](int32_t, int32_t) -> bool {
      missing(TW_MISSING(USEINN, "inns") " (the stay is declined)");
      return false;
    },
    // Live preview
    .HANDSHAKE_WITH_MASTER = [] { missing(TW_MISSING(HANDSHAKE_WITH_MASTER, "live preview")); },
    .CHECK_GAME_SCRIVET_VERSIONS_MATCH =
        [] { missing(TW_MISSING(CHECK_GAME_SCRIVET_VERSIONS_MATCH, "live preview")); },
    .TRY_TO_RELOAD_LUMPS_ONMAP = [] { missing(TW_MISSING(TRY_TO_RELOAD_LUMPS_ONMAP, "live preview")); },
    .MAKE_MAP_BACKUPS = [] {},  // without live preview no backups are wanted
    // Debug keys and displays
    .CHECK_DEBUG_KEYS = [] { missing(TW_MISSING(CHECK_DEBUG_KEYS, "debug keys")); },
    .DEBUG_OVERLAYS = [](int32_t) { missing(TW_MISSING(DEBUG_OVERLAYS, "debug displays")); },
    // File browser
    .BROWSE = [](int32_t kind, const std::string& start, const std::string& mask, const std::string& helpkey,
                 bool needf) -> std::string {
      std::string path = start;
      return BROWSE(kind, path, mask, helpkey, needf);
    },
};

GameHooks game_hooks = default_game_hooks;

void reset_game_hooks() { game_hooks = default_game_hooks; }
