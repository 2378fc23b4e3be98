/*
 * Runs the script commands that find, create, change, move and describe NPCs. Scripts name an NPC
 * either by a definition id, 0 or more, or by a reference, -(slot + 1), so -4 is slot 3. A slot's
 * own id field is the definition plus one, negated when tags disable the NPC, and 0 when the slot
 * is empty. Tests put NPCs into the slots directly or through createnpc, which also gives them a
 * slice, and then compare results, reports and the slot's fields. Positions are in pixels, 20 to a
 * tile.
 */
#include "commands/commandtest.h"
#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/walkabout.h"
#include "map/astar.h"
#include "map/mapslicetest.h"
#include "map/npcmove.h"
#include "script/commandnames.h"
#include "slices/plotslices.h"
#include "slices/slicelookup.h"
#include "slices/slicesprite.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/lumpreload.h"
#include "state/npcinstances.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

constexpr int32_t kAlternpc = 78, kNpcreference = 120, kNpcatspot = 121, kGetnpcid = 122, kNpccopycount = 123,
                  kChangenpcid = 124, kCreatenpc = 125, kDestroynpc = 126, kNpcatpixel = 165, kReadnpc = 182,
                  kNpcisdisabled = 560, kNextnpc = 598, kGetnpcpool = 709;
constexpr int32_t kSetnpcframe = 26, kCamerafollowsnpc = 39, kNpcx = 45, kNpcy = 46, kWalknpc = 52,
                  kSetnpcdirection = 54, kSetnpcposition = 88, kNpcdirection = 101, kNpcisnotwalking = 117,
                  kPutnpc = 136, kNpcpixelx = 140, kNpcpixely = 141, kNpciswalking = 177, kNpcframe = 192,
                  kNpcextra = 193, kSetnpcextra = 194, kChecknpcwall = 259, kGetnpcslice = 520, kGetnpcz = 548,
                  kSetnpcz = 549, kPathnpctotile = 628, kPathnpctonpc = 629, kStopnpcwalking = 630,
                  kNpcpathingtarget = 706;

// Gives the usual prefix of a report. The messages about creating an NPC or changing its id begin
// with words of their own, so those tests write them out in full.
std::string named(int32_t id, const std::string& msg) { return COMMANDNAME(id) + ": " + msg; }

NpcDefinition picture(int32_t pic, int32_t pal = -1) {
  NpcDefinition d;
  d.picture = pic;
  d.palette = pal;
  return d;
}

// A 10x10 map with definitions 0..7 of pool 0 (definition n shows picture n)
// and 3 global ones; every slot empty.
MapBuilder ten_by_ten(bool wraps = false) {
  MapBuilder map({"..........", "..........", "..........", "....#.....", "..........",
                  "..........", "..........", "..........", "..........", ".........."});
  // Eight definitions make 7 the last valid id of pool 0 and 8 the first one refused. The single
  // wall tile at (4, 3) serves the wall test.
  for (int32_t d = 0; d < 8; d++) map.npc_def(picture(d));
  map.wraps(wraps);
  return map;
}

// Each test starts on a map that doesn't wrap, with map-mode slices set up and no NPC placed.
class NpcCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    set_up_map_mode_slices();
    // Picture 20 is the last one alternpc accepts; 21 is refused.
    gamedata_game.gen[genHighestWalkabout] = 20;
    ten_by_ten().install();
    // The global pool has ids 0 to 2, so id 3 exists in pool 0 but not in pool 1. reinstall
    // doesn't set this pool again, and the wrapping part of the createnpc test still uses it.
    state_game.npool[1] = {picture(10), picture(11), picture(12)};
  }
  void TearDown() override {
    // Clears the instances, which can point at slices, before the slice tree is taken down.
    for (NpcInstance& n : state_play.npc) CLEANNPCINST(n);
    CLEANUP_GAME_SLICES();
    CommandTest::TearDown();
  }
  // Slot holds id field id (definition + 1, or its complement) at pixel (x, y).
  static NpcInstance& place(int32_t slot, int32_t id, int32_t x, int32_t y, int32_t pool = 0) {
    // Writes the id, position and pool and nothing else: direction, pending movement and slice
    // stay as they were. An NPC placed in an empty slot therefore has no slice, and tests that
    // need one go through createnpc.
    NpcInstance& n = state_play.npc[slot];
    n.id = id;
    n.x = x;
    n.y = y;
    n.pool = pool;
    return n;
  }
  // The map again, as a wrapping one; the slots are cleared first.
  static void reinstall(bool wraps) {
    for (NpcInstance& n : state_play.npc) CLEANNPCINST(n);
    ten_by_ten(wraps).install();
  }
  // The added one keeps definition 0 apart from an empty slot: enabled(0) is 1, disabled(0) is -1
  // and an empty slot is 0.
  static int32_t enabled(int32_t def) { return def + 1; }
  static int32_t disabled(int32_t def) { return -(def + 1); }
};

