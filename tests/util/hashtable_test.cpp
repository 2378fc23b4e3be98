/*
 * Exercises HashTable and its string-keyed counterpart STRHASHTABLE through their public calls,
 * and reads the bucket array directly where layout matters. An element type with counted copies
 * and deletes shows when the table takes, replaces and releases owned data. The counters are
 * globals, so the tests rely on the fixture to zero them before each run, and expected counts are
 * running totals within one test. Misuse of a table is checked through the text it adds to the
 * debug log. Most expected bucket numbers follow from the key, read as unsigned, modulo the bucket
 * count.
 */
#include "util/hashtable.h"

#include "support/testutil.h"
#include "util/util.h"
#include "util/vector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// An element type of heap integers whose copies and deletes are counted, so
// that the tests see what the table owns and releases.
int copies = 0;
int deletes = 0;
// Each call yields a separate malloc block, so it must be released with counted_delete, which uses
// the matching free.
void* counted_copy(const void* elem) {
  ++copies;
  auto* block = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  std::memcpy(block, elem, sizeof(int32_t));
  return block;
}
// Null returns before the counter moves, so the count covers real blocks only and can't show
// whether a table passed null here.
void counted_delete(void* block) {
  if (!block) return;
  ++deletes;
  std::free(block);
}
// The hash is the integer itself, which lets tests predict the bucket: key 9 in a table of 16 is
// in table[9].
uint32_t counted_hash(const void* elem) {
  int32_t v;
  std::memcpy(&v, elem, sizeof v);
  return static_cast<uint32_t>(v);
}
const TypeTable counted_type = {sizeof(int32_t), 0,       nullptr,         nullptr,
                                nullptr,         counted_copy, counted_delete, INTEGER_COMPARE,
                                nullptr,         counted_hash, nullptr,        "counted"};

// Table values are intptr_t, so a pointer has to be converted before it can be stored or compared
// with a stored value.
intptr_t word(const void* p) { return reinterpret_cast<intptr_t>(p); }

class HashTableTest : public testing::Test {
 protected:
  LogWatch log_;
  // Both counters outlive a single test, so without this reset the totals would depend on which
  // tests ran earlier.
  void SetUp() override {
    copies = deletes = 0;
    log_ = LogWatch();
  }
  // What this test added to the debug log in the current folder.
  std::string debug_log() const { return log_.text(); }
  bool logged(const std::string& text) const { return log_.has(text); }
};

// For tables with integer keys only, since the result is read as int32_t. The array from KEYS
// belongs to the caller, so its contents are copied out before it is freed.
std::vector<int32_t> int_keys(const HashTable& t) {
  auto* keys = static_cast<int32_t*>(t.KEYS());
  EXPECT_EQ(array_type(keys), &type_table_integer);
  std::vector<int32_t> out(keys, keys + array_length(keys));
  array_free(&keys);
  return out;
}

// The values in ITER order.
std::vector<intptr_t> iter_values(const HashTable& t) {
  std::vector<intptr_t> out;
  int32_t state = 0;
  intptr_t v = 0;
  const void* key;
  while (true) {
    // The previous value goes back in on every call because ITER uses it to find its place again
    // after a removal.
    v = t.ITER(state, v, key);
    // The end is recognised by the state, not the value, since 0 is also a legal stored value.
    if (state == -1) break;
    out.push_back(v);
  }
  return out;
}

TEST_F(HashTableTest, DuplicateIntegerKeysKeepBothEntries) {
  HashTable t;
  t.CONSTRUCT(31);
  EXPECT_TRUE(t.CONSTRUCTED());
  t.ADD(5, 100);
  // ADD doesn't look for an equal key, so a second entry goes behind the first. GET and REMOVE
  // then act on the older one, which is why 200 shows up only after the first REMOVE.
  t.ADD(5, 200);
  EXPECT_EQ(t.numitems, 2);
  EXPECT_EQ(t.GET(5, -1), 100);
  EXPECT_TRUE(t.REMOVE(5));
  EXPECT_EQ(t.numitems, 1);
  EXPECT_EQ(t.GET(5, -1), 200);
  EXPECT_EQ(t.GET_INT(5, -1), 200);
  EXPECT_TRUE(t.REMOVE(5));
  EXPECT_FALSE(t.REMOVE(5));
  EXPECT_EQ(t.numitems, 0);
  EXPECT_EQ(t.GET(5, -1), -1);
  ASSERT_NE(t.table[5], nullptr);  // the emptied bucket stays allocated
  EXPECT_EQ(array_length(t.table[5]), 0);
}

