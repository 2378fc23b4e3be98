// The slot picker on the demo game under recorded keys: what it answers, its
// sounds, and its page against a golden image in tests/game/golden
// (TW_UPDATE_GOLDEN=1 remakes it).
#include "game/savepicker.h"

#include "game/game.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/debug.h"
#include "save/savegame.h"
#include "script/fadequeue.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "support/demogame.h"
#include "support/fakebackend.h"
#include "support/gamebuilder.h"
#include "support/golden.h"
#include "support/oldsavwriter.h"
#include "support/shellgames.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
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

int32_t ticks_seen = 0;
void tick_limit() {
  if (++ticks_seen > 1000) {
    std::fprintf(stderr, "picker still running after 1000 ticks\n");
    std::_Exit(3);
  }
}

// A saved game with hero 0 "Wren" at level lev in party slot 0.
Tree saved_game(int32_t lev, int32_t hours) {
  return Tree{"rsav",
              {Tree{"ver", 6},
               Tree{"state", {Tree{"current_map", 0}, Tree{"playtime", {Tree{"hours", hours}, Tree{"minutes", 5}}}}},
               Tree{"party",
                    {Tree{"slot", 0,
                          {Tree{"id", 0}, Tree{"name", "Wren"}, Tree{"lev", lev},
                           Tree{"in_battle", {Tree{"pic", 0}, Tree{"pal", -1}}}}}}}}};
}

