// The save readers' name list and the helpers the section files share.
#include "save/savesections.h"

#include "gamedata/binsize.h"
#include "gamedata/general.h"
#include "gamedata/maplumps.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "sprites/spriteset.h"
#include "util/limits.h"

using namespace RELOAD;

namespace savedoc {

namespace {

// Builds the hash and the text from one literal, so the two can't disagree.
#define SV(id, text) NameListEntry{id, HASHZSTRING(text), text}
constexpr NameListEntry kSaveNames[] = {
    SV(svVer, "ver"), SV(svGameClient, "game_client"), SV(svState, "state"), SV(svScript, "script"),
    SV(svMaps, "maps"), SV(svTags, "tags"), SV(svOnetime, "onetime"), SV(svParty, "party"),
    SV(svInventory, "inventory"), SV(svShops, "shops"), SV(svVehicle, "vehicle"), SV(svSlices, "slices"),
    SV(svCurrentMap, "current_map"), SV(svCaterpillar, "caterpillar"), SV(svHero, "hero"), SV(svX, "x"),
    SV(svY, "y"), SV(svD, "d"), SV(svRandomBattleCountdown, "random_battle_countdown"), SV(svCamera, "camera"),
    SV(svMode, "mode"), SV(svArg1, "arg1"), SV(svArg2, "arg2"), SV(svArg3, "arg3"), SV(svArg4, "arg4"),
    SV(svGold, "gold"), SV(svPlaytime, "playtime"), SV(svDays, "days"), SV(svHours, "hours"),
    SV(svMinutes, "minutes"), SV(svSeconds, "seconds"), SV(svTextbox, "textbox"), SV(svBackdrop, "backdrop"),
    SV(svDamageCap, "damage_cap"), SV(svLevelCap, "level_cap"), SV(svStats, "stats"), SV(svStat, "stat"),
    SV(svCap, "cap"), SV(svGlobals, "globals"), SV(svGlobal, "global"), SV(svInt, "int"),
    SV(svStrings, "strings"), SV(svString, "string"), SV(svStr, "str"), SV(svCol, "col"),
    SV(svBgcol, "bgcol"), SV(svVisible, "visible"), SV(svStyle, "style"),
    SV(svGameoverScript, "gameover_script"), SV(svLoadgameScript, "loadgame_script"), SV(svId, "id"),
    SV(svName, "name"), SV(svSuspend, "suspend"), SV(svNpcs, "npcs"), SV(svPlayer, "player"),
    SV(svObstruction, "obstruction"), SV(svHerowalls, "herowalls"), SV(svNpcwalls, "npcwalls"),
    SV(svRandomenemies, "randomenemies"), SV(svBoxadvance, "boxadvance"), SV(svOverlay, "overlay"),
    SV(svAmbientmusic, "ambientmusic"), SV(svMap, "map"), SV(svNpc, "npc"), SV(svCount, "count"),
    SV(svData, "data"), SV(svSpriteLayer, "sprite_layer"), SV(svActive, "active"),
    SV(svOldSpeed, "old_speed"), SV(svMounting, "mounting"), SV(svRising, "rising"),
    SV(svFalling, "falling"), SV(svInitDismount, "init_dismount"), SV(svTriggerCleanup, "trigger_cleanup"),
    SV(svAhead, "ahead"), SV(svSize, "size"), SV(svSlots, "slots"), SV(svSlot, "slot"), SV(svItem, "item"),
    SV(svNum, "num"), SV(svShop, "shop"), SV(svStock, "stock"), SV(svOrigType, "orig_type"),
    SV(svOrigId, "orig_id"), SV(svOrigStock, "orig_stock"), SV(svLocked, "locked"), SV(svCur, "cur"),
    SV(svMax, "max"), SV(svBase, "base"), SV(svLev, "lev"), SV(svLevGain, "lev_gain"), SV(svExp, "exp"),
    SV(svExpNext, "exp_next"), SV(svExpMult, "exp_mult"), SV(svDefWep, "def_wep"), SV(svHand, "hand"),
    SV(svFrame, "frame"), SV(svInBattle, "in_battle"), SV(svWalkabout, "walkabout"),
    SV(svPortrait, "portrait"), SV(svPic, "pic"), SV(svPal, "pal"), SV(svSpellLists, "spell_lists"),
    SV(svList, "list"), SV(svSpells, "spells"), SV(svSpell, "spell"), SV(svAttack, "attack"),
    SV(svLevelMp, "level_mp"), SV(svVal, "val"), SV(svEquipment, "equipment"), SV(svEquip, "equip"),
    SV(svElements, "elements"), SV(svElement, "element"), SV(svDamage, "damage"), SV(svWeak, "weak"),
    SV(svStrong, "strong"), SV(svAbsorb, "absorb"), SV(svRenameOnAdd, "rename_on_add"),
    SV(svRenameOnStatus, "rename_on_status"), SV(svHideEmptyLists, "hide_empty_lists"),
    SV(svBattleMenus, "battle_menus"), SV(svWep, "wep"),
};
#undef SV

// The document's name-id table belongs to the save readers; this is its one list.
constexpr uint32_t kSaveNamesOwner = HASHZSTRING("gamestate_from_reload");
constexpr int32_t kSaveNamesTable = 0;

// Entry i must have id i + 1 (svVer, id 1, is entry 0), because save_name indexes the list by id -
// 1. The size must equal the last id, svWep. A new name therefore goes into the enum and this list
// at the same position, and a new last name also replaces svWep here and in WriteNames.
static_assert([] {
  for (size_t i = 0; i < std::size(kSaveNames); ++i)
    if (kSaveNames[i].id != static_cast<int32_t>(i) + 1) return false;
  return std::size(kSaveNames) == svWep;
}(), "kSaveNames lists every SaveName in id order");

}  // namespace

// The old count is compared, so only the pass that raises it from 0 is the outermost.
MapOffsetsPass::MapOffsetsPass() { outermost_ = save_game.map_offsets.passes++ == 0; }

MapOffsetsPass::~MapOffsetsPass() {
  --save_game.map_offsets.passes;
  // An inner pass leaves the kept offsets to the outer one. When the outermost ends, the next call
  // looks at the lump again, and only offsets read whole stay.
  if (!outermost_) return;
  save_game.map_offsets.checked = false;
  std::erase_if(save_game.map_offsets.kept, [](const auto& entry) { return !entry.second.whole; });
}

XYPair map_save_offset(int32_t map) {
  MapOffsets& m = save_game.map_offsets;
  // Outside a pass every call looks at the lump; inside one only the first does.
  if (m.passes == 0 || !m.checked) {
    const KeptFile now = kept_file_now(lumpprefix + ".map");
    const int32_t record_bytes = GETBINSIZE(4);
    // A new version of the lump or another record length makes all kept offsets void. A lump that
    // was not settled when it was looked at never holds, so the next check clears them again.
    if (!m.lump.holds(now) || record_bytes != m.record_bytes) {
      m.kept.clear();
      m.lump = now;
      m.record_bytes = record_bytes;
    }
    // Stays false outside a pass, so that later calls keep checking.
    m.checked = m.passes > 0;
  }
  const auto found = m.kept.find(map);
  if (found != m.kept.end()) return found->second.tiles;
  bool whole = false;
  const XYPair tiles = LOAD_MAP_POS_SAVE_OFFSET(map, &whole);
  // Record -1 is read where the file stands: never kept beyond the pass.
  whole = whole && map >= 0;
  // Inside a pass an incomplete result is kept as well, so the map isn't read again until the pass
  // ends. Outside one only a whole result is stored.
  if (whole || m.passes > 0) m.kept[map] = {tiles, whole};
  return tiles;
}

const char* save_name(int32_t id) {
  // Ids start at 1, so id 0, like one past the list, gives an empty text.
  return id >= 1 && id <= static_cast<int32_t>(std::size(kSaveNames)) ? kSaveNames[id - 1].name : "";
}

WriteNames::WriteNames(Node* node) {
  doc_ = node ? GETDOCUMENT(node) : nullptr;
  // A null node, or a document the current scope already serves, leaves this scope inactive; its
  // index_ is then never used. A scope for another document goes on top and hides the outer one
  // until it ends.
  if (!doc_ || (save_game.current_names && save_game.current_names->doc_ == doc_)) return;
  // -1 marks a name whose index isn't known yet; 0 counts as a known index.
  std::fill(std::begin(index_), std::end(index_), int16_t{-1});
  outer_ = save_game.current_names;
  save_game.current_names = this;
  active_ = true;
}

WriteNames::~WriteNames() {
  // Only a scope that installed itself may restore the outer one. Scopes must therefore end in the
  // reverse order of their start.
  if (active_) save_game.current_names = outer_;
}

// The slow path of index(), for a name's first use or a document without a current scope.
int32_t WriteNames::first_index(Doc* doc, int32_t id) {
  if (id < 1 || id > svWep) return -1;
  // Without a scope for this document nothing is remembered, so each call goes to the string
  // table.
  if (!save_game.current_names || save_game.current_names->doc_ != doc) return ADDSTRINGTOTABLE(save_name(id), doc);
  int16_t& kept = save_game.current_names->index_[id];
  // A failed add leaves -1 here, so the next use of the name tries again.
  if (kept < 0) kept = static_cast<int16_t>(ADDSTRINGTOTABLE(save_name(id), doc));
  return kept;
}

Node* add_child(Node* parent, int32_t id, double value) {
  Node* child = add_child(parent, id);
  SETCONTENT(child, value);
  return child;
}

Node* add_child(Node* parent, int32_t id, const std::string& value) {
  Node* child = add_child(parent, id);
  SETCONTENT(child, value);
  return child;
}

namespace detail {

// The lookup flag only picks the wording. For a script node without "suspend" the text is "in
// gamestate_script_from_reload: Did not see expected node node:/suspend".
void warn_missing(const char* proc, const char* where, bool lookup, int32_t id) {
  const std::string at = std::string(where ? where : "") + save_name(id);
  RSAV_WARN(std::string("in ") + proc +
            (lookup ? ": Expected node " + at + " missing" : ": Did not see expected node " + at));
}

}  // namespace detail

// Must run on a node's document before name_id is used to tell its children apart. A null node is
// ignored.
void build_names(Node* node) {
  if (!node) return;
  BUILDNAMEINDEXTABLE(GETDOCUMENT(node), kSaveNames, kSaveNamesTable, 1, kSaveNamesOwner,
                      static_cast<int32_t>(std::size(kSaveNames)));
}

std::string name_of(Node* node) {
  const char* name = node ? node_name(node) : nullptr;
  // A std::string can't be built from a null pointer, so a missing name becomes an empty one.
  return name ? name : "";
}

void warn_unexpected(const char* proc, const char* where, Node* child) {
  RSAV_WARN(std::string("in ") + proc + ": unexpected node " + where + name_of(child));
}

int32_t int_of(Node* node) { return static_cast<int32_t>(GETINTEGER(node)); }

int32_t child_int(Node* node, const char* name) { return int_of(GETCHILDBYNAME(node, name)); }

std::string string_of(Node* node, const char* what) {
  const int32_t length = GETZSTRINGSIZE(node);
  // A string of exactly kMaxStringLength bytes still passes whole and without a warning.
  if (length <= kMaxStringLength) return GETSTRING(node);
  RSAV_WARN(std::string("saved ") + what + " of " + std::to_string(length) + " bytes is cut to " +
            std::to_string(kMaxStringLength));
  // The explicit length copies just the first kMaxStringLength bytes.
  return std::string(GETZSTRING(node), static_cast<size_t>(kMaxStringLength));
}

int32_t picture_of(Node* node, const char* what, int32_t fallback, bool none_ok) {
  return picture_or(GETINTEGER(node), what, fallback, none_ok);
}

int32_t picture_or(int64_t pic, const char* what, int32_t fallback, bool none_ok) {
  // Tested in 64 bits: 4294967296 would narrow to 0 and pass for picture 0, but here it is
  // refused. The fallback is returned as given, without this test.
  if ((pic >= 0 && pic < kGlobalAnimRecord) || (none_ok && pic == -1)) return static_cast<int32_t>(pic);
  RSAV_WARN(std::string("invalid saved ") + what + " picture " + std::to_string(pic) + "; " +
            std::to_string(fallback) + " is used");
  return fallback;
}

bool saved_games_enable(const char* what) {
  // The presence of the named node is what enables saving; its value isn't read.
  return GETCHILDBYNAME(GETCHILDBYNAME(GET_GENERAL_RELD(), "saved_games"), what) != nullptr;
}

}  // namespace savedoc
