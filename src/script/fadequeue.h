// The queued fade-in of the screen: map entry, battles, shops, the save
// picker and script commands ask for it; the main loop and the modal screens
// carry it out once a tick. Its state is GAMESTATE.fade_in_queued,
// fade_in_delay and fade_in_script_arg (state/gamestate.h).
#pragma once

#include <cstdint>

// Queues a fade-in for the check after delay more checks (0: the next one);
// with delay 0 the master palette becomes the draw palette at once.
// script_arg is kept for the palette commands.
void QUEUE_FADE_IN(int32_t delay, int32_t script_arg);
// Nothing unless one is queued. A pending delay counts down (the draw palette
// becomes the master palette when it reaches 0); otherwise the fade-in runs
// over 500 ms, noted in the trigger log, and the keys are read again.
void CHECK_FOR_QUEUED_FADE_IN();
