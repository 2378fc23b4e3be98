/*
 * Keeps loaded frame arrays by type and record so that FRAME_LOAD can hand out the same array
 * again. The hash table holds an entry and one reference for each cached array. Entries without
 * other holders wait in the B list, whose total cost is capped and which is evicted from its end.
 * The frame code sends entries there through the hooks, and a fetch takes them off again. Updates
 * drop arrays that nobody else holds and rewrite held ones in place, so their holders' pointers
 * stay valid.
 */
#include "sprites/spritecache.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "sprites/rgfx.h"
#include "sprites/spriteload.h"
#include "sprites/spriteset.h"
#include "sprites/spritetypes.h"
#include "util/hashtable.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kKeyScale = 1000000;
// find_entry works out the bucket from this count, so each CONSTRUCT of the table must be given
// the same one.
constexpr int32_t kBuckets = 31;

HashTable sprcache;
// Entries are linked through their own link member, whose offset the list needs. Set up
// statically, the list can be used before SPRITE_CACHE_INIT.
DList sprcacheB{0, nullptr, nullptr, static_cast<int32_t>(offsetof(SpriteCacheEntry, link))};
// Sum of the costs of the entries in sprcacheB; it has to change with each insertion and removal.
int32_t sprcacheB_used = 0;

std::string num(int64_t v) { return std::to_string(v); }

void ensure_constructed() {
  if (!sprcache.CONSTRUCTED()) sprcache.CONSTRUCT(kBuckets);
}

// The table's own bucket scan, inlined for the hit path of every load: the
// table has integer keys (hash = key) and kBuckets buckets.
SpriteCacheEntry* find_entry(int32_t key) {
  if (!sprcache.table) return nullptr;
  auto hash = static_cast<uint32_t>(key);
  const HashBucketItem* bucket = sprcache.table[hash % static_cast<uint32_t>(kBuckets)];
  int32_t len = array_length(bucket);
  for (int32_t i = 0; i < len; i++)
    if (bucket[i].hash == hash) return reinterpret_cast<SpriteCacheEntry*>(bucket[i].value);
  return nullptr;
}

int32_t cost_of(const Frame* fr) {
  // Eight frames of 32 by 40 are 10240 pixels and cost 10240 / 4096 + 1 = 3. The + 1 keeps small
  // arrays from being free, which the walk in SPRITE_TO_B_CACHE counts on.
  int64_t pixels = int64_t{fr->w} * fr->h * fr->arraylen;
  return static_cast<int32_t>(std::min<int64_t>(pixels / 4096 + 1, INT32_MAX));
}

// Cached keys in [minkey, maxkey], global animation sets last: releasing the
// sprites first lets their global sets go without a leak report.
std::vector<int32_t> keys_in_range(int32_t minkey, int32_t maxkey) {
  // Keys are returned, not entries: handling one entry may remove others, so the callers look each
  // key up again before using it.
  std::vector<int32_t> keys;
  if (!sprcache.CONSTRUCTED()) return keys;
  int32_t state = 0;
  intptr_t value = 0;
  const void* keyptr = nullptr;
  while (true) {
    value = sprcache.ITER(state, value, keyptr);
    if (state == -1) break;
    auto* e = reinterpret_cast<SpriteCacheEntry*>(value);
    if (e && e->key >= minkey && e->key <= maxkey) keys.push_back(e->key);
  }
  std::stable_partition(keys.begin(), keys.end(),
                        [](int32_t k) { return k % kKeyScale != kGlobalAnimRecord; });
  return keys;
}

void delete_spriteset(SPRITESET* sprset) { delete sprset; }
std::string describe_spriteset(const SPRITESET* sprset) { return DESCRIBE(sprset); }
// A sprite set keeps its global-animation link for as long as its frames
// live, cached or not: the link is dropped when the record is destroyed.
void keep_global_link(SPRITESET*) {}

