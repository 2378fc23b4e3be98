// The slice editor and its detail editor end to end on the demo game: F8 on
// the item screen opens the editor on the screen's tree; recorded keys edit
// the tree, leave, open it again and change the description box in the
// detail editor; then a Sprite slice is added, the portrait browser picks
// record 5 by typing "5", and F2 exports the tree as "items.slice", which is
// compared with its golden document. The editors' views are compared with
// goldens.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens.
#include "e2e/e2eutil.h"
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gfx/frame.h"
#include "input/keys.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/spritefiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace {

class SliceEditorRunTest : public e2e::TarnwickRunTest {};

// Keys pressed one after another, each down for one tick and up the next; a
// step may hold several keys at once.
struct KeyScript {
  std::vector<e2e::Hold> holds;
  std::vector<std::pair<int32_t, std::string>> typed;  // text typed at a tick
  int32_t tick = 0;
  // A key that also types its text (type-to-select and file names read text).
  void type(uint8_t sc, const std::string& text) {
    typed.push_back({tick, text});
    press({sc});
  }
  void press(std::initializer_list<uint8_t> chord, int32_t times = 1) {
    for (int32_t i = 0; i < times; ++i) {
      for (uint8_t sc : chord) holds.push_back({sc, tick, tick});
      tick += 2;
    }
  }
  void wait(int32_t ticks) { tick += ticks; }
};

// new_game_recording with the typed texts.
std::string recording_of(const KeyScript& s, int32_t ticks) {
  std::vector<TwkkeysTick> out;
  for (int32_t t = 0; t < ticks; ++t) out.push_back({t, 55});
  out[10].keys = {{SC_ENTER, 7}, {SC_ANY_ENTER, 7}};
  out[11].keys = {{SC_ENTER, 0}, {SC_ANY_ENTER, 0}};
  for (const e2e::Hold& h : s.holds) {
    out[h.from].keys.push_back({h.scancode, 7});
    for (int32_t t = h.from + 1; t <= h.to; ++t) out[t].keys.push_back({h.scancode, 1});
    out[h.to + 1].keys.push_back({h.scancode, 0});
  }
  for (const auto& [tick, text] : s.typed) out[tick].text = text;
  return twkkeys_lump(out, 0.0);
}

// The demo game with six portraits (records 0 to 5, 50 x 50, each its own pattern).
GameBuilder demo_with_portraits() {
  DemoVariant variant;
  variant.gen = {{genHighestPortrait, 5}};
  GameBuilder game = demo_game(variant);
  game.add_lump("portraits.rgfx", lump_written_in_scratch("portraits.rgfx", [](const std::string& folder) {
    std::vector<std::pair<int32_t, Frame*>> records;
    for (int32_t r = 0; r < 6; ++r) records.emplace_back(r, frames_from_pixels(50, 50, {pattern_pixels(50, 50, r)}));
    write_rgfx_file(folder + "/portraits.rgfx", 8, records);
    for (auto& record : records) FRAME_UNLOAD(&record.second);
  }));
  return game;
}

// Checkpoints are written every tick (-autosnap 1) by map mode, the item
// screen and both editors, not by the dialogs they open; so the numbers
// below follow from the script.
struct Checkpoint {
  int32_t n;
  const char* golden;
  const char* shows;
};

