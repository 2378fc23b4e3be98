/*
 * Tests intrusive doubly linked lists, two kinds of 32-bit stack, vector helpers, index sorts,
 * permutation inversion and a timing probe. The shared fixture fills two lists before each test:
 * one holds ids 0, 1, 2, the other 3, 4, and a sixth item stays unlinked. List tests compare the
 * result of ids(), which also checks the back links, the tail and the count, so a wrong id order
 * and a broken chain both show up. Refused operations are checked twice where they report: the
 * data must be unchanged and the debug log must name the bad value.
 */
#include "util/lists.h"

#include "util/vector.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// ---- DList ----

struct Item {
  int id;
  // The link lives inside the item, so an item can be in only one list at a time; the lists find
  // it by its byte offset.
  DListLink link;
};

class ListsTest : public testing::Test {
 protected:
  // Each id equals its index here, so expected id lists can be read as positions in this array.
  Item items[6] = {{0, {}}, {1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}};
  Item &a = items[0], &b = items[1], &c = items[2], &x = items[3], &y = items[4];
  // SetUp links this item into neither list.
  Item& loose = items[5];
  DList list{};
  DList other{};

  LogWatch log_;

  void SetUp() override {
    log_ = LogWatch();
    // The offset tells the list where the link sits inside an item, so this has to come before the
    // first insertion.
    DLIST_CONSTRUCT(list, offsetof(Item, link));
    DLIST_CONSTRUCT(other, offsetof(Item, link));
    // A null "before" item means insert at the end, which leaves a, b, c in that order.
    for (Item* it : {&a, &b, &c}) DLIST_INSERTAT(list, nullptr, it);
    for (Item* it : {&x, &y}) DLIST_INSERTAT(other, nullptr, it);
  }

  // What this test added to the debug log in the current folder.
  std::string debug_log() const { return log_.text(); }

  // The ids from first to last; fails when the prev links, last or numitems
  // disagree with the next chain.
  static std::vector<int> ids(const DList& l) {
    std::vector<int> out;
    // Holds the item visited last. For an empty list it stays null, so last must be null and
    // numitems 0.
    Item* prev = nullptr;
    for (auto* it = static_cast<Item*>(l.first); it; it = static_cast<Item*>(it->link.next)) {
      EXPECT_EQ(it->link.prev, prev) << "item " << it->id;
      out.push_back(it->id);
      prev = it;
    }
    // These are EXPECT checks, so the collected ids are still returned and the caller's own
    // comparison also reports.
    EXPECT_EQ(l.last, prev);
    EXPECT_EQ(l.numitems, static_cast<int32_t>(out.size()));
    return out;
  }
};

using IdList = std::vector<int>;

TEST_F(ListsTest, InsertAtEndAndBefore) {
  DList l;
  DLIST_CONSTRUCT(l, offsetof(Item, link));
  DLIST_INSERTAT(l, nullptr, &loose);
  EXPECT_EQ(l.first, &loose);
  EXPECT_EQ(l.last, &loose);
  EXPECT_EQ(ids(l), IdList({5}));

  EXPECT_EQ(ids(list), IdList({0, 1, 2}));
  // The item has a single link, so it must leave l before it can join another list.
  DLIST_REMOVE(l, &loose);
  DLIST_INSERTAT(list, &b, &loose);
  EXPECT_EQ(ids(list), IdList({0, 5, 1, 2}));
  DLIST_REMOVE(list, &loose);
  // Inserting before the first item has to move list.first too; otherwise ids(), which starts
  // there, would miss the new item.
  DLIST_INSERTAT(list, &a, &loose);
  EXPECT_EQ(ids(list), IdList({5, 0, 1, 2}));
}

