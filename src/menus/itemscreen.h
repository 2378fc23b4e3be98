// The in-game item screen: a plank menu of every inventory slot with exit,
// sort and trash buttons, built from slice collections 1 and 2.
#pragma once

#include "menus/itemuse.h"

#include <cstdint>
#include <string>

// Runs the screen modally; the text box a used item asks for (1 or more), or 0.
int32_t ITEM_SCREEN();

// The screen's steps, each on the screen's record. OPEN builds the tree and
// the planks (the caller copies the background first), CLOSE deletes them.
void ITEM_SCREEN_OPEN(ItemScreenState& st);
void ITEM_SCREEN_CLOSE(ItemScreenState& st);
void ITEM_SCREEN_REFRESH(ItemScreenState& st);
void ITEM_SCREEN_CANCEL_ACTION(ItemScreenState& st);
void ITEM_SCREEN_USE_ACTION(ItemScreenState& st);
void ITEM_SCREEN_USABLE_ITEM_ACTION(ItemScreenState& st);
void ITEM_SCREEN_MOUSE_HANDLER(ItemScreenState& st);
// One tick's input and actions after SETKEYS (steps 2 to 10 of a tick); true
// when the screen is to close.
bool ITEM_SCREEN_TICK(ItemScreenState& st);
// Expands the screen's own insert codes (not the planks').
void ITEM_SCREEN_EXPAND_TEXTS(ItemScreenState& st);

// Insert codes of the screen (arg0 the cursor plank, arg1 the selected one)
// and of one plank (arg0 points to the slot number; arg1, when given, is the
// screen's record, whose item looks supply the names).
void EXPANDTEXTITEMSCREEN(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);
void EXPANDTEXTITEMSLOT(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);

// Test seam: the slice editor F8 opens (SLICE_EDITOR by default).
using ItemScreenEditorFn = void (*)(Slice*& root);
extern ItemScreenEditorFn item_screen_editor_seam;
void reset_itemscreen_state();
