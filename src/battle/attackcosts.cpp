/*
 * Decides whether a battle slot can pay for an attack, takes the payment and builds the cost text.
 * ATKALLOWED only reads, while SUBTRACT_ATTACK_COSTS changes the slot's stats, the party's level
 * MP and gold, and the inventory; it doesn't repeat the check, so a caller that wants a refusal
 * must ask ATKALLOWED first. A hero's battle slot is also its index in GAMESTATE.party, which is
 * why party access sits behind IS_HERO.
 */
#include "battle/attackcosts.h"

#include "battle/deathcheck.h"
#include "battle/inflict.h"
#include "battle/targets.h"
#include "battle/victory.h"
#include "gamedata/gen.h"
#include "gamedata/texthelpers.h"
#include "state/autotags.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"

#include <algorithm>

namespace {

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kBattleSlots; }
bool valid_level(int32_t level) { return level >= 0 && level < kSpellLevels; }

// A slot holds one harm text, so a later call replaces an earlier one: an attack that costs both
// HP and money ends up showing the money.
void show_cost_text(BattleSprite& s, std::string text) {
  s.harm.text = std::move(text);
  s.harm.ticks = gamedata_game.gen[genDamageShowTicks];
  s.harm.pos = battle_sprite_centre(s);
}

}  // namespace

bool ATKALLOWED(const AttackDefinition& attack, int32_t attacker, int32_t list_kind, int32_t level,
                const BattleSprites& bslot) {
  if (!valid_slot(attacker)) return false;
  const BattleSprite& s = bslot[attacker];
  if (attack.mute_disables && s.stat.cur[STAT_MUTE] < s.stat.max[STAT_MUTE]) return false;
  // Negative MP counts as 0, so an attack whose reduced cost is 0 still passes. The subtraction is
  // in 64 bits so that extreme costs can't overflow.
  if (int64_t{std::max(s.stat.cur[statMP], 0)} - FOCUSCOST(attack.mp_cost, s.stat.cur[statFOCUS]) < 0) return false;
  if (!IS_HERO(attacker)) return true;
  const HeroState& hero = GAMESTATE.party[attacker];
  if (list_kind == kSpellListLevelMp && (!valid_level(level) || hero.level_mp[level] <= 0)) return false;
  for (const AttackItemCost& cost : attack.item_cost)
    if (cost.id > 0 && COUNTITEM(cost.id - 1) < cost.number) return false;
  return true;
}

void SUBTRACT_ATTACK_COSTS(const AttackDefinition& attack, int32_t attacker, BattleSprites& bslot) {
  if (!valid_slot(attacker)) return;
  BattleSprite& s = bslot[attacker];
  if (attack.mp_cost > 0) {
    // A cost above what is left empties the meter: 5 MP less a cost of 8 gives 0, not -3.
    const int64_t mp = int64_t{s.stat.cur[statMP]} - FOCUSCOST(attack.mp_cost, s.stat.cur[statFOCUS]);
    s.stat.cur[statMP] = static_cast<int32_t>(std::clamp<int64_t>(mp, 0, INT32_MAX));
  }
  // Resetting spell_level marks the level use as paid, so a second call for the same choice takes
  // no further use.
  if (IS_HERO(attacker) && s.spell_level >= 0) {
    if (valid_level(s.spell_level)) GAMESTATE.party[attacker].level_mp[s.spell_level] -= 1;
    s.spell_level = -1;
  }
  if (attack.hp_cost > 0) {
    s.stat.cur[statHP] = static_cast<int32_t>(std::max<int64_t>(int64_t{s.stat.cur[statHP]} - attack.hp_cost, 0));
    show_cost_text(s, std::to_string(attack.hp_cost));
    TRIGGERFADE(attacker, bslot);
  }
  if (attack.money_cost != 0) {
    // In 64 bits: a large cost or gain must not wrap the party's money.
    const int64_t money = int64_t{state_play.gold} - attack.money_cost;
    state_play.gold = static_cast<int32_t>(std::clamp<int64_t>(money, 0, kMaxGold));
    const int64_t m = attack.money_cost;
    const int32_t shown = static_cast<int32_t>(std::min<int64_t>(m < 0 ? -m : m, INT32_MAX));
    show_cost_text(s, (m < 0 ? "+" : "") + PRICE_STRING(shown));
  }
  for (const AttackItemCost& cost : attack.item_cost) {
    // Ids are stored plus one: 0 is an empty entry, and 5 means item 4. A count of INT32_MIN can't
    // be negated in 32 bits, so it gives INT32_MAX items.
    if (cost.id <= 0) continue;
    if (cost.number > 0) DELITEM(cost.id - 1, cost.number);
    else if (cost.number < 0) GETITEM(cost.id - 1, cost.number == INT32_MIN ? INT32_MAX : -cost.number);
    EVALITEMTAGS();
  }
}

std::string BSLOT_ATTACK_COST_INFO(const BattleSprites& bslot, const AttackDefinition& attack, int32_t attacker,
                                   int32_t list_kind, int32_t level) {
  if (!valid_slot(attacker)) return "";
  const BattleSprite& s = bslot[attacker];
  const bool lmp = list_kind == kSpellListLevelMp && valid_level(level) && IS_HERO(attacker);
  const int32_t left = lmp ? GAMESTATE.party[attacker].level_mp[level] : 0;
  return ATTACK_COST_INFO(attack, s.stat.cur[statFOCUS], s.stat.cur[statMP], s.stat.max[statMP], list_kind, level,
                          left);
}
