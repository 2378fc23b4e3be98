// For the targets that run scripts: a clock that moves one second a reading
// (so the interpreter's time check fires in every long loop), Space held on
// every key read (it answers key waits and screens), and the interrupt
// dialog's answer "stop every script".
#pragma once

#include "gfx/backendtable.h"
#include "input/keys.h"
#include "script/fibres.h"
#include "script/interpreter.h"
#include "script/interrupt.h"

#include <cstdint>

namespace fuzz {

inline double script_rig_now = 0;

inline void script_rig() {
  script_rig_now = 0;
  clock_source.monotonic = [] { return script_rig_now += 1.0; };
  io_keybits = [](int32_t* keys) { keys[SC_SPACE] = KEYBIT_PRESSED; };
  script_interrupt_seam = []() -> int32_t {
    KILLALLSCRIPTS();
    return -1;
  };
}

}  // namespace fuzz
