// What a party hero wears, how it looks and how elements hurt it, from
// scripts: equipping and the default weapon, where an item fits, battle,
// walkabout and portrait pictures and palettes, element percentages and the
// weapon hand positions of the two attack frames. Scripts number equip slots
// 1..5 (1 the weapon).
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/texthelpers.h"
#include "map/walkabouts.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/elementals.h"
#include "state/equip.h"
#include "state/heroranks.h"
#include "util/util.h"

#include <array>
#include <vector>

namespace {

constexpr int32_t kLastSlot = kPartySlots - 1;
constexpr int32_t kLastActiveSlot = 3;
constexpr int32_t kHighestPalette = 32767;

enum PictureType { kBattle = 0, kWalkabout = 1, kPortrait = 2 };

// The script's where 1..5 as equip slot 0..4, clamped.
int32_t equip_slot(int32_t where) { return static_cast<int32_t>(BOUND(int64_t{where} - 1, int64_t{0}, int64_t{4})); }

void unequip(int32_t) {
  if (VALID_HERO_PARTY(script_game.retvals[0]))
    UNEQUIP(script_game.retvals[0], equip_slot(script_game.retvals[1]), true);
}

void forceequip(int32_t) {
  const int32_t slot = script_game.retvals[0], item = script_game.retvals[2];
  if (VALID_HERO_PARTY(slot) && VALID_ITEM(item)) DOEQUIP(item, slot, equip_slot(script_game.retvals[1]));
}

void getdefaultweapon(int32_t) {
  if (VALID_HERO_PARTY(script_game.retvals[0]))
    script_game.script_return_value = party_hero(script_game.retvals[0]).def_wep - 1;
}

void setdefaultweapon(int32_t) {
  const int32_t slot = script_game.retvals[0], item = script_game.retvals[1];
  if (!VALID_HERO_PARTY(slot) || !VALID_ITEM(item)) return;
  HeroState& hero = party_hero(slot);
  const int32_t old_default = hero.def_wep - 1;
  const int32_t held = hero.equip[0].id;
  hero.def_wep = item + 1;
  // An ordinary weapon (or nothing while there was a default weapon) stays
  // held; the old default weapon, now an ordinary item, goes back to the
  // inventory as the new one takes its place.
  DOEQUIP(held != old_default ? held : item, slot, 0);
}

void equipwhere(int32_t) {
  const int32_t slot = script_game.retvals[0], item = script_game.retvals[1];
  if (!VALID_ITEM(item) || !VALID_HERO_PARTY(slot)) return;
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, item);
  const int32_t id = party_hero(slot).id;
  if (id < 0 || !ITEM_READ_EQUIPBIT(buf, id)) return;
  for (int32_t e = 0; e < 5; ++e)
    if (ITEM_IS_EQUIPPABLE_IN_SLOT(buf, e)) script_game.script_return_value = e + 1;
}

void checkequipment(int32_t) {
  if (VALID_HERO_PARTY(script_game.retvals[0]))
    script_game.script_return_value = party_hero(script_game.retvals[0]).equip[equip_slot(script_game.retvals[1])].id;
}

// The picture (or palette) field of type 0..2.
int32_t& picture_field(HeroState& hero, int32_t type) {
  switch (type) {
    case kBattle: return hero.battle_pic;
    case kWalkabout: return hero.walk_pic;
    default: return hero.portrait_pic;
  }
}
int32_t& palette_field(HeroState& hero, int32_t type) {
  switch (type) {
    case kBattle: return hero.battle_pal;
    case kWalkabout: return hero.walk_pal;
    default: return hero.portrait_pal;
  }
}

// An active hero's new walkabout look reaches the map at once.
void show_walkabout_change(int32_t slot, int32_t type) {
  if (type == kWalkabout && slot <= kLastActiveSlot) VISHERO();
}

void setheropicture(int32_t) {
  if (!VALID_HERO_PARTY(script_game.retvals[0])) return;
  const int32_t slot = script_game.retvals[0], picture = script_game.retvals[1];
  const int32_t type = BOUND(script_game.retvals[2], 0, 2);
  int32_t lo = 0, hi = 0;
  switch (type) {
    case kBattle: hi = gamedata_game.gen[genHighestHeroSprite]; break;
    case kWalkabout: hi = gamedata_game.gen[genHighestWalkabout]; break;
    default: lo = -1, hi = gamedata_game.gen[genHighestPortrait];
  }
  picture_field(party_hero(slot), type) = BOUND(picture, lo, hi);
  show_walkabout_change(slot, type);
}

