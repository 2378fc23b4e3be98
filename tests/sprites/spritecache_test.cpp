#include "sprites/spritecache.h"

#include "gfx/countedref.h"
#include "gfx/frame.h"
#include "sprites/rgfx.h"
#include "sprites/spriteload.h"
#include "sprites/spriteset.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

namespace {

using SpriteCacheTest = SpriteTest;

// A blank array of that size entered under (type, record); the caller holds one reference.
Frame* cached(int32_t type, int32_t record, int32_t w, int32_t h, int32_t frames = 1) {
  Frame* fr = FRAME_NEW(w, h, frames, true);
  SPRITE_ADD_CACHE(type, record, fr);
  return fr;
}

int32_t key(int32_t type, int32_t record) { return sprite_cache_key(type, record); }

TEST_F(SpriteCacheTest, CostsAndPlacesReleasedSpritesByCost) {
  Frame* walkabout = cached(4, 0, 20, 20, 8);
  Frame* backdrop = cached(9, 0, 320, 200);
  Frame* larger = cached(9, 1, 200, 400);
  EXPECT_EQ(sprite_cache_entry(4, 0)->cost, 1);
  EXPECT_EQ(sprite_cache_entry(9, 0)->cost, 16);
  EXPECT_EQ(sprite_cache_entry(9, 1)->cost, 20);
  EXPECT_EQ(walkabout->refcount, 2);

  FRAME_UNLOAD(&backdrop);
  EXPECT_EQ(sprite_cache_b_keys(), (std::vector<int32_t>{key(9, 0)}));
  FRAME_UNLOAD(&walkabout);  // smaller: before it
  EXPECT_EQ(sprite_cache_b_keys(), (std::vector<int32_t>{key(4, 0), key(9, 0)}));
  FRAME_UNLOAD(&larger);  // costs more than both together: after them
  EXPECT_EQ(sprite_cache_b_keys(), (std::vector<int32_t>{key(4, 0), key(9, 0), key(9, 1)}));
  EXPECT_EQ(sprite_cache_b_used(), 37);

  // A fetch takes it out of the B list again.
  Frame* again = SPRITE_FETCH_FROM_CACHE(9, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->refcount, 2);
  EXPECT_EQ(sprite_cache_b_used(), 21);
  EXPECT_EQ(sprite_cache_b_keys(), (std::vector<int32_t>{key(4, 0), key(9, 1)}));
  LogWatch log;
  SPRITE_DEBUG_CACHE();
  EXPECT_TRUE(log.has("==sprcacheB== (used units = 21/8192)"));
  EXPECT_TRUE(log.has(std::to_string(key(9, 1)) + " cost=20 : "));
  FRAME_UNLOAD(&again);
}

// Handles count as holders: a copy keeps the sprite in use, and the last one
// gone sends it to the B list.
TEST_F(SpriteCacheTest, HandlesHoldCachedSpritesUntilTheLastGoes) {
  FrameRef first(cached(9, 0, 320, 200));
  {
    FrameRef second = first;
    FrameRef third = FrameRef::share(second.get());
    EXPECT_EQ(first->refcount, 4);
    FrameRef moved = std::move(third);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(first->refcount, 4);
    first = nullptr;
    EXPECT_TRUE(sprite_cache_b_keys().empty());
  }
  EXPECT_EQ(sprite_cache_b_keys(), (std::vector<int32_t>{key(9, 0)}));
  first.reset(SPRITE_FETCH_FROM_CACHE(9, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(sprite_cache_b_keys().empty());
  Frame* back = first.release();
  EXPECT_EQ(back->refcount, 2);
  FRAME_UNLOAD(&back);
  EXPECT_EQ(sprite_cache_b_used(), 16);
}

TEST_F(SpriteCacheTest, EvictsFromTheFarEndAndFreesOversizedSpritesAtOnce) {
  // Nine sprites of cost 1000: each new one goes to the front.
  std::vector<Frame*> held;
  for (int r = 0; r < 9; r++) held.push_back(cached(9, r, 2000, 2046));
  for (int r = 0; r < 8; r++) FRAME_UNLOAD(&held[r]);
  EXPECT_EQ(sprite_cache_b_used(), 8000);
  EXPECT_EQ(sprite_cache_b_keys().back(), key(9, 0));
  FRAME_UNLOAD(&held[8]);  // 9000 would pass 8192: the oldest goes
  EXPECT_EQ(sprite_cache_b_used(), 8000);
  EXPECT_EQ(sprite_cache_entry(9, 0), nullptr);
  EXPECT_EQ(sprite_cache_b_keys().front(), key(9, 8));
  EXPECT_EQ(sprite_cache_count(), 8);

  Frame* huge = cached(3, 0, 3000, 3000, 4);
  EXPECT_EQ(sprite_cache_entry(3, 0)->cost, 8790);
  FRAME_UNLOAD(&huge);
  EXPECT_EQ(sprite_cache_entry(3, 0), nullptr);
  EXPECT_LE(sprite_cache_b_used(), kSpriteCacheBLimit);
}

TEST_F(SpriteCacheTest, EmptyingATypeTakesItsGlobalAnimationsAndLeavesOtherTypes) {
  Frame* walkabout = FRAME_LOAD(4, 0);
  Frame* hero = FRAME_LOAD(0, 0);
  ASSERT_NE(walkabout, nullptr);
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(sprite_cache_entry(4, kGlobalAnimRecord), nullptr);
  FRAME_UNLOAD(&walkabout);
  FRAME_UNLOAD(&hero);
  LogWatch log;
  SPRITE_EMPTY_CACHE(4, -1);
  EXPECT_EQ(sprite_cache_entry(4, 0), nullptr);
  EXPECT_EQ(sprite_cache_entry(4, kGlobalAnimRecord), nullptr);
  EXPECT_NE(sprite_cache_entry(0, 0), nullptr);
  EXPECT_NE(sprite_cache_entry(0, kGlobalAnimRecord), nullptr);
  EXPECT_FALSE(log.has("sprite cache leak"));
  SPRITE_EMPTY_CACHE(0, 0);
  EXPECT_EQ(sprite_cache_entry(0, 0), nullptr);
  SPRITE_EMPTY_CACHE();
  EXPECT_EQ(sprite_cache_count(), 0);
  EXPECT_EQ(sprite_cache_b_used(), 0);
  EXPECT_FALSE(log.has("corruption"));
}

// A sprite removed while held is left to its holder as an ordinary uncached
// array: its last release frees it instead of parking a freed entry.
TEST_F(SpriteCacheTest, RemovingAHeldSpriteHandsItToItsHolder) {
  Frame* held = FRAME_LOAD(4, 0);
  ASSERT_NE(held, nullptr);
  LogWatch log;
  SPRITE_EMPTY_CACHE();
  EXPECT_TRUE(log.has("sprite cache leak/invalid sprite_remove_cache(): 4000000 "));
  EXPECT_EQ(held->cached, 0u);
  EXPECT_EQ(held->cacheentry, nullptr);
  EXPECT_EQ(held->refcount, 1);
  EXPECT_EQ(sprite_cache_count(), 0);
  FRAME_UNLOAD(&held);
  EXPECT_EQ(sprite_cache_count(), 0);
  EXPECT_EQ(sprite_cache_b_used(), 0);
}

// One holder letting go doesn't take the global animations from the others,
// nor from the sprite resting in the B list.
TEST_F(SpriteCacheTest, SpritesKeepTheirGlobalAnimationsWhileTheyLive) {
  Frame* a = FRAME_LOAD(0, 0);
  Frame* b = FRAME_LOAD(0, 0);
  Frame* other = FRAME_LOAD(0, 1);
  ASSERT_EQ(a, b);
  SPRITESET* globals = a->sprset->global_animations;
  ASSERT_NE(globals, nullptr);
  EXPECT_EQ(other->sprset->global_animations, globals);  // one set per type
  EXPECT_EQ(sprite_cache_entry(0, kGlobalAnimRecord)->sprite, globals->frames);
  FRAME_UNLOAD(&a);
  EXPECT_EQ(b->sprset->global_animations, globals);
  FRAME_UNLOAD(&b);
  Frame* c = FRAME_LOAD(0, 0);  // from the B list
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->sprset->global_animations, globals);
  EXPECT_NE(FIND_ANIMATION(c->sprset->global_animations, "idle"), nullptr);
  FRAME_UNLOAD(&c);
  FRAME_UNLOAD(&other);
}

// Pairs outside the types and records are refused before the look-up: their
// keys would alias cached sprites (type 0's global animations, type 0 record 0).
TEST_F(SpriteCacheTest, BadPairsAreRefusedBeforeTheirKeysAreLookedUp) {
  Frame* fr = FRAME_LOAD(0, 0);
  ASSERT_NE(fr, nullptr);
  ASSERT_NE(sprite_cache_entry(0, kGlobalAnimRecord), nullptr);
  const std::pair<int32_t, int32_t> bad[] = {
      {1, -1}, {0, kGlobalAnimRecord}, {-1, 1000000}, {13, -13000000}, {0, -1}};
  for (auto [type, record] : bad) {
    SCOPED_TRACE(testing::Message() << type << ", " << record);
    LogWatch log;
    Frame* got = FRAME_LOAD(type, record);
    EXPECT_EQ(got, nullptr);
    EXPECT_TRUE(log.has("frame_load: invalid type=" + std::to_string(type) + " and rec=" +
                        std::to_string(record)))
        << log.text();
    FRAME_UNLOAD(&got);
  }
  EXPECT_EQ(fr->refcount, 2);  // no reference handed out by an aliasing key
  FRAME_UNLOAD(&fr);
}

class SpriteCacheRefreshTest : public SpriteTest {
 protected:
  // walkabouts.rgfx with record r holding counts[r] frames of pattern seed*10+i.
  void write_walkabouts(const std::vector<int32_t>& counts, int32_t seed) {
    std::vector<std::pair<int32_t, Frame*>> sets;
    for (size_t r = 0; r < counts.size(); r++) {
      std::vector<FramePixels> px;
      for (int32_t i = 0; i < counts[r]; i++) px.push_back(pattern_pixels(20, 20, seed * 10 + i, 256));
      sets.push_back({static_cast<int32_t>(r), frames_from_pixels(20, 20, px)});
    }
    close_lazily_closed_files();
    write_rgfx_file("walkabouts.rgfx", 4, sets);
    for (auto& s : sets) FRAME_UNLOAD(&s.second);
  }
};

TEST_F(SpriteCacheRefreshTest, RefreshesHeldSpritesInPlaceAndDropsUnheldOnes) {
  write_walkabouts({8, 8, 2, 8}, 1);
  Frame* same = FRAME_LOAD(4, 0);
  Frame* unheld = FRAME_LOAD(4, 1);
  Frame* grows = FRAME_LOAD(4, 2);
  Frame* shrinks = FRAME_LOAD(4, 3);
  ASSERT_TRUE(same && unheld && grows && shrinks);
  FRAME_ADD_MASK(same);
  FRAME_UNLOAD(&unheld);

  write_walkabouts({8, 8, 3, 5}, 2);
  LogWatch log;
  SPRITE_UPDATE_CACHE(4);
  EXPECT_EQ(sprite_cache_entry(4, 1), nullptr);
  ASSERT_EQ(sprite_cache_entry(4, 0)->sprite, same);
  EXPECT_EQ(same->refcount, 2);
  EXPECT_EQ(same->cached, 1u);
  EXPECT_EQ(pixels(&same[3]), pattern_pixels(20, 20, 23, 256));
  EXPECT_NE(same->mask, nullptr);
  ASSERT_NE(same->sprset, nullptr);
  EXPECT_EQ(same->sprset->frames, same);

  // 2 frames cached, 3 in the file: only the two the array has room for.
  EXPECT_TRUE(log.has("sprite_update_cache: number of frames changed for sprite 4000002"));
  EXPECT_EQ(grows->arraylen, 2);
  EXPECT_EQ(grows[1].arraylen, 2);
  EXPECT_EQ(pixels(&grows[1]), pattern_pixels(20, 20, 21, 256));
  // 8 frames cached, 5 in the file: the length is 5 and the rest are empty.
  EXPECT_TRUE(log.has("number of frames changed for sprite 4000003"));
  EXPECT_FALSE(log.has("(BUG)")) << "an edited frame count is data, not an engine fault";
  EXPECT_EQ(shrinks->arraylen, 5);
  EXPECT_EQ(pixels(&shrinks[4]), pattern_pixels(20, 20, 24, 256));
  EXPECT_EQ(shrinks[6].w, 0);
  Frame* page = FRAME_NEW(64, 64, 1, true);
  FRAME_DRAW(&shrinks[6], nullptr, 0, 0, true, page);
  FRAME_UNLOAD(&page);

  FRAME_UNLOAD(&same);
  FRAME_UNLOAD(&grows);
  FRAME_UNLOAD(&shrinks);
  // Let go, the short array leaves the cache: the next load has all 3 frames.
  EXPECT_EQ(sprite_cache_entry(4, 2), nullptr);
  Frame* again = FRAME_LOAD(4, 2);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->arraylen, 3);
  EXPECT_EQ(pixels(&again[2]), pattern_pixels(20, 20, 22, 256));
  FRAME_UNLOAD(&again);
  // The one that shrank holds what the file holds and stays.
  EXPECT_NE(sprite_cache_entry(4, 3), nullptr);
}

TEST_F(SpriteCacheRefreshTest, TilesetRefreshAlsoRefreshesStrips) {
  put("game.til", mxs_lump({pattern_pixels(320, 200, 1, 256)}));
  Frame* strip = FRAME_LOAD(12, 0);
  ASSERT_NE(strip, nullptr);
  FramePixels page = pattern_pixels(320, 200, 5, 256);
  put("game.til", mxs_lump({page}));
  SPRITE_UPDATE_CACHE(11);
  EXPECT_EQ(strip->image[0], page[0]);
  EXPECT_EQ(strip->image[3180 * strip->pitch + 1], page[180 * 320 + 301]);
  FRAME_UNLOAD(&strip);
}

TEST_F(SpriteCacheRefreshTest, CachesAllSetsOfAType) {
  write_walkabouts({8, 8, 8}, 1);
  gen(30) = 2;
  CACHE_ALL_SPRITESETS(4);
  for (int r = 0; r < 3; r++) EXPECT_NE(sprite_cache_entry(4, r), nullptr) << r;
  EXPECT_EQ(sprite_cache_b_keys().size(), 3u);
  for (int type : {11, 12}) {
    LogWatch log;
    CACHE_ALL_SPRITESETS(type);
    EXPECT_TRUE(log.has("CACHE_ALL_SPRITESETS: Must be an rgfx sprite type"));
  }
}

}  // namespace
