/*
 * Checks typed vectors, whose elements are handled through a TypeTable, along with the element
 * functions in those tables and a few text helpers. The tests build vectors through V_NEW,
 * array_new or the support helpers, work on them with the V_ wrappers, and compare the contents
 * mostly through V_STR. Ownership is the common thread: a vector is released with array_free,
 * which also releases what its elements own, so the tests watch closely which calls copy and which
 * hand over.
 */
#include "util/vector.h"

#include "support/testutil.h"
#include "support/vectortest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Text forms ---------------------------------------------------------------------

// A record type with a name but no text form.
constexpr TypeTable bucket_type = {12,      0,       nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, "HashBucketItem"};

TEST(VectorTest, TextForms) {
  // A null vector gives no text at all, which sets it apart from an empty one, shown as [].
  EXPECT_EQ(V_STR(nullptr), "");

  int32_t* v = ints({});
  EXPECT_EQ(V_STR(v), "[]");
  for (int32_t x : {1, 2, 3}) V_APPEND(v, x);
  EXPECT_EQ(V_STR(v), "[1, 2, 3]");
  array_free(&v);

  StringDesc* s = strings({"a b", ""});
  EXPECT_EQ(V_STR(s), "[\"a b\", \"\"]");
  array_free(&s);

  int32_t** nested = nullptr;
  V_NEW(nested, 2);  // two empty integer vectors
  int32_t* inner = ints({1, 2});
  // The assignment copies the elements, so inner still belongs to this test and is freed
  // separately below.
  array_assign(&nested[0], &inner);
  EXPECT_EQ(V_STR(nested), "[[1, 2], []]");
  array_free(&inner);
  array_free(&nested);

  void** p = nullptr;
  V_NEW(p);
  // 6699 is 0x1A2B, which shows the upper-case digits and the absence of zero padding.
  V_APPEND(p, reinterpret_cast<void*>(uintptr_t{6699}));
  EXPECT_EQ(V_STR(p), "[0x1A2B]");
  V_APPEND(p, nullptr);
  EXPECT_EQ(V_STR(p), "[0x1A2B, 0x0]");
  array_free(&p);

  double* d = nullptr;
  V_NEW(d);
  for (double x : {1.5, 0.1, -2.0, 1e20}) V_APPEND(d, x);
  EXPECT_EQ(V_STR(d), "[1.5, 0.1, -2, 1e+20]");
  array_free(&d);

  const char** z = nullptr;
  V_NEW(z);
  V_APPEND(z, "zed");
  EXPECT_EQ(V_STR(z), "[\"zed\"]");
  array_free(&z);

  array_t b = nullptr;
  array_new(&b, 2, 0, &bucket_type);
  EXPECT_EQ(V_STR(b), "[<HashBucketItem>, <HashBucketItem>]");
  array_free(&b);
}

// ---- Element functions --------------------------------------------------------------

