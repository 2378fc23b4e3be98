/*
 * Implements each vector as one malloc block: a 16-byte header, then the elements, with callers
 * holding only the pointer to element 0. The public functions check their arguments and then
 * combine a few private steps: mem_alloc and mem_resize manage slots without running element
 * callbacks, while construct, destroy and copy_construct use the TypeTable's callbacks or
 * byte-wise fallbacks. mem_resize may move the block, so element pointers held across it go stale
 * and the caller's variable is updated through array_t*. Existing elements are relocated as bytes,
 * so no element may hold a pointer into itself.
 */
#include "util/array.h"

#include "util/report.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Lies immediately before element 0; 16 bytes, so element 0 keeps malloc's
// 16-byte alignment.
struct ArrayHeader {
  const TypeTable* type;
  uint32_t length;    // bits 0-30: elements in use; bit 31: temporary
  int32_t allocated;  // slots; those beyond length are raw storage
};
static_assert(sizeof(ArrayHeader) == 16, "element 0 must stay 16-byte aligned");

// The flag shares a word with the length, so the length must be read through length_of; the raw
// field of a temporary vector would give a huge count.
constexpr uint32_t kTempFlag = 0x80000000u;
// Counts the header too: with 8-byte elements the largest block holds 268435453 slots, 2147483640
// bytes. It also keeps slot counts within int32_t, as element_len is at least 1.
constexpr int64_t kMaxBlockBytes = INT32_MAX;

ArrayHeader* header(const void* vec) {
  return static_cast<ArrayHeader*>(const_cast<void*>(vec)) - 1;
}
int32_t length_of(const void* vec) { return static_cast<int32_t>(header(vec)->length & ~kTempFlag); }
const TypeTable* type_of(const void* vec) { return header(vec)->type; }
char* elem(array_t vec, int64_t index) {
  return static_cast<char*>(vec) + index * type_of(vec)->element_len;
}
const char* elem(const void* vec, int64_t index) {
  return static_cast<const char*>(vec) + index * type_of(vec)->element_len;
}
int64_t block_bytes(int64_t slots, const TypeTable* type) {
  return static_cast<int64_t>(sizeof(ArrayHeader)) + slots * type->element_len;
}

// A fresh block of alloc slots holding len (unconstructed) elements; nullptr
// after a level-9 report.
array_t mem_alloc(const TypeTable* type, int32_t len, int32_t alloc) {
  if (alloc < len || len < 0) {
    report_error(errFatalError, nullptr, 0, "mem_alloc: alloc == %d < len == %d", alloc, len);
    return nullptr;
  }
  int64_t bytes = block_bytes(alloc, type);
  if (bytes > kMaxBlockBytes) {
    report_error(errFatalError, nullptr, 0, "mem_alloc: overflow; vector alloc=%d", alloc);
    return nullptr;
  }
  auto* h = static_cast<ArrayHeader*>(std::malloc(static_cast<size_t>(bytes)));
  if (!h) {
    report_error(errFatalError, nullptr, 0, "mem_alloc: out of memory");
    return nullptr;
  }
  h->type = type;
  h->length = static_cast<uint32_t>(len);
  h->allocated = alloc;
  return h + 1;
}

