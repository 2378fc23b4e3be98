// The slice editor and its detail editor end to end on the demo game: F8 on
// the item screen opens the editor on the screen's tree; recorded keys edit
// the tree, leave, open it again and change the description box in the
// detail editor. The editors' views are compared with goldens.
//
// TW_UPDATE_GOLDEN=1 writes the images of this run as the new goldens.
#include "e2e/e2eutil.h"
#include "input/keys.h"
#include "support/demogame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class SliceEditorRunTest : public e2e::TarnwickRunTest {};

// Keys pressed one after another, each down for one tick and up the next; a
// step may hold several keys at once.
struct KeyScript {
  std::vector<e2e::Hold> holds;
  int32_t tick = 0;
  void press(std::initializer_list<uint8_t> chord, int32_t times = 1) {
    for (int32_t i = 0; i < times; ++i) {
      for (uint8_t sc : chord) holds.push_back({sc, tick, tick});
      tick += 2;
    }
  }
  void wait(int32_t ticks) { tick += ticks; }
};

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
  const std::string text = play(demo_game(), e2e::new_game_recording(s.tick + 10, s.holds), 1);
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
  for (const auto* group : {&tree_editor, &detail_editor})
    for (const Checkpoint& c : *group) {
      SCOPED_TRACE(std::string(c.golden) + ": " + c.shows);
      expect_golden(c.n, c.golden);
    }
}

}  // namespace
