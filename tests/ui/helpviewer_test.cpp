#include "ui/helpviewer.h"

#include "gamedata/uilook.h"
#include "os/debug.h"
#include "os/folders.h"
#include "slices/slices.h"
#include "ui/browse.h"
#include "ui/prompts.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace uitest;
namespace fs = std::filesystem;


// A help folder "docs/twkhelp" in the test's folder; the program folder is "app/".
class HelpViewerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    for (size_t role = 0; role < gamedata_run.uilook.size(); ++role) gamedata_run.uilook[role] = small_uilook(static_cast<int32_t>(role));
    saved_docs_ = documents_dir;
    saved_app_ = app_dir;
    cwd_ = fs::current_path().string();
    documents_dir = cwd_ + "/docs";
    app_dir = cwd_ + "/app/";
    fs::create_directories("docs/twkhelp");
    fs::create_directories("app");
    write_file_bytes("docs/twkhelp/k.txt", "line1\r\nline2");
    // Shown messages only go to the log here.
    saved_debug_hooks_ = debug_hooks;
    debug_hooks.NOTIFICATION = default_debug_hooks.NOTIFICATION;
  }
  void TearDown() override {
    debug_hooks = saved_debug_hooks_;
    documents_dir = saved_docs_;
    app_dir = saved_app_;
    UiTest::TearDown();
  }
  std::string saved_docs_, saved_app_, cwd_;
  DebugHooks saved_debug_hooks_;
};

TEST_F(HelpViewerTest, LoadsAndSavesHelpFiles) {
  EXPECT_EQ(LOAD_HELP_FILE("k"), "line1\nline2\n");
  EXPECT_EQ(LOAD_HELP_FILE("nokey"), "No help found for \"nokey\"");

  SAVE_HELP_FILE("k", "text\n\n  \r\n");
  EXPECT_EQ(read_file_bytes("docs/twkhelp/k.txt"), "text\n");

  // Without a help folder saving makes the program folder's.
  fs::remove_all("docs/twkhelp");
  SAVE_HELP_FILE("new", "n");
  EXPECT_EQ(read_file_bytes("app/twkhelp/new.txt"), "n\n");
  EXPECT_EQ(LOAD_HELP_FILE("new"), "n\n");
}

TEST_F(HelpViewerTest, KeysThatLeaveTheHelpFolderNameNoFile) {
  write_file_bytes("docs/outside.txt", "secret\n");
  for (const char* key : {"../outside", "sub/x", "sub\\x", ".."}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(LOAD_HELP_FILE(key), std::string("No help found for \"") + key + "\"");
    SAVE_HELP_FILE(key, "overwritten");
  }
  EXPECT_EQ(read_file_bytes("docs/outside.txt"), "secret\n");
  EXPECT_FALSE(fs::exists("docs/twkhelp/sub"));
}

// Each replay starts from tick 0; the viewer leaves at the cancel that counts
// and then slides out, so the same leaving tick gives the same tick count.
TEST_F(HelpViewerTest, CancelWaitsForTheStartAndFirstClearsTheSearch) {
  struct Case {
    const char* name;
    std::vector<TwkkeysTick> ticks;
  };
  auto t = [](std::vector<Tap> keys, int32_t text_tick = -1) {
    std::vector<TwkkeysTick> ticks = taps(keys);
    if (text_tick >= 0) ticks.push_back({text_tick, 55, {}, "line"});
    std::stable_sort(ticks.begin(), ticks.end(), [](auto& a, auto& b) { return a.tick < b.tick; });
    return ticks;
  };
  const Case cases[] = {
      {"plain cancel", t({{40, SC_ESC}})},
      {"cancel at the start is ignored", t({{5, SC_ESC}, {40, SC_ESC}})},
      {"the first cancel clears the search", t({{38, SC_ESC}, {40, SC_ESC}}, 30)},
  };
  int32_t want = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ticks_seen = 0;
    play(c.ticks);
    SHOW_HELP("k");
    if (want < 0) want = ticks_seen;
    EXPECT_EQ(ticks_seen, want);
    EXPECT_EQ(ui_run.modal_depth, 0);
    STOP_REPLAYING_INPUT("", 0);
  }
  EXPECT_GT(want, 40);
}

// Were F1 to open the viewer's own help again, the inner viewer would take the
// only cancel and the outer one would run out of ticks.
TEST_F(HelpViewerTest, HelpOfTheHelpDoesNotReopenItself) {
  play(taps({{30, SC_F1}, {40, SC_ESC}}));
  SHOW_HELP("share_helphelp");
  EXPECT_EQ(ui_run.modal_depth, 0);
}