// Sets the length to n (keeping the temporary flag), reallocating by the
// growth rule. Elements are neither constructed nor destroyed. False after a
// level-9 report, with the vector unchanged.
bool mem_resize(array_t* vec, int64_t n) {
  ArrayHeader* h = header(*vec);
  int64_t alloc = h->allocated;
  int64_t slots = alloc;
  // Growth adds half as much again plus 3: n = 10 in 4 slots gives 18. Shrinking waits until n + 1
  // is below a quarter of the slots, then fits exactly: 40 slots stay for n = 9 but become 8 for n
  // = 8. The gap between the limits avoids a realloc at every small change.
  if (n > alloc)
    slots = n + n / 2 + 3;
  else if (n + 1 < alloc / 4)
    slots = n;
  if (slots != alloc) {
    int64_t bytes = block_bytes(slots, h->type);
    if (bytes > kMaxBlockBytes) {
      report_error(errFatalError, nullptr, 0, "mem_resize: overflow; vector len=%d",
                   static_cast<int32_t>(n));
      return false;
    }
    auto* moved = static_cast<ArrayHeader*>(std::realloc(h, static_cast<size_t>(bytes)));
    if (!moved) {
      report_error(errFatalError, nullptr, 0, "out of memory");
      // realloc leaves the old block intact on failure, so h is still valid. A call with n no
      // larger than the slot count therefore always succeeds, which array_delete_slice and
      // array_heappop rely on when they ignore the result.
      if (n > alloc) return false;
      // A shrink that could not move keeps its larger block.
      slots = alloc;
    } else {
      h = moved;
    }
    h->allocated = static_cast<int32_t>(slots);
    *vec = h + 1;
  }
  h->length = (h->length & kTempFlag) | static_cast<uint32_t>(n);
  return true;
}

void construct(array_t vec, int32_t from, int32_t to) {
  const TypeTable* type = type_of(vec);
  if (to <= from) return;
  if (type->ctor) {
    for (int32_t i = from; i < to; ++i) type->ctor(elem(vec, i));
  } else {
    std::memset(elem(vec, from), 0, static_cast<size_t>(to - from) * type->element_len);
  }
}

// Highest index first.
void destroy(array_t vec, int32_t from, int32_t to) {
  const TypeTable* type = type_of(vec);
  if (!type->dtor) return;
  for (int32_t i = to - 1; i >= from; --i) type->dtor(elem(vec, i));
}

void copy_construct(const TypeTable* type, void* dest, const void* src, int32_t count) {
  if (count <= 0) return;
  if (type->copyctor) {
    for (int32_t i = 0; i < count; ++i)
      type->copyctor(static_cast<char*>(dest) + static_cast<size_t>(i) * type->element_len,
                     static_cast<const char*>(src) + static_cast<size_t>(i) * type->element_len);
  } else {
    std::memcpy(dest, src, static_cast<size_t>(count) * type->element_len);
  }
}

// Tells whether an element argument points into the vector's own elements, where a realloc could
// leave it dangling. Addresses are compared as integers because ordering unrelated pointers is
// unspecified. The address just past the last element is outside, so an empty vector contains
// nothing.
bool lies_within(const void* vec, const void* p) {
  auto begin = reinterpret_cast<uintptr_t>(vec);
  auto end = reinterpret_cast<uintptr_t>(elem(vec, length_of(vec)));
  auto at = reinterpret_cast<uintptr_t>(p);
  return at >= begin && at < end;
}

// 0 when equal: inequal, else compare, else nullptr (the caller compares bytes).
FnCompare equality_of(const TypeTable* type) {
  return type->inequal ? type->inequal : type->compare;
}

void free_block(array_t vec) { std::free(header(vec)); }

// n must be 1 to 31; 0 would shift by 32, which is undefined for a 32-bit value.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

// Mixes the bytes as little-endian 32-bit words built by hand, so the result does not depend on
// the machine's byte order or the data's alignment. Six bytes make one full word and a last word
// of bytes 4 and 5 with zeros above. Length 0 returns the final scramble of the seed alone.
uint32_t hash_bytes(const void* data, int length) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t h = 0xBAAD1DEAu;
  auto mix = [&h](uint32_t w) {
    h += w;
    h *= 31;
    h ^= rotr(h, 13);
  };
  int i = 0;
  for (; i + 4 <= length; i += 4)
    mix(p[i] | p[i + 1] << 8 | p[i + 2] << 16 | static_cast<uint32_t>(p[i + 3]) << 24);
  if (i < length) {
    uint32_t w = 0;
    for (int k = length - 1; k >= i; --k) w = w << 8 | p[k];
    mix(w);
  }
  h += rotl(h, 2);
  h ^= rotr(h, 5);
  h += rotl(h, 16);
  return h;
}

