// The SDL2 backend's joysticks and game controllers.
#include "backends/gfx_sdl2.h"

#include "backends/gfx_sdl2_internal.h"
#include "input/keys.h"
#include "os/debug.h"
#include "util/encodings.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace gfx_sdl2;

namespace gfx_sdl2 {

// ---- Joystick slots (also read by the event pump)

constexpr std::array<JoystickInfo, kMaxJoysticks> empty_joystick_info() {
  std::array<JoystickInfo, kMaxJoysticks> info{};
  for (JoystickInfo& j : info) j.instance_id = -1;
  return info;
}

SDL_Joystick* joystick_handles[kMaxJoysticks] = {};
std::array<JoystickInfo, kMaxJoysticks> joystick_info = empty_joystick_info();
int32_t joybuttons_pressed[kMaxJoysticks] = {};
std::string last_joystick_log[kMaxJoysticks];

// Joystick key number of each game-controller button 0..15, 0 none.
constexpr int32_t sdl_button_map[16] = {1, 2, 3, 4, 7, 8, 9, 5, 6, 10, 11, 19, 20, 17, 18, 0};
// State-record axis of each game-controller axis 0..5.
constexpr int32_t sdl_axis_map[6] = {0, 1, 2, 3, 4, 5};

// The slot holding the joystick of this SDL instance id, else -1. Negative
// ids never match: empty and lost slots hold -1.
int32_t INSTANCE_TO_JOYNUM(int32_t instance_id) {
  if (instance_id < 0) return -1;
  for (int32_t n = 0; n < kMaxJoysticks; ++n)
    if (joystick_info[n].instance_id == instance_id) return n;
  return -1;
}

// A game-controller button press: true when a slot was found.
bool SDL2_JOY_BUTTON_PRESS(int32_t button, int32_t instance_id) {
  const int32_t n = INSTANCE_TO_JOYNUM(instance_id);
  if (n < 0) return false;
  if (button >= 0 && button < 16 && sdl_button_map[button] != 0)
    joybuttons_pressed[n] |= 1 << (sdl_button_map[button] - 1);
  return true;
}

// ===========================================================================
// Joysticks and game controllers
// ===========================================================================

// 0 already open, -1 opened now, 1 no such joystick (or it won't open), 3 the
// window lacks the input focus.
int32_t GET_JOYSTICK(int32_t n) {
  if (!window_has_focus()) return 3;
  if (n < 0 || n >= kMaxJoysticks || !SDL_WasInit(SDL_INIT_JOYSTICK) || n >= SDL_NumJoysticks())
    return 1;
  if (joystick_handles[n]) return 0;

  SDL_Joystick* joy = SDL_JoystickOpen(n);
  if (!joy) {
    DEBUG("Couldn't open joystick " + std::to_string(n) + ": " + SDL_GetError());
    return 1;
  }
  joystick_handles[n] = joy;
  JoystickInfo& info = joystick_info[n];
  info = JoystickInfo{};
  info.structsize = 9;
  const char* sdlname = SDL_JoystickNameForIndex(n);
  // SDL names are UTF-8; the engine's texts are 8-bit.
  const std::string name = sdlname ? UTF8_TO_LATIN1(sdlname) : "(NULL)";
  std::snprintf(info.name, sizeof info.name, "%s", name.c_str());
  info.num_buttons = SDL_JoystickNumButtons(joy);
  info.num_axes = SDL_JoystickNumAxes(joy);
  info.num_hats = SDL_JoystickNumHats(joy);
  info.num_balls = SDL_JoystickNumBalls(joy);
  info.instance_id = SDL_JoystickInstanceID(joy);
  const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joy);
  static_assert(sizeof guid.data == sizeof info.guid);
  std::memcpy(info.guid, guid.data, sizeof info.guid);
  char guidtext[33];
  SDL_JoystickGetGUIDString(guid, guidtext, sizeof guidtext);
  DEBUGINFO("Joystick " + std::to_string(n) + " GUID " + guidtext + " instance_id " +
            std::to_string(info.instance_id));

  info.is_gamecontroller = SDL_IsGameController(n) ? -1 : 0;
  if (info.is_gamecontroller) {
    // Found again each tick from its instance id; SDL keeps it open.
    SDL_GameController* controller = SDL_GameControllerOpen(n);
    if (controller) {
      const char* cname = SDL_GameControllerName(controller);
      DEBUGINFO(std::string(" Opened as gamecontroller ") + (cname ? cname : "(NULL)"));
      if (info.num_buttons < 24) info.num_buttons = 24;
      if (info.num_axes < 5) info.num_axes = 5;
    } else {
      DEBUG("Couldn't open gamecontroller " + std::to_string(n) + ": " + SDL_GetError());
      info.is_gamecontroller = 0;
    }
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "Opened joystick %d %s (id %d) -- %d buttons %d axes %d hats %d balls", n,
                info.name, info.instance_id, info.num_buttons, info.num_axes, info.num_hats,
                info.num_balls);
  DEBUGINFO(line);
  info.num_buttons = BOUND(info.num_buttons, 0, 32);
  info.num_axes = BOUND(info.num_axes, 0, 8);
  info.num_hats = BOUND(info.num_hats, 0, 4);
  return -1;
}

