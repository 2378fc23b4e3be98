// The state folder's records: state_game, what one game holds and the next
// must not inherit, and state_run, what the run keeps across games. Each reset
// releases what its record owns and assigns a fresh one. GAMESTATE
// (state/gamestate.h) is a record of its own. The old names stay as aliases
// of the fields, bound below.
#pragma once

#include "gamedata/item.h"
#include "gamedata/menudef.h"
#include "gamedata/npcs.h"
#include "gamedata/zonemap.h"
#include "sprites/tilemapdraw.h"
#include "state/gameslices.h"
#include "state/herowalkers.h"
#include "state/lumpreload.h"
#include "state/partyupdates.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "state/textboxstate.h"
#include "state/vehiclestate.h"
#include "ui/menus.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct IPCChannel;

inline constexpr int32_t kTagElements = 1001;  // tag bits 0..16015

// What a new playthrough of the loaded game starts afresh: both the restart
// after a game over (RESETGAME) and the end of the game reset it. The party
// slots are GAMESTATE's; the same reset empties them.
struct StatePlay {
  int32_t gold = 0;               // the party's money
  std::array<InventorySlot, inventoryMax + 1> inventory{};  // the party's items, slots 0..inventoryMax
  std::array<int32_t, kTagElements> tags{};     // the tag bits
  std::array<int32_t, kTagElements> onetime{};  // the one-time bits (one-time-use NPCs)
  std::vector<std::unique_ptr<MenuDef>> open_menus;  // slots 0..top_menu, bottom to top
  std::vector<MenuState> open_menu_states;           // one per slot; active -1 for the top only
  int32_t top_menu = -1;          // the highest used slot; -1 when no menu is open
  std::array<PlotString, kPlotStrings> plotstr;  // the scripts' string registers (state/plotstr.h)
  XYPair camera{0, 0};            // the map pixel at the screen's top-left corner (state/camera.h)
  VehicleState vstate;            // the vehicle ride (state/vehiclestate.h)
  TextBoxDisplay text_box_display;  // the text box on screen (state/textboxstate.h)
  std::vector<PlotTimer> timers = std::vector<PlotTimer>(kDefaultTimerCount);  // the script timers (state/playtimer.h)
  std::array<NpcInstance, kMaxNpcInstances> npc{};  // NPC instance slots; slot i is NPC reference -1 - i
  std::array<TrailPoint, kTrailPoints> cats{};      // the caterpillar trail; index 0 is the leader

  bool operator==(const StatePlay&) const = default;
};
extern StatePlay state_play;

struct StateGame {
  // ---- The running game
  bool game_is_folder = false;    // the lumps are loose in workingdir (the editor's game)
  double tick_length_ms = 55.0;   // every screen's SETWAIT; 55 until a game sets it
  bool death_pending = false;     // the party died; handled by the next tick
  bool harm_tile_flash = false;   // the next drawn frame is first filled with gmap(10)'s colour
  bool check_for_death = false;   // something may have killed the party
  std::vector<int32_t> gmap = std::vector<int32_t>(1);  // the current map's settings, resized per game
  std::vector<std::string> changed_lumps;  // lumps the editor changed
  int32_t last_formation = -1;    // the formation fought last; -1 none
  // NPC definitions: pool 0 the map's, pool 1 the game's global ones.
  std::array<std::vector<NpcDefinition>, 2> npool = {std::vector<NpcDefinition>(1), std::vector<NpcDefinition>(1)};
  std::string game_settings_dir;  // settings_dir + "/" + the game's short name (set by game selection)
  // ---- The current map (state/currentmap.h)
  XYPair mapsize{0, 0};           // width and height in tiles (layer 0's); 0x0 without a map
  std::vector<TileMap> maplayers;  // tile layers 0..
  TileMap wallmap;                // one byte a tile: wall, vehicle, harm and overhead bits
  TileMap foemap;                 // formation set a tile
  ZoneMap zonemap;                // the map's zones; owns its lists
  // ---- The caterpillar (state/herowalkers.h)
  std::array<HeroWalker, kCaterpillarRanks> herow{};  // by rank 0-3; rank 0 is the leader
  TrailPoint scratch_point;       // what a bad rank reads and writes instead of the trail
  // ---- The menu stack's cursors (state/menustack.h)
  std::vector<int32_t> menu_cursor_memory = std::vector<int32_t>(1, 0);  // by menu record: the cursor when last closed
  // ---- The game's slice tree
  SliceTableType SliceTable;      // the well-known slices of the game's tree (state/gameslices.h)

  bool operator==(const StateGame&) const = default;
};
extern StateGame state_game;

struct StateRun {
  // ---- Set by the options
  int32_t err_suppress_lvl = 0;      // script errors below this level aren't shown (-errlvl)
  bool autotest_mode = false;        // -autotest: unpaced ticks, no questions from battles or scripts
  int32_t autosnap_interval = 0;     // ticks between automatic screenshots (-autosnap); 0 off
  bool debug_keys_forced = false;    // -debugkeys: debug keys even where the game disables them
  bool spawned_by_editor = false;    // -slave opened the editor's channel
  IPCChannel* master_channel = nullptr;  // owned: that channel; null otherwise
  // ---- Kept for the run
  LumpReloading lump_reloading;      // reload modes (the run's) and marks (forgotten by each game reset)
  // 0.0 at start, so the play timer's first call counts a second at once.
  double last_counted = 0.0;         // engine-clock seconds of the play timer's last counted second
  int32_t checkpoint_counter = 0;    // number of the next checkpoint screenshot
  int keepalive_fd = -1;             // owned: the locked keep-alive file of the run folder; -1 none
  std::unique_ptr<MenuState> tag_state;  // the tag debugger's list, made on first use
  bool touch_keyboard_logged = false;    // the missing touch keyboard was logged
  std::set<const char*> missing_hooks_logged;  // the never-installed game hooks logged so far (state/gamehooks.cpp)
  // (hero id, factor bits) of the experience curves logged as not growing, at most 256
  std::vector<std::pair<int32_t, uint64_t>> flat_curves_logged;
  // The open DeferPartyChangeUpdates scopes: they follow the call stack, not a game.
  DeferredPartyUpdates deferred_updates;

  bool operator==(const StateRun&) const = default;
};
extern StateRun state_run;

// Deletes the text box's slices, the NPC instances' slices and zone lists and
// the party's walkabouts (no hero-removed script runs), empties the party
// slots, then state_play is a fresh record.
void reset_state_play();
// The play reset, then frees the game's slices (the walkabouts', the tree)
// and the current map's zone lists, forgets the lump reload marks, and
// state_game is a fresh record.
void reset_state_game();
// Closes the editor's channel and drops the keep-alive lock, then state_run is
// a fresh record.
void reset_state_run();
