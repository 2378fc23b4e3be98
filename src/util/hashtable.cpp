/*
 * Places an entry in the bucket numbered hash % tablesize and finds it again by walking that
 * bucket, first on the full hash and then on the key. CONSTRUCT must come first: it allocates the
 * buckets and picks the key and value functions, which decide whether the table owns what it
 * stores. ADD, SET and GET report a bug on a table without buckets, while REMOVE, CLEAR and the
 * listing methods treat it as empty. The text-keyed variant wraps its text in a temporary
 * descriptor and hands it on with its hash.
 */
#include "util/hashtable.h"

#include "util/report.h"
#include "util/vector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// ---- The "HashBucketItem" element type ----

namespace {

// Byte-wise over the fields in order; the padding after hash holds nothing.
int compare_items_bytewise(const HashBucketItem& a, const HashBucketItem& b) {
  // The words compare by their bytes in memory, so on a little-endian machine the order isn't
  // numeric: hash 256 (bytes 00 01 00 00) comes before hash 1 (01 00 00 00).
  int r = std::memcmp(&a.hash, &b.hash, sizeof a.hash);
  if (r == 0) r = std::memcmp(&a.key, &b.key, sizeof a.key);
  if (r == 0) r = std::memcmp(&a.value, &b.value, sizeof a.value);
  return (r > 0) - (r < 0);
}

}  // namespace

void HASHBUCKETITEM_COPYCONSTR_FUNC(void* dest, const void* src) {
  std::memcpy(dest, src, sizeof(HashBucketItem));
}

void* HASHBUCKETITEM_COPY(const void* elem) {
  void* block = std::malloc(sizeof(HashBucketItem));
  if (!block) {
    report_error(errFatalError, nullptr, 0, "out of memory");
    return nullptr;
  }
  HASHBUCKETITEM_COPYCONSTR_FUNC(block, elem);
  return block;
}

void HASHBUCKETITEM_DELETE(void* block) { std::free(block); }

int HASHBUCKETITEM_COMPARE_FUNC(const void* a, const void* b) {
  return compare_items_bytewise(*static_cast<const HashBucketItem*>(a),
                                *static_cast<const HashBucketItem*>(b));
}

// Fields: element_len, reserved; ctor, copyctor, dtor; copy, delete;
// compare, inequal, hash; tostr, name.
constinit const TypeTable type_table_HashBucketItem = {
    sizeof(HashBucketItem), 0,
    nullptr, HASHBUCKETITEM_COPYCONSTR_FUNC, nullptr,
    HASHBUCKETITEM_COPY, HASHBUCKETITEM_DELETE,
    HASHBUCKETITEM_COMPARE_FUNC, nullptr, nullptr,
    nullptr, "HashBucketItem"};

// ---- HashTable ----

namespace {

// ITER packs the bucket number into 12 bits of its state word, which hold 0 to 4095, so a higher
// cap would need a different split.
constexpr int32_t max_tablesize = 4096;
// GET_STR's "absent" marker: a stored value equal to it reads as absent too.
constexpr intptr_t absent_value = -1234;

// The key comparison that ITEMS_SORTED hands to HASHBUCKETITEM_COMPARE.
thread_local int (*sort_key_compare)(const void*, const void*) = nullptr;

// The caller must have checked that the table has buckets, since a tablesize of 0 would divide by
// zero. The modulo is unsigned, so negative integer keys work too: key -1 is hash 4294967295,
// which lands in bucket 5 of 10.
HashBucketItem*& bucket_of(const HashTable& t, uint32_t hash) {
  return t.table[hash % static_cast<uint32_t>(t.tablesize)];
}

// The delete functions are null when the table doesn't own its keys or values, and then the words
// are merely zeroed. Null words aren't passed to them, just as they aren't copied when stored.
void release_entry(const HashTable& t, HashBucketItem& item) {
  if (t.key_delete && item.key) t.key_delete(item.key);
  if (t.value_delete && item.value) t.value_delete(reinterpret_cast<void*>(item.value));
  item.key = nullptr;
  item.value = 0;
}

// A null key or value is stored as it is, never copied.
void* stored_key(const HashTable& t, const void* key) {
  if (t.key_copy && key) return t.key_copy(key);
  return const_cast<void*>(key);
}
intptr_t stored_value(const HashTable& t, intptr_t value) {
  if (t.value_copy && value) return reinterpret_cast<intptr_t>(t.value_copy(reinterpret_cast<void*>(value)));
  return value;
}

// The iteration state word: bits 20-31 the bucket, bits 0-19 the index + 1.
constexpr uint32_t iter_index_mask = 0xFFFFF;
constexpr int iter_bucket_shift = 20;

}  // namespace

