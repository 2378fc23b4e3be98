// A damaged lumped archive salvaged into a fresh folder: only plain files
// straight inside it, nothing anywhere else.
#include "fuzzsupport.h"

#include "formats/lumprecover.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The list of lumps not seen goes to standard output, which the fuzzer doesn't need.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  const std::string archive = fuzz::write_input("game.rpg", data, size);
  const std::string work = fuzz::fresh_work_folder({"out"});

  RECOVER_LUMPED_FILE(archive, work + "out/");

  fuzz::expect_only(fuzz::folder(), {"game.rpg", "log", "work"}, "recovery");
  fuzz::expect_only(work, {"out"}, "recovery");
  fuzz::expect_plain_files(work + "out/", "recovery");
  int64_t total = 0;
  std::error_code ec;
  for (const std::string& name : fuzz::entries(work + "out"))
    total += static_cast<int64_t>(fs::file_size(work + "out/" + name, ec));
  if (total > static_cast<int64_t>(size))
    fuzz::finding("recovered " + std::to_string(total) + " bytes from an archive of " + std::to_string(size));
  fuzz::remove_tree(work);
  return 0;
}
