// Text boxes and the in-game menus played through the shell on the boxes-and-
// menus game (tests/support/scriptgames.h): the game loaded as the shell loads
// it, a new game started and main-loop ticks run under recorded input on the
// fake backend. A box with a portrait and a two-way choice whose second option
// shows an NPC, its after-box actions and the box they chain to; the menu's
// items opening a box, a second menu and a script; the camera following a
// slice by its handle. The page with the portrait is compared with a golden
// image in tests/game/golden (TW_UPDATE_GOLDEN=1 remakes it).
#include "game/game.h"

#include "game/gfxhooks.h"
#include "gamedata/gen.h"
#include "gamedata/menudef.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "map/mapentry.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "state/menustack.h"
#include "state/tags.h"
#include "state/textboxstate.h"
#include "support/fakebackend.h"
#include "support/golden.h"
#include "support/scriptgames.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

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

// What the game shows after a tick: the box (-1 none), the open menus'
// records from the bottom, and whether the box has revealed all its lines.
struct Shown {
  int32_t box = -1;
  bool all_lines = false;
  std::vector<int32_t> menus;
  bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "box " << s.box << (s.all_lines ? " (all lines)" : "") << ", menus {";
  for (int32_t m : s.menus) *os << " " << m;
  *os << " }";
}
Shown shown_now() {
  Shown s;
  if (TEXTBOX_SHOWING()) s.box = state_play.text_box_display.box_id;
  s.all_lines = state_play.text_box_display.all_lines_shown != 0;
  for (const auto& menu : state_play.open_menus) s.menus.push_back(menu->record);
  return s;
}

