/*
 * Lets a player type text with only directions, confirm and cancel. The player overload picks an
 * ArrowSet, from the gamepad nodes of the general data or the built-in defaults, and passes it to
 * the modal loop. The loop keeps the text and cursor position in locals, builds a KeyboardTree
 * once and, each tick, polls input, updates the slices, draws them into ui_run.dpage and swaps
 * that page with vpage. A saved copy of the caller's screen serves as the backdrop.
 */
#include "ui/virtualkeyboard.h"

#include "formats/reloadext.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "os/debug.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "ui/dialogs.h"
#include "util/util.h"

#include <algorithm>

// A character's index fixes its cell: the column is index % 13 and the row index / 13, so
// reordering the string moves keys. The length must stay 91 or the static_assert below fails.
const char kVirtualKeyboardChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz 1234567890',.;:?!@#$%^&*~_+-=()[]{}<>/";

namespace {

constexpr int32_t kColumns = 13;
constexpr int32_t kRows = 7;
constexpr int32_t kCharCount = kColumns * kRows;
static_assert(sizeof(kVirtualKeyboardChars) - 1 == kCharCount);

// A colour code for UI colour role.
constexpr int32_t ui_code(int32_t role) { return -1 - role; }

bool key_pressed(int32_t key) { return key != 0 && KEYVAL(key) > 1; }

Slice* new_rect(Slice* parent, int32_t w, int32_t h, int32_t bg_role) {
  RectangleSliceData dat;
  dat.bgcol = ui_code(bg_role);
  dat.border = -2;
  Slice* sl = NEWRECTANGLESLICE(parent, dat);
  sl->Width = w;
  sl->Height = h;
  return sl;
}

Slice* new_text(Slice* parent, const std::string& s, int32_t col_role, bool centred) {
  TextSliceData dat;
  dat.s = s;
  dat.col = ui_code(col_role);
  dat.outline = true;
  Slice* sl = NEWTEXTSLICE(parent, dat);
  if (centred) sl->AnchorHoriz = sl->AlignHoriz = sl->AnchorVert = sl->AlignVert = 1;
  return sl;
}

// Owns the dialog's slices through root; the other pointers refer to slices beneath it and must
// not be used after the destructor has run. Copying is disabled because two copies would delete
// the same root.
struct KeyboardTree {
  Slice* root = nullptr;
  Slice* cursor = nullptr;
  Slice* del = nullptr;
  Slice* done = nullptr;
  Slice* entry = nullptr;

  explicit KeyboardTree(int32_t maxlen) {
    root = NEWSLICEOFTYPE(slSpecial, nullptr);
    root->Fill = 1;
    RectangleSliceData boxdat;
    boxdat.style = 0;
    Slice* box = NEWRECTANGLESLICE(root, boxdat);
    box->Width = 210;
    box->Height = 80;
    box->AnchorHoriz = box->AlignHoriz = 1;
    box->AnchorVert = 0;
    box->AlignVert = 1;
    box->Y = 10;
    Slice* grid = new_rect(box, 130, 70, 0);
    grid->X = 20;
    grid->Y = 5;
    cursor = new_rect(grid, 10, 10, 7);
    for (int32_t i = 0; i < kCharCount; ++i) {
      Slice* ch = new_text(grid, std::string(1, kVirtualKeyboardChars[i]), 1, false);
      // Cells are 10 pixels square: index 15, 'P', gives column 2 and row 1, so X 20 and Y 10. The
      // modal loop places the cursor with the same step.
      ch->X = (i % kColumns) * 10;
      ch->Y = (i / kColumns) * 10;
    }
    Slice* column = NEWSLICEOFTYPE(slContainer, box);
    column->Width = 48;
    column->Height = 32;
    column->AnchorHoriz = column->AlignHoriz = 2;
    column->X = -10;
    column->Y = 15;
    del = new_rect(column, 40, 12, 0);
    done = new_rect(column, 40, 12, 0);
    done->Y = 20;
    for (Slice* b : {del, done}) b->AnchorHoriz = b->AlignHoriz = 1;
    new_text(del, "DEL", 1, true);
    new_text(done, "DONE", 1, true);
    RectangleSliceData linedat;
    linedat.style = 0;
    Slice* line = NEWRECTANGLESLICE(root, linedat);
    // Eight pixels a character plus a 20 pixel margin, at most 320: maxlen 10 gives 100, while 38
    // would give 324 and is held to 320. The sum is 64-bit so a huge maxlen cannot overflow before
    // the clamp.
    line->Width = maxlen < 0 ? 320 : static_cast<int32_t>(std::min<int64_t>(320, int64_t{maxlen} * 8 + 20));
    line->Height = 20;
    line->AnchorHoriz = line->AlignHoriz = line->AnchorVert = line->AlignVert = 1;
    line->Y = -4;
    entry = new_text(line, "", 13, true);
  }
  ~KeyboardTree() { DELETESLICE(root); }
  KeyboardTree(const KeyboardTree&) = delete;
  KeyboardTree& operator=(const KeyboardTree&) = delete;
};

void fill(Slice* rect, int32_t role) { CHANGERECTANGLESLICE(rect, -2, ui_code(role)); }

}  // namespace

