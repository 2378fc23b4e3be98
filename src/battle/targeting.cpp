/*
 * Lets the hero whose turn it is choose targets for the attack picked in the menu, then queues
 * that attack. BATTLE_TARGETTING runs every tick on bat.targ.mode: 1 prepares the choice, 2 reads
 * arrows, keys and mouse, 3 targets automatically and 0 is inactive. The mask holds the permitted
 * slots, the pointer is the cursor and selected marks a group. Confirming merges pointer and group
 * into one target list and ends the hero's turn, while cancelling forgets the attack and keeps the
 * turn.
 */
#include "battle/targeting.h"

#include "battle/attackcosts.h"
#include "battle/attackqueue.h"
#include "battle/bsprites.h"
#include "battle/targets.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/playtimer.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;
constexpr int32_t kClickDrag = 10;   // a release after less dragging is a click
constexpr int32_t kToggleDrag = 20;  // a left drag this long toggles a spread selection

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// The range test comes first, so callers may pass a hover of -1 or a slot past the end.
bool valid(const TargettingState& targ, int32_t slot) {
  return slot >= 0 && slot < kTargetSlots && targ.mask[slot] != 0;
}

void deselect_all(TargettingState& targ) { targ.selected.fill(0); }

void select_all_valid(TargettingState& targ) {
  for (int32_t i = 0; i < kTargetSlots; ++i) targ.selected[i] = targ.mask[i] ? -1 : 0;
}

bool any_selected(const TargettingState& targ) {
  for (int32_t flag : targ.selected)
    if (flag) return true;
  return false;
}

// Leaves targeting for the command menu; the chosen attack is forgotten.
void drop_attack(BattleState& bat, BattleSprite& s) {
  s.attack = 0;
  s.spell_level = -1;
  s.consume_item = -1;
  bat.targ.mode = 0;
  // The press that led here is wiped, so code reading the keys later does not act on it a second
  // time.
  CLEARKEYS();
}

// Moves on by one or two valid slots, wrapping at the end. With slots 0, 4 and 5 valid and the
// pointer at 4, it lands on 5 or 0. The search is bounded by the slot count, so a lone target is
// simply found again and an empty mask leaves the pointer alone.
void advance_roulette(TargettingState& targ) {
  const int32_t steps = 1 + RANDINT(2);
  for (int32_t n = 0; n < steps; ++n) {
    int32_t p = targ.pointer;
    for (int32_t tries = 0; tries < kTargetSlots; ++tries) {
      p = (p + 1) % kTargetSlots;
      if (valid(targ, p)) break;
    }
    if (valid(targ, p)) targ.pointer = p;
  }
}

void first_valid(TargettingState& targ) {
  for (int32_t i = 0; i < kTargetSlots; ++i)
    if (valid(targ, i)) {
      targ.pointer = i;
      return;
    }
}

enum class MouseOutcome { none, cancel, confirm };

