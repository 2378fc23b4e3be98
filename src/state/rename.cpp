/*
 * Edits hero.name directly in the party, with the input method picked through rename_hooks.
 * RENAMEHERO does what the methods share: it fades the screen in if needed, keeps a copy of it,
 * plays the accept sound, fades out again and frees the copy. The desktop method runs its own tick
 * loop and is the only one that can end unconfirmed.
 */
#include "state/rename.h"

#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/names.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/playtimer.h"
#include "state/staterecords.h"
#include "text/text.h"
#include "ui/grabbers.h"
#include "ui/menusounds.h"
#include "ui/virtualkeyboard.h"
#include "util/util.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kPosCentred = 40400000;  // centred on the page
constexpr int32_t kDefaultNameLimit = 16;
constexpr int32_t kCharWidth = 8;
constexpr int32_t kFadeMs = 500;
// UI colours

bool on_console() { return RUNNING_ON_CONSOLE(); }
bool on_mobile() { return RUNNING_ON_MOBILE(); }
std::string no_touch_keyboard(const std::string& text, int32_t, const std::string&) {
  // The flag is in state_run, so the message is logged once and not at every prompt.
  if (!state_run.touch_keyboard_logged) DEBUGINFO("TOUCH_VIRTUAL_KEYBOARD: no touch keyboard installed");
  state_run.touch_keyboard_logged = true;
  return text;
}

// The desktop loop; true when a name was confirmed.
bool type_name(std::string& name, const std::string& entry_name, int32_t limit, const std::string& prompt,
               int32_t field_w, int32_t holdpage, bool may_cancel) {
  SHOW_VIRTUAL_KEYBOARD();
  SETKEYS(true);
  bool confirmed = false;
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS(true);
    PLAYTIMER();
    // The space bar is left out so that a space can be typed into the name without confirming it.
    if (KEYVAL(CC_USE) > 1 && KEYVAL(SC_SPACE) == 0) {
      if (!name.empty()) {
        confirmed = true;
        break;
      }
      MENUSOUND(gamedata_game.gen[genCancelSound]);
    }
    if (KEYVAL(CC_CANCEL) > 1) {
      // The name has been edited in place, so cancelling must put the old one back. Without
      // may_cancel the prompt then carries on with that name.
      name = entry_name;
      MENUSOUND(gamedata_game.gen[genCancelSound]);
      if (may_cancel) break;
    }
    STRGRABBER(name, limit);

    // Restores the screen under the box each tick, which wipes the text drawn on the tick before.
    COPYPAGE(holdpage, vpage);
    const Frame* page = vpages[vpage];
    const int32_t cx = page->w / 2, cy = page->h / 2;
    CENTERBOX(cx, cy, 168, 32, 1, vpage);
    EDGEPRINT(prompt, kPosCentred, cy - 10, gamedata_run.uilook[uiText], vpage);
    RECTANGLE(RELATIVE_POS(kPosCentred, page->w, field_w), cy + 1, field_w, 10, gamedata_run.uilook[uiHighlightA],
              vpage);
    EDGEPRINT(name, kPosCentred, cy, gamedata_run.uilook[uiMenuItem], vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  HIDE_VIRTUAL_KEYBOARD();
  return confirmed;
}

}  // namespace

const RenameHooks default_rename_hooks = {.running_on_console = on_console,
                                          .running_on_mobile = on_mobile,
                                          .TOUCH_VIRTUAL_KEYBOARD = no_touch_keyboard};
RenameHooks rename_hooks = default_rename_hooks;
void reset_rename_hooks() { rename_hooks = default_rename_hooks; }

bool RENAMEHERO(int32_t slot, bool may_cancel) {
  // The range is tested before the id, so the array is never read outside its slots.
  if (slot < 0 || slot >= kPartySlots || GAMESTATE.party[slot].id < 0) {
    showbug("RENAMEHERO: no hero in party slot " + std::to_string(slot));
    return false;
  }
  HeroState& hero = GAMESTATE.party[slot];
  HeroDefinition def;
  LOADHERODATA(def, hero.id);
  const int32_t limit = def.max_name_length != 0 ? def.max_name_length : kDefaultNameLimit;
  const std::string prompt = READGLOBALSTRING(137, "Name the Hero", 20);
  // Wide enough for a name that is already longer than the limit: 20 characters with a limit of 16
  // give 160 pixels.
  const int32_t field_w = kCharWidth * std::max<int32_t>(limit, static_cast<int32_t>(hero.name.size()));
  // Must be copied before any input method runs, because hero is a reference into the party.
  const std::string entry_name = hero.name;

  // Noted before the fade and used again at the end, so the screen is faded out only if this call
  // faded it in.
  const bool faded_in = !palette_is_normal;
  if (faded_in) {
    SETVISPAGE(vpage, false);
    FADEIN(kFadeMs);
  }
  const int32_t holdpage = ALLOCATEPAGE();
  COPYPAGE(vpage, holdpage);

  // The console and touch keyboards report no cancel, so their result counts as confirmed even
  // when the name comes back unchanged.
  bool confirmed = true;
  if (rename_hooks.running_on_console()) {
    hero.name = GAMEPAD_VIRTUAL_KEYBOARD(hero.name, limit, -1);
  } else if (rename_hooks.running_on_mobile()) {
    HIDE_VIRTUAL_GAMEPAD();
    GAMESTATE.vgamepad.last_shown = 0;
    hero.name = rename_hooks.TOUCH_VIRTUAL_KEYBOARD(hero.name, limit, prompt);
  } else {
    confirmed = type_name(hero.name, entry_name, limit, prompt, field_w, holdpage, may_cancel);
  }

  if (confirmed) MENUSOUND(gamedata_game.gen[genAcceptSound]);
  if (faded_in) FADEOUT(gamedata_run.uilook[uiFadeoutNewGame], kFadeMs);
  FREEPAGE(holdpage);
  return confirmed;
}
