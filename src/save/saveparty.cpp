// The save document's "party" section: the 41 party slots. A saved hero is
// re-added from its definition at the saved level, then overwritten field by
// field from the document.
#include <string>

#include "formats/reloadext.h"
#include "gamedata/attack.h"
#include "gamedata/gamedatarecords.h"
#include "gamedata/heroes.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/partyupdates.h"
#include "state/roster.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

// Party slots are written and read through nested field tables whose lambdas reach the live hero
// through a cursor holding the party slot and a list index. Writing emits a node for every slot
// and drops entries that are empty or, for portraits, equal to the hero's definition. Reading
// first lets ADDHERO build the hero, then applies the tables on top, so fields that are absent can
// keep the definition's values while lists are cleared and refilled. Base stats are recomputed
// last, and party updates are held back until all slots are done.
constexpr const char* kProc = "gamestate_party_from_reload";
constexpr int32_t kLevelMpSlots = 8;
constexpr int32_t kEquipSlots = 5;

// The portrait hero id's definition gives, from the kept heroes.reld (read
// from it once while it keeps the same document); a hero the file doesn't
// hold comes from LOADHERODATA (the .dt0 lump, else blank).
XYPair defined_portrait(int32_t id) {
  // May be null; both cached paths are then skipped and the definition is loaded below.
  const HeroesDocument* heroes = kept_heroes_document();
  // A version changed just before it was parsed is parsed again at each use,
  // and its new document may take the old one's address: nothing is kept.
  if (heroes && !heroes->settled)
    if (Node* node = kept_hero_node(id)) return read_hero_portrait(node);
  if (heroes && heroes->settled) {
    // A reference into save_game, so what is added here is still there for the next portrait asked
    // for.
    HeroPortraits& kept = save_game.hero_portraits;
    // Document pointer, path and identity must all match. A difference in one of them drops every
    // kept portrait at once, so entries from two documents never mix.
    if (kept.doc != heroes->doc || kept.path != heroes->path || kept.identity != heroes->identity)
      kept = HeroPortraits{heroes->doc, heroes->path, heroes->identity, {}};
    // A new id gets an empty entry, and added is true only that first time. If the file has no
    // such hero the entry stays empty, which stops the node search from being repeated.
    const auto [at, added] = kept.portraits.try_emplace(id);
    if (added)
      if (Node* node = kept_hero_node(id)) at->second = read_hero_portrait(node);
    // An empty entry means the heroes document lacks this hero, so control falls through to
    // LOADHERODATA.
    if (at->second) return *at->second;
  }
  // This result is not put in the cache; a hero found only here is loaded again at each call.
  HeroDefinition definition;
  LOADHERODATA(definition, id);
  return {definition.portrait_sprite, definition.portrait_palette};
}

// The cursor the table lambdas receive. It is made anew for each slot when reading, so
// recompute_base can't leak from one hero to the next; the writer reuses one and refreshes
// portrait_default before each portrait.
struct SlotRecord {
  int32_t index = 0;  // item of the list being read or written
  int32_t slot = 0;   // party slot
  bool recompute_base = false;      // a stat without "base" was read
  XYPair portrait_default{};        // the definition's portrait sprite and palette (writing)
};
using P = SlotRecord;

// Keeps the low 32 bits without a range check: 4294967297 becomes 1. Values used as indexes are
// therefore checked while still 64-bit.
int32_t narrow(int64_t v) { return static_cast<int32_t>(v); }
// Returns a changeable hero even from a const cursor, since the cursor only says where the hero
// is.
HeroState& hero_of(const P& r) { return GAMESTATE.party[r.slot]; }
// Hero id 0 is a real hero; a negative id marks an empty slot.
bool has_hero(const P& r) { return hero_of(r).id >= 0; }

// Builds the row for one plain integer member. When the node is missing, the value ADDHERO gave
// the hero stays.
template <int32_t HeroState::*M>
constexpr Field<P> hero_int(int32_t id) {
  return {.id = id,
          .kind = fkInt,
          .get = [](const P& r) -> int64_t { return hero_of(r).*M; },
          .set = [](P& r, int64_t v) { hero_of(r).*M = narrow(v); },
          .missing = fmKeep};
}

