#include "gamedata/defpal.h"

#include "formats/recordfile.h"
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/binsize.h"
#include "gamedata/gamedatarecords.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/npcs.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace RELOAD;

namespace {

std::string defpal_name(int32_t t) { return "defpal" + std::to_string(t) + ".bin"; }

// ---- The kept files ------------------------------------------------------------------
// The look-up runs for every sprite drawn with its default palette; opening
// the file each time costs 1000x an array look-up.

// Files beyond this are read from the file past the kept part (no real game
// has 2^19 sprites of one type).
constexpr int64_t kKeptBytes = 1 << 20;

// A file's head holds its first min(length, kKeptBytes) bytes.
using KeptFile = DefpalKeptFile;
using Kept = DefpalKept;

// The first min(file length, max_bytes) bytes of path into head, and the
// file's length; false when it can't be opened.
bool read_head(const std::string& path, int64_t max_bytes, std::vector<uint8_t>& head, int64_t& length) {
  int32_t fnum;
  if (OPENFILE(path, FOR_BINARY | ACCESS_READ, fnum) != 0) return false;
  length = std::max<int64_t>(FILE_LOF(fnum), 0);
  head.resize(static_cast<size_t>(std::min({length, max_bytes, int64_t{INT32_MAX}})));
  int32_t got = 0;
  FILE_GET(fnum, 1, head.data(), static_cast<int32_t>(head.size()), &got);
  head.resize(static_cast<size_t>(std::max(got, 0)));
  lazyclose(fnum);
  return true;
}

const KeptFile& kept_file(int32_t t) {
  Kept& kept = gamedata_game.defpal_kept;
  if (!kept.valid || kept.workingdir != workingdir || kept.lumpprefix != lumpprefix) {
    kept = Kept{};
    kept.valid = true;
    kept.workingdir = workingdir;
    kept.lumpprefix = lumpprefix;
    kept.folder = lumpprefix.empty() ? FINDDATADIR("defaultgfx", false) : workingdir;
  }
  std::optional<KeptFile>& slot = kept.files[t];
  if (!slot) {
    slot.emplace();
    slot->path = kept.folder + SLASH + defpal_name(t);
    if (!kept.folder.empty() || !lumpprefix.empty())
      slot->present = read_head(slot->path, kKeptBytes, slot->head, slot->length);
  }
  return *slot;
}

// Bytes past the end of the file read as 0 (a last odd byte counts).
int32_t word_of(const KeptFile& f, int64_t offset) {
  uint8_t b[2] = {0, 0};
  const int64_t kept_size = static_cast<int64_t>(f.head.size());
  if (offset + 2 <= kept_size || offset >= f.length) {
    for (int64_t k = 0; k < 2; ++k)
      if (offset + k < kept_size) b[k] = f.head[offset + k];
  } else {
    int32_t fnum;
    if (OPENFILE(f.path, FOR_BINARY | ACCESS_READ, fnum) != 0) return 0;
    FILE_GET(fnum, offset + 1, b, 2);
    lazyclose(fnum);
  }
  return static_cast<int16_t>(b[0] | b[1] << 8);
}

// ---- Records that use sprites ----------------------------------------------------------
// Each walk calls use(sprite, palette) per record in order.

using SpriteUse = std::function<void(int32_t sprite, int32_t palette)>;

// Records 0..last of one lump of `words` words each for a walk: the lump read
// in one go at the first record asked for, each record left in a buffer of
// `size` zeros as LOADRECORD(buf, path, words, id, false, ...) leaves it.
class WalkedRecords {
 public:
  WalkedRecords(std::string path, int32_t words, size_t size, int32_t last)
      : path_(std::move(path)), words_(words), size_(size), last_(last) {}
  // Records of the game's size for a binsize entry, as load_binsized_record reads them.
  static WalkedRecords binsized(std::string path, int32_t entry, int32_t last) {
    return WalkedRecords(std::move(path), GETBINSIZE(entry) / 2,
                         static_cast<size_t>(std::max(DIMBINSIZE(entry) + 1, 0)), last);
  }

