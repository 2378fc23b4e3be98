/*
 * Shows the modal boxes of the program: a notice that waits for a key, a sliding warning with
 * scrolling text, and a choice menu on which the two-way and yes/no questions are built. Each
 * works over a copy of the shown page, so the picture beneath survives. The choice menu also
 * brackets its loop with a push and a pop of the input, palette, resolution and page state, which
 * must pair up and may nest through a stack. The last part hands these dialogs to lower layers as
 * function pointers.
 */
#include "ui/dialogs.h"

#include "backends/backends.h"
#include "backends/music_sdl.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/sanity.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "image/overlays.h"
#include "input/input.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/process.h"
#include "text/font.h"
#include "text/markup.h"
#include "text/text.h"
#include "ui/gamemenus.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"
#include "ui/musicmenu.h"
#include "util/report.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t ui_colour(int32_t role) { return drawing_hooks.uilook(role); }
bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// Relative position codes: the centre of the page, the bottom (or right) edge.
constexpr int32_t kPosCentred = 40400000;
constexpr int32_t kPosEnd = 80800000;

}  // namespace

// ---- Saved state around dialogs -----------------------------------------------------

void PUSH_AND_RESET_GFXIO_STATE() {
  // Each setting is read just before the call that changes it; reading it later would save the
  // dialog's value in place of the caller's.
  GfxIOState saved;
  ENSURE_NORMAL_PALETTE();
  saved.cursor_visibility = GETCURSORVISIBILITY();
  SHOWMOUSECURSOR();
  ++ui_run.modal_depth;
  GET_KEY_MAPPINGS(saved.key_mappings);
  SET_BASIC_KEY_MAPPINGS();
  // Read the keys again now that the mappings have changed, so the dialog doesn't start from a
  // state made with the caller's mappings.
  SETKEYS(false);
  // Inside a nested dialog this is already true, which tells the matching pop to leave the
  // resolution unlocked for the outer one.
  saved.resolution_unlocked = RESOLUTION_UNLOCKED();
  UNLOCK_RESOLUTION(gamedata_game.gen[genScreenWidth], gamedata_game.gen[genScreenHeight]);
  saved.speed_control = speedcontrol;
  speedcontrol = true;
  saved.shown_page = vpage;
  saved.draw_page = ui_run.dpage;
  ui_run.gfxio_state_stack.push_back(std::move(saved));
}

void POP_GFXIO_STATE() {
  // An extra pop is reported and changes nothing, so modal_depth stays in step with the stack.
  if (ui_run.gfxio_state_stack.empty()) {
    debugc(errShowBug, "POP_GFXIO_STATE: Unmatched call!");
    return;
  }
  // Move the entry out first, because pop_back destroys it.
  GfxIOState saved = std::move(ui_run.gfxio_state_stack.back());
  ui_run.gfxio_state_stack.pop_back();
  RESTORE_PREVIOUS_PALETTE();
  SETCURSORVISIBILITY(saved.cursor_visibility);
  --ui_run.modal_depth;
  SET_KEY_MAPPINGS(saved.key_mappings);
  SETKEYS(false);
  // Lock again only if the push found it locked. The window may have been resized in between, so
  // with a game running the game's own size is set before the lock.
  if (!saved.resolution_unlocked) {
    if (gamedata_run.fade_game_link.game_running())
      SET_RESOLUTION(gamedata_game.gen[genScreenWidth], gamedata_game.gen[genScreenHeight]);
    LOCK_RESOLUTION();
  }
  speedcontrol = saved.speed_control;
  // The page numbers are restored, not their contents: code that swapped vpage and dpage an odd
  // number of times would otherwise leave them exchanged for the caller.
  vpage = saved.shown_page;
  ui_run.dpage = saved.draw_page;
}

// ---- NOTIFICATION ---------------------------------------------------------------------------

int32_t NOTIFICATION(const std::string& msg, bool shrink) {
  // Notices can nest, as the debug layer also reaches this function through its hook. Up to five
  // may be open; a sixth is reported and returns 0, as if no key had been pressed.
  if (ui_run.notification_depth >= 5) {
    showbug("notification() reentered excessively, with message:\n" + msg);
    return 0;
  }
  ++ui_run.notification_depth;
  ENSURE_NORMAL_PALETTE();
  const int32_t visibility = GETCURSORVISIBILITY();
  DEFAULTMOUSECURSOR();
  // The box goes on a temporary copy, so vpage keeps its picture and needs no repair afterwards.
  const int32_t page = ALLOCATEPAGE(-1, -1, -1);
  COPYPAGE(vpage, page);
  BASIC_TEXTBOX(msg, ui_colour(13), page, kPosCentred, -1, shrink, false);
  SETVISPAGE(page, false);
  const int32_t key = WAITFORANYKEY(false, 4);
  FREEPAGE(page);
  RESTORE_PREVIOUS_PALETTE();
  SETCURSORVISIBILITY(visibility);
  --ui_run.notification_depth;
  return key;
}