// Stat `index` (an empty stat is not written; one without "base" has its
// base recomputed from max once the slot is read).
template <HeroStats HeroState::*M>
constexpr Field<P> stat_int(int32_t id) {
  // M picks the stat block (cur or max) and index the stat within it, so two instantiations serve
  // all the stats.
  return {.id = id,
          .kind = fkInt,
          .get = [](const P& r) -> int64_t { return (hero_of(r).*M)[r.index]; },
          .set = [](P& r, int64_t v) { (hero_of(r).*M)[r.index] = narrow(v); }};
}
constexpr Field<P> kStatFields[] = {
    stat_int<&HeroState::cur>(svCur),
    stat_int<&HeroState::max>(svMax),
    {.id = svBase, .kind = fkCustom, .set = [](P& r, int64_t) { r.recompute_base = true; },
     .read = [](P& r, Node* node) { hero_of(r).base[r.index] = int_of(node); },
     .write = [](P& r, Node* stat) { add_child(stat, svBase, int64_t{hero_of(r).base[r.index]}); }},
};
// "base" splits its handling: read stores a value that is present, while set runs for one that is
// missing and only raises the flag. The value can't be worked out on the spot, because the
// recompute covers the whole slot and needs every max read first.
constexpr FieldTable<P> kStatTable{kStatFields, kProc, nullptr, true};

constexpr Field<P> kHandFields[] = {
    // A frame read marks the hand positions as the slot's own.
    {.id = svX, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).hand[r.index].x; },
     .set = [](P& r, int64_t v) {
       // The hand list is written only while hand_set is nonzero, so setting it here also makes
       // positions that were read get saved again next time.
       hero_of(r).hand_set = -1;
       hero_of(r).hand[r.index].x = narrow(v);
     }},
    {.id = svY, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).hand[r.index].y; },
     .set = [](P& r, int64_t v) { hero_of(r).hand[r.index].y = narrow(v); }},
};
constexpr FieldTable<P> kHandTable{kHandFields, kProc, nullptr, true};

// A picture's sprite and palette; a bad sprite number keeps what ADDHERO set
// (a portrait may be -1, none).
template <int32_t HeroState::*Pic, int32_t HeroState::*Pal, bool NoneOk>
constexpr Field<P> kPictureFields[] = {
    {.id = svPic, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).*Pic; },
     .set = [](P& r, int64_t v) {
       // Picks the word for picture_or's message by comparing the template's member pointer, so
       // one row definition can serve several pictures.
       const char* what = Pic == &HeroState::battle_pic ? "in_battle"
                          : Pic == &HeroState::walk_pic ? "walkabout"
                                                        : "portrait";
       // The current picture is passed as the fallback, which works because ADDHERO has already
       // filled it in.
       hero_of(r).*Pic = picture_or(v, what, hero_of(r).*Pic, NoneOk);
     },
     .missing = fmKeep},
    {.id = svPal, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).*Pal; },
     .set = [](P& r, int64_t v) { hero_of(r).*Pal = narrow(v); }, .missing = fmKeep},
};
template <int32_t HeroState::*Pic, int32_t HeroState::*Pal, bool NoneOk>
constexpr FieldTable<P> kPictureTable{kPictureFields<Pic, Pal, NoneOk>, kProc, "_ch2://"};

// Only what differs from the hero's definition is written.
constexpr Field<P> kPortraitFields[] = {
    {.id = svPic, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).portrait_pic; },
     .set = [](P& r, int64_t v) { hero_of(r).portrait_pic = picture_or(v, "portrait", hero_of(r).portrait_pic, true); },
     .missing = fmKeep, .when = [](const P& r) { return hero_of(r).portrait_pic != r.portrait_default.x; }},
    {.id = svPal, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).portrait_pal; },
     .set = [](P& r, int64_t v) { hero_of(r).portrait_pal = narrow(v); }, .missing = fmKeep,
     .when = [](const P& r) { return hero_of(r).portrait_pal != r.portrait_default.y; }},
};
// Separate from the picture tables because its rows compare with portrait_default. If the
// definition gives sprite 12 and palette -1 and the hero has 12 and 3, only the palette 3 is
// written; on reading, the missing sprite keeps the one ADDHERO set.
constexpr FieldTable<P> kPortraitTable{kPortraitFields, kProc, "_ch2://"};

