/*
 * Runs a modal loop around one signed number, the sprite's offset from the centre: far enough left
 * quits, far enough right closes the question. Keys and mouse both move that offset, and a mouse
 * release can also end the loop. Each tick redraws from a page copy taken before the loop, so the
 * last tick's picture never shows through.
 */
#include "map/quitconfirm.h"

#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gamedata/walkabout.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "map/walkabouts.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "state/controls.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/playtimer.h"
#include "text/text.h"
#include "util/report.h"
#include "util/util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kPosCentred = 40400000;  // centred on the page
constexpr int32_t kPosEndAt = 20200000;    // + x: ends at x
constexpr int32_t kLeftButton = 1, kRightButton = 2;

bool point_in(const MouseState& m, int32_t x, int32_t y, int32_t w, int32_t h) {
  return m.x >= x && m.x < x + w && m.y >= y && m.y < y + h;
}

// Does not leave the loop itself, so both callers break right after it.
void quit_game() {
  GAMESTATE.gameover = -1;
  FADEOUT(gamedata_run.uilook[uiFadeoutQuit], 500);
}

}  // namespace

void VERIFY_QUIT() {
  const std::string question = READGLOBALSTRING(55, "Quit Playing?", 20);
  const std::string yes = READGLOBALSTRING(57, "Yes", 10);
  const std::string no = READGLOBALSTRING(58, "No", 10);
  const int32_t holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, holdpage);
  SHOW_VIRTUAL_GAMEPAD();

  Slice* walkabout = state_game.herow[0].slice;
  Slice* sprite = walkabout ? LOOKUPSLICE(SL_WALKABOUT_SPRITE, walkabout) : nullptr;
  // 42 is also the smallest height the other branch can give, 20 + 22.
  int32_t height = 42;
  if (!sprite) {
    showbug("verify_quit: null slice");
  } else {
    height = std::max<int32_t>(sprite->Height, 20) + 22;
    sprite->Y = 0;
  }

  const int32_t screen_w = vpages[vpage]->w, screen_h = vpages[vpage]->h;
  const int32_t width = std::min(200, screen_w - 6);
  // On a page 320 wide the box is 200 wide, limit is 50 and threshold 20.
  const int32_t limit = width / 4, threshold = width / 10;
  // At least 2, so that a leader with speed 0 can still reach an answer.
  const int32_t step = std::max(2, state_game.herow[0].speed);
  const int32_t cx = screen_w / 2, cy = screen_h / 2;
  int32_t position = 0, direction = dirDown, flash = 0, wtog = 0;
  SETKEYS();

  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    flash ^= 1;
    PLAYTIMER();
    LOOPVAR(wtog, 0, MAX_WTOG(), 1);

    if (KEYVAL(CC_CANCEL) & 4) break;
    // Past limit the offset decides alone; between threshold and limit the use key must confirm.
    // With a box 200 wide, -51 quits at once and -30 only with the key.
    if (std::abs(position) > limit || (std::abs(position) > threshold && (KEYVAL(CC_USE) & 4))) {
      if (position < 0) quit_game();
      break;
    }
    const bool left = KEYVAL(CC_LEFT) > 0, right = KEYVAL(CC_RIGHT) > 0;
    if (left) {
      position -= step;
      direction = dirLeft;
    }
    if (right) {
      position += step;
      direction = dirRight;
    }
    if (!left && !right && GET_GEN_BOOL("/mouse/mouse_menus")) {
      const MouseState& mouse = READMOUSE();
      const int32_t area_w = width / 2 - threshold, top = cy - height / 2;
      if (point_in(mouse, cx - width / 2, top, area_w, height)) {
        // Stops at limit, which the test above does not count as past it, so hovering alone never
        // answers.
        position = std::max(position - 5, -limit);
        direction = dirLeft;
        if ((mouse.release & kLeftButton) && position < 1) {
          quit_game();
          break;
        }
      } else if (point_in(mouse, cx + threshold, top, area_w, height)) {
        position = std::min(position + 5, limit);
        direction = dirRight;
      }
      if (mouse.release & (kLeftButton | kRightButton)) break;
    }

    COPYPAGE(holdpage, vpage);
    CENTERBOX(cx, cy - 5, width, height, 14, vpage);
    if (walkabout) {
      SET_WALKABOUT_FRAME(walkabout, direction, WTOG_TO_FRAME(wtog));
      DRAWSLICEAT(walkabout, position + cx - 10, cy + height / 2 - 31, 20, 20, vpage, true);
    }
    EDGEPRINT(question, kPosCentred, cy - height / 2 + 1, gamedata_run.uilook[uiText], vpage);
    // The caption starts flashing at the offset from which the use key would choose it.
    EDGEPRINT(yes, cx + 10 - width / 2, cy - 4, gamedata_run.uilook[position < -threshold ? 3 + flash : 1], vpage);
    EDGEPRINT(no, kPosEndAt + cx - 10 + width / 2, cy - 4, gamedata_run.uilook[position > threshold ? 3 + flash : 1],
              vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  FREEPAGE(holdpage);
  SETKEYS();
}
