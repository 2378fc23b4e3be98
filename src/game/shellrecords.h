// The game shell's own state: what one game's loading and title screen hold
// (ShellGame, shell_game) and what the shell keeps for the whole run, across
// games (ShellRun, shell_run). The game's shared globals are the lower
// folders'; game/gamereset.h resets every folder.
#pragma once

#include "os/fontdata.h"
#include "text/text.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct Frame;
struct SpritePalettePair;

// The value display text as map mode last drew it: laid out once per change of
// the text, the page width or the fonts (game.cpp).
struct ValueDisplayLayout {
  std::string text;    // what layout and height were made from
  int32_t height = 0;  // TEXTSIZE of text at the layout's width, as the text is placed by
  TextLayout layout;
  bool operator==(const ValueDisplayLayout&) const = default;
};

struct ShellGame {
  Frame* title_backdrop = nullptr;  // the title screen's backdrop while it shows; the sprite cache's
  std::vector<SpritePalettePair>* picker_sprites = nullptr;  // the open slot picker's sprites (its own); null when none
  std::vector<int32_t> game_font = std::vector<int32_t>(kFontArrayLength);  // the game's ".fnt" as loaded
  ValueDisplayLayout value_display;  // the kept layout of GAMESTATE.shown_string (game.cpp)
  bool operator==(const ShellGame&) const = default;
};
extern ShellGame shell_game;

struct ShellRun {
  // The command line (loading.cpp).
  bool args_scanned = false;       // it chooses at most the first game of a run
  bool bad_game_argument = false;  // an argument named no game and no folder
  std::string browse_start;        // the file browser's start folder
  std::string argv0;               // the program path as invoked
  // The window (windowsettings.cpp).
  bool fullscreen_toggled_by_user = false;  // switched this run; the final clean-up of a game clears it
  // Live preview (livepreview.cpp, lumpreload.cpp).
  std::string spawning_editor_version;  // from the first handshake line; "" before the handshake
  int32_t handshake_wait_ms = 5000;     // how long the handshake waits for each of the editor's lines
  bool receiving_file_updates = false;  // RECEIVE_FILE_UPDATES is running
  std::set<std::string> ignored_lump_extensions;  // extensions no reload pass needs; built on the first pass
  bool general_pass_running = false;              // the general reload pass is running
  // Debug menus' cursors, kept on purpose (debugmenu.cpp, debugtools.cpp).
  int32_t debug_menu_choice = 0;  // the debug menu's cursor, by index
  int32_t formation_cursor = 0;   // the formation tester's cursor
  int32_t formation_set = 0;      // the set that menu was last opened for (0: all, or none)
  bool operator==(const ShellRun&) const = default;
};
extern ShellRun shell_run;

// Gives the title backdrop back to the sprite cache, then a fresh record.
void reset_shell_game();
// A fresh record: the command line not yet looked at, no program path.
void reset_shell_run();
