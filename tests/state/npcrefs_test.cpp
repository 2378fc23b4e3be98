/*
 * Resolves script references to NPC instances, NPC definitions and doors, and checks both the
 * answer and the exact error text. A negative reference -n names slot n - 1, while 0 and above
 * name a definition in a pool. The fixture fills a few slots and points the debug hooks at
 * script_errors; report() drains that list, so a check sees just the reports made since the one
 * before.
 */
#include "state/npcrefs.h"

#include "../gamedata/gamedatatest.h"
#include "gamedata/gen.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "support/maplumps.h"

#include "os/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> script_errors;

// Scripts running command "cmd"; every report lands in script_errors.
class NpcRefsTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    debug_hooks.interpreter_running = [] { return true; };
    debug_hooks.INTERPRETER_CONTEXT_NAME = [] { return std::string("cmd: "); };
    // The level is put in front and the context name arrives inside the message, so "5 cmd: ..."
    // checks both.
    debug_hooks.SCRIPTERR = [](const std::string& msg, int level) {
      script_errors.push_back(std::to_string(level) + " " + msg);
    };
    script_errors.clear();
    reset_currentmap();
    state_game.npool[0].assign(5, NpcDefinition{});  // ids 0..4
    state_game.npool[1].assign(5, NpcDefinition{});
    place(0, 3, 1);    // definition 3 of pool 1
    place(4, 3, 0);    // definition 3 twice
    place(9, 3, 0);
    place(12, -2, 0);  // definition 2, disabled
    place(299, 0, 0);
  }
  // Definition def of pool in slot; a negative def is -def disabled.
  static void place(int32_t slot, int32_t def, int32_t pool) {
    // Ids keep one step away from zero because 0 means an empty slot: 3 becomes 4 and -2 becomes
    // -3. Definition 0 can't be placed disabled this way, as it has no negative.
    state_play.npc[slot].id = def >= 0 ? def + 1 : def - 1;
    state_play.npc[slot].pool = pool;
  }
  // The reports since the last call, "" for none.
  static std::string report() {
    std::string r;
    for (const std::string& e : script_errors) r += (r.empty() ? "" : " | ") + e;
    script_errors.clear();
    return r;
  }

 private:
  DebugHooksGuard hooks_;
};

TEST_F(NpcRefsTest, ReferencesResolveToInstanceSlots) {
  // Slot references are checked for range only: -6 gives slot 5 although it is empty. An ID counts
  // the enabled instances from its pool in slot order, so ID 3 in pool 0 finds slot 4 as copy 0,
  // slot 9 as copy 1 and nothing as copy 2.
  const struct {
    int32_t ref, copy, pool;
    int32_t slot;
  } cases[] = {
      {-1, 0, 0, 0},     {-300, 0, 0, 299}, {-301, 0, 0, -1}, {-13, 0, 0, 12},  // a disabled instance by slot
      {-6, 7, 9, 5},                                                           // slot refs ignore copy and pool
      {3, 0, 0, 4},      {3, 1, 0, 9},      {3, 2, 0, -1},    {3, 0, 1, 0},    // pool 1's own
      {2, 0, 0, -1},                                                           // only disabled instances
      {0, 0, 0, 299},    {5, 0, 0, -1},     {1, 0, 2, -1},    {0, 0, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ref) + " copy " + std::to_string(c.copy) + " pool " + std::to_string(c.pool));
    EXPECT_EQ(GETNPCREF(c.ref, c.copy, c.pool), c.slot);
  }
  EXPECT_EQ(report(), "");
}

