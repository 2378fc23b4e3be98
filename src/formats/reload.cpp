/*
 * Builds, edits and reads document trees held in memory. A Doc owns a Heap that supplies its
 * nodes, name strings, hash tables and copied text, so freeing the document returns whole chunks
 * and slabs instead of walking the tree. A node stores a 16-bit index into the document's name
 * table, and ADDSTRINGTOTABLE turns text into that index through a hash table with a small
 * address-keyed cache in front. Appending or looking up a child by name first finishes a lazy load
 * of the parent. Blocks from freed documents wait in per-thread caches, from which the next
 * document's heap takes its chunks and slabs.
 */
#include "formats/reload.h"

#include "formats/reloadfile.h"
#include "formats/reloadheap.h"

#include "formats/reloadext.h"
#include "os/debug.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <sys/mman.h>
#include <new>
#include <string_view>
#include <vector>

namespace {

// Blocks of one size from freed documents, kept for the next document of the
// thread: a program that loads and frees documents over and over would
// otherwise fault in fresh pages every time.
class BlockCache {
 public:
  BlockCache() = default;
  ~BlockCache() {
    while (void* block = take()) std::free(block);
    limit_ = 0;  // a document freed later frees its blocks itself
  }
  // Has to be called before the first put: while block_ is 0, put would count nothing against the
  // limit. Blocks must have room for a pointer, since the free list is threaded through them.
  void set_size(size_t block) { block_ = block; }
  void* take() {
    void* block = head_;
    if (block) {
      // The link is read before the block is handed out, because the new owner overwrites its
      // first word.
      head_ = *static_cast<void**>(block);
      bytes_ -= block_;
    }
    return block;
  }
  // Keeps the block (false: full, the caller frees it).
  bool put(void* block) {
    // With 1 MB blocks and the 32 MB limit, 32 blocks are kept and the 33rd is refused. Once the
    // destructor has set the limit to 0, any block of non-zero size is refused.
    if (bytes_ + block_ > limit_) return false;
    *static_cast<void**>(block) = head_;  // each block's first word links to the next
    head_ = block;
    bytes_ += block_;
    return true;
  }

 private:
  size_t block_ = 0;
  size_t limit_ = 32u << 20;
  void* head_ = nullptr;
  size_t bytes_ = 0;
};

// One cache for each power-of-2 size from first to last (at most 32 MB each):
// a document's chunks and slabs double from small to full size, and a
// document of a few thousand nodes never reaches the full size.
template <size_t first, size_t last>
class SizeCaches {
 public:
  SizeCaches() {
    for (size_t i = 0; i < kSizes; ++i) caches_[i].set_size(first << i);
  }
  // The cache of blocks of size bytes; null for a size that isn't one of them.
  BlockCache* of(size_t size) {
    // Size has to be a power of 2 within the range. The caller then falls back to plain allocation
    // or free, as it does for a chunk made larger than usual for one big request.
    if (size < first || size > last || (size & (size - 1)) != 0) return nullptr;
    // The number of doublings from first is the slot: size = 4 * first gives countr_zero(4) = 2,
    // the cache the constructor set to first << 2. This needs first itself to be a power of 2.
    return &caches_[std::countr_zero(size / first)];
  }

 private:
  // Both ends count: last = 8 * first gives 3 + 1 = 4 caches.
  static constexpr size_t kSizes = std::countr_zero(last / first) + 1;
  BlockCache caches_[kSizes];
};

// A chunk's block holds its header before its bytes.
class ChunkCaches {
 public:
  // The size is that of the usable bytes without the Chunk header, as passed by new_chunk and
  // destroy_all. The two must agree, or a block would come back from the cache of another size.
  void* take(size_t size) {
    BlockCache* cache = caches_.of(size);
    return cache ? cache->take() : nullptr;
  }
  bool put(void* chunk, size_t size) {
    BlockCache* cache = caches_.of(size);
    return cache && cache->put(chunk);
  }

 private:
  SizeCaches<RELOAD::Heap::kFirstChunk, RELOAD::Heap::kMaxChunk> caches_;
};
// Being per thread, the caches need no lock. A document's blocks go to the cache of the thread
// that frees it, which need not be the one that created it.
thread_local ChunkCaches chunk_cache;
thread_local SizeCaches<RELOAD::kNodePageBytes, RELOAD::Heap::kMaxSlab> slab_cache;

}  // namespace

namespace RELOAD {

// Gives back the chunks, large blocks and slabs, and with them whatever was allocated from them.
// The bump pointers are not reset, so the heap can't allocate afterwards; RHEAPDESTROY deletes it
// straight away.
void Heap::destroy_all() {
  while (chunks) {
    RELOAD_UNPOISON(chunks, sizeof(Chunk) + chunks->size);
    // Read before put, which writes its own link over the block's first word. The slab loop below
    // keeps the same order.
    Chunk* next = chunks->next;
    if (!chunk_cache.put(chunks, chunks->size)) std::free(chunks);
    chunks = next;
  }
  while (large) {
    LargeBlock* next = large->next;
    std::free(large);
    large = next;
  }
  while (slabs) {
    RELOAD_UNPOISON(slabs, slabs->size);
    NodeSlab* next = slabs->next;
    BlockCache* cache = slab_cache.of(slabs->size);
    if (!cache || !cache->put(slabs)) std::free(slabs);
    slabs = next;
  }
}

// Makes a new current chunk with at least need bytes. What was left of the previous chunk is given
// up, since bump moves away from it. The new bytes are not cleared: a cached chunk still holds an
// earlier document's data.
bool Heap::new_chunk(size_t need) {
  size_t size = next_chunk < need ? need : next_chunk;
  Chunk* chunk = static_cast<Chunk*>(chunk_cache.take(size));
  if (!chunk) {
    chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + size));
    if (!chunk) return false;
  }
  chunk->next = chunks;
  chunk->size = size;
  chunks = chunk;
  // The usable bytes start right behind the header, so chunk + 1 is the first of them.
  bump = reinterpret_cast<char*>(chunk + 1);
  bump_end = bump + size;
  if (next_chunk < kMaxChunk) next_chunk *= 2;
  return true;
}

