/*
 * Runs a checkbox menu over flags packed 16 to a word, and supplies the rows and storage for two
 * such menus on the game's global bits. Caption lists pass through the string overload of
 * EDITBITSET, which turns them into numbered items for the main loop. For the global bits,
 * edit_global copies scattered gen words into one vector, lets EDITBITSET change that copy, and
 * scatters it back on return. Until then gen keeps its old values. A caption's leading marks
 * decide whether its row is hidden and whether its checkbox shows the bit inverted.
 */
#include "ui/bitsets.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/helpviewer.h"
#include "ui/menus.h"

#include <algorithm>
#include <cstdio>
#include <utility>

// An entry's position is its only number: "Chase You (Pathfinding)" is 15. Inserting or reordering
// entries shifts what the later numbers stand for.
const std::array<const char*, 16> npc_movetypes = {
    "Stand Still", "Wander", "Pace", "Right Turns", "Left Turns", "Random Turns", "Chase You (Meandering)",
    "Avoid You (Meandering)", "Walk In Place", "Chase You (Direct)", "Avoid You (Direct)", "Follow walls (Right)",
    "Follow walls (Left)", "Follow walls (R) stop for others", "Follow walls (L) stop for others",
    "Chase You (Pathfinding)"};
const std::array<const char*, 8> npc_pushtypes = {"Off",     "Full",      "Vertical",  "Horizontal",
                                                  "Up only", "Right Only", "Down Only", "Left Only"};
const std::array<const char*, 3> npc_usetypes = {"Use", "Touch", "Step On"};
const std::array<const char*, 3> npc_facetypes = {"Change Direction", "Face Player", "Do Not Face Player"};

namespace {

bool pressed(int32_t key) { return KEYVAL(key) > 1; }

// Words are int32_t but carry 16 bits, so with start_word 0 bit 50 is word 3 (50 / 16), bit 2 (50
// % 16). A bit past the end of the vector reads as 0. n must not be negative; EDITBITSET checks
// bitnum before calling.
int32_t read_bit(const std::vector<int32_t>& bits, int32_t start_word, int32_t n) {
  const size_t w = static_cast<size_t>(start_word) + n / 16;
  return w < bits.size() ? (bits[w] >> (n % 16)) & 1 : 0;
}
void write_bit(std::vector<int32_t>& bits, int32_t start_word, int32_t n, int32_t value) {
  const size_t w = static_cast<size_t>(start_word) + n / 16;
  // A write past the end is dropped and the vector never grows, so such a row stays at its 0
  // reading whatever the user presses.
  if (w >= bits.size()) return;
  if (value) bits[w] |= 1 << (n % 16);
  else bits[w] &= ~(1 << (n % 16));
}

struct Row {
  // Negative for the first row and for headings or blank rows, which have no bit to read or write.
  int32_t bitnum;
  std::string caption;  // without "!" and leading "#"
  int32_t inv;          // 1 for a "!" caption
};

}  // namespace

