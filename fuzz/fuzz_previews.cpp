// The input as save slot 1's .rsav, previewed for the load and save screens:
// the slot is used (and counted) exactly when its preview is valid.
#include "fuzzsupport.h"

#include "gamedata/gen.h"
#include "os/filelayer.h"
#include "save/savegame.h"

#include <filesystem>
#include <string>

namespace {

constexpr int32_t kSlot = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    save_run.savedir = fuzz::folder() + "saves";
    save_run.old_savefile = fuzz::folder() + "none.sav";
    std::filesystem::create_directories(save_run.savedir);
    reset_gen();
    return true;
  }();
  (void)ready;
  fuzz::write_input("saves/" + std::to_string(kSlot) + ".rsav", data, size);

  SlotPreview preview;
  GET_SAVE_SLOT_PREVIEW(kSlot, preview);
  const bool used = SAVE_SLOT_USED(kSlot, "");
  if (preview.valid != used) fuzz::finding("preview valid " + std::to_string(preview.valid) + ", slot used " +
                                           std::to_string(used));
  if (used && COUNT_USED_SAVE_SLOTS() != 1) fuzz::finding("a used slot isn't counted");
  close_lazily_closed_files();
  return 0;
}
