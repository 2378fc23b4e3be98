/*
 * Moves tile map layers between memory and files and checks the exact bytes, the repair or refusal
 * of bad sizes, merging, and the other map data read alongside: layer names, a position offset and
 * tile animation records. A map file is an 11-byte header followed by one byte per tile, layer
 * after layer. Tests usually write bytes, load them and compare the layers. Files can stay open
 * after use, so close_lazily_closed_files has to run before one is replaced behind the loader's
 * back, which put does.
 */
#include "gamedata/tilemaps.h"

#include <gtest/gtest.h>

#include "gamedata/gamedatatest.h"
#include "gamedata/maplumps.h"
#include "gamedata/tileanims.h"
#include "support/tilemaplumps.h"

namespace {

class TileMapFileTest : public GameDataTest {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    // A handle kept from an earlier load must be let go first, or the next load might not see the
    // new bytes.
    close_lazily_closed_files();
    write_file_bytes(name, bytes);
    return name;
  }
};

TEST_F(TileMapFileTest, WritersGiveTheExactLayoutAndReadBack) {
  std::vector<TileMap> three = pattern_layers(20, 15, 3);
  ASSERT_TRUE(SAVETILEMAPS(three, "t3"));
  const std::string bytes = read_file_bytes("t3");
  EXPECT_EQ(bytes, tilemap_file(three));
  // The 11-byte header and three layers of 20 x 15 = 300 tiles.
  EXPECT_EQ(bytes.size(), 911u);
  std::vector<TileMap> back;
  ASSERT_TRUE(LOADTILEMAPS(back, "t3", true));
  ASSERT_EQ(back.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].layernum, i);
    EXPECT_EQ(back[i].data, three[i].data);
  }
  ASSERT_TRUE(SAVETILEMAPS(back, "t3b"));
  EXPECT_EQ(read_file_bytes("t3b"), bytes);

  TileMap one = pattern_layer(16, 10, 0);
  ASSERT_TRUE(SAVETILEMAP(one, "p1"));
  const std::string single = read_file_bytes("p1");
  ASSERT_EQ(single.size(), 171u);
  // The header here is seven zero bytes, then width and height as 16-bit words; the 160 tiles
  // follow.
  EXPECT_EQ(single.substr(0, 11), std::string(7, '\0') + le16(16) + le16(10));
}

TEST_F(TileMapFileTest, SizesLengthsAndLayerCounts) {
  const int64_t wh = 20 * 15;
  // The number of layers follows from the length: the bytes after the header divided by wide *
  // high, rounded down, so 905 / 300 gives 3. Loading repairs what it can: it raises the height 5
  // to 10, stops at 16 layers and makes at least one. GETTILEMAPINFO reports those files as bad,
  // but accepts trailing bytes. The first seven header bytes have no influence on either.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t load_w, load_h, load_layers;
    bool info_ok;
    std::string info_err;
  } cases[] = {
      {"size clamped up", tilemap_file_raw(300, 5, 300 * 10), 300, 10, 1, false,
       "Bad map size 300*5"},
      {"trailing bytes", tilemap_file_raw(20, 15, 3 * wh + 5), 20, 15, 3, true, ""},
      {"17 layers", tilemap_file(pattern_layers(20, 15, 17)), 20, 15, 16, false,
       "Too many layers: 17"},
      {"less than a layer", tilemap_file_raw(20, 15, 100), 20, 15, 1, false,
       "Bad file length or map size; 20*15, 111 bytes"},
      {"real header bytes", tilemap_file(pattern_layers(20, 15, 2), std::string("\xFD\x99\x99\0\0\x12\x34", 7)), 20,
       15, 2, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("t", c.bytes);
    std::vector<TileMap> layers;
    ASSERT_TRUE(LOADTILEMAPS(layers, "t"));
    ASSERT_EQ(static_cast<int32_t>(layers.size()), c.load_layers);
    EXPECT_EQ(layers[0].wide, c.load_w);
    EXPECT_EQ(layers[0].high, c.load_h);
    TilemapInfo info;
    EXPECT_EQ(GETTILEMAPINFO("t", info), c.info_ok);
    EXPECT_EQ(info.err, c.info_err);
  }
}