constexpr Field<P> kLevelMpFields[] = {
    {.id = svVal, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).level_mp[r.index]; },
     .set = [](P& r, int64_t v) { hero_of(r).level_mp[r.index] = narrow(v); }},
};
constexpr FieldTable<P> kLevelMpTable{kLevelMpFields, kProc, nullptr, true};

constexpr Field<P> kEquipFields[] = {
    {.id = svItem, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).equip[r.index].id; },
     .set = [](P& r, int64_t v) { hero_of(r).equip[r.index].id = narrow(v); }, .fallback = -1},
};
// The fallback is -1, not 0, because item id 0 is a real item: an equip node without an item reads
// as empty.
constexpr FieldTable<P> kEquipTable{kEquipFields, kProc, nullptr, true};

constexpr Field<P> kElementFields[] = {
    {.id = svDamage, .kind = fkFloat,
     .getf = [](const P& r) { return static_cast<double>(hero_of(r).elementals[r.index]); },
     .setf = [](P& r, double v) { hero_of(r).elementals[r.index] = static_cast<float>(v); }, .fallbackf = 1.0},
};
// Values pass through the document as double and are held as float. A missing damage value falls
// back to 1.0.
constexpr FieldTable<P> kElementTable{kElementFields, kProc, nullptr, true};
constexpr int32_t kQuietElements[] = {svWeak, svStrong, svAbsorb};

// Every list is written, even one without spells, and carries its number as the node's value,
// which is what the reader goes by.
void write_spell_lists(P& r, Node* slot) {
  Node* lists = add_child(slot, svSpellLists);
  for (int32_t l = 0; l < kSpellLists; ++l)
    GAMESTATE_SPELLLIST_TO_RELOAD(r.slot, l, add_child(lists, svList, int64_t{l}));
}

void read_spell_lists(P& r, Node* node) {
  for (Node* list = FIRSTCHILD(node); list; list = NEXTSIBLING(list)) {
    if (name_id(list) != svList) {
      warn_unexpected(kProc, "_ch2://", list);
      continue;
    }
    // The list number comes from the node's value, not from its place among the siblings, so order
    // in the document doesn't matter.
    const int64_t k = GETINTEGER(list);
    // Tested as 64-bit before the cast below; narrowing first could fold a huge number onto a
    // valid list.
    if (k < 0 || k >= kSpellLists) {
      RSAV_WARN("invalid spell list id " + std::to_string(k));
      continue;
    }
    GAMESTATE_SPELLLIST_FROM_RELOAD(r.slot, static_cast<int32_t>(k), list);
  }
}

void write_portrait(P& r, Node* slot) {
  // Must come before write_fields, whose conditions compare the hero with this default. The
  // portrait row applies only to slots with a hero, so no definition is looked up for id -1.
  r.portrait_default = defined_portrait(hero_of(r).id);
  write_fields(kPortraitTable, r, add_child(slot, svPortrait));
}

constexpr int32_t kQuietSlotNames[] = {svRenameOnAdd, svRenameOnStatus, svHideEmptyLists, svBattleMenus, svWep};

