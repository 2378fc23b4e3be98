/*
 * Gathers the arguments, splits options from the rest and answers the engine-wide options.
 * set_process_arguments has to store the process's arguments first; PROCESSCOMMANDLINE then joins
 * them to the lines of the arguments file and offers each option to the handler it was given. When
 * that is GAMESCRIVET_SETOPTION, it notes a few options in flags and passes the option along
 * option_chain, where GLOBAL_SETOPTION has its place from the start. Help, version and a bad log
 * folder all leave through DISPLAY_HELP_STRING, which ends the process.
 */
#include "os/cmdline.h"

#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/paths.h"
#include "util/lists.h"
#include "util/startup.h"
#include "util/strings.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

bool zoom_given_on_cmdline = false;
bool window_mode_given_on_cmdline = false;
bool log_dir_given_on_cmdline = false;

namespace {

void no_backend_to_load() {}
int32_t default_max_fps() { return 60; }
std::string no_text() { return ""; }

}  // namespace

// Each hook has a function here, because usage_text and GLOBAL_SETOPTION call through
// cmdline_hooks without testing for null. Code that installs its own hooks must keep that up.
const CmdlineHooks default_cmdline_hooks = {
    .LOAD_PREFERRED_GFX_BACKEND = &no_backend_to_load,
    .max_fps = &default_max_fps,
    .gfx_backend_name = &no_text,
    .gfx_describe_options = &no_text,
};
CmdlineHooks cmdline_hooks = default_cmdline_hooks;

namespace {

// Entries go by position: the second one is optchainGlobal, and the slots not listed start as
// nullptr. Reordering OptionChainSlot means reordering this list.
constexpr std::array<OptionHandler, kOptionChainSlots> kDefaultChain = {nullptr, &GLOBAL_SETOPTION};
std::array<OptionHandler, kOptionChainSlots> option_chain = kDefaultChain;

std::vector<std::string> process_args;

constexpr char kCRLF[] = "\r\n";
constexpr size_t kOptionColumn = 20;

constexpr const char* kNotices[4] = {
    "TARNWICK comes with ABSOLUTELY NO WARRANTY, to the extent permitted by law.",
    "You may copy and share it under the terms of its licence.",
    "Games played with it belong to their makers and keep their own terms.",
    "Run with -help to see the command line options.",
};

// An option line: the option column padded with spaces to 20 characters.
std::string option_line(const char* option, const std::string& description) {
  return RPAD(option, " ", static_cast<int32_t>(kOptionColumn)) + description + kCRLF;
}

int32_t log_option(const std::string& value) {
  std::string folder = ABSOLUTE_WITH_ORIG_PATH(value, true);
  if (!ISDIR(folder) || !DIRISWRITEABLE(folder)) {
    DISPLAY_HELP_STRING("log dir \"" + folder + "\" is not valid." + kCRLF +
                            "a valid argument to -log must be a writable folder that exists.",
                        1);
  }
  // Naming the folder already in use leaves the running log open. Otherwise the old log is ended
  // while log_dir still names its folder, and only then does the new one start.
  if (!PATHS_EQUAL(folder, log_dir)) {
    END_DEBUG();
    log_dir = folder;
    START_NEW_DEBUG("Starting log (-log option)");
  }
  // Without a value nothing followed -log, or an option did: it must not be skipped.
  return value.empty() ? 1 : 2;
}

void wait_for_key() {
  // With input from a pipe or a file there is nobody to press a key, so the program goes straight
  // on to its exit.
  if (isatty(STDIN_FILENO)) READKEY();
}

}  // namespace

void set_option_handler(OptionChainSlot slot, OptionHandler handler) {
  // The enum has a fixed underlying type, so a cast can bring in any int32_t; this test keeps such
  // a value from indexing outside option_chain.
  if (slot < 0 || slot >= kOptionChainSlots) {
    showbug("set_option_handler: bad slot " + std::to_string(slot));
    return;
  }
  option_chain[slot] = handler;
}

void set_process_arguments(int argc, const char* const* argv) {
  process_args.clear();
  for (int i = 0; i < argc; ++i) process_args.emplace_back(argv[i] ? argv[i] : "");
}