TEST_F(TileMapFileTest, ShortFilesReadZerosAndAbsurdSizesAreRefused) {
  put("short", tilemap_file_raw(16, 10, 50));
  TileMap t;
  LOADTILEMAP(t, "short");
  ASSERT_EQ(t.data.size(), 160u);
  // The raw file counts upwards, so 49 is its last tile; the remaining 110 of the 160 have to read
  // as zero.
  EXPECT_EQ(t.data[49], 49);
  EXPECT_EQ(t.data[50], 0);
  EXPECT_EQ(t.data[159], 0);

  // 32678 x 32678 on a 20-byte file: nothing is allocated.
  put("huge", tilemap_file_raw(32678, 32678, 9));
  std::vector<TileMap> layers(2);
  EXPECT_FALSE(LOADTILEMAPS(layers, "huge"));
  EXPECT_EQ(layers.size(), 2u);
  EXPECT_TRUE(layers[0].data.empty());
  // t still holds the 160 tiles of the short file. The refused load must empty it, and a block
  // lookup then gives -1.
  LOADTILEMAP(t, "huge");
  EXPECT_TRUE(t.data.empty());
  EXPECT_EQ(CALCBLOCK(t, 0, 0, 0, nullptr), -1);

  // verify refuses what the plain load clamps.
  put("odd", tilemap_file_raw(20, 15, 300 + 5));
  // 305 bytes are one layer of 300 and 5 left over.
  EXPECT_TRUE(LOADTILEMAPS(layers, "odd"));
  EXPECT_FALSE(LOADTILEMAPS(layers, "odd", true));
}

// A load reuses the buffers of layers of the same size: none of their old
// tiles may survive, in a whole file or past the end of a short one.
TEST_F(TileMapFileTest, LoadingOverLayersOfTheSameSizeKeepsNoOldTiles) {
  std::vector<TileMap> stale = pattern_layers(16, 10, 3);
  // With every old tile set to 0xEE, one that survives the load shows up in the comparisons.
  for (TileMap& t : stale) std::fill(t.data.begin(), t.data.end(), 0xEE);
  const std::vector<TileMap> three = pattern_layers(16, 10, 3);
  put("three", tilemap_file(three));
  std::vector<TileMap> layers = stale;
  ASSERT_TRUE(LOADTILEMAPS(layers, "three"));
  ASSERT_EQ(layers.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layers[i].data, three[i].data) << "layer " << i;

  put("short", tilemap_file_raw(16, 10, 50));
  // The expected layer is the file without its 11-byte header, plus 110 zeros to bring 50 tiles up
  // to 160.
  const std::string expect = read_file_bytes("short").substr(11) + std::string(110, '\0');
  layers = stale;
  ASSERT_TRUE(LOADTILEMAPS(layers, "short"));
  // The vector shrinks as well: three layers went in, but the file holds only part of one.
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(std::string(layers[0].data.begin(), layers[0].data.end()), expect);
  TileMap one = stale[0];
  LOADTILEMAP(one, "short");
  EXPECT_EQ(std::string(one.data.begin(), one.data.end()), expect);
}

TEST_F(TileMapFileTest, MissingFileIsShownAndKeepsTheArraysBounds) {
  std::vector<TileMap> layers = pattern_layers(16, 10, 3);
  LogWatch log;
  // The failed load empties the tiles but leaves all three entries, so code that goes through the
  // layers by index stays within the vector.
  EXPECT_FALSE(LOADTILEMAPS(layers, "nothere"));
  EXPECT_TRUE(log.has("Couldn't open tilemaps file nothere"));
  ASSERT_EQ(layers.size(), 3u);
  for (const TileMap& t : layers) EXPECT_TRUE(t.data.empty());
  TilemapInfo info;
  EXPECT_FALSE(GETTILEMAPINFO("nothere", info));
  EXPECT_EQ(info.err, "Couldn't open file");
  EXPECT_TRUE(log.has(" nothere: Couldn't open file")) << "a plain log line";
  EXPECT_FALSE(log.has("! nothere: Couldn't open file"));
}

TEST_F(TileMapFileTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  TileMap t = pattern_layer(16, 10, 0);
  LogWatch log;
  EXPECT_FALSE(SAVETILEMAP(t, "missing/dir/t"));
  EXPECT_TRUE(log.has("Couldn't write tilemap file missing/dir/t"));
  // A folder in the way of the rename: the write fails late.
  std::filesystem::create_directories("blocked/x");
  // The data goes to blocked.tmp first and is then renamed. A file can't replace a folder with
  // something in it, so that last step fails, and the temporary file must not stay behind.
  EXPECT_FALSE(SAVETILEMAP(t, "blocked"));
  EXPECT_TRUE(std::filesystem::is_directory("blocked/x"));
  EXPECT_FALSE(std::filesystem::exists("blocked.tmp"));
}