TEST_F(NpcCommandsTest, FindingAndAskingCommands) {
  // Definition 3 has three copies in slots 2, 5 and 7, the middle one disabled. Counting from 0,
  // copy 1 is slot 7 (-8), or slot 5 (-6) when disabled ones count too.
  place(2, enabled(3), 100, 100);
  place(5, disabled(3), 100, 100);
  place(7, enabled(3), 120, 100);
  place(11, disabled(6), 60, 60);
  // These four surround pixel (25, 40). An NPC covers 20 by 20 pixels from its position, so slot
  // 20 contains the pixel and slot 21, at (6, 21), just reaches it with its last one. Slot 22 ends
  // at x 24 and slot 23 begins at 26, so both miss.
  place(20, enabled(1), 20, 40);
  place(21, enabled(1), 6, 21);
  place(22, enabled(1), 5, 40);
  place(23, enabled(1), 26, 40);
  // Tile (8, 8) spans pixels 160 to 179, and an NPC belongs to the tile its position falls in.
  // Slots 30 and 31 both count although neither stands exactly on it; slot 32 is disabled and
  // doesn't.
  place(30, enabled(2), 160, 165);
  place(31, enabled(2), 179, 179);
  place(32, disabled(2), 170, 170);
  place(40, enabled(0), 0, 180, 1);
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    // Rows that leave this out expect no report.
    std::vector<Report> reports = {};
  };
  // Copy -1 asks npcatspot and npcatpixel for a count instead of a reference. References that lead
  // nowhere don't share one answer: getnpcid gives -1, while npcisdisabled gives 1 for a slot past
  // the table but 0 for an empty one. INT32_MIN is tried because its negation doesn't fit in 32
  // bits.
  const Case cases[] = {
      {"second copy of 3", kNpcreference, {3, 1}, -8},
      {"first copy of 3", kNpcreference, {3, 0}, -3},
      {"disabled ones counted", kNpcreference, {3, 1, 1}, -6},
      {"copy -1", kNpcreference, {3, -1}, 0},
      {"third copy missing", kNpcreference, {3, 2}, 0},
      {"global pool", kNpcreference, {0, 0, 0, 1}, -41},
      {"past the pool", kNpcreference, {8, 0}, 0},
      {"negative id", kNpcreference, {-1, 0}, 0},
      {"pool 2", kNpcreference, {3, 0, 0, 2}, 0, {{4, named(kNpcreference, "invalid pool id 2")}}},
      {"count on a tile", kNpcatspot, {8, 8, -1}, 2},
      {"first on the tile", kNpcatspot, {8, 8, 0}, -31},
      {"copy past the enabled ones", kNpcatspot, {8, 8, 2}, 0},
      {"tile not wrapped", kNpcatspot, {18, 8, -1}, 0},
      {"pixel count", kNpcatpixel, {25, 40, -1}, 2},
      {"pixel first", kNpcatpixel, {25, 40, 0}, -21},
      {"pixel second", kNpcatpixel, {25, 40, 1}, -22},
      {"pixel third", kNpcatpixel, {25, 40, 2}, 0},
      {"far box edges included", kNpcatpixel, {39, 59, -1}, 2},
      {"past the far edges", kNpcatpixel, {40, 60, -1}, 0},
      {"disabled ignored", kNpcatpixel, {170, 170, -1}, 1},
      {"id of a disabled NPC", kGetnpcid, {-12}, 6},
      {"id of an empty slot", kGetnpcid, {-1}, -1},
      {"id by definition", kGetnpcid, {3}, 3},
      {"id below -300", kGetnpcid, {-301}, -1},
      {"copies of 3", kNpccopycount, {3}, 2},
      {"copies in pool 1", kNpccopycount, {0, 1}, 1},
      {"copies, pool 2", kNpccopycount, {0, 2}, 0, {{4, named(kNpccopycount, "invalid pool id 2")}}},
      {"empty slot isn't disabled", kNpcisdisabled, {-1}, 0},
      {"only disabled copies", kNpcisdisabled, {6}, 1},
      {"disabled instance", kNpcisdisabled, {-6}, 1},
      {"enabled instance", kNpcisdisabled, {-3}, 0},
      {"unresolvable", kNpcisdisabled, {-400}, 1},
      {"pool of a global NPC", kGetnpcpool, {-41}, 1},
      {"pool of a map NPC", kGetnpcpool, {-3}, 0},
      {"pool by id", kGetnpcpool, {0}, 0, {{5, named(kGetnpcpool, "invalid npc reference 0 (Can't be an ID)")}}},
      {"pool of an empty slot", kGetnpcpool, {-1}, 0,
       {{4, named(kGetnpcpool, "invalid NPC reference -1 (maybe the NPC was deleted?)")}}},
      {"nextnpc of a positive value", kNextnpc, {3}, 0, {{5, named(kNextnpc, "invalid npc reference 3")}}},
      {"nextnpc past the table", kNextnpc, {-400}, 0},
      {"nextnpc of the most negative reference", kNextnpc, {INT32_MIN}, 0},
  };
  // The commands in the table just ask, so all rows share the NPCs placed above.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(NpcCommandsTest, NextnpcVisitsEveryEnabledNpcOnceInSlotOrder) {
  place(4, enabled(1), 0, 0);
  place(6, disabled(1), 0, 0);
  place(9, enabled(2), 0, 0);
  place(299, enabled(2), 0, 0);
  std::vector<int32_t> seen;
  // The walk starts from 0 and ends when 0 comes back. The limit of 10 stops the loop should the
  // command never return 0.
  for (int32_t ref = run_command(kNextnpc, {0}); ref != 0 && seen.size() < 10; ref = run_command(kNextnpc, {ref}))
    seen.push_back(ref);
  EXPECT_EQ(seen, (std::vector<int32_t>{-5, -10, -300}));
}

