/*
 * Drives the save, load and global-variable script commands against a temporary saves folder, with
 * both pickers replaced by hooks. Scripts count save slots from 1 while the slot files count from
 * 0, so script slot 1 is checked with slot_file(0). Saving writes its file at once, but loading a
 * game only leaves a request in GAMESTATE.want, and the tests look at that request.
 */
#include "commands/commandtest.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/gamedatalumps.h"
#include "support/oldsavwriter.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace commandtest;

constexpr int32_t kSaveMenuAndSave = 155, kSaveInSlot = 166, kLastSaveSlot = 167, kSaveMenu = 170,
                  kSaveSlotUsed = 171, kImportGlobals = 172, kExportGlobals = 173, kLoadFromSlot = 174,
                  kDeleteSave = 175, kLoadMenu = 234, kSetLastSaveSlot = 674;

// What both picker hooks return, set by a test before it runs a menu command. It is an internal
// slot, so 1 reaches the script as 2; -1 reaches it as 0, and -2 from the load picker as -1.
int32_t picker_answer = -1;
// Holds the first argument of the latest load picker call, so a test can see what the command
// offered.
bool picker_offered_new_game = false;

// The load picker's exit fades the screen: a UI test gives it pages.
class SaveSlotCommandsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
    fs::create_directory("wd");
    workingdir = fs::absolute("wd").string();
    lumpprefix = workingdir + "/g";
    write_file_bytes(lumpprefix + ".gen", gen_lump({}));
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    save_run.old_savefile = fs::absolute("game.sav").string();
    save_game.lastsaveslot = 0;
    // These values and the requests below are globals that an earlier test may have changed, so
    // each test sets them back before it starts.
    gamedata_game.gen[genSaveSlots] = 0;
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
    GAMESTATE.want = GameRequests{};
    GAMESTATE.gameover = 0;
    game_hooks.PICKSAVE = [] { return picker_answer; };
    game_hooks.PICKLOAD = [](bool new_game, bool) {
      picker_offered_new_game = new_game;
      return picker_answer;
    };
  }
  // The hooks and the message seam are global as well, and are put back before the base class
  // takes the UI rig down.
  void TearDown() override {
    reset_game_hooks();
    scripterr_dialog_seam = nullptr;
    UiTest::TearDown();
  }
  // Takes an internal slot, one less than the script's number, and asks only whether the file
  // exists.
  static bool slot_file(int32_t internal) { return ISFILE(SAVE_SLOT_FILE(internal, "")); }
  FreshFolder folder_;
};

TEST_F(SaveSlotCommandsTest, ScriptSlotsAreInternalSlotsPlusOne) {
  EXPECT_EQ(run_command(kSaveInSlot, {1}), 0);
  EXPECT_TRUE(slot_file(0));
  EXPECT_EQ(run_command(kLastSaveSlot, {}), 1);
  // A slot past the menu's count can still be written by a script, but it does not become the last
  // save slot, which stays 1.
  run_command(kSaveInSlot, {900});  // beyond the game's 4 slots
  EXPECT_TRUE(slot_file(899));
  EXPECT_EQ(run_command(kLastSaveSlot, {}), 1);
  EXPECT_EQ(run_command(kSaveSlotUsed, {1}), 1);
  EXPECT_EQ(run_command(kSaveSlotUsed, {2}), 0);
  run_command(kDeleteSave, {1});
  EXPECT_FALSE(slot_file(0));
  EXPECT_EQ(run_command(kSaveSlotUsed, {1}), 0);

  // Valid script slots run from 1 to 1000, so these values include the nearest wrong one on each
  // side. The two extra zeros fill the range arguments of the import and export commands.
  for (int32_t bad : {0, 1001, -1}) {
    for (int32_t id : {kSaveSlotUsed, kSaveInSlot, kDeleteSave, kImportGlobals, kExportGlobals}) {
      SCOPED_TRACE(testing::Message() << "command " << id << " slot " << bad);
      EXPECT_EQ(run_command(id, {bad, 0, 0}), 0);
      // One message after each of the many calls shows that run_command leaves only the latest
      // command's messages in the list.
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].level, 5);
      EXPECT_NE(reports[0].message.find("invalid save slot " + std::to_string(bad)), std::string::npos);
    }
  }
  EXPECT_FALSE(slot_file(-1));

  // Zero is accepted here, unlike in the commands above, and is read back as 0. The later -1 is
  // reported and leaves the 7 in place.
  run_command(kSetLastSaveSlot, {0});
  EXPECT_EQ(run_command(kLastSaveSlot, {}), 0);
  run_command(kSetLastSaveSlot, {7});
  run_command(kSetLastSaveSlot, {-1});
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(run_command(kLastSaveSlot, {}), 7);
}

