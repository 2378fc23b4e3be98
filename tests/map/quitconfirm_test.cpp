#include "map/quitconfirm.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/uilook.h"
#include "map/walkabouts.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/controls.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/playtimer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

// Map mode as the question sees it: the leader's walkabout, and the
// directions its sprite showed, read at each tick's input (the frame starts
// out as none the question sets).
constexpr int32_t kUnsetFrame = 99;
Slice* leader = nullptr;
std::vector<int32_t> directions;
void record_frame() {
  Slice* sprite = state_game.herow[0].slice ? LOOKUPSLICE(SL_WALKABOUT_SPRITE, state_game.herow[0].slice) : nullptr;
  const int32_t frame = sprite ? GETSPRITESLICEDATA(sprite)->frame : kUnsetFrame;
  if (frame != kUnsetFrame) directions.push_back(frame / 2);
}


// Every tick from 0 to last gets a record (so held keys stay held); keys go
// down with 7 and are held with 1 after that, until an up (0) given in ups.
struct Script {
  std::map<int32_t, TwkkeysTick::Keys> at;
  void hold(int32_t scancode, int32_t from, int32_t to) {
    at[from].push_back({static_cast<uint8_t>(scancode), 7});
    for (int32_t t = from + 1; t <= to; t++) at[t].push_back({static_cast<uint8_t>(scancode), 1});
    at[to + 1].push_back({static_cast<uint8_t>(scancode), 0});
  }
  void tap(int32_t scancode, int32_t tick) { hold(scancode, tick, tick); }
  std::vector<TwkkeysTick> ticks(int32_t last) const {
    std::vector<TwkkeysTick> out;
    for (int32_t t = 0; t <= last; t++) {
      auto it = at.find(t);
      out.push_back({t, 55, it == at.end() ? TwkkeysTick::Keys{} : it->second});
    }
    return out;
  }
};

// Mouse moves and clicks by loop tick (the question reads the keys once
// before its first tick, so loop tick k is the SETKEYS call k + 1).
struct MouseStep {
  int32_t x, y;
  bool down;
};
std::map<int32_t, MouseStep> mouse_plan;
void mouse_tick(int32_t setkeys_count) {
  record_frame();
  auto it = mouse_plan.find(setkeys_count);  // read by loop tick setkeys_count
  if (it == mouse_plan.end()) return;
  mouse.x = it->second.x;
  mouse.y = it->second.y;
  if (it->second.down) uitest::mouse_down(1);
  else uitest::mouse_up(1);
}

class QuitConfirmTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    CLOSE_GENERAL_RELD();
    leader = CREATE_WALKABOUT_SLICES(nullptr);
    Slice* sprite = LOOKUPSLICE(SL_WALKABOUT_SPRITE, leader);
    sprite->Height = 20;
    sprite->Y = 7;
    GETSPRITESLICEDATA(sprite)->frame = kUnsetFrame;
    state_game.herow[0].slice = leader;
    state_game.herow[0].speed = 4;
    directions.clear();
    mouse_plan.clear();
    uitest::on_tick = &mouse_tick;
  }
  void TearDown() override {
    state_game.herow[0].slice = nullptr;
    DELETESLICE(leader);
    UiTest::TearDown();
  }
  // Runs the question on the script; the loop ticks it ran.
  int32_t ask(const Script& s, int32_t last_tick = 40) {
    play(s.ticks(last_tick));
    VERIFY_QUIT();
    return uitest::ticks_seen - 2;  // less the reads before and after
  }
};

TEST_F(QuitConfirmTest, WalkingLeftQuitsOnTheTickAfterPassingTheLimit) {
  // 320 wide: width 200, limit 50; 4 pixels a tick reach -52 on tick 13.
  Script s;
  s.hold(SC_LEFT, 1, 30);
  EXPECT_EQ(ask(s), 14);
  EXPECT_EQ(GAMESTATE.gameover, -1);
  EXPECT_EQ(directions.front(), 3);
  EXPECT_EQ(leader->FirstChild->Y, 0);
}

TEST_F(QuitConfirmTest, SlowLeaderStillStepsTwoPixels) {
  state_game.herow[0].speed = 1;
  Script s;
  s.hold(SC_LEFT, 1, 40);
  EXPECT_EQ(ask(s, 45), 27);  // -52 after 26 ticks of 2 pixels
}

TEST_F(QuitConfirmTest, UseDecidesOnlyPastTheThreshold) {
  struct Case {
    int32_t held_ticks;  // 4 pixels each, then use
    int32_t gameover;
    int32_t ticks;
  };
  // At -24 use quits on its tick; at -20 it does nothing and cancel leaves.
  const Case cases[] = {{6, -1, 7}, {5, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held_ticks);
    GAMESTATE.gameover = 0;
    uitest::ticks_seen = 0;
    Script s;
    s.hold(SC_LEFT, 1, c.held_ticks);
    s.tap(SC_SPACE, c.held_ticks + 1);
    s.tap(SC_ESC, c.held_ticks + 3);
    EXPECT_EQ(ask(s), c.ticks);
    EXPECT_EQ(GAMESTATE.gameover, c.gameover);
  }
}

