// A JPEG file after a mode byte, imported by the importer the mode picks
// (fuzz/imageimport.h). A progressive file goes through jpegtran when it is
// installed; its copy lands in the private folder.
#include "imageimport.h"

#include "os/folders.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool tmp_made = [] {
    tmpdir = fuzz::folder() + "tmp/";
    std::error_code ec;
    std::filesystem::create_directories(tmpdir, ec);
    return true;
  }();
  (void)tmp_made;
  fuzz::import_image(fuzz::write_input("input.jpg", data + 1, size - 1), data[0]);
  fuzz::expect_only(tmpdir, {}, "the JPEG import");
  return 0;
}