MouseOutcome targeting_mouse(BattleState& bat, BattleSprites& bslot) {
  TargettingState& targ = bat.targ;
  MouseState& mouse = READMOUSE();
  // The sprites stand in the 320x200 view, centred on a larger screen.
  const auto [mx, my] = MOUSE_IN_COMPAT_VIEW(mouse);
  // Later slots overwrite earlier ones, so where sprites overlap the highest slot gets the hover.
  // Slots outside the mask count too, which lets a click on them be told from a click on empty
  // ground.
  for (int32_t i = 0; i < kTargetSlots; ++i) {
    const BattleSprite& s = bslot[i];
    if (!s.vis) continue;
    const int32_t x = X(s), y = Y(s) - Z(s);
    if (mx >= x && mx < x + W(s) && my >= y && my < y + H(s)) targ.hover = i;
  }
  MouseOutcome outcome = MouseOutcome::none;
  // The flag works once. On a valid target the cursor jumps there, so a click released in this
  // same tick finds hover equal to pointer and confirms at once; anywhere else it cancels.
  if (targ.mouse_shortcut) {
    targ.mouse_shortcut = 0;
    if (valid(targ, targ.hover)) {
      if (targ.opt.spread <= 1) {
        targ.pointer = targ.hover;
        deselect_all(targ);
      }
    } else {
      outcome = MouseOutcome::cancel;
    }
  }
  // The first click on another target moves the cursor and a second one confirms. A click on empty
  // ground cancels, while one on a forbidden target just makes a sound.
  if ((mouse.release & kLeftButton) && mouse.drag_dist < kClickDrag) {
    if (targ.hover < 0) {
      outcome = MouseOutcome::cancel;
    } else if (!valid(targ, targ.hover)) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
    } else if (targ.hover == targ.pointer || targ.selected[targ.hover]) {
      outcome = MouseOutcome::confirm;
    } else if (targ.opt.spread <= 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      targ.pointer = targ.hover;
      deselect_all(targ);
    }
  }
  if ((mouse.dragging & kLeftButton) && mouse.drag_dist > kToggleDrag) {
    // drag_toggled holds until the button is up, so one long drag toggles the selection once and
    // not on every tick.
    if (targ.opt.spread == 1 && !targ.drag_toggled) {
      targ.drag_toggled = -1;
      if (any_selected(targ)) deselect_all(targ);
      else select_all_valid(targ);
    }
  } else if (!(mouse.dragging & kLeftButton)) {
    targ.drag_toggled = 0;
  }
  // Tested last, so a right click overrides a confirmation from the same tick.
  if ((mouse.release & kRightButton) && mouse.drag_dist < kClickDrag) outcome = MouseOutcome::cancel;
  return outcome;
}

}  // namespace

void RESET_TARGETTING(BattleState& bat) { bat.targ.hit_dead = 0; }

// Needs bat.hero_turn to be a hero slot, which BATTLE_TARGETTING checks first. Leaves mode at 2
// for a player's choice, 3 for automatic targeting or 0 when there is nothing to aim at.
void SETUP_TARGETTING(BattleState& bat, BattleSprites& bslot) {
  TargettingState& targ = bat.targ;
  const int32_t h = bat.hero_turn;
  BattleSprite& s = bslot[h];
  targ.opt.spread = 0;
  targ.opt.manual = 0;
  targ.roulette = 0;
  targ.force_first = 0;
  targ.pointer = 0;
  deselect_all(targ);
  targ.hit_dead = 0;
  targ.atk = AttackDefinition{};
  // s.attack is the attack id plus 1, with 0 for none.
  LOADATTACKDATA(targ.atk, s.attack - 1);
  GET_VALID_TARGS(targ.mask, h, targ.atk, bslot);
  // Remembered for BATTLE_REEVALUATE_DEAD_TARGETS, which leaves the mask alone when a combatant
  // dies while this is set.
  targ.hit_dead = ATTACK_CAN_HIT_DEAD(h, targ.atk, s.stored_targs_can_be_dead != 0) ? -1 : 0;
  if (TARGETMASKCOUNT(targ.mask) == 0) {
    // Back to the menu silently; the choice (and an item or spell level with
    // it) is forgotten, so a later attack doesn't use up the item.
    drop_attack(bat, s);
    return;
  }
  if (targ.atk.old_bit54) {
    targ.mode = 3;
    return;
  }
  // Case 0 is one target of the player's choice, 1 takes all permitted slots, 2 starts with one
  // and can be widened to all, 3 is the moving cursor and 4 the first valid slot.
  switch (targ.atk.targ_set) {
    case 0: targ.opt.manual = -1; break;
    case 1:
      for (int32_t i = 0; i < kTargetSlots; ++i) targ.selected[i] = targ.mask[i] ? -1 : 0;
      break;
    case 2:
      targ.opt.manual = -1;
      targ.opt.spread = 1;
      break;
    case 3: targ.roulette = -1; break;
    case 4: targ.force_first = -1; break;
    default: break;
  }
  targ.pointer = FIND_PREFERRED_TARGET(targ.mask, h, targ.atk, bslot);
  targ.mode = targ.pointer >= 0 ? 2 : 0;
  // Other code indexes with the pointer, so a negative result is not kept.
  if (targ.pointer < 0) targ.pointer = 0;
}