// Replaces the held cached array's frames by those of fresh (released here),
// keeping the array's address, count, cache flag and mask.
void refresh_in_place(SpriteCacheEntry* e, Frame* fresh) {
  Frame* old = e->sprite;
  int32_t n_old = old->arraylen;
  int32_t n_new = fresh->arraylen;
  int32_t n = std::min(n_old, n_new);
  // A game's editor may change a set's frame count while it plays: a data
  // change worth a log line, not an engine fault. The held array can't grow.
  if (n_old != n_new)
    debugc(errDebug, "sprite_update_cache: number of frames changed for sprite " + num(e->key));
  // The frames beyond n_old are left out for now. The mark makes SPRITE_TO_B_CACHE drop the entry
  // once it is released, so that a later load reads the full array.
  if (n_new > n_old) e->outdated = true;
  int32_t refcount = old->refcount;
  bool hadmask = old->mask != nullptr;
  FRAME_DELETE_MEMBERS(old);
  // The struct copy hands over the image, mask and surface pointers. With 8 old and 6 new frames,
  // 0 to 5 are replaced, 6 and 7 are emptied below, and arraylen becomes 6.
  for (int32_t i = 0; i < n; i++) {
    old[i] = fresh[i];
    old[i].arraylen = n;
  }
  for (int32_t i = n; i < n_new; i++) {
    std::free(fresh[i].image);
    std::free(fresh[i].mask);
    if (fresh[i].surface) gfx_surfaceDestroy(&fresh[i].surface);
  }
  // Only the array's own block is freed: the first n elements' members now belong to old, and
  // those of the rest were released above.
  std::free(fresh);
  // Elements the new array lacks become empty 0x0 frames owning nothing.
  for (int32_t i = n; i < n_old; i++) {
    int32_t id = old[i].frameid;
    std::memset(static_cast<void*>(&old[i]), 0, sizeof(Frame));
    old[i].refcount = 1;
    old[i].arraylen = n;
    old[i].arrayelem = 1;
    old[i].frameid = id;
    old[i].defpal = -1;
  }
  // Copying element 0 overwrote these with the uncached array's values. The holders' count must
  // survive, and the sprite set still points to the block just freed.
  old->refcount = refcount;
  old->cached = 1;
  old->cacheentry = e;
  if (old->sprset) old->sprset->frames = old;
  if (hadmask && !old->surface) FRAME_ADD_MASK(old);
}

}  // namespace

int32_t sprite_cache_key(int32_t sprtype, int32_t record) { return sprtype * kKeyScale + record; }

void install_sprite_cache_hooks() {
  // SPRITE_ADD_CACHE calls this as well, so an array cached before SPRITE_CACHE_INIT has its
  // hooks. Repeating it only stores the same pointers again.
  frame_sprite_hooks.release_global_anim = &keep_global_link;
  frame_sprite_hooks.delete_spriteset = &delete_spriteset;
  frame_sprite_hooks.describe_spriteset = &describe_spriteset;
  frame_sprite_hooks.SPRITE_TO_B_CACHE = &SPRITE_TO_B_CACHE;
  frame_sprite_hooks.SPRITE_REMOVE_CACHE = &SPRITE_REMOVE_CACHE;
}

void SPRITE_CACHE_INIT() {
  install_sprite_cache_hooks();
  // Constructing over a filled table would lose its entries, so they are released first.
  if (sprcache.CONSTRUCTED()) SPRITE_EMPTY_CACHE(-2, -1);
  sprcache.CONSTRUCT(kBuckets);
  DLIST_CONSTRUCT(sprcacheB, static_cast<int32_t>(offsetof(SpriteCacheEntry, link)));
  sprcacheB_used = 0;
}

void SPRITE_CACHE_QUIT() {
  if (!sprcache.CONSTRUCTED()) return;
  SPRITE_EMPTY_CACHE(-2, -1);
  sprcache.DESTRUCT();
}