  void load(std::vector<int32_t>& buf, int32_t id) {
    buf.assign(size_, 0);
    if (words_ < 1 || id < 0) return;
    // A record longer than the buffer: LOADRECORD reports it.
    if (static_cast<size_t>(words_) > size_) {
      LOADRECORD(buf, path_, words_, id, false, true);
      return;
    }
    if (!read_) {
      read_ = true;
      int64_t length = 0;
      read_head(path_, (int64_t{last_} + 1) * words_ * 2, bytes_, length);
    }
    const size_t start = static_cast<size_t>(id) * static_cast<size_t>(words_) * 2;
    for (size_t i = 0; i < static_cast<size_t>(words_); ++i)
      buf[i] = static_cast<int16_t>(byte_at(start + 2 * i) | byte_at(start + 2 * i + 1) << 8);
  }

 private:
  uint8_t byte_at(size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }

  std::string path_;
  int32_t words_;
  size_t size_;
  int32_t last_;
  bool read_ = false;
  std::vector<uint8_t> bytes_;
};

int32_t node_pal(Node* picpal) {
  return GETCHILDNODEEXISTS(picpal, "pal") ? static_cast<int32_t>(GETCHILDNODEINT(picpal, "pal")) : -1;
}

// Heroes 0..gen(35): the "/hero[id]" node of heroes.reld, else the ".dt0"
// record (words 17, 18 battle sprite and palette, 19, 20 walkabout).
void walk_heroes(bool walkabout, const SpriteUse& use) {
  Doc* doc = nullptr;
  const std::string reld = workingdir + SLASH + "heroes.reld";
  if (ISFILE(reld)) doc = LOADDOCUMENT(reld, kLoadAll | kLoadQuiet);
  std::vector<int32_t> buf;
  WalkedRecords records = WalkedRecords::binsized(lumpprefix + ".dt0", binDT0, gamedata_game.gen[genHighestHero]);
  for (int32_t id = 0; id <= gamedata_game.gen[genHighestHero]; ++id) {
    Node* hero = doc ? EXT::NODEBYPATH(DOCUMENTROOT(doc), "/hero[" + std::to_string(id) + "]") : nullptr;
    if (hero) {
      Node* look = GETCHILDBYNAME(GETCHILDBYNAME(hero, "appearance"), walkabout ? "walkabout" : "battle");
      use(static_cast<int32_t>(GETCHILDNODEINT(look, "pic")), look ? node_pal(look) : -1);
    } else {
      records.load(buf, id);
      buf.resize(std::max<size_t>(buf.size(), 21), 0);
      use(buf[walkabout ? 19 : 17], buf[walkabout ? 20 : 18]);
    }
  }
  if (doc) FREEDOCUMENT(doc);
}

// Enemies 0..gen(36) of size t - 1: ".dt1" words 53 picture, 54 palette, 55 size.
void walk_enemies(int32_t t, const SpriteUse& use) {
  std::vector<int32_t> buf;
  WalkedRecords records = WalkedRecords::binsized(lumpprefix + ".dt1", binDT1, gamedata_game.gen[genHighestEnemy]);
  for (int32_t id = 0; id <= gamedata_game.gen[genHighestEnemy]; ++id) {
    records.load(buf, id);
    buf.resize(std::max<size_t>(buf.size(), 56), 0);
    if (buf[55] + 1 == t) use(buf[53], buf[54]);
  }
}

// NPC definitions of maps 0..gen(0) as LOADNPCD gives them: a lump too short
// for one record, or of another record size, gives default definitions
// (picture 0, palette -1). A map without the lump has none.
void walk_npcs(const SpriteUse& use) {
  std::vector<NpcDefinition> defs;
  for (int32_t map = 0; map <= gamedata_game.gen[genHighestMap]; ++map) {
    const std::string lump = MAPLUMPNAME(map, "n");
    if (!ISFILE(lump)) continue;
    LOADNPCD(lump, defs);
    for (const NpcDefinition& def : defs) use(def.picture, def.palette);
  }
}

// Items 0..gen(82) equippable as weapons (bit 0 of the slot bits in word 239,
// or, before those bits, word 49 = 1): word 52 picture, 53 palette.
void walk_weapons(const SpriteUse& use) {
  std::vector<int32_t> buf;
  WalkedRecords records = WalkedRecords::binsized(lumpprefix + ".itm", binITM, gamedata_game.gen[genHighestItem]);
  for (int32_t id = 0; id <= gamedata_game.gen[genHighestItem]; ++id) {
    records.load(buf, id);
    buf.resize(std::max<size_t>(buf.size(), 240), 0);
    const bool slot_bits = buf[239] & 0x8000;
    if (slot_bits ? (buf[239] & 1) : buf[49] == 1) use(buf[52], buf[53]);
  }
}

// Attacks 0..gen(34): ".dt6" (40 words) word 0 picture, 1 palette.
void walk_attacks(const SpriteUse& use) {
  std::vector<int32_t> buf;
  WalkedRecords records(lumpprefix + ".dt6", 40, 40, gamedata_game.gen[genHighestAttack]);
  for (int32_t id = 0; id <= gamedata_game.gen[genHighestAttack]; ++id) {
    records.load(buf, id);
    use(buf[0], buf[1]);
  }
}

}  // namespace

