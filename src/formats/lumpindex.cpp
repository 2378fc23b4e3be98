#include "formats/lumpindex.h"

#include "formats/lumpfile.h"
#include "formats/lumpreader.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/os_posix.h"
#include "os/paths.h"
#include "os/recentfiles.h"
#include "util/hashtable.h"
#include "util/startup.h"
#include "util/util.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

constexpr const char* kModule = "lumpindex";
constexpr int32_t kCopyChunk = 32768;

void check(int32_t result, int line, const char* caller) {
  if (result != fileOK) raise_runtime_error(result, line, kModule, caller);
}

// Opens path under a free number with the file services themselves, not the
// file-open layer (no filter is asked). A failure is a run-time error.
int32_t open_directly(const std::string& path, FileAccess access, const char* caller) {
  std::lock_guard lock(file_table_mutex);
  const int32_t fnum = FREEFILE();
  if (fnum == 0) raise_runtime_error(rteFileIO, __LINE__, kModule, caller);
  check(FILE_OPEN(fnum, path, fmBinary, access), __LINE__, caller);
  return fnum;
}

int32_t list_link_offset() {
  static const Lump probe;
  return static_cast<int32_t>(reinterpret_cast<const char*>(&probe.list_link) -
                              reinterpret_cast<const char*>(&probe));
}

int32_t bucket_of(const std::string& name) {
  return static_cast<int32_t>(STRHASH(name) % static_cast<uint32_t>(LumpIndex::kBucketCount));
}

Lump* next_in_list(const LumpIndex& index, Lump* lump) {
  return static_cast<Lump*>(DLIST_WALK(index.lump_list, lump, 1));
}

void warn_open_count(const Lump* lump) {
  if (lump->open_count != 0)
    DEBUG(lump->name + " at destruction had nonzero opencount " + std::to_string(lump->open_count));
}

std::string file_lump_path(const FileLump* lump) {
  if (!lump->file_path.empty()) return lump->file_path;
  return (lump->owner ? lump->owner->folder : std::string()) + lump->name;
}

// ---- LumpedLump

void LUMPEDLUMP_DESTRUCT(Lump* lump) { warn_open_count(lump); }

int32_t LUMPEDLUMP_READ(Lump* lump, int32_t position, void* buffer, int32_t length) {
  auto* self = static_cast<LumpedLump*>(lump);
  const int32_t archive = self->owner ? self->owner->archive_file : 0;
  if (archive == 0) {
    DEBUG("lumped file not open");
    return 0;
  }
  if (position < 0 || length <= 0 || position >= self->length) return 0;
  const int32_t n = std::min(length, self->length - position);
  int32_t got = 0;
  check(FILE_GET(archive, int64_t{self->data_position} + position, buffer, n, &got), __LINE__,
        "LUMPEDLUMP_READ");
  return got;
}

bool LUMPEDLUMP_WRITETOFILE(Lump* lump, int32_t fnum, int64_t position) {
  auto* self = static_cast<LumpedLump*>(lump);
  const int32_t archive = self->owner ? self->owner->archive_file : 0;
  if (archive == 0) {
    DEBUG("lumped file not open");
    return false;
  }
  check(FILE_SEEK(archive, self->data_position), __LINE__, "LUMPEDLUMP_WRITETOFILE");
  check(FILE_SEEK(fnum, position), __LINE__, "LUMPEDLUMP_WRITETOFILE");
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(kCopyChunk, std::max(self->length, 1))));
  for (int32_t left = self->length; left > 0;) {
    const int32_t want = std::min(left, kCopyChunk);
    int32_t got = 0;
    check(FILE_GET(archive, kCurrentPos, buffer.data(), want, &got), __LINE__, "LUMPEDLUMP_WRITETOFILE");
    if (got > 0) check(FILE_PUT(fnum, kCurrentPos, buffer.data(), got), __LINE__, "LUMPEDLUMP_WRITETOFILE");
    if (got < want) break;  // the archive shrank since it was indexed
    left -= want;
  }
  return true;
}

