// A heroform.reld document: formations 0-2 load into complete formations
// whatever it holds.
#include "fuzzsupport.h"

#include "gamedata/heroform.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  workingdir = fuzz::folder() + "game";
  // Starting from an empty folder keeps files left by an earlier input out of this one's loads.
  fuzz::remove_tree(workingdir);
  std::filesystem::create_directory(workingdir);
  fuzz::write_input("game/heroform.reld", data, size);
  for (int32_t n = 0; n < 3; ++n) {
    HeroFormation form;
    LOAD_HERO_FORMATION(form, n);
    // Ids -1 to 3 pass, both ends included; -2 or 4 is a finding.
    for (const HeroFormationSlot& slot : form.slots)
      if (slot.id < -1 || slot.id > 3) fuzz::finding("slot id " + std::to_string(slot.id));
  }
  // Done before returning, since the next input removes this folder and writes the file anew.
  close_lazily_closed_files();
  return 0;
}
