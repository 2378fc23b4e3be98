/*
 * Runs a battle as entry, ticks and exit around one Battle object, which battle_run.current_battle
 * points to in the meantime. Entry resets the state, loads formation, heroes and enemies into the
 * sprites and queues a fade-in. A tick reads input, plays the current attack, lets the chosen time
 * model hand out turns, runs menus or enemy AI, and then draws. Entry has to come first: it builds
 * the slice tree and records the script stack depth that the exit relies on. Heroes fight on
 * copies of their stats, which the exit exports.
 */
#include "battle/bmod.h"

#include "battle/animplayback.h"
#include "battle/atkscript.h"
#include "battle/attackqueue.h"
#include "battle/battledebug.h"
#include "battle/battledisplay.h"
#include "battle/battleheroes.h"
#include "battle/battleslices.h"
#include "battle/battletime.h"
#include "battle/deathcheck.h"
#include "battle/enemyai.h"
#include "battle/heromenus.h"
#include "battle/runaway.h"
#include "battle/targeting.h"
#include "battle/victory.h"
#include "battle/enemyload.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/heroform.h"
#include "gamedata/item.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "script/scriptlog.h"
#include "script/scriptmisc.h"
#include "state/autotags.h"
#include "state/elementals.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/tags.h"
#include "state/virtualgamepad.h"
#include "text/text.h"
#include "util/lists.h"
#include "util/report.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int32_t kDeadFrame = 7;
constexpr double kMeterWidth = 87.0;

// Bar length in pixels: 50 of 200 gives 87 * 50 / 200 = 21.75. A maximum of 0 is taken as 1 to
// avoid dividing by zero, and values outside the range stop at an empty or full bar.
double meter(int32_t cur, int32_t max) {
  return std::clamp(kMeterWidth * cur / std::max(max, 1), 0.0, kMeterWidth);
}

// A sprite without a slice measures 0, so position sums still work for it.
int32_t slice_width(const BattleSprite& s) { return s.sl ? s.sl->Width : 0; }
int32_t slice_height(const BattleSprite& s) { return s.sl ? s.sl->Height : 0; }

void draw_alert(BattleState& bat, int32_t page) {
  const int32_t w = TEXTWIDTH(bat.alert, 1);
  const Frame* fr = vpages[page];
  const int32_t pw = fr ? fr->w : 320, ph = fr ? fr->h : 200;
  CENTERFUZ(pw / 2, ph - 10, w + 16, 16, 3, page);
  // The colour alternates because battle_tick flips wtog each tick.
  EDGEPRINT(bat.alert, pw / 2 - w / 2, ph - 15, gamedata_run.uilook[bat.wtog == 0 ? 3 : 4], page);
}

}  // namespace

// ---- Start values -------------------------------------------------------------------------

void RESET_ATTACK(BattleState& bat) {
  // -1 stands for no attack, since 0 passes the id >= 0 tests in battle_tick.
  bat.atk.id = -1;
  bat.atk.was_id = -1;
  bat.atk.non_elemental = 0;
  bat.atk.elemental.fill(0);
}

void RESET_BATTLE_STATE(BattleState& bat) {
  // Builds the slice tree that BATTLE_LOADALL hangs the hero sprites in, so this reset must run
  // before the loading.
  SETUP_BATTLE_SLICES(bat);
  bat.tick = 0;
  bat.item_menustate.first = 0;
  bat.item_menustate.last = inventoryMax / 3;
  bat.item_menustate.size = 8;
  bat.item_menu_rect.x = 20;
  bat.item_menu_rect.y = 5;
  bat.item_menu_rect.wide = 292;
  bat.anim_ready = 0;
  bat.anim_wait = 0;
  bat.level_mp_caption = READGLOBALSTRING(160, "Level MP", 20);
  bat.cancel_caption = READGLOBALSTRING(51, "(CANCEL)", 10);
  bat.cannot_run_caption = READGLOBALSTRING(147, "CANNOT RUN!", 20);
  bat.caption_time = 0;
  bat.caption_delay = 0;
  bat.caption.clear();
  bat.alert_ticks = 0;
  bat.alert.clear();
  bat.acting = 0;
  // -1 means nobody has the turn; 0 would be the first hero.
  bat.hero_turn = -1;
  bat.enemy_turn = -1;
  bat.next_hero = 0;
  bat.next_enemy = 0;
  bat.menu_mode = 0;
  bat.second_tick = 0;
  RESET_TARGETTING(bat);
  RESET_ATTACK(bat);
  RESET_VICTORY_STATE(bat.vic);
  RESET_REWARDS_STATE(bat.rewards);
}