void HashTable::CONSTRUCT(int32_t size) {
  // The old entries must go before the settings below are reset, because CLEAR releases them
  // through the current key_delete and value_delete.
  DESTRUCT();
  numitems = 0;
  if (size > max_tablesize) size = max_tablesize;
  if (size < 1) size = 1;  // a bucket count of 0 could not place any key
  // The trailing () zeroes the array, so each bucket starts as a null vector. If the allocation
  // fails, tablesize becomes 0 and CONSTRUCTED() is false.
  table = new (std::nothrow) HashBucketItem*[size]();
  tablesize = table ? size : 0;
  key_compare = nullptr;
  key_hash = nullptr;
  key_copy = nullptr;
  key_delete = nullptr;
  key_size = 0;
  integer_keys = true;
  value_copy = nullptr;
  value_delete = nullptr;
  value_is_string = false;
  value_is_zstring = false;
}

void HashTable::CONSTRUCT(int32_t size, const TypeTable& keytype, bool copykeys,
                          const TypeTable& valuetype, bool copyvalues) {
  CONSTRUCT(size);
  // Types are recognised by the address of their table, not by its contents. Integer keys keep the
  // settings of the plain CONSTRUCT. Without copykeys both key functions stay null, so the
  // caller's key objects must outlive their entries.
  if (&keytype != &type_table_integer) {
    key_compare = keytype.compare;
    key_hash = keytype.hash;
    key_size = static_cast<int32_t>(keytype.element_len);
    integer_keys = false;
    if (copykeys) {
      key_copy = keytype.copy;
      key_delete = keytype.delete_;
    }
  }
  if (&valuetype != &type_table_integer && copyvalues) {
    value_copy = valuetype.copy;
    value_delete = valuetype.delete_;
  }
  value_is_string = &valuetype == &type_table_string;
  value_is_zstring = &valuetype == &type_table_zstring;
}

HashTable::HashTable(HashTable&& other) noexcept { *this = std::move(other); }

HashTable& HashTable::operator=(HashTable&& other) noexcept {
  if (this == &other) return *this;
  DESTRUCT();
  numitems = std::exchange(other.numitems, 0);
  key_compare = std::exchange(other.key_compare, nullptr);
  key_hash = std::exchange(other.key_hash, nullptr);
  key_copy = std::exchange(other.key_copy, nullptr);
  key_delete = std::exchange(other.key_delete, nullptr);
  key_size = std::exchange(other.key_size, 0);
  integer_keys = std::exchange(other.integer_keys, false);
  value_copy = std::exchange(other.value_copy, nullptr);
  value_delete = std::exchange(other.value_delete, nullptr);
  value_is_string = std::exchange(other.value_is_string, false);
  value_is_zstring = std::exchange(other.value_is_zstring, false);
  tablesize = std::exchange(other.tablesize, 0);
  table = std::exchange(other.table, nullptr);
  return *this;
}

void HashTable::DESTRUCT() {
  CLEAR();
  delete[] table;
  table = nullptr;
  tablesize = 0;
}

uint32_t HashTable::HASH_KEY(const void* key) const {
  if (key_hash) return key_hash(key);
  if (!key) return 0;
  if (key_size == 0) showbug("HashTable: can't hash ptr; use TypeTable constructor");
  return hash_bytes(key, key_size);
}

void HashTable::ADD(uint32_t hash, intptr_t value, const void* key) {
  if (!table) {
    debugc(errShowBug, "HASHTABLE.ADD: construct() not called");
    return;
  }
  HashBucketItem*& bucket = bucket_of(*this, hash);
  HashBucketItem* item;
  if (!bucket)
    item = V_NEW(bucket, 1);
  else
    item = V_EXPAND(bucket, 1);
  item->hash = hash;
  item->key = stored_key(*this, key);
  item->value = stored_value(*this, value);
  numitems++;
}

void HashTable::SET(uint32_t hash, intptr_t value, const void* key) {
  if (!table) {
    debugc(errShowBug, "HASHTABLE.SET: construct() not called");
    return;
  }
  HashBucketItem* item = HASH_SEARCH_BUCKET(*this, bucket_of(*this, hash), hash, key);
  if (!item) {
    ADD(hash, value, key);
    return;
  }
  if (value_delete && item->value) value_delete(reinterpret_cast<void*>(item->value));
  item->value = stored_value(*this, value);
}

