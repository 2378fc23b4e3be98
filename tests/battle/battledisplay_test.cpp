/*
 * Drives the battle's drawing and animation steps by hand, one call per tick, and checks both the
 * state they leave and the pixels they put on the page. The first fixture builds the real slice
 * tree in bat and hands out combatant slices on request, so a test sets just the fields it is
 * about. BattleHudTest adds two heroes and a test palette and compares whole pages with stored
 * pictures. Drawing is itself a step here: BATTLE_DISPLAY moves the HP meters and counts the
 * caption down, so the number of calls matters.
 */
#include "battle/battledisplay.h"
#include "battle/battleslices.h"
#include "battle/bmod.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "slices/slicesprite.h"
#include "state/virtualgamepad.h"
#include "support/golden.h"

#include "battletest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using battletest::enemy;

class BattleDisplayTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    // The base class goes first: it calls init_slices and sets up the test's folders, and the
    // slice tree is built on top of that. TearDown undoes the two in reverse.
    BattleTest::SetUp();
    SETUP_BATTLE_SLICES(bat);
  }
  void TearDown() override {
    DELETESLICE(bat.root);
    BattleTest::TearDown();
  }
  // A sprite container with a picture slice of w x h at (x, y).
  Slice* give_slices(int32_t slot, int32_t x, int32_t y, int32_t w, int32_t h) {
    BattleSprite& s = bslot[slot];
    // The container carries position and size and is what sorting and visibility act on; the
    // sprite below it carries mirror and dissolve. Both hang under bat.sprite_layer, so deleting
    // bat.root in TearDown takes them along.
    s.sl = NEWSLICEOFTYPE(slContainer, bat.sprite_layer);
    s.sprite_slice = NEWSLICEOFTYPE(slSprite, s.sl);
    s.sl->X = x;
    s.sl->Y = y;
    s.sl->Width = w;
    s.sl->Height = h;
    s.vis = -1;
    return s.sl;
  }
  BattleState bat;
  BattleSprites bslot;
  std::array<HeroDefinition, 4> st;
};

// A tick takes a fifteenth of the remaining distance plus one. The target is 87 * 10 / 100 = 8.7,
// so the first step is 78.3 / 15 + 1 = 6.22 and the second 72.08 / 15 + 1 = 5.81. Without the
// added one the meter would creep towards its target and not arrive.
TEST_F(BattleDisplayTest, AFallingHpMeterSlidesToItsTargetOnTheTwentySeventhTick) {
  double meter = 87;
  std::vector<double> seen;
  for (int32_t tick = 1; tick <= 40; ++tick) {
    UPDATE_STAT_METER(bat, meter, 87, 10, 100, 11);
    seen.push_back(meter);
  }
  EXPECT_NEAR(seen[0], 80.78, 1e-9);
  EXPECT_NEAR(seen[1], 74.97, 0.005);
  EXPECT_GT(seen[25], 8.7);
  // Compared exactly: after tick 26 about 0.5 is left, less than the next step, so the meter has
  // to be set to the target instead of stepping past it.
  EXPECT_EQ(seen[26], 87 * (10.0 / 100));
  for (double m : seen) EXPECT_GE(m, seen[26]);
  EXPECT_EQ(seen.back(), seen[26]);
}

TEST_F(BattleDisplayTest, ARisingMeterClimbsByAFifteenthPlusOneAndStopsAtTheTarget) {
  double meter = 0;
  UPDATE_STAT_METER(bat, meter, 87, 50, 100, 11);
  EXPECT_DOUBLE_EQ(meter, 43.5 / 15 + 1);
  for (int32_t i = 0; i < 60; ++i) UPDATE_STAT_METER(bat, meter, 87, 50, 100, 11);
  EXPECT_EQ(meter, 43.5);
  // A zero maximum counts as one; nothing below zero or above full.
  UPDATE_STAT_METER(bat, meter, 87, -5, 0, 11);
  // The target is now 0, and one call takes only 43.5 / 15 + 1 = 3.9 off, so the meter is lower
  // but not yet empty.
  EXPECT_LT(meter, 43.5);
  meter = 87;
  UPDATE_STAT_METER(bat, meter, 87, 500, 0, 11);
  EXPECT_EQ(meter, 87);
}

