/*
 * Turns item records, flat arrays of 16-bit words kept sign-extended in int32_t, into definitions,
 * and packs inventory slots to and from two word layouts. A load tries the shared copy of the
 * whole lump first, which exists only while an ItemLumpPass lives, and falls back to reading the
 * record from the file. It then brings the equip slots into their bit form, on which the slot
 * queries and the save depend. Saving drops the shared copy, so a later load in the same pass sees
 * the new data. The inventory routines move a caller-owned position forward, so their skips are
 * part of the layout.
 */
#include "gamedata/item.h"

#include "formats/recordfile.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/enemy.h"
#include "gamedata/fixbits.h"
#include "gamedata/gamedatarecords.h"
#include "gamedata/gen.h"
#include "gamedata/smalllumps.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <algorithm>

namespace {

constexpr int32_t kOldSlot = 49;     // 0 none, 1-5 the one slot
constexpr int32_t kSlotBits = 239;   // bits 0-4 the slots, bit 15 "bits valid"
constexpr int32_t kSlotBitsValid = 0x8000;
constexpr int32_t kHeroBitsLow = 66;   // heroes 0-63, words 66-69
constexpr int32_t kHeroBitsHigh = 211; // heroes 64 and up, words 211-238
// 448 heroes, so the highest is 511, whose bit is the top one of word 238, just before the slot
// bits in word 239.
constexpr int32_t kHighHeroes = 28 * 16;
constexpr int32_t kOldElementBits = 70;
constexpr int32_t kFixItemElementals = 19;
constexpr int32_t kOldLayoutSlots = 198;
constexpr int32_t kCaptionWords = 12;

std::string item_file() { return lumpprefix + ".itm"; }

// Reading outside the buffer gives 0, so a short buffer behaves as if padded with zeros. The
// 64-bit index lets callers add to a position without overflow.
int32_t word(std::span<const int32_t> buf, int64_t i) {
  return i >= 0 && static_cast<size_t>(i) < buf.size() ? buf[static_cast<size_t>(i)] : 0;
}
void put(std::span<int32_t> buf, int64_t i, int32_t v) {
  if (i >= 0 && static_cast<size_t>(i) < buf.size()) buf[static_cast<size_t>(i)] = v;
}
bool bit(std::span<const int32_t> buf, int32_t start, int32_t n) { return (word(buf, start + n / 16) >> (n % 16)) & 1; }

// The word and bit of hero h's equip bit; false for a hero past both runs.
bool equip_bit_address(int32_t hero, int32_t& w, int32_t& b) {
  // Each run counts from its own start: hero 20 is word 67, bit 4, while hero 70 becomes n = 6,
  // word 211, bit 6.
  if (hero < 0 || hero >= 64 + kHighHeroes) return false;
  const int32_t n = hero < 64 ? hero : hero - 64;
  w = (hero < 64 ? kHeroBitsLow : kHeroBitsHigh) + n / 16;
  b = n % 16;
  return true;
}

const std::string kEmptyCaption(11, ' ');

// Slots first..min(last or the inventory's end, 599).
int32_t last_slot(std::span<const InventorySlot> inventory, int32_t last) {
  // An empty inventory gives -1, so the loops that use this as their inclusive end don't run.
  const int32_t end = std::min<int32_t>(static_cast<int32_t>(inventory.size()) - 1, inventoryMax);
  return last < 0 ? end : std::min(last, end);
}

// An old record's one equip slot (word 49) as word 239's bits, in memory.
void repair_slot_bits(std::vector<int32_t>& buf) {
  int32_t& slots = buf[kSlotBits];
  // Bit 15 tells a converted record with no slots from an old one. Old slot 3 sets bit 2, and with
  // the valid bit the word is 0x8004, kept as -32764 like a word read from the lump.
  if (!(slots & kSlotBitsValid)) {
    const int32_t old_slot = buf[kOldSlot];
    if (old_slot >= 1 && old_slot <= 5) slots |= 1 << (old_slot - 1);
    slots |= kSlotBitsValid;
    slots = static_cast<int16_t>(slots);
  }
}

}  // namespace

int32_t item_buffer_size() { return DIMBINSIZE(binITM) + 1; }

