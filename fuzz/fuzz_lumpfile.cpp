// A lumped archive tested, unpacked whole into a fresh folder and one lump
// copied out of it; nothing may land outside the folders it was given.
#include "fuzzsupport.h"

#include "formats/lumpfile.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = fuzz::write_input("game.rpg", data, size);
  const std::string work = fuzz::fresh_work_folder({"all", "one"});

  (void)ISLUMPFILE(archive, "");
  (void)ISLUMPFILE(archive, "*.gen");
  std::string all = work + "all/";
  UNLUMP(archive, all, false, false);
  std::string one = work + "one/";
  COPYLUMP(archive, "archinym.lmp", one, true);

  fuzz::expect_only(fuzz::folder(), {"game.rpg", "log", "work"}, "unpacking");
  fuzz::expect_only(work, {"all", "one"}, "unpacking");
  fuzz::expect_plain_files(work + "all/", "unpacking");
  fuzz::expect_plain_files(work + "one/", "unpacking");
  fuzz::remove_tree(work);
  return 0;
}
