// What the three parts of the SDL2 backend share, private to them:
// gfx_sdl2.cpp (start-up, window and presentation), gfx_sdl2_input.cpp
// (events, keyboard, text and mouse) and gfx_sdl2_joystick.cpp (joysticks and
// game controllers). Their internals live in namespace gfx_sdl2.
#pragma once

#include "backends/gfx_sdl2.h"
#include "input/keys.h"

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace gfx_sdl2 {

// ---- Window and presentation (gfx_sdl2.cpp)

extern SDL_Window* mainwindow;
extern XYPair framesize;  // page size in pixels
extern int32_t zoom;      // window pixels per page pixel, 1..16
extern bool windowed;     // false: desktop-size full screen
extern bool resizable;
// A page size for gfx_get_resize, packed by pack_size so it is read whole.
extern std::atomic<uint64_t> resize_request;
extern std::atomic<bool> resize_pending;
extern bool debugging_io;  // the engine's input debugging is on
// The page size of the last accepted user resize ({0, 0} none): a page of that
// size keeps the window where the user has it.
extern XYPair user_resized_page;

uint64_t pack_size(XYPair size);
std::string bool_text(bool value);   // "-1" or "0"
std::string size_text(XYPair size);  // "w,h"
// context + " " + message + ": " + the SDL error, as an error line of the log.
void LOG_ERROR(const std::string& message, const std::string& context);
// The page size is not negative and, times z, within SDL's window limit.
bool window_fits(XYPair size, int32_t z);
void SET_VIEWPORT();
// Brings the window's real size in line with the one SDL draws for, after a
// switch between window and full screen (see FIT_WINDOW in gfx_sdl2.cpp).
void FIT_WINDOW();
// The default server_window_size and place_server_window hooks (gfx_sdl2_x11.cpp).
XYPair server_window_size(SDL_Window* window);
bool place_server_window(SDL_Window* window, int x, int y, int w, int h);

// ---- Events, keyboard, text and mouse (gfx_sdl2_input.cpp)

// The event pump.
void UPDATE_STATE();
void UPDATE_MOUSE_VISIBILITY();
void clear_key_state();
void window_created();
void window_destroyed();
bool window_has_focus();
bool pointer_over_window();
void reapply_mouserect();
// The input fields of gfx_sdl2_status; the input state back to its start values.
void input_status(GfxSdl2Status& status);
void reset_input_state();

// ---- Joysticks and game controllers (gfx_sdl2_joystick.cpp)

constexpr int32_t kMaxJoysticks = 8;
extern std::array<JoystickInfo, kMaxJoysticks> joystick_info;
// Per slot: bit k-1 set when joystick key k was pressed since the last read.
extern int32_t joybuttons_pressed[kMaxJoysticks];
// The slot holding the joystick of this SDL instance id, else -1.
int32_t INSTANCE_TO_JOYNUM(int32_t instance_id);
// A game-controller button press: true when a slot was found.
bool SDL2_JOY_BUTTON_PRESS(int32_t button, int32_t instance_id);
void QUIT_JOYSTICK_SUBSYSTEM();
int32_t open_joystick_count();
void reset_joystick_state();

}  // namespace gfx_sdl2