Frame* SPRITE_FETCH_FROM_CACHE(int32_t sprtype, int32_t record) {
  SpriteCacheEntry* e = find_entry(sprite_cache_key(sprtype, record));
  if (!e) return nullptr;
  // Must leave the B list before it is handed out, or SPRITE_CACHEB_SHRINK could evict an array in
  // use.
  if (e->Bcached) SPRITE_FROM_B_CACHE(e);
  e->sprite->refcount++;
  return e->sprite;
}

Frame* FRAME_LOAD(int32_t sprtype, int32_t record) {
  // Checked before the look-up: the keys of bad pairs alias good ones (type 1,
  // record -1 is type 0's global animations). The loader reports the pair.
  if (sprtype < 0 || sprtype > kMaxSpriteType || record < 0 || record >= kGlobalAnimRecord)
    return FRAME_LOAD_UNCACHED(sprtype, record);
  Frame* fr = SPRITE_FETCH_FROM_CACHE(sprtype, record);
  if (fr) return fr;
  fr = FRAME_LOAD_UNCACHED(sprtype, record);
  if (fr) SPRITE_ADD_CACHE(sprtype, record, fr);
  return fr;
}

void SPRITE_ADD_CACHE(int32_t sprtype, int32_t record, Frame* fr) {
  if (!fr) return;
  install_sprite_cache_hooks();
  ensure_constructed();
  int32_t key = sprite_cache_key(sprtype, record);
  if (find_entry(key)) {
    debugc(errBug, "sprite_add_cache: " + num(key) + " already cached");
    return;
  }
  // Only an uncached, reference-counted array can be taken, and only by its first element, since
  // the reference count and the link to the entry are kept there.
  if (fr->cached || fr->arrayelem || fr->refcount == NOREFC) {
    debugc(errBug, "sprite_add_cache: can't cache " + FRAME_DESCRIBE(fr));
    return;
  }
  auto* e = new SpriteCacheEntry{{nullptr, nullptr}, key, fr, cost_of(fr), false, false};
  fr->cached = 1;
  // The cache's own reference, beside the caller's: a count of 1 goes to 2, and a later 1 means
  // that only the cache is left.
  fr->refcount++;
  fr->cacheentry = e;
  sprcache.ADD(key, reinterpret_cast<intptr_t>(e));
}

void SPRITE_TO_B_CACHE(SpriteCacheEntry* e) {
  if (!e) return;
  // Room is made before linking. That fails only for an entry dearer than the whole limit, which
  // is then dropped like an outdated one.
  if (e->outdated || !SPRITE_CACHEB_SHRINK(e->cost)) {
    SPRITE_REMOVE_CACHE(e);
    return;
  }
  // Places the entry behind others worth less than its own cost, so a dear one starts nearer the
  // evicted end. Cost 5 against a list of 2, 2, 3 leaves 3, 1, -2 and goes before the third; cost
  // 1 goes to the front.
  int64_t running = e->cost;
  void* before = nullptr;
  for (void* item = sprcacheB.first; item; item = static_cast<SpriteCacheEntry*>(item)->link.next) {
    running -= static_cast<SpriteCacheEntry*>(item)->cost;
    if (running < 1) {
      before = item;
      break;
    }
  }
  DLIST_INSERTAT(sprcacheB, before, e);
  e->Bcached = true;
  sprcacheB_used += e->cost;
}

void SPRITE_FROM_B_CACHE(SpriteCacheEntry* e) {
  // Doing nothing for an unlisted entry lets SPRITE_REMOVE_CACHE call this for each entry it gets.
  if (!e || !e->Bcached) return;
  DLIST_REMOVE(sprcacheB, e);
  e->Bcached = false;
  sprcacheB_used -= e->cost;
}

