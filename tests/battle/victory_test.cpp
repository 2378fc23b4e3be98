#include "battle/victory.h"
#include "battle/battleslices.h"

#include "battletest.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "input/input.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class VictoryTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    std::vector<std::vector<int32_t>> items;
    for (const char* name : {"Herb", "Gem", "Rope", "Key", "Coin", "Bell"}) {
      std::vector<int32_t> buf(item_buffer_size(), 0);
      WRITEBADBINSTRING(name, buf, 0, 8, 0);
      items.push_back(std::move(buf));
    }
    write_file_bytes(lumpprefix + ".itm", item_lump(items));
    write_file_bytes(workingdir + "/binsize.bin",
                     binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}));
    CLEAR_BINSIZE_CACHE();
    gamedata_game.gen[genHighestItem] = 5;
    write_attacks({battletest::attack_buffer("Fire"), battletest::attack_buffer("Ice")});
    RESET_VICTORY_STATE(bat.vic);
    RESET_REWARDS_STATE(bat.rewards);
    page = vpage;
  }

  // One display tick after the replayed input of this tick is read.
  void tick() {
    SETKEYS();
    CLEARPAGE(page, 0);
    SHOW_VICTORY(bat, bslot, page);
  }
  // Pixels of the text colour on row y.
  int32_t ink(int32_t y) const {
    const Frame* fr = vpages[page];
    int32_t n = 0;
    for (int32_t x = 0; x < fr->w; ++x) n += fr->image[y * fr->pitch + x] == gamedata_run.uilook[13];
    return n;
  }
  // The rows where a line of text begins.
  std::vector<int32_t> line_tops() const {
    std::vector<int32_t> tops;
    for (int32_t y = 1; y < 100; ++y)
      if (ink(y) > 0 && ink(y - 1) == 0) tops.push_back(y);
    return tops;
  }
  // The box's (dithered) background colour on row y.
  bool box_at(int32_t y) const {
    const Frame* fr = vpages[page];
    for (int32_t x = 0; x < fr->w; ++x)
      if (fr->image[y * fr->pitch + x] == gamedata_run.uilook[0]) return true;
    return false;
  }
  // Glyphs are solid 8x8 blocks and spaces blank: a line shows as 8 pixels a
  // character that isn't a space.
  static int32_t ink_of(const std::string& text) {
    return 8 * static_cast<int32_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
  }
  // Lines drawn at these y: the edged glyphs begin one row below.
  void expect_lines(const std::vector<std::pair<int32_t, std::string>>& lines) {
    std::vector<int32_t> tops;
    for (const auto& [y, text] : lines) tops.push_back(y + 1);
    EXPECT_EQ(line_tops(), tops);
    for (const auto& [y, text] : lines) EXPECT_EQ(ink(y + 1), ink_of(text)) << text;
  }

  BattleState bat;
  BattleSprites bslot;
  int32_t page = 0;
};

TEST_F(VictoryTest, TheDisplayWalksItsStatesOnKeys) {
  bat.rewards.gold = 25;
  bat.rewards.exper = 40;
  bat.rewards.found[0] = {1, 3};  // three gems
  bat.rewards.found[1] = {4, 1};  // a coin
  GAMESTATE.party[0].name = "Ann";
  GAMESTATE.party[0].lev_gain = 1;
  GAMESTATE.party[1].name = "Bo";
  GAMESTATE.party[1].lev_gain = 3;
  GAMESTATE.party[2].lev_gain = -1;  // counts toward the box, gets no line
  GAMESTATE.party[7].name = "Cy";
  GAMESTATE.party[7].spells[2][5] = 2;  // attack 1, Ice, learned at the level-up
  GAMESTATE.party[7].learnmask[(2 * 24 + 5) / 16] = 1 << ((2 * 24 + 5) % 16);
  bat.vic.state = 1;
  play(uitest::taps({{2, SC_ENTER}, {4, SC_SPACE}, {6, SC_ENTER}, {9, SC_ENTER}, {11, SC_ESC}}));

  const std::string gold_line = "Found " + PRICE_STRING(25) + "!";
  const std::string exp_line = "Gained 40 Experience!";
  struct Step {
    int32_t state;  // after the tick
    std::vector<std::pair<int32_t, std::string>> lines;  // drawn this tick
  };
  const std::vector<Step> steps = {
      {1, {{16, gold_line}, {28, exp_line}}},  // no key yet
      {1, {{16, gold_line}, {28, exp_line}}},
      {2, {{16, gold_line}, {28, exp_line}}},  // Enter
      {2, {{12, "Level up for Ann"}, {22, "3 levels for Bo"}}},
      {3, {{12, "Level up for Ann"}, {22, "3 levels for Bo"}}},  // Space
      {3, {}},  // the learned attack is found; its line shows from the next tick
      {3, {{22, "Cy learned Ice"}}},  // Enter dismisses it
      {4, {}},  // nothing more learned
      {4, {{22, "Found 3 Gem"}}},
      {4, {{22, "Found 3 Gem"}}},  // Enter
      {4, {{22, "Found a Coin"}}},
      {4, {{22, "Found a Coin"}}},  // Esc
      {-1, {}},  // the next entry is empty: finished
  };
  int32_t n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("tick " + std::to_string(n));
    if (n == 8) {
      EXPECT_EQ(COUNTITEM(1), 0);  // items enter the inventory as they are shown
    }
    tick();
    EXPECT_EQ(bat.vic.state, step.state);
    expect_lines(step.lines);
    if (n == 8) {
      EXPECT_EQ(COUNTITEM(1), 3);
    }
    ++n;
  }
  EXPECT_EQ(COUNTITEM(4), 1);
  EXPECT_EQ(COUNTITEM(1), 3);  // given once, not every tick it showed
}