namespace {

// Beyond this the records are read one by one.
constexpr int64_t kMostCopiedBytes = int64_t{64} << 20;

// Through the file layer, as the records would be read.
bool read_whole_item_lump(std::vector<uint8_t>& bytes) {
  int32_t fnum = 0;
  if (OPENFILE(item_file(), FOR_BINARY | ACCESS_READ, fnum) != 0) return false;
  const int64_t length = FILE_LOF(fnum);
  // An empty lump still counts as read; no record fits in it, so each request goes on to the file.
  bool ok = length >= 0 && length <= kMostCopiedBytes;
  if (ok && length > 0) {
    bytes.resize(static_cast<size_t>(length));
    int32_t got = 0;
    ok = FILE_GET(fnum, 1, bytes.data(), static_cast<int32_t>(length), &got) == 0 && got == length;
  }
  lazyclose(fnum);
  if (!ok) bytes.clear();
  return ok;
}

}  // namespace

// Only the pass that raises the count from 0 owns the copy. The bytes aren't read here but at the
// first record request.
ItemLumpPass::ItemLumpPass() { outermost_ = gamedata_game.item_lump_copy.passes++ == 0; }

ItemLumpPass::~ItemLumpPass() {
  --gamedata_game.item_lump_copy.passes;
  // This replaces the whole shared state, so the outermost pass has to outlive the nested ones.
  if (outermost_) gamedata_game.item_lump_copy = ItemLumpCopy();
}

bool item_words_from_pass(std::span<int32_t> head, int32_t words, int32_t id) {
  ItemLumpCopy& copy = gamedata_game.item_lump_copy;
  if (copy.passes == 0 || words < 1 || id < 0 || head.size() > static_cast<size_t>(words)) return false;
  if (!copy.tried) {
    // Set before the read, so a lump that can't be copied is tried once and not again for each
    // record.
    copy.tried = true;
    copy.held = read_whole_item_lump(copy.bytes);
  }
  // With 240 words, record 3 covers bytes 1440 to 1919. The whole record must lie in the copy even
  // when only its head is wanted.
  const int64_t at = int64_t{id} * words * 2;
  if (!copy.held || at + int64_t{words} * 2 > static_cast<int64_t>(copy.bytes.size())) return false;
  const uint8_t* p = copy.bytes.data() + at;
  // Words are stored low byte first; the cast extends the sign, so bytes FF FF give -1.
  for (size_t i = 0; i < head.size(); ++i) head[i] = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  return true;
}

bool item_record_from_pass(std::span<int32_t> buf, int32_t words, int32_t id) {
  if (words < 1 || buf.size() < static_cast<size_t>(words)) return false;
  return item_words_from_pass(buf.first(static_cast<size_t>(words)), words, id);
}

void LOADITEMDATA(std::vector<int32_t>& buf, int32_t id) {
  // The size comes from the engine's record, not the file's. When the file's records are shorter,
  // the words a pass's copy doesn't fill stay 0.
  buf.assign(static_cast<size_t>(item_buffer_size()), 0);
  if (id > gamedata_game.gen[genHighestItem] || id < 0) {
    DEBUG("loaditemdata:" + std::to_string(id) + " out of range");
    return;
  }
  if (!item_record_from_pass(buf, GETBINSIZE(binITM) / 2, id) &&
      !load_binsized_record(buf, item_file(), binITM, id, true)) {
    DEBUG("loaditemdata:" + std::to_string(id) + " loadrecord failed");
    std::fill(buf.begin(), buf.end(), 0);
    return;
  }
  // Reached only after a successful read: a failed load stays all zeros, without even the valid
  // bit.
  repair_slot_bits(buf);
}

void LOADITEMDATA(ItemDefinition& item, int32_t id) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  item.name = READBADBINSTRING(buf, 0, 8, 0);
  item.description = READBADBINSTRING(buf, 9, 36, 0);
  item.stack_size = buf[210];
  item.hand_pos[0] = {buf[80], buf[81]};
  item.hand_pos[1] = {buf[78], buf[79]};
  item.weapon_picture = buf[52];
  item.weapon_pal = buf[53];
  ITEM_TAGS_FROM_BUF(item.tags, buf);
  for (int32_t s = 0; s < 5; ++s) item.equippable[s] = ITEM_IS_EQUIPPABLE_IN_SLOT(buf, s);
}