intptr_t HashTable::GET(uint32_t hash, intptr_t dflt, const void* key) const {
  if (!table) {
    debugc(errShowBug, "HASHTABLE.GET: construct() not called");
    return 0;
  }
  const HashBucketItem* item = HASH_SEARCH_BUCKET(*this, bucket_of(*this, hash), hash, key);
  return item ? item->value : dflt;
}

std::string HashTable::GET_STR(uint32_t hash, const char* dflt, const void* key) const {
  intptr_t value = GET(hash, absent_value, key);
  // A stored zero isn't absent: for both string kinds it gives empty text below, not dflt.
  if (value == absent_value) return dflt ? dflt : "";
  if (value_is_string) {
    const auto* s = reinterpret_cast<const StringDesc*>(value);
    return s ? string_desc_text(*s) : std::string();
  }
  if (value_is_zstring) {
    const auto* z = reinterpret_cast<const char*>(value);
    return z ? z : "";
  }
  showbug("HashTable.get_str shouldn't be called!");
  return "";
}

bool HashTable::REMOVE(uint32_t hash, const void* key) {
  if (!table) return false;
  HashBucketItem*& bucket = bucket_of(*this, hash);
  HashBucketItem* item = HASH_SEARCH_BUCKET(*this, bucket, hash, key);
  if (!item) return false;
  // Owned objects are released first, since the HashBucketItem type has no destructor to do it
  // when the slice goes. Later entries then move down by one, a shift that ITER allows for.
  release_entry(*this, *item);
  int32_t at = static_cast<int32_t>(item - bucket);
  array_delete_slice(&bucket, at, at + 1);
  numitems--;
  return true;
}

void HashTable::CLEAR() {
  for (int32_t b = 0; table && b < tablesize; ++b) {
    HashBucketItem*& bucket = table[b];
    int32_t len = array_length(bucket);
    for (int32_t i = 0; i < len; ++i) release_entry(*this, bucket[i]);
    array_free(&bucket);
  }
  numitems = 0;
}

intptr_t HashTable::ITER(int32_t& state, intptr_t previous, const void*& key) const {
  key = nullptr;
  if (state == -1) return 0;
  if (!table) {
    state = -1;
    return 0;
  }
  uint32_t b = 0;
  int32_t i = 0;
  if (state != 0) {
    // Bucket 3, index 2 is stored as (3 << 20) | 3 = 3145731. The index is kept plus one so that
    // the first entry of bucket 0 gives 1, not the start state 0.
    auto packed = static_cast<uint32_t>(state);
    b = packed >> iter_bucket_shift;
    int32_t last = static_cast<int32_t>(packed & iter_index_mask) - 1;
    const HashBucketItem* bucket = b < static_cast<uint32_t>(tablesize) ? table[b] : nullptr;
    // Removing earlier entries of the bucket shifts the returned one towards the front, so the
    // search runs downwards from its old index. If it was at 4 and two before it went, it turns up
    // at 2 and the walk goes on at 3. The returned entry itself must still be there.
    int32_t from = std::min(last, array_length(bucket) - 1);
    int32_t found = -1;
    for (int32_t j = from; j >= 0; --j) {
      if (bucket[j].value == previous) {
        found = j;
        break;
      }
    }
    if (found < 0) {
      showbug("HashTable.iter: item has been deleted from the table");
      state = -1;
      return 0;
    }
    i = found + 1;
  }
  while (b < static_cast<uint32_t>(tablesize) && i >= array_length(table[b])) {
    b++;
    i = 0;
  }
  // An index beyond what the state word can hold (or one that would pack into
  // -1) ends the iteration there.
  if (b >= static_cast<uint32_t>(tablesize) || static_cast<uint32_t>(i) + 1 >= iter_index_mask) {
    state = -1;
    return 0;
  }
  state = static_cast<int32_t>((b << iter_bucket_shift) | static_cast<uint32_t>(i + 1));
  const HashBucketItem& item = table[b][i];
  key = item.key;
  return item.value;
}

array_t HashTable::KEYS() const {
  // Integer keys have a null key pointer, so the key is read back from hash: -1, held as
  // 4294967295, comes out as -1 again.
  if (integer_keys) {
    int32_t* keys = nullptr;
    V_NEW(keys, 0, 2);
    for (int32_t b = 0; table && b < tablesize; ++b)
      for (int32_t i = 0; i < array_length(table[b]); ++i)
        V_APPEND(keys, static_cast<int32_t>(table[b][i].hash));
    return keys;
  }
  void** keys = nullptr;
  V_NEW(keys, 0, 2);
  for (int32_t b = 0; table && b < tablesize; ++b)
    for (int32_t i = 0; i < array_length(table[b]); ++i) V_APPEND(keys, table[b][i].key);
  return keys;
}

