/*
 * Plays an attack's animation script off the battle stack and moves the sprites it sets going.
 * BATTLE_ATTACK_ANIM_PLAYBACK pops ops and runs them back to back until one sets bat.anim_wait or
 * the attack ends, which shows as bat.atk.id of -1 and leads to cleanup and the chained attack.
 * Move ops only store steps and tick counts in the sprites; BATTLE_ANIMATE_MOTION spends them one
 * per call, and the wait-for-all op holds the script until they reach zero. The stack depth in
 * battle_run.bstack_depth_at_init is the script's floor: nothing at or below it is popped here.
 */
#include "battle/animplayback.h"

#include "audio/music.h"
#include "battle/atkscript.h"
#include "battle/bsprites.h"
#include "battle/chains.h"
#include "battle/deathcheck.h"
#include "battle/resolution.h"
#include "battle/targets.h"
#include "battle/victory.h"
#include "os/debug.h"
#include "state/gameglobals.h"
#include "state/playtimer.h"
#include "util/lists.h"
#include "util/report.h"
#include "util/util.h"

#include <array>
#include <cmath>
#include <string>

// When set, it replaces the whole playback call, wait handling and cleanup included.
void (*attack_playback_seam)(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                             BattleFormation& formdata) = nullptr;

namespace {

constexpr int32_t kMovingSlots = 24;  // slot 24, the weapon, never moves by itself
constexpr int32_t kFirstAttackSprite = 12;
constexpr int32_t kLastAttackSprite = 23;

int32_t script_left() { return STACKPOS() - battle_run.bstack_depth_at_init; }

void discard_script() {
  while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
}

// n / ticks rounded to the nearest integer, halves to even; 0 for no ticks.
int32_t step_of(int32_t distance, int32_t ticks) {
  if (ticks == 0) return 0;
  // The rounding is not made up later: 10 over 4 ticks is 2.5, so a step of 2 and a travel of 8.
  return static_cast<int32_t>(std::nearbyint(static_cast<double>(distance) / ticks));
}

int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

bool any_sprite_moving(const BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kMovingSlots; ++slot) {
    const BattleSprite& s = bslot[slot];
    // Tests for nonzero, not positive, because a negative tick count is also a move in progress.
    if (s.xticks != 0 || s.yticks != 0 || s.zticks != 0) return true;
  }
  return false;
}

// Every sprite back to its resting place; the attack is over.
void end_attack(BattleState& bat, BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kFirstEnemySlot; ++slot) {
    ENFORCE_WEAK_PICTURE(slot, bslot, bat);
    POS(bslot[slot]) = bslot[slot].pos;
  }
  // A fleeing enemy keeps its current position instead of jumping back to its place.
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot)
    if (!bslot[slot].fleeing) POS(bslot[slot]) = bslot[slot].pos;
  // The playback loop tests for this after each op. atk.was_id is left alone, since the cleanup
  // still needs it for the death check.
  bat.atk.id = -1;
}

// Drops the script up to the next marked landing point.
void skip_ahead() {
  while (script_left() > 0) {
    const int32_t value = POPDW();
    // The scan pops raw values and can't tell ops from operands, so the op code counts only with
    // both markers behind it; an operand that happens to equal the code is passed over.
    if (value == animSKIP_TO_HERE && script_left() >= 2 && READSTACKDW(-1) == kSkipMarker &&
        READSTACKDW(-2) == kSkipMarker) {
      POPDW();
      POPDW();
      return;
    }
  }
  // By now the script is used up, so the next read gives the end op and the attack ends.
  debugc(errBug, "anim_skip_ahead_if_targetless: couldn't find point to skip to");
}

bool valid_slot(int32_t slot) { return slot >= 0 && slot < kBattleSlots; }

