// A lumped archive tested, unpacked whole into a fresh folder and one lump
// copied out of it; nothing may land outside the folders it was given.
#include "fuzzsupport.h"

#include "formats/lumpfile.h"

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Only plain files, straight in folder.
void check_flat_folder(const std::string& folder) {
  for (const std::string& name : fuzz::entries(folder)) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(folder + name, ec)))
      fuzz::finding("unpacking made something other than a file: " + folder + name);
  }
}

void check_only(const std::string& folder, const std::vector<std::string>& names) {
  if (fuzz::entries(folder) != names) {
    std::string found;
    for (const std::string& name : fuzz::entries(folder)) found += " " + name;
    fuzz::finding("unpacking wrote outside its folder; " + folder + " holds" + found);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = fuzz::write_input("game.rpg", data, size);
  const std::string work = fuzz::folder() + "work/";
  fuzz::remove_tree(work);
  std::error_code ec;
  fs::create_directories(work + "all", ec);
  fs::create_directories(work + "one", ec);

  (void)ISLUMPFILE(archive, "");
  (void)ISLUMPFILE(archive, "*.gen");
  std::string all = work + "all/";
  UNLUMP(archive, all, false, false);
  std::string one = work + "one/";
  COPYLUMP(archive, "archinym.lmp", one, true);

  check_only(fuzz::folder(), {"game.rpg", "log", "work"});
  check_only(work, {"all", "one"});
  check_flat_folder(work + "all/");
  check_flat_folder(work + "one/");
  fuzz::remove_tree(work);
  return 0;
}
