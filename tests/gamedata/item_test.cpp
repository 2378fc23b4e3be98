/*
 * Checks how item records are read, repaired and saved, and the rules for equipping, stack sizes,
 * elemental values and inventory layouts. Most tests write an item lump with its record size, then
 * read it through LOADITEMDATA as a buffer of 240 words, or through ItemRecords, which must give
 * the same result. Ids are checked against the highest item in the general words, and that is
 * separate from how many records the file holds. The inventory test needs no files: it moves slots
 * to and from word arrays.
 */
#include "gamedata/item.h"

#include "gamedata/attack.h"
#include "gamedata/binstring.h"
#include "gamedatatest.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

constexpr int32_t kWords = 240;

class ItemTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    // Higher than the records most tests write, so an id can be in range and still have no record
    // in the file.
    gamedata_game.gen[genHighestItem] = 5;
    gamedata_game.gen[genNumElements] = 64;
  }
  void write_items(const std::vector<std::vector<int32_t>>& buffers, const std::vector<int32_t>& fixes = {},
                   int32_t record_bytes = 480) {
    // Item records are the thirteenth entry, at index 12, so the twelve sizes before it are there
    // to put record_bytes in its place.
    std::vector<int32_t> sizes = {616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, record_bytes};
    GameBuilder game;
    game.add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.itm", item_lump(buffers, record_bytes));
    // Without fixes no fixbits.bin is added, so fix 19 stays off and elementals are read in their
    // old form.
    if (!fixes.empty()) game.add_lump("fixbits.bin", fixbits_lump(fixes));
    write_game(game);
  }
  std::vector<int32_t> load(int32_t id) {
    std::vector<int32_t> buf;
    LOADITEMDATA(buf, id);
    return buf;
  }
};

std::vector<int32_t> item_buffer(const std::string& name, int32_t old_slot, int32_t slot_bits) {
  std::vector<int32_t> buf(kWords, 0);
  // The name field holds 8 characters, so a longer name is cut: "Longsword!" reads back as
  // "Longswor".
  WRITEBADBINSTRING(name, buf, 0, 8, 0);
  buf[49] = old_slot;
  buf[239] = static_cast<int16_t>(slot_bits);
  return buf;
}

TEST_F(ItemTest, EquipSlotsAreRepairedOnReadAndKeptInStepOnSave) {
  // Saved as raw records, so the writer's own rule doesn't change them first.
  std::vector<std::vector<int16_t>> raw = {{}, {}, {}};
  for (auto& r : raw) r.assign(kWords, 0);
  raw[0][49] = 3;                    // old record, armour slot 2
  raw[1][49] = 3;                    // bit form already: left alone
  raw[1][239] = static_cast<int16_t>(0x8001);
  raw[2][49] = 0;                    // old record, not equippable
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                 .add_lump("quest.itm", record_lump(kWords, raw)));
  std::vector<int32_t> a = load(0);
  // Old word 49 counts slots from 1, so 3 means slot 2, bit value 4. Bit 15 marks the record as
  // converted, which gives 0x8000 + 4 = 0x8004.
  EXPECT_EQ(a[239] & 0xFFFF, 0x8004);
  // The mark is already set here, so the slot bits win even though word 49 says something else.
  EXPECT_EQ(load(1)[239] & 0xFFFF, 0x8001);
  EXPECT_EQ(load(1)[49], 3);
  // A zero in word 49 gives the mark without a slot bit, so the item can't be equipped.
  EXPECT_EQ(load(2)[239] & 0xFFFF, 0x8000);
  EXPECT_TRUE(ITEM_IS_EQUIPPABLE_IN_SLOT(a, 2));
  EXPECT_FALSE(ITEM_IS_EQUIPPABLE_IN_SLOT(a, 1));
  EXPECT_FALSE(ITEM_IS_EQUIPPABLE(load(2)));

  // Saving writes word 49 from the first slot bit.
  a[49] = 0;
  SAVEITEMDATA(a, 0);
  // Slot bit 2 is the first one set, so saving writes 2 + 1 = 3 over the zero.
  EXPECT_EQ(load(0)[49], 3);
  std::vector<int32_t> none = load(2);
  none[49] = 4;
  SAVEITEMDATA(none, 2);
  // With no slot bits the stale 4 becomes 0, in the caller's buffer as well as in the file.
  EXPECT_EQ(none[49], 0);
  EXPECT_EQ(load(2)[49], 0);
}

