/*
 * Holds the two global save records, resets them, and takes the one-stat snapshot of a file that
 * decides whether data read from it earlier may be used again.
 */
#include "save/saverecords.h"

#include <chrono>

#include "save/oldsave.h"
#include "save/saveslotquery.h"
#include "util/clock.h"

namespace {

// Longer than any file system's time stamp step (FAT's is two seconds).
constexpr auto kSettledAfter = std::chrono::seconds(3);

}  // namespace

SaveGame save_game;
SaveRun save_run;

void reset_save_game() {
  // Both run before the assignment, which would overwrite the owned document pointer and
  // descriptor.
  forget_embed_document();
  forget_old_file();
  save_game = SaveGame{};
}

void reset_save_run() { save_run = SaveRun{}; }

KeptFile kept_file_now(const std::string& path) {
  KeptFile now;
  now.path = path;
  // With no identity settled stays false, so nothing kept with this record ever holds.
  if (!path_identity(path, now.identity)) return now;
  using std::chrono::system_clock;
  const system_clock::time_point changed(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(now.identity.mtime_sec) + std::chrono::nanoseconds(now.identity.mtime_nsec)));
  now.settled = WALL_NOW() - changed > kSettledAfter;
  return now;
}
