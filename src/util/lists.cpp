/*
 * Gathers independent helpers: an intrusive doubly linked list, two growable stacks of 32-bit
 * integers, array searches, sorts that yield indices, permutation inverses and a timing probe. The
 * PUSHDW and POPDW stack is one block shared by its callers, while a Stack record carries its own
 * and grows through CHECKOVERFLOW. The index sorts leave the data in place and write the order
 * into indices. TimingProbe collects nine START and STOP pairs before it updates its smoothed
 * time.
 */
#include "util/lists.h"

#include "util/util.h"
#include "util/vector.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- DList ----

namespace {

DListLink& link_of(const DList& list, void* item) {
  // memberoffset is the byte offset of the DListLink inside an item. next and prev hold item
  // addresses, not link addresses, so each hop needs this step.
  return *reinterpret_cast<DListLink*>(static_cast<char*>(item) + list.memberoffset);
}

}  // namespace

void DLIST_CONSTRUCT(DList& list, int32_t memberoffset) {
  list.numitems = 0;
  list.first = nullptr;
  list.last = nullptr;
  list.memberoffset = memberoffset;
}

// A null beforeitem appends. The links of newitem are overwritten unread, so it must not already
// be on a list through them.
void DLIST_INSERTAT(DList& list, void* beforeitem, void* newitem) {
  DListLink& link = link_of(list, newitem);
  link.next = beforeitem;
  if (beforeitem) {
    DListLink& before = link_of(list, beforeitem);
    link.prev = before.prev;
    before.prev = newitem;
  } else {
    link.prev = list.last;
    list.last = newitem;
  }
  if (link.prev)
    link_of(list, link.prev).next = newitem;
  else
    list.first = newitem;
  list.numitems++;
}

void DLIST_REMOVE(DList& list, void* item) {
  DListLink& link = link_of(list, item);
  // A null next on an item that isn't last means that it isn't in the list. Clearing both links at
  // the end is what lets a repeated removal stop here.
  if (!link.next && item != list.last) return;
  if (link.prev)
    link_of(list, link.prev).next = link.next;
  else
    list.first = link.next;
  if (link.next)
    link_of(list, link.next).prev = link.prev;
  else
    list.last = link.prev;
  link.next = nullptr;
  link.prev = nullptr;
  list.numitems--;
}

void DLIST_SWAP(DList& list1, void* item1, DList& list2, void* item2) {
  if (item1 == item2) return;
  // The successor has to be saved now, since removal clears the links. In A B C D, swapping A and
  // C saves B, then gives B C D, B A C D, B A D and finally C B A D.
  void* after = link_of(list1, item1).next;
  DLIST_REMOVE(list1, item1);
  // When item2 directly follows item1, it can't mark the place for its own return, so item1 just
  // moves behind it: A B C becomes B C, then B A C.
  if (after == item2) {
    DLIST_INSERTAT(list2, link_of(list2, item2).next, item1);
  } else {
    DLIST_INSERTAT(list2, item2, item1);
    DLIST_REMOVE(list2, item2);
    DLIST_INSERTAT(list1, after, item2);
  }
}

int32_t DLIST_FIND(const DList& list, const void* item) {
  int32_t pos = 0;
  for (void* it = list.first; it; it = link_of(list, it).next, ++pos)
    if (it == item) return pos;
  return -1;
}

void* DLIST_WALK(const DList& list, void* item, int32_t n) {
  if (!item) item = list.first;
  for (; n > 0 && item; --n) item = link_of(list, item).next;
  for (; n < 0 && item; ++n) item = link_of(list, item).prev;
  return item;
}

// ---- bstack ----

namespace {

constexpr int32_t bstack_step = 8192;

struct {
  int32_t* bottom = nullptr;
  int32_t* position = nullptr;
  int32_t size = -1;
} bstack;

int32_t bstack_depth() { return static_cast<int32_t>(bstack.position - bstack.bottom); }

}  // namespace

void SETUPSTACK() {
  RELEASESTACK();
  bstack.bottom = static_cast<int32_t*>(calloc(bstack_step, sizeof(int32_t)));
  bstack.position = bstack.bottom;
  if (!bstack.bottom) {
    debugc(errDebug, "Not enough memory for stack");
    bstack.size = -1;
    return;
  }
  bstack.size = bstack_step;
}

void PUSHDW(int32_t value) {
  int32_t depth = bstack_depth();
  if (depth >= bstack.size) {
    // Without a block, size is -1 and counts as 0 here, so realloc of a null pointer makes the
    // first 8192 entries.
    int32_t newsize = (bstack.size > 0 ? bstack.size : 0) + bstack_step;
    auto* block =
        static_cast<int32_t*>(realloc(bstack.bottom, static_cast<size_t>(newsize) * sizeof(int32_t)));
    if (!block) {
      debugc(errDebug, "stack: out of memory");
      return;
    }
    // The block may have moved, so position is rebuilt from the depth taken before. On failure the
    // old block stays in use and the value is dropped.
    bstack.bottom = block;
    bstack.position = block + depth;
    bstack.size = newsize;
  }
  *bstack.position++ = value;
}