// A tile is taken from the new map where that differs from the base, and otherwise stays as it is
// in the live map. So tile 5, changed by the author alone, becomes 100; tile 6, changed in play
// alone, stays 90; and tile 7, changed by both, takes the author's 101.
TEST_F(TileMapFileTest, MergeTakesTheAuthorsChangesAndKeepsTheGames) {
  TileMap base = pattern_layer(16, 10, 0);
  TileMap authored = base;
  authored.data[5] = 100;
  authored.data[7] = 101;
  ASSERT_TRUE(SAVETILEMAP(base, "base"));
  ASSERT_TRUE(SAVETILEMAP(authored, "new"));
  TileMap live = base;
  live.data[6] = 90;
  live.data[7] = 91;
  EXPECT_TRUE(MERGETILEMAP(live, "new", "base"));
  EXPECT_EQ(live.data[5], 100);
  EXPECT_EQ(live.data[6], 90);
  EXPECT_EQ(live.data[7], 101);

  std::vector<TileMap> livemaps = {live, live};
  livemaps[1].layernum = 1;
  std::vector<TileMap> newmaps = {authored, authored}, bases = {base, base, base};
  newmaps[1].data[9] = 1;
  ASSERT_TRUE(SAVETILEMAPS(newmaps, "new2"));
  ASSERT_TRUE(SAVETILEMAPS(bases, "base3"));
  EXPECT_TRUE(MERGETILEMAPS(livemaps, "new2", "base3"));  // the base may have more layers
  EXPECT_EQ(livemaps[1].data[9], 1);

  TileMap other = pattern_layer(17, 10, 0);
  ASSERT_TRUE(SAVETILEMAP(other, "wider"));
  // Kept to show that the refused merge, 17 tiles wide against 16, changes no tile of live.
  const TileMap before = live;
  LogWatch log;
  EXPECT_FALSE(MERGETILEMAP(live, "wider", "base"));
  EXPECT_TRUE(log.has("MergeTilemap: nonmatching map sizes!"));
  MERGETILEMAPS(livemaps, "new2", "new2");
  EXPECT_FALSE(MERGETILEMAPS(livemaps, "base3", "base3"));  // more layers than the live map
  EXPECT_EQ(live.data, before.data);
  EXPECT_TRUE(log.has("MergeTilemap: nonmatching map sizes/num layers!"));
}

TEST_F(TileMapFileTest, CleanCopyAndUnload) {
  std::vector<TileMap> layers;
  CLEANTILEMAPS(layers, 20, 12, 3);
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[2].layernum, 2);
  EXPECT_EQ(layers[2].data, std::vector<uint8_t>(240, 0));
  TileMap src = pattern_layer(16, 10, 4);
  // The copy brings over the tiles and the size, but the target keeps its own layer number, 1.
  COPYTILEMAP(layers[1], src);
  EXPECT_EQ(layers[1].layernum, 1);
  EXPECT_EQ(layers[1].data, src.data);
  UNLOADTILEMAP(layers[1]);
  // Unloading twice is allowed. The size outlives the tiles, so a read has to notice that the data
  // is gone and return the fallback 77.
  UNLOADTILEMAP(layers[1]);
  EXPECT_EQ(layers[1].wide, 16);
  EXPECT_EQ(READBLOCK(layers[1], 0, 0, 77), 77);
}

TEST_F(TileMapFileTest, MapLumpNamesAndLayerNames) {
  // Below 100 the map number is part of the extension, with two digits: 7 gives .t07. From 100 on
  // it becomes the file name and the letter the extension. A negative number is logged but still
  // yields a name.
  EXPECT_EQ(MAPLUMPNAME(7, "t"), lumpprefix + ".t07");
  EXPECT_EQ(MAPLUMPNAME(99, "t"), lumpprefix + ".t99");
  EXPECT_EQ(MAPLUMPNAME(100, "t"), workingdir + "/100.t");
  LogWatch log;
  EXPECT_EQ(MAPLUMPNAME(-3, "p"), lumpprefix + ".p-3");
  EXPECT_TRUE(log.has("maplumpname: Bad map -3"));

  std::vector<int32_t> gmap(400, 0);
  // Each layer name has 21 words, counted from word 34: the length first, then the characters.
  // Layer 2 therefore starts at 34 + 42 = 76.
  gmap[34 + 2 * 21] = 3;
  gmap[34 + 2 * 21 + 1] = 'F' | 'o' << 8;  // two characters a word, the first low
  gmap[34 + 2 * 21 + 2] = 'g';
  EXPECT_EQ(READ_MAP_LAYER_NAME(gmap, 2), "Fog");
  // Name 16 would start at word 34 + 16 * 21 = 370, beyond the 16 layers, so an empty name comes
  // back.
  EXPECT_EQ(READ_MAP_LAYER_NAME(gmap, 16), "");
  EXPECT_TRUE(log.has("read_map_layer_name: layernum too high"));
}