void BATTLE_INIT(BattleState& bat, BattleSprites& bslot) {
  // Kept so that BATTLE_CLEANUP can take off whatever the battle leaves on the stack.
  battle_run.bstack_depth_at_init = STACKPOS();
  // Noted before BATTLE_LOADALL stops or changes the song.
  GAMESTATE.music_before_battle = script_run.current_song;
  RESET_BATTLE_STATE(bat);
  for (int32_t slot = 0; slot < kCombatants; ++slot) {
    BattleSprite& s = bslot[slot];
    s.consume_item = -1;
    s.spell_level = -1;
    s.revenge = -1;
    s.thankvenge = -1;
    s.last_attacker = -1;
    s.harm.col = gamedata_run.uilook[uiBattleDamage];
    // Current and maximum start equal, so the difference that poison and regen harm is worked out
    // from begins at 0.
    for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) s.stat.cur[reg] = s.stat.max[reg] = kRegisterStart;
    // A random start keeps the slots from acting in step. A value of 1500 or more, such as 1700,
    // acts on the first poisoned step.
    s.poison_repeat = RANDINT(2000);
    s.regen_repeat = RANDINT(2000);
  }
  // Status marks the game left unset get their default font characters, for good.
  const std::array<std::pair<int32_t, int32_t>, 4> marks = {
      {{genPoisonChar, 161}, {genStunChar, 159}, {genMuteChar, 163}, {genRegenChar, 32}}};
  for (auto [index, character] : marks)
    if (gamedata_game.gen[index] < 1) gamedata_game.gen[index] = character;
}

void BATTLE_LOADALL(int32_t formation, BattleState& bat, BattleSprites& bslot, BattleHeroDefinitions& st,
                    BattleFormation& formdata) {
  LOADFORMATION(formdata, formation);
  for (BattleSprite& s : bslot) {
    SET_SPRITE_FRAME(s, 0);
    s.attack = 0;
  }
  // -1 asks for silence; any lower number leaves the present song playing.
  if (formdata.music == -1) STOPSONG();
  else if (formdata.music >= 0) WRAPPEDSONG(formdata.music);

  HeroFormation heroform;
  LOAD_HERO_FORMATION(heroform, formdata.hero_form);
  for (int32_t slot = 0; slot < 4; ++slot) {
    const HeroState& hero = GAMESTATE.party[slot];
    if (hero.id < 0) continue;
    BattleSprite& s = bslot[slot];
    LOADHERODATA(st[slot], hero.id);
    // The slice must exist before the position is worked out, which needs its width and height.
    SETUP_BATTLESPRITE_SLICE(s, bat, kSprTypeHero, hero.battle_pic, hero.battle_pal, false);
    const XYPair at = heroform.slots[slot].pos;
    // The formation gives the middle of the sprite's bottom edge: at 0, 0 a sprite of 32 by 40
    // lands at 240 - 16 = 224 and 82 - 40 = 42.
    s.pos = {at.x + 240 - slice_width(s) / 2, at.y + 82 - slice_height(s)};
    if (s.sl) {
      s.sl->X = s.pos.x;
      s.sl->Y = s.pos.y;
    }
    s.vis = -1;
    s.death_sfx = -1;
    s.cursor_offset = {0, 0};
    s.bequesting = 0;
    s.self_bequesting = 0;
    POPULATE_BATTLE_MENU_MENUDEF(slot, s.menu, st[slot]);
    s.menust.active = -1;
    s.elemental_counterattacks = st[slot].elemental_counterattacks;
    s.non_elemental_counterattack = st[slot].nonelemental_counterattack;
    s.stat_counterattacks = st[slot].stat_counterattacks;
    // The battle changes these copies; EXPORT_BATTLE_HERO_STATS hands them back during the
    // cleanup.
    for (int32_t j = 0; j < kHeroStats; ++j) {
      s.stat.cur[j] = hero.cur[j];
      s.stat.max[j] = hero.max[j];
    }
    CALC_HERO_ELEMENTALS(s.element_damage, slot);
    s.name = hero.name;
  }
  // Cleared for the whole party, not only the four heroes in battle.
  for (HeroState& hero : GAMESTATE.party) {
    hero.learned.fill(-1);
    hero.lev_gain = 0;
  }
  for (int32_t p = 0; p < 8; ++p) LOADFOE(p, formdata, bat, bslot, true);
  // Unless bit 22 is set, everyone gets a random head start of up to about half a meter, so the
  // first turns do not all fall together.
  if (!PREFBIT(22))
    for (int32_t slot = 0; slot < kCombatants; ++slot) bslot[slot].ready_meter = RANDINT(500);
  bat.backdrop = formdata.background;
  SHOW_BACKDROP(bat);
  for (int32_t slot = 0; slot < 4; ++slot) {
    BattleSprite& s = bslot[slot];
    ENFORCE_WEAK_PICTURE(slot, bslot, bat);
    // A hero who enters with no health is put straight into the dead frame. The non-zero dissolve
    // also keeps the ready meter from growing.
    if (GAMESTATE.party[slot].id >= 0 && s.stat.cur[0] < 1) {
      s.dissolve = 1;
      SET_SPRITE_FRAME(s, kDeadFrame);
    }
    // Set directly to the present stats, so the bars are right from the first drawn frame.
    s.health_meter = meter(s.stat.cur[0], s.stat.max[0]);
    s.mp_meter = meter(s.stat.cur[1], s.stat.max[1]);
  }
  for (int32_t slot = kFirstEnemySlot; slot < kCombatants; ++slot)
    if (bslot[slot].stat.cur[0] < 1) TRIGGERFADE(slot, bslot);
  // Run before the first tick, so that slots without health are already dealt with when turns are
  // handed out.
  FULLDEATHCHECK(-1, bat, bslot, formdata);
}

