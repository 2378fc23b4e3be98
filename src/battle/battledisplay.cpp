/*
 * Advances the battle's visual state and draws it. BATTLE_ANIMATE moves sprites on by a step, and
 * DRAW_BATTLE paints the slice tree, then damage texts, then the hero rows, caption and menus on
 * top. Drawing isn't passive: stat meters, caption timers and damage text timers advance as they
 * are drawn, so a second draw in the same tick would speed them up. Flashing colours and walking
 * frames take their rhythm from bat.wtog, while bat.vic.state switches from the fighting display
 * to the victory poses.
 */
#include "battle/battledisplay.h"

#include "battle/animplayback.h"
#include "battle/attackqueue.h"
#include "battle/battlehooks.h"
#include "battle/battleslices.h"
#include "battle/bsprites.h"
#include "battle/heromenus.h"
#include "battle/victory.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/plotstr.h"
#include "state/tagdebugger.h"
#include "text/text.h"
#include "ui/gamemenus.h"
#include "util/strings.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kTurnPointerChar = 24;
constexpr int32_t kHeroDeadFrame = 7;

struct PageSize {
  int32_t w, h;
};

// A page number without a frame gets the size 320 x 200, so callers can lay out text without a
// null test.
PageSize page_size(int32_t page) {
  const Frame* fr = page >= 0 && page < static_cast<int32_t>(vpages.size()) ? vpages[page] : nullptr;
  return fr ? PageSize{fr->w, fr->h} : PageSize{320, 200};
}

int32_t screen_width() { return gamedata_game.gen[genScreenWidth] > 9 ? gamedata_game.gen[genScreenWidth] : 320; }
int32_t screen_height() { return gamedata_game.gen[genScreenHeight] > 9 ? gamedata_game.gen[genScreenHeight] : 200; }

// To nearest, halves to even (the default rounding mode).
int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

bool is_enemy_slot(int32_t slot) { return slot >= kFirstEnemySlot && slot < kCombatants; }

std::string glyph(int32_t code) { return std::string(1, static_cast<char>(code & 0xFF)); }

// Flashing relies on pairs of neighbouring uilook entries: index 3 reads entry 3 while wtog is 0
// and entry 4 while it is 1.
int32_t flashing(const BattleState& bat, int32_t index) { return gamedata_run.uilook[index + bat.wtog]; }

void print_in(const std::string& text, int32_t x, int32_t y, int32_t fg, int32_t bg, int32_t page) {
  TEXTCOLOR(fg, bg);
  PRINTSTR(text, x, y, page);
}

// One hero's row: meters, name, HP and status marks.
void draw_hero_row(BattleState& bat, BattleSprites& bslot, const HeroDefinition& hero, int32_t i, int32_t page) {
  BattleSprite& s = bslot[i];
  const int32_t box_y = 10 * i + 4;
  int32_t text_y = 10 * i + 5;
  if (!PREFBIT(6)) {
    EDGEBOXSTYLE(1, box_y, 132, 11, 0, page, true, true);
    if (s.stat.cur[0] >= 1) {
      // A hero who has chosen an attack, is blocked by a queued one or is acting now shows a full
      // bar whatever the ready meter holds.
      const bool committed = s.attack >= 1 || BLOCKED_BY_ATTACK(bat, i) || (bat.atk.id >= 0 && bat.acting == i);
      // The divisor fits the meter to the box: 1000 / 7.7 is 129.87 and rounds to 130, the same
      // width as the committed bar; 500 gives 65.
      const int32_t w = committed ? 130 : round_even(s.ready_meter / 7.7);
      const int32_t col =
          committed ? gamedata_run.uilook[uiTimeBar] : gamedata_run.uilook[s.ready ? uiTimeBarFull : uiTimeBar];
      RECTANGLE(2, 10 * i + 5, w, 9, col, page);
    }
  }
  const bool hide_hp = SHOULD_HIDE_HERO_STAT(hero, 0);
  if (!hide_hp && !PREFBIT(7)) {
    const int32_t col = UPDATE_STAT_METER(bat, s.health_meter, 87, s.stat.cur[0], s.stat.max[0], 11);
    EDGEBOXSTYLE(136, box_y, 89, 11, 0, page, true, true);
    RECTANGLE(137, 10 * i + 5, round_even(s.health_meter), 9, col, page);
  }
  if (PREFBIT(49) && !SHOULD_HIDE_HERO_STAT(hero, 1)) {
    // The MP bar covers the bottom two rows of the health bar, so it must be drawn after it. The
    // HP text then moves up one pixel to leave the bar visible.
    const int32_t col = UPDATE_STAT_METER(bat, s.mp_meter, 87, s.stat.cur[1], s.stat.max[1], 52);
    RECTANGLE(137, 10 * i + 12, round_even(s.mp_meter), 2, col, page);
    text_y = 10 * i + 4;
  }
  const int32_t col = bat.hero_turn == i && bat.menu_mode == 0 ? flashing(bat, 3) : gamedata_run.uilook[uiMenuItem];
  // Right-aligns the name at x 128, counting 8 pixels a character: a name of 3 letters starts at
  // 104.
  EDGEPRINT(s.name, 128 - 8 * static_cast<int32_t>(s.name.size()), 10 * i + 5, col, page);
  if (!hide_hp)
    EDGEPRINT(std::to_string(s.stat.cur[0]) + "/" + std::to_string(s.stat.max[0]), 136, text_y, col, page);
  // Marks fill from right to left, and an absent state leaves no gap: a hero who is poisoned and
  // muted gets marks at 217 and 209.
  int32_t mark_x = 217;
  auto mark = [&](bool shown, int32_t gen_index) {
    if (!shown) return;
    EDGEPRINT(glyph(gamedata_game.gen[gen_index]), mark_x, text_y, col, page);
    mark_x -= 8;
  };
  mark(is_poisoned(s), genPoisonChar);
  mark(is_stunned(s), genStunChar);
  mark(is_muted(s), genMuteChar);
  mark(is_regenerating(s), genRegenChar);
}