TEST_F(NpcCommandsTest, CreatenpcFillsFromTheTopCropsAndMakesItsSlice) {
  place(299, enabled(0), 0, 0);
  place(298, enabled(0), 0, 0);
  // Slots 299 and 298 are taken, so the NPC goes into 297 and the result is -298. Column -2 is
  // cropped to 0 and row 5 becomes pixel 100. Direction -3 ends up as 3, its magnitude, not as 1.
  EXPECT_EQ(run_command(kCreatenpc, {4, -2, 5, -3}), -298);
  EXPECT_TRUE(reports.empty());
  const NpcInstance& n = state_play.npc[297];
  EXPECT_EQ(n.id, enabled(4));
  EXPECT_EQ((XYPair{n.x, n.y}), (XYPair{0, 100}));
  EXPECT_EQ(n.dir, 3);
  // Stops the test here, since the next line reads through the pointer.
  ASSERT_NE(n.slice, nullptr);
  EXPECT_EQ(n.slice->Parent, NPC_LAYER());

  // Wrapping map: the tile wraps. A global definition goes in pool 1.
  reinstall(true);
  // On ten columns and rows, -2 wraps to 8 (pixel 160) and 12 to 2 (pixel 40); direction 6 becomes
  // 2. The slots were cleared, so the top one is free again.
  EXPECT_EQ(run_command(kCreatenpc, {2, -2, 12, 6, 1}), -300);
  EXPECT_EQ((XYPair{state_play.npc[299].x, state_play.npc[299].y}), (XYPair{160, 40}));
  EXPECT_EQ(state_play.npc[299].pool, 1);
  EXPECT_EQ(state_play.npc[299].dir, 2);

  struct Refused {
    const char* what;
    std::vector<int32_t> args;
    std::vector<Report> reports;
  };
  // An id outside its pool is refused silently with 0, whereas a pool that doesn't exist is
  // reported.
  for (const Refused& r : {Refused{"past pool 0", {8, 1, 1, 0}, {}},
                           Refused{"past pool 1", {3, 1, 1, 0, 1}, {}},
                           Refused{"negative id", {-1, 1, 1, 0}, {}},
                           Refused{"pool 2", {0, 1, 1, 0, 2}, {{4, named(kCreatenpc, "invalid npc pool 2")}}}}) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(run_command(kCreatenpc, r.args), 0);
    EXPECT_EQ(reports, r.reports);
    // Slot 299 is in use, so 298 is where a wrongly accepted NPC would have landed.
    EXPECT_EQ(state_play.npc[298].id, 0);
  }
}

TEST_F(NpcCommandsTest, CreatenpcWithAFullTable) {
  for (int32_t i = 0; i < kMaxNpcInstances; i++) place(i, enabled(0), 20, 20);
  // With every slot holding an enabled NPC there is nothing to give up, so the command fails with
  // 0 and a report of level 5.
  EXPECT_EQ(run_command(kCreatenpc, {1, 2, 3, 0}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{
                         {5, "create NPC: trying to create NPC id 1 at 40,60; failed: too many NPCs exist"}}));

  place(12, disabled(5), 60, 80);
  // A disabled NPC may be sacrificed when the table is full. The new one takes over slot 12, hence
  // -13, and the report is a warning of level 2 that names the NPC lost.
  EXPECT_EQ(run_command(kCreatenpc, {1, 2, 3, 0}), -13);
  EXPECT_EQ(reports, (std::vector<Report>{{2, "create NPC: trying to create NPC id 1 at 40,60; warning: had to "
                                              "overwrite tag-disabled NPC id 5 at 60,80: too many NPCs exist"}}));
  EXPECT_EQ(state_play.npc[12].id, enabled(1));
  EXPECT_EQ((XYPair{state_play.npc[12].x, state_play.npc[12].y}), (XYPair{40, 60}));

  // The requested position is written as asked, without wrapping.
  EXPECT_EQ(run_command(kCreatenpc, {1, 1 << 30, 0, 0}), 0);
  // Slot 12 is enabled again, so the table is full once more. Column 2^30 times 20 is 21474836480,
  // which doesn't fit in 32 bits, so the pixel position in the message has to be worked out in a
  // wider type.
  EXPECT_EQ(reports, (std::vector<Report>{
                         {5, "create NPC: trying to create NPC id 1 at 21474836480,0; failed: too many NPCs exist"}}));
}

TEST_F(NpcCommandsTest, NpcatpixelAtTheLowestPixel) {
  // Subtracting the NPC's 20 pixels from a point this close to INT32_MIN would overflow 32 bits,
  // yet the NPC does cover it.
  place(50, enabled(4), INT32_MIN, 0);
  EXPECT_EQ(run_command(kNpcatpixel, {INT32_MIN + 5, 10, -1}), 1);
  EXPECT_EQ(run_command(kNpcatpixel, {INT32_MIN + 5, 10, 0}), -51);
}

