// The touch keyboard: a modal text entry over slice collection kind 21 (the
// game's own or the built-in one), played with taps of the mouse or a touch
// screen and left with its ENTER key. The collection is known only through
// its special lookup codes, so a game may restyle and rearrange it freely.
#pragma once

#include "gamedata/textentry.h"

#include <cstdint>
#include <string>
#include <vector>

struct Slice;

struct VirtualKeyboardState {
  Slice* root = nullptr;  // owned; the collection's tree hangs under it
  std::string text;
  int32_t max_length = kTextEntryNoLimit;  // in bytes
  std::string prompt;
  bool done = false;
  Slice* entry_text = nullptr;  // shows the text; may be missing
  Slice* select = nullptr;      // holds the layouts; may be missing
  bool shift = false, symbols = false;  // never both
  std::vector<Slice*> keys;  // the keys of the layout on show, in tree order
  Slice* pressed = nullptr;
  bool cancelled = false;  // the press left its key: nothing until the release
  std::vector<Slice*> bad_keys;  // keys whose wrong type was reported in this call
};

// Runs the keyboard until ENTER is used and gives the text.
std::string TOUCH_VIRTUAL_KEYBOARD(const std::string& text, int32_t max_length, const std::string& prompt);

// Appends the key slices below parent in tree order: a key's subtree isn't
// entered, and of a Select only the child at its index is searched.
void GET_VIRTUAL_KEYBOARD_BUTTONS(Slice* parent, std::vector<Slice*>& keys);
// The insert code PROMPT, in any letter case, gives the prompt of the
// VirtualKeyboardState that arg0 points to; other codes stay as written.
void EXPANDTEXTVIRTUALKEYBOARD(const std::string& code, std::string& result, void* arg0, void* arg1, void* arg2);

// The keyboard's steps, on its state. OPEN loads the collection into a new
// root (the built-in tree when the game's has no ENTER key) and finds its
// parts; CLOSE deletes the tree.
void VIRTUAL_KEYBOARD_OPEN(VirtualKeyboardState& st);
void VIRTUAL_KEYBOARD_CLOSE(VirtualKeyboardState& st);
void VIRTUAL_KEYBOARD_REFRESH_ARRAY(VirtualKeyboardState& st);
Slice* VIRTUAL_KEYBOARD_BUTTON_AT_POS(VirtualKeyboardState& st, int32_t x, int32_t y);
void VIRTUAL_KEYBOARD_PUSH_BUTTON(VirtualKeyboardState& st, Slice* key);
void VIRTUAL_KEYBOARD_DISPLAY_REFRESH(VirtualKeyboardState& st);
void VIRTUAL_KEYBOARD_BUTTON_FOCUS(VirtualKeyboardState& st, Slice* key);
void VIRTUAL_KEYBOARD_BUTTON_DEFOCUS(VirtualKeyboardState& st, Slice* key);
// One tick's mouse and F8 handling after SETKEYS; true when ENTER was used.
bool VIRTUAL_KEYBOARD_TICK(VirtualKeyboardState& st);

// Test seam: the slice editor F8 opens (SLICE_EDITOR without full access by default).
using VirtualKeyboardEditorFn = void (*)(Slice*& root);
extern VirtualKeyboardEditorFn virtual_keyboard_editor_seam;
void reset_touchkeyboard_state();
