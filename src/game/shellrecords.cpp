/*
 * Defines the shell's two global records; a reset unloads the title backdrop before overwriting
 * its pointer.
 */
#include "game/shellrecords.h"

#include "gfx/frame.h"

ShellGame shell_game;
ShellRun shell_run;

void reset_shell_game() {
  if (shell_game.title_backdrop) FRAME_UNLOAD(&shell_game.title_backdrop);
  shell_game = ShellGame{};
}

void reset_shell_run() { shell_run = ShellRun{}; }
