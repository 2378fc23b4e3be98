// The title screen of the demo game, loaded as the shell loads a game, under
// recorded input on the fake backend: the last page it shows against the
// golden image in tests/game/golden (TW_UPDATE_GOLDEN=1 remakes it; on a
// mismatch this run's page goes to TW_GOLDEN_ACTUAL_DIR), and which keys end it.
#include "game/game.h"

#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "gfx/palette16.h"
#include "image/overlays.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "script/fadequeue.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/tempfiles.h"
#include "support/demogame.h"
#include "support/fakebackend.h"
#include "support/shellgames.h"
#include "support/gamebuilder.h"
#include "support/golden.h"
#include "support/testutil.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double now_s = 100.0;
double fake_clock() { return now_s; }
void fake_sleep(int32_t ms) { now_s += ms / 1000.0; }

// The last page the backend was given to show, as shown.
golden::Picture last_shown;
int32_t presents = 0;
int32_t capture_present(Surface* surf, RGBPalette* pal) {
  last_shown = golden::from_surface(*surf, pal ? pal->col : nullptr);
  ++presents;
  return 0;
}

// A title screen outliving its recorded input would wait for ever.
int32_t ticks_seen = 0;
void tick_limit() {
  if (++ticks_seen > 1000) {
    std::fprintf(stderr, "title screen still running after 1000 ticks\n");
    std::_Exit(3);
  }
}

class TitleScreenTest : public testing::Test {
 protected:
  // The test program's reset runs before and after every test
  // (tests/support/test_main.cpp).
  void SetUp() override {
    now_s = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    ticks_seen = 0;
    presents = 0;
    last_shown = {};
    fake_ = FakeBackend{};
    fake_.present = &capture_present;
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
  }

  // The demo game chosen and loaded as from the command line, then the
  // palette, speed and queued fade-in the start of play gives the title.
  void load_demo_game() {
    ASSERT_EQ(write_demo_game("demo.rpg"), "");
    SELECT_AND_LOAD_GAME({fs::absolute("demo.rpg").string()});
    ASSERT_EQ(GETDISPLAYNAME(""), "Tarnwick Demo");
    LOAD_MASTER_AND_UICOL(gamedata_game.gen[78]);
    SETDRAWPAL(gamedata_run.gamemasterpal);
    SET_SPEEDCONTROL(gamedata_game.gen[198]);
    QUEUE_FADE_IN(0, 0);
  }

