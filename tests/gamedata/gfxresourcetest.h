// The game-data test folder plus fresh graphics-resource state: zeroed UI
// tables and gamemasterpal, no kept default-palette files, no open palette
// scope, default links and the start-up video pages.
#pragma once

#include "gamedata/boxes.h"
#include "gamedata/defpal.h"
#include "gamedata/fades.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gamedatatest.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"

#include <array>
#include <cstring>

using Palette = std::array<RGBcolor, 256>;

inline RGBcolor rgba(int r, int g, int b, int a = 255) {
  RGBcolor c;
  c.r = static_cast<uint8_t>(r);
  c.g = static_cast<uint8_t>(g);
  c.b = static_cast<uint8_t>(b);
  c.a = static_cast<uint8_t>(a);
  return c;
}

inline Palette builtin_palette() {
  Palette p;
  LOAD_DEFAULT_MASTER_PALETTE(p.data());
  return p;
}

class GfxResourceTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    VPAGES_INIT();
  }
};
