/*
 * Supplies the callbacks and type tables that tell the untyped vector code how to copy, destroy,
 * compare, hash and print its elements, then conversions to and from std::vector and two text
 * helpers. A callback gets the address of an element, except in the zstring table, where that
 * address is the text itself. Ownership differs by table: string and integer ptr elements own what
 * they point to, while zstring ptr and any ptr elements are copied as bare pointers. V_STR steps
 * through a vector and calls its table's tostr, which for nested integer vectors leads back to
 * V_STR.
 */
#include "util/vector.h"

#include "util/report.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Elements that hold pointers are read and written bytewise: a vector's
// storage is untyped.
template <class P>
P load(const void* elem) {
  P p;
  std::memcpy(&p, elem, sizeof p);
  return p;
}
template <class P>
void store(void* elem, P p) {
  std::memcpy(elem, &p, sizeof p);
}

// The block belongs to the caller, who ends it with free or the matching DELETE function.
void* copy_block(const void* elem, size_t len) {
  void* block = std::malloc(len);
  if (!block) {
    report_error(errFatalError, nullptr, 0, "out of memory");
    return nullptr;
  }
  std::memcpy(block, elem, len);
  return block;
}

int sign_of(int n) { return (n > 0) - (n < 0); }

std::string quoted(const char* text, size_t len) {
  std::string out;
  out.reserve(len + 2);
  out += '"';
  out.append(text, len);
  out += '"';
  return out;
}

const char* or_empty(const char* s) { return s ? s : ""; }

// The "integer ptr" entries that are array library operations on the element.
void integer_vector_dtor(void* elem) {
  // array_free works on the local handle, so what it leaves there must be written back or the
  // element would keep the old pointer.
  array_t v = load<array_t>(elem);
  array_free(&v);
  store(elem, v);
}
int integer_vector_inequal(const void* a, const void* b) {
  array_t x = load<array_t>(a);
  array_t y = load<array_t>(b);
  return array_inequal(&x, &y);
}
std::string integer_vector_str(const void* elem) { return V_STR(load<array_t>(elem)); }

}  // namespace

// Fields: element_len, reserved; ctor, copyctor, dtor; copy, delete;
// compare, inequal, hash; tostr, name.
constinit const TypeTable type_table_integer = {
    sizeof(int32_t), 0,
    nullptr, nullptr, nullptr,
    INTEGER_COPY, INTEGER_DELETE,
    INTEGER_COMPARE, nullptr, nullptr,
    INTEGER_STR, "integer"};
// DOUBLE_COMPARE is exact and DOUBLE_INEQUAL has a tolerance, so two elements can be ordered and
// still not count as unequal.
constinit const TypeTable type_table_double = {
    sizeof(double), 0,
    nullptr, nullptr, nullptr,
    DOUBLE_COPY, DOUBLE_DELETE,
    DOUBLE_COMPARE, DOUBLE_INEQUAL, nullptr,
    DOUBLE_STR, "double"};
constinit const TypeTable type_table_string = {
    sizeof(StringDesc), 0,
    nullptr, STRING_COPYCTOR, STRING_DTOR,
    STRING_COPY, STRING_DELETE,
    STRING_COMPARE, nullptr, STRING_HASH,
    STRING_STR, "string"};
constinit const TypeTable type_table_zstring = {
    1, 0,
    nullptr, nullptr, nullptr,
    ZSTRING_COPY, std::free,
    ZSTRING_COMPARE, nullptr, ZSTRING_HASH,
    ZSTRING_STR, "zstring"};
constinit const TypeTable type_table_zstring_ptr = {
    sizeof(char*), 0,
    nullptr, nullptr, nullptr,
    ZSTRING_PTR_COPY, ZSTRING_PTR_DELETE,
    ZSTRINGP_COMPARE, nullptr, nullptr,
    ZSTRINGP_STR, "zstring ptr"};
constinit const TypeTable type_table_any_ptr = {
    sizeof(void*), 0,
    nullptr, nullptr, nullptr,
    ANY_PTR_COPY, ANY_PTR_DELETE,
    PTR_COMPARE, nullptr, nullptr,
    PTR_STR, "any ptr"};
