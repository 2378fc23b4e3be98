/*
 * Reads and writes the doors of a map and the links between doors, checking both the values and
 * the bytes of the lumps. A map's doors take 600 bytes: 100 words of x, then 100 of y, then 100 of
 * flags, so map m starts at byte 600 * m. Links have a lump of their own, a 7-byte header and five
 * runs of 200 words. Failed reads must leave the caller's array alone, and failed saves must
 * report it.
 */
#include "gamedata/doors.h"

#include "gamedatatest.h"
#include "support/maplumps.h"

#include "os/paths.h"

#include <gtest/gtest.h>

namespace {

class DoorsTest : public GameDataTest {
 protected:
  std::string dox() const { return lumpprefix + ".dox"; }
};

TEST_F(DoorsTest, ReadsDoorsOfAMap) {
  std::vector<DoorRecord> map1(100);
  map1[0] = {0, 0, true};
  map1[7] = {12, -1, false};
  map1[99] = {-5, 30, true};
  write_file_bytes(dox(), doors_lump({{}, map1}));
  // Filled with other values so that a door left unread would be noticed.
  std::vector<DoorRecord> doors(100, DoorRecord{9, 9, true});
  DESERDOORS(dox(), doors, 1);
  for (int i : {0, 7, 99}) {
    EXPECT_EQ(doors[i].x, map1[i].x) << i;
    EXPECT_EQ(doors[i].y, map1[i].y) << i;
    EXPECT_EQ(doors[i].exists, map1[i].exists) << i;
  }
  // Stored words: x 0, y 1, flag 1 for door 0 of map 1.
  const std::string lump = read_file_bytes(dox());
  EXPECT_EQ(lump.size(), 1200u);
  // Map 1 starts at byte 600, so its y words start at 800 and its flags at 1000. A y is stored one
  // higher than its value, so door 0 holds 1 and door 7, at 800 + 14, holds 0 for -1.
  EXPECT_EQ(lump.substr(600, 2), le16(0));
  EXPECT_EQ(lump.substr(800, 2), le16(1));
  EXPECT_EQ(lump.substr(1000, 2), le16(1));
  EXPECT_EQ(lump.substr(814, 2), le16(0));  // door 7: y -1 stored as 0

  // A map past the lump's end leaves the array alone.
  LogWatch log;
  // Map 2 would start at byte 1200, exactly where this lump ends.
  DESERDOORS(dox(), doors, 2);
  EXPECT_EQ(doors[99].y, 30);
  EXPECT_TRUE(log.has("holds no doors of map 2"));
}

TEST_F(DoorsTest, UnknownFlagBitsAreShownOncePerRun) {
  std::string lump = doors_lump({std::vector<DoorRecord>(100), std::vector<DoorRecord>(100)});
  // Flags of map 0 start at byte 400. Value 3 has bit 0 set, so door 3 exists despite the extra
  // bit; value 4 lacks bit 0, so door 4 does not.
  lump = patched_le16(lump, 400 + 2 * 3, 3);
  lump = patched_le16(lump, 400 + 2 * 4, 4);
  lump = patched_le16(lump, 600 + 400, 2);
  write_file_bytes(dox(), lump);
  std::vector<DoorRecord> doors(100);
  DESERDOORS(dox(), doors, 0);
  EXPECT_TRUE(doors[3].exists);
  EXPECT_FALSE(doors[4].exists);
  // Map 1 has an unknown bit too, but the message has already been shown, so the count stays at
  // one.
  DESERDOORS(dox(), doors, 1);
  EXPECT_EQ(log_count("A door has unknown bits 3. Game data is corrupt or unsupported"), 1);
  EXPECT_EQ(log_count("A door has unknown bits"), 1);
}

TEST_F(DoorsTest, ReadOneDoorChecksItsArguments) {
  gamedata_game.gen[genHighestMap] = 1;
  std::vector<DoorRecord> map1(100);
  map1[5] = {3, 4, true};
  write_file_bytes(dox(), doors_lump({{}, map1}));
  DoorRecord door;
  ASSERT_TRUE(READ_ONE_DOOR(door, 1, 5));
  EXPECT_EQ(door.x, 3);
  EXPECT_EQ(door.y, 4);
  EXPECT_TRUE(door.exists);
  // Doors run from 0 to 99 and maps from 0 to genHighestMap, here 1; these four calls step just
  // outside each end.
  EXPECT_FALSE(READ_ONE_DOOR(door, 1, 100));
  EXPECT_FALSE(READ_ONE_DOOR(door, 1, -1));
  EXPECT_FALSE(READ_ONE_DOOR(door, 2, 0));
  EXPECT_FALSE(READ_ONE_DOOR(door, -1, 0));
}

TEST_F(DoorsTest, SavingAMapChangesOnlyItsBlock) {
  std::vector<DoorRecord> doors(100);
  for (int i = 0; i < 100; ++i) doors[i] = {i, i * 2, i % 3 == 0};
  const std::string before = doors_lump({doors, doors, doors, doors, doors});
  write_file_bytes(dox(), before);
  std::vector<DoorRecord> changed(100, DoorRecord{7, 7, true});
  ASSERT_TRUE(SERDOORS(dox(), changed, 3));
  close_lazily_closed_files();
  const std::string after = read_file_bytes(dox());
  ASSERT_EQ(after.size(), before.size());
  // Map 3 owns bytes 1800 to 2399, so everything before and after that block must be unchanged.
  EXPECT_EQ(after.substr(0, 1800), before.substr(0, 1800));
  EXPECT_EQ(after.substr(2400), before.substr(2400));
  EXPECT_NE(after.substr(1800, 600), before.substr(1800, 600));
  std::vector<DoorRecord> back(100);
  DESERDOORS(dox(), back, 3);
  EXPECT_EQ(back[50].x, 7);
  EXPECT_TRUE(back[50].exists);
}

TEST_F(DoorsTest, SaveFailuresKeepTheOldLump) {
  std::vector<DoorRecord> doors(100);
  // The folder does not exist, so neither file can be created.
  ASSERT_FALSE(SERDOORS(game_file("nofolder/x.dox"), doors, 0));
  EXPECT_EQ(log_count("Couldn't save " + game_file("nofolder/x.dox")), 1);
  std::vector<DoorLink> links(200);
  EXPECT_FALSE(SERDOORLINKS(game_file("nofolder/x.d00"), links));
  EXPECT_FALSE(ISFILE(game_file("nofolder/x.d00.tmp")));
}

TEST_F(DoorsTest, DoorLinksRoundTrip) {
  std::vector<DoorLink> links(200);
  CLEANDOORLINKS(links);
  const std::string empty = door_links_lump(links);
  ASSERT_EQ(empty.size(), 2007u);
  // The last two header bytes are the data length, low byte first: 0x07D0 is 2000, or 200 links of
  // five words. The source doors come first, and a cleaned link has -1 there, hence 400 bytes of
  // 0xFF.
  EXPECT_EQ(empty.substr(0, 7), bytes({253, 0x99, 0x99, 0, 0, 0xD0, 0x07}));
  EXPECT_EQ(empty.substr(7, 400), std::string(400, '\xFF'));
  EXPECT_EQ(empty.substr(407), std::string(1600, '\0'));

  links[0] = {3, 4, 12, -7, 300};
  links[199] = {99, 1, 2, 3, 4};
  const std::string lump = door_links_lump(links);
  write_file_bytes("d.lmp", lump);
  std::vector<DoorLink> back(200, DoorLink{5, 5, 5, 5, 5});
  DESERDOORLINKS("d.lmp", back);
  for (int i : {0, 1, 199}) {
    EXPECT_EQ(back[i].source_door, links[i].source_door) << i;
    EXPECT_EQ(back[i].dest_map, links[i].dest_map) << i;
    EXPECT_EQ(back[i].tag1, links[i].tag1) << i;
    EXPECT_EQ(back[i].tag2, links[i].tag2) << i;
  }
  // Comparing whole lumps also covers the fifth field and the links the loop skips.
  EXPECT_EQ(door_links_lump(back), lump);

  // Missing and short lumps leave the links as they were.
  LogWatch log;
  DESERDOORLINKS("missing.d", back);
  // One byte less than the full 2007 is enough for the lump to be refused.
  write_file_bytes("short.d", truncated(lump, 2006));
  DESERDOORLINKS("short.d", back);
  EXPECT_EQ(back[0].source_door, 3);
  EXPECT_TRUE(log.has("couldn't load missing.d"));
  EXPECT_TRUE(log.has("couldn't load short.d"));

  std::vector<DoorRecord> doors(100, DoorRecord{1, 2, true});
  CLEANDOORS(doors);
  EXPECT_EQ(doors[42].y, 0);
  EXPECT_FALSE(doors[42].exists);
}

}  // namespace
