// The file browser on a folder of files made from the input (playinput.h),
// of the kind the input names, driven by the input's keys: the listing reads
// what each kind checks of its files (game titles, image, sound, RELOAD and
// script headers, tile maps), and the previewers load the entry under the
// cursor. Past the keys Esc ends it. Kind 12 is the text import of the
// string editor started in that folder (bit 7 of byte 0: on a text already
// there, so that it first asks whether to append or replace).
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "os/filelayer.h"
#include "ui/browse.h"
#include "ui/helpviewer.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kMaxKeys = 64;

constexpr int32_t kImportText = 12;
const std::string kOldText = "old text";

void import_text(bool on_text) {
  std::string s = on_text ? kOldText : "";
  IMPORT_STRING_FROM_FILE(s);
}

std::string browse(const uint8_t* data, size_t size) {
  const std::string top = fuzz::fresh_work_folder({"b.rpgdir"});
  const int32_t kind = (data[0] & 0x7F) % 13;
  const size_t keys = std::min({size_t{data[1]}, size - 2, kMaxKeys});
  size_t at = 2 + keys;
  for (const auto& [name, bytes] : decode_lump_chunks(kBrowseFiles, data, size, at))
    std::ofstream(top + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  fuzz::feed_keys(data + 2, keys);
  if (kind == kImportText) {
    // The import browses from the current folder.
    std::filesystem::current_path(top);
    import_text(data[0] & 0x80);
    std::filesystem::current_path(fuzz::rig_start_folder);
    return "";
  }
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
  std::error_code ec;
  std::filesystem::current_path(fuzz::rig_start_folder, ec);  // after a stop too
  fuzz::feeding = false;
  close_lazily_closed_files();
  return 0;
}