// Moves node_bump to the next page, starting a new slab after the last page.
bool Heap::next_page() {
  // node_end is both the end of the current page and the start of the next one, so meeting
  // slab_end means that the slab has no page left.
  if (node_end == slab_end) {
    const size_t size = next_slab;
    BlockCache* cache = slab_cache.of(size);
    void* mem = cache ? cache->take() : nullptr;
    if (!mem) {
      // Aligning a slab to its own size also aligns each page in it to kNodePageBytes, so the page
      // head holding the Doc pointer can be reached from a node's address by masking.
      mem = std::aligned_alloc(size, size);
      if (!mem) return false;
      // The nodes of a large document span many pages: huge pages save the
      // address translations (a hint; nothing changes where it is refused).
      if (size == kMaxSlab) madvise(mem, size, MADV_HUGEPAGE);
    }
    slabs = new (mem) NodeSlab{doc, slabs, size};
    node_end = static_cast<char*>(mem);
    slab_end = node_end + size;
    if (next_slab < kMaxSlab) next_slab *= 2;
  }
  *reinterpret_cast<Doc**>(node_end) = doc;  // the page's head (the slab's, on its first page)
  // Each page skips the room of a full slab header, although only the first page of a slab has
  // one, so nodes start at the same offset in every page.
  node_bump = node_end + sizeof(NodeSlab);
  node_end += kNodePageBytes;
  return true;
}

namespace {

// Reports with a fixed text. The bridge cuts messages at 255 bytes, so longer
// ones (they carry node paths) go to debugc whole.
void report(errorlevel level, const std::string& msg) {
  // The text is passed as an argument to "%s" because it may contain node names, in which a
  // percent sign would otherwise be taken as a format.
  if (msg.size() < 200) report_error(level, nullptr, 0, "%s", msg.c_str());
  else debugc(level, msg);
}

constexpr int32_t kMaxNameCount = 32768;  // name indices are 16-bit signed
constexpr uint32_t kNameHashBuckets = 65;
// GETCHILDBYNAME compares name indices instead of strings from this many children on.
constexpr int32_t kIndexSearchChildren = 10;

// A node without a name matches no text, not even "".
bool name_is(const Node* node, const char* name) {
  const char* own = node_name(node);
  return own && std::strcmp(own, name) == 0;
}
// Null name: any.
bool name_matches(const Node* node, const char* name) { return !name || name_is(node, name); }

// Children are looked at: finish a lazy load first.
void ensure_loaded(Node* node) {
  if (node && (node->flags & nfNotLoaded)) LOADNODE(node, false);
}

// Gives up the node's text. Bytes flagged nfSharedBytes are part of a larger block and must not be
// released one by one, so only the flag is dropped. The type stays ntString with null text, so
// callers set new content or release the node right after.
void free_string_value(Node* node) {
  if (node->type == ntString) {
    if (node->flags & nfSharedBytes) node->flags &= static_cast<uint8_t>(~nfSharedBytes);
    else RDEALLOCATE(node->sval, node_doc(node));
    node->sval = nullptr;
    node->strLength = 0;
  }
}

// ---- Numbers in text

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A character outside the radix ends a number just as a letter does: '9' is 9 in radix 10 but -1
// in radix 8.
int digit_value(char c, int radix) {
  int d;
  if (c >= '0' && c <= '9') d = c - '0';
  else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  else return -1;
  return d < radix ? d : -1;
}

size_t skip_space(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  return i;
}

// Unsigned digits of the radix from the start of text, wrapping in 64 bits.
uint64_t read_radix(std::string_view text, int radix) {
  uint64_t value = 0;
  for (char c : text) {
    int d = digit_value(c, radix);
    // Stops at the first character that is no digit, so "12ab" gives 12 in radix 10 and text
    // without leading digits gives 0.
    if (d < 0) break;
    value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
  }
  return value;
}

// The "&" forms at text (after white space): true with *value set when text
// starts with "&" and another character.
bool read_ampersand(std::string_view text, uint64_t* value) {
  if (text.size() < 2 || text[0] != '&') return false;
  switch (text[1]) {
    case 'h': case 'H': *value = read_radix(text.substr(2), 16); break;
    case 'o': case 'O': *value = read_radix(text.substr(2), 8); break;
    case 'b': case 'B': *value = read_radix(text.substr(2), 2); break;
    // With no radix letter the digits are octal and start right after the "&": "&17" gives 1 * 8 +
    // 7 = 15. "&9" still counts as an ampersand form, with the value 0.
    default: *value = read_radix(text.substr(1), 8); break;
  }
  return true;
}

// An integer read from text, wrapping in 64 bits; callers narrow it to the
// width they read. No digits: 0.
uint64_t read_text_integer(std::string_view text) {
  // "  -42xyz" loses its spaces and sign, reads 42 and stops at x. An "&" form is tried before the
  // sign, so "-&H10" is not one: it reads as a minus without digits and gives 0.
  text.remove_prefix(skip_space(text));
  uint64_t value;
  if (read_ampersand(text, &value)) return value;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  value = read_radix(text, 10);
  // Negating by unsigned subtraction is defined for every value: 0 - 42 is 2^64 - 42, which a
  // caller's cast to int64_t turns into -42.
  return negative ? 0 - value : value;
}

// Created once, on first use, and kept for the life of the program. It is null if newlocale fails,
// and read_text_float then uses plain strtod.
locale_t c_numeric_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// A decimal number read from text: [sign] digits [. digits] [e [sign] digits],
// with at least one digit before the exponent. Never hexadecimal, infinity or NaN.
double read_text_float(std::string_view text) {
  text.remove_prefix(skip_space(text));
  uint64_t integer;
  // The bits count as signed, so "&HFFFFFFFFFFFFFFFF" becomes -1.0 and not a large positive
  // number.
  if (read_ampersand(text, &integer)) return static_cast<double>(static_cast<int64_t>(integer));
  // The scan below settles how much of the text is a number, and strtod sees just that part.
  // "0x10" is therefore cut to "0", and "inf" has no digits and gives 0.
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
    // An exponent counts only when a digit follows: "1.5e+" is cut to "1.5", while "1.5e+3" is
    // taken whole.
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      i = j;
    }
  }
  // strtod needs a terminating zero, which a string_view does not promise, so the number is
  // copied.
  std::string number(text.substr(0, i));
  // LC_NUMERIC stays "C" program-wide; the locale object makes sure of it here.
  locale_t loc = c_numeric_locale();
  return loc ? strtod_l(number.c_str(), nullptr, loc) : std::strtod(number.c_str(), nullptr);
}