// The copy entry duplicates just the handle, while the copyctor goes through array_assign. There
// is no order, only an inequality test.
constinit const TypeTable type_table_integer_ptr = {
    sizeof(array_t), 0,
    INTEGER_VECTOR_CTOR, INTEGER_VECTOR_COPYCTOR, integer_vector_dtor,
    INTEGER_VECTOR_COPY, INTEGER_VECTOR_DELETE,
    nullptr, integer_vector_inequal, nullptr,
    integer_vector_str, "integer ptr"};

// ---- Strings ----

StringDesc string_desc_from(std::string_view text) {
  StringDesc s{nullptr, 0, 0};
  // Empty text costs no allocation: null data stands for it, and string_desc_text turns that back
  // into an empty string.
  if (text.empty()) return s;
  auto* data = static_cast<char*>(std::malloc(text.size() + 1));
  if (!data) {
    report_error(errFatalError, nullptr, 0, "out of memory");
    return s;
  }
  std::memcpy(data, text.data(), text.size());
  // The terminator counts in size but not in length; STRING_COMPARE needs it for strcmp.
  data[text.size()] = '\0';
  s.data = data;
  s.length = static_cast<int32_t>(text.size());
  s.size = s.length + 1;
  return s;
}

std::string string_desc_text(const StringDesc& s) {
  return s.data && s.length > 0 ? std::string(s.data, static_cast<size_t>(s.length)) : std::string();
}

// A copy keeps null data null and an allocated empty text allocated.
void STRING_COPYCTOR(void* dest, const void* src) {
  const auto* s = static_cast<const StringDesc*>(src);
  // dest is taken as raw memory: what it held is overwritten, not freed. Clearing it first leaves
  // an element that STRING_DTOR can handle if malloc fails.
  auto* d = static_cast<StringDesc*>(dest);
  *d = StringDesc{nullptr, 0, 0};
  if (!s->data) return;
  size_t len = s->length > 0 ? static_cast<size_t>(s->length) : 0;
  auto* data = static_cast<char*>(std::malloc(len + 1));
  if (!data) {
    report_error(errFatalError, nullptr, 0, "out of memory");
    return;
  }
  std::memcpy(data, s->data, len);
  data[len] = '\0';
  *d = StringDesc{data, static_cast<int32_t>(len), static_cast<int32_t>(len + 1)};
}

// The reset makes a second call harmless, as free ignores null.
void STRING_DTOR(void* elem) {
  auto* s = static_cast<StringDesc*>(elem);
  std::free(s->data);
  *s = StringDesc{nullptr, 0, 0};
}

void* STRING_COPY(const void* elem) {
  auto* block = static_cast<StringDesc*>(std::malloc(sizeof(StringDesc)));
  if (!block) {
    report_error(errFatalError, nullptr, 0, "out of memory");
    return nullptr;
  }
  // If the text can't be allocated, the block still comes back, holding an empty string.
  STRING_COPYCTOR(block, elem);
  return block;
}

void STRING_DELETE(void* block) {
  if (!block) return;
  // The text must go first, since its pointer lives in the block.
  STRING_DTOR(block);
  std::free(block);
}

int STRING_COMPARE(const void* a, const void* b) {
  const char* x = static_cast<const StringDesc*>(a)->data;
  const char* y = static_cast<const StringDesc*>(b)->data;
  // Null sorts before any allocated text, even an empty one, and two nulls are equal: null against
  // text gives 0 - 1 = -1.
  if (!x || !y) return (x != nullptr) - (y != nullptr);
  return sign_of(std::strcmp(x, y));  // strcmp compares as unsigned char
}

uint32_t STRING_HASH(const void* elem) {
  const auto* s = static_cast<const StringDesc*>(elem);
  return hash_bytes(s->data, s->data ? s->length : 0);
}

std::string STRING_STR(const void* elem) {
  std::string text = string_desc_text(*static_cast<const StringDesc*>(elem));
  return quoted(text.data(), text.size());
}

// ---- Plain numbers ----

void* INTEGER_COPY(const void* elem) { return copy_block(elem, sizeof(int32_t)); }
void INTEGER_DELETE(void* block) { std::free(block); }

