/*
 * Turns a 1-based sound slot into an effect played from its start, and lets a navigation key press
 * trigger the cursor sound.
 */
#include "ui/menusounds.h"

#include "audio/music.h"
#include "gamedata/gen.h"
#include "input/input.h"
#include "input/keys.h"

void MENUSOUND(int32_t slot_value) {
  if (slot_value <= 0) return;  // no sound (negative values name none either)
  STOPSFX(slot_value - 1);
  PLAYSFX(slot_value - 1, 0, 1.0f);
}

void USEMENUSOUNDS(int32_t deckey, int32_t inckey) {
  for (int32_t key : {deckey, inckey, int32_t{SC_PAGE_UP}, int32_t{SC_PAGE_DOWN}, int32_t{SC_HOME}, int32_t{SC_END}}) {
    if (KEYVAL(key) > 1) {
      MENUSOUND(gamedata_game.gen[genCursorSound]);
      // Several keys at once still give one sound.
      return;
    }
  }
}
