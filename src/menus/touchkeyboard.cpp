#include "menus/touchkeyboard.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/keys.h"
#include "os/debug.h"
#include "sliceedit/sliceedit.h"
#include "slices/defaultcollections.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/gameglobals.h"
#include "ui/menusounds.h"
#include "ui/planks.h"
#include "util/strings.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kLeftButton = 1;
constexpr int32_t kCollectionKind = 21;

void open_slice_editor(Slice*& root) { SLICE_EDITOR(root, 0, "", false, false); }

bool is_key_code(int32_t lookup) {
  return lookup == SL_VIRTUAL_KEYBOARD_BUTTON || lookup == SL_VIRTUAL_KEYBOARD_ENTER ||
         lookup == SL_VIRTUAL_KEYBOARD_DEL || lookup == SL_VIRTUAL_KEYBOARD_SHIFT ||
         lookup == SL_VIRTUAL_KEYBOARD_SYMBOLS;
}

// The built-in tree in place of whatever root holds.
void use_builtin_tree(Slice* root) {
  while (root->FirstChild) {
    Slice* child = root->FirstChild;
    DELETESLICE(child);
  }
  DEFAULT_VIRTUAL_KEYBOARD_SCREEN(root);
}

// The prompt goes in, the parts are found again and the keys of the shown
// layout listed. A tree without an ENTER key would hold the player for ever,
// so it gives way to the built-in one.
void adopt_tree(VirtualKeyboardState& st) {
  if (!LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_ENTER, st.root)) {
    DEBUG("touch_virtual_keyboard: the keyboard has no SL_VIRTUAL_KEYBOARD_ENTER key; using the built-in one");
    use_builtin_tree(st.root);
  }
  EXPAND_SLICE_TEXT_INSERT_CODES(st.root, &EXPANDTEXTVIRTUALKEYBOARD, &st);
  st.entry_text = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_ENTRYTEXT, st.root, slText);
  st.select = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_SELECT, st.root, slSelect);
  st.pressed = nullptr;
  st.cancelled = false;
  st.bad_keys.clear();
  VIRTUAL_KEYBOARD_REFRESH_ARRAY(st);
}

// Sets a key's background colour (a UI colour role); a key that isn't a
// Rectangle is reported once per call instead of every tick.
void colour_key(VirtualKeyboardState& st, Slice* key, int32_t role) {
  if (!key) return;
  if (key->SliceType != slRectangle) {
    if (std::find(st.bad_keys.begin(), st.bad_keys.end(), key) == st.bad_keys.end()) {
      st.bad_keys.push_back(key);
      REPORT_SLICE_TYPE_ERR(key, slRectangle);
    }
    return;
  }
  CHANGERECTANGLESLICE(key, -2, -1 - role);
}

// The layout a Select shows: child 0 normal, 1 shifted, 2 symbols.
void show_layout(VirtualKeyboardState& st) {
  CHANGESELECTSLICE(st.select, st.shift ? 1 : st.symbols ? 2 : 0);
  VIRTUAL_KEYBOARD_REFRESH_ARRAY(st);
}

}  // namespace

VirtualKeyboardEditorFn virtual_keyboard_editor_seam = &open_slice_editor;

void reset_touchkeyboard_state() { virtual_keyboard_editor_seam = &open_slice_editor; }

void GET_VIRTUAL_KEYBOARD_BUTTONS(Slice* parent, std::vector<Slice*>& keys) {
  if (!parent) {
    DEBUG("get_virtual_keyboard_buttons null ptr");
    return;
  }
  for (Slice* ch = parent->FirstChild; ch; ch = ch->NextSibling) {
    if (is_key_code(ch->Lookup)) {
      keys.push_back(ch);
    } else if (ch->Lookup == SL_VIRTUAL_KEYBOARD_SELECT && ch->SliceType == slSelect) {
      // Only the layout on show; an index without a child adds nothing
      // and is logged as a null parent.
      GET_VIRTUAL_KEYBOARD_BUTTONS(SLICECHILDBYINDEX(ch, GETSELECTSLICEDATA(ch)->index), keys);
    } else if (ch->FirstChild) {
      // Also a select code on a slice of another type: an ordinary container.
      GET_VIRTUAL_KEYBOARD_BUTTONS(ch, keys);
    }
  }
}

void EXPANDTEXTVIRTUALKEYBOARD(const std::string& code, std::string& result, void* arg0, void*, void*) {
  if (arg0 && EQUALS_IN_UPPER_CASE(code, "PROMPT")) result = static_cast<VirtualKeyboardState*>(arg0)->prompt;
}

void VIRTUAL_KEYBOARD_REFRESH_ARRAY(VirtualKeyboardState& st) {
  st.keys.clear();
  GET_VIRTUAL_KEYBOARD_BUTTONS(st.root, st.keys);
}

Slice* VIRTUAL_KEYBOARD_BUTTON_AT_POS(VirtualKeyboardState& st, int32_t x, int32_t y) {
  for (Slice* key : st.keys)
    if (SLICECOLLIDEPOINT(key, XYPair{x, y})) return key;
  return nullptr;
}