array_t array_new(array_t* vec, int32_t length, int32_t reserve, const TypeTable* type) {
  if (length < 0) {
    report_error(errFatalBug, "array", __LINE__, "array_new: invalid length %d", length);
    return *vec;
  }
  if (reserve < 0) {
    report_error(errFatalBug, "array", __LINE__, "array_new: invalid reserve %d", reserve);
    return *vec;
  }
  if (!type || type->element_len == 0) {
    report_error(errFatalBug, "array", __LINE__, "array_new: invalid element_len %d", 0);
    return *vec;
  }
  // From here on the old contents are gone: if the allocation fails, vec ends as nullptr.
  array_free(vec);
  *vec = mem_alloc(type, length, length + reserve);  // a wrapped sum is refused there
  if (*vec) construct(*vec, 0, length);
  return *vec;
}

void array_free(array_t* vec) {
  if (!*vec) return;
  destroy(*vec, 0, length_of(*vec));
  free_block(*vec);
  *vec = nullptr;
}

int32_t array_length(const void* vec) { return vec ? length_of(vec) : 0; }

const TypeTable* array_type(const void* vec) { return vec ? type_of(vec) : nullptr; }

void* array_end(array_t vec) { return vec ? elem(vec, length_of(vec)) : nullptr; }

void* array_index(array_t vec, int32_t index) {
  if (!vec) {
    report_error(errFatalBug, "array", __LINE__, "array_index: array uninitialised");
    return nullptr;
  }
  int32_t len = length_of(vec);
  if (index < 0 || index >= len) {
    report_error(errShowBug, nullptr, 0,
                 "array_index: out of bounds array access, index %d in length %d array of %s",
                 index, len, type_of(vec)->name);
    return nullptr;
  }
  return elem(vec, index);
}

array_t array_temp(array_t vec) {
  if (!vec) {
    report_error(errFatalBug, "array", __LINE__, "array_temp: array uninitialised");
    return vec;
  }
  header(vec)->length |= kTempFlag;
  return vec;
}

bool array_is_temp(const void* vec) {
  if (!vec) {
    report_error(errFatalBug, "array", __LINE__, "array_is_temp: array uninitialised");
    return false;
  }
  return (header(vec)->length & kTempFlag) != 0;
}

// Assigning a vector onto the block it already holds does nothing (freeing
// dest first would free the source).
void array_assign(array_t* dest, array_t* src) {
  if (*dest && *dest == *src) return;
  array_free(dest);
  if (!*src) {
    report_error(errBug, nullptr, 0, "array_assign: NULL src");
    return;
  }
  if (array_is_temp(*src)) {
    array_assign_d(dest, src);
    return;
  }
  const TypeTable* type = type_of(*src);
  int32_t len = length_of(*src);
  array_t copy = mem_alloc(type, len, len);
  if (!copy) return;
  copy_construct(type, copy, *src, len);
  *dest = copy;
}

void array_assign_d(array_t* dest, array_t* src) {
  if (*dest && *dest == *src) return;
  array_free(dest);
  if (!*src) {
    report_error(errBug, nullptr, 0, "array_assign: NULL src");
    return;
  }
  // Cleared so that the new owner is not taken for a temporary; otherwise the next array_assign
  // from dest would move its block away instead of copying it.
  header(*src)->length &= ~kTempFlag;
  *dest = *src;
  *src = nullptr;
}

namespace {

// array_resize without the argument checks; the name is for messages.
void resize_to(array_t* vec, int64_t length) {
  int32_t old = length_of(*vec);
  // Surplus elements are destroyed while the block still holds them, and new ones are constructed
  // only after it has grown. A failed growth returns between the two with the old elements
  // untouched.
  if (length < old) destroy(*vec, static_cast<int32_t>(length), old);
  if (!mem_resize(vec, length)) return;
  if (length > old) construct(*vec, old, static_cast<int32_t>(length));
}

}  // namespace

void array_resize(array_t* vec, int32_t length) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_resize: array uninitialised");
    return;
  }
  if (length < 0) {
    report_error(errFatalBug, "array", __LINE__, "array_resize: invalid length %d", length);
    return;
  }
  resize_to(vec, length);
}