std::string float_text(double value) {
  char buf[64];
  // 16 significant digits in the shorter of fixed and exponent form, without trailing zeros: 1.0
  // gives "1" and 0.1 + 0.2 gives "0.3". A double can need 17 digits, so some values read back
  // slightly different.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 16);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// Round to nearest, halves to even. NaN and values beyond the 64-bit range give
// the most negative integer, as the x87 conversion does.
int64_t float_to_integer(double value) {
  // Rounds in the current rounding mode, by default to nearest with halves to even: 2.5 gives 2
  // and 3.5 gives 4.
  double r = std::nearbyint(value);
  // The range test is negated as a whole so that NaN, for which both comparisons are false, also
  // ends here. The upper bound is exclusive because 2^63 does not fit an int64_t, and casting it
  // would be undefined.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(r);
}

// Does not finish a lazy load; the caller must have done so. A null name gives the first child.
Node* find_child(Node* node, const char* name) {
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (name_matches(ch, name)) return ch;
  return nullptr;
}

}  // namespace

// ===========================================================================
// Documents and memory

bool RHEAPINIT(Doc* doc) {
  doc->heap = new (std::nothrow) Heap(doc);
  if (!doc->heap) {
    report(errShowBug, "RELOAD.RHEAPINIT: HeapCreate failed");
    return false;
  }
  return true;
}

bool RHEAPDESTROY(Doc* doc) {
  if (doc->heap) {
    doc->heap->destroy_all();
    delete doc->heap;
    doc->heap = nullptr;
  }
  return true;
}

// Callers here count on zero-filled memory: ADDITEM does not set an item's next, CREATEHASHTABLE
// does not clear its buckets, and copied names and strings get their terminators this way.
void* RCALLOCATE(size_t bytes, Doc* doc) {
  if (!doc || !doc->heap) return nullptr;
  return doc->heap->allocate(bytes);
}

void* RREALLOCATE(void* ptr, Doc* doc, size_t bytes) {
  if (!doc || !doc->heap) return nullptr;
  return doc->heap->reallocate(ptr, bytes);
}

void RDEALLOCATE(void* ptr, Doc* doc) {
  if (doc && doc->heap) doc->heap->release(ptr);
}

int64_t DOCUMENTMEMORYUSAGE(Doc* doc) {
  if (!doc || !doc->heap) return 0;
  return doc->heap->in_use;
}

Doc* CREATEDOCUMENT() {
  Doc* doc = new (std::nothrow) Doc{};
  if (!doc) return nullptr;
  if (!RHEAPINIT(doc)) {
    delete doc;
    return nullptr;
  }
  doc->names = static_cast<char**>(RCALLOCATE(sizeof(char*), doc));
  // The zero byte is the terminator of "", which becomes name 0. Nodes created without a name
  // refer to it.
  char* empty = static_cast<char*>(RCALLOCATE(1, doc));
  doc->nameHash = CREATEHASHTABLE(doc, &HASHZSTRING, kNameHashBuckets);
  if (!doc->names || !empty || !doc->nameHash) {
    // Destroying the heap also frees whichever of the three allocations succeeded, so none needs a
    // release of its own.
    RHEAPDESTROY(doc);
    delete doc;
    return nullptr;
  }
  doc->names[0] = empty;
  doc->nameCount = 1;
  doc->nameCapacity = 1;
  ADDITEM(doc->nameHash, empty, 0);
  return doc;
}

// No node is visited: they vanish with the heap, along with the strings in it. Node pointers and
// GETZSTRING results of this document are invalid afterwards. Whatever is released through the Doc
// has to go before RHEAPDESTROY.
void FREEDOCUMENT(Doc* doc) {
  if (!doc) return;
  if (doc->lazyFile) {
    std::fclose(doc->lazyFile);
    doc->lazyFile = nullptr;
  }
  RDEALLOCATE(doc->nameIndexTable, doc);
  RDEALLOCATE(doc->nameIndexDone, doc);
  doc->nameIndexTable = nullptr;
  doc->nameIndexDone = nullptr;
  free_lazy_extents(doc);
  RHEAPDESTROY(doc);
  delete doc;
}

Node* DOCUMENTROOT(Doc* doc) { return doc ? doc->root : nullptr; }

void SETROOTNODE(Doc* doc, Node* node) {
  if (!doc) return report(errShowBug, "RELOAD.SETROOTNODE: null doc");
  if (!node) return report(errShowBug, "RELOAD.SETROOTNODE: null node");
  if (node->parent) return report(errShowBug, "RELOAD.SETROOTNODE: has parent");
  if (node_doc(node) != doc)
    return report(errShowBug, "RELOAD.SETROOTNODE: node was created in the context of another RELOAD doc");
  // Without this the node would be freed as the old root and then installed.
  if (doc->root == node) return;
  // Frees the old root with its whole subtree. The new root can't be inside it, because a node
  // with a parent was refused above.
  if (doc->root) FREENODE(doc->root);
  doc->root = node;
}

// ===========================================================================
// Names

HashTable* CREATEHASHTABLE(Doc* doc, uint32_t (*hash)(const char*), uint32_t bucketCount) {
  // bucket_of divides by the count, so it can't be 0.
  if (bucketCount == 0) bucketCount = 1;
  auto* table = static_cast<HashTable*>(RCALLOCATE(sizeof(HashTable), doc));
  if (!table) return nullptr;
  table->buckets = static_cast<HashItem**>(RCALLOCATE(sizeof(HashItem*) * bucketCount, doc));
  if (!table->buckets) {
    RDEALLOCATE(table, doc);
    return nullptr;
  }
  table->bucketCount = bucketCount;
  table->doc = doc;
  table->hash = hash;
  return table;
}

namespace {
HashItem** bucket_of(HashTable* table, const char* key) {
  return &table->buckets[table->hash(key) % table->bucketCount];
}
}  // namespace

// The table keeps the key pointer and no copy, so the key must live as long as the item. When
// there is no memory the item is silently not added.
void ADDITEM(HashTable* table, const char* key, int32_t value) {
  if (!table || !key) return;
  auto* item = static_cast<HashItem*>(RCALLOCATE(sizeof(HashItem), table->doc));
  if (!item) return;
  item->key = key;
  item->value = value;
  // New items go to the end of the chain, so equal keys stay in the order they were added, which
  // is what n counts in FINDITEM and REMOVEKEY.
  HashItem** link = bucket_of(table, key);
  while (*link) link = &(*link)->next;
  *link = item;
}

// n counts equal keys from 1: with "a" added as 5 and then as 9, n = 2 gives 9. A result of 0
// means not found, so a stored 0 can't be told from a missing key.
int32_t FINDITEM(HashTable* table, const char* key, int32_t n) {
  if (!table || !key) return 0;
  for (HashItem* item = *bucket_of(table, key); item; item = item->next)
    if (std::strcmp(item->key, key) == 0 && --n == 0) return item->value;
  return 0;
}

