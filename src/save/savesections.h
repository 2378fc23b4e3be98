// Helpers shared by the save document's section writers and readers: one name
// list for every save reader (so a reader's child loop switches on a small id
// and never compares names as text), node value access in 32 bits, and the
// readers' warning texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "formats/reloadappend.h"
#include "formats/reloadext.h"
#include "save/savegame.h"
#include "save/saverecords.h"
#include "util/util.h"

namespace savedoc {

// The ids 1..12 are the frame's section codes.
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

// While one lives, map_save_offset reads each map's save offset once (the
// sections of one document ask for the current map's more than once) and
// looks at the .map lump once.
class MapOffsetsPass {
 public:
  MapOffsetsPass();
  ~MapOffsetsPass();
  MapOffsetsPass(const MapOffsetsPass&) = delete;
  MapOffsetsPass& operator=(const MapOffsetsPass&) = delete;

 private:
  bool outermost_ = false;
};
// LOAD_MAP_POS_SAVE_OFFSET(map), kept by the pass alive; one read whole is
// kept beyond it while the .map lump stays the same version.
XYPair map_save_offset(int32_t map);

// ---- Writing nodes by name id ------------------------------------------------------

// The text of a save name id.
const char* save_name(int32_t id);

// While one lives, the writers of its document find each name's table index
// once: the first use of a name adds it to the document's table (so the table
// keeps the order of first use) and later ones take the index kept here. A
// scope for a document that already has one shares the outer one.
class WriteNames {
 public:
  explicit WriteNames(RELOAD::Node* node);
  ~WriteNames();
  WriteNames(const WriteNames&) = delete;
  WriteNames& operator=(const WriteNames&) = delete;
  // The index of name id in doc's table (added on first use); -1 when the
  // table can't take it.
  static int32_t index(RELOAD::Doc* doc, int32_t id) {
    const WriteNames* names = save_game.current_names;
    if (names && names->doc_ == doc && id >= 1 && id <= svWep && names->index_[id] >= 0) return names->index_[id];
    return first_index(doc, id);
  }

