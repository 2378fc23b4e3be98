/*
 * Checks that NPC definitions and instances survive loading and saving, and what bad input leaves
 * behind. SetUp writes a game whose binsize.bin ends with 38, the definition record size that
 * LOADNPCD expects, so a test that wants another size writes the game again. Definitions travel
 * through npcd_lump, a file and LOADNPCD, while instances are read from and written to document
 * nodes. Bad input is judged by the values left in memory and, where a message is due, by the log.
 */
#include "gamedata/npcs.h"

#include "formats/reload.h"
#include "gamedatatest.h"
#include "support/maplumps.h"
#include "util/vector.h"

#include "os/paths.h"

#include <gtest/gtest.h>

namespace {

// An instance with the given fields set.
NpcInstance npc_with(std::initializer_list<std::pair<int32_t NpcInstance::*, int32_t>> fields) {
  NpcInstance npc;
  for (const auto& [field, value] : fields) npc.*field = value;
  return npc;
}

class NpcsTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38})));
  }
  void TearDown() override {
    GameDataTest::TearDown();
  }
};

// A definition lump is 7 header bytes, then 38 bytes a record: 19 fields of two bytes. Speed is
// field 3, so it sits at 7 + 6 for record 0 and at 7 + 76 + 6 for record 2. A speed of 10 is
// stored as 3 and a stored 3 loads as 10, so a 3 in memory can't survive the round trip and
// defs[2] comes back with 10.
TEST_F(NpcsTest, DefinitionsRoundTripWithTheSwappedSpeed) {
  std::vector<NpcDefinition> defs(3);
  for (int32_t f = 0; f < kNpcDefFields; ++f) SETNPCD(defs[1], f, 100 + f);
  defs[0].speed = 10;
  defs[2].speed = 3;
  const std::string lump = npcd_lump(defs);
  ASSERT_EQ(lump.size(), 7u + 3 * 38);
  EXPECT_EQ(lump.substr(7 + 6, 2), le16(3));       // speed 10 stored as 3
  EXPECT_EQ(lump.substr(7 + 76 + 6, 2), le16(3));  // and 3 too
  write_file_bytes("x.n00", lump);
  std::vector<NpcDefinition> back;
  LOADNPCD("x.n00", back);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].speed, 10);
  EXPECT_EQ(back[2].speed, 10);
  EXPECT_EQ(back[1], defs[1]);
  EXPECT_EQ(GETNPCD(back[1], 18), 118);
  EXPECT_EQ(npcd_lump(back), lump);
}

TEST_F(NpcsTest, ShortOrMismatchedDefinitionLumps) {
  write_file_bytes("seven.n", std::string(7, '\0'));
  // Starts with five entries so that the single one left afterwards shows the old contents being
  // replaced.
  std::vector<NpcDefinition> defs(5);
  LOADNPCD("seven.n", defs);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].palette, -1);
  EXPECT_EQ(defs[0].speed, 4);
  EXPECT_EQ(log_count("NPC data is corrupt or missing, seven.n is length 7"), 1);

  // A record size of 0 must not divide by zero; other sizes (39 too) read nothing.
  for (int32_t size : {0, 39, 40}) {
    SCOPED_TRACE(size);
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, size})));
    write_file_bytes("x.n", npcd_lump({}) + std::string(80, '\x05'));
    LOADNPCD("x.n", defs);
    ASSERT_GE(defs.size(), 1u);
    EXPECT_EQ(defs[0], NpcDefinition{});
    EXPECT_GE(log_count("LOADNPCD: maxNPCDataField not updated"), 1);
  }
  // The size is the game's data: an error in it, never a bug report.
  EXPECT_EQ(log_count("(BUG)"), 0);
}

