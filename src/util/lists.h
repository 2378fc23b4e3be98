// Small containers beside the vectors: the intrusive DList, the program-wide
// integer stack bstack, the interpreter's Stack, list helpers over std::vector
// (the empty vector is the empty list), index sorts and TimingProbe.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Index of the first element equal to value, else notfound.
template <class T, class V>
int32_t A_FIND(const std::vector<T>& array, const V& value, int32_t notfound = -1) {
  for (size_t i = 0; i < array.size(); ++i)
    if (array[i] == value) return static_cast<int32_t>(i);
  return notfound;
}

template <class T, class V>
void A_APPEND(std::vector<T>& array, V&& value) {
  array.push_back(static_cast<T>(std::forward<V>(value)));
}
