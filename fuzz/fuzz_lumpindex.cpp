// A lumped archive indexed (kept open), every lump read through a cursor,
// written out into a fresh folder and copied as a temporary file that is read
// back, then the written-out folder indexed as a game folder and each of its
// files read through its handle; nothing may land outside the folders it was
// given, and every read stays in its lump.
#include "fuzzsupport.h"

#include "formats/lumpindex.h"
#include "os/folders.h"

#include <vector>

namespace {

constexpr int kMaxLumpsTouched = 64;

// The bytes an open handle reads, from the start to the first short read.
int64_t bytes_read(Lump* lump, std::vector<uint8_t>& buffer) {
  int64_t total = 0;
  for (int32_t got; (got = LUMP_READ(lump, static_cast<int32_t>(total), buffer.data(), 4096)) > 0;) {
    total += got;
    if (got < 4096) break;
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = fuzz::write_input("game.rpg", data, size);
  const std::string work = fuzz::fresh_work_folder({"out", "tmp"});
  tmpdir = work + "tmp/";

  (void)INDEXLUMPFILE(archive, false);
  LumpIndexPtr index = INDEXLUMPFILE(archive, true);
  if (index) {
    LUMPINDEX_DEBUG(*index);
    std::vector<uint8_t> buffer(4096);
    int touched = 0;
    for (auto* lump = static_cast<Lump*>(index->lump_list.first); lump && touched < kMaxLumpsTouched;
         lump = static_cast<Lump*>(DLIST_WALK(index->lump_list, lump, 1)), ++touched) {
      if (LUMPINDEX_FINDLUMP(*index, lump->name) == nullptr) fuzz::finding("an indexed lump isn't found");
      if (lump->length < 0 || static_cast<LumpedLump*>(lump)->data_position < 1 ||
          int64_t{static_cast<LumpedLump*>(lump)->data_position} + lump->length > static_cast<int64_t>(size) + 1)
        fuzz::finding("lump '" + lump->name + "' lies outside the archive");
      FileWrapper* cursor = FILEWRAPPER_OPEN(lump);
      int64_t total = 0;
      for (int32_t got; (got = FILEWRAPPER_READ(cursor, buffer.data(), 1, 4096)) > 0;) total += got;
      if (total != lump->length) fuzz::finding("the cursor read " + std::to_string(total) + " bytes of a lump of " +
                                               std::to_string(lump->length));
      FILEWRAPPER_SEEK(cursor, -3, 2);
      (void)FILEWRAPPER_READ(cursor, buffer.data(), 4, 2);
      FILEWRAPPER_CLOSE(cursor);
      (void)LUMP_UNLUMPFILE(lump, work + "out/");
      if (FileLump* copy = FILELUMP_TEMPFROMLUMP(lump)) {
        LUMP_OPEN(copy);
        const int64_t copied = bytes_read(copy, buffer);
        if (copied != lump->length) fuzz::finding("the temporary copy of a lump of " + std::to_string(lump->length) +
                                                  " bytes reads " + std::to_string(copied));
        LUMP_CLOSE(copy);
        LUMP_CLOSE(copy);  // the copy's own handle: the file goes
      }
    }
    index.reset();
  }
  if (LumpIndexPtr folder = INDEXUNLUMPEDDIR(work + "out/")) {
    std::vector<uint8_t> buffer(4096);
    for (auto* lump = static_cast<Lump*>(folder->lump_list.first); lump;
         lump = static_cast<Lump*>(DLIST_WALK(folder->lump_list, lump, 1))) {
      LUMP_OPEN(lump);
      const int64_t got = bytes_read(lump, buffer);
      LUMP_CLOSE(lump);
      if (got != lump->length)
        fuzz::finding("the file " + lump->name + " of " + std::to_string(lump->length) + " bytes reads " +
                      std::to_string(got));
    }
  }
  fuzz::expect_only(fuzz::folder(), {"game.rpg", "log", "work"}, "a lump");
  fuzz::expect_only(work, {"out", "tmp"}, "a lump");
  if (!fuzz::entries(work + "tmp").empty()) fuzz::finding("a temporary copy outlived its handle");
  fuzz::expect_plain_files(work + "out/", "writing out");
  fuzz::remove_tree(work);
  return 0;
}
