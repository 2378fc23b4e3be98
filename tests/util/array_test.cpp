/*
 * Checks the vector functions behind array_t: growth, construction and destruction, copy against
 * move, searching, ordering, the heap, misuse reports and the byte hash. A vector is a pointer to
 * element 0 with a header in front, so calls that may reallocate take the address of the handle
 * and can change it. Element behaviour comes from a TypeTable, and two small tables here make
 * destruction order and missing functions visible. ReportCapture collects the reports raised
 * during its scope, so a test can check level and text. Tests free the vectors they still own.
 */
#include "util/array.h"

#include "util/vector.h"

#include "support/testutil.h"
#include "support/vectortest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// The slot count is the int32 just before element 0 (see the header layout in
// array.cpp); no public query exists, so the tests peek.
int32_t slots_of(const void* vec) { return static_cast<const int32_t*>(vec)[-1]; }

// An integer element type that logs destruction and marks constructed slots.
std::vector<int32_t> destroyed;
// The value 100 tells a constructed slot from one that was merely zero-filled.
void traced_ctor(void* e) { *static_cast<int32_t*>(e) = 100; }
// Logs the value held at destruction, so the order in which slots die can be compared as a list.
// The log is shared by the tests, which clear it before use.
void traced_dtor(void* e) { destroyed.push_back(*static_cast<int32_t*>(e)); }
constexpr TypeTable traced_type = {4,       0,       traced_ctor, nullptr, traced_dtor,     nullptr,
                                   nullptr, nullptr, nullptr,     nullptr, nullptr, "traced"};

// Builds a vector the caller must free. More than two values outgrow the reserve, and that
// reallocation must not reach the destructor: InsertAndDeleteSlice clears the log before building
// four elements and expects no entries from it.
array_t traced(std::initializer_list<int32_t> values) {
  array_t v = nullptr;
  array_new(&v, 0, 2, &traced_type);
  for (int32_t x : values) array_append(&v, &x);
  return v;
}

// Byte-compared 8-byte records with no element functions at all.
constexpr TypeTable plain_type = {8,       0,       nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, "Plain"};

// Level-10 reports name their source: "On line <n> in array: ".
std::string without_source(const std::string& msg, bool* had_source) {
  // The line number moves whenever the calling source is edited, so it is matched by pattern and
  // dropped instead of being compared.
  static const std::regex prefix("^On line [0-9]+ in array: ");
  std::smatch m;
  *had_source = std::regex_search(msg, m, prefix);
  return *had_source ? m.suffix().str() : msg;
}

// ---- Growth and length changes -----------------------------------------------------

TEST(ArrayTest, GrowthRuleOnAppendAndShrink) {
  int32_t* v = nullptr;
  V_NEW(v);
  EXPECT_EQ(array_length(v), 0);
  EXPECT_EQ(slots_of(v), 2);
  // Two appends fill the two starting slots exactly; the third is the first that needs a larger
  // block.
  V_APPEND(v, 1);
  V_APPEND(v, 2);
  EXPECT_EQ(slots_of(v), 2);
  V_APPEND(v, 3);
  EXPECT_EQ(slots_of(v), 7);  // 3 + 3/2 + 3
  EXPECT_EQ(contents(v), (std::vector<int32_t>{1, 2, 3}));
  array_free(&v);
  EXPECT_EQ(v, nullptr);

  array_t w = nullptr;
  array_new(&w, 40, 0, &type_table_integer);
  array_temp(w);
  array_resize(&w, 9);
  EXPECT_EQ(slots_of(w), 40);  // 10 is not below 40/4
  // Length 8 makes the compared count 9, which is below 40/4 = 10, so the block is cut to exactly
  // 8 slots without the spare room that growth adds.
  array_delete_slice(&w, 0, 1);
  EXPECT_EQ(array_length(w), 8);
  EXPECT_EQ(slots_of(w), 8);
  EXPECT_TRUE(array_is_temp(w));  // length changes keep the flag
  array_free(&w);
}

