/*
 * Exercises the functions that add lumps a game lacks. The tests put chosen lumps into a game
 * folder, usually preset the highest-index entries of gamedata_game.gen, call one of the
 * functions, then read back the file bytes, those entries and the log. The presets must precede
 * the call, since some functions take their record count from them and others must overwrite them.
 * Several tests repeat the call with the lump already there to check that its bytes stay as they
 * were.
 */
#include "gamedata/missinglumps.h"

#include "formats/recordfile.h"
#include "gamedata/masterpal.h"
#include "gamedata/menudef.h"
#include "gfxresourcetest.h"
#include "os/buildinfo.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "support/menulumps.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps "\r\n" pairs intact for the byte comparisons. A file that cannot be opened
// gives "", the same as an empty one, so tests that care about the difference ask fs::exists.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins two bytes, low one first; offset counts bytes, not words. The uint8_t casts stop a signed
// char from spreading its sign over the high byte, and the int16_t cast makes words from 0x8000 up
// negative. Bytes E9 03 give 1001.
int32_t word_at(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

std::vector<int32_t> current_sizes() {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(CURBINSIZE(k));
  return sizes;
}

// Records of `words` words, word w of record r holding r * 1000 + w + 1.
std::string pattern_records(int32_t words, int32_t records) {
  std::vector<std::vector<int16_t>> recs(records);
  // Adding 1 keeps word 0 of record 0 from being 0, so a cleared word can't pass for an untouched
  // one. Values differ between records as long as a record has at most 1000 words.
  for (int32_t r = 0; r < records; ++r)
    for (int32_t w = 0; w < words; ++w) recs[r].push_back(static_cast<int16_t>(r * 1000 + w + 1));
  return record_lump(words, recs);
}

class MissingLumpsTest : public GfxResourceTest {
 protected:
  // The temporary folder is stored as an absolute path with a trailing slash because lump names
  // are appended to it by plain concatenation.
  void SetUp() override {
    GfxResourceTest::SetUp();
    fs::create_directories("tmp");
    tmpdir = fs::absolute("tmp").string() + "/";
    // Starts with every record size current; tests about older sizes write their own "binsize.bin"
    // over this one.
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(current_sizes())));
  }
  // The extension is passed with its dot. Here prefixed(".dt1") and game_file("quest.dt1") name
  // the same file, and the tests use both forms.
  std::string prefixed(const std::string& ext) const { return lumpprefix + ext; }
  // Writes the engine data file into the folder GET_DATA_DIR finds.
  void install_engine_data(const std::vector<VehicleDefinition>& vehicles) {
    // A failing ASSERT leaves just this helper: the failure is recorded, but the calling test runs
    // on.
    const std::string data = GET_DATA_DIR();
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(GameBuilder().add_lump(kDefaultVehicleLump, vehicle_lump(vehicles)).write_rpg(data + "/" + kEngineDataFile),
              "");
  }
};

// The generated file has two lines, each ended by "\r\n": the archinym, then the engine version
// marked as previous. The function returns true both when it writes the file and when it finds
// one.
TEST_F(MissingLumpsTest, ArchinymFileNamesTheArchinymAndThisEngineAsPrevious) {
  LogWatch log;
  ASSERT_TRUE(create_missing_archinym());
  EXPECT_EQ(read_file(game_file("archinym.lmp")), "quest\r\n" + short_version + "(previous)\r\n");
  EXPECT_TRUE(log.has("rpgfix:generate default archinym.lmp"));
  // An existing one is kept.
  write_game(GameBuilder().add_lump("archinym.lmp", "other\r\nv1\r\n"));
  ASSERT_TRUE(create_missing_archinym());
  EXPECT_EQ(read_file(game_file("archinym.lmp")), "other\r\nv1\r\n");
}

TEST_F(MissingLumpsTest, AnArchinymFileThatCannotBeWrittenEndsTheUpgrade) {
  fs::create_directories(game_file("archinym.lmp"));  // a folder in its place
  // Stands in for the program's exit inside the death test's child process. It prints the code it
  // was given, so the pattern below can check for 1, and ends with status 3, which shows that the
  // exit came through this hook.
  debug_hooks.EXITPROGRAM = [](bool, int code) {
    std::fprintf(stderr, "exit %d\n", code);
    // Needed before _Exit, which runs no exit handlers and need not flush streams.
    std::fflush(stderr);
    std::_Exit(3);
  };
  EXPECT_EXIT(create_missing_archinym(), testing::ExitedWithCode(3),
              "Impossible to upgrade game: Could not write .*archinym.lmp(.|\n)*exit 1");
}

