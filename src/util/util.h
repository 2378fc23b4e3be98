// Numbers, random numbers and geometry: clamps, wrap-around counters, the main
// random generator, XYPair, RectType and encoded relative positions.
#pragma once

#include "util/array.h"
#include "util/clock.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// ---------------------------------------------------------------------------
// Clamps and small numeric tests

// The larger of a and b; a when they are equal (or unordered).
constexpr int32_t LARGE(int32_t a, int32_t b) { return b > a ? b : a; }
constexpr int64_t LARGE(int64_t a, int64_t b) { return b > a ? b : a; }
constexpr double LARGE(double a, double b) { return b > a ? b : a; }
// The smaller of a and b; a when they are equal (or unordered).
constexpr int32_t SMALL(int32_t a, int32_t b) { return b < a ? b : a; }
constexpr int64_t SMALL(int64_t a, int64_t b) { return b < a ? b : a; }
constexpr double SMALL(double a, double b) { return b < a ? b : a; }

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

constexpr bool IN_BOUND(int32_t n, int32_t lo, int32_t hi) { return lo <= n && n <= hi; }

// Raises value to min, then lowers it to max (max wins when min > max); a change
// is logged as "Clamped invalid <description> value <old> to <new>".
void CLAMP_VALUE(int32_t& value, int32_t min, int32_t max, std::string_view description);

// Adds step and wraps value into min..max, by any amount in either direction.
// The range max - min + 1 must be at least 1; otherwise value is left unchanged.
// Intermediates are wide enough that no range (even the whole type) overflows.
void LOOPVAR(int32_t& value, int32_t min, int32_t max, int32_t step);
void LOOPVAR(int64_t& value, int64_t min, int64_t max, int64_t step);

// 0..1: where value lies between the two thresholds, which may come in either
// order. Equal thresholds give 0 at or below them and 1 above.
double FUZZYTHRESHOLD(double value, double low, double high);

bool ISNAN(double value);
bool ISNAN(float value);
// False for infinities and NaN.
bool ISFINITE(double value);
bool ISFINITE(float value);

// Integers are their own ceiling. The floating-point forms are deleted so that a
// double can't be silently truncated on its way in.
constexpr int32_t CEILING(int32_t n) { return n; }
int32_t CEILING(double) = delete;
int32_t CEILING(float) = delete;

// Number of set bits of the 32-bit value.
int32_t BITCOUNT(int32_t value);

// ---------------------------------------------------------------------------
// Random numbers
//
// The main generator is a process-wide MT19937 whose state is seeded by an LCG
// rule of its own, so recorded input replays with the same draws. It has no lock.

// The seed is truncated toward zero to a 64-bit integer whose low 32 bits start
// the state; only the integer part matters. A NaN or a seed outside the 64-bit
// range counts as INT64_MIN (the value a hardware conversion gives), so its low
// word is 0.
void RESEED_PRNG(double seed);
// A double in [0, 1). A draw before any seeding first seeds with 327680.
double RANDO();
// Unseeded again, as at program load (the next draw seeds with 327680).
void reset_random_state();
// floor(n * RANDO()): 0..n-1 for n > 0, 0 for n = 0, n..0 for n < 0.
int32_t RANDINT(int32_t n);
// A random integer around n within about percent % of n: n - a .. n + a - 1 with
// a = n / 100 * percent rounded (halves to even); n when a = 0. Clamped into the
// 32-bit range.
int32_t RANGE(int32_t n, int32_t percent);

// The tiny repeatable generator on caller-held state: state = state * 1103515245
// + 12345. SIMPLE_RAND gives the new state / (2^32 - 1), in [0, 1] with 1.0 itself
// possible; SIMPLE_RANDINT gives floor(state * n / 2^32): 0..n-1 for n > 0.
double SIMPLE_RAND(uint32_t& state);
int32_t SIMPLE_RANDINT(uint32_t& state, int32_t n);

// ---------------------------------------------------------------------------
// XYPair, SizePair, RectType
//
// Arithmetic is 32-bit and wraps. Integer division and MOD truncate toward zero;
// a zero divisor is the caller's fault. Conversions from double round halves to
// even; a NaN or out-of-range result gives INT32_MIN.

// Two signed 32-bit integers, x first. Also holds sizes (x = width, y = height).
struct XYPair {
  int32_t x;
  int32_t y;
  // Both components set to n.
  constexpr XYPair& operator=(int32_t n) {
    x = n;
    y = n;
    return *this;
  }
  constexpr XYPair& operator+=(XYPair b) {
    x += b.x;
    y += b.y;
    return *this;
  }
};

