/*
 * Runs the thing browser through scripted key presses and checks what it picks and what it showed.
 * The browser's root is null once BROWSE returns, so WidgetBrowser copies what the tests need into
 * the shared seen record from its LEAVE_BROWSER hook. Filter prompts go through thingbrowser_seam
 * to fake_prompt, which logs them in the same record and takes its replies from filter_answers.
 * The fixture clears this shared state before each test, and a test that browses repeatedly resets
 * the record where older values would matter. The last tests call single methods without BROWSE.
 */
#include "sliceedit/thingbrowser.h"

#include "os/folders.h"
#include "sliceedittest.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicetext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

// What the browser looked like as it left.
struct Seen {
  // -1 means LEAVE_BROWSER has not run; 0 is a real result, from an empty or fully filtered list.
  int32_t planks = -1;  // visible planks in the thing list
  std::string filter_line;
  bool holders_hidden = false;
  bool marker = false;  // the slice coded 77 was in the tree
  std::vector<std::string> prompts;
};
Seen seen;
std::vector<std::string> filter_answers;  // one a prompt; none left: cancelled

bool fake_prompt(std::string& s, const std::string& caption, int32_t maxlen) {
  // Logged before an answer is looked for, so a cancelled prompt counts too.
  seen.prompts.push_back(caption + "|" + std::to_string(maxlen));
  if (filter_answers.empty()) return false;
  s = filter_answers.front();
  filter_answers.erase(filter_answers.begin());
  return true;
}
// The F6 editor of a careless author: deletes the thing list.
void deleting_editor(Slice*& sl, int32_t, const std::string&, bool, bool) {
  Slice* list = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_THINGLIST, sl);
  DELETESLICE(list);
}

// Things 0..highest as text planks.
class WidgetBrowser : public THINGBROWSER {
 public:
  explicit WidgetBrowser(int32_t last) : highest(last) {}
  std::string THING_KIND_NAME() override { return "Widgets"; }
  int32_t HIGHEST_ID() override { return highest; }
  void LEAVE_BROWSER() override {
    seen.planks = 0;
    // Counts just the direct children that are visible plank holders, so the hidden new-thing
    // holder adds nothing.
    for (Slice* ch = thing_list->FirstChild; ch; ch = ch->NextSibling)
      if (ch->Lookup == SL_PLANK_HOLDER && ch->Visible) ++seen.planks;
    if (Slice* line = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_FILTER_TEXT, root))
      seen.filter_line = GETTEXTSLICEDATA(line)->s;
    // The holder is looked up from the root and again inside the list. Both lookups must find one,
    // since the results are dereferenced at once.
    seen.holders_hidden = !LOOKUPSLICE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, root)->Visible &&
                          !LOOKUPSLICE(SL_EDITOR_THINGBROWSER_NEW_HOLDER, thing_list)->Visible;
    seen.marker = LOOKUPSLICE(77, root) != nullptr;
  }
  int32_t highest;
};

class ThingBrowserTest : public SliceEditTest {
 protected:
  void SetUp() override {
    SliceEditTest::SetUp();
    seen = Seen{};
    filter_answers.clear();
    thingbrowser_seam.PROMPT_FOR_STRING = &fake_prompt;
  }
};

// Gives each step its own chord, three ticks apart from tick 1: three steps land on ticks 1, 4 and
// 7. Keys within one step share a tick.
std::vector<TwkkeysTick> keys(std::initializer_list<std::vector<int32_t>> steps) {
  std::vector<Chord> list;
  int32_t tick = 1;
  for (const auto& k : steps) {
    list.push_back({tick, k});
    tick += 3;
  }
  return chords(list);
}

