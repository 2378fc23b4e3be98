/*
 * Turns one attack into a list of animation ops, stored as 32-bit words on the shared script
 * stack. The generator at the end checks that the attack may go ahead, loads it, narrows the
 * targets and dresses the attack and weapon sprites. Then attack_anim picks a pattern, which
 * writes its ops through the small emitters. Sizes and positions are read from the slots during
 * generation, so nothing has moved yet and sprites must be set up before a pattern measures them.
 * The words are finally reversed, so that popping yields them in the order they were emitted.
 */
#include "battle/atkscript.h"

#include "battle/attackcosts.h"
#include "battle/battleslices.h"
#include "battle/bsprites.h"
#include "battle/chains.h"
#include "battle/inflict.h"
#include "battle/targets.h"
#include "gamedata/enemy.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "util/lists.h"
#include "util/util.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Attack sprites take slots 12 to 23. Most patterns give target i slot 12 + i, while the circle
// and the sweep use 8 and 12 slots however few targets there are.
constexpr int32_t kFirstAttackSprite = 12;
constexpr int32_t kAttackSprites = 12;
constexpr int32_t kOffscreenLeft = -50;
constexpr int32_t kOffscreenRight = 320;

// Words go on the stack in reading order, op code first and operands after it. Until INVERTSTACK
// has run, a pop would give the last operand first: ANIM_WAIT(3) pushes animWAIT and then 3, so 3
// is on top.
void emit(std::initializer_list<int32_t> words) {
  for (int32_t w : words) PUSHDW(w);
}

int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// What every pattern shares: the attack, its attacker, the targets and the
// mirror flag of the attack sprites.
struct PatternContext {
  // The context only borrows these four, so it must not outlive the call that built it.
  const AttackDefinition& attack;
  const BattleState& bat;
  const BattleSprites& bslot;
  const TargetList& targets;
  int32_t attacker;
  // filter_targets has already packed the valid targets, so indexes 0 to n - 1 are usable, and the
  // generator gives up before a pattern runs if n is 0.
  int32_t n;       // targets at the front of the list
  int32_t mirror;  // of the attack sprites
  int32_t hits;

  bool hero() const { return IS_HERO(attacker); }
  int32_t target(int32_t i) const { return targets[i]; }
  // Emitting an op moves no sprite, so asking again later in the same pattern gives the same
  // place. Each call makes and deletes a slice to measure the picture.
  Placement place(int32_t i) const {
    return ATTACK_PLACEMENT_OVER_TARGET(attack, targets[i], bat, bslot, mirror);
  }
  int32_t width_of(int32_t i) const { return W(bslot[targets[i]]); }
  void sound() const {
    // The attack stores its sound one higher than the sound number: 5 emits sound 4, and 0 or less
    // emits no op.
    if (attack.sound_effect >= 1) ANIM_SOUND(attack.sound_effect - 1);
  }
  // Patterns call this inside the hit loop, so the attacker's gesture repeats with each hit,
  // whereas advance() comes once before the loop.
  void prologue() const {
    if (hero()) ANIM_HERO(attacker, attack, bslot, targets);
    else ANIM_ENEMY(attacker, attack, bslot, targets);
  }
  void advance() const { ANIM_ADVANCE(attacker, attack, bslot, targets); }
  void flinch_all() const {
    for (int32_t i = 0; i < n; ++i) {
      // Each inflict op carries the full target count, not the target's index, so a spread attack
      // hands over the same n with every target.
      ANIM_INFLICT(target(i), n);
      ANIM_FLINCHSTART(target(i), bslot, attack);
    }
  }
  // Eight ticks on, the strike: the weapon goes, the attacker's frame is back
  // to 0 and every target is hit and flinches; then a pause of three.
  void strike_after_eight() const {
    // The moves started before this call take 6 ticks in pattern_flight and 4 in
    // pattern_circle_one, so the sprites have arrived when the strike comes. A longer flight would
    // need a longer wait here.
    ANIM_WAIT(8);
    ANIM_CHECKPOINT();
    ANIM_DISAPPEAR(kWeaponSlot);
    ANIM_SETFRAME(attacker, 0);
    flinch_all();
    ANIM_WAIT(3);
  }
  // A hit's end: each target's attack sprite goes and the target stops
  // flinching, a pause, then the skip for a hit with no target left.
  void end_hit(int32_t pause) const {
    for (int32_t i = 0; i < n; ++i) {
      ANIM_DISAPPEAR(kFirstAttackSprite + i);
      ANIM_FLINCHDONE(target(i), bslot, attack);
    }
    ANIM_WAIT(pause);
    // One skip op closes every hit, but ending() emits the only landing point. A skip after the
    // first of three hits thus passes over the other two and still reaches the retreat, so a
    // pattern that emits skips has to finish with ending().
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
  }
  // The skip's landing point, the retreat, optionally every target's frame
  // back to 0, and the end.
  void ending(bool reset_target_frames) const {
    ANIM_SKIP_TO_HERE();
    ANIM_RETREAT(attacker, attack, bslot);
    if (reset_target_frames)
      for (int32_t i = 0; i < n; ++i) ANIM_SETFRAME(target(i), 0);
    ANIM_END();
  }
};

