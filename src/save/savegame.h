// Save slots and the save system: the save folder, slot files, saving and
// loading the whole game state as one RELOAD document, slot queries, previews,
// the globals-only saves, and the frame of the save document.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "formats/reload.h"
#include "save/saverecords.h"
#include "state/gamestate.h"

// ---- The save system ------------------------------------------------------------

// savedir, old_savefile and lastsaveslot are in save/saverecords.h.

// Chooses savedir and the old save file path for the running game and clears
// what killed saves left there. The folder itself is made by the first save.
void INIT_SAVE_SYSTEM();
// <settings folder>/<save name>/ (created), or the game's settings folder + "/"
// for an empty name.
std::string FALLBACK_SAVE_LOCATION(const std::string& save_name);
// <savedir>/<prefix><slot>.rsav
std::string SAVE_SLOT_FILE(int32_t slot, const std::string& prefix = "");
// True when prefix holds no path.
bool SAVE_PREFIX_OK(const std::string& prefix);
// The game's last normal slot: gen(197) - 1, 3 when the count is 0.
int32_t LAST_SAVE_SLOT();
void SET_LAST_SAVE_SLOT(int32_t value);

// Writes the whole game state into the slot's file; false (reported) when the
// old file was kept.
bool SAVEGAME(int32_t slot, const std::string& prefix);
// Replaces the game state from the slot; a slot that can't be loaded is fatal.
void LOADGAME(int32_t slot, const std::string& prefix);
// Loads the slot's .rsav file; the error text, empty on success.
std::string NEW_LOADGAME(int32_t slot, const std::string& prefix);
bool SAVE_SLOT_USED(int32_t slot, const std::string& prefix);

// While one lives, the slot queries (used, previews, counts) learn whether a
// slot's file is in savedir from one listing of it, read when the scope
// opened, in place of a stat per slot. A name listed is still checked as
// before; a name not listed counts as missing, so a slot file created while
// the scope lives goes unseen until it ends. Names compare as a stat does:
// exactly, except that a listed name equal to the slot's but for ASCII case
// is left to the file system (which may ignore case), and a folder holding a
// name outside ASCII isn't trusted to a listing at all. Scopes nest; outside
// one, or for another folder than the one listed, each query stats as before.
class SaveFolderListing {
 public:
  SaveFolderListing();
  ~SaveFolderListing();
  SaveFolderListing(const SaveFolderListing&) = delete;
  SaveFolderListing& operator=(const SaveFolderListing&) = delete;
  // False only when folder is the one listed and no name there matches name
  // in any ASCII case: a stat of folder/name would have found nothing.
  bool may_hold(const std::string& folder, const std::string& name) const;

 private:
  std::string folder_;                     // the folder listed (savedir when the scope opened)
  std::unordered_set<std::string> lower_;  // its entries' names, ASCII lower case
  bool listed_ = false;                    // the listing was read whole and may be trusted
  const SaveFolderListing* outer_;         // the scope this one hides
};
bool NEW_SAVE_SLOT_USED(int32_t slot, const std::string& prefix);
void ERASE_SAVE_SLOT(int32_t slot);
int32_t COUNT_USED_SAVE_SLOTS();
int32_t NEW_COUNT_USED_SAVE_SLOTS();

// One slot's preview for the load and save screens; the caller owns it.
struct SlotPreview {
  bool valid = false;
  int32_t current_map = 0;
  HeroState hero[4];
  int32_t hero_id[4] = {};  // hero id + 1, 0 an empty party slot
  std::string playtime;
  std::string leader_name;
  int32_t leader_lev = 0;
};
void GET_SAVE_SLOT_PREVIEW(int32_t slot, SlotPreview& preview);
void NEW_GET_SAVE_SLOT_PREVIEW(int32_t slot, SlotPreview& preview);

// Globals first..last into / out of the slot's file (empty prefix).
void SAVEGLOBALVARS(int32_t slot, int32_t first, int32_t last);
void LOADGLOBALVARS(int32_t slot, int32_t first, int32_t last);
void NEW_LOADGLOBALVARS(int32_t slot, int32_t first, int32_t last);

// Logs "Save slot <prefix><slot>: " + message (the document being read).
void RSAV_WARN(const std::string& message);
// Every inventory slot's caption rebuilt; the inventory readers call it.
void REBUILD_INVENTORY_CAPTIONS();

// ---- The save document -----------------------------------------------------------

// Fills an empty root "rsav": "ver" 6, "game_client", then the sections.
void GAMESTATE_TO_RELOAD(RELOAD::Node* root);
// Replaces the game state from a document root; never stops on bad contents.
void GAMESTATE_FROM_RELOAD(RELOAD::Node* root);

// ---- Section writers and readers (save/savesections*) ------------------------------
// Each writer creates its own child of the root by name; each reader takes its
// section node, or null to apply its defaults. Warnings go through RSAV_WARN.
void GAMESTATE_STATE_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_SCRIPT_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_SLICES_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_MAPS_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_TAGS_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_ONETIME_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_PARTY_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_INVENTORY_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_SHOPS_TO_RELOAD(RELOAD::Node* parent);
void GAMESTATE_VEHICLE_TO_RELOAD(RELOAD::Node* parent);

void GAMESTATE_STATE_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_SCRIPT_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_SLICES_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_MAPS_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_TAGS_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_ONETIME_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_PARTY_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_INVENTORY_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_SHOPS_FROM_RELOAD(RELOAD::Node* node);
void GAMESTATE_VEHICLE_FROM_RELOAD(RELOAD::Node* node);

// The script node's "globals": globals first..last replaced in the document /
// read from it (a null script zeroes first..last, with a warning).
void GAMESTATE_GLOBALS_TO_RELOAD(RELOAD::Node* script, int32_t first, int32_t last);
void GAMESTATE_GLOBALS_FROM_RELOAD(RELOAD::Node* script, int32_t first, int32_t last);
