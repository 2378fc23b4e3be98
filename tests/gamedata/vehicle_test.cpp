/*
 * Checks how vehicle records of 40 words go to and from disk, comparing loaded fields and raw
 * bytes, and what a load gives for out-of-range data, a missing record or a missing file.
 */
#include "gamedata/vehicle.h"

#include "gamedatatest.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

namespace {

using VehicleTest = GameDataTest;

TEST_F(VehicleTest, RoundTripAndNameLength) {
  VehicleDefinition v;
  v.name = "Flying Carpet of Doom";  // 21 characters: 15 kept
  v.speed = 3;
  v.random_battles = -1;
  v.use_button = -2;
  v.menu_button = 5;
  v.riding_tag = 44;
  v.on_mount = -3;
  v.on_dismount = 7;
  v.walls_ignored_on = 8;
  v.blocked_on = 1;
  v.mount_from = 2;
  v.dismount_to = 4;
  v.elevation = 16;
  v.passes_walls = v.uses_doors = v.dismount_glides = v.harm_tiles_on = true;
  const std::string lump = vehicle_lump({v, VehicleDefinition()});
  ASSERT_EQ(lump.size(), 160u);
  const std::string path = lumpprefix + ".veh";
  write_game(GameBuilder().add_lump("quest.veh", lump));

  VehicleDefinition back;
  LOADVEHICLE(path, back, 0);
  VehicleDefinition want = v;
  want.name = "Flying Carpet o";
  EXPECT_EQ(back, want);
  // Split in two because F is a hex digit and would otherwise be read as part of the escape.
  EXPECT_EQ(lump.substr(0, 2), std::string("\x0f" "F", 2));
  // Word 9 holds the flags: bits 0, 3, 7 and 9 for the four set above.
  EXPECT_EQ(lump.substr(18, 2), le16(0b10'1000'1001));
  SAVEVEHICLE(path, back, 0);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(path), lump);
}

TEST_F(VehicleTest, StoredLengthAndFlagBitsAreBounded) {
  std::vector<int16_t> words(40, 0);
  words[0] = 20 | 'A' << 8;  // length byte 20
  // Seven words of "BC" after the "A" fill the 15 name bytes, so a length of 20 must be cut to 15.
  for (int32_t w = 1; w < 8; ++w) words[static_cast<size_t>(w)] = static_cast<int16_t>('B' | 'C' << 8);
  words[9] = static_cast<int16_t>(0xFE00);  // bit 9 and bits 10-15
  write_game(GameBuilder().add_lump("quest.veh", record_lump(40, {words})));
  VehicleDefinition v;
  LOADVEHICLE(lumpprefix + ".veh", v, 0);
  EXPECT_EQ(v.name, "ABCBCBCBCBCBCBC");
  EXPECT_TRUE(v.harm_tiles_on);
  EXPECT_FALSE(v.no_shadow);

  LogWatch log;
  // Only record 0 exists; v still holds the last load, so equality shows it was reset.
  LOADVEHICLE(lumpprefix + ".veh", v, 3);
  EXPECT_EQ(v, VehicleDefinition());
  std::filesystem::remove(lumpprefix + ".veh");
  close_lazily_closed_files();
  LOADVEHICLE(lumpprefix + ".veh", v, 0);
  EXPECT_TRUE(log.has("File not found loading record 0 from " + lumpprefix + ".veh"));
}

}  // namespace
