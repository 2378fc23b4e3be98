// The run's globals that the game shell sets and later modules read: the game
// being played, the current map's settings, the inventory and money, the NPC
// definition pools, and what the command-line options asked for.
#pragma once

#include "gamedata/item.h"
#include "gamedata/npcs.h"
#include "os/workingdir.h"  // game_data_cache_key, once declared here

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct IPCChannel;

// ---- The running game (reset by the shell between games) ----------------------
extern bool game_is_folder;              // the lumps are loose in workingdir (the editor's game)
extern double tick_length_ms;            // every screen's SETWAIT; 55 until a game sets it
extern bool death_pending;               // the party died; handled by the next tick
extern bool harm_tile_flash;             // the next drawn frame is first filled with gmap(10)'s colour
extern bool check_for_death;             // something may have killed the party
extern std::vector<int32_t> gmap;        // the current map's settings, resized per game
extern std::array<InventorySlot, inventoryMax + 1> inventory;
extern std::vector<std::string> changed_lumps;        // lumps the editor changed
extern int32_t last_formation;           // the formation fought last; -1 none
extern int32_t gold;                     // the party's money
// NPC definitions: pool 0 the map's, pool 1 the game's global ones.
extern std::array<std::vector<NpcDefinition>, 2> npool;

// ---- Set by the options; kept for every game of the run ----------------------
extern int32_t err_suppress_lvl;   // script errors below this level aren't shown (-errlvl); 0
extern bool autotest_mode;         // -autotest: unpaced ticks, no questions from battles or scripts
extern int32_t autosnap_interval;  // ticks between automatic screenshots (-autosnap); 0 off
extern bool debug_keys_forced;     // -debugkeys: debug keys even where the game disables them
extern bool spawned_by_editor;     // -slave opened the editor's channel
extern IPCChannel* master_channel;  // that channel; null otherwise

// ---- Per game (set by game selection) -----------------------------------------
extern std::string game_settings_dir;  // settings_dir + "/" + the game's short name

// Setting index of the current map; 0 past the end of gmap.
int32_t gmap_word(size_t index);
// Whether bit of gen(44), the suspend bits, is set.
bool gen_suspend_bit(int32_t bit);

// The running game's and the per-game globals as before a game is chosen
// (the options' are reset_gameoptions_state's, game/gameoptions.h).
void reset_game_globals();