TEST_F(HashTableTest, SetReplacesOnlyTheValueAndFreesTheOwnedOne) {
  HashTable t;
  // The flags after the key type and the value type ask the table to copy, and therefore own, that
  // part of each entry.
  t.CONSTRUCT(16, counted_type, true, counted_type, true);
  int32_t k = 9, v1 = 1, v2 = 2;
  t.SET(&k, word(&v1));
  EXPECT_EQ(t.numitems, 1);
  EXPECT_EQ(copies, 2);  // key and value
  void* stored_key = t.table[9][0].key;
  EXPECT_NE(stored_key, &k);

  int32_t same_key = 9;
  t.SET(&same_key, word(&v2));
  EXPECT_EQ(t.numitems, 1);
  EXPECT_EQ(t.table[9][0].key, stored_key);
  // The third copy is the new value and the one delete is the old value. The stored key stays in
  // place, so pointers to it survive a SET.
  EXPECT_EQ(copies, 3);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(t.GET(&k, 0)), 2);

  // The zone store's way: values given to SET become owned without a copy.
  HashTable z;
  z.CONSTRUCT(64);
  // No copy function is set, only the delete, so SET stores the pointer it is given and frees the
  // one it replaces.
  z.value_delete = counted_delete;
  auto* a = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  auto* b = static_cast<int32_t*>(std::malloc(sizeof(int32_t)));
  z.SET(4, word(a));
  z.SET(4, word(b));
  // Storing b freed a, which takes the count from 1 to 2. Table t still holds its own key and
  // value, so they aren't in it yet.
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(z.GET(4, 0), word(b));
  z.SET(4, 0);  // a null value is stored as it is and never freed
  EXPECT_EQ(deletes, 3);
  z.DESTRUCT();
  EXPECT_EQ(deletes, 3);
}

TEST_F(HashTableTest, MovesHandTheEntriesOverAndFreeEachOwnedValueOnce) {
  int32_t keys[] = {3, 40};
  {
    HashTable a;
    a.CONSTRUCT(8, counted_type, true, counted_type, true);
    for (int32_t& k : keys) a.ADD(&k, word(&k));
    HashTable b(std::move(a));
    EXPECT_FALSE(a.CONSTRUCTED());
    EXPECT_EQ(a.numitems, 0);
    EXPECT_EQ(b.numitems, 2);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(b.GET(&keys[1], 0)), 40);

    // The target's own entries go first; the moved ones stay readable.
    HashTable c;
    c.CONSTRUCT(4, counted_type, true, counted_type, true);
    int32_t other = 7;
    c.ADD(&other, word(&other));
    c = std::move(b);
    EXPECT_EQ(deletes, 2);  // c's key and value
    EXPECT_FALSE(b.CONSTRUCTED());
    // The bucket count travels with the entries: c was built with 4 and now has the 8 that a was
    // given.
    EXPECT_EQ(c.tablesize, 8);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(c.GET(&keys[0], 0)), 3);
    EXPECT_EQ(c.GET(&other, -1), -1);
    c.ADD(&other, word(&other));  // copies with the moved settings
    // Two entries in a, one in c and one added after the move make four entries, each with a
    // copied key and value: 8 copies.
    EXPECT_EQ(copies, 8);
  }
  EXPECT_EQ(deletes, 8);  // every copy freed once, none twice
}

