// Items: the ".itm" record (one per item, the game's binsize entry 12; 240
// words in this engine) with its equip-slot repair, equip bits, tags, stack
// sizes and element multipliers; and the inventory with its two old save
// layouts.
#pragma once

#include "util/util.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The four automatic tags of an item, words 74-77.
struct ItemTags {
  int32_t have_tag = 0;                  // held or worn
  int32_t in_inventory_tag = 0;
  int32_t is_equipped_tag = 0;           // worn by any party member
  int32_t is_actively_equipped_tag = 0;  // worn in the active party

  bool operator==(const ItemTags&) const = default;
};

struct ItemDefinition {
  std::string name;         // w0-8
  std::string description;  // w9-45
  int32_t stack_size = 0;   // w210, 0 the game's default
  std::array<XYPair, 2> hand_pos{};  // handle 0 at w80-81, handle 1 at w78-79
  int32_t weapon_picture = 0;  // w52
  int32_t weapon_pal = 0;      // w53
  ItemTags tags;
  std::array<bool, 5> equippable{};  // bits 0-4 of w239: weapon, armour 1-4

  bool operator==(const ItemDefinition&) const = default;
};

// DIMBINSIZE(binITM) + 1.
int32_t item_buffer_size();

// buf becomes item_buffer_size() words: record id of lumpprefix + ".itm" with
// the equip slots of an old record moved into word 239's bits (in memory
// only), or zeros with a log line for an id above gen(genHighestItem) or a
// record that can't be read.
void LOADITEMDATA(std::vector<int32_t>& buf, int32_t id);
void LOADITEMDATA(ItemDefinition& item, int32_t id);
// While one lives, LOADITEMDATA and ItemNames take item records from one whole
// read of the item lump, made when the first record is asked for: for a pass
// that reads many records while the lump stays as it is (loading a saved
// game). A record the copy doesn't hold whole is read from the file as
// without a pass. Passes nest; the outermost one keeps the bytes.
class ItemLumpPass {
 public:
  ItemLumpPass();
  ~ItemLumpPass();
  ItemLumpPass(const ItemLumpPass&) = delete;
  ItemLumpPass& operator=(const ItemLumpPass&) = delete;

 private:
  bool outermost_ = false;
};
// Records read as LOADITEMDATA(buf, id) reads them, for a pass over many
// items while the file stays as it is (the equipment screen's lists): an
// ItemLumpPass for the object's life.
class ItemRecords {
 public:
  void load(std::vector<int32_t>& buf, int32_t id) { LOADITEMDATA(buf, id); }

 private:
  ItemLumpPass pass_;
};
// Record id (words long) of the item lump from the active pass's copy, into
// the first words of buf: true when read so, false (buf untouched) when there
// is no pass or the copy can't serve it.
bool item_record_from_pass(std::span<int32_t> buf, int32_t words, int32_t id);
// The first head.size() words (at most words) of that record, on the same terms.
bool item_words_from_pass(std::span<int32_t> head, int32_t words, int32_t id);

// Word 49 is rewritten from the slot bits first (in buf too), then the game's
// record size is stored.
void SAVEITEMDATA(std::vector<int32_t>& buf, int32_t id);

bool ITEM_IS_EQUIPPABLE_IN_SLOT(std::span<const int32_t> buf, int32_t slot);
bool ITEM_IS_EQUIPPABLE(std::span<const int32_t> buf);
// Hero 0-63: bit h of words 66-69; 64 and up: bit h - 64 from word 211 (at
// most hero 511). Other heroes read as false and are not written.
bool ITEM_READ_EQUIPBIT(std::span<const int32_t> buf, int32_t hero);
void ITEM_WRITE_EQUIPBIT(std::span<int32_t> buf, int32_t hero, bool value);
void ITEM_TAGS_FROM_BUF(ItemTags& tags, std::span<const int32_t> buf);
int32_t GET_ITEM_STACK_SIZE(int32_t id);
// resist becomes one multiplier per element (gen(genNumElements), at most 64):
// the stored floats with fix 19, else from the old bits.
void LOADITEMELEMENTALS(int32_t id, std::vector<float>& resist);
float LOADOLDITEMELEMENTAL(std::span<const int32_t> buf, int32_t element);

// ---- The inventory -------------------------------------------------------------

inline constexpr int32_t inventoryMax = 599;  // slots 0..599

struct InventorySlot {
  bool used = false;
  int32_t id = 0;
  int32_t num = 0;
  std::string text;  // name and count, rebuilt by the inventory code; 11 spaces when empty
  int32_t sortorder = 0;

  bool operator==(const InventorySlot&) const = default;
};

// The last usable slot: gen(genLastInventorySlot) made 3k - 1 (0 or outside
// 0..599 gives 599), corrected in gen with a log line.
int32_t LAST_INV_SLOT();
// Every slot unused with an 11-space caption (id, count and sort key stay).
void CLEANINVENTORY(std::span<InventorySlot> inventory);

// Two words a slot (id and count; -1, 0 when empty) from first to the smaller
// of last (-1: the inventory's end) and 599; pos advances by 2 a slot. Words
// past the buffer read as 0 and are not written.
void LOADINVENTORY16BIT(std::span<InventorySlot> inventory, int32_t& pos, std::span<const int32_t> buf,
                        int32_t first = 0, int32_t last = -1);
void SAVEINVENTORY16BIT(std::span<const InventorySlot> inventory, int32_t& pos, std::span<int32_t> buf,
                        int32_t first = 0, int32_t last = -1);
// The oldest layout, 2639 words: slots 0-197 as (id + 1) | count << 8, then
// their captions. Counts above 255 and ids above 254 don't survive it.
void DESERINVENTORY8BIT(std::span<InventorySlot> inventory, int32_t& pos, std::span<const int32_t> buf);
// Also sets the caption of an empty slot to 11 spaces.
void SERINVENTORY8BIT(std::span<InventorySlot> inventory, int32_t& pos, std::span<int32_t> buf);
