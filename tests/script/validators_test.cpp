/*
 * Checks the range tests that script commands run on their arguments: the legal ends are accepted,
 * and the next value is refused with an exact level and message. Most tests are tables of Case
 * rows that run_cases works through, calling the validator and then reading its report. Some
 * limits are constants, while others are read from the gen array or state_game, which a test fills
 * in before its calls.
 */
#include "script/validators.h"

#include "commandtest.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "slices/slices.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using scripttest::ScriptReport;

// The call is wrapped in a function so that it runs inside run_cases, right before its own report
// is read, and not while the table is being built.
struct Case {
  const char* name;
  std::function<bool()> call;
  bool ok;
  ScriptReport report;  // {0, ""}: none
};

class ValidatorsTest : public scripttest::CommandTest {
 protected:
  // These words hold the last legal number and not a count: with 4 as the highest map, map 4 is
  // accepted and map 5 refused.
  void SetUp() override {
    CommandTest::SetUp();
    gamedata_game.gen[genHighestMap] = 4;
    gamedata_game.gen[genHighestFormation] = 20;
    gamedata_game.gen[genHighestItem] = 30;
  }
  // The report is read after accepted calls too, so a stray message fails on the row that caused
  // it and not on the one after.
  static void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.call(), c.ok);
      EXPECT_EQ(report(), c.report);
    }
  }
};


// The second argument of VALID_HERO_PARTY is the lowest slot allowed, 0 if left out, so -1 passes
// only when it is given as the minimum. For VALID_PLOTSTR it is the error level, 4 if left out.
// Save slots and zones start at 1, so 0 is the value just below their range.
TEST_F(ValidatorsTest, RangesAcceptTheirEndsAndReportTheNextValue) {
  const std::vector<Case> cases = {
      {"box style 14", [] { return VALID_BOX_STYLE(14); }, true, {}},
      {"box style 15", [] { return VALID_BOX_STYLE(15); }, false, {5, "testcmd: invalid box style ID 15"}},
      {"colour -54", [] { return VALID_COLOR(-54); }, true, {}},
      {"colour 255", [] { return VALID_COLOR(255); }, true, {}},
      {"colour -55", [] { return VALID_COLOR(-55); }, false,
       {5, "testcmd: invalid color index (0-255) or UI color constant -55"}},
      {"colour 256", [] { return VALID_COLOR(256); }, false,
       {5, "testcmd: invalid color index (0-255) or UI color constant 256"}},
      {"formation 20", [] { return VALID_FORMATION(20); }, true, {}},
      {"formation 21", [] { return VALID_FORMATION(21); }, false, {4, "testcmd: invalid formation ID 21"}},
      {"caterpillar rank 3", [] { return VALID_HERO_CATERPILLAR_RANK(3); }, true, {}},
      {"caterpillar rank 4", [] { return VALID_HERO_CATERPILLAR_RANK(4); }, false,
       {4, "testcmd: invalid hero caterpillar party rank 4"}},
      {"party slot 40", [] { return VALID_HERO_PARTY(40); }, true, {}},
      {"party slot 41", [] { return VALID_HERO_PARTY(41); }, false, {4, "testcmd: invalid hero party slot 41"}},
      {"party slot -1, minimum 0", [] { return VALID_HERO_PARTY(-1); }, false,
       {4, "testcmd: invalid hero party slot -1"}},
      {"party slot -1, minimum -1", [] { return VALID_HERO_PARTY(-1, -1); }, true, {}},
      {"item 30", [] { return VALID_ITEM(30); }, true, {}},
      {"item -1", [] { return VALID_ITEM(-1); }, false, {4, "testcmd: invalid item ID -1"}},
      {"joystick 15", [] { return VALID_JOYSTICK(15); }, true, {}},
      {"joystick 16", [] { return VALID_JOYSTICK(16); }, false, {5, "testcmd: invalid joystick 16"}},
      {"map 4", [] { return VALID_MAP(4); }, true, {}},
      {"map 5", [] { return VALID_MAP(5); }, false, {5, "testcmd: invalid map number 5"}},
      {"string 99", [] { return VALID_PLOTSTR(99); }, true, {}},
      {"string 100", [] { return VALID_PLOTSTR(100); }, false, {4, "testcmd: invalid string ID 100"}},
      {"string -1 at level 6", [] { return VALID_PLOTSTR(-1, 6); }, false, {6, "testcmd: invalid string ID -1"}},
      {"save slot 1000", [] { return VALID_SAVE_SLOT(1000); }, true, {}},
      {"save slot 0", [] { return VALID_SAVE_SLOT(0); }, false, {5, "testcmd: invalid save slot 0"}},
      {"stat 11", [] { return VALID_STAT(11); }, true, {}},
      {"stat 12", [] { return VALID_STAT(12); }, false, {5, "testcmd: invalid stat ID 12"}},
      {"zone 10000", [] { return VALID_ZONE(10000); }, true, {}},
      {"zone 0", [] { return VALID_ZONE(0); }, false, {5, "testcmd: invalid zone ID 0"}},
  };
  run_cases(cases);
}

