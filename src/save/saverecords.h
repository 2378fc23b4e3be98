// The save folder's state: what one game uses (SaveGame) and what lasts the
// run (SaveRun). Each reset releases what its record owns and assigns a fresh
// record.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "formats/reload.h"
#include "os/fileio.h"
#include "util/util.h"

namespace savedoc {
class WriteNames;
}
class SaveFolderListing;

// The embed codes' root: the document of one slot file, kept with the file's
// identity until a code asks for another slot or the file changed.
struct EmbedDocument {
  RELOAD::Doc* doc = nullptr;  // owned; null: none kept
  std::string path;            // the slot file it was loaded from
  FileIdentity identity;       // that file when it was loaded
  bool operator==(const EmbedDocument&) const = default;
};

// The maps' save offsets, each read once while a MapOffsetsPass lives.
struct MapOffsets {
  int32_t passes = 0;              // MapOffsetsPass scopes alive
  std::map<int32_t, XYPair> kept;  // map number -> its save offset in tiles
  bool operator==(const MapOffsets&) const = default;
};

// The old single save file as the preview keeps it open, with the path it was
// opened by and what that path named then.
struct OldFileKept {
  int fd = -1;  // owned; -1: none kept
  std::string path;
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const OldFileKept&) const = default;
};

struct SaveGame {
  int32_t lastsaveslot = 0;                      // one more than the last normal slot saved or loaded; 0 none
  int32_t context_slot = -1;                     // the slot of the document being written or read (labels warnings)
  std::string context_prefix;                    // that slot's prefix
  savedoc::WriteNames* current_names = nullptr;  // the innermost WriteNames scope, null outside one
  const SaveFolderListing* listing = nullptr;     // the innermost SaveFolderListing scope, null outside one
  MapOffsets map_offsets;                        // the offsets kept by the live MapOffsetsPass
  EmbedDocument embed;                           // the slot document the embed codes read
  OldFileKept old_file;                          // the old save file the preview keeps open
  const RELOAD::Doc* sprite_layer_doc = nullptr;  // the document the script layer was last loaded from (compared only)
  bool operator==(const SaveGame&) const = default;
};
extern SaveGame save_game;

struct SaveRun {
  std::string savedir;       // the folder of the .rsav files, no trailing slash; set by INIT_SAVE_SYSTEM
  std::string old_savefile;  // <game folder><save name>.sav, the old single save file
  bool operator==(const SaveRun&) const = default;
};
extern SaveRun save_run;

// Frees the kept embed document and closes the kept old file, then a fresh SaveGame.
void reset_save_game();
void reset_save_run();

inline auto& savedir = save_run.savedir;
inline auto& old_savefile = save_run.old_savefile;
inline auto& lastsaveslot = save_game.lastsaveslot;
