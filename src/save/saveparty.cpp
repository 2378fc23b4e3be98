// The save document's "party" section: the 41 party slots. A saved hero is
// re-added from its definition at the saved level, then overwritten field by
// field from the document.
#include <string>

#include "formats/reloadext.h"
#include "gamedata/attack.h"
#include "gamedata/heroes.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/roster.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr const char* kProc = "gamestate_party_from_reload";
constexpr int32_t kLevelMpSlots = 8;
constexpr int32_t kEquipSlots = 5;

void warn_child(Node* ch) { warn_unexpected(kProc, "_ch2://", ch); }

// Reading a container replaces what ADDHERO put there: the writer leaves out
// empty entries, so an entry the document does not name was empty when saved.
void read_stats(HeroState& hero, Node* node, bool& recompute_base) {
  hero.cur.fill(0);
  hero.max.fill(0);
  hero.base.fill(0);
  for (Node* stat = FIRSTCHILD(node); stat; stat = NEXTSIBLING(stat)) {
    if (name_id(stat) != svStat) {
      warn_child(stat);
      continue;
    }
    const int64_t k = GETINTEGER(stat);
    if (k < 0 || k >= kHeroStats) {
      RSAV_WARN("invalid stat id " + std::to_string(k));
      continue;
    }
    hero.cur[k] = child_int(stat, "cur");
    hero.max[k] = child_int(stat, "max");
    if (Node* base = GETCHILDBYNAME(stat, "base"))
      hero.base[k] = int_of(base);
    else
      recompute_base = true;
  }
}

void read_hand(HeroState& hero, Node* node) {
  for (Node* frame = FIRSTCHILD(node); frame; frame = NEXTSIBLING(frame)) {
    if (name_id(frame) != svFrame) {
      warn_child(frame);
      continue;
    }
    const int64_t k = GETINTEGER(frame);
    if (k < 0 || k > 1) {
      RSAV_WARN("Invalid hand position frame num " + std::to_string(k));
      continue;
    }
    hero.hand_set = -1;
    hero.hand[k] = {child_int(frame, "x"), child_int(frame, "y")};
  }
}

// A portrait may be -1 (none); a bad number keeps what ADDHERO set.
void read_picture(Node* node, const char* what, int32_t& pic, int32_t& pal) {
  const bool none_ok = name_id(node) == svPortrait;
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id(ch)) {
      case svPic: pic = picture_of(ch, what, pic, none_ok); break;
      case svPal: pal = int_of(ch); break;
      default: warn_child(ch);
    }
  }
}

// Element numbers outside 0..element_count()-1 (at most 64, the record's
// size) are skipped, negative ones too.
void read_elements(HeroState& hero, Node* node) {
  const int32_t count = element_count();
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id(ch)) {
      case svElement: {
        const int64_t k = GETINTEGER(ch);
        if (k < 0 || k >= count) break;
        Node* damage = GETCHILDBYNAME(ch, "damage");
        hero.elementals[k] = damage ? static_cast<float>(GETFLOAT(damage)) : 1.0f;
        break;
      }
      case svWeak:
      case svStrong:
      case svAbsorb: break;
      default: warn_child(ch);
    }
  }
}

void read_spell_lists(int32_t slot, Node* node) {
  for (Node* list = FIRSTCHILD(node); list; list = NEXTSIBLING(list)) {
    if (name_id(list) != svList) {
      warn_child(list);
      continue;
    }
    const int64_t k = GETINTEGER(list);
    if (k < 0 || k >= kSpellLists) {
      RSAV_WARN("invalid spell list id " + std::to_string(k));
      continue;
    }
    GAMESTATE_SPELLLIST_FROM_RELOAD(slot, static_cast<int32_t>(k), list);
  }
}

void read_level_mp(HeroState& hero, Node* node) {
  hero.level_mp.fill(0);
  for (Node* lev = FIRSTCHILD(node); lev; lev = NEXTSIBLING(lev)) {
    if (name_id(lev) != svLev) {
      warn_child(lev);
      continue;
    }
    const int64_t k = GETINTEGER(lev);
    if (k < 0 || k >= kLevelMpSlots) {
      RSAV_WARN("invalid level mp slot " + std::to_string(k));
      continue;
    }
    hero.level_mp[k] = child_int(lev, "val");
  }
}

void read_equipment(HeroState& hero, Node* node) {
  for (EquipSlot& e : hero.equip) e.id = -1;
  for (Node* eq = FIRSTCHILD(node); eq; eq = NEXTSIBLING(eq)) {
    if (name_id(eq) != svEquip) {
      warn_child(eq);
      continue;
    }
    const int64_t k = GETINTEGER(eq);
    if (k < 0 || k >= kEquipSlots) {
      RSAV_WARN("invalid equip slot " + std::to_string(k));
      continue;
    }
    Node* item = GETCHILDBYNAME(eq, "item");
    hero.equip[k].id = item ? int_of(item) : -1;
  }
}

