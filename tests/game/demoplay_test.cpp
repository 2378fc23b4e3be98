// The demo game that `make run` plays, played in this process with the
// pointer: the recorded-input files of the end-to-end runs hold no mouse, so
// clicks on the map are made here through the test backend's pointer while
// the main loop runs.
#include "playedgame.h"

#include "gamedata/gen.h"
#include "input/keys.h"
#include "menus/elementtexts.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/elementals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/roster.h"
#include "state/staterecords.h"
#include "support/demogame.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The meadow's house: its doorway in the wall row, the doorstep below it
// (where the party comes out), the wall above the doorway, and the path's
// foot on the road.
constexpr XYPair kDoorway{4, 5}, kDoorstep{4, 6}, kWallAbove{4, 4}, kPathFoot{4, 9};

struct ClickCase {
  const char* name;
  XYPair from, click;
};

class DemoPlayTest : public PlayedGameTest {
 protected:
  // A new game with its opening box dismissed, the party on the meadow.
  void begin() {
    start(full_demo_game());
    io_mousebits = &uitest::fake_mousebits;
    uitest::mouse = {};
    std::vector<TwkkeysTick> keys;
    for (int32_t t = 0; t < 200; ++t) keys.push_back({t, 55});
    keys[30].keys = {{SC_SPACE, 7}};
    keys[31].keys = {{SC_SPACE, 0}};
    play(keys);
    for (int32_t t = 0; t < 40; ++t) tick();
    ASSERT_EQ(GAMESTATE.map.current_map, 0);
  }
  // One tick with the pointer over tile's centre as the last frame showed it.
  static void tick(XYPair tile = {-1, -1}) {
    if (tile.x >= 0) {
      uitest::mouse.x = tile.x * 20 + 10 - state_play.camera.x;
      uitest::mouse.y = tile.y * 20 + 10 - state_play.camera.y;
    }
    ASSERT_TRUE(MAIN_LOOP_TICK());
    END_TICK_WAIT();
  }
};

class DemoClickTest : public DemoPlayTest, public testing::WithParamInterface<ClickCase> {};

// Wherever the leader's path ends on one of the house's door tiles, and
// whether the click was on the door or on the wall behind it (which no path
// reaches), the party goes in as the step onto the door ends.
TEST_P(DemoClickTest, AClickedPathOntoTheHousesDoorGoesInAtOnce) {
  const ClickCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(begin());
  SET_HEROPOS(0, {c.from.x * 20, c.from.y * 20});
  RESETCATERPILLAR();
  tick(c.click);
  uitest::mouse_down(1);
  tick(c.click);
  uitest::mouse_up(1);
  // A tile takes five ticks; the way to the doorway is at most three tiles.
  for (int32_t t = 0; t < 16 && GAMESTATE.map.current_map == 0; ++t) tick(c.click);
  EXPECT_EQ(GAMESTATE.map.current_map, kDemoHouseMap) << "the leader stands on " << HEROTX(0) << "," << HEROTY(0);
  EXPECT_EQ(HEROPOS(0), (XYPair{kDemoHouseDoorX * 20, kDemoHouseDoorY * 20}));
}

// The demo's heroes start with the Stick, which takes no element's damage
// away: every element hurts them normally, and the status screen says so.
TEST_F(DemoPlayTest, TheHeroesTakeNormalDamageFromEveryElement) {
  ASSERT_NO_FATAL_FAILURE(begin());
  for (int32_t id : {0, kDemoAsh}) {
    SCOPED_TRACE(id);
    if (id != 0) ADDHERO(id, 1);
    const int32_t slot = id == 0 ? 0 : 1;
    ASSERT_EQ(GAMESTATE.party[slot].id, id);
    EXPECT_EQ(GAMESTATE.party[slot].equip[0].id, kDemoStick);
    std::array<float, maxElements> factors{};
    CALC_HERO_ELEMENTALS(factors, slot);
    for (int32_t e = 0; e < gamedata_game.gen[genNumElements]; ++e) EXPECT_EQ(factors[e], 1.0f) << "element " << e;
    EXPECT_EQ(GET_ELEMENTAL_INFO_TEXT(slot), "No Elemental Effects");
  }
}

// Holding Esc runs from a fight. Held on through the fight's end, it neither
// opens the main menu on the map nor repeats into it; a new press opens it.
TEST_F(DemoPlayTest, EscHeldThroughARunDoesNotOpenTheMainMenu) {
  ASSERT_NO_FATAL_FAILURE(begin());
  std::vector<TwkkeysTick> keys;
  for (int32_t t = 0; t < 2500; ++t) keys.push_back({t, 55});
  keys[5].keys = {{SC_ESC, 7}};
  keys[6].keys = {{SC_ESC, 1}};
  play(keys);
  GAMESTATE.want.battle = 1;  // formation 0, the corner's Slime
  tick();
  ASSERT_EQ(GAMESTATE.want.battle, 0) << "the fight was fought";
  EXPECT_EQ(GAMESTATE.won_last_battle, 0) << "the party ran";
  ASSERT_FALSE(state_game.death_pending);
  for (int32_t t = 0; t < 100; ++t) {
    tick();
    ASSERT_EQ(state_play.top_menu, -1) << "a menu opened " << t << " ticks after the fight";
  }
  // Released and pressed again (a fresh replay starts with every key up).
  std::vector<TwkkeysTick> again;
  for (int32_t t = 0; t < 20; ++t) again.push_back({t, 55});
  again[3].keys = {{SC_ESC, 7}};
  again[4].keys = {{SC_ESC, 0}};
  play(again);
  for (int32_t t = 0; t < 10 && state_play.top_menu < 0; ++t) tick();
  EXPECT_EQ(state_play.top_menu, 0) << "the main menu opens on a new press";
}

INSTANTIATE_TEST_SUITE_P(, DemoClickTest,
                         testing::Values(ClickCase{"FromTheDoorstepOnTheWallAbove", kDoorstep, kWallAbove},
                                         ClickCase{"FromTheDoorstepOnTheDoorway", kDoorstep, kDoorway},
                                         ClickCase{"FromTheRoadOnTheWallAbove", kPathFoot, kWallAbove}),
                         [](const testing::TestParamInfo<ClickCase>& info) { return info.param.name; });

}  // namespace
