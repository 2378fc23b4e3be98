/*
 * Loads and stores per-tileset animation records in the game's ".tap" lump and maps animated tile
 * numbers back; buffers are cut to one record first.
 */
#include "gamedata/tileanims.h"

#include <algorithm>
#include <string>

#include "formats/recordfile.h"
#include "os/debug.h"
#include "os/workingdir.h"

namespace {
std::string tap_lump() { return lumpprefix + ".tap"; }
}  // namespace

void LOAD_TILE_ANIMS(int32_t tileset, std::span<int32_t> buf) {
  if (tileset < 0) {
    const std::string msg =
        "Corrupt map data: invalid tileset " + std::to_string(tileset) + " loading animations";
    ONETIME_DEBUG(errShowError, msg.c_str());
    return;
  }
  LOADRECORD(buf.first(std::min<size_t>(buf.size(), kTileAnimRecordWords)), tap_lump(),
             kTileAnimRecordWords, tileset, false, false);
}

void SAVE_TILE_ANIMS(int32_t tileset, std::span<const int32_t> buf) {
  STORERECORD(buf.first(std::min<size_t>(buf.size(), kTileAnimRecordWords)), tap_lump(),
              kTileAnimRecordWords, tileset);
}

int32_t TILE_ANIM_DEANIMATE_TILE(int32_t tile, std::span<const int32_t> patterns) {
  if (patterns.size() < kTileAnimRecordWords) return tile;
  // Tiles from 208 belong to the second pattern, whose first tile is word 20: with 50 there, tile
  // 210 becomes 52. The next test sees this result.
  if (tile >= 208) tile = tile - 208 + patterns[20];
  if (tile >= 160) tile = tile - 160 + patterns[0];
  return tile;
}
