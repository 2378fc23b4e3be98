// The player's file-open filters (INWORKINGDIR protects the editor's working
// copy during live preview), the list of recently opened files that crash
// reports name, and a wait for one message on a channel.
#pragma once

#include <cstdint>
#include <string>

struct IPCChannel;

// The working folder of the running game; during live preview the folder the
// editor named, as given. Set by the game shell.
extern std::string workingdir;
// The running game's archive name, lower case: its lumps are named
// archinym + "." + extension. "" without a game. Set by the game shell.
extern std::string archinym;
// workingdir + "/" + archinym, the start of every per-game lump's path; ""
// without a game. Set and cleared by the game shell with archinym.
extern std::string lumpprefix;

// File-open filters (os/filelayer.h): 1 hook, 2 open plainly, 3 refuse.
// Files inside workingdir are hooked; opening one for writing while hooked
// files are not writable shows a bug and refuses. "*_debug.txt" and "*.tmp"
// are opened plainly.
int32_t INWORKINGDIR(const std::string& path, bool writing, bool writable);
// Hooks every file but "*_debug.txt".
int32_t HOOK_ALL_FILES(const std::string& path, bool writing, bool writable);

// Notes an open of path now; the list keeps the 6 most recent distinct paths.
void LOG_OPENFILE(const char* path);
// Entry index 0..5: its path (the pointer stays valid; the text changes when
// the entry is replaced) and its open time in seconds since program start.
// False for an unused entry, another index, or while the list is being changed.
bool READ_RECENT_FILES_LIST(int32_t index, const char** path, double* time);
// Empties the list (for tests that share one process).
void reset_recent_files();

// Waits up to timeout_ms for a line beginning with prefix, logging and
// dropping other lines. False when the channel closes or time runs out.
bool CHANNEL_WAIT_FOR_MSG(IPCChannel*& channel, const std::string& prefix, std::string& line,
                          int32_t timeout_ms);