// Patterns 0, 3, 6 and 4 over two or more targets.
void pattern_over_each(const PatternContext& c, int32_t pattern) {
  for (int32_t i = 0; i < c.n; ++i) {
    const Placement p = c.place(i);
    const int32_t s = kFirstAttackSprite + i;
    ANIM_SETPOS(s, p.x, p.y, c.mirror);
    ANIM_SETZ(s, p.z);
    // Replaces the height set just above: the sprite starts 180 over its place and later falls 20
    // a tick.
    if (pattern == 3) ANIM_SETZ(s, p.z + 180);
    // Pattern 4 circles with the target's width as radius on both axes, starting straight above
    // its place.
    if (pattern == 4) ANIM_SETPOS(s, p.x, p.y - c.width_of(i), c.mirror);
  }
  c.advance();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    c.prologue();
    for (int32_t i = 0; i < c.n; ++i) {
      const Placement p = c.place(i);
      const int32_t s = kFirstAttackSprite + i;
      ANIM_APPEAR(s);
      // First leg of the circle. With width w the offsets run (0, -w), (-w, 0), (0, w), (w, 0) and
      // back to (0, -w), so a round ends where it began and the next hit can start without a new
      // SETPOS.
      if (pattern == 4) ANIM_ABSMOVE(s, p.x - c.width_of(i), p.y, 3, 3);
      if (pattern == 3) ANIM_ZMOVE(s, -10, 20);
      if (pattern == 6) {
        // Drawing y and x in separate statements fixes their order. Inside one argument list the
        // order of evaluation is unspecified, and the same random sequence could give other
        // positions.
        const int32_t y = RANDINT(150);
        const int32_t x = RANDINT(270);
        ANIM_ABSMOVE(s, x, y, 6, 6);
      }
    }
    c.sound();
    ANIM_WAIT(2);
    if (pattern == 3) ANIM_WAIT(3);
    ANIM_CHECKPOINT();
    ANIM_SETFRAME(c.attacker, 0);
    ANIM_DISAPPEAR(kWeaponSlot);
    if (pattern == 4) {
      for (int32_t round = 0; round < 3; ++round) {
        for (int32_t i = 0; i < c.n; ++i) {
          const Placement p = c.place(i);
          const int32_t w = c.width_of(i);
          const int32_t s = kFirstAttackSprite + i;
          if (round == 0) ANIM_ABSMOVE(s, p.x, p.y + w, 3, 3);
          if (round == 1) ANIM_ABSMOVE(s, p.x + w, p.y, 3, 3);
          if (round == 2) ANIM_ABSMOVE(s, p.x, p.y - w, 3, 3);
        }
        // All sprites finish a leg before the next one begins, so the circles around several
        // targets stay in step.
        ANIM_WAITFORALL();
      }
    }
    c.flinch_all();
    if (pattern != 4) ANIM_WAIT(3);
    c.end_hit(2);
  }
  c.ending(true);
}

// Pattern 7: one sprite visits every target in turn.
void pattern_projectile_chain(const PatternContext& c) {
  // Only slot 12 is used. Each leg starts from wherever the previous one left the sprite, so
  // SETPOS is needed once per hit, at the attacker.
  c.advance();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    c.prologue();
    const Placement start = PROJECTILE_START_POSITION(c.attack, c.attacker, c.bat, c.bslot, c.mirror);
    ANIM_SETPOS(kFirstAttackSprite, start.x, start.y, c.mirror);
    ANIM_SETZ(kFirstAttackSprite, start.z);
    ANIM_APPEAR(kFirstAttackSprite);
    c.sound();
    for (int32_t i = 0; i < c.n; ++i) {
      const Placement p = c.place(i);
      ANIM_ABSMOVE(kFirstAttackSprite, p.x, p.y, 5, 5);
      ANIM_ABSZMOVE(kFirstAttackSprite, p.z, 5);
      // Waits for arrival, so the damage and the flinch fall on the target the sprite has just
      // reached.
      ANIM_WAITFORALL();
      ANIM_INFLICT(c.target(i), c.n);
      ANIM_FLINCHSTART(c.target(i), c.bslot, c.attack);
      ANIM_WAIT(3);
      ANIM_FLINCHDONE(c.target(i), c.bslot, c.attack);
      // The weapon goes after the first target only, since the swing belongs to the launch and not
      // to the later stops.
      if (i == 0) ANIM_DISAPPEAR(kWeaponSlot);
    }
    // Leaves by the side away from the attacker: heroes strike leftwards, so the sprite goes to
    // -50, and for other attackers to 320.
    ANIM_ABSMOVE(kFirstAttackSprite, c.hero() ? kOffscreenLeft : kOffscreenRight, 100, 5, 5);
    ANIM_WAITFORALL();
    ANIM_CHECKPOINT();
    ANIM_DISAPPEAR(kFirstAttackSprite);
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
  }
  // Target frames need no extra reset here, as ANIM_FLINCHDONE already puts back the frame of each
  // target that flinched.
  c.ending(false);
}

