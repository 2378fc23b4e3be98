// Slice motion, hit tests and drawing options from scripts: the point,
// overlap and containment tests, clamping, the two searches, velocities and
// timed moves, waitforslice, and opacity and blending.
#include "commands/slicecmdtest.h"

#include "../ui/uitest.h"
#include "gfx/frame.h"
#include "script/fibrerig.h"
#include "slices/slicemap.h"
#include "slices/slicesprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace slicecmdtest;

// The commands take handles, so the helpers hand out handles, and slice_of leads back to the slice
// for direct writes and checks.
class SliceMotionCommandsTest : public SliceCommandTest {
 protected:
  // A w x h container on the script layer (at screen 0, 0) at (x, y).
  int32_t box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t lookup = 0) {
    const int32_t handle = container(lookup, w, h);
    slice_of(handle)->X = x;
    slice_of(handle)->Y = y;
    return handle;
  }
  // x and y count from the parent's corner. The box starts on the script layer and then moves
  // under its parent, behind the siblings made earlier; the searches' expected indices depend on
  // that order.
  int32_t box_in(int32_t parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t lookup = 0) {
    const int32_t handle = box(x, y, w, h, lookup);
    SETSLICEPARENT(slice_of(handle), slice_of(parent));
    return handle;
  }
  // Advances the whole tree from its root, as a game tick does, not just the slice under test.
  static void ticks(int32_t n) {
    for (int32_t i = 0; i < n; i++) ADVANCESLICE(state_game.SliceTable.Root);
  }
};

// Rectangles are half open: a box at x 0 with width 10 covers pixels 0 to 9, so a point at 9 hits
// and one at 10 misses.
TEST_F(SliceMotionCommandsTest, PointOverlapAndContainmentOnFreshScreenRectangles) {
  const int32_t a = box(0, 0, 10, 10);
  const int32_t right = box(10, 0, 10, 10), overlapping = box(9, 0, 10, 10);
  // inside ends at 2 + 8 = 10, exactly on a's edge, and still counts as contained; beyond ends at
  // 11.
  const int32_t inside = box(2, 2, 8, 8), beyond = box(2, 2, 9, 8);
  // far ends at INT32_MAX - 50 + 100, past the largest int32_t. An edge worked out in 32 bits
  // would wrap to a negative number, and both tests on far would answer 0.
  const int32_t far = box(INT32_MAX - 50, 0, 100, 10), far_inside = box(INT32_MAX - 40, 0, 10, 10);
  slice_of(a)->ScreenX = 500;  // stale: the tests refresh first
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
  };
  const Case cases[] = {
      {"point at the last pixel", kSlicecollidepoint, {a, 9, 9}, 1},
      {"point on the right edge", kSlicecollidepoint, {a, 10, 5}, 0},
      {"point at the first pixel", kSlicecollidepoint, {a, 0, 0}, 1},
      {"sharing an edge", kSlicecollide, {a, right}, 0},
      {"one pixel of overlap", kSlicecollide, {a, overlapping}, 1},
      {"contains itself", kSlicecontains, {a, a}, 1},
      {"contains a slice inside", kSlicecontains, {a, inside}, 1},
      {"one pixel beyond the right edge", kSlicecontains, {a, beyond}, 0},
      {"a point near the end of the integers", kSlicecollidepoint, {far, INT32_MAX - 10, 5}, 1},
      {"containment near the end of the integers", kSlicecontains, {far, far_inside}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
  }
  EXPECT_TRUE(reports.empty());
  // The second handle only when the first passed.
  for (const int32_t cmd : {kSlicecollide, kSlicecontains, kClampslice}) {
    // Both handles are bad, yet one report is expected. The count is 1 again after the next
    // command, so run_command has to start with an empty list; the exact comparisons of reports
    // elsewhere rely on that.
    run_command(cmd, {0, 0});
    EXPECT_EQ(reports.size(), 1u);
    run_command(cmd, {a, 0});
    EXPECT_EQ(reports.size(), 1u);
  }
}