TEST_F(HashTableTest, RemoveClearAndReconstructReleaseOwnedKeysAndValues) {
  HashTable t;
  t.CONSTRUCT(8, counted_type, true, counted_type, true);
  // Keys 1, 9 and 17 all fall in bucket 1 of 8, so removing 9 takes an entry from the middle of a
  // shared bucket.
  int32_t keys[] = {1, 2, 9, 17};
  for (int32_t& k : keys) t.ADD(&k, word(&k));
  EXPECT_EQ(copies, 8);
  EXPECT_TRUE(t.REMOVE(&keys[2]));
  EXPECT_EQ(deletes, 2);
  t.CLEAR();
  // Three entries were left, so CLEAR adds 3 * 2 = 6 deletes to the 2 from REMOVE.
  EXPECT_EQ(deletes, 8);
  EXPECT_EQ(t.numitems, 0);
  EXPECT_TRUE(t.CONSTRUCTED());
  // CLEAR gives up the bucket arrays too, whereas REMOVE leaves an emptied one allocated.
  for (int32_t b = 0; b < t.tablesize; ++b) EXPECT_EQ(t.table[b], nullptr) << b;
  t.ADD(&keys[0], word(&keys[1]));

  t.CONSTRUCT(5000);  // frees the old entries first
  EXPECT_EQ(deletes, 10);
  // The bucket count is capped at 4096, which keeps the highest index, 4095, within the 12 bits
  // above bit 20 of the ITER state.
  EXPECT_EQ(t.tablesize, 4096);
  EXPECT_EQ(t.numitems, 0);
  EXPECT_TRUE(t.integer_keys);
  // Constructing again without types must also drop the old delete functions, or plain integers
  // would later be freed as pointers.
  EXPECT_EQ(t.key_delete, nullptr);
  EXPECT_EQ(t.value_delete, nullptr);
  t.DESTRUCT();
  EXPECT_FALSE(t.CONSTRUCTED());
  EXPECT_EQ(t.table, nullptr);

  t.CONSTRUCT(0);  // not a usable bucket count: one bucket
  EXPECT_EQ(t.tablesize, 1);
  t.ADD(7, 70);
  EXPECT_EQ(t.GET(7, 0), 70);
}

// A record holding a table is reset by assigning a fresh one: the entries
// move or are released, and a fresh table compares equal to another.
TEST_F(HashTableTest, MovesTakeTheEntriesAndAssignmentReleasesTheOld) {
  HashTable t;
  t.CONSTRUCT(8, counted_type, true, counted_type, true);
  int32_t keys[] = {3, 11};
  for (int32_t& k : keys) t.ADD(&k, word(&k));
  // Kept to show that the move hands over the same bucket array instead of rebuilding it.
  HashBucketItem** const buckets = t.table;

  HashTable moved(std::move(t));
  EXPECT_EQ(moved.table, buckets);
  EXPECT_EQ(moved.numitems, 2);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(moved.GET(&keys[1], 0)), 11);
  EXPECT_TRUE(t == HashTable{});  // the source is a fresh table
  EXPECT_FALSE(moved == HashTable{});
  EXPECT_EQ(deletes, 0);

  moved = HashTable{};  // the old entries are released, not leaked
  // Two entries with an owned key and value each give 4 deletes, all from the assignment, as the
  // move before it freed nothing.
  EXPECT_EQ(deletes, 4);
  EXPECT_TRUE(moved == HashTable{});

  STRHASHTABLE s;
  s.CONSTRUCT(4, type_table_integer, false);
  s.SET("tb1", 5);
  STRHASHTABLE into;
  into = std::move(s);
  EXPECT_EQ(into.GET("tb1", 0), 5);
  EXPECT_FALSE(s.CONSTRUCTED());
}

TEST_F(HashTableTest, ConstructSettingsFromTypes) {
  HashTable t;
  t.CONSTRUCT(10, type_table_string, false, type_table_zstring, true);
  EXPECT_FALSE(t.integer_keys);
  EXPECT_EQ(t.key_compare, &STRING_COMPARE);
  EXPECT_EQ(t.key_hash, &STRING_HASH);
  EXPECT_EQ(t.key_size, static_cast<int32_t>(sizeof(StringDesc)));
  // Copying was declined for keys, so the table only borrows them, although the string type
  // supplies their compare and hash.
  EXPECT_EQ(t.key_copy, nullptr);
  EXPECT_EQ(t.value_copy, &ZSTRING_COPY);
  EXPECT_TRUE(t.value_is_zstring);
  EXPECT_FALSE(t.value_is_string);

  // Asking for copies of integers leaves both copy functions null, as an integer fits in the entry
  // itself.
  t.CONSTRUCT(10, type_table_integer, true, type_table_integer, true);
  EXPECT_TRUE(t.integer_keys);
  EXPECT_EQ(t.key_copy, nullptr);
  EXPECT_EQ(t.value_copy, nullptr);

  t.CONSTRUCT(10, type_table_integer, false, type_table_string, false);
  // The value kind is recorded even without copying, because GET_STR needs it to know how to read
  // the value.
  EXPECT_TRUE(t.value_is_string);
  EXPECT_EQ(t.value_copy, nullptr);
}