// npcatpixel (its count four NPCs at a time) beside the scan of its steps, on
// random NPCs gathered round a pixel, at the ends of the range too.
TEST_F(NpcCommandsTest, NpcatpixelMatchesAPlainScanOnRandomNpcs) {
  // The fixed seed makes a failing round come up again on the next run.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t centres[] = {0, 25, -7, INT32_MIN, INT32_MIN + 19, INT32_MAX, INT32_MAX - 19};
  // Offsets of up to 25 pixels reach past the 20 an NPC covers, so hits and misses both occur. The
  // sum is made in 64 bits and clamped, as some centres lie at the ends of the range.
  auto near = [&](int32_t c) { return static_cast<int32_t>(std::clamp<int64_t>(int64_t{c} + pick(-25, 25), INT32_MIN, INT32_MAX)); };
  for (int32_t round = 0; round < 300; ++round) {
    const int32_t cx = centres[pick(0, 6)], cy = centres[pick(0, 6)];
    // About three rounds in four fill a few slots and the others fill the whole table.
    const int32_t used = pick(0, 3) ? pick(0, 20) : kMaxNpcInstances;  // a few, or every slot
    for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
      const bool filled = used == kMaxNpcInstances || pick(0, kMaxNpcInstances) < used;
      // The ids run from -3 to 3, so even a full round mixes enabled, disabled and empty slots.
      place(i, filled ? pick(-3, 3) : 0, near(cx), near(cy));
    }
    for (int32_t ask = 0; ask < 10; ++ask) {
      const int32_t x = near(cx), y = near(cy);
      const int32_t copy = pick(0, 2) ? -1 : pick(-2, 4);
      int32_t result = 0, matches = 0;
      for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
        const NpcInstance& n = state_play.npc[i];
        // The plain form of the rule: enabled, and the pixel lies 0 to 19 pixels right of and
        // below the NPC's position. The 64-bit subtraction can't wrap.
        const bool match = n.id > 0 && int64_t{x} - 20 < n.x && n.x <= x && int64_t{y} - 20 < n.y && n.y <= y;
        if (!match) continue;
        // Compared before counting, so copy 0 is the first match. The count never equals a
        // negative copy: -1 runs through all slots and then returns the total, and -2 leaves the
        // result 0.
        if (matches == copy) {
          result = -(i + 1);
          break;
        }
        ++matches;
      }
      if (copy == -1) result = matches;
      ASSERT_EQ(run_command(kNpcatpixel, {x, y, copy}), result)
          << "round " << round << " pixel " << x << "," << y << " copy " << copy;
    }
  }
}

