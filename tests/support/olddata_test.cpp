/*
 * Writes generated files into a fresh folder and reads them back through the engine's own readers,
 * so a writer and a reader that disagree on a layout show up here. Paths go through the global
 * workingdir, which has to be set before the first read. The last part compares two generated
 * lumps directly, without files.
 */
#include "support/olddata.h"

#include "formats/lumpfile.h"
#include "gamedata/archinym.h"
#include "gamedata/binsize.h"
#include "gamedata/general.h"
#include "gamedata/vehicle.h"
#include "os/workingdir.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// The writer's files as the engine's own readers take them.
TEST(OldDataWriter, EngineReadersTakeItsFiles) {
  FreshFolder folder;
  workingdir = std::filesystem::absolute("game").string();
  std::filesystem::create_directories(workingdir);
  const std::string game = workingdir + "/";

  write_file_bytes(game + "archinym.lmp", archinym_crlf_lump("oldone", "TARNWICK 1999"));
  EXPECT_EQ(READARCHINYM(workingdir, "old.rpg"), "oldone");
  EXPECT_EQ(READ_ARCHINYM_VERSION(), "TARNWICK 1999");

  for (int32_t entries : {0, 5, 13}) {
    SCOPED_TRACE(entries);
    write_file_bytes(game + "binsize.bin", old_binsize_lump(entries));
    EXPECT_EQ(read_file_bytes(game + "binsize.bin").size(), static_cast<size_t>(2 * entries));
    // The file changes each round, so sizes kept from the round before have to go first. Entries
    // the file leaves out must read as their defaults too.
    CLEAR_BINSIZE_CACHE();
    for (int32_t kind = 0; kind < kBinsizeEntries; ++kind) EXPECT_EQ(GETBINSIZE(kind), DEFBINSIZE(kind));
  }

  for (std::optional<int32_t> revision : {std::optional<int32_t>{6472}, std::optional<int32_t>{}}) {
    write_file_bytes(game + "general.reld", general_reld_with_editor(revision));
    // Closed after each rewrite so that the next read takes the new file.
    CLOSE_GENERAL_RELD();
    const EngineVersion editor = READ_LAST_EDITOR_VERSION();
    EXPECT_EQ(editor.known, revision.has_value());
    EXPECT_EQ(editor.branch_revision, revision.value_or(0));
  }
  CLOSE_GENERAL_RELD();

  VehicleDefinition boat;
  boat.name = "Boat";
  boat.speed = 4;
  write_file_bytes("tarnwick.new", tarnwick_new_lump({VehicleDefinition{}, boat}));
  std::string into = "unpacked";
  std::filesystem::create_directories(into);
  UNLUMPFILE("tarnwick.new", "tarnwick.veh", into, false, false);
  // Two vehicles of 80 bytes each; the boat is record 1.
  EXPECT_EQ(read_file_bytes("unpacked/tarnwick.veh").size(), 160u);
  VehicleDefinition back;
  LOADVEHICLE("unpacked/tarnwick.veh", back, 1);
  EXPECT_EQ(back, boat);

  // Old records keep their place when lengthened.
  const std::string old = old_record_lump(21, 2, 3, 5);
  // The sizes are asserted first because substr throws when its start lies past the end.
  ASSERT_EQ(old.size(), 3u + 2 * 21 + 5);
  const std::string longer = lengthened_record_lump(21, 2, 30, 3, 5);
  ASSERT_EQ(longer.size(), 3u + 3 * 30);
  EXPECT_EQ(longer.substr(0, 3), old.substr(0, 3));
  EXPECT_EQ(longer.substr(3 + 30, 20), old.substr(3 + 21, 20));
  EXPECT_EQ(longer.substr(3 + 60, 5), old.substr(3 + 42, 5));
  // The short record holds 5 bytes, so bytes 5 to 29 of its 30 are zero.
  EXPECT_EQ(longer.substr(3 + 60 + 5), std::string(25, '\0'));
}

}  // namespace
