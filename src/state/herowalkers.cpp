/*
 * Keeps the walking party on a trail of past positions. The leader stands at index 0 and each
 * further rank at a fixed spacing behind it, so shifting the trail by one point moves the
 * followers along the leader's path. The spacing derives from the leader's speed, and CATINDEX,
 * the per-hero reset and the interpolation must agree on it. The position accessors return
 * references into the trail, so writing through one moves the hero at once.
 */
#include "state/herowalkers.h"

#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "state/heroranks.h"
#include "state/party.h"
#include "util/report.h"
#include "util/strings.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kLastTrailPoint = kTrailPoints - 1;
constexpr int32_t kSuspendCaterpillarBit = 5;  // gen(44)
constexpr int32_t kPrefCaterpillarParty = 1;
constexpr int32_t kPrefKeepCaterpillarLength = 41;

// ceil(20 / speed) for a speed clamped to 1..20: the trail points per rank.
int32_t spacing_for(int32_t speed) { return (20 + speed - 1) / speed; }

// Rounds to the nearest integer, halves to even.
int32_t round_even(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

std::string HEROSLICECONTEXT::DESCRIPTION() {
  std::string text =
      "Hero rank " + std::to_string(PARTY_SLOT_TO_RANK(party_slot)) + "/slot " + std::to_string(party_slot);
  // Checked before the party is indexed; a slot outside it gets only the rank and slot text.
  if (party_slot < 0 || party_slot >= kPartySlots) return text;
  const HeroState& hero = GAMESTATE.party[party_slot];
  return text + ": ID " + std::to_string(hero.id) + " " + hero.name;
}

// ---- Spacing ---------------------------------------------------------------------

int32_t CATLEADERSPEED() {
  if (!PREFBIT(kPrefKeepCaterpillarLength)) return 4;
  return std::clamp(state_game.herow[0].speed, 1, 20);
}

// Speed 4 gives a spacing of 5, which puts rank 3 at index 15. Speed 1 gives 20 and index 60, the
// last trail point, so the four ranks fit at every clamped speed.
int32_t CATINDEX(int32_t rank) { return rank * spacing_for(CATLEADERSPEED()); }

int32_t CATERPILLAR_SIZE() { return PREFBIT(kPrefCaterpillarParty) ? ACTIVE_PARTY_SIZE() : 1; }

bool CATERPILLAR_IS_SUSPENDED() {
  return READBIT(&gamedata_game.gen[genSuspendBits], 1, 0, kSuspendCaterpillarBit) != 0;
}

// ---- Positions -------------------------------------------------------------------

TrailPoint& hero_trail_point(int32_t rank) {
  const int32_t index = CATINDEX(rank);
  if (index < 0 || index > kLastTrailPoint) {
    showbug("cats() index out of bounds: " + std::to_string(index) + " (rank " + std::to_string(rank) + ")");
    // Cleared on each bad access, so a value written through an earlier one isn't read back. All
    // bad accesses share this one point.
    state_game.scratch_point = {};
    return state_game.scratch_point;
  }
  return state_play.cats[index];
}

XYPair HEROPOS(int32_t rank) {
  const TrailPoint& p = hero_trail_point(rank);
  return {p.x, p.y};
}

void SET_HEROPOS(int32_t rank, XYPair pos) {
  TrailPoint& p = hero_trail_point(rank);
  p.x = pos.x;
  p.y = pos.y;
}

int32_t& HEROX(int32_t rank) { return hero_trail_point(rank).x; }
int32_t& HEROY(int32_t rank) { return hero_trail_point(rank).y; }
int32_t& HEROZ(int32_t rank) { return hero_trail_point(rank).z; }
int32_t& HERODIR(int32_t rank) { return hero_trail_point(rank).dir; }

XYPair HEROTPOS(int32_t rank) {
  const XYPair p = HEROPOS(rank);
  return {p.x / 20, p.y / 20};
}
int32_t HEROTX(int32_t rank) { return HEROX(rank) / 20; }
int32_t HEROTY(int32_t rank) { return HEROY(rank) / 20; }

// ---- The trail ---------------------------------------------------------------------

void UPDATECATERPILLARHISTORY() {
  // Runs from the tail to the head so that each point is read before it is overwritten; the other
  // direction would copy the leader's position over the whole trail.
  for (int32_t n = kLastTrailPoint; n >= 1; --n) {
    state_play.cats[n].x = state_play.cats[n - 1].x;
    state_play.cats[n].y = state_play.cats[n - 1].y;
    state_play.cats[n].dir = state_play.cats[n - 1].dir;
  }
}

void RESETCATERPILLAR() {
  for (int32_t n = 1; n <= kLastTrailPoint; ++n) {
    state_play.cats[n].x = state_play.cats[0].x;
    state_play.cats[n].y = state_play.cats[0].y;
    state_play.cats[n].dir = state_play.cats[0].dir;
    state_play.cats[n].z = 0;
  }
}

void RESETCATERPILLAR_FOR_ONE_HERO(int32_t rank, int32_t x, int32_t y) {
  const int32_t g = spacing_for(CATLEADERSPEED());
  for (int32_t i = 0; i < g; ++i) {
    // At spacing 20 rank 3 would cover 60 to 79, so all its writes land on point 60.
    const int32_t index = std::min(rank * g + i, kLastTrailPoint);
    if (index < 0) continue;
    state_play.cats[index].x = x;
    state_play.cats[index].y = y;
  }
}

void CHANGE_HERO_SPEED(int32_t rank, int32_t speed) {
  if (rank < 0 || rank >= kCaterpillarRanks) {
    showbug("change_hero_speed: bad rank " + std::to_string(rank));
    return;
  }
  const int32_t old = state_game.herow[rank].speed;
  state_game.herow[rank].speed = speed;
  // The new speed is already stored at this point, because INTERPOLATECAT reads the new spacing
  // from the leader and needs only the old speed passed in.
  if (rank == 0 && old != speed) INTERPOLATECAT(old);
}

void INTERPOLATECAT(int32_t old_speed) {
  const int32_t now = CATLEADERSPEED();
  int32_t old = old_speed == -1 ? now : old_speed;
  if (!PREFBIT(kPrefKeepCaterpillarLength)) old = 4;
  if (old != now) {
    // An old speed of 0 or less gives indices outside the trail (reported).
    const double old_gap = std::ceil(20.0 / old);
    // The rank points are copied out before any is written, because old and new places overlap.
    // Going from speed 4 to 2 moves ranks from 0, 5, 10, 15 to 0, 10, 20, 30, and writing rank 1
    // to point 10 directly would destroy rank 2 before it was read.
    std::array<TrailPoint, kCaterpillarRanks> ranks{};
    for (int32_t i = 0; i < kCaterpillarRanks; ++i) {
      // Rank 0 is handled apart because an old speed of 0 makes the gap infinite, and 0 times
      // infinity is NaN.
      const double at = i == 0 ? 0.0 : i * old_gap;
      if (!(at >= 0 && at <= kLastTrailPoint)) {
        const std::string index = std::isfinite(at) ? std::to_string(static_cast<int64_t>(at)) : "inf";
        showbug("interpolatecat: cats() array access out of bounds (" + index + ")");
        continue;
      }
      ranks[i] = state_play.cats[static_cast<int32_t>(at)];
    }
    const int32_t g = spacing_for(now);
    for (int32_t i = 0; i < kCaterpillarRanks; ++i) state_play.cats[i * g] = ranks[i];
  }
  const int32_t g = spacing_for(now);
  for (int32_t s = 0; s <= kLastTrailPoint - g; s += g) {
    // The step is rounded per stretch and the rank points at both ends stay as they are, so the
    // error doesn't carry on. For 20 pixels over a spacing of 3 the step is 7, giving 7 and 14
    // before the end point at 20.
    const int32_t stepx = round_even(static_cast<double>(state_play.cats[s + g].x - state_play.cats[s].x) / g);
    const int32_t stepy = round_even(static_cast<double>(state_play.cats[s + g].y - state_play.cats[s].y) / g);
    for (int32_t j = s + 1; j <= s + g - 1; ++j) {
      state_play.cats[j].x = state_play.cats[j - 1].x + stepx;
      state_play.cats[j].y = state_play.cats[j - 1].y + stepy;
      state_play.cats[j].dir = state_play.cats[s].dir;
    }
  }
}