// The box is tested in 64 bits at both ends: an NPC at one end of the pixel
// range is never near a pixel at the other, and a copy below -1 finds nothing.
TEST_F(NpcCommandsTest, NpcatpixelAtBothEndsOfTheRange) {
  place(60, enabled(4), INT32_MAX - 3, INT32_MIN);
  place(61, enabled(4), INT32_MIN, INT32_MAX);
  place(62, enabled(4), INT32_MAX, INT32_MAX - 19);
  // Slot 60 is near the right end and at the top, 61 at the left and bottom, 62 at the right and
  // near the bottom. The pixel (INT32_MIN + 5, INT32_MIN + 5) matches slot 61 in x but not in y,
  // so it finds nothing. Slot 62 begins at INT32_MAX - 19: row INT32_MAX is its last pixel and
  // INT32_MAX - 20 is one too early.
  const struct {
    int32_t x, y, copy, result;
  } cases[] = {
      {INT32_MAX, INT32_MIN + 19, -1, 1},  {INT32_MAX, INT32_MIN + 19, 0, -61}, {INT32_MIN + 5, INT32_MIN + 5, -1, 0},
      {INT32_MIN + 5, INT32_MAX, -1, 1},   {INT32_MAX, INT32_MAX, -1, 1},        {INT32_MAX, INT32_MAX, 0, -63},
      {INT32_MAX, INT32_MAX - 20, -1, 0},  {INT32_MAX - 4, INT32_MIN, -1, 0},    {INT32_MAX, INT32_MAX, -2, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run_command(kNpcatpixel, {c.x, c.y, c.copy}), c.result) << c.x << "," << c.y << " copy " << c.copy;
}

TEST_F(NpcCommandsTest, DestroyAndChangeNpcs) {
  // Slots fill from the top, so the NPC made second has the lower slot, 298, and is the one
  // destroyed by id.
  EXPECT_EQ(run_command(kCreatenpc, {3, 1, 1, 0}), -300);
  EXPECT_EQ(run_command(kCreatenpc, {3, 2, 1, 0}), -299);
  // A definition id destroys the lowest enabled copy.
  run_command(kDestroynpc, {3});
  EXPECT_EQ(state_play.npc[298].id, 0);
  EXPECT_EQ(state_play.npc[298].slice, nullptr);
  EXPECT_EQ(state_play.npc[299].id, enabled(3));

  struct Case {
    const char* what;
    std::vector<int32_t> args;
    int32_t id, pool;  // slot 299 afterwards
    std::vector<Report> reports;
  };
  // Without a pool argument the new id is looked up in pool 0. The pool argument also decides
  // where an id given as the first argument is searched: definition 3 has no copy in pool 1, so
  // {3, 1, 1} changes nothing and stays silent, while {3, 1} finds slot 299. A refused change
  // keeps both the id and the pool.
  const Case cases[] = {
      {"new id", {-300, 5}, enabled(5), 0, {}},
      {"one past the pool", {-300, 8}, enabled(3), 0,
       {{5, "change NPC ID: NPC ID 8 (from pool 0) doesn't exist"}}},
      {"to the global pool", {-300, 2, 1}, enabled(2), 1, {}},
      {"global id checked against pool 1", {-300, 3, 1}, enabled(3), 0,
       {{5, "change NPC ID: NPC ID 3 (from pool 1) doesn't exist"}}},
      {"pool 3", {-300, 1, 3}, enabled(3), 0, {{4, named(kChangenpcid, "invalid npc pool 3")}}},
      {"pool 3 by id", {3, 1, 3}, enabled(3), 0, {{4, named(kChangenpcid, "invalid npc pool 3")}}},
      {"id looked up in pool 1", {3, 1, 1}, enabled(3), 0, {}},
      {"id looked up in pool 0", {3, 1}, enabled(1), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts definition 3 of pool 0 back before each case, as the accepted ones change the slot.
    place(299, enabled(3), 20, 20, 0);
    EXPECT_EQ(run_command(kChangenpcid, c.args), 0);
    EXPECT_EQ(state_play.npc[299].id, c.id);
    EXPECT_EQ(state_play.npc[299].pool, c.pool);
    EXPECT_EQ(reports, c.reports);
  }

  // An empty slot named by its reference becomes an NPC at (0, 0); VISNPC
  // gives it its slice.
  run_command(kChangenpcid, {-5, 4});
  EXPECT_EQ(state_play.npc[4].id, enabled(4));
  EXPECT_NE(state_play.npc[4].slice, nullptr);
}

TEST_F(NpcCommandsTest, ReadnpcAndAlternpc) {
  // Different text boxes in the two pools show which pool a read went to.
  state_game.npool[0][2].textbox = 17;
  state_game.npool[1][1].textbox = 23;
  EXPECT_EQ(run_command(kCreatenpc, {2, 1, 1, 0}), -300);
  place(10, disabled(2), 0, 0);
  struct Case {
    const char* what;
    std::vector<int32_t> args;
    int32_t result;
    std::vector<Report> reports = {};
  };
  // A pool argument goes with a definition id; with a reference it is refused even when it is 0,
  // since the NPC already knows its pool. A disabled NPC can be read like an enabled one, but an
  // empty slot is reported.
  const Case cases[] = {
      {"by id", {2, 4}, 17},
      {"by id, pool 0", {2, 4, 0}, 17},
      {"global", {1, 4, 1}, 23},
      {"by instance", {-300, 4}, 17},
      {"disabled instance", {-11, 4}, 17},
      {"stat 19", {2, 19}, 0, {{5, named(kReadnpc, "invalid NPCstat: constant 19")}}},
      {"instance with a pool", {-300, 4, 0}, 0,
       {{5, named(kReadnpc, "npc pool argument is only allowed when using an NPC ID, but an NPC reference was used")}}},
      {"id past the pool", {8, 4}, 0, {{5, named(kReadnpc, "invalid NPC ID 8")}}},
      {"pool 2", {0, 4, 2}, 0, {{5, named(kReadnpc, "invalid NPC pool 2")}}},
      {"deleted instance", {-2, 4}, 0,
       {{5, named(kReadnpc, "invalid NPC reference -2 (maybe the NPC was deleted?)")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(kReadnpc, c.args), c.result);
    EXPECT_EQ(reports, c.reports);
  }

  // Stat 12: a value below 16384 is the script id itself.
  state_game.npool[0][3].script = 77;
  EXPECT_EQ(run_command(kReadnpc, {3, 12}), 77);

  // Reads the picture from the sprite slice on screen, not from the definition, to show that a
  // change reached the NPC itself. It needs the slice that createnpc made for slot 299.
  auto shown_picture = [] { return GETSPRITESLICEDATA(LOOKUPSLICE(SL_WALKABOUT_SPRITE, state_play.npc[299].slice))->record; };
  const int32_t before = shown_picture();

  // A refused picture writes nothing but still marks the definitions dirty.
  state_run.lump_reloading.npcd.dirty = 0;
  run_command(kAlternpc, {2, 0, 21});
  EXPECT_EQ(state_game.npool[0][2].picture, 2);
  EXPECT_EQ(shown_picture(), before);
  EXPECT_EQ(state_run.lump_reloading.npcd.dirty, -1);
  EXPECT_TRUE(reports.empty());

  // A reference leads to the NPC's definition, and it is the definition that changes. 20 is the
  // highest picture allowed.
  run_command(kAlternpc, {-300, 0, 20});
  EXPECT_EQ(state_game.npool[0][2].picture, 20);
  EXPECT_EQ(shown_picture(), 20);
  run_command(kAlternpc, {2, 1, 7});  // palettes aren't checked
  EXPECT_EQ(state_game.npool[0][2].palette, 7);
  EXPECT_EQ(GETSPRITESLICEDATA(LOOKUPSLICE(SL_WALKABOUT_SPRITE, state_play.npc[299].slice))->pal, 7);
  run_command(kAlternpc, {2, 9, 55});
  EXPECT_EQ(state_game.npool[0][2].tag1, 55);
  EXPECT_EQ(state_play.npc[299].id, enabled(2));  // visibility isn't re-evaluated

  // In contrast to a refused picture, an unknown stat is reported and leaves the definitions
  // unmarked.
  state_run.lump_reloading.npcd.dirty = 0;
  run_command(kAlternpc, {2, 19, 1});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kAlternpc, "invalid NPCstat: constant 19")}}));
  EXPECT_EQ(state_run.lump_reloading.npcd.dirty, 0);
}

// ---- Movement, position and appearance