TEST(ArrayTest, ResizeConstructsAndDestroysFromTheEnd) {
  destroyed.clear();
  array_t v = nullptr;
  array_new(&v, 2, 0, &traced_type);
  EXPECT_EQ(static_cast<int32_t*>(v)[1], 100);  // constructed by ctor
  // The expansion may move the block, so the returned pointer is compared with v as it stands
  // after the call.
  int32_t* first_new = static_cast<int32_t*>(array_expand(&v, 3));
  EXPECT_EQ(first_new, static_cast<int32_t*>(v) + 2);
  // Gives each slot its own index as value, so the destruction log names the slots.
  for (int32_t i = 0; i < 5; ++i) static_cast<int32_t*>(v)[i] = i;
  array_shrink(&v, 2);
  EXPECT_EQ(destroyed, (std::vector<int32_t>{4, 3}));
  // The three elements left, 0 to 2, are destroyed last to first before the handle takes the new
  // vector.
  array_new(&v, 1, 0, &traced_type);  // frees what it held first
  EXPECT_EQ(destroyed, (std::vector<int32_t>{4, 3, 2, 1, 0}));
  array_free(&v);

  // Without a ctor new elements are zero-filled; reserve slots are raw.
  int32_t* z = nullptr;
  V_NEW(z, 3, 5);
  EXPECT_EQ(contents(z), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(slots_of(z), 8);
  // Five elements fit in the eight slots, so nothing is reallocated here. The zeros have to be
  // written by the expansion itself, since the reserve it grows into is raw.
  int32_t* grown = V_EXPAND(z, 2);
  grown[0] = 7;
  EXPECT_EQ(contents(z), (std::vector<int32_t>{0, 0, 0, 7, 0}));
  array_free(&z);
}

// ---- Temporary vectors, assignment and extension -----------------------------------

TEST(ArrayTest, AssignMovesTemporariesAndCopiesOthers) {
  StringDesc* src = strings({"one", "two"});
  array_resize(&src, 2);  // leave spare slots from the appends
  StringDesc* dest = strings({"old"});
  // The source isn't marked temporary, so it is copied and the copy gets just the two slots it
  // needs.
  array_assign(&dest, &src);
  ASSERT_NE(dest, src);
  EXPECT_EQ(slots_of(dest), 2);
  EXPECT_NE(dest[0].data, src[0].data);  // a deep copy
  // Emptying the source's first string behind the vector's back shows that dest doesn't share its
  // text.
  STRING_DTOR(&src[0]);
  EXPECT_EQ(contents(dest), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(contents(src), (std::vector<std::string>{"", "two"}));

  // The temporary flag lets the next assignment take the block over: dest ends up with the very
  // same pointer and src is set to null.
  array_temp(src);
  StringDesc* block = src;
  array_assign(&dest, &src);
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(dest, block);
  // The flag has to be cleared by the move, or a later assignment from dest would steal its block.
  EXPECT_FALSE(array_is_temp(dest));

  StringDesc* other = strings({"x"});
  // src is null here from the move above, which is a valid destination for an assignment.
  array_assign_d(&src, &other);  // moves an ordinary vector too
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(contents(src), (std::vector<std::string>{"x"}));

  array_assign(&dest, &dest);  // onto itself: nothing happens
  EXPECT_EQ(dest, block);
  array_free(&dest);
  array_free(&src);
}

TEST(ArrayTest, AssignFromNullFreesDest) {
  ReportCapture capture;
  int32_t* dest = ints({1});
  int32_t* src = nullptr;
  // A null source is reported, yet the assignment still takes effect: dest is freed and becomes
  // null too.
  array_assign(&dest, &src);
  EXPECT_EQ(dest, nullptr);
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0].level, errBug);
  EXPECT_EQ(capture.reports()[0].message, "array_assign: NULL src");
}

