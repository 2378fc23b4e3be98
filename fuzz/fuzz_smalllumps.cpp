// The small lumps of a game's working folder, the first byte picking which
// one the rest of the input is: archinym.lmp, binsize.bin (with a record lump
// read at its sizes), fixbits.bin, songdata.bin, sfxdata.bin, the script
// tables (scrnames.lst and lookup1.bin, split where byte 1 says), the script
// archive's header, distrib.reld and general.reld through its getters.
#include "fuzzsupport.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/archinym.h"
#include "gamedata/binsize.h"
#include "gamedata/distrib.h"
#include "gamedata/fixbits.h"
#include "gamedata/general.h"
#include "gamedata/names.h"
#include "gamedata/scripttables.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The entry point takes the input's first byte modulo kLumps, so kLumps must stay last: with nine
// readers a first byte of 11 gives 2, the fixbits reader. Inserting or reordering entries sends
// stored inputs to other readers.
enum Lump : uint8_t {
  lumpArchinym,
  lumpBinsize,
  lumpFixbits,
  lumpSongs,
  lumpSounds,
  lumpScriptTables,
  lumpWrpHeader,
  lumpDistrib,
  lumpGeneral,
  kLumps,
};

std::string game_file(const char* name) { return workingdir + "/" + name; }

// The archinym names files in the game's and the run's folders: it must be a
// plain file name (or "" after the fatal error).
void read_archinym(const uint8_t* data, size_t size) {
  fuzz::write_input("game/archinym.lmp", data, size);
  const std::string name = READARCHINYM(workingdir, "fuzz.rpg");
  // An empty name passes. The cast keeps bytes of 128 and up from comparing as negative, and so as
  // control characters, where char is signed.
  const bool plain = name != "." && name != ".." &&
                     std::none_of(name.begin(), name.end(), [](char c) {
                       return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32;
                     });
  if (!plain) fuzz::finding("READARCHINYM gave \"" + name + "\", not a plain file name");
  (void)READ_ARCHINYM_VERSION();
}

// Bytes 0..25 the sizes, the rest a lump read at each kind's size.
void read_binsize(const uint8_t* data, size_t size) {
  const size_t head = size < 26 ? size : 26;
  fuzz::write_input("game/binsize.bin", data, head);
  fuzz::write_input("game/records.bin", data + head, size - head);
  auto byte = [&](size_t i) -> uint8_t { return i < head ? data[i] : 0; };
  for (int32_t entry = 0; entry < kBinsizeEntries; ++entry) {
    const size_t at = 2 * static_cast<size_t>(entry);
    // An entry counts as stored only when both of its bytes are there. With a head of 5 bytes,
    // entries 0 and 1 come from the file and entry 2 (bytes 4 and 5) must give its default. The
    // pair is little-endian and signed: FE FF is -2.
    const int32_t want = at + 1 < head ? static_cast<int16_t>(byte(at) | byte(at + 1) << 8) : DEFBINSIZE(entry);
    if (GETBINSIZE(entry) != want)
      fuzz::finding("GETBINSIZE(" + std::to_string(entry) + ") is " + std::to_string(GETBINSIZE(entry)) +
                    ", not " + std::to_string(want));
    const int32_t dim = DIMBINSIZE(entry);
    for (int32_t record : {0, 1, 3}) {
      // Prefilled with three 7s, so a load that leaves the buffer alone is noticed by its size,
      // unless dim happens to be 2.
      std::vector<int32_t> buf(3, 7);
      load_binsized_record(buf, game_file("records.bin"), entry, record);
      if (static_cast<int32_t>(buf.size()) != dim + 1)
        fuzz::finding("load_binsized_record gave " + std::to_string(buf.size()) + " words for DIMBINSIZE " +
                      std::to_string(dim));
    }
    // The stored size can be zero or negative here, and the record count must still not drop below
    // 0.
    if (records_in_lump(static_cast<int64_t>(size - head), GETBINSIZE(entry)) < 0)
      fuzz::finding("records_in_lump below 0");
  }
  CLEAR_BINSIZE_CACHE();
}

void read_fixbits(const uint8_t* data, size_t size) {
  fuzz::write_input("game/fixbits.bin", data, size);
  // 300 bits reach into byte 37, so a short file is also asked for bits past its end, which must
  // read as 0. Bit 10, for example, is bit 2 of byte 1.
  for (int32_t n = 0; n < 300; ++n) {
    const size_t at = static_cast<size_t>(n / 8);
    const bool want = at < size && (data[at] >> (n % 8) & 1);
    if (GETFIXBIT(n) != want) fuzz::finding("GETFIXBIT(" + std::to_string(n) + ")");
  }
  CLEAR_FIXBITS_CACHE();
}

void songs_and_sounds(const uint8_t* data, size_t size, bool songs) {
  fuzz::write_input(songs ? "game/songdata.bin" : "game/sfxdata.bin", data, size);
  // The ids run from below zero to far past what a small file can hold, as every one must give a
  // name of at most 64 bytes. For songs, n & 1 makes the second argument vary with the id; it is 1
  // for -1.
  for (int32_t n : {-1, 0, 1, 2, 7, 100, 1 << 20}) {
    const std::string name = songs ? GETSONGNAME(n, n & 1) : GETSFXNAME(n);
    if (name.size() > 64) fuzz::finding("a name of " + std::to_string(name.size()) + " bytes");
  }
}

