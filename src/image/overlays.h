// What SETVISPAGE draws over every screen on its copy of the page (the timed
// message box, the frame-rate display, the replay status, and for recordings
// the mouse cross and the keys held), and the engine hot keys that SETKEYS
// checks every tick on the physical keyboard.
#pragma once

#include <cstdint>
#include <string>

extern std::string overlay_message;  // the message box's text; "" none
extern double overlay_hide_time;     // engine clock at which the message goes
extern int32_t showfps;              // frame-rate display: 0 off, 1 "Display", 2 "Draw"

// The frame-rate display and the message box (or the replay status); true
// when something was drawn. Nothing while overlays_enabled is false.
bool DRAW_ALLMODEX_OVERLAYS(int32_t page);
// The mouse cross (showmouse) and, while a recorder records, the key display
// (showkeys); true when something was drawn.
bool DRAW_ALLMODEX_RECORDABLE_OVERLAYS(int32_t page);
// Shows text for seconds; ends the replay status display.
void SHOW_OVERLAY_MESSAGE(const std::string& text, double seconds);
bool OVERLAY_MESSAGE_VISIBLE();
void HIDE_OVERLAYS();
void TOGGLE_FPS_DISPLAY();
// The engine hot keys, once per SETKEYS.
void ALLMODEX_CONTROLS();
// Only logs the request: this platform sends no e-mail.
void EMAIL_FILES(const std::string& address, const std::string& subject, const std::string& body,
                 const std::string& file1, const std::string& file2, const std::string& file3);

// Links to the layers above, installed at start-up; the defaults behave as a
// program without them.
struct OverlayHooks {
  // The game's plain text box (BASIC_TEXTBOX: colour, page, y position code);
  // default: the wrapped text alone, centred, in font 1.
  void (*BASIC_TEXTBOX)(const std::string& text, int32_t colour, int32_t page, int32_t ypos);
  void (*GFX_BACKEND_MENU)();  // the backend menu (Ctrl/Shift+F7); default none
};
extern OverlayHooks overlay_hooks;

// Installs the overlays, screenshots, video recorders, image import and the
// engine hot keys into the graphics core's and the input layer's hooks.
void INSTALL_IMAGE_HOOKS();

// Back to the state at program load, hooks included. For tests sharing a process.
void reset_overlay_state();
