#include "gamedata/minimap.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "gamedata/masterpal.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "gfx/quantize.h"
#include "gfx/surface.h"
#include "os/debug.h"

constexpr size_t kTilePixels = size_t{kTileSize} * kTileSize;

// Reservoir blocks (zoom x zoom bytes, row by row) of the tiles seen so far,
// keyed by the tile's pixels: open addressing on a 64-bit hash of them, every
// hit checked byte for byte. Past kMaxEntries new tiles are worked out alone.
// A hint per first-layer tile number names the entry that tile drew last, so
// a map whose upper layers change little finds most tiles by one compare.
struct ReservoirMemo {
  static constexpr size_t kMaxEntries = 4096;
  static constexpr int kSlotBits = 13;  // 2 * kMaxEntries slots
  static constexpr uint32_t kNone = 0;
  explicit ReservoirMemo(int32_t zoom)
      : block(static_cast<size_t>(zoom) * zoom), slots(size_t{1} << kSlotBits) {}

  bool holds(uint32_t e, const uint8_t* pix) const {
    return std::memcmp(&pixels[(e - 1) * kTilePixels], pix, kTilePixels) == 0;
  }
  // The entry holding these pixels, or kNone; then slot is where it would go
  // (npos when the memo is full).
  uint32_t find(const uint8_t* pix, uint64_t hash, size_t& slot) const {
    const size_t mask = slots.size() - 1;
    for (size_t i = hash >> (64 - kSlotBits);; i = (i + 1) & mask) {
      const uint32_t e = slots[i];
      if (e == kNone) {
        slot = hashes.size() < kMaxEntries ? i : npos;
        return kNone;
      }
      if (hashes[e - 1] == hash && holds(e, pix)) return e;
    }
  }
  uint32_t add(size_t slot, const uint8_t* pix, uint64_t hash, const uint8_t* blk) {
    hashes.push_back(hash);
    pixels.insert(pixels.end(), pix, pix + kTilePixels);
    blocks.insert(blocks.end(), blk, blk + block);
    return slots[slot] = static_cast<uint32_t>(hashes.size());
  }
  const uint8_t* block_of(uint32_t e) const { return &blocks[(e - 1) * block]; }

  static constexpr size_t npos = ~size_t{0};
  size_t block;                 // bytes of one block
  std::vector<uint32_t> slots;  // entry number (1-based) or kNone
  std::vector<uint64_t> hashes;
  std::vector<uint8_t> pixels;  // kTilePixels per entry
  std::vector<uint8_t> blocks;  // block bytes per entry
  uint32_t hints[256] = {};     // by first-layer tile number
};

namespace {
uint64_t word_at(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// 25 independent folded 64x64->128 multiplies, one per 16 bytes, each pair
// salted by its position, summed and mixed. Both words are xored in as well,
// so that a zero factor doesn't hide the other word.
uint64_t hash_tile(const uint8_t* pix) {
  constexpr uint64_t k0 = 0x9E3779B97F4A7C15ull, k1 = 0xBF58476D1CE4E5B9ull;
  static_assert(kTilePixels % 16 == 0);
  uint64_t h = 0;
  for (size_t i = 0; i < kTilePixels / 16; ++i) {
    const uint64_t a = word_at(pix + 16 * i) ^ (k0 * (2 * i + 1));
    const uint64_t b = word_at(pix + 16 * i + 8) ^ (k1 * (2 * i + 1));
    const auto m = static_cast<unsigned __int128>(a) * b;
    h += (static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64)) ^ a ^ b;
  }
  h ^= h >> 29;
  h *= k1;
  return h ^ (h >> 32);
}

// The tile's pixels as one run of kTilePixels bytes (copied into buf when its
// rows aren't packed).
const uint8_t* packed_pixels(const Frame* tile, uint8_t* buf) {
  if (tile->pitch == kTileSize) return tile->image;
  for (int32_t y = 0; y < kTileSize; ++y)
    std::memcpy(buf + y * kTileSize, tile->image + static_cast<size_t>(y) * tile->pitch, kTileSize);
  return buf;
}

uint8_t tile_pixel(const Frame* tile, int32_t x, int32_t y) {
  x = BOUND(x, 0, tile->w - 1);
  y = BOUND(y, 0, tile->h - 1);
  return tile->image[static_cast<size_t>(y) * tile->pitch + x];
}
}  // namespace

