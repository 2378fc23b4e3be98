/*
 * Edits a text inside a text slice, whose own data holds the string, the cursor and the scroll
 * position for the whole session. The main loop passes each tick's keys through STREDIT, writes
 * the result back to the slice, and then handles cancel, function keys and scrolling. A second
 * loop slides the box out before the string is copied and the tree deleted.
 */
#include "ui/stringeditor.h"

#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"
#include "ui/lineedit.h"
#include "ui/menus.h"

#include <algorithm>

namespace {

constexpr int32_t kLineLimit = 18;
constexpr int32_t kStartY = 200;  // below the box's place, where it slides from and to

bool pressed(int32_t key) { return KEYVAL(key) > 1; }
// Also true for a value of 1, which pressed() rejects.
bool down(int32_t key) { return KEYVAL(key) != 0; }

// Root (size of the screen) > padded container > background rectangle > text.
Slice* build_editor_tree(const std::string& text, Slice*& textsl) {
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  root->Y = kStartY;
  root->Width = resolution.x;
  root->Height = resolution.y;
  Slice* pad = NEWSLICEOFTYPE(slContainer, root);
  pad->Fill = 1;
  pad->PaddingTop = pad->PaddingLeft = pad->PaddingRight = pad->PaddingBottom = 4;
  RectangleSliceData rect;
  rect.bgcol = -1;  // UI colour 0, "Background"
  rect.border = 0;
  Slice* box = NEWRECTANGLESLICE(pad, rect);
  box->Fill = 1;
  box->PaddingTop = box->PaddingLeft = box->PaddingRight = box->PaddingBottom = 8;
  TextSliceData dat;
  dat.s = text;
  dat.wrap = true;
  dat.line_limit = kLineLimit;
  dat.show_insert = true;
  textsl = NEWTEXTSLICE(box, dat);
  textsl->Fill = 1;
  return root;
}

void draw_editor(Slice* root, int32_t holdpage, const MenuState* scroll) {
  // The box moves between frames, so the saved screen is restored first to wipe its last position.
  COPYPAGE(holdpage, vpage);
  DRAWSLICE(root, vpage);
  if (scroll) DRAW_FULLSCREEN_SCROLLBAR(*scroll, 0, vpage, 2);
  SETVISPAGE(vpage, true);
  DOWAIT();
}

}  // namespace

std::string MULTILINE_STRING_EDITOR(const std::string& text, const std::string& helpkey, bool ask_to_keep) {
  Slice* textsl = nullptr;
  Slice* root = build_editor_tree(text, textsl);
  TextSliceData* dat = GETTEXTSLICEDATA(textsl);
  const int32_t holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, holdpage);
  COPYPAGE(vpage, ui_run.dpage);
  // Function keys and scroll adjustment wait for 25 ticks, well past the 10 that the slide takes;
  // typing and cancel work at once.
  int32_t countdown = 25;
  MenuState scroll;
  scroll.size = 17;
  SETKEYS(true);
  while (true) {
    SETWAIT(30);
    SETKEYS(true);
    std::string edited = dat->s;
    // The wrap width is in characters of 8 pixels: a slice 296 wide gives 37.
    const int32_t line = STREDIT(edited, dat->insert, 9999999, dat->line_limit, textsl->Width / 8);
    CHANGETEXTSLICE(textsl, edited);
    if (pressed(CC_CANCEL)) {
      if (dat->s == text || !ask_to_keep) break;
      const int32_t answer = TWOCHOICE("Keep changes to this text?", "Yes", "No", 0, -1);
      if (answer == 1) {
        // The result is read from the slice at the end, so declining means putting the old text
        // back. An answer of -1 matches neither test and editing goes on.
        CHANGETEXTSLICE(textsl, text);
        break;
      }
      if (answer == 0) break;
    }
    if (countdown == 0) {
      if (down(SC_F1) && !helpkey.empty()) SHOW_HELP(helpkey);
      if (down(SC_F2)) EXPORT_STRING_TO_FILE(dat->s);
      if (down(SC_F3)) {
        std::string s = dat->s;
        IMPORT_STRING_FROM_FILE(s);
        CHANGETEXTSLICE(textsl, s);
      }
      int32_t first = std::min(dat->first_line, line - 1);
      first = std::max(first, line - dat->line_limit + 2);
      dat->first_line = std::clamp(first, 0, std::max(0, dat->line_count - dat->line_limit));
    }
    countdown = std::max(countdown - 1, 0);
    root->Y = std::max(root->Y - 20, 0);
    scroll.top = dat->first_line;
    scroll.first = 0;
    scroll.last = dat->line_count - 1;
    draw_editor(root, holdpage, &scroll);
  }
  std::string result;
  while (true) {
    SETKEYS(false);
    SETWAIT(17);
    root->Y += 20;
    if (root->Y > kStartY) break;
    draw_editor(root, holdpage, nullptr);
  }
  // dat belongs to the tree, so the copy must precede DELETESLICE.
  result = dat->s;
  FREEPAGE(holdpage);
  DELETESLICE(root);
  return result;
}