// The bounds span x 50 to 70 and y 20 to 40. At X 45 the slice spans 45 to 75 and passes both
// sides; the left side decides, so it ends up at 50 to 80.
TEST_F(SliceMotionCommandsTest, ClampsliceKeepsTheLeadingEdgeInside) {
  const int32_t bounds = box(50, 20, 20, 20);
  const int32_t wide = box(45, 10, 30, 10);
  run_command(kClampslice, {wide, bounds});
  EXPECT_EQ(slice_of(wide)->X, 50);  // was left of the bounds: left edges meet
  EXPECT_EQ(slice_of(wide)->Y, 20);
  // Now x spans 55 to 85 and y 35 to 45, past the far sides only. X becomes 70 - 30 = 40 and Y 40
  // - 10 = 30, and X isn't pushed back to 50 afterwards.
  slice_of(wide)->X = 55;
  slice_of(wide)->Y = 35;
  run_command(kClampslice, {wide, bounds});
  EXPECT_EQ(slice_of(wide)->X, 40);  // right edges meet, 10 pixels out on the left
  EXPECT_EQ(slice_of(wide)->Y, 30);
  EXPECT_TRUE(reports.empty());

  // The refusal has to come before any write: with X at 0, left of the bounds, a clamp that still
  // went through would show as 50.
  slice_of(wide)->Fill = -1;
  slice_of(wide)->X = 0;
  run_command(kClampslice, {wide, bounds});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "clampslice: SliceClamp cannot move slices with .Fill=ON"}}));
  EXPECT_EQ(slice_of(wide)->X, 0);
}

TEST_F(SliceMotionCommandsTest, SliceatpixelWalksPreOrderPastSpecialsAndClippedMisses) {
  // Under a 100x100 parent, at point (12, 12): A holds A1; B is invisible and
  // holds B1; C clips and misses, hiding C1; D misses without clipping, so D1
  // shows; the Special S never matches but its child S1 does.
  const int32_t parent = box(0, 0, 100, 100);
  // The lookup codes identify the slices in the table below, since handles are known only at run
  // time.
  const int32_t a = box_in(parent, 0, 0, 50, 50, 1);
  const int32_t a1 = box_in(a, 10, 10, 10, 10, 2);
  const int32_t b = box_in(parent, 0, 0, 20, 20, 3);
  const int32_t b1 = box_in(b, 0, 0, 20, 20, 4);
  // c spans 60 to 70 and misses the point, but its child lies at 60 - 60 = 0 and would be hit.
  // Only c's clipping keeps code 6 out of the results.
  const int32_t c = box_in(parent, 60, 60, 10, 10, 5);
  box_in(c, -60, -60, 20, 20, 6);
  const int32_t d = box_in(parent, 60, 60, 10, 10, 7);
  const int32_t d1 = box_in(d, -60, -60, 20, 20, 8);
  // At 30x30 this slice covers the point, so code 9 stays out of the results because of its type
  // alone.
  Slice* special = NEWSLICEOFTYPE(slSpecial, slice_of(parent), 9);
  special->Width = special->Height = 30;
  const int32_t s1 = box_in(handle_of(special), 0, 0, 20, 20, 10);
  slice_of(b)->Visible = 0;
  slice_of(c)->Clip = -1;
  // At -500 none of these slices would cover the point, so a hit proves that positions are
  // refreshed before they are tested.
  for (const int32_t h : {a, a1, b, b1, c, d, d1, s1}) slice_of(h)->ScreenX = slice_of(h)->ScreenY = -500;

  struct Case {
    const char* what;
    int32_t n, descend, visible_only;
    int32_t found;  // lookup code of the match; for n < 0 the count
  };
  // Pre-order gives codes 1, 2, 3, 4, 8, 10: six matches, n 0 to 5. Visible only drops B together
  // with its child and leaves 1, 2, 8, 10, so index 2 is then code 8. Without descending, just A
  // and B match.
  const Case cases[] = {
      {"count, descending", -1, 1, 0, 6},
      {"count, visible only", -1, 1, 1, 4},
      {"count, children only", -1, 0, 0, 2},
      {"first", 0, 1, 0, 1},
      {"second is a child", 1, 1, 0, 2},
      {"an invisible slice", 2, 1, 0, 3},
      {"inside the invisible slice", 3, 1, 0, 4},
      {"below a missed slice that doesn't clip", 4, 1, 0, 8},
      {"below a Special slice", 5, 1, 0, 10},
      {"one too many", 6, 1, 0, 0},
      {"visible only skips the invisible subtree", 2, 1, 1, 8},
      {"children only", 1, 0, 0, 3},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.what);
    const int32_t result = run_command(kSliceatpixel, {parent, 12, 12, cs.n, cs.descend, cs.visible_only});
    // A negative n asks for the number of matches, another n for the handle of that match. Handle
    // 0 means there is no such match and must be caught before slice_of.
    if (cs.n < 0)
      EXPECT_EQ(result, cs.found);
    else
      EXPECT_EQ(result ? slice_of(result)->Lookup : 0, cs.found);
  }
  // Without the optional argument invisible slices count.
  EXPECT_EQ(run_command(kSliceatpixel, {parent, 12, 12, -1, 1}), 6);
  EXPECT_TRUE(reports.empty());
}

