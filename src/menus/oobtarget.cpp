/*
 * Decides which party slots an attack may reach outside battle, lets the player pick one, and
 * applies the attack. A picker run settles the remembered target and spread flag in menus_run,
 * then ticks until it is cancelled or confirmed; a confirmation can teach an attack, apply one, or
 * both. Applying copies hero stats into temporary battle sprites, runs the inflict rule on them,
 * and writes the outcome back into GAMESTATE. One validity check serves cursor moves, highlights
 * and the application itself.
 */
#include "menus/oobtarget.h"

#include "battle/inflict.h"
#include "battle/targets.h"
#include "gamedata/attack.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gamedata/walkabout.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "audio/music.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/autotags.h"
#include "state/controls.h"
#include "state/elementals.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/playtimer.h"
#include "state/roster.h"
#include "state/tags.h"
#include "text/text.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <string>

OobInflictFn oobcure_inflict_seam = &INFLICT;

void reset_oobtarget_state() { oobcure_inflict_seam = &INFLICT; }

namespace {

constexpr int32_t kActiveSlots = 4;
constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kRowX = 84, kRowW = 152, kRowH = 20;
int32_t row_y(int32_t r) { return 8 + 20 * r; }

HeroState& hero(int32_t slot) { return GAMESTATE.party[slot]; }
bool filled(int32_t slot) { return hero(slot).id >= 0; }


int32_t first_valid_target(int32_t user, int32_t attack) {
  for (int32_t s = 0; s < kActiveSlots; ++s)
    if (CHKOOBTARG(user, s, attack)) return s;
  return -1;
}

// Stats 0 and 1 read as current over maximum, such as "45/60" before the stat's name; stats 2 to
// 11 show the current value alone. An attack on another stat falls back to the hero's name.
std::string row_text(int32_t slot, const AttackDefinition* atk, bool learning) {
  const HeroState& h = hero(slot);
  if (atk) {
    const int32_t stat = atk->target_stat;
    const std::string name =
        stat >= 0 && stat < static_cast<int32_t>(gamedata_game.statnames.size()) ? gamedata_game.statnames[stat] : "";
    if (stat == 0 || stat == 1)
      return std::to_string(h.cur[stat]) + "/" + std::to_string(h.max[stat]) + " " + name;
    if (stat >= 2 && stat <= 11) return std::to_string(h.cur[stat]) + " " + name;
    return h.name;
  }
  return learning ? h.name : std::string();
}

}  // namespace

bool CHKOOBTARG(int32_t user, int32_t target, int32_t attack) {
  if (target < 0 || target > 40) return false;
  if (!filled(target)) return false;
  if (attack < -1 || attack > gamedata_game.gen[genHighestAttack]) return false;
  const int32_t hp = hero(target).cur[0];
  if (attack == -1) return hp >= 1;
  AttackDefinition atk;
  LOADATTACKDATA(atk, attack);
  // Class 2 reaches only the user and class 5 only the others: with user 1, slot 1 passes the
  // first and slot 2 the second. A user of -1 skips both tests. Classes 10 and 15 want a hero at 0
  // HP or less, and 16 takes either state.
  switch (atk.targ_class) {
    case 2:
      if (user >= 0 && target != user) return false;
      break;
    case 5:
      if (user >= 0 && target == user) return false;
      break;
    case 10:
    case 15:
      return hp <= 0;
    case 16:
      return true;
    default:
      break;
  }
  if (hp >= 1) return true;
  return ATTACK_CAN_HIT_DEAD(0, atk, false);
}

bool GETOOBTARG(int32_t direction, int32_t user, int32_t& cursor, int32_t attack) {
  // Four steps visit each active slot once and end on the starting one: from 2 with direction 1
  // the order is 3, 0, 1, 2. A lone valid target therefore keeps the cursor.
  for (int32_t i = 0; i < kActiveSlots; ++i) {
    LOOPVAR(cursor, 0, kActiveSlots - 1, direction);
    if (CHKOOBTARG(user, cursor, attack)) return true;
  }
  cursor = -1;
  return false;
}