int32_t POPDW() {
  if (bstack_depth() <= 0) {
    showbug("Stack underflow");
    return 0;
  }
  return *--bstack.position;
}

int32_t READSTACKDW(int32_t offset) {
  // Entries above the top still lie in the block; beyond the block there is nothing.
  int64_t index = static_cast<int64_t>(bstack_depth()) + offset;
  // Offset -1 is the top entry: at depth 3 it reads index 2.
  if (index < 0 || index >= bstack.size) return 0;
  return bstack.bottom[index];
}

int32_t STACKPOS() { return bstack_depth(); }

void RELEASESTACK() {
  if (bstack.size <= 0) return;
  free(bstack.bottom);
  bstack.bottom = nullptr;
  bstack.position = nullptr;
  bstack.size = -1;
}

int32_t bstack_size() { return bstack.size; }

// ---- Stack ----

namespace {

constexpr int32_t stack_step = 512;
constexpr int32_t stack_step_limit = 2048;  // beyond this size growth is 2 steps at a time
// CREATESTACK's record claims 4 entries fewer than its block holds.
constexpr int32_t created_block = 512;
constexpr int32_t created_size = 508;

int64_t stack_depth(const Stack& stack) { return stack.position - stack.bottom; }

}  // namespace

void CREATESTACK(Stack& stack) {
  stack.bottom = static_cast<int32_t*>(malloc(created_block * sizeof(int32_t)));
  stack.position = stack.bottom;
  // Without a block the record is left as a zeroed one, which the first
  // CHECKOVERFLOW sets up.
  stack.size = stack.bottom ? created_size : 0;
}

void CHECKOVERFLOW(Stack& stack, int32_t n) {
  // Growth leaves size strictly above depth + n. From size 508 at depth 0, n = 2000 goes through
  // 1020 and 1532 to 2044. A further step would pass 2048 and so add 1024, giving 3068. If realloc
  // fails, the record stays as it was.
  int64_t depth = stack_depth(stack);
  int64_t newsize = stack.size;
  // One growth step per call would leave too little room for n > 512.
  while (n + depth >= newsize) {
    newsize += stack_step;
    if (newsize > stack_step_limit) newsize += stack_step;
  }
  if (newsize == stack.size || newsize > INT32_MAX) return;
  auto* block =
      static_cast<int32_t*>(realloc(stack.bottom, static_cast<size_t>(newsize) * sizeof(int32_t)));
  if (!block) return;
  stack.bottom = block;
  stack.position = block + depth;
  stack.size = static_cast<int32_t>(newsize);
}

void SETSTACKPOSITION(Stack& stack, int32_t n) {
  if (n < 0 || n > stack_depth(stack)) {
    debugc(errShowBug, "SETSTACKPOSITION: invalid, " + std::to_string(n));
    return;
  }
  stack.position = stack.bottom + n;
}

void DESTROYSTACK(Stack& stack) {
  if (!stack.bottom) return;
  free(stack.bottom);
  stack.bottom = nullptr;
  stack.position = nullptr;
  stack.size = -1;
}

// ---- List helpers ----

namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // Only A to Z change; other bytes, such as those of UTF-8 letters beyond ASCII, must match
  // exactly.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

int32_t A_FIND(const std::vector<IntStrPair>& array, int32_t value, int32_t notfound) {
  for (size_t i = 0; i < array.size(); ++i)
    if (array[i].i == value) return static_cast<int32_t>(i);
  return notfound;
}

int32_t A_FIND(const std::vector<IntStrPair>& array, std::string_view value, int32_t notfound) {
  for (size_t i = 0; i < array.size(); ++i)
    if (array[i].s == value) return static_cast<int32_t>(i);
  return notfound;
}

int32_t A_FINDCASEI(const std::vector<std::string>& array, std::string_view value,
                    int32_t notfound) {
  std::string want = ascii_lower(value);
  for (size_t i = 0; i < array.size(); ++i)
    if (ascii_lower(array[i]) == want) return static_cast<int32_t>(i);
  return notfound;
}

void A_APPEND(std::vector<IntStrPair>& array, int32_t i, std::string s) {
  array.push_back({i, std::move(s)});
}

void FLUSHARRAY(std::vector<int32_t>& array, int32_t last, int32_t value) {
  // last is inclusive, and -1 means the whole array. An index past the end is cut back, as the
  // array isn't grown; one below -1 sets nothing.
  int64_t end = last == -1 ? static_cast<int64_t>(array.size()) - 1 : last;
  if (end >= static_cast<int64_t>(array.size())) end = static_cast<int64_t>(array.size()) - 1;
  for (int64_t i = 0; i <= end; ++i) array[i] = value;
}

// ---- Index sorts ----

