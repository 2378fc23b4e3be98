// The input as a tile-map file, read with LOADTILEMAPS (plain and verifying),
// LOADTILEMAP and GETTILEMAPINFO, then drawn: every layer must hold exactly its
// clamped size, agree with the bytes, and a good query must match the load.
// The input also serves as a ".tap" lump for the tile animations.
#include "fuzzsupport.h"

#include "gamedata/tileanims.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "gfx/frame.h"
#include "os/filelayer.h"
#include "os/workingdir.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  close_lazily_closed_files();
  const std::string path = fuzz::write_input("map.t00", data, size);
  std::vector<TileMap> layers;
  const bool loaded = LOADTILEMAPS(layers, path);
  for (size_t i = 0; loaded && i < layers.size(); ++i) {
    const TileMap& t = layers[i];
    if (!IN_BOUND(t.wide, 16, 32678) || !IN_BOUND(t.high, 10, 32678))
      fuzz::finding("LOADTILEMAPS size unclamped");
    const size_t n = static_cast<size_t>(t.wide) * t.high;
    if (t.data.size() != n) fuzz::finding("LOADTILEMAPS layer size");
    const size_t start = 11 + i * n;
    for (size_t k : {size_t{0}, n / 2, n - 1}) {
      const uint8_t want = start + k < size ? data[start + k] : 0;
      if (t.data[k] != want) fuzz::finding("LOADTILEMAPS tile " + std::to_string(k));
    }
  }
  TilemapInfo info;
  if (GETTILEMAPINFO(path, info) &&
      (!loaded || static_cast<int32_t>(layers.size()) != info.layers))
    fuzz::finding("GETTILEMAPINFO disagrees with LOADTILEMAPS");
  std::vector<TileMap> verified;
  LOADTILEMAPS(verified, path, true);
  TileMap one;
  LOADTILEMAP(one, path);

  if (loaded && !layers.empty()) {
    Frame* strip = FRAME_NEW(20, 3200, 1, true);
    Frame* dest = FRAME_NEW(64, 48, 1, true);
    for (int32_t edge : {0, -1}) {
      SETOUTSIDE(edge);
      SETANIM(-1000, 7);
      DRAWMAP(layers[0], -30, 15, strip, dest, true, 1, &one, nullptr, default_drawoptions);
    }
    FRAME_UNLOAD(&strip);
    FRAME_UNLOAD(&dest);
  }

  lumpprefix = fuzz::folder() + "game";
  fuzz::write_input("game.tap", data, size);
  TileAnimState st[2];
  int32_t pats[kTileAnimRecordWords] = {};
  for (int32_t ts : {0, 1, 1000}) {
    LOAD_TILE_ANIMS(ts, pats);
    for (int tick = 0; tick < 20; ++tick) CYCLETILE(st, pats, [](int32_t tag) { return tag % 2 == 0; });
    for (int32_t tile : {0, 159, 160, 255}) TILE_ANIM_DEANIMATE_TILE(tile, pats);
  }
  close_lazily_closed_files();
  return 0;
}
