// The running game's state that isn't map data, script data or inventory:
// the current map and its doors, music and fade-in queues, shop stock, the 41
// party slots, debug switches, the main loop's run flags and the requests that
// scripts and menus leave for it. One record for the whole run, GAMESTATE, in
// a part the run keeps and a part each game starts afresh.
#pragma once

#include "gamedata/doors.h"
#include "gamedata/heroes.h"
#include "state/virtualgamepad.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Slice;

// Booleans stored here are -1 true, 0 false; tests take any non-zero as true.

// The script trigger log's state (script/scriptlog.h writes it): the switch
// and the file last the run, the bookkeeping is each game's.
struct TriggerLogRun {
  int32_t enabled = 0;      // boolean, the -scriptlog option
  std::string filename;     // log folder + "script_log.txt"
  bool operator==(const TriggerLogRun&) const = default;
};
struct TriggerLogGame {
  int32_t tick = 0;         // script steps since the game started
  int32_t last_logged = 0;  // stack depth of the script logged last; -1 none
  int32_t output_pending = 0;
  std::string last_wait_msg;
  int32_t wait_repeats = 0;
  double last_script_time = 0;  // seconds
  bool operator==(const TriggerLogGame&) const = default;
};
struct TriggerLogState : TriggerLogRun, TriggerLogGame {
  bool operator==(const TriggerLogState&) const = default;
};

// One caterpillar rank's pathing (map/heropathing.h works on it).
struct HeroPathing {
  int32_t mode = 0;  // 0 none, 1 to an NPC instance, 2 to a tile
  XYPair dest{};     // tile (mode 2)
  int32_t dest_npc = 0;
  int32_t on_map = 0;  // -1 after a cancel
  int32_t stop_after_stillticks = 0;
  int32_t stop_when_npc_reached = 0;
  int32_t by_user = 0;
  int32_t queued_menu = 0;  // rank 0 only: the main menu waits for the leader to stand on a tile
  Slice* dest_marker = nullptr;
  bool operator==(const HeroPathing&) const = default;
};

// ---- Party slots --------------------------------------------------------------------

// Stats in the order HP, MP, ATK, AIM, DEF, DODGE, MAGIC, WILL, SPEED, CTR, FOCUS, HITX.
using HeroStats = std::array<int32_t, kHeroStats>;

struct EquipSlot {
  int32_t id = -1;  // item number; -1 empty
  bool operator==(const EquipSlot&) const = default;
};

struct HeroState {
  int32_t id = -1;  // hero definition; -1 an empty slot
  std::string name;
  int32_t locked = 0;
  HeroStats base{};
  HeroStats cur{};
  HeroStats max{};
  std::array<std::array<int32_t, kSpellSlots>, kSpellLists> spells{};  // attack entries
  std::array<int32_t, 8> level_mp{};
  std::array<EquipSlot, 5> equip{};
  int32_t lev = 0;
  int32_t lev_gain = 0;  // levels gained in the last battle
  std::array<int32_t, 6> learned{};    // attacks learnt at the last level-up
  std::array<int32_t, 6> learnmask{};  // 16 flags a word: the spells learnt at a level-up
  int32_t exp = 0;
  int32_t exp_next = 0;
  int32_t battle_pic = 0;
  int32_t battle_pal = 0;
  double exp_mult = 0;
  int32_t def_wep = 0;
  // Owned here, deleted by the game's slice clean-up (not by the record);
  // hero walkers borrow it.
  Slice* walkabout_slice = nullptr;
  int32_t walk_pic = 0;
  int32_t walk_pal = 0;
  int32_t portrait_pic = 0;
  int32_t portrait_pal = 0;
  int32_t rename_on_status = 0;
  std::array<float, kMaxElements> elementals{};
  std::array<XYPair, 2> hand{};  // the battle sprite's two attack frames
  int32_t hand_set = 0;          // hand is in use (saved only then)
  bool operator==(const HeroState&) const = default;
};

inline constexpr int32_t kPartySlots = 41;  // 0-3 active, 4-40 reserve

// ---- The record ---------------------------------------------------------------------

struct ShopStockOrigin {
  int32_t orig_type = -1;  // -1 none
  int32_t orig_id = 0;
  int32_t orig_stock = 0;
  bool operator==(const ShopStockOrigin&) const = default;
};

inline constexpr int32_t kStockEntries = 50;

struct GameMapState {
  int32_t current_map = 0;
  int32_t last_map = 0;  // -1 after a map-state reset
  int32_t same_map = 0;  // a door to the same map; map entry clears it
  std::string map_name;
  std::array<DoorRecord, 100> door{};
  bool operator==(const GameMapState&) const = default;
};