TEST_F(NpcsTest, DefinitionsThatCantBeReadHoldTheDefaults) {
  // A new definition: palette -1 (the sprite's own), speed 4, every other field 0.
  auto expect_defaults = [](const NpcDefinition& def) {
    for (int32_t f = 0; f < kNpcDefFields; ++f) {
      SCOPED_TRACE(f);
      EXPECT_EQ(GETNPCD(def, f), f == 1 ? -1 : f == 3 ? 4 : 0);
    }
  };
  std::vector<NpcDefinition> defs(2);
  SETNPCD(defs[0], 3, 10);
  LOADNPCD("missing.n00", defs);  // no lump
  ASSERT_EQ(defs.size(), 1u);
  expect_defaults(defs[0]);
  write_file_bytes("empty.n00", "");  // a zero-sized lump
  defs.assign(1, {});
  SETNPCD(defs[0], 1, 7);
  LOADNPCD("empty.n00", defs);
  ASSERT_EQ(defs.size(), 1u);
  expect_defaults(defs[0]);
}

TEST_F(NpcsTest, FieldAccessByIndex) {
  NpcDefinition def;
  // Valid indexes run from 0 to 18, so these are the nearest bad ones on either side. A bad write
  // changes nothing and a bad read gives 0.
  for (int32_t bad : {19, -1}) {
    SETNPCD(def, bad, 5);
    EXPECT_EQ(GETNPCD(def, bad), 0);
  }
  EXPECT_EQ(def, NpcDefinition{});
  EXPECT_EQ(log_count("SetNPCD: 19 is an invalid integer offset"), 1);
  EXPECT_EQ(log_count("GetNPCD: -1 is an invalid integer offset"), 1);
  EXPECT_EQ(GLOBAL_NPCDEF_FILENAME(2), workingdir + "/globalnpcs2.n");
}

TEST_F(NpcsTest, InstanceNodesWithOffsetsAndOddChildren) {
  DocumentPtr doc = make_document(Tree{"npcx", {Tree{"id", 0}, Tree{"x", 5}, Tree{"y", 6},
                                                Tree{"extra", 4, {Tree{"int", 1}}}, Tree{"extra", 2, {Tree{"int", 8}}}}});
  NpcInstance npc;
  // The offset counts tiles of 20 pixels and is added on loading: x is 5 + 2 * 20 = 45 and y is 6
  // - 20 = -14. The stored id is one less than the id in memory.
  LOAD_NPC_INSTANCE(RELOAD::DOCUMENTROOT(doc.get()), npc, XYPair{2, -1});
  EXPECT_EQ(npc.id, 1);
  EXPECT_EQ(npc.x, 45);
  EXPECT_EQ(npc.y, -14);
  EXPECT_EQ(npc.extra[2], 8);
  EXPECT_EQ(log_count("load_npc_instance: loading npc data into a node misnamed \"npcx\""), 1);
  EXPECT_EQ(log_count("bad npc extra 4"), 1);
  DocumentPtr empty = make_document(Tree{"npc", {Tree{"x", 5}}});
  // npc still holds id 1 from the load above, so the 0 shows that a node without an id resets the
  // field.
  LOAD_NPC_INSTANCE(RELOAD::DOCUMENTROOT(empty.get()), npc, XYPair{0, 0});
  EXPECT_EQ(npc.id, 0);

  DocumentPtr out = make_document(Tree{"npcs", {Tree{"other"}}});
  NpcInstance one = npc_with({{&NpcInstance::x, 45}, {&NpcInstance::y, 10}, {&NpcInstance::id, 1}});
  SAVE_NPC_INSTANCES(RELOAD::DOCUMENTROOT(out.get()), std::span(&one, 1));
  EXPECT_EQ(log_count("WARNING: saving NPC instances to a Reload node that already has 1 children!"), 1);
  // Saving takes the offset off again: 45 - 2 * 20 = 5. The index 4 becomes the node's content,
  // which the lookup below relies on.
  SAVE_NPC_INSTANCE(RELOAD::DOCUMENTROOT(out.get()), 4, one, XYPair{2, 0});
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(RELOAD::GETCHILDBYCONTENT(RELOAD::DOCUMENTROOT(out.get()), 4, "npc"), "x"), 5);
}

}  // namespace