void OOBCURE(int32_t user, int32_t target, int32_t attack, int32_t target_count) {
  if (target < 0 || target > 40) return;
  BattleSprite attacker, victim;
  if (user >= 0 && user <= 40) {
    for (int32_t i = 0; i < 12; ++i) {
      attacker.stat.cur[i] = hero(user).cur[i];
      attacker.stat.max[i] = hero(user).max[i];
    }
  } else {
    // With no acting hero, each stat becomes the mean over the filled slots, dead heroes included.
    // The 64-bit sums can't overflow from four 32-bit values.
    int64_t cur[12] = {}, max[12] = {};
    int32_t count = 0;
    for (int32_t s = 0; s < kActiveSlots; ++s) {
      if (!filled(s)) continue;
      ++count;
      for (int32_t i = 0; i < 12; ++i) {
        cur[i] += hero(s).cur[i];
        max[i] += hero(s).max[i];
      }
    }
    if (count == 0) {
      // A script can empty the active party; there is no one to average.
      DEBUG("oobcure: no filled active party slot to act for the item");
      return;
    }
    for (int32_t i = 0; i < 12; ++i) {
      // Rounds to the nearest whole, and in the default mode a half goes to the even one: 21 over
      // two heroes gives 10, 32 over three gives 11.
      attacker.stat.cur[i] = static_cast<int32_t>(std::nearbyint(static_cast<double>(cur[i]) / count));
      attacker.stat.max[i] = static_cast<int32_t>(std::nearbyint(static_cast<double>(max[i]) / count));
    }
  }
  HeroState& h = hero(target);
  for (int32_t i = 0; i < 12; ++i) {
    victim.stat.cur[i] = h.cur[i];
    victim.stat.max[i] = h.max[i];
  }
  CALC_HERO_ELEMENTALS(victim.element_damage, target);

  AttackDefinition atk;
  LOADATTACKDATA(atk, attack);
  atk.aim_math = aimNeverMisses;
  // Stats from 2 on may pass their maximum, since that excess is what the branch without bit 31
  // turns into a lasting gain.
  if (atk.target_stat >= 2) atk.allow_exceed_max = true;

  int32_t harm = 0, targstat = 0;
  // The 0 and 1 tell attacker from target and are not party slots. The outcome is taken from
  // victim.stat.cur; harm and targstat are not read afterwards.
  oobcure_inflict_seam(harm, targstat, 0, 1, attacker, victim, atk, target_count);

  // A cap of 0 or less means no limit; with a cap of 99, a result of 120 is stored as 99.
  auto write_back = [&](int32_t i) {
    int32_t v = victim.stat.cur[i];
    if (gamedata_game.gen[65 + i] > 0) v = std::min(v, gamedata_game.gen[65 + i]);
    h.cur[i] = v;
  };
  // Here a change to stats 2 to 11 is permanent: a maximum of 20 and a result of 25 add 5 to base.
  // The difference must be taken before RECOMPUTE_HERO_MAX_STATS replaces max, and cur is filled
  // from the new maximum after it.
  if (!PREFBIT(31)) {
    for (int32_t i = 2; i < 12; ++i) h.base[i] += victim.stat.cur[i] - h.max[i];
    RECOMPUTE_HERO_MAX_STATS(target);
    for (int32_t i = 2; i < 12; ++i) h.cur[i] = h.max[i];
    write_back(0);
    write_back(1);
  } else {
    for (int32_t i = 0; i < 12; ++i) write_back(i);
  }
  MENUSOUND(atk.sound_effect);
}

bool OUTSIDE_BATTLE_CURE(int32_t attack, int32_t target, int32_t user, bool spread) {
  bool applied = false;
  if (!spread) {
    if (CHKOOBTARG(user, target, attack)) {
      OOBCURE(user, target, attack, 1);
      applied = true;
    }
  } else {
    int32_t count = 0;
    // Targets are counted before the first application so that each gets the same target_count:
    // three valid slots of four give 3 for all of them.
    for (int32_t s = 0; s < kActiveSlots; ++s)
      if (CHKOOBTARG(user, s, attack)) ++count;
    for (int32_t s = 0; s < kActiveSlots; ++s) {
      if (!CHKOOBTARG(user, s, attack)) continue;
      OOBCURE(user, s, attack, count);
      applied = true;
    }
  }
  state_game.check_for_death = true;
  EVALHEROTAGS();
  EVALITEMTAGS();
  TAG_UPDATES(true);
  return applied;
}

