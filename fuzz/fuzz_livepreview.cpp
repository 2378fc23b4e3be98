// The editor's running messages: the input's lines handed one by one to the
// live-preview message handler, with the player's end of a socket pair as the
// channel it answers on. The queue of changed lumps may only ever hold bare
// file names, each once; a channel is answered only as "CM" and "Q" lines say.
#include "editorchannel.h"
#include "fuzzsupport.h"

#include "game/livepreview.h"
#include "image/recorder.h"
#include "os/workingdir.h"
#include "state/gameglobals.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

namespace {

constexpr size_t kMaxInput = 16 * 1024;

bool bare_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  fuzz::folder();
  fuzz::fresh_game_folder("fuzz");
  state_run.spawned_by_editor = true;
  state_game.changed_lumps.clear();
  fuzz::connect_editor_channel();

  const std::string input(reinterpret_cast<const char*>(data), size);
  size_t from = 0;
  while (from <= input.size()) {
    size_t lf = input.find('\n', from);
    if (lf == std::string::npos) lf = input.size();
    const std::string line = input.substr(from, lf - from);
    from = lf + 1;

    const size_t queued = state_game.changed_lumps.size();
    const bool quit = handle_master_message(line);
    const std::string answer = fuzz::editor_received();

    if (quit) {
      if (state_run.master_channel) fuzz::finding("\"Q\" left the channel open");
      if (answer != "Q \n") fuzz::finding("\"Q\" answered with '" + answer + "'");
      fuzz::connect_editor_channel();
    } else if (line.compare(0, 3, "CM ") == 0 || line == "CM") {
      if (answer != line + "\n") fuzz::finding("a CM line echoed as '" + answer + "'");
    } else if (!answer.empty()) {
      fuzz::finding("an answer to '" + line + "': '" + answer + "'");
    }
    if (state_game.changed_lumps.size() > queued + 1) fuzz::finding("one line queued two lumps");
    if (state_game.changed_lumps.size() > queued) {
      const std::string& name = state_game.changed_lumps.back();
      if (!bare_name(name)) fuzz::finding("queued a lump name that is not a bare file name: " + name);
      if (line.substr(0, 2) != "M " || line.substr(2) != name) fuzz::finding("queued a name the line didn't give");
    }
  }
  const std::set<std::string> unique(state_game.changed_lumps.begin(), state_game.changed_lumps.end());
  if (unique.size() != state_game.changed_lumps.size()) fuzz::finding("a lump queued twice");
  STOP_RECORDING_VIDEO();
  return 0;
}
