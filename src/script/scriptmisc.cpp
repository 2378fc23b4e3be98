#include "script/scriptmisc.h"

#include "audio/musicbackend.h"
#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/names.h"
#include "input/input.h"
#include "input/keys.h"
#include "script/scriptcommands.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "state/gamestate.h"
#include "state/playtimer.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t channel_plus(uint8_t channel, int32_t steps) {
  const int64_t v = static_cast<int64_t>(channel) + 4 * static_cast<int64_t>(steps);
  return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

// The keyboard key that stands for key on the numpad or the navigation block,
// or 0.
int32_t numpad_partner(int32_t key) {
  if (key >= SC_HOME && key <= SC_DELETE) return key + 33;
  if ((key >= SC_NUMPAD_7 && key <= SC_NUMPAD_9) || (key >= SC_NUMPAD_4 && key <= SC_NUMPAD_6) ||
      (key >= SC_NUMPAD_1 && key <= SC_NUMPAD_PERIOD)) {
    return key - 33;
  }
  switch (key) {
    case SC_SLASH: return SC_NUMPAD_SLASH;
    case SC_ENTER: return SC_NUMPAD_ENTER;
    case SC_NUM_LOCK: return SC_PAUSE;
    case SC_NUMPAD_SLASH: return SC_SLASH;
    case SC_NUMPAD_ENTER: return SC_ENTER;
    case SC_PAUSE: return SC_NUM_LOCK;
    default: return 0;
  }
}

// The control code every joystick's control of that direction or button gives
// for one of six keyboard keys, or 0.
int32_t joystick_control_for(int32_t key) {
  switch (key) {
    case SC_UP: return CC_UP;
    case SC_DOWN: return CC_DOWN;
    case SC_LEFT: return CC_LEFT;
    case SC_RIGHT: return CC_RIGHT;
    case SC_ENTER: return CC_USE;
    case SC_ESC: return CC_MENU;
    default: return 0;
  }
}

// Mouse buttons standing for a control code under "/mouse/click_keys": any key
// every button, use the left one, cancel and menu the right one.
int32_t mouse_buttons_for(int32_t key) {
  switch (key) {
    case CC_ANY: return 0xFFFF;
    case CC_USE: return 1;
    case CC_CANCEL:
    case CC_MENU: return 2;
    default: return 0;
  }
}

}  // namespace

// ---- Palette ----

void TWEAKPALETTE(int32_t red, int32_t green, int32_t blue, int32_t first, int32_t last) {
  // Callers check the range; clamping here keeps a direct call inside the table.
  first = std::max(first, 0);
  last = std::min(last, 255);
  for (int32_t i = first; i <= last; i++) {
    RGBcolor& c = gamedata_run.gamemasterpal[i];
    c.r = channel_plus(c.r, red);
    c.g = channel_plus(c.g, green);
    c.b = channel_plus(c.b, blue);
  }
}

void GREYSCALEPAL() {
  const int32_t first = std::clamp(script_game.retvals[0], 0, 255);
  const int32_t last = std::clamp(script_game.retvals[1], 0, 255);
  for (int32_t i = first; i <= last; i++) {
    RGBcolor& c = gamedata_run.gamemasterpal[i];
    const double grey = std::nearbyint(c.r * 0.3 + c.g * 0.59 + c.b * 0.11);
    const auto g = static_cast<uint8_t>(std::clamp(grey, 0.0, 255.0));
    c.r = g;
    c.g = g;
    c.b = g;
  }
}

// ---- Music ----

void WRAPPEDSONG(int32_t song) {
  if (song != script_run.current_song) {
    PLAYSONGNUM(song);
    script_run.current_song = song;
  }
  GAMESTATE.music_change_delay = 0;
}

void STOPSONG() {
  script_run.current_song = -1;
  music_backend.MUSIC_STOP();
  GAMESTATE.music_change_delay = 0;
}

// ---- Old-style sound slots ----

void FILL_OLD_SOUND_SLOT(int32_t slot, int32_t sfx) {
  if (slot < 0 || slot >= static_cast<int32_t>(script_run.old_sound_slots.size())) return;
  script_run.old_sound_slots[static_cast<size_t>(slot)] = sfx + 1;
  script_run.old_sound_slots_used = true;
}

void EMPTY_OLD_SOUND_SLOT(int32_t slot) {
  if (slot < 0 || slot >= static_cast<int32_t>(script_run.old_sound_slots.size())) return;
  script_run.old_sound_slots[static_cast<size_t>(slot)] = 0;
}

int32_t BACKCOMPAT_SOUND_ID(int32_t n) {
  if (!script_run.old_sound_slots_used) return n;
  if (n >= 0 && n < static_cast<int32_t>(script_run.old_sound_slots.size()))
    return script_run.old_sound_slots[static_cast<size_t>(n)] - 1;
  return 0;
}

// ---- Keys ----

int32_t SCRIPT_KEYVAL(int32_t key, int32_t joynum) {
  if (key < -9 || key > 163) {
    SCRIPTERR(CURRENT_COMMAND_NAME() + ": invalid scancode keyval(" + std::to_string(key) + ")", 4);
    return 0;
  }
  int32_t bits = key <= 127 ? KEYVAL(key) : JOYKEYVAL(KEYBD_TO_JOY_SCANCODE(key), joynum, 0, 0, false);

  if (GAMESTATE.click_keys) {
    if (const int32_t mask = mouse_buttons_for(key)) {
      const MouseState& mouse = READMOUSE();
      if (mouse.clicks & mask) bits |= 6;
      if (mouse.buttons & mask) bits |= 1;
    }
  }
  if (!PREFBIT(24)) {
    if (const int32_t other = numpad_partner(key)) bits |= KEYVAL(other);
  }
  if (!PREFBIT(47)) {
    if (const int32_t control = joystick_control_for(key)) bits |= DEVICE_CARRAY(control, -1);
  }
  return bits;
}

// ---- Module life ----

void SCRIPT_COMMANDS_STARTUP() {
  init_plotslices();
  reset_timers();
  script_run.current_song = -1;
}

void SCRIPT_COMMANDS_SHUTDOWN() {
  // The handle table stays: slices that still hold handles are deleted after
  // this (the game's tree, the text box), and each frees its entry.
  state_play.timers.clear();
  state_play.timers.shrink_to_fit();
}