TEST_F(ItemTest, RecordFormAndRoundTrip) {
  std::vector<int32_t> buf = item_buffer("Longsword!", 1, 0x8001);
  WRITEBADBINSTRING("A sharp blade", buf, 9, 36, 0);
  buf[52] = 14; buf[53] = -1;
  for (int32_t w = 74; w <= 77; ++w) buf[static_cast<size_t>(w)] = w - 70;
  buf[78] = 1; buf[79] = 2; buf[80] = 3; buf[81] = 4;
  buf[210] = 25;
  const std::vector<std::vector<int32_t>> items = {buf, item_buffer("Potion", 0, 0x8000)};
  const std::string lump = item_lump(items);
  write_items(items);

  ItemDefinition item;
  LOADITEMDATA(item, 0);
  ItemDefinition want;
  want.name = "Longswor";
  want.description = "A sharp blade";
  want.stack_size = 25;
  // The first position comes from words 80 and 81, the second from words 78 and 79.
  want.hand_pos = {XYPair{3, 4}, XYPair{1, 2}};
  want.weapon_picture = 14;
  want.weapon_pal = -1;
  want.tags = {4, 5, 6, 7};
  want.equippable = {true, false, false, false, false};
  EXPECT_EQ(item, want);

  // Write, read, write: the same bytes.
  for (int32_t id : {0, 1}) {
    std::vector<int32_t> b = load(id);
    // The bytes can only match because word 49 already agrees with the slot bits in both items;
    // otherwise saving would correct it.
    SAVEITEMDATA(b, id);
  }
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".itm"), lump);
}

TEST_F(ItemTest, OutOfRangeAndShortRecords) {
  write_items({item_buffer("A", 0, 0), item_buffer("B", 0, 0)}, {}, 200);
  // The records hold 200 bytes, or 100 words, but the buffer is still filled out to 240.
  EXPECT_EQ(load(1).size(), static_cast<size_t>(kWords));
  EXPECT_EQ(READBADBINSTRING(load(1), 0, 8, 0), "B");

  LogWatch log;
  gamedata_game.gen[genHighestItem] = 1;
  // Word 239 is zero too: a record that could not be read doesn't get the converted mark.
  EXPECT_EQ(load(2), std::vector<int32_t>(kWords, 0));
  EXPECT_TRUE(log.has("loaditemdata:2 out of range"));
  gamedata_game.gen[genHighestItem] = 5;
  // Id 4 is in range now, but the lump has only two records, so a different message is logged.
  EXPECT_EQ(load(4), std::vector<int32_t>(kWords, 0));
  EXPECT_TRUE(log.has("loaditemdata:4 loadrecord failed"));
}

// One open file for many reads: every record as LOADITEMDATA reads it
// (repairs, short records, ids out of range or past the file), and the plain
// reads' reports when the file is missing.
TEST_F(ItemTest, ItemRecordsReadAsLoadItemData) {
  std::vector<std::vector<int16_t>> raw = {{}, {}, {}};
  for (auto& r : raw) r.assign(100, 0);
  raw[0][49] = 3;
  raw[1][0] = 'B';
  raw[2][49] = 2;
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 200}))
                 .add_lump("quest.itm", record_lump(100, raw)));
  LogWatch log;
  {
    // Kept in its own block, so that the reader is gone before the lump is removed further down.
    ItemRecords records;
    for (int32_t id : {0, 1, 2, 0, 4, 6, -1}) {
      SCOPED_TRACE(id);
      // Starts with an old value, to show that loading replaces the buffer's contents even when
      // the id is refused.
      std::vector<int32_t> buf = {7};
      records.load(buf, id);
      EXPECT_EQ(buf, load(id));
    }
  }
  EXPECT_TRUE(log.has("loaditemdata:4 loadrecord failed"));
  EXPECT_TRUE(log.has("loaditemdata:6 out of range"));

  close_lazily_closed_files();
  std::filesystem::remove(lumpprefix + ".itm");
  ItemRecords missing;
  std::vector<int32_t> buf;
  missing.load(buf, 1);
  EXPECT_EQ(buf, std::vector<int32_t>(kWords, 0));
}