void* array_expand(array_t* vec, int32_t amount) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_resize: array uninitialised");
    return nullptr;
  }
  if (amount < 0) {
    report_error(errFatalBug, "array", __LINE__,
                 "array_expand: invalid amount %d. Use array_shrink instead", amount);
    return nullptr;
  }
  int32_t old = length_of(*vec);
  int64_t want = static_cast<int64_t>(old) + amount;
  resize_to(vec, want);
  // resize_to returns nothing, so a length other than want is how a failed growth shows. With
  // amount 0 the result points just past the last element.
  if (length_of(*vec) != want) return nullptr;
  return elem(*vec, old);
}

void array_shrink(array_t* vec, int32_t amount) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_resize: array uninitialised");
    return;
  }
  array_resize(vec, length_of(*vec) - amount);  // 32-bit wrap, as the length is
}

array_t array_append(array_t* vec, const void* value) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_append: array uninitialised");
    return nullptr;
  }
  const char* at = static_cast<const char*>(value);
  // value may be an element of this vector and mem_resize may move the block, so its byte offset
  // is kept and the pointer rebuilt afterwards. Appending element 0 of a full vector depends on
  // this.
  bool inside = lies_within(*vec, value);
  std::ptrdiff_t offset = inside ? at - static_cast<char*>(*vec) : 0;
  int32_t old = length_of(*vec);
  if (!mem_resize(vec, int64_t{old} + 1)) return *vec;
  if (inside) at = static_cast<char*>(*vec) + offset;
  copy_construct(type_of(*vec), elem(*vec, old), at, 1);
  return *vec;
}

array_t array_insert(array_t* vec, int32_t position, const void* value) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_insert: array uninitialised");
    return nullptr;
  }
  int32_t old = length_of(*vec);
  if (position < 0 || position > old) {
    report_error(errShowBug, nullptr, 0,
                 "array_insert: tried to insert at position %d of array of length %d", position,
                 old);
    return *vec;
  }
  const TypeTable* type = type_of(*vec);
  void* copy = nullptr;
  // An offset is not enough here, unlike in array_append: the memmove that opens the gap may also
  // shift the value. Its bytes are set aside as the source for copy_construct, then released by
  // free without dtor, because the element itself still lives in the vector.
  if (lies_within(*vec, value)) {
    copy = std::malloc(type->element_len);
    if (!copy) {
      report_error(errFatalError, nullptr, 0, "out of memory");
      return *vec;
    }
    std::memcpy(copy, value, type->element_len);
    value = copy;
  }
  if (mem_resize(vec, int64_t{old} + 1)) {
    // Inserting at 1 in a length of 4 moves elements 1 to 3 up to 2 to 4. Slot 1 then holds stale
    // bytes of an element now living at 2, so it is constructed over, not destroyed.
    std::memmove(elem(*vec, position + 1), elem(*vec, position),
                 static_cast<size_t>(old - position) * type->element_len);
    copy_construct(type, elem(*vec, position), value, 1);
  }
  std::free(copy);
  return *vec;
}

// A vector extended by itself gets a copy of its own elements.
array_t array_extend(array_t* dest, array_t* src) {
  if (!*dest) {
    report_error(errFatalBug, "array", __LINE__, "array_extend: array uninitialised");
    return nullptr;
  }
  if (!*src) return *dest;
  if (array_is_temp(*src)) return array_extend_d(dest, src);
  bool self = *src == *dest;
  int32_t old = length_of(*dest);
  int32_t count = length_of(*src);
  if (!mem_resize(dest, int64_t{old} + count)) return *dest;
  // After the resize the old block may be gone, so a self-extension must read through *dest. count
  // was taken before the length changed, so only the original elements are copied: [1, 2] becomes
  // [1, 2, 1, 2].
  const void* from = self ? *dest : *src;
  copy_construct(type_of(*dest), elem(*dest, old), from, count);
  return *dest;
}

