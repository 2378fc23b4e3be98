/*
 * Turns awarded experience into levels, and levels into stats and spells. An award passes through
 * GIVEHEROEXPERIENCE, which moves lev, exp and exp_next and leaves the number of levels passed in
 * lev_gain. UPDATESTATSLEVELUP then reads lev_gain to grow the base stats, rebuild the maxima and
 * learn spells, so it has to run after the award and before the next one overwrites the count.
 * SETHEROEXPERIENCE and DISTRIBUTE_PARTY_EXPERIENCE both drive that pair in this order. Sums are
 * formed in 64 bits and clamped, so large values stop at the int32 limits instead of wrapping.
 */
#include "state/herolevels.h"

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/levels.h"
#include "state/autotags.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/roster.h"
#include "state/staterecords.h"
#include "state/tags.h"

#include "util/limits.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

namespace {

// These are bit numbers for PREFBIT. The two NoRestore bits are negative switches: a set bit
// leaves the current value alone on a level-up.
constexpr int32_t kPrefNoRestoreHP = 2;
constexpr int32_t kPrefNoRestoreMP = 3;
constexpr int32_t kPrefOldLevelupBonus = 9;
constexpr int32_t kPrefDeadShareExp = 19;
constexpr int32_t kPrefNoDivideExp = 30;

constexpr int32_t kActiveSlots = 4;
constexpr size_t kMaxFlatCurvesLogged = 256;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kPartySlots; }


// The clamp comes before the cast because converting a double outside the int32 range is
// undefined; NaN passes through a clamp, so it is caught first.
int32_t round_int(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Each int32 word of the mask carries only 16 bits. List 1, entry 3 is bit 1 * 24 + 3 = 27, stored
// in word 1 as bit 11.
void set_learnmask_bit(std::array<int32_t, 6>& mask, int32_t list, int32_t entry) {
  const int32_t bit = list * kSpellSlots + entry;
  mask[bit / 16] |= 1 << (bit % 16);
}

// Says once per hero and factor that a curve has stopped growing, since
// every award then takes the hero to the highest level.
void log_flat_curve(const HeroState& hero, int64_t from_level) {
  // The factor is compared by its bit pattern, so even a NaN factor matches its earlier entry and
  // is not logged again.
  const std::pair<int32_t, uint64_t> key{hero.id, std::bit_cast<uint64_t>(hero.exp_mult)};
  auto& logged = state_run.flat_curves_logged;
  // Once the list is full, new pairs go unlogged, which bounds both its memory and this linear
  // search.
  if (logged.size() >= kMaxFlatCurvesLogged || std::find(logged.begin(), logged.end(), key) != logged.end()) return;
  logged.push_back(key);
  char factor[32];
  std::snprintf(factor, sizeof factor, "%g", hero.exp_mult);
  const std::string who = "Hero " + std::to_string(hero.id) + (hero.name.empty() ? "" : " (" + hero.name + ")");
  debugc(errDebug, who + ": experience curve factor " + factor + " doesn't grow: from level " +
                       std::to_string(from_level) +
                       " on, levels cost 0 or less, so any experience takes the hero to the level cap");
}

}  // namespace

bool learnmask_bit(const std::array<int32_t, 6>& mask, int32_t list, int32_t entry) {
  const int32_t bit = list * kSpellSlots + entry;
  // Only the combined index is checked: entry 24 of list 0 reads the bit of list 1, entry 0.
  if (bit < 0 || bit >= 96) return false;
  return (mask[bit / 16] >> (bit % 16)) & 1;
}

int32_t HERO_TOTAL_EXP(int32_t slot) {
  if (!valid_slot(slot)) return 0;
  const HeroState& hero = GAMESTATE.party[slot];
  return clamp32(int64_t{TOTAL_EXP_TO_LEVEL(hero.lev, hero.exp_mult)} + hero.exp);
}