ArrowSet DEFAULT_ARROWSET() { return ArrowSet{}; }

ArrowSet ARROWSET_FROM_RELOAD(RELOAD::Node* node) {
  ArrowSet a;
  a.up = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "UP", a.up));
  a.right = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "RIGHT", a.right));
  a.down = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "DOWN", a.down));
  a.left = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "LEFT", a.left));
  a.confirm = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "A", 0));
  // The default Space and Ctrl are dropped, so a set read from a node confirms with one key only,
  // even when the fallback below supplies it.
  a.confirm2 = a.confirm3 = 0;
  if (a.confirm == 0) {
    DEBUG("WARNING: gamepad node has no confirm, using default");
    a.confirm = ArrowSet{}.confirm;
  }
  a.cancel = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "B", 0));
  a.cancel2 = static_cast<int32_t>(RELOAD::GETCHILDNODEINT(node, "X", 0));
  // One cancel key is enough: with B absent and X present, cancel stays 0 and cancel2 does the
  // work.
  if (a.cancel == 0 && a.cancel2 == 0) {
    DEBUG("WARNING: gamepad node has no cancel, using default");
    a.cancel = ArrowSet{}.cancel;
  }
  return a;
}

ArrowSet ARROWSET_FOR_MULTIPLAYER_GAMEPAD(int32_t player) {
  RELOAD::Node* root = GET_GENERAL_RELD();
  RELOAD::Node* node = nullptr;
  if (player == 0) {
    node = RELOAD::GETCHILDBYNAME(root, "gamepad");
  } else if (player >= 1 && player <= 3) {
    node = RELOAD::EXT::NODEBYPATH(root, "/multiplayer_gamepads/player[" + std::to_string(player) + "]");
  }
  if (!node) {
    DEBUG("arrowset_for_multiplayer_gamepad: failed to find node for player " + std::to_string(player) +
          ". using default arrowset instead");
    return DEFAULT_ARROWSET();
  }
  return ARROWSET_FROM_RELOAD(node);
}

bool KEYVAL_ARROWSET_UP(const ArrowSet& a) { return key_pressed(a.up); }
bool KEYVAL_ARROWSET_RIGHT(const ArrowSet& a) { return key_pressed(a.right); }
bool KEYVAL_ARROWSET_DOWN(const ArrowSet& a) { return key_pressed(a.down); }
bool KEYVAL_ARROWSET_LEFT(const ArrowSet& a) { return key_pressed(a.left); }
bool KEYVAL_ARROWSET_CONFIRM(const ArrowSet& a) {
  return key_pressed(a.confirm) || key_pressed(a.confirm2) || key_pressed(a.confirm3);
}
bool KEYVAL_ARROWSET_CANCEL(const ArrowSet& a) { return key_pressed(a.cancel) || key_pressed(a.cancel2); }

std::string GAMEPAD_VIRTUAL_KEYBOARD(const std::string& text, int32_t maxlen, int32_t player) {
  ArrowSet arrows;
  if (player < -1 || player > 3) {
    DEBUG("WARNING: gamepad_virtual_keyboard: can't get arrowset for multi_player " + std::to_string(player));
  } else if (player >= 0) {
    arrows = ARROWSET_FOR_MULTIPLAYER_GAMEPAD(player);
  }
  DEBUGINFO("gamepad_virtual_keyboard player=" + std::to_string(player));
  return GAMEPAD_VIRTUAL_KEYBOARD(arrows, text, maxlen);
}