void read_slot(Node* slot_node, int32_t slot) {
  if (Node* id = GETCHILDBYNAME(slot_node, "id")) {
    // A slot the document names twice: ADDHERO builds into an empty slot.
    if (GAMESTATE.party[slot].id >= 0) DELETEHERO(slot, true);
    ADDHERO(int_of(id), slot, child_int(slot_node, "lev"), false, true);
  }
  HeroState& hero = GAMESTATE.party[slot];

  bool locked = false, stats = false, in_battle = false, walkabout = false, spell_lists = false;
  bool level_mp = false, equipment = false, recompute_base = false;
  for (Node* ch = FIRSTCHILD(slot_node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id(ch)) {
      case svId: break;
      case svName: hero.name = string_of(ch, "hero name"); break;
      case svLocked: locked = true; break;
      case svStats:
        read_stats(hero, ch, recompute_base);
        stats = true;
        break;
      case svLev: hero.lev = int_of(ch); break;
      case svLevGain: hero.lev_gain = int_of(ch); break;
      case svExp: hero.exp = int_of(ch); break;
      case svExpNext: hero.exp_next = int_of(ch); break;
      case svExpMult: hero.exp_mult = GETFLOAT(ch); break;
      case svDefWep: hero.def_wep = int_of(ch); break;
      case svHand: read_hand(hero, ch); break;
      case svInBattle:
        read_picture(ch, "in_battle", hero.battle_pic, hero.battle_pal);
        in_battle = true;
        break;
      case svWalkabout:
        read_picture(ch, "walkabout", hero.walk_pic, hero.walk_pal);
        walkabout = true;
        break;
      case svPortrait: read_picture(ch, "portrait", hero.portrait_pic, hero.portrait_pal); break;
      case svElements: read_elements(hero, ch); break;
      case svSpellLists:
        read_spell_lists(slot, ch);
        spell_lists = true;
        break;
      case svLevelMp:
        read_level_mp(hero, ch);
        level_mp = true;
        break;
      case svEquipment:
        read_equipment(hero, ch);
        equipment = true;
        break;
      case svRenameOnAdd:
      case svRenameOnStatus:
      case svHideEmptyLists:
      case svBattleMenus:
      case svWep: break;
      default: warn_unexpected(kProc, "slot:/", ch);
    }
  }
  hero.locked = locked ? -1 : 0;
  const std::string missing = std::string("in ") + kProc + ": Did not see expected node slot:/";
  if (!stats) RSAV_WARN(missing + "stats");
  if (!in_battle) RSAV_WARN(missing + "in_battle");
  if (!walkabout) RSAV_WARN(missing + "walkabout");
  if (!spell_lists) RSAV_WARN(missing + "spell_lists");
  if (!level_mp) RSAV_WARN(missing + "level_mp");
  if (!equipment) RSAV_WARN(missing + "equipment");
  if (recompute_base) COMPUTE_HERO_BASE_STATS_FROM_MAX(slot);
}

}  // namespace

void GAMESTATE_SPELLLIST_TO_RELOAD(int32_t slot, int32_t list, Node* list_node) {
  Node* spells = SETCHILDNODE(list_node, "spells", list);
  const auto& entries = GAMESTATE.party[slot].spells[list];
  for (int32_t j = 0; j < kSpellSlots; ++j)
    if (entries[j] - 1 >= 0) SETCHILDNODE(APPENDCHILDNODE(spells, "spell", j), "attack", entries[j] - 1);
}

void GAMESTATE_SPELLLIST_FROM_RELOAD(int32_t slot, int32_t list, Node* list_node) {
  Node* spells = GETCHILDBYNAME(list_node, "spells");
  if (!spells) RSAV_WARN("in gamestate_spelllist_from_reload: Expected node parent:/spells missing");
  const int64_t value = GETINTEGER(spells);
  if (value != list) RSAV_WARN("spell list id mismatch " + std::to_string(list) + "<>" + std::to_string(value));
  if (!spells) return;
  auto& entries = GAMESTATE.party[slot].spells[list];
  entries.fill(0);
  for (Node* ch = FIRSTCHILD(spells); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svSpell) {
      warn_unexpected("gamestate_spelllist_from_reload", "node:/", ch);
      continue;
    }
    const int64_t j = GETINTEGER(ch);
    if (j < 0 || j >= kSpellSlots) {
      RSAV_WARN("invalid spell list slot " + std::to_string(j));
      continue;
    }
    entries[j] = child_int(ch, "attack") + 1;
  }
}

