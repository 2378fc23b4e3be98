// The save tests' fixture: a game's data folder (GameDataTest) with fresh
// slices, general data, game state and vehicle state, as a save reads and
// writes them.
#pragma once

#include "../gamedata/gamedatatest.h"
#include "gamedata/gen.h"
#include "slices/slices.h"
#include "state/gamestate.h"
#include "state/vehiclestate.h"

class SaveStateTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    init_slices();
    reset_gen();
    reset_gamestate();
    reset_vehiclestate();
  }
};