TEST_F(BattleDisplayTest, AnOverfullMeterFlashesOnlyInTheCommandMenu) {
  struct Case {
    int32_t menu_mode, wtog, cur;
    double meter;
    int32_t colour;
  };
  // The first case alone flashes. The others each break one condition: wtog off, another menu mode
  // (1 and 2), HP not above the maximum, and a meter at 80 that one step brings only to about 81.5
  // of 87.
  for (Case c : {Case{0, 1, 120, 87, gamedata_run.uilook[12]}, Case{0, 0, 120, 87, gamedata_run.uilook[11]}, Case{1, 1, 120, 87, gamedata_run.uilook[11]},
                 Case{2, 1, 120, 87, gamedata_run.uilook[11]}, Case{0, 1, 100, 87, gamedata_run.uilook[11]}, Case{0, 1, 120, 80, gamedata_run.uilook[11]}}) {
    SCOPED_TRACE(std::to_string(c.menu_mode) + " " + std::to_string(c.wtog) + " " + std::to_string(c.cur));
    bat.menu_mode = c.menu_mode;
    bat.wtog = c.wtog;
    double meter = c.meter;
    EXPECT_EQ(UPDATE_STAT_METER(bat, meter, 87, c.cur, 100, 11), c.colour);
  }
}

TEST_F(BattleDisplayTest, SortKeysFollowTheBottomEdgeWithTiesBySlot) {
  give_slices(4, 0, 40, 10, 20);  // bottom 60
  give_slices(5, 0, 30, 10, 30);  // bottom 60: after slot 4
  give_slices(0, 0, 10, 10, 20);  // bottom 30: first
  // The key is the bottom edge times 1000 plus the slot, so a slot number can break a tie but not
  // outweigh one pixel of height.
  UPDATE_BATTLE_SLICES(bslot);
  EXPECT_EQ(bslot[4].sl->Sorter, 60 * 1000 + 4);
  EXPECT_EQ(bslot[5].sl->Sorter, 60 * 1000 + 5);
  EXPECT_EQ(bslot[0].sl->Sorter, 30 * 1000);
  DRAWSLICE(bat.root, vpage);  // sorts the layer
  std::vector<Slice*> order;
  // The slices were created in the order 4, 5, 0, so finding 0 first shows that drawing reordered
  // the children themselves.
  for (Slice* c = bat.sprite_layer->FirstChild; c; c = c->NextSibling) order.push_back(c);
  EXPECT_EQ(order, (std::vector<Slice*>{bslot[0].sl, bslot[4].sl, bslot[5].sl}));
}

TEST_F(BattleDisplayTest, VisibilityMirrorAndDissolvesOfEachTick) {
  give_slices(4, 0, 0, 20, 20);  // dying: stays visible while it dissolves
  bslot[4].vis = 0;
  bslot[4].dissolve = 5;
  bslot[4].death_ticks = 12;
  bslot[4].death_style = 3;
  // An appear_style of -1 keeps the appearing effect out, so only the death fields decide what
  // this sprite shows.
  bslot[4].appear_style = -1;
  give_slices(5, 0, 0, 20, 20);  // gone
  bslot[5].vis = 0;
  give_slices(6, 0, 0, 20, 20);  // fleeing: mirrored, never dissolved
  bslot[6].dissolve = 4;
  bslot[6].fleeing = -1;
  bslot[6].mirror = 1;
  bslot[6].appear_style = -1;
  give_slices(7, 0, 0, 20, 20);  // appearing over 8 ticks, 3 so far
  bslot[7].appear_style = 2;
  bslot[7].appear_ticks = 8;
  bslot[7].appear_tick = 3;
  UPDATE_BATTLE_SLICES(bslot);
  EXPECT_TRUE(bslot[4].sl->Visible);
  EXPECT_FALSE(bslot[5].sl->Visible);
  const SpriteSliceData* dying = GETSPRITESLICEDATA(bslot[4].sprite_slice);
  EXPECT_TRUE(dying->dissolving);
  EXPECT_EQ(dying->d_type, 3);
  EXPECT_EQ(dying->d_time, 12);
  // The death counter runs down, so the dissolve position is what has passed: 12 - 5 = 7. For the
  // appearing enemy below it is what is left, 8 - 3 = 5, which plays the effect backwards.
  EXPECT_EQ(dying->d_tick, 7);
  EXPECT_FALSE(dying->d_back || dying->d_auto);
  const SpriteSliceData* fleeing = GETSPRITESLICEDATA(bslot[6].sprite_slice);
  EXPECT_FALSE(fleeing->dissolving);
  EXPECT_TRUE(fleeing->flipHoriz);
  const SpriteSliceData* appearing = GETSPRITESLICEDATA(bslot[7].sprite_slice);
  EXPECT_TRUE(appearing->dissolving);
  EXPECT_EQ(appearing->d_type, 2);
  EXPECT_EQ(appearing->d_tick, 5);
  // One past its length the appearing enemy stops dissolving.
  for (int32_t i = 0; i < 10; ++i) BATTLE_ANIMATE_DISSOLVES(bat, bslot);
  // Ten calls from 3 would give 13; the counter stops at 8 + 1 = 9, the value that means the
  // appearing is over.
  EXPECT_EQ(bslot[7].appear_tick, 9);
  UPDATE_BATTLE_SLICES(bslot);
  EXPECT_FALSE(GETSPRITESLICEDATA(bslot[7].sprite_slice)->dissolving);
}