void BATTLE_CLEANUP(BattleState& bat, BattleSprites& bslot, int32_t result) {
  // Goes first, while the sprites still hold the final stats.
  EXPORT_BATTLE_HERO_STATS(bslot);
  while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
  // Missing entries cannot be restored, so a stack below its starting depth is only reported.
  if (STACKPOS() < battle_run.bstack_depth_at_init)
    showbug("bstack underflow " + std::to_string(STACKPOS()) + " " + std::to_string(battle_run.bstack_depth_at_init));
  // A pending death takes precedence over the result when the fade colour is chosen.
  const int32_t fade = state_game.death_pending ? 45 : result != 0 ? 50 : 51;
  FADEOUT(gamedata_run.uilook[fade], 500);
  // Deleted only after the fade, which still needs the picture. The pointers cleared below led
  // into this tree.
  DELETESLICE(bat.root);
  bat.sprite_layer = nullptr;
  bat.backdrop_slice = nullptr;
  for (BattleSprite& s : bslot) s.sl = s.sprite_slice = nullptr;  // they went with the root
}

void release_current_battle_slices() {
  if (!battle_run.current_battle || !battle_run.current_battle->root) return;
  DELETESLICE(battle_run.current_battle->root);
  battle_run.current_battle->sprite_layer = nullptr;
  battle_run.current_battle->backdrop_slice = nullptr;
}

// ---- The loop -------------------------------------------------------------------------------

