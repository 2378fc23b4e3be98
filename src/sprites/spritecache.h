// The sprite cache: every load of (sprite type, record) shares one frame
// array; arrays nobody else holds wait in the size-bounded "B" list, the
// largest nearest eviction; cached arrays are refreshed in place when their
// graphics file changes.
#pragma once

#include "util/lists.h"

#include <cstdint>
#include <vector>

struct Frame;

// Cost units the B list may hold (a unit is 4096 pixels).
inline constexpr int32_t kSpriteCacheBLimit = 8192;

struct SpriteCacheEntry {
  DListLink link;  // next, prev in the B list; both null outside it
  int32_t key;     // sprite type * 1000000 + record
  Frame* sprite;   // first Frame of the cached array
  int32_t cost;    // (w * h * frames) div 4096 + 1, clamped to int32
  bool Bcached;    // in the B list
  // Refreshed while held with fewer frames than its file now has: dropped,
  // not kept in the B list, when its holders let go.
  bool outdated = false;
};

// sprite type * 1000000 + record.
int32_t sprite_cache_key(int32_t sprtype, int32_t record);

// The cached array with one more reference for the caller, or null.
Frame* SPRITE_FETCH_FROM_CACHE(int32_t sprtype, int32_t record);
// Enters a freshly loaded array (null ignored); the cache takes a reference of
// its own. A key already cached is refused as a bug.
void SPRITE_ADD_CACHE(int32_t sprtype, int32_t record, Frame* fr);
void SPRITE_TO_B_CACHE(SpriteCacheEntry* entry);
void SPRITE_FROM_B_CACHE(SpriteCacheEntry* entry);
// Evicts from the far end until amount more fits; false when it never can.
bool SPRITE_CACHEB_SHRINK(int32_t amount);
// Drops the entry. An array still held elsewhere is logged as a leak and left
// to its holders, uncached.
void SPRITE_REMOVE_CACHE(SpriteCacheEntry* entry);
// sprtype -2: everything; record < 0: every record of the type (its global
// animations too); else that one sprite.
void SPRITE_EMPTY_CACHE(int32_t sprtype = -2, int32_t record = -1);
void SPRITE_EMPTY_CACHE_RANGE(int32_t minkey, int32_t maxkey);
// Re-reads the cached sprites of the type (11 also refreshes 12).
void SPRITE_UPDATE_CACHE(int32_t sprtype);
void SPRITE_UPDATE_CACHE_RANGE(int32_t minkey, int32_t maxkey);
// Loads every set of a sprite-set file type (below 11; 10 means 1 to 3) into
// the B list.
void CACHE_ALL_SPRITESETS(int32_t sprtype);
void SPRITE_DEBUG_CACHE();

// Graphics start-up and shut-down (modex_hooks).
void SPRITE_CACHE_INIT();
void SPRITE_CACHE_QUIT();
// Fills frame_sprite_hooks; the cache and sprite sets also do it themselves
// when they make their first record.
void install_sprite_cache_hooks();

// For tests and the debug listing.
int32_t sprite_cache_b_used();
int32_t sprite_cache_count();
std::vector<int32_t> sprite_cache_b_keys();  // first end to last
SpriteCacheEntry* sprite_cache_entry(int32_t sprtype, int32_t record);
