// The SDL2 backend's window as the X server has it. SDL takes the sizes it
// asks for as granted; without a window manager a full-screen switch leaves
// the X window as it was while SDL draws for the desktop size.
#include "backends/gfx_sdl2_internal.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace gfx_sdl2 {

namespace {

// The X display and window of an SDL window on the X11 driver.
bool x11_window(SDL_Window* window, Display*& display, ::Window& xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display && xwindow;
}

}  // namespace

XYPair server_window_size(SDL_Window* window) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  XWindowAttributes attrs;
  if (x11_window(window, display, xwindow) && XGetWindowAttributes(display, xwindow, &attrs))
    return {attrs.width, attrs.height};
  int w = 0, h = 0;
  if (window) SDL_GetWindowSize(window, &w, &h);
  return {w, h};
}

bool place_server_window(SDL_Window* window, int x, int y, int w, int h) {
  Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11_window(window, display, xwindow)) return false;
  XMoveResizeWindow(display, xwindow, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSync(display, False);
  return true;
}

}  // namespace gfx_sdl2