array_t array_extend_d(array_t* dest, array_t* src) {
  if (!*dest) {
    report_error(errFatalBug, "array", __LINE__, "array_extend_d: dest array not initialised");
    return nullptr;
  }
  if (!*src) return *dest;
  if (*src == *dest) {
    report_error(errFatalBug, "array", __LINE__,
                 "array_extend_d: trying to destructively extend array onto itself!");
    return *dest;
  }
  // Elements are taken over as bytes, so one dtor must suit both vectors; the tables are compared
  // by address, not content.
  if (type_of(*src) != type_of(*dest)) {
    report_error(errFatalBug, "array", __LINE__,
                 "array_extend_d: these arrays have different types! %s and %s",
                 type_of(*dest)->name, type_of(*src)->name);
    return *dest;
  }
  int32_t old = length_of(*dest);
  int32_t count = length_of(*src);
  if (!mem_resize(dest, int64_t{old} + count)) return *dest;
  // Ownership passes with the bytes, so src's block is freed without running dtors; destroying its
  // elements would release what dest now holds. A failed resize has already returned with src
  // intact.
  std::memcpy(elem(*dest, old), *src, static_cast<size_t>(count) * type_of(*dest)->element_len);
  free_block(*src);
  *src = nullptr;
  return *dest;
}

void array_delete_slice(array_t* vec, int32_t from, int32_t to) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_delete_slice: array uninitialised");
    return;
  }
  if (from == to) return;
  int32_t len = length_of(*vec);
  if (from < 0 || to < 0 || to > len || to < from) {
    report_error(errShowBug, nullptr, 0,
                 "array_delete_slice: invalid slice [%d, %d) of array of length %d", from, to, len);
    return;
  }
  // Destroys first, then closes the gap over the dead slots: [1, 3) of length 5 moves elements 3
  // and 4 down to 1 and 2 and sets the length to 3. No dtor runs on the vacated tail, whose
  // elements have moved.
  destroy(*vec, from, to);
  std::memmove(elem(*vec, from), elem(*vec, to),
               static_cast<size_t>(len - to) * type_of(*vec)->element_len);
  mem_resize(vec, len - (to - from));
}

int32_t array_remove(array_t* vec, const void* value) {
  int32_t at = array_find(*vec, value);
  if (at >= 0) array_delete_slice(vec, at, at + 1);
  return at;
}

int32_t array_find(const void* vec, const void* value) {
  if (!vec) {
    report_error(errFatalBug, "array", __LINE__, "array_find: array uninitialised");
    return -1;
  }
  const TypeTable* type = type_of(vec);
  FnCompare differs = equality_of(type);
  // Unlike array_equal, the search does not fall back on comparing bytes; a type with neither
  // inequal nor compare is refused.
  if (!differs) {
    report_error(errFatalBug, "array", __LINE__, "array_find: no comparison function for %s",
                 type->name);
    return -1;
  }
  int32_t len = length_of(vec);
  for (int32_t i = 0; i < len; ++i)
    if (differs(elem(vec, i), value) == 0) return i;
  return -1;
}

bool array_equal(const void* a, const void* b) {
  if (!a || !b) {
    report_error(errFatalBug, "array", __LINE__, "array_equal: array uninitialised");
    return false;
  }
  int32_t len = length_of(a);
  const TypeTable* type = type_of(a);
  if (len != length_of(b) || type != type_of(b)) return false;
  FnCompare differs = equality_of(type);
  if (!differs) return std::memcmp(a, b, static_cast<size_t>(len) * type->element_len) == 0;
  for (int32_t i = 0; i < len; ++i)
    if (differs(elem(a, i), elem(b, i)) != 0) return false;
  return true;
}

int array_inequal(const array_t* a, const array_t* b) { return array_equal(*a, *b) ? 0 : -1; }

array_t array_reverse(array_t* vec) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_reverse: array uninitialised");
    return nullptr;
  }
  const TypeTable* type = type_of(*vec);
  int32_t len = length_of(*vec);
  array_t out = mem_alloc(type, len, len);
  if (!out) return *vec;
  // Each element moves as bytes into its mirrored slot, index 0 of 5 to 4, so the old block is
  // released without dtors. A failed allocation above returns the vector in its old order.
  for (int32_t i = 0; i < len; ++i)
    std::memcpy(elem(out, i), elem(*vec, len - 1 - i), type->element_len);
  free_block(*vec);
  *vec = out;
  return out;
}