class BoxMenuPlayTest : public testing::Test {
 protected:
  void SetUp() override {
    INSTALL_GAME_GRAPHICS_HOOKS();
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

  // Taps: each key down at its tick and up at the next.
  struct Tap {
    int32_t tick, scancode;
  };
  // The game loaded and a new game started, then `ticks` main-loop ticks
  // under the taps; after_tick runs after each with its number.
  void play(const std::vector<Tap>& taps, int32_t ticks, const std::function<void(int32_t)>& after_tick = {},
            const std::function<void()>& before_ticks = {}) {
    ASSERT_EQ(box_and_menu_game().write_rpg("boxes.rpg"), "");
    SELECT_AND_LOAD_GAME({fs::absolute("boxes.rpg").string()});
    std::vector<TwkkeysTick> keys;
    for (int32_t t = 0; t < ticks + 2; ++t) keys.push_back({t, 55});
    for (const Tap& tap : taps) {
      const auto sc = static_cast<uint8_t>(tap.scancode);
      keys[tap.tick].keys.push_back({sc, 7});
      keys[tap.tick + 1].keys.push_back({sc, 0});
    }
    write_file_bytes("keys.twkkeys", twkkeys_lump(keys));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
    ASSERT_TRUE(START_OF_PLAY());
    if (before_ticks) before_ticks();
    for (int32_t t = 0; t < ticks; ++t) {
      ASSERT_TRUE(MAIN_LOOP_TICK()) << "the game ended at tick " << t;
      END_TICK_WAIT();
      if (after_tick) after_tick(t);
    }
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

// Keys recorded for tick k reach the main loop a few ticks earlier (the start
// of play and the menus read ticks of their own); the ticks checked below
// are those of this recording.
TEST_F(BoxMenuPlayTest, TheSecondChoiceShowsAnNpcAndTheActionsGiveGoldAnItemAndTheNextBox) {
  std::vector<Shown> seen(40);
  std::vector<int32_t> caller_ids(40), gold_seen(40), cursor(40);
  golden::Picture box_page;
  play({{12, SC_DOWN}, {16, SC_SPACE}, {28, SC_SPACE}}, 36, [&](int32_t t) {
    seen[t] = shown_now();
    caller_ids[t] = state_play.npc[1].id;
    gold_seen[t] = state_play.gold;
    cursor[t] = state_play.text_box_display.choice_cursor.pt;
    if (t == 12) box_page = last_shown;
  });
  // Box 3 shows from the start and reveals its lines; Down moves the choice
  // to "Call" and Space takes it: the after-box actions run and box 4 follows.
  EXPECT_EQ(seen[7], (Shown{3, true, {}}));
  EXPECT_EQ(cursor[9], 0);
  EXPECT_EQ(seen[13].box, 3);
  EXPECT_EQ(cursor[13], 1);
  EXPECT_EQ(caller_ids[13], -2) << "the second villager waits for the tag (definition 1, hidden)";
  EXPECT_EQ(gold_seen[13], 0);
  EXPECT_EQ(seen[14].box, 4);
  EXPECT_EQ(gold_seen[14], kBoxGold);
  EXPECT_EQ(COUNTITEM(0), 1);
  EXPECT_NE(ISTAG(kCallTag, 0), 0);
  // Space closes box 4; the chain is over and the tag of "Call" shows him.
  EXPECT_EQ(seen[30].box, -1);
  EXPECT_GT(caller_ids[30], 0);
  EXPECT_NE(state_play.npc[1].slice, nullptr);
  EXPECT_EQ(state_play.gold, kBoxGold) << "box 4 gives nothing";
  golden::expect_matches_golden(box_page, "the page with box 3", TW_GAME_GOLDEN_DIR, TW_GOLDEN_ACTUAL_DIR,
                                "box_portrait_choice.png");
}

TEST_F(BoxMenuPlayTest, MenuItemsOpenABoxASecondMenuAndAScript) {
  LogWatch log;
  std::vector<Shown> seen(90);
  bool noop_before_run = true;
  // Space for boxes 3 ("Wait") and 4; Esc for the menu, Space on "Read"
  // (box 2, the menu closes), Space to close the box; Esc again, Down, Space
  // on "More" (menu 1 on top), Esc to close it; Down, Space on "Run" (the
  // menu closes and the script runs).
  play({{12, SC_SPACE},
        {22, SC_SPACE},
        {30, SC_ESC},
        {36, SC_SPACE},
        {48, SC_SPACE},
        {54, SC_ESC},
        {58, SC_DOWN},
        {62, SC_SPACE},
        {68, SC_ESC},
        {72, SC_DOWN},
        {76, SC_SPACE}},
       84, [&](int32_t t) {
         seen[t] = shown_now();
         if (t == 67) noop_before_run = log.text().find("encountered clean noop") != std::string::npos;
       });
  EXPECT_EQ(ISTAG(kCallTag, 0), 0) << "\"Wait\" leaves the second villager away";
  EXPECT_LT(state_play.npc[1].id, 0);
  EXPECT_EQ(seen[26], (Shown{-1, false, {}}));
  EXPECT_EQ(seen[30].menus, std::vector<int32_t>{0});
  EXPECT_EQ(seen[36].box, 2) << "\"Read\" shows box 2";
  EXPECT_TRUE(seen[36].menus.empty());
  EXPECT_EQ(seen[48].box, -1);
  EXPECT_EQ(seen[54].menus, std::vector<int32_t>{0});
  EXPECT_EQ(seen[62].menus, (std::vector<int32_t>{0, 1})) << "\"More\" opens menu 1 on top";
  EXPECT_EQ(seen[68].menus, std::vector<int32_t>{0}) << "Esc closes only the top menu";
  EXPECT_TRUE(seen[76].menus.empty());
  EXPECT_FALSE(noop_before_run);
  const std::string text = log.text();
  EXPECT_NE(text.find("Scripterr(1): menuscript: encountered clean noop"), std::string::npos) << text;
}

TEST_F(BoxMenuPlayTest, TheCameraFollowsASliceByItsHandle) {
  Slice* marker = nullptr;
  int32_t handle = 0;
  std::vector<XYPair> cameras;
  play({}, 7, [&](int32_t t) {
    if (t == 0) {  // the map is entered in the first tick: a slice on it, the camera on its handle
      marker = NEWSLICEOFTYPE(slRectangle, state_game.SliceTable.MapRoot);
      marker->X = 300;
      marker->Y = 200;
      marker->Width = 20;
      marker->Height = 20;
      handle = FIND_PLOTSLICE_HANDLE(marker);
      gamedata_game.gen[genCameraMode] = 4;
      gamedata_game.gen[genCameraArg1] = handle;
      return;
    }
    cameras.push_back(state_play.camera);
    if (t == 2) marker->X += 40;      // the slice moves; the camera goes with it
    if (t == 4) DELETESLICE(marker);  // its handle goes: the camera stops where it is
  });
  ASSERT_GT(handle, 0);
  ASSERT_EQ(cameras.size(), 6u);
  const XYPair first{300 + 10 - 160, 200 + 10 - 100};  // not held inside the map: the slice leads
  EXPECT_EQ(cameras[0], first);
  EXPECT_EQ(cameras[1], first);
  EXPECT_EQ(cameras[2], (XYPair{first.x + 40, first.y}));
  EXPECT_EQ(cameras[4], cameras[3]);
  EXPECT_EQ(cameras[5], cameras[3]);
  EXPECT_NE(gamedata_game.gen[genCameraMode], 4) << "an invalid handle stops the camera";
}

}  // namespace