TEST_F(BattleDisplayTest, AFleeingEnemyRunsLeftUntilItsFadeRunsOut) {
  give_slices(4, 100, 50, 20, 20);
  bslot[4].dissolve = 3;
  bslot[4].fleeing = -1;
  give_slices(0, 200, 50, 20, 20);  // a dead hero shows its dead frame, its fade held
  bslot[0].dissolve = 1;
  std::vector<int32_t> xs;
  for (int32_t i = 0; i < 4; ++i) {
    BATTLE_ANIMATE_DISSOLVES(bat, bslot);
    xs.push_back(bslot[4].sl->X);
  }
  // A dissolve of 3 allows three moves of 10 pixels. The fourth tick finds the fade over and the
  // enemy hidden, so X stays at 70.
  EXPECT_EQ(xs, (std::vector<int32_t>{90, 80, 70, 70}));
  EXPECT_EQ(bslot[4].mirror, 1);
  EXPECT_EQ(bslot[4].vis, 0);
  EXPECT_EQ(bslot[0].dissolve, 1);
  EXPECT_EQ(GET_SPRITE_FRAME(bslot[0]), 7);
}

TEST_F(BattleDisplayTest, TheBackdropChangesEverySpeedPlusOneTicksWithinItsFrames) {
  BattleFormation f;
  f.background = 2;
  f.background_frames = 3;
  f.background_ticks = 1;
  gamedata_game.gen[genNumBackdrops] = 3;
  bat.backdrop = 2;
  // The first picture is put up by hand, because the animation changes the backdrop only when its
  // tick count is full: here on the second call, then on every second call after it.
  SHOW_BACKDROP(bat);
  std::vector<int32_t> shown;
  for (int32_t i = 0; i < 8; ++i) {
    BATTLE_BACKGROUND_ANIM(bat, f);
    shown.push_back(GETSPRITESLICEDATA(bat.backdrop_slice)->record);
  }
  // backdrops 2, 3, 4 of a game with 3: shown modulo the count
  EXPECT_EQ(shown, (std::vector<int32_t>{2, 0, 0, 1, 1, 2, 2, 0}));
}

TEST_F(BattleDisplayTest, DamageNumbersRiseOverTheirLifeAndResetTheirColour) {
  gamedata_game.gen[genDamageShowTicks] = 4;
  gamedata_game.gen[genDamageRise] = 10;
  HarmText& harm = bslot[4].harm;
  harm = {.text = "12", .col = 5, .pos = {100, 80}, .ticks = 4};
  std::vector<int32_t> tops;
  for (int32_t i = 0; i < 5; ++i) {
    // Without clearing, the fifth pass would find the text left by the fourth and report 72
    // instead of -1.
    CLEARPAGE(vpage, 0);
    // Drawing also uses up one tick of the text's life, so four calls show it and the fifth draws
    // nothing.
    DRAW_DAMAGE_TEXT(bslot, vpage);
    int32_t top = -1;
    const Frame* fr = vpages[vpage];
    for (int32_t y = 0; y < fr->h && top < 0; ++y)
      if (fr->image[y * fr->pitch + 95] != 0) top = y;
    tops.push_back(top);
  }
  // rise round(10 / 4 * (4 - ticks)): 0, 2 (2.5 to even), 5, 8 (7.5 to even)
  EXPECT_EQ(tops, (std::vector<int32_t>{80, 78, 75, 72, -1}));
  EXPECT_EQ(harm.col, gamedata_run.uilook[38]);
}

