// The file browser on a folder of files made from the input (playinput.h),
// of the kind the input names, driven by the input's keys: the listing reads
// what each kind checks of its files (game titles, image, sound, RELOAD and
// script headers, tile maps), and the previewers load the entry under the
// cursor. Past the keys Esc ends it.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "os/filelayer.h"
#include "ui/browse.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kMaxKeys = 64;

std::string browse(const uint8_t* data, size_t size) {
  const std::string top = fuzz::fresh_work_folder({"b.rpgdir"});
  const int32_t kind = data[0] % 12;
  const size_t keys = std::min({size_t{data[1]}, size - 2, kMaxKeys});
  size_t at = 2 + keys;
  for (const auto& [name, bytes] : decode_lump_chunks(kBrowseFiles, data, size, at))
    std::ofstream(top + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fuzz::feed_keys(data + 2, keys);
  std::string start = top;
  // The program gives browseAny its masks.
  return BROWSE(kind, start, kind == browseAny ? "*" : "", "", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 128 * 1024) return 0;
  fuzz::play_one_input([&] {
    reset_browse_state();
    browse(data, size);
  });
  fuzz::feeding = false;
  close_lazily_closed_files();
  return 0;
}