// Byte 0 says where scrnames.lst ends and lookup1.bin starts.
void read_script_tables(const uint8_t* data, size_t size) {
  // The split byte must exist, or size - 1 below would wrap around.
  if (size < 1) return;
  // Multiplying before dividing keeps the split proportional. With size 101 and a first byte of 51
  // it is 1 + 100 * 51 / 255 = 21: 20 bytes of names, then 80 of lookup table. A byte of 0 leaves
  // the names empty, 255 the table.
  const size_t split = 1 + (size - 1) * data[0] / 255;
  fuzz::write_input("game/scrnames.lst", data + 1, split - 1);
  fuzz::write_input("game/lookup1.bin", data + split, size - split);
  LOAD_SCRIPT_TRIGGERS_AND_NAMES();
  // Even an empty names file must leave at least one entry in the list.
  if (gamedata_game.script_names.empty()) fuzz::finding("script_names lost its placeholder");
  for (const IdNamePair& entry : gamedata_game.script_names) (void)SCRIPTNAME(entry.id);
  for (const TriggerEntry& trigger : gamedata_game.trigger_table) (void)SCRIPTNAME(trigger.id);
  for (int32_t id : {0, 1, -1, kFirstTrigger, kFirstTrigger + 1, 1 << 30}) (void)SCRIPTNAME(id);
}

void read_wrp_header(const uint8_t* data, size_t size) {
  WrpHeader header;
  // Nothing is compared here: the header only has to be read without trouble, whatever its bytes.
  LOAD_WRP_HEADER(fuzz::write_input("game/wr", data, size), header);
}

void read_distrib(const uint8_t* data, size_t size) {
  DistribState state;
  LOAD_DISTRIB_STATE(state, fuzz::write_input("game/distrib.reld", data, size));
  DistribState from_folder;
  // Given no path, the loader finds the file by itself, and must come to the same package name and
  // author as the load by path.
  LOAD_DISTRIB_STATE(from_folder);
  if (state.pkgname != from_folder.pkgname || state.author != from_folder.author)
    fuzz::finding("distrib.reld read two ways differs");
}

// Every node's path (up to a bound) asked of each getter, and the fixed ones.
void read_general(const uint8_t* data, size_t size) {
  fuzz::write_input("game/general.reld", data, size);
  // Drops a document still open from before, so that the getters read the file just written.
  CLOSE_GENERAL_RELD();
  std::vector<std::string> paths = {"/mouse/move_hero/max_path_length", "/mouse/move_hero", "/title_options/titletext",
                                    "/buttonnames", "/nonexistent", "/"};
  // A work list instead of recursion, so deeply nested input doesn't use up the call stack. The
  // root's path is empty, which makes its child "a" come out as "/a" and a child "b" of that as
  // "/a/b".
  std::vector<std::pair<RELOAD::Node*, std::string>> todo = {{GET_GENERAL_RELD(), ""}};
  while (!todo.empty() && paths.size() < 200) {
    // Copied, not bound by reference: the pop on the next line destroys the element.
    auto [node, path] = todo.back();
    todo.pop_back();
    for (RELOAD::Node* child = RELOAD::FIRSTCHILD(node); child && paths.size() < 200;
         child = RELOAD::NEXTSIBLING(child)) {
      const std::string name = RELOAD::NODENAME(child);
      // A slash in a name would split it into two path steps. Skipped nodes are never put on the
      // list, so their descendants are left out too.
      if (name.empty() || name.find_first_of("/[]") != std::string::npos) continue;
      paths.push_back(path + "/" + name);
      todo.push_back({child, paths.back()});
    }
  }
  for (const std::string& path : paths) {
    (void)GET_GEN_BOOL(path);
    (void)GET_GEN_BOOL(path, true);
    const int32_t value = GET_GEN_INT(path);
    const XYPair limits = GEN_INT_LIMITS(path, false);
    // Limits with x above y are taken as no limits. Only the value read without an explicit
    // default is held to them.
    if (limits.x <= limits.y && (value < limits.x || value > limits.y))
      fuzz::finding("GET_GEN_INT(" + path + ") = " + std::to_string(value) + " outside its limits");
    (void)GET_GEN_INT(path, -3);
    (void)GET_GEN_STR(path, "none");
  }
  for (int32_t code = -1; code <= 3; ++code) (void)GET_BUTTONNAME_CODE(code);
  (void)READ_LAST_EDITOR_VERSION();
  (void)READ_ENGINE_VERSION_NODE(RELOAD::EXT::NODEBYPATH(GET_GENERAL_RELD(), "/automatic_upgrader_version"));
  (void)LOAD_TITLETEXT();
  // The node pointers gathered above belong to this document, so it is closed only after their
  // last use.
  CLOSE_GENERAL_RELD();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::fresh_game_folder("fuzz");
  // Both caches are emptied on entry as well as at the end, since values kept from an earlier
  // folder would be wrong for this one.
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  switch (data[0] % kLumps) {
    case lumpArchinym: read_archinym(rest, n); break;
    case lumpBinsize: read_binsize(rest, n); break;
    case lumpFixbits: read_fixbits(rest, n); break;
    case lumpSongs: songs_and_sounds(rest, n, true); break;
    case lumpSounds: songs_and_sounds(rest, n, false); break;
    case lumpScriptTables: read_script_tables(rest, n); break;
    case lumpWrpHeader: read_wrp_header(rest, n); break;
    case lumpDistrib: read_distrib(rest, n); break;
    case lumpGeneral: read_general(rest, n); break;
  }
  // Comes before the folder is removed, so that no file in it is still held open.
  close_lazily_closed_files();
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  fuzz::remove_tree(workingdir);
  return 0;
}