 private:
  static int32_t first_index(RELOAD::Doc* doc, int32_t id);
  RELOAD::Doc* doc_ = nullptr;
  WriteNames* outer_ = nullptr;
  bool active_ = false;
  int16_t index_[svWep + 1];
};

// A new last child of parent named by id (APPENDCHILDNODE without the name's
// look-up), with no value or the value given.
inline RELOAD::Node* add_child(RELOAD::Node* parent, int32_t id) {
  if (!parent) return nullptr;
  return RELOAD::append_child_inline(parent, WriteNames::index(RELOAD::node_doc(parent), id));
}
// A new node holds no string, so its integer is set in place.
inline RELOAD::Node* add_child(RELOAD::Node* parent, int32_t id, int64_t value) {
  if (!parent) return nullptr;
  return RELOAD::append_child_inline(parent, WriteNames::index(RELOAD::node_doc(parent), id), value);
}
RELOAD::Node* add_child(RELOAD::Node* parent, int32_t id, double value);
RELOAD::Node* add_child(RELOAD::Node* parent, int32_t id, const std::string& value);

// ---- Field tables ------------------------------------------------------------------
// A section's nodes as one table of fields of a record R (which has an int32_t
// `index`, the item number of the list being read or written). The writer
// writes the fields in table order; the reader walks the node's children in
// document order (or, for a table of looked-up fields, takes the first child of
// each name) and then settles every field it did not see.

enum FieldKind : uint8_t {
  fkInt,     // an integer: get, set
  fkFloat,   // a double: getf, setf
  fkString,  // a string: gets, sets (cut to kMaxStringLength, warned about, naming `what`)
  fkFlag,    // no value, written when get is non-zero; read: set(-1), missing: set(0)
  fkGroup,   // no value; holds the fields of sub
  fkList,    // no value; holds `item` children valued 0..count-1, each with the fields of sub
  fkCustom,  // read and write do the node's work; a missing one gets set(fallback)
};

// What reading does about a field the node doesn't hold.
enum FieldMissing : uint8_t {
  fmDefault,      // set to fallback (a group: each of its fields' defaults), silently
  fmWarnDefault,  // warned about, then as fmDefault
  fmKeep,         // left as it is, silently
  fmWarnKeep,     // warned about and left as it is
  fmResettle,     // set to its own value, silently (so that set's bounds apply)
};

template <class R>
struct FieldTable;

template <class R>
struct Field {
  int32_t id;  // the node's name (SaveName)
  FieldKind kind;
  int64_t (*get)(const R&) = nullptr;
  void (*set)(R&, int64_t) = nullptr;
  FieldMissing missing = fmDefault;
  int64_t fallback = 0;
  bool (*when)(const R&) = nullptr;  // written only when true; null: always
  const FieldTable<R>* sub = nullptr;
  // fkList
  int32_t item = 0;
  int32_t (*count)(const R&) = nullptr;   // one past the last item's number
  int32_t (*first)(const R&) = nullptr;   // the first item's number; null: 0
  bool (*item_when)(const R&) = nullptr;  // item `index` is written only when true
  const char* bad_index = nullptr;        // warned + the number for an item outside first..count-1; null: silent
  const char* where = nullptr;            // the list's path in warnings about children not named item
  void (*clear)(R&) = nullptr;            // run before the list's children are read
  void (*begin_item)(R&) = nullptr;       // run before item `index` is written or read
  void (*warn_bad)(const R&, int64_t) = nullptr;  // in place of bad_index's warning
  std::span<const int32_t> quiet{};       // children of the list skipped without a warning
  const char* none_read = nullptr;        // warned + the first item's number when no item was read
  // fkFloat, fkString
  double (*getf)(const R&) = nullptr;
  void (*setf)(R&, double) = nullptr;
  double fallbackf = 0;
  std::string (*gets)(const R&) = nullptr;
  void (*sets)(R&, std::string) = nullptr;
  const char* what = nullptr;
  // fkCustom
  void (*read)(R&, RELOAD::Node*) = nullptr;
  void (*write)(R&, RELOAD::Node* parent) = nullptr;
};

template <class R>
struct FieldTable {
  std::span<const Field<R>> fields;
  const char* proc;   // names the reader in warnings ("gamestate_state_from_reload")
  const char* where;  // the node's path in warnings ("node:/"); null: unexpected children are not warned
  bool lookup = false;  // each field is the first child of its name; other children are not looked at
  std::span<const int32_t> quiet{};  // children skipped without a warning
};

// Whether id is one of the quiet names.
inline bool is_quiet(std::span<const int32_t> quiet, int32_t id) {
  return std::find(quiet.begin(), quiet.end(), id) != quiet.end();
}

template <class R>
void write_fields(const FieldTable<R>& table, R& r, RELOAD::Node* node);
template <class R>
void read_fields(const FieldTable<R>& table, R& r, RELOAD::Node* node);

namespace detail {

// GETINTEGER, without the call for the integer nodes the writers make.
inline int64_t integer_of(RELOAD::Node* node) {
  return node && node->type == RELOAD::ntInteger ? node->ival : RELOAD::GETINTEGER(node);
}

void warn_missing(const char* proc, const char* where, bool lookup, int32_t id);

// The items of a list field into its node.
template <class R>
void write_list(const Field<R>& f, R& r, RELOAD::Node* list) {
  const int32_t n = f.count(r);
  for (int32_t i = f.first ? f.first(r) : 0; i < n; ++i) {
    r.index = i;  // an item's own lists may change it
    if (f.item_when && !f.item_when(r)) continue;
    RELOAD::Node* item = add_child(list, f.item, int64_t{i});
    if (f.begin_item) f.begin_item(r);
    write_fields(*f.sub, r, item);
  }
}

template <class R>
void write_field(const Field<R>& f, R& r, RELOAD::Node* node) {
  switch (f.kind) {
    case fkInt: add_child(node, f.id, f.get(r)); break;
    case fkFloat: add_child(node, f.id, f.getf(r)); break;
    case fkString: add_child(node, f.id, f.gets(r)); break;
    case fkFlag:
      if (f.get(r)) add_child(node, f.id);
      break;
    case fkGroup: write_fields(*f.sub, r, add_child(node, f.id)); break;
    case fkList: write_list(f, r, add_child(node, f.id)); break;
    case fkCustom: f.write(r, node); break;
  }
}

template <class R>
void read_list(const Field<R>& f, const FieldTable<R>& table, R& r, RELOAD::Node* list) {
  const int32_t n = f.count(r);
  const int32_t lo = f.first ? f.first(r) : 0;
  bool any = false;
  if (f.clear) f.clear(r);
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(list); ch; ch = ch->nextSibling) {
    if (name_id(ch) != f.item) {
      if (!is_quiet(f.quiet, name_id(ch))) warn_unexpected(table.proc, f.where, ch);
      continue;
    }
    const int64_t k = integer_of(ch);
    if (k < lo || k >= n) {
      if (f.warn_bad)
        f.warn_bad(r, k);
      else if (f.bad_index)
        RSAV_WARN(f.bad_index + std::to_string(k));
      continue;
    }
    r.index = static_cast<int32_t>(k);
    any = true;
    if (f.begin_item) f.begin_item(r);
    read_fields(*f.sub, r, ch);
  }
  if (!any && f.none_read) RSAV_WARN(f.none_read + std::to_string(lo));
}

template <class R>
void read_field(const Field<R>& f, const FieldTable<R>& table, R& r, RELOAD::Node* ch) {
  switch (f.kind) {
    case fkInt: f.set(r, integer_of(ch)); break;
    case fkFloat: f.setf(r, RELOAD::GETFLOAT(ch)); break;
    case fkString: f.sets(r, string_of(ch, f.what)); break;
    case fkFlag: f.set(r, -1); break;
    case fkGroup: read_fields(*f.sub, r, ch); break;
    case fkList: read_list(f, table, r, ch); break;
    case fkCustom: f.read(r, ch); break;
  }
}

template <class R>
void settle_missing(const Field<R>& f, const FieldTable<R>& table, R& r) {
  if (f.missing == fmWarnDefault || f.missing == fmWarnKeep) warn_missing(table.proc, table.where, table.lookup, f.id);
  if (f.missing == fmKeep || f.missing == fmWarnKeep) return;
  switch (f.kind) {
    case fkFloat: f.setf(r, f.fallbackf); break;
    case fkString: f.sets(r, std::string()); break;
    case fkGroup:
      for (const Field<R>& g : f.sub->fields) settle_missing(g, *f.sub, r);
      break;
    case fkList: break;
    default: f.set(r, f.missing == fmResettle ? f.get(r) : f.fallback);
  }
}

}  // namespace detail

