/*
 * Builds tile-map test data in memory, then serializes it to byte strings. Layers made by
 * pattern_layer or layer_from_rows go into tilemap_file, while tilemap_file_raw writes the same
 * 11-byte header from bare numbers, so sizes and tile bytes can disagree. Animation patterns pass
 * from tile_anim_pattern through tile_anim_record to tap_lump. No state is kept between calls.
 */
#include "support/tilemaplumps.h"

#include "gfx/frame.h"
#include "support/gamebuilder.h"

TileMap pattern_layer(int32_t wide, int32_t high, int32_t layernum, int32_t seed, int32_t modulo) {
  TileMap t;
  t.wide = wide;
  t.high = high;
  t.layernum = layernum;
  t.data.resize(static_cast<size_t>(wide) * high);
  // Tiles are stored row by row: at width 16 and seed 7, tile (2, 1) is byte 18 and holds 2 + 3 +
  // 7 = 12.
  for (int32_t y = 0; y < high; ++y)
    for (int32_t x = 0; x < wide; ++x)
      t.data[static_cast<size_t>(y) * wide + x] = static_cast<uint8_t>((x + y * 3 + seed) % modulo);
  return t;
}

TileMap layer_from_rows(const std::vector<std::vector<uint8_t>>& rows, int32_t layernum) {
  TileMap t;
  t.high = static_cast<int32_t>(rows.size());
  // Only the first row sets the width, so a row of another length would shift every tile after it.
  t.wide = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  t.layernum = layernum;
  for (const auto& r : rows) t.data.insert(t.data.end(), r.begin(), r.end());
  return t;
}

std::vector<TileMap> pattern_layers(int32_t wide, int32_t high, int32_t count) {
  std::vector<TileMap> v;
  for (int32_t i = 0; i < count; ++i) v.push_back(pattern_layer(wide, high, i, i * 7));
  return v;
}

std::string tilemap_file(const std::vector<TileMap>& layers, const std::string& header7) {
  const int32_t w = layers.empty() ? 0 : layers[0].wide, h = layers.empty() ? 0 : layers[0].high;
  // A longer header is cut to 7 bytes, but a shorter one isn't padded and would move the size
  // words.
  std::string out = header7.substr(0, 7) + le16(static_cast<uint16_t>(w)) +
                    le16(static_cast<uint16_t>(h));
  for (const TileMap& t : layers) {
    // Every layer takes the first layer's size: missing tiles become 0, surplus ones are dropped.
    std::string tiles(static_cast<size_t>(w) * h, '\0');
    for (size_t i = 0; i < tiles.size() && i < t.data.size(); ++i)
      tiles[i] = static_cast<char>(t.data[i]);
    out += tiles;
  }
  return out;
}

std::string tilemap_file_raw(int16_t wide, int16_t high, size_t tiles) {
  std::string out = std::string(7, '\0') + le16(static_cast<uint16_t>(wide)) +
                    le16(static_cast<uint16_t>(high));
  for (size_t i = 0; i < tiles; ++i) out += static_cast<char>(i % 251);
  return out;
}

std::array<int32_t, 20> tile_anim_pattern(int32_t first, int32_t stoptag, const TileAnimOps& ops) {
  std::array<int32_t, 20> p{};
  p[0] = first;
  p[1] = stoptag;
  // Ops fill 2..10 and their values 11..19; a tenth pair is ignored.
  for (size_t i = 0; i < ops.size() && i < 9; ++i) {
    p[2 + i] = ops[i].first;
    p[11 + i] = ops[i].second;
  }
  return p;
}

std::array<int32_t, 40> tile_anim_record(const std::array<int32_t, 20>& a,
                                         const std::array<int32_t, 20>& b) {
  std::array<int32_t, 40> r{};
  for (int i = 0; i < 20; ++i) {
    r[i] = a[i];
    r[20 + i] = b[i];
  }
  return r;
}

std::string tap_lump(const std::vector<std::array<int32_t, 40>>& records) {
  std::vector<std::vector<int16_t>> recs;
  for (const auto& r : records) recs.emplace_back(r.begin(), r.end());
  return record_lump(40, recs);
}

Frame* tile_strip(int32_t ntiles, bool holes) {
  Frame* fr = FRAME_NEW(kTileSize, kTileSize * ntiles, 1, true);
  for (int32_t t = 0; t < ntiles; ++t)
    for (int32_t y = 0; y < kTileSize; ++y)
      for (int32_t x = 0; x < kTileSize; ++x)
        fr->image[(t * kTileSize + y) * fr->pitch + x] =
            holes && x < 5 && y < 5 ? 0 : tile_colour(t);
  return fr;
}
