/*
 * Checks what using an NPC does and which NPC the use key finds. USENPC acts on an instance number
 * and leaves its results in shared state: the text box display, the script queue, the vehicle
 * state, the one-time marks and the NPC's own direction. FIND_USEABLE_NPC looks at the tile ahead
 * of the leader and gives that instance number, or -1. Both read the map that place() installs, so
 * a test calls place() first and then alters instance 0.
 */
#include "map/npcuse.h"

#include "map/textbox.h"
#include "script/triggers.h"
#include "slices/slices.h"
#include "state/currentmap.h"
#include "state/gamehooks.h"
#include "state/herowalkers.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"
#include "util/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One definition; instance 0 of it on tile (2, 3) facing down, the leader on
// (2, 2) facing down (toward it).
class NpcUseTest : public testing::Test {
 protected:
  void SetUp() override {
    init_slices();  // text boxes are built of slices
    // The first test expects exactly one queued script, so entries left by earlier tests have to
    // go.
    script_play.script_queue.clear();
    reset_vehiclestate();
  }
  void TearDown() override {
    // Using an NPC can set a one-time mark and open a box, and both live in globals that would
    // carry over into the next test.
    state_play.onetime.fill(0);
    CLEANUP_TEXT_BOX();
  }
  static void place(const NpcDefinition& def) {
    MapBuilder(std::vector<std::string>(6, "......")).npc_def(def).npc(0, {2, 3}, 2).install();
    SET_HEROPOS(0, {40, 40});
    HERODIR(0) = 2;
  }
};

TEST_F(NpcUseTest, EverythingTheDefinitionAsksForHappensInOrder) {
  NpcDefinition def;
  def.onetime = 6;
  def.script = 12;
  def.script_arg = 30;
  def.textbox = 4;
  def.vehicle = 3;
  place(def);
  ASSERT_TRUE(USENPC(kUseByKey, 0));
  // The party boards vehicle 2 (definition word 3) standing as instance 0.
  EXPECT_EQ(state_play.vstate.active, -1);
  // The definition's vehicle word is the vehicle number plus one, leaving 0 for none: 3 boards
  // vehicle 2.
  EXPECT_EQ(state_play.vstate.id, 2);
  EXPECT_EQ(state_play.vstate.npc, 0);
  EXPECT_EQ(state_play.text_box_display.box_id, 4);
  EXPECT_EQ(READBIT(state_play.onetime.data(), kTagElements, 0, 6), 1);
  ASSERT_EQ(script_play.script_queue.size(), 1u);
  const auto& f = *script_play.script_queue[0];
  EXPECT_EQ(f.script_id, 12);
  EXPECT_EQ(f.trigger_type, "NPC");
  EXPECT_EQ(f.trigger_loc, "NPC ID 0 at 40,60");
  ASSERT_EQ(f.argc, 2);
  EXPECT_EQ(f.args[0], 30);
  EXPECT_EQ(f.args[1], -1);
  EXPECT_EQ(state_play.npc[0].dir, 0);  // faces the leader
  // The direction it had before turning is kept with the box, so that the speaker can be turned
  // back when the conversation closes.
  EXPECT_EQ(state_play.text_box_display.speaker_old_dir, 2);
  EXPECT_EQ(state_play.text_box_display.speaker_npc, 0);
}

TEST_F(NpcUseTest, FacingAndSuspendedUse) {
  const struct {
    const char* what;
    int32_t facing, how;
    bool suspended, used;
    int32_t dir, old_dir;
  } cases[] = {
      {"turns to the leader", 0, kUseByKey, false, true, 0, 2},
      {"facing rule 2 never turns", 2, kUseByKey, false, true, 2, -1},
      {"suspended use", 0, kUseByTouch, true, false, 2, 77},
      {"a script forces a suspended use and never turns it", 0, kUseByScript, true, true, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NpcDefinition def;
    def.facing = c.facing;
    def.textbox = 1;
    place(def);
    state_play.npc[0].suspend_use = c.suspended;
    // 77 and -7 are markers that show whether USENPC wrote the fields. A refused use leaves both,
    // and a use without a turn stores -1 as the old direction.
    state_play.text_box_display.speaker_old_dir = 77;
    state_play.text_box_display.box_id = -7;
    EXPECT_EQ(USENPC(c.how, 0), c.used);
    EXPECT_EQ(state_play.npc[0].dir, c.dir);
    EXPECT_EQ(state_play.text_box_display.speaker_old_dir, c.old_dir);
    EXPECT_EQ(state_play.text_box_display.box_id, c.used ? 1 : -7);
  }
}

TEST_F(NpcUseTest, OnlyLiveInstancesCanBeUsed) {
  place(NpcDefinition{});
  EXPECT_TRUE(USENPC(kUseByKey, 0));  // nothing to do still counts as used
  EXPECT_FALSE(USENPC(kUseByKey, -1));
  // One past the last valid index, so this is refused by the range check and not by the state of a
  // slot.
  EXPECT_FALSE(USENPC(kUseByScript, kMaxNpcInstances));
  EXPECT_FALSE(USENPC(kUseByScript, 1));  // an empty slot
  state_play.npc[0].id = -1;                         // disabled
  EXPECT_FALSE(USENPC(kUseByScript, 0));
}

TEST_F(NpcUseTest, TheUseKeyFindsNpcsOnWalkingOntoOrAwayFromTheTileAhead) {
  const struct {
    const char* what;
    XYPair pos, go;
    int32_t found;
    // An NPC found while walking away is turned round to finish on the tile it left. At y 68 with
    // ygo -12 it was bound for 80; afterwards ygo is 8, which brings it back to 60.
    XYPair go_after;
  } cases[] = {
      {"standing on it", {40, 60}, {0, 0}, 0, {0, 0}},
      {"walking onto it", {40, 72}, {0, 12}, 0, {0, 12}},
      {"walking away from it", {40, 68}, {0, -12}, 0, {0, 8}},
      {"walking away sideways", {52, 60}, {-8, 0}, 0, {12, 0}},
      {"walking past beside it", {68, 60}, {-12, 0}, -1, {-12, 0}},
      {"off the grid on both axes", {44, 64}, {4, 4}, -1, {4, 4}},
      {"elsewhere", {80, 80}, {0, 0}, -1, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    place(NpcDefinition{});
    // place() sets it down on a whole tile, so the position in the middle of a step is written
    // over it.
    state_play.npc[0].x = c.pos.x;
    state_play.npc[0].y = c.pos.y;
    state_play.npc[0].xgo = c.go.x;
    state_play.npc[0].ygo = c.go.y;
    EXPECT_EQ(FIND_USEABLE_NPC(), c.found);
    EXPECT_EQ((XYPair{state_play.npc[0].xgo, state_play.npc[0].ygo}), c.go_after);
  }
}

TEST_F(NpcUseTest, TheUseKeySkipsStepOnSuspendedAndRiddenNpcs) {
  NpcDefinition step_on;
  step_on.activation = 2;
  // Variant 0 has step-on activation, 1 has its use suspended and 2 is being ridden. All three
  // stand on the tile ahead and would otherwise be found.
  for (int32_t variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    place(variant == 0 ? step_on : NpcDefinition{});
    state_play.npc[0].suspend_use = variant == 1;
    state_play.vstate = VehicleState{};
    if (variant == 2) state_play.vstate.active = -1;
    EXPECT_EQ(FIND_USEABLE_NPC(), -1);
    state_play.vstate = VehicleState{};
  }
}

}  // namespace
