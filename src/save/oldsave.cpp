// Reading the old single save file. Every slot is read with one pread of its
// bytes; a file that ends inside a slot reads as zeros past its end.
#include "save/oldsave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/item.h"
#include "gamedata/maplumps.h"
#include "os/debug.h"
#include "os/paths.h"
#include "save/saverecords.h"
#include "save/savesections.h"
#include "script/scriptstate.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herostats.h"
#include "state/herowalkers.h"
#include "state/npcinstances.h"
#include "state/playtimer.h"
#include "state/roster.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "util/strings.h"

namespace {

using Record = std::vector<int32_t>;

// The counts the old layout is spaced for, whatever sizes the running game uses. For instance 1000
// tags and 1032 one-time bits fill 127 words of 16 bits, from kTagWords 2636 up to kHeroes 2763.
constexpr int32_t kOldPartySlots = 41;
constexpr int32_t kOldNpcs = 300;
constexpr int32_t kOldShops = 100;
constexpr int32_t kOldShopWords = 50;
constexpr int32_t kOldTags = 1000;
constexpr int32_t kOldOnetimeBits = 1032;
constexpr int32_t kOldLowGlobals = 1024;  // globals 0..1024 in the low/high blocks
constexpr int32_t kOldLastGlobal = 4095;

// Record A.
constexpr int32_t kMoney = 9, kMoneyWords = 25;
// Positions count 16-bit words from the start of the record. Many blocks end right where the next
// begins: 41 names of 17 words from 11259 reach kInvMode at 11956.
constexpr int32_t kGen = 34;
constexpr int32_t kNpcl = 535;
constexpr int32_t kTagWords = 2636;
constexpr int32_t kHeroes = 2763;
constexpr int32_t kStats = 3305, kStatsWords = 28;
constexpr int32_t kSpell = 4699, kSpellWords = 100;
constexpr int32_t kLmp = 8799, kLmpWords = 8;
constexpr int32_t kExlev = 9127, kExlevWords = 52;
constexpr int32_t kNames = 11259, kNameWords = 17;
constexpr int32_t kInvMode = 11956;
constexpr int32_t kInv8bit = 11957;
constexpr int32_t kEqstuff = 14595;
constexpr int32_t kInv16bit = 14800;
// Record B.
constexpr int32_t kLockBits = 5000;
// Three followers of 3 words each fill 5004 to 5012, up to kGlobalsLow.
constexpr int32_t kCathero = 5004;
constexpr int32_t kGlobalsLow = 5013;
constexpr int32_t kVstate = 6038;
constexpr int32_t kPicMagic = 6060;
constexpr int32_t kPicpalwep = 6061;
constexpr int32_t kGlobalsHigh = 6513;
// Globals 1025 to 4095 as pairs of words, low half first: 3071 pairs take 6142 words and end at
// 13679, just before kInv16bitExt.
constexpr int32_t kGlobalsExt = 7538;
constexpr int32_t kInv16bitExt = 13680;

// A slot is record A followed by record B, so B starts this many bytes after the slot's base.
constexpr int64_t kRecordBytes = 2 * kOldSlotWords;

// Holds a descriptor and reads the file's 16-bit words through it. A failed open leaves fd_
// negative and reads then give zeros, so a caller that must tell a missing file from an empty slot
// asks ok() first.
class OldFile {
 public:
  explicit OldFile(int flags) : fd_(::open(save_run.old_savefile.c_str(), flags | O_CLOEXEC)) {}
  // A descriptor someone else owns (-1: none), read but never closed.
  enum Borrowed { kBorrowed };
  OldFile(int fd, Borrowed) : fd_(fd), owned_(false) {}
  ~OldFile() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  OldFile(const OldFile&) = delete;
  OldFile& operator=(const OldFile&) = delete;
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // Closes now, for callers that check the close of a write.
  bool close() {
    // fd_ is cleared before closing so that the destructor doesn't close the number again. A
    // borrowed or already closed descriptor counts as success.
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || !owned_ || ::close(fd) == 0;
  }