TEST_F(NpcRefsTest, ValidNpcReportsWhatItCannotFind) {
  // Stricter than GETNPCREF: the empty slot 1 behind -2 is an error here, though the disabled
  // instance behind -13 passes. The level passed in is the level reported.
  const struct {
    int32_t ref, level, pool;
    int32_t slot;
    const char* message;
  } cases[] = {
      {-1, 5, 0, 0, ""},
      {-300, 5, 0, 299, ""},
      {-13, 5, 0, 12, ""},
      {-301, 5, 0, -1, "5 cmd: invalid NPC reference -301"},
      {-2, 4, 0, -1, "4 cmd: invalid NPC reference -2 (maybe the NPC was deleted?)"},
      {3, 5, 0, 4, ""},
      {2, 5, 0, -1, "5 cmd: invalid npc reference; no NPCs of ID 2 from pool 0 exist"},
      {3, 5, 1, 0, ""},
      {1, 5, 1, -1, "5 cmd: invalid npc reference; no NPCs of ID 1 from pool 1 exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(GET_VALID_NPC(c.ref, c.level, c.pool), c.slot);
    EXPECT_EQ(report(), c.message);
  }
}

TEST_F(NpcRefsTest, ValidNpcIdPoolGivesTheDefinitionBehindAReference) {
  state_play.npc[20].id = -(7 + 1);  // disabled, of a definition the pool lacks
  // Pool -1 means that none was given: an ID then uses pool 0 and a slot reference the instance's
  // own pool. An ID needs a definition, not an instance, so 4 is accepted though nobody is placed
  // from it. Slot 0's id 4 gives definition 3; slot 20's -8 gives 7, past the five in the pool.
  const struct {
    int32_t ref, pool;
    bool ok;
    int32_t id, out_pool;
    const char* message;
  } cases[] = {
      {4, -1, true, 4, 0, ""},
      {2, 1, true, 2, 1, ""},
      {5, 1, false, 0, 0, "5 cmd: invalid NPC ID 5"},
      {1, 2, false, 0, 0, "5 cmd: invalid NPC pool 2"},
      {-1, -1, true, 3, 1, ""},   // instance 0's definition and pool
      {-13, -1, true, 2, 0, ""},  // disabled: its definition all the same
      {-5, 0, false, 0, 0,
       "5 cmd: npc pool argument is only allowed when using an NPC ID, but an NPC reference was used"},
      {-2, -1, false, 0, 0, "5 cmd: invalid NPC reference -2 (maybe the NPC was deleted?)"},
      {-21, -1, false, 0, 0,
       "5 cmd: NPC reference -21 is for a disabled NPC with invalid ID -8 (the map must be incompletely loaded)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ref) + " pool " + std::to_string(c.pool));
    int32_t id = 0, pool = 0;
    EXPECT_EQ(GET_VALID_NPC_ID_POOL(c.ref, c.pool, id, pool), c.ok);
    if (c.ok) {
      EXPECT_EQ(id, c.id);
      EXPECT_EQ(pool, c.out_pool);
    }
    EXPECT_EQ(report(), c.message);
  }
}

TEST_F(NpcRefsTest, DoorsOfTheCurrentMapAndOfOthers) {
  gamedata_game.gen[genHighestMap] = 2;
  GAMESTATE.map.current_map = 1;
  GAMESTATE.map.door[0] = {4, 5, true};
  GAMESTATE.map.door[99] = {6, 7, false};
  std::vector<DoorRecord> map2(100);
  map2[8] = {9, 10, true};
  // Map 1 has no doors in the file, so the ones found for it must come from GAMESTATE. Map -1
  // means the current map and reads the same doors.
  write_file_bytes(lumpprefix + ".dox", doors_lump({{}, {}, map2}));
  // A door number outside 0 to 99 fails without a report, while a bad map number is reported. Door
  // 99 is found although its exists flag is off; that question is left to VALID_DOOR.
  const struct {
    int32_t doorid, map;
    bool ok;
    DoorRecord door;
    const char* message;
  } cases[] = {
      {0, -1, true, {4, 5, true}, ""},
      {99, 1, true, {6, 7, false}, ""},
      {100, -1, false, {}, ""},
      {-1, 1, false, {}, ""},
      {8, 2, true, {9, 10, true}, ""},
      {100, 2, false, {}, ""},
      {0, 3, false, {}, "5 cmd: invalid map number 3"},
      {0, -2, false, {}, "5 cmd: invalid map number -2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.doorid) + " on " + std::to_string(c.map));
    DoorRecord door;
    EXPECT_EQ(GET_DOOR_ON_MAP(door, c.doorid, c.map), c.ok);
    if (c.ok) {
      EXPECT_EQ(door.x, c.door.x);
      EXPECT_EQ(door.y, c.door.y);
      EXPECT_EQ(door.exists, c.door.exists);
    }
    EXPECT_EQ(report(), c.message);
  }

  EXPECT_TRUE(VALID_DOOR(DoorRecord{1, 1, true}, 3));
  EXPECT_EQ(report(), "");
  EXPECT_FALSE(VALID_DOOR(DoorRecord{}, 3));
  EXPECT_EQ(report(), "5 cmd: invalid (non-existent) door object id 3");
  // The id serves only the message, and a negative one leaves the number out.
  EXPECT_FALSE(VALID_DOOR(DoorRecord{}, -1));
  EXPECT_EQ(report(), "5 cmd: invalid (non-existent) door object");
}

}  // namespace