MINIMAPGENERATOR::MINIMAPGENERATOR(std::vector<TileMap>& maps,
                                   const std::vector<TilesetData*>& sets, TileMap* pass,
                                   int32_t zoom_, int32_t mode_)
    : mode(mode_), pass_map(pass) {
  if (!VPAGES_ARE_32BIT() && mode == 0) mode = 3;
  if (sets.size() < maps.size()) {
    debugc(errShowBug, "MINIMAPGENERATOR.constructor: tilesets array short");
    return;
  }
  if (maps.empty()) return;
  for (size_t i = 0; i < maps.size(); ++i) {
    layers.push_back(&maps[i]);
    tilesets.push_back(sets[i]);
  }
  zoom = zoom_ == -1 ? MINIMAP_ZOOM_AMOUNT(maps[0], {0, 0}) : BOUND(zoom_, 1, 20);
  minimap = FRAME_NEW(zoom * std::max(maps[0].wide, 1), zoom * std::max(maps[0].high, 1), 1,
                      false, false, mode == 0);
  if (minimap) FRAME_CLEAR(minimap, gamedata_run.uilook[uiBackground]);
  tile = FRAME_NEW(kTileSize, kTileSize, 1, true);
  if (mode != 0 && mode != 1 && mode != 3) memo = std::make_unique<ReservoirMemo>(zoom);
}

MINIMAPGENERATOR::~MINIMAPGENERATOR() {
  FRAME_UNLOAD(&minimap);
  FRAME_UNLOAD(&tile);
}

Frame* MINIMAPGENERATOR::RUN(double time_limit) {
  if (!minimap || !tile || layers.empty()) return nullptr;
  const float fraction = 20.0f / zoom;
  const double deadline = TIMER() + time_limit;
  const TileMap& first = *layers[0];
  // A tile's packed pixels, then its block.
  std::vector<uint8_t> packed(2 * kTilePixels);
  for (int32_t ty = next_row; ty < first.high; ++ty) {
    for (int32_t tx = 0; tx < first.wide; ++tx) {
      if (first.layernum != 0) FRAME_CLEAR(tile, gamedata_run.uilook[uiBackground]);
      DRAW_LAYERS_AT_TILE(tile, layers, tilesets, tx, ty, pass_map);
      if (mode == 0 || mode == 3) {
        Frame* scaled = MINIMAP_TILE_SCALED(tile, zoom, mode == 3);
        if (scaled) FRAME_DRAW(scaled, gamedata_run.gamemasterpal, nullptr, zoom * tx, zoom * ty, false, minimap);
        FRAME_UNLOAD(&scaled);
        continue;
      }
      uint8_t* origin = minimap->image + static_cast<size_t>(zoom) * ty * minimap->pitch +
                        static_cast<size_t>(zoom) * tx;
      if (mode == 1) {
        for (int32_t px = 0; px < zoom; ++px)
          for (int32_t py = 0; py < zoom; ++py)
            origin[static_cast<size_t>(py) * minimap->pitch + px] =
                MINIMAP_PIXEL_SCATTER(px, py, fraction, scatter_state, tile);
        continue;
      }
      const size_t at = static_cast<size_t>(ty) * first.wide + tx;
      const uint8_t* blk = reservoir_block(packed.data(), at < first.data.size() ? first.data[at] : 0);
      for (int32_t py = 0; py < zoom; ++py, blk += zoom)
        for (int32_t px = 0; px < zoom; ++px)
          origin[static_cast<size_t>(py) * minimap->pitch + px] = blk[px];
    }
    next_row = ty + 1;
    if (TIMER() > deadline) break;
  }
  return minimap;
}

