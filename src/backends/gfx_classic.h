// The classic graphics-and-input backend over the window library of
// classicwin.h: the 320 x 200 page in one fixed-size window, zoomed 1..16
// times, 8-bit or 32-bit, with an optional letterbox border. Input is polled:
// the IO polling thread calls io_updatekeys and io_getmouse.
#pragma once

#include "gfx/backendtable.h"

#include <cstdint>

struct IOJoystickState;

// Set-procedures routine: stores the members below; always true.
bool GFX_CLASSIC_SETPROCPTRS();

int32_t GFX_CLASSIC_INIT(GfxTerminateFn terminate, const char* windowicon, char* info, int32_t infolen);
void GFX_CLASSIC_CLOSE();
int32_t GFX_CLASSIC_GETVERSION();
void GFX_CLASSIC_SETPAL(const RGBcolor* pal);
int32_t GFX_CLASSIC_SCREENSHOT(const char* filename);
void GFX_CLASSIC_SETWINDOWED(int32_t windowed);
void GFX_CLASSIC_WINDOWTITLE(const char* title);
WindowState* GFX_CLASSIC_GETWINDOWSTATE();
void GFX_CLASSIC_GET_SCREEN_SIZE(int32_t* wide, int32_t* high);
int32_t GFX_CLASSIC_SETOPTION(const char* name, const char* value);
const char* GFX_CLASSIC_DESCRIBE_OPTIONS();
int32_t GFX_CLASSIC_PRESENT(Surface* surf, RGBPalette* pal);
void IO_CLASSIC_INIT();
void IO_CLASSIC_POLLKEYEVENTS();
void IO_CLASSIC_WAITPROCESSING();
void IO_CLASSIC_UPDATEKEYS(int32_t* keybd);
void IO_CLASSIC_TEXTINPUT(uint16_t* buffer, int32_t size);
char* IO_CLASSIC_GET_CLIPBOARD_TEXT();
void IO_CLASSIC_SET_CLIPBOARD_TEXT(const char* text);
void IO_CLASSIC_SHOW_VIRTUAL_KEYBOARD();
void IO_CLASSIC_HIDE_VIRTUAL_KEYBOARD();
void IO_CLASSIC_SETMOUSEVISIBILITY(int32_t visibility);
void IO_CLASSIC_GETMOUSE(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons);
void IO_CLASSIC_SETMOUSE(int32_t x, int32_t y);
void IO_CLASSIC_MOUSERECT(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
int32_t IO_CLASSIC_GET_JOYSTICK_STATE(int32_t joystick, IOJoystickState* state);

// The window geometry the settings give (no window is touched).
struct ClassicGeometry {
  int32_t zoom, depth, screen_wide, screen_high, border_offset;
  bool border, smooth;
};
ClassicGeometry classic_geometry();

// How joysticks are read (the window library's reader); tests put in their own.
extern bool (*classic_read_joystick)(int32_t n, uint32_t& buttons, float axes[8]);

// Back to the state at program load, the window closed. For tests.
void reset_gfx_classic_state();
