// A scene scripted with the NPC, map and camera commands, played through the
// shell: the new-game script creates an NPC, walks it, turns it, paths it to a
// tile and destroys it; puts a wall beside the party, saves the walls into a
// store, clears the wall and restores it; pans and focuses the camera; then
// lets the player go. State is checked at fixed ticks, and the party's walk
// afterwards stops at the restored wall.
#include "game/game.h"

#include "game/programhooks.h"
#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/keys.h"
#include "input/replay.h"
#include "map/mapentry.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "support/demogame.h"
#include "support/fakebackend.h"
#include "support/mapbuilder.h"
#include "support/npcgames.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWalker = kSceneWalker;
constexpr int32_t kStartX = kSceneStart.x, kStartY = kSceneStart.y;
constexpr int32_t kWallX = kSceneWallX;

double now_s = 100.0;
double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

struct Seen {
  int32_t walker_slot = -1;  // the highest slot holding definition kWalker
  XYPair walker{0, 0};
  int32_t walker_dir = -1;
  int32_t wall = 0;
  int32_t tile = 0;
  XYPair camera{0, 0};
  int32_t camera_mode = 0;
  XYPair leader{0, 0};
};

Seen seen_now() {
  Seen s;
  for (int32_t i = kMaxNpcInstances - 1; i >= 0 && s.walker_slot < 0; i--) {
    if (state_play.npc[i].id != kWalker + 1) continue;
    s.walker_slot = i;
    s.walker = {state_play.npc[i].x, state_play.npc[i].y};
    s.walker_dir = state_play.npc[i].dir;
  }
  s.wall = state_game.wallmap.data.empty() ? -1 : state_game.wallmap.data[kStartY * state_game.wallmap.wide + kWallX];
  s.tile = state_game.maplayers.empty() ? -1 : state_game.maplayers[0].data[kStartY * state_game.maplayers[0].wide + kStartX];
  s.camera = state_play.camera;
  s.camera_mode = gamedata_game.gen[genCameraMode];
  s.leader = HEROTPOS(0);
  return s;
}

class NpcScenePlayTest : public testing::Test {
 protected:
  void SetUp() override {
    INSTALL_PROGRAM_HOOKS();
    now_s = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    INSTALL_REPLAY_HOOKS();
    fake_ = FakeBackend{};
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
    init_slices();
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

TEST_F(NpcScenePlayTest, TheSceneRunsAndThePartyWalksWhereTheRestoredWallsAllow) {
  constexpr int32_t kTicks = 170;
  LogWatch log;
  ASSERT_EQ(npc_scene_game().write_rpg("scene.rpg"), "");
  SELECT_AND_LOAD_GAME({fs::absolute("scene.rpg").string()});
  // Right held from tick 20 on: ignored while the player is suspended.
  std::vector<TwkkeysTick> keys;
  for (int32_t t = 0; t < kTicks + 2; ++t) keys.push_back({t, 55});
  keys[20].keys.push_back({SC_RIGHT, 7});
  write_file_bytes("keys.twkkeys", twkkeys_lump(keys));
  START_REPLAYING_INPUT("keys.twkkeys", 1);
  ASSERT_TRUE(START_OF_PLAY());
  std::vector<Seen> seen;
  for (int32_t t = 0; t < kTicks; ++t) {
    ASSERT_TRUE(MAIN_LOOP_TICK()) << "the game ended at tick " << t;
    END_TICK_WAIT();
    seen.push_back(seen_now());
  }
  auto walker_at = [&](int32_t t) { return seen[t].walker; };
  // Created at tile (10, 2) facing up; two tiles right; turned down and on
  // its path to (12, 6), which it reaches; then destroyed.
  EXPECT_EQ(seen[2].walker_slot, 299);
  EXPECT_EQ(walker_at(2), (XYPair{200, 40}));
  EXPECT_EQ(seen[2].walker_dir, 0);
  EXPECT_EQ(walker_at(12), (XYPair{240, 40}));
  EXPECT_EQ(seen[12].walker_dir, 1);
  EXPECT_EQ(seen[17].walker_dir, 2);
  EXPECT_EQ(walker_at(36), (XYPair{240, 120}));
  EXPECT_EQ(walker_at(46), (XYPair{240, 120}));
  EXPECT_EQ(seen[47].walker_slot, -1);
  // The tile under the party changed; the wall cleared after the save, then restored.
  EXPECT_EQ(seen[46].tile, 0);
  EXPECT_EQ(seen[47].tile, 5);
  EXPECT_EQ(seen[47].wall, 0);
  EXPECT_EQ(seen[48].wall, 15);
  // The pan: 40 pixels down in 8 ticks from the hero-following position.
  EXPECT_EQ(seen[46].camera_mode, 0);
  EXPECT_EQ(seen[48].camera_mode, 2);
  EXPECT_EQ(seen[55].camera, (XYPair{seen[46].camera.x, seen[46].camera.y + 40}));
  EXPECT_EQ(seen[55].camera_mode, -1);
  // The focus brings tile (20, 20)'s centre to the screen's: camera (250, 310).
  EXPECT_EQ(seen[60].camera_mode, 3);
  EXPECT_EQ(seen[84].camera, (XYPair{250, 310}));
  EXPECT_EQ(seen[84].camera_mode, -1);
  // Right is held from tick 20; the party is suspended until the script ends,
  // then walks and stops at the restored wall.
  EXPECT_EQ(seen[100].leader, (XYPair{kStartX, kStartY}));
  EXPECT_EQ(seen[kTicks - 1].leader, (XYPair{kWallX - 1, kStartY}));
  EXPECT_EQ(log.text().find("Scripterr"), std::string::npos) << log.text();
}

}  // namespace