TEST_F(MissingLumpsTest, MissingFontIsTheBuiltInOne) {
  LogWatch log;
  create_missing_font();
  EXPECT_TRUE(log.has("! " + lumpprefix + ".fnt missing (which should never happen)")) << log.text();
  std::vector<int32_t> font(1024), builtin;
  XBLOAD(prefixed(".fnt"), font, "no font");
  GETDEFAULTFONT(builtin);
  // Keeps the low 16 bits, so a word with its top bit set compares equal whether it was loaded as
  // signed or unsigned.
  for (int32_t& w : font) w &= 0xFFFF;
  EXPECT_EQ(font, builtin);
  // 1024 words of two bytes make 2048, after the 7-byte BSAVE header.
  EXPECT_EQ(fs::file_size(prefixed(".fnt")), 7u + 2048u);
}

TEST_F(MissingLumpsTest, VehiclesComeFromTheEngineDataFile) {
  VehicleDefinition boat, cart;
  boat.name = "Boat";
  boat.speed = 4;
  cart.name = "Cart";
  cart.elevation = 2;
  install_engine_data({boat, cart});
  // A stale value the call must replace: two vehicles in the lump make the highest index 1.
  gamedata_game.gen[genHighestVehicle] = 7;
  LogWatch log;
  ASSERT_TRUE(create_missing_vehicles());
  EXPECT_TRUE(log.has("rpgfix:add vehicle data"));
  EXPECT_EQ(read_file(prefixed(".veh")), vehicle_lump({boat, cart}));
  EXPECT_EQ(gamedata_game.gen[genHighestVehicle], 1);
  EXPECT_FALSE(fs::exists(tmpdir + kDefaultVehicleLump)) << "the unpacked copy is removed";
  EXPECT_TRUE(error_screens.empty());
}

// A missing data file is not fatal: the call still returns true, shows one error, writes no ".veh"
// and leaves the highest vehicle index as it was.
TEST_F(MissingLumpsTest, WithoutTheEngineDataFileTheGameStaysWithoutVehicles) {
  gamedata_game.gen[genHighestVehicle] = 3;
  ASSERT_TRUE(create_missing_vehicles());
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("Data file data/tarnwick.new not found"), std::string::npos) << error_screens[0];
  EXPECT_FALSE(fs::exists(prefixed(".veh")));
  EXPECT_EQ(gamedata_game.gen[genHighestVehicle], 3);
}

TEST_F(MissingLumpsTest, TheEngineDataFileIsNotTakenFromTheCurrentFolder) {
  // A "tarnwick.new" beside the game (the current folder during play) is not the engine's.
  VehicleDefinition stray;
  stray.name = "Stray";
  ASSERT_EQ(GameBuilder().add_lump(kDefaultVehicleLump, vehicle_lump({stray})).write_rpg(kEngineDataFile), "");
  create_missing_vehicles();
  EXPECT_FALSE(fs::exists(prefixed(".veh")));
  EXPECT_EQ(error_screens.size(), 1u);
}

