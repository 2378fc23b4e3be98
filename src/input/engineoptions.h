// The engine layer's command-line options (the first handler of the option
// chain): frame pacing and limiting, overlays, input recording and replay,
// input devices and input debugging. Options only set state read at start-up.
#pragma once

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Settings owned here until their modules exist

extern int32_t giffps;          // frame-rate cap of GIF recordings, >= 1; 30
extern bool overlays_enabled;   // false: the message, frame-rate and replay overlays are never drawn
extern bool showkeys;           // while recording video, draw the names of the keys held
extern bool showmouse;          // draw a cross at the mouse position
extern bool input_debugging;    // extra log lines about keys, mouse and joysticks (-input-debug)

// ---------------------------------------------------------------------------
// The handler

// name is the option without its leading dashes (compared case-sensitively),
// value the next argument or "". Answers 0 for an option not of this layer,
// 1 when only name was used, 2 when value was used too. A bad fps value or an
// unusable recording or replay file shows its message through
// DISPLAY_HELP_STRING and ends the program with status 1.
int32_t ALLMODEX_SETOPTION(const std::string& name, const std::string& value);

// Puts ALLMODEX_SETOPTION first in the command-line chain and lets -help show
// the current maxfps.
void INSTALL_ENGINE_OPTIONS();

// Back to the state at program load (the settings above and the input-debugging
// hook this module installs). For tests sharing one process.
void reset_engineoptions_state();
