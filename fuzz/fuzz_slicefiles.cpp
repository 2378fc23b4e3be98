// The slice editor on a collection file of the input (playinput.h), run as
// an author runs it on a tree loaded from that file and driven by the
// input's keys: it compares the tree with its file, reads the working
// folder's lookup names, imports another file from its file row (the browser
// answered with the input's second file), asks before leaving a changed file
// and exports with F2. Past the keys Esc leaves it. Every file it writes
// stays in the work folder.
#include "demoplay.h"
#include "fuzzsupport.h"
#include "gamerig.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "os/config.h"
#include "os/filehelpers.h"
#include "os/paths.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "sliceedit/collectionfiles.h"
#include "sliceedit/sliceedit.h"
#include "slices/slices.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kMaxKeys = 64;

std::string work;
uint8_t options = 0;
std::string import_bytes;

std::string browse_answer(int32_t, std::string&, const std::string&, const std::string&, bool) {
  if (options & kSliceImportCancelled) return "";
  if (options & kSliceFileChanges)
    std::ofstream(work + "open.slice", std::ios::binary | std::ios::trunc)
        .write(import_bytes.data(), static_cast<std::streamsize>(import_bytes.size()));
  return work + "import.slice";
}
std::string filename_answer(const std::string&, const std::string&, std::string&, const std::string&,
                            const std::string&, bool) {
  return work + "export";
}
bool yesno_answer(const std::string&, bool, bool) { return options & kSliceSaveYes; }
int32_t twochoice_answer(const std::string&, const std::string&, const std::string&, int32_t, int32_t,
                         const std::string&) {
  return options & kSliceSaveYes ? 0 : 1;
}

void edit(const uint8_t* data, size_t size) {
  work = fuzz::fresh_work_folder({});
  workingdir = work.substr(0, work.size() - 1);
  global_config_file = work + "tarnwick_config.ini";
  options = data[0];
  const size_t keys = std::min({size_t{data[1]}, size - 2, kMaxKeys});
  size_t at = 2 + keys;
  import_bytes.clear();
  for (const auto& [name, bytes] : decode_lump_chunks(kSliceFiles, data, size, at)) {
    std::ofstream(work + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (name == std::string("import.slice")) import_bytes = bytes;
  }
  collection_file_seam = {.BROWSE = &browse_answer,
                          .INPUTFILENAME = &filename_answer,
                          .YESNO = &yesno_answer,
                          .TWOCHOICE = &twochoice_answer};
  const std::string file = work + "open.slice";
  Slice* tree = NEWSLICEOFTYPE(slContainer, nullptr);
  if (ISFILE(file)) SLICELOADFROMFILE(tree, file);
  fuzz::feed_keys(data + 2, keys);
  SLICE_EDITOR(tree, options & kSliceGroup0 ? 0 : -1, file, false, true);
  fuzz::feeding = false;
  DELETESLICE(tree);
  close_lazily_closed_files();
  for (const std::string& name : fuzz::entries(work))
    if (name != "open.slice" && name != "import.slice" && name != "slicelookup.txt" &&
        name != "tarnwick_config.ini" && name != "export.slice")
      fuzz::finding("the slice editor wrote " + name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 128 * 1024) return 0;
  fuzz::play_one_input([&] { edit(data, size); });
  fuzz::feeding = false;
  close_lazily_closed_files();
  return 0;
}