TEST_F(ListsTest, RemoveKeepsLinksAndIgnoresUnlinkedItems) {
  DLIST_REMOVE(list, &b);
  EXPECT_EQ(ids(list), IdList({0, 2}));
  EXPECT_EQ(b.link.next, nullptr);
  EXPECT_EQ(b.link.prev, nullptr);

  // Removing an item that is in no list must change nothing, the count included; ids() would
  // report a numitems that dropped below 2.
  DLIST_REMOVE(list, &b);  // already unlinked
  DLIST_REMOVE(list, &loose);
  EXPECT_EQ(ids(list), IdList({0, 2}));

  // First the tail goes, then the only item left, which must clear both ends of the list.
  DLIST_REMOVE(list, &c);
  EXPECT_EQ(ids(list), IdList({0}));
  DLIST_REMOVE(list, &a);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.numitems, 0);
}

TEST_F(ListsTest, SwapWithinOneList) {
  struct Case {
    int first, second;
    IdList want;
  };
  // Neighbours need care because each one's link points at the other. Exchanging positions 0 and 1
  // of 0, 1, 2 must give 1, 0, 2, whichever of the two is named first.
  const Case cases[] = {
      {0, 1, {1, 0, 2}},  // neighbours, in order
      {1, 0, {1, 0, 2}},  // neighbours, reversed
      {1, 2, {0, 2, 1}},  // neighbours at the end
      {0, 2, {2, 1, 0}},  // apart
      {2, 0, {2, 1, 0}},
      {1, 1, {0, 1, 2}},  // the same item
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "swap " << tc.first << ", " << tc.second);
    // A new list for each case keeps one swap from affecting the next.
    DList l;
    DLIST_CONSTRUCT(l, offsetof(Item, link));
    Item its[3] = {{0, {}}, {1, {}}, {2, {}}};
    for (Item& it : its) DLIST_INSERTAT(l, nullptr, &it);
    DLIST_SWAP(l, &its[tc.first], l, &its[tc.second]);
    EXPECT_EQ(ids(l), tc.want);
  }
}

TEST_F(ListsTest, SwapBetweenListsExchangesMembership) {
  // Item 1 sits in the middle of its list and item 4 at the end of the other, so other.last must
  // become item 1.
  DLIST_SWAP(list, &b, other, &y);
  EXPECT_EQ(ids(list), IdList({0, 4, 2}));
  EXPECT_EQ(ids(other), IdList({3, 1}));
  // Now an item at the head trades places with one at a tail: 3 ends up last in list, and 2 first
  // in other.
  DLIST_SWAP(other, &x, list, &c);
  EXPECT_EQ(ids(list), IdList({0, 4, 3}));
  EXPECT_EQ(ids(other), IdList({2, 1}));
}

TEST_F(ListsTest, FindAndWalk) {
  EXPECT_EQ(DLIST_FIND(list, &a), 0);
  EXPECT_EQ(DLIST_FIND(list, &c), 2);
  // x is linked, but into the other list, so it counts as not found.
  EXPECT_EQ(DLIST_FIND(list, &x), -1);
  EXPECT_EQ(DLIST_FIND(list, nullptr), -1);

  // A null start means the first item, and the signed count is the number of steps from there: c
  // with -2 passes b and reaches a.
  EXPECT_EQ(DLIST_WALK(list, nullptr, 0), &a);
  EXPECT_EQ(DLIST_WALK(list, nullptr, 2), &c);
  EXPECT_EQ(DLIST_WALK(list, &c, -2), &a);
  EXPECT_EQ(DLIST_WALK(list, &b, 0), &b);
  // Walking off either end gives null and never wraps round.
  EXPECT_EQ(DLIST_WALK(list, &c, 1), nullptr);
  EXPECT_EQ(DLIST_WALK(list, &a, -1), nullptr);
  EXPECT_EQ(DLIST_WALK(list, nullptr, -1), nullptr);
  EXPECT_EQ(DLIST_WALK(list, &a, 5), nullptr);
  DList empty;
  DLIST_CONSTRUCT(empty, offsetof(Item, link));
  EXPECT_EQ(DLIST_WALK(empty, nullptr, 0), nullptr);
}

// ---- bstack ----