// A lump ending in a part of a record, and items past the highest one the
// records are read up to: each read as LOADITEMDATA reads it.
TEST_F(ItemTest, ItemRecordsReadAShortLastRecordAsLoadItemData) {
  std::vector<std::vector<int16_t>> raw(4, std::vector<int16_t>(100, 0));
  for (int16_t i = 0; i < 4; ++i) raw[static_cast<size_t>(i)][0] = static_cast<int16_t>('A' + i);
  raw[1][49] = 2;
  std::string lump = record_lump(100, raw);
  lump.resize(lump.size() - 120);  // record 3 keeps 40 of its 100 words
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 200}))
                 .add_lump("quest.itm", lump));
  // The reader's first load happens while only items 0 and 1 are in range. Raising the limit
  // afterwards asks it for records beyond those.
  gamedata_game.gen[genHighestItem] = 1;
  ItemRecords records;
  std::vector<int32_t> first;
  records.load(first, 0);
  gamedata_game.gen[genHighestItem] = 5;
  LogWatch log;
  // Record 3 is the partial one. It is asked for first and again after whole records, so a failed
  // read must not disturb the reads that follow.
  for (int32_t id : {3, 1, 2, 0, 3, 4}) {
    SCOPED_TRACE(id);
    std::vector<int32_t> buf;
    records.load(buf, id);
    EXPECT_EQ(buf, load(id));
  }
  EXPECT_EQ(first, load(0));
  EXPECT_TRUE(log.has("loaditemdata:3 loadrecord failed"));
}