// Code 2 overlaps but is the slice's own child, and code 4 only touches it. That leaves 3 and the
// hidden 5, in this order.
TEST_F(SliceMotionCommandsTest, FindcollidingsliceNeverFindsTheSliceOrItsSubtree) {
  const int32_t parent = box(0, 0, 100, 100);
  const int32_t s = box_in(parent, 0, 0, 10, 10, 1);
  box_in(s, 0, 0, 10, 10, 2);
  box_in(parent, 5, 5, 10, 10, 3);
  box_in(parent, 10, 0, 10, 10, 4);  // shares an edge only
  Slice* hidden = slice_of(box_in(parent, 1, 1, 3, 3, 5));
  hidden->Visible = 0;
  EXPECT_EQ(slice_of(run_command(kFindcollidingslice, {parent, s, 0, 1}))->Lookup, 3);
  EXPECT_EQ(slice_of(run_command(kFindcollidingslice, {parent, s, 1, 1}))->Lookup, 5);
  EXPECT_EQ(run_command(kFindcollidingslice, {parent, s, -1, 1}), 2);
  // The optional fifth argument keeps to visible slices, which drops code 5 and turns the count of
  // 2 into 1.
  EXPECT_EQ(run_command(kFindcollidingslice, {parent, s, -1, 1, 1}), 1);
  EXPECT_EQ(run_command(kFindcollidingslice, {parent, s, 2, 1}), 0);
  EXPECT_TRUE(reports.empty());
  // Both handles are checked here and each bad one reports, unlike the overlap, containment and
  // clamping commands, which stop at the first.
  run_command(kFindcollidingslice, {0, 999, 0, 1});
  EXPECT_EQ(reports, (std::vector<Report>{{5, "findcollidingslice: invalid slice handle 0"},
                                          {5, "findcollidingslice: invalid slice handle 999"}}));
}