TEST_F(BattleDisplayTest, EveryBattleTickUpdatesTheOnScreenGamepad) {
  write_enemies({enemy("Slime", 30, 1)});
  write_attacks({battletest::attack_buffer("Hit")});
  put_hero(0, "Ann", 40, 1);
  write_formations({formation_of({0})});
  auto b = std::make_unique<Battle>();
  battle_enter(*b, 0);
  // The hooks are global, so they are reset at the end; otherwise later tests would run as if on a
  // mobile device.
  vgamepad_hooks.running_on_mobile = [] { return true; };
  GAMESTATE.vgamepad.last_shown = 0;  // hidden: the battle shows it (in_battle)
  int32_t result = 0;
  EXPECT_FALSE(run(*b, 1, result));
  EXPECT_EQ(GAMESTATE.vgamepad.last_shown, -1);
  battle_exit(*b, 0);
  reset_vgamepad_hooks();
}

// ---- Pages of the HUD -------------------------------------------------------------

class BattleHudTest : public BattleDisplayTest {
 protected:
  void SetUp() override {
    BattleDisplayTest::SetUp();
    // The multipliers are odd, so modulo 256 each channel takes 256 different values and no two
    // palette entries look alike. Entry 7, for example, becomes (3, 125, 115). A wrong colour
    // index therefore shows up in the picture.
    for (int32_t i = 0; i < 256; ++i) {
      masterpal[i].r = uint8_t(i * 37);
      masterpal[i].g = uint8_t(i * 91);
      masterpal[i].b = uint8_t(i * 53);
      masterpal[i].a = 255;
    }
    put_hero(0, "Ann", 30, 10);
    put_hero(1, "Bo", 5, 10);
    for (int32_t i = 0; i < 2; ++i) {
      BattleSprite& s = bslot[i];
      s.name = GAMESTATE.party[i].name;
      s.stat.cur[0] = GAMESTATE.party[i].cur[0];
      s.stat.max[0] = GAMESTATE.party[i].max[0];
      // Registers equal to their maximum mean that no status is in force, so marks appear only
      // where a test lowers one.
      for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) s.stat.cur[reg] = s.stat.max[reg] = 1000;
      give_slices(i, 240 + 20 * i, 60 + 30 * i, 16, 24);
    }
    gamedata_game.gen[genPoisonChar] = 'P';
    gamedata_game.gen[genStunChar] = 'S';
    gamedata_game.gen[genMuteChar] = 'M';
    gamedata_game.gen[genRegenChar] = 'R';
    // The value -1 means none: no hero's turn, no running attack, nothing hovered or pointed at.
    // Zero would name slot or attack 0.
    bat.hero_turn = -1;
    bat.atk.id = -1;
    bat.targ.hover = -1;
    bat.targ.pointer = -1;
  }
  // Draws one tick onto a cleared page and turns the palette indices into RGBA for the comparison.
  // Rows are addressed by pitch, which need not equal the width.
  void expect_page(const std::string& name) {
    CLEARPAGE(vpage, gamedata_run.uilook[0]);
    BATTLE_DISPLAY(bat, bslot, st, vpage);
    const Frame* fr = vpages[vpage];
    golden::Picture pic;
    pic.w = unsigned(fr->w);
    pic.h = unsigned(fr->h);
    for (int32_t y = 0; y < fr->h; ++y)
      for (int32_t x = 0; x < fr->w; ++x) {
        const RGBcolor c = masterpal[fr->image[y * fr->pitch + x]];
        pic.rgba.insert(pic.rgba.end(), {c.r, c.g, c.b, 255});
      }
    golden::expect_matches_golden(pic, "the battle page", TW_GAME_GOLDEN_DIR, TW_GOLDEN_ACTUAL_DIR, name);
  }
};

