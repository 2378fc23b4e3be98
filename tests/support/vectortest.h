// Vectors of the util/vector module built from and read back into plain C++
// values, for the array and vector tests. The caller frees what ints and
// strings return (V_FREE).
#pragma once

#include "util/array.h"
#include "util/vector.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline int32_t* ints(std::initializer_list<int32_t> values) {
  int32_t* v = nullptr;
  V_NEW(v);
  for (int32_t x : values) V_APPEND(v, x);
  return v;
}

inline std::vector<int32_t> contents(const int32_t* v) {
  return std::vector<int32_t>(v, v + array_length(v));
}

inline StringDesc* strings(std::initializer_list<const char*> values) {
  StringDesc* v = nullptr;
  V_NEW(v);
  for (const char* s : values) {
    StringDesc d = string_desc_from(s);
    V_APPEND(v, d);
    STRING_DTOR(&d);
  }
  return v;
}

inline std::vector<std::string> contents(const StringDesc* v) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < array_length(v); ++i) out.push_back(string_desc_text(v[i]));
  return out;
}