TEST_F(SaveSlotCommandsTest, ImportAndExportGlobalsByRange) {
  // Every global is saved holding its own index and then overwritten with -1, so a value read
  // later tells whether it was imported and from which place.
  for (int32_t g = 0; g <= max_global_id; ++g) script_play.script_globals[g] = g;
  run_command(kSaveInSlot, {3});
  for (int32_t g = 0; g <= max_global_id; ++g) script_play.script_globals[g] = -1;

  EXPECT_EQ(run_command(kImportGlobals, {3, 10, -1}), 10);
  EXPECT_EQ(script_play.script_globals[10], -1);  // only answered
  // Both ends of the range are included: 10 to 12 come back, while 9 and 13 keep their -1.
  run_command(kImportGlobals, {3, 10, 12});
  EXPECT_EQ(script_play.script_globals[9], -1);
  EXPECT_EQ(script_play.script_globals[10], 10);
  EXPECT_EQ(script_play.script_globals[12], 12);
  EXPECT_EQ(script_play.script_globals[13], -1);
  run_command(kImportGlobals, {3, 50001, 50001});
  run_command(kImportGlobals, {3, 12, 11});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(script_play.script_globals[13], -1);
  run_command(kImportGlobals, {3, -1, 7});  // -1: the whole table
  // Global 13 lies past the 7 given as the end, so its return shows that the end is ignored when
  // the start is -1.
  EXPECT_EQ(script_play.script_globals[13], 13);
  EXPECT_EQ(script_play.script_globals[max_global_id], max_global_id);

  script_play.script_globals[5] = 55;
  script_play.script_globals[4] = 44;
  run_command(kExportGlobals, {2, 5, 4});  // empty range
  EXPECT_FALSE(slot_file(1));
  run_command(kExportGlobals, {2, 4, 5});  // a file with only the globals
  EXPECT_TRUE(slot_file(1));
  // Clearing the global first means that the 55 can only come from the exported file.
  script_play.script_globals[5] = 0;
  EXPECT_EQ(run_command(kImportGlobals, {2, 5, -1}), 55);
  // No fixed answer is expected for a file holding only globals; the command just has to agree
  // with SAVE_SLOT_USED.
  EXPECT_EQ(run_command(kSaveSlotUsed, {2}), script_truth(SAVE_SLOT_USED(1, "")));
}

TEST_F(SaveSlotCommandsTest, PickersAnswerAndAct) {
  // The first argument of savemenu and loadmenu decides whether they act on the pick or only
  // answer it: picking 1 answers 2 either way, but only {1} saves or requests the load.
  // savemenuandsave saves even when given 0. A -2 from the load picker ends the game only when
  // loadmenu acts.
  const struct {
    int32_t id;
    std::vector<int32_t> args;
    int32_t picked;  // the picker's answer
    int32_t result;
    bool saved;      // slot 1 (internal) written
    int32_t load;    // GAMESTATE.want.loadgame after
    bool game_over;
  } cases[] = {
      {kSaveMenu, {0}, 1, 2, false, 0, false},   {kSaveMenu, {1}, 1, 2, true, 0, false},
      {kSaveMenu, {1}, -1, 0, false, 0, false},  {kSaveMenuAndSave, {0}, 1, 2, true, 0, false},
      {kLoadMenu, {1, 0}, -2, -1, false, 0, true}, {kLoadMenu, {1}, -1, 0, false, 0, false},
      {kLoadMenu, {1}, 1, 2, false, 2, false},   {kLoadMenu, {0}, -2, -1, false, 0, false},
      {kLoadMenu, {0}, 1, 2, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "command " << c.id << " picked " << c.picked);
    // A file left by the previous case would pass for a new save, so it is removed first.
    fs::remove(SAVE_SLOT_FILE(1, ""));
    GAMESTATE.want = GameRequests{};
    GAMESTATE.gameover = 0;
    picker_answer = c.picked;
    EXPECT_EQ(run_command(c.id, c.args), c.result);
    EXPECT_EQ(slot_file(1), c.saved);
    // The request uses the script's numbering, so 0 can mean that no load is wanted.
    EXPECT_EQ(GAMESTATE.want.loadgame, c.load);
    EXPECT_EQ(GAMESTATE.gameover, c.game_over ? -1 : 0);
    EXPECT_EQ(GAMESTATE.want.quit, c.game_over ? -1 : 0);
  }
  picker_answer = -1;
  run_command(kLoadMenu, {0, 0});
  EXPECT_FALSE(picker_offered_new_game);
  // Any nonzero second argument offers a new game, hence the 5.
  run_command(kLoadMenu, {0, 5});
  EXPECT_TRUE(picker_offered_new_game);
}