TEST_F(ThingBrowserTest, KeysAndWhatTheyPick) {
  struct Case {
    const char* name;
    int32_t highest;
    int32_t start;
    std::vector<TwkkeysTick> ticks;
    int32_t picked;
    // BROWSE takes the start id by reference. A pick is returned and leaves it alone; a start
    // above the highest id is lowered in place, as 99 becomes 49.
    int32_t start_after;
  };
  const std::vector<Case> cases = {
      {"Right then Enter picks the next", 49, 3, keys({{SC_RIGHT}, {SC_ENTER}}), 4, 3},
      {"Esc returns the start id", 49, 3, keys({{SC_RIGHT}, {SC_ESC}}), 3, 3},
      {"a start id above the last is lowered", 49, 99, keys({{SC_ESC}}), 49, 49},
      {"Left on the lowest id jumps to the last plank", 49, 0, keys({{SC_LEFT}, {SC_ENTER}}), 49, 0},
      {"Down at the end of the list returns to its first plank", 49, 49, keys({{SC_DOWN}, {SC_ENTER}}), 0, 49},
      {"Home goes to the list's first plank", 49, 20, keys({{SC_HOME}, {SC_ENTER}}), 0, 20},
      {"typing selects by the plank's text", 49, 0, {{1, 55, {}, "1"}, {2, 55, {}, "2"}, {5, 55, {{SC_ENTER, 7}}}},
       12, 0},
      {"an empty list only offers the collection's planks", -1, 0, keys({{SC_ENTER}, {SC_ESC}}), -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen = Seen{};
    WidgetBrowser browser(c.highest);
    play(c.ticks);
    int32_t start = c.start;
    EXPECT_EQ(browser.BROWSE(start), c.picked);
    EXPECT_EQ(start, c.start_after);
    // Ids start at 0, so a highest id of 49 means 50 planks and -1 means none.
    EXPECT_EQ(seen.planks, c.highest + 1);
    EXPECT_TRUE(seen.holders_hidden);
    EXPECT_EQ(browser.root, nullptr);
  }
}

TEST_F(ThingBrowserTest, UpAtTheTopRowGoesToTheMenusFirstPlankTheFilter) {
  // The menu's top-left plank is the built-in tree's "Filter" plank.
  WidgetBrowser browser(49);
  // Id 2 sits in the top row, so Up moves to the menu. Enter opens the prompt, which is cancelled
  // because filter_answers is empty, and Esc then returns the start id.
  play(keys({{SC_UP}, {SC_ENTER}, {SC_ESC}}));
  int32_t start = 2;
  EXPECT_EQ(browser.BROWSE(start), 2);
  EXPECT_EQ(seen.prompts, std::vector<std::string>{"Find/Filter Widgets|40"});
}

TEST_F(ThingBrowserTest, FilterNarrowsTheListAndAnEmptyOneShowsAll) {
  WidgetBrowser browser(49);
  filter_answers = {"zzz"};
  // No id contains "zzz", so no plank stays visible, yet Esc still returns the start id 5.
  play(keys({{SC_CTRL, SC_F}, {SC_ESC}}));
  int32_t start = 5;
  EXPECT_EQ(browser.BROWSE(start), 5);
  EXPECT_EQ(seen.prompts, std::vector<std::string>{"Find/Filter Widgets|40"});
  EXPECT_EQ(seen.planks, 0);
  EXPECT_EQ(seen.filter_line, "Showing Only: *zzz*");

  // The filter outlives one BROWSE; "4" keeps 4, 14, 24, 34, 40-49; start 7 is
  // filtered out, so the cursor starts on the menu's first plank (Filter),
  // where Enter asks again; an empty filter shows everything.
  browser.filter_text = "4";
  filter_answers = {""};
  // Without this the prompt of the first BROWSE would still be in the list and the count below
  // would be 2.
  seen = Seen{};
  play(keys({{SC_ENTER}, {SC_ESC}}));
  start = 7;
  EXPECT_EQ(browser.BROWSE(start), 7);
  EXPECT_EQ(seen.prompts.size(), 1u);
  EXPECT_EQ(seen.planks, 50);
  EXPECT_EQ(seen.filter_line, "");

  browser.filter_text = "4";
  // Enter as the sole key shows where the cursor began: on the Filter plank it would have prompted
  // instead of returning 14.
  play(keys({{SC_ENTER}}));
  start = 14;  // kept: the cursor starts on it
  EXPECT_EQ(browser.BROWSE(start), 14);
  EXPECT_EQ(seen.planks, 14);
}

TEST_F(ThingBrowserTest, AnEditorThatDeletesTheThingListFallsBackToTheBuiltInTree) {
  thingbrowser_seam.SLICE_EDITOR = &deleting_editor;
  WidgetBrowser browser(49);
  play(keys({{SC_F6}, {SC_RIGHT}, {SC_ENTER}}));
  int32_t start = 3;
  EXPECT_EQ(browser.BROWSE(start), 4);
  // All 50 planks are back and Right moved from 3 to 4, so the list was built anew after the
  // editor deleted it.
  EXPECT_EQ(seen.planks, 50);
}

TEST_F(ThingBrowserTest, ReadsItsTreeFromTheProgramsDataFolderOnly) {
  namespace fs = std::filesystem;
  Slice* tree = NEWSLICEOFTYPE(slContainer, nullptr);
  BUILD_DEFAULT_THINGBROWSER(tree);
  NEWSLICEOFTYPE(slContainer, tree, 77);
  fs::create_directories("data");
  SLICESAVETOFILE(tree, "data/thingbrowser.slice");  // the current (game's) folder: never read
  DELETESLICE(tree);
  // The trailing slash matters, because file names are appended to app_dir directly.
  app_dir = (fs::current_path() / "app").string() + "/";
  fs::create_directories(app_dir + "data");
  {
    WidgetBrowser browser(3);
    play(keys({{SC_ESC}}));
    int32_t start = 0;
    browser.BROWSE(start);
    EXPECT_FALSE(seen.marker);
  }
  // The same file, now under app_dir, is read by the next browser: the marker turns up and planks
  // 0 to 3 are built into the loaded tree.
  fs::copy_file("data/thingbrowser.slice", app_dir + "data/thingbrowser.slice");
  {
    WidgetBrowser browser(3);
    play(keys({{SC_ESC}}));
    int32_t start = 0;
    browser.BROWSE(start);
    EXPECT_TRUE(seen.marker);
    EXPECT_EQ(seen.planks, 4);
  }
  // A file without a thing list: the built-in tree.
  Slice* bare = NEWSLICEOFTYPE(slContainer, nullptr);
  // The marker shows which tree was used: had the bare one been kept, 77 would be found.
  NEWSLICEOFTYPE(slContainer, bare, 77);
  SLICESAVETOFILE(bare, app_dir + "data/thingbrowser.slice");
  DELETESLICE(bare);
  {
    WidgetBrowser browser(3);
    play(keys({{SC_RIGHT}, {SC_ENTER}}));
    int32_t start = 0;
    EXPECT_EQ(browser.BROWSE(start), 1);
    EXPECT_FALSE(seen.marker);
  }
  EXPECT_EQ(thingbrowser_file(), app_dir + "data/thingbrowser.slice");
}

TEST_F(ThingBrowserTest, GridColumnsFollowThePlankWidth) {
  struct Case {
    int32_t grid_width;
    int32_t highest;  // plank widths: one digit 13, two digits 21
    int32_t cols;
  };
  // Columns are the grid width over the plank width, rounded down: 100 / 13 gives 7 and 100 / 21
  // gives 4. Where not even one plank fits, as with 10 / 13, the grid keeps the 3 columns set
  // below.
  for (const Case& c : std::vector<Case>{{100, 9, 7}, {100, 49, 4}, {10, 9, 3}}) {
    SCOPED_TRACE(c.grid_width);
    WidgetBrowser browser(c.highest);
    // BROWSE is not called here, so the root, the grid and thing_list must be in place before
    // BUILD_THING_LIST runs.
    browser.root = NEWSLICEOFTYPE(slContainer, nullptr);
    Slice* grid = NEWGRIDSLICE(browser.root);
    grid->Lookup = SL_EDITOR_THINGBROWSER_THINGLIST;
    grid->Width = c.grid_width;
    CHANGEGRIDSLICE(grid, 1, 3);
    browser.thing_list = grid;
    browser.BUILD_THING_LIST();
    EXPECT_EQ(GETGRIDSLICEDATA(grid)->cols, c.cols);
    EXPECT_EQ(grid->NumChildren, c.highest + 1);
    // One plank high even for 50 planks in 4 columns: the grid's height is that of a single row.
    EXPECT_EQ(grid->Height, browser.plank_size.y);
    // The new-thing holder follows the grid, below it.
    ASSERT_NE(grid->NextSibling, nullptr);
    EXPECT_EQ(grid->NextSibling->Lookup, SL_EDITOR_THINGBROWSER_NEW_HOLDER);
    EXPECT_EQ(grid->NextSibling->Y, grid->Height);
    // The caption is derived from the subclass's THING_KIND_NAME, made singular and lower case:
    // "Widgets" gives "widget".
    EXPECT_EQ(GETTEXTSLICEDATA(LOOKUPSLICE(SL_PLANK_MENU_SELECTABLE, grid->NextSibling))->s, "Add new widget");
  }
}

TEST_F(ThingBrowserTest, BaseOperations) {
  THINGBROWSER base;
  EXPECT_EQ(base.THING_KIND_NAME_SINGULAR(), "Thing");
  EXPECT_EQ(base.HIGHEST_ID(), -1);
  EXPECT_EQ(base.NONE_ID(), INT32_MIN);
  base.SET_UP_SUB_BUTTONS();
  EXPECT_EQ(base.plank_button_codes, std::vector<int32_t>{0});
  Slice* plank = base.CREATE_THING_PLANK(12);
  EXPECT_EQ(plank->Lookup, SL_PLANK_HOLDER);
  // The filter is matched against the plank's text: "12" contains "1" but not "3".
  base.filter_text = "1";
  EXPECT_TRUE(base.CHECK_PLANK_FILTER(plank));
  base.filter_text = "3";
  EXPECT_FALSE(base.CHECK_PLANK_FILTER(plank));
  DELETESLICE(plank);
}

}  // namespace