  // Words from byte offset into out; words past the file's end read as 0.
  void read_words(int64_t offset, std::span<int32_t> out) const {
    std::vector<std::span<int32_t>> parts{out};
    read_words(offset, parts);
  }
  // Consecutive words from byte offset, filling each part in turn, in one read.
  void read_words(int64_t offset, std::span<const std::span<int32_t>> parts) const {
    // Zeroing comes first, so both the early return below and a short read leave zeros in the
    // words not read.
    size_t total = 0;
    for (const auto& part : parts) {
      std::fill(part.begin(), part.end(), 0);
      total += part.size();
    }
    if (fd_ < 0 || offset < 0 || total == 0) return;
    std::vector<uint8_t> bytes(total * 2);
    const size_t got = read_bytes(offset, bytes);
    const uint8_t* p = bytes.data();
    // An odd last byte is dropped: 5 bytes read give 2 words and the third stays 0. The count runs
    // down across the parts, so parts after the data's end keep their zeros.
    size_t words = got / 2;
    for (const auto& part : parts) {
      const size_t n = std::min(words, part.size());
      // Words are signed with the low byte first: bytes 0xFE 0xFF make 0xFFFE, which becomes -2.
      for (size_t w = 0; w < n; ++w, p += 2) part[w] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
      words -= n;
    }
  }
  // Bytes from byte offset into out, with as many preads as it takes; the
  // bytes past the file's end are zeroed. Returns the bytes read.
  size_t read_bytes(int64_t offset, std::span<uint8_t> out) const {
    size_t got = 0;
    while (fd_ >= 0 && offset >= 0 && got < out.size()) {
      // pread may return fewer bytes than asked for, so the next call goes on from got. It takes
      // its own offset, so a descriptor kept between reads needs no seek.
      const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), 0);
    return got;
  }

 private:
  int fd_;
  bool owned_ = true;
};

bool slot_in_range(int32_t slot) { return slot >= 0 && slot <= 999999; }
// Widened before multiplying, so the product is computed in 64 bits.
int64_t slot_base(int32_t slot) { return static_cast<int64_t>(slot) * kOldSlotBytes; }

// Records A and B of the slot in one read; false when the file can't be opened.
bool read_slot(int32_t slot, Record& a, Record& b) {
  // Both records get their full size even when the read fails, so callers may index them
  // regardless, and the version word a[0] is then 0.
  a.assign(kOldSlotWords, 0);
  b.assign(kOldSlotWords, 0);
  if (!slot_in_range(slot)) return false;
  OldFile file(O_RDONLY);
  if (!file.ok()) return false;
  const std::span<int32_t> parts[] = {a, b};
  file.read_words(slot_base(slot), parts);
  return true;
}

// The old file kept open between previews, as long as its path names the
// same file: one stat a preview in place of an open and a close. -1 when
// there is no file there or it can't be opened.
int kept_old_file() {
  OldFileKept& kept = save_game.old_file;
  struct stat now {};
  if (::stat(save_run.old_savefile.c_str(), &now) != 0) {
    forget_old_file();
    return -1;
  }
  // A file replaced by renaming another over it has a different inode and is opened afresh. One
  // rewritten in place keeps its inode, and the kept descriptor sees the new bytes.
  if (kept.fd >= 0 && kept.path == save_run.old_savefile && kept.device == now.st_dev && kept.inode == now.st_ino)
    return kept.fd;
  forget_old_file();
  const int fd = ::open(save_run.old_savefile.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0) return -1;
  if (::fstat(fd, &opened) != 0) {  // the identity of what was opened, should the path have changed since
    ::close(fd);
    return -1;
  }
  // From here save_game.old_file owns the descriptor; callers borrow it and forget_old_file closes
  // it.
  kept = OldFileKept{fd, save_run.old_savefile, static_cast<uint64_t>(opened.st_dev),
                     static_cast<uint64_t>(opened.st_ino)};
  return fd;
}

