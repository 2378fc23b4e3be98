// Handles over the engine's reference-counted records (Frame arrays, Palette16):
// a handle holds one reference and drops it when destroyed, a copy takes one
// more, so a record holding handles copies and frees safely.
#pragma once

#include "gfx/frame.h"

#include <cstddef>
#include <utility>

// take(p) adds a reference to p (null ignored) and returns p; drop(&p) drops
// one and nulls p.
template <class T, T* (*take)(T*), void (*drop)(T**)>
class CountedRef {
 public:
  CountedRef() = default;
  CountedRef(std::nullptr_t) {}
  // Takes over a reference the caller holds; null gives an empty handle.
  explicit CountedRef(T* adopted) : p_(adopted) {}
  // A new reference to p, which the caller keeps holding.
  static CountedRef share(T* p) { return CountedRef(take(p)); }

  CountedRef(const CountedRef& other) : p_(take(other.p_)) {}
  CountedRef(CountedRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  CountedRef& operator=(const CountedRef& other) {
    reset(take(other.p_));
    return *this;
  }
  CountedRef& operator=(CountedRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.p_, nullptr));
    return *this;
  }
  CountedRef& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  ~CountedRef() { drop(&p_); }

  // Drops the reference held and takes over adopted (a reference the caller held).
  void reset(T* adopted = nullptr) {
    T* old = p_;
    p_ = adopted;
    drop(&old);
  }
  // Hands the reference to the caller, leaving the handle empty.
  [[nodiscard]] T* release() { return std::exchange(p_, nullptr); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const CountedRef& a, std::nullptr_t) { return a.p_ == nullptr; }
  friend bool operator==(const CountedRef& a, const T* b) { return a.p_ == b; }
  friend bool operator==(const CountedRef& a, const CountedRef& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// One reference to a Frame array (element 0), cached sprite or not.
using FrameRef = CountedRef<Frame, &FRAME_REFERENCE, &FRAME_UNLOAD>;