// Each save inside a pass makes the next load read the whole lump again, so mixing saves and loads
// there is costly.
void SAVEITEMDATA(std::vector<int32_t>& buf, int32_t id) {
  // A pass's copy is read again after the lump changes.
  gamedata_game.item_lump_copy.tried = gamedata_game.item_lump_copy.held = false;
  gamedata_game.item_lump_copy.bytes.clear();
  if (buf.size() < static_cast<size_t>(item_buffer_size())) buf.resize(static_cast<size_t>(item_buffer_size()), 0);
  if (buf[kSlotBits] & kSlotBitsValid) {
    buf[kOldSlot] = 0;
    // The old word can name one slot, so the lowest set bit wins: bits 1 and 3 give 2. Without the
    // valid bit, word 49 is left as it was.
    for (int32_t s = 0; s < 5; ++s) {
      if (buf[kSlotBits] & (1 << s)) {
        buf[kOldSlot] = s + 1;
        break;
      }
    }
  }
  const int32_t words = GETBINSIZE(binITM) / 2;
  if (words > 0) STORERECORD(buf, item_file(), words, id);
}

bool ITEM_IS_EQUIPPABLE_IN_SLOT(std::span<const int32_t> buf, int32_t slot) {
  // The range check keeps bit 15, the valid mark, from being read as a slot.
  return slot >= 0 && slot < 5 && bit(buf, kSlotBits, slot);
}

bool ITEM_IS_EQUIPPABLE(std::span<const int32_t> buf) {
  for (int32_t s = 0; s < 5; ++s)
    if (ITEM_IS_EQUIPPABLE_IN_SLOT(buf, s)) return true;
  return false;
}

bool ITEM_READ_EQUIPBIT(std::span<const int32_t> buf, int32_t hero) {
  int32_t w = 0, b = 0;
  return equip_bit_address(hero, w, b) && ((word(buf, w) >> b) & 1);
}

void ITEM_WRITE_EQUIPBIT(std::span<int32_t> buf, int32_t hero, bool value) {
  int32_t w = 0, b = 0;
  if (!equip_bit_address(hero, w, b)) return;
  const int32_t old = word(buf, w);
  // The cast keeps the word sign-extended: setting hero 15 in a zero word stores -32768.
  put(buf, w, static_cast<int16_t>(value ? old | (1 << b) : old & ~(1 << b)));
}

void ITEM_TAGS_FROM_BUF(ItemTags& tags, std::span<const int32_t> buf) {
  tags.have_tag = word(buf, 74);
  tags.in_inventory_tag = word(buf, 75);
  tags.is_equipped_tag = word(buf, 76);
  tags.is_actively_equipped_tag = word(buf, 77);
}

int32_t GET_ITEM_STACK_SIZE(int32_t id) {
  ItemDefinition item;
  LOADITEMDATA(item, id);
  // An item that can't be loaded has size 0 and so also gets the game's default.
  return item.stack_size != 0 ? item.stack_size : gamedata_game.gen[genItemStackSize];
}

void LOADITEMELEMENTALS(int32_t id, std::vector<float>& resist) {
  std::vector<int32_t> buf;
  LOADITEMDATA(buf, id);
  resist.assign(static_cast<size_t>(element_count()), 0.0f);
  const bool stored = GETFIXBIT(kFixItemElementals);
  for (size_t e = 0; e < resist.size(); ++e) {
    const int32_t k = static_cast<int32_t>(e);
    // A stored float takes two words, so element 3 is at words 88-89. The fix bit chooses the
    // source for the whole game, not per item.
    resist[e] = stored ? DESERSINGLE(buf, 82 + 2 * k) : LOADOLDITEMELEMENTAL(buf, k);
  }
}

float LOADOLDITEMELEMENTAL(std::span<const int32_t> buf, int32_t element) {
  // The old format has three flags for each of eight elements: element 3 uses bits 3 and 11 of
  // word 70 and bit 3 of word 71. Later elements get the neutral 1.0.
  if (element < 0 || element > 7) return 1.0f;
  return static_cast<float>(BACKCOMPAT_ELEMENT_DMG(bit(buf, kOldElementBits, element),
                                                   bit(buf, kOldElementBits, element + 8),
                                                   bit(buf, kOldElementBits, element + 16)));
}

// ---- The inventory -----------------------------------------------------------------

int32_t LAST_INV_SLOT() {
  const int32_t setting = gamedata_game.gen[genLastInventorySlot];
  if (setting == 0) return inventoryMax;
  // Rounds up to the end of a row of three: 10 becomes 11, and 11 stays. 600 would give 602 and -1
  // gives -1, so both become 599.
  int32_t r = (setting + 3) / 3 * 3 - 1;
  if (r < 0 || r > inventoryMax) r = inventoryMax;
  if (setting != r) {
    DEBUG("Invalid max inventory slot " + std::to_string(setting) + ", changing to " + std::to_string(r));
    // The corrected value passes the test next time, so the message isn't repeated at each call.
    gamedata_game.gen[genLastInventorySlot] = r;
  }
  return r;
}