TEST(ArrayTest, ExtendCopiesOrMoves) {
  StringDesc* dest = strings({"a"});
  StringDesc* src = strings({"b", "c"});
  array_extend(&dest, &src);
  EXPECT_EQ(contents(dest), (std::vector<std::string>{"a", "b", "c"}));
  // Different text pointers show that an ordinary source keeps its own strings after the call.
  EXPECT_NE(dest[1].data, src[0].data);
  EXPECT_EQ(array_length(src), 2);

  // Remembered before the move: src[0] should turn up as dest[3], after the three elements already
  // there, with its text pointer unchanged.
  char* moved_text = src[0].data;
  array_temp(src);
  array_temp(dest);
  array_extend(&dest, &src);
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(dest[3].data, moved_text);  // moved, not copied
  // dest's own flag is separate from the source's and survives being extended.
  EXPECT_TRUE(array_is_temp(dest));
  EXPECT_EQ(array_length(dest), 5);

  // A null source simply adds nothing, while a null destination is misuse and appears in the table
  // further down.
  StringDesc* none = nullptr;
  array_extend(&dest, &none);
  EXPECT_EQ(array_length(dest), 5);

  array_free(&dest);

  // Extending by itself copies its own elements even when the block moves.
  StringDesc* self = strings({"a", "b"});
  // With both slots taken the extension must reallocate, which is the case under test; spare room
  // would hide a stale source pointer.
  ASSERT_EQ(slots_of(self), 2);
  array_extend(&self, &self);
  EXPECT_EQ(contents(self), (std::vector<std::string>{"a", "b", "a", "b"}));
  array_free(&self);
}

TEST(ArrayTest, OwnElementSurvivesReallocation) {
  StringDesc* v = strings({"first", "second"});
  // A full block is needed here for the append to move it.
  ASSERT_EQ(slots_of(v), 2);
  V_APPEND(v, v[0]);  // reallocates; the argument must follow the block
  EXPECT_EQ(contents(v), (std::vector<std::string>{"first", "second", "first"}));

  // Back to two elements, but the block keeps its spare slots, so a copy is made below to get a
  // full one.
  array_resize(&v, 2);
  array_assign(&v, &v);
  StringDesc* tight = nullptr;
  array_assign(&tight, &v);  // exactly 2 slots
  // The argument lives in slot 0, which is both reallocated and shifted up by one while it is
  // being inserted.
  V_INSERT(tight, 0, tight[0]);
  EXPECT_EQ(contents(tight), (std::vector<std::string>{"first", "first", "second"}));
  EXPECT_NE(tight[0].data, tight[1].data);

  int32_t* h = ints({4, 9});
  array_resize(&h, 2);
  // The pushed 4 equals its parent at index 0, so it stays at index 2 and the contents read 4, 9,
  // 4.
  V_HEAPPUSH(h, h[0]);
  EXPECT_EQ(contents(h), (std::vector<int32_t>{4, 9, 4}));
  array_free(&h);
  array_free(&tight);
  array_free(&v);
}

TEST(ArrayTest, InsertAndDeleteSlice) {
  int32_t* v = ints({1, 2, 3});
  V_INSERT(v, 0, 0);
  // A position equal to the length is allowed and appends: the vector is 0, 1, 2, 3 at this point.
  V_INSERT(v, 4, 4);
  V_INSERT(v, 2, 9);
  EXPECT_EQ(contents(v), (std::vector<int32_t>{0, 1, 9, 2, 3, 4}));
  // The end of a slice is exclusive, so [1, 3) removes the 1 and the 9.
  array_delete_slice(&v, 1, 3);
  EXPECT_EQ(contents(v), (std::vector<int32_t>{0, 2, 3, 4}));
  // An empty slice at the very end is a no-op, not an error.
  array_delete_slice(&v, 4, 4);
  array_delete_slice(&v, 0, 4);
  EXPECT_EQ(array_length(v), 0);
  array_free(&v);

  destroyed.clear();
  array_t t = traced({10, 11, 12, 13});
  array_delete_slice(&t, 1, 3);
  // Within a slice the destructor also runs from the back, 12 before 11; the free that follows
  // does the same with 13 and 10.
  EXPECT_EQ(destroyed, (std::vector<int32_t>{12, 11}));
  array_free(&t);
  EXPECT_EQ(destroyed, (std::vector<int32_t>{12, 11, 13, 10}));
}