TEST_F(MissingLumpsTest, AttackDataIsZeroRecordsAndTheRecycledEnemyWordsAreCleared) {
  const int32_t enemy_words = CURBINSIZE(binDT1) / 2;
  // Replaces the fixture's size table, under which the binATTACK size check below would already
  // hold before the call.
  write_game(GameBuilder()
                 .add_lump("binsize.bin", binsize_lump({0, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                 .add_lump("quest.dt1", pattern_records(enemy_words, 2)));
  // These are highest indices, not counts: 2 means three attack records, and 1 below means two
  // enemy records.
  gamedata_game.gen[genHighestAttack] = 2;
  gamedata_game.gen[genHighestEnemy] = 1;
  LogWatch log;
  create_missing_attack_data();
  EXPECT_EQ(GETBINSIZE(binATTACK), CURBINSIZE(binATTACK));
  EXPECT_EQ(read_file(game_file("attack.bin")), std::string(3 * CURBINSIZE(binATTACK), '\0'));
  const std::string enemies = read_file(prefixed(".dt1"));
  ASSERT_EQ(enemies.size(), 2u * enemy_words * 2);
  for (int32_t r = 0; r < 2; ++r)
    for (int32_t w = 0; w < enemy_words; ++w) {
      // Words 17 to 52, both included, are cleared and the rest survive. In record 1, word 16
      // stays 1017, word 17 becomes 0 and word 53 stays 1054.
      const int32_t want = w >= 17 && w <= 52 ? 0 : r * 1000 + w + 1;
      ASSERT_EQ(word_at(enemies, (r * enemy_words + w) * 2), want) << r << " " << w;
    }
  const std::string text = log.text();
  EXPECT_LT(text.find("rpgfix:Init extended attack data..."), text.find("rpgfix:Re-init recycled enemy data..."));

  // Without enemies no enemy lump is made.
  fs::remove(game_file("attack.bin"));
  // "attack.bin" had to go too, since its presence alone makes the call skip the enemies.
  fs::remove(prefixed(".dt1"));
  LogWatch quiet;
  create_missing_attack_data();
  EXPECT_FALSE(fs::exists(prefixed(".dt1")));
  EXPECT_FALSE(quiet.has("! ")) << quiet.text();

  // With "attack.bin" there, the enemies are left alone.
  const std::string before = pattern_records(enemy_words, 2);
  // The call before this one made "attack.bin" again, so just the enemy lump has to be restored.
  write_game(GameBuilder().add_lump("quest.dt1", before));
  create_missing_attack_data();
  EXPECT_EQ(read_file(prefixed(".dt1")), before);
}

TEST_F(MissingLumpsTest, OldSongNameFields) {
  // "\r\n" counts as one line end, so "a\nb\r\nc\rd" gives four names, while two "\n" in a row
  // leave an empty name between them. Blanks inside quotes stay; those between the closing quote
  // and the comma go.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;  // the first names; the rest ""
  } cases[] = {
      {"commas", "Intro,Battle,Town", {"Intro", "Battle", "Town"}},
      {"line ends of every kind", "a\nb\r\nc\rd", {"a", "b", "c", "d"}},
      {"empty fields kept in place", "a,,c\n\ne", {"a", "", "c", "", "e"}},
      {"blanks trimmed", "  Intro  ,\tBattle\t", {"Intro", "Battle"}},
      {"blanks inside kept", "Final  Boss", {"Final  Boss"}},
      {"quotes keep commas and blanks", "\"Hey, you \" ,x", {"Hey, you ", "x"}},
      {"a line end closes quotes", "\"open\nnext", {"open", "next"}},
      {"no trailing field after the last line end", "a\n", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> want = c.want;
    // The parser returns a full-length list whatever the input, so the expected names are padded
    // with "".
    want.resize(kOldSongNames);
    EXPECT_EQ(parse_old_song_names(c.text), want);
  }
  // At most 100 fields, each cut at 1024 bytes, also when fed in pieces.
  std::string many;
  for (int32_t i = 0; i < 150; ++i) many += (i == 3 ? std::string(5000, 'x') : "s" + std::to_string(i)) + ",";
  OldSongNameParser parser;
  // Pieces of 7 bytes split names from their commas, so the parser must carry its state from one
  // feed to the next. Field 3 spans hundreds of pieces, and its cut must not shift later fields:
  // index 99 is still "s99", and "s100" onward are dropped.
  for (size_t at = 0; at < many.size(); at += 7) parser.feed(std::string_view(many).substr(at, 7));
  const std::vector<std::string> names = parser.finish();
  ASSERT_EQ(names.size(), 100u);
  EXPECT_EQ(names[3], std::string(1024, 'x'));
  EXPECT_EQ(names[99], "s99");
}

TEST_F(MissingLumpsTest, SongNamesAndTheLastSong) {
  // The last song is the highest index found among names and song files: "quest.7" with
  // "song12.mid" gives 12. If nothing above song 0 turns up, 99 is used.
  struct Case {
    const char* name;
    GameBuilder game;
    int32_t last;
    std::vector<std::string> names;  // of the first records
  } cases[] = {
      {"named songs", GameBuilder().add_lump("quest.sng", "Intro,Battle\r\nTown\r\n"), 2, {"Intro", "Battle", "Town"}},
      {"an old song lump and a .mid file",
       GameBuilder().add_lump("quest.7", "x").add_lump("song12.mid", "x").add_lump("quest.sng", ""), 12, {""}},
      {"song 0 alone is not counted", GameBuilder().add_lump("quest.sng", "Only"), 99, {"Only", ""}},
      {"nothing at all", GameBuilder(), 99, {""}},
      {"a name longer than 30 characters is cut",
       GameBuilder().add_lump("quest.sng", "," + std::string(40, 'n')), 1, {"", std::string(30, 'n')}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Song files left by an earlier case, such as "song12.mid", would raise the last song of the
    // next.
    fs::remove_all(workingdir);
    fs::create_directories(workingdir);
    write_game(c.game.add_lump("binsize.bin", binsize_lump({616, 84, 0})));
    // No valid index, so an entry the call failed to set would show.
    gamedata_game.gen[genHighestSong] = -5;
    create_missing_song_data();
    EXPECT_EQ(gamedata_game.gen[genHighestSong], c.last);
    EXPECT_EQ(GETBINSIZE(binSONGDATA), CURBINSIZE(binSONGDATA));
    const std::string bytes = read_file(game_file("songdata.bin"));
    // The last song is an index, so 2 means three records and 99 means a hundred.
    ASSERT_EQ(bytes.size(), static_cast<size_t>((c.last + 1) * CURBINSIZE(binSONGDATA)));
    for (size_t i = 0; i < c.names.size(); ++i) {
      const std::string& name = c.names[i];
      // A record is a length word and 30 characters, 32 bytes in all. "Town" is stored as 4, its
      // four letters and 26 zero bytes.
      const std::string record = bytes.substr(i * 32, 32);
      EXPECT_EQ(word_at(record, 0), static_cast<int32_t>(name.size())) << i;
      EXPECT_EQ(record.substr(2, name.size()), name) << i;
      EXPECT_EQ(record.substr(2 + name.size()), std::string(30 - name.size(), '\0')) << i;
    }
  }
}

TEST_F(MissingLumpsTest, MasterPaletteFromTheOldLumpOrTheBuiltIn) {
  Palette old{};
  // Each channel follows a different ramp, so swapped channels would show.
  for (int32_t c = 0; c < 256; ++c) old[c] = rgba(c, 255 - c, (c * 3) & 255);
  write_game(GameBuilder().add_lump("quest.mas", mas_lump(old)));
  gamedata_game.gen[genHighestMasterPalette] = 4;
  std::vector<RGBcolor> work;
  LogWatch log;
  create_missing_palettes(work);
  EXPECT_TRUE(log.has("rpgfix:Upgrading Master Palette format..."));
  EXPECT_EQ(gamedata_game.gen[genHighestMasterPalette], 0);
  Palette saved{};
  LOADPALETTE(saved.data(), 0);
  ASSERT_EQ(work.size(), 256u);
  for (int32_t c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    // 6 bits a channel in ".mas": v becomes 4v + 3 (0 stays 0).
    const auto six = [](int v) { return v >> 2 ? (v >> 2) * 4 + 3 : 0; };
    // Both ends of the range survive: 254 >> 2 is 63, which gives 255, while 0 to 3 all give 0.
    EXPECT_EQ(saved[c].r, six(old[c].r));
    EXPECT_EQ(saved[c].g, six(old[c].g));
    EXPECT_EQ(work[c].b, saved[c].b);
  }

  // Neither lump: the built-in palette, logged.
  fs::remove_all(workingdir);
  // Emptying the folder also removes the palette file made above, which would otherwise count as
  // existing and be left alone.
  fs::create_directories(workingdir);
  gamedata_game.gen[genHighestMasterPalette] = 4;
  LogWatch missing;
  create_missing_palettes(work);
  EXPECT_TRUE(missing.has("! Warning: " + lumpprefix + ".mas does not exist (which should never happen)"));
  EXPECT_EQ(gamedata_game.gen[genHighestMasterPalette], 0);
  LOADPALETTE(saved.data(), 0);
  const Palette builtin = builtin_palette();
  for (int32_t c = 0; c < 256; ++c) EXPECT_EQ(saved[c].r, builtin[c].r) << c;
}

TEST_F(MissingLumpsTest, AnExistingPaletteFileIsLeftAlone) {
  const std::string palettes = palettes_bin_lump({builtin_palette(), builtin_palette()});
  write_game(GameBuilder().add_lump("palettes.bin", palettes));
  gamedata_game.gen[genHighestMasterPalette] = 1;
  std::vector<RGBcolor> work;
  create_missing_palettes(work);
  EXPECT_EQ(read_file(game_file("palettes.bin")), palettes);
  EXPECT_EQ(gamedata_game.gen[genHighestMasterPalette], 1);
}

TEST_F(MissingLumpsTest, GeneralDataDefaults) {
  // The master palette is clamped to 0 up to the highest one: 5 with a highest of 2 becomes 2, and
  // -1 becomes 0. A threshold of exactly 0 becomes 20; other values are kept, even -3.
  struct Case {
    int32_t palette, last_palette, weak_hero, weak_enemy;
    int32_t want_palette, want_hero, want_enemy;
  } cases[] = {
      {5, 2, 0, 0, 2, 20, 20},
      {-1, 2, 35, 1, 0, 35, 1},
      {1, 2, -3, 0, 1, -3, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.palette);
    gamedata_game.gen[genMasterPalette] = c.palette;
    gamedata_game.gen[genHighestMasterPalette] = c.last_palette;
    gamedata_game.gen[genWeakPictureThreshold] = c.weak_hero;
    gamedata_game.gen[genWeakEnemyThreshold] = c.weak_enemy;
    apply_general_data_defaults();
    EXPECT_EQ(gamedata_game.gen[genMasterPalette], c.want_palette);
    EXPECT_EQ(gamedata_game.gen[genWeakPictureThreshold], c.want_hero);
    EXPECT_EQ(gamedata_game.gen[genWeakEnemyThreshold], c.want_enemy);
  }
}

TEST_F(MissingLumpsTest, ShopStuffIsCreatedEmptyAndKeptWhenThere) {
  create_missing_shop_stuff();
  // Checked with ASSERT because file_size throws if the file is missing.
  ASSERT_TRUE(fs::exists(prefixed(".stf")));
  EXPECT_EQ(fs::file_size(prefixed(".stf")), 0u);
  write_game(GameBuilder().add_lump("quest.stf", "stuff"));
  create_missing_shop_stuff();
  EXPECT_EQ(read_file(prefixed(".stf")), "stuff");
}

TEST_F(MissingLumpsTest, DefaultMenuReplacesMenuZeroWhenItsItemsAreMissing) {
  struct Case {
    bool sound_effects;
    int32_t items;
  } cases[] = {{false, 11}, {true, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sound_effects);
    // The items made in the first round would turn the second call into a no-op. In the first
    // round there is nothing to remove, which fs::remove accepts.
    fs::remove(game_file("menuitem.bin"));
    // Two menus, no items: record 0 becomes the main menu, record 1 stays.
    const MenuLumps old = menu_lumps({[](MenuDef& m) { m.box_style = 7; }, [](MenuDef& m) { m.box_style = 5; }});
    write_game(GameBuilder().add_lump("menus.bin", old.menus));
    gamedata_game.gen[genHighestMenu] = 1;
    gamedata_game.gen[genHighestMenuItem] = 0;
    LogWatch log;
    create_missing_default_menu(c.sound_effects);
    EXPECT_TRUE(log.has("rpgfix:Creating default menu file..."));
    MenuDef main, second;
    LOADMENUDATA(game_menu_paths(), main, 0);
    LOADMENUDATA(game_menu_paths(), second, 1);
    EXPECT_EQ(menu_item_count(main), c.items);
    EXPECT_EQ(main.box_style, 0);
    EXPECT_TRUE(main.fuzzy_box);
    EXPECT_EQ(second.box_style, 5);
    // The two old menus had no items, so the new main menu's are the only ones and the highest
    // index is their count less one: 10 or 11.
    EXPECT_EQ(gamedata_game.gen[genHighestMenuItem], c.items - 1);
  }
  // With "menuitem.bin" there nothing changes.
  const std::string items = read_file(game_file("menuitem.bin"));
  // The file holds the 12 items of the round with sound effects, so rebuilding it with false would
  // give 11 and change the bytes.
  create_missing_default_menu(false);
  EXPECT_EQ(read_file(game_file("menuitem.bin")), items);
}

}  // namespace
