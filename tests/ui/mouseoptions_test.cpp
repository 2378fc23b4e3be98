#include "ui/mouseoptions.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/general.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "support/gamedatalumps.h"
#include "ui/grabbers.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace uitest;

// The rows of a standard menu as drawn: one character per 8-pixel cell at
// the middle of each 9-pixel row, ' ' for the background, else the colour's
// digit; trailing blanks and empty rows after the last dropped.
std::string menu_rows(int32_t page) {
  const Frame* fr = vpages[page];
  std::string out;
  int32_t kept = 0;
  for (int32_t r = 0; 4 + 9 * r + 8 <= fr->h; ++r) {
    std::string row;
    for (int32_t x = 4 + 4; x < fr->w; x += 8) {
      const int v = fr->image[(4 + 9 * r + 4) * fr->pitch + x];
      row += v == 0 ? ' ' : pixel_char(v);
    }
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
    if (!row.empty()) kept = static_cast<int32_t>(out.size());
  }
  return out.substr(0, kept);
}
// The rows shown at the given SETKEYS calls (what a key tapped at replay
// tick k does is drawn by the tick after it and seen at call k + 3).
std::map<int32_t, std::string> rows_at;
void look_at_rows(int32_t tick) {
  if (auto it = rows_at.find(tick); it != rows_at.end()) it->second = menu_rows(vpage);
}
// What menu_rows shows of these captions, all in colour 1 but the cursor
// row (index cursor) in 3.
std::string shapes(const std::vector<std::string>& captions, size_t cursor) {
  std::string out;
  for (size_t i = 0; i < captions.size(); ++i) {
    std::string row;
    for (char ch : captions[i]) row += ch == ' ' ? ' ' : (i == cursor ? '3' : '1');
    out += row + "\n";
  }
  return out;
}

// "name=value{children}" of a node, for what the editor left in general.reld.
std::string dump(RELOAD::Node* node) {
  if (!node) return "(none)";
  std::string s = RELOAD::NODENAME(node);
  if (RELOAD::NODETYPE(node) != RELOAD::ntNull) s += "=" + RELOAD::GETSTRING(node);
  std::string kids;
  for (RELOAD::Node* c = RELOAD::FIRSTCHILD(node); c; c = RELOAD::NEXTSIBLING(c)) {
    kids += (kids.empty() ? "" : " ") + dump(c);
  }
  return kids.empty() ? s : s + "{" + kids + "}";
}

class MouseOptionsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::remove_all(workingdir);
    std::filesystem::create_directories(workingdir);
    CLOSE_GENERAL_RELD();
    rows_at.clear();
  }
  void TearDown() override {
    CLOSE_GENERAL_RELD();
    close_lazily_closed_files();
    workingdir.clear();
    UiTest::TearDown();
  }
  void write_general(const std::vector<Tree>& mouse_children) {
    ASSERT_EQ(GameBuilder()
                  .add_lump("general.reld", general_reld_lump({Tree{"mouse", mouse_children}}))
                  .write_rpgdir(workingdir),
              "");
    CLOSE_GENERAL_RELD();
  }
};