// Patterns 1, 2 and 8: sprites fly between the attacker (or the screen edge)
// and the targets.
void pattern_flight(const PatternContext& c, int32_t pattern) {
  const Placement start = PROJECTILE_START_POSITION(c.attack, c.attacker, c.bat, c.bslot, c.mirror);
  c.advance();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    for (int32_t i = 0; i < c.n; ++i) {
      const Placement p = c.place(i);
      const int32_t s = kFirstAttackSprite + i;
      if (pattern == 1) {
        ANIM_SETPOS(s, start.x, start.y, c.mirror);
        ANIM_SETZ(s, start.z);
      } else if (pattern == 2) {
        ANIM_SETPOS(s, p.x, p.y, c.mirror);
        ANIM_SETZ(s, p.z);
      } else {
        // Pattern 8 comes in from behind the attacker: 320 for a hero, -50 otherwise.
        ANIM_SETPOS(s, c.hero() ? kOffscreenRight : kOffscreenLeft, 100, c.mirror);
        ANIM_SETZ(s, 180);
      }
    }
    c.prologue();
    for (int32_t i = 0; i < c.n; ++i) ANIM_APPEAR(kFirstAttackSprite + i);
    ANIM_WAIT(1);
    for (int32_t i = 0; i < c.n; ++i) {
      const Placement p = c.place(i);
      const int32_t s = kFirstAttackSprite + i;
      // Pattern 2 runs backwards: its sprites were set on the targets and fly to the attacker's
      // start position, while 1 and 8 fly to the targets.
      if (pattern == 2) {
        ANIM_ABSMOVE(s, start.x, start.y, 6, 6);
        ANIM_ABSZMOVE(s, start.z, 6);
      } else {
        ANIM_ABSMOVE(s, p.x, p.y, 6, 6);
        ANIM_ABSZMOVE(s, p.z, 6);
      }
      // Six steps of 30 make 180, the height given by ANIM_SETZ above, so the drop lasts as long
      // as the six-tick flight.
      if (pattern == 8) ANIM_ZMOVE(s, -6, 30);
    }
    c.sound();
    ANIM_CHECKPOINT();
    c.strike_after_eight();
    c.end_hit(3);
  }
  c.ending(true);
}

// Pattern 9: sprites race in from the attacker's edge and leave by the far one.
void pattern_race(const PatternContext& c) {
  const int32_t near_edge = c.hero() ? kOffscreenRight : kOffscreenLeft;
  const int32_t far_edge = c.hero() ? kOffscreenLeft : kOffscreenRight;
  c.advance();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    for (int32_t i = 0; i < c.n; ++i) {
      const Placement p = c.place(i);
      // Start and goal share p.y and the height is set here once, so the sprite runs level along
      // its target's row.
      ANIM_SETPOS(kFirstAttackSprite + i, near_edge, p.y, c.mirror);
      ANIM_SETZ(kFirstAttackSprite + i, p.z);
    }
    c.prologue();
    for (int32_t i = 0; i < c.n; ++i) {
      ANIM_APPEAR(kFirstAttackSprite + i);
      const Placement p = c.place(i);
      ANIM_ABSMOVE(kFirstAttackSprite + i, p.x, p.y, 8, 8);
    }
    ANIM_CHECKPOINT();
    c.sound();
    // Half of the eight-tick run: the weapon goes and the attacker's frame resets while the
    // sprites are still coming in, and the following WAITFORALL holds the strike until they
    // arrive.
    ANIM_WAIT(4);
    ANIM_DISAPPEAR(kWeaponSlot);
    ANIM_SETFRAME(c.attacker, 0);
    ANIM_WAITFORALL();
    for (int32_t i = 0; i < c.n; ++i) {
      ANIM_INFLICT(c.target(i), c.n);
      ANIM_FLINCHSTART(c.target(i), c.bslot, c.attack);
      const Placement p = c.place(i);
      ANIM_ABSMOVE(kFirstAttackSprite + i, far_edge, p.y, 5, 7);
    }
    ANIM_WAITFORALL();
    c.end_hit(3);
  }
  c.ending(true);
}

// Pattern 4 over one target: eight sprites close in on it.
void pattern_circle_one(const PatternContext& c) {
  // Offsets from the sprite's place on the target, clockwise from straight above, with y growing
  // downwards. They fill slots 12 to 19.
  static constexpr XYPair around[8] = {{0, -50}, {30, -30}, {50, 0},  {30, 30},
                                       {0, 50},  {-30, 30}, {-50, 0}, {-30, -30}};
  c.advance();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    const Placement p = c.place(0);
    // Start heights and positions are set again in every hit, because the previous one left all
    // eight sprites on the target.
    for (int32_t k = 0; k < 8; ++k) ANIM_SETZ(kFirstAttackSprite + k, p.z);
    for (int32_t k = 0; k < 8; ++k) ANIM_SETPOS(kFirstAttackSprite + k, p.x + around[k].x, p.y + around[k].y, c.mirror);
    c.prologue();
    for (int32_t k = 0; k < 8; ++k) {
      ANIM_APPEAR(kFirstAttackSprite + k);
      ANIM_ABSMOVE(kFirstAttackSprite + k, p.x, p.y, 4, 4);
    }
    c.sound();
    c.strike_after_eight();
    // end_hit() would hide one sprite per target, here only the first of eight, so this pattern
    // clears its sprites and ends the flinch itself.
    for (int32_t k = 0; k < 8; ++k) ANIM_DISAPPEAR(kFirstAttackSprite + k);
    ANIM_FLINCHDONE(c.target(0), c.bslot, c.attack);
    ANIM_WAIT(3);
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
  }
  c.ending(true);
}

