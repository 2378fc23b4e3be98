// The minimap screen on a hand-made current map: its page against a golden
// image (tests/game/golden; TW_UPDATE_GOLDEN=1 remakes it), the menu sounds,
// and the page depth while it shows and after.
#include "menus/minimap.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/tilesets.h"
#include "gfx/allmodex.h"
#include "gfx/surface.h"
#include "state/currentmap.h"
#include "state/herowalkers.h"
#include "support/fakesound.h"
#include "support/golden.h"
#include "support/tilemaplumps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

golden::Picture last_shown;
std::vector<int32_t> shown_depths;  // 8 or 32, for each page shown
int32_t capture_present(Surface* surf, RGBPalette* pal) {
  last_shown = golden::from_surface(*surf, pal ? pal->col : nullptr);
  shown_depths.push_back(surf->format == SF_8bit ? 8 : 32);
  return 0;
}

constexpr int32_t kOpenSfx = 6, kCloseSfx = 7;

class MinimapScreenTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fake_.present = &capture_present;
    load_fake_backend(fake_);
    last_shown = {};
    shown_depths.clear();
    // A 40 x 20 map of six tile colours: zoom 8 fits the 320 x 200 page.
    state_game.maplayers = {pattern_layer(40, 20, 0, 0, 6)};
    state_game.mapsize = {40, 20};
    state_game.wallmap = pattern_layer(40, 20, 0, 0, 1);
    tileset_.sheet.reset(tile_strip(8));
    gamedata_game.tilesets[0] = &tileset_;
    gamedata_game.gen[genAcceptSound] = kOpenSfx;
    gamedata_game.gen[genCancelSound] = kCloseSfx;
    gamedata_game.gen[genMinimapAlgorithm] = 2;
    RGBcolor pal[256];
    for (int32_t i = 0; i < 256; ++i) {
      pal[i].b = static_cast<uint8_t>(i * 53);
      pal[i].g = static_cast<uint8_t>(i * 91);
      pal[i].r = static_cast<uint8_t>(i * 37 + 40);
      pal[i].a = 255;
    }
    SETPAL(pal);
  }
  void TearDown() override {
    gamedata_game.tilesets[0] = nullptr;
    UiTest::TearDown();
  }

  TilesetData tileset_;
  fakesound::FakeSoundRig sound_;
};

TEST_F(MinimapScreenTest, ShowsTheMapCentredWithTheLeaderFlashingUntilAKey) {
  // Key at tick 3: the cursor is lit on ticks 1 and 3, dark on tick 2.
  play(uitest::taps({{3, SC_SPACE}}));
  MINIMAP(121, 49);  // tile (6, 2), rounded
  EXPECT_EQ(shown_depths, (std::vector<int32_t>{8, 8, 8})) << "shrinking method 2 keeps 8-bit pages";
  EXPECT_EQ(fakesound::FakeSoundRig::played_values(), (std::vector<int32_t>{kOpenSfx, kCloseSfx}));
  golden::expect_matches_golden(last_shown, "the minimap screen", TW_GAME_GOLDEN_DIR, TW_GOLDEN_ACTUAL_DIR,
                                "minimap_screen.png");
  // The map fills 320 x 160 from y 20, tile (x, y) in colour (x + 3y) % 6 + 1;
  // the cursor is 8 x 8 at (48, 36) in UI colour 3.
  EXPECT_EQ(uitest::page_pic(vpage, 47, 36, 10, 1), "6333333332");
  EXPECT_EQ(uitest::page_pic(vpage, 48, 44, 1, 1), "4") << "below the cursor: the map";
}

TEST_F(MinimapScreenTest, PageDepthWhileShownAndAfter) {
  struct Case {
    const char* name;
    int32_t method, game_32bit;
    int32_t want_shown, want_after;
  };
  const Case cases[] = {
      {"smooth shrinking on an 8-bit game", 0, 0, 32, 8},
      {"smooth shrinking on a 32-bit game", 0, 1, 32, 32},
      {"other methods stay 8-bit", 1, 0, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SWITCH_TO_8BIT_VPAGES();
    gamedata_game.gen[genMinimapAlgorithm] = c.method;
    gamedata_game.gen[genUse32BitPages] = c.game_32bit;
    shown_depths.clear();
    play(uitest::taps({{1, SC_ENTER}}));
    MINIMAP(0, 0);
    EXPECT_EQ(shown_depths, (std::vector<int32_t>{c.want_shown}));
    EXPECT_EQ(vpages_bitdepth, c.want_after);
  }
}

}  // namespace
