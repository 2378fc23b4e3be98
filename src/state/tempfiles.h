// Housekeeping of run folders under the system temporary folder: this run's
// keep-alive file (rewritten through a renamed temporary file and kept locked
// for the whole run, so other players can tell that the folder is in use),
// the removal of run folders that players which died left behind, and the
// deletion of this run's map-state temporary files. Keep-alive dates and ages
// are taken from the wall clock (WALL_NOW, util/clock.h). The open keep-alive
// file is a field of state_run (state/staterecords.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// Writes tmpdir + "keepalive.tmp": the local date and time "YYYY-MM-DD
// hh:mm:ss" and a line end. The text goes to "keepalive.new", which is locked
// (flock, exclusive) before it is renamed over the old file, whose lock is
// dropped only then, so the name always leads to a locked file while the run
// lasts. A failure is logged and keeps the old file and its lock; a file
// system without locks gets the file unlocked (logged).
void REFRESH_KEEPALIVE_FILE();
// Drops the keep-alive lock (end of the run, the run's reset, or tests).
void release_keepalive_lock();

// Whole days since midnight of the date in the first 10 bytes of a keep-alive
// file; bytes it lacks read as "YYYY-MM-DD", so a file without a date reads
// as year 0 (long ago). A file that can't be opened is logged and gives 0.
int32_t READ_KEEPALIVE_AS_DAYS(const std::string& path);
// Whole days since midnight of the date YYYYMMDD that starts a run folder's
// name after "tarnwick" (or the name itself without that prefix). A name too
// short for a date is logged and gives 0.
int32_t GUESS_AGE_BY_TMPDIR_NAME(const std::string& name);

// "tarnwick" + 14 digits + "." + 1 to 3 digits + ".tmp", exactly.
bool is_run_folder_name(std::string_view name);
// Some open file other than this call's holds a lock on path, or the lock
// can't be tested (which also counts as in use). False when nothing is there.
bool keepalive_is_held(const std::string& path);

// Removes the run folders beside tmpdir of players that are gone. Only folders
// named as run folders, that are real folders (not links) of this user, whose
// keep-alive file no process holds locked, and whose age is known and more
// than 3 days (by the keep-alive date) or 14 days (by the name's date, when
// there is no readable keep-alive date). Every folder left is logged with why.
void CLEANUP_OTHER_TEMP_FILES();
// Deletes the files in tmpdir whose lower-cased name starts with "map" or
// "state" and ends in ".tmp" (map-state snapshots).
void DELETETEMPS();
