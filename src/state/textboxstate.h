// The text box on screen: the one TextBoxDisplay record that map mode fills
// and the predicates that the controls, the backdrop, the on-screen gamepad
// and scripts read of it. Map mode (map/textbox.h) loads, draws and closes it.
// The record is a field of state_game (state/staterecords.h).
#pragma once

#include "gamedata/textbox.h"
#include "ui/menus.h"

#include <cstdint>

struct Slice;

// Booleans are stored -1 / 0.
struct TextBoxDisplay {
  int32_t box_id = -1;                // number of the box shown; -1 none
  TextBoxDefinition definition;       // as loaded, translated and embed-expanded
  int32_t on_screen = 0;              // a box is showing
  int32_t all_lines_shown = 0;        // every line has been revealed
  MenuState choice_cursor;            // cursor of the two-way choice (rows 0, 1)
  int32_t music_before = 0;           // song playing when the box changed the music
  int32_t lines_shown = 0;            // index of the last revealed line; -1 none yet
  int32_t speaker_npc = -1;           // NPC instance whose use opened the box; -1 none
  int32_t speaker_old_dir = 0;        // its direction before it turned; -1 it didn't turn
  // Owned: root of the box's slice tree, freed by RESET_TEXT_BOX_DISPLAY and
  // with the game's slice tree.
  Slice* root_slice = nullptr;

  bool operator==(const TextBoxDisplay&) const = default;
};

// Deletes the box's slices and puts text_box_display back to a new record's
// values (no box, no speaker, music_before 0).
void RESET_TEXT_BOX_DISPLAY();

// A box is on screen.
bool TEXTBOX_SHOWING();
// The shown box offers a two-way choice.
bool TEXTBOX_HAS_CHOICE();
// The shown box's backdrop transparency (its backdrop is gen(58) - 1); 0 opaque.
int32_t TEXTBOX_BACKDROP_TRANS();
// Boxes advance by a click or touch: "/mouse/click_textboxes" (this build is
// never a mobile platform, so the touch setting is not read).
bool USE_TOUCH_TEXTBOXES();

#include "state/staterecords.h"  // text_box_display: needs the types above
