// The tile-animation lump (".tap"): per tileset a record of 40 words holding
// two animation patterns of 20 (first tile, stop tag, nine op codes, nine
// values), and turning animated tile numbers back into tileset tiles.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int32_t kTileAnimRecordWords = 40;

// Tile-animation op codes.
enum TileAnimOp : int32_t {
  tileAnimEnd = 0,
  tileAnimUp = 1,
  tileAnimDown = 2,
  tileAnimRight = 3,
  tileAnimLeft = 4,
  tileAnimWait = 5,
  tileAnimIfTag = 6,
};

// Fills buf[0..39] from record `tileset`; a missing lump gives zeros. A negative
// tileset is shown once per message and leaves buf as it was.
void LOAD_TILE_ANIMS(int32_t tileset, std::span<int32_t> buf);
// Writes buf[0..39] as record `tileset`, leaving the others.
void SAVE_TILE_ANIMS(int32_t tileset, std::span<const int32_t> buf);
// The tileset tile an animated tile 160..255 starts from (offset not applied);
// lower tiles come back unchanged.
int32_t TILE_ANIM_DEANIMATE_TILE(int32_t tile, std::span<const int32_t> patterns);