// Pattern 5: twelve sprites stream across the screen.
void pattern_sweep(const PatternContext& c) {
  const int32_t sx = c.hero() ? kOffscreenRight : kOffscreenLeft;
  // The sign is the direction and the size is the duration: 24 ticks of 16 pixels are 384, which
  // takes a sprite from 320 to -64 or from -50 to 334, past the far edge.
  const int32_t ticks = c.hero() ? -24 : 24;
  const Placement p = c.place(0);
  c.advance();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    // A single target gets all twelve sprites along its own row. With more targets, or targ_set 1
    // even for one target, they are spread over rows 0, 15, 30 and so on to 165.
    const bool one_row = c.n < 2 && c.attack.targ_set != 1;
    for (int32_t k = 0; k < kAttackSprites; ++k) {
      if (one_row) {
        ANIM_SETPOS(kFirstAttackSprite + k, sx, p.y, c.mirror);
        ANIM_SETZ(kFirstAttackSprite + k, p.z);
      } else {
        ANIM_SETPOS(kFirstAttackSprite + k, sx, 15 * k, c.mirror);
        ANIM_SETZ(kFirstAttackSprite + k, 0);
      }
    }
    c.prologue();
    c.sound();
    for (int32_t k = 0; k < kAttackSprites; ++k) {
      ANIM_APPEAR(kFirstAttackSprite + k);
      ANIM_SETMOVE(kFirstAttackSprite + k, ticks, 0, 16, 0);
      // One tick between launches strings the sprites out. Without it, all twelve would cross side
      // by side, or on top of each other in the single row.
      ANIM_WAIT(1);
    }
    ANIM_CHECKPOINT();
    // With the twelve launch ticks this makes 27, so the first sprite has finished its 24 ticks
    // when the targets are hit, while the last ones are still crossing.
    ANIM_WAIT(15);
    ANIM_DISAPPEAR(kWeaponSlot);
    ANIM_SETFRAME(c.attacker, 0);
    c.flinch_all();
    ANIM_WAITFORALL();
    for (int32_t k = 0; k < kAttackSprites; ++k) ANIM_DISAPPEAR(kFirstAttackSprite + k);
    for (int32_t i = 0; i < c.n; ++i) ANIM_FLINCHDONE(c.target(i), c.bslot, c.attack);
    ANIM_WAIT(2);
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
  }
  c.ending(true);
}

// Pattern 10: no attack sprite.
void pattern_attacker_only(const PatternContext& c) {
  c.advance();
  // Stands outside the hit loop, so the sound is emitted once for the attack and not for each hit.
  c.sound();
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    c.prologue();
    for (int32_t i = 0; i < c.n; ++i) ANIM_INFLICT(c.target(i), c.n);
    ANIM_CHECKPOINT();
    ANIM_DISAPPEAR(kWeaponSlot);
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
  }
  c.ending(false);
}

// Pattern 11: one sprite at the centre of the screen.
void pattern_centre(const PatternContext& c) {
  c.advance();
  const BattleSprite& sprite = c.bslot[kFirstAttackSprite];
  for (int32_t hit = 0; hit < c.hits; ++hit) {
    // Centres the picture on x 160, the middle of 320. A width of 51 gives 160 - 25.5 = 134.5,
    // rounded to 134.
    const int32_t x = round_even(160 - W(sprite) / 2.0);
    const int32_t z = round_even(H(sprite) / 2.0 + 100);
    ANIM_SETPOS(kFirstAttackSprite, x, 200, c.mirror);
    ANIM_SETZ(kFirstAttackSprite, z);
    c.prologue();
    ANIM_APPEAR(kFirstAttackSprite);
    ANIM_CHECKPOINT();
    c.sound();
    ANIM_WAIT(4);
    ANIM_DISAPPEAR(kWeaponSlot);
    ANIM_SETFRAME(c.attacker, 0);
    c.flinch_all();
    ANIM_WAIT(1);
    ANIM_DISAPPEAR(kFirstAttackSprite);
    for (int32_t i = 0; i < c.n; ++i) ANIM_FLINCHDONE(c.target(i), c.bslot, c.attack);
    ANIM_WAIT(3);
    ANIM_SKIP_AHEAD_IF_TARGETLESS();
  }
  c.ending(true);
}

void emit_pattern(const PatternContext& c) {
  switch (c.attack.attack_anim) {
    case 0: case 3: case 6: pattern_over_each(c, c.attack.attack_anim); break;
    case 4:
      // n is at least 1 here, so the other branch means two or more targets; eight sprites for
      // each of those would not fit in twelve slots.
      if (c.n == 1) pattern_circle_one(c);
      else pattern_over_each(c, 4);
      break;
    case 1: case 2: case 8: pattern_flight(c, c.attack.attack_anim); break;
    case 5: pattern_sweep(c); break;
    case 7: pattern_projectile_chain(c); break;
    case 9: pattern_race(c); break;
    case 10: pattern_attacker_only(c); break;
    case 11: pattern_centre(c); break;
    default: break;  // no ops; playback reads the end of the script as its end
  }
}

// Slot 24 takes the hero's weapon picture and grip points: the attack's own
// weapon picture, else the equipped weapon's.
void setup_hero_weapon(const AttackDefinition& attack, int32_t hero, BattleState& bat, BattleSprites& bslot) {
  // Has to run before the pattern is emitted, because ANIM_HERO reads these grip points to fit the
  // weapon to the hero's hand.
  BattleSprite& weapon = bslot[kWeaponSlot];
  int32_t picture = 0, palette = 0;
  if (attack.has_weapon_picture) {
    picture = attack.weapon_picture;
    palette = attack.weapon_pal;
    weapon.weapon_grip = attack.weapon_handle;
  } else {
    const int32_t item = GAMESTATE.party[hero].equip[0].id;
    if (item >= 0) {
      ItemDefinition def;
      LOADITEMDATA(def, item);
      picture = def.weapon_picture;
      palette = def.weapon_pal;
      weapon.weapon_grip = def.hand_pos;
    } else {
      // A negative id means no weapon is equipped. The grips are cleared because the slot would
      // otherwise keep those of an earlier attack; picture and palette stay 0.
      weapon.weapon_grip = {XYPair{0, 0}, XYPair{0, 0}};
    }
  }
  SETUP_BATTLESPRITE_SLICE(weapon, bat, kSprTypeWeapon, picture, palette, false);
}