TEST_F(HashTableTest, NegativeKeyBucketIsUnsigned) {
  HashTable t;
  t.CONSTRUCT(31);
  t.ADD(-1, 7);
  // Read as unsigned, -1 is 4294967295, and 4294967295 mod 31 is 3. A signed remainder would be
  // -1, an index outside the table.
  for (int32_t b = 0; b < 31; ++b) EXPECT_EQ(t.table[b] != nullptr, b == 3) << b;
  EXPECT_EQ(t.table[3][0].hash, 0xFFFFFFFFu);
  EXPECT_EQ(t.GET(-1, 0), 7);
  EXPECT_EQ(int_keys(t), std::vector<int32_t>({-1}));
}

TEST_F(HashTableTest, IterOverEmptyAndSingleEntryTables) {
  HashTable t;
  t.CONSTRUCT(31);
  int32_t state = 0;
  // Starts non-null so that the check below proves ITER writes the key even when it finds nothing.
  const void* key = &state;
  EXPECT_EQ(t.ITER(state, 0, key), 0);
  EXPECT_EQ(state, -1);
  EXPECT_EQ(key, nullptr);

  t.ADD(40, 123);  // bucket 9
  state = 0;
  intptr_t v = t.ITER(state, 0, key);
  EXPECT_EQ(v, 123);
  // The state packs the bucket index from bit 20 up and, below it, the position after the returned
  // entry: bucket 9, position 1.
  EXPECT_EQ(state, (9 << 20) | 1);
  // An integer key has no pointer; its value is in the entry's hash field.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(t.ITER(state, v, key), 0);
  EXPECT_EQ(state, -1);
  // -1 is a final state: calling again neither restarts the walk nor leaves the end.
  EXPECT_EQ(t.ITER(state, v, key), 0);
  EXPECT_EQ(state, -1);

  HashTable never;
  state = 0;
  EXPECT_EQ(never.ITER(state, 0, key), 0);
  EXPECT_EQ(state, -1);
}

TEST_F(HashTableTest, IterStateReachesTheLastBucket) {
  HashTable t;
  t.CONSTRUCT(4096);
  t.ADD(4095, 1);
  // 4095 + 4096 = 8191 also falls in bucket 4095, so the walk has to step within the last bucket.
  t.ADD(4095 + 4096, 2);
  int32_t state = 0;
  const void* key;
  EXPECT_EQ(t.ITER(state, 0, key), 1);
  // Bucket 4095 sets the sign bit, so the state is negative while entries remain. Only exactly -1
  // means the end; a test for below zero would stop too early.
  EXPECT_EQ(static_cast<uint32_t>(state), 0xFFF00001u);
  EXPECT_EQ(t.ITER(state, 1, key), 2);
  EXPECT_EQ(static_cast<uint32_t>(state), 0xFFF00002u);
  EXPECT_EQ(t.ITER(state, 2, key), 0);
  EXPECT_EQ(state, -1);
}

// Bucket 0 of 31 holds A, B, C (keys 0, 31, 62; values 10, 20, 30), bucket 1
// one more entry; ITER has returned A, then B.
void start_iter_over_abc(HashTable& t, int32_t& state, const void*& key) {
  t.CONSTRUCT(31);
  t.ADD(32, 5);
  t.ADD(0, 10);
  t.ADD(31, 20);
  t.ADD(62, 30);
  state = 0;
  ASSERT_EQ(t.ITER(state, 0, key), 10);
  ASSERT_EQ(t.ITER(state, 10, key), 20);
  ASSERT_EQ(state, 2);
}

TEST_F(HashTableTest, IterKeepsStepWhenAnEarlierEntryIsRemoved) {
  HashTable t;
  int32_t state;
  const void* key;
  start_iter_over_abc(t, state, key);
  EXPECT_TRUE(t.REMOVE(0));
  // With A gone, bucket 0 holds B and C, and the saved position 2 lies past both. ITER finds B
  // again by the value 20 and goes on to C, which position alone would skip.
  EXPECT_EQ(t.ITER(state, 20, key), 30);
  EXPECT_EQ(t.ITER(state, 30, key), 5);
  EXPECT_EQ(t.ITER(state, 5, key), 0);
  EXPECT_EQ(state, -1);
  EXPECT_FALSE(logged("HashTable.iter"));
}