// Runs one op already popped with its operands.
void run_op(int32_t code, const std::array<int32_t, 6>& op, AttackDefinition& attack, BattleState& bat,
            BattleSprites& bslot, BattleFormation& formdata) {
  // Ops that name sprites: operand 0 is who, and for the alignments operand 1 the target.
  const bool names_who = code != animEND && code != animWAITFORALL && code != animWAIT && code != animSOUND &&
                         code != animSKIP_AHEAD_IF_TARGETLESS && code != animSKIP_TO_HERE &&
                         code != animCHECKPOINT;
  const bool names_target = code == animALIGN || code == animSETCENTER || code == animALIGN2;
  // A bad slot costs only this op: its operands are already popped, so the next pop is again an op
  // code.
  if ((names_who && !valid_slot(op[0])) || (names_target && !valid_slot(op[1]))) {
    showbug("attack animation op " + std::to_string(code) + " names a battle sprite out of range");
    return;
  }
  // Lambdas, so that the slot is indexed only in the cases that name a sprite; for animWAIT,
  // operand 0 is a tick count.
  const auto who = [&]() -> BattleSprite& { return bslot[op[0]]; };
  const auto target = [&]() -> BattleSprite& { return bslot[op[1]]; };
  switch (code) {
    case animEND: end_attack(bat, bslot); break;
    case animSETMOVE: {
      BattleSprite& s = who();
      s.xticks = op[1];
      s.yticks = op[2];
      s.xstep = op[3];
      s.ystep = op[4];
      break;
    }
    case animSETPOS:
      X(who(), op[1]);
      Y(who(), op[2]);
      who().mirror = op[3];
      break;
    case animAPPEAR: who().vis = -1; break;
    case animDISAPPEAR: who().vis = 0; break;
    case animSETFRAME:
      FRAME(who(), op[1]);
      if (IS_HERO(op[0])) who().walk = 0;
      break;
    case animABSMOVE: {
      BattleSprite& s = who();
      // Measured from where the sprite is now: from x 100 to 160 in 12 ticks is a step of 5. Any
      // move still under way is overwritten.
      s.xstep = step_of(op[1] - X(s), op[3]);
      s.ystep = step_of(op[2] - Y(s), op[4]);
      s.xticks = op[3];
      s.yticks = op[4];
      break;
    }
    case animWAITFORALL: bat.anim_wait = -1; break;
    case animINFLICT:
      if (IS_HERO(op[0]) || IS_ENEMY(op[0])) BATTLE_ATTACK_DO_INFLICT(op[0], op[1], attack, bat, bslot, formdata);
      else showbug("attack animation inflicts on battle sprite " + std::to_string(op[0]));
      break;
    case animSETZ: Z(who(), op[1]); break;
    // A wait of 3 ends this call, holds the next two and lets the third go on with the script; 0
    // does not pause.
    case animWAIT: bat.anim_wait = op[0]; break;
    case animWALKTOGGLE:
      FRAME(who(), 0);
      if (IS_HERO(op[0])) who().walk = who().walk ? 0 : 1;
      break;
    case animZMOVE:
      who().zticks = op[1];
      who().zstep = op[2];
      break;
    case animSOUND:
      STOPSFX(op[0]);
      PLAYSFX(op[0], 0, 1.0f);
      break;
    case animALIGN: {
      BattleSprite& s = who();
      const BattleSprite& t = target();
      const int32_t offset = op[3];
      // Edge to line up: 0 top, 1 right, 2 bottom, 3 left. For the right edge, a target at x 200
      // and 50 wide puts a 20 wide sprite at 230, so both end at 250.
      switch (op[2]) {
        case 0: Y(s, Y(t) + offset); break;
        case 1: X(s, X(t) + W(t) + offset - W(s)); break;
        case 2: Y(s, Y(t) + H(t) + offset - H(s)); break;
        case 3: X(s, X(t) + offset); break;
        default: break;
      }
      break;
    }
    case animSETCENTER: {
      BattleSprite& s = who();
      const BattleSprite& t = target();
      X(s, static_cast<int32_t>(std::nearbyint((W(t) - W(s)) * 0.5 + X(t) + op[2])));
      Y(s, static_cast<int32_t>(std::nearbyint((H(t) - H(s)) * 0.5 + Y(t) + op[3])));
      break;
    }
    case animALIGN2: {
      BattleSprite& s = who();
      const BattleSprite& t = target();
      // Operands 2 and 3 pick the right and bottom edges when nonzero, else left and top; 4 and 5
      // are the x and y offsets.
      X(s, op[2] ? X(t) + W(t) + op[4] - W(s) : X(t) + op[4]);
      Y(s, op[3] ? Y(t) + H(t) + op[5] - H(s) : Y(t) + op[5]);
      break;
    }
    case animRELMOVE: {
      BattleSprite& s = who();
      s.xstep = step_of(op[1], op[3]);
      s.ystep = step_of(op[2], op[4]);
      s.xticks = op[3];
      s.yticks = op[4];
      break;
    }
    case animSETDIR: who().mirror = op[1]; break;
    case animSKIP_AHEAD_IF_TARGETLESS:
      if (!CHECK_HAS_REMAINING_TARGETS(bat, bslot, bat.anim_targets)) skip_ahead();
      break;
    case animSKIP_TO_HERE: break;  // its markers were read as operands
    case animABSZMOVE: {
      BattleSprite& s = who();
      s.zstep = step_of(op[1] - Z(s), op[2]);
      s.zticks = op[2];
      break;
    }
    case animCHECKPOINT:
      if (state_run.autotest_mode) WRITE_CHECKPOINT();
      break;
    default: break;
  }
}

}  // namespace