void GET_COMMANDLINE_ARGS(std::vector<std::string>& args, const std::string& args_file) {
  args.clear();
  if (!args_file.empty() && ISFILE(args_file)) {
    DEBUGINFO("Reading additional commandline arguments from " + args_file);
    LINES_FROM_FILE(args, args_file, true);
  }
  // File lines and process arguments form one list, so an option on the file's last line can take
  // the first process argument as its value. The arguments "tarnwick", "-f", "", "a.rpg" add only
  // "-f".
  for (size_t i = 1; i < process_args.size() && !process_args[i].empty(); ++i) A_APPEND(args, process_args[i]);
}

// Walks the list from left to right and looks one argument ahead for a value. With "-zoom 2
// a.rpg", a handler that answers 2 moves the walk on to a.rpg; one that answers 1 leaves "2" to be
// examined next, and it joins a.rpg in nonoption_args.
void PROCESSCOMMANDLINE(std::vector<std::string>& nonoption_args, OptionHandler handler,
                        const std::string& args_file) {
  nonoption_args.clear();
  std::vector<std::string> args;
  GET_COMMANDLINE_ARGS(args, args_file);
  for (size_t i = 0; i < args.size();) {
    // COMMANDLINE_FLAG strips the dashes in place, so it is given copies; args[i] keeps its dashes
    // for nonoption_args.
    std::string name = args[i];
    int32_t used = 0;
    if (COMMANDLINE_FLAG(name)) {
      std::string value;
      if (i + 1 < args.size()) {
        std::string next = args[i + 1];
        if (!COMMANDLINE_FLAG(next)) value = args[i + 1];
      }
      used = handler(name, value);
    }
    // A handler can't use more than the option and its value, nor nothing.
    if (used <= 0) {
      A_APPEND(nonoption_args, args[i]);
      used = 1;
    }
    // The step doesn't check that a value was passed. A handler that answers 2 for an empty value
    // skips the option that follows, so it has to answer 1 then.
    i += static_cast<size_t>(used > 2 ? 2 : used);
  }
}

bool COMMANDLINE_FLAG(std::string& arg) {
  if (arg.empty() || arg[0] != '-') return false;
  // "-log" and "--log" both give "log". A lone "-" or "--" counts as an option with an empty name,
  // and "---x" gives "-x".
  arg.erase(0, arg.size() >= 2 && arg[1] == '-' ? 2 : 1);
  return true;
}

int32_t GAMESCRIVET_SETOPTION(const std::string& name, const std::string& value) {
  if (name == "zoom" || name == "z" || name == "width" || name == "w") zoom_given_on_cmdline = true;
  if (name == "fullscreen" || name == "f" || name == "windowed" || name == "w") window_mode_given_on_cmdline = true;
  if (name == "log") log_dir_given_on_cmdline = true;
  for (OptionHandler handler : option_chain) {
    if (!handler) continue;
    // A negative answer ends the search as well; PROCESSCOMMANDLINE then treats the option as
    // unused.
    if (int32_t used = handler(name, value)) return used;
  }
  return 0;
}

int32_t GLOBAL_SETOPTION(const std::string& name, const std::string& value) {
  if (name == "v" || name == "version") DISPLAY_HELP_STRING(version_text());
  if (name == "?" || name == "help" || name == "h") {
    // This comes before usage_text, which asks the hooks for the loaded backend's name and options
    // and would get empty texts without one.
    cmdline_hooks.LOAD_PREFERRED_GFX_BACKEND();
    DISPLAY_HELP_STRING(usage_text());
  }
  if (name == "log") return log_option(value);
  if (name == "rawexx") {
    REMOVE_CLASSIC_ERROR_HANDLER();
    return 1;
  }
  return 0;
}

void HOOK_AFTER_ATTACH_TO_MASTER(bool) {}

std::string version_text() {
  std::string text = long_version + build_options + kCRLF;
  for (const char* line : kNotices) text += std::string(line) + kCRLF;
  return text;
}

