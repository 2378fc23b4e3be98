/*
 * Frees and resets the single text box record and answers yes-or-no questions about it, reading
 * the record afresh on each call.
 */
#include "state/textboxstate.h"

#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "slices/slices.h"

void RESET_TEXT_BOX_DISPLAY() {
  // The slice tree is deleted first, because the assignment below overwrites the record's pointer
  // to it.
  if (state_play.text_box_display.root_slice) DELETESLICE(state_play.text_box_display.root_slice);
  state_play.text_box_display = TextBoxDisplay{};
}

bool TEXTBOX_SHOWING() { return state_play.text_box_display.on_screen != 0; }

bool TEXTBOX_HAS_CHOICE() {
  const TextBoxDisplay& box = state_play.text_box_display;
  return box.on_screen != 0 && box.definition.has_choices;
}

int32_t TEXTBOX_BACKDROP_TRANS() { return state_play.text_box_display.definition.backdrop_transparent ? 1 : 0; }

bool USE_TOUCH_TEXTBOXES() {
  if (RUNNING_ON_MOBILE() && GET_GEN_BOOL("/mobile_options/touch_textboxes/enabled", false)) return true;
  return GET_GEN_BOOL("/mouse/click_textboxes", false);
}