TEST_F(SaveSlotCommandsTest, LoadFromSlotRequestsUsedSlotsOnly) {
  run_command(kLoadFromSlot, {});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].message.find("load from slot: Expected save slot as argument"), std::string::npos);
  run_command(kLoadFromSlot, {2, 7, 8});  // empty slot: nothing
  EXPECT_EQ(GAMESTATE.want.loadgame, 0);
  EXPECT_TRUE(reports.empty());

  run_command(kSaveInSlot, {2});
  // The first argument picks the slot and the rest are kept for the loaded game's script, so {2,
  // 7, 8} leaves 7 and 8.
  run_command(kLoadFromSlot, {2, 7, 8});
  EXPECT_EQ(GAMESTATE.want.loadgame, 2);
  EXPECT_EQ(GAMESTATE.want.script_args, (std::vector<int32_t>{7, 8}));

  // A slot of the old file counts when it has no .rsav.
  GAMESTATE.want = GameRequests{};
  // The place in this list is the internal slot: the third entry is script slot 3 and the fourth,
  // with version 2, is script slot 4.
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot(0), oldsav::Slot(0), oldsav::Slot(), oldsav::Slot(2)}));
  run_command(kLoadFromSlot, {3});
  EXPECT_EQ(GAMESTATE.want.loadgame, 3);
  EXPECT_EQ(run_command(kSaveSlotUsed, {4}), 0);  // version 2 loads but isn't "used"
  // Slot 3 exists only in the old file here, so deleting must take effect there as well and not
  // just on .rsav files.
  run_command(kDeleteSave, {3});
  EXPECT_EQ(run_command(kSaveSlotUsed, {3}), 0);
}

// The slot goes on minus one (0 attaches none); the two texts come from string
// registers, -1 or a bad id giving an empty text (so the default).
TEST_F(SaveSlotCommandsTest, EmailSaveToDeveloperMailsTheSlotAndTexts) {
  // Script slot 2 is internal slot 1, hence 1.rsav. The content need not be a real save, since
  // only the path is looked for in the log.
  write_file_bytes(save_run.savedir + "/1.rsav", "saved");
  state_play.plotstr[3].str = "Stuck";
  state_play.plotstr[4].str = "On the bridge";
  constexpr int32_t kEmailSave = 604;
  LogWatch slot2;
  run_command(kEmailSave, {2, 3, 4});
  EXPECT_TRUE(slot2.has("Emailing " + save_run.savedir + "/1.rsav " + log_dir + "g_debug.txt  to ")) << slot2.text();
  EXPECT_TRUE(slot2.has(" subject: 'Stuck' body: 'On the bridge'")) << slot2.text();
  // A new watch is used for each command, because the refused one must not see the "Emailing"
  // lines of the earlier two.
  LogWatch none;
  run_command(kEmailSave, {0, 100, -1});
  // With slot 0 the places for the attached files stay blank, which leaves only spaces between
  // "Emailing" and "to".
  EXPECT_TRUE(none.has("Emailing    to ")) << none.text();
  EXPECT_TRUE(none.has("body: '(Please include a helpful description of the problem here)'")) << none.text();
  LogWatch refused;
  run_command(kEmailSave, {1001, 3, 4});  // refused: no such slot
  EXPECT_FALSE(refused.has("Emailing"));
  EXPECT_FALSE(reports.empty());  // the bad slot is reported
  // The string registers are global, so the texts are removed for the tests that follow.
  state_play.plotstr[3].str.clear();
  state_play.plotstr[4].str.clear();
}

}  // namespace
