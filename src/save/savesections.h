// Helpers shared by the save document's section writers and readers: one name
// list for every save reader (so a reader's child loop switches on a small id
// and never compares names as text), node value access in 32 bits, and the
// readers' warning texts.
#pragma once

#include <cstdint>
#include <string>

#include "formats/reloadext.h"

namespace savedoc {

// The ids 1..12 are the frame's section codes; the table is merged into the one
// the frame builds (same owner), so both agree on every id.
enum SaveName : int32_t {
  svVer = 1, svGameClient, svState, svScript, svMaps, svTags, svOnetime, svParty, svInventory, svShops,
  svVehicle, svSlices,
  // state
  svCurrentMap, svCaterpillar, svHero, svX, svY, svD, svRandomBattleCountdown, svCamera, svMode, svArg1,
  svArg2, svArg3, svArg4, svGold, svPlaytime, svDays, svHours, svMinutes, svSeconds, svTextbox, svBackdrop,
  svDamageCap, svLevelCap, svStats, svStat, svCap,
  // script
  svGlobals, svGlobal, svInt, svStrings, svString, svStr, svCol, svBgcol, svVisible, svStyle,
  svGameoverScript, svLoadgameScript, svId, svName, svSuspend, svNpcs, svPlayer, svObstruction, svHerowalls,
  svNpcwalls, svRandomenemies, svBoxadvance, svOverlay, svAmbientmusic,
  // maps, tags, slices, vehicle
  svMap, svNpc, svCount, svData, svSpriteLayer, svActive, svOldSpeed, svMounting, svRising, svFalling,
  svInitDismount, svTriggerCleanup, svAhead,
  // inventory and shops
  svSize, svSlots, svSlot, svItem, svNum, svShop, svStock, svOrigType, svOrigId, svOrigStock,
  // party
  svLocked, svCur, svMax, svBase, svLev, svLevGain, svExp, svExpNext, svExpMult, svDefWep, svHand, svFrame,
  svInBattle, svWalkabout, svPortrait, svPic, svPal, svSpellLists, svList, svSpells, svSpell, svAttack,
  svLevelMp, svVal, svEquipment, svEquip, svElements, svElement, svDamage, svWeak, svStrong, svAbsorb,
  svRenameOnAdd, svRenameOnStatus, svHideEmptyLists, svBattleMenus, svWep,
};

// Gives the node's document the save readers' name ids (once per document).
void build_names(RELOAD::Node* node);
// The child's id in that table; 0 (or beyond the table) for a name no save
// reader knows.
inline int32_t name_id(const RELOAD::Node* child) { return RELOAD::name_id_of(child); }

// The node's name, "" without one.
std::string name_of(RELOAD::Node* node);
// RSAV_WARN("in <proc>: unexpected node <where>" + the child's name).
void warn_unexpected(const char* proc, const char* where, RELOAD::Node* child);

// The node's integer kept in 32 bits (the low 32 bits); 0 for a null node.
int32_t int_of(RELOAD::Node* node);
// The integer of the first child of that name; 0 when it is missing.
int32_t child_int(RELOAD::Node* node, const char* name);

// The node's string; one longer than kMaxStringLength bytes is warned about
// (naming what it is) and cut to that length.
std::string string_of(RELOAD::Node* node, const char* what);
// A saved sprite number: 0..kGlobalAnimRecord - 1, or -1 (none) where none_ok.
// Anything else, checked before it is narrowed, is warned about and gives
// fallback, so no picture load sees a record it counts as a bug.
int32_t picture_or(int64_t pic, const char* what, int32_t fallback, bool none_ok = false);
// picture_or of the node's integer.
int32_t picture_of(RELOAD::Node* node, const char* what, int32_t fallback, bool none_ok = false);

// The game's general settings enable saving what its "saved_games" node names
// ("strings", "sprite_layer").
bool saved_games_enable(const char* what);

}  // namespace savedoc

// ---- Pieces of the sections that have procedures of their own ----------------------

// The plot strings that are not in their reset state, as a new "strings" child
// of the script node (only when the game enables saved strings).
void GAMESTATE_STRINGS_TO_RELOAD(RELOAD::Node* script);
// Plot strings from a "strings" node; nothing when saved strings are off.
void GAMESTATE_STRINGS_FROM_RELOAD(RELOAD::Node* strings);
// The named child of parent (made when missing) with "id" = script id.
void SCRIPT_TRIGGER_TO_RELOAD(RELOAD::Node* parent, const char* name, int32_t script_id);
// The script id of a trigger node; 0 for a null node or one without "id".
int32_t SCRIPT_TRIGGER_FROM_RELOAD(RELOAD::Node* trigger);
// The current map's NPC instances: "npcs" below the map node (written empty).
void GAMESTATE_NPCS_TO_RELOAD(RELOAD::Node* map_node, int32_t map);
// Clears every NPC instance, then loads the node's "npc" children with the
// map's save offset.
void GAMESTATE_NPCS_FROM_RELOAD(RELOAD::Node* npcs, int32_t map);
// One spell list of a party slot under its "list" node, and back.
void GAMESTATE_SPELLLIST_TO_RELOAD(int32_t slot, int32_t list, RELOAD::Node* list_node);
void GAMESTATE_SPELLLIST_FROM_RELOAD(int32_t slot, int32_t list, RELOAD::Node* list_node);
