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

// The system-wide byte hash of every string key.
uint32_t hash_bytes(const void* data, int length);