TEST_F(HashTableTest, IterEndsWithBugMessageWhenTheReturnedEntryIsRemoved) {
  HashTable t;
  int32_t state;
  const void* key;
  start_iter_over_abc(t, state, key);
  EXPECT_TRUE(t.REMOVE(31));
  // No entry holds the value 20 any more, so ITER can't tell where it stood. It ends the walk and
  // logs, leaving C and bucket 1 unvisited.
  EXPECT_EQ(t.ITER(state, 20, key), 0);
  EXPECT_EQ(state, -1);
  EXPECT_TRUE(logged("HashTable.iter: item has been deleted from the table")) << debug_log();
}

TEST_F(HashTableTest, KeysItemsAndIterShareOneOrder) {
  HashTable t;
  t.CONSTRUCT(4);
  t.ADD(7, 70);  // bucket 3
  t.ADD(3, 30);  // bucket 3
  t.ADD(8, 80);  // bucket 0
  t.ADD(-3, -30);  // bucket 1
  // Buckets go in index order and entries within one in the order added, so 7 precedes 3. As
  // unsigned, -3 is 4294967293, which mod 4 gives 1.
  EXPECT_EQ(int_keys(t), std::vector<int32_t>({8, -3, 7, 3}));
  EXPECT_EQ(iter_values(t), std::vector<intptr_t>({80, -30, 70, 30}));

  HashBucketItem* items = t.ITEMS();
  EXPECT_EQ(array_type(items), &type_table_HashBucketItem);
  ASSERT_EQ(array_length(items), 4);
  const int32_t want_keys[] = {8, -3, 7, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<int32_t>(items[i].hash), want_keys[i]);
    EXPECT_EQ(items[i].key, nullptr);
    EXPECT_EQ(items[i].value, want_keys[i] * 10);
  }
  EXPECT_EQ(V_STR(items), "[<HashBucketItem>, <HashBucketItem>, <HashBucketItem>, <HashBucketItem>]");
  array_free(&items);

  HashBucketItem* sorted = t.ITEMS_SORTED();
  ASSERT_EQ(array_length(sorted), 4);
  const int32_t want_sorted[] = {-3, 3, 7, 8};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<int32_t>(sorted[i].hash), want_sorted[i]);
  array_free(&sorted);

  HashTable empty;
  HashBucketItem* none = empty.ITEMS_SORTED();
  EXPECT_EQ(array_length(none), 0);
  array_free(&none);
  HashTable e;
  e.CONSTRUCT(3);
  EXPECT_TRUE(int_keys(e).empty());
}

TEST_F(HashTableTest, ItemsSortedSignedIntegerOrder) {
  HashTable t;
  t.CONSTRUCT(31);
  // INT32_MIN and -5 would sort last if compared as unsigned, and a compare by subtraction would
  // overflow on INT32_MIN - 100.
  for (int32_t k : {2, -5, 100, INT32_MIN, 0}) t.ADD(k, k);
  HashBucketItem* sorted = t.ITEMS_SORTED();
  std::vector<int32_t> got;
  for (int32_t i = 0; i < array_length(sorted); ++i) got.push_back(static_cast<int32_t>(sorted[i].hash));
  EXPECT_EQ(got, std::vector<int32_t>({INT32_MIN, -5, 0, 2, 100}));
  array_free(&sorted);
}

TEST_F(HashTableTest, PointerKeysWithoutCopies) {
  HashTable t;
  t.CONSTRUCT(8, type_table_zstring, false, type_table_integer, false);
  // Separate arrays give k1 and k1b different addresses with equal text, which two equal literals
  // might not.
  char k1[] = "one", k2[] = "two", k1b[] = "one";
  t.ADD(k1, 1);
  t.ADD(k2, 2);
  EXPECT_EQ(t.GET(k1b, 0), 1);  // equal by the key compare
  auto* keys = static_cast<void**>(t.KEYS());
  EXPECT_EQ(array_type(keys), &type_table_any_ptr);
  ASSERT_EQ(array_length(keys), 2);
  std::vector<void*> got(keys, keys + 2);
  // Either order is accepted, as it depends on the buckets the string hashes select. The pointers
  // must be the caller's own, since keys aren't copied.
  EXPECT_TRUE((got == std::vector<void*>{k1, k2}) || (got == std::vector<void*>{k2, k1}));
  array_free(&keys);
}

