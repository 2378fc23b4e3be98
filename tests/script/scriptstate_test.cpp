/*
 * Sets up script records by hand and checks where their variables land. OLDSCRIPTSTATE_INIT fills
 * the record at a given index of scrat and gives it slots on script_heap from where the record
 * below ends, so the tests fill the indexes from 0 up. The variable calls then work through
 * nowscript, and the searches for a parent or ancestor go down the records within one fibre. An
 * empty string from the set-up call means success.
 */
#include "script/scriptstate.h"

#include "script/interptest.h"
#include "script/scriptdata.h"

using interptest::InterpTest;
using interptest::Report;
using interptest::reports;

namespace {

// The records point at the tests' own scripts, gone with the test: no fibre
// may be left running for the reset after it to end.
class ScriptStateTest : public InterpTest {
 protected:
  void TearDown() override {
    script_play.nowscript = -1;
    InterpTest::TearDown();
  }
};

// args follows vars unless a test lowers it; with parent 0 and nestdepth 0 the script has no
// enclosing frames.
ScriptData make_script(int32_t id, int32_t vars, int32_t parent = 0, int32_t nestdepth = 0) {
  ScriptData s;
  s.id = id;
  s.vars = vars;
  s.args = vars;
  s.parent = parent;
  s.nestdepth = nestdepth;
  return s;
}

TEST_F(ScriptStateTest, FramesStackOnTheHeap) {
  ScriptData a = make_script(10, 3), b = make_script(11, 0);
  // Marks that show which slots the set-up clears.
  script_play.script_heap[3] = 5;
  script_play.script_heap[4] = 5;
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(0, &a), "");
  EXPECT_EQ(script_play.scrat[0].frames[0], 0);
  EXPECT_EQ(script_play.scrat[0].heapend, 3);
  EXPECT_EQ(script_play.scrat[0].state, ststart);
  EXPECT_EQ(script_play.scrat[0].stackbase, -1);
  EXPECT_EQ(script_play.script_heap[3], 0);  // the slot at heapend is cleared too
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(1, &b), "");
  EXPECT_EQ(script_play.scrat[1].frames[0], 3);
  EXPECT_EQ(script_play.scrat[1].heapend, 3);
  EXPECT_EQ(script_play.script_heap[4], 5);  // 0 vars clear one slot only
}

TEST_F(ScriptStateTest, HeapLimit) {
  // 31 frames of 256 leave 8192 - 7936 = 256 slots. At index 31, 257 variables fail and 256 then
  // fit exactly, so a refused set-up takes no heap room.
  ScriptData big = make_script(10, 256);
  int32_t index = 0;
  for (; index < 31; ++index) ASSERT_EQ(OLDSCRIPTSTATE_INIT(index, &big), "") << index;
  EXPECT_EQ(script_play.scrat[30].heapend, 31 * 256);  // 7936
  ScriptData to_end = make_script(12, 8192 - 7936), past = make_script(13, 8193 - 7936);
  EXPECT_EQ(OLDSCRIPTSTATE_INIT(31, &past), "script heap overflow");
  EXPECT_EQ(OLDSCRIPTSTATE_INIT(31, &to_end), "");
  EXPECT_EQ(script_play.scrat[31].heapend, 8192);
}

TEST_F(ScriptStateTest, EnclosingFramesAreFoundInTheFibreOnly) {
  ScriptData parent = make_script(20, 4), other = make_script(21, 2), child = make_script(22, 1, 20, 2);
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(0, &other), "");
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(1, &parent), "");
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(2, &other), "");
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(3, &child), "");
  // The search passes the unrelated record 2 and finds script 20 at record 1. The child's frame 1
  // is the parent's own frame and its frame 2 the parent's frame 1, so the parent's list moves up
  // by one.
  EXPECT_EQ(script_play.scrat[3].frames[1], script_play.scrat[1].frames[0]);
  EXPECT_EQ(script_play.scrat[3].frames[2], script_play.scrat[1].frames[1]);
  EXPECT_TRUE(reports.empty());
  // The parent in a fibre below a suspended record isn't found.
  script_play.scrat[2].state = -stnext;
  EXPECT_EQ(OLDSCRIPTSTATE_INIT(3, &child), "corrupt/unsupported script");
  EXPECT_EQ(reports, (std::vector<Report>{{8, "Could not find parent call frame on scrat stack"}}));
}

TEST_F(ScriptStateTest, VariableAccess) {
  ScriptData s = make_script(30, 3);
  s.args = 2;
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(0, &s), "");
  script_play.nowscript = 0;
  script_play.script_heap[0] = 41;
  // Local ids are negative and count down: -1 is slot 0 of the frame and -3 is slot 2.
  EXPECT_EQ(READSCRIPTVAR(-1), 41);
  script_play.script_globals[50000] = 9;
  EXPECT_EQ(READSCRIPTVAR(50000), 9);
  EXPECT_EQ(READSCRIPTVAR(50001), 0);
  WRITESCRIPTVAR(-3, 8);
  EXPECT_EQ(script_play.script_heap[2], 8);
  WRITESCRIPTVAR(50001, 8);
  SETSCRIPTARG(1, 6);
  SETSCRIPTARG(2, 7);  // n = args: dropped
  EXPECT_EQ(script_play.script_heap[1], 6);
  EXPECT_EQ(script_play.script_heap[2], 8);
  EXPECT_EQ(reports, (std::vector<Report>{{5, "Cannot read global 50001. Out of range"},
                                          {5, "Cannot write global 50001. Out of range"}}));
  // A frame deeper than the script's nestdepth is corrupt code.
  reports.clear();
  // Unlike a bad global, which is reported at level 5, this puts the record in the error state as
  // well.
  EXPECT_EQ(READSCRIPTVAR(nonlocal_variable_id(1, 0)), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].level, 7);
  EXPECT_EQ(script_play.scrat[0].state, sterror);
}

TEST_F(ScriptStateTest, AncestorScriptId) {
  ScriptData a = make_script(40, 0), b = make_script(41, 0), c = make_script(42, 0);
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(0, &a), "");
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(1, &b), "");
  ASSERT_EQ(OLDSCRIPTSTATE_INIT(2, &c), "");
  // The second argument counts records down from the first: one step from record 2 is record 1,
  // script 41. Three steps pass the bottom and give 0.
  EXPECT_EQ(ANCESTOR_SCRIPT_ID(2, 0), 42);
  EXPECT_EQ(ANCESTOR_SCRIPT_ID(2, 1), 41);
  EXPECT_EQ(ANCESTOR_SCRIPT_ID(2, 2), 40);
  EXPECT_EQ(ANCESTOR_SCRIPT_ID(2, 3), 0);
  script_play.scrat[1].state = -stnext;  // record 2 began a fibre above a suspended one
  EXPECT_EQ(ANCESTOR_SCRIPT_ID(2, 1), 0);
}

}  // namespace
