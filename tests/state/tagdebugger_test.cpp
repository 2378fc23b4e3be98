/*
 * Drives the tag debugger through TAGDISPLAY, one call per frame, and reads back its cursor,
 * scroll position, drawn pixels and row texts. The fixture points the game paths at a working
 * folder, turns the debugger on in mode 1 and counts NPC updates through a hook. Keys must be
 * pressed before the frame that is to see them, which frame_with takes care of.
 */
#include "state/tagdebugger.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/tagnames.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "state/gamestate.h"
#include "state/tags.h"
#include "support/gamedatalumps.h"
#include "ui/menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// At namespace scope because the hook that raises it is a lambda without captures; SetUp sets it
// back to 0 for each test.
int32_t npc_updates = 0;

class TagDebuggerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    npc_updates = 0;
    tag_hooks.VISNPC = [] { ++npc_updates; };
    GAMESTATE.debug_tags = 1;
  }
  void TearDown() override {
    close_lazily_closed_files();
    UiTest::TearDown();
  }
  // One frame with these keys down (new presses).
  void frame_with(const std::vector<int32_t>& keys) {
    press_now(keys);
    TAGDISPLAY(0);
  }
  static MenuState& list() { return tag_debugger_state(); }
};

TEST_F(TagDebuggerTest, ListSizeFollowsTheMode) {
  CLEARPAGE(0, 0);
  TAGDISPLAY(0);
  // size is one less than the number of rows shown.
  EXPECT_EQ(list().size, 6) << "7 rows";
  EXPECT_EQ(list().last, 999);
  // The list box is 7 rows of the edged font's 10 pixels; only the box
  // reaches x 200..207 (the fuzz leaves every other pixel).
  const std::string box_bottom = uitest::page_pic(0, 200, 69, 8, 1), below = uitest::page_pic(0, 200, 70, 8, 1);
  // Seven rows of 10 pixels cover y 0 to 69, so y 69 still belongs to the box and y 70 does not.
  EXPECT_NE(box_bottom.find('E'), std::string::npos) << box_bottom;
  EXPECT_EQ(below, "........");

  GAMESTATE.debug_tags = 2;
  TAGDISPLAY(0);
  EXPECT_EQ(list().size, 19) << "a 200-pixel page of 10-pixel rows shows 20";
  SETPREFBIT(32, true);
  TAGDISPLAY(0);
  EXPECT_EQ(list().last, 15999);
  EXPECT_EQ(list().size, 19);
}

TEST_F(TagDebuggerTest, KeysMoveTheCursorOrChangeTheTag) {
  struct Case {
    const char* name;
    std::vector<int32_t> keys;
    int32_t want_pt;
    bool want_on;  // tag 5 starts off
    int32_t want_updates;
  };
  gamedata_game.gen[genHighestTagName] = 40;
  // Page Down adds size, 6 here, so 5 becomes 11. Ctrl+- counts one update although tag 5 was off
  // already.
  const Case cases[] = {
      {"= moves down", {SC_EQUALS}, 6, false, 0},
      {"- moves up", {SC_MINUS}, 4, false, 0},
      {"keypad + moves down", {SC_NUMPAD_PLUS}, 6, false, 0},
      {"Ctrl+= sets the tag on", {SC_CTRL, SC_EQUALS}, 5, true, 1},
      {"Shift+keypad + sets it on", {SC_LEFT_SHIFT, SC_SHIFT, SC_NUMPAD_PLUS}, 5, true, 1},
      {"Ctrl+- leaves it off", {SC_CTRL, SC_MINUS}, 5, false, 1},
      {"Tab toggles", {SC_TAB}, 5, true, 1},
      {"Ctrl+Tab toggles too", {SC_CTRL, SC_TAB}, 5, true, 1},
      {"End jumps to the last named tag", {SC_END}, 40, false, 0},
      {"Ctrl+End does not jump", {SC_CTRL, SC_END}, 5, false, 0},
      {"Page Down moves a page", {SC_PAGE_DOWN}, 11, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cursor, the scroll and the tags carry over from the case before, so each case puts them
    // back first.
    reset_tags();
    list().pt = 5;
    list().top = 0;
    npc_updates = 0;
    frame_with(c.keys);
    EXPECT_EQ(list().pt, c.want_pt);
    EXPECT_EQ(ISTAG(5, 0) != 0, c.want_on);
    EXPECT_EQ(npc_updates, c.want_updates) << "TAG_UPDATES(true) after each change";
  }
  // Ctrl+- turns an on tag off; Tab on tag 1 changes nothing.
  SETTAG(5, -1);
  list().pt = 5;
  frame_with({SC_CTRL, SC_MINUS});
  EXPECT_EQ(ISTAG(5, 0), 0);
  list().pt = 1;
  frame_with({SC_TAB});
  EXPECT_EQ(ISTAG(1, 0), 0);
}

TEST_F(TagDebuggerTest, TheCursorAndScrollLastBetweenUses) {
  list().pt = 30;
  TAGDISPLAY(0);
  // With size 6, rows 24 to 30 are on view.
  EXPECT_EQ(list().top, 24) << "the cursor row is the last one shown";
  GAMESTATE.debug_tags = 0;
  TAGDISPLAY(0);
  GAMESTATE.debug_tags = 2;
  TAGDISPLAY(0);
  EXPECT_EQ(list().pt, 30);
  // Row 30 is still on view in the taller list, so nothing makes it scroll.
  EXPECT_EQ(list().top, 24);
}

TEST_F(TagDebuggerTest, RowTexts) {
  std::vector<std::string> names(5, "");
  names[3] = "Door open";
  names[4] = "Boss dead";
  ASSERT_EQ(GameBuilder().add_lump("quest.tmn", one_per_word_name_lump(21, 0, 20, names)).write_rpgdir(workingdir),
            "");
  // Tag 4 is the last named one, so row 5 carries the end marker and row 6 has no text.
  gamedata_game.gen[genHighestTagName] = 4;
  gamedata_game.gen[genHighestHero] = 0;
  gamedata_game.herotags.assign(1, HeroTagsCache{});
  // Being a hero's have_hero tag is what gives row 4 its [AUTOSET] mark.
  gamedata_game.herotags[0].have_hero = 4;
  SETTAG(3, -1);
  SETTAG(1, -1);  // never sets
  EXPECT_EQ(tag_debugger_row(0), "0 -Reserved Tag");
  EXPECT_EQ(tag_debugger_row(1), "1 -Reserved Tag");
  EXPECT_EQ(tag_debugger_row(3), "3 +Door open");
  EXPECT_EQ(tag_debugger_row(4), "4 -Boss dead [AUTOSET]");
  EXPECT_EQ(tag_debugger_row(5), "5 -[NO MORE NAMED TAGS]");
  EXPECT_EQ(tag_debugger_row(6), "6 -");
}

}  // namespace