TEST_F(HelpViewerTest, EditingAsksToSaveOnLeaving) {
  struct Case {
    const char* name;
    std::vector<Tap> answers;  // after the edit and the first cancel at tick 34
    std::string want;
  };
  const Case cases[] = {
      {"yes saves", {{36, SC_ENTER}}, "Xline1\nline2\n"},
      {"no keeps the file", {{36, SC_DOWN}, {38, SC_ENTER}}, "line1\r\nline2"},
      {"escape goes back with the edits", {{36, SC_ESC}, {38, SC_ESC}, {40, SC_ENTER}}, "Xline1\nline2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file_bytes("docs/twkhelp/k.txt", "line1\r\nline2");
    std::vector<TwkkeysTick> ticks = {{30, 55, {{SC_CTRL, 7}, {SC_E, 7}}}, {31, 55, {{SC_CTRL, 0}, {SC_E, 0}}},
                                      {32, 55, {}, "X"}, {34, 55, {{SC_ESC, 7}}}, {35, 55, {{SC_ESC, 0}}}};
    for (const TwkkeysTick& k : taps(c.answers)) ticks.push_back(k);
    play(ticks);
    SHOW_HELP("k");
    EXPECT_EQ(read_file_bytes("docs/twkhelp/k.txt"), c.want);
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(HelpViewerTest, CtrlSWhileEditingMovesTheCursorToTheMatch) {
  write_file_bytes("docs/twkhelp/k.txt", "line1\nline2\nLINE2\n");
  auto chord = [](int32_t tick, int32_t key) {
    return std::vector<TwkkeysTick>{{tick, 55, {{SC_CTRL, 7}, {static_cast<uint8_t>(key), 7}}},
                                    {tick + 1, 55, {{SC_CTRL, 0}, {static_cast<uint8_t>(key), 0}}}};
  };
  std::vector<TwkkeysTick> ticks = chord(30, SC_E);
  for (auto& k : chord(32, SC_S)) ticks.push_back(k);
  // In the prompt: the query, then Enter; a second search from after the
  // first match finds the next one, ignoring case.
  ticks.push_back({36, 55, {}, "line2"});
  for (auto& k : taps({{38, SC_ANY_ENTER}})) ticks.push_back(k);
  for (auto& k : chord(42, SC_S)) ticks.push_back(k);
  for (auto& k : taps({{46, SC_ANY_ENTER}})) ticks.push_back(k);
  ticks.push_back({50, 55, {}, "Q"});
  for (auto& k : taps({{52, SC_ESC}, {56, SC_ENTER}})) ticks.push_back(k);
  play(ticks);
  SHOW_HELP("k");
  EXPECT_EQ(read_file_bytes("docs/twkhelp/k.txt"), "line1\nline2\nQLINE2\n");
}

TEST_F(HelpViewerTest, ImportAppendsOrReplaces) {
  // The browser lists text files (and only those) with the cursor on the first.
  write_file_bytes("def.txt", "def");
  write_file_bytes("a.ogg", "");
  struct Case {
    const char* name;
    std::string start;
    std::vector<Tap> keys;
    std::string want;
    bool browsed;
  };
  const Case cases[] = {
      {"append", "abc", {{2, SC_ENTER}, {6, SC_ENTER}}, "abc\ndef\n", true},
      {"replace", "abc", {{2, SC_DOWN}, {4, SC_ENTER}, {8, SC_ENTER}}, "def\n", true},
      {"escape", "abc", {{2, SC_ESC}}, "abc", false},
      {"empty text asks nothing", "", {{3, SC_ENTER}}, "def\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_browse_state();
    play(taps(c.keys));
    std::string s = c.start;
    IMPORT_STRING_FROM_FILE(s);
    EXPECT_EQ(s, c.want);
    EXPECT_EQ(ui_run.browse_default, c.browsed ? cwd_ + "/def.txt" : "");
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(HelpViewerTest, ExportWritesOnlyWhatTheUserAllowed) {
  std::vector<TwkkeysTick> ticks = {{2, 55, {}, "out"}};
  for (const TwkkeysTick& k : taps({{4, SC_ANY_ENTER}})) ticks.push_back(k);
  play(ticks);
  LogWatch log;
  EXPECT_EQ(fs::exists("out.txt"), false);
  EXPORT_STRING_TO_FILE("a\nb");
  EXPECT_EQ(read_file_bytes("out.txt"), "a\r\nb");
  EXPECT_TRUE(log.has("Successfully wrote the text to \"" + cwd_ + "/out.txt\""));
  STOP_REPLAYING_INPUT("", 0);

  // The prompt's own overwrite question takes Enter (yes), the export's
  // question takes Enter on its default No.
  ticks = {{2, 55, {}, "out"}};
  for (const TwkkeysTick& k : taps({{4, SC_ANY_ENTER}, {12, SC_ANY_ENTER}, {20, SC_ANY_ENTER}})) ticks.push_back(k);
  play(ticks);
  EXPORT_STRING_TO_FILE("changed");
  EXPECT_EQ(read_file_bytes("out.txt"), "a\r\nb");
}

}  // namespace