TEST_F(NpcCommandsTest, PositionFacingAndWalking) {
  NpcInstance& n = place(3, enabled(1), 39, 40);
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    // go holds xgo and ygo, the pixels still to walk, whose sign runs against the movement: 3
    // tiles right is -60 and 2 tiles up is +40. Walking down by -1 gives +20, so the NPC moves up
    // while facing down. Direction 7 is ignored, whereas setnpcdirection brings 5 round to 1.
    XYPair pos, go;
    int32_t dir;
  };
  // Each case starts from (39, 40), no walk order, facing 2.
  const Case cases[] = {
      {"npcx", kNpcx, {-4}, 1, {39, 40}, {0, 0}, 2},
      {"npcy", kNpcy, {-4}, 2, {39, 40}, {0, 0}, 2},
      {"npcx by id", kNpcx, {1}, 1, {39, 40}, {0, 0}, 2},
      {"npcpixelx", kNpcpixelx, {-4}, 39, {39, 40}, {0, 0}, 2},
      {"npcpixely", kNpcpixely, {-4}, 40, {39, 40}, {0, 0}, 2},
      {"npcdirection", kNpcdirection, {-4}, 2, {39, 40}, {0, 0}, 2},
      {"direction -2", kSetnpcdirection, {-4, -2}, 0, {39, 40}, {0, 0}, 2},
      {"direction 5", kSetnpcdirection, {-4, 5}, 0, {39, 40}, {0, 0}, 1},
      {"walk right 3", kWalknpc, {-4, 1, 3}, 0, {39, 40}, {-60, 0}, 1},
      {"walk up 2", kWalknpc, {-4, 0, 2}, 0, {39, 40}, {0, 40}, 0},
      {"walk down -1", kWalknpc, {-4, 2, -1}, 0, {39, 40}, {0, 20}, 2},
      {"walk left", kWalknpc, {-4, 3, 1}, 0, {39, 40}, {20, 0}, 3},
      {"walk direction 7", kWalknpc, {-4, 7, 3}, 0, {39, 40}, {0, 0}, 2},
      {"tile position clamped", kSetnpcposition, {-4, 12, 3}, 0, {180, 60}, {0, 0}, 2},
      {"tile position at -1", kSetnpcposition, {-4, -1, -1}, 0, {0, 0}, {0, 0}, 2},
      {"pixel position clamped", kPutnpc, {-4, -15, 700}, 0, {0, 180}, {0, 0}, 2},
      {"pixel position kept", kPutnpc, {-4, 170, 7}, 0, {170, 7}, {0, 0}, 2},
      {"pixel position past the last tile", kPutnpc, {-4, 185, 7}, 0, {180, 7}, {0, 0}, 2},
      {"unresolved", kPutnpc, {-301, 5, 5}, 0, {39, 40}, {0, 0}, 2},
      {"id without an NPC", kSetnpcposition, {5, 1, 1}, 0, {39, 40}, {0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // n refers to the slot itself, so this undoes what the previous case did. Pixel 39 lies in
    // column 1, which shows that npcx rounds down. Off this map positions are clamped, so column
    // 12 and pixel 185 both become 180, the start of the last tile.
    n.x = 39, n.y = 40, n.xgo = n.ygo = 0, n.dir = 2;
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_EQ((XYPair{n.x, n.y}), c.pos);
    EXPECT_EQ((XYPair{n.xgo, n.ygo}), c.go);
    EXPECT_EQ(n.dir, c.dir);
    EXPECT_TRUE(reports.empty());
  }
  // Wrapping map: positions wrap.
  reinstall(true);
  place(3, enabled(1), 0, 0);
  // The map is 200 pixels wide, so -15 comes round to 185. In tiles, column 12 becomes 2 and row
  // -1 becomes 9.
  run_command(kPutnpc, {-4, -15, 7});
  EXPECT_EQ(state_play.npc[3].x, 185);
  run_command(kSetnpcposition, {-4, 12, -1});
  EXPECT_EQ((XYPair{state_play.npc[3].x, state_play.npc[3].y}), (XYPair{40, 180}));
  // An empty slot is written silently.
  run_command(kSetnpcposition, {-100, 2, 3});
  // Slot 99 holds no NPC, yet its position fields are changed.
  EXPECT_EQ((XYPair{state_play.npc[99].x, state_play.npc[99].y}), (XYPair{40, 60}));
  EXPECT_EQ(run_command(kNpcpixelx, {-101}), 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(NpcCommandsTest, WalkingStateFramesExtrasAndZ) {
  NpcInstance& n = place(3, enabled(1), 40, 40);
  EXPECT_EQ(run_command(kNpciswalking, {-4}), 0);
  EXPECT_EQ(run_command(kNpcisnotwalking, {-4}), 1);
  // An NPC counts as walking while it has a movement override or pixels left to go; either is
  // enough, as this and the ygo check below show.
  n.movement_override.mode = 2;
  EXPECT_EQ(run_command(kNpciswalking, {-4}), 1);
  EXPECT_EQ(run_command(kNpcisnotwalking, {-4}), 0);
  n.movement_override.mode = 0;
  n.ygo = -3;
  EXPECT_EQ(run_command(kNpciswalking, {-4}), 1);
  // For a reference that leads nowhere both questions answer 0, so one isn't simply the opposite
  // of the other.
  EXPECT_EQ(run_command(kNpciswalking, {-400}), 0);
  EXPECT_EQ(run_command(kNpcisnotwalking, {-400}), 0);

  run_command(kSetnpcframe, {-4, 7});
  // The frame is kept in wtog as a multiple of WTOG_TICKS and limited to 0 or 1: 7 becomes 1 and
  // -2 becomes 0. Reading divides again, so one tick short of the multiple is still frame 0.
  EXPECT_EQ(n.wtog, WTOG_TICKS());
  EXPECT_EQ(run_command(kNpcframe, {-4}), 1);
  run_command(kSetnpcframe, {-4, -2});
  EXPECT_EQ(n.wtog, 0);
  n.wtog = WTOG_TICKS() - 1;
  EXPECT_EQ(run_command(kNpcframe, {-4}), 0);

  run_command(kSetnpcextra, {-4, 2, 99});
  // The extras have the indices 0 to 2. Writing -1 or 3 is ignored without a report and must not
  // touch a neighbour.
  run_command(kSetnpcextra, {-4, -1, 5});
  run_command(kSetnpcextra, {-4, 3, 5});
  EXPECT_EQ(n.extra[0], 0);
  EXPECT_EQ(n.extra[1], 0);
  EXPECT_EQ(n.extra[2], 99);
  EXPECT_EQ(run_command(kNpcextra, {-4, 2}), 99);
  EXPECT_EQ(run_command(kNpcextra, {-4, 3}), 0);

  run_command(kSetnpcz, {-4, -12});
  EXPECT_EQ(run_command(kGetnpcz, {1}), -12);
  EXPECT_TRUE(reports.empty());
  const std::string deleted = "invalid NPC reference -9 (maybe the NPC was deleted?)";
  // getnpcz and setnpcz report a reference that fails, with a wording for each reason: an empty
  // slot, a number past the table, or an id with no copy.
  EXPECT_EQ(run_command(kGetnpcz, {-9}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kGetnpcz, deleted)}}));
  run_command(kSetnpcz, {-9, 4});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kSetnpcz, deleted)}}));
  EXPECT_EQ(state_play.npc[8].z, 0);
  run_command(kSetnpcz, {-301, 4});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kSetnpcz, "invalid NPC reference -301")}}));
  run_command(kSetnpcz, {6, 4});
  EXPECT_EQ(reports,
            (std::vector<Report>{{5, named(kSetnpcz, "invalid npc reference; no NPCs of ID 6 from pool 0 exist")}}));
}

