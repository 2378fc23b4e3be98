/*
 * Applies the engine's command-line options, one per call of ALLMODEX_SETOPTION. Most branches set
 * a global that other modules read later; the recording and replay options start their work at
 * once, and input debugging is also passed to a loaded backend. The return value tells the option
 * chain how many arguments were used, with 0 leaving the option to other handlers.
 * INSTALL_ENGINE_OPTIONS has to run before the chain can reach this code.
 */
#include "input/engineoptions.h"

#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "input/replay.h"
#include "os/cmdline.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "util/strings.h"

int32_t giffps = 30;
bool overlays_enabled = true;
bool showkeys = false;
bool showmouse = false;
bool input_debugging = false;

namespace {

constexpr int32_t kRefusedStatus = 1;  // exit status after a refused option value
constexpr const char* kCRLF = "\r\n";

bool answer_input_debugging() { return input_debugging; }

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The file an earlier -recordinput or -replayinput holds open is usable as
// it stands, and probing it would open it twice (a bug to the file layer):
// the recorder and the replayer stop or refuse what a second option asks.
bool held_by_recorder_or_replay(const std::string& path) {
  // File numbers above 0 count as open. The comparison is on the exact string, so path must
  // already be absolute.
  for (int32_t fnum : {record_state.file, replay_state.file})
    if (fnum > 0 && openfile_filename(fnum) == path) return true;
  return false;
}

}  // namespace

int32_t ALLMODEX_SETOPTION(const std::string& name, const std::string& value) {
  if (name == "no-native-kbd") {
    disable_native_text_input = true;
    // Without this mark, default_native_text_input in the input module would switch native text
    // input back on.
    native_text_input_explicit = true;
    DEBUGINFO("Native text input disabled");
    return 1;
  }
  if (name == "native-kbd") {
    disable_native_text_input = false;
    native_text_input_explicit = true;
    DEBUGINFO("Native text input enabled");
    return 1;
  }
  if (name == "runfast") {
    DEBUGINFO("Running without speed control");
    speedcontrol = false;
    return 1;
  }
  if (name == "maxfps") {
    // Both "abc" (-1) and "0" fail the test below. DISPLAY_HELP_STRING ends the program, so maxfps
    // is only assigned a value of at least 1.
    int32_t fps = STR2INT(value, -1);  // not a number: -1, refused
    if (fps < 1) DISPLAY_HELP_STRING("--maxfps: invalid fps", kRefusedStatus);
    maxfps = fps;
    return 2;
  }
  if (name == "giffps") {
    int32_t fps = STR2INT(value, -1);  // not a number: -1, refused
    if (fps < 1) DISPLAY_HELP_STRING("--giffps: invalid fps", kRefusedStatus);
    giffps = fps;
    return 2;
  }
  if (name == "recordoverlays") {
    recordoverlays = true;
    return 1;
  }
  if (name == "hideoverlays") {
    overlays_enabled = false;
    return 1;
  }
  if (name == "recordinput") {
    std::string path = ABSOLUTE_WITH_ORIG_PATH(value, false);
    // The held test comes first so that its success skips the probe, which would open the file a
    // second time.
    if (!held_by_recorder_or_replay(path) && !FILEISWRITEABLE(path)) {
      DISPLAY_HELP_STRING("input cannot be recorded to " + quoted(path) + " because the file is not writeable." +
                              kCRLF,
                          kRefusedStatus);
    }
    START_RECORDING_INPUT(path);
    return 2;
  }
  if (name == "replayinput") {
    std::string path = ABSOLUTE_WITH_ORIG_PATH(value, false);
    if (!held_by_recorder_or_replay(path) && !FILEISREADABLE(path)) {
      DISPLAY_HELP_STRING("input cannot be replayed from " + quoted(path) + " because the file is not readable." +
                              kCRLF,
                          kRefusedStatus);
    }
    START_REPLAYING_INPUT(path, 1);
    return 2;
  }
  if (name == "nojoy") {
    DEBUGINFO("Joystick/gamepad disabled by -nojoy");
    joysticks_disabled = true;
    return 1;
  }
  if (name == "nonumpad") {
    DEBUGINFO("Numpad remapping disabled by -nonumpad");
    numpad_remapping_enabled = false;
    return 1;
  }
  if (name == "showkeys") {
    showkeys = true;
    return 1;
  }
  if (name == "showmouse") {
    showmouse = true;
    return 1;
  }
  if (name == "input-debug" || name == "debug-input") {
    input_debugging = true;
    // A backend that starts later hears of it from the engine start-up.
    modex_hooks.input_debugging = &answer_input_debugging;
    // Forwards the spelling the user typed, and only to a backend that is already loaded;
    // gfx_setoption may be null.
    if (gfx_backend_loaded() && gfx_setoption) gfx_setoption(name.c_str(), "");
    return 1;
  }
  if (name == "logslow") {
    logslow = true;
    return 1;
  }
  return 0;
}

// Covers this module's own settings. Those owned elsewhere, such as maxfps, speedcontrol and
// joysticks_disabled, keep their values.
void reset_engineoptions_state() {
  giffps = 30;
  overlays_enabled = true;
  showkeys = false;
  showmouse = false;
  input_debugging = false;
  modex_hooks.input_debugging = default_modex_hooks.input_debugging;
}

void INSTALL_ENGINE_OPTIONS() {
  set_option_handler(optchainAllmodex, &ALLMODEX_SETOPTION);
  // Reads maxfps when called rather than now, so the help text reflects a -maxfps given before it.
  cmdline_hooks.max_fps = [] { return maxfps; };
  modex_hooks.input_debugging = [] { return input_debugging; };
}
