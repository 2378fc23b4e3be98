// The stuck-script dialog the interpreter's occasional check opens when the
// player presses a key while a fibre has run past its deadline.
#pragma once

#include <cstdint>

// Modal: continue, stop the fibre, stop all scripts, quit, open the debugger
// or (under the editor link) reload scripts. 0 carry on; -1 the script state
// may have changed.
int32_t SCRIPT_INTERRUPT();

// Test seam: when set, the occasional check calls it instead of the dialog.
extern int32_t (*script_interrupt_seam)();
