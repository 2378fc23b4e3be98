// Sprites loaded through the cache beside a fresh load from the file, while
// the sprite-set files are rewritten and refreshed (as the live preview does),
// sprites are held and let go, the B list is pushed to evict, and the cache is
// emptied.
#include "sprites/spritecache.h"

#include "gfx/frame.h"
#include "sprites/spriteload.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

#include <algorithm>
#include <random>

namespace {

using SpriteCacheKeptTest = SpriteTest;

// Where two frame arrays part over their first n frames; "" when they don't.
std::string difference(const Frame* got, const Frame* want, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const Frame& a = got[i];
    const Frame& b = want[i];
    if (a.w != b.w || a.h != b.h) return "frame " + std::to_string(i) + " size";
    if (a.frameid != b.frameid) return "frame " + std::to_string(i) + " id";
    for (int32_t y = 0; y < a.h; ++y)
      if (!std::equal(a.image + int64_t{y} * a.pitch, a.image + int64_t{y} * a.pitch + a.w, b.image + int64_t{y} * b.pitch))
        return "frame " + std::to_string(i) + " row " + std::to_string(y);
  }
  return "";
}

TEST_F(SpriteCacheKeptTest, LoadsMatchAFreshLoadAsFilesChange) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t types[2] = {4, 5};
  const char* files[2] = {"walkabouts.rgfx", "weapons.rgfx"};
  int32_t records[2] = {0, 0};
  auto rewrite = [&](int32_t t) {
    std::vector<std::pair<int32_t, Frame*>> sets;
    records[t] = pick(0, 8);
    for (int32_t r = 0; r < records[t]; ++r) {
      const int32_t w = pick(1, 24), h = pick(1, 24);
      std::vector<FramePixels> px;
      for (int32_t n = pick(1, 4); n > 0; --n) px.push_back(pattern_pixels(w, h, pick(0, 999), 256));
      sets.push_back({r, frames_from_pixels(w, h, px)});
    }
    close_lazily_closed_files();
    write_rgfx_file(files[t], types[t], sets);
    for (auto& s : sets) FRAME_UNLOAD(&s.second);
  };
  rewrite(0);
  rewrite(1);
  std::vector<Frame*> held;
  for (int32_t step = 0; step < 1500; ++step) {
    const std::string at = " step " + std::to_string(step);
    const int32_t t = pick(0, 1);
    const int32_t op = pick(0, 11);
    if (op == 0) {
      rewrite(t);
      SPRITE_UPDATE_CACHE(types[t]);
    } else if (op <= 3 && !held.empty()) {
      const size_t i = static_cast<size_t>(pick(0, static_cast<int32_t>(held.size()) - 1));
      FRAME_UNLOAD(&held[i]);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (op == 4) {
      // Unheld sprites large enough to push the B list out from its far end.
      for (int32_t k = pick(1, 4); k > 0; --k) {
        Frame* big = FRAME_NEW(2000, 1000, 1, true);
        SPRITE_ADD_CACHE(9, pick(0, 9), big);
        FRAME_UNLOAD(&big);
      }
    } else if (op == 5 && pick(0, 5) == 0) {
      SPRITE_EMPTY_CACHE(pick(0, 1) ? types[t] : -2, -1);
    }
    for (int32_t loads = pick(1, 3); loads > 0; --loads) {
      const int32_t r = pick(0, 9);
      Frame* got = FRAME_LOAD(types[t], r);
      Frame* want = FRAME_LOAD_UNCACHED(types[t], r);
      const std::string what = "type " + std::to_string(types[t]) + " record " + std::to_string(r) + at;
      ASSERT_EQ(got == nullptr, want == nullptr) << what;
      if (got) {
        // A held array can't grow: a load that shares one may have fewer frames.
        const bool shared = std::find(held.begin(), held.end(), got) != held.end();
        if (shared)
          ASSERT_LE(got->arraylen, want->arraylen) << what;
        else
          ASSERT_EQ(got->arraylen, want->arraylen) << what;
        ASSERT_EQ(difference(got, want, got->arraylen), "") << what;
      }
      FRAME_UNLOAD(&want);
      if (got && held.size() < 4 && pick(0, 1))
        held.push_back(got);
      else
        FRAME_UNLOAD(&got);
    }
  }
  for (Frame*& fr : held) FRAME_UNLOAD(&fr);
}

}  // namespace
