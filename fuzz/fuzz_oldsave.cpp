// The old single save file. The input patches words of a two-slot file built
// from a plausible slot: byte 0 picks the version word, byte 1 the inventory
// layout and whether the picture block is marked, bytes 2-5 a globals range;
// then every 4 bytes set one word (record bit + 15-bit word number, 16-bit
// value). The slot loads, previews, counts and is erased whatever it holds;
// globals read by range match those of the whole load, and erasing leaves the
// slot unused and the rest of the file as it was.
#include "fuzzsupport.h"
#include "savedworld.h"

#include "gamedata/gen.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "save/oldsave.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"
#include "state/plotstr.h"
#include "state/tags.h"
#include "state/vehiclestate.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Words of one record, written as two bytes each: a slot is two records, so 60000 bytes, and the
// two-slot file is 120000.
constexpr int32_t kWords = 15000;

void game_settings() {
  fuzz::saved_world_settings();
  gamedata_game.gen[genHighestHero] = 3;
}

void make_game() {
  fuzz::make_game_folder(&game_settings);
  init_slices();
}

// Settings are put back before the world is reset, so each input starts from the same state
// although the game folder is made once per process.
void reset_game() {
  game_settings();
  fuzz::reset_saved_world();
}

// Low byte first, and only the low 16 bits are kept: -2 is written as FE FF.
std::string text_bytes(const std::vector<int32_t>& words) {
  std::string out;
  for (int32_t w : words) {
    out.push_back(static_cast<char>(w & 0xff));
    out.push_back(static_cast<char>((w >> 8) & 0xff));
  }
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (make_game(), true);
  (void)ready;
  if (size < 6) return 0;
  std::vector<int32_t> a(kWords, 0), b(kWords, 0);
  constexpr int32_t kVersions[] = {3, 2, 0, 7};
  // The low two bits pick the version and the other six go to word 1: byte 13 gives version 2 and
  // a word 1 of 3.
  a[0] = kVersions[data[0] & 3];
  a[1] = data[0] >> 2;
  a[11956] = data[1] & 1;
  if (data[1] & 2) b[6060] = kOldPictureMagic;
  // Words 2763 to 2766 get 1 to 4, and the entries 17 words apart from 11259 start with 'A' to
  // 'D'.
  for (int32_t n = 0; n < 4; ++n) {
    a[2763 + n] = n + 1;
    a[11259 + 17 * n] = 'A' + n;
  }
  for (int32_t k = 0; k < 3; ++k) a[9 + k] = '1' + k;
  // Both ends are signed and unordered, so the range may start below 0, end past the last global
  // or be empty.
  const int32_t first = static_cast<int16_t>(data[2] | data[3] << 8);
  const int32_t last = static_cast<int16_t>(data[4] | data[5] << 8);
  // Bit 0 picks the record and the rest, wrapped at 15000, the word: 30001 sets word 0 of b. Later
  // patches win, and one may replace the version, so the checks below go by a[0] and not by byte
  // 0. A tail of under four bytes is ignored.
  for (size_t i = 6; i + 4 <= size; i += 4) {
    const int32_t where = data[i] | data[i + 1] << 8;
    std::vector<int32_t>& record = (where & 1) ? b : a;
    record[static_cast<size_t>((where >> 1) % kWords)] = static_cast<int16_t>(data[i + 2] | data[i + 3] << 8);
  }
  // The second slot is blank but for its version word, which makes it count as used; no patch
  // reaches it.
  std::vector<int32_t> second(2 * kWords, 0);
  second[0] = kOldUsedVersion;
  save_run.old_savefile = fuzz::folder() + "game.sav";
  const std::string file = text_bytes(a) + text_bytes(b) + text_bytes(second);
  {
    // The block closes the stream, so the whole file is written out before the load opens it.
    std::ofstream out(save_run.old_savefile, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }

  reset_game();
  const std::string error = OLD_LOADGAME(0);
  if (error.empty() != (a[0] == 2 || a[0] == 3)) fuzz::finding("load answered \"" + error + "\" for version " +
                                                                std::to_string(a[0]));
  if (error.empty()) {
    // The whole load's globals are kept as the reference, then the array is zeroed so that what
    // the range reader writes stands out.
    std::vector<int32_t> loaded(script_play.script_globals, script_play.script_globals + 4096);
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
    OLD_LOADGLOBALVARS(0, first, last);
    // Clamped to 0..4095: a range of -5 to 5000 compares all 4096, and one with first above last
    // compares none.
    for (int32_t g = std::max(first, 0); g <= std::min(last, 4095); ++g)
      if (script_play.script_globals[g] != loaded[static_cast<size_t>(g)])
        fuzz::finding("global " + std::to_string(g) + " read by range differs from the load");
    if (std::any_of(std::begin(script_play.script_globals) + 4096, std::end(script_play.script_globals),
                    [](int32_t v) { return v != 0; }))
      fuzz::finding("the globals reader wrote past global 4095");
  }
  SlotPreview preview;
  OLD_GET_SAVE_SLOT_PREVIEW(0, preview);
  if (preview.valid != (a[0] == kOldUsedVersion)) fuzz::finding("preview validity differs from the version word");
  if (preview.leader_name.size() > 16) fuzz::finding("preview leader name longer than 16");
  const int32_t count = OLD_COUNT_USED_SAVE_SLOTS();
  // The second slot always adds one, so the count is 2 when slot 0 holds the used version and 1
  // otherwise.
  if (count != (a[0] == kOldUsedVersion ? 1 : 0) + 1) fuzz::finding("count " + std::to_string(count));

  OLD_ERASE_SAVE_SLOT(0);
  const std::string erased = read_all(save_run.old_savefile);
  // Slot 0's version word is the file's first two bytes; they must be zero and everything from
  // byte 2 on identical.
  if (erased.size() != file.size() || erased[0] != 0 || erased[1] != 0 || erased.substr(2) != file.substr(2))
    fuzz::finding("erasing slot 0 changed more than its version word");
  if (OLD_SAVE_SLOT_USED(0) || !OLD_SAVE_SLOT_USED(1)) fuzz::finding("slot use wrong after erasing slot 0");
  close_lazily_closed_files();
  return 0;
}