void setheropalette(int32_t) {
  if (!VALID_HERO_PARTY(script_game.retvals[0])) return;
  const int32_t slot = script_game.retvals[0];
  const int32_t type = BOUND(script_game.retvals[2], 0, 2);
  palette_field(party_hero(slot), type) = BOUND(script_game.retvals[1], -1, kHighestPalette);
  show_walkabout_change(slot, type);
}

// 112 the picture, 113 the palette; the slot may be empty.
void getheropicture(int32_t cmdid) {
  HeroState& hero = party_hero(clamp_party_slot(script_game.retvals[0]));
  const int32_t type = script_game.retvals[1];
  if (type < 0 || type > 2) return;
  script_game.script_return_value = cmdid == 112 ? picture_field(hero, type) : palette_field(hero, type);
}

// 449 the picture, 450 the palette, back to the definition's.
void resetheropicture(int32_t cmdid) {
  const int32_t slot = script_game.retvals[0], type = script_game.retvals[1];
  if (!REALLY_VALID_HERO_PARTY(slot, kLastSlot, 4)) return;
  if (!BOUND_ARG(type, 0, 2, "hero picture type", nullptr, 4)) return;
  HeroState& hero = party_hero(slot);
  HeroDefinition def;
  LOADHERODATA(def, hero.id);
  const int32_t pictures[] = {def.battle_sprite, def.walkabout_sprite, def.portrait_sprite};
  const int32_t palettes[] = {def.battle_palette, def.walkabout_palette, def.portrait_palette};
  if (cmdid == 449) picture_field(hero, type) = pictures[type];
  else palette_field(hero, type) = palettes[type];
  show_walkabout_change(slot, type);
}

// The slot (occupied, level 5) and the element number. Elements beyond the
// stored table (gen(89) above 64) are refused like any other.
bool element_args() {
  return REALLY_VALID_HERO_PARTY(script_game.retvals[0], kLastSlot, 5) &&
         BOUND_ARG(script_game.retvals[1], 0, element_count() - 1, "element number", nullptr, 4);
}

void setheroelementdamage(int32_t) {
  if (element_args())
    party_hero(script_game.retvals[0]).elementals[script_game.retvals[1]] = factor_from_percent(script_game.retvals[2]);
}

void getheroelementdamage(int32_t) {
  if (element_args())
    script_game.script_return_value =
        percent_from_factor(party_hero(script_game.retvals[0]).elementals[script_game.retvals[1]]);
}

void getherototalelementdamage(int32_t) {
  if (!element_args()) return;
  std::array<float, maxElements> merged{};
  CALC_HERO_ELEMENTALS(merged, script_game.retvals[0]);
  script_game.script_return_value = percent_from_factor(merged[script_game.retvals[1]]);
}

bool hand_args() {
  return VALID_HERO_PARTY(script_game.retvals[0]) &&
         BOUND_ARG(script_game.retvals[1], 0, 1, "attack frame", nullptr, 5);
}

// 534 sets x, 535 y.
void setherohand(int32_t cmdid) {
  if (!hand_args()) return;
  HeroState& hero = party_hero(script_game.retvals[0]);
  XYPair& hand = hero.hand[script_game.retvals[1]];
  (cmdid == 534 ? hand.x : hand.y) = script_game.retvals[2];
  hero.hand_set = -1;
}

// 536 x, 537 y.
void getherohand(int32_t cmdid) {
  if (!hand_args()) return;
  const XYPair& hand = party_hero(script_game.retvals[0]).hand[script_game.retvals[1]];
  script_game.script_return_value = cmdid == 536 ? hand.x : hand.y;
}

// 538 x, 539 y of the definition's hand; an empty slot's id -1 finds a blank
// definition.
void defaultherohand(int32_t cmdid) {
  if (!hand_args()) return;
  const XYPair hand = GETHEROHANDPOS(party_hero(script_game.retvals[0]).id, script_game.retvals[1]);
  script_game.script_return_value = cmdid == 538 ? hand.x : hand.y;
}

}  // namespace

void install_hero_equip_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {23, &unequip},           {24, &forceequip},          {55, &getdefaultweapon},
      {56, &setdefaultweapon},  {60, &equipwhere},          {91, &checkequipment},
      {110, &setheropicture},   {111, &setheropalette},     {112, &getheropicture},
      {113, &getheropicture},   {449, &resetheropicture},   {450, &resetheropicture},
      {497, &setheroelementdamage}, {498, &getheroelementdamage}, {499, &getherototalelementdamage},
      {534, &setherohand},      {535, &setherohand},        {536, &getherohand},
      {537, &getherohand},      {538, &defaultherohand},    {539, &defaultherohand},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