template <class R>
void write_fields(const FieldTable<R>& table, R& r, RELOAD::Node* node) {
  for (const Field<R>& f : table.fields)
    if (!f.when || f.when(r)) detail::write_field(f, r, node);
}

template <class R>
void read_fields(const FieldTable<R>& table, R& r, RELOAD::Node* node) {
  constexpr size_t kMost = 32;
  const size_t n = std::min(table.fields.size(), kMost);
  const uint32_t all = n == kMost ? ~uint32_t{0} : (uint32_t{1} << n) - 1;
  uint32_t seen = 0;  // bit i: field i was met
  if (table.lookup) {
    // The first child of each field's name, found in one pass over the
    // children (reading never changes the node's own children), then read in
    // table order.
    RELOAD::Node* found[kMost];
    for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(node); ch && seen != all; ch = ch->nextSibling) {
      const int32_t id = name_id(ch);
      for (size_t i = 0; i < n; ++i)
        if (!(seen >> i & 1) && table.fields[i].id == id) {
          found[i] = ch;
          seen |= uint32_t{1} << i;
        }
    }
    for (size_t i = 0; i < n; ++i) {
      if (seen >> i & 1)
        detail::read_field(table.fields[i], table, r, found[i]);
      else
        detail::settle_missing(table.fields[i], table, r);
    }
    return;
  }
  for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(node); ch; ch = ch->nextSibling) {
    const int32_t id = name_id(ch);
    size_t i = 0;
    while (i < n && table.fields[i].id != id) ++i;
    if (i == n) {
      if (table.where && !is_quiet(table.quiet, id)) warn_unexpected(table.proc, table.where, ch);
      continue;
    }
    detail::read_field(table.fields[i], table, r, ch);
    seen |= uint32_t{1} << i;
  }
  for (size_t i = 0; i < n; ++i)
    if (!(seen >> i & 1)) detail::settle_missing(table.fields[i], table, r);
}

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
