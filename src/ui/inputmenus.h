// The modal menus behind the macro hot key and the replay controls: the macro
// menu (record, load, play back and save the run's macro) and the menu that
// ends or resumes a running replay.
#pragma once

#include <cstdint>
#include <string>

// Opened by MACRO_CONTROLS. Any replay and recording are paused while it is
// open and resumed afterwards (a recording or replay it started just runs on);
// the screen and palette are put back.
void MACRO_MENU();
// Opened by REPLAY_CONTROLS: "Resume Replay" (or Esc) resumes at the former
// speed, "End Replay" stops the replay.
void REPLAY_MENU();

// Puts the two menus and the help viewer into macro_hooks.
void INSTALL_INPUT_MENUS();
// Back to the default hooks (here and in macro_hooks); for tests.
void reset_inputmenus_state();
