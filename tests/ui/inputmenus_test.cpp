#include "ui/inputmenus.h"

#include "gamedata/fades.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "input/macros.h"
#include "os/paths.h"
#include "ui/browse.h"
#include "slices/slices.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace uitest;

// While the menus are open any replay is paused, so they read the live
// keyboard: this plays recorded ticks into it, tick n at the n-th read after
// live() (0-based), the way an event-queue backend reports keys.
std::vector<TwkkeysTick> live_ticks;
int32_t live_reads = 0;
int32_t live_bits[128] = {};
void live_keybits(int32_t* keybd) {
  for (const TwkkeysTick& t : live_ticks)
    if (t.tick == live_reads)
      for (auto [sc, bits] : t.keys) live_bits[sc] = bits;
  for (int k = 0; k < 128; ++k) {
    keybd[k] = live_bits[k];
    live_bits[k] &= 1;  // a press is reported once
  }
  ++live_reads;
}
void live(const std::vector<TwkkeysTick>& ticks) {
  live_ticks = ticks;
  live_reads = 0;
}

std::vector<std::pair<std::string, double>> overlays;
void record_overlay(const std::string& text, double seconds) { overlays.emplace_back(text, seconds); }


// The hot-key step's replay row.
void hot_keys() {
  if (input_replay_active) REPLAY_CONTROLS();
}

int32_t letter_scancode(char c) {
  static const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int32_t first[] = {SC_Q, SC_A, SC_Z};
  for (int r = 0; r < 3; ++r) {
    const size_t at = rows[r].find(c);
    if (at != std::string::npos) return first[r] + static_cast<int32_t>(at);
  }
  return SC_SPACE;
}

// Taps that type text from tick on, one character every second tick, then
// the key that ends the prompt.
std::vector<TwkkeysTick> typed(int32_t tick, const std::string& text, int32_t end_key) {
  std::vector<Tap> list;
  for (char c : text) {
    int32_t sc = SC_SPACE;
    if (c >= '1' && c <= '9') sc = SC_1 + (c - '1');
    if (c == '0') sc = SC_0;
    if (c == '-') sc = SC_MINUS;
    if (c >= 'a' && c <= 'z') sc = letter_scancode(c);
    list.push_back({tick, sc});
    tick += 2;
  }
  list.push_back({tick, end_key});
  return taps(list);
}

// The Background of box style 2, the text box's.
constexpr int32_t kBoxColour = 40;

constexpr int32_t kScreenColour = 3;

// The menu's boxes and the entry palette: the screen was faded to black, the
// menus show the game's palette and leave the black behind them.
bool palette_normal_in_menu = false;

class InputMenusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();  // the prompts and the help viewer are built of slices
    io_keybits = &live_keybits;
    for (int32_t& b : live_bits) b = 0;
    live({});
    overlays.clear();
    vpage_hooks.SHOW_OVERLAY_MESSAGE = &record_overlay;
    input_hooks.ALLMODEX_CONTROLS = &hot_keys;
    INSTALL_INPUT_MENUS();
    gamedata_run.boxlook[2].bgcol = kBoxColour;
    RGBcolor black{};
    SETPAL_TO_COLOR(black);
    palette_normal_in_menu = false;
    folder_ = std::make_unique<FreshFolder>();
    macrofile = "macro.twkkeys";
    CLEARPAGE(vpage, kScreenColour);
  }
  void TearDown() override {
    if (record_state.active || record_state.paused) STOP_RECORDING_INPUT("", 0);
    macrofile.clear();
    folder_.reset();
    UiTest::TearDown();
  }
  // The page as the game left it: the menus must put it back.
  static bool screen_restored() {
    const Frame* fr = vpages[vpage];
    for (int32_t y = 0; y < fr->h; ++y)
      for (int32_t x = 0; x < fr->w; ++x)
        if (fr->image[y * fr->pitch + x] != kScreenColour) return false;
    return true;
  }
  // The shown palette is the entry's solid colour again.
  static bool palette_restored() { return !palette_is_normal; }
  // Rows of the text box's background at its left inner edge (x 6: the box
  // is 310 wide, centred): its height less the edge lines.
  static int32_t box_rows() {
    const Frame* fr = vpages[vpage];
    int32_t n = 0;
    for (int32_t y = 0; y < fr->h; ++y) n += fr->image[y * fr->pitch + 6] == kBoxColour;
    return n;
  }
  // The same for a box around that many lines of the edged font: lines 10
  // apart, the last 11 high, 5 pixels around.
  static int32_t box_rows_for(int32_t lines) { return 10 * (lines - 1) + 11 + 10 - 2; }
  static void write_macro(const std::vector<TwkkeysTick>& ticks) { write_file_bytes(macrofile, twkkeys_lump(ticks)); }
  static std::vector<std::string> overlay_texts() {
    std::vector<std::string> texts;
    for (auto& [text, s] : overlays) texts.push_back(text);
    return texts;
  }

  std::unique_ptr<FreshFolder> folder_;  // macros and saved copies
};

