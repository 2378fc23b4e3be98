// The running game's working folder and the player's file-open filters:
// INWORKINGDIR protects the editor's working copy during live preview.
#pragma once

#include <cstdint>
#include <string>

// The game being played: its absolute path (an .rpg file or a folder, no
// trailing separator); "" when none. Set by the game shell's game selection.
extern std::string source_game;
// The working folder of the running game; during live preview the folder the
// editor named, as given. Set by the game shell.
extern std::string workingdir;
// The running game's archive name, lower case: its lumps are named
// archinym + "." + extension. "" without a game. Set by the game shell.
extern std::string archinym;
// workingdir + "/" + archinym, the start of every per-game lump's path; ""
// without a game. Set and cleared by the game shell with archinym.
extern std::string lumpprefix;
// A new random number's text for every loaded game; caches of game data
// (menu names) are dropped when it changes. Set by the game shell.
extern std::string game_data_cache_key;
// All five empty: no game.
void reset_workingdir();

// File-open filters (os/filelayer.h): 1 hook, 2 open plainly, 3 refuse.
// Files inside workingdir are hooked; opening one for writing while hooked
// files are not writable shows a bug and refuses. "*_debug.txt" and "*.tmp"
// are opened plainly.
int32_t INWORKINGDIR(const std::string& path, bool writing, bool writable);
// Hooks every file but "*_debug.txt".
int32_t HOOK_ALL_FILES(const std::string& path, bool writing, bool writable);