const uint8_t* MINIMAPGENERATOR::reservoir_block(uint8_t* scratch, uint8_t hint_key) {
  const uint8_t* pix = packed_pixels(tile, scratch);
  uint32_t& hint = memo->hints[hint_key];
  if (hint != ReservoirMemo::kNone && memo->holds(hint, pix)) return memo->block_of(hint);
  const uint64_t hash = hash_tile(pix);
  size_t slot = 0;
  if (const uint32_t e = memo->find(pix, hash, slot); e != ReservoirMemo::kNone) {
    hint = e;
    return memo->block_of(e);
  }
  uint8_t* blk = scratch + kTilePixels;
  for (int32_t py = 0; py < zoom; ++py)
    for (int32_t px = 0; px < zoom; ++px)
      blk[py * zoom + px] = MINIMAP_PIXEL_RESERVOIR(px, py, zoom, tile);
  if (slot != ReservoirMemo::npos) hint = memo->add(slot, pix, hash, blk);
  return blk;
}

Frame* CREATEMINIMAP(std::vector<TileMap>& layers, const std::vector<TilesetData*>& sets,
                     TileMap* pass_map, int32_t& zoom, int32_t mode) {
  MINIMAPGENERATOR gen(layers, sets, pass_map, zoom, mode);
  zoom = gen.zoom;
  Frame* pic = gen.RUN(5.0);
  return pic ? FRAME_REFERENCE(pic) : nullptr;
}

int32_t MINIMAP_ZOOM_AMOUNT(const TileMap& map, XYPair margin) {
  XYPair page = resolution;
  if (vpage >= 0 && static_cast<size_t>(vpage) < vpages.size() && vpages[vpage])
    page = {vpages[vpage]->w, vpages[vpage]->h};
  const int32_t zx = (page.x - margin.x) / std::max(map.wide, 1);
  const int32_t zy = (page.y - margin.y) / std::max(map.high, 1);
  return BOUND(std::min(zx, zy), 1, 20);
}

Frame* MINIMAP_TILE_SCALED(Frame* tile, int32_t zoom, bool to_8bit) {
  Surface* surf32 = FRAME_TO_SURFACE32(tile, gamedata_run.gamemasterpal);
  if (!surf32) return nullptr;
  Surface* scaled = surface_scale(surf32, zoom, zoom);
  gfx_surfaceDestroy(&surf32);
  if (!scaled) return nullptr;
  if (to_8bit) {
    QuantizeOptions opts;
    opts.fast = true;
    return QUANTIZE_SURFACE(&scaled, gamedata_run.gamemasterpal, opts);
  }
  Frame* fr = FRAME_WITH_SURFACE(scaled);
  gfx_surfaceDestroy(&scaled);
  return fr;
}

uint8_t MINIMAP_PIXEL_RESERVOIR(int32_t px, int32_t py, int32_t zoom, Frame* tile) {
  const int32_t x0 = px * 20 / zoom, x1 = std::min((px + 1) * 20 / zoom, tile->w) - 1;
  const int32_t y0 = py * 20 / zoom, y1 = std::min((py + 1) * 20 / zoom, tile->h) - 1;
  uint8_t colour[3] = {0, 0, 0};
  int32_t count[3] = {0, 0, 0};
  int32_t r = 0;
  const int32_t pitch = tile->pitch;
  for (int32_t x = x0; x <= x1; ++x) {
    const uint8_t* p = tile->image + static_cast<size_t>(y0) * pitch + x;
    for (int32_t y = y0; y <= y1; ++y, p += pitch) {
      const uint8_t c = *p;
      if (colour[0] == c) {
        ++count[0];
      } else if (colour[1] == c) {
        ++count[1];
      } else if (colour[2] == c) {
        ++count[2];
      } else {
        if (--count[r] < 1) {
          colour[r] = c;
          count[r] = 1;
        }
        r = r == 2 ? 0 : r + 1;
      }
    }
  }
  int32_t best = 0;
  for (int32_t i = 1; i < 3; ++i)
    if (count[i] > count[best]) best = i;
  return colour[best];
}

uint8_t MINIMAP_PIXEL_SCATTER(int32_t px, int32_t py, float fraction, uint32_t& state, Frame* tile) {
  const int32_t x = static_cast<int32_t>(std::floor((px + SIMPLE_RAND(state)) * fraction));
  const int32_t y = static_cast<int32_t>(std::floor(fraction * (py + SIMPLE_RAND(state))));
  // SIMPLE_RAND may give 1.0, which would reach the tile's edge: tile_pixel
  // keeps the sample inside.
  return tile_pixel(tile, x, y);
}
