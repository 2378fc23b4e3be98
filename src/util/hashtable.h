// HashTable: a fixed number of buckets (at most 4096, never rehashed), each a
// vector of HashBucketItem in arrival order. Keys are 32-bit integers or key
// objects described by a TypeTable; values are pointer-sized words.
#pragma once

#include "util/array.h"

#include <cstdint>
#include <string>
#include <string_view>

struct HashBucketItem {
  uint32_t hash;   // the key's hash; for integer keys the key itself
  void* key;       // stored key pointer (owned when the table copies keys); null for integer keys
  intptr_t value;  // an integer or a pointer (owned when the table copies values)
};

// "HashBucketItem": plain words, copied and compared bytewise (padding excluded).
extern const TypeTable type_table_HashBucketItem;
template <>
struct VectorType<HashBucketItem> {
  static constexpr const TypeTable* table = &type_table_HashBucketItem;
};
void HASHBUCKETITEM_COPYCONSTR_FUNC(void* dest, const void* src);
void* HASHBUCKETITEM_COPY(const void* elem);
void HASHBUCKETITEM_DELETE(void* block);
int HASHBUCKETITEM_COMPARE_FUNC(const void* a, const void* b);

struct HashTable {
  // Settings (null functions: integer keys, or keys and values not owned)
  int32_t numitems = 0;
  int (*key_compare)(const void* a, const void* b) = nullptr;  // 0 = equal
  uint32_t (*key_hash)(const void* key) = nullptr;
  void* (*key_copy)(const void* key) = nullptr;
  void (*key_delete)(void* key) = nullptr;
  int32_t key_size = 0;  // element_len of the key type; 0 for integer keys
  bool integer_keys = false;
  void* (*value_copy)(const void* value) = nullptr;
  // Owners may set this after construction to take over the values they store.
  void (*value_delete)(void* value) = nullptr;
  bool value_is_string = false;   // values point at StringDesc
  bool value_is_zstring = false;  // values point at NUL-terminated text
  // Buckets
  int32_t tablesize = 0;           // 0 when not constructed
  HashBucketItem** table = nullptr;  // tablesize vector variables, null until first use

  HashTable() = default;
  HashTable(const HashTable&) = delete;
  HashTable& operator=(const HashTable&) = delete;
  // The buckets and settings move; the source is left as a fresh table.
  HashTable(HashTable&& other) noexcept;
  // Destructs first.
  HashTable& operator=(HashTable&& other) noexcept;
  ~HashTable() { DESTRUCT(); }
  // Same settings and the same buckets (by address): a fresh table equals a fresh one.
  bool operator==(const HashTable&) const = default;

  // Destructs first. tablesize is capped at 4096 (and raised to 1).
  void CONSTRUCT(int32_t tablesize);
  // Key and value functions come from the types; "integer" types mean plain words.
  void CONSTRUCT(int32_t tablesize, const TypeTable& keytype, bool copykeys,
                 const TypeTable& valuetype, bool copyvalues);
  void DESTRUCT();
  bool CONSTRUCTED() const { return tablesize != 0; }
  uint32_t HASH_KEY(const void* key) const;

  // No check for an existing key.
  void ADD(uint32_t hash, intptr_t value, const void* key);
  void ADD(const void* key, intptr_t value) { ADD(HASH_KEY(key), value, key); }
  void ADD(int32_t key, intptr_t value) { ADD(static_cast<uint32_t>(key), value, nullptr); }
  // Replaces the value of the first match (the stored key stays), else adds.
  void SET(uint32_t hash, intptr_t value, const void* key);
  void SET(const void* key, intptr_t value) { SET(HASH_KEY(key), value, key); }
  void SET(int32_t key, intptr_t value) { SET(static_cast<uint32_t>(key), value, nullptr); }
  intptr_t GET(uint32_t hash, intptr_t dflt, const void* key) const;
  intptr_t GET(const void* key, intptr_t dflt) const { return GET(HASH_KEY(key), dflt, key); }
  intptr_t GET(int32_t key, intptr_t dflt) const {
    return GET(static_cast<uint32_t>(key), dflt, nullptr);
  }
  int32_t GET_INT(const void* key, int32_t dflt) const {
    return static_cast<int32_t>(GET(key, dflt));
  }
  int32_t GET_INT(int32_t key, int32_t dflt) const { return static_cast<int32_t>(GET(key, dflt)); }
  // A stored value of -1234 reads as absent. Tables of neither string kind give
  // a bug message and "".
  std::string GET_STR(uint32_t hash, const char* dflt, const void* key) const;
  std::string GET_STR(const void* key, const char* dflt) const {
    return GET_STR(HASH_KEY(key), dflt, key);
  }
  // Releases the first match's owned key and value; false when none matched.
  bool REMOVE(uint32_t hash, const void* key);
  bool REMOVE(const void* key) { return REMOVE(HASH_KEY(key), key); }
  bool REMOVE(int32_t key) { return REMOVE(static_cast<uint32_t>(key), nullptr); }
  // Empties every bucket; the settings and bucket count stay.
  void CLEAR();

  // Next entry's value; key gets its key pointer. state starts at 0 and is -1
  // when done; previous is the value that the last call returned. Entries before
  // the returned one may be removed between calls.
  intptr_t ITER(int32_t& state, intptr_t previous, const void*& key) const;
  // New vectors in iteration order, owned by the caller (array_free). KEYS:
  // int32_t* ("integer") with integer keys, else void** ("any ptr") of the
  // stored key pointers.
  array_t KEYS() const;
  // Copies of the entries; the key pointers still belong to the table.
  HashBucketItem* ITEMS() const;
  // ITEMS ordered by the key compare, or by signed integer key; not stable.
  HashBucketItem* ITEMS_SORTED() const;
};

// The first entry of bucket with this hash whose key is key, or compares equal
// to it by the table's key compare; null when none.
HashBucketItem* HASH_SEARCH_BUCKET(const HashTable& table, HashBucketItem* bucket, uint32_t hash,
                                   const void* key);
// Order of ITEMS_SORTED: the key compare it saved, else signed hashes (-1, 0, 1).
int HASHBUCKETITEM_COMPARE(const void* a, const void* b);

// A HashTable with owned "string" keys, given as text.
struct STRHASHTABLE : HashTable {
  void CONSTRUCT(int32_t tablesize, const TypeTable& valuetype, bool copyvalues);
  void ADD(std::string_view key, intptr_t value);
  void SET(std::string_view key, intptr_t value);
  intptr_t GET(std::string_view key, intptr_t dflt) const;
  int32_t GET_INT(std::string_view key, int32_t dflt) const {
    return static_cast<int32_t>(GET(key, dflt));
  }
  std::string GET_STR(std::string_view key, const char* dflt) const;
  bool REMOVE(std::string_view key);
};

// hash_bytes over the text.
uint32_t STRHASH(std::string_view text);