bool ALLOWED_TO_GAIN_LEVELS(int32_t slot) {
  if (!valid_slot(slot)) return false;
  const HeroState& hero = GAMESTATE.party[slot];
  return hero.id != -1 && hero.lev < CURRENT_MAX_LEVEL();
}

bool GIVEHEROEXPERIENCE(int32_t slot, int32_t amount) {
  if (!valid_slot(slot)) return false;
  HeroState& hero = GAMESTATE.party[slot];
  // Cleared before the check, so that a hero who may not gain levels doesn't keep the count of an
  // earlier award, which UPDATESTATSLEVELUP would apply a second time.
  hero.lev_gain = 0;
  if (!ALLOWED_TO_GAIN_LEVELS(slot)) return false;
  hero.exp = clamp32(int64_t{hero.exp} + amount);
  const LevelClimb climb = climb_levels(hero.lev, hero.exp, hero.exp_next, CURRENT_MAX_LEVEL(), hero.exp_mult);
  hero.lev = climb.lev;
  hero.exp = climb.exp;
  hero.exp_next = climb.exp_next;
  // A count of each level passed, wrapping as the int32 counter does past 2^31 - 1.
  hero.lev_gain = static_cast<int32_t>(static_cast<uint32_t>(climb.levels));
  if (climb.free_levels) log_flat_curve(hero, climb.free_from);
  return true;
}

void LEARN_SPELLS_FOR_CURRENT_LEVEL(int32_t slot, bool allow_forgetting) {
  if (!valid_slot(slot)) return;
  HeroState& hero = GAMESTATE.party[slot];
  hero.learnmask.fill(0);
  if (hero.id < 0) return;
  HeroDefinition def;
  LOADHERODATA(def, hero.id);
  for (int32_t list = 0; list < kSpellLists; ++list)
    for (int32_t entry = 0; entry < kSpellSlots; ++entry) {
      const HeroSpell& learn = def.spells[list][entry];
      int32_t& known = hero.spells[list][entry];
      // learned holds the level plus one, with 0 for a spell not learned by level: a value of 6 is
      // reached at level 5. Only an entry that is still 0 is filled, so a spell put there by other
      // means stays.
      if (known == 0 && learn.attack >= 1 && learn.learned >= 1 && learn.learned - 1 <= hero.lev) {
        known = learn.attack;
        set_learnmask_bit(hero.learnmask, list, entry);
      }
      // Only an entry that still holds the definition's own spell is emptied. With learned 6, a
      // hero at level 3 loses it, since 5 > 3.
      if (allow_forgetting && known == learn.attack && learn.learned - 1 > hero.lev) known = 0;
    }
}

void UPDATESTATSLEVELUP(int32_t slot, bool allow_forgetting) {
  if (!valid_slot(slot)) return;
  HeroState& hero = GAMESTATE.party[slot];
  // Emptied ahead of the early return, so a call without new levels also removes the marks of the
  // previous level-up.
  hero.learnmask.fill(0);
  if (hero.lev_gain == 0 || hero.id < 0) return;

  HeroDefinition def;
  LOADHERODATA(def, hero.id);
  for (int32_t i = 0; i < kHeroStats; ++i) {
    const int32_t lo = def.stats_at_zero[i], hi = def.stats_at_max[i];
    // Adds the difference between two points of the growth curve instead of setting the curve's
    // value, so changes made to base by other means survive. If the curve gives 24 at the old
    // level and 30 at the new one, a base of 40 becomes 46.
    hero.base[i] = clamp32(int64_t{hero.base[i]} + ATLEVEL(hero.lev, lo, hi) -
                           ATLEVEL(hero.lev - hero.lev_gain, lo, hi));
  }
  // With this preference the worn equipment's bonuses go into base permanently, once per level: a
  // +3 item and two levels add 6.
  if (PREFBIT(kPrefOldLevelupBonus)) {
    HeroStats bonus;
    HERO_TOTAL_EQUIPMENT_BONUSES(slot, bonus);
    for (int32_t i = 0; i < kHeroStats; ++i)
      hero.base[i] = clamp32(int64_t{hero.base[i]} + int64_t{bonus[i]} * hero.lev_gain);
  }
  // Must follow the last change to base and precede the restoring below, which copies the new
  // maxima into cur.
  RECOMPUTE_HERO_MAX_STATS(slot);

  if (!PREFBIT(kPrefNoRestoreHP)) hero.cur[0] = hero.max[0];
  if (!PREFBIT(kPrefNoRestoreMP)) {
    hero.cur[1] = hero.max[1];
    RESET_LEVELMP(hero);
  }
  for (int32_t i = 2; i < kHeroStats; ++i) hero.cur[i] = hero.max[i];

  LEARN_SPELLS_FOR_CURRENT_LEVEL(slot, allow_forgetting);
}

