// A save slot of the demo game in play (demoplay.h) used as the program uses
// it (playinput.h, LoadSlotMode): loaded through the main loop's load request
// (by slot or as the quick load), its globals read into a range as the script
// command reads them, picked on the load screen and then loaded, or the old
// save file loaded. Two main-loop ticks follow (the load, then one on the
// loaded state). Reading a range of globals never touches the globals
// outside it; the slot's embed codes read the same from the file and from
// the document kept of it.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"

#include "game/game.h"
#include "game/savepicker.h"
#include "os/filelayer.h"
#include "save/savegame.h"
#include "save/saveslotquery.h"
#include "script/embedtext.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMarker = 0x5A5A;
constexpr int32_t kGlobalsRead = 1024;

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void load_request(int32_t slot, const std::string& prefix) {
  GAMESTATE.want.loadgame = slot + 1;
  GAMESTATE.want.loadgame_prefix = prefix;
}

void globals(int32_t slot, int32_t first) {
  std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), kMarker);
  const int32_t last = first + kGlobalsRead;
  LOADGLOBALVARS(slot, first, last);
  for (int32_t id = 0; id <= max_global_id; ++id)
    if ((id < first || id > last) && script_play.script_globals[id] != kMarker)
      fuzz::finding("reading globals " + std::to_string(first) + ".." + std::to_string(last) + " changed global " +
                    std::to_string(id));
}

// The slot's embed codes, as a text box with the slot's codes expands them:
// the kept document gives what the file gave.
void slot_embeds(int32_t slot, int32_t global) {
  const std::string text = "${H0}${H1}${P0}${P3}${C0}${C2}${V" + std::to_string(std::max(global, 0)) + "}${V" +
                           std::to_string(max_global_id) + "}${S0}${S31}${X1}";
  const std::string first = EMBED_TEXT_CODES(text, slot);
  const std::string again = EMBED_TEXT_CODES(text, slot);
  if (again != first) fuzz::finding("slot " + std::to_string(slot) + "'s codes read \"" + first + "\" from the file, \"" +
                                    again + "\" from the kept document");
}

void play(const uint8_t* data, size_t size) {
  if (!fuzz::start_demo_play()) return;
  const auto mode = static_cast<LoadSlotMode>(data[0] % kLoadSlotModes);
  const int32_t slot = data[1] % 4;
  std::error_code ec;
  std::filesystem::remove_all(save_run.savedir, ec);
  std::filesystem::create_directories(save_run.savedir, ec);
  std::filesystem::remove(save_run.old_savefile, ec);
  forget_embed_document();
  const uint8_t* file = data + 2;
  const size_t file_size = size - 2;
  const std::string slot_file = save_run.savedir + "/" + std::to_string(slot) + ".rsav";

  switch (mode) {
    case slotLoad:
      write_file(slot_file, file, file_size);
      load_request(slot, "");
      break;
    case slotQuickLoad:
      write_file(save_run.savedir + "/quick0.rsav", file, file_size);
      load_request(0, "quick");
      break;
    case slotGlobals:
      write_file(slot_file, file, file_size);
      globals(slot, static_cast<int8_t>(data[1]) * 64);
      slot_embeds(slot, static_cast<int8_t>(data[1]) * 64);
      break;
    case slotPreview: {
      write_file(slot_file, file, file_size);
      // Down to the slot, then Enter.
      std::vector<uint8_t> keys(static_cast<size_t>(slot), 2);
      keys.push_back(5);
      fuzz::feed_keys(keys.data(), keys.size());
      const int32_t picked = PICKLOAD(false, false);
      fuzz::feed_keys(nullptr, 0);
      if (picked >= 0) load_request(picked, "");
      break;
    }
    case slotOldFile:
      write_file(save_run.old_savefile, file, file_size);
      load_request(slot, "");
      break;
    default:
      break;
  }
  fuzz::feed_keys(nullptr, 0);
  for (int32_t t = 0; t < 2; ++t)
    if (!MAIN_LOOP_TICK()) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 256 * 1024) return 0;
  const bool stopped = fuzz::play_one_input([&] { play(data, size); });
  forget_embed_document();
  fuzz::end_demo_input(stopped);
  return 0;
}
