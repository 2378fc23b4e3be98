// What the slice type modules share: making and freeing a type's record, and
// the checks that open its change, clone, save and load operations.
#pragma once

#include "os/debug.h"
#include "slices/slices.h"

#include <cstdint>

namespace slicetype {

template <class T>
T* record_of(Slice* sl) {
  return static_cast<T*>(sl->SliceData);
}

template <class T>
void* make_data() {
  return new T{};
}

// The Dispose hook of a type whose record is a T.
template <class T>
void dispose_data(Slice* sl) {
  if (!sl || !sl->SliceData) return;
  delete static_cast<T*>(sl->SliceData);
  sl->SliceData = nullptr;
}

// The record of a change operation's slice: null (logged, or reported as a
// slice of another type) when it can't be changed.
template <class T>
T* changeable(Slice* sl, int32_t type, const char* null_message) {
  if (!sl) {
    DEBUG(null_message);
    return nullptr;
  }
  if (sl->SliceType != type) {
    REPORT_SLICE_TYPE_ERR(sl, type);
    return nullptr;
  }
  return record_of<T>(sl);
}

// The records of a Clone hook's two slices: both null when a slice is null
// (logged) or either has no record.
template <class T>
struct CloneRecords {
  const T* from = nullptr;
  T* to = nullptr;
};
template <class T>
CloneRecords<T> clone_records(Slice* source, Slice* copy, const char* null_message) {
  if (!source || !copy) {
    DEBUG(null_message);
    return {};
  }
  if (!source->SliceData || !copy->SliceData) return {};
  return {record_of<T>(source), record_of<T>(copy)};
}

// The Clone hook of a type whose clone copies the whole record.
template <class T>
void clone_data(Slice* source, Slice* copy, const char* null_message) {
  const CloneRecords<T> r = clone_records<T>(source, copy, null_message);
  if (r.from) *r.to = *r.from;
}

// The record a Save hook writes into node: null when the slice or node is
// null (logged) or the slice has no record.
template <class T>
const T* saved_record(Slice* sl, RELOAD::Node* node, const char* null_message) {
  if (!sl || !node) {
    DEBUG(null_message);
    return nullptr;
  }
  return record_of<T>(sl);
}

// The record a Load hook fills from node, null as for saved_record.
template <class T>
T* loaded_record(Slice* sl, RELOAD::Node* node, const char* null_message) {
  if (!sl || !node) {
    DEBUG(null_message);
    return nullptr;
  }
  return record_of<T>(sl);
}

}  // namespace slicetype
