// The player's own command-line options (the game link of the option chain)
// and the per-game configuration that is written back when a game ends.
#pragma once

#include <cstdint>
#include <string>

struct IPCChannel;

// ---- Set by the options; kept for every game of the run ----
extern int32_t err_suppress_lvl;   // script errors below this level aren't shown (-errlvl); 0
extern bool autotest_mode;         // -autotest: unpaced ticks, no questions from battles or scripts
extern int32_t autosnap_interval;  // ticks between automatic screenshots (-autosnap); 0 off
extern bool debug_keys_forced;     // -debugkeys: debug keys even where the game disables them
extern bool spawned_by_editor;     // -slave opened the editor's channel
extern IPCChannel* master_channel;  // that channel; null otherwise

// ---- Per game (set by game selection) ----
extern std::string game_settings_dir;  // settings_dir + "/" + the game's short name

// The chain link: consumed words (0 not ours, 1 the option, 2 with its value).
// A -slave channel that can't be opened ends the program with status 1.
int32_t GAME_SETOPTION(const std::string& name, const std::string& value);

// Writes "gfx.fullscreen" into GAMESTATE.fullscreen_config_file when the user
// toggled full-screen this run and the backend can tell the window's state.
void SAVE_GAME_CONFIG();

// Back to the state at program load (the channel is closed).
void reset_gameoptions_state();