void BATTLE_TARGET_ARROWS_SECTOR_MASK(TargetMask& mask, int32_t step, int32_t axis, const BattleSprites& bslot,
                                      const TargettingState& targ, std::array<int32_t, kTargetSlots>& forward,
                                      std::array<int32_t, kTargetSlots>& side) {
  mask.fill(0);
  forward.fill(0);
  side.fill(0);
  const BattleSprite& from = bslot[targ.pointer];
  for (int32_t i = 0; i < kTargetSlots; ++i) {
    if (!valid(targ, i)) continue;
    // Multiplying by step makes the chosen direction positive: for up, step is -1 and a target 40
    // higher gives 40.
    const int32_t dx = (X(bslot[i]) - X(from)) * step;
    const int32_t dy = (Y(bslot[i]) - Y(from)) * step;
    forward[i] = axis == 0 ? dx : dy;
    side[i] = axis == 0 ? dy : dx;
    // Accepts a quarter circle around the direction. Going right, an offset of 40 across and 30
    // down is inside, and 20 across and 30 down is not. The distances are stored for both, because
    // the caller falls back on them.
    if (forward[i] > 0 && std::abs(side[i]) <= forward[i]) mask[i] = 1;
  }
}

void BATTLE_TARGET_ARROWS(int32_t step, int32_t axis, BattleSprites& bslot, TargettingState& targ,
                          int32_t may_spread) {
  const int32_t p = targ.pointer;
  if (p < 0 || p >= kTargetSlots) return;
  // Combatants on the very same spot take turns by slot number first.
  for (int32_t n = 1, i = p + step; n <= 11 && i >= 0 && i < kTargetSlots; ++n, i += step) {
    if (valid(targ, i) && X(bslot[i]) == X(bslot[p]) && Y(bslot[i]) == Y(bslot[p])) {
      targ.pointer = i;
      return;
    }
  }
  // Inside the sector the smallest distance along the axis wins, whatever the sideways offset.
  TargetMask sector;
  std::array<int32_t, kTargetSlots> forward, side;
  BATTLE_TARGET_ARROWS_SECTOR_MASK(sector, step, axis, bslot, targ, forward, side);
  int32_t best = -1;
  int32_t nearest = 99999;
  for (int32_t i = 0; i < kTargetSlots; ++i)
    if (sector[i] && forward[i] < nearest) {
      nearest = forward[i];
      best = i;
    }
  // With an empty sector, any target ahead will do, and the one closest to the direction wins.
  // Forward 20 with side 30 is about 56 degrees and beats forward 10 with side 40, about 76
  // degrees.
  if (best < 0) {
    double narrowest = 999;
    for (int32_t i = 0; i < kTargetSlots; ++i) {
      if (!valid(targ, i) || forward[i] <= 0) continue;
      const double angle = std::fabs(std::atan2(static_cast<double>(side[i]), static_cast<double>(forward[i])));
      if (angle < narrowest) {
        narrowest = angle;
        best = i;
      }
    }
  }
  // Pressing left or right with nobody further that way widens the selection to all. Spread 2 then
  // stops the arrows from moving the cursor until left or right narrows it again.
  if (best < 0 && may_spread == -1 && targ.opt.spread == 1) {
    select_all_valid(targ);
    targ.opt.spread = 2;
  }
  if (best >= 0) targ.pointer = best;
}

// Leaves s.consume_item as it is, unlike drop_attack, because pay_attack_costs needs it when the
// attack lands.
void HERO_ATTACK_TARGETTING_DONE(BattleState& bat, BattleSprites& bslot) {
  BattleSprite& s = bslot[bat.hero_turn];
  s.attack = 0;
  s.ready_meter = 0;
  s.ready = 0;
  bat.hero_turn = -1;
  bat.targ.mode = 0;
  bat.targ.hit_dead = 0;
}