TEST_F(HashTableTest, RawByteKeysOfATypeWithoutHash) {
  HashTable t;
  t.CONSTRUCT(16, type_table_XYPair, true, type_table_integer, false);
  XYPair a{3, 4}, same{3, 4}, other{4, 3};
  uint32_t h = t.HASH_KEY(&a);
  // With no hash function in the key type, the table hashes the key's raw bytes, key_size of them.
  EXPECT_EQ(h, hash_bytes(&a, sizeof a));
  t.ADD(&a, 34);
  EXPECT_EQ(t.GET(&same, -1), 34);
  EXPECT_EQ(t.GET(&other, -1), -1);
  EXPECT_FALSE(logged("can't hash"));
}

TEST_F(HashTableTest, HashingAPointerWithoutKeyTypeIsABug) {
  HashTable t;
  t.CONSTRUCT(31);
  // Equal values at different addresses: a lookup through y that misses shows that the pointers
  // are compared, not what they point to.
  int32_t x = 1, y = 1;
  EXPECT_EQ(t.HASH_KEY(nullptr), 0u);
  EXPECT_FALSE(logged("can't hash"));
  // The misuse is logged, yet a fixed hash still comes back, so the entry can be stored and found
  // below.
  EXPECT_EQ(t.HASH_KEY(&x), 0x99829982u);
  EXPECT_TRUE(logged("HashTable: can't hash ptr; use TypeTable constructor")) << debug_log();
  t.ADD(&x, 11);
  EXPECT_EQ(t.GET(&x, 0), 11);
  EXPECT_EQ(t.GET(&y, 0), 0);  // by identity only
}

TEST_F(HashTableTest, GetStrByValueKind) {
  HashTable s;
  s.CONSTRUCT(31, type_table_integer, false, type_table_string, true);
  StringDesc hello = string_desc_from("hello");
  s.ADD(1, word(&hello));
  STRING_DTOR(&hello);  // the table holds its own copy
  EXPECT_EQ(s.GET_STR(1u, "dflt", nullptr), "hello");
  EXPECT_EQ(s.GET_STR(2u, "dflt", nullptr), "dflt");
  // A null default becomes an empty string.
  EXPECT_EQ(s.GET_STR(2u, nullptr, nullptr), "");

  HashTable z;
  z.CONSTRUCT(31, type_table_integer, false, type_table_zstring, true);
  z.ADD(1, word("text"));
  EXPECT_EQ(z.GET_STR(1u, "", nullptr), "text");
  EXPECT_NE(z.GET(1, 0), word("text"));  // a copy

  // A stored -1234 reads as absent.
  HashTable raw;
  raw.CONSTRUCT(31, type_table_integer, false, type_table_string, false);
  // The value is no valid descriptor address, so GET_STR must recognise it before reading through
  // it.
  raw.ADD(1, -1234);
  EXPECT_EQ(raw.GET_STR(1u, "dflt", nullptr), "dflt");
  EXPECT_FALSE(logged("get_str"));

  HashTable ints;
  ints.CONSTRUCT(31);
  ints.ADD(1, 5);
  // The key exists, but its value is of neither string kind. Reading 5 as a pointer would be
  // invalid, so the result is empty text, not the default.
  EXPECT_EQ(ints.GET_STR(1u, "dflt", nullptr), "");
  EXPECT_TRUE(logged("HashTable.get_str shouldn't be called!")) << debug_log();
}

TEST_F(HashTableTest, UnconstructedTableOnlyReports) {
  HashTable t;
  EXPECT_FALSE(t.CONSTRUCTED());
  t.ADD(1, 1);
  EXPECT_TRUE(logged("HASHTABLE.ADD: construct() not called")) << debug_log();
  t.SET(1, 1);
  EXPECT_TRUE(logged("HASHTABLE.SET: construct() not called"));
  // The default of 99 is not used here: it stands for a missing key, while an unconstructed table
  // gives 0.
  EXPECT_EQ(t.GET(1, 99), 0);
  EXPECT_TRUE(logged("HASHTABLE.GET: construct() not called"));
  EXPECT_EQ(t.numitems, 0);
  EXPECT_FALSE(t.REMOVE(1));
  t.CLEAR();
  EXPECT_EQ(t.GET_STR(1u, "dflt", nullptr), "");
  EXPECT_TRUE(logged("HashTable.get_str shouldn't be called!"));
  array_t keys = t.KEYS();
  EXPECT_EQ(array_length(keys), 0);
  array_free(&keys);
  HashBucketItem* items = t.ITEMS();
  EXPECT_EQ(array_length(items), 0);
  array_free(&items);
}