// Slots 0 to 7 exist. The slot is looked at only after the formation has passed.
TEST_F(ValidatorsTest, AFormationSlotIsCheckedOnlyForAGoodFormation) {
  EXPECT_TRUE(VALID_FORMATION_SLOT(20, 7));
  EXPECT_FALSE(VALID_FORMATION_SLOT(20, 8));
  EXPECT_EQ(report(), (ScriptReport{4, "testcmd: invalid formation slot 8"}));
  EXPECT_FALSE(VALID_FORMATION_SLOT(99, 8));
  // Both arguments are bad here. The full list is compared, not just one report, to show that the
  // slot added no second message.
  EXPECT_EQ(reports(), (std::vector<ScriptReport>{{4, "testcmd: invalid formation ID 99"}}));
}

// The same call for item 31 fails and then passes once the gen word is raised, so no validator may
// keep a limit from an earlier call.
TEST_F(ValidatorsTest, LimitsFollowTheGameDataAtEachCall) {
  EXPECT_FALSE(VALID_ITEM(31));
  EXPECT_EQ(report(), (ScriptReport{4, "testcmd: invalid item ID 31"}));
  gamedata_game.gen[genHighestItem] = 31;
  EXPECT_TRUE(VALID_ITEM(31));
  // Tried before this test sets genLastInventorySlot, so the validator and LAST_INV_SLOT must
  // agree on the limit for whatever the word holds at the start.
  EXPECT_TRUE(VALID_ITEM_SLOT(LAST_INV_SLOT()));
  gamedata_game.gen[genLastInventorySlot] = 5;  // slots 0..5
  EXPECT_TRUE(VALID_ITEM_SLOT(5));
  EXPECT_FALSE(VALID_ITEM_SLOT(6));
  EXPECT_EQ(report(), (ScriptReport{4, "testcmd: invalid item slot 6"}));
}

// With no script running there is no command to name and no script report to make, so the message
// goes to the log alone.
TEST_F(ValidatorsTest, OutsideAScriptASaveSlotIsLoggedWithoutACommandName) {
  set_running(false);
  gamedata_game.gen[genDebugMode] = 0;
  // Set up before the call, so that the line is written while the watch exists.
  LogWatch log;
  EXPECT_FALSE(VALID_SAVE_SLOT(1001));
  EXPECT_TRUE(log.has("invalid save slot 1001")) << log.text();
  EXPECT_FALSE(log.has("testcmd")) << log.text();
  EXPECT_TRUE(reports().empty());
}

TEST_F(ValidatorsTest, MapLayersAndTilePositionsFollowTheCurrentMap) {
  // Three layers are numbered 0 to 2, and the message names the last one, 2, not the count. The
  // second argument of VALID_MAP_LAYER is the level to report at.
  state_game.maplayers.assign(3, TileMap{});
  // Positions run from 0,0 to 9,5. A value equal to the width or the height is already outside,
  // and the message gives the size itself, 10*6.
  state_game.mapsize = {10, 6};
  const std::vector<Case> cases = {
      {"layer 2", [] { return VALID_MAP_LAYER(2, 4); }, true, {}},
      {"layer 3 at level 2", [] { return VALID_MAP_LAYER(3, 2); }, false,
       {2, "testcmd: invalid map layer 3 -- last map layer is 2"}},
      {"layer -1 at level 4", [] { return VALID_MAP_LAYER(-1, 4); }, false,
       {4, "testcmd: invalid map layer -1 -- last map layer is 2"}},
      {"corner 9,5", [] { return VALID_TILE_POS(9, 5); }, true, {}},
      {"x at the width", [] { return VALID_TILE_POS(10, 0); }, false,
       {5, "testcmd: invalid map position 10,0 -- map is 10*6 tiles"}},
      {"y at the height", [] { return VALID_TILE_POS(0, 6); }, false,
       {5, "testcmd: invalid map position 0,6 -- map is 10*6 tiles"}},
      {"negative x", [] { return VALID_TILE_POS(-1, 2); }, false,
       {5, "testcmd: invalid map position -1,2 -- map is 10*6 tiles"}},
      {"negative y", [] { return VALID_TILE_POS(3, -4); }, false,
       {5, "testcmd: invalid map position 3,-4 -- map is 10*6 tiles"}},
  };
  run_cases(cases);
}

// Sweeps past both ends and through the gaps, such as 20 to 31, so allowing one more index or
// dropping one fails here until the list is changed too.
TEST_F(ValidatorsTest, GmapIndicesScriptsMayUse) {
  for (int32_t i = -1; i <= 400; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ALLOW_GMAP_IDX(i), (i >= 0 && i <= 19) || i == 32 || i == 33 || i == 378);
  }
  // The check only answers yes or no; a caller that wants an error has to report it.
  EXPECT_TRUE(reports().empty());
}

// The slice has no handle: the 12 in the message is simply the number passed in. The reason is
// joined on straight after "resized", so it must bring its own comma and space.
TEST_F(ValidatorsTest, UnresizableErrorNamesTypeHandleAndReason) {
  Slice* sl = NEWSLICEOFTYPE(slText, nullptr);
  UNRESIZABLE_ERROR(sl, 12, ", unless wrap is enabled", 5);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: Text slice handle 12 cannot be resized, unless wrap is enabled"}));
  // The slice was made without a parent, so no tree will delete it.
  DELETESLICE(sl);
}

}  // namespace