void battle_enter(Battle& b, int32_t formation) {
  b.formation = formation;
  SCRIPT_LOG_OUT("\nFighting battle (formation " + std::to_string(formation) + ")");
  GAMESTATE.vgamepad.in_battle = -1;
  REMAP_VIRTUAL_GAMEPAD("virtual_gamepad_battle");
  SET_ANIMATION_FRAMERATE(kBattleTickMs);
  battle_run.current_battle = &b.bat;
  // The queue lives in battle_run, not in the Battle object, so entries from an earlier battle
  // could otherwise still be there.
  CLEAR_ATTACK_QUEUE();
  const int32_t mode = gamedata_game.gen[genBattleMode];
  // An unknown mode would match neither state machine in battle_tick and nobody would get a turn,
  // hence the fallback to active time.
  if (mode == turnACTIVE || mode == turnTURN) {
    b.bat.turn.mode = mode;
  } else {
    DEBUGINFO("WARNING: invalid gen(genBattleMode) " + std::to_string(mode) + " resorting to turnACTIVE");
    b.bat.turn.mode = turnACTIVE;
  }
  state_game.last_formation = formation;
  BATTLE_INIT(b.bat, b.bslot);
  b.compat_page = COMPATPAGE();
  // The screen fades out before the loading. The fade-in is only queued here; battle_tick starts
  // it once the first picture is on the page.
  FADEOUT(gamedata_run.uilook[uiFadeoutEnterBattle], 500);
  battle_hooks.QUEUE_FADE_IN(0, 0);
  BATTLE_LOADALL(formation, b.bat, b.bslot, b.st, b.formdata);
  SETKEYS();
}

bool battle_tick(Battle& b, int32_t& result) {
  BattleState& bat = b.bat;
  BattleSprites& bslot = b.bslot;
  // Starts the tick's time span; DOWAIT at the end waits out what is left of the 55 ms.
  SETWAIT(kBattleTickMs);
  if (state_run.spawned_by_editor) TRY_TO_RELOAD_FILES_INBATTLE();
  UPDATE_VIRTUAL_GAMEPAD_DISPLAY();
  SETKEYS();
  bat.wtog = bat.wtog ? 0 : 1;
  PLAYTIMER();
  BATTLE_BACKGROUND_ANIM(bat, b.formdata);
  if (!PREFBIT(8) || state_run.debug_keys_forced) CHECK_BATTLE_DEBUG_KEYS(bat, bslot, b.formdata);
  if (KEYVAL(SC_PAUSE) > 1) BATTLE_PAUSE();
  if (BATTLE_RUN_AWAY(bat, bslot)) {
    result = 0;
    return true;
  }
  // Building the script and playing it are separate tests, so an attack whose script sets
  // anim_ready to -1 starts playing in the same tick.
  if (bat.atk.id >= 0 && bat.anim_ready == 0 && bat.vic.state == 0)
    GENERATE_ATKSCRIPT(b.attack, bat, bslot, bat.anim_targets);
  if (bat.atk.id >= 0 && bat.anim_ready == -1 && bat.vic.state == 0 && bat.flee == 0)
    BATTLE_ATTACK_ANIM_PLAYBACK(b.attack, bat, bslot, b.formdata);
  BATTLE_ANIMATE(bat, bslot);
  if (bat.turn.mode == turnACTIVE) ACTIVE_MODE_STATE_MACHINE(bat, bslot, b.formdata);
  else if (bat.turn.mode == turnTURN) TURN_MODE_STATE_MACHINE(bat, bslot, b.formdata);
  if (bat.vic.state == 0) {
    if (bat.enemy_turn >= 0) ENEMY_AI(bat, bslot, b.formdata);
    if (bat.hero_turn >= 0 && bat.targ.mode == 0) {
      // The order 2, 1, 0 lets a submenu that returns to level 0 reach the main menu in the same
      // tick, while a submenu opened from there first runs on the next.
      if (bat.menu_mode == 2) ITEMMENU(bat, bslot);
      if (bat.menu_mode == 1) SPELLMENU(bat, b.st, bslot);
      if (bat.menu_mode == 0) HEROMENU(bat, bslot, b.st);
    }
    // Tested again because the menus above may have ended the turn or begun targeting, which then
    // starts without a lost tick.
    if (bat.hero_turn >= 0 && bat.targ.mode > 0) BATTLE_TARGETTING(bat, bslot);
  }
  // Drawing: a fresh 320x200 view each tick follows changes of the screen size.
  FREEPAGE(b.compat_page);
  b.compat_page = COMPATPAGE();
  CLEARPAGE(vpage, gamedata_run.uilook[uiBackground]);
  DRAW_BATTLE(bat, bslot, b.st, b.compat_page);
  // State -1 becomes -2, and the test further down then ends the battle within this same tick.
  if (bat.vic.state == -1) bat.vic.state = -2;
  else if (bat.vic.state >= 1) SHOW_VICTORY(bat, bslot, b.compat_page);
  if (bat.debug_display == 1) SHOW_ENEMY_METERS(bat, bslot, b.formdata, b.compat_page);
  if (bat.debug_display == 2) DISPLAY_ATTACK_QUEUE(bslot);
  // The victory waits until the last enemies have finished dissolving; the state test keeps it
  // from being triggered twice.
  if (bat.death_mode == 1 && bat.vic.state == 0 && COUNT_DISSOLVING_ENEMIES(bslot) == 0)
    TRIGGER_VICTORY(bat, bslot);
  if (bat.vic.state == -2) {
    result = -1;
    return true;
  }
  if (bat.death_mode == 2) {
    // Defeat ends the battle with 0 either way; only death action 0 also marks the party's death
    // as pending.
    if (b.formdata.death_action == 0) state_game.death_pending = true;
    result = 0;
    return true;
  }
  if (bat.alert_ticks >= 1) {
    bat.alert_ticks -= 1;
    draw_alert(bat, b.compat_page);
  }
  if (DOTIMERBATTLE()) {
    result = 0;
    return true;
  }
  SHOW_FIRST_BATTLE_TIMER(b.compat_page);
  // Shown before the queued fade-in, so the fade reveals this tick's picture. The early returns
  // above skip the display, the tick count and the wait.
  SETVISPAGE(vpage, false);
  battle_hooks.CHECK_FOR_QUEUED_FADE_IN();
  bat.tick += 1;
  DOWAIT();
  return false;
}

