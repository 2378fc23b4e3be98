#include "gamedata/levels.h"

#include "gamedata/gamedatarecords.h"
#include "gamedata/gen.h"
#include "util/util.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Rounded halves to even (as nearbyint under the default rounding mode);
// results beyond int32 (a huge level or multiplier) stop at its ends, NaN
// gives 0. Below 2^51 adding and taking away 1.5 * 2^52 rounds in the
// addition, far quicker than the library call the curve search would make a
// million times.
int32_t round_to_int32(double x) {
  if (std::fabs(x) < 2251799813685248.0) {
    x = (x + 6755399441055744.0) - 6755399441055744.0;
  } else if (!(x == x)) {
    return 0;
  }
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

constexpr int32_t kMaxExpPerLevel = 1000000;

// The experience of the level after one that needed e.
int32_t next_level_exp(int32_t e, double m) {
  e = round_to_int32(e * (m + 1) + 5);
  return e > kMaxExpPerLevel ? kMaxExpPerLevel : e;
}

}  // namespace

// The operations run in the order written: a different grouping changes the
// last bit, and every caller must agree to the point.
int32_t ATLEVEL(int32_t level, int32_t lo, int32_t hi) {
  if (level < 0) return 0;
  const double L = level;
  double x = L / 50;
  x = x + 0.8;
  x = L * x;
  x = x * ((static_cast<double>(hi) - lo) / 275.222);
  x = x + lo;
  x = x + 0.1;
  return round_to_int32(x);
}

// ---- The curve of one factor -----------------------------------------------------
//
// The amounts of levels 1, 2, ... (index 0 is level 1's 30, each next one
// next_level_exp of the one before) depend only on the amount before, so
// they run into a cycle: the cap as a fixed point, 5 for factor -1, a loop
// for a negative factor (-3 gives 1000000, -1999995, 1000000, ...). Levels
// before the cycle's start mu run up to half a million (factors just below
// 0, creeping towards a fixed point). A curve keeps marks every kMarkSpacing
// indices of the run-in from 0 and of the cycle's first turn from mu, so any
// amount or total is fewer than kMarkSpacing steps from a mark.

constexpr int64_t kMarkSpacing = 64;

// A mark and the block of amounts from it to the next mark (or mu, or end).
struct ExpCurveMark {
  int64_t index = 0;
  int64_t count = 0;      // amounts in the block
  int32_t amount = 0;     // of the mark's index
  bool positive = true;   // every amount of the block is above 0
  int64_t sum = 0;        // of the amounts before the mark
  int64_t block_sum = 0;  // of the block
};

struct ExpCurve {
  uint64_t bits = 0;  // of the factor
  double m = 0;
  int64_t mu = 0, length = 1;  // the cycle's first index and its length
  int64_t end = 1;             // mu + length: the first index of its second turn
  int32_t cycle_first = 0;     // the amount at mu (and end)
  int64_t sum_to_mu = 0;       // of the amounts before mu
  int64_t sum_to_end = 0;      // of the amounts before end
  // Partial sums over one turn from mu: the whole, and the largest and
  // smallest of its first 1, 2, ..., length amounts.
  int64_t cycle_sum = 0, cycle_max_partial = 0, cycle_min_partial = 0;
  size_t run_in_marks = 0;          // marks below mu; the rest are the cycle's
  std::vector<ExpCurveMark> marks;  // by index, covering 0 to end
};

