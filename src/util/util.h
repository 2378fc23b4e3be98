// Numbers, random numbers and geometry: clamps, wrap-around counters, the main
// random generator, XYPair, RectType and encoded relative positions.
#pragma once

#include <chrono>
#include <cstdint>

// The high-resolution clock in seconds (monotonic; only differences mean anything).
inline double TIMER() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// n clamped into lo..hi. Not std::clamp: when lo > hi and both tests apply, hi wins.
inline int32_t BOUND(int32_t n, int32_t lo, int32_t hi) {
  int32_t r = n;
  if (n < lo) r = lo;
  if (n > hi) r = hi;
  return r;
}
inline int64_t BOUND(int64_t n, int64_t lo, int64_t hi) {
  int64_t r = n;
  if (n < lo) r = lo;
  if (n > hi) r = hi;
  return r;
}
// A NaN gives hi.
inline double BOUND(double n, double lo, double hi) {
  double r = n;
  if (!(n >= lo)) r = lo;
  if (!(hi >= n)) r = hi;
  return r;
}