TEST_F(ListsTest, BstackPushPopAndRead) {
  SETUPSTACK();
  EXPECT_EQ(bstack_size(), 8192);
  PUSHDW(5);
  PUSHDW(7);
  EXPECT_EQ(STACKPOS(), 2);
  // Offsets are relative to the current position, so -1 is the entry pushed last. With two
  // entries, -3 lands before the block and reads as 0.
  EXPECT_EQ(READSTACKDW(-1), 7);
  EXPECT_EQ(READSTACKDW(-2), 5);
  EXPECT_EQ(READSTACKDW(-3), 0);
  EXPECT_EQ(READSTACKDW(-2000000000), 0);
  EXPECT_EQ(READSTACKDW(9000), 0);  // past the block
  EXPECT_EQ(POPDW(), 7);
  EXPECT_EQ(POPDW(), 5);
  EXPECT_EQ(STACKPOS(), 0);
  RELEASESTACK();
  EXPECT_EQ(bstack_size(), -1);
  // A second release is accepted and leaves the size at -1.
  RELEASESTACK();
  EXPECT_EQ(bstack_size(), -1);
}

TEST_F(ListsTest, BstackUnderflowShowsBugAndReturnsZero) {
  SETUPSTACK();
  EXPECT_EQ(POPDW(), 0);
  // The failed pop must not move the position below 0, or the push and pop that follow would work
  // outside the block.
  EXPECT_EQ(STACKPOS(), 0);
  EXPECT_NE(debug_log().find("Stack underflow"), std::string::npos) << debug_log();
  PUSHDW(3);
  EXPECT_EQ(POPDW(), 3);
  RELEASESTACK();
}

TEST_F(ListsTest, BstackGrowsBy8192AndKeepsEntries) {
  SETUPSTACK();
  // Exactly 8192 entries fit in the first block; only the next push makes it grow.
  for (int32_t i = 0; i < 8192; ++i) PUSHDW(i * 3);
  EXPECT_EQ(bstack_size(), 8192);
  PUSHDW(-1);
  EXPECT_EQ(bstack_size(), 16384);
  EXPECT_EQ(STACKPOS(), 8193);
  EXPECT_EQ(POPDW(), -1);
  // ASSERT stops at the first mismatch instead of reporting thousands of them.
  for (int32_t i = 8191; i >= 0; --i) ASSERT_EQ(POPDW(), i * 3);
  RELEASESTACK();
}

// ---- Stack ----

// The sizes a stack passes through while the interpreter pushes one entry at a
// time up to depth, each push preceded by CHECKOVERFLOW(1); checks that every
// entry survives the reallocations.
std::vector<int32_t> push_sizes(Stack& s, int32_t depth) {
  std::vector<int32_t> sizes;
  for (int32_t i = 0; i < depth; ++i) {
    CHECKOVERFLOW(s, 1);
    // Noted after the check and only on a change, so the first allocation is in the list and each
    // size appears once.
    if (sizes.empty() || sizes.back() != s.size) sizes.push_back(s.size);
    *s.position++ = i;
  }
  // Reads through s.bottom again, because growing can move the block.
  for (int32_t i = 0; i < depth; ++i) EXPECT_EQ(s.bottom[i], i) << "entry " << i;
  return sizes;
}

TEST_F(ListsTest, StackGrowthFromZeroedRecord) {
  Stack s{};
  // The stack grows when used plus requested entries reach the size, so one slot stays spare. The
  // last of 4095 pushes needs 4094 + 1 = 4095, which is still below 4096. Steps are 512 entries at
  // first and 1024 from 2048 on.
  EXPECT_EQ(push_sizes(s, 4095), std::vector<int32_t>({512, 1024, 1536, 2048, 3072, 4096}));
  DESTROYSTACK(s);
  EXPECT_EQ(s.size, -1);
  EXPECT_EQ(s.bottom, nullptr);
  // Destroying an already destroyed stack must be harmless.
  DESTROYSTACK(s);
}