void VIRTUAL_KEYBOARD_PUSH_BUTTON(VirtualKeyboardState& st, Slice* key) {
  if (!key) return;
  MENUSOUND(gamedata_game.gen[genCursorSound]);
  switch (key->Lookup) {
    case SL_VIRTUAL_KEYBOARD_BUTTON:
      if (text_entry_has_room(st.text, st.max_length)) {
        // The whole caption goes in, even when it passes the limit.
        if (Slice* caption = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_BUTTONTEXT, key, slText))
          st.text += GETTEXTSLICEDATA(caption)->s;
      }
      break;
    case SL_VIRTUAL_KEYBOARD_DEL:
      if (!st.text.empty()) st.text.pop_back();
      break;
    case SL_VIRTUAL_KEYBOARD_ENTER:
      st.done = true;
      break;
    case SL_VIRTUAL_KEYBOARD_SHIFT:
      if (st.select) {
        st.shift = !st.shift;
        if (st.shift) st.symbols = false;
        show_layout(st);
      }
      break;
    case SL_VIRTUAL_KEYBOARD_SYMBOLS:
      if (st.select) {
        st.symbols = !st.symbols;
        if (st.symbols) st.shift = false;
        show_layout(st);
      }
      break;
    default:
      break;
  }
}

void VIRTUAL_KEYBOARD_BUTTON_FOCUS(VirtualKeyboardState& st, Slice* key) {
  if (!key) return;
  colour_key(st, key, key->Lookup == SL_VIRTUAL_KEYBOARD_ENTER ? 7 : 2);
}

void VIRTUAL_KEYBOARD_BUTTON_DEFOCUS(VirtualKeyboardState& st, Slice* key) {
  if (!key) return;
  switch (key->Lookup) {
    case SL_VIRTUAL_KEYBOARD_ENTER:
      colour_key(st, key, 8);
      break;
    case SL_VIRTUAL_KEYBOARD_DEL:
    case SL_VIRTUAL_KEYBOARD_SHIFT:
    case SL_VIRTUAL_KEYBOARD_SYMBOLS:
      colour_key(st, key, 5);
      break;
    default:
      colour_key(st, key, 1);
      break;
  }
}

void VIRTUAL_KEYBOARD_DISPLAY_REFRESH(VirtualKeyboardState& st) {
  if (st.entry_text) CHANGETEXTSLICE(st.entry_text, st.text);
  for (Slice* key : st.keys) {
    if (key == st.pressed)
      VIRTUAL_KEYBOARD_BUTTON_FOCUS(st, key);
    else
      VIRTUAL_KEYBOARD_BUTTON_DEFOCUS(st, key);
  }
}

void VIRTUAL_KEYBOARD_OPEN(VirtualKeyboardState& st) {
  st.root = NEWSLICEOFTYPE(slSpecial, nullptr);
  st.root->Fill = -1;
  REFRESHSLICESCREENPOS(st.root);
  LOAD_SLICE_COLLECTION(st.root, kCollectionKind, 0);
  adopt_tree(st);
  if (!st.entry_text)
    VISIBLE_DEBUG("touch_virtual_keyboard: no text slice has SL_VIRTUAL_KEYBOARD_ENTRYTEXT lookup code");
}

void VIRTUAL_KEYBOARD_CLOSE(VirtualKeyboardState& st) {
  st.keys.clear();
  st.entry_text = st.select = st.pressed = nullptr;
  DELETESLICE(st.root);
}

bool VIRTUAL_KEYBOARD_TICK(VirtualKeyboardState& st) {
  const MouseState& mouse = READMOUSE();
  if ((mouse.buttons & kLeftButton) == 0) {
    st.cancelled = false;
    if (st.pressed) {
      VIRTUAL_KEYBOARD_PUSH_BUTTON(st, st.pressed);
      if (st.done) return true;
    }
    st.pressed = nullptr;
  } else if (st.pressed) {
    if (VIRTUAL_KEYBOARD_BUTTON_AT_POS(st, mouse.x, mouse.y) != st.pressed) {
      st.cancelled = true;
      st.pressed = nullptr;
    }
  } else if (!st.cancelled) {
    // Sliding onto a key while the button is held presses it.
    st.pressed = VIRTUAL_KEYBOARD_BUTTON_AT_POS(st, mouse.x, mouse.y);
  }
  if (KEYVAL(SC_F8) > 1) {
    virtual_keyboard_editor_seam(st.root);
    // The editor may have deleted any slice the state points at, and leaves
    // its preview index on the Select, which the layout keys don't change.
    adopt_tree(st);
    if (st.select) CHANGESELECTSLICE(st.select, -2, -1);
  }
  return false;
}

std::string TOUCH_VIRTUAL_KEYBOARD(const std::string& text, int32_t max_length, const std::string& prompt) {
  VirtualKeyboardState st;
  st.text = text;
  st.max_length = max_length;
  st.prompt = prompt;
  VIRTUAL_KEYBOARD_OPEN(st);
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();
  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    if (VIRTUAL_KEYBOARD_TICK(st)) break;
    VIRTUAL_KEYBOARD_DISPLAY_REFRESH(st);
    CLEARPAGE(vpage);
    DRAWSLICE(st.root, vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  VIRTUAL_KEYBOARD_CLOSE(st);
  return st.text;
}