TEST_F(HashTableTest, StrhashVectors) {
  EXPECT_EQ(STRHASH(""), 0x99829982u);
  EXPECT_EQ(STRHASH("abc"), 0x79E579E5u);
  StringDesc d = string_desc_from("some key");
  // Hashing plain text and hashing a descriptor of the same text must agree.
  EXPECT_EQ(STRHASH("some key"), STRING_HASH(&d));
  STRING_DTOR(&d);
}

TEST_F(HashTableTest, StrHashTableOwnsItsKeys) {
  STRHASHTABLE t;
  // Only the value type is passed, as the keys are always strings here.
  t.CONSTRUCT(64, type_table_string, true);
  EXPECT_FALSE(t.integer_keys);
  std::string key = "name";
  StringDesc v1 = string_desc_from("first"), v2 = string_desc_from("second");
  t.ADD(key, word(&v1));
  key[0] = 'g';  // the table keeps its own copy of the key
  EXPECT_EQ(t.GET_STR("name", "none"), "first");
  EXPECT_EQ(t.GET_STR("game", "none"), "none");
  t.SET("name", word(&v2));
  EXPECT_EQ(t.numitems, 1);
  EXPECT_EQ(t.GET_STR("name", "none"), "second");

  t.ADD("", word(&v1));
  EXPECT_EQ(t.GET_STR("", "none"), "first");
  EXPECT_EQ(t.GET_INT("missing", -7), -7);
  EXPECT_NE(t.GET("name", 0), 0);

  HashBucketItem* sorted = t.ITEMS_SORTED();
  ASSERT_EQ(array_length(sorted), 2);
  EXPECT_EQ(string_desc_text(*static_cast<StringDesc*>(sorted[0].key)), "");
  EXPECT_EQ(string_desc_text(*static_cast<StringDesc*>(sorted[1].key)), "name");
  array_free(&sorted);

  EXPECT_TRUE(t.REMOVE("name"));
  EXPECT_FALSE(t.REMOVE("name"));
  EXPECT_EQ(t.numitems, 1);
  // The table copied both values, so the test still has to release its own.
  STRING_DTOR(&v1);
  STRING_DTOR(&v2);
}

TEST_F(HashTableTest, StrHashTableSortsByStringCompare) {
  STRHASHTABLE t;
  t.CONSTRUCT(3, type_table_integer, false);
  // Four keys in three buckets force at least one shared bucket, so the sort can't lean on bucket
  // order alone.
  for (const char* k : {"beta", "Alpha", "alpha", "b"}) t.ADD(k, static_cast<intptr_t>(std::strlen(k)));
  HashBucketItem* sorted = t.ITEMS_SORTED();
  std::vector<std::string> got;
  for (int32_t i = 0; i < array_length(sorted); ++i)
    got.push_back(string_desc_text(*static_cast<StringDesc*>(sorted[i].key)));
  EXPECT_EQ(got, std::vector<std::string>({"Alpha", "alpha", "b", "beta"}));
  array_free(&sorted);
  EXPECT_EQ(t.GET_INT("Alpha", 0), 5);
}

TEST_F(HashTableTest, BucketItemElementFunctions) {
  HashBucketItem a{1, nullptr, 5}, b{1, nullptr, 6};
  EXPECT_EQ(HASHBUCKETITEM_COMPARE_FUNC(&a, &a), 0);
  EXPECT_NE(HASHBUCKETITEM_COMPARE_FUNC(&a, &b), 0);
  // Swapping the arguments must flip the sign, as an ordering function requires.
  EXPECT_EQ(HASHBUCKETITEM_COMPARE_FUNC(&a, &b), -HASHBUCKETITEM_COMPARE_FUNC(&b, &a));
  auto* copy = static_cast<HashBucketItem*>(HASHBUCKETITEM_COPY(&b));
  EXPECT_EQ(HASHBUCKETITEM_COMPARE_FUNC(copy, &b), 0);
  HASHBUCKETITEM_DELETE(copy);
  HASHBUCKETITEM_DELETE(nullptr);
  // On a 64-bit build this is a 4-byte hash, 4 bytes of padding, an 8-byte key pointer and an
  // 8-byte value.
  EXPECT_EQ(type_table_HashBucketItem.element_len, 24u);
  EXPECT_STREQ(type_table_HashBucketItem.name, "HashBucketItem");
}

}  // namespace