void REMOVEKEY(HashTable* table, const char* key, int32_t n) {
  if (!table || !key) return;
  HashItem** link = bucket_of(table, key);
  int32_t seen = 0;
  while (*link) {
    HashItem* item = *link;
    // n = -1 removes every item with the key. After a removal link stays where it is, as it
    // already leads to the following item.
    if (std::strcmp(item->key, key) == 0 && (n == -1 || ++seen == n)) {
      *link = item->next;
      RDEALLOCATE(item, table->doc);
      if (n != -1) return;
    } else {
      link = &item->next;
    }
  }
}

// Keys are not freed, because the table does not own them.
void DESTROYHASHTABLE(HashTable* table) {
  if (!table) return;
  for (uint32_t b = 0; b < table->bucketCount; ++b) {
    HashItem* item = table->buckets[b];
    while (item) {
      HashItem* next = item->next;
      RDEALLOCATE(item, table->doc);
      item = next;
    }
  }
  RDEALLOCATE(table->buckets, table->doc);
  RDEALLOCATE(table, table->doc);
}

namespace {
size_t name_cache_slot(const char* name) {
  const auto at = reinterpret_cast<uintptr_t>(name);
  // Spreads names by address, not by text, so repeated calls with the same literal hit the same
  // slot. The mask needs kNameCacheSize to be a power of 2.
  return ((at >> 3) ^ (at >> 9)) & (Doc::kNameCacheSize - 1);
}

// strcmp(a, b) == 0 for the short names of a document, without the call.
bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

void remember_name(Doc* doc, const char* name, int32_t index) {
  const size_t slot = name_cache_slot(name);
  doc->nameCacheKey[slot] = name;
  doc->nameCacheIndex[slot] = static_cast<int16_t>(index);
}
}  // namespace

// Clearing the keys is enough: FINDSTRINGINTABLE turns a null name away before it looks here, so a
// null key never matches.
void forget_cached_names(Doc* doc) {
  for (const char*& key : doc->nameCacheKey) key = nullptr;
}

int32_t FINDSTRINGINTABLE(const char* name, Doc* doc) {
  if (!name || !doc) return -1;
  if (name[0] == 0) return 0;
  const size_t slot = name_cache_slot(name);
  if (doc->nameCacheKey[slot] == name) {
    const int32_t cached = doc->nameCacheIndex[slot];
    // An equal address doesn't prove equal text, since a caller may have refilled the same buffer
    // with another name. The text is therefore compared with the table's own copy before the index
    // is used.
    if (cached < doc->nameCount && same_name(doc->names[cached], name)) return cached;
  }
  int32_t index = FINDITEM(doc->nameHash, name, 1);
  // FINDITEM's 0 can only mean missing here, because "" (index 0) was answered above.
  if (index == 0) return -1;
  remember_name(doc, name, index);
  return index;
}

// Returns the index of the name, adding it if new. The result is -1 for a null argument or when
// the table can't take the name; set_name stores that as a node without a name.
int32_t ADDSTRINGTOTABLE(const char* name, Doc* doc) {
  if (!name || !doc) return -1;
  int32_t index = FINDSTRINGINTABLE(name, doc);
  if (index >= 0) return index;
  if (doc->nameCapacity == 0) {
    report(errShowBug, "RELOAD.ADDSTRINGTOTABLE: Unallocated string table!");
    return 0;
  }
  if (doc->nameCount >= doc->nameCapacity) {
    // Past kMaxNameCount a name index would not fit its 16 bits.
    int32_t capacity = doc->nameCapacity * 2;
    // Capacity doubles from 1 up to 32768, so the highest index is 32767, the largest int16_t.
    // With 32768 names in use no growth is tried and the name is refused.
    if (capacity > kMaxNameCount) capacity = kMaxNameCount;
    void* grown = doc->nameCount < kMaxNameCount
                      ? RREALLOCATE(doc->names, doc, sizeof(char*) * static_cast<size_t>(capacity))
                      : nullptr;
    if (!grown) {
      showbug("Error resizing string table");
      return -1;
    }
    doc->names = static_cast<char**>(grown);
    doc->nameCapacity = capacity;
  }
  size_t length = std::strlen(name);
  char* copy = static_cast<char*>(RCALLOCATE(length + 1, doc));
  if (!copy) {
    showbug("Error resizing string table");
    return -1;
  }
  // The terminator is not copied; it is the zero byte already at the end of the new block.
  std::memcpy(copy, name, length);
  index = doc->nameCount++;
  doc->names[index] = copy;
  // The hash table gets the document's copy, which lasts, while the address cache below gets the
  // caller's pointer, since that is what the next call will bring.
  ADDITEM(doc->nameHash, copy, index);
  remember_name(doc, name, index);
  return index;
}

// ===========================================================================
// Creating, naming and linking nodes

namespace {
void set_name(Node* node, const char* name) {
  int32_t index = ADDSTRINGTOTABLE(name ? name : "", node_doc(node));
  node->nameIndex = static_cast<int16_t>(index);  // -1 when the table can't grow
}
}  // namespace

// The new node is linked to nothing: it needs ADDCHILD, SETROOTNODE or the like to join the tree,
// and otherwise stays allocated until FREENODE or the end of the document.
Node* CREATENODE(Doc* doc, const char* name) {
  if (!doc) {
    report(errShowBug, "RELOAD.CREATENODE: no doc");
    return nullptr;
  }
  void* mem = doc->heap ? doc->heap->allocate_node() : nullptr;
  if (!mem) return nullptr;
  Node* node = new (mem) Node();  // value-initialised: all zero
  set_name(node, name);
  return node;
}

Node* CREATENODE(Node* node, const char* name) {
  if (!node) {
    report(errShowBug, "RELOAD.CREATENODE: no doc");
    return nullptr;
  }
  return CREATENODE(node_doc(node), name);
}

// The old name stays in the table, as other nodes may use its index.
void RENAMENODE(Node* node, const char* name) {
  if (node) set_name(node, name);
}