bool SPRITE_CACHEB_SHRINK(int32_t amount) {
  // Summed in 64 bits because a cost can be as high as INT32_MAX. Each removal unlinks the last
  // entry and lowers the total, so the loop ends. An amount above the limit empties the list and
  // still returns false.
  while (int64_t{amount} + sprcacheB_used > kSpriteCacheBLimit && sprcacheB.last)
    SPRITE_REMOVE_CACHE(static_cast<SpriteCacheEntry*>(sprcacheB.last));
  return amount <= kSpriteCacheBLimit;
}

void SPRITE_REMOVE_CACHE(SpriteCacheEntry* e) {
  if (!e) return;
  // Taken off the list and out of the table while its link, cost and key can still be read, and
  // before the frames are freed, so no look-up can reach a dying array.
  SPRITE_FROM_B_CACHE(e);
  if (sprcache.CONSTRUCTED()) sprcache.REMOVE(e->key);
  Frame* fr = e->sprite;
  if (fr->cacheentry == e) {
    // Unlinked before the count is examined, so that neither the freed array nor one still held
    // points to the entry deleted below.
    fr->cacheentry = nullptr;
    fr->cached = 0;
    if (fr->refcount == 1) {
      FRAME_FREEMEM(fr);
    } else {
      debugc(errBug, "sprite cache leak/invalid sprite_remove_cache(): " + num(e->key) + " " +
                         FRAME_DESCRIBE(fr));
      // Its holders keep it; the cache's own reference goes.
      fr->refcount--;
    }
  }
  delete e;
}

void SPRITE_EMPTY_CACHE(int32_t sprtype, int32_t record) {
  // Type -2 empties everything, a negative record one type including its global animations, and
  // other values a single entry. After a full sweep both totals must be 0; anything else is
  // logged.
  if (sprtype == -2) {
    SPRITE_EMPTY_CACHE_RANGE(INT32_MIN, INT32_MAX);
    int32_t items = sprcache.CONSTRUCTED() ? sprcache.numitems : 0;
    if (sprcacheB_used != 0 || items != 0)
      DEBUG("sprite_empty_cache: corruption: sprcacheB_used=" + num(sprcacheB_used) +
            " items=" + num(items));
  } else if (record < 0) {
    SPRITE_EMPTY_CACHE_RANGE(sprite_cache_key(sprtype, 0),
                             sprite_cache_key(sprtype, kGlobalAnimRecord));
  } else {
    int32_t key = sprite_cache_key(sprtype, record);
    SPRITE_EMPTY_CACHE_RANGE(key, key);
  }
}

void SPRITE_EMPTY_CACHE_RANGE(int32_t minkey, int32_t maxkey) {
  for (int32_t key : keys_in_range(minkey, maxkey))
    if (SpriteCacheEntry* e = find_entry(key)) SPRITE_REMOVE_CACHE(e);
}

void SPRITE_UPDATE_CACHE(int32_t sprtype) {
  SPRITE_UPDATE_CACHE_RANGE(sprite_cache_key(sprtype, 0),
                            sprite_cache_key(sprtype, kGlobalAnimRecord));
  if (sprtype == 11) SPRITE_UPDATE_CACHE(12);
}

void SPRITE_UPDATE_CACHE_RANGE(int32_t minkey, int32_t maxkey) {
  for (int32_t key : keys_in_range(minkey, maxkey)) {
    SpriteCacheEntry* e = find_entry(key);
    if (!e) continue;
    // Only the cache holds it, so dropping it is enough: the next load reads the new data.
    if (e->sprite->refcount == 1) {
      SPRITE_REMOVE_CACHE(e);
      continue;
    }
    int32_t sprtype = key / kKeyScale;
    int32_t record = key % kKeyScale;
    if (record == kGlobalAnimRecord) {
      RELOAD_GLOBAL_ANIMATIONS(e->sprite->sprset, sprtype);
      continue;
    }
    Frame* fresh = FRAME_LOAD_UNCACHED(sprtype, record);
    // The load may have evicted or removed entries; look again.
    e = find_entry(key);
    // If the new data can't be loaded, the holders keep the old frames.
    if (!fresh) continue;
    if (!e) {
      FRAME_UNLOAD(&fresh);
      continue;
    }
    refresh_in_place(e, fresh);
  }
}

