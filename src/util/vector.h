// Typed vectors: the system's string descriptor, the element-type tables of the
// basic types with their element functions, the typed wrappers (V_NEW, V_APPEND,
// ...) over the array library, and small vector and text helpers.
#pragma once

#include "util/array.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The string value stored in records and "string" vectors. Moved by byte copy,
// so it never points into itself. data is malloc'd and NUL-terminated; nullptr
// is the empty string, which compares apart from an allocated empty text.
struct StringDesc {
  char* data;
  int32_t length;  // bytes before the terminator
  int32_t size;    // bytes allocated for data
};

// A new descriptor holding a copy of text (empty text: null data). The caller
// releases it with STRING_DTOR.
StringDesc string_desc_from(std::string_view text);
std::string string_desc_text(const StringDesc& s);

// Element-type tables of this module, constant from load time. "zstring" has
// no typed vectors: its element functions read a whole NUL-terminated string.
extern const TypeTable type_table_integer;      // "integer": int32_t
extern const TypeTable type_table_double;       // "double"
extern const TypeTable type_table_string;       // "string": StringDesc
extern const TypeTable type_table_zstring;      // "zstring": for keys that point at a whole zstring
extern const TypeTable type_table_zstring_ptr;  // "zstring ptr": char*, not owned
extern const TypeTable type_table_any_ptr;      // "any ptr": void*, not owned
extern const TypeTable type_table_integer_ptr;  // "integer ptr": an owned integer vector

template <> struct VectorType<int32_t> : VectorTypeIs<&type_table_integer> {};
template <> struct VectorType<double> : VectorTypeIs<&type_table_double> {};
template <> struct VectorType<StringDesc> : VectorTypeIs<&type_table_string> {};
template <> struct VectorType<char*> : VectorTypeIs<&type_table_zstring_ptr> {};
template <> struct VectorType<const char*> : VectorTypeIs<&type_table_zstring_ptr> {};
template <> struct VectorType<void*> : VectorTypeIs<&type_table_any_ptr> {};
template <> struct VectorType<int32_t*> : VectorTypeIs<&type_table_integer_ptr> {};

// Element functions. Arguments point at elements; copy gives a malloc'd block
// holding one element, delete frees such a block (nullptr ignored).
void* INTEGER_COPY(const void* elem);
void INTEGER_DELETE(void* block);
int INTEGER_COMPARE(const void* a, const void* b);
std::string INTEGER_STR(const void* elem);

void* DOUBLE_COPY(const void* elem);
void DOUBLE_DELETE(void* block);
int DOUBLE_COMPARE(const void* a, const void* b);
int DOUBLE_INEQUAL(const void* a, const void* b);  // relative tolerance 1e-15, absolute below 1
std::string DOUBLE_STR(const void* elem);

void STRING_COPYCTOR(void* dest, const void* src);
void STRING_DTOR(void* elem);  // releases the text; the descriptor becomes empty
void* STRING_COPY(const void* elem);
void STRING_DELETE(void* block);
int STRING_COMPARE(const void* a, const void* b);  // null data first, then unsigned bytes
uint32_t STRING_HASH(const void* elem);
std::string STRING_STR(const void* elem);

// A "zstring" element argument points at the first char; nullptr reads as "".
void* ZSTRING_COPY(const void* elem);
int ZSTRING_COMPARE(const void* a, const void* b);
uint32_t ZSTRING_HASH(const void* elem);
std::string ZSTRING_STR(const void* elem);

void* ZSTRING_PTR_COPY(const void* elem);
void ZSTRING_PTR_DELETE(void* block);
int ZSTRINGP_COMPARE(const void* a, const void* b);  // a null pointer reads as ""
std::string ZSTRINGP_STR(const void* elem);

void* ANY_PTR_COPY(const void* elem);
void ANY_PTR_DELETE(void* block);
int PTR_COMPARE(const void* a, const void* b);  // addresses as unsigned
std::string PTR_STR(const void* elem);          // "0x1A2B"

void INTEGER_VECTOR_CTOR(void* elem);
void INTEGER_VECTOR_COPYCTOR(void* dest, const void* src);  // array_assign: a temporary source moves
void* INTEGER_VECTOR_COPY(const void* elem);  // the copy shares the vector
void INTEGER_VECTOR_DELETE(void* block);      // the vector itself is not freed

// Sort comparators for arrays of pointers: to integers, to StringDescs.
int INTEGERPTR_COMPARE(const void* a, const void* b);
int STRINGPTR_COMPARE(const void* a, const void* b);

// Typed wrappers over the array library for T* vector variables.
template <class T>
T* V_NEW(T*& vec, int32_t length = 0, int32_t reserve = 2) {
  array_t v = vec;
  array_new(&v, length, reserve, VectorType<T>::table);
  return vec = static_cast<T*>(v);
}
template <class T>
T* V_APPEND(T*& vec, const std::type_identity_t<T>& value) {
  array_t v = vec;
  array_append(&v, &value);
  return vec = static_cast<T*>(v);
}
template <class T>
T* V_EXPAND(T*& vec, int32_t amount) {
  array_t v = vec;
  void* first = array_expand(&v, amount);
  vec = static_cast<T*>(v);
  return static_cast<T*>(first);
}
template <class T>
T* V_INSERT(T*& vec, int32_t position, const std::type_identity_t<T>& value) {
  array_t v = vec;
  array_insert(&v, position, &value);
  return vec = static_cast<T*>(v);
}
template <class T>
int32_t V_REMOVE(T*& vec, const std::type_identity_t<T>& value) {
  array_t v = vec;
  int32_t at = array_remove(&v, &value);
  vec = static_cast<T*>(v);
  return at;
}
template <class T>
int32_t V_FIND(const T* vec, const std::type_identity_t<T>& value) {
  return array_find(vec, &value);
}
template <class T>
int32_t V_HEAPPUSH(T*& vec, const std::type_identity_t<T>& value, FnCompare compare = nullptr) {
  array_t v = vec;
  int32_t at = array_heappush(&v, &value, compare);
  vec = static_cast<T*>(v);
  return at;
}

// "" for nullptr, else "[a, b, ...]" with each element's tostr, or "<type name>".
std::string V_STR(const void* vec);
// Runtime arrays: an empty std::vector is the -1 TO -1 array.
void ARRAY_TO_VECTOR(int32_t*& vec, const std::vector<int32_t>& array);
void ARRAY_TO_VECTOR(StringDesc*& vec, const std::vector<std::string>& array);
void VECTOR_TO_ARRAY(std::vector<int32_t>& array, const int32_t* vec);
void VECTOR_TO_ARRAY(std::vector<std::string>& array, const StringDesc* vec);
int32_t INTVEC_SUM(const int32_t* vec);  // wraps; 0 for nullptr

std::string strprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// In place: "\r\n" and a lone "\r" become "\n".
void crlf_to_lf(char* text);