// The slot's raw bytes up to the last word the preview shows (the fourth
// hero's walkabout palette in record B), read with one pread and decoded word
// by word on demand (the preview needs a few hundred of those words).
class SlotBytes {
 public:
  // The last word needed is b(6061 + 18 + 4); the 5 in place of 4 counts that word in. A preview
  // that reads a later word needs a larger kBytes.
  static constexpr size_t kBytes = 2 * static_cast<size_t>(kOldSlotWords + kPicpalwep + 6 * 3 + 5);
  // a() and b() may be used only after this has returned true. The buffer is reused, but each
  // successful read fills or zeroes all of it, so nothing of an earlier slot remains.
  bool read(int32_t slot) {
    if (!slot_in_range(slot) || save_run.old_savefile.empty()) return false;  // a game without one opens nothing
    const OldFile file(kept_old_file(), OldFile::kBorrowed);
    if (!file.ok()) return false;
    bytes_.resize(kBytes);
    file.read_bytes(slot_base(slot), bytes_);
    return true;
  }
  int32_t a(int32_t word) const { return at(2 * static_cast<size_t>(word)); }
  int32_t b(int32_t word) const { return at(2 * static_cast<size_t>(word + kOldSlotWords)); }

 private:
  int32_t at(size_t i) const { return static_cast<int16_t>(static_cast<uint16_t>(bytes_[i] | bytes_[i + 1] << 8)); }
  std::vector<uint8_t> bytes_;
};

int32_t version_word(int32_t slot) {
  if (!slot_in_range(slot) || !ISFILE(save_run.old_savefile)) return 0;
  OldFile file(O_RDONLY);
  std::array<int32_t, 1> word{};
  file.read_words(slot_base(slot), word);
  return word[0];
}

// One character code a word; codes outside 1..top are skipped.
std::string read_text(const Record& r, int32_t first, int32_t words, int32_t top = 255) {
  // A zero is skipped and doesn't end the text: 65, 0, 66 give "AB".
  std::string text;
  for (int32_t i = first; i < first + words; ++i)
    if (r[i] >= 1 && r[i] <= top) text.push_back(static_cast<char>(r[i]));
  return text;
}

// Gold and experience are stored as decimal text, which lets them exceed a 16-bit word: the words
// 52, 50 give "42" and so 42.
int32_t read_number_text(const Record& r, int32_t first, int32_t words) {
  return STR2INT(read_text(r, first, words), 0);
}

bool record_bit(const Record& r, int32_t first_word, int32_t bit) {
  // Bit 20 is bit 4 of the second word. Bit 15 works on negative words too: -32768 shifted by 15
  // is -1, and & 1 gives 1.
  return (r[first_word + bit / 16] >> (bit % 16)) & 1;
}

// Like the old records, bits holds 16 flags in each int32_t, not 32.
void set_bit(std::span<int32_t> bits, int32_t bit, bool on) {
  int32_t& word = bits[static_cast<size_t>(bit / 16)];
  const int32_t mask = 1 << (bit % 16);
  word = on ? (word | mask) : (word & ~mask);
}

int32_t global_value(int32_t low, int32_t high) {
  // Both halves are cut to 16 unsigned bits, or a negative low half would spill into the high one.
  // Low -1 with high 0 gives 65535; low 4464 with high 1 gives 70000.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16 |
                              static_cast<uint16_t>(low));
}

// Copies only the entries that belong to a saved game; the others keep the values of the game data
// already loaded. With preference bit 18 on, the two script entries are left alone as well.
void load_general(const Record& a) {
  auto take = [&](int32_t k) { gamedata_game.gen[k] = a[kGen + k]; };
  if (!PREFBIT(18)) {
    take(genGameOverScript);
    take(genLoadGameScript);
  }
  for (int32_t k = genSuspendBits; k <= genPlaySeconds; ++k) take(k);
  take(genTextboxBackdrop);
  for (int32_t k = 60; k <= 76; ++k) take(k);
  take(genLastInventorySlot);
}