void TARG_PICKER_OPEN(TargPickerState& ps, int32_t attack, int32_t learn_attack, int32_t user,
                      const std::string& caption, int32_t x_offset, bool apply) {
  ps = TargPickerState{};
  ps.attack = attack;
  ps.learn_attack = learn_attack;
  ps.user = user;
  ps.caption = caption;
  ps.x_offset = x_offset;
  ps.apply = apply;
  ps.page = COMPATPAGE();
  ps.holdscreen = DUPLICATEPAGE(ps.page);
  if (attack >= 0) LOADATTACKDATA(ps.atk, attack);
  if (learn_attack >= 0) LOADATTACKDATA(ps.learn, learn_attack);

  // Both are references into menus_run, so the choice outlives this picker: the next one starts
  // from it, and a caller that passed apply as false can read it there.
  int32_t& target = menus_run.oob_remembered_target;
  bool& spread = menus_run.oob_remembered_spread;
  if (!CHKOOBTARG(user, target, attack)) target = first_valid_target(user, attack);
  ps.setting = attack >= 0 ? ps.atk.targ_set : 0;
  // Setting 2 keeps the remembered spread and lets the player toggle it, 1 forces it on, and other
  // values force it off.
  if (ps.setting != 2) spread = false;
  if (ps.setting == 1) spread = true;
  SETKEYS();
}

void TARG_PICKER_CLOSE(TargPickerState& ps) {
  SETKEYS();
  FREEPAGE(ps.holdscreen);
  FREEPAGE(ps.page);
  ps.holdscreen = ps.page = -1;
}