std::string usage_text() {
  std::string program = process_args.empty() ? "" : TRIMPATH(process_args[0]);
  std::string t;
  t += "Usage: " + program + " [options] [.rpg or .rpgdir or initial browser directory]" + kCRLF;
  t += kCRLF;
  t += std::string("If a file named tarnwick_arguments.txt exists in the current directory then") + kCRLF;
  t += std::string("additional command line arguments will be read from it, one per line.") + kCRLF;
  t += kCRLF;
  t += option_line("-? -h -help", "Display this help screen");
  t += option_line("-v -version", "Show version and build info");
  t += option_line("-log foldername", "Log debug messages to a specific folder");
  t += option_line("-full-upgrade", "Upgrade game data completely, as Scrivet does (only useful for bughunting)");
  t += option_line("-autosnap N", "Automatically save a screen snapshot every N ticks");
  t += option_line("-autotest", "Run quickly and write screenshots on _checkpoints");
  t += option_line("-errlvl [level]",
                   "Override script error suppression level (4 default, 3 hide warnings, 5 hide all but "
                   "corruption/bugs)");
  t += option_line("-scriptlog", "Script logging initially turned on (Ctrl+F10 to toggle)");
  t += option_line("-rawexx", "Don't catch fatal run-time errors; leave them to a debugger");
  t += option_line("-recordinput file", "Record keyboard input to a file");
  t += option_line("-replayinput file", "Replay keyboard input from a previously recorded file");
  t += option_line("-runfast", "Run as quickly as possible (no FPS throttling)");
  t += option_line("-logslow", "Log to s/g_debug.txt when certain backend calls took a long time");
  t += option_line("-maxfps fps", "The maximum frames-per-second before starting to skip frames (default " +
                                      std::to_string(cmdline_hooks.max_fps()) + ")");
  t += option_line("-giffps fps", "Set the maximum frames-per-second for a recorded .gif (default 30)");
  t += option_line("-recordoverlays",
                   "Include overlays like FPS counter and macro playback info in screenshots/.gifs");
  t += option_line("-hideoverlays", "Never draw overlays");
  t += option_line("-showkeys", "Show keyboard keys as they're pressed while recording a .gif");
  t += option_line("-showmouse", "Show mouse position while recording a .gif");
  t += option_line("-gfx backendname", "Select graphics backend. This build supports:");
  // 22 spaces set the names two columns deeper than the descriptions, which start after 20.
  t += std::string(22, ' ') + supported_gfx_backends + " (tried in that order)" + kCRLF;
  t += option_line("-input-debug", "Print extra debug info to s/g_debug.txt related to keyboard, mouse, etc. input");
  t += option_line("-nojoy", "Disable joystick/gamepad support");
  t += option_line("-nonumpad",
                   "Disable remapping numpad .0-9 to arrows/pageup/insert/etc. Can also toggle with Ctrl-Shift-N");
  t += option_line("-no-native-kbd",
                   "Use US keyboard layout instead of OS-based text input (Default under gfx_sdl+X11 (ie. Linux, "
                   "BSD))");
  t += option_line("-native-kbd", "Use OS-based text input instead of US keyboard layout (Default everywhere else)");
  t += option_line("-f -fullscreen", "Start in full-screen mode if possible");
  t += option_line("-w -windowed", "Start in windowed mode (default)");
  t += " Backend-specific options for gfx_" + cmdline_hooks.gfx_backend_name() +
       ": (use -gfx XYX -help to see others)" + kCRLF;
  t += cmdline_hooks.gfx_describe_options();
  return t;
}

void DISPLAY_HELP_STRING(const std::string& text, int status) {
  // The terminal wants LF line ends; the texts are built with CR LF.
  std::string out = NORMALIZE_NEWLINES(text, "\n");
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!out.empty() && out.back() != '\n') std::fputc('\n', stdout);
  // Flushed before the wait, so that the text is visible while the program waits for a key.
  std::fflush(stdout);
  wait_for_key();
  // A run that only showed its help leaves no log behind (unless it logged
  // something important).
  END_DEBUG();
  // Nor does it keep the run folder start-up made for it.
  if (!tmpdir.empty()) KILLDIR(tmpdir, true);
  // std::exit destroys static objects but not the locals of the calling functions, so callers
  // can't rely on their own clean-up after this call.
  std::exit(status);
}

// Restores only the state kept here: a folder that -log put into log_dir stays in force.
void reset_cmdline_state() {
  zoom_given_on_cmdline = false;
  window_mode_given_on_cmdline = false;
  log_dir_given_on_cmdline = false;
  option_chain = kDefaultChain;
  cmdline_hooks = default_cmdline_hooks;
  process_args.clear();
}
