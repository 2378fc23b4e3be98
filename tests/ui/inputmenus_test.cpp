#include "ui/inputmenus.h"

#include "gamedata/texthelpers.h"
#include "input/macros.h"
#include "os/paths.h"
#include "uitest.h"

#include <gtest/gtest.h>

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

int32_t palette_depth = 0;
void ensure_palette() { ++palette_depth; }
void restore_palette() { --palette_depth; }

// The hot-key step's replay row.
void hot_keys() {
  if (input_replay_active) REPLAY_CONTROLS();
}

// What the prompts are asked and answer.
std::vector<std::string> asked;
std::string browse_answer, prompt_answer, filename_answer;
bool prompt_confirms = true;
std::string fake_browse(int32_t kind, const std::string& folder, const std::string& mask) {
  asked.push_back("browse " + std::to_string(kind) + " '" + folder + "' " + mask);
  return browse_answer;
}
bool fake_prompt(std::string& text, const std::string& caption, int32_t max_length) {
  asked.push_back("prompt '" + text + "' " + caption + " " + std::to_string(max_length));
  text = prompt_answer;
  return prompt_confirms;
}
std::string fake_filename(const std::string& prompt, const std::string& ext, std::string& folder,
                          const std::string& helpkey, const std::string& default_name, bool overwrite) {
  asked.push_back("filename " + prompt + " " + ext + " '" + folder + "' '" + helpkey + "' '" + default_name +
                  "' " + (overwrite ? "overwrite" : "keep"));
  return filename_answer;
}

// The texts of the prompt boxes.
std::vector<std::string> printed;
void record_print(const std::string& text, int32_t, int32_t, int32_t, int32_t, int32_t, bool, int32_t) {
  printed.push_back(text);
}

constexpr int32_t kScreenColour = 3;

class InputMenusTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    io_keybits = &live_keybits;
    for (int32_t& b : live_bits) b = 0;
    live({});
    overlays.clear();
    asked.clear();
    browse_answer = prompt_answer = filename_answer = "";
    prompt_confirms = true;
    palette_depth = 0;
    printed.clear();
    text_helper_hooks.WRAPPRINT = &record_print;
    vpage_hooks.SHOW_OVERLAY_MESSAGE = &record_overlay;
    dialog_hooks.ENSURE_NORMAL_PALETTE = &ensure_palette;
    dialog_hooks.RESTORE_PREVIOUS_PALETTE = &restore_palette;
    input_hooks.ALLMODEX_CONTROLS = &hot_keys;
    inputmenu_hooks.BROWSE = &fake_browse;
    inputmenu_hooks.PROMPT_FOR_STRING = &fake_prompt;
    inputmenu_hooks.INPUTFILENAME = &fake_filename;
    INSTALL_INPUT_MENUS();
    folder_ = std::make_unique<FreshFolder>();
    macrofile = "macro.twkkeys";
    CLEARPAGE(vpage, kScreenColour);
  }
  void TearDown() override {
    if (record_state.active || record_state.paused) STOP_RECORDING_INPUT("", 0);
    macrofile.clear();
    folder_.reset();
    reset_inputmenus_state();
    reset_macro_state();
    reset_vpage_hooks();
    text_helper_hooks = default_text_helper_hooks;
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
  static int32_t darkened, kept;
  darkened = kept = 0;
  on_tick = [](int32_t tick) {
    if (tick != 3) return;
    const Frame* fr = vpages[vpage];
    for (int32_t x = 0; x < 40; ++x) {
      if (fr->image[x] == 9) ++darkened;
      if (fr->image[x] == kScreenColour) ++kept;
    }
  };
  live(taps({{4, SC_DOWN}, {6, SC_ENTER}}));
  MACRO_CONTROLS();
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), "Macro Recording & Replay\n(See F1 help file for information.)\nNo macro recorded yet.");
  EXPECT_GT(darkened, 0);     // the screen is stippled with the background colour
  EXPECT_GT(kept, darkened);  // at 40 per cent
  EXPECT_EQ(darkened + kept, 40);
  EXPECT_FALSE(record_state.active);
  EXPECT_FALSE(replay_state.active);
  EXPECT_TRUE(overlays.empty());
  EXPECT_TRUE(screen_restored());
  EXPECT_EQ(palette_depth, 0);

  write_macro({});
  live(taps({{4, SC_ESC}}));
  MACRO_CONTROLS();
  EXPECT_EQ(printed.back(), "Macro Recording & Replay\n(See F1 help file for information.)");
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
      {"-2", true, 0}, {"three", true, 0}, {"3x", true, 0}, {"5", false, 5},
  };
  write_macro({{0, 55, {{SC_B, 7}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer '") + c.answer + "'");
    prompt_answer = c.answer;
    prompt_confirms = c.confirmed;
    overlays.clear();
    asked.clear();
    live(taps({{3, SC_DOWN}, {5, SC_ENTER}}));
    MACRO_CONTROLS();
    EXPECT_EQ(asked, std::vector<std::string>{"prompt '' Number of macro repetitions? 40"});
    EXPECT_TRUE(screen_restored());
    EXPECT_EQ(palette_depth, 0);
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
  // Cancelled twice (the menu comes back on "Load" each time), then Esc.
  live(taps({{3, SC_UP}, {5, SC_ENTER}, {8, SC_ENTER}, {11, SC_ESC}}));
  MACRO_CONTROLS();
  EXPECT_EQ(asked, (std::vector<std::string>{"browse 0 '' *.twkkeys", "browse 0 '' *.twkkeys"}));
  EXPECT_FALSE(ISFILE(macrofile));
  EXPECT_TRUE(screen_restored());

  // A picked file becomes the macro: the play-back entries appear and the
  // cursor, still on "Load", goes down to "Play back".
  const std::string picked = twkkeys_lump({{1, 55, {{SC_C, 7}}}}, 4.5);
  write_file_bytes("picked.twkkeys", picked);
  browse_answer = "picked.twkkeys";
  asked.clear();
  live(taps({{3, SC_UP}, {5, SC_ENTER}, {8, SC_DOWN}, {10, SC_DOWN}, {12, SC_ENTER}}));
  MACRO_CONTROLS();
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(read_file_bytes(macrofile), picked);
  EXPECT_TRUE(replay_state.active);
  EXPECT_EQ(replay_state.filename, macrofile);
  STOP_REPLAYING_INPUT("", 0);

  // A file that can't be copied is reported and the menu goes on.
  browse_answer = "missing.twkkeys";
  LogWatch log;
  live(taps({{3, SC_UP}, {5, SC_UP}, {7, SC_ENTER}, {10, SC_ESC}}));
  MACRO_CONTROLS();
  EXPECT_TRUE(log.has("Couldn't make a copy of missing.twkkeys"));
  EXPECT_EQ(read_file_bytes(macrofile), picked);
}

TEST_F(InputMenusTest, SavingCopiesTheMacroUnderTheGivenName) {
  const std::string macro = twkkeys_lump({{0, 55, {{SC_D, 7}}}});
  write_macro({{0, 55, {{SC_D, 7}}}});
  // From "Play back" down twice to "Save", then Esc in the menu shown again.
  const auto keys = taps({{3, SC_DOWN}, {5, SC_DOWN}, {7, SC_ENTER}, {10, SC_ESC}});
  filename_answer = "kept";
  live(keys);
  MACRO_CONTROLS();
  EXPECT_EQ(asked, std::vector<std::string>{"filename Input a filename to save to .twkkeys '' '' '' overwrite"});
  EXPECT_EQ(read_file_bytes("kept.twkkeys"), macro);
  EXPECT_FALSE(replay_state.active);
  EXPECT_TRUE(screen_restored());

  filename_answer = "nofolder/kept";
  LogWatch log;
  live(keys);
  MACRO_CONTROLS();
  EXPECT_TRUE(log.has("Couldn't write to nofolder/kept.twkkeys"));

  // Cancelling the name writes nothing.
  filename_answer = "";
  live(keys);
  MACRO_CONTROLS();
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(REAL_ISFILE(".twkkeys"));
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
  EXPECT_EQ(palette_depth, 0);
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
  EXPECT_EQ(palette_depth, 0);
}

TEST_F(InputMenusTest, TheInstalledHelpIsTheHelpViewer) {
  static std::string shown;
  dialog_hooks.SHOW_HELP = [](const std::string& key) { shown = key; };
  macro_hooks.SHOW_HELP("share_replay");
  EXPECT_EQ(shown, "share_replay");
}

}  // namespace