namespace {

void cache_sprtype(RELOAD::Doc*& doc, int32_t sprtype) {
  int32_t last = LASTREC(sprtype);
  for (int32_t r = 0; r <= last; r++) {
    // Fetching serves as the test for a cached set; the reference it takes is given back at once.
    if (Frame* held = SPRITE_FETCH_FROM_CACHE(sprtype, r)) {
      FRAME_UNLOAD(&held);
      continue;
    }
    // Opened at the first set that isn't cached, so a fully cached type needs no file. doc is a
    // reference, which lets the caller reuse the document for the next type and free it at the
    // end.
    if (!doc) doc = RGFX_OPEN(sprtype, false, 0);
    if (!doc) return;
    Frame* fr = RGFX_LOAD_SPRITESET(doc, sprtype, r, true);
    if (fr) SPRITE_ADD_CACHE(sprtype, r, fr);
    // Gives back the loader's reference, leaving the cache's.
    FRAME_UNLOAD(&fr);
  }
  if (doc) {
    SPRITESET* globals = LOAD_GLOBAL_ANIMATIONS(sprtype, doc);
    SPRITESET_UNLOAD(globals);
  }
}

}  // namespace

void CACHE_ALL_SPRITESETS(int32_t sprtype) {
  if (sprtype < 0 || sprtype >= 11) {
    debugc(errShowBug, "CACHE_ALL_SPRITESETS: Must be an rgfx sprite type");
    return;
  }
  RELOAD::Doc* doc = nullptr;
  // Type 10 covers types 1 to 3, which share one document here.
  if (sprtype == 10) {
    for (int32_t t = 1; t <= 3; t++) cache_sprtype(doc, t);
  } else {
    cache_sprtype(doc, sprtype);
  }
  RELOAD::FREEDOCUMENT(doc);
}

void SPRITE_DEBUG_CACHE() {
  DEBUG("==sprcache==");
  if (sprcache.CONSTRUCTED()) {
    int32_t state = 0;
    intptr_t value = 0;
    const void* keyptr = nullptr;
    while (true) {
      value = sprcache.ITER(state, value, keyptr);
      if (state == -1) break;
      auto* e = reinterpret_cast<SpriteCacheEntry*>(value);
      if (e) DEBUG(num(e->key) + " cost=" + num(e->cost) + " : " + FRAME_DESCRIBE(e->sprite));
    }
  }
  DEBUG("==sprcacheB== (used units = " + num(sprcacheB_used) + "/" + num(kSpriteCacheBLimit) + ")");
  for (void* item = sprcacheB.first; item; item = static_cast<SpriteCacheEntry*>(item)->link.next) {
    auto* e = static_cast<SpriteCacheEntry*>(item);
    DEBUG(num(e->key) + " cost=" + num(e->cost) + " : " + FRAME_DESCRIBE(e->sprite));
  }
}

int32_t sprite_cache_b_used() { return sprcacheB_used; }
int32_t sprite_cache_count() { return sprcache.CONSTRUCTED() ? sprcache.numitems : 0; }
std::vector<int32_t> sprite_cache_b_keys() {
  // In list order: SPRITE_CACHEB_SHRINK evicts from the end, so the last key is the next to go.
  std::vector<int32_t> keys;
  for (void* item = sprcacheB.first; item; item = static_cast<SpriteCacheEntry*>(item)->link.next)
    keys.push_back(static_cast<SpriteCacheEntry*>(item)->key);
  return keys;
}
SpriteCacheEntry* sprite_cache_entry(int32_t sprtype, int32_t record) {
  // Only looks: unlike SPRITE_FETCH_FROM_CACHE it takes no reference and leaves an entry on the B
  // list, so the pointer is good only until the entry is removed.
  return find_entry(sprite_cache_key(sprtype, record));
}