int INTEGER_COMPARE(const void* a, const void* b) {
  int32_t x = load<int32_t>(a);
  int32_t y = load<int32_t>(b);
  // Two tests instead of x - y, which would overflow for INT32_MIN and 1.
  return (x > y) - (x < y);
}

std::string INTEGER_STR(const void* elem) { return std::to_string(load<int32_t>(elem)); }

void* DOUBLE_COPY(const void* elem) { return copy_block(elem, sizeof(double)); }
void DOUBLE_DELETE(void* block) { std::free(block); }

int DOUBLE_COMPARE(const void* a, const void* b) {
  double x = load<double>(a);
  double y = load<double>(b);
  return (x > y) - (x < y);
}

int DOUBLE_INEQUAL(const void* a, const void* b) {
  double x = load<double>(a);
  double y = load<double>(b);
  // The tolerance is 1e-15 of the larger magnitude but not below 1e-15 itself: 1000 allows about
  // 1e-12, while 1e-20 and 2e-20 count as equal.
  double magnitude = std::fmax(std::fmax(std::fabs(x), std::fabs(y)), 1.0);
  return std::fabs(x - y) > magnitude * 1e-15 ? -1 : 0;
}

std::string DOUBLE_STR(const void* elem) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.16g", load<double>(elem));
  std::string out(buf, n > 0 ? static_cast<size_t>(n) : 0);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// ---- Zstrings and pointers ----

void* ZSTRING_COPY(const void* elem) {
  if (!elem) return nullptr;
  return copy_block(elem, std::strlen(static_cast<const char*>(elem)) + 1);
}

// Null and empty text are equal here, unlike in STRING_COMPARE, and ZSTRING_HASH follows by
// hashing both as empty.
int ZSTRING_COMPARE(const void* a, const void* b) {
  return std::strcmp(or_empty(static_cast<const char*>(a)), or_empty(static_cast<const char*>(b)));
}

uint32_t ZSTRING_HASH(const void* elem) {
  const char* s = or_empty(static_cast<const char*>(elem));
  return hash_bytes(s, static_cast<int>(std::strlen(s)));
}

std::string ZSTRING_STR(const void* elem) {
  const char* s = or_empty(static_cast<const char*>(elem));
  return quoted(s, std::strlen(s));
}

// Just the pointer is duplicated, so the copy shares its text with the element and the delete
// below leaves the text alone.
void* ZSTRING_PTR_COPY(const void* elem) { return copy_block(elem, sizeof(char*)); }
void ZSTRING_PTR_DELETE(void* block) { std::free(block); }

int ZSTRINGP_COMPARE(const void* a, const void* b) {
  return std::strcmp(or_empty(load<const char*>(a)), or_empty(load<const char*>(b)));
}

std::string ZSTRINGP_STR(const void* elem) {
  const char* s = or_empty(load<const char*>(elem));
  return quoted(s, std::strlen(s));
}

void* ANY_PTR_COPY(const void* elem) { return copy_block(elem, sizeof(void*)); }
void ANY_PTR_DELETE(void* block) { std::free(block); }

int PTR_COMPARE(const void* a, const void* b) {
  // Integers have a defined order, which < on pointers into different objects does not.
  auto x = reinterpret_cast<uintptr_t>(load<void*>(a));
  auto y = reinterpret_cast<uintptr_t>(load<void*>(b));
  return (x > y) - (x < y);
}

std::string PTR_STR(const void* elem) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(load<void*>(elem))));
  return buf;
}

// ---- Integer vectors as elements ----

void INTEGER_VECTOR_CTOR(void* elem) {
  array_t v = nullptr;
  array_new(&v, 0, 0, &type_table_integer);
  store(elem, v);
}

void INTEGER_VECTOR_COPYCTOR(void* dest, const void* src) {
  // The null start gives array_assign no earlier vector to replace; old bytes in dest are not
  // looked at.
  array_t d = nullptr;
  array_t s = load<array_t>(src);
  array_t before = s;
  array_assign(&d, &s);
  store(dest, d);
  if (s != before) store(const_cast<void*>(src), s);  // a temporary source was taken over
}

// The block holds the same handle as the element, and INTEGER_VECTOR_DELETE frees the block
// without touching the vector.
void* INTEGER_VECTOR_COPY(const void* elem) { return copy_block(elem, sizeof(array_t)); }
void INTEGER_VECTOR_DELETE(void* block) { std::free(block); }