int32_t battle_exit(Battle& b, int32_t result) {
  // Must precede the tag evaluation, which then sees the exported stats.
  BATTLE_CLEANUP(b.bat, b.bslot, result);
  FREEPAGE(b.compat_page);
  b.compat_page = -1;
  EVALHEROTAGS();
  EVALITEMTAGS();
  const int32_t victory_tag = b.formdata.victory_tag;
  // Taken in 64 bits, because the absolute value of the lowest 32-bit number does not fit in 32.
  if (victory_tag != 0 && std::abs(int64_t{victory_tag}) > int64_t{MAX_TAG()} + 16 * kTagElements) {
    // Beyond the tags and the one-time bits: damaged formation data.
    DEBUG("Formation " + std::to_string(b.formation) + " has victory tag " + std::to_string(victory_tag) +
          ", which is out of range");
  } else if (victory_tag != 0) {
    // Written after a lost or fled battle too, so a tag left on by an earlier victory does not
    // stay.
    SETTAG(victory_tag, result != 0 ? -1 : 0);
  }
  TAG_UPDATES(true);
  // Undoes the battle's 55 ms animation rate.
  SET_ANIMATION_FRAMERATE(gamedata_game.gen[genTickMilliseconds]);
  GAMESTATE.vgamepad.in_battle = 0;
  REMAP_VIRTUAL_GAMEPAD("virtual_gamepad");
  SETKEYS();
  // A key held through the end (the flee control, the one that opens the main
  // menu) would go on repeating on the map: it waits for a new press.
  hold_keys_until_release();
  battle_run.current_battle = nullptr;
  return result;
}

int32_t BATTLE(int32_t formation) {
  // Lives until battle_exit has cleared current_battle, so that pointer does not outlast the
  // object.
  auto b = std::make_unique<Battle>();
  battle_enter(*b, formation);
  int32_t result = 0;
  while (!battle_tick(*b, result)) {
  }
  return battle_exit(*b, result);
}

void BATTLE_PAUSE() {
  const std::string text = READGLOBALSTRING(54, "PAUSE", 10);
  const Frame* fr = vpages[vpage];
  const int32_t w = fr ? fr->w : 320, h = fr ? fr->h : 200;
  FUZZYRECT(0, 0, w, h, gamedata_run.boxlook[0].bgcol, vpage);
  EDGEPRINT(text, w / 2 - TEXTWIDTH(text, 1) / 2, h / 2 - 5, gamedata_run.uilook[uiText], vpage);
  SETVISPAGE(vpage, false);
  // Blocks inside the tick, so bat.tick and everything timed by it stand still during the pause.
  WAITFORANYKEY(false, 0);
}

void TRY_TO_RELOAD_FILES_INBATTLE() { battle_hooks.TRY_RELOAD_LUMPS_ANYWHERE(); }