// Unlinks the node and keeps its subtree and memory. The parent's ends and the neighbours are
// mended while the node's own links are still intact; for an only child both ends become null.
void REMOVEPARENT(Node* node) {
  if (!node || !node->parent) return;
  Node* parent = node->parent;
  if (parent->firstChild == node) parent->firstChild = node->nextSibling;
  if (parent->lastChild == node) parent->lastChild = node->prevSibling;
  if (node->prevSibling) node->prevSibling->nextSibling = node->nextSibling;
  if (node->nextSibling) node->nextSibling->prevSibling = node->prevSibling;
  parent->childCount--;
  node->parent = nullptr;
  node->nextSibling = nullptr;
  node->prevSibling = nullptr;
}

void ADDCHILD(Node* parent, Node* child) {
  if (!parent) return report(errShowBug, "RELOAD.ADDCHILD: null parent");
  if (!child) return report(errShowBug, "RELOAD.ADDCHILD: null node");
  // NODEHASANCESTOR counts the node itself as an ancestor, so this also refuses to add a node to
  // itself.
  if (NODEHASANCESTOR(parent, child)) return report(errShowBug, "RELOAD.ADDCHILD: creating a loop!");
  if (node_doc(child)->root == child) return report(errShowBug, "RELOAD.ADDCHILD: can't reparent the root");
  // A child that already has a parent is moved, even within the same parent, where it ends up
  // last. link_last_child leaves the count alone, so it is raised here.
  REMOVEPARENT(child);
  link_last_child(parent, child);
  parent->childCount++;
}

namespace {
// Checks shared by ADDSIBLINGAFTER and ADDSIBLINGBEFORE; true when node may go beside sib.
bool sibling_insert_ok(Node* sib, Node* node, const char* who) {
  std::string prefix = std::string("RELOAD.") + who + ": ";
  // The order of the tests matters: the null checks come first because the later ones follow the
  // pointers. The loop test also catches a node placed beside itself.
  const char* problem = nullptr;
  if (!sib) problem = "null sib";
  else if (!node) problem = "null node";
  else if (NODEHASANCESTOR(sib, node)) problem = "creating a loop!";
  else if (node_doc(node)->root == node) problem = "can't reparent the root";
  else if (!sib->parent) problem = "sib has no parent";
  if (problem) report(errShowBug, prefix + problem);
  return !problem;
}
}  // namespace

void ADDSIBLINGAFTER(Node* sibling, Node* node) {
  if (!sibling_insert_ok(sibling, node, "ADDSIBLINGAFTER")) return;
  // Must come before the sibling's links are read. With children A, B, putting B after A would
  // otherwise take B as its own next sibling.
  REMOVEPARENT(node);
  Node* parent = sibling->parent;
  node->parent = parent;
  node->prevSibling = sibling;
  node->nextSibling = sibling->nextSibling;
  if (sibling->nextSibling) sibling->nextSibling->prevSibling = node;
  else parent->lastChild = node;
  sibling->nextSibling = node;
  parent->childCount++;
}

void ADDSIBLINGBEFORE(Node* sibling, Node* node) {
  if (!sibling_insert_ok(sibling, node, "ADDSIBLINGBEFORE")) return;
  // Detached first for the same reason as in ADDSIBLINGAFTER: the node may be the sibling's direct
  // neighbour.
  REMOVEPARENT(node);
  Node* parent = sibling->parent;
  node->parent = parent;
  node->nextSibling = sibling;
  node->prevSibling = sibling->prevSibling;
  if (sibling->prevSibling) sibling->prevSibling->nextSibling = node;
  else parent->firstChild = node;
  sibling->prevSibling = node;
  parent->childCount++;
}

void SWAPSIBLINGNODES(Node* a, Node* b) {
  if (!a || !b) return report(errShowBug, "RELOAD.SWAPSIBLINGNODES: null node");
  if (a == b) return report(errShowBug, "RELOAD.SWAPSIBLINGNODES: don't swap with self");
  if (a->parent != b->parent) return report(errShowBug, "RELOAD.SWAPSIBLINGNODES: can't swap non-siblings");
  Node* parent = a->parent;
  if (!parent) return report(errShowBug, "RELOAD.SWAPSIBLINGNODES: null parent");
  // The children are listed, two entries are exchanged and all links are rebuilt from the list, so
  // neighbours and the ends need no special cases. Swapping A and B in A, B, C gives B, A, C, with
  // firstChild set to B. The cost grows with the number of children.
  std::vector<Node*> list;
  list.reserve(parent->childCount > 0 ? static_cast<size_t>(parent->childCount) : 0);
  size_t pos_a = SIZE_MAX, pos_b = SIZE_MAX;
  for (Node* ch = parent->firstChild; ch; ch = ch->nextSibling) {
    if (ch == a) pos_a = list.size();
    if (ch == b) pos_b = list.size();
    list.push_back(ch);
  }
  // Nothing has been relinked yet, so the tree is unchanged when this is reported.
  if (pos_a == SIZE_MAX || pos_b == SIZE_MAX)
    return report(errShowBug, "RELOAD.SWAPSIBLINGNODES: sanity fail, siblings not found in parent's children");
  std::swap(list[pos_a], list[pos_b]);
  for (size_t i = 0; i < list.size(); ++i) {
    list[i]->prevSibling = i > 0 ? list[i - 1] : nullptr;
    list[i]->nextSibling = i + 1 < list.size() ? list[i + 1] : nullptr;
  }
  parent->firstChild = list.front();
  parent->lastChild = list.back();
}

void SWAPNODENEXT(Node* node) {
  if (node && node->nextSibling) SWAPSIBLINGNODES(node, node->nextSibling);
}

void SWAPNODEPREV(Node* node) {
  if (node && node->prevSibling) SWAPSIBLINGNODES(node, node->prevSibling);
}

Node* APPENDCHILDNODE(Node* parent, const char* name) {
  if (!parent) return nullptr;
  ensure_loaded(parent);
  return append_new_child(parent, ADDSTRINGTOTABLE(name ? name : "", node_doc(parent)));
}

Node* APPENDCHILDNODE(Node* parent, const char* name, int64_t value) {
  // May be null, when the parent is null or there is no memory; SETCONTENT ignores a null node, so
  // no check is needed.
  Node* child = APPENDCHILDNODE(parent, name);
  SETCONTENT(child, value);
  return child;
}

Node* APPENDCHILDNODE(Node* parent, const char* name, double value) {
  Node* child = APPENDCHILDNODE(parent, name);
  SETCONTENT(child, value);
  return child;
}

Node* APPENDCHILDNODE(Node* parent, const char* name, const std::string& value) {
  Node* child = APPENDCHILDNODE(parent, name);
  SETCONTENT(child, value);
  return child;
}