bool TARG_PICKER_TICK(TargPickerState& ps) {
  const int32_t user = ps.user, attack = ps.attack, learn_attack = ps.learn_attack, x_offset = ps.x_offset;
  const int32_t setting = ps.setting, page = ps.page;
  int32_t& target = menus_run.oob_remembered_target;
  bool& spread = menus_run.oob_remembered_spread;

  ps.tog ^= 1;
  LOOPVAR(ps.wtog, 0, MAX_WTOG(), 1);
  PLAYTIMER();

  if (KEYVAL(CC_CANCEL) > 1) {
    MENUSOUND(gamedata_game.gen[genCancelSound]);
    return true;
  }
  if (!spread) {
    if (KEYVAL(CC_UP) > 1) {
      GETOOBTARG(-1, user, target, attack);
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
    if (KEYVAL(CC_DOWN) > 1) {
      GETOOBTARG(1, user, target, attack);
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
  }
  if (setting == 2 && (KEYVAL(CC_LEFT) > 1 || KEYVAL(CC_RIGHT) > 1)) {
    MENUSOUND(gamedata_game.gen[genCursorSound]);
    spread = !spread;
  }
  bool choose = KEYVAL(CC_USE) > 1;
  // Noted after the keys, which have played their own sound, so that only a change made by the
  // mouse sounds again below.
  const int32_t noted_target = target;
  const bool noted_spread = spread;

  if (GET_GEN_BOOL("/mouse/mouse_menus")) {
    const MouseState& mouse = READMOUSE();
    const auto [mx, my] = MOUSE_IN_COMPAT_VIEW(mouse);
    int32_t hovered = -1;
    for (int32_t r = 0; r < kActiveSlots; ++r)
      if (mx >= x_offset + kRowX && mx < x_offset + kRowX + kRowW && my >= row_y(r) && my < row_y(r) + kRowH)
        hovered = r;
    const bool left = mouse.release & kLeftButton, right = mouse.release & kRightButton;
    if (hovered < 0 && (left || right)) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      return true;
    }
    if (spread) {
      if (hovered >= 0 && left) choose = true;
      if (right && setting != 1) spread = false;
    } else if (hovered >= 0) {
      if (setting == 2) {
        if (right) spread = true;
        if (left && mouse.drag_dist > 20) spread = true;
      }
      if (!spread && left) {
        // The first click on a row moves the cursor there, and a click on the cursor's row
        // confirms it.
        if (hovered != target) {
          if (CHKOOBTARG(user, hovered, attack)) target = hovered;
          else MENUSOUND(gamedata_game.gen[genCancelSound]);
        } else {
          choose = true;
        }
      }
    }
  }
  if (target != noted_target || spread != noted_spread) MENUSOUND(gamedata_game.gen[genCursorSound]);

  if (choose) {
    if (target == -1) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      return true;
    }
    if (learn_attack >= 0) {
      if (TRYLEARN(target, learn_attack + 1)) {
        MENUSOUND(gamedata_game.gen[genTargetChosenSound]);
        const std::string msg =
            hero(target).name + " " + READGLOBALSTRING(124, "learned", 10) + " " + ps.learn.name;
        const int32_t width = TEXTWIDTH(msg);
        CENTERBOX(160, 100, std::min(8 * static_cast<int32_t>(msg.size()) + 16, 320), 24, 1, page);
        // The clamp keeps a long message from starting left of the view: a width of 200 starts at
        // 60, one of 340 at 0.
        EDGEPRINT(msg, std::clamp(160 - width / 2, 0, std::max(0, 320 - width)), 95, gamedata_run.uilook[uiText], page);
        if (ps.learn.learn_sound_effect > 0) PLAYSFX(ps.learn.learn_sound_effect - 1, 0, 1.0f);
        SETVISPAGE(vpage, true);
        WAITFORANYKEY(false, 4);
        ps.result = true;
      } else {
        MENUSOUND(gamedata_game.gen[genTargetCancelSound]);
      }
    }
    if (attack >= 0 && ps.apply) {
      if (OUTSIDE_BATTLE_CURE(attack, target, user, spread)) {
        ps.result = true;
        // The attack may have made its own target invalid, as when class 10 revives a hero; the
        // remembered target then moves to the next valid slot, or to -1.
        if (!CHKOOBTARG(user, target, attack)) GETOOBTARG(1, user, target, attack);
      }
    }
    return true;
  }

  COPYPAGE(ps.holdscreen, page);
  CENTERBOX(x_offset + 160, 47, 160, 88, 2, page);
  const AttackDefinition* shown = attack >= 0 ? &ps.atk : nullptr;
  for (int32_t r = 0; r < kActiveSlots; ++r) {
    if (!filled(r)) continue;
    const bool lit = r == target || (spread && CHKOOBTARG(user, r, attack));
    if (lit) RECTANGLE(VPAGE_FRAME(page), x_offset + kRowX, row_y(r), kRowW, kRowH, gamedata_run.uilook[uiHighlightB]);
    if (Slice* walkabout = hero(r).walkabout_slice) {
      control_hooks.SET_WALKABOUT_FRAME(walkabout, dirDown, lit ? WTOG_TO_FRAME(ps.wtog) : 0);
      if (Slice* sprite = LOOKUPSLICE(SL_WALKABOUT_SPRITE, walkabout))
        DRAWSLICEAT(sprite, x_offset + 89, row_y(r), 20, 20, page, true);
    }
    const int32_t col = lit ? gamedata_run.uilook[uiSelected + ps.tog] : gamedata_run.uilook[uiMenuItem];
    EDGEPRINT(row_text(r, shown, learn_attack >= 0), x_offset + 119, 16 + 20 * r, col, page);
  }
  CENTERFUZ(x_offset + 160, 100, 8 * static_cast<int32_t>(ps.caption.size()) + 32, 16, 4, page);
  EDGEPRINT(ps.caption, x_offset + 160 - TEXTWIDTH(ps.caption) / 2, 95, gamedata_run.uilook[uiText], page);
  return false;
}

bool MENU_ATTACK_TARG_PICKER(int32_t attack, int32_t learn_attack, int32_t user, const std::string& caption,
                             int32_t x_offset, bool apply) {
  TargPickerState ps;
  TARG_PICKER_OPEN(ps, attack, learn_attack, user, caption, x_offset, apply);
  // The keys must be read before each tick and the page shown after it. A closing tick breaks out
  // before SETVISPAGE, and result is still readable after the close, which only frees the pages.
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    if (TARG_PICKER_TICK(ps)) break;
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  TARG_PICKER_CLOSE(ps);
  return ps.result;
}
