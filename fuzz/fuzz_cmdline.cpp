// The command line as the player reads it at start-up: the lines of
// "tarnwick_arguments.txt" in the start folder, then the process's
// arguments, offered to the program's chain of option handlers. The input
// is a 16-bit little-endian length and that many bytes of "in.twk" (a file
// the options may replay), then the arguments file's text up to a 0 byte,
// then the process's arguments, 0-separated. Inputs are left out whose
// options end the program by design (help, version, a -log folder, -gfx
// after a backend is loaded, a frame rate below 1, a replay or record file
// that can't be used) or whose arguments name a path: the
// run stays in its start folder. Every argument no handler used comes back,
// in order and unchanged; a refused -slave channel ends the input.
#include "fuzzsupport.h"
#include "gamerig.h"

#include "game/gameoptions.h"
#include "input/engineoptions.h"
#include "input/replay.h"
#include "os/cmdline.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "util/strings.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxInput = 16 * 1024;
// "gfx" ends it too once a backend is loaded, as the rig's is.
const std::set<std::string> kEnding = {"v", "version", "?", "h", "help", "log", "gfx"};

void write_file(const std::string& path, const char* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
}

// False for a command line that would end the program or leave the folder.
bool runs_here(const std::vector<std::string>& args, const std::string& folder) {
  for (const std::string& arg : args)
    if (arg.find_first_of("/\\:") != std::string::npos) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    if (!COMMANDLINE_FLAG(name)) continue;
    if (kEnding.contains(name)) return false;
    std::string value;
    if (i + 1 < args.size()) {
      std::string next = args[i + 1];
      if (!COMMANDLINE_FLAG(next)) value = args[i + 1];
    }
    const bool files = name == "recordinput" || name == "replayinput";
    if (files && (value.empty() || value == "." || value == ".." || ISDIR(folder + value))) return false;
    if (name == "replayinput" && !ISFILE(folder + value)) return false;
    if ((name == "maxfps" || name == "giffps") && STR2INT(value, -1) < 1) return false;
  }
  return true;
}

// True when part is a subsequence of whole.
bool in_order(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  size_t at = 0;
  for (const std::string& s : whole)
    if (at < part.size() && part[at] == s) ++at;
  return at == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  fuzz::game_rig();
  const char* text = reinterpret_cast<const char*>(data);
  const size_t replay_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
  const std::string rest(text + 2 + replay_size, size - 2 - replay_size);
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t zero = rest.find('\0', at);
    parts.push_back(rest.substr(at, zero == std::string::npos ? std::string::npos : zero - at));
    if (zero == std::string::npos) break;
    at = zero + 1;
  }

  const std::string folder = fuzz::fresh_work_folder({});
  const std::string args_file = folder + "tarnwick_arguments.txt";
  write_file(folder + "in.twk", text + 2, replay_size);
  write_file(args_file, parts[0].data(), parts[0].size());
  std::vector<const char*> argv = {"tarnwick"};
  for (size_t i = 1; i < parts.size(); ++i) argv.push_back(parts[i].c_str());
  set_process_arguments(static_cast<int>(argv.size()), argv.data());

  std::vector<std::string> args;
  GET_COMMANDLINE_ARGS(args, args_file);
  if (runs_here(args, folder)) {
    const std::string kept_orig = orig_dir;
    orig_dir = folder.substr(0, folder.size() - 1);
    if (chdir(folder.c_str()) != 0) fuzz::finding("can't enter " + folder);
    std::vector<std::string> unused;
    try {
      PROCESSCOMMANDLINE(unused, &GAMESCRIVET_SETOPTION, args_file);
      if (!in_order(unused, args)) fuzz::finding("an argument no handler used came back changed or out of order");
    } catch (const fuzz::Stop&) {
    }
    orig_dir = kept_orig;
  }

  if (record_state.active || record_state.paused) STOP_RECORDING_INPUT("", 0);
  if (replay_state.active || replay_state.paused) STOP_REPLAYING_INPUT("", 0);
  reset_gameoptions_state();
  reset_engineoptions_state();
  INSTALL_ENGINE_OPTIONS();
  zoom_given_on_cmdline = window_mode_given_on_cmdline = false;
  set_process_arguments(0, nullptr);
  close_lazily_closed_files();
  std::error_code ec;
  std::filesystem::current_path(fuzz::rig_start_folder, ec);
  return 0;
}