namespace {
// Out of line, so the writers' path through append_child_by_name_index stays short.
[[gnu::cold, gnu::noinline]] Node* no_such_name_index(int32_t index) {
  report(errShowBug, "RELOAD.append_child_by_name_index: no name " + std::to_string(index));
  return nullptr;
}
}  // namespace

Node* append_child_by_name_index(Node* parent, int32_t index) {
  if (!parent) return nullptr;
  // Index -1 is accepted because ADDSTRINGTOTABLE gives it when it fails; the child then has no
  // name. Other indices must be in the table already.
  if (index < -1 || index >= node_doc(parent)->nameCount) [[unlikely]] return no_such_name_index(index);
  ensure_loaded(parent);
  return append_new_child(parent, index);
}

Node* append_child_by_name_index(Node* parent, int32_t index, int64_t value) {
  if (!parent) return nullptr;
  if (index < -1 || index >= node_doc(parent)->nameCount) [[unlikely]] return no_such_name_index(index);
  ensure_loaded(parent);
  Node* child = append_new_child(parent, index);
  if (child) {
    // Set directly, without SETCONTENT: a new node has no string to give up.
    child->type = ntInteger;
    child->ival = value;
  }
  return child;
}

Node* GETORCREATECHILD(Node* parent, const char* name) {
  if (!parent) return nullptr;
  if (name && name[0]) {
    // One look-up of the name serves the search (names are compared by their
    // first index) and the new node. A name missing from the table can't be
    // any child's, and a table that can't take it falls to the plain form.
    ensure_loaded(parent);
    const int32_t index = ADDSTRINGTOTABLE(name, node_doc(parent));
    if (index > 0) {
      for (Node* ch = parent->firstChild; ch; ch = ch->nextSibling)
        if (ch->nameIndex == index) return ch;
      return append_new_child(parent, index);
    }
  }
  // Reached for a null or empty name, or when the name table is full. A null name takes the first
  // child, whatever it is called, and one named "" is appended if there are no children.
  Node* child = GETCHILDBYNAME(parent, name);
  return child ? child : APPENDCHILDNODE(parent, name);
}

// Clears the content of the first child of that name, or creates it. The child's own children
// stay, and further children of the same name are untouched.
Node* SETCHILDNODE(Node* parent, const char* name) {
  Node* child = GETORCREATECHILD(parent, name);
  SETCONTENT(child);
  return child;
}

Node* SETCHILDNODE(Node* parent, const char* name, int64_t value) {
  Node* child = GETORCREATECHILD(parent, name);
  SETCONTENT(child, value);
  return child;
}

Node* SETCHILDNODE(Node* parent, const char* name, double value) {
  Node* child = GETORCREATECHILD(parent, name);
  SETCONTENT(child, value);
  return child;
}

Node* SETCHILDNODE(Node* parent, const char* name, const std::string& value) {
  Node* child = GETORCREATECHILD(parent, name);
  SETCONTENT(child, value);
  return child;
}

void FREECHILDREN(Node* node) {
  if (!node) return report(errShowBug, "RELOAD.FREECHILDREN: ptr already null");
  // A not-loaded node may still hold children that a failed finishing load
  // attached; they go too, so list and count agree.
  while (node->firstChild) FREENODE(node->firstChild);
  // The lazy extent is dropped and the flag cleared, so a later look-up finds an empty node and
  // does not load the freed children from the file again.
  if (node->flags & nfNotLoaded) forget_lazy_extent(node);
  node->flags &= static_cast<uint8_t>(~nfNotLoaded);
  node->childCount = 0;
}

// Frees the node and its subtree by mutual recursion with FREECHILDREN. Each freed child unlinks
// itself, which moves firstChild on and ends the loop there.
void FREENODE(Node* node) {
  if (!node) return report(errShowBug, "RELOAD.FREENODE: ptr already null");
  FREECHILDREN(node);
  REMOVEPARENT(node);
  free_string_value(node);
  // Taken before the node is released, as the Doc is found through the node.
  Doc* doc = node_doc(node);
  if (doc->root == node) doc->root = nullptr;
  doc->heap->release_node(node);
}

// Frees only the first child of that name.
void FREECHILDNODE(Node* parent, const char* name) {
  if (!parent) return;
  Node* child = GETCHILDBYNAME(parent, name);
  if (child) FREENODE(child);
}

namespace {
// CLONENODETREE below its null check. A copy in the node's own document takes
// the node's name index (always the first of its name); in another document
// each source name is looked up once (indices: the target's index of each
// source index, -2 until looked up). The copy is new, so it is linked without
// ADDCHILD's checks.
Node* clone_tree(Node* node, Doc* doc, std::vector<int32_t>& indices) {
  int32_t index;
  if (node_doc(node) == doc) {
    index = node->nameIndex >= 0 ? node->nameIndex : 0;
  } else if (node->nameIndex < 0) {
    index = 0;  // no name: ""
  } else {
    const auto at = static_cast<size_t>(node->nameIndex);
    // With source index 5 seen first, the vector grows to 6 entries of -2 and entry 5 gets the
    // target's index, which later nodes of that name reuse. The marker is -2 because -1 is a real
    // result, from a full table, and isn't tried again.
    if (at >= indices.size()) indices.resize(at + 1, -2);
    if (indices[at] == -2) indices[at] = ADDSTRINGTOTABLE(node_name(node), doc);
    index = indices[at];
  }
  void* mem = doc->heap ? doc->heap->allocate_node() : nullptr;
  if (!mem) return nullptr;
  Node* copy = new (mem) Node();  // value-initialised: all zero
  copy->nameIndex = static_cast<int16_t>(index);
  switch (node->type) {
    case ntInteger: SETCONTENT(copy, node->ival); break;
    case ntFloat: SETCONTENT(copy, node->fval); break;
    // Text is copied into the target's heap, so the copy doesn't depend on the source or on a
    // block its bytes are shared with.
    case ntString: SETCONTENT(copy, node->sval, node->strLength); break;
    default: break;
  }
  // FIRSTCHILD finishes lazy loads, so cloning a tree loads the whole source. A child whose node
  // can't be allocated is left out with its subtree, and its siblings are still copied.
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    if (Node* child_copy = clone_tree(ch, doc, indices)) {
      link_last_child(copy, child_copy);
      copy->childCount++;
    }
  }
  return copy;
}
}  // namespace

// The copy comes back unlinked. A null target means the node's own document.
Node* CLONENODETREE(Node* node, Doc* target) {
  if (!node) {
    report(errShowBug, "RELOAD.CLONENODETREE: null node ptr");
    return nullptr;
  }
  std::vector<int32_t> indices;
  return clone_tree(node, target ? target : node_doc(node), indices);
}