// Hit rounds: the attack's hits plus a roll of the extra-hits stat, at most 20.
int32_t hit_rounds(const AttackDefinition& attack, const BattleSprite& attacker) {
  int32_t hits = attack.hits;
  // The + 1 keeps the argument at 1 when the stat is 0. The cap applies after the roll: with a
  // limit of 20, 18 hits and a roll of 5 give 20, not 23.
  if (!PREFBIT(29) && !attack.ignore_extra_hits) hits += RANDINT(attacker.stat.cur[11] + 1);
  return std::min(hits, kMaxAttackHits);
}

// Unhittable targets out, the rest moved to the front in order; the count left.
int32_t filter_targets(const AttackDefinition& attack, int32_t attacker, const BattleSprites& bslot,
                       TargetList& targets) {
  for (int32_t& t : targets) {
    if (t < 0) continue;
    // The range test comes first, so the visibility check is never handed a target number past the
    // last combatant.
    if (t >= kCombatants || CHECK_FOR_UNHITTABLE_INVISIBLE_FOE(attacker, t, attack, bslot)) t = -1;
  }
  // Each pass moves a target at most one place forward past a -1, so kTargetSlots - 1 passes bring
  // even the last entry to the front. {-1, 4, -1, 7} becomes {4, -1, 7, -1} and then {4, 7, -1,
  // -1}.
  for (int32_t pass = 0; pass < kTargetSlots - 1; ++pass)
    for (int32_t i = 0; i < kTargetSlots - 1; ++i)
      if (targets[i] == -1) std::swap(targets[i], targets[i + 1]);
  int32_t n = 0;
  for (int32_t t : targets) n += t >= 0;
  return n;
}

// The attack's elements, for the counterattack rules; the game's list of
// non-elemental elements is the one the start of play and a reload of the
// general data fill.
void note_elements(const AttackDefinition& attack, BattleState& bat) {
  const int32_t elements = element_count();
  // Starts as true (-1) and is cleared by the first element that is not on the non-elemental list.
  // An attack with no elements, or only listed ones, thus stays non-elemental.
  bat.atk.non_elemental = -1;
  for (int32_t i = 0; i < maxElements; ++i) {
    // Entries past the element count are written as 0 rather than left alone, so no flag of the
    // previous attack survives.
    bat.atk.elemental[i] = i < elements && attack.elements[i] ? -1 : 0;
    if (bat.atk.elemental[i] && !GAMESTATE.non_elemental[static_cast<size_t>(i)]) bat.atk.non_elemental = 0;
  }
}

// Attacker animation 3: who is mirrored and turned back three times, a tick each way.
void anim_turn_about(int32_t who) {
  for (int32_t i = 0; i < 3; ++i) {
    ANIM_SETDIR(who, 1);
    ANIM_WAIT(1);
    ANIM_SETDIR(who, 0);
    ANIM_WAIT(1);
  }
}

}  // namespace

// ---- Op emitters ------------------------------------------------------------------------

int32_t anim_op_operands(int32_t code) {
  // Counts the words after the op code and must agree with the emitters below: ANIM_SETMOVE emits
  // six words, so its count is 5. A change to an emitter has to be made here too; -1 marks an
  // unknown code.
  switch (code) {
    case animEND: case animWAITFORALL: case animSKIP_AHEAD_IF_TARGETLESS: case animCHECKPOINT: return 0;
    case animAPPEAR: case animDISAPPEAR: case animWAIT: case animWALKTOGGLE: case animSOUND: return 1;
    case animSETFRAME: case animINFLICT: case animSETZ: case animSETDIR: case animSKIP_TO_HERE: return 2;
    case animZMOVE: case animABSZMOVE: return 3;
    case animSETPOS: case animALIGN: case animSETCENTER: return 4;
    case animSETMOVE: case animABSMOVE: case animRELMOVE: return 5;
    case animALIGN2: return 6;
    default: return -1;
  }
}

void ANIM_END() { emit({animEND}); }
// A negative tick count moves left or up, and the steps are sizes per tick: -5 ticks with step 4
// is 20 pixels to the left.
void ANIM_SETMOVE(int32_t who, int32_t xticks, int32_t yticks, int32_t xstep, int32_t ystep) {
  emit({animSETMOVE, who, xticks, yticks, xstep, ystep});
}
void ANIM_SETPOS(int32_t who, int32_t x, int32_t y, int32_t mirror) { emit({animSETPOS, who, x, y, mirror}); }
void ANIM_APPEAR(int32_t who) { emit({animAPPEAR, who}); }
void ANIM_DISAPPEAR(int32_t who) { emit({animDISAPPEAR, who}); }
void ANIM_SETFRAME(int32_t who, int32_t frame) { emit({animSETFRAME, who, frame}); }
void ANIM_ABSMOVE(int32_t who, int32_t x, int32_t y, int32_t xticks, int32_t yticks) {
  emit({animABSMOVE, who, x, y, xticks, yticks});
}
void ANIM_WAITFORALL() { emit({animWAITFORALL}); }
void ANIM_INFLICT(int32_t target, int32_t target_count) { emit({animINFLICT, target, target_count}); }
void ANIM_SETZ(int32_t who, int32_t z) { emit({animSETZ, who, z}); }
void ANIM_WAIT(int32_t ticks) { emit({animWAIT, ticks}); }
void ANIM_WALKTOGGLE(int32_t who) { emit({animWALKTOGGLE, who}); }
void ANIM_ZMOVE(int32_t who, int32_t zticks, int32_t zstep) { emit({animZMOVE, who, zticks, zstep}); }
void ANIM_SOUND(int32_t sound) { emit({animSOUND, sound}); }
void ANIM_ALIGN(int32_t who, int32_t target, int32_t edge, int32_t offset) {
  emit({animALIGN, who, target, edge, offset});
}
void ANIM_SETCENTER(int32_t who, int32_t target, int32_t xoffset, int32_t yoffset) {
  emit({animSETCENTER, who, target, xoffset, yoffset});
}
void ANIM_ALIGN2(int32_t who, int32_t target, int32_t right, int32_t bottom, int32_t xoffset, int32_t yoffset) {
  emit({animALIGN2, who, target, right, bottom, xoffset, yoffset});
}
void ANIM_RELMOVE(int32_t who, int32_t dx, int32_t dy, int32_t xticks, int32_t yticks) {
  emit({animRELMOVE, who, dx, dy, xticks, yticks});
}
void ANIM_SETDIR(int32_t who, int32_t mirror) { emit({animSETDIR, who, mirror}); }
void ANIM_SKIP_AHEAD_IF_TARGETLESS() { emit({animSKIP_AHEAD_IF_TARGETLESS}); }
// The two marker words count as operands in anim_op_operands, so both must stay for the ops after
// them to line up.
void ANIM_SKIP_TO_HERE() { emit({animSKIP_TO_HERE, kSkipMarker, kSkipMarker}); }
void ANIM_ABSZMOVE(int32_t who, int32_t z, int32_t zticks) { emit({animABSZMOVE, who, z, zticks}); }
void ANIM_CHECKPOINT() { emit({animCHECKPOINT}); }

