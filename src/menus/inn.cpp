/*
 * Shows the inn's price prompt over a background page and takes the gold if the player pays.
 * USEINN runs its own loop: each tick gathers keys and mouse into one use or cancel decision, acts
 * on it, and only then draws. It returns true only when the payment went through; the healing
 * itself isn't done here, so the caller acts on the answer.
 */
#include "menus/inn.h"

#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/texthelpers.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "script/fadequeue.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/party.h"
#include "state/partyupdates.h"
#include "state/playtimer.h"
#include "text/text.h"
#include "ui/menus.h"
#include "ui/menusounds.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr int32_t kLeftButton = 1, kRightButton = 2;
constexpr int32_t kClickDrag = 10;  // pixels a click may drag
constexpr int64_t kMaxGold = 2000000000;
constexpr RectType kPrompt = {60, 60, 200, 60};

bool inside(int32_t x, int32_t y, const RectType& r) {
  return x >= r.x && x < r.x + r.wide && y >= r.y && y < r.y + r.high;
}

// Row 0 covers y 94 to 101 and row 1 102 to 109; the drawing takes its text heights from here too,
// so the text and the clickable area stay together.
RectType choice_rect(int32_t i) { return {130, 94 + 8 * i, 60, 8}; }

struct InnTexts {
  std::array<std::string, 2> choices;
  std::string price_line, money_line;
};

enum class MouseAct { none, use, cancel };

// The mouse in the view's coordinates; may move the cursor.
MouseAct handle_mouse(MenuState& menu) {
  const MouseState& mouse = READMOUSE();
  const auto [x, y] = MOUSE_IN_COMPAT_VIEW(mouse);
  const bool click = mouse.drag_dist < kClickDrag;
  MouseAct act = MouseAct::none;
  if (inside(x, y, kPrompt)) {
    int32_t hovered = -1;
    for (int32_t i = 0; i < 2; ++i)
      if (inside(x, y, choice_rect(i))) hovered = i;
    if (hovered >= 0) {
      // The cursor follows the mouse while the button is held, and the release uses the choice. So
      // the player can press on one choice, slide to the other and let go there.
      if (mouse.buttons & kLeftButton) menu.pt = hovered;
      if (mouse.release & kLeftButton) act = MouseAct::use;
    }
  } else if ((mouse.release & kLeftButton) && click) {
    // A click outside the prompt cancels, but a longer drag ending there doesn't.
    act = MouseAct::cancel;
  }
  // A right click cancels wherever it lands, overriding a use from the same tick.
  if ((mouse.release & kRightButton) && click) act = MouseAct::cancel;
  return act;
}

void centred(const std::string& text, int32_t y, int32_t colour, int32_t page) {
  EDGEPRINT(text, 160 - TEXTWIDTH(text, 1) / 2, y, colour, page);
}

void draw(const InnTexts& texts, const MenuState& menu, int32_t price, int32_t tog, int32_t background,
          int32_t page) {
  COPYPAGE(background, vpage);
  // The box grows by 10 pixels a hero: three active heroes make it 34 high.
  EDGEBOXSTYLE(0, 3, 218, 10 * ACTIVE_PARTY_SIZE() + 4, 0, page);
  // Counts the lines drawn, not the slots, so an empty slot leaves no gap: heroes in slots 0 and 2
  // stand at y 5 and 15.
  int32_t row = 0;
  for (int32_t slot = 0; slot < 4; ++slot) {
    const HeroState& hero = GAMESTATE.party[static_cast<size_t>(slot)];
    if (hero.id == -1) continue;
    const int32_t y = 10 * row + 5;
    EDGEPRINT(hero.name, 128 - TEXTWIDTH(hero.name, 1), y, gamedata_run.uilook[uiText], page);
    EDGEPRINT(std::to_string(hero.cur[0]) + "/" + std::to_string(hero.max[0]), 136, y, gamedata_run.uilook[uiText],
              page);
    ++row;
  }
  CENTERFUZ(160, 90, kPrompt.wide, kPrompt.high, 1, page);
  // The bar is as wide as the wider choice plus 4 pixels on each side.
  const int32_t wide = 8 + std::max(TEXTWIDTH(texts.choices[0], 0), TEXTWIDTH(texts.choices[1], 0));
  RECTANGLE(160 - wide / 2, 92, wide, 22, gamedata_run.uilook[uiHighlightA], page);
  centred(texts.price_line + " " + PRICE_STRING(price), 70, gamedata_run.uilook[uiText], page);
  centred(texts.money_line + " " + PRICE_STRING(state_play.gold), 80, gamedata_run.uilook[uiText], page);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t colour = i == menu.pt ? gamedata_run.uilook[uiSelected + tog] : gamedata_run.uilook[uiMenuItem];
    centred(texts.choices[static_cast<size_t>(i)], choice_rect(i).y, colour, page);
  }
}

}  // namespace

