// Untyped dynamic arrays ("vectors") and the element-type tables that describe
// their elements. A vector variable points at element 0 (nullptr = uninitialised,
// distinct from empty); a header with its TypeTable, length and slot count lies
// just before element 0. Elements are moved by plain byte copies.
#pragma once

#include <cstdint>
#include <string>

struct TypeTable {
  uint32_t element_len;  // bytes per element, never 0
  uint32_t reserved;     // always 0
  void (*ctor)(void* elem);                        // nullptr: zero-fill
  void (*copyctor)(void* dest, const void* src);   // nullptr: byte copy
  void (*dtor)(void* elem);                        // nullptr: nothing
  void* (*copy)(const void* elem);                 // new heap block holding a copy
  void (*delete_)(void* block);                    // frees a block made by copy; accepts nullptr
  int (*compare)(const void* a, const void* b);    // three-way; nullptr: none
  int (*inequal)(const void* a, const void* b);    // non-zero when different; nullptr: use compare
  uint32_t (*hash)(const void* elem);
  std::string (*tostr)(const void* elem);          // nullptr: V_STR prints "<name>"
  const char* name;
};

// A vector variable. Operations taking array_t* may move or free the block.
using array_t = void*;
using FnCompare = int (*)(const void* a, const void* b);

// Maps a C++ element type to its TypeTable for the typed wrappers (vector.h).
// The module that owns a type specialises it:
//   template <> struct VectorType<XYPair> : VectorTypeIs<&its_table> {};
template <class T>
struct VectorType;
template <const TypeTable* Table>
struct VectorTypeIs {
  static constexpr const TypeTable* table = Table;
};

// The system-wide byte hash of every string key.
uint32_t hash_bytes(const void* data, int length);

// Misuse is reported through report_error: level 10 for uninitialised vectors
// and bad arguments, level 9 for allocation failures and sizes beyond
// INT32_MAX bytes, level 8 for bad indices and ranges (vector unchanged).
// Element and value arguments point at one element.

// Life cycle and queries. array_new frees what vec held, then makes length
// constructed elements plus reserve raw slots (bad arguments leave vec as it was).
array_t array_new(array_t* vec, int32_t length, int32_t reserve, const TypeTable* type);
void array_free(array_t* vec);  // destroys elements last to first; vec becomes nullptr
int32_t array_length(const void* vec);  // 0 for nullptr
const TypeTable* array_type(const void* vec);
void* array_end(array_t vec);  // just past the last element
void* array_index(array_t vec, int32_t index);  // nullptr (level 8) outside 0..length-1

// The temporary flag: a temporary source is moved, not copied, by array_assign
// and array_extend.
array_t array_temp(array_t vec);
bool array_is_temp(const void* vec);
// dest is freed first. A temporary src moves into dest (src becomes nullptr);
// otherwise dest becomes a copy with exactly length slots. When dest already
// holds src's block nothing happens.
void array_assign(array_t* dest, array_t* src);
void array_assign_d(array_t* dest, array_t* src);  // always moves

// Length changes; slots follow the growth rule.
void array_resize(array_t* vec, int32_t length);
void* array_expand(array_t* vec, int32_t amount);  // the first new element
void array_shrink(array_t* vec, int32_t amount);
array_t array_append(array_t* vec, const void* value);
array_t array_insert(array_t* vec, int32_t position, const void* value);  // position 0..length
// Copies src (a vector extended by itself gets its own elements again), or
// moves it when temporary; dest and src should share a TypeTable.
array_t array_extend(array_t* dest, array_t* src);
array_t array_extend_d(array_t* dest, array_t* src);  // moves src's elements; src becomes nullptr
void array_delete_slice(array_t* vec, int32_t from, int32_t to);  // elements from..to-1
int32_t array_remove(array_t* vec, const void* value);  // former index, or -1

// Searching, comparing and ordering. compare nullptr uses the type's compare.
int32_t array_find(const void* vec, const void* value);  // first match, or -1
bool array_equal(const void* a, const void* b);
int array_inequal(const array_t* a, const array_t* b);  // -1 when different, else 0
array_t array_reverse(array_t* vec);  // a fresh block, temporary flag clear
array_t array_sort(array_t vec, FnCompare compare);  // qsort: not stable
int32_t array_heappush(array_t* vec, const void* value, FnCompare compare);  // min-heap; the slot used
array_t array_heappop(array_t* vec, FnCompare compare);  // destroys element 0

// The same operations on a typed vector variable (T* pointing at element 0),
// called with &vec as above. src is written back before dest, so passing one
// variable as both ends with dest's result.
template <class T>
void array_free(T** vec) {
  array_t v = *vec;
  array_free(&v);
  *vec = static_cast<T*>(v);
}
template <class T>
void array_resize(T** vec, int32_t length) {
  array_t v = *vec;
  array_resize(&v, length);
  *vec = static_cast<T*>(v);
}
template <class T>
void array_shrink(T** vec, int32_t amount) {
  array_t v = *vec;
  array_shrink(&v, amount);
  *vec = static_cast<T*>(v);
}
template <class T>
void array_delete_slice(T** vec, int32_t from, int32_t to) {
  array_t v = *vec;
  array_delete_slice(&v, from, to);
  *vec = static_cast<T*>(v);
}
template <class T>
T* array_reverse(T** vec) {
  array_t v = *vec;
  array_reverse(&v);
  return *vec = static_cast<T*>(v);
}
template <class T>
T* array_heappop(T** vec, FnCompare compare = nullptr) {
  array_t v = *vec;
  array_heappop(&v, compare);
  return *vec = static_cast<T*>(v);
}
template <class T>
void array_assign(T** dest, T** src) {
  array_t d = *dest, s = *src;
  array_assign(&d, &s);
  *src = static_cast<T*>(s);
  *dest = static_cast<T*>(d);
}
template <class T>
void array_assign_d(T** dest, T** src) {
  array_t d = *dest, s = *src;
  array_assign_d(&d, &s);
  *src = static_cast<T*>(s);
  *dest = static_cast<T*>(d);
}
template <class T>
T* array_extend(T** dest, T** src) {
  array_t d = *dest, s = *src;
  array_extend(&d, &s);
  *src = static_cast<T*>(s);
  return *dest = static_cast<T*>(d);
}
template <class T>
T* array_extend_d(T** dest, T** src) {
  array_t d = *dest, s = *src;
  array_extend_d(&d, &s);
  *src = static_cast<T*>(s);
  return *dest = static_cast<T*>(d);
}