void draw_caption(BattleState& bat, int32_t page) {
  if (bat.caption_time < 1) return;
  // The time runs during the delay too, so it has to include it: a time of 10 with a delay of 4
  // shows the caption for 6 draws.
  bat.caption_time -= 1;
  if (bat.caption_delay >= 1) {
    bat.caption_delay -= 1;
    return;
  }
  const PageSize ps = page_size(page);
  CENTER_EDGEBOXSTYLE(ps.w / 2, ps.h - 14, 310, 16, 0, page);
  EDGEPRINT(bat.caption, ps.w / 2 - TEXTWIDTH(bat.caption, 1) / 2, ps.h - 19, gamedata_run.uilook[uiText], page);
}

void draw_spell_menu(BattleState& bat, int32_t page) {
  EDGEBOXSTYLE(5, 6, 310, 95, 0, page);
  // Cursor values 0 to 23 are spell entries and 24 is the cancel line. There current stays null,
  // so no description or cost is drawn.
  const bool on_entry = bat.spell_cursor >= 0 && bat.spell_cursor < 24;
  const SpellMenuEntry* current = on_entry ? &bat.spell_entries[bat.spell_cursor] : nullptr;
  if (current && !current->desc.empty()) RECTANGLE(5, 74, 310, 1, gamedata_run.boxlook[0].edgecol, page);
  RECTANGLE(5, 87, 310, 1, gamedata_run.boxlook[0].edgecol, page);
  for (int32_t k = 0; k < 24; ++k) {
    const SpellMenuEntry& e = bat.spell_entries[k];
    const bool usable = e.can_use != 0;
    int32_t fg = gamedata_run.uilook[usable ? 1 : 2], bg = 0;
    if (k == bat.spell_cursor) {
      fg = flashing(bat, usable ? 3 : 5);
      bg = gamedata_run.uilook[uiHighlightA];
    }
    // The hover tint comes last so that it alters whichever colour was picked, including the
    // cursor's flashing one.
    if (k == bat.spell_hover) fg = MOUSE_HOVER_TINTED_COLOR(fg);
    // Entries run in rows of three: entry 7 is column 1, row 2, at x 120, y 24.
    print_in(e.name, 16 + 104 * (k % 3), 8 + 8 * (k / 3), fg, bg, page);
  }
  int32_t fg = gamedata_run.uilook[uiMenuItem], bg = 0;
  if (bat.spell_cursor == 24) {
    fg = flashing(bat, 3);
    bg = gamedata_run.uilook[uiHighlightA];
  }
  if (bat.spell_hover == 24) fg = MOUSE_HOVER_TINTED_COLOR(fg);
  print_in(bat.cancel_caption, 9, 90, fg, bg, page);
  if (current) {
    print_in(current->desc, 9, 77, gamedata_run.uilook[uiSpellDescription], 0, page);
    const std::string& cost = current->cost;
    // A long cost text loses its beginning, not its end, and the remaining 30 characters are
    // right-aligned at x 311.
    const std::string tail = cost.size() > 30 ? cost.substr(cost.size() - 30) : cost;
    print_in(tail, 311 - TEXTWIDTH(tail), 90, gamedata_run.uilook[uiSpellDescription], 0, page);
  }
}

