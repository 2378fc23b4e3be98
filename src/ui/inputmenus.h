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

// The file browser and prompts the macro menu uses, installed by the modules
// that build them. The defaults answer as if the user cancelled.
struct InputMenuHooks {
  // The chosen path, or "" when cancelled.
  std::string (*BROWSE)(int32_t kind, const std::string& start_folder, const std::string& mask);
  // Lets the user edit text (at most max_length characters); false when cancelled.
  bool (*PROMPT_FOR_STRING)(std::string& text, const std::string& caption, int32_t max_length);
  // The path to write without the extension (folder "" is the current folder,
  // and the chosen folder is left in it), or "" when cancelled. An existing
  // file is confirmed with the user when overwriting is allowed.
  std::string (*INPUTFILENAME)(const std::string& prompt, const std::string& extension, std::string& folder,
                               const std::string& helpkey, const std::string& default_name,
                               bool allow_overwrite);
};
extern InputMenuHooks inputmenu_hooks;
extern const InputMenuHooks default_inputmenu_hooks;

// Puts the two menus and the help viewer into macro_hooks.
void INSTALL_INPUT_MENUS();
// Back to the default hooks (here and in macro_hooks); for tests.
void reset_inputmenus_state();