void SETHEROEXPERIENCE(int32_t slot, int32_t total, bool allow_forgetting) {
  if (!valid_slot(slot)) return;
  HeroState& hero = GAMESTATE.party[slot];
  const int32_t level_total = TOTAL_EXP_TO_LEVEL(hero.lev, hero.exp_mult);
  int32_t old_level = hero.lev;
  bool lost = false;
  int32_t give = 0;
  if (total < level_total) {
    hero.lev = 0;
    // climb_levels takes exp_next as an input, so it has to match level 0 before the climb starts
    // again from there.
    hero.exp_next = EXPTOLEVEL(1, hero.exp_mult);
    lost = true;
    give = total;
  } else {
    // For a level total of 500 and a wanted total of 620, exp is zeroed below and 120 is given.
    give = total - level_total;
    old_level = 0;
  }
  hero.exp = 0;
  GIVEHEROEXPERIENCE(slot, give);
  UPDATESTATSLEVELUP(slot, allow_forgetting);
  // After a loss lev_gain was counted from level 0, so the old level is taken off: a drop from 10
  // to 7 ends as 7 - 10 = -3. Otherwise old_level is 0 and the count stands.
  hero.lev_gain -= old_level;
  if (lost) hero.learnmask.fill(0);
  EVALHEROTAGS();
  TAG_UPDATES(true);
}

int32_t DISTRIBUTE_PARTY_EXPERIENCE(int32_t amount) {
  const bool dead_share = PREFBIT(kPrefDeadShareExp);
  std::array<double, kPartySlots> share{};
  double sum = 0;
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    const HeroState& hero = GAMESTATE.party[slot];
    if (hero.id < 0 || (hero.cur[0] <= 0 && !dead_share)) continue;
    const int32_t reserve_share = gamedata_game.gen[hero.locked ? genLockedReserveExpShare : genReserveExpShare];
    share[slot] = slot < kActiveSlots ? 1.0 : reserve_share / 100.0;
    sum += share[slot];
  }
  // The amount becomes one full share. Four active heroes and two reserve heroes at 50 percent sum
  // to 5.0, so 1000 turns into 200, and the reserve heroes get 100 each. The check on sum prevents
  // a division by zero when nobody has a share.
  if (sum > 0 && !PREFBIT(kPrefNoDivideExp)) amount = round_int(amount / sum);

  bool any = false;
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    if (GAMESTATE.party[slot].id < 0) continue;
    // A hero with a share of 0 still goes through both calls, which clears the lev_gain and
    // learnmask left from an earlier award.
    if (GIVEHEROEXPERIENCE(slot, round_int(amount * share[slot]))) any = true;
    UPDATESTATSLEVELUP(slot, false);
  }
  return any ? amount : 0;
}

int32_t LIVEHEROCOUNT() {
  int32_t count = 0;
  for (int32_t slot = 0; slot < kActiveSlots; ++slot) {
    const HeroState& hero = GAMESTATE.party[slot];
    if (hero.id >= 0 && (hero.cur[0] > 0 || hero.max[0] <= 0)) ++count;
  }
  return count;
}