void draw_item_menu(BattleState& bat, int32_t page) {
  const int32_t last = LAST_INV_SLOT();
  // One 8-pixel row for each three slots plus a border of 8, limited to 78: a last slot of 11
  // gives 40, and one of 26 would give 80 and is cut to 78. The description box below is placed by
  // this height.
  const int32_t h = std::min(78, ((last + 1) / 3) * 8 + 8);
  // The cursor and top are slot numbers, but the scrollbar works in rows, hence the divisions by
  // 3.
  bat.item_menustate.top = bat.item_top / 3;
  bat.item_menustate.pt = bat.item_cursor / 3;
  bat.item_menustate.last = last / 3;
  bat.item_menu_rect.high = h - 2;
  EDGEBOXSTYLE(8, 4, 304, h, 0, page);
  DRAW_SCROLLBAR(bat.item_menustate, bat.item_menu_rect, 0, page, 2);
  // The end is inclusive, so 27 slots, or nine rows, are shown at most: a top of 6 reaches slot 32
  // unless the inventory ends sooner.
  const int32_t end = std::min({bat.item_top + 26, last, inventoryMax});
  for (int32_t s = std::max(bat.item_top, 0); s <= end; ++s) {
    const bool usable = READBIT(bat.item_usable.data(), static_cast<int32_t>(bat.item_usable.size()), 0, s) != 0;
    int32_t fg = gamedata_run.uilook[usable ? 1 : 2], bg = 0;
    if (s == bat.item_cursor) {
      fg = flashing(bat, usable ? 3 : 5);
      bg = gamedata_run.uilook[uiHighlightA];
    }
    if (s == bat.item_hover) fg = MOUSE_HOVER_TINTED_COLOR(fg);
    // The column comes from the slot number and the row from its distance to item_top, so item_top
    // must be a multiple of 3 or rows would break in the middle. With a top of 6, slot 10 is at x
    // 116, y 16.
    print_in(state_play.inventory[s].text, 20 + 96 * (s % 3), 8 + 8 * ((s - bat.item_top) / 3), fg, bg, page);
  }
  EDGEBOXSTYLE(8, h + 4, 304, 16, 0, page);
  print_in(bat.item_description, 12, h + 8, gamedata_run.uilook[uiSpellDescription], 0, page);
}

void draw_target_cursors(BattleState& bat, BattleSprites& bslot, int32_t page) {
  const PageSize ps = page_size(page);
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    const BattleSprite& s = bslot[slot];
    const int32_t x = std::clamp(X(s) + s.cursor_offset.x + W(s) / 2 - 3, 10, screen_width() - 10);
    const int32_t y = std::clamp(Y(s) + s.cursor_offset.y - 6, 10, screen_height() - 10);
    // The hover mark is drawn first, so the pointer of a selected slot covers it at the same
    // place. An X shows that the slot isn't in the target mask.
    if (slot == bat.targ.hover)
      EDGEPRINT(bat.targ.mask[slot] ? glyph(kTurnPointerChar) : "X", x - 4, y, flashing(bat, 5), page);
    if (bat.targ.selected[slot] || bat.targ.pointer == slot) {
      const int32_t col = flashing(bat, 3);
      EDGEPRINT(glyph(kTurnPointerChar), x - 4, y, col, page);
      const int32_t w = TEXTWIDTH(s.name, 1);
      // The inner max keeps the upper limit from falling below 0 when a name is wider than the
      // page, since std::clamp needs its limits in order.
      const int32_t name_x = std::clamp(x - w / 2, 0, std::max(ps.w - w, 0));
      EDGEPRINT(s.name, name_x, y - 10, col, page);
    }
  }
}

void draw_hero_turn(BattleState& bat, BattleSprites& bslot, int32_t page) {
  // hero_turn must be a valid hero slot here; BATTLE_DISPLAY tests it before calling.
  BattleSprite& h = bslot[bat.hero_turn];
  UPDATE_BATTLE_MENU(bat, bslot);
  h.menust.active = bat.menu_mode == 0 ? -1 : 0;
  DRAW_MENU(h.menu, h.menust, page);
  // The pointer above the acting hero gives way once targets are being picked, so it can't be
  // confused with the target cursors. It bobs by 2 pixels with wtog.
  if (bat.targ.mode == 0 && !PREFBIT(14)) {
    const int32_t x = round_even(X(h) + W(h) / 2.0 - 4);
    EDGEPRINT(glyph(kTurnPointerChar), x, Y(h) + 2 * bat.wtog - 5, flashing(bat, 3), page);
  }
  if (bat.menu_mode == 1) draw_spell_menu(bat, page);
  if (bat.menu_mode == 2) draw_item_menu(bat, page);
  // Drawn last so that the cursors lie over an open spell or item menu.
  if (bat.targ.mode >= 1) draw_target_cursors(bat, bslot, page);
}

}  // namespace