// ---- FileLump

void FILELUMP_CLOSE_FILE(FileLump* self) {
  if (self->file_number == 0) return;
  check(FILE_CLOSE(self->file_number), __LINE__, "FILELUMP_CLOSE");
  self->file_number = 0;
}

void FILELUMP_DESTRUCT(Lump* lump) {
  auto* self = static_cast<FileLump*>(lump);
  warn_open_count(self);
  FILELUMP_CLOSE_FILE(self);
  if (self->is_temporary) {
    if (self->file_path.empty())
      DEBUG("FileLump without explicit filename marked temp");
    else
      SAFEKILL(self->file_path);
  }
  self->file_path.clear();
  self->name.clear();
}

void free_lump(Lump* lump);

void FILELUMP_OPEN(Lump* lump) {
  auto* self = static_cast<FileLump*>(lump);
  ++self->open_count;
  if (self->file_number != 0) return;
  const std::string path = file_lump_path(self);
  LOG_OPENFILE(path.c_str());
  // Opening for writing would create a file that has gone: that is a missing file.
  if (!REAL_ISFILE(path)) raise_runtime_error(rteFileNotFound, __LINE__, kModule, "FILELUMP_OPEN");
  self->file_number = open_directly(path, faAny, "FILELUMP_OPEN");
}

void FILELUMP_CLOSE(Lump* lump) {
  auto* self = static_cast<FileLump*>(lump);
  --self->open_count;
  if (self->open_count != 0) return;
  FILELUMP_CLOSE_FILE(self);
  if (self->is_temporary) free_lump(self);
}

int32_t FILELUMP_READ(Lump* lump, int32_t position, void* buffer, int32_t length) {
  auto* self = static_cast<FileLump*>(lump);
  if (self->file_number == 0) {
    DEBUG("open FileLump before read");
    return 0;
  }
  if (position < 0 || length <= 0) return 0;
  int32_t got = 0;
  check(FILE_GET(self->file_number, int64_t{position} + 1, buffer, length, &got), __LINE__, "FILELUMP_READ");
  return got;
}

// Copies the loose file's bytes, opening it for the copy when it isn't open.
bool FILELUMP_WRITETOFILE(Lump* lump, int32_t fnum, int64_t position) {
  auto* self = static_cast<FileLump*>(lump);
  FILELUMP_OPEN(self);
  check(FILE_SEEK(fnum, position), __LINE__, "FILELUMP_WRITETOFILE");
  std::vector<uint8_t> buffer(kCopyChunk);
  for (int32_t at = 0;;) {
    const int32_t got = FILELUMP_READ(self, at, buffer.data(), kCopyChunk);
    if (got <= 0) break;
    check(FILE_PUT(fnum, kCurrentPos, buffer.data(), got), __LINE__, "FILELUMP_WRITETOFILE");
    if (got < kCopyChunk || at > INT32_MAX - got) break;
    at += got;
  }
  // Not FILELUMP_CLOSE: a temporary handle must outlive its own copy.
  if (--self->open_count == 0) FILELUMP_CLOSE_FILE(self);
  return true;
}

// ---- The kind table

struct LumpKindOps {
  void (*destruct)(Lump*);
  void (*open)(Lump*);   // null: count open_count up
  void (*close)(Lump*);  // null: count it down
  // Copies the lump into the open file at the 1-based position; false
  // (logged) when there was nothing to copy from.
  bool (*writetofile)(Lump*, int32_t fnum, int64_t position);
  void (*unused)(Lump*);  // a fifth slot that no kind fills and nothing calls
  int32_t (*read)(Lump*, int32_t position, void* buffer, int32_t length);
};

constexpr LumpKindOps kLumpKinds[] = {
    {&LUMPEDLUMP_DESTRUCT, nullptr, nullptr, &LUMPEDLUMP_WRITETOFILE, nullptr, &LUMPEDLUMP_READ},
    {&FILELUMP_DESTRUCT, &FILELUMP_OPEN, &FILELUMP_CLOSE, &FILELUMP_WRITETOFILE, nullptr, &FILELUMP_READ},
};

