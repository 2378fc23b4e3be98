/*
 * Runs a loop of its own until a hero is chosen or the picker is cancelled, holding up the caller
 * meanwhile. Each tick reads the keys, then the mouse, and draws only if neither ended the loop.
 * Keys and mouse move the same cursor, an active slot number, which is also the result.
 */
#include "state/partypicker.h"

#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/uilook.h"
#include "gamedata/walkabout.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/controls.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/party.h"
#include "state/playtimer.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kPosCentred = 40400000;  // centred on the page
constexpr int32_t kWrapWidth = 60600000;   // the page's width
constexpr int32_t kLeftButton = 1, kRightButton = 2;
// The box on the 320x200 view, and where slot i's sprite and mouse area are.
constexpr RectType kBox = {90, 74, 140, 52};
// Slot 2's area starts at x = 155. The four areas touch and cover 95 to 214, inside the box's 90
// to 229.
int32_t area_x(int32_t i) { return 95 + 30 * i; }
constexpr int32_t kAreaY = 95, kAreaSize = 30;

// The range check lets handle_mouse pass a hovered slot of -1.
bool occupied(int32_t slot) { return slot >= 0 && slot < kPartySlots && GAMESTATE.party[slot].id >= 0; }

int32_t leader_slot() {
  for (int32_t s = 0; s < ACTIVE_PARTY_SLOTS(); ++s)
    if (occupied(s)) return s;
  return -1;
}

// The right and bottom edges are outside, so x = 125 belongs to slot 1 alone and not to slot 0 as
// well.
bool inside(int32_t x, int32_t y, const RectType& r) {
  return x >= r.x && x < r.x + r.wide && y >= r.y && y < r.y + r.high;
}


enum class Outcome { none, chosen, cancel };

// The mouse's part of a tick; moves cursor.
Outcome handle_mouse(int32_t& cursor) {
  const MouseState& mouse = READMOUSE();
  const auto [x, y] = MOUSE_IN_COMPAT_VIEW(mouse);
  int32_t hovered = -1;
  for (int32_t i = 0; i < ACTIVE_PARTY_SLOTS(); ++i)
    if (inside(x, y, {area_x(i), kAreaY, kAreaSize, kAreaSize})) hovered = i;

  Outcome outcome = Outcome::none;
  const int32_t before = cursor;
  // A left release on the cursor's hero in the same tick replaces this with chosen.
  if (mouse.release & kRightButton) outcome = Outcome::cancel;
  // The cursor follows the held button, so the release that ends a click usually finds it on the
  // hovered hero and chooses at once. If no tick saw the button held there, the release only moves
  // the cursor.
  if ((mouse.buttons & kLeftButton) && occupied(hovered)) cursor = hovered;
  if (mouse.release & kLeftButton) {
    if (occupied(hovered)) {
      if (hovered == cursor) outcome = Outcome::chosen;
      else cursor = hovered;
    } else if (hovered >= 0) {
      // An empty slot only makes the sound; the picker stays open. A release elsewhere in the box
      // does nothing, and one outside it cancels.
      MENUSOUND(gamedata_game.gen[genCancelSound]);
    } else if (!inside(x, y, kBox)) {
      outcome = Outcome::cancel;
    }
  }
  if (cursor != before) MENUSOUND(gamedata_game.gen[genCursorSound]);
  return outcome;
}

void draw(int32_t page, const std::string& caption, int32_t cursor, int32_t wtog, int32_t blink) {
  CENTERBOX(160, 100, kBox.wide, kBox.high, 1, page);
  for (int32_t i = 0; i < ACTIVE_PARTY_SLOTS(); ++i) {
    if (!occupied(i)) continue;
    Slice* walkabout = GAMESTATE.party[i].walkabout_slice;
    if (!walkabout) continue;
    // The hero under the cursor walks on the spot; the others stand still in frame 0.
    control_hooks.SET_WALKABOUT_FRAME(walkabout, dirDown, i == cursor ? WTOG_TO_FRAME(wtog) : 0);
    Slice* sprite = LOOKUPSLICESAFE(SL_WALKABOUT_SPRITE, walkabout);
    if (sprite) DRAWSLICEAT(sprite, 100 + 30 * i, 100, 20, 20, page, true);
  }
  EDGEPRINT(std::string(1, '\x19'), 106 + 30 * cursor, 90, gamedata_run.uilook[uiSelected + blink], page);
  WRAPPRINT(caption, kPosCentred, 80, gamedata_run.uilook[uiText], page, kWrapWidth, true, 1);
}

}  // namespace

int32_t ONWHO(const std::string& caption, bool quick) {
  if (quick && ACTIVE_PARTY_SIZE() <= 1) {
    SETKEYS();
    return leader_slot();
  }

  // With an empty active party this is -1. Left and right then leave it alone, and confirming
  // returns -1 just as cancelling does.
  int32_t cursor = leader_slot();
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  COPYPAGE(vpage, ui_run.dpage);
  const int32_t page = COMPATPAGE();
  int32_t blink = 0, wtog = 0;
  SHOW_VIRTUAL_GAMEPAD();
  SETKEYS();

  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    blink ^= 1;
    // Needed in a loop that blocks the game, because one call adds at most one second of play
    // time.
    PLAYTIMER();
    LOOPVAR(wtog, 0, MAX_WTOG(), 1);

    bool cancel = KEYVAL(CC_CANCEL) > 1;
    if (KEYVAL(CC_LEFT) > 1) {
      cursor = LOOP_ACTIVE_PARTY_SLOT(cursor, -1);
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
    if (KEYVAL(CC_RIGHT) > 1) {
      cursor = LOOP_ACTIVE_PARTY_SLOT(cursor, 1);
      MENUSOUND(gamedata_game.gen[genCursorSound]);
    }
    // Leaves before the mouse and cancel are handled, so confirming wins when both keys are
    // pressed in one tick.
    if (KEYVAL(CC_USE) > 1) break;
    if (GET_GEN_BOOL("/mouse/mouse_menus")) {
      const Outcome outcome = handle_mouse(cursor);
      if (outcome == Outcome::chosen) break;
      if (outcome == Outcome::cancel) cancel = true;
    }
    if (cancel) {
      cursor = -1;
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      break;
    }

    draw(page, caption, cursor, wtog, blink);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }

  FREEPAGE(page);
  SETKEYS();
  return cursor;
}