TEST_F(ListsTest, StackGrowthFromCreatestack) {
  Stack s{};
  CREATESTACK(s);
  EXPECT_EQ(s.size, 508);
  EXPECT_EQ(s.position, s.bottom);
  // The same steps from a start of 508: 4091 is the deepest stack that 4092 entries allow.
  EXPECT_EQ(push_sizes(s, 4091), std::vector<int32_t>({508, 1020, 1532, 2044, 3068, 4092}));
  DESTROYSTACK(s);
}

TEST_F(ListsTest, CheckoverflowGrowsOnlyWhenNeeded) {
  Stack s{};
  CHECKOVERFLOW(s, 0);  // a zeroed record counts as full
  EXPECT_EQ(s.size, 512);
  // With 510 used, one more makes 511 and fits in 512; two more make 512, which reaches the size
  // and forces growth.
  s.position = s.bottom + 510;
  CHECKOVERFLOW(s, 1);
  EXPECT_EQ(s.size, 512);
  CHECKOVERFLOW(s, 2);
  EXPECT_EQ(s.size, 1024);
  // A request beyond one growth step still gets room for all its entries.
  CHECKOVERFLOW(s, 3000);
  // 510 + 3000 = 3510, so 3072, an ordinary size on the growth path, would be too small.
  EXPECT_GT(s.size, 510 + 3000);
  EXPECT_EQ(s.size, 4096);
  // The position must be carried over to the new block at the same offset; the old pointer would
  // no longer point into it.
  EXPECT_EQ(s.position, s.bottom + 510);
  DESTROYSTACK(s);
}

TEST_F(ListsTest, SetstackpositionChecksRange) {
  Stack s{};
  CHECKOVERFLOW(s, 3);
  for (int32_t v : {10, 20, 30}) *s.position++ = v;
  SETSTACKPOSITION(s, 3);
  EXPECT_EQ(s.position, s.bottom + 3);
  EXPECT_EQ(debug_log().find("SETSTACKPOSITION"), std::string::npos);

  // The limit is the number of entries in use, so 4 is refused with three entries on the stack. A
  // refused call logs the value and leaves the position alone.
  SETSTACKPOSITION(s, 4);
  EXPECT_EQ(s.position, s.bottom + 3);
  EXPECT_NE(debug_log().find("SETSTACKPOSITION: invalid, 4"), std::string::npos) << debug_log();
  SETSTACKPOSITION(s, -1);
  EXPECT_EQ(s.position, s.bottom + 3);
  EXPECT_NE(debug_log().find("SETSTACKPOSITION: invalid, -1"), std::string::npos);

  SETSTACKPOSITION(s, 1);
  EXPECT_EQ(s.position, s.bottom + 1);
  SETSTACKPOSITION(s, 0);
  EXPECT_EQ(s.position, s.bottom);
  DESTROYSTACK(s);
}

// ---- List helpers ----

using Strs = std::vector<std::string>;
using Ints = std::vector<int32_t>;