// ---- Compound emitters -------------------------------------------------------------------

void ANIM_ADVANCE(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot, const TargetList& targets) {
  const BattleSprite& a = bslot[who];
  const int32_t t = targets[0];
  switch (attack.attacker_anim) {
    case 0: case 1: case 3: case 4:
      if (!IS_HERO(who)) return;
      ANIM_WALKTOGGLE(who);
      // Five steps of 4 bring the hero 20 pixels forward. ATTACK_PLACEMENT_OVER_TARGETPOS relies
      // on this same 20, so the two must change together.
      ANIM_SETMOVE(who, -5, 0, 4, 0);
      ANIM_WAITFORALL();
      return;
    case 2:
    case 8: {
      // An attacker aiming at itself, or with no target, stays where it is; the test also keeps a
      // negative index away from bslot below.
      if (who == t || t < 0) return;
      const BattleSprite& target = bslot[t];
      // Stops beside the target, not on it: an enemy 40 wide going to a target at x 200 stops at
      // 160, while a hero stops at the target's right edge. The y lines up the feet: target y 100,
      // height 60 and attacker height 40 give 120.
      const int32_t x = IS_ENEMY(who) ? X(target) - W(a) : X(target) + W(target);
      const int32_t y = Y(target) + H(target) - H(a);
      if (attack.attacker_anim == 8) {
        ANIM_SETPOS(who, x, y, 0);
        return;
      }
      ANIM_WALKTOGGLE(who);
      ANIM_ABSMOVE(who, x, y + 2, 6, 6);
      ANIM_WAITFORALL();
      return;
    }
    default: return;
  }
}

void ANIM_HERO(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot, const TargetList& targets) {
  const int32_t t = targets[0];
  switch (attack.attacker_anim) {
    case 1: case 7:
      ANIM_SETFRAME(who, 0);
      ANIM_WAIT(3);
      ANIM_SETFRAME(who, 4);
      ANIM_WAIT(3);
      return;
    case 0: case 2: case 8: case 9: {
      const HeroState& hero = GAMESTATE.party[who];
      const auto& grip = bslot[kWeaponSlot].weapon_grip;
      ANIM_SETFRAME(who, 0);
      ANIM_WAIT(3);
      ANIM_SETFRAME(who, 2);
      // Two swing frames, each moving the weapon so that grip point k lies on hand point k. With
      // the hand at x 10 and the grip at x 4, dx is 6.
      for (int32_t k = 0; k < 2; ++k) {
        const int32_t dx = hero.hand[k].x - grip[k].x;
        const int32_t dy = hero.hand[k].y - grip[k].y;
        if (k == 1) ANIM_SETFRAME(who, 3);
        ANIM_ALIGN2(kWeaponSlot, who, 0, 0, dx, 16);
        // The y offset is a fixed 16 and the height makes up the rest: for dy 6 the height is 10,
        // and 16 - 10 is again 6 on screen.
        ANIM_SETZ(kWeaponSlot, 16 - dy);
        ANIM_SETFRAME(kWeaponSlot, k);
        if (k == 0) {
          ANIM_APPEAR(kWeaponSlot);
          ANIM_WAIT(3);
        }
      }
      return;
    }
    case 3:
      anim_turn_about(who);
      return;
    case 4:
      ANIM_SETFRAME(who, 4);
      // 26 pixels in 13 ticks is 2 a tick, and the climb of 13 steps of 18 lasts just as long, so
      // the hero leaves in a straight slanting line.
      ANIM_RELMOVE(who, -26, 0, 13, 0);
      ANIM_ZMOVE(who, 13, 18);
      ANIM_WAITFORALL();
      ANIM_DISAPPEAR(who);
      ANIM_SETFRAME(who, 0);
      return;
    case 5:
      // The height is set before the hero appears, so he is first seen in the air; ten steps of 20
      // then use up the 200 and he lands at 0.
      ANIM_SETZ(who, 200);
      ANIM_SETFRAME(who, 2);
      ANIM_APPEAR(who);
      ANIM_SETCENTER(who, t, 0, 0);
      ANIM_ALIGN(who, t, 2, 0);
      ANIM_ZMOVE(who, -10, 20);
      ANIM_WAITFORALL();
      ANIM_SETFRAME(who, 5);
      return;
    default: return;
  }
}