void load_caterpillar(int32_t rank, const Record& r, int32_t first, XYPair offset) {
  HEROX(rank) = r[first] + offset.x;
  HEROY(rank) = r[first + 1] + offset.y;
  HERODIR(rank) = r[first + 2];
}

// Fills each of the 41 party slots from its blocks in record A, empty slots included. eqstuff is
// passed in because the first equipment word depends on the inventory layout.
void load_hero_blocks(const Record& a, int32_t eqstuff) {
  for (int32_t n = 0; n < kOldPartySlots; ++n) {
    HeroState& hero = GAMESTATE.party[n];
    const int32_t st = kStats + kStatsWords * n;
    for (int32_t s = 0; s < kHeroStats; ++s) {
      // Current values start at st and maxima 14 words later; level and level gain sit at 12 and
      // 26, the same distance apart.
      hero.cur[s] = a[st + s];
      hero.max[s] = a[st + 14 + s];
    }
    hero.lev = a[st + 12];
    hero.lev_gain = a[st + 26];
    for (int32_t l = 0; l < kSpellLists; ++l)
      for (int32_t e = 0; e < kSpellSlots; ++e) hero.spells[l][e] = a[kSpell + kSpellWords * n + 25 * l + e];
    for (int32_t k = 0; k < 8; ++k) hero.level_mp[k] = a[kLmp + kLmpWords * n + k];
    hero.exp = read_number_text(a, kExlev + kExlevWords * n, 26);
    hero.exp_next = read_number_text(a, kExlev + kExlevWords * n + 26, 26);
    hero.name = read_text(a, kNames + kNameWords * n, kNameWords);
    // Equipment is stored one higher than the item id, so 0 (nothing worn) becomes -1 and 1
    // becomes item 0.
    for (int32_t k = 0; k < 5; ++k) hero.equip[k].id = a[eqstuff + 5 * n + k] - 1;
  }
}

// The ride state. The old file keeps no vehicle id: the map's NPC definition
// supplies it when the map is entered.
void load_vehicle(const Record& b) {
  // The words used are v[0] to v[21], that is 6038 to 6059, ending just before kPicMagic.
  const int32_t* v = &b[kVstate];
  VehicleState& ride = state_play.vstate;
  ride.active = v[0] != 0 ? -1 : 0;
  ride.npc = v[5];
  const int32_t flags = v[6];
  int32_t* flag_fields[] = {&ride.mounting,      &ride.rising,          &ride.falling,
                            &ride.init_dismount, &ride.trigger_cleanup, &ride.ahead};
  // The order of flag_fields is the bit order in the file. Flags 5 (binary 101) sets mounting and
  // falling to -1 and the other four to 0.
  for (int32_t bit = 0; bit < 6; ++bit) *flag_fields[bit] = (flags >> bit) & 1 ? -1 : 0;
  ride.old_speed = v[7];
  VehicleDefinition& d = ride.definition;
  d = VehicleDefinition{};
  // v[8 + k] is word 8 + k of the vehicle record.
  d.speed = v[8];
  int32_t* settings[] = {&d.random_battles, &d.use_button,      &d.menu_button, &d.riding_tag,
                         &d.on_mount,       &d.on_dismount,     &d.walls_ignored_on, &d.blocked_on,
                         &d.mount_from,     &d.dismount_to,     &d.elevation};
  // The order of settings is the word order from v[11] to v[21], so an entry can't be moved or
  // dropped without shifting those after it.
  for (int32_t k = 0; k < 11; ++k) *settings[k] = v[11 + k];
  bool* bits[] = {&d.passes_walls, &d.bit1_unused,   &d.step_on_npcs,    &d.uses_doors, &d.leader_shown,
                  &d.party_shown,  &d.dismount_ahead, &d.dismount_glides, &d.no_shadow};
  for (int32_t bit = 0; bit < 9; ++bit) *bits[bit] = (v[9] >> bit) & 1;
  ride.id = -1;
  // The NPC reference matters only during a ride; one outside 0 to 299 can't name an NPC of the
  // old file, so the whole ride state is dropped.
  if (ride.active && (ride.npc < 0 || ride.npc >= kOldNpcs)) {
    DEBUG("Vehicle ride in old save (NPC ref " + std::to_string(ride.npc) + ") is out of range; the ride is reset");
    reset_vehiclestate();
  }
}