// ---- POP_WARNING ------------------------------------------------------------------------------

namespace {

constexpr int32_t kWarningLines = 15;  // lines shown at a time
constexpr int32_t kWarningPadding = 8;

// The warning box: a holder of at most 280 x 160 pixels centred on the page and
// moved down by y; a box of style 2 over it and the wrapped message inside its padding.
struct WarningBox {
  std::string text;
  // Offset from the centred position. The box starts 200 pixels low, slides up to 0 and slides
  // down again when dismissed.
  int32_t y = 200;
  int32_t first_line = 0;

  // On a 320 x 200 page the box is 280 x 160 at (20, 20) when y is 0. With y at 200 its top is at
  // 220, below the page.
  RectType holder(const Frame* page) const {
    const int32_t w = std::min(280, page->w), h = std::min(160, page->h);
    return {page->w / 2 - w / 2, page->h / 2 + y - h / 2, w, h};
  }
  int32_t text_width(const Frame* page) const { return holder(page).wide - 2 * kWarningPadding; }
  // Counted for the page's current width, since a narrower page wraps the same text into more
  // lines. It must use the same width and font as draw, or the scroll limit won't match what is
  // shown.
  int32_t line_count(const Frame* page) const {
    return TEXT_LAYOUT_DIMENSIONS(text, kNoLimit, kNoLimit, text_width(page), GET_FONT(0), true, true).lines;
  }
  void draw(int32_t pagenum) const {
    Frame* page = VPAGE_FRAME(pagenum);
    if (!page) return;
    const RectType box = holder(page);
    EDGEBOXSTYLE(box.x, box.y, box.wide, box.high, 2, pagenum, false, false);
    // The lines from first_line on, cut to the padded box.
    const int32_t skip =
        first_line > 0
            ? TEXT_LAYOUT_DIMENSIONS(text, kNoLimit, first_line, text_width(page), GET_FONT(0), true, true).next_char
            : 0;
    // Save the clip before narrowing it; it is put back below whether or not any area was left to
    // draw in.
    const ClipState saved = GET_CLIPRECT(page);
    if (SHRINKCLIP(box.x + kWarningPadding, box.y + kWarningPadding, box.x + box.wide - kWarningPadding - 1,
                   box.y + box.high - kWarningPadding - 1, page)) {
      // substr throws when its start lies past the end, so the offset is capped at the text's
      // length.
      WRAPPRINT(text.substr(std::min<size_t>(skip, text.size())), box.x + kWarningPadding, box.y + kWarningPadding,
                ui_colour(13), pagenum, text_width(page), true, 0);
    }
    GET_CLIPRECT() = saved;
  }
};

// Draws onto the draw page, swaps it with the shown page and shows it, then
// puts the background back on the new draw page.
void show_warning_frame(const WarningBox& box, int32_t background, const MenuState* scroll) {
  box.draw(ui_run.dpage);
  if (scroll) DRAW_FULLSCREEN_SCROLLBAR(*scroll, 0, ui_run.dpage, 2);
  std::swap(vpage, ui_run.dpage);
  SETVISPAGE(vpage, true);
  // After the swap the new draw page still holds an older frame. Without this copy the moving box
  // would leave a trail.
  COPYPAGE(background, ui_run.dpage);
  DOWAIT();
}

}  // namespace

