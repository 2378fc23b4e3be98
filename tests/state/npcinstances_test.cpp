/*
 * Checks how NPC instances are read from the placement lump, the RELOAD document and the old save
 * buffer, how the document is saved, and that cleaning a slot releases what it owns. The tests
 * share an array of 300 slots in which id 0 marks an empty slot and id n + 1 an instance of
 * definition n, negated when disabled. Stale ids are planted before some loads to show that slots
 * the input doesn't fill are emptied.
 */
#include "state/npcinstances.h"

#include "../gamedata/gamedatatest.h"
#include "formats/reload.h"
#include "slices/slices.h"
#include "support/maplumps.h"
#include "util/vector.h"

#include <gtest/gtest.h>

namespace {

// An instance with the given fields set.
NpcInstance npc_with(std::initializer_list<std::pair<int32_t NpcInstance::*, int32_t>> fields) {
  NpcInstance npc;
  for (const auto& [field, value] : fields) npc.*field = value;
  return npc;
}

class NpcInstancesTest : public GameDataTest {
 protected:
  std::vector<NpcInstance> npcs = std::vector<NpcInstance>(kMaxNpcInstances);
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38})));
  }
  void TearDown() override {
    // The slots hold slices and zones by pointer, so they are cleaned while the base fixture is
    // still set up.
    CLEANNPCL(npcs);
    GameDataTest::TearDown();
  }
};

TEST_F(NpcInstancesTest, PlacementsRoundTrip) {
  std::vector<NpcInstance> placed(300);
  placed[0] = npc_with({{&NpcInstance::x, 100}, {&NpcInstance::y, 0}, {&NpcInstance::id, 3}, {&NpcInstance::pool, 1}, {&NpcInstance::dir, 2}, {&NpcInstance::wtog, 1}});
  placed[1] = npc_with({{&NpcInstance::x, 30}, {&NpcInstance::y, 50}, {&NpcInstance::id, 1}});
  placed[299] = npc_with({{&NpcInstance::x, 20}, {&NpcInstance::y, 20}, {&NpcInstance::id, 2}});
  const std::string lump = npcl_lump(placed);
  // A 7-byte header and six blocks of 300 two-byte values: 7 + 6 * 600 = 3607. The x block comes
  // first, y starts at 600 and pool at 3000, and slot n's value is 2 * n bytes into its block.
  ASSERT_EQ(lump.size(), 3607u);
  EXPECT_EQ(lump.substr(7 + 2, 2), le16(2));          // x 30 / 20 = 1.5 rounds to 2
  EXPECT_EQ(lump.substr(7 + 600 + 2, 2), le16(2 + 1)); // y 50 / 20 = 2.5 rounds to 2, plus 1
  EXPECT_EQ(lump.substr(7 + 600, 2), le16(1));         // y 0 stored as 1
  write_file_bytes("x.l", patched_le16(lump, 7 + 3000 + 2 * 299, 2));  // slot 299's pool 2
  LOADNPCL("x.l", npcs);
  EXPECT_EQ(npcs[0].x, 100);
  EXPECT_EQ(npcs[0].y, 0);
  EXPECT_EQ(npcs[0].id, 3);
  EXPECT_EQ(npcs[0].pool, 1);
  EXPECT_EQ(npcs[0].dir, 2);
  EXPECT_EQ(npcs[0].wtog, 1);
  // A bad pool empties the slot through its id alone. The position is still loaded, so putting
  // back pool 0 and id 2 is enough for the lumps to match below.
  EXPECT_EQ(npcs[299].id, 0);
  EXPECT_EQ(npcs[299].pool, 2);
  EXPECT_EQ(log_count("Invalid pool_id 2 for NPC instance 299 in npc location file x.l"), 1);
  npcs[299].pool = 0;
  npcs[299].id = 2;
  write_file_bytes("x.l", lump);
  // Slot 1 now holds x 40 and y 40 instead of the 30 and 50 it was built from, but both pairs give
  // the same stored values, 2 and 3.
  EXPECT_EQ(npcl_lump(npcs), lump);
}