void load_globals(const Record& b) {
  // Global 1024 still belongs here, as the last word of both blocks (6037 and 7537); the pairs
  // below start with 1025.
  for (int32_t g = 0; g <= kOldLowGlobals; ++g)
    script_play.script_globals[g] = global_value(b[kGlobalsLow + g], b[kGlobalsHigh + g]);
  for (int32_t g = kOldLowGlobals + 1; g <= kOldLastGlobal; ++g) {
    // Global 1025 has its pair at word 7538, global 1026 at 7540.
    const int32_t w = kGlobalsExt + 2 * (g - kOldLowGlobals - 1);
    script_play.script_globals[g] = global_value(b[w], b[w + 1]);
  }
}

void pictures_from_definition(HeroState& hero, const HeroDefinition& def) {
  hero.battle_pic = def.battle_sprite;
  hero.battle_pal = def.battle_palette;
  hero.walk_pic = def.walkabout_sprite;
  hero.walk_pal = def.walkabout_palette;
  // Held one higher than in the definition: default weapon 0 becomes 1. pictures_from_record takes
  // the saved word as it stands.
  hero.def_wep = def.default_weapon + 1;
}

void pictures_from_record(HeroState& hero, const Record& b, int32_t n) {
  const int32_t w = kPicpalwep + 6 * n;
  hero.battle_pic = savedoc::picture_or(b[w], "in_battle", 0);
  hero.battle_pal = b[w + 1];
  hero.def_wep = b[w + 2];
  hero.walk_pic = savedoc::picture_or(b[w + 3], "walkabout", 0);
  hero.walk_pal = b[w + 4];
}

bool hero_id_ok(int32_t id) { return id >= 0 && id <= gamedata_game.gen[genHighestHero]; }

}  // namespace