const LumpKindOps& ops(const Lump* lump) { return kLumpKinds[lump->kind == LUMPKIND_FILE ? 1 : 0]; }

// The kind's destruct, then the handle's memory.
void free_lump(Lump* lump) {
  ops(lump).destruct(lump);
  if (lump->kind == LUMPKIND_FILE)
    delete static_cast<FileLump*>(lump);
  else
    delete static_cast<LumpedLump*>(lump);
}

LumpIndexPtr new_index() {
  LumpIndexPtr index(new LumpIndex);
  CONSTRUCT_LUMPINDEX(*index);
  return index;
}

// Reads the lumps of the open archive into index; false (logged) when damaged.
bool index_archive(LumpIndex& index, const std::string& archive, int32_t fnum) {
  ArchiveReader in{fnum, archive_length(fnum, "INDEXLUMPFILE"), "INDEXLUMPFILE"};
  const std::string corrupt = "indexlumpfile: corrupt lump file " + archive + " : ";
  uint8_t c = in.at_end() ? 0 : in.next_byte();
  do {
    const std::string name = in.read_name(c, kMaxLumpName + 1);
    if (name.size() > kMaxLumpName) {
      DEBUG(corrupt + "lump name too long: '" + name + "'");
      return false;
    }
    // Also a length cut short: it can't be read.
    if (in.remaining() < 4) {
      DEBUG(corrupt + "garbage");
      return false;
    }
    const uint32_t L = static_cast<uint32_t>(READ_LUMP_SIZE(fnum));
    in.pos += 4;
    const int64_t P = in.pos + 1;
    // Unsigned, so a length with bit 31 set is refused, never a move backwards.
    if (P + int64_t{L} > in.size + 1) {
      DEBUG(archive + ": corrupt lump size " + std::to_string(L) + " exceeds source size " +
            std::to_string(in.size));
      return false;
    }
    if (P + int64_t{L} > INT32_MAX) {
      DEBUG(archive + ": lump '" + name + "' lies past 2 GiB, which the index can't address");
      return false;
    }
    auto* lump = new LumpedLump;
    lump->kind = LUMPKIND_LUMPED;
    lump->name = lump_lower(name);
    lump->length = static_cast<int32_t>(L);
    lump->data_position = static_cast<int32_t>(P);
    LUMPINDEX_ADDLUMP(index, lump);
    in.skip(L);
    if (!in.at_end()) c = in.next_byte();
  } while (!in.at_end());
  return true;
}

}  // namespace

void LumpIndexDeleter::operator()(LumpIndex* index) const {
  if (!index) return;
  DESTRUCT_LUMPINDEX(*index);
  delete index;
}

// ---- The index

void CONSTRUCT_LUMPINDEX(LumpIndex& index) {
  index.bucket_count = LumpIndex::kBucketCount;
  index.buckets.fill(nullptr);
  DLIST_CONSTRUCT(index.lump_list, list_link_offset());
  index.archive_file = 0;
  index.folder.clear();
}

void DESTRUCT_LUMPINDEX(LumpIndex& index) {
  if (index.archive_file != 0) {
    check(FILE_CLOSE(index.archive_file), __LINE__, __func__);
    index.archive_file = 0;
  }
  for (Lump* lump = static_cast<Lump*>(index.lump_list.first); lump;) {
    Lump* next = next_in_list(index, lump);
    lump->owner = nullptr;
    free_lump(lump);
    lump = next;
  }
  DLIST_CONSTRUCT(index.lump_list, list_link_offset());
  index.buckets.fill(nullptr);
  index.folder.clear();
}

void LUMPINDEX_ADDLUMP(LumpIndex& index, Lump* lump) {
  lump->bucket_next = nullptr;
  Lump** slot = &index.buckets[bucket_of(lump->name)];
  while (*slot) slot = &(*slot)->bucket_next;
  *slot = lump;
  lump->owner = &index;
  DLIST_INSERTAT(index.lump_list, nullptr, lump);
}

