// The map builder's two outputs agree: what install() puts into the current
// map is what the game-data readers get back from its lumps.
#include "support/mapbuilder.h"

#include "../gamedata/gamedatatest.h"
#include "formats/recordfile.h"
#include "gamedata/maplumps.h"
#include "gamedata/names.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/npcinstances.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(MapBuilderTest, WallArtLegend) {
  // The extra entry 'x' joins the harm bit and a left wall, 64 + 8 = 72, a value that no single
  // default character gives.
  const TileMap t = wallmap_from_art({"#.2H", "^>v<", "9AOx"}, {{'x', 64 | 8}});
  EXPECT_EQ(t.wide, 4);
  EXPECT_EQ(t.high, 3);
  EXPECT_EQ(t.data, (std::vector<uint8_t>{15, 0, 2, 64, 1, 2, 4, 8, 9, 16, 128, 72}));
}

using MapBuilderLumpsTest = GameDataTest;

// Writes two maps to a game, installs the second, then reads each of its lumps back and compares
// them with the installed state.
TEST_F(MapBuilderLumpsTest, LumpsReadBackAsInstalled) {
  NpcDefinition villager;
  villager.picture = 3;
  villager.activation = 1;
  // The tile-map files hold at least 16 x 10 tiles.
  std::vector<std::string> art(10, std::string(16, '.'));
  // Built before the art is edited, so only the second map gets the wall and the overhead tile.
  MapBuilder first(art);
  first.name("Meadow");
  // Row 0, column 2 is element 2 of the wall data; row 1, column 0 is element 16. Both are checked
  // by index below.
  art[0][2] = '>';
  art[1][0] = 'O';
  using Rows = std::vector<std::vector<uint8_t>>;
  // The two layers and the foe map all differ, so a mixed-up lump or layer order shows.
  Rows tiles(10, std::vector<uint8_t>(16, 0)), upper = tiles, foes = tiles;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 16; ++x) tiles[y][x] = static_cast<uint8_t>(x + y);
  upper[3][15] = 1;
  foes[0][1] = 2;
  MapBuilder second(art);
  second.wraps()
      .gmap(14, 7)
      .layer(tiles)
      .layer(upper)
      .foes(foes)
      .zone(5, 1, 1, 2, 2, "Pond")
      .npc_def(villager)
      .npc(0, {2, 1}, 3)
      .door(3, 0)
      .door_link({0, 0, 1, 0, 0})
      .name("Cave");
  // The game's record sizes are this engine's, so the map record is too.
  GameBuilder game;
  // States this engine's size for every record type, so the loaded game's GETBINSIZE matches the
  // size add_maps used by default.
  std::vector<int32_t> sizes;
  for (int32_t e = 0; e < kBinsizeEntries; e++) sizes.push_back(CURBINSIZE(e));
  game.add_lump("binsize.bin", binsize_lump(sizes));
  add_maps(game, archinym, {first, second});
  write_game(game);
  // The map record is read further down with this size, so a mismatch ends the test here.
  ASSERT_EQ(GETBINSIZE(binMAP), CURBINSIZE(binMAP));

  second.install();
  EXPECT_EQ(state_game.mapsize.x, 16);
  EXPECT_EQ(state_game.mapsize.y, 10);
  EXPECT_EQ(state_game.gmap[5], 1);
  EXPECT_EQ(state_game.gmap[14], 7);

  TileMap walls;
  // The second map is maps[1], so its lumps carry number 1.
  LOADTILEMAP(walls, MAPLUMPNAME(1, "p"));
  EXPECT_EQ(walls.data, state_game.wallmap.data);
  EXPECT_EQ(walls.data[2], 2);
  EXPECT_EQ(walls.data[16], 128);
  std::vector<TileMap> layers;
  LOADTILEMAPS(layers, MAPLUMPNAME(1, "t"));
  // Stops before the layers are indexed if the count is wrong.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].data, state_game.maplayers[0].data);
  EXPECT_EQ(layers[1].data, state_game.maplayers[1].data);
  TileMap foe_layer;
  LOADTILEMAP(foe_layer, MAPLUMPNAME(1, "e"));
  EXPECT_EQ(foe_layer.data, state_game.foemap.data);

  ZoneMap zones;
  LOADZONEMAP(zones, MAPLUMPNAME(1, "z"));
  // The zone starts at (1, 1) and is 2 x 2, so (2, 2) is its last tile and (0, 0) lies just
  // outside.
  EXPECT_TRUE(CHECKZONEATTILE(zones, 5, 2, 2));
  EXPECT_FALSE(CHECKZONEATTILE(zones, 5, 0, 0));
  EXPECT_TRUE(CHECKZONEATTILE(state_game.zonemap, 5, 2, 2));
  DELETEZONEMAP(zones);

  std::vector<NpcDefinition> defs;
  LOADNPCD(MAPLUMPNAME(1, "n"), defs);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0], state_game.npool[0][0]);
  std::array<NpcInstance, kMaxNpcInstances> placed{};
  LOADNPCL(MAPLUMPNAME(1, "l"), placed);
  EXPECT_EQ(placed[0].x, state_play.npc[0].x);
  // Tile row 1 times 20 pixels.
  EXPECT_EQ(placed[0].y, 20);
  EXPECT_EQ(placed[0].id, state_play.npc[0].id);
  EXPECT_EQ(placed[0].dir, 3);
  // Only one NPC was placed, so the next slot must read back as empty.
  EXPECT_EQ(placed[1].id, 0);
  CLEANNPCL(placed);

  std::array<DoorRecord, 100> doors{};
  // The doors of all maps share one lump; the last argument picks map 1.
  DESERDOORS(lumpprefix + ".dox", doors, 1);
  EXPECT_TRUE(doors[0].exists);
  EXPECT_EQ(doors[0].x, GAMESTATE.map.door[0].x);
  EXPECT_FALSE(doors[1].exists);
  std::array<DoorLink, 200> links{};
  DESERDOORLINKS(MAPLUMPNAME(1, "d"), links);
  EXPECT_EQ(links[0].dest_map, 1);

  std::vector<int32_t> record(static_cast<size_t>(GETBINSIZE(binMAP) / 2), 0);
  // Record 1 of the shared lump, the second map's settings.
  ASSERT_TRUE(LOADRECORD(record, lumpprefix + ".map", GETBINSIZE(binMAP) / 2, 1, true, false));
  EXPECT_EQ(record[5], 1);
  EXPECT_EQ(record[14], 7);
  EXPECT_EQ(GETMAPNAME(0), "Meadow");
  EXPECT_EQ(GETMAPNAME(1), "Cave");
}

}  // namespace