// Reading a list replaces what ADDHERO put there: the writer leaves out empty
// entries, so an entry the document does not name was empty when saved.
constexpr Field<P> kSlotFields[] = {
    // "id" and "lev" are read first, by ADDHERO.
    {.id = svId, .kind = fkInt, .get = [](const P& r) -> int64_t { return hero_of(r).id; }, .set = [](P&, int64_t) {},
     .missing = fmKeep, .when = has_hero},
    {.id = svName, .kind = fkString, .missing = fmKeep, .gets = [](const P& r) { return hero_of(r).name; },
     .sets = [](P& r, std::string v) { hero_of(r).name = std::move(v); }, .what = "hero name"},
    {.id = svLocked, .kind = fkFlag, .get = [](const P& r) -> int64_t { return hero_of(r).locked; },
     .set = [](P& r, int64_t v) { hero_of(r).locked = v ? -1 : 0; }},
    {.id = svStats, .kind = fkList, .missing = fmWarnKeep, .sub = &kStatTable, .item = svStat,
     .count = [](const P&) { return kHeroStats; },
     .item_when = [](const P& r) {
       // A stat is left out only when all three values are 0. A hero with cur 0, max 50 and base
       // 45 still has the stat written, so the max survives the load.
       const HeroState& h = hero_of(r);
       return h.cur[r.index] || h.max[r.index] || h.base[r.index];
     },
     .bad_index = "invalid stat id ", .where = "_ch2://",
     .clear = [](P& r) {
       // Wipes the definition's stats before the saved ones are applied; a stat absent from the
       // document was all zero when saved.
       hero_of(r).cur.fill(0);
       hero_of(r).max.fill(0);
       hero_of(r).base.fill(0);
     }},
    hero_int<&HeroState::lev>(svLev),
    hero_int<&HeroState::lev_gain>(svLevGain),
    hero_int<&HeroState::exp>(svExp),
    hero_int<&HeroState::exp_next>(svExpNext),
    {.id = svExpMult, .kind = fkFloat, .missing = fmKeep, .getf = [](const P& r) { return hero_of(r).exp_mult; },
     .setf = [](P& r, double v) { hero_of(r).exp_mult = v; }},
    hero_int<&HeroState::def_wep>(svDefWep),
    {.id = svHand, .kind = fkList, .missing = fmKeep,
     .when = [](const P& r) { return has_hero(r) && hero_of(r).hand_set != 0; }, .sub = &kHandTable, .item = svFrame,
     .count = [](const P&) { return 2; }, .bad_index = "Invalid hand position frame num ", .where = "_ch2://"},
    {.id = svInBattle, .kind = fkGroup, .missing = fmWarnKeep,
     .sub = &kPictureTable<&HeroState::battle_pic, &HeroState::battle_pal, false>},
    {.id = svWalkabout, .kind = fkGroup, .missing = fmWarnKeep,
     .sub = &kPictureTable<&HeroState::walk_pic, &HeroState::walk_pal, false>},
    {.id = svPortrait, .kind = fkCustom, .missing = fmKeep, .when = has_hero,
     .read = [](P& r, Node* node) { read_fields(kPortraitTable, r, node); }, .write = write_portrait},
    {.id = svSpellLists, .kind = fkCustom, .missing = fmWarnKeep, .read = read_spell_lists,
     .write = write_spell_lists},
    {.id = svLevelMp, .kind = fkList, .missing = fmWarnKeep, .sub = &kLevelMpTable, .item = svLev,
     .count = [](const P&) { return kLevelMpSlots; },
     .item_when = [](const P& r) { return hero_of(r).level_mp[r.index] != 0; }, .bad_index = "invalid level mp slot ",
     .where = "_ch2://", .clear = [](P& r) { hero_of(r).level_mp.fill(0); }},
    {.id = svEquipment, .kind = fkList, .missing = fmWarnKeep, .sub = &kEquipTable, .item = svEquip,
     .count = [](const P&) { return kEquipSlots; },
     .item_when = [](const P& r) { return hero_of(r).equip[r.index].id >= 0; }, .bad_index = "invalid equip slot ",
     .where = "_ch2://",
     .clear = [](P& r) {
       // Empty is -1 here, matching the writer, which emits only ids of 0 and above.
       for (EquipSlot& e : hero_of(r).equip) e.id = -1;
     }},
    {.id = svElements, .kind = fkList, .missing = fmKeep, .when = has_hero, .sub = &kElementTable,
     .item = svElement, .count = [](const P&) { return element_count(); }, .where = "_ch2://",
     .quiet = kQuietElements},
};
constexpr FieldTable<P> kSlotTable{kSlotFields, kProc, "slot:/", false, kQuietSlotNames};

// Works in a fixed order: build the hero, overlay the saved fields, then fix the base stats.
// Overlaying first would be lost, as ADDHERO would fill the slot afterwards.
void read_slot(Node* slot_node, int32_t slot) {
  // Without an "id" node no hero is added, yet the other fields are still read into the slot as it
  // stands.
  if (Node* id = GETCHILDBYNAMEINDEX(slot_node, svId)) {
    // A slot the document names twice: ADDHERO builds into an empty slot.
    if (GAMESTATE.party[slot].id >= 0) DELETEHERO(slot, true);
    ADDHERO(int_of(id), slot, int_of(GETCHILDBYNAMEINDEX(slot_node, svLev)), false, true);
  }
  P r;
  r.slot = slot;
  read_fields(kSlotTable, r, slot_node);
  // Runs once per slot and only after all fields are in, however many stats lacked a base, because
  // it works from the final max values.
  if (r.recompute_base) COMPUTE_HERO_BASE_STATS_FROM_MAX(slot);
}

}  // namespace