// What scripts and menus leave for the main loop. The next game's request
// outlives the game that made it; the rest is the game's.
struct NextGameRequest {
  std::string rungame;  // the next game's path
  std::vector<int32_t> script_args;  // for the next game's new-game script
  bool operator==(const NextGameRequest&) const = default;
};
struct GameRequestsGame {
  int32_t box = 0;      // text box to show; 0 none
  int32_t usedoor = 0;  // door + 1
  int32_t door_fade = 0;
  int32_t battle = 0;   // formation + 1
  int32_t teleport = 0;
  int32_t usenpc = 0;   // NPC instance + 1
  int32_t loadgame = 0;  // save slot + 1
  std::string loadgame_prefix;  // "quick" for a quick load
  int32_t resetgame = 0;
  int32_t quit = 0;
  bool operator==(const GameRequestsGame&) const = default;
};
struct GameRequests : NextGameRequest, GameRequestsGame {
  bool operator==(const GameRequests&) const = default;
};

// What the run carries from one game into the next: how the game was chosen,
// the shared full-screen setting and its file, the program's start, and the
// run parts of the requests and the trigger log (their game parts are reset
// with the game).
struct GameStateRun {
  int32_t game_chosen = 0;
  int32_t browsed_for_game = 0;
  int32_t started_by_rungame = 0;
  int32_t shared_fullscreen_setting = 0;
  std::string fullscreen_config_file;
  double start_time = 0;  // seconds
  GameRequests want;
  TriggerLogState script_log;
  bool operator==(const GameStateRun&) const = default;
};

// What one game uses and the next starts afresh.
struct GameStateGame {
  GameMapState map;
  int32_t won_last_battle = 0;
  int32_t music_before_battle = 0;  // -1 none
  int32_t music_change_delay = 0;
  int32_t music_change_song = 0;  // below 0 stops the music
  int32_t random_battle_countdown = 0;
  // [shop 0..gen(genHighestShop)][entry]: 0 not initialised, n + 1 left, -1 unlimited.
  std::vector<std::array<int32_t, kStockEntries>> stock;
  std::vector<std::array<ShopStockOrigin, kStockEntries>> stock_origin;
  int32_t walk_through_walls = 0;
  int32_t mouse_is_keypress = 0;
  int32_t click_keys = 0;
  std::array<HeroState, kPartySlots> party{};
  // Debug switches
  int32_t debug_npc_info = 0;  // 0 off, 1 labels, 2 with obstruction outlines
  int32_t debug_textbox_info = 0;
  int32_t debug_camera_pan = 0;
  int32_t debug_disable_battles = 0;
  int32_t debug_scripts = 0;  // the script debugger's mode
  int32_t debug_tags = 0;     // 0 off, 1 small list, 2 tall list
  // Run flags
  int32_t paused = 0;
  int32_t game_running = 0;
  // Fade-in queue
  int32_t fade_in_queued = 0;
  int32_t fade_in_delay = 0;  // ticks
  int32_t fade_in_script_arg = 0;
  int32_t fade_in_by_page = 0;
  int32_t current_master_palette = 0;  // -1 before a game is loaded
  std::string map_name_display;
  int32_t map_name_ticks = 0;
  std::string shown_string;
  int32_t text_input_enabled = 0;
  int32_t gameover = 0;
  VirtualGamepadState vgamepad;
  std::array<int32_t, kMaxElements> non_elemental{};  // booleans
  std::array<HeroPathing, 4> hero_pathing{};
  // Per caterpillar rank: ticks in a row in which the hero's position didn't change.
  std::array<int32_t, 4> stillticks{};
  double mouse_pathing_time = 0;  // seconds, of the click that started the leader's mouse pathing
  bool mouse_pathing_hold = false;  // the left button has stayed down since that click
  bool operator==(const GameStateGame&) const = default;
};

// A field goes into one of the two parts, never here.
struct GameState : GameStateRun, GameStateGame {
  bool operator==(const GameState&) const = default;
};

extern GameState GAMESTATE;

// Song song (below 0: silence) starts two ticks on (the main loop's
// CHECK_FOR_QUEUED_MUSIC_CHANGE); a later request replaces it.
void QUEUE_MUSIC_CHANGE(int32_t song);

// GAMESTATE as constructed: every party slot empty with no equipment.
void reset_gamestate();
// GAMESTATE's game parts as constructed; its run parts (GameStateRun and the
// run parts of want and script_log) stay.
void reset_gamestate_for_next_game();