void BATTLE_CONFIRM_TARGET(BattleState& bat, BattleSprites& bslot) {
  const int32_t h = bat.hero_turn;
  TargettingState& targ = bat.targ;
  if (bat.turn.mode == turnACTIVE) UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(h);
  // The cursor's slot always joins the selection, which is how a single-target attack with nothing
  // selected gets its target.
  if (targ.pointer >= 0 && targ.pointer < kTargetSlots) targ.selected[targ.pointer] = -1;
  TargetList targets;
  targets.fill(-1);
  int32_t n = 0;
  for (int32_t i = 0; i < kTargetSlots; ++i)
    if (targ.selected[i]) targets[n++] = i;
  // Has to come before the cleanup below, which zeroes s.attack and gives up hero_turn.
  QUEUE_ATTACK(bslot[h].attack - 1, h, targets);
  HERO_ATTACK_TARGETTING_DONE(bat, bslot);
}

void BATTLE_TARGETTING(BattleState& bat, BattleSprites& bslot) {
  const int32_t h = bat.hero_turn;
  if (h < 0 || h >= kFirstEnemySlot) return;
  TargettingState& targ = bat.targ;
  BattleSprite& s = bslot[h];
  // Setup changes mode, and the tests below act on the new value within the same tick.
  if (targ.mode == 1) SETUP_TARGETTING(bat, bslot);
  if (targ.mode == 3) {
    if (bat.turn.mode == turnACTIVE) UPDATE_TURN_DELAYS_IN_ATTACK_QUEUE(h);
    AUTOTARGET(h, targ.atk, bslot, true);
    HERO_ATTACK_TARGETTING_DONE(bat, bslot);
    return;
  }
  if (targ.mode != 2) return;
  // Asked again on every tick, since the attack may stop being allowed while the player is still
  // choosing.
  if (!ATKALLOWED(targ.atk, h, 0, 0, bslot)) {
    drop_attack(bat, s);
    return;
  }
  if (TARGETMASKCOUNT(targ.mask) == 0) return;
  const bool fixed = targ.roulette || targ.force_first;
  if (targ.roulette) advance_roulette(targ);
  if (targ.force_first) first_valid(targ);
  // Narrowing clears the keys, otherwise the same press would go on to move the cursor in the
  // arrow block below, now that spread is 1.
  if (!fixed && targ.opt.spread == 2 && (pressed(CC_LEFT) || pressed(CC_RIGHT))) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    deselect_all(targ);
    targ.opt.spread = 1;
    CLEARKEYS();
  }
  if (!fixed && targ.opt.spread < 2 && targ.opt.manual) {
    struct Arrow {
      int32_t key, step, axis, may_spread;
    };
    static constexpr Arrow arrows[] = {
        {CC_UP, -1, 1, 0}, {CC_DOWN, 1, 1, 0}, {CC_LEFT, -1, 0, -1}, {CC_RIGHT, 1, 0, -1}};
    for (const Arrow& a : arrows) {
      if (!pressed(a.key)) continue;
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      BATTLE_TARGET_ARROWS(a.step, a.axis, bslot, targ, a.may_spread);
    }
  }
  // targeting_mouse sets hover only when a sprite is under the mouse, so the value of the last
  // tick must go first.
  targ.hover = -1;
  MouseOutcome mouse = MouseOutcome::none;
  if (GET_GEN_BOOL("/mouse/mouse_battles") && targ.mode == 2) mouse = targeting_mouse(bat, bslot);
  // Cancel wins when both arrive in one tick.
  const bool cancel = pressed(CC_CANCEL) || mouse == MouseOutcome::cancel;
  if (!cancel && (pressed(CC_USE) || mouse == MouseOutcome::confirm)) {
    if (state_run.autotest_mode) WRITE_CHECKPOINT();
    MENUSOUND(gamedata_game.gen[genAcceptSound]);
    BATTLE_CONFIRM_TARGET(bat, bslot);
    return;
  }
  if (cancel) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    drop_attack(bat, s);
  }
}