// Loads a slot into the game's state and returns "" or a message for the player. Both refusals
// come before any state is changed. A missing file or a slot past its end reads as zeros and so
// counts as empty. The steps depend on each other: the map fixes the position offset, the
// inventory layout fixes where the equipment lies, and heroes must be in the party before their
// saved values and their definitions are applied.
std::string OLD_LOADGAME(int32_t slot) {
  Record a, b;
  read_slot(slot, a, b);
  const int32_t version = a[0];
  if (version == 0) return "Save slot is empty";
  if (version != 2 && version != 3) return "Unsupported or corrupt (SAV version " + std::to_string(version) + ")";
  DEBUGINFO("loading from slot " + std::to_string(slot) + " of old " + save_run.old_savefile);

  int32_t map = a[1];
  if (map < 0 || map > gamedata_game.gen[genHighestMap]) {
    VISIBLE_DEBUG("This save file is corrupt: it is saved on nonexistent map " + std::to_string(map));
    // Loading goes on with map 0, which has to be settled before the offset is looked up by map.
    map = 0;
  }
  GAMESTATE.map.current_map = map;
  const XYPair offset = LOAD_MAP_POS_SAVE_OFFSET(map);
  // Hero positions are shifted in pixels, 20 for each unit of offset: an offset of 3 moves them by
  // 60. DESERNPCL gets the unscaled offset.
  const XYPair pixels{offset.x * 20, offset.y * 20};

  load_caterpillar(0, a, 2, pixels);
  GAMESTATE.random_battle_countdown = a[5];
  state_play.camera = {a[7], a[8]};
  state_play.gold = read_number_text(a, kMoney, kMoneyWords);
  load_general(a);

  int32_t index = kNpcl;
  DESERNPCL(state_play.npc, index, a, kOldNpcs, offset.x, offset.y);

  for (int32_t t = 0; t < kOldTags; ++t) set_bit(state_play.tags, t, record_bit(a, kTagWords, t));
  // The one-time bits follow the tags without padding: the first is bit 1000, which is bit 8 of
  // word 2636 + 62, while in state_play.onetime it is bit 0.
  for (int32_t t = 0; t < kOldOnetimeBits; ++t) set_bit(state_play.onetime, t, record_bit(a, kTagWords, kOldTags + t));

  for (int32_t n = 0; n < kOldPartySlots; ++n) {
    // Hero ids are stored one higher, so 0 marks an empty party slot.
    const int32_t id = a[kHeroes + n] - 1;
    if (id < 0) continue;
    if (!hero_id_ok(id)) {
      DEBUG("Old save slot " + std::to_string(slot) + ": party slot " + std::to_string(n) + " names hero " +
            std::to_string(id) + ", which the game lacks; the slot stays empty");
      continue;
    }
    ADDHERO(id, n, -1, false, true);
  }

  const int32_t inv_mode = a[kInvMode];
  // Set here for both layouts; only inventory mode 0 moves it on.
  int32_t eqstuff = kEqstuff;
  if (inv_mode == 0) {
    index = kInv8bit;
    DESERINVENTORY8BIT(state_play.inventory, index, a);
    eqstuff = kEqstuff + 1;  // this layout keeps the equipment one word later
  }
  // Comes after ADDHERO so that the saved stats, spells, names and equipment replace whatever it
  // put into those fields.
  load_hero_blocks(a, eqstuff);
  if (inv_mode == 1) {
    index = kInv16bit;
    LOADINVENTORY16BIT(state_play.inventory, index, a, 0, 99);
  }

  // Limited by both the old file and the game: a highest shop of 149 gives 100 shops, one of -1
  // gives none. The stock list is only ever lengthened here.
  const int32_t shops = std::min(kOldShops, gamedata_game.gen[genHighestShop] + 1);
  if (shops > 0 && static_cast<int32_t>(GAMESTATE.stock.size()) < shops)
    GAMESTATE.stock.resize(static_cast<size_t>(shops));
  for (int32_t shop = 0; shop < shops; ++shop)
    for (int32_t k = 0; k < kOldShopWords; ++k) GAMESTATE.stock[shop][k] = b[kOldShopWords * shop + k];
  for (int32_t n = 0; n < kOldPartySlots; ++n) GAMESTATE.party[n].locked = record_bit(b, kLockBits, n) ? -1 : 0;
  for (int32_t rank = 1; rank <= 3; ++rank) load_caterpillar(rank, b, kCathero + 3 * (rank - 1), pixels);
  load_globals(b);
  load_vehicle(b);
  // Without this mark the picture words mean nothing, and the pictures come from the hero
  // definitions further down.
  const bool pictures_saved = b[kPicMagic] == kOldPictureMagic;
  if (pictures_saved)
    for (int32_t n = 0; n < kOldPartySlots; ++n) pictures_from_record(GAMESTATE.party[n], b, n);
  // The 16-bit inventory is split: slots 0 to 99 came from record A, 100 to 599 come from record
  // B. The captions are rebuilt only after both parts are in.
  if (inv_mode == 1) {
    index = kInv16bitExt;
    LOADINVENTORY16BIT(state_play.inventory, index, b, 100, 599);
  }

  REBUILD_INVENTORY_CAPTIONS();
  if (version == 2) gamedata_game.gen[genVersion] = 3;

  // Clamped because it bounds the loop over the elementals arrays below.
  const int32_t elements = std::clamp(gamedata_game.gen[genNumElements], 0, kMaxElements);
  for (int32_t n = 0; n < kOldPartySlots; ++n) {
    HeroState& hero = GAMESTATE.party[n];
    if (hero.id >= 0) {
      // Elemental values, hand positions and the rename setting aren't taken from the old file, so
      // they come from the game's current hero definition.
      HeroDefinition def;
      LOADHERODATA(def, hero.id);
      hero.rename_on_status = READBIT(def.bits.data(), 3, 0, kHeroBitRenameOnStatus) ? -1 : 0;
      if (!pictures_saved) pictures_from_definition(hero, def);
      for (int32_t k = 0; k < elements; ++k) hero.elementals[k] = def.elementals[k];
      hero.hand = {def.hand_a, def.hand_b};
      hero.hand_set = -1;
    }
    COMPUTE_HERO_BASE_STATS_FROM_MAX(n);
  }
  return "";
}