TEST_F(NpcCommandsTest, BehaviourFlagsWithTheirInvertedSense) {
  NpcInstance& n = place(3, disabled(1), 40, 40);  // disabled NPCs are accepted
  struct Case {
    int32_t set;
    // A pointer to the member lets one loop check four flags. stored_when_on is false where the
    // field holds the opposite of what the command is told.
    bool NpcInstance::*field;
    bool stored_when_on;
  };
  for (const Case& c : {Case{472, &NpcInstance::ignore_walls, true}, Case{474, &NpcInstance::not_obstruction, false},
                        Case{476, &NpcInstance::suspend_use, false}, Case{478, &NpcInstance::suspend_move, false}}) {
    SCOPED_TRACE(c.set);
    for (int32_t on : {0, 1, 5, -1}) {
      // Any value but 0 turns the behaviour on, -1 included. The matching question has the next
      // command number and answers 1, not the value given.
      run_command(c.set, {-4, on});
      EXPECT_EQ(n.*c.field, on != 0 ? c.stored_when_on : !c.stored_when_on) << on;
      EXPECT_EQ(run_command(c.set + 1, {-4}), on != 0 ? 1 : 0) << on;
    }
    EXPECT_EQ(run_command(c.set + 1, {-5}), 0);
    EXPECT_EQ(reports, (std::vector<Report>{
                           {5, named(c.set + 1, "invalid NPC reference -5 (maybe the NPC was deleted?)")}}));
  }
}

TEST_F(NpcCommandsTest, PathingOverrides) {
  NpcInstance& n = place(3, enabled(1), 40, 40);
  place(0, enabled(2), 100, 100);
  n.stillticks = 12;
  run_command(kPathnpctotile, {-4, 50, -3, 0});
  // Mode 2 heads for a tile, mode 1 for another NPC, and 0 means no override.
  EXPECT_EQ(n.movement_override.mode, 2);
  EXPECT_EQ(n.movement_override.dest, (XYPair{50, -3}));  // not cropped
  EXPECT_EQ(n.stillticks, 12);
  // The target is a tile, so there is no NPC to name.
  EXPECT_EQ(run_command(kNpcpathingtarget, {-4}), 0);
  EXPECT_EQ(run_command(kNpciswalking, {-4}), 1);

  run_command(kPathnpctonpc, {-4, -1, 7, 30});
  // The target -1 is slot 0 and is stored as that slot number; npcpathingtarget turns it back into
  // -1. The tile destination is reset to (-1, -1), and the 7 counts as true.
  EXPECT_EQ(n.movement_override.mode, 1);
  EXPECT_EQ(n.movement_override.dest_npc, 0);
  EXPECT_EQ(n.movement_override.dest, (XYPair{-1, -1}));
  EXPECT_TRUE(n.movement_override.stop_when_npc_reached);
  EXPECT_EQ(n.movement_override.stop_after_stillticks, 30);
  EXPECT_EQ(n.stillticks, 0);
  EXPECT_EQ(run_command(kNpcpathingtarget, {-4}), -1);

  // A bad target leaves the override alone.
  run_command(kPathnpctonpc, {-4, -301, 0, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kPathnpctonpc, "invalid NPC reference -301")}}));
  EXPECT_EQ(n.movement_override.mode, 1);
  // Both references are checked, each reporting.
  run_command(kPathnpctonpc, {-50, -60, 0, 0});
  EXPECT_EQ(reports.size(), 2u);

  // setnpcmoves 0 doesn't stop an override being stored.
  run_command(478, {-4, 0});
  run_command(kPathnpctotile, {-4, 2, 2, 30});
  EXPECT_EQ(n.movement_override.mode, 2);
  // Comes from the new order: the flag set by the earlier chase doesn't carry over.
  EXPECT_FALSE(n.movement_override.stop_when_npc_reached);
  EXPECT_EQ(n.movement_override.stop_after_stillticks, 30);

  n.xgo = -33;
  n.ygo = 45;
  run_command(kStopnpcwalking, {-4});
  EXPECT_EQ(n.movement_override.mode, 0);
  // Stopping drops the whole tiles and keeps the rest of the current step, -33 leaving -13 and 45
  // leaving 5. The NPC still reaches a tile boundary, which is why it counts as walking below.
  EXPECT_EQ((XYPair{n.xgo, n.ygo}), (XYPair{-13, 5}));
  EXPECT_EQ(run_command(kNpciswalking, {-4}), 1);
}