// Returns 0 on cancel, 1 when the first row is chosen, 2 when exit_on_change ends the menu. Edits
// go straight into bits, so cancelling does not undo them. cursor counts the caller's rows that
// are shown, with -1 for the first row, and is updated on return.
int32_t EDITBITSET(std::vector<int32_t>& bits, int32_t start_word, const std::vector<BitMenuItem>& items,
                   const std::string& helpkey, int32_t& cursor, bool exit_on_change, const std::string& title,
                   const std::string& first_row, bool show_bit_numbers, bool show_hidden) {
  // Row 0 is the first row; item rows follow (the caller's row k is row k + 1).
  std::vector<Row> rows{{-1, first_row, 0}};
  for (const BitMenuItem& it : items) {
    std::string cap = it.caption;
    // Two or more leading "#" mark a hidden row; a single "#" is kept as text. The marks come off
    // before the "!" test, so "##!Name" is both hidden and inverted.
    if (cap.rfind("##", 0) == 0) {
      if (!show_hidden) continue;
      cap.erase(0, cap.find_first_not_of('#') == std::string::npos ? cap.size() : cap.find_first_not_of('#'));
    }
    int32_t inv = 0;
    if (!cap.empty() && cap[0] == '!') {
      inv = 1;
      cap.erase(0, 1);
    }
    rows.push_back({it.bitnum, cap, inv});
  }
  std::vector<bool> selectable(rows.size());
  // Headings and blank rows can't be selected, but row 0 can despite its bitnum of -1, since it is
  // the way out.
  for (size_t i = 0; i < rows.size(); ++i) selectable[i] = i == 0 || rows[i].bitnum >= 0;

  MenuState state;
  state.first = 0;
  state.last = static_cast<int32_t>(rows.size()) - 1;
  // Shifts the caller's numbering by the first row and keeps it in range: with 10 rows in total,
  // -1 gives 0, 4 gives 5 and 99 gives 9.
  state.pt = std::clamp(cursor + 1, 0, state.last);
  state.autosize = -1;
  MenuOptions opts;
  // Paired with POP_GFXIO_STATE after the loop. Leave the loop with break, not return, or the
  // pushed state stays behind.
  PUSH_AND_RESET_GFXIO_STATE();
  int32_t result = 0;
  // What the user sees, not what is stored: a "!" row with a stored 1 gives 1 ^ 1 = 0, unchecked.
  auto checked = [&](const Row& r) { return (read_bit(bits, start_word, r.bitnum) ^ r.inv) != 0; };

  while (true) {
    SETWAIT(55);
    SETKEYS();
    if (pressed(CC_CANCEL)) break;
    if (!helpkey.empty() && pressed(SC_F1)) SHOW_HELP(helpkey);
    USEMENU(state, selectable, CC_UP, CC_DOWN);
    bool changed = false;
    if (state.pt == 0) {
      if (ENTER_SPACE_CLICK(state)) {
        result = 1;
        break;
      }
    } else if (state.pt > 0 && rows[state.pt].bitnum >= 0) {
      const Row& r = rows[state.pt];
      if (pressed(CC_LEFT) || pressed(SC_COMMA)) {
        // Left unchecks the box as shown, which stores 0 for a plain row and 1 for a "!" row;
        // right below stores the opposite. Either key counts as a change even if the bit already
        // held that value.
        write_bit(bits, start_word, r.bitnum, r.inv);
        changed = true;
      }
      if (pressed(CC_RIGHT) || pressed(SC_PERIOD)) {
        write_bit(bits, start_word, r.bitnum, 1 - r.inv);
        changed = true;
      }
      if (ENTER_SPACE_CLICK(state)) {
        // Flipping the stored bit flips the shown state too, so inv plays no part here.
        write_bit(bits, start_word, r.bitnum, 1 - read_bit(bits, start_word, r.bitnum));
        changed = true;
      }
    }
    if (changed && exit_on_change) {
      result = 2;
      break;
    }

    CLEARPAGE(ui_run.dpage, -1);
    CALC_MENUSTATE_SIZE(state, opts, 0, title.empty() ? 0 : 14, ui_run.dpage);
    DRAW_FULLSCREEN_SCROLLBAR(state, 0, ui_run.dpage, 2);
    Frame* fr = VPAGE_FRAME(ui_run.dpage);
    if (!title.empty() && fr) {
      // Centred by its width in font 1: a 100-pixel title on a 320-pixel page starts at x 110. It
      // sits in the space that the 14 passed to CALC_MENUSTATE_SIZE asks for.
      EDGEPRINT(title, (fr->w - TEXTWIDTH(title, 1)) / 2, state.rect.y - 12, drawing_hooks.uilook(1), ui_run.dpage);
    }
    state.tog = state.tog ? 0 : 1;
    // The bound is inclusive, so size is one less than the number of rows drawn: top 0 and size 20
    // draw rows 0 to 20.
    for (int32_t i = state.top; i <= std::min(state.last, state.top + state.size); ++i) {
      const Row& r = rows[i];
      const int32_t y = state.rect.y + (i - state.top) * state.spacing;
      std::string cap = r.caption;
      if (show_bit_numbers && r.bitnum >= 0) {
        char num[16];
        std::snprintf(num, sizeof num, "%2d ", r.bitnum);
        cap = num + cap;
      }
      int32_t x = state.rect.x + 8;
      // Slides a selected caption that is too wide to the left until its end shows: 400 pixels on
      // a 320-pixel page give x -80. The width is measured with markup because EDGEPRINT below
      // draws with markup.
      if (i == state.pt && fr) x = std::min(x, fr->w - TEXTWIDTH(cap, 0, true));
      const int32_t colour = MENU_ITEM_COLOR(state, i, false, !selectable[i], r.bitnum < 0 && i > 0 ? -14 : 0, 0,
                                             0, 0);
      if (r.bitnum >= 0 && fr) {
        ELLIPSE(fr, state.rect.x + 4, y + 3, 3, drawing_hooks.uilook(2),
                checked(r) ? drawing_hooks.uilook(3) : -1, 0, 0);
      }
      EDGEPRINT(cap, x, y, colour, ui_run.dpage, true);
    }
    // The page just drawn becomes the visible one and the old one is drawn on next. The two
    // numbers may still be exchanged on return, so callers should read them afresh.
    std::swap(vpage, ui_run.dpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  SETKEYS(false);
  POP_GFXIO_STATE();
  cursor = state.pt - 1;
  return result;
}

// A caption's index is its bit number. Blank captions are left out unless show_hidden, so cursor
// follows the rows shown and not the bit numbers.
int32_t EDITBITSET(std::vector<int32_t>& bits, int32_t start_word, const std::vector<std::string>& captions,
                   const std::string& helpkey, int32_t& cursor, bool exit_on_change, const std::string& title,
                   const std::string& first_row, bool show_bit_numbers, bool show_hidden) {
  std::vector<BitMenuItem> items;
  for (size_t n = 0; n < captions.size(); ++n) {
    if (show_hidden || !captions[n].empty()) items.push_back({static_cast<int32_t>(n), captions[n]});
  }
  return EDITBITSET(bits, start_word, items, helpkey, cursor, exit_on_change, title, first_row, show_bit_numbers,
                    show_hidden);
}

namespace {
// Order defines the numbering: bits 0 to 15 live in gen[101], 16 to 31 in gen[177], and bit 50 is
// bit 2 of gen[222]. Moving an entry would give 16 bits a different home.
constexpr int32_t kGenBitWords[] = {101, 177, 178, 222, 223, 224, 225};
}

void GATHER_GEN_BITS(std::vector<int32_t>& bits) {
  bits.assign(std::size(kGenBitWords), 0);
  for (size_t k = 0; k < std::size(kGenBitWords); ++k) bits[k] = gamedata_game.gen[kGenBitWords[k]];
}

// A shorter vector leaves the remaining gen words untouched, and extra words are ignored.
void SCATTER_GEN_BITS(const std::vector<int32_t>& bits) {
  for (size_t k = 0; k < std::size(kGenBitWords) && k < bits.size(); ++k) gamedata_game.gen[kGenBitWords[k]] = bits[k];
}

namespace {
// Rows is either list type that EDITBITSET accepts, and overload resolution picks the matching
// one. The words are written back however the menu ends, including on cancel.
template <class Rows>
void edit_global(const Rows& rows, const std::string& helpkey) {
  std::vector<int32_t> bits;
  GATHER_GEN_BITS(bits);
  int32_t cursor = -1;
  EDITBITSET(bits, 0, rows, helpkey, cursor, false, "", "Previous Menu");
  SCATTER_GEN_BITS(bits);
}
}  // namespace

void EDIT_GLOBAL_BITSETS(const std::vector<BitMenuItem>& items, const std::string& helpkey) {
  edit_global(items, helpkey);
}
void EDIT_GLOBAL_BITSETS(const std::vector<std::string>& captions, const std::string& helpkey) {
  edit_global(captions, helpkey);
}

// Rows name their own bits, so they can be regrouped freely as long as the numbers stay. Entries
// with -1 are spacers and headings. For "!" captions a stored 0 means the feature is on, so zeroed
// words show those boxes checked.
std::vector<BitMenuItem> general_bitset_items() {
  return {
      {-1, ""},
      {-1, " Hero Experience, Levels and Stats"},
      {2, "!Restore HP on levelup"},
      {3, "!Restore MP on levelup"},
      {4, "!Inns revive dead heroes"},
      {31, "Don't reset max stats after OOB attack"},
      {30, "!Divide experience between heroes"},
      {19, "Dead heroes gain share of experience"},
      {43, "Cap minimum stats at zero"},
      {46, "!Negative-damage harmtiles can cure above max HP"},
      {29, "Ignore extra Hits stat"},
      {52, "Ignore MP~ stat"},
      {-1, ""},
      {-1, " Hero Party"},
      {1, "Enable caterpillar party"},
      {41, "Keep caterpillar length the same when speed changes"},
      {42, "Heroes use Walk in Place animation while idle"},
      {5, "Hero swapping always available"},
      {20, "Locked heroes can't be re-ordered"},
      {-1, ""},
      {-1, " Starting or Loading Games"},
      {11, "Skip title screen"},
      {12, "Skip load screen"},
      {40, "!Stop music before starting/loading game"},
      {44, "Hide empty save slots at the bottom of the save/load menus"},
      {-1, ""},
      {-1, " Misc"},
      {8, "!Enable debugging keys"},
      {10, "Permit double-triggering of scripts"},
      {18, "!Save gameover/loadgame script IDs"},
      {15, "Default passability disabled by default"},
      {47, "!Map joystick controls to keyboard keys for scripts"},
      {53, "!Map joystick (left) stick to dpad"},
  };
}

std::vector<std::string> backcompat_bitset_captions() {
  // Seven words of 16 bits, the same span as kGenBitWords. Bits left blank here get no row unless
  // hidden ones are shown.
  std::vector<std::string> c(112);
  c[9] = "Simulate old levelup bonus-accretion bug";
  c[16] = "Simulate pushable NPC obstruction bug";
  c[24] = "!Disable better scancodes for scripts";
  c[25] = "Simulate old fail vs element resist bit";
  c[27] = "!Don't recreate map slices when changing maps";
  c[28] = "!Harm tiles ignore non-caterpillar heroes";
  c[32] = "!Limit maximum tags to 999";
  c[33] = "Simulate old script wait skips";
  c[34] = "!showtextbox is delayed";
  c[36] = "Old attack positioning at bottom-left of target";
  c[37] = "Wrap map layers over edge of Crop maps";
  c[39] = "Draw Backdrop slice above Script Layer";
  // Bit 50 is offered in this battle mode alone. Without its row the stored value survives,
  // because whole words are copied out and back.
  if (gamedata_game.gen[genBattleMode] == 1) c[50] = "!Non-turn attack delays can also cause turn delays";
  return c;
}

void EDIT_GENERAL_BITSETS() { EDIT_GLOBAL_BITSETS(general_bitset_items(), "general_game_bitsets"); }

void EDIT_BACKCOMPAT_BITSETS() {
  EDIT_GLOBAL_BITSETS(backcompat_bitset_captions(), "share_general_game_backcompat_bitsets");
}