// Same layout as XYPair (width first) and interchangeable with it; only its text
// form differs.
struct SizePair {
  int32_t w;
  int32_t h;
  SizePair() = default;
  constexpr SizePair(int32_t width, int32_t height) : w(width), h(height) {}
  constexpr SizePair(XYPair p) : w(p.x), h(p.y) {}
  constexpr operator XYPair() const { return {w, h}; }
  constexpr SizePair& operator=(int32_t n) {
    w = n;
    h = n;
    return *this;
  }
  constexpr SizePair& operator+=(XYPair b) {
    w += b.x;
    h += b.y;
    return *this;
  }
};

// Top-left corner and size.
struct RectType {
  int32_t x;
  int32_t y;
  int32_t wide;
  int32_t high;
  constexpr bool operator==(const RectType&) const = default;
};

// Directions; dirNone is "no direction".
constexpr int32_t dirUp = 0;     // y decreasing
constexpr int32_t dirRight = 1;  // x increasing
constexpr int32_t dirDown = 2;   // y increasing
constexpr int32_t dirLeft = 3;   // x decreasing
constexpr int32_t dirNone = -1;

namespace util_detail {
// x / -1 and x % -1 would trap for INT32_MIN; they wrap instead.
constexpr int32_t quot(int32_t a, int32_t b) { return b == -1 ? -a : a / b; }
constexpr int32_t rem(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }
constexpr int32_t absval(int32_t a) { return a < 0 ? -a : a; }
}  // namespace util_detail

constexpr XYPair operator+(XYPair a, XYPair b) { return {a.x + b.x, a.y + b.y}; }
constexpr XYPair operator-(XYPair a, XYPair b) { return {a.x - b.x, a.y - b.y}; }
constexpr XYPair operator*(XYPair a, XYPair b) { return {a.x * b.x, a.y * b.y}; }
// Truncating integer quotient (see divide_rounded for the floating form).
constexpr XYPair operator/(XYPair a, XYPair b) {
  return {util_detail::quot(a.x, b.x), util_detail::quot(a.y, b.y)};
}
constexpr XYPair operator%(XYPair a, XYPair b) {
  return {util_detail::rem(a.x, b.x), util_detail::rem(a.y, b.y)};
}
constexpr XYPair operator+(XYPair a, int32_t n) { return {a.x + n, a.y + n}; }
constexpr XYPair operator-(XYPair a, int32_t n) { return {a.x - n, a.y - n}; }
constexpr XYPair operator*(XYPair a, int32_t n) { return {a.x * n, a.y * n}; }
// Truncating: (-7, 7) / 2 is (-3, 3). Divide by a double for a rounded quotient.
constexpr XYPair operator/(XYPair a, int32_t n) {
  return {util_detail::quot(a.x, n), util_detail::quot(a.y, n)};
}
constexpr XYPair operator%(XYPair a, int32_t n) {
  return {util_detail::rem(a.x, n), util_detail::rem(a.y, n)};
}
// Each component times (divided by) d, rounded halves to even: (5, 2) * 0.5 is (2, 1).
XYPair operator*(XYPair a, double d);
XYPair operator/(XYPair a, double d);
// Componentwise floating division, rounded halves to even.
XYPair divide_rounded(XYPair a, XYPair b);

constexpr XYPair operator-(XYPair a) { return {-a.x, -a.y}; }
constexpr XYPair abs(XYPair a) { return {util_detail::absval(a.x), util_detail::absval(a.y)}; }