// The backdrop changes only on the call that brings the tick back to 0. A first background of 10
// with 3 frames runs over 10 to 12; fewer than 2 frames leave nothing to animate.
void BATTLE_BACKGROUND_ANIM(BattleState& bat, const BattleFormation& formation) {
  if (formation.background_frames < 2) return;
  LOOPVAR(bat.backdrop_tick, 0, formation.background_ticks, 1);
  if (bat.backdrop_tick != 0) return;
  LOOPVAR(bat.backdrop, formation.background, formation.background + formation.background_frames - 1, 1);
  SHOW_BACKDROP(bat);
}

void BATTLE_ANIMATE_HEROES(BattleState& bat, BattleSprites& bslot) {
  for (int32_t i = 0; i < 4; ++i) {
    BattleSprite& s = bslot[i];
    if (bat.vic.state == 0 && s.walk == 1) SET_SPRITE_FRAME(s, GET_SPRITE_FRAME(s) ^ bat.wtog);
    // The acting hero is left out, so the frame set for its attack isn't replaced by the weak
    // pose.
    if (!(bat.atk.id >= 0 && bat.acting == i)) ENFORCE_WEAK_PICTURE(i, bslot, bat);
    // After victory the living heroes alternate between frames 0 and 2, changing only on calls
    // with wtog 0. Any other nonzero frame goes to 0 first.
    if (bat.vic.state >= 1 && s.stat.cur[0] >= 1 && bat.wtog == 0)
      SET_SPRITE_FRAME(s, GET_SPRITE_FRAME(s) != 0 ? 0 : 2);
  }
}

void BATTLE_ANIMATE_DISSOLVES(BattleState&, BattleSprites& bslot) {
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    BattleSprite& s = bslot[slot];
    if (s.dissolve < 1) continue;
    // A hero's dissolve isn't counted down: as long as it is above 0 the dead frame is set again
    // at each call, and the body stays on screen.
    if (!is_enemy_slot(slot)) {
      SET_SPRITE_FRAME(s, kHeroDeadFrame);
      continue;
    }
    // A fleeing enemy slides 10 pixels to the left per call, mirrored, until its dissolve runs out
    // and it is hidden.
    if (s.fleeing) {
      if (s.sl) s.sl->X -= 10;
      s.mirror = 1;
    }
    s.dissolve -= 1;
    if (s.dissolve == 0) s.vis = 0;
  }
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot) {
    BattleSprite& s = bslot[slot];
    // The tick stops one past the appear time, so with a time of 5 it rests at 6, which marks the
    // entrance as finished. A negative style is skipped.
    if (s.appear_style >= 0 && APPEARTIME(s) >= s.appear_tick) s.appear_tick += 1;
  }
}

// Dissolves come last so that the dead frame overrides a walking or weak frame set for the same
// hero earlier in the step.
void BATTLE_ANIMATE(BattleState& bat, BattleSprites& bslot) {
  BATTLE_ANIMATE_HEROES(bat, bslot);
  BATTLE_ANIMATE_MOTION(bat, bslot);
  BATTLE_ANIMATE_DISSOLVES(bat, bslot);
}

int32_t UPDATE_STAT_METER(const BattleState& bat, double& meter, int32_t full_width, int32_t cur, int32_t max,
                          int32_t colour_index) {
  // A max of 0 or less is treated as 1 to avoid dividing by zero, and the ratio is held to 0..1,
  // so a stat above its max still gives just a full bar.
  const double target =
      full_width * std::clamp(static_cast<double>(cur) / std::max(max, 1), 0.0, 1.0);
  // Moves a fifteenth of the gap plus 1 per call: with width 87 and 50 of 100 HP the target is
  // 43.5, and a meter at 0 goes to 3.9. The min and max stop it exactly on the target, which the
  // equality test for a full meter depends on.
  if (meter < target) meter = std::min(target, meter + (target - meter) / 15 + 1);
  else if (meter > target) meter = std::max(target, meter - 1 - (meter - target) / 15);
  if (meter == full_width && cur > max && bat.menu_mode == 0) return gamedata_run.uilook[colour_index + bat.wtog];
  return gamedata_run.uilook[colour_index];
}

