/*
 * Fills battle sprites from enemy definitions. LOADFOE puts an enemy into a formation slot from
 * scratch, while CHANGEFOE turns a loaded one into another in place, keeping its footing and
 * adjusting its stats by the transmog settings. Both load the definition first, then derive the
 * sprite's fields from it, then build the slice, each step reading what the one before wrote. The
 * DESCRIBE functions only turn a formation into text.
 */
#include "battle/enemyload.h"
#include "battle/battleslices.h"

#include "battle/battlehooks.h"
#include "battle/deathcheck.h"
#include "battle/inflict.h"
#include "gamedata/enemy.h"
#include "gamedata/gen.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "util/report.h"

#include <array>
#include <cmath>

namespace {

// Sprite flags are integers with -1 for true.
int32_t flag(bool b) { return b ? -1 : 0; }

int32_t slice_width(const BattleSprite& s) { return s.sl ? s.sl->Width : 0; }
int32_t slice_height(const BattleSprite& s) { return s.sl ? s.sl->Height : 0; }

void place_slice(BattleSprite& s) {
  if (!s.sl) return;
  s.sl->X = s.pos.x;
  s.sl->Y = s.pos.y;
}

bool valid_formation_slot(int32_t p) { return p >= 0 && p < 8; }

}  // namespace

TransmogSettings transmog_settings(const AttackDefinition& attack) {
  return {.enemy = attack.transmog_enemy,
          .hp = attack.transmog_hp,
          .stats = attack.transmog_stats,
          .rewards = attack.transmog_rewards};
}

void TRANSFER_ENEMY_BITS(BattleSprite& s) {
  const EnemyDefinition& e = s.enemy;
  s.harmed_by_cure = flag(e.harmed_by_cure);
  s.pass_turn_if_no_mp = flag(e.lose_turn_without_mp);
  s.boss = flag(e.is_boss);
  s.no_run = flag(e.unescapable);
  s.die_without_boss = flag(e.die_without_boss);
  s.flee_instead_of_dying = flag(e.flee_instead_of_die);
  s.untargetable_by_enemies = flag(e.untargetable_by_enemies);
  s.untargetable_by_heroes = flag(e.untargetable_by_heroes);
  s.ignored_for_victory = flag(e.not_needed_to_win);
  s.no_flinch = flag(e.never_flinch);
  s.ignore_for_alone = flag(e.ignore_for_alone);
  const int32_t elements = element_count();
  for (int32_t i = 0; i < elements; ++i) s.element_damage[i] = e.elemental_damage[i];
}

void TRANSFER_ENEMY_COUNTERATTACKS(BattleSprite& s) {
  const EnemyDefinition& e = s.enemy;
  const int32_t elements = element_count();
  for (int32_t i = 0; i < elements; ++i) s.elemental_counterattacks[i] = e.elemental_counter[i];
  s.non_elemental_counterattack = e.non_elemental_counter;
  s.stat_counterattacks = e.stat_counter;
}

void SETUP_NON_VOLATILE_ENEMY_STATE(BattleSprite& s) {
  const EnemyDefinition& e = s.enemy;
  s.name = e.name;
  // The definition stores style + 1: 3 means style 2, and 0 becomes -1, which the next line
  // replaces with the game's default.
  s.death_style = e.dissolve - 1;
  if (s.death_style == -1) s.death_style = gamedata_game.gen[genEnemyDeathFade];
  s.death_ticks = e.dissolve_time;
  s.appear_style = e.appear - 1;
  s.appear_ticks = e.appear_time;
  // The x offset changes sign between definition and sprite.
  s.cursor_offset = {-e.cursor_offset.x, e.cursor_offset.y};
  s.death_sfx = e.death_sound;
  TRANSFER_ENEMY_BITS(s);
  TRANSFER_ENEMY_COUNTERATTACKS(s);
}

// Clears what a previous occupant's death left behind, such as being hidden or fading.
void RESET_ENEMY_STATE(BattleSprite& s) {
  s.vis = -1;
  s.mirror = 0;
  s.dissolve = 0;
  s.appear_tick = -1;
  s.fleeing = 0;
  s.bequesting = 0;
  s.self_bequesting = 0;
}