// Entries hold attack id + 1 so that 0 can mean empty. An entry of 8 in spell slot 2 is written as
// spell 2 with attack 7; an entry of 0 is skipped.
void GAMESTATE_SPELLLIST_TO_RELOAD(int32_t slot, int32_t list, Node* list_node) {
  WriteNames names(list_node);
  // Repeats the list number inside the list node, which lets the reader cross-check the two.
  Node* spells = add_child(list_node, svSpells, int64_t{list});
  const auto& entries = GAMESTATE.party[slot].spells[list];
  for (int32_t j = 0; j < kSpellSlots; ++j)
    if (entries[j] - 1 >= 0) add_child(add_child(spells, svSpell, int64_t{j}), svAttack, int64_t{entries[j] - 1});
}

// Works on a single list, so the caller must pass a slot and list number already in range; neither
// is checked here.
void GAMESTATE_SPELLLIST_FROM_RELOAD(int32_t slot, int32_t list, Node* list_node) {
  build_names(list_node);
  Node* spells = GETCHILDBYNAMEINDEX(list_node, svSpells);
  if (!spells) RSAV_WARN("in gamestate_spelllist_from_reload: Expected node parent:/spells missing");
  const int64_t value = GETINTEGER(spells);
  // A mismatch is only reported. The list argument decides where the spells go, not the number
  // stored in the node.
  if (value != list) RSAV_WARN("spell list id mismatch " + std::to_string(list) + "<>" + std::to_string(value));
  // Returns before the clear, so a list without its "spells" node keeps what it already held.
  if (!spells) return;
  auto& entries = GAMESTATE.party[slot].spells[list];
  // The writer skips empty entries, so without this clear the spells ADDHERO put in would show up
  // in slots that were empty when saved.
  entries.fill(0);
  for (Node* ch = FIRSTCHILD(spells); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svSpell) {
      warn_unexpected("gamestate_spelllist_from_reload", "node:/", ch);
      continue;
    }
    // Spell slots are placed by number; gaps in the document stay 0, and of two nodes with the
    // same number the later one wins.
    const int64_t j = GETINTEGER(ch);
    if (j < 0 || j >= kSpellSlots) {
      RSAV_WARN("invalid spell list slot " + std::to_string(j));
      continue;
    }
    // Reverses the writer's shift: attack 7 is stored as 8.
    entries[j] = int_of(GETCHILDBYNAMEINDEX(ch, svAttack)) + 1;
  }
}

// Empty slots get a node too. One cursor serves the whole loop, with slot as the loop variable
// that the row lambdas look through.
void GAMESTATE_PARTY_TO_RELOAD(Node* parent) {
  WriteNames names(parent);
  Node* party = SETCHILDNODE(parent, "party");
  P r;
  for (r.slot = 0; r.slot < kPartySlots; ++r.slot)
    write_fields(kSlotTable, r, add_child(party, svSlot, int64_t{r.slot}));
}

void GAMESTATE_PARTY_FROM_RELOAD(Node* node) {
  // Without a section the party is left exactly as it was, and no updates are deferred.
  if (!node) return;
  // Each ADDHERO asks for the party updates; they run once, on the whole party.
  DeferPartyChangeUpdates updates;
  build_names(node);
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svSlot) {
      warn_unexpected(kProc, "node:/", ch);
      continue;
    }
    // The slot number comes from the node's value, so slot nodes may appear in any order. A bad
    // number skips only that node and reading goes on with the next.
    const int64_t slot = GETINTEGER(ch);
    if (slot < 0 || slot >= kPartySlots) {
      RSAV_WARN("invalid hero party slot " + std::to_string(slot));
      continue;
    }
    read_slot(ch, static_cast<int32_t>(slot));
  }
}
