// Games for the script save and timer runs: one open map and Wren, scripts
// that save, change and load a slot or set a timer, and an old save file.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>
#include <string>

// Script names, as the log's noop lines show them.
inline constexpr const char* kSaverScript = "saver";    // the new-game script of save_load_game()
inline constexpr const char* kLoadedScript = "loaded";  // the load-game script of both save games
inline constexpr const char* kTimerScript = "ringer";   // triggered by the timer of timer_game()
inline constexpr int32_t kSaveLoadArg = 42;             // loadfromslot's extra argument

// The new-game script waits 15 ticks, saves into script slot 2, logs a noop,
// waits 3 ticks, sets global 0 to 7, moves Wren, waits 5 ticks and loads slot 2
// with the extra argument 42; a noop after the load would show that it
// resumed. The load-game script logs one noop when global 0 is 0 again and one
// when its custom argument is 42.
GameBuilder save_load_game();

// The new-game script waits 15 ticks, shows plot string 0 and, in the same tick, sets timer 0
// to count 10 at the default speed with trigger script 3; script 3 logs a
// noop and shows plot string 1.
GameBuilder timer_game();

// save_load_game()'s scripts with the old save file of old_save_file(): the
// load-game script runs when its slot loads (the file names it).
GameBuilder old_save_game();
// An old .sav with slot 0 used: Wren renamed "Oldie" at level 7 on map 0 at
// tile (9, 6), 345 gold, global 0 = 0, the load-game script in its general data.
std::string old_save_file();
