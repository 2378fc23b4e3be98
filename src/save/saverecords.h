// The save folder's state: what one game uses (SaveGame) and what lasts the
// run (SaveRun). Each reset releases what its record owns and assigns a fresh
// record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "os/fileio.h"
#include "util/util.h"

namespace savedoc {
class WriteNames;
}
class SaveFolderListing;

// A game file as it was when something read from it was kept: what was read
// still holds while the path names the same version of the file. A version
// changed shortly before it was looked at isn't trusted (settled is false): a
// rewrite within the file system's time stamp granularity could keep its
// length and time, so its identity tells it from nothing.
struct KeptFile {
  std::string path;
  FileIdentity identity;
  bool settled = false;  // the file exists and was last changed well before it was looked at
  bool operator==(const KeptFile&) const = default;
  // Whether what was read from this version holds for the file as `now` found it.
  bool holds(const KeptFile& now) const { return settled && path == now.path && identity == now.identity; }
};
// The file at path now (one stat).
KeptFile kept_file_now(const std::string& path);

// The embed codes' root: the document of one slot file, kept with the file's
// identity until a code asks for another slot or the file changed.
struct EmbedDocument {
  RELOAD::Doc* doc = nullptr;  // owned; null: none kept
  KeptFile file;               // the slot file it was loaded from, as it was then
  bool operator==(const EmbedDocument&) const = default;
};

// The maps' save offsets: each read once while a MapOffsetsPass lives, and
// those read whole kept while the .map lump stays the same version.
struct MapOffsets {
  struct Offset {
    XYPair tiles;
    bool whole = false;  // read whole and silently: outlives the pass
    bool operator==(const Offset&) const = default;
  };
  int32_t passes = 0;              // MapOffsetsPass scopes alive
  bool checked = false;            // the live passes checked the lump already
  KeptFile lump;                   // the .map lump when `kept` was read
  int32_t record_bytes = 0;        // its record length then
  std::map<int32_t, Offset> kept;  // map number -> its save offset in tiles
  bool operator==(const MapOffsets&) const = default;
};

// The game's own .gen as the state section's writer last read it.
struct ShippedGen {
  KeptFile lump;
  std::array<int32_t, kGenSize> words{};
  bool operator==(const ShippedGen&) const = default;
};

// The portraits of the hero definitions as the party's writer read them from
// the kept heroes.reld: they hold while it keeps that same document.
struct HeroPortraits {
  const RELOAD::Doc* doc = nullptr;  // the document they were read from (compared only)
  std::string path;                  // its file, and that file's version when it was read
  FileIdentity identity;
  // hero id -> its definition's portrait sprite and palette; nullopt: the file has no such hero
  std::map<int32_t, std::optional<XYPair>> portraits;
  bool operator==(const HeroPortraits&) const = default;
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
  MapOffsets map_offsets;                        // the maps' save offsets kept
  ShippedGen shipped_gen;                        // the game's own .gen kept
  HeroPortraits hero_portraits;                  // the hero definitions' portraits kept
  EmbedDocument embed;                           // the slot document the embed codes read
  OldFileKept old_file;                          // the old save file the preview keeps open
  const RELOAD::Doc* sprite_layer_doc = nullptr;  // the document the script layer was last loaded from (compared only)
  bool operator==(const SaveGame&) const = default;
};
extern SaveGame save_game;

struct SaveRun {
  std::string savedir;       // the folder of the .rsav files, no trailing slash; set by INIT_SAVE_SYSTEM
  std::string old_savefile;  // <game folder><save name>.sav, the old single save file
  uint64_t temporary_count = 0;  // temporary files this process's saves have named: keeps those names apart
  bool operator==(const SaveRun&) const = default;
};
extern SaveRun save_run;

// Frees the kept embed document and closes the kept old file, then a fresh SaveGame.
void reset_save_game();
void reset_save_run();
