/*
 * Bounds, wraps and rounds numbers, draws random ones, does pair and rectangle geometry and
 * decodes relative positions, all as free functions. RANDINT and RANGE draw through RANDO and
 * mt_draw, which seeds and refills one process-wide state on demand; SIMPLE_RAND and
 * SIMPLE_RANDINT touch only the word their caller passes in. Rounding goes through the helpers at
 * the top, so that NaN and huge values have a fixed result. The XYPAIR callbacks reach the vector
 * code through type_table_XYPair.
 */
#include "util/util.h"

#include "util/report.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>

namespace {

// Main random generator: MT19937 state words and the index of the next unused one.
constexpr int kMtWords = 624;
uint32_t mt_state[kMtWords];
int mt_next = kMtWords;
bool mt_seeded = false;

// Rewrites the block in place, in rising order. From i = 227 on, (i + 397) % 624 is i - 227, a
// word already renewed in this pass, and i = 623 pairs with the new word 0. The sequence depends
// on this, so a second buffer or another order would change it.
void mt_regenerate() {
  constexpr int kShift = 397;
  for (int i = 0; i < kMtWords; ++i) {
    uint32_t y = (mt_state[i] & 0x80000000u) | (mt_state[(i + 1) % kMtWords] & 0x7fffffffu);
    uint32_t v = mt_state[(i + kShift) % kMtWords] ^ (y >> 1);
    if (y & 1u) v ^= 0x9908b0dfu;
    mt_state[i] = v;
  }
  mt_next = 0;
}

uint32_t mt_draw() {
  // Seeding comes first because it sets mt_next to kMtWords, which makes the next line regenerate,
  // so raw seed words are not handed out.
  if (!mt_seeded) RESEED_PRNG(327680);
  if (mt_next >= kMtWords) mt_regenerate();
  uint32_t y = mt_state[mt_next++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// Truncation toward zero; NaN and values outside the type give INT64_MIN, as the
// hardware conversion does, instead of undefined behaviour.
int64_t truncate_to_int64(double v) {
  // The upper test is strict because 2^63 is a double but not an int64_t. NaN fails both tests.
  if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) return static_cast<int64_t>(v);
  return std::numeric_limits<int64_t>::min();
}

// Rounding halves to even; NaN and out-of-range results give the type's minimum.
int64_t round_to_int64(double v) { return truncate_to_int64(std::nearbyint(v)); }

int32_t round_to_int32(double v) {
  double r = std::nearbyint(v);
  // The test is on the rounded value: 2147483647.4 becomes 2147483647 and fits, 2147483647.5
  // becomes 2147483648 and gives the minimum.
  if (r >= -2147483648.0 && r <= 2147483647.0) return static_cast<int32_t>(r);
  return std::numeric_limits<int32_t>::min();
}

uint32_t simple_rand_step(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state;
}

}  // namespace

// ---------------------------------------------------------------------------
// Clamps and small numeric tests

void CLAMP_VALUE(int32_t& value, int32_t min, int32_t max, std::string_view description) {
  int32_t old = value;
  if (value < min) value = min;
  if (value > max) value = max;
  // A value that ends where it began is not logged: 5 with min 10 and max 5 goes up to 10 and back
  // to 5.
  if (value != old) {
    debugc(errDebug, "Clamped invalid " + std::string(description) + " value " + std::to_string(old) +
            " to " + std::to_string(value));
  }
}

void LOOPVAR(int32_t& value, int32_t min, int32_t max, int32_t step) {
  // In 64 bits the range (up to 2^32) and value + step - min can't overflow.
  int64_t range = int64_t{max} - min + 1;
  if (range < 1) return;
  // % takes the sign of the dividend, so r can be negative; adding range and reducing again brings
  // it to 0..range - 1. With value 1, limits 1..5 and step -3, r is -3, then 2, and value becomes
  // 3.
  int64_t r = (int64_t{value} + step - min) % range;
  value = static_cast<int32_t>(min + (range + r) % range);
}

void LOOPVAR(int64_t& value, int64_t min, int64_t max, int64_t step) {
  __extension__ using wide = __int128;
  wide range = wide{max} - min + 1;
  if (range < 1) return;
  wide r = (wide{value} + step - min) % range;
  value = static_cast<int64_t>(min + (range + r) % range);
}

double FUZZYTHRESHOLD(double value, double low, double high) {
  // Negating all three turns a falling ramp into a rising one: value 3 with low 10 and high 0
  // becomes -3 between -10 and 0, which gives 0.7.
  if (high < low) {
    value = -value;
    low = -low;
    high = -high;
  }
  if (value <= low) return 0.0;
  if (value >= high) return 1.0;
  return (value - low) / (high - low);
}

bool ISNAN(double value) { return std::isnan(value); }
bool ISNAN(float value) { return std::isnan(value); }

bool ISFINITE(double value) {
  constexpr double m = std::numeric_limits<double>::max();
  return value >= -m && value <= m;
}
bool ISFINITE(float value) {
  constexpr float m = std::numeric_limits<float>::max();
  return value >= -m && value <= m;
}

int32_t BITCOUNT(int32_t value) { return std::popcount(static_cast<uint32_t>(value)); }

// ---------------------------------------------------------------------------
// Random numbers

void RESEED_PRNG(double seed) {
  uint32_t word = static_cast<uint32_t>(truncate_to_int64(seed));
  for (int i = 0; i < kMtWords; ++i) {
    // Stored before it is stepped, so mt_state[0] is the low word of the seed itself.
    mt_state[i] = word;
    word = word * 1664525u + 1013904223u;
  }
  mt_next = kMtWords;
  mt_seeded = true;
}

void reset_random_state() {
  mt_next = kMtWords;
  // The state words can stay, since seeding overwrites them all.
  mt_seeded = false;
}

double RANDO() { return mt_draw() * 0x1p-32; }

int32_t RANDINT(int32_t n) {
  // |n * RANDO()| < |n|, so the floor always fits.
  return static_cast<int32_t>(std::floor(n * RANDO()));
}

// With n = 50 and percent = 10, a is 5 and the result runs from 45 (draw 0) to 54. One draw is
// used up even when a is 0.
int32_t RANGE(int32_t n, int32_t percent) {
  // Both doubles stay far below 2^63 for any 32-bit n and percent.
  double a = static_cast<double>(round_to_int64(n / 100.0 * percent));
  int64_t result = round_to_int64(std::floor(a * RANDO() * 2) + n - a);
  return static_cast<int32_t>(BOUND(result, int64_t{INT32_MIN}, int64_t{INT32_MAX}));
}

double SIMPLE_RAND(uint32_t& state) { return simple_rand_step(state) / 4294967295.0; }

int32_t SIMPLE_RANDINT(uint32_t& state, int32_t n) {
  int64_t product = int64_t{simple_rand_step(state)} * n;  // |product| < 2^63
  // A new state of 2^31 with n = 10 gives 5.
  return static_cast<int32_t>(product >> 32);              // floor(product / 2^32)
}

// ---------------------------------------------------------------------------
// XYPair, SizePair, RectType

XYPair operator*(XYPair a, double d) { return {round_to_int32(a.x * d), round_to_int32(a.y * d)}; }

XYPair operator/(XYPair a, double d) { return {round_to_int32(a.x / d), round_to_int32(a.y / d)}; }

XYPair divide_rounded(XYPair a, XYPair b) {
  // The cast keeps the fraction until rounding: 7 / 2 is 3.5 and gives 4, -5 / 2 is -2.5 and gives
  // -2.
  return {round_to_int32(static_cast<double>(a.x) / b.x),
          round_to_int32(static_cast<double>(a.y) / b.y)};
}

std::string to_string(XYPair p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string to_string(SizePair s) { return std::to_string(s.w) + "*" + std::to_string(s.h); }

std::string to_string(const RectType& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + ",w" + std::to_string(r.wide) + ",h" +
         std::to_string(r.high);
}

std::ostream& operator<<(std::ostream& os, XYPair p) { return os << to_string(p); }
std::ostream& operator<<(std::ostream& os, SizePair s) { return os << to_string(s); }
std::ostream& operator<<(std::ostream& os, const RectType& r) { return os << to_string(r); }

int32_t XYPAIR_DIRECTION(XYPair p, int32_t axis, int32_t default_dir) {
  if (axis == 0) {
    if (p.x < 0) return dirLeft;
    if (p.x > 0) return dirRight;
  } else if (axis == 1) {
    if (p.y < 0) return dirUp;
    if (p.y > 0) return dirDown;
  }
  return default_dir;
}

int32_t XYPAIR_TO_DIRECTION(XYPair p) {
  if (p.x == 0 && p.y == 0) return dirNone;
  // Magnitudes in 64 bits, so that INT32_MIN counts as the largest.
  if (std::llabs(p.x) > std::llabs(p.y)) return p.x < 0 ? dirLeft : dirRight;
  // Ties arrive here because the test above is strict, and y can't be 0: then x would be 0 too and
  // the first line would have returned.
  return p.y < 0 ? dirUp : dirDown;
}

void XYPAIR_MOVE(XYPair& p, int32_t direction, int32_t distance) {
  switch (direction) {
    case dirUp: p.y -= distance; break;
    case dirRight: p.x += distance; break;
    case dirDown: p.y += distance; break;
    case dirLeft: p.x -= distance; break;
    // dirNone lands here too, so callers must filter it out first.
    default: showbug("xypair_move: invalid direction " + std::to_string(direction)); break;
  }
}

int32_t XYPAIR_MANHATTAN_DISTANCE(XYPair a, XYPair b) {
  XYPair d = abs(a - b);
  return d.x + d.y;
}

int32_t XYPAIR_DISTANCE_SQUARED(XYPair a, XYPair b) {
  XYPair d = a - b;
  return d.x * d.x + d.y * d.y;
}

void CORNERS_TO_RECT(XYPair a, XYPair b, RectType& rect) {
  rect.x = SMALL(a.x, b.x);
  rect.y = SMALL(a.y, b.y);
  rect.wide = util_detail::absval(a.x - b.x);
  rect.high = util_detail::absval(a.y - b.y);
}

void CORNERS_TO_RECT_INCLUSIVE(XYPair a, XYPair b, RectType& rect) {
  CORNERS_TO_RECT(a, b, rect);
  rect.wide += 1;
  rect.high += 1;
}

// The edge sums are taken in 64 bits so that a rectangle near the end of the
// 32-bit range doesn't wrap around.
bool RECT_COLLIDE_POINT(const RectType& rect, XYPair point) {
  return rect.x <= point.x && point.x < int64_t{rect.x} + rect.wide && rect.y <= point.y &&
         point.y < int64_t{rect.y} + rect.high;
}

int32_t RECT_COLLIDE_POINT_VERTICAL_CHUNK(const RectType& rect, XYPair point, int32_t spacing) {
  if (spacing == 0) {
    debugc(errDebug, "divide by 0: chunk_spacing=0");
    return -1;
  }
  if (!RECT_COLLIDE_POINT(rect, point)) return -1;
  // The point is inside, so the difference is not negative: y 37 in a rectangle from 10 with
  // spacing 8 gives 27 / 8 = 3.
  return static_cast<int32_t>((int64_t{point.y} - rect.y) / spacing);
}

bool RECT_COLLIDE_RECT(const RectType& a, const RectType& b) {
  // Centres compared at double scale, in 64 bits.
  int64_t dx = 2 * int64_t{a.x} + a.wide - 2 * int64_t{b.x} - b.wide;
  int64_t dy = 2 * int64_t{a.y} + a.high - 2 * int64_t{b.y} - b.high;
  // Strict, so touching edges fail: x 0 and x 10, both 10 wide, give dx = -20 against a sum of 20.
  return std::llabs(dx) < int64_t{a.wide} + b.wide && std::llabs(dy) < int64_t{a.high} + b.high;
}

// ---------------------------------------------------------------------------
// Encoded relative positions

void RELPOS_DECODE(int32_t value, int32_t& offset, int32_t& anchor, int32_t& align,
                   int32_t& clamp) {
  constexpr int64_t kCodeStep = 10100000;
  // Shifting by 50000 lets a negative offset still divide to its own code. For 40399950, t is
  // 40449950, code 4 and off -50, hence anchor 1, align 1 and clamp 1.
  int64_t t = int64_t{value} + 50000;
  int64_t code = t / kCodeStep;
  int64_t off = t - code * kCodeStep - 50000;
  // Values in the gap between codes fail here: 60000 divides to code 0 but leaves off 60000, so it
  // is a plain offset.
  if (code >= 0 && code <= 26 && off >= -50000 && off <= 50000) {
    offset = static_cast<int32_t>(off);
    anchor = static_cast<int32_t>(code % 9 / 3);
    align = static_cast<int32_t>(code % 3);
    constexpr int32_t kClampOfGroup[3] = {1, 0, 2};
    clamp = kClampOfGroup[code / 9];
  } else {
    offset = value;
    anchor = 0;
    align = 0;
    clamp = 1;
  }
}

int32_t RELATIVE_POS(int32_t value, int32_t page, int32_t object) {
  int32_t pos, anchor, align, clamp;
  RELPOS_DECODE(value, pos, anchor, align, clamp);
  // With 40399950, page 320 and object 20 the sum is -50 + 160 - 10 = 100.
  if (anchor == 1) pos += page / 2;
  if (anchor == 2) pos += page;
  if (align == 1) pos -= object / 2;
  if (align == 2) pos -= object;
  // The last clamp wins when the object is larger than the page: page 100 and object 150 give -50
  // here and 0 in the other branch.
  if (clamp == 2) {
    pos = LARGE(pos, 0);
    pos = SMALL(pos, page - object);
  } else if (clamp == 0) {
    pos = SMALL(pos, page - object);
    pos = LARGE(pos, 0);
  }
  return pos;
}

XYPair RELATIVE_POS(XYPair value, XYPair page, XYPair object) {
  return {RELATIVE_POS(value.x, page.x, object.x), RELATIVE_POS(value.y, page.y, object.y)};
}

// ---------------------------------------------------------------------------
// Element type "XYPair"

void XYPAIR_COPYCONSTR_FUNC(void* dest, const void* src) {
  std::memcpy(dest, src, sizeof(XYPair));
}

void* XYPAIR_COPY(const void* elem) {
  void* block = std::malloc(sizeof(XYPair));
  if (!block) {
    report_error(errFatalError, nullptr, 0, "out of memory");
    return nullptr;
  }
  std::memcpy(block, elem, sizeof(XYPair));
  return block;
}

void XYPAIR_DELETE(void* block) { std::free(block); }

// Good for equality; as an order it follows the bytes, so on a little-endian machine x = 256 sorts
// before x = 1.
int XYPAIR_COMPARE_FUNC(const void* a, const void* b) { return std::memcmp(a, b, sizeof(XYPair)); }

// No padding may creep in, because the byte-wise compare would read it.
static_assert(sizeof(XYPair) == 8 && sizeof(SizePair) == 8 && sizeof(RectType) == 16);

constinit const TypeTable type_table_XYPair = {
    .element_len = sizeof(XYPair),
    .reserved = 0,
    .ctor = nullptr,
    .copyctor = XYPAIR_COPYCONSTR_FUNC,
    .dtor = nullptr,
    .copy = XYPAIR_COPY,
    .delete_ = XYPAIR_DELETE,
    .compare = XYPAIR_COMPARE_FUNC,
    .inequal = nullptr,
    .hash = nullptr,
    .tostr = nullptr,
    .name = "XYPair",
};