TEST(VectorTest, DoubleInequalTolerance) {
  struct Case {
    double a, b;
    int expected;
  };
  // The tolerance grows with the magnitude: 1e20 + 1e4 lands on the next double, 16384 away, and
  // still counts as equal, while 1000 and 1000.0000001 differ. Close to zero an absolute limit
  // applies, so 1e-20 equals 2e-20 although one is twice the other.
  const Case cases[] = {
      {1.0, 1.0000000000000004, 0}, {1e-20, 2e-20, 0},        {1000.0, 1000.0000001, -1},
      {1e20, 1e20 + 1e4, 0},        {1e20, 1.000000000001e20, -1}, {0.0, -0.0, 0},
      {0.0, 2e-15, -1},             {-5.0, 5.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    EXPECT_EQ(DOUBLE_INEQUAL(&c.a, &c.b), c.expected);
    // Swapping the operands still gives -1. The result says only that they differ, not which is
    // larger, so it can't serve for sorting.
    EXPECT_EQ(DOUBLE_INEQUAL(&c.b, &c.a), c.expected);
  }
}

TEST(VectorTest, Comparisons) {
  int32_t lo = INT32_MIN, hi = INT32_MAX;
  EXPECT_EQ(INTEGER_COMPARE(&lo, &hi), -1);  // no subtraction overflow
  EXPECT_EQ(INTEGER_COMPARE(&hi, &lo), 1);
  EXPECT_EQ(INTEGER_COMPARE(&lo, &lo), 0);

  void* small = reinterpret_cast<void*>(uintptr_t{1});
  void* large = reinterpret_cast<void*>(~uintptr_t{0});
  EXPECT_EQ(PTR_COMPARE(&small, &large), -1);  // unsigned
  EXPECT_EQ(PTR_COMPARE(&large, &small), 1);

  // Null data first, then the allocated empty text, then bytes as unsigned.
  StringDesc null_s{nullptr, 0, 0};
  // The empty text must come from the heap, because STRING_DTOR releases it below with the others.
  StringDesc empty_s{static_cast<char*>(std::calloc(1, 1)), 0, 1};
  StringDesc a = string_desc_from("a");
  StringDesc ab = string_desc_from("ab");
  StringDesc high = string_desc_from("\x80");
  const StringDesc* order[] = {&null_s, &empty_s, &a, &ab, &high};
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
      // The array is in ascending order, so comparing the indexes gives the expected -1, 0 or 1.
      EXPECT_EQ(STRING_COMPARE(order[i], order[j]), (i > j) - (i < j));
      EXPECT_EQ(STRINGPTR_COMPARE(&order[i], &order[j]), (i > j) - (i < j));
    }
  }
  // Null data hashes like empty text even though STRING_COMPARE tells the two apart.
  EXPECT_EQ(STRING_HASH(&null_s), hash_bytes("", 0));
  EXPECT_EQ(STRING_HASH(&ab), hash_bytes("ab", 2));
  EXPECT_EQ(ZSTRING_HASH("ab"), hash_bytes("ab", 2));
  // null_s is left out, as it holds no allocation.
  for (StringDesc* s : {&empty_s, &a, &ab, &high}) STRING_DTOR(s);

  const char* x = "apple";
  const char* y = "banana";
  const char* none = nullptr;
  EXPECT_LT(ZSTRINGP_COMPARE(&x, &y), 0);
  // ZSTRING_COMPARE takes the text itself, ZSTRINGP_COMPARE the address of a pointer to it.
  EXPECT_GT(ZSTRING_COMPARE(y, x), 0);
  EXPECT_LT(ZSTRINGP_COMPARE(&none, &x), 0);  // a null pointer reads as ""
  EXPECT_EQ(ZSTRINGP_STR(&none), "\"\"");

  int32_t three = 3, four = 4;
  const int32_t* p3 = &three;
  const int32_t* p4 = &four;
  // The integers pointed to are compared, not their addresses.
  EXPECT_EQ(INTEGERPTR_COMPARE(&p3, &p4), -1);
  EXPECT_EQ(INTEGERPTR_COMPARE(&p4, &p3), 1);
}

TEST(VectorTest, HeapCopiesOwnOrShare) {
  StringDesc s = string_desc_from("text");
  auto* copy = static_cast<StringDesc*>(STRING_COPY(&s));
  // The copy has its own text, so it has to be released separately from the original.
  EXPECT_NE(copy->data, s.data);
  EXPECT_EQ(string_desc_text(*copy), "text");
  STRING_DELETE(copy);
  STRING_DELETE(nullptr);
  STRING_DTOR(&s);
  EXPECT_EQ(s.data, nullptr);

  char* z = static_cast<char*>(ZSTRING_COPY("zs"));
  EXPECT_STREQ(z, "zs");
  type_table_zstring.delete_(z);
  EXPECT_EQ(ZSTRING_COPY(nullptr), nullptr);

  int32_t n = -12;
  auto* ni = static_cast<int32_t*>(INTEGER_COPY(&n));
  EXPECT_EQ(*ni, -12);
  EXPECT_EQ(INTEGER_STR(ni), "-12");
  INTEGER_DELETE(ni);

  // An integer-vector copy shares the vector; deleting it leaves the vector.
  int32_t* v = ints({7});
  auto** shared = static_cast<int32_t**>(INTEGER_VECTOR_COPY(&v));
  EXPECT_EQ(*shared, v);
  INTEGER_VECTOR_DELETE(shared);
  EXPECT_EQ(v[0], 7);
  array_free(&v);
}

TEST(VectorTest, VectorsOfIntegerVectorsOwnTheirElements) {
  int32_t** outer = nullptr;
  V_NEW(outer, 1);
  ASSERT_NE(outer[0], nullptr);  // constructed empty
  EXPECT_EQ(array_length(outer[0]), 0);
  V_APPEND(outer[0], 5);
  int32_t* more = ints({6, 7});
  V_APPEND(outer, more);  // copy-constructed: a copy of more
  EXPECT_NE(outer[1], more);
  // Changing the original afterwards shows that outer[1] is independent: the text below still has
  // 6.
  more[0] = 60;

  int32_t** copy = nullptr;
  array_assign(&copy, &outer);
  EXPECT_NE(copy[0], outer[0]);
  EXPECT_TRUE(array_equal(copy, outer));
  // The nested vectors were copied as well, so this write makes the two differ and leaves outer as
  // it was.
  copy[1][1] = 70;
  EXPECT_FALSE(array_equal(copy, outer));
  EXPECT_EQ(V_STR(outer), "[[5], [6, 7]]");

  // Appending a temporary inner vector hands it over.
  array_temp(more);
  // The address is kept for the check below. After the append the vector belongs to outer, so this
  // test must not free it itself.
  int32_t* handed = more;
  V_APPEND(outer, more);
  EXPECT_EQ(outer[2], handed);
  array_free(&copy);
  array_free(&outer);  // frees the inner vectors too (checked by the leak sanitizer)
  EXPECT_EQ(outer, nullptr);
}