// A velocity of 3 for 4 ticks moves the slice 12 pixels, and further ticks add nothing because the
// velocity is cleared when its ticks run out. Ticks of -1 set no end; with 0 the velocity stays
// stored, so sliceismoving answers 1 although X stays put.
TEST_F(SliceMotionCommandsTest, VelocitiesRunForTheirTicks) {
  struct Case {
    const char* what;
    int32_t velocity_ticks, ticks_run;
    int32_t x_after, velocity_after;
    bool moving_after;
  };
  const Case cases[] = {
      {"4 ticks", 4, 4, 12, 0, false},
      {"stopped after its ticks", 4, 6, 12, 0, false},
      {"without end", -1, 10, 30, 3, true},
      {"0 ticks: still, yet moving", 0, 5, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t h = box(0, 0, 5, 5);
    run_command(kSetslicevelocityx, {h, 3, c.velocity_ticks});
    ticks(c.ticks_run);
    EXPECT_EQ(slice_of(h)->X, c.x_after);
    EXPECT_EQ(run_command(kGetslicevelocityx, {h}), c.velocity_after);
    EXPECT_EQ(run_command(kSliceismoving, {h}), c.moving_after ? 1 : 0);
  }
  const int32_t h = box(0, 0, 5, 5);
  // The arguments are x velocity, y velocity and the ticks for both. The next call replaces y's -1
  // for 3 ticks by -4 for 2, so three ticks give X 2 * 3 = 6 and Y -4 * 2 = -8.
  run_command(kSetslicevelocity, {h, 2, -1, 3});
  run_command(kSetslicevelocityy, {h, -4, 2});  // y only: x keeps its 3 ticks
  EXPECT_EQ(slice_of(h)->VelTicksX, 3);
  ticks(3);
  EXPECT_EQ(slice_of(h)->X, 6);
  EXPECT_EQ(slice_of(h)->Y, -8);
  EXPECT_EQ(run_command(kGetslicevelocityy, {h}), 0);
  run_command(kSetslicevelocity, {h, 1, 1, -1});
  run_command(kStopslice, {h});
  EXPECT_EQ(run_command(kSliceismoving, {h}), 0);
  EXPECT_EQ(slice_of(h)->VelTicksX, 0);
  EXPECT_TRUE(reports.empty());
}

TEST_F(SliceMotionCommandsTest, TimedMovesLandExactlyAndClearVelocities) {
  const int32_t h = box(0, 0, 5, 5);
  Slice* sl = slice_of(h);
  // An endless velocity on both axes; if the timed move left it in place, it would go on pushing
  // the slice after the landing.
  run_command(kSetslicevelocity, {h, 7, 7, -1});
  run_command(kMoveslicetoposition, {h, 10, 0, 3});
  EXPECT_EQ(sl->VelX, 0);
  EXPECT_EQ(sl->VelTicksY, 0);
  std::vector<int32_t> xs;
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(run_command(kSliceismoving, {h}), 1);
    ticks(1);
    xs.push_back(sl->X);
  }
  // The noted steps are the distance left over the ticks left, plus what the last rounding lost:
  // 10 / 3 = 3.33, 7 / 2 + 0.33 = 3.83, 3 / 1 - 0.17 = 2.83. Carrying the remainder on doesn't
  // keep the last step from landing on 10.
  EXPECT_EQ(xs, (std::vector<int32_t>{3, 7, 10}));  // steps 3.33, 3.83, 2.83 rounded
  EXPECT_EQ(run_command(kSliceismoving, {h}), 0);

  run_command(kMoveslicebyoffset, {h, 5, -6, 2});
  ticks(2);
  EXPECT_EQ(sl->X, 15);
  EXPECT_EQ(sl->Y, -6);
  // A velocity set afterwards ends the move.
  run_command(kMoveslicebyoffset, {h, 100, 0, 10});
  // No tick runs between these two calls, so the move ends before its first step, and the velocity
  // keeps its one tick for the checks below.
  run_command(kSetslicevelocityx, {h, 1, 1});
  EXPECT_EQ(sl->TargTicks, 0);
  EXPECT_TRUE(reports.empty());

  sl->X = 0;
  // A refused move must neither set a target nor clear the pending velocity, as an accepted one
  // would. That velocity then takes X from 0 to 1.
  run_command(kMoveslicetoposition, {h, 5, 5, 0});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kMoveslicetoposition, "ticks arg 0 mustn't be < 1")}}));
  run_command(kMoveslicebyoffset, {h, 5, 5, -3});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kMoveslicebyoffset, "ticks arg -3 mustn't be < 1")}}));
  ticks(2);
  EXPECT_EQ(sl->X, 1);  // only the velocity's one tick
  EXPECT_EQ(sl->TargTicks, 0);

  // Far apart: the step is worked out beyond 32 bits and an offset target saturates.
  reports.clear();
  run_command(kStopslice, {h});
  sl->X = -2000000000;
  // The distance is 4000000000, more than an int32_t holds. Half of it per tick leads from
  // -2000000000 to 0 and then onto the target.
  run_command(kMoveslicetoposition, {h, 2000000000, 0, 2});
  ticks(1);
  EXPECT_EQ(sl->X, 0);
  ticks(1);
  EXPECT_EQ(sl->X, 2000000000);
  run_command(kMoveslicebyoffset, {h, 500000000, 0, 1});
  EXPECT_EQ(sl->TargX, INT32_MAX);
  ticks(1);
  EXPECT_EQ(sl->X, INT32_MAX);
  EXPECT_TRUE(reports.empty());
}