TEST_F(SliceEditorRunTest, TheItemScreensTreeIsEditedAndItsDescriptionBoxChanged) {
  KeyScript s;
  s.tick = 34;
  s.press({SC_SPACE});  // the opening box goes
  s.wait(4);
  s.press({SC_ESC});  // the main menu
  s.wait(2);
  s.press({SC_ENTER});  // Items
  s.wait(6);
  // The tree editor.
  s.press({SC_F8});
  s.wait(2);
  s.press({SC_DOWN}, 16);  // the item list
  s.press({SC_H});
  s.wait(2);
  s.press({SC_F5});
  s.wait(2);
  s.press({SC_EQUALS});  // the type chooser
  s.wait(2);
  s.press({SC_DOWN}, 3);
  s.press({SC_ENTER});  // Rectangle
  s.wait(2);
  s.press({SC_LEFT_SHIFT, SC_SHIFT, SC_RIGHT});
  s.wait(2);
  s.press({SC_DELETE});
  s.wait(2);
  s.press({SC_UP});
  s.press({SC_ENTER});  // Yes
  s.wait(2);
  s.press({SC_UP}, 9);  // the exit button, which has a special lookup code
  s.press({SC_DELETE});
  s.wait(2);
  s.press({SC_DOWN});  // dismisses the notification, so the cursor stays
  s.wait(2);
  s.press({SC_ESC});
  s.wait(6);
  // The detail editor on the description box.
  s.press({SC_F8});
  s.wait(2);
  s.press({SC_END});
  s.press({SC_UP});
  s.press({SC_ENTER});
  s.wait(2);
  s.press({SC_TAB});
  s.wait(2);
  s.press({SC_DOWN}, 7);  // Fill Parent
  s.press({SC_ENTER});
  s.wait(2);
  s.press({SC_UP}, 4);  // X
  s.press({SC_RIGHT}, 4);
  s.wait(2);
  s.press({SC_DOWN}, 6);  // Style
  s.press({SC_RIGHT});
  s.wait(2);
  s.press({SC_DOWN}, 7);  // Visible
  s.press({SC_ENTER});
  s.wait(2);
  s.press({SC_ENTER});
  s.wait(2);
  s.press({SC_ESC});
  s.wait(2);
  s.press({SC_ESC});
  s.wait(6);
  // A portrait picked in the sprite browser, and the tree exported.
  s.wait(8);
  s.press({SC_F8});
  s.wait(2);
  s.press({SC_EQUALS});  // on Exit Menu: appended to the root
  s.wait(2);
  s.press({SC_DOWN});
  s.press({SC_ENTER});  // Sprite
  s.wait(2);
  s.press({SC_ENTER});  // its detail editor
  s.wait(2);
  s.press({SC_DOWN}, 6);  // [Sprite settings] (the first Down goes as the editor opens)
  s.press({SC_ENTER});
  s.wait(2);
  s.press({SC_DOWN});  // Type
  s.press({SC_RIGHT}, 8);  // Portrait
  s.wait(2);
  s.press({SC_DOWN});  // Spriteset
  s.press({SC_ENTER});  // the portrait browser
  s.wait(4);
  s.type(SC_5, "5");
  s.wait(2);
  s.press({SC_ENTER});  // record 5
  s.wait(4);
  s.press({SC_ESC});
  s.wait(2);
  s.press({SC_F2});  // the export prompt
  s.wait(2);
  for (const auto& [key, letter] : std::vector<std::pair<uint8_t, std::string>>{
           {SC_I, "i"}, {SC_T, "t"}, {SC_E, "e"}, {SC_M, "m"}, {SC_S, "s"}})
    s.type(key, letter);
  s.press({SC_ENTER, SC_ANY_ENTER});  // the prompt reads Enter as the backend reports it
  s.wait(4);
  s.press({SC_ESC});
  s.wait(6);
  // Off the item screen (its tree, holding the portrait, goes) and the menu.
  s.press({SC_ESC});
  s.wait(4);
  s.press({SC_ESC});
  s.wait(6);
  const std::string text = play(demo_with_portraits(), recording_of(s, s.tick + 10), 1);
  EXPECT_EQ(e2e::lines_with(text, "eak"), std::vector<std::string>{});  // no leak report

  const Checkpoint tree_editor[] = {
      {46, "sliceedit_open.png", "the editor's first tick: every row of the item screen's tree"},
      {82, "sliceedit_collapsed.png", "H: the item list collapsed to +[600]"},
      {86, "sliceedit_noroot.png", "F5: no row for the root, children unindented"},
      {88, "sliceedit_added.png", "= and Rectangle: a Rectangle before the item list, the cursor on it"},
      {92, "sliceedit_adopted.png", "Shift+Right: the Rectangle the button grid's last child"},
      {96, "sliceedit_deleted.png", "Delete and Yes: the Rectangle gone, the cursor on the item list"},
      {117, "sliceedit_refused.png", "Delete on the exit button refused: the tree as it was"},
      {120, "sliceedit_left.png", "Esc: the item screen again"},
  };
  const Checkpoint detail_editor[] = {
      {131, "sliceedit_detail_open.png", "Enter on the description box: the rows, sections closed"},
      {133, "sliceedit_detail_sections.png", "Tab: every section open"},
      {152, "sliceedit_detail_nofill.png", "Fill Parent off: X and Y shown, the cursor kept on Fill Parent"},
      {170, "sliceedit_detail_x.png", "Right 4 times on X: X 4, the box moved"},
      {188, "sliceedit_detail_style.png", "Right on Style: style 2 and its colours"},
      {204, "sliceedit_detail_hidden.png", "Enter on Visible: the box hidden"},
      {212, "sliceedit_detail_back.png",
       "Esc: the tree view, the box shown again; no root row, as F5 in the first instance saved it"},
      {224, "sliceedit_detail_left.png", "Esc: the item screen with the changed box"},
  };
  const Checkpoint sprite_browser[] = {
      {278, "sliceedit_sprite_picked.png", "typing 5 and Enter in the portrait browser: Spriteset 5"},
      {290, "sliceedit_sprite_shown.png", "Esc twice: the item screen shows portrait 5 at the corner"},
  };
  for (std::span<const Checkpoint> group : {std::span<const Checkpoint>(tree_editor),
                                             std::span<const Checkpoint>(detail_editor),
                                             std::span<const Checkpoint>(sprite_browser)})
    for (const Checkpoint& c : group) {
      SCOPED_TRACE(std::string(c.golden) + ": " + c.shows);
      expect_golden(c.n, c.golden);
    }

  // F2's export: the tree as the editor left it, the portrait last.
  const std::string exported = (checkpoint(0).parent_path() / "items.slice").string();
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(exported, 0);
  ASSERT_NE(doc, nullptr) << exported;
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc);
  RELOAD::Node* children = RELOAD::GETCHILDBYNAME(root, "children");
  ASSERT_NE(children, nullptr);
  RELOAD::Node* last = RELOAD::CHILDBYINDEX(children, RELOAD::NUMCHILDREN(children) - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(last, "sprtype"), 8);
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(last, "rec"), 5);
  const std::string golden_file = std::string(TW_GOLDEN_DIR) + "/sliceedit_items.slice";
  if (std::getenv("TW_UPDATE_GOLDEN")) std::filesystem::copy_file(exported, golden_file,
                                                                   std::filesystem::copy_options::overwrite_existing);
  RELOAD::Doc* expected = RELOAD::LOADDOCUMENT(golden_file, 0);
  ASSERT_NE(expected, nullptr) << golden_file;
  EXPECT_TRUE(RELOAD::EXT::COMPARENODES(root, RELOAD::DOCUMENTROOT(expected), false, true));
  RELOAD::FREEDOCUMENT(expected);
  RELOAD::FREEDOCUMENT(doc);
}

}  // namespace