void MARKPROVISIONAL(Node* node) {
  if (!node) return report(errShowBug, "RELOAD.MARKPROVISIONAL: null node ptr");
  node->flags |= nfProvisional;
  node_doc(node)->provisionalMarked = true;
}

void REMOVEPROVISIONALNODES(Node* node) {
  if (!node) return;
  if (node->flags & nfProvisional) {
    // The count is tested before the children are visited: a marked node holding one childless
    // marked child loses its mark and stays, while the child is freed. The node passed in may
    // itself be freed, so callers must not use it afterwards unchecked.
    if (node->childCount == 0) {
      FREENODE(node);
      return;
    }
    node->flags &= static_cast<uint8_t>(~nfProvisional);
  }
  Node* ch = node->firstChild;
  while (ch) {
    Node* next = ch->nextSibling;  // the visit may free ch
    REMOVEPROVISIONALNODES(ch);
    ch = next;
  }
}

// ===========================================================================
// Navigating

Node* FIRSTCHILD(Node* node, const char* name) {
  if (!node) return nullptr;
  ensure_loaded(node);
  return find_child(node, name);
}

Node* NEXTSIBLING(Node* node, const char* name) {
  if (!node) return nullptr;
  for (Node* sib = node->nextSibling; sib; sib = sib->nextSibling)
    if (name_matches(sib, name)) return sib;
  return nullptr;
}

Node* PREVSIBLING(Node* node, const char* name) {
  if (!node) return nullptr;
  for (Node* sib = node->prevSibling; sib; sib = sib->prevSibling)
    if (name_matches(sib, name)) return sib;
  return nullptr;
}

Node* NODEPARENT(Node* node) { return node ? node->parent : nullptr; }

// Gives the stored count without finishing a lazy load, unlike COUNTCHILDREN, which loads and
// walks the list.
int32_t NUMCHILDREN(Node* node) { return node ? node->childCount : 0; }

int32_t COUNTCHILDREN(Node* node, const char* name) {
  if (!node) return 0;
  ensure_loaded(node);
  int32_t count = 0;
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (name_matches(ch, name)) ++count;
  return count;
}

Node* CHILDBYINDEX(Node* node, int32_t index, const char* name) {
  if (!node || index < 0) return nullptr;
  ensure_loaded(node);
  // Only matching children count down the index: for index 1 and name "a" among a, b, a, the first
  // a lowers it to 0, b is skipped and the third child is returned.
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (name_matches(ch, name) && index-- == 0) return ch;
  return nullptr;
}

Node* GETCHILDBYNAME(Node* node, const char* name) {
  if (!node) return nullptr;
  ensure_loaded(node);
  if (!name) return node->firstChild;
  // With many children one table look-up replaces a string comparison per child. This works
  // because each name has a single index, and a name not in the table can't belong to any child.
  if (node->childCount >= kIndexSearchChildren) {
    int32_t index = FINDSTRINGINTABLE(name, node_doc(node));
    if (index < 0) return nullptr;
    for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
      if (ch->nameIndex == index) return ch;
    return nullptr;
  }
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (name_is(ch, name)) return ch;
  return nullptr;
}

Node* GETCHILDBYCONTENT(Node* node, int64_t value, const char* name, bool reverse) {
  if (!node) return nullptr;
  ensure_loaded(node);
  // Only integer nodes are compared, so text "5" does not match the value 5. With reverse the last
  // match is found first.
  for (Node* ch = reverse ? node->lastChild : node->firstChild; ch;
       ch = reverse ? ch->prevSibling : ch->nextSibling)
    if (ch->type == ntInteger && ch->ival == value && name_matches(ch, name)) return ch;
  return nullptr;
}

Node* FINDDESCENDENTBYNAME(Node* node, const char* name) {
  if (!node) return nullptr;
  // The node itself is tested before its children are loaded, so a match costs no load. The search
  // goes down into each child before moving to the next one.
  if (name_matches(node, name)) return node;
  if (node->flags & nfNotLoaded) LOADNODE(node, true);
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (Node* found = FINDDESCENDENTBYNAME(ch, name)) return found;
  return nullptr;
}

Node* GETCHILDBYNAMEINDEX(Node* node, int32_t id) {
  if (!node) return nullptr;
  ensure_loaded(node);
  const Doc* doc = node_doc(node);
  if (!doc->nameIndexTable) return nullptr;
  // nameIndexTable maps a name index to an id. Nodes without a name, and names beyond the table's
  // length, are skipped so that no entry outside it is read.
  for (Node* ch = node->firstChild; ch; ch = ch->nextSibling)
    if (ch->nameIndex >= 0 && ch->nameIndex < doc->nameIndexLength && doc->nameIndexTable[ch->nameIndex] == id)
      return ch;
  return nullptr;
}

// The node counts as its own ancestor, which the loop checks of the linking functions rely on.
bool NODEHASANCESTOR(Node* node, Node* ancestor) {
  if (!ancestor) return false;
  for (Node* n = node; n; n = n->parent)
    if (n == ancestor) return true;
  return false;
}

Doc* GETDOCUMENT(Node* node) { return node ? node_doc(node) : nullptr; }

std::string NODENAME(Node* node) {
  const char* name = node ? node_name(node) : nullptr;
  return name ? std::string(name) : std::string();
}

NodeType NODETYPE(Node* node) { return node ? node->type : ntNull; }

// ===========================================================================
// Content

void SETCONTENT(Node* node) {
  // Content and children are separate: the SETCONTENT forms replace the value and leave the
  // children alone.
  if (!node) return;
  free_string_value(node);
  node->type = ntNull;
  node->ival = 0;
}

void SETCONTENT(Node* node, int64_t value) {
  if (!node) return;
  free_string_value(node);
  node->type = ntInteger;
  node->ival = value;
}

void SETCONTENT(Node* node, double value) {
  if (!node) return;
  free_string_value(node);
  node->type = ntFloat;
  node->fval = value;
}

void SETCONTENT(Node* node, const char* bytes, int32_t length) {
  if (!node) return;
  if (length < 0) length = 0;
  // The new block is filled before the old one goes: bytes may point into it.
  auto* copy = static_cast<char*>(RCALLOCATE(static_cast<size_t>(length) + 1, node_doc(node)));
  // Without memory the node keeps its old content. The length is explicit, so zero bytes inside
  // the text are kept, and the extra byte allocated is the terminator GETZSTRING users see.
  if (!copy) return;
  if (bytes && length) std::memcpy(copy, bytes, static_cast<size_t>(length));
  free_string_value(node);
  node->type = ntString;
  node->sval = copy;
  node->strLength = length;
}