TEST_F(SliceMotionCommandsTest, OpacityAndBlendingOfSpriteAndMapSlices) {
  const int32_t sprite = typed(slSprite);
  const int32_t rect = typed(slRectangle);
  const int32_t map_layer = handle_of(state_game.SliceTable.MapLayer[0]);
  // Read directly from the slice, because the getters don't show the stored opacity and mode while
  // blending is off.
  DrawOptions& opts = static_cast<SpriteSliceData*>(slice_of(sprite)->SliceData)->drawopts;
  struct Case {
    const char* what;
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    float opacity;
    int32_t blend, mode;
  };
  // The rows share one sprite and each starts from the state the previous one left, so their order
  // matters. Below 100 percent blending goes on; with it off, getopacity answers 100 and
  // getblendmode 0 although 0.99 and mode 2 stay stored.
  const Case cases[] = {
      {"opaque, blending off", kGetopacity, {sprite}, 100, 1.0f, 0, 0},
      {"150 percent keeps blending off", kSetopacity, {sprite, 150}, 0, 1.0f, 0, 0},
      {"100 percent keeps blending off", kSetopacity, {sprite, 100}, 0, 1.0f, 0, 0},
      {"-20 percent: 0 and blending on", kSetopacity, {sprite, -20}, 0, 0.0f, -1, 0},
      {"reads 0", kGetopacity, {sprite}, 0, 0.0f, -1, 0},
      {"99 percent", kSetopacity, {sprite, 99}, 0, 0.99f, -1, 0},
      {"reads 99", kGetopacity, {sprite}, 99, 0.99f, -1, 0},
      {"blending off", kSetblending, {sprite, 0}, 0, 0.99f, 0, 0},
      {"reads 100 while off", kGetopacity, {sprite}, 100, 0.99f, 0, 0},
      {"blending is off", kGetblending, {sprite}, 0, 0.99f, 0, 0},
      {"mode 2 switches blending on", kSetblendmode, {sprite, 2}, 0, 0.99f, -1, 2},
      {"reads mode 2", kGetblendmode, {sprite}, 2, 0.99f, -1, 2},
      {"blending on again", kSetblending, {sprite, 5}, 0, 0.99f, -1, 2},
      {"reads on", kGetblending, {sprite}, 1, 0.99f, -1, 2},
      {"off again", kSetblending, {sprite, 0}, 0, 0.99f, 0, 2},
      {"mode reads 0 while off", kGetblendmode, {sprite}, 0, 0.99f, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_command(c.cmd, c.args), c.result);
    EXPECT_FLOAT_EQ(opts.opacity, c.opacity);
    EXPECT_EQ(opts.blend, c.blend);
    EXPECT_EQ(opts.blend_mode, c.mode);
  }
  EXPECT_TRUE(reports.empty());

  run_command(kSetblendmode, {sprite, 3});
  EXPECT_EQ(reports, (std::vector<Report>{{5, named(kSetblendmode, "invalid blend mode 3")}}));
  EXPECT_EQ(opts.blend_mode, 2);

  run_command(kSetopacity, {map_layer, 50});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(run_command(kGetopacity, {map_layer}), 50);

  const std::string no_blending =
      " slices don't have blending settings. This command can only be used on Sprite or Map layer slices";
  struct Refusal {
    int32_t cmd;
    std::vector<int32_t> args;
    int32_t result;
    std::vector<Report> reports;
  };
  // Setters report a slice type without blending, while getters quietly answer as for an opaque
  // slice: 0, 0 and 100. A bad handle is reported even by a getter, which then answers 0 and not
  // 100.
  const Refusal refusals[] = {
      {kSetblending, {rect, 1}, 0, {{5, named(kSetblending, "Rectangle" + no_blending)}}},
      {kSetopacity, {rect, 50}, 0, {{5, named(kSetopacity, "Rectangle" + no_blending)}}},
      {kSetblendmode, {rect, 1}, 0, {{5, named(kSetblendmode, "Rectangle" + no_blending)}}},
      {kGetblending, {rect}, 0, {}},
      {kGetblendmode, {rect}, 0, {}},
      {kGetopacity, {rect}, 100, {}},
      {kGetopacity, {999}, 0, {{5, named(kGetopacity, "invalid slice handle 999")}}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.cmd);
    EXPECT_EQ(run_command(r.cmd, r.args), r.result);
    EXPECT_EQ(reports, r.reports);
  }
}