// ---- Runtime arrays and sums --------------------------------------------------------

TEST(VectorTest, RuntimeArrayConversions) {
  int32_t* v = nullptr;
  ARRAY_TO_VECTOR(v, {4, 5, 6});
  EXPECT_EQ(V_STR(v), "[4, 5, 6]");
  // The 9 shows that the conversion replaces earlier contents instead of appending to them.
  std::vector<int32_t> back = {9};
  VECTOR_TO_ARRAY(back, v);
  EXPECT_EQ(back, (std::vector<int32_t>{4, 5, 6}));

  ARRAY_TO_VECTOR(v, {});
  ASSERT_NE(v, nullptr);  // empty, not uninitialised
  EXPECT_EQ(array_length(v), 0);
  VECTOR_TO_ARRAY(back, v);
  EXPECT_TRUE(back.empty());
  array_free(&v);
  back = {1};
  VECTOR_TO_ARRAY(back, v);  // null vector: logged, empty array
  EXPECT_TRUE(back.empty());

  StringDesc* s = nullptr;
  ARRAY_TO_VECTOR(s, {"x", "", "yz"});
  EXPECT_EQ(V_STR(s), "[\"x\", \"\", \"yz\"]");
  // Empty text is stored as null data, yet it converts back to an empty string below.
  EXPECT_EQ(s[1].data, nullptr);
  std::vector<std::string> texts;
  VECTOR_TO_ARRAY(texts, s);
  EXPECT_EQ(texts, (std::vector<std::string>{"x", "", "yz"}));
  array_free(&s);
}

TEST(VectorTest, IntvecSumWraps) {
  EXPECT_EQ(INTVEC_SUM(nullptr), 0);
  int32_t* v = ints({});
  EXPECT_EQ(INTVEC_SUM(v), 0);
  for (int32_t x : {INT32_MAX, 1, 5}) V_APPEND(v, x);
  // INT32_MAX + 1 wraps to INT32_MIN, and the 5 is added to that.
  EXPECT_EQ(INTVEC_SUM(v), INT32_MIN + 5);
  array_free(&v);
}

TEST(VectorTest, TypedWrappers) {
  int32_t* v = ints({1, 2, 3, 2});
  EXPECT_EQ(V_FIND(v, 2), 1);
  EXPECT_EQ(V_FIND(v, 9), -1);
  // Only the first match is removed, and its former index is returned; the 2 at the end stays.
  EXPECT_EQ(V_REMOVE(v, 2), 1);
  EXPECT_EQ(V_STR(v), "[1, 3, 2]");
  V_INSERT(v, 1, 8);
  EXPECT_EQ(V_STR(v), "[1, 8, 3, 2]");
  int32_t* added = V_EXPAND(v, 2);
  // Growing may move the vector, so the result is compared with v as it stands after the call: it
  // points to the first of the two new, zeroed elements.
  EXPECT_EQ(added, v + 4);
  EXPECT_EQ(V_STR(v), "[1, 8, 3, 2, 0, 0]");
  EXPECT_EQ(array_type(v), &type_table_integer);
  EXPECT_EQ(array_type(nullptr), nullptr);
  array_free(&v);
}

// ---- Text helpers -------------------------------------------------------------------

TEST(VectorTest, Strprintf) {
  EXPECT_EQ(strprintf("%d-%s", 7, "x"), "7-x");
  EXPECT_EQ(strprintf("%s", ""), "");
  // The text is long enough to show that the result isn't cut to a small fixed buffer.
  std::string long_text(1000, 'q');
  EXPECT_EQ(strprintf("<%s>", long_text.c_str()), "<" + long_text + ">");
}

TEST(VectorTest, CrlfToLf) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a\r\nb\rc\n", "a\nb\nc\n"}, {"\r\r\n", "\n\n"}, {"x\r", "x\n"}, {"", ""}, {"\n\r\n\r", "\n\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The conversion works in place, so it needs a writable copy of the literal.
    std::string buf = c.in;
    crlf_to_lf(buf.data());
    // buf keeps its old length when the text shrinks, so the comparison goes by the terminating
    // null instead.
    EXPECT_STREQ(buf.c_str(), c.out);
  }
  crlf_to_lf(nullptr);
}

TEST(VectorTest, DoubleText) {
  struct Case {
    double value;
    const char* text;
  };
  // The sign of negative zero is kept, and whole numbers are written without a decimal point.
  const Case cases[] = {{0.5, "0.5"}, {-0.0, "-0"}, {1.0 / 3.0, "0.3333333333333333"}, {123456789.0, "123456789"}};
  for (const Case& c : cases) EXPECT_EQ(DOUBLE_STR(&c.value), c.text);
}

}  // namespace