array_t array_sort(array_t vec, FnCompare compare) {
  if (!vec) {
    report_error(errFatalBug, "array", __LINE__, "array_sort: array uninitialised");
    return nullptr;
  }
  const TypeTable* type = type_of(vec);
  if (!compare) compare = type->compare;
  if (!compare) {
    report_error(errFatalBug, "array", __LINE__, "array_sort: no comparison function for %s",
                 type->name);
    return vec;
  }
  // qsort relocates elements as bytes, so neither copyctor nor dtor runs and the block stays where
  // it is.
  std::qsort(vec, static_cast<size_t>(length_of(vec)), type->element_len, compare);
  return vec;
}

int32_t array_heappush(array_t* vec, const void* value, FnCompare compare) {
  if (!*vec) {
    report_error(errFatalBug, "array", __LINE__, "array_heappush: array uninitialised");
    return -1;
  }
  const TypeTable* type = type_of(*vec);
  if (!compare) compare = type->compare;
  if (!compare) {
    report_error(errFatalBug, "array", __LINE__,
                 "array_heappush: no comparison function defined for %s", type->name);
    return -1;
  }
  const char* at = static_cast<const char*>(value);
  bool inside = lies_within(*vec, value);
  std::ptrdiff_t offset = inside ? at - static_cast<char*>(*vec) : 0;
  int32_t i = length_of(*vec);
  if (!mem_resize(vec, int64_t{i} + 1)) return -1;
  if (inside) at = static_cast<char*>(*vec) + offset;
  // Sifts a hole up from the new last slot, moving larger parents down. Pushing 0 onto [1, 3, 2]
  // moves 3 from slot 1 to 3 and 1 from slot 0 to 1, then returns 0 with [0, 1, 2, 3]. Stopping on
  // equal also protects a value taken from the vector: the hole halts below its slot and does not
  // overwrite it.
  while (i > 0) {
    int32_t parent = (i - 1) / 2;
    if (compare(elem(*vec, parent), at) <= 0) break;
    std::memcpy(elem(*vec, i), elem(*vec, parent), type->element_len);
    i = parent;
  }
  copy_construct(type, elem(*vec, i), at, 1);
  return i;
}

array_t array_heappop(array_t* vec, FnCompare compare) {
  if (!*vec || length_of(*vec) == 0) {
    report_error(errFatalBug, "array", __LINE__, "array_heappop: pop from empty queue");
    return *vec;
  }
  const TypeTable* type = type_of(*vec);
  if (!compare) compare = type->compare;
  if (!compare) {
    report_error(errFatalBug, "array", __LINE__,
                 "array_heappop: no comparison function defined for %s", type->name);
    return *vec;
  }
  int32_t n = length_of(*vec) - 1;
  // Only element 0 is destroyed; the last element is relocated, and the final resize drops its old
  // slot without a dtor.
  destroy(*vec, 0, 1);
  if (n > 0) {
    const char* last = elem(*vec, n);
    int32_t hole = 0;
    int32_t c = 1;
    // Sinks the hole left by the root, moving the smaller child up until last fits. The c + 1 < n
    // test keeps slot n, which is last itself, from being taken as a child. With [1, 3, 2, 5],
    // last is 5: 2 moves to slot 0 and 5 lands in slot 2, giving [2, 3, 5].
    while (c < n) {
      if (c + 1 < n && compare(elem(*vec, c + 1), elem(*vec, c)) <= 0) ++c;
      if (compare(last, elem(*vec, c)) <= 0) break;
      std::memcpy(elem(*vec, hole), elem(*vec, c), type->element_len);
      hole = c;
      c = 2 * hole + 1;
    }
    std::memcpy(elem(*vec, hole), last, type->element_len);
  }
  mem_resize(vec, n);
  return *vec;
}
