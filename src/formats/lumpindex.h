// The lumps of an archive or of a folder of loose files as named handles: an
// index hashing names into 512 buckets, lump handles that open, read and
// write themselves out by their kind, a read cursor over a handle, and loose
// temporary copies of any lump.
#pragma once

#include "util/lists.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct LumpIndex;

enum LumpKind : int32_t {
  LUMPKIND_LUMPED = 0,  // LumpedLump: inside an archive
  LUMPKIND_FILE = 1,    // FileLump: a loose file
};

// The part every lump handle shares.
struct Lump {
  int32_t kind = LUMPKIND_LUMPED;
  std::string name;  // lower-cased for archive lumps, as listed for folder lumps
  int32_t length = 0;  // bytes of data
  Lump* bucket_next = nullptr;
  DListLink list_link = {nullptr, nullptr};  // in the owner's lump_list
  LumpIndex* owner = nullptr;  // null outside any index
  int32_t open_count = 0;
};

struct LumpedLump : Lump {
  int32_t data_position = 0;  // 1-based position of the first data byte in the archive
};

struct FileLump : Lump {
  int32_t file_number = 0;  // 0 while not open
  std::string file_path;    // "" means the owner's folder + name
  bool is_temporary = false;  // a private copy, deleted when the handle goes
};

struct LumpIndex {
  static constexpr int32_t kBucketCount = 512;
  int32_t bucket_count = kBucketCount;
  std::array<Lump*, kBucketCount> buckets{};  // chain heads; bucket STRHASH(name) mod 512
  DList lump_list{};  // every lump in the order added
  int32_t archive_file = 0;  // the kept-open archive's file number, else 0
  std::string folder;  // a folder index's folder, ending in a separator; "" for an archive
};

// Destructs the index's contents, then frees the record.
struct LumpIndexDeleter {
  void operator()(LumpIndex* index) const;
};
using LumpIndexPtr = std::unique_ptr<LumpIndex, LumpIndexDeleter>;

// ---- The index

// 512 empty buckets, an empty list, no archive, no folder.
void CONSTRUCT_LUMPINDEX(LumpIndex& index);
// Closes a kept archive and destroys and frees every lump.
void DESTRUCT_LUMPINDEX(LumpIndex& index);
// Appends the lump to its bucket and the list (duplicate names are kept); the
// index owns it from then on.
void LUMPINDEX_ADDLUMP(LumpIndex& index, Lump* lump);
// Exact, case-sensitive; with duplicates the first added. Null when none.
Lump* LUMPINDEX_FINDLUMP(const LumpIndex& index, const std::string& name);
// Consistency check and listing in the debug log.
void LUMPINDEX_DEBUG(const LumpIndex& index);
// The lumps of an archive (names lower-cased); null (logged) when it can't be
// read or is damaged. keep_open keeps the archive open so its lumps can be
// read; without it they can only be listed.
LumpIndexPtr INDEXLUMPFILE(const std::string& archive, bool keep_open);
// The files of folder (which ends in a separator), hidden ones and folders
// left out, as FileLumps in listing order.
LumpIndexPtr INDEXUNLUMPEDDIR(const std::string& folder);

// ---- Handles

// A FileLump opens its file on the first open; others only count.
void LUMP_OPEN(Lump* lump);
// A FileLump closes its file when the count returns to 0, and a temporary one
// is then deleted with its file and freed.
void LUMP_CLOSE(Lump* lump);
// Up to length bytes from the 0-based offset position of the lump; the bytes read.
int32_t LUMP_READ(Lump* lump, int32_t position, void* buffer, int32_t length);
// Writes the lump as the file folder + name (folder a prefix ending in a
// separator). False (logged) for a null lump, a name that isn't a plain file
// name, or a file that can't be created.
bool LUMP_UNLUMPFILE(Lump* lump, const std::string& folder);
// The check every destruction starts with: a handle still open is logged.
void LUMP_DESTRUCT(Lump* lump);
// A loose file holding the lump, opened once (balance with one LUMP_CLOSE): a
// FileLump itself, anything else a new temporary FileLump outside any index
// in tmpdir, named "<random>_<name>", gone with its file at its last close.
// Null when the copy can't be made.
FileLump* FILELUMP_TEMPFROMLUMP(Lump* lump);

// ---- A read cursor with fread and fseek semantics; it doesn't own the lump

struct FileWrapper {
  Lump* lump;
  int32_t position;  // 0-based offset in the lump
};

// A new cursor at 0 (the lump is not opened by it). Free it with FILEWRAPPER_CLOSE.
FileWrapper* FILEWRAPPER_OPEN(Lump* lump);
// Reads size * count bytes at the position; the whole elements read. The
// position moves by the bytes read and stays within 0..length.
int32_t FILEWRAPPER_READ(FileWrapper* cursor, void* buffer, int32_t size, int32_t count);
// whence 0 from the start, 1 from the position, 2 from the end, other values
// leave it; the new position, within 0..length.
int32_t FILEWRAPPER_SEEK(FileWrapper* cursor, int32_t offset, int32_t whence);
void FILEWRAPPER_CLOSE(FileWrapper* cursor);
