// Map mode played through the shell: games built on the demo game's data,
// loaded as the shell loads a game, a new game started and main-loop ticks
// run under recorded input on the fake backend. A three-hero party walks a
// corridor (a wall, the followers trailing, a harm tile, the cropped edge);
// another walks across a wrapping map's seam. What the game state says is
// checked, and the last page shown against a golden image in
// tests/game/golden (TW_UPDATE_GOLDEN=1 remakes them; on a mismatch this
// run's page goes to TW_GOLDEN_ACTUAL_DIR).
#include "game/game.h"

#include "game/gfxhooks.h"
#include "map/mapentry.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/debug.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/roster.h"
#include "support/demogame.h"
#include "support/fakebackend.h"
#include "support/gamebuilder.h"
#include "support/golden.h"
#include "support/mapbuilder.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double now_s = 100.0;
double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

golden::Picture last_shown;
int32_t capture_present(Surface* surf, RGBPalette* pal) {
  last_shown = golden::from_surface(*surf, pal ? pal->col : nullptr);
  return 0;
}

// The demo tileset's tiles.
constexpr uint8_t kGrass = 0, kPath = 2, kWall = 5;
// Preference bits: 1 the caterpillar, 11 no title screen, 12 no load menu.
constexpr int32_t kPrefWords = (1 << 1) | (1 << 11) | (1 << 12);

std::vector<std::vector<uint8_t>> tiles_from(const std::vector<std::string>& art) {
  std::vector<std::vector<uint8_t>> rows;
  for (const std::string& line : art) {
    std::vector<uint8_t> row;
    for (char c : line) row.push_back(c == '#' ? kWall : c == '.' ? kGrass : kPath);
    rows.push_back(row);
  }
  return rows;
}

class MapPlayTest : public testing::Test {
 protected:
  void SetUp() override {
    INSTALL_GAME_GRAPHICS_HOOKS();  // sprite record limits and default palettes from the game
    INSTALL_MAP_HOOKS();
    now_s = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    INSTALL_REPLAY_HOOKS();
    last_shown = {};
    fake_ = FakeBackend{};
    fake_.present = &capture_present;
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
    init_slices();
  }

  // The game chosen and loaded, a new game started (its start hero in slot
  // 0), more heroes joined into slots 1, 2, ..., then `ticks` main-loop ticks
  // under the recorded keys.
  void play(const DemoVariant& variant, const std::vector<TwkkeysTick>& keys, int32_t ticks,
            const std::function<void()>& before_ticks = {}, const std::function<void()>& after_tick = {}) {
    ASSERT_EQ(demo_game(variant).write_rpg("walk.rpg"), "");
    SELECT_AND_LOAD_GAME({fs::absolute("walk.rpg").string()});
    write_file_bytes("keys.twkkeys", twkkeys_lump(keys));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
    ASSERT_TRUE(START_OF_PLAY());
    for (int32_t id = 1; id < static_cast<int32_t>(variant.heroes.size()); ++id) ADDHERO(id, id, -1, false);
    if (before_ticks) before_ticks();
    for (int32_t t = 0; t < ticks; ++t) {
      ASSERT_TRUE(MAIN_LOOP_TICK()) << "the game ended at tick " << t;
      END_TICK_WAIT();
      if (after_tick) after_tick();
    }
  }

  // Ticks 0..count-1, each key held from its first to its last tick.
  struct Hold {
    int32_t scancode, from, to;
  };
  static std::vector<TwkkeysTick> keys(int32_t count, const std::vector<Hold>& holds) {
    std::vector<TwkkeysTick> ticks;
    for (int32_t t = 0; t < count; ++t) ticks.push_back({t, 55});
    for (const Hold& h : holds) {
      const auto sc = static_cast<uint8_t>(h.scancode);
      ticks[h.from].keys.push_back({sc, 7});
      for (int32_t t = h.from + 1; t <= h.to; ++t) ticks[t].keys.push_back({sc, 1});
      ticks[h.to + 1].keys.push_back({sc, 0});
    }
    return ticks;
  }