void CLEANINVENTORY(std::span<InventorySlot> inventory) {
  for (size_t i = 0; i < inventory.size() && i <= static_cast<size_t>(inventoryMax); ++i) {
    inventory[i].used = false;
    inventory[i].text = kEmptyCaption;
  }
}

void LOADINVENTORY16BIT(std::span<InventorySlot> inventory, int32_t& pos, std::span<const int32_t> buf,
                        int32_t first, int32_t last) {
  const int32_t end = last_slot(inventory, last);
  for (int32_t i = std::max(first, 0); i <= end; ++i) {
    InventorySlot& slot = inventory[static_cast<size_t>(i)];
    slot.id = word(buf, pos);
    slot.num = word(buf, int64_t{pos} + 1);
    // The count decides whether a slot is used, whatever its id. An empty slot keeps the id it
    // read, and captions aren't touched.
    slot.used = slot.num >= 1;
    if (!slot.used) slot.num = 0;
    pos += 2;
  }
}

void SAVEINVENTORY16BIT(std::span<const InventorySlot> inventory, int32_t& pos, std::span<int32_t> buf,
                        int32_t first, int32_t last) {
  const int32_t end = last_slot(inventory, last);
  for (int32_t i = std::max(first, 0); i <= end; ++i) {
    const InventorySlot& slot = inventory[static_cast<size_t>(i)];
    put(buf, pos, slot.used ? slot.id : -1);
    put(buf, int64_t{pos} + 1, slot.used ? slot.num : 0);
    pos += 2;
  }
}

void DESERINVENTORY8BIT(std::span<InventorySlot> inventory, int32_t& pos, std::span<const int32_t> buf) {
  pos += 3;
  for (int32_t i = 0; i < kOldLayoutSlots; ++i, ++pos) {
    // The count is the high byte of the unsigned word, so counts of 128-255
    // survive a buffer of sign-extended words.
    const int32_t w = word(buf, pos) & 0xFFFF;
    // The loop still advances pos, so a smaller inventory doesn't shift what follows.
    if (static_cast<size_t>(i) >= inventory.size()) continue;
    InventorySlot& slot = inventory[static_cast<size_t>(i)];
    slot.num = w >> 8;
    // Id 0 is stored as 1 because a low byte of 0 means empty: 0x0503 is five of item 2. Here the
    // id, not the count, decides use.
    slot.id = (w & 255) - 1;
    slot.used = slot.id >= 0;
  }
  // Captions are skipped, not loaded. The total is 3 + 198 + 38 + 2376 + 24 = 2639 words.
  pos += 38 + kOldLayoutSlots * kCaptionWords + 24;
}

void SERINVENTORY8BIT(std::span<InventorySlot> inventory, int32_t& pos, std::span<int32_t> buf) {
  put(buf, pos, 1);
  // Words passed over here and below aren't written, so they keep what the buffer held.
  pos += 3;
  const int32_t slots = std::min<int32_t>(kOldLayoutSlots, static_cast<int32_t>(inventory.size()));
  for (int32_t i = 0; i < kOldLayoutSlots; ++i, ++pos) {
    if (i >= slots) continue;
    const InventorySlot& slot = inventory[static_cast<size_t>(i)];
    // Item 2 with count 200 is stored as -14333; the reader's mask recovers both bytes.
    put(buf, pos, slot.used ? static_cast<int16_t>(((slot.id + 1) & 255) | (slot.num & 255) << 8) : 0);
  }
  pos += 38;
  for (int32_t i = 0; i < kOldLayoutSlots; ++i) {
    if (i < slots && !inventory[static_cast<size_t>(i)].used) inventory[static_cast<size_t>(i)].text = kEmptyCaption;
    const std::string& text = i < slots ? inventory[static_cast<size_t>(i)].text : kEmptyCaption;
    // One character per word: longer text is cut at 12, shorter text is filled with 0. Slots past
    // the inventory's end get the blank caption.
    for (int32_t c = 0; c < kCaptionWords; ++c, ++pos)
      put(buf, pos, c < static_cast<int32_t>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(c)]) : 0);
  }
  pos += 24;
}