HashBucketItem* HashTable::ITEMS() const {
  HashBucketItem* items = nullptr;
  V_NEW(items, 0, numitems > 0 ? numitems : 0);
  for (int32_t b = 0; table && b < tablesize; ++b) {
    HashBucketItem* bucket = table[b];
    array_extend(&items, &bucket);
  }
  return items;
}

HashBucketItem* HashTable::ITEMS_SORTED() const {
  HashBucketItem* items = ITEMS();
  // The sort's compare receives just two elements, so the key compare reaches it through this
  // per-thread variable. It must be set before each sort, even to null, or an earlier table's
  // compare would be applied to these keys.
  sort_key_compare = key_compare;
  array_sort(items, HASHBUCKETITEM_COMPARE);
  return items;
}

HashBucketItem* HASH_SEARCH_BUCKET(const HashTable& table, HashBucketItem* bucket, uint32_t hash,
                                   const void* key) {
  int32_t len = array_length(bucket);
  for (int32_t i = 0; i < len; ++i) {
    HashBucketItem& item = bucket[i];
    // Different hashes can share a bucket, such as 3 and 13 among 10, so the full hash is tested
    // first.
    if (item.hash != hash) continue;
    // Integer keys match here, as both pointers are null. Without a key_compare, key objects match
    // by address alone.
    if (item.key == key) return &item;
    // A null key never reaches the key type's compare.
    if (table.key_compare && item.key && key && table.key_compare(item.key, key) == 0) return &item;
  }
  return nullptr;
}

int HASHBUCKETITEM_COMPARE(const void* a, const void* b) {
  const auto* x = static_cast<const HashBucketItem*>(a);
  const auto* y = static_cast<const HashBucketItem*>(b);
  if (sort_key_compare) return sort_key_compare(x->key, y->key);
  auto hx = static_cast<int32_t>(x->hash);
  auto hy = static_cast<int32_t>(y->hash);
  return (hx > hy) - (hx < hy);
}

// ---- STRHASHTABLE ----

namespace {

// A "string" descriptor that views text without owning it: the key pointer of
// the lookups. Empty text has null data, as stored copies of it do.
struct KeyView {
  std::string text;  // NUL-terminated copy, since the string compare reads up to NUL
  // desc points into text, so the view has to stay alive for the whole lookup, and a copy of it
  // would still point at the original's text. For "abc" the two counts are 3 and 4, the second
  // including the NUL.
  StringDesc desc;
  explicit KeyView(std::string_view key) : text(key) {
    desc = {text.empty() ? nullptr : text.data(), static_cast<int32_t>(text.size()),
            static_cast<int32_t>(text.size() + 1)};
  }
};

}  // namespace

void STRHASHTABLE::CONSTRUCT(int32_t size, const TypeTable& valuetype, bool copyvalues) {
  HashTable::CONSTRUCT(size, type_table_string, true, valuetype, copyvalues);
}

void STRHASHTABLE::ADD(std::string_view key, intptr_t value) {
  KeyView k(key);
  // The hash comes from STRHASH, so HASH_KEY isn't used; the other methods must hash the same way
  // to find the entry. The table copies the key, so k may end with this call.
  HashTable::ADD(STRHASH(key), value, &k.desc);
}

void STRHASHTABLE::SET(std::string_view key, intptr_t value) {
  KeyView k(key);
  HashTable::SET(STRHASH(key), value, &k.desc);
}

intptr_t STRHASHTABLE::GET(std::string_view key, intptr_t dflt) const {
  KeyView k(key);
  return HashTable::GET(STRHASH(key), dflt, &k.desc);
}

// Read by the table's value kind, so that a table of other values gives the bug
// message rather than reading a word as a string.
std::string STRHASHTABLE::GET_STR(std::string_view key, const char* dflt) const {
  KeyView k(key);
  return HashTable::GET_STR(STRHASH(key), dflt, &k.desc);
}

bool STRHASHTABLE::REMOVE(std::string_view key) {
  KeyView k(key);
  return HashTable::REMOVE(STRHASH(key), &k.desc);
}

uint32_t STRHASH(std::string_view text) {
  return hash_bytes(text.data(), static_cast<int>(text.size()));
}