TEST_F(VictoryTest, AnEmptyVictoryPassesEveryStateWithoutAKey) {
  bat.vic.state = 1;
  std::vector<int32_t> states;
  for (int32_t i = 0; i < 4; ++i) {
    tick();
    states.push_back(bat.vic.state);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{2, 3, 4, -1}));
  EXPECT_EQ(line_tops(), std::vector<int32_t>{});
  EXPECT_FALSE(box_at(30));
}

TEST_F(VictoryTest, WithATickLimitEachStepWaitsAtMostOneTickMore) {
  gamedata_game.gen[genVictoryTicks] = 60;
  bat.rewards.gold = 1;
  bat.rewards.found[0] = {0, 1};
  bat.vic.state = 1;
  int32_t ticks = 0;
  while (bat.vic.state == 1 && ticks < 100) {
    tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 61);
  EXPECT_EQ(bat.vic.ticks, 0);
  for (int32_t i = 0; i < 3 && bat.vic.state != 4; ++i) tick();  // no level-ups or learned attacks
  ASSERT_EQ(bat.vic.state, 4);
  ticks = 0;
  while (bat.vic.state == 4 && ticks < 100) {
    tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 62);  // 61 for the herb, one for the empty entry after it
}

TEST_F(VictoryTest, LevelUpBoxGrowsPastFourHeroes) {
  const char* names[] = {"Ann", "Bo", "Cy", "Dee", "Eve"};
  for (int32_t i = 0; i < 5; ++i) {
    GAMESTATE.party[i * 8].name = names[i];  // reserve slots count too
    GAMESTATE.party[i * 8].lev_gain = 1;
  }
  bat.vic.state = 2;
  tick();
  EXPECT_EQ(line_tops(), (std::vector<int32_t>{13, 23, 33, 43, 53}));
  EXPECT_TRUE(box_at(62));  // 280 x 60 centred at y 35
  EXPECT_FALSE(box_at(66));
  GAMESTATE.party[16].lev_gain = 0;
  GAMESTATE.party[24].lev_gain = 0;
  GAMESTATE.party[32].lev_gain = 0;
  tick();
  EXPECT_EQ(line_tops(), (std::vector<int32_t>{13, 23}));
  EXPECT_TRUE(box_at(52));  // never smaller than four rows
  EXPECT_FALSE(box_at(58));
}

TEST_F(VictoryTest, TriggerVictoryPaysGoldClampedAndStartsTheDisplay) {
  struct Case {
    int32_t money, reward, after;
  };
  for (Case c : {Case{100, 50, 150}, Case{1999999990, 20, kMaxGold}, Case{kMaxGold, kMaxGold, kMaxGold},
                 Case{10, -20, 0}}) {
    SCOPED_TRACE(std::to_string(c.money) + " + " + std::to_string(c.reward));
    state_play.gold = c.money;
    bat.rewards.gold = c.reward;
    bat.vic.state = 0;
    bat.vic.ticks = 9;
    TRIGGER_VICTORY(bat, bslot);
    EXPECT_EQ(state_play.gold, c.after);
    EXPECT_EQ(bat.vic.state, 1);
    EXPECT_EQ(bat.vic.ticks, 0);
  }
}

TEST_F(VictoryTest, CaptionsFromTheGlobalStrings) {
  const VictoryState& v = bat.vic;
  EXPECT_EQ(v.state, 0);
  EXPECT_EQ(v.spell, -1);
  EXPECT_EQ(v.gold_caption, "Found");
  EXPECT_EQ(v.exp_caption, "Gained");
  EXPECT_EQ(v.item_one_caption, "Found a");
  EXPECT_EQ(v.item_many_caption, "Found");
  EXPECT_EQ(v.exp_name, "Experience");
  EXPECT_EQ(v.level_up_caption, "Level up for");
  EXPECT_EQ(v.levels_up_caption, "levels for");
  EXPECT_EQ(v.learned_caption, " learned ");
}

TEST_F(VictoryTest, AHeroLooksWeakBelowTheThreshold) {
  gamedata_game.gen[genWeakPictureThreshold] = 30;
  SETUP_BATTLE_SLICES(bat);
  struct Case {
    int32_t slot, hp, vic_state;
    bool weak;
  };
  for (Case c : {Case{0, 29, 0, true}, Case{0, 30, 0, false}, Case{1, 0, 0, true}, Case{0, 29, 1, false},
                 Case{4, 1, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.slot) + " " + std::to_string(c.hp) + " " + std::to_string(c.vic_state));
    BattleSprite& s = bslot[c.slot];
    if (!s.sl) SETUP_BATTLESPRITE_SLICE(s, bat, kSprTypeHero, 0, -1, false);
    SET_SPRITE_FRAME(s, 1);
    s.stat.cur[0] = c.hp;
    s.stat.max[0] = 100;
    bat.vic.state = c.vic_state;
    ENFORCE_WEAK_PICTURE(c.slot, bslot, bat);
    EXPECT_EQ(GET_SPRITE_FRAME(s), c.weak ? 6 : 1);
  }
  DELETESLICE(bat.root);
}

}  // namespace
