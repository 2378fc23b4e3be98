// The command line: arguments gathered from tarnwick_arguments.txt and the
// process, options offered to a chain of handlers (the first non-zero answer
// wins), the engine-wide options, the usage text and the help-text exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Option handlers -------------------------------------------------------

// Answers how many arguments it used: 0 not its option, 1 the option alone,
// 2 the option and its value. value is the next argument, or "" when there is
// none or it is itself an option.
using OptionHandler = int32_t (*)(const std::string& name, const std::string& value);

// The places of GAMESCRIVET_SETOPTION's chain, in the order they are asked.
// Upper layers install their handlers at start-up; an empty slot is skipped.
enum OptionChainSlot : int32_t {
  optchainAllmodex,    // graphics and input options (ALLMODEX_SETOPTION)
  optchainGlobal,      // GLOBAL_SETOPTION, installed from the start
  optchainCommon,      // upgrade options (COMMON_SETOPTION)
  optchainGame,        // the player's own options (GAME_SETOPTION)
  optchainBackends,    // backend choice and window mode (BACKENDS_SETOPTION)
  optchainGfxBackend,  // the loaded backend's gfx_setoption; answers 0 when it has none
  kOptionChainSlots,
};
// nullptr empties the slot.
void set_option_handler(OptionChainSlot slot, OptionHandler handler);

// Up-calls into the graphics layer for -help, installed by it at start-up.
// The defaults behave as a program without a backend.
struct CmdlineHooks {
  // Loads the first backend of the preference list that loads, unless one is.
  void (*LOAD_PREFERRED_GFX_BACKEND)();
  // The current maximum frames per second (60 unless -maxfps changed it).
  int32_t (*max_fps)();
  // The loaded graphics backend's name, "" when none.
  std::string (*gfx_backend_name)();
  // The loaded backend's help text for its own options, "" when it has none.
  std::string (*gfx_describe_options)();
};
extern CmdlineHooks cmdline_hooks;
extern const CmdlineHooks default_cmdline_hooks;

// ---- Start-up context ------------------------------------------------------

// The process's arguments as main received them (argument 0 is the program
// path). Relative -log folders are taken from orig_dir (os/folders.h).
void set_process_arguments(int argc, const char* const* argv);

// ---- Flags recorded by GAMESCRIVET_SETOPTION ---------------------------------
// Set before the option is offered to any handler, whether one takes it or not.

extern bool zoom_given_on_cmdline;         // "zoom", "z", "width" or "w"
extern bool window_mode_given_on_cmdline;  // "fullscreen", "f", "windowed" or "w"
extern bool log_dir_given_on_cmdline;      // "log"

// ---- Processing ------------------------------------------------------------

// args = the lines of args_file (when not "" and ISFILE finds it), then the
// process's arguments 1, 2, ... up to the first empty one.
void GET_COMMANDLINE_ARGS(std::vector<std::string>& args, const std::string& args_file);
// Offers every option, with its value, to handler; nonoption_args gets, in
// order and unchanged, every argument that no handler used.
void PROCESSCOMMANDLINE(std::vector<std::string>& nonoption_args, OptionHandler handler,
                        const std::string& args_file);
// An argument starting with "-" is an option: true, and arg becomes its name
// without the "-" or "--". A leading "/" starts a path, never an option.
bool COMMANDLINE_FLAG(std::string& arg);

// Records the flags above, then asks the chain's handlers in slot order.
int32_t GAMESCRIVET_SETOPTION(const std::string& name, const std::string& value);
// "v"/"version" and "?"/"h"/"help" show their text and end the program with
// status 0; "log" folder moves the debug log (2, or 1 without a value, which
// means the start folder; an unusable folder ends the program with status 1);
// "rawexx" leaves run-time errors to the exit-hook route (1); else 0.
int32_t GLOBAL_SETOPTION(const std::string& name, const std::string& value);

// Called by the -slave option after it tried to open the editor's channel;
// the player has nothing to do then.
void HOOK_AFTER_ATTACH_TO_MASTER(bool attached);

// ---- Texts -------------------------------------------------------------------
// Lines end in CR LF.

// long_version, the build options and the notices.
std::string version_text();
// The options; asks cmdline_hooks for the fps setting and the loaded backend.
std::string usage_text();

// Prints text to standard output, waits for a key when standard input is a
// terminal, and ends the program with status (non-zero for error texts).
[[noreturn]] void DISPLAY_HELP_STRING(const std::string& text, int status = 0);

// Back to the state at program load: flags, chain, hooks, arguments.
void reset_cmdline_state();
