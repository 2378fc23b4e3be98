// A party hero's spell lists from scripts: teaching, forgetting, reading and
// writing entries, what the hero knows or could learn, the spells of the last
// level-up, and attacks used on the party outside battle. Entries hold attack
// id + 1 (0 empty).
#include "commands/commands.h"
#include "commands/partycommon.h"

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/texthelpers.h"
#include "menus/oobtarget.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "state/herolevels.h"
#include "state/roster.h"

#include <string>

namespace {

// Script handlers here take their arguments from script_game.retvals and answer through
// script_return_value. A handler that turns its arguments down returns without writing an answer,
// so the value already there stands. Most of the work is a walk over hero.spells, indexed by list
// and entry; canlearnspell sets that table beside the hero definition, and spellslearnt picks
// entries from it through hero.learnmask. install_hero_spell_commands ties the handlers to their
// command ids.
constexpr int32_t kLearnmaskBits = kSpellLists * kSpellSlots;

// Raises no script error. It has to pass before spells[list][entry] is touched, since both numbers
// come straight from the script.
bool valid_entry(int32_t list, int32_t entry) {
  return list >= 0 && list < kSpellLists && entry >= 0 && entry < kSpellSlots;
}

// Clamps argument 0 and writes the clamped slot back into it.
int32_t clamped_slot_written_back() {
  // Whatever reads argument 0 later in the same command sees the clamped slot. teachspell and
  // canlearnspell clamp into a local value instead and leave the argument as it was.
  script_game.retvals[0] = clamp_party_slot(script_game.retvals[0]);
  return script_game.retvals[0];
}

void teachspell(int32_t) {
  // Success is -1 here, while forgetspell, knowsspell and canlearnspell answer 1.
  script_game.script_return_value = TRYLEARN(clamp_party_slot(script_game.retvals[0]), script_game.retvals[1]) ? -1 : 0;
}

// No attack (0 or less) is never forgotten: it would match every empty entry.
void forgetspell(int32_t) {
  HeroState& hero = party_hero(clamped_slot_written_back());
  const int32_t attack = script_game.retvals[1];
  if (attack <= 0) return;
  // The walk goes on after a match, so an attack held in several entries is cleared from all of
  // them. Cleared entries stay in place as 0 and nothing moves up, which keeps list and entry
  // numbers stable.
  for (auto& list : hero.spells)
    for (int32_t& known : list)
      if (known == attack) {
        known = 0;
        script_game.script_return_value = 1;
      }
}

void readspell(int32_t) {
  const int32_t list = script_game.retvals[1], entry = script_game.retvals[2];
  const bool valid = VALID_HERO_PARTY(script_game.retvals[0]);
  if (valid && valid_entry(list, entry))
    script_game.script_return_value = party_hero(script_game.retvals[0]).spells[list][entry];
}

void writespell(int32_t) {
  const int32_t list = script_game.retvals[1], entry = script_game.retvals[2], value = script_game.retvals[3];
  const bool valid = VALID_HERO_PARTY(script_game.retvals[0]);
  // A value of 0 empties the entry; a negative value is dropped without an error.
  if (valid && valid_entry(list, entry) && value >= 0) party_hero(script_game.retvals[0]).spells[list][entry] = value;
}

void knowsspell(int32_t) {
  const HeroState& hero = party_hero(clamped_slot_written_back());
  const int32_t attack = script_game.retvals[1];
  // The same guard as in forgetspell: a 0 would be found in the first empty entry and count as
  // known.
  if (attack <= 0) return;
  for (const auto& list : hero.spells)
    for (int32_t known : list)
      if (known == attack) {
        script_game.script_return_value = 1;
        return;
      }
}

void canlearnspell(int32_t) {
  const int32_t slot = clamp_party_slot(script_game.retvals[0]);
  const int32_t attack = script_game.retvals[1], condition = script_game.retvals[2];
  const HeroState& hero = party_hero(slot);
  // Has to come before LOADHERODATA, which needs a real hero id to load.
  if (hero.id == -1) {
    SCRIPTERR("can learn spell: fail on empty party slot " + std::to_string(slot), 4);
    return;
  }
  if (attack <= 0) return;
  HeroDefinition def;
  LOADHERODATA(def, hero.id);
  for (int32_t list = 0; list < kSpellLists; ++list)
    for (int32_t entry = 0; entry < kSpellSlots; ++entry) {
      const HeroSpell& learn = def.spells[list][entry];
      // Hero and definition are compared position by position. With attack 5 defined at list 1,
      // entry 2, the answer is 1 only if the hero's own entry there is 0 and the learn condition
      // equals the one asked for. The same attack held in another entry doesn't rule it out.
      if (hero.spells[list][entry] == 0 && learn.attack == attack && learn.learned == condition) {
        script_game.script_return_value = 1;
        return;
      }
    }
}

// 186 answers attack ids, 469 attack id + 1.
void spellslearnt(int32_t cmdid) {
  if (!VALID_HERO_PARTY(script_game.retvals[0])) return;
  const HeroState& hero = party_hero(script_game.retvals[0]);
  const int32_t n = script_game.retvals[1];
  int32_t found = 0;
  // n counts set bits from 0 in list order. With bits set for (0,3) and (1,0), n = 1 passes the
  // first and answers from spells[1][0]. An n past the last set bit writes no answer.
  for (int32_t bit = 0; bit < kLearnmaskBits; ++bit) {
    // Bits run through one list before the next, so bit kSpellSlots is entry 0 of list 1.
    const int32_t list = bit / kSpellSlots, entry = bit % kSpellSlots;
    if (!learnmask_bit(hero.learnmask, list, entry)) continue;
    if (found == n) {
      script_game.script_return_value = hero.spells[list][entry] - (cmdid == 186 ? 1 : 0);
      return;
    }
    ++found;
  }
  // found starts at 0 and never equals -1, so that n runs through the whole mask and gets the
  // count.
  if (n == -1) script_game.script_return_value = found;
}

void learnspellsforlevel(int32_t) {
  if (VALID_HERO_PARTY(script_game.retvals[0]))
    LEARN_SPELLS_FOR_CURRENT_LEVEL(script_game.retvals[0], script_flag(script_game.retvals[1]));
}

// 304 takes the attack id, 467 attack id + 1.
void outsidebattlecure(int32_t cmdid) {
  // Moves both the accepted range and the id passed on: 467 with 1 and 304 with 0 both use attack
  // 0, and 467 refuses 0.
  const int32_t base = cmdid == 467 ? 1 : 0;
  const int32_t attack = script_game.retvals[0], target = script_game.retvals[1], user = script_game.retvals[2];
  if (!BOUND_ARG(attack, base, gamedata_game.gen[genHighestAttack] + base, "attack ID", nullptr, 4)) return;
  if (!VALID_HERO_PARTY(target) || !VALID_HERO_PARTY(user, -1)) return;
  script_game.script_return_value = script_truth(OUTSIDE_BATTLE_CURE(attack - base, target, user, false));
}

}  // namespace

// The number in a row is also what tells shared handlers apart: spellslearnt compares cmdid with
// 186 and outsidebattlecure with 467, so renumbering a row means changing that comparison too.
void install_hero_spell_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {127, &teachspell},   {128, &forgetspell},         {129, &readspell},         {130, &writespell},
      {131, &knowsspell},   {132, &canlearnspell},       {186, &spellslearnt},      {469, &spellslearnt},
      {445, &learnspellsforlevel}, {304, &outsidebattlecure}, {467, &outsidebattlecure},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
