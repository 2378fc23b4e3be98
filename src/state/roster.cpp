/*
 * Builds, clears and swaps whole hero records in GAMESTATE.party and fills in their spells and
 * level MP. ADDHERO turns a definition into a record: the level is settled first, stats, spells
 * and level MP follow from it, then come the walkabout slice, the name and the party updates. The
 * record owns that slice, so DELETEHERO deletes it and DOSWAP lets it travel with the record. A
 * slot is empty when its id is negative, which AVERAGELEV, TRYLEARN and DOSWAP's triggers test.
 */
#include "state/roster.h"

#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/levels.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/gamehooks.h"
#include "state/herostats.h"
#include "state/party.h"
#include "state/partyupdates.h"
#include "state/rename.h"
#include "util/report.h"
#include "util/strings.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

constexpr int32_t kHeroScriptPriority = 100;

auto& party() { return GAMESTATE.party; }
bool valid_slot(int32_t slot) { return slot >= 0 && slot < kPartySlots; }

// Queues script with named arguments, no double-trigger check.
void trigger_hero_script(int32_t script, const char* kind,
                         std::initializer_list<std::pair<const char*, int32_t>> args) {
  // The argument count goes out with the trigger and the arguments follow by index, so two pairs
  // are sent as count 2, then arguments 0 and 1.
  game_hooks.TRIGGER_SCRIPT(script, static_cast<int32_t>(args.size()), false, kind, error_context,
                            kHeroScriptPriority);
  int32_t argno = 0;
  for (const auto& [name, value] : args) game_hooks.TRIGGER_SCRIPT_ARG(argno++, value, name);
}

}  // namespace

void ADDHERO(int32_t id, int32_t slot, int32_t level, bool allow_rename, bool from_load) {
  if (!valid_slot(slot)) {
    showbug("ADDHERO: bad party slot " + std::to_string(slot));
    return;
  }
  // A negative id would make a slot that reads as empty yet owns a slice.
  if (id < 0 || id > gamedata_game.gen[genHighestHero]) {
    showerror(("Can't add hero " + std::to_string(id) + ", no such hero!").c_str(), false, false);
    if (PARTY_SIZE() >= 1) return;
    id = 0;
  }

  HeroDefinitionFields def;
  load_hero_fields(def, id);
  if (level < 0) level = def.default_level;
  // Taken before the slot is written, so the new hero's own level can't enter the average. With -1
  // passed and -1 in the definition, active heroes at levels 3 and 6 give 4.5, which rounds to 4.
  if (level < 0) level = AVERAGELEV();

  HeroState& hero = party()[slot];
  hero.id = id;
  for (EquipSlot& e : hero.equip) e.id = -1;
  hero.equip[0].id = def.default_weapon;

  for (int32_t i = 0; i < kHeroStats; ++i) hero.base[i] = ATLEVEL(level, def.stats_at_zero[i], def.stats_at_max[i]);
  // Needs the base stats just filled in, and must come before max is copied to cur so that the
  // hero starts with full stats.
  RECOMPUTE_HERO_MAX_STATS(slot);
  hero.cur = hero.max;

  for (int32_t list = 0; list < kSpellLists; ++list)
    for (int32_t entry = 0; entry < kSpellSlots; ++entry) {
      const HeroSpell& spell = def.spells[list][entry];
      int32_t& known = hero.spells[list][entry];
      known = 0;
      // learned holds the required level plus 1: a 6 is known from level 5 on. 0 marks an attack
      // learned from an item, which is left to TRYLEARN.
      if (spell.attack > 0 && spell.learned > 0 && spell.learned - 1 <= level) known = spell.attack;
    }

  const int32_t elements = element_count();
  for (int32_t e = 0; e < elements; ++e) hero.elementals[e] = def.elementals[e];

  hero.exp_mult = def.exp_mult;
  hero.lev = level;
  hero.lev_gain = 0;
  hero.exp = 0;
  // Widened first, because adding 1 to the largest int32_t level would overflow.
  hero.exp_next = EXPTOLEVEL(int64_t{level} + 1, def.exp_mult);

  RESET_LEVELMP(hero);
  hero.learned.fill(0);
  hero.locked = 0;

  hero.battle_pic = def.battle_sprite;
  hero.battle_pal = def.battle_palette;
  hero.walk_pic = def.walkabout_sprite;
  hero.walk_pal = def.walkabout_palette;
  hero.def_wep = def.default_weapon + 1;
  hero.hand = {def.hand_a, def.hand_b};
  hero.hand_set = 0;
  hero.portrait_pic = def.portrait_sprite;
  hero.portrait_pal = def.portrait_palette;

  hero.walkabout_slice = game_hooks.CREATE_HERO_SLICES(slot);
  hero.name = def.name;
  hero.rename_on_status = READBIT(def.bits.data(), 3, 0, kHeroBitRenameOnStatus) ? -1 : 0;

  // Comes after the definition's name is set, which would otherwise overwrite the player's choice.
  if (allow_rename && READBIT(def.bits.data(), 3, 0, kHeroBitRenameOnAdd)) RENAMEHERO(slot, false);

  PARTY_CHANGE_UPDATES();

  if (gamedata_game.gen[genAddHeroScript] > 0)
    trigger_hero_script(gamedata_game.gen[genAddHeroScript], "add hero",
                        {{"slot", slot}, {"hero ID", id}, {"loading", from_load ? 1 : 0}});
}

