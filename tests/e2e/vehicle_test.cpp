// Vehicles and hero pathing end to end: the games of tests/support/vehiclegame
// played by the real binary from recorded keys (keys only: mouse pathing is
// tested in process), checked by checkpoint screenshots against
// tests/e2e/golden and by what the games' scripts logged. Checkpoints come
// every 5 ticks.
//
// TW_UPDATE_GOLDEN=1 writes this run's images as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/gamebuilder.h"
#include "support/vehiclegame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using e2e::lines_with;
using e2e::new_game_recording;
using VehicleRunTest = e2e::TarnwickRunTest;

constexpr int32_t kSnap = 5;

// A step right to the airship and Space boards it: the party walks onto it
// and rises. Right flies over the water; Space there starts a landing that
// the water refuses, so the party goes back up. Over the far shore Space
// lands it; then Left walks the hero one tile, to the water's edge, where she
// stops. The riding tag shows the flag NPC only while aboard.
TEST_F(VehicleRunTest, TheAirshipCarriesThePartyOverWaterAndLandsOnlyOnLand) {
  const std::string text = play(flying_vehicle_game(),
                                new_game_recording(130, {{SC_RIGHT, 20, 21},
                                                         {SC_SPACE, 30, 30},
                                                         {SC_RIGHT, 40, 47},
                                                         {SC_SPACE, 55, 55},
                                                         {SC_RIGHT, 72, 77},
                                                         {SC_SPACE, 85, 85},
                                                         {SC_LEFT, 100, 115}}),
                                kSnap);
  expect_golden(5, "vehicle_beside_the_airship.png");
  expect_golden(7, "vehicle_risen.png");
  expect_golden(11, "vehicle_landing_over_water.png");
  expect_golden(13, "vehicle_back_up_over_water.png");
  expect_golden(16, "vehicle_over_the_far_shore.png");
  expect_golden(18, "vehicle_landed.png");
  expect_golden(21, "vehicle_on_foot_at_the_water.png");
  // Refused, the party went back up where it was: the same picture as before
  // the landing was asked for.
  EXPECT_EQ(checkpoint_bytes(10), checkpoint_bytes(13));
  // On foot the water stops her: Left was held for 15 more ticks.
  EXPECT_EQ(checkpoint_bytes(21), checkpoint_bytes(24));
  // Boarded once and landed once, though two landings were asked for.
  EXPECT_EQ(lines_with(text, "boarded: encountered clean noop").size(), 1u);
  EXPECT_EQ(lines_with(text, "landed: encountered clean noop").size(), 1u);
  EXPECT_LT(text.find("boarded: encountered"), text.find("landed: encountered"));
}

// No title: the new-game script plays at once and the recording holds no
// keys. Ash and Moss join; the three walk apart; Moss paths round the wall's
// foot to the far side; the caterpillar gathers them again; Wren paths to the
// elder, the script finds her on a tile next to him (one noop) and uses him.
TEST_F(VehicleRunTest, AScriptWalksTheHeroesApartAndPathsTheLeaderToAnNpc) {
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 180; ++t) ticks.push_back({t, 55});
  const std::string text = play(hero_scene_game(), twkkeys_lump(ticks), kSnap);
  expect_golden(4, "scene_heroes_apart.png");
  expect_golden(15, "scene_moss_round_the_wall.png");
  expect_golden(19, "scene_moss_arrived.png");
  expect_golden(22, "scene_caterpillar_again.png");
  expect_golden(31, "scene_leader_at_the_elder.png");
  const std::vector<std::string> errors = lines_with(text, "Scripterr");
  ASSERT_EQ(errors.size(), 1u) << text;
  EXPECT_NE(errors[0].find("scene: encountered clean noop"), std::string::npos) << errors[0];
}

}  // namespace