// The destination scripts give is used as it stands: a tile beyond the map is
// never looked up, and the NPC heads for the map's edge nearest it.
TEST_F(NpcCommandsTest, APathToATileOutsideTheMapEndsAtTheNearestEdge) {
  NpcInstance& n = place(3, enabled(1), 40, 100);
  state_game.npool[0][1].speed = 4;
  run_command(kPathnpctotile, {-4, 50, 5, 0});
  // Starts from the NPC's own tile, (40, 100) in pixels, with the target the command stored.
  // Column 50 doesn't exist, so the search can at best end at (9, 5) and marks its path as
  // partial.
  AStarPathfinder search({2, 5}, {50, 5}, kPathingMaxSearch);
  search.CALCULATE(&n, true, false, true);
  // An empty path has no last tile to look at, so the test can't go on with one.
  ASSERT_FALSE(search.path.empty());
  EXPECT_TRUE(search.partial);
  EXPECT_EQ(search.path.back(), (XYPair{9, 5}));
  for (XYPair p : search.path) EXPECT_TRUE(p.x >= 0 && p.x < 10 && p.y >= 0 && p.y < 10) << p.x << "," << p.y;

  NPCMOVE_PATHFINDING_CHASE(n, state_game.npool[0][1]);
  // The chase orders one tile at a time: 20 pixels to the right, not the seven tiles to the edge.
  EXPECT_EQ((XYPair{n.xgo, n.ygo}), (XYPair{-20, 0}));  // a step right
  EXPECT_EQ(n.dir, 1);
}

TEST_F(NpcCommandsTest, WallsCameraAndSlice) {
  // The wall tile (4, 3) has walls on every side.
  place(3, enabled(1), 60, 60);  // tile (3, 3), left of it
  place(4, enabled(1), 80, 80);  // tile (4, 4), below it
  state_play.npc[3].ignore_walls = true;     // doesn't matter
  struct Case {
    int32_t ref, dir, result;
  };
  // Direction 1 from (3, 3) and direction 0 from (4, 4) both run into the wall tile at (4, 3). A
  // direction outside 0 to 3 or a reference past the table answers 0.
  for (const Case& c : {Case{-4, 1, 1}, Case{-4, 3, 0}, Case{-4, 0, 0}, Case{-5, 0, 1}, Case{-5, 2, 0},
                        Case{-4, 9, 0}, Case{-5, -1, 0}, Case{-400, 1, 0}}) {
    EXPECT_EQ(run_command(kChecknpcwall, {c.ref, c.dir}), c.result) << c.ref << " dir " << c.dir;
  }
  // Off the map's edge is a wall.
  place(5, enabled(1), 0, 0);
  EXPECT_EQ(run_command(kChecknpcwall, {-6, 3}), 1);

  place(10, enabled(4), 0, 0);
  gamedata_game.gen[genCameraMode] = 0;
  run_command(kCamerafollowsnpc, {4});
  EXPECT_EQ(gamedata_game.gen[genCameraMode], 1);
  // The camera keeps the slot number, 10, not the reference or the id the script gave.
  EXPECT_EQ(gamedata_game.gen[genCameraArg1], 10);
  gamedata_game.gen[genCameraMode] = 0;
  run_command(kCamerafollowsnpc, {-400});
  // A reference that can't be resolved leaves the camera as it was.
  EXPECT_EQ(gamedata_game.gen[genCameraMode], 0);

  EXPECT_EQ(run_command(kCreatenpc, {2, 1, 1, 0}), -300);
  const int32_t handle = run_command(kGetnpcslice, {-300});
  EXPECT_GT(handle, 0);
  // The script gets a handle that leads to the NPC's own slice; asking again returns the same
  // handle instead of making another.
  EXPECT_EQ(plotslices_entry(handle), state_play.npc[299].slice);
  EXPECT_EQ(run_command(kGetnpcslice, {-300}), handle);
  EXPECT_EQ(run_command(kGetnpcslice, {-11}), 0);  // no walkabout slice
  EXPECT_TRUE(reports.empty());
}

}  // namespace