// The elements are pointers to integers, so each is loaded first and then read through; neither
// may be null.
int INTEGERPTR_COMPARE(const void* a, const void* b) {
  return INTEGER_COMPARE(load<const int32_t*>(a), load<const int32_t*>(b));
}

int STRINGPTR_COMPARE(const void* a, const void* b) {
  return STRING_COMPARE(load<const StringDesc*>(a), load<const StringDesc*>(b));
}

// ---- Vector utilities ----

std::string V_STR(const void* vec) {
  // Null gives no text at all, whereas a vector of length 0 gives [].
  if (!vec) return std::string();
  const TypeTable* type = array_type(vec);
  int32_t len = array_length(vec);
  std::string out = "[";
  for (int32_t i = 0; i < len; ++i) {
    if (i) out += ", ";
    const void* e = static_cast<const char*>(vec) + static_cast<size_t>(i) * type->element_len;
    if (type->tostr) {
      out += type->tostr(e);
    } else {
      // A type without tostr, such as XYPair, shows its name in angle brackets once per element.
      out += '<';
      out += or_empty(type->name);
      out += '>';
    }
  }
  out += ']';
  return out;
}

// A std::vector always starts at 0, so the "bad array size" case of other
// lower bounds cannot arise here.
void ARRAY_TO_VECTOR(int32_t*& vec, const std::vector<int32_t>& array) {
  V_NEW(vec, static_cast<int32_t>(array.size()));
  int32_t len = array_length(vec);  // 0 if the vector could not be made
  for (int32_t i = 0; i < len; ++i) vec[i] = array[static_cast<size_t>(i)];
}

void ARRAY_TO_VECTOR(StringDesc*& vec, const std::vector<std::string>& array) {
  V_NEW(vec, static_cast<int32_t>(array.size()));
  int32_t len = array_length(vec);
  // Plain assignment frees nothing, so it counts on the new elements holding no text. The vector
  // then owns each allocated text.
  for (int32_t i = 0; i < len; ++i) vec[i] = string_desc_from(array[static_cast<size_t>(i)]);
}

void VECTOR_TO_ARRAY(std::vector<int32_t>& array, const int32_t* vec) {
  // Null is logged but not refused; array_length then decides what is copied.
  if (!vec) debugc(errDebug, "vector_to_array: uninitialised vector is suspicious");
  array.assign(vec, vec + array_length(vec));
}

void VECTOR_TO_ARRAY(std::vector<std::string>& array, const StringDesc* vec) {
  if (!vec) debugc(errDebug, "vector_to_array: uninitialised vector is suspicious");
  int32_t len = array_length(vec);
  array.clear();
  array.reserve(static_cast<size_t>(len));
  for (int32_t i = 0; i < len; ++i) array.push_back(string_desc_text(vec[i]));
}

int32_t INTVEC_SUM(const int32_t* vec) {
  // Unsigned addition wraps without undefined behaviour: 2147483647 and 1 sum to -2147483648.
  uint32_t sum = 0;
  int32_t len = array_length(vec);
  for (int32_t i = 0; i < len; ++i) sum += static_cast<uint32_t>(vec[i]);
  return static_cast<int32_t>(sum);
}

// ---- Text helpers ----

std::string strprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf, which just measures, uses args up, so the second pass needs its own copy.
  va_copy(again, args);
  int len = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  // An encoding error gives a negative length and so an empty result.
  if (len > 0) {
    out.resize(static_cast<size_t>(len));
    // The + 1 lets vsnprintf write its terminator over the one the string already keeps at
    // out[len].
    std::vsnprintf(out.data(), static_cast<size_t>(len) + 1, format, again);
  }
  va_end(again);
  return out;
}

// Works in place, as out never gets ahead of in: a\r\n\rb becomes a\n\nb, so a lone carriage
// return turns into a line feed too.
void crlf_to_lf(char* text) {
  if (!text) return;
  char* out = text;
  for (const char* in = text; *in; ++in) {
    if (*in == '\r') {
      *out++ = '\n';
      if (in[1] == '\n') ++in;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
}
