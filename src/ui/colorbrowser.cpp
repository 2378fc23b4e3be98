/*
 * Runs a modal loop that reads input, works out which cell to highlight, draws the grid on the
 * draw page and swaps it into view. Two positions are tracked: the keyboard cursor, and the cell
 * under the mouse, which is found anew on each pass. The cell-to-colour conversions share the same
 * 16 x 16 size in both directions, so the drawn cell, the caption and the returned colour agree.
 */
#include "ui/colorbrowser.h"

#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "util/strings.h"

#include <string>
#include <utility>

namespace {

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// The grid: 16 x 16 cells of 12 pixels, its top-left corner at (64, 0).
constexpr int32_t kGridX = 64;
constexpr int32_t kGridY = 0;
constexpr int32_t kCell = 12;
constexpr int32_t kCells = 16;
constexpr int32_t kFlashColours = 18;  // the flash walks UI colours 0..17

// The right and bottom edges are excluded: x runs from 64 to 255 and y from 0 to 191.
bool over_grid(const MouseState& mouse) {
  return mouse.x >= kGridX && mouse.x < kGridX + kCells * kCell && mouse.y >= kGridY &&
         mouse.y < kGridY + kCells * kCell;
}

// Call it only when over_grid holds. At x = 100 the column is (100 - 64) / 12 = 3, but x = 60
// would also give column 0, as the division truncates towards zero.
XYPair cell_under(const MouseState& mouse) {
  return {(mouse.x - kGridX) / kCell, (mouse.y - kGridY) / kCell};
}

std::string padded(int32_t n) { return LPAD(std::to_string(n), " ", 4); }

}  // namespace

int32_t COLOR_BROWSER_256(int32_t start_colour) {
  const int32_t saved_visibility = GETCURSORVISIBILITY();
  HIDEMOUSECURSOR();
  SETKEYS();
  XYPair cursor = XY_FROM_INT(start_colour, kCells, kCells);
  bool mouse_mode = false;
  int32_t flash = 0;
  // Cancelling leaves the loop without touching this, so the caller gets its own value back.
  int32_t result = start_colour;

  while (true) {
    SETWAIT(17, 55);
    SETKEYS();
    const MouseState& mouse = READMOUSE();
    // This stays set until the browser closes. Before the first movement, a pointer that merely
    // rests on the grid doesn't take the highlight from the keyboard cursor.
    if (mouse.moved) mouse_mode = true;
    if (pressed(SC_F1)) SHOW_HELP("color_browser");
    if (pressed(CC_UP)) LOOPVAR(cursor.y, 0, kCells - 1, -1);
    if (pressed(CC_DOWN)) LOOPVAR(cursor.y, 0, kCells - 1, 1);
    if (pressed(CC_LEFT)) LOOPVAR(cursor.x, 0, kCells - 1, -1);
    if (pressed(CC_RIGHT)) LOOPVAR(cursor.x, 0, kCells - 1, 1);
    const bool over = over_grid(mouse);
    const XYPair hovered = over ? cell_under(mouse) : XYPair{0, 0};
    if (over) {
      // Any held button drags the cursor along, but the colour is chosen on the release of the
      // left one.
      if (mouse.buttons) cursor = hovered;
      if (mouse.release & 1) {
        result = INT_FROM_XY(hovered, kCells, kCells);
        break;
      }
    }
    if (ENTER_OR_SPACE()) {
      result = INT_FROM_XY(cursor, kCells, kCells);
      break;
    }
    // A right-button release cancels outside the grid only; over a cell it has merely moved the
    // cursor.
    if (pressed(CC_CANCEL) || ((mouse.release & 2) && !over)) break;

    const XYPair shown = mouse_mode && over ? hovered : cursor;
    const int32_t shown_colour = INT_FROM_XY(shown, kCells, kCells);
    const int32_t flash_colour = drawing_hooks.uilook(flash);
    CLEARPAGE(ui_run.dpage, -1);
    if (Frame* fr = VPAGE_FRAME(ui_run.dpage)) {
      for (int32_t c = 0; c < kCells * kCells; ++c) {
        const XYPair at = XY_FROM_INT(c, kCells, kCells);
        RECTANGLE(fr, kGridX + at.x * kCell, kGridY + at.y * kCell, kCell, kCell, c);
      }
      DRAWBOX(fr, kGridX + shown.x * kCell, kGridY + shown.y * kCell, kCell, kCell, flash_colour, 1);
      // When the mouse highlights another cell, the keyboard cursor is marked as well, since Enter
      // or Space takes the cursor's cell and not the highlighted one.
      if (cursor.x != shown.x || cursor.y != shown.y) {
        DRAWANTS(fr, kGridX + cursor.x * kCell, kGridY + cursor.y * kCell, kCell, kCell, flash_colour);
      }
    }
    EDGEPRINT(std::string(1, '\x02'), mouse.x - 2, mouse.y - 2, flash_colour, ui_run.dpage);
    const std::string caption = "Color " + std::to_string(shown_colour);
    EDGEPRINT(caption, 320 - TEXTWIDTH(caption, 1), 192, drawing_hooks.uilook(1), ui_run.dpage);
    const RGBcolor& rgb = masterpal[shown_colour];
    EDGEPRINT("RGB" + padded(rgb.r) + padded(rgb.g) + padded(rgb.b), 0, 192, drawing_hooks.uilook(1), ui_run.dpage);
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    // The flash steps just on the passes where DOWAIT returns true, so its speed is separate from
    // the redraw rate.
    if (DOWAIT()) LOOPVAR(flash, 0, kFlashColours - 1, 1);
  }
  SETCURSORVISIBILITY(saved_visibility);
  return result;
}