TEST_F(ItemTest, EquipBitsByHero) {
  std::vector<int32_t> buf(kWords, 0);
  struct Case {
    int32_t hero, word, bit;
  } cases[] = {{0, 66, 0}, {5, 66, 5}, {17, 67, 1}, {63, 69, 15}, {64, 211, 0}, {70, 211, 6}, {511, 238, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    std::fill(buf.begin(), buf.end(), 0);
    ITEM_WRITE_EQUIPBIT(buf, c.hero, true);
    std::vector<int32_t> want(kWords, 0);
    want[static_cast<size_t>(c.word)] = static_cast<int16_t>(1 << c.bit);
    EXPECT_EQ(buf, want);
    EXPECT_TRUE(ITEM_READ_EQUIPBIT(buf, c.hero));
    EXPECT_FALSE(ITEM_READ_EQUIPBIT(buf, c.hero + 1));
    ITEM_WRITE_EQUIPBIT(buf, c.hero, false);
    EXPECT_EQ(buf, std::vector<int32_t>(kWords, 0));
  }
  // Heroes past the two runs never reach the slot bits of word 239.
  std::fill(buf.begin(), buf.end(), 0);
  // Hero 512 would fall on bit 0 of this word. With all bits set, a stray read would return true
  // and a stray write of false would show.
  buf[239] = -1;
  EXPECT_FALSE(ITEM_READ_EQUIPBIT(buf, 512));
  ITEM_WRITE_EQUIPBIT(buf, 512, false);
  ITEM_WRITE_EQUIPBIT(buf, -1, true);
  EXPECT_EQ(buf[239], -1);
}

TEST_F(ItemTest, StackSizesAndElementals) {
  std::vector<int32_t> plain = item_buffer("Herb", 0, 0);
  plain[70] = 0b0000'0001'0000'0001;  // weak 0, strong 0
  plain[71] = 0b0000'0000'0000'0010;  // absorb 1
  std::vector<int32_t> stacked = item_buffer("Ether", 0, 0);
  stacked[210] = 10;
  // Each float takes two words from word 82 on, so element 9 is at word 100. The 64 floats end at
  // word 209, right before the stack size in word 210.
  SERSINGLE(stacked, 82 + 2 * 9, 0.5f);
  write_items({plain, stacked});
  gamedata_game.gen[genItemStackSize] = 99;
  // Word 210 is zero for this item, so the game's general stack size applies.
  EXPECT_EQ(GET_ITEM_STACK_SIZE(0), 99);
  EXPECT_EQ(GET_ITEM_STACK_SIZE(1), 10);

  std::vector<float> resist;
  LOADITEMELEMENTALS(0, resist);
  ASSERT_EQ(resist.size(), 64u);
  // Element 0 is marked both weak and strong, and the two effects combine into one value.
  // Absorbing gives -1, and an element with no mark stays at 1.
  EXPECT_FLOAT_EQ(resist[0], 0.24f);
  EXPECT_FLOAT_EQ(resist[1], -1.0f);
  EXPECT_FLOAT_EQ(resist[9], 1.0f);
  EXPECT_FLOAT_EQ(LOADOLDITEMELEMENTAL(std::vector<int32_t>{0, 0}, 0), 1.0f);

  // Fix 19: the stored floats. More elements than 64 stop at 64.
  write_items({plain, stacked}, {19});
  gamedata_game.gen[genNumElements] = 8;
  LOADITEMELEMENTALS(1, resist);
  ASSERT_EQ(resist.size(), 8u);
  // The stored floats are used as they are, so an element left at zero words reads as 0 and not as
  // the neutral 1.
  EXPECT_EQ(resist[0], 0.0f);
  gamedata_game.gen[genNumElements] = 200;
  LOADITEMELEMENTALS(1, resist);
  ASSERT_EQ(resist.size(), 64u);
  EXPECT_EQ(resist[9], 0.5f);
}

TEST_F(ItemTest, LastInventorySlot) {
  struct Case {
    // Valid settings end a row of three, such as 2, 11 or 599, so 10 moves up to 11. Negative or
    // too large ones become 599, and 0 means the full 600 slots without a notice.
    int32_t setting, want;
    bool logged;
  } cases[] = {{0, 599, false}, {10, 11, true}, {11, 11, false}, {-2, 599, true}, {598, 599, true}, {2, 2, false},
               {700, 599, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    gamedata_game.gen[genLastInventorySlot] = c.setting;
    LogWatch log;
    EXPECT_EQ(LAST_INV_SLOT(), c.want);
    EXPECT_EQ(log.has("Invalid max inventory slot " + std::to_string(c.setting) + ", changing to " +
                      std::to_string(c.want)),
              c.logged);
    // A corrected setting is stored back, but 0 is left as it is.
    EXPECT_EQ(gamedata_game.gen[genLastInventorySlot], c.setting == 0 ? 0 : c.want);
  }
}

TEST_F(ItemTest, InventoryLayouts) {
  std::vector<InventorySlot> inv(600);
  inv[3] = {true, 4, 7, "x", 9};
  CLEANINVENTORY(inv);
  // Cleaning resets only the used flag and the caption, which becomes 11 spaces; the id and both
  // numbers stay.
  EXPECT_EQ(inv[3], (InventorySlot{false, 4, 7, std::string(11, ' '), 9}));

  // 16-bit: two words a slot.
  std::vector<int32_t> words = {-1, 0, 12, 3, 5, -4};
  int32_t pos = 0;
  LOADINVENTORY16BIT(inv, pos, words, 0, 2);
  EXPECT_EQ(pos, 6);
  EXPECT_FALSE(inv[0].used);
  EXPECT_EQ(inv[0].id, -1);
  EXPECT_TRUE(inv[1].used);
  EXPECT_EQ(inv[1].id, 12);
  EXPECT_EQ(inv[1].num, 3);
  EXPECT_FALSE(inv[2].used);
  EXPECT_EQ(inv[2].num, 0);
  std::vector<int32_t> out(1200, 77);
  pos = 0;
  SAVEINVENTORY16BIT(inv, pos, out);
  EXPECT_EQ(pos, 1200);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 6), (std::vector<int32_t>{-1, 0, 12, 3, -1, 0}));

  // 8-bit: (id + 1) in the low byte, the count in the high one, read unsigned.
  CLEANINVENTORY(inv);
  inv[0] = {true, 4, 3, "Potion", 0};
  inv[1] = {true, 253, 200, "Elixir", 0};
  inv[197] = {true, 0, 1, "Last", 0};
  std::vector<int32_t> old(2700, 0);
  pos = 5;
  SERINVENTORY8BIT(inv, pos, old);
  // The length is 3 words in front, 198 item words, 38 words between and 2400 words of captions at
  // 12 words each: 2639. Starting at 5 shows that all offsets follow pos.
  EXPECT_EQ(pos, 5 + 2639);
  EXPECT_EQ(old[5], 1);
  EXPECT_EQ(old[8], 0x0305);
  // Id 253 is stored as 254 = 0xFE in the low byte, and the count 200 = 0xC8 in the high one.
  EXPECT_EQ(old[9], static_cast<int16_t>(0xC8FE));  // stored as a signed word
  EXPECT_EQ(old[5 + 3 + 198 + 38], 'P');
  EXPECT_EQ(old[5 + 3 + 198 + 38 + 12 + 6], 0);
  EXPECT_EQ(old[5 + 3 + 198 + 38 + 12 * 2], ' ');  // an empty slot's caption

  std::vector<InventorySlot> back(600);
  pos = 5;
  DESERINVENTORY8BIT(back, pos, old);
  EXPECT_EQ(pos, 5 + 2639);
  EXPECT_TRUE(back[0].used);
  EXPECT_EQ(back[0].id, 4);
  EXPECT_EQ(back[0].num, 3);
  EXPECT_EQ(back[1].id, 253);
  // Reading the high byte as signed would give -56 here.
  EXPECT_EQ(back[1].num, 200);
  EXPECT_TRUE(back[197].used);
  EXPECT_FALSE(back[2].used);
  // An empty slot's low byte is 0, and taking off the 1 added on saving gives -1.
  EXPECT_EQ(back[2].id, -1);
}

}  // namespace