namespace {

// Brent's method, for curves that may swing (factors below -1, NaN).
void find_cycle(ExpCurve& c) {
  const double m = c.m;
  int64_t power = 1;
  c.length = 1;
  int32_t tortoise = 30, hare = next_level_exp(30, m);
  while (tortoise != hare) {
    if (power == c.length) {
      tortoise = hare;
      power *= 2;
      c.length = 0;
    }
    hare = next_level_exp(hare, m);
    ++c.length;
  }
  tortoise = hare = 30;
  for (int64_t i = 0; i < c.length; ++i) hare = next_level_exp(hare, m);
  c.mu = 0;
  while (tortoise != hare) {
    tortoise = next_level_exp(tortoise, m);
    hare = next_level_exp(hare, m);
    ++c.mu;
  }
  c.end = c.mu + c.length;
}

// Takes the amount e of index i into the marks (indices in order from 0).
void add_to_marks(ExpCurve& c, int64_t i, int32_t e, int64_t sum_before_i) {
  const bool in_cycle = i >= c.mu;
  if ((in_cycle ? (i - c.mu) : i) % kMarkSpacing == 0) {
    c.marks.push_back({.index = i, .amount = e, .sum = sum_before_i});
    if (!in_cycle) c.run_in_marks = c.marks.size();
  }
  ExpCurveMark& mark = c.marks.back();
  ++mark.count;
  mark.positive = mark.positive && e > 0;
  mark.block_sum += e;
  if (in_cycle) {
    c.cycle_sum += e;
    c.cycle_max_partial = i == c.mu ? c.cycle_sum : std::max(c.cycle_max_partial, c.cycle_sum);
    c.cycle_min_partial = i == c.mu ? c.cycle_sum : std::min(c.cycle_min_partial, c.cycle_sum);
  }
}

std::shared_ptr<const ExpCurve> build_curve(double m) {
  auto c = std::make_shared<ExpCurve>();
  c->bits = std::bit_cast<uint64_t>(m);
  c->m = m;
  int64_t sum = 0;
  if (m + 1 >= 0) {
    // Each amount is a non-decreasing function of the one before (times
    // m + 1 >= 0, plus 5, rounded, capped) and all are 5 or more, so the curve
    // is monotone and its cycle is the first amount that gives itself: one
    // pass finds it and makes the marks.
    c->mu = INT64_MAX;
    int32_t e = 30;
    for (int64_t i = 0;; ++i) {
      const int32_t next = next_level_exp(e, m);
      if (next == e) {
        c->mu = i;
        c->length = 1;
        c->end = i + 1;
        c->cycle_first = e;
        c->sum_to_mu = sum;
        add_to_marks(*c, i, e, sum);
        sum += e;
        break;
      }
      add_to_marks(*c, i, e, sum);
      sum += e;
      e = next;
    }
  } else {
    find_cycle(*c);
    int32_t e = 30;
    for (int64_t i = 0; i < c->end; ++i) {
      if (i > 0) e = next_level_exp(e, m);
      if (i == c->mu) {
        c->cycle_first = e;
        c->sum_to_mu = sum;
      }
      add_to_marks(*c, i, e, sum);
      sum += e;
    }
  }
  c->sum_to_end = sum;
  return c;
}

// The kept curve of factor m, found now if it isn't.
std::shared_ptr<const ExpCurve> curve_of(double m) {
  ExpCurveCache& cache = gamedata_run.exp_curves;
  const uint64_t bits = std::bit_cast<uint64_t>(m);
  for (const auto& kept : cache.kept)
    if (kept && kept->bits == bits) return kept;
  auto curve = build_curve(m);
  cache.kept[static_cast<size_t>(cache.next)] = curve;
  cache.next = (cache.next + 1) % static_cast<int32_t>(cache.kept.size());
  return curve;
}

// The same index in the cycle's first turn.
int64_t fold_index(const ExpCurve& c, int64_t i) { return i < c.end ? i : c.mu + (i - c.mu) % c.length; }

// The mark at or before index i (below end).
size_t mark_of(const ExpCurve& c, int64_t i) {
  if (i < c.mu) return static_cast<size_t>(i / kMarkSpacing);
  return c.run_in_marks + static_cast<size_t>((i - c.mu) / kMarkSpacing);
}

// The amount at index i (0 or more).
int32_t amount_at(const ExpCurve& c, int64_t i) {
  i = fold_index(c, i);
  const ExpCurveMark& mark = c.marks[mark_of(c, i)];
  int32_t e = mark.amount;
  for (int64_t k = i - mark.index; k > 0; --k) e = next_level_exp(e, c.m);
  return e;
}

// The sum of the amounts before index i, for i from 0 to end.
int64_t sum_before(const ExpCurve& c, int64_t i) {
  if (i == c.end) return c.sum_to_end;
  const ExpCurveMark& mark = c.marks[mark_of(c, i)];
  int64_t sum = mark.sum;
  int32_t e = mark.amount;
  for (int64_t k = i - mark.index; k > 0; --k) {
    sum += e;
    e = next_level_exp(e, c.m);
  }
  return sum;
}

// Levels up to this are summed or stepped through directly, without a curve.
constexpr int64_t kDirectLevels = kMarkSpacing;

}  // namespace