void DRAW_DAMAGE_TEXT(BattleSprites& bslot, int32_t page) {
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    HarmText& harm = bslot[slot].harm;
    if (harm.ticks < 1) continue;
    int32_t rise = 0;
    // The rise grows in proportion to the time elapsed: with a rise of 20 and a life of 8, a text
    // with 6 ticks left is 5 pixels up. A life of 0 would divide by zero, so the text then stays
    // in place.
    const int32_t life = gamedata_game.gen[genDamageShowTicks];
    if (life != 0)
      rise = round_even(static_cast<double>(gamedata_game.gen[genDamageRise]) / life * (life - harm.ticks));
    EDGEPRINT(harm.text, harm.pos.x - TEXTWIDTH(harm.text, 1) / 2, harm.pos.y - rise, harm.col, page);
    harm.ticks -= 1;
    // A special colour lasts for one text; the slot returns to the ordinary damage colour when the
    // text expires.
    if (harm.ticks == 0) harm.col = gamedata_run.uilook[uiBattleDamage];
  }
}

// Caption time and stat meters stand still once victory begins, because they advance only inside
// this branch. The tag display is outside it and works in both phases.
void BATTLE_DISPLAY(BattleState& bat, BattleSprites& bslot, const std::array<HeroDefinition, 4>& st, int32_t page) {
  if (bat.vic.state == 0) {
    for (int32_t i = 0; i < 4; ++i)
      if (GAMESTATE.party[i].id >= 0) draw_hero_row(bat, bslot, st[i], i, page);
    draw_caption(bat, page);
    if (bat.hero_turn >= 0 && bat.hero_turn < 4) draw_hero_turn(bat, bslot, page);
  }
  if (GAMESTATE.debug_tags != 0) TAGDISPLAY(page);
}

void SHOW_ENEMY_METERS(const BattleState& bat, const BattleSprites& bslot, const BattleFormation& formation,
                       int32_t page) {
  EDGEPRINT(std::to_string(bat.targ.mode) + " " + std::to_string(bat.hero_turn) + " " + std::to_string(bat.atk.id),
            10, 70, gamedata_run.uilook[uiText], page);
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    const BattleSprite& s = bslot[slot];
    const int32_t col = gamedata_run.uilook[slot < kFirstEnemySlot ? 3 : 5];
    // Ten meter points make one pixel, so a ready meter of 1000 draws a bar of 100 under the text.
    RECTANGLE(0, 10 * slot + 80, round_even(s.ready_meter / 10.0), 4, col, page);
    std::string text = "hp" + std::to_string(s.stat.cur[0]) + " tm" + std::to_string(bat.targ.mask[slot]) +
                       " sr" + std::to_string(is_stunned(s) ? -1 : 0) + " dz" + std::to_string(s.dissolve) +
                       " a" + std::to_string(s.attack) + " r" + std::to_string(s.ready);
    if (is_enemy_slot(slot)) text += " fm" + std::to_string(formation.slots[slot - kFirstEnemySlot].id);
    EDGEPRINT(text, 10, 10 * slot + 80, col, page);
  }
}

void SHOW_FIRST_BATTLE_TIMER(int32_t page) {
  if (PREFBIT(38)) return;
  for (const PlotTimer& t : state_play.timers) {
    // The first running timer that has a string and is flagged for battle ends the search, so
    // later ones are not shown. String numbers start at 1, hence the minus one in the lookup
    // below.
    if (t.count < 1 || t.st < 1 || (t.flags & kTimerInBattle) == 0) continue;
    if (t.st > kPlotStrings) return;
    const std::string& text = state_play.plotstr[t.st - 1].str;
    const PageSize ps = page_size(page);
    EDGEPRINT(text, ps.w - 10 - TEXTWIDTH(text, 1), ps.h - 5 - 10, gamedata_run.uilook[uiText], page);
    return;
  }
}

// The root must take the page's size and the battle slices must be updated before the tree is
// drawn, or it would show the previous state. Damage texts and the display work without a root.
void DRAW_BATTLE(BattleState& bat, BattleSprites& bslot, const std::array<HeroDefinition, 4>& st, int32_t page) {
  if (bat.root) {
    UPDATEROOTSLICESIZE(bat.root, page);
    UPDATE_BATTLE_SLICES(bslot);
    DRAWSLICE(bat.root, page);
  }
  DRAW_DAMAGE_TEXT(bslot, page);
  BATTLE_DISPLAY(bat, bslot, st, page);
}
