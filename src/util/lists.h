// Small containers beside the vectors: the intrusive DList, the program-wide
// integer stack bstack, the interpreter's Stack, list helpers over std::vector
// (the empty vector is the empty list), index sorts, permutations and TimingProbe.
#pragma once

#include "util/report.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- DList: a doubly linked list whose links live inside the listed items ----

// The link record embedded in every listed item. Both null while unlinked.
struct DListLink {
  void* next;  // following item, null for the last
  void* prev;  // preceding item, null for the first
};

// The list never allocates or frees its items.
struct DList {
  int32_t numitems;
  void* first;           // null when empty
  void* last;            // null when empty
  int32_t memberoffset;  // byte offset of the DListLink inside every item
};

void DLIST_CONSTRUCT(DList& list, int32_t memberoffset);
// Links newitem just before beforeitem, or at the end when beforeitem is null.
void DLIST_INSERTAT(DList& list, void* beforeitem, void* newitem);
// An item whose next is null and that is not the last item counts as unlinked:
// nothing happens.
void DLIST_REMOVE(DList& list, void* item);
// Exchanges the positions of item1 (in list1) and item2 (in list2, may be list1).
void DLIST_SWAP(DList& list1, void* item1, DList& list2, void* item2);
// 0-based position from first, or -1 when not in the list.
int32_t DLIST_FIND(const DList& list, const void* item);
// From item (first when null) n steps along next (n > 0) or prev (n < 0);
// null as soon as the walk leaves the list.
void* DLIST_WALK(const DList& list, void* item, int32_t n);

template <class T>
T* DLIST_WALK(const DList& list, T* item, int32_t n) {
  return static_cast<T*>(DLIST_WALK(list, static_cast<void*>(item), n));
}

// ---- bstack: the one program-wide stack of 32-bit integers ----

// 8192 zeroed entries; logs "Not enough memory for stack" on failure.
void SETUPSTACK();
// Grows by 8192 entries when full; the value is dropped (and logged) when that fails.
void PUSHDW(int32_t value);
// 0 and the bug message "Stack underflow" when empty.
int32_t POPDW();
// The entry offset entries from the top position (-1 = top); 0 outside the stack's block.
int32_t READSTACKDW(int32_t offset);
// Depth in entries.
int32_t STACKPOS();
void RELEASESTACK();
// Capacity in entries; -1 before SETUPSTACK and after RELEASESTACK.
int32_t bstack_size();

// ---- Stack: the script interpreter's growable integer stack ----

// A zeroed record is valid: the first CHECKOVERFLOW allocates 512 entries.
// The interpreter writes and reads entries directly through position.
struct Stack {
  int32_t* position;  // next free entry
  int32_t* bottom;    // first entry
  int32_t size;       // capacity in entries; -1 after DESTROYSTACK

  bool operator==(const Stack&) const = default;
};

// 508 entries in a block of 512 entries.
void CREATESTACK(Stack& stack);
// Makes room for n more entries: 512 entries at a time up to 2048, 1024 beyond.
// The record is unchanged when the block can't grow.
void CHECKOVERFLOW(Stack& stack, int32_t n);
// Position = bottom + n for 0 <= n <= depth; otherwise a level-8 report.
void SETSTACKPOSITION(Stack& stack, int32_t n);
void DESTROYSTACK(Stack& stack);

// ---- List helpers over std::vector ----

// The index argument of A_POP that means the last element (not INT32_MIN).
inline constexpr int32_t a_pop_last = -2147483647;

// The 16-byte integer-string record of the script name list and bitset captions.
struct IntStrPair {
  int32_t i;
  std::string s;
};

// Index of the first element equal to value, else notfound.
template <class T, class V>
  requires requires(const T& a, const V& b) { static_cast<bool>(a == b); }
int32_t A_FIND(const std::vector<T>& array, const V& value, int32_t notfound = -1) {
  for (size_t i = 0; i < array.size(); ++i)
    if (array[i] == value) return static_cast<int32_t>(i);
  return notfound;
}
// Pair lists are searched by either field.
int32_t A_FIND(const std::vector<IntStrPair>& array, int32_t value, int32_t notfound = -1);
int32_t A_FIND(const std::vector<IntStrPair>& array, std::string_view value, int32_t notfound = -1);
// As A_FIND, ignoring ASCII letter case.
int32_t A_FINDCASEI(const std::vector<std::string>& array, std::string_view value,
                    int32_t notfound = -1);