namespace {

// The portrait each hero's definition gives, from the kept heroes.reld; a hero
// the file doesn't hold comes from LOADHERODATA (the .dt0 lump, else blank).
class DefinedPortraits {
 public:
  XYPair of(int32_t id) {
    if (Node* node = kept_hero_node(id)) {
      read_hero_fields(fields_, node);
      return {fields_.portrait_sprite, fields_.portrait_palette};
    }
    HeroDefinition definition;
    LOADHERODATA(definition, id);
    return {definition.portrait_sprite, definition.portrait_palette};
  }

 private:
  HeroDefinitionFields fields_;
};

}  // namespace

void GAMESTATE_PARTY_TO_RELOAD(Node* parent) {
  Node* party = SETCHILDNODE(parent, "party");
  DefinedPortraits defined;
  const int32_t elements = element_count();
  for (int32_t s = 0; s < kPartySlots; ++s) {
    const HeroState& hero = GAMESTATE.party[s];
    const bool has_hero = hero.id >= 0;
    Node* slot = APPENDCHILDNODE(party, "slot", s);
    if (has_hero) SETCHILDNODE(slot, "id", hero.id);
    SETCHILDNODE(slot, "name", hero.name);
    if (hero.locked) SETCHILDNODE(slot, "locked");

    Node* stats = SETCHILDNODE(slot, "stats");
    for (int32_t k = 0; k < kHeroStats; ++k) {
      if (!hero.cur[k] && !hero.max[k] && !hero.base[k]) continue;
      Node* stat = APPENDCHILDNODE(stats, "stat", k);
      SETCHILDNODE(stat, "cur", hero.cur[k]);
      SETCHILDNODE(stat, "max", hero.max[k]);
      SETCHILDNODE(stat, "base", hero.base[k]);
    }

    SETCHILDNODE(slot, "lev", hero.lev);
    SETCHILDNODE(slot, "lev_gain", hero.lev_gain);
    SETCHILDNODE(slot, "exp", hero.exp);
    SETCHILDNODE(slot, "exp_next", hero.exp_next);
    SETCHILDNODE(slot, "exp_mult", hero.exp_mult);
    SETCHILDNODE(slot, "def_wep", hero.def_wep);

    if (has_hero && hero.hand_set) {
      Node* hand = SETCHILDNODE(slot, "hand");
      for (int32_t f = 0; f < 2; ++f) {
        Node* frame = APPENDCHILDNODE(hand, "frame", f);
        SETCHILDNODE(frame, "x", hero.hand[f].x);
        SETCHILDNODE(frame, "y", hero.hand[f].y);
      }
    }

    Node* battle = SETCHILDNODE(slot, "in_battle");
    SETCHILDNODE(battle, "pic", hero.battle_pic);
    SETCHILDNODE(battle, "pal", hero.battle_pal);
    Node* walk = SETCHILDNODE(slot, "walkabout");
    SETCHILDNODE(walk, "pic", hero.walk_pic);
    SETCHILDNODE(walk, "pal", hero.walk_pal);

    if (has_hero) {
      Node* portrait = SETCHILDNODE(slot, "portrait");
      const XYPair defaults = defined.of(hero.id);  // sprite, palette
      if (hero.portrait_pic != defaults.x) SETCHILDNODE(portrait, "pic", hero.portrait_pic);
      if (hero.portrait_pal != defaults.y) SETCHILDNODE(portrait, "pal", hero.portrait_pal);
    }

    Node* lists = SETCHILDNODE(slot, "spell_lists");
    for (int32_t l = 0; l < kSpellLists; ++l) GAMESTATE_SPELLLIST_TO_RELOAD(s, l, APPENDCHILDNODE(lists, "list", l));

    Node* lmp = SETCHILDNODE(slot, "level_mp");
    for (int32_t k = 0; k < kLevelMpSlots; ++k)
      if (hero.level_mp[k]) EXT::SETKEYVALUENODE(lmp, "lev", k, hero.level_mp[k], "val");

    Node* equipment = SETCHILDNODE(slot, "equipment");
    for (int32_t k = 0; k < kEquipSlots; ++k)
      if (hero.equip[k].id >= 0) EXT::SETKEYVALUENODE(equipment, "equip", k, hero.equip[k].id, "item");

    if (has_hero) {
      Node* node = SETCHILDNODE(slot, "elements");
      for (int32_t k = 0; k < elements; ++k)
        SETCHILDNODE(APPENDCHILDNODE(node, "element", k), "damage", static_cast<double>(hero.elementals[k]));
    }
  }
}

void GAMESTATE_PARTY_FROM_RELOAD(Node* node) {
  if (!node) return;
  build_names(node);
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    if (name_id(ch) != svSlot) {
      warn_unexpected(kProc, "node:/", ch);
      continue;
    }
    const int64_t slot = GETINTEGER(ch);
    if (slot < 0 || slot >= kPartySlots) {
      RSAV_WARN("invalid hero party slot " + std::to_string(slot));
      continue;
    }
    read_slot(ch, static_cast<int32_t>(slot));
  }
}