int32_t GETDEFAULTPAL(int32_t t, int32_t i) {
  if (t < 0 || t >= kDefpalTypes) {
    debugc(errBug, "getdefaultpal: bad fileset " + std::to_string(t));
    return -1;
  }
  const KeptFile& f = kept_file(t);
  if (!f.present || i < 0) return -1;
  return word_of(f, int64_t{i} * 2);
}

void DEFPAL_CACHE_FORGET() { gamedata_game.defpal_kept = Kept{}; }

void LOADDEFAULTPALS(int32_t t, std::vector<int32_t>& table) {
  int32_t fnum;
  if (OPENFILE(workingdir + SLASH + defpal_name(t), FOR_BINARY | ACCESS_READ, fnum) != 0) {
    GUESSDEFAULTPALS(t, table);
    return;
  }
  std::vector<uint8_t> bytes(table.size() * 2, 0);
  FILE_GET(fnum, 1, bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX)));
  lazyclose(fnum);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

bool SAVEDEFAULTPALS(int32_t t, const std::vector<int32_t>& table, int32_t last) {
  const size_t n = std::min<size_t>(table.size(), static_cast<size_t>(std::max(last + 1, 0)));
  std::string bytes(n * 2, '\0');
  for (size_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<char>(table[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>((table[i] >> 8) & 0xFF);
  }
  const std::string path = workingdir + SLASH + defpal_name(t);
  const bool saved = SAVE_THROUGH_TEMP(path, bytes) == Saved::ok;
  if (!saved) debugc(errError, "savedefaultpals: couldn't write " + path);
  DEFPAL_CACHE_FORGET();
  return saved;
}

void GUESSDEFAULTPALS(int32_t t, std::vector<int32_t>& table) {
  std::fill(table.begin(), table.end(), 0);
  const SpriteUse use = [&](int32_t sprite, int32_t palette) {
    if (sprite >= 0 && static_cast<size_t>(sprite) < table.size()) table[sprite] = palette;
  };
  switch (t) {
    case 0: walk_heroes(false, use); break;
    case 1: case 2: case 3: walk_enemies(t, use); break;
    case 4:
      walk_heroes(true, use);
      walk_npcs(use);
      break;
    case 5: walk_weapons(use); break;
    case 6: walk_attacks(use); break;
    default: break;
  }
}