// Equality needs both components equal; != is true when either differs.
constexpr bool operator==(XYPair a, XYPair b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator==(XYPair a, int32_t n) { return a.x == n && a.y == n; }
// Ordering comparisons hold only when they hold for both components, so they are
// not a total order: neither (1, 7) < (2, 6) nor (1, 7) >= (2, 6).
constexpr bool operator<(XYPair a, XYPair b) { return a.x < b.x && a.y < b.y; }
constexpr bool operator<=(XYPair a, XYPair b) { return a.x <= b.x && a.y <= b.y; }
constexpr bool operator>(XYPair a, XYPair b) { return a.x > b.x && a.y > b.y; }
constexpr bool operator>=(XYPair a, XYPair b) { return a.x >= b.x && a.y >= b.y; }
constexpr bool operator<(XYPair a, int32_t n) { return a.x < n && a.y < n; }
constexpr bool operator<=(XYPair a, int32_t n) { return a.x <= n && a.y <= n; }
constexpr bool operator>(XYPair a, int32_t n) { return a.x > n && a.y > n; }
constexpr bool operator>=(XYPair a, int32_t n) { return a.x >= n && a.y >= n; }

// Componentwise forms of the clamps.
constexpr XYPair LARGE(XYPair a, XYPair b) { return {LARGE(a.x, b.x), LARGE(a.y, b.y)}; }
constexpr XYPair SMALL(XYPair a, XYPair b) { return {SMALL(a.x, b.x), SMALL(a.y, b.y)}; }
inline XYPair BOUND(XYPair n, XYPair lo, XYPair hi) {
  return {BOUND(n.x, lo.x, hi.x), BOUND(n.y, lo.y, hi.y)};
}

constexpr RectType operator+(const RectType& r, XYPair p) {
  return {r.x + p.x, r.y + p.y, r.wide, r.high};
}
constexpr RectType operator-(const RectType& r, XYPair p) {
  return {r.x - p.x, r.y - p.y, r.wide, r.high};
}
constexpr RectType operator*(const RectType& r, int32_t n) {
  return {r.x * n, r.y * n, r.wide * n, r.high * n};
}

// Text forms: "3,-4" (XYPair), "320*200" (SizePair), "1,2,w3,h4" (RectType).
std::string to_string(XYPair p);
std::string to_string(SizePair s);
std::string to_string(const RectType& r);
std::ostream& operator<<(std::ostream& os, XYPair p);
std::ostream& operator<<(std::ostream& os, SizePair s);
std::ostream& operator<<(std::ostream& os, const RectType& r);

// Direction of the component on one axis (0 = x: left/right, 1 = y: up/down);
// a zero component or another axis gives default_dir.
int32_t XYPAIR_DIRECTION(XYPair p, int32_t axis, int32_t default_dir);
// The dominant direction; vertical wins ties; dirNone for (0, 0).
int32_t XYPAIR_TO_DIRECTION(XYPair p);
// Moves p in place; an invalid direction is reported as a bug and changes nothing.
void XYPAIR_MOVE(XYPair& p, int32_t direction, int32_t distance);
int32_t XYPAIR_MANHATTAN_DISTANCE(XYPair a, XYPair b);
// dx * dx + dy * dy in wrapping 32-bit arithmetic.
int32_t XYPAIR_DISTANCE_SQUARED(XYPair a, XYPair b);
// Offset along x (y) of moving distance in the direction; 0 for the other axis.
constexpr int32_t DIRX(int32_t direction, int32_t distance) {
  return direction == dirLeft ? -distance : direction == dirRight ? distance : 0;
}
constexpr int32_t DIRY(int32_t direction, int32_t distance) {
  return direction == dirUp ? -distance : direction == dirDown ? distance : 0;
}

// The rectangle spanned by two corners; wide = |a.x - b.x| (exclusive size). The
// inclusive form makes both sizes one larger.
void CORNERS_TO_RECT(XYPair a, XYPair b, RectType& rect);
void CORNERS_TO_RECT_INCLUSIVE(XYPair a, XYPair b, RectType& rect);
// x <= px < x + wide and y <= py < y + high.
bool RECT_COLLIDE_POINT(const RectType& rect, XYPair point);
// The row (0-based) of the point in the rectangle cut into rows of spacing
// pixels; -1 outside the rectangle, and -1 (logged) for spacing 0.
int32_t RECT_COLLIDE_POINT_VERTICAL_CHUNK(const RectType& rect, XYPair point, int32_t spacing);
// True when the rectangles overlap; touching edges don't count.
bool RECT_COLLIDE_RECT(const RectType& a, const RectType& b);

// ---------------------------------------------------------------------------
// Encoded relative positions: value = code * 10100000 + offset, code 0..26,
// offset -50000..50000; code = clamp group * 9 + anchor * 3 + alignment, with
// anchor and alignment 0 start, 1 centre, 2 end, and clamp mode 1 (none) for
// group 0, 0 for group 1, 2 for group 2. Any other value is a plain offset.

// Splits value; a value that isn't a code gives itself as offset, anchor 0,
// alignment 0, clamp mode 1.
void RELPOS_DECODE(int32_t value, int32_t& offset, int32_t& anchor, int32_t& align,
                   int32_t& clamp);
// The position of an object of size object on a page of size page. Clamp modes 0
// and 2 keep the object inside the page; an object larger than the page goes to
// 0 in mode 0 and to page - object in mode 2.
int32_t RELATIVE_POS(int32_t value, int32_t page, int32_t object);
// x against the widths, y against the heights.
XYPair RELATIVE_POS(XYPair value, XYPair page, XYPair object);

// ---------------------------------------------------------------------------
// Element type "XYPair" for vectors and hash tables (8 bytes, byte-wise compare).

void XYPAIR_COPYCONSTR_FUNC(void* dest, const void* src);
void* XYPAIR_COPY(const void* elem);  // a malloc'd block holding a copy
void XYPAIR_DELETE(void* block);      // frees such a block; nullptr is ignored
int XYPAIR_COMPARE_FUNC(const void* a, const void* b);  // memcmp order
extern const TypeTable type_table_XYPair;  // constant from load time

template <> struct VectorType<XYPair> { static constexpr const TypeTable* table = &type_table_XYPair; };
