#include "state/textboxstate.h"

#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "slices/slices.h"

TextBoxDisplay text_box_display;

TextBoxDisplay::~TextBoxDisplay() {
  if (root_slice) DELETESLICE(root_slice);
}

void RESET_TEXT_BOX_DISPLAY() {
  TextBoxDisplay& d = text_box_display;
  if (d.root_slice) DELETESLICE(d.root_slice);
  d.box_id = -1;
  d.definition = TextBoxDefinition{};
  d.on_screen = 0;
  d.all_lines_shown = 0;
  d.choice_cursor = MenuState{};
  d.music_before = 0;
  d.lines_shown = 0;
  d.speaker_npc = -1;
  d.speaker_old_dir = 0;
  d.root_slice = nullptr;
}

bool TEXTBOX_SHOWING() { return text_box_display.on_screen != 0; }

bool TEXTBOX_HAS_CHOICE() { return text_box_display.on_screen != 0 && text_box_display.definition.has_choices; }

int32_t TEXTBOX_BACKDROP_TRANS() { return text_box_display.definition.backdrop_transparent ? 1 : 0; }

bool USE_TOUCH_TEXTBOXES() {
  if (RUNNING_ON_MOBILE() && GET_GEN_BOOL("/mobile_options/touch_textboxes/enabled", false)) return true;
  return GET_GEN_BOOL("/mouse/click_textboxes", false);
}