  void expect_last_page(const std::string& golden_name) {
    golden::expect_matches_golden(last_shown, "the last page shown", TW_GAME_GOLDEN_DIR, TW_GOLDEN_ACTUAL_DIR,
                                  golden_name);
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

TEST_F(MapPlayTest, ThreeHeroesWalkIntoAWallAlongACorridorOverAHarmTileToTheCroppedEdge) {
  const std::vector<std::string> art = {
      "........................", "........................", "........................",
      "........................", "...#####################", "...........H............",
      "...#####################", "........................", "........................",
      "........................", "........................", "........................"};
  std::vector<std::string> tile_art = art;
  tile_art[5] = std::string(24, '=');
  NpcDefinition shown, tagged;
  shown.picture = 1;
  tagged.picture = 1;
  tagged.tag1 = 2;  // tag 2 is off: this one isn't there
  MapBuilder corridor(art);
  corridor.layer(tiles_from(tile_art)).gmap(9, 5).gmap(10, 9).npc_def(shown).npc_def(tagged)
      .npc(0, {10, 8}).npc(1, {12, 8});
  DemoVariant variant{{corridor}, {"Wren", "Ash", "Rook"}, {{genStartX, 3}, {genStartY, 5}, {genPrefBits1, kPrefWords}}};
  // Up into the wall; right along the corridor (20 tiles, 5 ticks each at
  // speed 4) and on against the map's edge.
  play(variant, keys(150, {{SC_UP, 2, 8}, {SC_RIGHT, 12, 130}}), 140);

  EXPECT_EQ(HEROPOS(0), (XYPair{23 * 20, 5 * 20})) << "the leader stops at the right edge";
  EXPECT_EQ(HERODIR(0), 1);
  EXPECT_EQ(HEROPOS(1), (XYPair{22 * 20, 5 * 20}));
  EXPECT_EQ(HEROPOS(2), (XYPair{21 * 20, 5 * 20}));
  EXPECT_EQ(state_play.camera, (XYPair{24 * 20 - 320, 10})) << "clamped to the map's right edge";
  for (int32_t slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    EXPECT_EQ(GAMESTATE.party[slot].cur[0], 45) << "hurt once by the harm tile";
    EXPECT_TRUE(SLICEISVISIBLE(GAMESTATE.party[slot].walkabout_slice));
  }
  EXPECT_GT(state_play.npc[0].id, 0);
  EXPECT_NE(state_play.npc[0].slice, nullptr);
  EXPECT_LT(state_play.npc[1].id, 0);
  EXPECT_EQ(state_play.npc[1].slice, nullptr);
  expect_last_page("walk_corridor_edge.png");
}

TEST_F(MapPlayTest, ALeaderWalksAcrossAWrappingMapsSeam) {
  const std::vector<std::string> art(12, std::string(20, '.'));
  std::vector<std::string> tile_art = art;
  tile_art[5] = std::string(20, '=');
  tile_art[4][0] = tile_art[6][0] = '#';  // marks on both sides of the seam
  tile_art[4][19] = tile_art[6][19] = '#';
  MapBuilder ring(std::vector<std::string>(12, std::string(20, '.')));
  ring.wraps().layer(tiles_from(tile_art));
  DemoVariant variant{{ring}, {"Wren"}, {{genStartX, 17}, {genStartY, 5}, {genPrefBits1, kPrefWords}}};
  // Four tiles right: 18, 19, then over the seam to 0 and 1; then stand.
  play(variant, keys(40, {{SC_RIGHT, 2, 21}}), 32);
  EXPECT_EQ(HEROPOS(0), (XYPair{20, 100}));
  // The camera's centre stays on the map, on the leader.
  EXPECT_EQ(state_play.camera.x + 160, 30);
  EXPECT_EQ(state_game.herow[0].slice->X, 20);
  expect_last_page("walk_wrap_seam.png");
}

TEST_F(MapPlayTest, TheDebugPanMovesTheCameraBy15Or50WithShiftUntilCancelled) {
  MapBuilder field(std::vector<std::string>(40, std::string(40, '.')));
  DemoVariant variant{{field}, {"Wren"}, {{genStartX, 20}, {genStartY, 20}, {genPrefBits1, kPrefWords}}};
  std::vector<TwkkeysTick> ticks = keys(20, {{SC_RIGHT, 3, 4}, {SC_DOWN, 7, 7}, {SC_SHIFT, 7, 7}, {SC_UP, 9, 9},
                                              {SC_LEFT, 9, 9}, {SC_ESC, 12, 12}});
  std::vector<XYPair> moves;  // the camera's moves while the pan was on
  XYPair last{};
  std::string message;
  bool ended = false;
  play(variant, ticks, 16,
       [&] {
         GAMESTATE.debug_camera_pan = -1;
         last = state_play.camera;
       },
       [&] {
         if (ended) return;
         if (state_play.camera != last) moves.push_back({state_play.camera.x - last.x, state_play.camera.y - last.y});
         last = state_play.camera;
         if (!GAMESTATE.debug_camera_pan) {
           ended = true;
           message = GAMESTATE.map_name_display;
         }
       });
  EXPECT_EQ(moves, (std::vector<XYPair>{{15, 0}, {15, 0}, {0, 50}, {-15, -15}}));
  EXPECT_TRUE(ended);
  EXPECT_EQ(message, "Normal camera restored");
  EXPECT_EQ(HEROPOS(0), (XYPair{400, 400})) << "the leader stays while the camera pans";
}

}  // namespace