TEST(ArrayTest, BadRangesLeaveTheVectorUnchanged) {
  struct Case {
    const char* name;
    // Takes the handle by reference, because the macros store the possibly moved block back into
    // it.
    std::function<void(int32_t*&)> call;
    const char* message;  // nullptr: no report
  };
  // A slice with equal ends is accepted before any range check, even at 7 in a vector of length 3.
  // The other calls must raise one report and change nothing.
  const std::vector<Case> cases = {
      {"empty slice at start", [](int32_t*& v) { array_delete_slice(&v, 0, 0); }, nullptr},
      {"empty slice past end", [](int32_t*& v) { array_delete_slice(&v, 7, 7); }, nullptr},
      {"to past end", [](int32_t*& v) { array_delete_slice(&v, 1, 4); },
       "array_delete_slice: invalid slice [1, 4) of array of length 3"},
      {"from negative", [](int32_t*& v) { array_delete_slice(&v, -1, 2); },
       "array_delete_slice: invalid slice [-1, 2) of array of length 3"},
      {"to before from", [](int32_t*& v) { array_delete_slice(&v, 2, 1); },
       "array_delete_slice: invalid slice [2, 1) of array of length 3"},
      {"insert past end", [](int32_t*& v) { V_INSERT(v, 4, 5); },
       "array_insert: tried to insert at position 4 of array of length 3"},
      {"insert negative", [](int32_t*& v) { V_INSERT(v, -1, 5); },
       "array_insert: tried to insert at position -1 of array of length 3"},
      {"index past end", [](int32_t*& v) { EXPECT_EQ(array_index(v, 3), nullptr); },
       "array_index: out of bounds array access, index 3 in length 3 array of integer"},
      {"index negative", [](int32_t*& v) { EXPECT_EQ(array_index(v, -1), nullptr); },
       "array_index: out of bounds array access, index -1 in length 3 array of integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created per case, so the count of one report belongs to this call alone.
    ReportCapture capture;
    int32_t* v = ints({1, 2, 3});
    c.call(v);
    EXPECT_EQ(contents(v), (std::vector<int32_t>{1, 2, 3}));
    if (c.message) {
      ASSERT_EQ(capture.reports().size(), 1u);
      EXPECT_EQ(capture.reports()[0].level, errShowBug);
      EXPECT_EQ(capture.reports()[0].message, c.message);
    } else {
      EXPECT_TRUE(capture.empty());
    }
    array_free(&v);
  }
  int32_t* v = ints({5, 6});
  EXPECT_EQ(*static_cast<int32_t*>(array_index(v, 1)), 6);
  // array_end points one past the last element, not at it.
  EXPECT_EQ(array_end(v), v + 2);
  array_free(&v);
}

// ---- Searching, comparing, ordering -------------------------------------------------

TEST(ArrayTest, FindTellsNullStringFromAllocatedEmpty) {
  StringDesc* v = strings({"a"});
  // One zeroed byte makes a string of length 0 that still has a buffer, unlike the null descriptor
  // below.
  StringDesc allocated_empty{static_cast<char*>(std::calloc(1, 1)), 0, 1};
  V_APPEND(v, allocated_empty);
  StringDesc null_empty{nullptr, 0, 0};
  V_APPEND(v, null_empty);
  EXPECT_NE(v[1].data, nullptr);  // the copy stays allocated

  // Index 2, not 1: comparing lengths alone would stop at the allocated empty string first.
  EXPECT_EQ(V_FIND(v, null_empty), 2);
  EXPECT_EQ(V_FIND(v, allocated_empty), 1);
  StringDesc b = string_desc_from("b");
  EXPECT_EQ(V_FIND(v, b), -1);
  EXPECT_EQ(V_REMOVE(v, b), -1);
  // Removal returns the index where the element was found, so the null string then moves from 2 to
  // 1.
  EXPECT_EQ(V_REMOVE(v, allocated_empty), 1);
  EXPECT_EQ(array_length(v), 2);
  EXPECT_EQ(V_FIND(v, null_empty), 1);
  STRING_DTOR(&b);
  // The vector holds its own copy, so this buffer is still the test's to free.
  STRING_DTOR(&allocated_empty);
  array_free(&v);
}

TEST(ArrayTest, EqualityByInequalCompareOrBytes) {
  double* a = nullptr;
  double* b = nullptr;
  V_NEW(a);
  V_NEW(b);
  V_APPEND(a, 1.0);
  V_APPEND(b, 1.0000000000000004);  // DOUBLE_INEQUAL calls these equal
  EXPECT_TRUE(array_equal(a, b));
  V_APPEND(a, 2.0);
  EXPECT_FALSE(array_equal(a, b));
  array_t ra = a, rb = b;
  // Lengths 2 and 1 differ, which makes the vectors unequal before the tolerant element comparison
  // matters.
  EXPECT_EQ(array_inequal(&ra, &rb), -1);
  array_free(&a);
  array_free(&b);

  int32_t* i = ints({1, 2});
  int32_t* j = ints({1, 2});
  EXPECT_TRUE(array_equal(i, j));
  array_t p = nullptr;
  array_new(&p, 1, 0, &plain_type);  // same bytes, different type
  EXPECT_FALSE(array_equal(i, p));
  array_t q = nullptr;
  array_new(&q, 1, 0, &plain_type);
  EXPECT_TRUE(array_equal(p, q));
  // Changes the last of the eight bytes, so a comparison that stopped short of the element length
  // would miss it.
  static_cast<char*>(q)[7] = 1;
  EXPECT_FALSE(array_equal(p, q));
  array_free(&p);
  array_free(&q);
  array_free(&i);
  array_free(&j);
}

TEST(ArrayTest, ReverseMakesATightBlockAndMovesElements) {
  StringDesc* v = strings({"a", "b", "c"});
  // The same pointer must reappear at the other end, which shows that the strings are moved and
  // not duplicated.
  char* a_text = v[0].data;
  array_temp(v);
  array_reverse(&v);
  EXPECT_EQ(contents(v), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(v[2].data, a_text);
  EXPECT_EQ(slots_of(v), 3);
  // Unlike the length changes above, reversing yields a vector without the temporary flag.
  EXPECT_FALSE(array_is_temp(v));
  array_free(&v);
}

TEST(ArrayTest, SortUsesTypeOrGivenComparison) {
  // The two extreme values would break a comparison that subtracts, because INT32_MAX - INT32_MIN
  // overflows.
  int32_t* v = ints({3, INT32_MIN, 7, INT32_MAX, -1});
  array_sort(v, nullptr);
  EXPECT_EQ(contents(v), (std::vector<int32_t>{INT32_MIN, -1, 3, 7, INT32_MAX}));
  // Swapping the arguments turns the comparison round, giving descending order.
  array_sort(v, [](const void* a, const void* b) { return INTEGER_COMPARE(b, a); });
  EXPECT_EQ(contents(v), (std::vector<int32_t>{INT32_MAX, 7, 3, -1, INT32_MIN}));
  array_free(&v);
}

TEST(ArrayTest, HeapPopsInOrder) {
  int32_t* h = nullptr;
  V_NEW(h);
  // The duplicate 3 must come out twice; equal entries are not merged.
  for (int32_t x : {5, 3, 3, 1}) V_HEAPPUSH(h, x, INTEGER_COMPARE);
  EXPECT_EQ(h[0], 1);
  std::vector<int32_t> popped;
  while (array_length(h) > 0) {
    popped.push_back(h[0]);
    array_heappop(&h, INTEGER_COMPARE);
  }
  EXPECT_EQ(popped, (std::vector<int32_t>{1, 3, 3, 5}));

  // A longer run against a sort, with the type's compare.
  std::vector<int32_t> pushed;
  // A fixed seed keeps the run repeatable. Values are reduced to 0..49, so 200 pushes are bound to
  // contain ties.
  uint32_t seed = 12345;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    int32_t x = static_cast<int32_t>(seed >> 16) % 50;
    pushed.push_back(x);
    // The push returns the index where the element came to rest after moving up, not where it was
    // appended.
    int32_t at = V_HEAPPUSH(h, x);
    EXPECT_EQ(h[at], x);
  }
  std::sort(pushed.begin(), pushed.end());
  popped.clear();
  while (array_length(h) > 0) {
    popped.push_back(h[0]);
    array_heappop(&h);
  }
  EXPECT_EQ(popped, pushed);
  array_free(&h);
}

// Ties decide the layout, and so which of equal entries (A* nodes) comes out
// first: a pushed tie stays below its parent, the right child wins a tie, and
// the moved last element stops at a tie.
TEST(ArrayTest, HeapTiesFollowTheSiftRules) {
  // Compares tens only, so 10 to 14 are all equal while their values still show which entry went
  // where.
  FnCompare by_tens = [](const void* a, const void* b) {
    int32_t x = *static_cast<const int32_t*>(a) / 10;
    int32_t y = *static_cast<const int32_t*>(b) / 10;
    return INTEGER_COMPARE(&x, &y);
  };
  int32_t* h = nullptr;
  V_NEW(h);
  for (int32_t x : {10, 11, 12, 13, 14}) V_HEAPPUSH(h, x, by_tens);
  EXPECT_EQ(contents(h), (std::vector<int32_t>{10, 11, 12, 13, 14}));
  // The last element, 14, takes the root's place and ties with both children, so it goes no
  // further.
  array_heappop(&h, by_tens);
  EXPECT_EQ(contents(h), (std::vector<int32_t>{14, 11, 12, 13}));

  array_resize(&h, 0);
  for (int32_t x : {10, 11, 12, 13, 20}) V_HEAPPUSH(h, x, by_tens);
  // Here 20 moves to the root and is larger than its children 11 and 12. They tie, so the right
  // one, 12, rises and 20 settles at index 2.
  array_heappop(&h, by_tens);
  EXPECT_EQ(contents(h), (std::vector<int32_t>{12, 11, 20, 13}));
  array_free(&h);
}

TEST(ArrayTest, HeapPopDestroysTheMinimum) {
  StringDesc* h = nullptr;
  V_NEW(h);
  for (const char* s : {"m", "c", "x", "a"}) {
    StringDesc d = string_desc_from(s);
    // The heap stores a copy, so the local descriptor is freed on each pass.
    V_HEAPPUSH(h, d);
    STRING_DTOR(&d);
  }
  std::string order;
  while (array_length(h) > 0) {
    order += string_desc_text(h[0]);
    array_heappop(&h);  // leaks under the sanitizer if element 0 isn't destroyed
  }
  EXPECT_EQ(order, "acmx");
  array_free(&h);
}

// ---- Misuse reports -----------------------------------------------------------------

TEST(ArrayTest, MisuseIsReportedAndReturnsSafely) {
  // A case's call runs one faulty operation; where it builds its own vector it also checks what
  // state that vector is left in.
  struct Case {
    std::function<void()> call;
    errorlevel level;
    std::string message;
  };
  // Shared by reference with the cases and still null after each one, so a rejected call must not
  // leave a half-made vector behind.
  array_t null_vec = nullptr;
  // Several names in the messages are those of inner functions: expand and shrink report as
  // array_resize, remove as array_find, and array_inequal as array_equal.
  const std::vector<Case> cases = {
      {[&] { array_append(&null_vec, "x"); }, errFatalBug, "array_append: array uninitialised"},
      {[&] { array_extend(&null_vec, &null_vec); }, errFatalBug, "array_extend: array uninitialised"},
      {[&] { array_resize(&null_vec, 1); }, errFatalBug, "array_resize: array uninitialised"},
      {[&] { EXPECT_EQ(array_expand(&null_vec, 1), nullptr); }, errFatalBug,
       "array_resize: array uninitialised"},
      {[&] { array_shrink(&null_vec, 1); }, errFatalBug, "array_resize: array uninitialised"},
      {[&] { array_index(null_vec, 0); }, errFatalBug, "array_index: array uninitialised"},
      {[&] { array_temp(null_vec); }, errFatalBug, "array_temp: array uninitialised"},
      {[&] { array_is_temp(null_vec); }, errFatalBug, "array_is_temp: array uninitialised"},
      {[&] { array_sort(null_vec, nullptr); }, errFatalBug, "array_sort: array uninitialised"},
      {[&] { array_equal(null_vec, null_vec); }, errFatalBug, "array_equal: array uninitialised"},
      {[&] { EXPECT_EQ(array_inequal(&null_vec, &null_vec), -1); }, errFatalBug,
       "array_equal: array uninitialised"},
      {[&] { array_find(null_vec, "x"); }, errFatalBug, "array_find: array uninitialised"},
      {[&] { array_insert(&null_vec, 0, "x"); }, errFatalBug, "array_insert: array uninitialised"},
      {[&] { array_delete_slice(&null_vec, 0, 1); }, errFatalBug,
       "array_delete_slice: array uninitialised"},
      {[&] { EXPECT_EQ(array_remove(&null_vec, "x"), -1); }, errFatalBug,
       "array_find: array uninitialised"},
      {[&] { array_reverse(&null_vec); }, errFatalBug, "array_reverse: array uninitialised"},
      {[&] { array_heappush(&null_vec, "x", nullptr); }, errFatalBug,
       "array_heappush: array uninitialised"},
      {[&] { array_heappop(&null_vec, nullptr); }, errFatalBug, "array_heappop: pop from empty queue"},
      {[] {
         // An allocated vector of length 0 gets the same report as a null one.
         int32_t* v = ints({});
         array_heappop(&v, nullptr);
         array_free(&v);
       },
       errFatalBug, "array_heappop: pop from empty queue"},
      {[&] {
         array_t s = ints({2});
         array_extend_d(&null_vec, &s);
         array_free(&s);
       },
       errFatalBug, "array_extend_d: dest array not initialised"},
      {[] {
         array_t v = ints({1});
         // Rejected up front, since a vector can't be both drained and extended; its element must
         // survive.
         array_extend_d(&v, &v);
         EXPECT_EQ(array_length(v), 1);
         array_free(&v);
       },
       errFatalBug, "array_extend_d: trying to destructively extend array onto itself!"},
      {[] {
         array_t v = ints({1});
         array_t s = traced({2});
         array_extend_d(&v, &s);
         EXPECT_EQ(array_length(v), 1);
         // A refused move leaves the source with the caller, who must still free it.
         EXPECT_NE(s, nullptr);
         array_free(&s);
         array_free(&v);
       },
       errFatalBug, "array_extend_d: these arrays have different types! integer and traced"},
      {[] {
         int32_t* v = ints({1});
         // A valid V_NEW frees what the handle held, so the length has to be checked before that
         // for the 1 to survive.
         V_NEW(v, -1);
         EXPECT_EQ(contents(v), (std::vector<int32_t>{1}));
         array_free(&v);
       },
       errFatalBug, "array_new: invalid length -1"},
      {[&] { array_new(&null_vec, 0, -2, &type_table_integer); }, errFatalBug,
       "array_new: invalid reserve -2"},
      {[&] {
         TypeTable empty = plain_type;
         empty.element_len = 0;
         array_new(&null_vec, 1, 0, &empty);
       },
       errFatalBug, "array_new: invalid element_len 0"},
      {[] {
         int32_t* v = ints({1, 2});
         array_resize(&v, -1);
         array_free(&v);
       },
       errFatalBug, "array_resize: invalid length -1"},
      {[] {
         int32_t* v = ints({1, 2});
         // Shrinking 2 elements by 3 asks for length -1, and it is the resize that reports it.
         array_shrink(&v, 3);
         EXPECT_EQ(array_length(v), 2);
         array_free(&v);
       },
       errFatalBug, "array_resize: invalid length -1"},
      {[] {
         int32_t* v = ints({1, 2});
         EXPECT_EQ(V_EXPAND(v, -1), nullptr);
         array_free(&v);
       },
       errFatalBug, "array_expand: invalid amount -1. Use array_shrink instead"},
      {[] {
         array_t v = nullptr;
         array_new(&v, 1, 0, &plain_type);
         EXPECT_EQ(array_find(v, "12345678"), -1);
         array_free(&v);
       },
       errFatalBug, "array_find: no comparison function for Plain"},
      {[] {
         array_t v = nullptr;
         array_new(&v, 1, 0, &plain_type);
         array_sort(v, nullptr);
         array_free(&v);
       },
       errFatalBug, "array_sort: no comparison function for Plain"},
      {[] {
         array_t v = nullptr;
         array_new(&v, 1, 0, &plain_type);
         EXPECT_EQ(array_heappush(&v, "12345678", nullptr), -1);
         // The missing comparison must be noticed before the element is appended, or the length
         // would be 2.
         EXPECT_EQ(array_length(v), 1);
         array_free(&v);
       },
       errFatalBug, "array_heappush: no comparison function defined for Plain"},
      {[] {
         array_t v = nullptr;
         array_new(&v, 1, 0, &plain_type);
         array_heappop(&v, nullptr);
         EXPECT_EQ(array_length(v), 1);
         array_free(&v);
       },
       errFatalBug, "array_heappop: no comparison function defined for Plain"},
      // Sizes: the block, header included, must fit in INT32_MAX bytes.
      {[&] { array_new(&null_vec, 0x10000000, 0, &plain_type); }, errFatalError,
       "mem_alloc: overflow; vector alloc=268435456"},
      {[&] { array_new(&null_vec, INT32_MAX, 1, &type_table_zstring); }, errFatalError,
       "mem_alloc: alloc == -2147483648 < len == 2147483647"},
      {[] {
         array_t v = nullptr;
         array_new(&v, 2, 0, &plain_type);
         // 2 + 0x10000000 elements of 8 bytes exceed the limit, and the message gives that total
         // length. The old block must stay intact when growth fails.
         EXPECT_EQ(array_expand(&v, 0x10000000), nullptr);
         EXPECT_EQ(array_length(v), 2);
         array_free(&v);
       },
       errFatalError, "mem_resize: overflow; vector len=268435458"},
      {[] {
         int32_t* v = ints({1});
         int32_t* big = nullptr;
         // These elements alone take 536870910 * 4 = 2147483640 bytes, 7 under INT32_MAX, so it is
         // the header that tips the size over.
         V_NEW(big, INT32_MAX / 4 - 1, 0);
         EXPECT_EQ(big, nullptr);
         array_free(&v);
       },
       errFatalError, "mem_alloc: overflow; vector alloc=536870910"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Several cases share a message, so the index is needed to tell which one failed.
    SCOPED_TRACE(cases[i].message + " (case " + std::to_string(i) + ")");
    ReportCapture capture;
    cases[i].call();
    EXPECT_EQ(null_vec, nullptr);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].level, cases[i].level);
    bool had_source = false;
    EXPECT_EQ(without_source(capture.reports()[0].message, &had_source), cases[i].message);
    // The source prefix belongs to errFatalBug reports; the size failures, at errFatalError, come
    // without it.
    EXPECT_EQ(had_source, cases[i].level == errFatalBug);
  }
}

// ---- Byte hash ----------------------------------------------------------------------

TEST(ArrayTest, HashBytes) {
  EXPECT_EQ(hash_bytes("", 0), 0x99829982u);
  // With length 0 nothing is read, so a null pointer gives the same value as an empty string.
  EXPECT_EQ(hash_bytes(nullptr, 0), 0x99829982u);
  EXPECT_EQ(hash_bytes("abc", 3), 0x79E579E5u);
  // Only the given length counts, and every byte of the tail does.
  EXPECT_EQ(hash_bytes("abcdefgh", 5), hash_bytes("abcde", 5));
  EXPECT_NE(hash_bytes("abcde", 5), hash_bytes("abcdf", 5));
  EXPECT_NE(hash_bytes("abcd", 4), hash_bytes("abce", 4));
}

}  // namespace