TEST_F(BattleHudTest, ReadyMetersHpMetersAndStatusMarks) {
  bslot[0].ready_meter = 1000;
  bslot[0].ready = -1;  // full: "Time bar full", 130 wide
  // The bar is 130 wide at 1000, so 385 * 130 / 1000 = 50.05 gives 50.
  bslot[1].ready_meter = 385;  // 50 wide
  bslot[1].stat.cur[STAT_POISON] = 900;
  bslot[1].stat.cur[STAT_REGEN] = 900;
  bslot[0].health_meter = 87;
  // put_hero made the maximum equal to the HP of 5; raising it to 10 sets the meter's target to
  // half, 43.5.
  bslot[1].stat.max[0] = 10;
  bslot[1].health_meter = 87;  // sliding down towards 5/10
  bat.caption = "Ouch";
  bat.caption_time = 5;
  expect_page("battle_hud_meters.png");
  EXPECT_EQ(bat.caption_time, 4);
  EXPECT_NEAR(bslot[1].health_meter, 87 - 1 - 43.5 / 15, 1e-9);
}

TEST_F(BattleHudTest, AHeroThatChoseAnAttackShowsAFullPlainBar) {
  const Frame* fr = vpages[vpage];
  auto pixel = [&](int32_t x, int32_t y) { return fr->image[y * fr->pitch + x]; };
  bslot[0].ready_meter = 1000;
  bslot[0].ready = -1;
  CLEARPAGE(vpage, gamedata_run.uilook[0]);
  BATTLE_DISPLAY(bat, bslot, st, vpage);
  // Column 131 is the last one of a full bar and 132 lies outside it, so the two pixels check both
  // colour and width.
  EXPECT_EQ(pixel(131, 8), gamedata_run.uilook[10]);
  bslot[0].attack = 3;
  CLEARPAGE(vpage, gamedata_run.uilook[0]);
  BATTLE_DISPLAY(bat, bslot, st, vpage);
  EXPECT_EQ(pixel(131, 8), gamedata_run.uilook[9]);
  EXPECT_NE(pixel(132, 8), gamedata_run.uilook[9]);
}

TEST_F(BattleHudTest, TheSpellMenuAndTargetCursors) {
  bat.hero_turn = 0;
  bat.menu_mode = 1;
  bat.cancel_caption = "(CANCEL)";
  bat.spell_entries[0] = {.name = "Fire", .desc = "Burns", .cost = "3 MP", .can_use = -1};
  bat.spell_entries[1] = {.name = "Ice", .desc = "", .cost = "9 MP", .can_use = 0};
  // Cursor and hover sit on different entries, one usable and one not, so the picture tells the
  // two highlights apart.
  bat.spell_cursor = 0;
  bat.spell_hover = 1;
  expect_page("battle_hud_spells.png");
  // The second picture builds on the state left by the first; hero 0 still has the turn.
  bat.menu_mode = 0;
  bat.targ.mode = 2;
  give_slices(4, 40, 60, 30, 30);
  bslot[4].name = "Rat";
  bat.targ.pointer = 4;
  bat.targ.mask[4] = 1;
  bat.targ.hover = 5;  // not a valid target: an X
  give_slices(5, 90, 60, 30, 30);
  expect_page("battle_hud_targets.png");
}

TEST_F(BattleHudTest, NothingButTheTagDebuggerDuringTheVictory) {
  bat.vic.state = 1;
  // A full meter would draw a bar, so a page left entirely in the background colour shows that the
  // HUD was skipped.
  bslot[0].ready_meter = 1000;
  CLEARPAGE(vpage, gamedata_run.uilook[0]);
  BATTLE_DISPLAY(bat, bslot, st, vpage);
  const Frame* fr = vpages[vpage];
  for (int32_t y = 0; y < fr->h; ++y)
    for (int32_t x = 0; x < fr->w; ++x) ASSERT_EQ(fr->image[y * fr->pitch + x], gamedata_run.uilook[0]) << x << "," << y;
}

}  // namespace