template <class T, class V>
void A_APPEND(std::vector<T>& array, V&& value) {
  array.push_back(static_cast<T>(std::forward<V>(value)));
}
void A_APPEND(std::vector<IntStrPair>& array, int32_t i, std::string s);

// index 0..size; the elements from index on shift up by one. Out of range:
// level-8 report "A_INSERT: out of bounds: <index>", array unchanged.
template <class T, class V>
void A_INSERT(std::vector<T>& array, int32_t index, V&& value) {
  if (index < 0 || static_cast<size_t>(index) > array.size()) {
    debugc(errShowBug, "A_INSERT: out of bounds: " + std::to_string(index));
    return;
  }
  array.insert(array.begin() + index, static_cast<T>(std::forward<V>(value)));
}

// Moves element index to the end; the elements after it shift down by one.
template <class T>
void A_SHUFFLE_TO_END(std::vector<T>& array, int32_t index) {
  for (size_t i = static_cast<size_t>(index < 0 ? array.size() : index); i + 1 < array.size(); ++i)
    std::swap(array[i], array[i + 1]);
}

// Removes element index (a_pop_last: the last one); out of range: nothing.
template <class T>
void A_POP(std::vector<T>& array, int32_t index = a_pop_last) {
  if (index == a_pop_last) index = static_cast<int32_t>(array.size()) - 1;
  if (index < 0 || static_cast<size_t>(index) >= array.size()) return;
  A_SHUFFLE_TO_END(array, index);
  array.pop_back();
}

// Removes the first element equal to value; its former index, or -1.
template <class T, class V>
int32_t A_REMOVE(std::vector<T>& array, const V& value) {
  int32_t index = A_FIND(array, value, a_pop_last);
  if (index == a_pop_last) return -1;
  A_POP(array, index);
  return index;
}

template <class T>
void A_COPY(const std::vector<T>& source, std::vector<T>& dest) {
  dest = source;
}

// Sets elements 0..last (last = -1: all) to value; last is capped at the last element.
void FLUSHARRAY(std::vector<int32_t>& array, int32_t last = -1, int32_t value = 0);

// ---- Index sorts: keys lie in memory at first + i * stride bytes and never move ----

// indices[0..count-1] = key positions in ascending key order, equal keys in input
// order. count 0 means indices.size(); indices grows when shorter than count.
void SORT_INTEGERS_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count,
                           int32_t stride);
// The same order by qsort with compare, which gets pointers to pointers to keys;
// not stable.
void QSORT_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count, int32_t stride,
                   int (*compare)(const void*, const void*));
// Keys are int32_t.
void QSORT_INTEGERS_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count,
                            int32_t stride);
// Keys are std::string, ordered as the vectors' "string" elements are.
void QSORT_STRINGS_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count,
                           int32_t stride);

// ---- Permutations ----

// inverse[indices[i]] = i; entries naming no element of inverse are skipped.
void INVERT_PERMUTATION(const std::vector<int32_t>& indices, std::vector<int32_t>& inverse);
// In place; positions that no entry names become 0.
void INVERT_PERMUTATION(std::vector<int32_t>& indices);

// ---- TimingProbe: a stopwatch reporting a smoothed median over batches of 9 ----

struct TimingProbe {
  double t = 0;             // start time while running; last elapsed seconds after STOP
  double* samples = nullptr;  // "double" vector of this batch's times; owned
  double smoothed = 0;      // smoothed median in seconds

  TimingProbe() = default;
  TimingProbe(const TimingProbe&) = delete;
  TimingProbe& operator=(const TimingProbe&) = delete;
  ~TimingProbe();

  void START();
  // True on every ninth call, which publishes a new smoothed value.
  bool STOP();
  // "done in <t>us;\tsmoothed: <smoothed>us", microseconds rounded to nearest.
  std::string TELL() const;
  void STOP_AND_PRINT();
};