class SavePickerTest : public testing::Test {
 protected:
  void SetUp() override {
    now_s = 100.0;
    clock_source.monotonic = &fake_clock;
    pacing_hooks.sleep_ms = &fake_sleep;
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    ticks_seen = 0;
    last_shown = {};
    fake_ = FakeBackend{};
    fake_.present = &capture_present;
    load_fake_backend(fake_);
    VPAGES_INIT();
    folders_.emplace();
    ASSERT_EQ(write_demo_game("demo.rpg"), "");
    SELECT_AND_LOAD_GAME({fs::absolute("demo.rpg").string()});
    LOAD_MASTER_AND_UICOL(gamedata_game.gen[78]);
    SETDRAWPAL(gamedata_run.gamemasterpal);
    SET_SPEEDCONTROL(gamedata_game.gen[198]);
    QUEUE_FADE_IN(0, 0);  // as at the start of play: the page shows from the first frame
  }
  void TearDown() override {
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
  // The save folder is made by the first save: one comes first here.
  static void put_slot(int32_t slot, const Tree& tree) {
    fs::create_directories(save_run.savedir);
    write_file_bytes(SAVE_SLOT_FILE(slot), reload_lump(tree));
  }
  // Each key pressed for one tick, two ticks apart, from tick 4.
  static void record_keys(const std::vector<int32_t>& scancodes) {
    std::vector<TwkkeysTick> ticks;
    const int32_t count = 6 + 2 * static_cast<int32_t>(scancodes.size());
    for (int32_t t = 0; t < count; ++t) ticks.push_back({t, 55});
    for (size_t i = 0; i < scancodes.size(); ++i) {
      ticks[4 + 2 * i].keys = {{static_cast<uint8_t>(scancodes[i]), 7}};
      ticks[5 + 2 * i].keys = {{static_cast<uint8_t>(scancodes[i]), 0}};
    }
    write_file_bytes("keys.twkkeys", twkkeys_lump(ticks));
    START_REPLAYING_INPUT("keys.twkkeys", 1);
  }

  DebugHooksGuard debug_guard_;
  GameHooksGuard hooks_guard_;
  FreshFolder folder_;
  std::optional<ShellFolders> folders_;
  FakeBackend fake_;
};

TEST_F(SavePickerTest, LoadingRefusesEmptySlotsAndShowsThePreviews) {
  put_slot(1, saved_game(7, 2));
  put_slot(2, saved_game(12, 30));
  // Enter on empty slot 0 is refused; down to slot 1, which loads.
  record_keys({SC_ENTER, SC_DOWN, SC_ENTER});
  EXPECT_EQ(PICKLOAD(true, false), 1);
  golden::expect_matches_golden(last_shown, "the load picker on slot 2", TW_GAME_GOLDEN_DIR, TW_GOLDEN_ACTUAL_DIR,
                                "save_picker_load.png");
}

TEST_F(SavePickerTest, NothingToLoadAnswersAtOnce) {
  const int32_t before = ticks_seen;
  EXPECT_EQ(PICKLOAD(true, false), -1);
  EXPECT_EQ(ticks_seen, before);
}

TEST_F(SavePickerTest, TitleModeButtonsAndTheCancelKey) {
  put_slot(0, saved_game(3, 1));
  const struct {
    const char* what;
    std::vector<int32_t> keys;
    int32_t result;
  } cases[] = {
      {"up to NEW GAME", {SC_UP, SC_ENTER}, -1},
      {"right to EXIT", {SC_UP, SC_RIGHT, SC_ENTER}, -2},
      {"right then left", {SC_UP, SC_RIGHT, SC_LEFT, SC_ENTER}, -1},
      {"cancel", {SC_ESC}, -2},
      {"slot 1", {SC_ENTER}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_input_state();
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    record_keys(c.keys);
    EXPECT_EQ(PICKLOAD(true, false), c.result);
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(SavePickerTest, SavingStartsOnTheLastSlotAndAsksBeforeReplacing) {
  put_slot(1, saved_game(3, 1));
  const struct {
    const char* what;
    int32_t last;  // lastsaveslot
    std::vector<int32_t> keys;
    int32_t result;
  } cases[] = {
      {"first save: on CANCEL", 0, {SC_ENTER}, -2},
      {"an empty slot", 0, {SC_DOWN, SC_ENTER}, 0},
      {"replace: No", 2, {SC_ENTER, SC_ENTER, SC_ESC}, -2},
      {"replace: cancel", 2, {SC_ENTER, SC_ESC, SC_ESC}, -2},
      {"replace: Yes", 2, {SC_ENTER, SC_UP, SC_ENTER}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset_input_state();
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    save_game.lastsaveslot = c.last;
    record_keys(c.keys);
    EXPECT_EQ(PICKSAVE(), c.result);
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

// With the game's "hide unused slots" bit the list ends after the last used
// slot of the game's 20 (loading) or on the first empty one past it (saving).
TEST_F(SavePickerTest, UnusedSlotsPastTheLastUsedOneAreHidden) {
  gamedata_game.gen[genSaveSlots] = 20;
  SETPREFBIT(44, true);
  put_slot(9, saved_game(3, 1));
  save_game.lastsaveslot = 21;  // saving starts on the list's last slot
  record_keys({SC_ENTER});
  EXPECT_EQ(PICKSAVE(), 10);
  if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  reset_input_state();
  INSTALL_REPLAY_HOOKS();
  input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
  // Up from slot 0 to the buttons, then round to the last slot.
  record_keys({SC_UP, SC_UP, SC_ENTER, SC_ESC});
  EXPECT_EQ(PICKLOAD(false, false), 9);
}

// The cursor's box is in style 1 when loading and 0 when saving, the slot
// boxes in style 14, and no style is out of range.
TEST_F(SavePickerTest, BoxesAreDrawnInTheirStyles) {
  put_slot(1, saved_game(3, 1));
  record_error_screens();
  // A pixel inside a box and clear of its texts and sprites: x 8, 20 below the box's top.
  auto colour_at = [](int32_t x, int32_t y) {
    const unsigned char* p = &last_shown.rgba[4 * (size_t(y) * last_shown.w + size_t(x))];
    return std::vector<int32_t>{p[0], p[1], p[2]};
  };
  auto box_colour = [](int32_t style) {
    const RGBcolor c = gamedata_run.gamemasterpal[gamedata_run.boxlook[style].bgcol];
    return std::vector<int32_t>{c.r, c.g, c.b};
  };
  for (const bool loading : {true, false}) {
    SCOPED_TRACE(loading ? "loading" : "saving");
    reset_input_state();
    INSTALL_REPLAY_HOOKS();
    input_hooks.GLOBAL_SETKEYS_HOOK = &tick_limit;
    save_game.lastsaveslot = 2;  // saving starts on slot 1, loading on slot 0
    record_keys({loading ? SC_LEFT : SC_UP, SC_ESC});
    EXPECT_EQ(loading ? PICKLOAD(false, false) : PICKSAVE(), -2);
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
    ASSERT_EQ(last_shown.w, 320u);
    // The cursor on slot 0 (row 0, box top 22); slot 1's box (row 1, top 67).
    EXPECT_EQ(colour_at(8, 42), box_colour(loading ? 1 : 0));
    EXPECT_EQ(colour_at(8, 87), box_colour(14));
  }
  EXPECT_EQ(error_screens, std::vector<std::string>{});
}

TEST_F(SavePickerTest, TheSlotCountComesFromTheGame) {
  const struct {
    int32_t count, last;
    bool logged;
  } cases[] = {{0, 3, false}, {-5, 3, false}, {10, 9, false}, {1000, 999, false}, {1500, 999, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    gamedata_game.gen[genSaveSlots] = c.count;
    LogWatch log;
    EXPECT_EQ(PICKER_LAST_SLOT(), c.last);
    EXPECT_EQ(log.has("Can't allow last save slot to be 1499, 999 is the max."), c.logged);
  }
}

// A slot of the old save file, with no .rsav of its own, is previewed from
// that file and picked like any other.
TEST_F(SavePickerTest, OldSaveFileSlotsArePreviewedAndPicked) {
  oldsav::Slot old;
  old.hero(0, 0, "Oldie", 7);
  old.stat(0, 0, 33, 50);
  old.a[34 + genPlayHours] = 4;
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot(0), old}));
  record_keys({SC_DOWN, SC_ENTER});
  EXPECT_EQ(PICKLOAD(true, false), 1);
  golden::expect_matches_golden(last_shown, "the load picker on the old file's slot 1", TW_GAME_GOLDEN_DIR,
                                TW_GOLDEN_ACTUAL_DIR, "save_picker_old.png");
}

}  // namespace
