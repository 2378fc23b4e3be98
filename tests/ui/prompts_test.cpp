#include "ui/prompts.h"

#include "slices/slices.h"
#include "ui/browse.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// Taps and typed text in one recording, in tick order (each tick once).
std::vector<TwkkeysTick> script(const std::vector<Tap>& keys, const std::vector<std::pair<int32_t, std::string>>& typed) {
  std::vector<TwkkeysTick> ticks = taps(keys);
  for (const auto& [tick, text] : typed) ticks.push_back({tick, 55, {}, text});
  std::stable_sort(ticks.begin(), ticks.end(), [](const TwkkeysTick& a, const TwkkeysTick& b) { return a.tick < b.tick; });
  return ticks;
}

int32_t editor_saw_width = -1;
void record_root_width(Slice*& root, int32_t group, const std::string& file, bool in_place, bool full_access) {
  EXPECT_EQ(group, -1);
  EXPECT_EQ(file, "prompt_for_string.slice");
  EXPECT_FALSE(in_place);
  EXPECT_TRUE(full_access);
  editor_saw_width = root->Width;
}

class PromptsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    folder_ = std::make_unique<FreshFolder>();  // the folder browser lists only what a test makes
    cwd_ = std::filesystem::current_path().string();
  }
  void TearDown() override {
    folder_.reset();
    UiTest::TearDown();
  }
  std::unique_ptr<FreshFolder> folder_;
  std::string cwd_;
};

TEST_F(PromptsTest, PromptForStringConfirmsOrCancels) {
  std::string s = "ab";
  play(script({{4, SC_ANY_ENTER}}, {{2, "cdef"}}));
  EXPECT_TRUE(PROMPT_FOR_STRING(s, "Name?", 4));
  EXPECT_EQ(s, "abcd");  // cut to the maximum length
  STOP_REPLAYING_INPUT("", 0);

  play(script({{4, SC_ESC}}, {{2, "xyz"}}));
  EXPECT_FALSE(PROMPT_FOR_STRING(s, "Name?", 40));
  EXPECT_EQ(s, "abcd");
}

TEST_F(PromptsTest, PromptBoxWidensWithTheTextUpToTheScreen) {
  editor_hooks.SLICE_EDITOR = &record_root_width;
  struct Case {
    size_t typed;
    int32_t width;
  };
  for (const Case& c : {Case{10, 300}, Case{31, 306}, Case{40, 320}}) {
    SCOPED_TRACE(c.typed);
    std::string s;
    editor_saw_width = -1;
    play(script({{4, SC_F6}, {6, SC_ESC}}, {{2, std::string(c.typed, 'w')}}));
    PROMPT_FOR_STRING(s, "", 60);
    EXPECT_EQ(editor_saw_width, c.width);
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(PromptsTest, InputFilenameNeverReturnsAnExistingFileUnconfirmed) {
  write_file_bytes("old.txt", "x");
  struct Case {
    const char* name;
    std::vector<Tap> keys;
    std::vector<std::pair<int32_t, std::string>> typed;
    bool allow_overwrite;
    const char* default_name;
    std::string want;  // relative to the current folder; "" cancelled
  };
  const Case cases[] = {
      {"a new name", {{4, SC_ANY_ENTER}}, {{2, " new:*? "}}, false, "", "/new"},
      {"all spaces are ignored", {{4, SC_ANY_ENTER}, {6, SC_ESC}}, {{2, "   "}}, false, "", ""},
      // The notification takes the next key (tick 6); then cancel.
      {"exists, no overwrite", {{4, SC_ANY_ENTER}, {6, SC_SPACE}, {8, SC_ESC}}, {{2, "old"}}, false, "", ""},
      {"exists, overwrite confirmed", {{4, SC_ANY_ENTER}, {6, SC_ANY_ENTER}}, {{2, "old"}}, true, "", "/old"},
      {"exists, overwrite refused", {{4, SC_ANY_ENTER}, {6, SC_ESC}, {8, SC_ESC}}, {{2, "old"}}, true, "", ""},
      {"delete empties the default", {{2, SC_DELETE}, {4, SC_ANY_ENTER}, {6, SC_ESC}}, {}, false, "dflt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder;
    play(script(c.keys, c.typed));
    const std::string got = INPUTFILENAME("Save as?", ".txt", folder, "", c.default_name, c.allow_overwrite);
    EXPECT_EQ(got, c.want.empty() ? "" : cwd_ + c.want);
    EXPECT_EQ(folder, cwd_);
    STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(PromptsTest, InputFilenameTakesAWritableFolderFromTheBrowser) {
  std::filesystem::create_directory("out_dir");
  write_file_bytes("out_dir/file.bin", "");
  const std::string out = cwd_ + "/out_dir";

  // A folder that names a file starts in that file's folder: Tab opens the
  // folder browser there, Enter on "Select this folder" keeps it.
  std::string folder = out + "/file.bin";
  play(script({{2, SC_TAB}, {6, SC_ENTER}, {10, SC_ANY_ENTER}}, {}));
  EXPECT_EQ(INPUTFILENAME("?", ".txt", folder, "", "f", false), out + "/f");
  STOP_REPLAYING_INPUT("", 0);

  // Cancelling the browser keeps the folder.
  folder = "";
  play(script({{2, SC_TAB}, {6, SC_ESC}, {10, SC_ANY_ENTER}}, {}));
  EXPECT_EQ(INPUTFILENAME("?", ".txt", folder, "", "e", false), cwd_ + "/e");
  STOP_REPLAYING_INPUT("", 0);

  // Enter on the folder row opens the browser too: "out_" finds the subfolder
  // (no random temporary folder name above it holds "_"),
  // Enter goes in and Enter again selects it.
  folder = "";
  play(script({{2, SC_DOWN}, {4, SC_ENTER}, {10, SC_ENTER}, {13, SC_ENTER}, {16, SC_UP}, {18, SC_ANY_ENTER}},
              {{8, "out_"}}));
  EXPECT_EQ(INPUTFILENAME("?", ".txt", folder, "", "g", false), out + "/g");
  EXPECT_EQ(folder, out);
}

}  // namespace