TEST_F(QuitConfirmTest, NarrowScreenShrinksTheBox) {
  // 100 wide: width 94, limit 23, threshold 9.
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  SET_RESOLUTION(100, 100);
  ASSERT_EQ(vpages[vpage]->w, 100);
  Script walk;
  walk.hold(SC_LEFT, 1, 30);
  EXPECT_EQ(ask(walk), 7);  // -24 after 6 ticks
  EXPECT_EQ(GAMESTATE.gameover, -1);

  GAMESTATE.gameover = 0;
  uitest::ticks_seen = 0;
  Script use;
  use.hold(SC_LEFT, 1, 3);
  use.tap(SC_SPACE, 4);  // at -12
  EXPECT_EQ(ask(use), 4);
  EXPECT_EQ(GAMESTATE.gameover, -1);
  SET_RESOLUTION(320, 200);
}

TEST_F(QuitConfirmTest, RightPastTheLimitOrCancelGoesOnPlaying) {
  Script right;
  right.hold(SC_RIGHT, 1, 30);
  EXPECT_EQ(ask(right), 14);
  EXPECT_EQ(GAMESTATE.gameover, 0);
  EXPECT_EQ(directions.front(), 1);

  uitest::ticks_seen = 0;
  Script cancel;
  cancel.hold(SC_LEFT, 1, 10);
  cancel.tap(SC_ESC, 5);
  EXPECT_EQ(ask(cancel), 5);
  EXPECT_EQ(GAMESTATE.gameover, 0);
}

TEST_F(QuitConfirmTest, YesFlashesWhileTheLeaderStandsNearIt) {
  gamedata_run.uilook[1] = 1;
  gamedata_run.uilook[3] = 3;
  gamedata_run.uilook[4] = 4;
  std::vector<int32_t> colours;
  uitest::on_tick = [](int32_t) {};
  Script s;
  s.hold(SC_LEFT, 1, 8);
  s.tap(SC_ESC, 10);
  play(s.ticks(12));
  // Sample the "Yes" text (at x 70, y 96 on a 320x200 page): SETKEYS call
  // n + 2 sees what loop tick n drew (sample 0: the backdrop).
  static std::vector<int32_t>* out;
  out = &colours;
  uitest::on_tick = [](int32_t n) {
    if (n >= 2) out->push_back(vpages[vpage]->image[99 * vpages[vpage]->pitch + 73]);
  };
  VERIFY_QUIT();
  // Position -4 per tick: past -20 from tick 6 on, flashing with the toggle
  // that tick 1 set.
  ASSERT_GE(colours.size(), 9u);
  EXPECT_EQ(std::vector<int32_t>(colours.begin() + 1, colours.begin() + 6), std::vector<int32_t>(5, 1));
  EXPECT_EQ(colours[6], 3);
  EXPECT_EQ(colours[7], 4);
  EXPECT_EQ(colours[8], 3);
}

TEST_F(QuitConfirmTest, MouseAreas) {
  // Areas on 320x200 with height 42: left x 60..139, right x 180..259, y 79..120.
  struct Case {
    const char* name;
    bool mouse_menus;
    int32_t x;
    bool hold_right;  // a direction key turns the mouse off for the tick
    int32_t gameover;
    int32_t ticks;
  };
  const Case cases[] = {
      {"click in the left area quits at once", true, 100, false, -1, 2},
      {"click in the middle leaves", true, 160, false, 0, 2},
      {"click in the right area leaves", true, 200, false, 0, 2},
      {"mouse menus off", false, 100, false, 0, 4},
      {"a held key keeps the click out", true, 100, true, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GAMESTATE.gameover = 0;
    uitest::ticks_seen = 0;
    SET_GEN_BOOL("/mouse/mouse_menus", c.mouse_menus);
    mouse = uitest::FakeMouse{};
    mouse_plan = {{1, {c.x, 100, true}}, {2, {c.x, 100, false}}};
    Script s;
    if (c.hold_right) s.hold(SC_RIGHT, 1, 2);
    s.tap(SC_ESC, 4);
    EXPECT_EQ(ask(s), c.ticks);
    EXPECT_EQ(GAMESTATE.gameover, c.gameover);
  }
}

TEST_F(QuitConfirmTest, PointerInTheRightAreaWalksTheLeaderRight) {
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  mouse_plan = {{1, {230, 100, false}}};
  Script s;
  s.tap(SC_SPACE, 7);  // at +30 (past the threshold): leaves without quitting
  EXPECT_EQ(ask(s), 7);
  EXPECT_EQ(GAMESTATE.gameover, 0);
  EXPECT_EQ(directions.back(), 1);
}

TEST_F(QuitConfirmTest, WithoutALeaderTheQuestionStillWorks) {
  state_game.herow[0].slice = nullptr;
  uitest::on_tick = nullptr;
  LogWatch log;
  Script s;
  s.hold(SC_LEFT, 1, 30);
  EXPECT_EQ(ask(s), 14);
  EXPECT_EQ(GAMESTATE.gameover, -1);
  EXPECT_TRUE(log.has("verify_quit: null slice"));
  EXPECT_TRUE(directions.empty());
}

TEST_F(QuitConfirmTest, PlayTimeCountsWhileTheQuestionIsUp) {
  Script s;
  s.tap(SC_ESC, 60);
  ask(s, 62);
  EXPECT_GE(gamedata_game.gen[genPlaySeconds], 3);  // 60 ticks of 55 ms
  EXPECT_LE(gamedata_game.gen[genPlaySeconds], 5);
}

}  // namespace