bool OLD_SAVE_SLOT_USED(int32_t slot) { return version_word(slot) == kOldUsedVersion; }

int32_t OLD_COUNT_USED_SAVE_SLOTS() {
  int32_t count = 0;
  for (int32_t slot = 0; slot <= 3; ++slot)
    if (OLD_SAVE_SLOT_USED(slot)) ++count;
  return count;
}

// Erases a slot by zeroing its version word alone. The other bytes stay in the file, but
// OLD_LOADGAME then reports the slot as empty. The file is changed in place, so a descriptor kept
// for previews sees the erasure too.
void OLD_ERASE_SAVE_SLOT(int32_t slot) {
  if (!slot_in_range(slot) || !FILEISREADABLE(save_run.old_savefile)) return;
  OldFile file(O_RDWR);
  if (!file.ok()) {
    DEBUG("Couldn't open " + save_run.old_savefile + " to erase its slot " + std::to_string(slot));
    return;
  }
  struct stat info {};
  // A slot that starts at or past the file's end already reads as empty; writing there would only
  // lengthen the file.
  if (::fstat(file.fd(), &info) != 0 || slot_base(slot) >= info.st_size) return;
  const uint8_t zero[2] = {0, 0};
  const bool wrote = ::pwrite(file.fd(), zero, 2, static_cast<off_t>(slot_base(slot))) == 2;
  // close() stands first so that it runs even after a failed write. Its result counts because some
  // write errors show up only on closing.
  if (!file.close() || !wrote) DEBUG("Couldn't erase slot " + std::to_string(slot) + " of " + save_run.old_savefile);
}