TEST_F(InputMenusTest, WithoutAMacroTheMenuOffersThreeEntriesAndSaysSo) {
  // The cursor starts on the last of the three entries: Down wraps to Cancel.
  static int32_t darkened, kept, rows;
  darkened = kept = rows = 0;
  on_tick = [](int32_t tick) {
    if (tick != 3) return;
    const Frame* fr = vpages[vpage];
    for (int32_t x = 0; x < 40; ++x) {
      if (fr->image[x] == 9) ++darkened;
      if (fr->image[x] == kScreenColour) ++kept;
    }
    rows = box_rows();
    palette_normal_in_menu = palette_is_normal;
  };
  live(taps({{4, SC_DOWN}, {6, SC_ENTER}}));
  MACRO_CONTROLS();
  EXPECT_EQ(rows, box_rows_for(3)) << "the title, the help line and \"No macro recorded yet.\"";
  EXPECT_TRUE(palette_normal_in_menu);
  EXPECT_GT(darkened, 0);     // the screen is stippled with the background colour
  EXPECT_GT(kept, darkened);  // at 40 per cent
  EXPECT_EQ(darkened + kept, 40);
  EXPECT_FALSE(record_state.active);
  EXPECT_FALSE(replay_state.active);
  EXPECT_TRUE(overlays.empty());
  EXPECT_TRUE(screen_restored());
  EXPECT_TRUE(palette_restored());

  write_macro({});
  ticks_seen = 0;
  live(taps({{4, SC_ESC}}));
  MACRO_CONTROLS();
  EXPECT_EQ(rows, box_rows_for(2)) << "with a macro, no third line";
}

TEST_F(InputMenusTest, RecordAMacroStopItWithTheHotKeyAndPlayItBack) {
  // No macro: the cursor is on "Start recording macro".
  live(taps({{3, SC_ENTER}}));
  MACRO_CONTROLS();
  ASSERT_TRUE(record_state.active);
  EXPECT_EQ(overlays, (std::vector<std::pair<std::string, double>>{{"Recording macro, Shift/Ctrl+F11 to stop", 2.0}}));
  EXPECT_TRUE(screen_restored());

  // The game runs: A goes down on its third tick.
  live({{2, 55, {{SC_A, 7}}}, {3, 55, {{SC_A, 0}}}});
  for (int i = 0; i < 5; ++i) SETKEYS();
  MACRO_CONTROLS();
  EXPECT_FALSE(record_state.active);
  EXPECT_EQ(overlay_texts().back(), "Recorded macro, Shift/Ctrl+F11 to play");
  ASSERT_TRUE(ISFILE(macrofile));

  // Now the cursor starts on "Play back last recorded macro".
  overlays.clear();
  live(taps({{3, SC_ENTER}}));
  MACRO_CONTROLS();
  ASSERT_TRUE(replay_state.active);
  EXPECT_EQ(replay_state.repeat_count, 1);
  EXPECT_EQ(overlays, (std::vector<std::pair<std::string, double>>{{"Replaying macro", 3.0}}));
  live({});
  std::vector<int32_t> a_bits;
  for (int i = 0; i < 5; ++i) {
    SETKEYS();
    a_bits.push_back(KEYVAL(SC_A));
  }
  // The menu's Enter was still held when recording began, so the macro's
  // ticks are those after it: A pressed in the third, released in the fourth.
  EXPECT_EQ(a_bits[2] & 6, 6);
  EXPECT_EQ(a_bits[3], 0);
}