int32_t AVERAGELEV() {
  int32_t sum = 0, count = 0;
  for (int32_t s = 0; s < ACTIVE_PARTY_SLOTS(); ++s) {
    if (party()[s].id < 0) continue;
    sum += party()[s].lev;
    ++count;
  }
  if (count == 0) return 0;
  return static_cast<int32_t>(std::lrint(static_cast<double>(sum) / count));
}

void DELETEHERO(int32_t slot, bool quiet) {
  if (!valid_slot(slot)) {
    showbug("DELETEHERO: bad party slot " + std::to_string(slot));
    return;
  }
  HeroState& hero = party()[slot];
  // Triggered while the record still has its id, since the script's hero ID argument is read from
  // it.
  if (!quiet && gamedata_game.gen[genRemoveHeroScript] > 0)
    trigger_hero_script(gamedata_game.gen[genRemoveHeroScript], "delete hero", {{"slot", slot}, {"hero ID", hero.id}});

  hero.id = -1;
  hero.name += "(deleted)";
  DELETESLICE(hero.walkabout_slice);

  // A quiet delete ends here, so reset_state_play can empty the slots one after another without
  // FORCEPARTY acting on a half-emptied party.
  if (quiet) return;
  if (ACTIVE_PARTY_SIZE() == 0) FORCEPARTY();
  PARTY_CHANGE_UPDATES();
}

void DOSWAP(int32_t a, int32_t b) {
  if (!valid_slot(a) || !valid_slot(b)) {
    showbug("DOSWAP: bad party slots " + std::to_string(a) + ", " + std::to_string(b));
    return;
  }
  if (a == b) return;
  std::swap(party()[a], party()[b]);
  UPDATE_HEROSLICECONTEXT(a);
  UPDATE_HEROSLICECONTEXT(b);
  PARTY_CHANGE_UPDATES();

  const int32_t script = gamedata_game.gen[genSwapHeroScript];
  if (script <= 0) return;
  // Swapping a hero in slot 0 with an empty slot 5 triggers once, with slot 5 and previous slot 0.
  if (party()[a].id >= 0) trigger_hero_script(script, "move hero", {{"slot", a}, {"previous slot", b}});
  if (party()[b].id >= 0) trigger_hero_script(script, "move hero", {{"slot", b}, {"previous slot", a}});
}

// level + 1 points dealt over the triangle rows 0; 0, 1; ... 0..7, which
// repeat every 36 points: whole rounds give spell level k 8 - k points each,
// and only the last partial round is dealt point by point, so any level ends
// at once (2147483647 included).
void GET_MAX_LEVELMP(std::array<int32_t, 8>& result, int32_t level) {
  result.fill(0);
  if (level < 0) return;
  constexpr int64_t kRound = 36;  // 1 + 2 + ... + 8
  const int64_t points = int64_t{level} + 1;
  const int64_t rounds = points / kRound;
  for (int32_t k = 0; k < 8; ++k) result[k] = static_cast<int32_t>(rounds * (8 - k));
  int64_t left = points % kRound;
  // Level 40 has 41 points: one round gives 8, 7, 6 down to 1, and the 5 left go to 0; 0, 1; 0, 1,
  // making the result 11, 9, 6, 5, 4, 3, 2, 1.
  for (int32_t top = 0; left > 0; ++top)
    for (int32_t next = 0; next <= top && left > 0; ++next, --left) result[next] += 1;
}

void RESET_LEVELMP(HeroState& hero) { GET_MAX_LEVELMP(hero.level_mp, hero.lev); }

void RESET_LEVELMP(int32_t slot) {
  if (!valid_slot(slot)) {
    showbug("RESET_LEVELMP: bad party slot " + std::to_string(slot));
    return;
  }
  RESET_LEVELMP(party()[slot]);
}

bool TRYLEARN(int32_t slot, int32_t attack) {
  if (!valid_slot(slot)) {
    showbug("TRYLEARN: bad party slot " + std::to_string(slot));
    return false;
  }
  HeroState& hero = party()[slot];
  if (hero.id < 0) {
    DEBUG("trylearn fail on empty party slot " + std::to_string(slot));
    return false;
  }
  HeroDefinition def;
  LOADHERODATA(def, hero.id);
  bool learned = false;
  for (int32_t list = 0; list < kSpellLists; ++list)
    for (int32_t entry = 0; entry < kSpellSlots; ++entry) {
      const HeroSpell& spell = def.spells[list][entry];
      int32_t& known = hero.spells[list][entry];
      // An attack of 0 would match blank definition entries, hence the first test. Filled entries
      // are left alone, so a repeat finds nothing to fill and returns false.
      if (attack > 0 && known == 0 && spell.attack == attack && spell.learned == 0) {
        known = attack;
        learned = true;
      }
    }
  return learned;
}
