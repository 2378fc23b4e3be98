// NPCs, doors and encounters end to end: small games of tests/support/npcgames
// played by the real binary from recorded keys, checked by their checkpoint
// screenshots (against tests/e2e/golden) and by what the scripts logged.
//
// TW_UPDATE_GOLDEN=1 writes this run's images as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/golden.h"
#include "support/npcgames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using e2e::Hold;
using e2e::lines_with;
using e2e::new_game_recording;
using NpcRunTest = e2e::TarnwickRunTest;

// Right turns the hero to the one-time NPC (it blocks the step), Space uses
// it: it gives the Stick, whose tag shows the second NPC, and is gone.
TEST_F(NpcRunTest, AOneTimeNpcGivesItsItemAndIsGone) {
  play(onetime_npc_game(), new_game_recording(50, {{SC_RIGHT, 20, 20}, {SC_SPACE, 30, 30}}));
  expect_golden(2, "onetime_before.png");
  expect_golden(3, "onetime_after.png");
  EXPECT_NE(checkpoint_bytes(2), checkpoint_bytes(3));
}

// Through the door to map 1 and straight back: with gmap(17) 1 the pacer is
// where it was when the hero left, with 2 it starts again from its place.
TEST_F(NpcRunTest, ADoorToMapOneAndBackKeepsOrResetsTheNpcsByTheMapSetting) {
  const std::string recording =
      new_game_recording(100, {{SC_RIGHT, 20, 29}, {SC_LEFT, 50, 54}, {SC_RIGHT, 65, 69}});
  std::vector<std::string> returned;
  for (int32_t npc_state : {1, 2}) {
    SCOPED_TRACE(npc_state);
    play(door_there_and_back_game(npc_state), recording);
    const std::string suffix = std::to_string(npc_state) + ".png";
    expect_golden(2, "door_home.png");
    expect_golden(4, "door_away.png");
    expect_golden(7, "door_back_npcstate" + suffix);
    returned.push_back(checkpoint_bytes(7));
  }
  EXPECT_NE(returned[0], returned[1]);
}

// One step onto the foe tiles starts an encounter (the set lowers the
// countdown by more than it can hold); the map's instead-of-battle script
// then reports the formation by calling noop formation + 1 times. The same
// recorded seed gives the same formation.
TEST_F(NpcRunTest, FoeTilesStartAnEncounterWithTheFormationOfTheRecordedSeed) {
  const auto noops = [](const std::string& text) { return lines_with(text, "instead: encountered clean noop").size(); };
  // Six steps east along the grass: no encounter.
  EXPECT_EQ(noops(play(encounter_game(), new_game_recording(60, {{SC_RIGHT, 20, 49}}, 3.0))), 0u);
  // A seventh onto the foe tiles.
  std::vector<size_t> counts;
  for (double seed : {3.0, 3.0, 11.0}) {
    counts.push_back(noops(play(encounter_game(), new_game_recording(70, {{SC_RIGHT, 20, 54}}, seed))));
    EXPECT_TRUE(counts.back() == 3 || counts.back() == 5 || counts.back() == 6 || counts.back() == 8)
        << "formation + 1 of set 1: " << counts.back();
  }
  EXPECT_EQ(counts[0], counts[1]);
}

// The hero stands still; the chaser finds its way through the maze and
// touches him, which runs its script.
TEST_F(NpcRunTest, AChasingNpcCatchesTheHeroInAMaze) {
  const std::string text = play(chase_game(), new_game_recording(420, {}));
  EXPECT_FALSE(lines_with(text, "caught: encountered clean noop").empty()) << text;
  expect_golden(20, "chase_halfway.png");
  expect_golden(40, "chase_caught.png");
}

// On the demo game: the opening box dismissed, Wren walks east along the
// path to its end, where the door takes her to the house's door.
TEST_F(NpcRunTest, TheDemoPathsEastDoorLeadsToTheHouseDoor) {
  std::vector<Hold> holds = {{SC_SPACE, 34, 34}, {SC_RIGHT, 41, 85}};
  play(demo_game(), new_game_recording(130, holds));
  expect_golden(7, "demo_door_before.png");
  expect_golden(11, "demo_door_house.png");
}

// A scene scripted with the NPC, map and camera commands: with the player
// suspended an NPC appears, walks, turns, paths to a tile and goes; a tile
// and a wall change under the party and the walls are saved and restored;
// the camera pans and focuses. Then the held Right walks the party to the
// restored wall, where it stops.
TEST_F(NpcRunTest, AScriptedSceneMovesNpcsTilesWallsAndTheCamera) {
  // No title page: play begins at once. Right is held from tick 20 on.
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 180; ++t) ticks.push_back({t, 55});
  ticks[20].keys.push_back({SC_RIGHT, 7});
  const std::string text = play(npc_scene_game(), twkkeys_lump(ticks));
  EXPECT_EQ(lines_with(text, "Scripterr"), std::vector<std::string>{});
  expect_golden(1, "scene_npc_walks.png");
  expect_golden(3, "scene_npc_paths.png");
  expect_golden(5, "scene_wall_and_pan.png");
  expect_golden(9, "scene_focus.png");
  expect_golden(17, "scene_party_at_the_wall.png");
}

}  // namespace