Lump* LUMPINDEX_FINDLUMP(const LumpIndex& index, const std::string& name) {
  for (Lump* lump = index.buckets[bucket_of(name)]; lump; lump = lump->bucket_next)
    if (lump->name == name) return lump;
  return nullptr;
}

void LUMPINDEX_DEBUG(const LumpIndex& index) {
  DEBUG("===LumpIndex_debug===");
  int32_t chained = 0;
  for (int32_t b = 0; b < index.bucket_count; ++b) {
    for (Lump* lump = index.buckets[b]; lump; lump = lump->bucket_next) {
      ++chained;
      if (bucket_of(lump->name) != b) DEBUG("LumpIndex_debug error: lump in wrong bucket");
    }
  }
  const int32_t recorded = index.lump_list.numitems;
  if (chained != recorded)
    DEBUG("error: " + std::to_string(chained) + " lumps in table, " + std::to_string(recorded) + " recorded");
  int32_t walked = 0;
  for (Lump* lump = static_cast<Lump*>(index.lump_list.first); lump; lump = next_in_list(index, lump)) {
    ++walked;
    DEBUG(lump->name);
    if (lump->kind == LUMPKIND_FILE)
      DEBUG("  in " + index.folder);
    else
      DEBUG("  at " + std::to_string(static_cast<LumpedLump*>(lump)->data_position) + " len " +
            std::to_string(lump->length));
    if (!next_in_list(index, lump)) {
      if (lump != index.lump_list.last) DEBUG("error: ->last corrupt");
    }
  }
  if (walked != recorded)
    DEBUG("error: " + std::to_string(walked) + " lumps chained, " + std::to_string(recorded) + " recorded");
  DEBUG("=====================");
}

LumpIndexPtr INDEXLUMPFILE(const std::string& archive, bool keep_open) {
  if (!FILEISREADABLE(archive)) {
    DEBUG("indexlumpfile: could not read " + archive);
    return nullptr;
  }
  LumpIndexPtr index = new_index();
  LOG_OPENFILE(archive.c_str());
  const int32_t fnum = open_directly(archive, faRead, __func__);
  if (keep_open) index->archive_file = fnum;
  const bool sound = index_archive(*index, archive, fnum);
  if (!keep_open) check(FILE_CLOSE(fnum), __LINE__, __func__);
  if (!sound) return nullptr;  // the deleter closes a kept archive
  return index;
}

LumpIndexPtr INDEXUNLUMPEDDIR(const std::string& folder) {
  LumpIndexPtr index = new_index();
  index->folder = folder;
  std::vector<std::string> names;
  FINDFILES(folder, "*.*", FT_FILE, false, names);
  for (const std::string& name : names) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(folder + name, ec);
    if (ec) continue;  // gone since the listing
    if (size > static_cast<std::uintmax_t>(INT32_MAX)) {
      DEBUG("indexunlumpeddir: " + folder + name + " is larger than 2147483647 bytes; left out");
      continue;
    }
    auto* lump = new FileLump;
    lump->kind = LUMPKIND_FILE;
    lump->name = name;
    lump->length = static_cast<int32_t>(size);
    LUMPINDEX_ADDLUMP(*index, lump);
  }
  return index;
}

// ---- Handles

void LUMP_OPEN(Lump* lump) {
  if (!lump) return;
  if (ops(lump).open)
    ops(lump).open(lump);
  else
    ++lump->open_count;
}

void LUMP_CLOSE(Lump* lump) {
  if (!lump) return;
  if (ops(lump).close)
    ops(lump).close(lump);
  else
    --lump->open_count;
}

int32_t LUMP_READ(Lump* lump, int32_t position, void* buffer, int32_t length) {
  if (!lump) {
    DEBUG("Null lump error");
    return 0;
  }
  return ops(lump).read(lump, position, buffer, length);
}