TEST_F(TileMapFileTest, MapPositionOffsetIsWords20And21) {
  put(game_file("binsize.bin"), binsize_lump({0, 64, 0, 0, 100}));
  // Record sizes are cached, so without this GETBINSIZE could still answer from before the lump
  // was written. Entry 4 is 100 bytes, or 50 words.
  CLEAR_BINSIZE_CACHE();
  const int32_t words = GETBINSIZE(4) / 2;
  ASSERT_EQ(words, 50);
  std::vector<int16_t> rec(words, 0);
  rec[20] = 2;
  rec[21] = -1;
  // Record 0 is all nines, so a read from the wrong record can't pass for 2 and -1.
  put(lumpprefix + ".map", record_lump(words, {std::vector<int16_t>(words, 9), rec}));
  const XYPair off = LOAD_MAP_POS_SAVE_OFFSET(1);
  EXPECT_EQ(off.x, 2);
  EXPECT_EQ(off.y, -1);
  std::filesystem::remove(lumpprefix + ".map");
  close_lazily_closed_files();
  const XYPair none = LOAD_MAP_POS_SAVE_OFFSET(1);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST_F(TileMapFileTest, TapRecordsAndDeanimation) {
  std::vector<std::array<int32_t, 40>> recs(6);
  for (int i = 0; i < 6; ++i) recs[i].fill(i * 100);
  put(lumpprefix + ".tap", tap_lump(recs));
  std::array<int32_t, 41> buf{};
  // The extra element is a guard: a load may fill only the 40 values of a record.
  buf[40] = 12345;
  LOAD_TILE_ANIMS(3, buf);
  EXPECT_EQ(buf[0], 300);
  EXPECT_EQ(buf[39], 300);
  EXPECT_EQ(buf[40], 12345);

  std::array<int32_t, 40> five{};
  for (int i = 0; i < 40; ++i) five[i] = i - 20;
  const std::string before = read_file_bytes(lumpprefix + ".tap");
  SAVE_TILE_ANIMS(5, five);
  close_lazily_closed_files();
  const std::string after = read_file_bytes(lumpprefix + ".tap");
  // A record is 40 words of two bytes, so record 5 starts at byte 5 * 80 = 400. Saving it must
  // leave the five before it untouched, and -20 must survive as a signed word.
  EXPECT_EQ(after.substr(0, 400), before.substr(0, 400));
  EXPECT_EQ(after.substr(400, 2), le16(static_cast<uint16_t>(-20)));
  LOAD_TILE_ANIMS(5, buf);
  EXPECT_EQ(buf[0], -20);

  LogWatch log;
  // A bad tileset number leaves the buffer alone, and asking twice logs the complaint only once.
  LOAD_TILE_ANIMS(-1, buf);
  LOAD_TILE_ANIMS(-1, buf);
  EXPECT_EQ(buf[0], -20);
  EXPECT_EQ(log_count("Corrupt map data: invalid tileset -1 loading animations"), 1);

  std::array<int32_t, 40> pats{};
  // Tiles 160 to 207 map onto the first pattern's start and 208 to 255 onto the second's, which is
  // element 20. So 207 gives 32 + 47 = 79 and 255 gives 100 + 47 = 147, while 159 is not animated
  // and stays.
  pats[0] = 32;
  pats[20] = 100;
  const int32_t cases[][2] = {{159, 159}, {160, 32}, {207, 79}, {208, 100}, {255, 147}};
  for (const auto& c : cases) EXPECT_EQ(TILE_ANIM_DEANIMATE_TILE(c[0], pats), c[1]) << c[0];
}

}  // namespace