TEST_F(MouseOptionsTest, HeroMovingRowsComeAndGoWithTheirValues) {
  write_general({Tree{"move_hero", 1, {Tree{"cancel_on_menu", 0}, Tree{"max_path_length", 0}}},
                 Tree{"click_keys", 1}});
  rows_at = {{3, ""}, {6, ""}, {8, ""}, {10, ""}};
  on_tick = &look_at_rows;
  // Down onto the first setting, Enter (off), Left (on), Right (off), cancel.
  play(taps({{1, SC_DOWN}, {3, SC_ENTER}, {5, SC_LEFT}, {7, SC_RIGHT}, {9, SC_ESC}}));
  EDIT_MOUSE_OPTIONS();

  const std::vector<std::string> all_on = {
      "Previous menu...",
      "Click on map to move the hero: YES",
      " Display destination: NO",
      " Cancel move on battles: YES",
      " Cancel move on textboxes: YES",
      " Cancel move on menus: NO",
      " Max tiles to walk: 0 (no limit)",
      "Show cursor even in full-screen: NO",
      "Open main menu on right-click: NO",
      "Click to advance text boxes: NO",
      "\"any key\", etc, include mouse: YES",
      "Mouse support on menus: NO",
      "Mouse support in battles: NO",
  };
  const std::vector<std::string> moving_off = {
      "Previous menu...",
      "Click on map to move the hero: NO",
      "Show cursor even in full-screen: NO",
      "Open main menu on right-click: NO",
      "Click to advance text boxes: NO",
      "\"any key\", etc, include mouse: YES",
      "Mouse support on menus: NO",
      "Mouse support in battles: NO",
  };
  // A change shows from the next tick, when the menu is rebuilt.
  EXPECT_EQ(rows_at[3], shapes(all_on, 1));
  EXPECT_EQ(rows_at[6], shapes(moving_off, 1));
  EXPECT_EQ(rows_at[8], shapes(all_on, 1));  // Left toggles as Right does
  EXPECT_EQ(rows_at[10], shapes(moving_off, 1));

  // In memory until the game writes the document; the hidden rows kept theirs.
  WRITE_GENERAL_RELD();
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(workingdir + "/general.reld", RELOAD::kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(dump(RELOAD::GETCHILDBYNAME(doc->root, "mouse")),
            "mouse{move_hero=0{cancel_on_menu=0 max_path_length=0} click_keys=1}");
  RELOAD::FREEDOCUMENT(doc);
}

// Taps of down (count times), then of keys, then cancel, two ticks apart.
std::vector<TwkkeysTick> down_then(int32_t count, const std::vector<int32_t>& keys) {
  std::vector<Tap> list;
  int32_t tick = 1;
  for (int32_t i = 0; i < count; ++i, tick += 2) list.push_back({tick, SC_DOWN});
  for (int32_t sc : keys) list.push_back({tick, sc}), tick += 2;
  list.push_back({tick, SC_ESC});
  return taps(list);
}

TEST_F(MouseOptionsTest, EachBooleanRowTogglesItsOwnSetting) {
  const std::vector<std::pair<int32_t, const char*>> rows = {
      {1, "/mouse/move_hero"},
      {2, "/mouse/move_hero/display_dest"},
      {3, "/mouse/move_hero/cancel_on_battle"},
      {4, "/mouse/move_hero/cancel_on_textbox"},
      {5, "/mouse/move_hero/cancel_on_menu"},
      {7, "/mouse/show_cursor"},
      {8, "/mouse/menu_right_click"},
      {9, "/mouse/click_textboxes"},
      {10, "/mouse/click_keys"},
      {11, "/mouse/mouse_menus"},
      {12, "/mouse/mouse_battles"},
  };
  for (const auto& [row, path] : rows) {
    SCOPED_TRACE(path);
    write_general({Tree{"move_hero", 1}});
    std::vector<bool> before;
    for (const auto& r : rows) before.push_back(GET_GEN_BOOL(r.second));
    play(down_then(row, {row % 2 ? SC_SPACE : SC_LEFT}));
    EDIT_MOUSE_OPTIONS();
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].second);
      EXPECT_EQ(GET_GEN_BOOL(rows[i].second), rows[i].first == row ? !before[i] : before[i]);
    }
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(MouseOptionsTest, MaxTilesToWalkWithinItsLimits) {
  struct Case {
    const char* name;
    int32_t stored;
    std::vector<int32_t> keys;
    int32_t want;
  } cases[] = {
      {"right steps up", 5, {SC_RIGHT}, 6},
      {"left from 0 wraps to the top", 0, {SC_LEFT, SC_LEFT}, 99999},
      {"typed digits append", 5, {SC_7, SC_3}, 573},
      {"typed past the top stops at 100000", 5, {SC_9, SC_9, SC_9, SC_9, SC_9, SC_9}, 100000},
      {"backspace", 57, {SC_BACKSPACE}, 5},
      {"a stored value past the top is corrected first", 250000, {SC_LEFT}, 99999},
      {"left and right on row 6 leave the booleans alone", 0, {SC_RIGHT, SC_SPACE, SC_ENTER}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_general({Tree{"move_hero", 1, {Tree{"max_path_length", c.stored}}}});
    play(down_then(6, c.keys));
    EDIT_MOUSE_OPTIONS();
    WRITE_GENERAL_RELD();
    CLOSE_GENERAL_RELD();  // read back from the file
    EXPECT_EQ(GET_GEN_INT("/mouse/move_hero/max_path_length"), c.want);
    EXPECT_TRUE(GET_GEN_BOOL("/mouse/move_hero"));
    if (input_replay_active) STOP_REPLAYING_INPUT("", 0);
  }
}

TEST_F(MouseOptionsTest, HelpAndLeavingByThePreviousMenuRow) {
  // F1 opens the help viewer, which takes the Esc at 40; Enter on "Previous
  // menu..." then leaves. Had no viewer opened, the Esc would have left.
  init_slices();  // the viewer is built of slices
  play(taps({{1, SC_F1}, {40, SC_ESC}, {70, SC_ENTER}}));
  EDIT_MOUSE_OPTIONS();
  EXPECT_GT(ticks_seen, 70);
  EXPECT_FALSE(GET_GEN_BOOL("/mouse/move_hero"));  // nothing toggled on the way out
  EXPECT_EQ(ui_run.modal_depth, 0);
}

TEST_F(MouseOptionsTest, GenIntGrabberWarnsOfAPathWithoutLimits) {
  write_general({});
  LogWatch log;
  press_now({SC_4});
  EXPECT_TRUE(GEN_INTGRABBER("/no/limits"));
  EXPECT_EQ(GET_GEN_INT("/no/limits"), 4);
  EXPECT_TRUE(log.has("gen_int_limits: no limits for \"/no/limits\""));
  press_now({});
  EXPECT_FALSE(GEN_INTGRABBER("/mouse/move_hero/max_path_length"));
  EXPECT_EQ(RELOAD::EXT::NODEBYPATH(GET_GENERAL_RELD(), "/mouse/move_hero/max_path_length"), nullptr);
}

}  // namespace