TEST_F(ListsTest, InsertAtEveryPosition) {
  struct Case {
    int32_t index;
    Strs want;
  };
  // An index equal to the size appends. Beyond that, or below 0, the array stays as it is and the
  // index is logged.
  const Case cases[] = {
      {0, {"x", "a", "b", "c"}},
      {1, {"a", "x", "b", "c"}},
      {3, {"a", "b", "c", "x"}},
      {4, {"a", "b", "c"}},
      {-1, {"a", "b", "c"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.index);
    Strs arr = {"a", "b", "c"};
    A_INSERT(arr, tc.index, "x");
    EXPECT_EQ(arr, tc.want);
  }
  std::string log = debug_log();
  EXPECT_NE(log.find("A_INSERT: out of bounds: 4"), std::string::npos) << log;
  EXPECT_NE(log.find("A_INSERT: out of bounds: -1"), std::string::npos) << log;
  EXPECT_EQ(log.find("A_INSERT: out of bounds: 3"), std::string::npos) << log;

  // In an empty array, index 0 is also the end, so the insertion is valid.
  Ints empty;
  A_INSERT(empty, 0, 9);
  EXPECT_EQ(empty, Ints({9}));
}

TEST_F(ListsTest, PopAndShuffleToEnd) {
  struct Case {
    Ints in;
    int32_t index;
    Ints want;
  };
  // Only the a_pop_last marker takes the last element. Other negative indices, -1 among them, do
  // not count from the end and remove nothing.
  const Case cases[] = {
      {{7}, a_pop_last, {}},
      {{7}, 0, {}},
      {{1, 2, 3}, a_pop_last, {1, 2}},
      {{1, 2, 3}, 0, {2, 3}},
      {{1, 2, 3}, 1, {1, 3}},
      {{1, 2, 3}, 3, {1, 2, 3}},
      {{1, 2, 3}, -1, {1, 2, 3}},
      {{1, 2, 3}, INT32_MIN, {1, 2, 3}},  // only -2147483647 means "the last"
      {{}, a_pop_last, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(testing::Message() << "index " << tc.index << " of " << tc.in.size());
    Ints arr = tc.in;
    A_POP(arr, tc.index);
    EXPECT_EQ(arr, tc.want);
  }
  Ints def = {4, 5};
  A_POP(def);
  EXPECT_EQ(def, Ints({4}));

  Strs s = {"a", "b", "c", "d"};
  // The element at index 1 moves to the end and the others close up in their old order; an index
  // out of range changes nothing.
  A_SHUFFLE_TO_END(s, 1);
  EXPECT_EQ(s, Strs({"a", "c", "d", "b"}));
  A_SHUFFLE_TO_END(s, -1);
  A_SHUFFLE_TO_END(s, 9);
  EXPECT_EQ(s, Strs({"a", "c", "d", "b"}));
}

TEST_F(ListsTest, FindAndRemove) {
  // 1 occurs twice, so this shows that finding and removing act on the first match only and return
  // its index.
  Ints arr = {4, 1, 2, 1, 3};
  EXPECT_EQ(A_FIND(arr, 1), 1);
  EXPECT_EQ(A_FIND(arr, 9), -1);
  // The third argument replaces -1 as the result for "not found".
  EXPECT_EQ(A_FIND(arr, 9, -5), -5);
  EXPECT_EQ(A_REMOVE(arr, 1), 1);
  EXPECT_EQ(arr, Ints({4, 2, 1, 3}));
  EXPECT_EQ(A_REMOVE(arr, 9), -1);
  EXPECT_EQ(arr, Ints({4, 2, 1, 3}));

  Strs s = {"one", "", "two"};
  EXPECT_EQ(A_FIND(s, ""), 1);
  EXPECT_EQ(A_REMOVE(s, std::string("two")), 2);
  EXPECT_EQ(s, Strs({"one", ""}));

  Strs names = {"Alpha", "b\xC4", "Beta"};
  EXPECT_EQ(A_FINDCASEI(names, "BETA"), 2);
  EXPECT_EQ(A_FINDCASEI(names, "alpha"), 0);
  // The B folds to b while the byte 0xC4 matches only itself.
  EXPECT_EQ(A_FINDCASEI(names, "B\xC4"), 1);
  EXPECT_EQ(A_FINDCASEI(names, "b\xE4"), -1);  // only ASCII letters fold
  // Unlike A_FINDCASEI, A_FIND respects case, so "beta" does not match "Beta".
  EXPECT_EQ(A_FIND(names, "beta", 99), 99);
}

TEST_F(ListsTest, IntStrPairsAppendAndFindByEitherField) {
  std::vector<IntStrPair> pairs;
  A_APPEND(pairs, 10, "ten");
  A_APPEND(pairs, 0, "zero");
  A_APPEND(pairs, 10, "again");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[2].i, 10);
  EXPECT_EQ(pairs[2].s, "again");
  // The type of the argument picks the field: an integer is compared with i, a string with s. Of
  // the two pairs holding 10, the first is found.
  EXPECT_EQ(A_FIND(pairs, 10), 0);
  // A literal 0 must be looked up as an integer, not taken for a null string pointer.
  EXPECT_EQ(A_FIND(pairs, 0), 1);
  EXPECT_EQ(A_FIND(pairs, "again"), 2);
  EXPECT_EQ(A_FIND(pairs, std::string("zero")), 1);
  EXPECT_EQ(A_FIND(pairs, 7, -2), -2);
  EXPECT_EQ(A_FIND(pairs, "Ten"), -1);
}

TEST_F(ListsTest, Flusharray) {
  Ints arr = {1, 2, 3, 4};
  // The second argument is the last index to fill, inclusive, so 1 sets two elements. -1 fills the
  // whole array, while -2 fills nothing.
  FLUSHARRAY(arr, 1, 9);
  EXPECT_EQ(arr, Ints({9, 9, 3, 4}));
  FLUSHARRAY(arr, -1, 5);
  EXPECT_EQ(arr, Ints({5, 5, 5, 5}));
  FLUSHARRAY(arr, 100, 6);  // capped at the last element
  EXPECT_EQ(arr, Ints({6, 6, 6, 6}));
  FLUSHARRAY(arr);
  EXPECT_EQ(arr, Ints({0, 0, 0, 0}));
  FLUSHARRAY(arr, -2, 8);
  EXPECT_EQ(arr, Ints({0, 0, 0, 0}));
}

// ---- Index sorts and permutations ----

struct Rec {
  // Keeps key away from the start of the record, so the sorts must begin at the given address and
  // step by the record size.
  int32_t before;
  int32_t key;
  std::string name;
};

TEST_F(ListsTest, SortIntegersIndicesIsStable) {
  const Rec recs[] = {{1, 5, "a"}, {2, 3, "b"}, {3, 5, "c"}, {4, 1, "d"}};
  Ints indices(4, -1);
  // A count of 0 means as many records as indices has elements, here 4. The two keys of 5 keep
  // their order, so 0 comes before 2.
  SORT_INTEGERS_INDICES(indices, &recs[0].key, 0, sizeof(Rec));
  EXPECT_EQ(indices, Ints({3, 1, 0, 2}));

  const int32_t keys[] = {2, -7, 2, 2, -7};
  Ints idx;  // shorter than count: grows
  SORT_INTEGERS_INDICES(idx, keys, 5, sizeof(int32_t));
  EXPECT_EQ(idx, Ints({1, 4, 0, 2, 3}));

  // Just the first two slots belong to this sort; the rest must keep their values, and the old
  // contents of the sorted slots do not matter.
  Ints part = {-1, -1, -1, 42};
  SORT_INTEGERS_INDICES(part, keys, 2, sizeof(int32_t));
  EXPECT_EQ(part, Ints({1, 0, -1, 42}));
}

TEST_F(ListsTest, QsortIndices) {
  const Rec recs[] = {{0, 40, "beta"}, {0, -5, "Alpha"}, {0, 7, "alpha"}, {0, 2000000000, ""}};
  Ints indices(4);
  QSORT_INTEGERS_INDICES(indices, &recs[0].key, 0, sizeof(Rec));
  EXPECT_EQ(indices, Ints({1, 2, 0, 3}));
  // Comparison is by byte, so "Alpha" sorts before "alpha".
  QSORT_STRINGS_INDICES(indices, &recs[0].name, 0, sizeof(Rec));
  EXPECT_EQ(indices, Ints({3, 1, 2, 0}));
  // Bytes compare unsigned: 0xE9 sorts after "z".
  const std::string words[] = {"\xE9t\xE9", "zoo", "ant"};
  Ints w(3);
  QSORT_STRINGS_INDICES(w, words, 3, sizeof(std::string));
  EXPECT_EQ(w, Ints({2, 1, 0}));
}

TEST_F(ListsTest, InvertPermutation) {
  Ints perm = {2, 0, 1};
  Ints inverse(3, -1);
  // Sets inverse[perm[i]] = i: perm[0] = 2 puts 0 in slot 2, perm[1] = 0 puts 1 in slot 0, and
  // perm[2] = 1 puts 2 in slot 1.
  INVERT_PERMUTATION(perm, inverse);
  EXPECT_EQ(inverse, Ints({1, 2, 0}));
  INVERT_PERMUTATION(perm);
  EXPECT_EQ(perm, Ints({1, 2, 0}));

  // 7 is no valid slot and is skipped, and since nothing maps to slot 1, that slot keeps its
  // earlier -1.
  Ints bad = {2, 7, 0};
  Ints inv(3, -1);
  INVERT_PERMUTATION(bad, inv);
  EXPECT_EQ(inv, Ints({2, -1, 0}));
  // The one-argument form has no earlier result to keep, so the unfilled slot 1 comes out as 0.
  INVERT_PERMUTATION(bad);
  EXPECT_EQ(bad, Ints({2, 0, 0}));

  Ints neg = {-1, 0};
  INVERT_PERMUTATION(neg);
  EXPECT_EQ(neg, Ints({1, 0}));
}

// ---- TimingProbe ----

TEST_F(ListsTest, TimingProbeTell) {
  TimingProbe p;
  // Times are held in seconds and shown as rounded microseconds: 0.0012346 s is 1234.6us, printed
  // as 1235us.
  p.t = 0.0012346;
  p.smoothed = 0.001;
  EXPECT_EQ(p.TELL(), "done in 1235us;\tsmoothed: 1000us");
  p.t = 0;
  p.smoothed = 0;
  EXPECT_EQ(p.TELL(), "done in 0us;\tsmoothed: 0us");
}

TEST_F(ListsTest, TimingProbeEveryNinthStopPublishes) {
  TimingProbe p;
  // The first eight stops only store a sample; the ninth publishes and starts a new round.
  for (int i = 1; i <= 8; ++i) {
    p.START();
    EXPECT_FALSE(p.STOP()) << i;
    EXPECT_GE(p.t, 0);
    EXPECT_EQ(array_length(p.samples), i);
  }
  testing::internal::CaptureStdout();
  p.START();
  p.STOP_AND_PRINT();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, p.TELL() + "\n");
  // Publishing empties the sample array but keeps it allocated.
  ASSERT_NE(p.samples, nullptr);
  EXPECT_EQ(array_length(p.samples), 0);
  p.START();
  testing::internal::CaptureStdout();
  p.STOP_AND_PRINT();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ListsTest, TimingProbeSmoothsTheMedian) {
  // Eight held samples 1..8 s and a ninth of about 0 s: the median is 4 s.
  struct Case {
    double before, after;
  };
  // With a median of 4, the smoothing band runs from 3 to about 5.33. Inside it, 3.5 gives 0.8 *
  // 3.5 + 0.2 * 4 = 3.6, and 5.3 gives 4.24 + 0.8 = 5.04. Outside it, the old value is dropped for
  // the median.
  const Case cases[] = {
      {0, 4},      // the first median is taken as it is
      {3.5, 3.6},  // within 3/4..4/3 of the median: 0.8 old + 0.2 new
      {5.3, 5.04},
      {5.34, 4},  // above 4/3 of the median
      {2.99, 4},  // below 3/4 of the median
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.before);
    TimingProbe p;
    p.smoothed = tc.before;
    V_NEW(p.samples);
    // The samples are out of order on purpose, so the median is right only if they are sorted. The
    // START and STOP below add the ninth, close to 0, which leaves 4 in the middle.
    for (double v : {8.0, 1.0, 7.0, 2.0, 6.0, 3.0, 5.0, 4.0}) V_APPEND(p.samples, v);
    p.START();
    EXPECT_TRUE(p.STOP());
    EXPECT_NEAR(p.smoothed, tc.after, 1e-9);
  }
}

}  // namespace
