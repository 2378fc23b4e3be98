// The game shell: the program's start-up, choosing, unpacking and loading a
// game (game/loading.cpp), the start of play with the title screen, the
// main-loop tick, the game reset, the final clean-up and the program's exit
// (game/game.cpp). The globals of the running game are state/gameglobals.h's.
#pragma once

#include "gamedata/gamekind.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---- Start-up ----------------------------------------------------------------

// Everything from the debug log's start to the graphics and audio layers: the
// run's folders, the configuration, the option chain (with
// "tarnwick_arguments.txt"), SETMODEX and SETUPMUSIC. args gets the
// arguments no option took. Installs the shell's EXITPROGRAM.
void GAME_STARTUP(std::vector<std::string>& args);
// Game after game until the player quits; never returns.
[[noreturn]] void RUN_GAMES(const std::vector<std::string>& args);

// ---- Game selection -------------------------------------------------------------

// IS_RPG and IS_RPGDIR: gamedata/gamekind.h.
// Takes the game at path: sets source_game (absolute, no trailing separator),
// game_is_folder, GAMESTATE.game_chosen and, for a folder, workingdir.
bool SELECT_RPG_OR_RPGDIR(const std::string& path);
// folder + "/" + name + ".rpg", else ".rpgdir".
bool SEEK_RPG_OR_RPGDIR_AND_SELECT_IT(const std::string& folder, const std::string& name);
// Whether an executable of this name (no folder, no extension) looks for a
// game named like itself beside it.
bool EXE_NAME_SEEKS_GAME(const std::string& exe_name);
// Chooses the game (steps: pending next game, the arguments of the first run,
// the game beside the executable, the file browser). Cancelling the browser
// ends the program with status 0.
void CHOOSE_GAME(const std::vector<std::string>& args);
// Chooses, unpacks and loads a game, up to the game's slice tree.
void SELECT_AND_LOAD_GAME(const std::vector<std::string>& args);

// ---- Start of play -------------------------------------------------------------

// The tick length for a game speed: 16..200 ms; 16 and 33 become 16.666 and
// 33.333 unless the backend waits for the display refresh.
void SET_SPEEDCONTROL(int32_t speed);
void INITGAMEDEFAULTS();
// True to go on, false when the player cancelled.
bool TITLESCREEN();
// From the palette to the first map; false when the game is to be quit.
bool START_OF_PLAY();

// ---- The main loop ----------------------------------------------------------------

// One tick without its wait: false when the loop ends (game over, reset,
// next game).
bool MAIN_LOOP_TICK();
// DOWAIT after a tick.
void END_TICK_WAIT();
// The map-mode steps of an unpaused tick while play is allowed and no page
// fade is pending: MAIN_MENU_REQUEST, PLAYER_CONTROL, hero pathing, the text
// box's controls, vehicles, heroes, NPCs and the slice tree's motion.
void MAP_MODE_CONTROLS();
// Opens the main menu (or runs its replacement script) when asked for or
// queued, once the leader stands on a tile.
void MAIN_MENU_REQUEST();
// Mouse pathing, the use key and the arrows (the first held of up, down,
// left, right starts a 20-pixel step).
void PLAYER_CONTROL();
void DISPLAYALL();
// DISPLAYALL's value display: GAMESTATE.shown_string on page, wrapped at its
// width, the last line at its bottom edge, in the Text UI colour.
void draw_value_display(int32_t page);
void INTERPRET_SCRIPTS();
void SWAP_OR_FADE_PAGE(int32_t& shown, int32_t& drawn);
// QUEUE_FADE_IN and CHECK_FOR_QUEUED_FADE_IN: script/fadequeue.h.
void CHECK_FOR_QUEUED_MUSIC_CHANGE();
bool CHECKFORDEATH();
// After a game over: quit rather than show the title again (no title screen,
// and no load menu, no used save slot, or the game asked to quit).
bool GAME_OVER_QUITS();
// Start of play, ticks and what follows the loop, until this game is quit.
void PLAY_GAME();

// ---- Reset and exit ---------------------------------------------------------------
void RESETGAME();
void RESET_GAME_STATE();
void RESET_MAP_STATE(struct GameMapState& map);
// Ends the process unless the game was browsed for or a next game is pending.
void RESET_GAME_FINAL_CLEANUP();
[[noreturn]] void EXITPROGRAM(bool fadeout, int exitcode);
[[noreturn]] void EXIT_GRACEFULLY(bool fadeout);

// Installs the shell into the lower layers' hooks (EXITPROGRAM, EXIT_GRACEFULLY,
// the option chain's game and common links).
void INSTALL_GAME_SHELL_HOOKS();

// The program path as invoked (argument 0), for the log and the executable-name rule.
void set_program_path(const std::string& path);
