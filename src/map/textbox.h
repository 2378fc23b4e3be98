// Map mode's text boxes: loading a box into text_box_display (replacement
// boxes, translation, embed codes, the opening actions), its slice tree, the
// per-frame line reveal and the choice controls, and closing it with its
// after-box actions. The record itself is state/textboxstate.h's.
#pragma once

#include "state/textboxstate.h"

#include <cstdint>

// Replacement boxes followed in one LOADSAY before it reports a cycle and
// shows the box it reached.
constexpr int32_t kMaxTextBoxReplacements = 100;

// ---- Display ----
// Loads box n (following replacement boxes, or running the replacing script),
// runs its opening actions and shows it.
void LOADSAY(int32_t box);
// Replaces the lines and choice captions by the translations "tb" + n and
// "tb" + n + "c" + i when they exist.
void TRANSLATE_TEXTBOX(TextBoxDefinition& box, int32_t n);
// Deletes and rebuilds the display's slice tree from its definition, under
// SliceTable.TextBox.
void INIT_TEXT_BOX_SLICES(TextBoxDisplay& display);
// General preference bit 34: a script's box shows at once.
bool IMMEDIATE_SHOWTEXTBOX();
// Forgets the box and deletes its slices.
void CLEANUP_TEXT_BOX();

// ---- Glue, once per tick ----
// Reveals the next line (with its line sound) and colours the choices; drawn
// frames call it while a box shows.
void UPDATE_TEXTBOX();
// The player asked to advance the box this tick: the use key, or a click
// (inside the choice box when there is one) with USE_TOUCH_TEXTBOXES.
bool USER_TEXTBOX_ADVANCE();
// Moves the choice cursor by the up and down keys and, with
// "/mouse/mouse_menus", by a click on a caption.
void CHOICEBOX_CONTROLS();
// The map-mode tick's text-box step: when a box is fully shown, advance it
// on the player's request (unless gen(44) bit 7), then the choice controls
// (unless bit 12).
void TEXT_BOX_CONTROLS();

// ---- Advance ----
// Closes the box on screen and runs its after-box actions in order: the
// choice's tag, music, sound, money, battle, item, shop or inn, party, saves,
// door, then the next box or script.
void ADVANCE_TEXT_BOX();
// The chain of boxes is over: tags re-evaluated, the speaker turned back, the
// box cleaned up, keys re-read.
void END_TEXT_BOX_CHAIN();
// The box's erase, save and load actions (slots count from 1).
void DELETE_SAVE_LOAD_GAME(const TextBoxDefinition& box);
