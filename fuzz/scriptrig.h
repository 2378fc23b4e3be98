// For the targets that run scripts: a clock that moves step seconds a
// reading (so the interpreter's time check fires in every long loop), Space
// held on every key read (it answers key waits and screens), and the
// interrupt dialog's answer "stop every script". The clock is the program's
// one clock: a step below half a tick still lets every screen's wait sleep
// (where the game rig stops a screen left open); a step past the check's
// first delay makes every check fire, however many other readers there are.
#pragma once

#include "gfx/backendtable.h"
#include "input/keys.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/interrupt.h"

#include <cstdint>

namespace fuzz {

inline double script_rig_now = 0;
inline double script_rig_step = 1.0;

inline void script_rig(double step) {
  script_rig_now = 0;
  script_rig_step = step;
  clock_source.monotonic = [] { return script_rig_now += script_rig_step; };
  io_keybits = [](int32_t* keys) { keys[SC_SPACE] = KEYBIT_PRESSED; };
  script_interrupt_seam = []() -> int32_t {
    KILLALLSCRIPTS();
    return -1;
  };
}

}  // namespace fuzz