int32_t EXPTOLEVEL(int64_t level, double m) {
  if (level == 0) return 0;
  if (level < 0) return 30;
  const int64_t index = level - 1;  // steps after level 1's 30
  if (index >= kDirectLevels) return amount_at(*curve_of(m), index);
  int32_t e = 30;
  for (int64_t i = 0; i < index; ++i) e = next_level_exp(e, m);
  return e;
}

int32_t TOTAL_EXP_TO_LEVEL(int32_t level, double m) {
  if (level <= 0) return 0;
  __int128 total = 0;
  if (level <= kDirectLevels) {
    int32_t e = 30;
    for (int32_t i = 0; i < level; ++i) {
      if (i > 0) e = next_level_exp(e, m);
      total += e;
    }
  } else {
    const std::shared_ptr<const ExpCurve> curve = curve_of(m);
    const ExpCurve& c = *curve;
    if (level <= c.end) {
      total = sum_before(c, level);
    } else {
      // The turns of the cycle after its first start, then part of one more.
      const int64_t past = level - c.mu;
      total = __int128{c.sum_to_mu} + __int128{c.cycle_sum} * (past / c.length) +
              (sum_before(c, c.mu + past % c.length) - c.sum_to_mu);
    }
  }
  return static_cast<int32_t>(std::clamp<__int128>(total, INT32_MIN, INT32_MAX));
}

int32_t CURRENT_MAX_LEVEL() { return SMALL(gamedata_game.gen[genLevelCap], gamedata_game.gen[genMaxLevel]); }

// ---- Climbing levels -------------------------------------------------------------

namespace {

// The loop's state after its first level: exp is 0 or more from then on (a
// level is passed only with exp >= its amount), so it saturates only at the
// top. left is the levels still to pass before the highest one is reached.
struct Climber {
  int64_t exp = 0;
  int64_t level = 0;  // the hero's level; the next to pass is level + 1
  int64_t left = 0;
  bool stopped = false, capped = false;

  bool done() const { return stopped || capped; }

  // One level of amount cost.
  void pass(int64_t cost) {
    if (exp < cost) {
      stopped = true;
      return;
    }
    exp = std::min<int64_t>(exp - cost, INT32_MAX);
    ++level;
    if (--left == 0) capped = true;
  }

  // count levels that each cost cost.
  void pass_same(int64_t cost, int64_t count) {
    int64_t n = std::min(count, left);
    if (cost > 0) n = std::min(n, exp / cost);
    exp = static_cast<int64_t>(std::min<__int128>(__int128{exp} - __int128{n} * cost, INT32_MAX));
    level += n;
    left -= n;
    if (left == 0) capped = true;
    else if (n < count) stopped = true;
  }