void LOADFOE(int32_t p, BattleFormation& formation, BattleState& bat, BattleSprites& bslot, bool initial) {
  if (!valid_formation_slot(p)) return;
  const FormationSlot& fslot = formation.slots[p];
  if (fslot.id < 0) return;
  const int32_t slot = p + kFirstEnemySlot;
  BattleSprite& s = bslot[slot];
  LOADENEMYDATA(s.enemy, fslot.id, true);
  SETUP_NON_VOLATILE_ENEMY_STATE(s);
  RESET_ENEMY_STATE(s);
  // Needs the flags copied above, since DIEWOBOSS reads die_without_boss from the sprite. HP is
  // read from the definition because the sprite's stats are filled only at the end. On the initial
  // load the test is skipped, as a boss in another slot may not be loaded yet.
  if (!initial && (s.enemy.stat[0] <= 0 || DIEWOBOSS(slot, bslot))) {
    // Spawns on death, rewards and the freeing of the slot all happen here, before any slice is
    // set up. This is how spawn_enemies can be entered again from inside itself.
    DEAD_ENEMY(slot, -1, bat, bslot, formation);
    return;
  }
  SETUP_ENEMY_SLICE(s, bat, false);
  s.pos = {fslot.x, fslot.y};
  place_slice(s);
  // -1 stands for nobody, as 0 is a real combatant slot.
  s.revenge = -1;
  s.thankvenge = -1;
  s.last_attacker = -1;
  s.revengemask.fill(0);
  s.last_targs.fill(0);
  s.stored_targs.fill(0);
  s.thankvengemask.fill(0);
  for (int32_t j = 0; j < 12; ++j) s.stat.cur[j] = s.stat.max[j] = s.enemy.stat[j];
}

void CHANGEFOE(BattleState& bat, int32_t p, const TransmogSettings& settings, BattleFormation& formation,
               BattleSprites& bslot) {
  if (!valid_formation_slot(p)) return;
  FormationSlot& fslot = formation.slots[p];
  if (fslot.id == -1) {
    showbug("changefoe doesn't work on empty slot " + std::to_string(p) + " (enemy " +
            std::to_string(settings.enemy) + ")");
    return;
  }
  BattleSprite& s = bslot[p + kFirstEnemySlot];
  // Must precede loading the new definition, or the new enemy's rewards would be paid instead of
  // the old one's.
  if (settings.rewards == 1) ENEMY_DEATH_REWARDS(bat, s);
  fslot.id = settings.enemy;
  if (!s.sprite_slice) {
    debugc(errShowBug, "CHANGEFOE: foe not loaded");
    return;
  }
  LOADENEMYDATA(s.enemy, settings.enemy, true);
  SETUP_NON_VOLATILE_ENEMY_STATE(s);
  RESET_ENEMY_STATE(s);
  // Measured before the slice is set up again, which may change its size.
  const int32_t w0 = slice_width(s), h0 = slice_height(s);
  SETUP_ENEMY_SLICE(s, bat, true);
  const int32_t w1 = slice_width(s), h1 = slice_height(s);
  // Keeps the bottom centre in place. Going from 40 by 50 to 60 by 80 gives a shift of -10, -30:
  // half the extra width to the left and all the extra height upwards.
  const XYPair shift = {static_cast<int32_t>(std::nearbyint(w0 / 2.0 - w1 / 2.0)), h0 - h1};
  s.pos.x += shift.x;
  s.pos.y += shift.y;
  if (s.sl) {
    // Shifted rather than set to pos, so a slice that is away from its resting place keeps that
    // distance.
    s.sl->X += shift.x;
    s.sl->Y += shift.y;
  }
  // HP has its own adjustment setting; the other eleven stats share one.
  CHANGE_FOE_STAT(s, 0, s.enemy.stat[0], settings.hp);
  for (int32_t j = 1; j < 12; ++j) CHANGE_FOE_STAT(s, j, s.enemy.stat[j], settings.stats);
}

std::string DESCRIBE_FORMATION(const BattleFormation& formation) {
  struct Count {
    int32_t id = -1;
    int32_t count = 0;
  };
  // One entry per slot is enough even if all enemies differ. Entries fill in order of first
  // appearance, so ids 3, 5, 3 become 3 twice, then 5.
  std::array<Count, 8> counts{};
  for (const FormationSlot& fslot : formation.slots) {
    if (fslot.id < 0) continue;
    for (Count& c : counts) {
      if (c.id == fslot.id) {
        c.count += 1;
        break;
      }
      if (c.id == -1) {
        c = {fslot.id, 1};
        break;
      }
    }
  }
  std::string result;
  for (const Count& c : counts) {
    if (c.id < 0) continue;
    std::string name;
    // Spaces are removed from names because a space separates the entries: two of "Red Slime" and
    // one "Bat" read "RedSlime*2 Bat".
    for (char ch : READENEMYNAME(c.id))
      if (ch != ' ') name += ch;
    if (name.empty()) name = "Enemy" + std::to_string(c.id);
    if (!result.empty()) result += ' ';
    result += name;
    if (c.count != 1) result += "*" + std::to_string(c.count);
  }
  return result;
}

std::string DESCRIBE_FORMATION_BY_ID(int32_t n) {
  BattleFormation formation;
  LOADFORMATION(formation, lumpprefix + ".for", n);
  return DESCRIBE_FORMATION(formation);
}