void ANIM_ENEMY(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot, const TargetList& targets) {
  const BattleSprite& a = bslot[who];
  const int32_t t = targets[0];
  switch (attack.attacker_anim) {
    case 0: case 1:
      ANIM_SETZ(who, 2);
      ANIM_WAIT(1);
      ANIM_SETZ(who, 0);
      return;
    case 3:
      anim_turn_about(who);
      return;
    case 4:
      ANIM_ABSMOVE(who, X(a) + 50, Y(a), 7, 7);
      ANIM_ZMOVE(who, 10, 20);
      ANIM_WAITFORALL();
      ANIM_DISAPPEAR(who);
      return;
    case 5: {
      // Without a target the enemy comes down on its own place, which keeps a negative index out
      // of bslot.
      const BattleSprite& target = bslot[t >= 0 ? t : who];
      ANIM_SETZ(who, 200);
      ANIM_APPEAR(who);
      ANIM_SETPOS(who, X(target), Y(target), 0);
      ANIM_ZMOVE(who, -10, 20);
      ANIM_WAITFORALL();
      return;
    }
    default: return;
  }
}

void ANIM_RETREAT(int32_t who, const AttackDefinition& attack, const BattleSprites& bslot) {
  const BattleSprite& a = bslot[who];
  const int32_t anim = attack.attacker_anim;
  if (IS_ENEMY(who)) {
    if (anim == 2 || anim == 5) {
      ANIM_SETZ(who, 0);
      // X(a) and Y(a) were read at generation, before the attacker had moved, so this is its home
      // position and not where it stands when the op plays.
      ANIM_ABSMOVE(who, X(a), Y(a), 6, 6);
      ANIM_WAITFORALL();
    }
    return;
  }
  if (!IS_HERO(who)) return;
  switch (anim) {
    case 0: case 1:
      ANIM_WALKTOGGLE(who);
      // Takes back the 20 pixels that ANIM_ADVANCE moved the hero for these two animations.
      ANIM_SETMOVE(who, 5, 0, 4, 0);
      ANIM_WAITFORALL();
      ANIM_SETFRAME(who, 0);
      return;
    case 2: case 5:
      ANIM_SETFRAME(who, 0);
      ANIM_WALKTOGGLE(who);
      ANIM_SETZ(who, 0);
      ANIM_ABSMOVE(who, X(a), Y(a), 6, 6);
      ANIM_WAITFORALL();
      ANIM_SETFRAME(who, 0);
      return;
    case 7: case 9: ANIM_SETFRAME(who, 0); return;
    default: return;
  }
}

void ANIM_FLINCHSTART(int32_t target, const BattleSprites& bslot, const AttackDefinition& attack) {
  // ANIM_FLINCHDONE makes the same test. The two must match, or a target would be pushed 6 pixels
  // away and never brought back, or pulled back without having moved.
  if (bslot[target].no_flinch || attack.no_flinch) return;
  if (IS_HERO(target)) {
    ANIM_SETMOVE(target, 3, 0, 2, 0);
    ANIM_SETFRAME(target, attack.cure_instead ? 2 : 5);
  } else {
    ANIM_SETMOVE(target, -3, 0, 2, 0);
  }
}

void ANIM_FLINCHDONE(int32_t target, const BattleSprites& bslot, const AttackDefinition& attack) {
  if (bslot[target].no_flinch || attack.no_flinch) return;
  ANIM_SETMOVE(target, IS_HERO(target) ? -3 : 3, 0, 2, 0);
  ANIM_SETFRAME(target, 0);
}

// ---- Placements --------------------------------------------------------------------------

Placement ATTACK_PLACEMENT_OVER_TARGET(const AttackDefinition& attack, int32_t target, const BattleState& bat,
                                       const BattleSprites& bslot, int32_t mirror) {
  const BattleSprite& s = bslot[target];
  // True only for an acting hero who is his own target or whose projectile start is being worked
  // out. In both cases the slot still holds his place before the step forward.
  const bool over_own_hero = target == bat.acting && IS_HERO(bat.acting);
  return ATTACK_PLACEMENT_OVER_TARGETPOS(attack, Placement{X(s), Y(s), Z(s)}, SIZE(s), over_own_hero, mirror);
}