  // Every level that remains, with nothing to spend at the top.
  void pass_all() {
    level += left;
    left = 0;
    capped = true;
  }
};

// From index i (the amount of level i + 1) through the first turn of the
// cycle: blocks of amounts above 0 that exp covers go whole, the rest level
// by level. Ends at index end unless the climb ends first.
void climb_first_turn(Climber& k, const ExpCurve& c, int64_t i) {
  size_t j = mark_of(c, i);
  int32_t e = amount_at(c, i);
  while (i < c.end && !k.done()) {
    const ExpCurveMark& mark = c.marks[j];
    if (i == mark.index && mark.positive && mark.count < k.left && k.exp >= mark.block_sum) {
      k.exp -= mark.block_sum;
      k.level += mark.count;
      k.left -= mark.count;
      i += mark.count;
      ++j;
      e = j < c.marks.size() ? c.marks[j].amount : c.cycle_first;
      continue;
    }
    k.pass(e);
    e = next_level_exp(e, c.m);
    if (++i == mark.index + mark.count) ++j;
  }
}

// One turn of the cycle from its start, level by level (until the climb ends).
void climb_turn(Climber& k, const ExpCurve& c) {
  int32_t e = c.cycle_first;
  for (int64_t j = 0; j < c.length && !k.done(); ++j) {
    k.pass(e);
    e = next_level_exp(e, c.m);
  }
}

// Whole turns of the cycle from its start. Each turn maps exp through steps
// that are monotone in it (a larger exp passes wherever a smaller one does
// and ends no lower), so once a turn ends no lower than it began, every later
// turn passes too and the climb reaches the top. Without saturation a turn
// needs exp >= cycle_max_partial and takes cycle_sum, so the number of turns
// is a division; a turn that saturates ends on one of at most length values
// (what follows the last saturated step from the top), so fewer than
// length + 1 of them come while exp falls.
void climb_cycle(Climber& k, const ExpCurve& c, bool& free_levels) {
  while (!k.done()) {
    if (k.left <= c.length) {
      climb_turn(k, c);
      return;
    }
    if (k.exp > INT32_MAX + c.cycle_min_partial) {  // some step saturates
      const int64_t before = k.exp;
      climb_turn(k, c);
      if (k.done()) return;
      if (k.exp >= before) {
        free_levels = true;
        k.pass_all();
      }
      continue;
    }
    if (k.exp < c.cycle_max_partial) {
      climb_turn(k, c);
      return;
    }
    if (c.cycle_sum <= 0) {
      free_levels = true;
      k.pass_all();
      return;
    }
    const int64_t turns = (k.exp - c.cycle_max_partial) / c.cycle_sum + 1;
    if (turns >= k.left / c.length + (k.left % c.length != 0)) {
      k.pass_all();  // the turns passable reach the top
      return;
    }
    k.exp -= turns * c.cycle_sum;
    k.level += turns * c.length;
    k.left -= turns * c.length;
    climb_turn(k, c);  // exp no longer covers a whole turn: it ends in this one
    return;
  }
}

}  // namespace

LevelClimb climb_levels(int32_t lev, int32_t exp, int32_t exp_next, int32_t highest, double m) {
  LevelClimb out{.lev = lev, .exp = exp, .exp_next = exp_next};
  if (exp < exp_next) return out;
  // The first level, on the exp_next the hero holds.
  Climber k{.exp = std::min<int64_t>(int64_t{exp} - exp_next, INT32_MAX),
            .level = int64_t{lev} + 1,
            .left = int64_t{highest} - lev - 1};
  if (k.left <= 0) k.capped = true;
  // Below level 0 every level needs 30; level 0 itself nothing.
  if (!k.done() && k.level + 1 < 0) k.pass_same(30, -(k.level + 1));
  if (!k.done() && k.level + 1 == 0) k.pass_same(0, 1);
  if (!k.done()) {
    const std::shared_ptr<const ExpCurve> curve = curve_of(m);
    const ExpCurve& c = *curve;
    int64_t i = k.level;  // the index of level + 1
    if (i < c.end) {
      climb_first_turn(k, c, i);
    } else {
      // Level by level to the cycle's start, then turns.
      int64_t phase = (i - c.mu) % c.length;
      int32_t e = amount_at(c, i);
      for (; phase != 0 && !k.done(); phase = (phase + 1) % c.length) {
        k.pass(e);
        e = next_level_exp(e, c.m);
      }
    }
    if (!k.done()) climb_cycle(k, c, out.free_levels);
    if (out.free_levels) out.free_from = c.mu + 1;
  }
  out.lev = static_cast<int32_t>(k.level);
  out.exp = k.capped ? 0 : static_cast<int32_t>(k.exp);
  out.exp_next = EXPTOLEVEL(k.level + 1, m);
  out.levels = k.level - lev;
  return out;
}