// 0 read, 2 the controller was lost (the slot is read as a raw joystick from
// then on).
int32_t SDL2_UPDATE_GAMEPAD(int32_t n, IOJoystickState& state) {
  JoystickInfo& info = joystick_info[n];
  SDL_GameController* controller = SDL_GameControllerFromInstanceID(info.instance_id);
  // SDL keeps an unplugged controller open but detached.
  if (!controller || !SDL_GameControllerGetAttached(controller)) {
    DEBUG(std::string("Lost game controller ") + info.name);
    info.instance_id = -1;
    info.is_gamecontroller = 0;
    return 2;
  }
  int32_t held = 0;
  for (int b = 0; b < 16; ++b) {
    const int32_t key = sdl_button_map[b];
    if (key && SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(b)))
      held |= 1 << (key - 1);
  }
  state.buttons_down = held;
  for (int a = 0; a < 6; ++a)
    state.axes[sdl_axis_map[a]] = static_cast<int32_t>(std::nearbyint(
        SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(a)) * 1000.0 /
        32767.0));
  return 0;
}

// The state line of input debugging, logged when it changed.
void log_joystick_state(int32_t n, const IOJoystickState& state) {
  const JoystickInfo& info = joystick_info[n];
  std::string bits;
  for (uint32_t v = static_cast<uint32_t>(state.buttons_down); v; v >>= 1)
    bits.insert(bits.begin(), static_cast<char>('0' + (v & 1)));
  if (bits.empty()) bits = "0";
  if (static_cast<int32_t>(bits.size()) < info.num_buttons)
    bits.insert(0, static_cast<size_t>(info.num_buttons) - bits.size(), '0');
  char part[64];
  std::snprintf(part, sizeof part, "joy %d buttons: 0b", n);
  std::string text = part + bits;
  for (int32_t a = 0; a < info.num_axes; ++a) {
    std::snprintf(part, sizeof part, " axis%d: %6d", a, state.axes[a]);
    text += part;
  }
  for (int32_t h = 0; h < info.num_hats; ++h) {
    std::snprintf(part, sizeof part, " hat%d: 0x%x", h, state.hats[h]);
    text += part;
  }
  SDL_Joystick* joy = joystick_handles[n];
  for (int32_t b = 0; joy && b < info.num_balls && b < 16; ++b) {
    int dx = 0, dy = 0;
    SDL_JoystickGetBall(joy, b, &dx, &dy);
    std::snprintf(part, sizeof part, " ball%d: %d,%d", b, dx, dy);
    text += part;
  }
  if (text != last_joystick_log[n]) {
    DEBUGINFO(text);
    last_joystick_log[n] = text;
  }
}

// Closes every slot and gives back the joystick and game-controller subsystems
// that gfx_init started.
void QUIT_JOYSTICK_SUBSYSTEM() {
  // All eight: a slot whose device is gone still holds its handle.
  for (int32_t n = 0; n < kMaxJoysticks; ++n) {
    if (joystick_handles[n]) SDL_JoystickClose(joystick_handles[n]);
    joystick_handles[n] = nullptr;
    joystick_info[n].instance_id = -1;
  }
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
}

void reset_joystick_state() {
  for (int32_t n = 0; n < kMaxJoysticks; ++n) {
    joystick_handles[n] = nullptr;
    joybuttons_pressed[n] = 0;
    last_joystick_log[n].clear();
  }
  joystick_info = empty_joystick_info();
}

int32_t open_joystick_count() {
  int32_t n = 0;
  for (SDL_Joystick* j : joystick_handles) n += j != nullptr;
  return n;
}

}  // namespace gfx_sdl2

// ===========================================================================
// Members: joysticks and game controllers
// ===========================================================================

int32_t IO_SDL2_GET_JOYSTICK_STATE(int32_t joynum, IOJoystickState* state) {
  if (!state) return 1;
  int32_t r = GET_JOYSTICK(joynum);
  if (r == 1 || r == 3) return r;
  JoystickInfo& info = joystick_info[joynum];
  state->info = &info;
  state->buttons_new = joybuttons_pressed[joynum];
  joybuttons_pressed[joynum] = 0;

  if (info.is_gamecontroller) {
    // A lost controller answers 2; otherwise the opening call keeps its -1.
    if (SDL2_UPDATE_GAMEPAD(joynum, *state) == 2) r = 2;
  } else if (SDL_Joystick* joy = joystick_handles[joynum]) {
    int32_t held = 0;
    for (int32_t b = 0; b < info.num_buttons; ++b)
      if (SDL_JoystickGetButton(joy, b)) held |= static_cast<int32_t>(1u << b);
    state->buttons_down = held;
    for (int32_t a = 0; a < info.num_axes; ++a) {
      const int32_t v = SDL_JoystickGetAxis(joy, a) * 1000 / 32767;  // truncated
      state->axes[a] = v < -1000 ? -1000 : v;
    }
    for (int32_t h = 0; h < info.num_hats; ++h) {
      const uint8_t hat = SDL_JoystickGetHat(joy, h);
      int32_t bits = 0;
      if (hat & SDL_HAT_LEFT) bits |= 1;
      if (hat & SDL_HAT_RIGHT) bits |= 2;
      if (hat & SDL_HAT_UP) bits |= 4;
      if (hat & SDL_HAT_DOWN) bits |= 8;
      state->hats[h] = bits;
    }
  }
  if (debugging_io) log_joystick_state(joynum, *state);
  return r;
}