namespace {

// The number of keys to sort, making room for them in indices; -1 for none.
int32_t prepare_indices(std::vector<int32_t>& indices, int32_t count) {
  // A count of 0 means as many keys as indices has entries. The vector is grown if needed but not
  // shrunk, so entries from count on keep their old values.
  if (count == 0) count = static_cast<int32_t>(indices.size());
  if (count <= 0) return -1;
  if (indices.size() < static_cast<size_t>(count)) indices.resize(count);
  return count;
}

const char* key_at(const void* first, int32_t i, int32_t stride) {
  return static_cast<const char*>(first) + static_cast<ptrdiff_t>(i) * stride;
}

// Three-way order of the vectors' "string" elements: unsigned bytes up to the
// first NUL of either.
int compare_strings(const std::string& a, const std::string& b) {
  int r = strcmp(a.c_str(), b.c_str());
  return (r > 0) - (r < 0);
}

int string_ptr_compare(const void* a, const void* b) {
  return compare_strings(**static_cast<const std::string* const*>(a),
                         **static_cast<const std::string* const*>(b));
}

}  // namespace

void SORT_INTEGERS_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count,
                           int32_t stride) {
  count = prepare_indices(indices, count);
  if (count < 0) return;
  std::vector<int32_t> keys(count);
  for (int32_t i = 0; i < count; ++i) memcpy(&keys[i], key_at(first, i, stride), sizeof(int32_t));
  indices[0] = 0;
  for (int32_t j = 1; j < count; ++j) {
    int32_t k = keys[j];
    int32_t n = j - 1;
    // Insertion sort that moves indices along with keys: 30, 10, 20 gives indices 1, 2, 0. The
    // strict < keeps equal keys in their original order.
    while (n >= 0 && k < keys[n]) {
      keys[n + 1] = keys[n];
      indices[n + 1] = indices[n];
      --n;
    }
    keys[n + 1] = k;
    indices[n + 1] = j;
  }
}

void QSORT_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count, int32_t stride,
                   int (*compare)(const void*, const void*)) {
  count = prepare_indices(indices, count);
  if (count < 0) return;
  std::vector<const char*> ptrs(count);
  for (int32_t i = 0; i < count; ++i) ptrs[i] = key_at(first, i, stride);
  // compare receives pointers to elements of ptrs, so it must dereference twice to reach a key.
  // qsort promises no order among equal keys.
  qsort(ptrs.data(), ptrs.size(), sizeof(const char*), compare);
  const char* base = static_cast<const char*>(first);
  // The index follows from the pointer's distance: with stride 8, base + 24 is key 3. With stride
  // 0 the pointers coincide, and the test avoids dividing by zero.
  for (int32_t i = 0; i < count; ++i)
    indices[i] = stride ? static_cast<int32_t>((ptrs[i] - base) / stride) : 0;
}

void QSORT_INTEGERS_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count,
                            int32_t stride) {
  QSORT_INDICES(indices, first, count, stride, INTEGERPTR_COMPARE);
}

void QSORT_STRINGS_INDICES(std::vector<int32_t>& indices, const void* first, int32_t count,
                           int32_t stride) {
  QSORT_INDICES(indices, first, count, stride, string_ptr_compare);
}

// ---- Permutations ----

void INVERT_PERMUTATION(const std::vector<int32_t>& indices, std::vector<int32_t>& inverse) {
  // For indices 2, 0, 1 the inverse is 1, 2, 0. Out-of-range values are skipped, slots that no
  // value names keep their content, and of duplicates the last position wins.
  for (size_t i = 0; i < indices.size(); ++i) {
    int32_t v = indices[i];
    if (v >= 0 && static_cast<size_t>(v) < inverse.size()) inverse[v] = static_cast<int32_t>(i);
  }
}

void INVERT_PERMUTATION(std::vector<int32_t>& indices) {
  std::vector<int32_t> inverse(indices.size(), 0);
  INVERT_PERMUTATION(indices, inverse);
  indices = std::move(inverse);
}

// ---- TimingProbe ----

TimingProbe::~TimingProbe() { array_free(&samples); }

void TimingProbe::START() { t = TIMER(); }

bool TimingProbe::STOP() {
  // t holds the start time until here and the elapsed time afterwards, so each STOP needs its own
  // START before it.
  t = TIMER() - t;
  if (!samples) V_NEW(samples);
  V_APPEND(samples, t);
  if (array_length(samples) < 9) return false;
  array_sort(samples, nullptr);
  // The middle of nine sorted samples is the median, which a few outliers hardly move. A smoothed
  // value outside 3/4 to 4/3 of it is replaced, a nearer one blended: with a median of 12, 20
  // becomes 12 and 10 becomes 10.4.
  double m = samples[4];
  if (smoothed > m * 4 / 3 || smoothed < m * 3 / 4)
    smoothed = m;
  else
    smoothed = smoothed * 0.8 + m * 0.2;
  V_NEW(samples);
  return true;
}

std::string TimingProbe::TELL() const {
  return "done in " + std::to_string(std::llrint(t * 1000000)) +
         "us;\tsmoothed: " + std::to_string(std::llrint(smoothed * 1000000)) + "us";
}

void TimingProbe::STOP_AND_PRINT() {
  if (STOP()) std::printf("%s\n", TELL().c_str());
}