void SETCONTENT(Node* node, const std::string& value) {
  // Strings are at most 2^31 - 1 bytes.
  size_t length = value.size() < 0x7FFFFFFF ? value.size() : 0x7FFFFFFF;
  SETCONTENT(node, value.data(), static_cast<int32_t>(length));
}

int64_t GETINTEGER(Node* node) {
  if (!node) return 0;
  switch (node->type) {
    case ntInteger: return node->ival;
    case ntFloat: return float_to_integer(node->fval);
    case ntString:
      // Text is narrowed to 32 bits, although integer nodes keep 64: "4294967295" gives -1 and
      // "2147483648" gives -2147483648.
      return static_cast<int32_t>(static_cast<uint32_t>(
          read_text_integer(std::string_view(node->sval, static_cast<size_t>(node->strLength)))));
    default: return 0;
  }
}

double GETFLOAT(Node* node) {
  if (!node) return 0.0;
  switch (node->type) {
    case ntInteger: return static_cast<double>(node->ival);
    case ntFloat: return node->fval;
    case ntString: return read_text_float(std::string_view(node->sval, static_cast<size_t>(node->strLength)));
    default: return 0.0;
  }
}

std::string GETSTRING(Node* node) {
  if (!node) return "";
  switch (node->type) {
    case ntInteger: return std::to_string(node->ival);
    case ntFloat: return float_text(node->fval);
    case ntString: return std::string(node->sval, static_cast<size_t>(node->strLength));
    default: return "";
  }
}

// Points at the node's own bytes, not a copy, so it is invalid once the content is set, the string
// is resized or the node is freed.
char* GETZSTRING(Node* node) { return node && node->type == ntString ? node->sval : nullptr; }

int32_t GETZSTRINGSIZE(Node* node) { return node && node->type == ntString ? node->strLength : 0; }

// Works on string nodes only. The bytes may move, so earlier pointers to them must be replaced by
// the result. On failure the node is left as it was.
char* RESIZEZSTRING(Node* node, int32_t length) {
  if (!node || node->type != ntString || length < 0) return nullptr;
  // Growth is zero-filled by the heap; a shrink needs its new terminator.
  char* bytes;
  if (node->flags & nfSharedBytes) {
    // The bytes lie in the loaded file's block: they move to a block of their own.
    bytes = static_cast<char*>(RCALLOCATE(static_cast<size_t>(length) + 1, node_doc(node)));
    if (!bytes) return nullptr;
    // The smaller length is copied, so a growth does not read past the old text; the rest of the
    // new block is already zero.
    std::memcpy(bytes, node->sval, static_cast<size_t>(length < node->strLength ? length : node->strLength));
    node->flags &= static_cast<uint8_t>(~nfSharedBytes);
  } else {
    bytes = static_cast<char*>(RREALLOCATE(node->sval, node_doc(node), static_cast<size_t>(length) + 1));
    if (!bytes) return nullptr;
  }
  bytes[length] = 0;
  node->sval = bytes;
  node->strLength = length;
  return bytes;
}

// The default stands in for a missing child only: one that exists without content gives 0. The
// string, float and bool forms work alike.
int64_t GETCHILDNODEINT(Node* node, const char* name, int64_t defaultValue) {
  Node* child = GETCHILDBYNAME(node, name);
  return child ? GETINTEGER(child) : defaultValue;
}

std::string GETCHILDNODESTR(Node* node, const char* name, const std::string& defaultValue) {
  Node* child = GETCHILDBYNAME(node, name);
  return child ? GETSTRING(child) : defaultValue;
}

double GETCHILDNODEFLOAT(Node* node, const char* name, double defaultValue) {
  Node* child = GETCHILDBYNAME(node, name);
  return child ? GETFLOAT(child) : defaultValue;
}

bool GETCHILDNODEBOOL(Node* node, const char* name, bool defaultValue) {
  Node* child = GETCHILDBYNAME(node, name);
  // Goes through GETINTEGER, so 0.4 rounds to 0 and is false, and text with no leading number is
  // false too.
  return child ? GETINTEGER(child) != 0 : defaultValue;
}

bool GETCHILDNODEEXISTS(Node* node, const char* name) { return GETCHILDBYNAME(node, name) != nullptr; }

void TOGGLECHILDNODE(Node* node, const char* name) {
  if (!node) return;
  Node* child = GETCHILDBYNAME(node, name);
  if (!child) {
    SETCHILDNODE(node, name);
    return;
  }
  FREENODE(child);
  // Removes every further child of that name, so that the name is really off afterwards. A null
  // name matches any child and so empties the node.
  while ((child = GETCHILDBYNAME(node, name))) {
    report(errBug, "ToggleChildNode: unexpected duplicate node: " + EXT::GETNODEPATH(node) + "/" +
                       (name ? name : ""));
    FREENODE(child);
  }
}

void TOGGLEBOOLCHILDNODE(Node* node, const char* name) {
  if (!node) return;
  Node* child = GETCHILDBYNAME(node, name);
  // A missing child counts as 0 and is created as -1. An existing 0 becomes -1 and any other value
  // becomes 0, so 7 goes to 0 and then to -1.
  if (!child) SETCHILDNODE(node, name, int64_t{-1});
  else SETCONTENT(child, int64_t{GETINTEGER(child) == 0 ? -1 : 0});
}

// Tells whether the content's text is a number to its very end, by adding the digit 1 and seeing
// if the value changes. "12" against "121" differs, so true; "12ab" against "12ab1" reads 12 both
// times, so false. "0" is answered first because a value of 0 counts as no number below.
bool NODECOMPRESSIBLE(Node* node) {
  std::string s = GETSTRING(node);
  if (s == "0") return true;
  std::string longer = s + "1";
  auto as_int = [](const std::string& t) { return static_cast<int64_t>(read_text_integer(t)); };
  int64_t n = as_int(s);
  // The test against 0 keeps out "" and "-", whose longer forms "1" and "-1" do read as numbers.
  if (n != 0 && n != as_int(longer)) return true;
  double f = read_text_float(s);
  // Catches what the integer test misses: "1.5" and "1.51" both read as the integer 1 but differ
  // as floats.
  if (f != 0.0 && f != read_text_float(longer)) return true;
  return false;
}

}  // namespace RELOAD