void BATTLE_ATTACK_ANIM_PLAYBACK(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                 BattleFormation& formdata) {
  if (attack_playback_seam) return attack_playback_seam(attack, bat, bslot, formdata);
  if (bat.anim_wait >= 1) {
    bat.anim_wait -= 1;
    if (bat.anim_wait >= 1) return;
  }
  // Waiting for motion relies on BATTLE_ANIMATE_MOTION being called meanwhile, as nothing here
  // counts the ticks down.
  if (bat.anim_wait == -1) {
    if (any_sprite_moving(bslot)) return;
    bat.anim_wait = 0;
  }
  while (true) {
    // Past the end of the script reads as its end op.
    int32_t code = script_left() > 0 ? POPDW() : static_cast<int32_t>(animEND);
    std::array<int32_t, 6> op{};
    const int32_t operands = anim_op_operands(code);
    if (operands < 0) {
      showbug("attack animation op " + std::to_string(code) + " is unknown: the attack ends");
      code = animEND;
    } else if (operands > script_left()) {
      // Checked before any operand is popped, so a truncated script can't eat into the stack below
      // its floor.
      showbug("attack animation op " + std::to_string(code) + " is cut short: the attack ends");
      code = animEND;
    } else {
      // Operands come off in op order, the first into op[0]. The array holds six, as many as
      // animALIGN2 uses; an op with more needs a larger one.
      for (int32_t i = 0; i < operands; ++i) op[i] = POPDW();
    }
    run_op(code, op, attack, bat, bslot, formdata);
    if (bat.atk.id == -1) {
      BATTLE_ATTACK_ANIM_CLEANUP(attack, bat, bslot, formdata);
      return;
    }
    if (bat.anim_wait != 0) return;
  }
}

void BATTLE_ATTACK_ANIM_CLEANUP(AttackDefinition& attack, BattleState& bat, BattleSprites& bslot,
                                BattleFormation& formdata) {
  if (attack.caption_time == 0) {
    bat.caption_time = 0;
    bat.caption_delay = 0;
  }
  // The attacker's slot indexes bslot below, so an unset one is only logged.
  if (bat.acting < 0 || bat.acting >= kBattleSlots)
    DEBUGINFO("cleaning up attack " + attack.name + " with no attacker set");
  else bslot[bat.acting].self_bequesting = 0;
  FULLDEATHCHECK(bat.atk.was_id, bat, bslot, formdata);
  bat.atk.was_id = -1;
  // Must come before the chain, or anything a chained attack puts on the stack would be thrown
  // away with the old script.
  discard_script();
  // The else chain is tried only when the first one spawns nothing.
  if (!SPAWN_CHAINED_ATTACK(attack.chain, false, attack, bat, bslot))
    SPAWN_CHAINED_ATTACK(attack.else_chain, false, attack, bat, bslot);
}

void BATTLE_ANIMATE_MOTION(BattleState& bat, BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kMovingSlots; ++slot) {
    BattleSprite& s = bslot[slot];
    if (s.xticks != 0) {
      // The sign of the tick count gives the direction: xticks -3 with xstep 2 moves x by -2 in
      // each of three calls, then stops at zero.
      X(s, X(s) + sign(s.xticks) * s.xstep);
      s.xticks -= sign(s.xticks);
    }
    if (s.yticks != 0) {
      Y(s, Y(s) + sign(s.yticks) * s.ystep);
      s.yticks -= sign(s.yticks);
    }
    if (s.zticks != 0) {
      Z(s, Z(s) + sign(s.zticks) * s.zstep);
      s.zticks -= sign(s.zticks);
    }
  }
  for (int32_t slot = kFirstAttackSprite; slot <= kLastAttackSprite; ++slot) {
    BattleSprite& s = bslot[slot];
    if (!s.vis) continue;
    if (s.frame_cycle < 0 || s.frame_cycle >= static_cast<int32_t>(bat.frame_cycles.size())) continue;
    const auto& row = bat.frame_cycles[s.frame_cycle];
    s.frame_step += 1;
    // A row ends at its first -1 after the start or at its size: 0, 1, -1 alternates between
    // frames 0 and 1.
    if (s.frame_step < 0 || s.frame_step >= static_cast<int32_t>(row.size()) || row[s.frame_step] == -1)
      s.frame_step = 0;
    const int32_t frame = row[s.frame_step];
    // Only a row that begins with -1 gets here with -1, and it draws a random frame instead.
    FRAME(s, frame == -1 ? RANDINT(3) : frame);
  }
}