std::string GAMEPAD_VIRTUAL_KEYBOARD(const ArrowSet& arrows, const std::string& start, int32_t maxlen) {
  DEBUGINFO("ArrowSet " + std::to_string(arrows.up) + "," + std::to_string(arrows.right) + "," +
            std::to_string(arrows.down) + "," + std::to_string(arrows.left) +
            " confirm=" + std::to_string(arrows.confirm) + " cancel=" + std::to_string(arrows.cancel));
  std::string text = start;
  const int32_t holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, holdpage);
  COPYPAGE(vpage, ui_run.dpage);
  KeyboardTree tree(maxlen);
  int32_t col = 0, row = 0;
  int32_t button = 0;  // 0 DEL, 1 DONE, while col is -1
  int32_t flash = 0, del_flash = 0;
  bool changed = true;
  SETKEYS(false);
  while (true) {
    SETWAIT(17);
    SETKEYS(false);
    if (GETQUITFLAG()) break;
    flash ^= 1;
    // Cancel deletes the last character wherever the cursor is and does not close the keyboard;
    // DEL flashes for five ticks to show it.
    if (KEYVAL_ARROWSET_CANCEL(arrows)) {
      del_flash = 5;
      if (!text.empty()) text.pop_back();
      changed = true;
    }
    // Confirm is handled before the directions, so when both arrive in one tick it acts on the key
    // highlighted in the frame already shown.
    if (KEYVAL_ARROWSET_CONFIRM(arrows)) {
      if (col >= 0) {
        // A start text longer than maxlen is kept whole; the limit only refuses further
        // characters.
        if (maxlen < 0 || static_cast<int64_t>(text.size()) < maxlen)
          text += kVirtualKeyboardChars[row * kColumns + col];
      } else if (button == 0) {
        if (!text.empty()) text.pop_back();
      } else {
        break;
      }
      changed = true;
    }
    const bool up = KEYVAL_ARROWSET_UP(arrows), dn = KEYVAL_ARROWSET_DOWN(arrows);
    const bool lf = KEYVAL_ARROWSET_LEFT(arrows), rt = KEYVAL_ARROWSET_RIGHT(arrows);
    if (up || dn || lf || rt) changed = true;
    // col runs from -1 to 12, with -1 standing for the button column. row is left alone there, so
    // moving back into the grid returns to the same row, at column 0 going right or column 12
    // going left.
    if (col >= 0) {
      if (up) LOOPVAR(row, 0, kRows - 1, -1);
      if (dn) LOOPVAR(row, 0, kRows - 1, 1);
      if (lf) LOOPVAR(col, -1, kColumns - 1, -1);
      if (rt) LOOPVAR(col, -1, kColumns - 1, 1);
    } else if (up || dn) {
      button ^= 1;
    } else if (rt) {
      col = 0;
    } else if (lf) {
      col = kColumns - 1;
    }
    if (changed) {
      tree.cursor->Visible = col >= 0;
      tree.cursor->X = std::max(col, 0) * 10;
      tree.cursor->Y = row * 10;
      CHANGETEXTSLICE(tree.entry, text);
      changed = false;
    }
    // The buttons go back to the background each tick, so a DEL flash ends.
    fill(tree.del, 0);
    fill(tree.done, 0);
    fill(tree.cursor, 7 + flash);
    if (col < 0) fill(button == 0 ? tree.del : tree.done, 7 + flash);
    if (del_flash > 0) {
      --del_flash;
      fill(tree.del, 7 + flash);
    }
    DRAWSLICE(tree.root, ui_run.dpage);
    // The finished frame becomes vpage, and the page it replaces is overwritten with the saved
    // backdrop to wipe earlier drawing. An odd number of frames leaves the two page numbers
    // exchanged on return, so callers must read them afresh.
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    COPYPAGE(holdpage, ui_run.dpage);
    DOWAIT();
  }
  FREEPAGE(holdpage);
  return text;
}