void POP_WARNING(const std::string& msg, bool dismiss_on_focus_loss) {
  WarningBox box;
  box.text = msg;
  const int32_t background = ALLOCATEPAGE(-1, -1, -1);
  COPYPAGE(vpage, background);
  // The first frame is drawn straight onto the draw page, which therefore has to hold the
  // background already.
  COPYPAGE(vpage, ui_run.dpage);
  // Input is ignored for the first 15 passes, so a key pressed just before the warning appeared
  // doesn't dismiss it unread.
  int32_t countdown = 15;
  MenuState scroll;
  scroll.size = 16;
  SETKEYS(false);
  while (true) {
    SETWAIT(17);
    SETKEYS(false);
    if (dismiss_on_focus_loss && gfx_getwindowstate) {
      // Both the function pointer and the state it returns can be null; the focus is then unknown
      // and the warning stays open.
      WindowState* ws = gfx_getwindowstate();
      if (ws && !ws->focused) break;
    }
    // Fetched on each pass, because showing a frame swaps vpage and the page size can differ from
    // the pass before.
    Frame* shown = VPAGE_FRAME(vpage);
    const int32_t lines = shown ? box.line_count(shown) : 0;
    if (countdown == 0) {
      if (pressed(CC_CANCEL) || ENTER_OR_SPACE() || CLICK_DISMISS()) break;
      if (pressed(CC_UP)) --box.first_line;
      if (pressed(CC_DOWN)) ++box.first_line;
      // With 40 lines the first one shown ranges from 0 to 25; 15 lines or fewer don't scroll.
      box.first_line = BOUND(box.first_line, 0, std::max(0, lines - kWarningLines));
    }
    countdown = std::max(countdown - 1, 0);
    const int32_t height = shown ? shown->h : resolution.y;
    // The step follows the page height so that the slide takes about the same time at any size. At
    // height 200 it is 13 pixels, and y goes from 200 to 0 in 16 passes.
    box.y = std::max(box.y - height / 15, 0);
    scroll.top = box.first_line;
    scroll.first = 0;
    scroll.last = lines - 1;
    show_warning_frame(box, background, &scroll);
  }
  // Slide out from wherever the box is, which may be partway in if focus was lost early. Input is
  // no longer looked at, and no scrollbar is drawn.
  while (true) {
    SETKEYS(false);
    SETWAIT(17);
    Frame* shown = VPAGE_FRAME(vpage);
    box.y += (shown ? shown->h : resolution.y) / 15;
    if (box.y > 200) break;
    show_warning_frame(box, background, nullptr);
  }
  FREEPAGE(background);
}

// ---- MULTICHOICE ---------------------------------------------------------------------------

namespace {

// The choice box: a centred box of one 10-pixel row per choice with an 8-pixel
// margin, captions centred in the edged font, cut to max_chars characters.
struct ChoiceBox {
  static constexpr int32_t kMargin = 8;
  static constexpr int32_t kRowHeight = 10;

  std::vector<std::string> captions;
  int32_t anchor_vert = 1;  // and align_vert: 0 the top of the page, 1 its centre
  int32_t offset_y = 0;
  // Zero, for this and for max_chars, means no limit; MULTICHOICE sets both from the page size on
  // each pass.
  int32_t max_rows = 0;
  int32_t max_chars = 0;
  int32_t draw_count = 0;
  RectType rect = {0, 0, 0, 0};  // the box as last drawn