// Fills a preview from one read of the slot, without touching the running game's state. When the
// slot can't be read or isn't in use, only preview.valid is changed, so callers must check it
// before using the rest.
void OLD_GET_SAVE_SLOT_PREVIEW(int32_t slot, SlotPreview& preview) {
  preview.valid = false;
  // Kept for each thread, so that successive previews reuse one buffer.
  static thread_local SlotBytes s;
  if (!s.read(slot) || s.a(0) != kOldUsedVersion) return;
  preview.valid = true;
  preview.current_map = s.a(1);
  for (int32_t n = 0; n < 4; ++n) {
    HeroState& hero = preview.hero[n];
    const int32_t st = kStats + kStatsWords * n;
    for (int32_t k = 0; k < kHeroStats; ++k) {
      hero.cur[k] = s.a(st + k);
      hero.max[k] = s.a(st + 14 + k);
    }
    hero.lev = s.a(st + 12);
  }
  preview.playtime = PLAYTIME(s.a(kGen + genPlayDays), s.a(kGen + genPlayHours), s.a(kGen + genPlayMinutes));
  preview.leader_name.clear();
  preview.leader_lev = 0;
  bool have_leader = false;
  for (int32_t n = 0; n < 4; ++n) {
    // Ids stay one higher than the hero's number here, with 0 for an empty slot; a negative word
    // also becomes 0.
    preview.hero_id[n] = std::max(s.a(kHeroes + n), 0);
    if (preview.hero_id[n] < 1 || have_leader) continue;
    // The leader is the first of the four slots that holds a hero: with ids 0, 3, 5, 0 it is the
    // second. Later slots still get their ids.
    have_leader = true;
    for (int32_t i = 0; i < 16; ++i) {
      const int32_t c = s.a(kNames + kNameWords * n + i);
      if (c >= 1 && c <= 254) preview.leader_name.push_back(static_cast<char>(c));
    }
    preview.leader_lev = preview.hero[n].lev;
  }
  const bool pictures_saved = s.b(kPicMagic) == kOldPictureMagic;
  for (int32_t n = 0; n < 4; ++n) {
    HeroState& hero = preview.hero[n];
    if (pictures_saved) {
      const int32_t w = kPicpalwep + 6 * n;
      hero.battle_pic = savedoc::picture_or(s.b(w), "in_battle", 0);
      hero.battle_pal = s.b(w + 1);
      hero.def_wep = s.b(w + 2);
      hero.walk_pic = savedoc::picture_or(s.b(w + 3), "walkabout", 0);
      hero.walk_pal = s.b(w + 4);
    } else if (hero_id_ok(preview.hero_id[n] - 1)) {
      // An empty slot doesn't get here, as its id 0 less 1 fails hero_id_ok; its picture fields
      // stay as they were in preview.
      HeroDefinition def;
      LOADHERODATA(def, preview.hero_id[n] - 1);
      pictures_from_definition(hero, def);
    }
  }
}

// Reads just the globals from first to last, both included, and leaves the others as they are. The
// range is cut to 0 to 4095, and an empty range or a missing file changes nothing. A slot past the
// file's end gives 0 for each global in the range.
void OLD_LOADGLOBALVARS(int32_t slot, int32_t first, int32_t last) {
  last = std::min(last, kOldLastGlobal);
  first = std::max(first, 0);
  if (first > last || !slot_in_range(slot) || !ISFILE(save_run.old_savefile)) return;
  OldFile file(O_RDONLY);
  if (!file.ok()) return;
  const int64_t base = slot_base(slot);
  if (first <= kOldLowGlobals) {
    // For globals 1000 to 1030 this part takes 1000 to 1024: 25 low words from 6013 and 25 high
    // words from 7513 of record B.
    const int32_t hi = std::min(kOldLowGlobals, last);
    std::vector<int32_t> low(static_cast<size_t>(hi - first + 1)), high(low.size());
    file.read_words(base + kRecordBytes + 2 * (kGlobalsLow + first), low);
    file.read_words(base + kRecordBytes + 2 * (kGlobalsHigh + first), high);
    for (size_t i = 0; i < low.size(); ++i)
      script_play.script_globals[first + static_cast<int32_t>(i)] = global_value(low[i], high[i]);
  }
  if (last > kOldLowGlobals) {
    // The same range leaves 1025 to 1030 for this part: 6 pairs, so 12 words from 7538.
    const int32_t lo = std::max(kOldLowGlobals + 1, first);
    std::vector<int32_t> pairs(static_cast<size_t>(2 * (last - lo + 1)));
    file.read_words(base + kRecordBytes + 2 * (kGlobalsExt + 2 * (lo - kOldLowGlobals - 1)), pairs);
    for (int32_t g = lo; g <= last; ++g)
      script_play.script_globals[g] = global_value(pairs[2 * (g - lo)], pairs[2 * (g - lo) + 1]);
  }
}

// Closes the descriptor kept for previews and clears its record, so the next preview opens the
// file anew. kept_old_file calls it before opening another file, so no more than one is held.
void forget_old_file() {
  OldFileKept& kept = save_game.old_file;
  if (kept.fd >= 0) ::close(kept.fd);
  kept = OldFileKept{};
}
