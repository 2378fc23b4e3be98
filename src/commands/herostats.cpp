// A party hero's stats, level, experience and level MP from scripts, and the
// game's stat caps. Stat 12 stands for the level (current lev, maximum
// lev_gain, no base).
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/gen.h"
#include "gamedata/levels.h"
#include "gamedata/texthelpers.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/herolevels.h"
#include "state/herostats.h"
#include "state/roster.h"
#include "util/limits.h"

#include <array>
#include <string>

namespace {

// Reads and changes hero records on behalf of scripts, with arguments in script_game.retvals and
// answers in script_return_value. The stat handlers and herolevelled clamp the slot to the party,
// while the level, experience and level MP handlers reject a bad one. Plain writes go straight
// into the record; changes with wider effects then call the shared recomputation, and setherolevel
// and giveexperience finish by refreshing the hero tags. Sums that could leave 32 bits are done in
// 64 and clamped.
constexpr int32_t kLevelStat = 12;
constexpr int32_t kStatCapBase = 65;  // gen(65 + stat): that stat's cap, 0 none
constexpr double kDefaultExpMult = 0.2;
// Must agree with the eight-element maxima array in getlevelmp, as levelmp_args lets through 0 to
// kSpellLevels - 1.
constexpr int32_t kSpellLevels = 8;

// These are the numbers scripts pass as the stat type. getlevelmp uses the first two as well and
// reports kBase as an error.
enum StatType { kCurrent = 0, kMaximum = 1, kBase = 2 };

// Stat 12 needs no check; 0..11 go through VALID_STAT.
bool stat_or_level(int32_t stat) { return stat == kLevelStat || VALID_STAT(stat); }

void getherostat(int32_t) {
  const HeroState& hero = party_hero(clamp_party_slot(script_game.retvals[0]));
  const int32_t stat = script_game.retvals[1];
  if (!stat_or_level(stat)) return;
  // Decides between fields and arrays: 12 lies past the 0..11 that cur, max and base are indexed
  // with here, so each case tests level before indexing.
  const bool level = stat == kLevelStat;
  switch (script_game.retvals[2]) {
    case kCurrent: script_game.script_return_value = level ? hero.lev : hero.cur[stat]; break;
    case kMaximum: script_game.script_return_value = level ? hero.lev_gain : hero.max[stat]; break;
    case kBase: script_game.script_return_value = level ? 0 : hero.base[stat]; break;
    default: SCRIPTERR("get hero stat: stat type not 'current stat', 'maximum stat' or 'base stat'", 5);
  }
}

void setherostat(int32_t) {
  const int32_t slot = clamp_party_slot(script_game.retvals[0]);
  HeroState& hero = party_hero(slot);
  const int32_t stat = script_game.retvals[1], value = script_game.retvals[2];
  if (!stat_or_level(stat)) return;
  const bool level = stat == kLevelStat;
  switch (script_game.retvals[3]) {
    case kCurrent:
      if (level) {
        // Changes the number alone. lev_gain, the experience fields and the stats stay as they
        // are; setherolevel is the command that moves them together.
        hero.lev = value;
      } else {
        hero.cur[stat] = value;
        if (stat == 0) refresh_hero_tags();  // the alive tags follow current HP
      }
      break;
    case kMaximum:
      if (level) {
        hero.lev_gain = value;
      } else {
        // The base moves with the maximum; caps and equipment wait for the
        // next recomputation.
        hero.base[stat] = clamp32(int64_t{hero.base[stat]} + value - hero.max[stat]);
        // Written after the base, whose new value needs the old maximum. Base 50, maximum 60 and a
        // value of 75 give base 65, then maximum 75, so the gap of 10 is kept.
        hero.max[stat] = value;
      }
      break;
    case kBase:
      // The level has no base, so the write is ignored without an error, just as getherostat
      // answers 0 for it.
      if (level) break;
      hero.base[stat] = value;
      // The maximum is derived from the base, so it has to be worked out again once the base is
      // stored.
      RECOMPUTE_HERO_MAX_STATS(slot);
      break;
    default: SCRIPTERR("set hero stat: stat type not 'current stat', 'maximum stat' or 'base stat'", 5);
  }
}

void setherolevel(int32_t) {
  const int32_t slot = script_game.retvals[0], level = script_game.retvals[1];
  const bool valid = VALID_HERO_PARTY(slot);
  // A negative level is dropped silently; level 0 is accepted.
  if (!valid || level < 0) return;
  HeroState& hero = party_hero(slot);
  // Needs the old level, so it comes before lev is overwritten. Going from 7 to 10 stores 3, from
  // 8 to 5 stores -3, and herolevelled later reports that number.
  hero.lev_gain = clamp32(int64_t{level} - hero.lev);
  hero.lev = level;
  hero.exp_next = EXPTOLEVEL(int64_t{level} + 1, hero.exp_mult);  // level may be the highest int32
  // Progress towards the next level starts over, whatever experience the hero had.
  hero.exp = 0;
  // Runs once level, gain and experience are all in place, and the tags are refreshed last so that
  // they follow the finished hero.
  UPDATESTATSLEVELUP(slot, script_flag(script_game.retvals[2]));
  refresh_hero_tags();
}

void giveexperience(int32_t) {
  const int32_t slot = script_game.retvals[0], amount = script_game.retvals[1];
  // Slot -1 means the whole party and is tested first, before VALID_HERO_PARTY can judge it as a
  // slot.
  if (slot == -1) {
    DISTRIBUTE_PARTY_EXPERIENCE(amount);
  } else if (VALID_HERO_PARTY(slot)) {
    GIVEHEROEXPERIENCE(slot, amount);
    UPDATESTATSLEVELUP(slot, false);
  }
  // Reached on every path, including the one where the slot was rejected and nothing changed.
  refresh_hero_tags();
}

void herolevelled(int32_t) {
  script_game.script_return_value = party_hero(clamp_party_slot(script_game.retvals[0])).lev_gain;
}

void totalexperience(int32_t) {
  if (VALID_HERO_PARTY(script_game.retvals[0]))
    script_game.script_return_value = HERO_TOTAL_EXP(script_game.retvals[0]);
}

void experiencetolevel(int32_t) {
  const int32_t level = script_game.retvals[0];
  const int32_t slot = GET_OPTIONAL_ARG(1, -1);
  // Writes the resolved default back, so argument 1 holds -1 when the script left it out.
  script_game.retvals[1] = slot;
  if (slot == -1) {
    // With no hero named there is no exp_mult to read, so the default multiplier of 0.2 stands in.
    script_game.script_return_value = TOTAL_EXP_TO_LEVEL(level, kDefaultExpMult);
    return;
  }
  if (!VALID_HERO_PARTY(slot)) return;
  const HeroState& hero = party_hero(slot);
  // A slot can pass the check above and still hold nobody; its exp_mult would then belong to no
  // hero.
  if (hero.id < 0) {
    SCRIPTERR(INTERPRETER_CONTEXT_NAME() + "empty hero slot " + std::to_string(slot), 5);
    return;
  }
  script_game.script_return_value = TOTAL_EXP_TO_LEVEL(level, hero.exp_mult);
}

void experiencetonextlevel(int32_t) {
  if (!VALID_HERO_PARTY(script_game.retvals[0])) return;
  const HeroState& hero = party_hero(script_game.retvals[0]);
  // With exp_next 100 and exp 30 the answer is 70. It turns negative if exp is above exp_next.
  script_game.script_return_value = clamp32(int64_t{hero.exp_next} - hero.exp);
}

void setexperience(int32_t) {
  const int32_t slot = script_game.retvals[0], amount = script_game.retvals[1];
  const bool valid = VALID_HERO_PARTY(slot);
  if (!valid || amount < 0) return;
  SETHEROEXPERIENCE(slot, amount, script_flag(script_game.retvals[2]));
}

// The slot, then the spell level 0..7 ("mp level", level 4).
bool levelmp_args() {
  // A bad slot ends the check at once, so the spell level is looked at only for a valid slot.
  return VALID_HERO_PARTY(script_game.retvals[0]) &&
         BOUND_ARG(script_game.retvals[1], 0, kSpellLevels - 1, "mp level", nullptr, 4);
}

void getlevelmp(int32_t) {
  if (!levelmp_args()) return;
  const HeroState& hero = party_hero(script_game.retvals[0]);
  const int32_t spell_level = script_game.retvals[1];
  const int32_t type = GET_OPTIONAL_ARG(2, kCurrent);
  script_game.retvals[2] = type;
  if (type == kCurrent) {
    script_game.script_return_value = hero.level_mp[static_cast<size_t>(spell_level)];
  } else if (type == kMaximum) {
    // Maxima aren't stored with the hero; the table is worked out from the current level on each
    // read and one element is taken from it.
    std::array<int32_t, 8> maxima{};
    GET_MAX_LEVELMP(maxima, hero.lev);
    script_game.script_return_value = maxima[static_cast<size_t>(spell_level)];
  } else {
    SCRIPTERR("getlevelmp: stat type should be currentstat (0) or maximumstat (1), not " + std::to_string(type), 5);
  }
}

// Sets the current amount only. The maximum follows from the hero's level, so there is nothing to
// store for it.
void setlevelmp(int32_t) {
  if (levelmp_args())
    party_hero(script_game.retvals[0]).level_mp[static_cast<size_t>(script_game.retvals[1])] = script_game.retvals[2];
}

// The answer comes from the game-wide settings, not from a hero: stat 3 reads gen(68).
void getherostatcap(int32_t) {
  if (VALID_STAT(script_game.retvals[0]))
    script_game.script_return_value = gamedata_game.gen[kStatCapBase + script_game.retvals[0]];
}

void setherostatcap(int32_t) {
  const int32_t stat = script_game.retvals[0], cap = script_game.retvals[1];
  if (!VALID_STAT(stat)) return;
  // A cap of 0 passes, as it stands for no cap.
  if (cap < 0) {
    SCRIPTERR("set hero stat cap: invalid negative cap value " + std::to_string(cap), 5);
    return;
  }
  gamedata_game.gen[kStatCapBase + stat] = cap;
  // The new cap must already be in gen here, because the stats of every party slot are brought in
  // line with it at once.
  for (int32_t slot = 0; slot < kPartySlots; ++slot) UPDATE_HERO_MAX_AND_CUR_STATS(slot);
}

}  // namespace

// Binds each id to its handler; the handlers in this table ignore the id they are called with.
void install_hero_stat_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {64, &getherostat},      {83, &setherostat},         {183, &setherolevel},
      {184, &giveexperience},  {185, &herolevelled},       {269, &totalexperience},
      {270, &experiencetolevel}, {271, &experiencetonextlevel}, {272, &setexperience},
      {287, &getlevelmp},      {288, &setlevelmp},         {545, &getherostatcap},
      {546, &setherostatcap},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