  std::string shown_caption(int32_t i) const {
    const std::string& text = captions[i];
    return max_chars > 0 ? TEXT_LEFT(text, max_chars * 8, false, true, 0) : text;
  }
  // Safe to repeat whenever the row limit changes: it keeps the selection, clamped to the list,
  // and corrects the scroll position. An empty list selects -1. state.size is one less than the
  // number of rows, as the drawing loop includes it.
  void init_state(MenuState& state) const {
    state.first = 0;
    state.last = static_cast<int32_t>(captions.size()) - 1;
    state.size = max_rows > 0 ? max_rows - 1 : 17;
    state.pt = EMPTY(state) ? -1 : BOUND(state.pt, state.first, state.last);
    CORRECT_MENU_STATE_TOP(state);
  }
  // Sizes the box to its widest caption and its rows. Three choices, the widest 96 pixels, give
  // 112 x 46 with the margins. The limits are applied before the box is anchored, so a cut box is
  // still placed by its final size.
  void position(const Frame* page) {
    rect = {0, 0, 2 * kMargin, 2 * kMargin};
    for (size_t i = 0; i < captions.size(); ++i) {
      rect.wide = std::max(rect.wide, 2 * kMargin + TEXTWIDTH(shown_caption(static_cast<int32_t>(i)), 0, true));
      rect.high += kRowHeight;
    }
    rect.wide = std::min(rect.wide, page->w);
    rect.high = std::min(rect.high, page->h);
    // A list longer than max_rows gets a shorter box; the remaining choices are reached by
    // scrolling.
    if (max_rows >= 1) rect.high = std::min(rect.high, 2 * kMargin + max_rows * kRowHeight);
    rect.x = ANCHOR_POINT(1, page->w) - ANCHOR_POINT(1, rect.wide);
    rect.y = ANCHOR_POINT(anchor_vert, page->h) + offset_y - ANCHOR_POINT(anchor_vert, rect.high);
  }
  void draw(MenuState& state, int32_t pagenum) {
    Frame* page = VPAGE_FRAME(pagenum);
    if (!page) return;
    ++draw_count;
    position(page);
    state.has_been_drawn = -1;
    // The state is given the area and spacing of the rows as just drawn, margin left out, so that
    // menu code handed this state works with the same geometry as the screen.
    state.rect = {rect.x + kMargin, rect.y + kMargin, rect.wide - 2 * kMargin, rect.high - 2 * kMargin};
    state.spacing = kRowHeight;
    EDGEBOXSTYLE(rect.x, rect.y, rect.wide, rect.high, 0, pagenum, false, false);
    state.tog ^= 1;
    DRAW_SCROLLBAR(state, rect, 0, pagenum, 2);
    for (int32_t r = 0; r <= state.size; ++r) {
      const int32_t index = state.top + r;
      // A short list fills fewer rows than state.size allows; the rest are skipped.
      if (index < 0 || index >= static_cast<int32_t>(captions.size())) continue;
      const std::string text = shown_caption(index);
      const int32_t colour = MENU_ITEM_COLOR(state, index, false, false, 0, 0, 0, 0);
      const int32_t x = rect.x + static_cast<int32_t>(std::nearbyint((rect.wide - TEXTWIDTH(text, 0, true)) / 2.0));
      EDGEPRINT(text, x, rect.y + kMargin + r * kRowHeight, colour, pagenum, true);
    }
  }
};

// Takes the release of the left or right button, not the press. The rectangle is the one last
// drawn, so it matches what the user saw when clicking.
bool clicked_outside(const RectType& rect) {
  const MouseState& mouse = READMOUSE();
  return (mouse.release & 3) && !RECT_COLLIDE_POINT(rect, XYPair{mouse.x, mouse.y});
}

}  // namespace