TEST_F(NpcInstancesTest, InstanceDocumentRoundTrip) {
  npcs[7] = npc_with({{&NpcInstance::x, 40}, {&NpcInstance::y, -20}, {&NpcInstance::z, 3}, {&NpcInstance::id, -6},
                      {&NpcInstance::pool, 1}, {&NpcInstance::ygo, 20}, {&NpcInstance::dir, 3}, {&NpcInstance::wtog, 2}});
  npcs[7].extra[1] = 9;
  npcs[7].not_obstruction = npcs[7].suspend_move = true;
  ASSERT_TRUE(SAVE_NPC_INSTANCES("n.reld", npcs));
  close_lazily_closed_files();
  DocumentPtr doc(RELOAD::LOADDOCUMENT("n.reld", RELOAD::kLoadAll));
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(doc.get());
  ASSERT_EQ(RELOAD::NUMCHILDREN(root), 1);
  RELOAD::Node* npc = RELOAD::FIRSTCHILD(root);
  EXPECT_EQ(RELOAD::GETINTEGER(npc), 7);
  // The definition is stored, 6 - 1 = 5, without the sign, so the disabled instance comes back
  // enabled with id 6.
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(npc, "id"), 5);
  EXPECT_TRUE(RELOAD::GETCHILDNODEEXISTS(npc, "ygo"));
  EXPECT_FALSE(RELOAD::GETCHILDNODEEXISTS(npc, "xgo"));
  EXPECT_TRUE(RELOAD::GETCHILDNODEEXISTS(npc, "edit"));

  std::vector<NpcInstance> back(300);
  // Slot 0 isn't in the document, so loading must empty it and release its zones, not just fill
  // slot 7.
  back[0].id = 4;
  V_NEW(back[0].zones, 1);
  LOAD_NPC_INSTANCES("n.reld", back);
  EXPECT_EQ(back[0].id, 0);
  EXPECT_EQ(back[0].zones, nullptr);
  const NpcInstance& n = back[7];
  EXPECT_EQ(n.id, 6);
  EXPECT_EQ(std::make_tuple(n.x, n.y, n.z, n.pool, n.xgo, n.ygo, n.dir, n.wtog), std::make_tuple(40, -20, 3, 1, 0, 20, 3, 2));
  EXPECT_EQ(n.extra[1], 9);
  EXPECT_TRUE(n.not_obstruction && n.suspend_move);
  EXPECT_FALSE(n.ignore_walls || n.suspend_use);
  CLEANNPCL(back);

  // Empty arrays save an empty "npcs"; a missing file changes nothing.
  CLEANNPCL(npcs);
  ASSERT_TRUE(SAVE_NPC_INSTANCES("e.reld", npcs));
  EXPECT_EQ(read_file_bytes("e.reld"), reload_lump(Tree{"npcs"}));
  npcs[3].id = 2;
  LOAD_NPC_INSTANCES("missing.reld", npcs);
  EXPECT_EQ(npcs[3].id, 2);
  EXPECT_EQ(log_count("LOAD_NPC_INSTANCES: load failed"), 1);
}

// A stored definition id must leave room for id + 1 and its negation.
TEST_F(NpcInstancesTest, SnapshotIdsOutsideTheirRangeLeaveTheSlotEmpty) {
  // Valid stored ids run from 0 to 2147483646, which becomes INT32_MAX. One more would overflow
  // when 1 is added, and 4294967298 is 2^32 + 2, which would pass as 2 if it were cut to 32 bits
  // before the check.
  const Tree doc{"npcs", {Tree{"npc", 3, {Tree{"id", 2147483647}, Tree{"x", 20}}},
                          Tree{"npc", 4, {Tree{"id", -1}}},
                          Tree{"npc", 5, {Tree{"id", int64_t{4294967298}}}},
                          Tree{"npc", 6, {Tree{"id", 2147483646}}}}};
  write_file_bytes("big.reld", reload_lump(doc));
  npcs[3].id = npcs[4].id = npcs[5].id = 9;
  LOAD_NPC_INSTANCES("big.reld", npcs);
  EXPECT_EQ(npcs[3].id, 0);
  EXPECT_EQ(npcs[4].id, 0);
  EXPECT_EQ(npcs[5].id, 0);
  EXPECT_EQ(npcs[6].id, INT32_MAX);
  EXPECT_EQ(log_count("WARNING: load_npc_instance: invalid npc id 2147483647; the slot is left empty"), 1);
  EXPECT_EQ(log_count("WARNING: load_npc_instance: invalid npc id -1; the slot is left empty"), 1);
  EXPECT_EQ(log_count("WARNING: load_npc_instance: invalid npc id 4294967298; the slot is left empty"), 1);
}

TEST_F(NpcInstancesTest, CleaningDeletesTheSliceAndZones) {
  npcs[2].id = 1;
  npcs[2].slice = NEWSLICE(nullptr);
  V_NEW(npcs[2].zones, 1);
  // The pointers must end up null, since TearDown cleans the same slot again.
  CLEANNPCINST(npcs[2]);
  EXPECT_EQ(npcs[2].slice, nullptr);
  EXPECT_EQ(npcs[2].zones, nullptr);
  EXPECT_EQ(npcs[2].id, 0);
}

TEST_F(NpcInstancesTest, OldSaveBuffer) {
  // Two NPCs: x, y, id, dir, frame, xgo, ygo blocks of two, then one more value.
  const std::vector<int32_t> buffer = {9, 10, 20, 200, 300, 1, 2, 3, 0, 1, 1, 0, 5, 6, 0, 7, 77};
  // Reading starts past the leading 9, and seven blocks of two end at 1 + 7 * 2 = 15. The last two
  // arguments are added to the positions: x 10 + 1000 = 1010, y 300 + 2000 = 2300. Ids are taken
  // as stored, without adding 1.
  int32_t index = 1;
  npcs[5].id = 9;
  DESERNPCL(npcs, index, buffer, 2, 1000, 2000);
  EXPECT_EQ(index, 15);
  EXPECT_EQ(npcs[0].x, 1010);
  EXPECT_EQ(npcs[1].y, 2300);
  EXPECT_EQ(npcs[0].id, 1);
  EXPECT_EQ(npcs[1].id, 2);
  EXPECT_EQ(npcs[1].dir, 0);
  EXPECT_EQ(npcs[1].xgo, 5);
  EXPECT_EQ(npcs[0].ygo, 6);
  EXPECT_EQ(npcs[5].id, 0);

  // More NPCs than slots: only the slots fill, and the index still skips every value.
  std::vector<int32_t> big(7 * 301, 1);
  index = 0;
  // Each block is 301 long although only 300 slots exist, so the index must advance by the
  // buffer's count; 7 * 300 would stop 7 values short.
  DESERNPCL(npcs, index, big, 301, 0, 0);
  EXPECT_EQ(index, 7 * 301);
  EXPECT_EQ(npcs[299].id, 1);
  EXPECT_EQ(log_count("DESERNPCL: NPC count 301 doesn't fit the 300 slots"), 1);
}

}  // namespace