// waitforslice in a running script, over a fake tick loop in which the slice
// tree moves after the scripts ran.
class WaitforsliceTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    fibrerig::install_rig();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    // The lambda below captures nothing, so reports has static storage and would still hold the
    // messages of an earlier test.
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    set_up_map_mode_slices();
  }
  void TearDown() override {
    CLEANUP_GAME_SLICES();
    scripterr_dialog_seam = nullptr;
    UiTest::TearDown();
  }
  int32_t next_id = 100;
  // Also takes the script's first step, so on return a wait has begun and the slices have moved
  // once; a script that didn't have to wait has already ended.
  void start(scriptasm::Node body) {
    scriptasm::Script s;
    s.id = next_id++;
    s.root = body;
    fibrerig::add_script(s);
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    step();
  }
  void step() {
    fibrerig::run_step();
    ADVANCESLICE(state_game.SliceTable.Root);
  }
  // Steps until the script ends; the steps taken after its first (limit when it doesn't).
  int32_t steps_to_end(int32_t limit = 20) {
    // nowscript is -1 when no script is left. The limit keeps a wait without end from hanging the
    // test.
    int32_t n = 0;
    while (script_play.nowscript >= 0 && n < limit) {
      step();
      n++;
    }
    return n;
  }
  static Slice* new_box() { return NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer); }
};

TEST_F(WaitforsliceTest, EndsWhenTheSliceStopsOrIsFreed) {
  using namespace scriptasm;
  Slice* moving = new_box();
  const int32_t h = CREATE_PLOTSLICE_HANDLE(moving);
  moving->VelX = 2;
  moving->VelTicksX = 3;
  // start uses the first of the three velocity ticks (X 2), two steps use the others (X 4 and 6),
  // and the third step finds the slice still and ends the script.
  start(do_(cmd(kWaitforslice, h)));  // moved once after the first step
  EXPECT_EQ(steps_to_end(), 3);
  EXPECT_EQ(moving->X, 6);

  SETSLICETARG(moving, 0, 0, 4);
  start(do_(cmd(kWaitforslice, h)));
  EXPECT_EQ(steps_to_end(), 4);
  EXPECT_EQ(moving->X, 0);

  // A velocity with 0 ticks never moves the slice, yet the wait goes on.
  moving->VelX = 1;
  moving->VelTicksX = 0;
  start(do_(cmd(kWaitforslice, h)));
  // Reaching the limit shows that the script is still waiting, which the deletion below needs.
  EXPECT_EQ(steps_to_end(5), 5);
  EXPECT_TRUE(reports.empty());
  // The slice goes while the script waits on it; the next step finds the handle dead, reports it
  // and ends the wait. The pointer moving must not be used from here on, only h.
  DELETESLICE(moving);
  EXPECT_EQ(steps_to_end(), 1);
  EXPECT_EQ(reports, (std::vector<Report>{{2, named(kWaitforslice, "slice handle " + std::to_string(h) +
                                                                       " has already been deleted")}}));

  // A still slice ends the wait at its first test; a bad handle doesn't wait.
  Slice* still = new_box();
  // The first test of the slice comes a step after the command, so even a still slice costs one
  // step. With the bad handle below, the script is over when start returns.
  start(do_(cmd(kWaitforslice, CREATE_PLOTSLICE_HANDLE(still))));
  EXPECT_EQ(steps_to_end(), 1);
  start(do_(cmd(kWaitforslice, 999)));
  EXPECT_EQ(script_play.nowscript, -1);
}

}  // namespace