int32_t MULTICHOICE(const std::string& question, const std::vector<std::string>& choices, int32_t default_index,
                    int32_t cancel_value, const std::string& helpkey, int32_t, const std::string& extra_message) {
  ChoiceBox menu;
  menu.captions = choices;
  // With a question the choices hang from the top, at an offset found once the question is drawn;
  // without one they are centred.
  if (!question.empty()) menu.anchor_vert = 0;
  MenuState state;
  state.active = -1;
  menu.init_state(state);
  // The second init_state clamps the default as well: index 5 with three choices selects 2.
  state.pt = default_index;
  menu.init_state(state);

  // Copied before anything is drawn; each pass starts from it, and it restores the screen at the
  // end.
  const int32_t holdpage = ALLOCATEPAGE(-1, -1, -1);
  COPYPAGE(vpage, holdpage);
  // The hint needs an existing help file of that name, whereas F1 below works for any non-empty
  // key.
  const bool show_hint = !helpkey.empty() && ISFILE(helpkey);
  PUSH_AND_RESET_GFXIO_STATE();

  const int32_t ub = static_cast<int32_t>(choices.size()) - 1;
  int32_t result = cancel_value;
  while (true) {
    SETWAIT(55);
    SETKEYS(false);
    bool done = false;
    // Cancelling and clicking outside are tested first, so they win over a choice made in the same
    // pass, and result keeps cancel_value.
    if (pressed(CC_CANCEL)) {
      done = true;
    } else if (clicked_outside(menu.rect)) {
      done = true;
    } else {
      if (pressed(SC_F1) && !helpkey.empty()) SHOW_HELP(helpkey);
      if (ENTER_SPACE_CLICK(state)) {
        result = state.pt;
        done = true;
      }
    }
    if (done) break;

    USEMENU(state, CC_UP, CC_DOWN);
    COPYPAGE(holdpage, vpage);
    Frame* page = VPAGE_FRAME(vpage);
    if (!question.empty()) {
      // The question moves up by 5, half a row, for each choice after the first, which keeps the
      // question and its list roughly centred as a group. The list begins 2 pixels below the
      // position returned.
      const int32_t below = BASIC_TEXTBOX(question, -1, vpage, 131299990 - 5 * ub, -1, false, false);
      menu.offset_y = below + 2;
    }
    const int32_t ph = page ? page->h : resolution.y, pw = page ? page->w : resolution.x;
    // With the list starting at 60 on a 320 x 200 page, 13 rows fit. The caption limit is 38
    // characters, or 304 pixels, which with both margins fills the 320 exactly.
    menu.max_rows = (ph - menu.offset_y - 10) / 10;
    menu.max_chars = pw / 8 - 2;
    // The row limit may just have changed, so the scroll position is corrected before drawing.
    menu.init_state(state);
    menu.draw(state, vpage);
    if (show_hint) EDGEPRINT("F1 Help", kPosEnd, kPosEnd, ui_colour(1), vpage, false);
    if (!extra_message.empty()) WRAPPRINT(extra_message, 0, kPosEnd, ui_colour(1), vpage, kNoLimit, true, 1);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  // Pop first: it restores the number in vpage, and the saved picture has to go back to that page.
  POP_GFXIO_STATE();
  COPYPAGE(holdpage, vpage);
  FREEPAGE(holdpage);
  return result;
}

int32_t TWOCHOICE(const std::string& question, const std::string& choice0, const std::string& choice1,
                  int32_t default_index, int32_t cancel_value, const std::string& helpkey) {
  // The answer is 0 or 1, so a caller that must tell cancelling apart can pass another
  // cancel_value, such as -1.
  return MULTICHOICE(question, {choice0, choice1}, default_index, cancel_value, helpkey, -1, "");
}

bool YESNO(const std::string& question, bool default_yes, bool cancel_means_yes) {
  // "Yes" is index 0, so both flags turn into an index. With cancel_means_yes false, cancelling
  // gives 1 and the result is false.
  return TWOCHOICE(question, "Yes", "No", default_yes ? 0 : 1, cancel_means_yes ? 0 : 1, "") == 0;
}

std::string YESORNO(int32_t value, const std::string& yes_caption, const std::string& no_caption) {
  // Any value but zero counts as yes, -1 included.
  return value ? yes_caption : no_caption;
}

// ---- Hooks of the lower layers ------------------------------------------------------------------

namespace {

// Wrappers like this one fit the dialogs to the hooks' signatures. Default arguments aren't part
// of a function pointer's type, so the shorter calls have to be spelled out here.
int notification_hook(const std::string& msg, int flag) { return NOTIFICATION(msg, flag != 0); }
int32_t multichoice_hook(const std::string& prompt, const std::vector<std::string>& choices, int32_t default_choice,
                         int32_t cancel_value) {
  return MULTICHOICE(prompt, choices, default_choice, cancel_value);
}
void pop_warning_hook(const std::string& text) { POP_WARNING(text); }

std::string backend_name() { return gfx_backend_name; }
void clear_and_show_page() {
  CLEARPAGE(vpage);
  SETVISPAGE(vpage, false);
}
void wait_tick(int32_t ms) { SETWAIT(ms); }
void read_keys() { SETKEYS(false); }
void show_wait_box(const std::string& text, const std::string& hint) {
  // The hint is coloured through markup inside the one string, so text and hint are laid out
  // together in the same box.
  BASIC_TEXTBOX(text + FGCOL_TEXT(hint, ui_colour(1)), -1, vpage, kPosCentred);
  SETVISPAGE(vpage, true);
}
void end_tick() { DOWAIT(); }

}  // namespace

// Call this before a lower layer needs a dialog. It only stores pointers, so calling it again is
// harmless.
void INSTALL_UI_HOOKS() {
  debug_hooks.NOTIFICATION = &notification_hook;
  backends_hooks.MULTICHOICE = &multichoice_hook;
  sanity_hooks.POP_WARNING = &pop_warning_hook;
  process_hooks.gfx_backend_name = &backend_name;
  process_hooks.clear_and_show_page = &clear_and_show_page;
  process_hooks.WAITFORKEYRELEASE = &WAITFORKEYRELEASE;
  process_hooks.SETWAIT = &wait_tick;
  process_hooks.SETKEYS = &read_keys;
  process_hooks.KEYVAL = &KEYVAL;
  process_hooks.show_wait_box = &show_wait_box;
  process_hooks.DOWAIT = &end_tick;
  music_sdl_hooks.run_settings_menu = &RUN_MODPLUG_SETTINGS_MENU;
}
