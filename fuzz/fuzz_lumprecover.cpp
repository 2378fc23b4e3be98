// A damaged lumped archive salvaged into a fresh folder: only plain files
// straight inside it, nothing anywhere else.
#include "fuzzsupport.h"

#include "formats/lumprecover.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

void check_only(const std::string& folder, const std::vector<std::string>& names) {
  if (fuzz::entries(folder) != names) {
    std::string found;
    for (const std::string& name : fuzz::entries(folder)) found += " " + name;
    fuzz::finding("recovery wrote outside its folder; " + folder + " holds" + found);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The list of lumps not seen goes to standard output, which the fuzzer doesn't need.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  const std::string archive = fuzz::write_input("game.rpg", data, size);
  const std::string work = fuzz::folder() + "work/";
  fuzz::remove_tree(work);
  std::error_code ec;
  fs::create_directories(work + "out", ec);

  RECOVER_LUMPED_FILE(archive, work + "out/");

  check_only(fuzz::folder(), {"game.rpg", "log", "work"});
  check_only(work, {"out"});
  int64_t total = 0;
  for (const std::string& name : fuzz::entries(work + "out")) {
    const fs::path path = work + "out/" + name;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
      fuzz::finding("recovery made something other than a file: " + name);
    total += static_cast<int64_t>(fs::file_size(path, ec));
  }
  if (total > static_cast<int64_t>(size))
    fuzz::finding("recovered " + std::to_string(total) + " bytes from an archive of " + std::to_string(size));
  fuzz::remove_tree(work);
  return 0;
}
