// The caterpillar's four ranks (`herow`), the trail of points they stand on
// (`cats`), the accessors through which every module reads or moves a hero,
// and the operations that shift, collapse and re-space the trail. Map mode
// moves the walkers; saves, scripts and vehicles read and write them here.
// The party updates (state/partyupdates.h) link them to the active party.
#pragma once

#include "slices/slices.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct HeroWalker {
  int32_t party_slot = 0;  // 0-40; -1 when the rank is empty
  Slice* slice = nullptr;  // the hero's walkabout container, borrowed from the party record
  int32_t xgo = 0;         // pixels still to walk: positive left, negative right (20 a tile)
  int32_t ygo = 0;         // positive up, negative down
  int32_t wtog = 0;        // walk-animation counter
  int32_t speed = 0;       // pixels a tick
  std::vector<int32_t> zones;  // zones the hero stood in after its last step
  bool operator==(const HeroWalker&) const = default;
};

inline constexpr int32_t kCaterpillarRanks = 4;

// One point of the caterpillar trail.
struct TrailPoint {
  int32_t x = 0;    // map pixels, the top-left corner of the hero's 20x20 box
  int32_t y = 0;
  int32_t z = 0;    // height above the ground in pixels
  int32_t dir = 0;  // 0 up, 1 right, 2 down, 3 left
  bool operator==(const TrailPoint&) const = default;
};

inline constexpr int32_t kTrailPoints = 61;  // indices 0-60

// The walkers `herow` are indexed by caterpillar rank 0-3, rank 0 the
// leader; on the trail `cats` index 0 is the leader and rank n stands at
// CATINDEX(n). herow is a field of state_game, cats of state_play
// (state/staterecords.h).

// The context of a hero's walkabout container: its party slot, rewritten
// when heroes change slots. Saves and loads nothing.
class HEROSLICECONTEXT : public SliceContext {
 public:
  int32_t party_slot = 0;
  // "Hero rank " + rank + "/slot " + slot + ": ID " + id + " " + name.
  std::string DESCRIPTION() override;
};

// ---- Spacing ---------------------------------------------------------------------

// 4, or with preference bit 41 the leader's speed clamped to 1..20.
int32_t CATLEADERSPEED();
// rank * ceil(20 / CATLEADERSPEED()).
int32_t CATINDEX(int32_t rank);
// Ranks moved and processed: ACTIVE_PARTY_SIZE with preference bit 1, else 1.
int32_t CATERPILLAR_SIZE();
// gen(44) bit 5 ("caterpillar").
bool CATERPILLAR_IS_SUSPENDED();

// ---- Positions (through CATINDEX; writing rank 0 writes the trail's head) ----------
// A trail index outside 0..60 (a rank outside 0..3) is reported as a bug and
// reads and writes a scratch point instead.

TrailPoint& hero_trail_point(int32_t rank);
XYPair HEROPOS(int32_t rank);
void SET_HEROPOS(int32_t rank, XYPair pos);
int32_t& HEROX(int32_t rank);
int32_t& HEROY(int32_t rank);
int32_t& HEROZ(int32_t rank);
int32_t& HERODIR(int32_t rank);
// Pixel position / 20, truncating toward zero (pixel -1 is tile 0).
XYPair HEROTPOS(int32_t rank);
int32_t HEROTX(int32_t rank);
int32_t HEROTY(int32_t rank);

// ---- The trail ---------------------------------------------------------------------

// x, y and dir of point n-1 into point n, for n = 60 down to 1; z stays.
void UPDATECATERPILLARHISTORY();
// Points 1-60 take the leader's x, y and dir with z 0; the leader's z stays.
void RESETCATERPILLAR();
// x and y of the rank's stretch of the trail (rank * spacing .. + spacing - 1,
// capped at 60) := (x, y) pixels; dir and z stay.
void RESETCATERPILLAR_FOR_ONE_HERO(int32_t rank, int32_t x, int32_t y);
// Stores the speed; a changed leader speed re-spaces the trail.
void CHANGE_HERO_SPEED(int32_t rank, int32_t speed);
// Moves the rank points from old_speed's spacing (-1: the current) to the
// current one and re-interpolates the points between them.
void INTERPOLATECAT(int32_t old_speed = -1);

#include "state/staterecords.h"  // herow, cats: needs the types above