  // The title screen with the key going down at tick 10 (up at 11).
  bool title_with_key(int32_t scancode) {
    std::vector<TwkkeysTick> ticks;
    for (int32_t t = 0; t < 12; ++t) ticks.push_back({t, 55});
    ticks[10].keys = {{static_cast<uint8_t>(scancode), 7}};
    ticks[11].keys = {{static_cast<uint8_t>(scancode), 0}};
    write_file_bytes("keys.twkkeys", twkkeys_lump(ticks));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
    EXPECT_TRUE(input_replay_active);
    return TITLESCREEN();
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

TEST_F(TitleScreenTest, ShowsTheBackdropAndTheTitleTextAsTheGolden) {
  load_demo_game();
  ASSERT_TRUE(title_with_key(SC_ENTER));
  ASSERT_GT(presents, 0);
  golden::expect_matches_golden(last_shown, "the title screen's last page", TW_GAME_GOLDEN_DIR,
                                TW_GOLDEN_ACTUAL_DIR, "demo_title.png");

  // The title text in UI colour 13 of the demo's palette, inside the box
  // its size gives at 8 pixels from the left with its bottom on the page's
  // (the edged font's glyphs sit a pixel in from their box's top and left).
  ASSERT_EQ(last_shown.w, 320u);
  ASSERT_EQ(last_shown.h, 200u);
  const RGBcolor text = gamedata_run.gamemasterpal[gamedata_run.uilook[13]];
  const XYPair size = TEXTSIZE(kDemoTitleText, kNoLimit, 1);
  const unsigned box_top = last_shown.h - static_cast<unsigned>(size.y);
  const unsigned box_right = 8 + static_cast<unsigned>(size.x);
  unsigned left = last_shown.w, right = 0, top = last_shown.h, count = 0;
  for (unsigned y = last_shown.h - 20; y < last_shown.h; y++)
    for (unsigned x = 0; x < last_shown.w; x++) {
      const unsigned char* p = &last_shown.rgba[4 * (size_t{y} * last_shown.w + x)];
      if (p[0] != text.r || p[1] != text.g || p[2] != text.b) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      count++;
    }
  EXPECT_GT(count, 100u);
  EXPECT_GE(top, box_top) << "text height " << size.y;
  EXPECT_LE(top, box_top + 1) << "text height " << size.y;
  EXPECT_GE(left, 8u);
  EXPECT_LE(left, 9u);
  EXPECT_LT(right, box_right) << "text width " << size.x;
  EXPECT_GT(right, box_right - 8);
}

TEST_F(TitleScreenTest, BackdropIsCentredOnALargerPage) {
  load_demo_game();
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  SET_RESOLUTION(340, 220);
  ASSERT_EQ(vpages[vpage]->w, 340);
  ASSERT_TRUE(title_with_key(SC_ENTER));
  const golden::Picture golden = golden::read_png(fs::path(TW_GAME_GOLDEN_DIR) / "demo_title.png");
  ASSERT_EQ(golden.error, "");
  ASSERT_EQ(last_shown.w, 340u);
  // The golden's rows above the title text are the backdrop alone; here they
  // are 10 pixels in from the left and the top.
  size_t differing = 0;
  for (unsigned y = 0; y < 180; y++)
    for (unsigned x = 0; x < golden.w; x++)
      for (unsigned c = 0; c < 3; c++)
        differing += golden.rgba[4 * (size_t{y} * golden.w + x) + c] !=
                     last_shown.rgba[4 * ((size_t{y} + 10) * last_shown.w + x + 10) + c];
  EXPECT_EQ(differing, 0u);
}

TEST_F(TitleScreenTest, CancelEndsItFalseAndAnyOtherKeyTrue) {
  load_demo_game();
  const struct {
    int32_t scancode;
    bool result;
  } cases[] = {{SC_ESC, false}, {SC_ENTER, true}, {SC_SPACE, true}, {SC_A, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scancode " << c.scancode);
    reset_input_state();
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    ticks_seen = 0;
    EXPECT_EQ(title_with_key(c.scancode), c.result);
    EXPECT_GE(ticks_seen, 11) << "ended before the key";
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

// Live keys: F12 tapped at tick 10, Enter at tick 20 (ticks counted by SETKEYS).
void live_f12_then_enter(int32_t* keys) {
  for (int32_t k = 0; k < 128; ++k) keys[k] = 0;
  if (ticks_seen == 10) keys[SC_F12] = 2;
  if (ticks_seen == 20) keys[SC_ENTER] = 2;
}

// F12 takes a screenshot of the title and doesn't count as "any key".
TEST_F(TitleScreenTest, F12TakesAScreenshotInsteadOfEndingIt) {
  load_demo_game();
  INSTALL_IMAGE_HOOKS();
  io_keybits = &live_f12_then_enter;
  EXPECT_TRUE(TITLESCREEN());
  EXPECT_GE(ticks_seen, 20) << "ended by F12";
  std::vector<std::string> shots;
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().extension() == ".png") shots.push_back(entry.path().filename().string());
  EXPECT_EQ(shots.size(), 1u) << "one screenshot for the F12 press";
}

// The start of play the demo run goes through: a new game from the title.
TEST_F(TitleScreenTest, NewGameFromTheTitleStartsWithWrenInSlotZero) {
  load_demo_game();
  std::vector<TwkkeysTick> ticks;
  for (int32_t t = 0; t < 12; ++t) ticks.push_back({t, 55});
  ticks[10].keys = {{SC_ENTER, 7}};
  ticks[11].keys = {{SC_ENTER, 0}};
  write_file_bytes("keys.twkkeys", twkkeys_lump(ticks));
  START_REPLAYING_INPUT("keys.twkkeys", 1);
  ASSERT_TRUE(START_OF_PLAY());
  const HeroState& hero = GAMESTATE.party[0];
  EXPECT_EQ(hero.id, gamedata_game.gen[genStartHero]);
  EXPECT_EQ(hero.name, "Wren");
  EXPECT_EQ(hero.lev, 1) << "the definition's level";
  for (int32_t slot = 1; slot < kPartySlots; ++slot) EXPECT_EQ(GAMESTATE.party[slot].id, -1) << slot;
  if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
}

}  // namespace