// When set, it answers in place of the prompt: USEINN returns its result at once, without drawing,
// playing sounds or touching the gold.
bool (*inn_prompt_seam)(int32_t price, int32_t page) = nullptr;

void reset_inn_state() { inn_prompt_seam = nullptr; }

bool USEINN(int32_t price, int32_t background) {
  if (inn_prompt_seam) return inn_prompt_seam(price, background);
  const InnTexts texts = {{READGLOBALSTRING(49, "Pay", 10), READGLOBALSTRING(50, "Cancel", 10)},
                          READGLOBALSTRING(143, "THE INN COSTS", 20),
                          READGLOBALSTRING(145, "You have", 20)};
  MenuState menu;
  menu.pt = 0;
  menu.last = 1;
  menu.size = 2;
  int32_t tog = 0;
  bool paid = false;
  const int32_t page = COMPATPAGE();
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SHOW_VIRTUAL_GAMEPAD();
  SETKEYS(false);

  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS(false);
    tog ^= 1;
    PLAYTIMER();
    bool cancel = KEYVAL(CC_CANCEL) > 1;
    USEMENUSOUNDS(CC_UP, CC_DOWN);
    USEMENU(menu, CC_UP, CC_DOWN);
    if (KEYVAL(CC_LEFT) > 1 || KEYVAL(CC_RIGHT) > 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      // With two choices, left and right both just switch to the other one.
      menu.pt ^= 1;
    }
    bool use = KEYVAL(CC_USE) > 1;
    if (GET_GEN_BOOL("/mouse/mouse_menus")) {
      const MouseAct act = handle_mouse(menu);
      if (act == MouseAct::use) use = true;
      if (act == MouseAct::cancel) cancel = true;
    }
    // Comes before use, so a tick with both never takes money.
    if (cancel) {
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      break;
    }
    if (use) {
      // Too little gold falls through to the cancel sound and the prompt stays open. Exactly the
      // price is enough and leaves 0.
      if (menu.pt == 0 && state_play.gold >= price) {
        // Worked out in 64 bits so that a negative price, which adds gold, can't overflow:
        // 1999999999 with a price of -100 is held at 2000000000.
        state_play.gold = static_cast<int32_t>(std::clamp<int64_t>(int64_t{state_play.gold} - price, 0, kMaxGold));
        paid = true;
        MENUSOUND(gamedata_game.gen[genAcceptSound]);
        break;
      }
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      // Choosing to cancel ends the prompt; a payment that failed doesn't.
      if (menu.pt == 1) break;
    }
    draw(texts, menu, price, tog, background, page);
    SETVISPAGE(vpage, true);
    CHECK_FOR_QUEUED_FADE_IN();
    DOWAIT();
  }

  FREEPAGE(page);
  // Runs after a payment and after a cancel alike.
  PARTY_CHANGE_UPDATES();
  return paid;
}