bool LUMP_UNLUMPFILE(Lump* lump, const std::string& folder) {
  if (!lump) {
    DEBUG("Null lump error");
    return false;
  }
  if (!ops(lump).writetofile) {
    DEBUG("lump writetofile method not supported");
    return false;
  }
  // Archive names are unchecked: only a plain file name may become a file in folder.
  if (!lump_name_extractable(lump_lower(lump->name))) {
    DEBUG("Could not unlump '" + lump->name + "': not a plain file name");
    return false;
  }
  const std::string path = folder + lump->name;
  // Opening the target truncates it: a loose file can't be written over itself.
  FileIdentity from, to;
  if (lump->kind == LUMPKIND_FILE && path_identity(file_lump_path(static_cast<FileLump*>(lump)), from) &&
      path_identity(path, to) && from.device == to.device && from.inode == to.inode) {
    DEBUG("Could not unlump to " + path + ": it is the lump's own file");
    return false;
  }
  int32_t fnum = 0;
  if (OPENFILE(path, FOR_BINARY | ACCESS_WRITE, fnum) != fileOK) {
    DEBUG("Could not unlump to " + path);
    return false;
  }
  const bool written = ops(lump).writetofile(lump, fnum, 1);
  check(FILE_CLOSE(fnum), __LINE__, __func__);
  if (!written) SAFEKILL(path);  // an empty file would pass for the lump
  return written;
}

void LUMP_DESTRUCT(Lump* lump) {
  if (lump) warn_open_count(lump);
}

FileLump* FILELUMP_TEMPFROMLUMP(Lump* lump) {
  if (!lump) {
    DEBUG("Null lump error");
    return nullptr;
  }
  if (lump->kind == LUMPKIND_FILE) {
    auto* self = static_cast<FileLump*>(lump);
    ++self->open_count;
    if (self->file_path.empty()) self->file_path = file_lump_path(self);
    return self;
  }
  if (!LUMP_UNLUMPFILE(lump, tmpdir)) return nullptr;
  const std::string written = tmpdir + lump->name;
  const std::string private_name = tmpdir + std::to_string(RANDINT(100000000)) + "_" + lump->name;
  if (!renamefile(written, private_name)) {
    SAFEKILL(written);
    return nullptr;
  }
  auto* copy = new FileLump;
  copy->kind = LUMPKIND_FILE;
  copy->name = lump->name;
  copy->length = lump->length;
  copy->file_path = private_name;
  copy->open_count = 1;
  copy->is_temporary = true;
  return copy;
}

// ---- The cursor

FileWrapper* FILEWRAPPER_OPEN(Lump* lump) { return new FileWrapper{lump, 0}; }

int32_t FILEWRAPPER_READ(FileWrapper* cursor, void* buffer, int32_t size, int32_t count) {
  if (!cursor || size < 1 || count < 1) return 0;
  const int64_t want = std::min<int64_t>(int64_t{size} * count, INT32_MAX);
  const int32_t got = LUMP_READ(cursor->lump, cursor->position, buffer, static_cast<int32_t>(want));
  const int32_t length = cursor->lump ? cursor->lump->length : 0;
  cursor->position = static_cast<int32_t>(BOUND(int64_t{cursor->position} + got, int64_t{0}, int64_t{length}));
  return got / size;
}

int32_t FILEWRAPPER_SEEK(FileWrapper* cursor, int32_t offset, int32_t whence) {
  if (!cursor) return 0;
  const int64_t length = cursor->lump ? cursor->lump->length : 0;
  int64_t position = cursor->position;
  if (whence == 0)
    position = offset;
  else if (whence == 1)
    position += offset;
  else if (whence == 2)
    position = length + offset;
  cursor->position = static_cast<int32_t>(BOUND(position, int64_t{0}, length));
  return cursor->position;
}

void FILEWRAPPER_CLOSE(FileWrapper* cursor) { delete cursor; }
