/*
 * Works out what an attack costs a hero, tests whether the hero can use it, takes the MP costs and
 * describes all costs as text. FOCUSCOST is the shared step, so the test, the deduction and the
 * text agree on the MP amount. Heroes are read and changed in place in GAMESTATE.
 */
#include "state/attackcosts.h"

#include "gamedata/gen.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "state/gamestate.h"
#include "util/report.h"

#include "util/limits.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int32_t kPrefIgnoreFocus = 52;

// Returns a pointer into GAMESTATE, so writes through it change the live hero; null after a bad
// slot has been reported.
HeroState* party_member(int32_t slot, const char* who) {
  if (slot < 0 || slot >= kPartySlots) {
    showbug(std::string(who) + ": bad party slot " + std::to_string(slot));
    return nullptr;
  }
  return &GAMESTATE.party[slot];
}

bool valid_level(int32_t level) { return level >= 0 && level < kSpellLevels; }

// Taking 64 bits lets the lowest int32 value be negated without overflow.
std::string magnitude(int64_t v) { return std::to_string(v < 0 ? -v : v); }

std::string stat_name(int32_t n) {
  return n < static_cast<int32_t>(gamedata_game.statnames.size()) ? gamedata_game.statnames[n] : std::string();
}


}  // namespace

// Focus is a percentage taken off the cost, with the discount rounded down: cost 10 at focus 25
// gives 10 - floor(10 / 4) = 8. Returning early for focus 0 avoids a division by zero, and the
// clamp must precede the integer cast, which is undefined for doubles out of range.
int32_t FOCUSCOST(int32_t cost, int32_t focus) {
  if (PREFBIT(kPrefIgnoreFocus) || focus <= 0) return cost;
  const double reduced = cost - std::floor(cost / (100.0 / focus));
  return clamp32(static_cast<int64_t>(std::nearbyint(std::clamp(reduced, -2147483648.0, 2147483647.0))));
}

bool ATKALLOWED(const AttackDefinition& attack, int32_t party_slot, int32_t list_kind, int32_t level) {
  const HeroState* hero = party_member(party_slot, "ATKALLOWED");
  if (!hero) return false;
  // MP is compared only for MP lists, whereas SUBTRACT_ATTACK_COSTS deducts it for every kind of
  // list.
  if (list_kind == kSpellListMp && hero->cur[statMP] < FOCUSCOST(attack.mp_cost, hero->cur[statFOCUS])) return false;
  if (list_kind == kSpellListLevelMp && (!valid_level(level) || hero->level_mp[level] == 0)) return false;
  return hero->cur[statHP] > 0;
}

void SUBTRACT_ATTACK_COSTS(const AttackDefinition& attack, int32_t party_slot, int32_t list_kind, int32_t level) {
  HeroState* hero = party_member(party_slot, "SUBTRACT_ATTACK_COSTS");
  if (!hero) return;
  const int64_t mp = int64_t{hero->cur[statMP]} - FOCUSCOST(attack.mp_cost, hero->cur[statFOCUS]);
  // The ceiling is the larger of maximum and current MP, so MP already above the maximum isn't cut
  // down. With 30 of 20, a cost of 5 leaves 25; with 18 of 20, a cost of -5 gives 20.
  hero->cur[statMP] = clamp32(std::clamp<int64_t>(mp, 0, std::max(hero->max[statMP], hero->cur[statMP])));
  if (list_kind == kSpellListLevelMp && valid_level(level)) hero->level_mp[level] -= 1;
}

std::string ATTACK_COST_INFO(const AttackDefinition& attack, int32_t focus, int32_t cur_mp, int32_t max_mp,
                             int32_t list_kind, int32_t level, int32_t level_mp_left) {
  std::vector<std::string> pieces;
  // Negative costs are gains and get a "+"; real costs carry no sign.
  const auto sign = [](int64_t v) { return std::string(v < 0 ? "+" : ""); };
  for (const AttackItemCost& cost : attack.item_cost) {
    // Item ids are stored one higher than the item number, with 0 for an unused entry.
    if (cost.id < 1 || cost.number == 0) continue;
    pieces.push_back(sign(cost.number) + READITEMNAME(cost.id - 1) + '\x01' + magnitude(cost.number));
  }
  if (attack.money_cost != 0) {
    const int64_t m = attack.money_cost;
    pieces.push_back(sign(m) + PRICE_STRING(clamp32(m < 0 ? -m : m)));
  }
  if (attack.hp_cost != 0) pieces.push_back(sign(attack.hp_cost) + magnitude(attack.hp_cost) + " " + stat_name(statHP));
  if (attack.mp_cost != 0) {
    const int32_t c = FOCUSCOST(attack.mp_cost, focus);
    pieces.push_back(sign(c) + magnitude(c) + " " + stat_name(statMP) + " " + std::to_string(cur_mp) + "/" +
                     std::to_string(max_mp));
  }
  // Levels count from 0 but are shown from 1.
  if (list_kind == kSpellListLevelMp && level >= 0)
    pieces.push_back(READGLOBALSTRING(160, "Level MP", 20) + " " + std::to_string(int64_t{level} + 1) + ": " +
                     std::to_string(level_mp_left));
  std::string text;
  for (const std::string& p : pieces) {
    if (!text.empty()) text += ' ';
    text += p;
  }
  return text;
}

std::string HERO_ATTACK_COST_INFO(const AttackDefinition& attack, int32_t party_slot, int32_t list_kind,
                                  int32_t level) {
  const HeroState* hero = party_member(party_slot, "HERO_ATTACK_COST_INFO");
  if (!hero) return "";
  // A level out of range must not index level_mp, so it reports 0 left.
  const int32_t left = list_kind == kSpellListLevelMp && valid_level(level) ? hero->level_mp[level] : 0;
  return ATTACK_COST_INFO(attack, hero->cur[statFOCUS], hero->cur[statMP], hero->max[statMP], list_kind, level, left);
}