Placement ATTACK_PLACEMENT_OVER_TARGETPOS(const AttackDefinition& attack, Placement position, XYPair size,
                                          bool over_own_hero, int32_t mirror) {
  // The attack picture's size, from a slice made for the measurement.
  Slice* probe = NEWSPRITESLICE(nullptr);
  CHANGESPRITESLICE(probe, kSprTypeAttack, attack.picture);
  // The size is copied out before the slice is deleted, as the probe can't be read afterwards.
  const int32_t aw = probe ? probe->Width : 0, ah = probe ? probe->Height : 0;
  DELETESLICE(probe);

  const int32_t w = size.x, h = size.y;
  int32_t dx = 0, dy = 0, dz = 0;
  // With this preference bit both alignments are ignored and the picture is set by its foot alone:
  // target height 60 and picture height 50 give dy 12. The attack's own offsets still apply.
  if (PREFBIT(36)) {
    dy = h - ah + 2;
  } else {
    // Mirroring swaps left and right, so a left-aligned attack is right-aligned when an enemy uses
    // it.
    const int32_t halign = mirror ? -attack.halign : attack.halign;
    switch (halign) {
      case -1: dx = 0; break;
      case 0: dx = (w - aw) / 2; break;
      case 1: dx = w - aw; break;
      default:
        DEBUG("Invalid attack horizontal alignment. attack_id=" + std::to_string(attack.id) +
              " halign=" + std::to_string(attack.halign));
        dx = (w - aw) / 2;
    }
    // dy sets the foot of the picture at the target's feet and dz lifts it from there, so the
    // offset on screen is dy - dz. For heights 60 and 20, dy is 44; dz of 44, 24 or 4 leaves 0, 20
    // or 40: top, middle or bottom.
    dy = h - ah + 4;
    switch (attack.valign) {
      case -1: dz = h - ah + 4; break;
      case 0: dz = (h - ah) / 2 + 4; break;
      case 1: dz = 4; break;
      default:
        DEBUG("Invalid attack vertical alignment. attack_id=" + std::to_string(attack.id) +
              " valign=" + std::to_string(attack.valign));
        dz = (h - ah) / 2 + 4;
    }
  }
  dx += mirror ? -attack.x_offset : attack.x_offset;
  // Height grows upwards, so a positive y_offset is subtracted to move the picture down.
  dz -= attack.y_offset;
  const int32_t anim = attack.attacker_anim;
  if (over_own_hero && (anim == 0 || anim == 1 || anim == 3 || anim == 4)) dx -= 20;
  return Placement{position.x + dx, position.y + dy, position.z + dz};
}

Placement PROJECTILE_START_POSITION(const AttackDefinition& attack, int32_t attacker, const BattleState& bat,
                                    const BattleSprites& bslot, int32_t mirror) {
  Placement p = ATTACK_PLACEMENT_OVER_TARGET(attack, attacker, bat, bslot, mirror);
  const int32_t half = W(bslot[attacker]) / 2;
  // Shifts the start half the attacker's width towards the opposing side: left for a hero, right
  // otherwise.
  p.x += IS_HERO(attacker) ? -half : half;
  return p;
}

// ---- The generator -------------------------------------------------------------------------

void INVERTSTACK() {
  std::vector<int32_t> scratch;
  scratch.reserve(kScriptScratch);
  // Stops at the depth recorded at battle start, so words below the script are left alone. For a
  // script a, b, c the pops give c, b, a, and pushing them in that order leaves a on top.
  while (STACKPOS() > battle_run.bstack_depth_at_init) {
    if (static_cast<int32_t>(scratch.size()) == kScriptScratch) {
      showbug("INVERTSTACK: script longer than " + std::to_string(kScriptScratch) + " values");
      break;
    }
    scratch.push_back(POPDW());
  }
  for (int32_t v : scratch) PUSHDW(v);
}

void GENERATE_ATKSCRIPT(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot, TargetList& targets) {
  const int32_t attacker = bat.acting;
  // Every cancel comes before this function emits its first op, so giving up leaves none of its
  // words on the stack; anim_ready isn't set either.
  const auto cancel = [&bat] { bat.atk.id = -1; };
  if (attacker < 0 || attacker >= kCombatants) return cancel();
  const int32_t used_item = bslot[attacker].consume_item;
  // The item this attack would use up may be gone by the time its turn comes. A negative number
  // means no item, and the range is tested before the inventory is indexed.
  if (used_item >= 0 && used_item <= inventoryMax && !state_play.inventory[used_item].used) return cancel();
  LOADATTACKDATA(attack, bat.atk.id);
  // Returns without cancel(), so bat.atk.id stays as battle_instead_chains left it.
  if (!battle_instead_chains(attack, bat, bslot)) return;
  if (attack.recheck_costs && !ATKALLOWED(attack, attacker, 0, 0, bslot)) return cancel();

  // All twelve are set up whatever the target count, as the circle and the sweep need more sprites
  // than targets and pattern_centre measures slot 12.
  for (int32_t slot = kFirstAttackSprite; slot < kFirstAttackSprite + kAttackSprites; ++slot)
    SETUP_BATTLESPRITE_SLICE(bslot[slot], bat, kSprTypeAttack, attack.picture, attack.pal, false);
  bat.costs_paid = 0;
  const int32_t mirror = IS_ENEMY(attacker) && !attack.unreversible_picture ? 1 : 0;

  const int32_t n = filter_targets(attack, attacker, bslot, targets);
  if (n == 0) return cancel();
  note_elements(attack, bat);
  bslot[attacker].last_targs.fill(0);

  // Emitted ahead of the pattern, so the delay passes before the attacker makes any move.
  if (attack.delay >= 1) ANIM_WAIT(attack.delay);
  if (IS_HERO(attacker)) setup_hero_weapon(attack, attacker, bat, bslot);
  const PatternContext context{attack, bat, bslot, targets, attacker, n, mirror, hit_rounds(attack, bslot[attacker])};
  emit_pattern(context);

  for (int32_t slot = kFirstAttackSprite; slot < kFirstAttackSprite + kAttackSprites; ++slot) {
    bslot[slot].frame_step = 0;
    bslot[slot].frame_cycle = attack.anim_pattern;
  }
  if (!attack.caption.empty() && attack.caption_time >= 0) {
    const int32_t time = attack.caption_time == 0 ? 16383 : attack.caption_time;
    // The total includes the delay: time 30 and delay 10 pass 40 and 10. A time of 0 is replaced
    // by 16383, and a negative one shows no caption.
    SETBATCAP(bat, attack.caption, attack.caption_delay + time, attack.caption_delay);
  }
  // Must follow the last op: anything emitted after the reversal would sit on top and be read
  // first. anim_ready is set only once the script is in playing order.
  INVERTSTACK();
  bat.atk.was_id = bat.atk.id;
  bat.anim_ready = -1;
}