TEST_F(InputMenusTest, RepeatedPlaybackTakesOnlyAPositiveNumber) {
  struct Case {
    const char* answer;
    bool confirmed;
    int32_t passes;  // 0: no replay
  };
  const Case cases[] = {
      {"3", true, 3}, {" 12", true, 12}, {"", true, 0}, {"0", true, 0},
      {"-2", true, 0}, {"three", true, 0}, {"3x", true, 0}, {"5", false, 0},
  };
  write_macro({{0, 55, {{SC_B, 7}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "'");
    overlays.clear();
    // Down to "Play back several times", Enter, then the answer in the prompt.
    std::vector<TwkkeysTick> keys = taps({{3, SC_DOWN}, {5, SC_ENTER}});
    for (const TwkkeysTick& t : typed(10, c.answer, c.confirmed ? SC_ENTER : SC_ESC)) keys.push_back(t);
    live(keys);
    MACRO_CONTROLS();
    EXPECT_TRUE(screen_restored());
    EXPECT_TRUE(palette_restored());
    if (c.passes) {
      ASSERT_TRUE(replay_state.active);
      EXPECT_EQ(replay_state.repeat_count, c.passes);
      EXPECT_EQ(overlay_texts(),
                std::vector<std::string>{"Replaying macro " + std::to_string(c.passes) + " time(s)"});
      STOP_REPLAYING_INPUT("", 0);
    } else {
      EXPECT_FALSE(replay_state.active);
      EXPECT_TRUE(overlays.empty());
    }
  }
}

TEST_F(InputMenusTest, LoadingAMacroCopiesThePickedFileAndShowsTheMenuAgain) {
  // The browser cancelled twice (the menu comes back on "Load" each time), then Esc.
  live(taps({{3, SC_UP}, {5, SC_ENTER}, {8, SC_ESC}, {11, SC_ENTER}, {14, SC_ESC}, {17, SC_ESC}}));
  MACRO_CONTROLS();
  EXPECT_FALSE(ISFILE(macrofile));
  EXPECT_TRUE(palette_restored());
  // (The browser's return to 8-bit pages clears every page but 2 and 3, the
  // menu's held copy of the screen among them.)

  // A picked file becomes the macro: the play-back entries appear and the
  // cursor, still on "Load", goes down to "Play back".
  const std::string picked = twkkeys_lump({{1, 55, {{SC_C, 7}}}}, 4.5);
  write_file_bytes("picked.twkkeys", picked);
  write_file_bytes("notes.txt", "not a macro");  // the browser lists macros only
  live(taps({{3, SC_UP}, {5, SC_ENTER}, {8, SC_ENTER}, {11, SC_DOWN}, {13, SC_DOWN}, {15, SC_ENTER}}));
  MACRO_CONTROLS();
  EXPECT_EQ(read_file_bytes(macrofile), picked);
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_state.filename, macrofile);
  STOP_REPLAYING_INPUT("", 0);

  // A file that can't be copied is reported and the menu goes on.
  macrofile = "nofolder/macro.twkkeys";
  LogWatch log;
  live(taps({{3, SC_UP}, {5, SC_ENTER}, {8, SC_ENTER}, {11, SC_ESC}}));
  MACRO_CONTROLS();
  EXPECT_TRUE(log.has("Couldn't make a copy of " + std::filesystem::current_path().string() + "/picked.twkkeys"));
}

TEST_F(InputMenusTest, SavingCopiesTheMacroUnderTheGivenName) {
  const std::string macro = twkkeys_lump({{0, 55, {{SC_D, 7}}}});
  write_macro({{0, 55, {{SC_D, 7}}}});
  // From "Play back" down twice to "Save", Enter, a name ended by end_key, any
  // answers after it, then Esc in the menu shown again.
  auto keys = [](const std::string& name, int32_t end_key, std::vector<int32_t> answers = {}) {
    std::vector<TwkkeysTick> k = taps({{3, SC_DOWN}, {5, SC_DOWN}, {7, SC_ENTER}});
    for (const TwkkeysTick& t : typed(10, name, end_key)) k.push_back(t);
    int32_t tick = 10 + 2 * static_cast<int32_t>(name.size()) + 3;
    answers.push_back(SC_ESC);
    for (int32_t sc : answers) {
      for (const TwkkeysTick& t : taps({{tick, sc}})) k.push_back(t);
      tick += 10;  // a question ignores keys for its first ticks
    }
    return k;
  };
  live(keys("kept", SC_ENTER));
  MACRO_CONTROLS();
  EXPECT_EQ(read_file_bytes("kept.twkkeys"), macro);
  EXPECT_FALSE(replay_state.active);
  EXPECT_TRUE(screen_restored());

  // An existing name asks before overwriting; a target that can't be written
  // (here a folder) is reported.
  std::filesystem::create_directory("taken.twkkeys");
  LogWatch log;
  live(keys("taken", SC_ENTER, {SC_ENTER}));
  MACRO_CONTROLS();
  EXPECT_TRUE(log.has("Couldn't write to " + std::filesystem::current_path().string() + "/taken.twkkeys"));

  // Cancelling the name writes nothing.
  live(keys("other", SC_ESC));
  MACRO_CONTROLS();
  EXPECT_FALSE(REAL_ISFILE("other.twkkeys"));
  EXPECT_FALSE(REAL_ISFILE(".twkkeys"));
  EXPECT_TRUE(palette_restored());
}

TEST_F(InputMenusTest, TheReplayMenuResumesAtTheFormerSpeedOrEndsTheReplay) {
  // A game replay of idle ticks; live Esc opens the menu in its third tick.
  write_file_bytes("game.twkkeys", twkkeys_lump({{10000, 55}}));
  START_REPLAYING_INPUT("game.twkkeys", 1);
  replay_speed = 4.0;
  static int32_t tick_in_menu, speed_in_menu_x8;
  static bool paused_in_menu;
  tick_in_menu = -2;
  on_tick = [](int32_t) {
    if (!replay_state.paused) return;
    paused_in_menu = true;
    tick_in_menu = replay_state.tick;
    speed_in_menu_x8 = static_cast<int32_t>(replay_speed * 8);
  };
  live(taps({{2, SC_ESC}, {5, SC_ESC}}));
  for (int i = 0; i < 3; ++i) SETKEYS();
  EXPECT_TRUE(paused_in_menu);
  EXPECT_EQ(tick_in_menu, 2);  // the replay stood still while the menu was open
  EXPECT_EQ(speed_in_menu_x8, 8);
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_speed, 4.0);
  EXPECT_TRUE(palette_restored());
  SETKEYS();
  EXPECT_EQ(replay_state.tick, 3);

  // End Replay.
  overlays.clear();
  live(taps({{0, SC_ESC}, {2, SC_DOWN}, {4, SC_ENTER}}));
  SETKEYS();
  EXPECT_FALSE(replay_state.active);
  EXPECT_FALSE(replay_state.paused);
  EXPECT_EQ(replay_speed, 1.0);
  EXPECT_EQ(overlays, (std::vector<std::pair<std::string, double>>{{"Playback cancelled.", 3.0}}));
  EXPECT_TRUE(palette_restored());
}

TEST_F(InputMenusTest, TheMacroHelpIsTheHelpViewer) {
  // The viewer takes the Esc at 40 (it ignores one at its start).
  live(taps({{40, SC_ESC}}));
  macro_hooks.SHOW_HELP("share_replay");
  EXPECT_GT(live_reads, 40);
}

}  // namespace
