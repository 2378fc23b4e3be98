#include "save/savegame.h"

#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "save/saverecords.h"
#include "save/saveslotquery.h"
#include "script/embedtext.h"
#include "script/scriptstate.h"
#include "state/gameglobals.h"
#include "state/playtimer.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "image/image.h"
#include "sprites/spritetypes.h"
#include "support/filesizelimit.h"
#include "support/testutil.h"
#include "util/limits.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace RELOAD;

namespace {

class SaveGameTest : public testing::Test {
 protected:
  void SetUp() override {
    // The shipped .gen the state section checks caps against.
    fs::create_directory("wd");
    workingdir = fs::absolute("wd").string();
    lumpprefix = workingdir + "/g";
    write_file_bytes(lumpprefix + ".gen", gen_lump({}));
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    save_game.lastsaveslot = 0;
    gamedata_game.gen[genSaveSlots] = 0;
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
  }
  void TearDown() override { reset_embed_hooks(); }
  static void put_slot(int32_t slot, const Tree& tree, const std::string& prefix = "") {
    write_file_bytes(SAVE_SLOT_FILE(slot, prefix), reload_lump(tree));
  }
  static std::vector<std::string> child_names(const std::string& path) {
    DocumentPtr doc(LOADDOCUMENT(path, kLoadAll));
    std::vector<std::string> names;
    if (!doc) return names;
    for (Node* c = FIRSTCHILD(DOCUMENTROOT(doc.get())); c; c = NEXTSIBLING(c)) names.push_back(NODENAME(c));
    return names;
  }
  FreshFolder folder_;
};

TEST_F(SaveGameTest, NormalSlotsUpdateLastSaveSlotAndSpecialOnesDont) {
  const struct {
    int32_t slot_count, slot;
    const char* prefix;
    bool saving;
    int32_t want_last;  // lastsaveslot after, starting from 50
  } cases[] = {
      {0, 2, "", true, 3},       {0, 3, "", true, 4},        {0, 4, "", true, 50},
      {0, -1, "", true, 50},     {1500, 999, "", true, 1000}, {1500, 1000, "", true, 50},
      {1500, 1000, "", false, 1001}, {0, 0, "quick", true, 50}, {10, 9, "", false, 10},
      {10, 10, "", false, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.slot_count << " slot " << c.prefix << c.slot
                                    << (c.saving ? " save" : " load"));
    gamedata_game.gen[genSaveSlots] = c.slot_count;
    save_game.lastsaveslot = 50;
    LogWatch log;
    if (c.saving) {
      EXPECT_TRUE(SAVEGAME(c.slot, c.prefix));
      EXPECT_TRUE(fs::is_regular_file(SAVE_SLOT_FILE(c.slot, c.prefix)));
    } else {
      put_slot(c.slot, Tree{"rsav", {Tree{"ver", 6}}});
      LOADGAME(c.slot, c.prefix);
    }
    EXPECT_EQ(save_game.lastsaveslot, c.want_last);
    const std::string what = c.saving ? "savegame: " : "loadgame: ";
    EXPECT_TRUE(log.has(what + std::to_string(c.slot) +
                        (c.want_last == 50 ? " is special non-normal slot, skipping update of lastsaveslot"
                                           : " is a valid normal slot, updating lastsaveslot")))
        << log.text();
  }
}

TEST_F(SaveGameTest, SlotFilesAreNamedByPrefixAndSlot) {
  EXPECT_EQ(SAVE_SLOT_FILE(3, ""), save_run.savedir + "/3.rsav");
  EXPECT_EQ(SAVE_SLOT_FILE(0, "quick"), save_run.savedir + "/quick0.rsav");
  EXPECT_EQ(SAVE_SLOT_FILE(-1, ""), save_run.savedir + "/-1.rsav");
}

TEST_F(SaveGameTest, SaveWritesTheDocumentFrameAndLoadsBack) {
  script_play.script_globals[4] = 77;
  script_play.script_globals[50000] = -5;
  ASSERT_TRUE(SAVEGAME(1, ""));
  EXPECT_EQ(child_names(SAVE_SLOT_FILE(1)),
            (std::vector<std::string>{"ver", "game_client", "state", "script", "slices", "maps", "tags", "onetime",
                                      "party", "inventory", "shops", "vehicle"}));
  DocumentPtr doc(LOADDOCUMENT(SAVE_SLOT_FILE(1), kLoadAll));
  Node* root = DOCUMENTROOT(doc.get());
  EXPECT_EQ(NODENAME(root), "rsav");
  EXPECT_EQ(GETCHILDNODEINT(root, "ver"), 6);
  EXPECT_EQ(GETCHILDNODESTR(root, "game_client"), "TARNWICK");
  EXPECT_FALSE(fs::exists(SAVE_SLOT_FILE(1) + ".tmp"));

  script_play.script_globals[4] = script_play.script_globals[50000] = 0;
  EXPECT_EQ(NEW_LOADGAME(1, ""), "");
  EXPECT_EQ(script_play.script_globals[4], 77);
  EXPECT_EQ(script_play.script_globals[50000], -5);
}

TEST_F(SaveGameTest, APrefixWithAPathIsRefusedEverywhere) {
  record_error_screens();
  EXPECT_FALSE(SAVEGAME(2, "../x"));
  ASSERT_EQ(error_screens.size(), 1u);
  EXPECT_NE(error_screens[0].find("SAVEGAME: Not allowed to include path in save prefix!"), std::string::npos)
      << error_screens[0];
  EXPECT_EQ(save_game.lastsaveslot, 0);
  EXPECT_FALSE(fs::exists("x2.rsav"));
  EXPECT_EQ(NEW_LOADGAME(2, "a/"), "loadgame: save slot prefix is not allowed to include path");
  LogWatch log;
  EXPECT_FALSE(NEW_SAVE_SLOT_USED(2, "a\\"));
  EXPECT_TRUE(log.has("save_slot_used: save slot prefix may not include path"));
}

// The files a save of slot (empty prefix) may leave beside its file: its
// temporary ones, "<file>.<pid>.<n>.tmp".
std::vector<std::string> temporaries_of(int32_t slot) {
  const std::string stem = std::to_string(slot) + ".rsav.";
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(save_run.savedir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(stem) && name.ends_with(".tmp")) found.push_back(name);
  }
  return found;
}

// Refuses, as the live-preview filter does, every write to a slot file.
int32_t refuse_slot_files(const std::string& path, bool writing, bool) {
  return writing && path.ends_with(".rsav") ? filterDeny : filterPlain;
}

TEST_F(SaveGameTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  put_slot(3, Tree{"rsav", {Tree{"ver", 6}, Tree{"old", 1}}});
  const std::string old_bytes = read_file_bytes(SAVE_SLOT_FILE(3));
  // The temporary file is written whole, then its rename is refused.
  set_openfile_hook(&refuse_slot_files, true, false, nullptr);
  ReportCapture reports;
  const bool saved = SAVEGAME(3, "");
  clear_openfile_hook();
  EXPECT_FALSE(saved);
  EXPECT_FALSE(reports.empty());
  EXPECT_EQ(read_file_bytes(SAVE_SLOT_FILE(3)), old_bytes);
  EXPECT_EQ(temporaries_of(3), std::vector<std::string>{});
}

// A link planted at the name the next save's temporary file takes (dangling,
// or to a file of someone else's) is replaced, never written through: the
// save lands in the slot as a file of its own and the link's target is left.
TEST_F(SaveGameTest, ALinkAtTheTemporaryNameIsNeverWrittenThrough) {
  for (const bool dangling : {true, false}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    put_slot(3, Tree{"rsav", {Tree{"ver", 6}, Tree{"old", 1}}});
    const std::string next = SAVE_SLOT_FILE(3) + "." + std::to_string(getpid()) + "." +
                             std::to_string(save_run.temporary_count) + ".tmp";
    const fs::path target = fs::absolute(dangling ? "made_by_the_save" : "someone_elses");
    if (!dangling) write_file_bytes(target.string(), "keep");
    fs::create_symlink(target, next);
    EXPECT_TRUE(SAVEGAME(3, ""));
    EXPECT_FALSE(fs::is_symlink(SAVE_SLOT_FILE(3)));
    EXPECT_NE(read_file_bytes(SAVE_SLOT_FILE(3)).find("RELD"), std::string::npos);
    if (dangling) EXPECT_FALSE(fs::exists(target));
    else EXPECT_EQ(read_file_bytes(target.string()), "keep");
    EXPECT_EQ(temporaries_of(3), std::vector<std::string>{});
  }
}

// A full disk: the player is told which slot's file stayed as it was, no
// temporary file is left or named, and the old save still loads.
TEST_F(SaveGameTest, AFullDiskKeepsTheOldSaveAndTheMessageNamesTheSlotFile) {
  put_slot(3, Tree{"rsav", {Tree{"ver", 6}, Tree{"old", 1}}});
  const std::string old_bytes = read_file_bytes(SAVE_SLOT_FILE(3));
  for (int32_t id = 0; id <= max_global_id; ++id) script_play.script_globals[id] = id + 100000;
  ASSERT_TRUE(SAVEGAME(4, ""));
  const auto full_size = static_cast<int64_t>(fs::file_size(SAVE_SLOT_FILE(4)));
  LogWatch log;
  ReportCapture reports;
  bool saved = true;
  {
    FileSizeLimit limit;
    ASSERT_GT(full_size, limit.limit());
    saved = SAVEGAME(3, "");
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_file_bytes(SAVE_SLOT_FILE(3)), old_bytes);
  for (const auto& entry : fs::directory_iterator(save_run.savedir))
    EXPECT_EQ(entry.path().extension(), ".rsav") << entry.path();
  ASSERT_FALSE(reports.empty());
  for (const auto& report : reports.reports()) EXPECT_EQ(report.message.find(".tmp.tmp"), std::string::npos);
  EXPECT_NE(reports.reports().front().message.find(SAVE_SLOT_FILE(3) + " is unchanged"), std::string::npos)
      << reports.reports().front().message;
  EXPECT_TRUE(log.has("Couldn't save slot 3; " + SAVE_SLOT_FILE(3) + " is unchanged")) << log.text();
}

// A saving child killed at random moments: the slot always holds the old save
// or the new one, never a mix, and it loads; a child that lived to its end
// saved the new one and left no temporary file, whatever an earlier killed
// child left behind.
TEST_F(SaveGameTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewFile) {
  auto set_globals = [](bool newer) {
    for (int32_t id = 0; id < 1000; ++id) script_play.script_globals[id] = newer ? id + 2 : 1;
  };
  set_globals(false);
  ASSERT_TRUE(SAVEGAME(5, ""));
  const std::string old_bytes = read_file_bytes(SAVE_SLOT_FILE(5));
  set_globals(true);
  ASSERT_TRUE(SAVEGAME(6, ""));
  const std::string new_bytes = read_file_bytes(SAVE_SLOT_FILE(6));
  ASSERT_NE(old_bytes, new_bytes);
  const std::string slot_file = SAVE_SLOT_FILE(1);
  // A child's temporary file carries its process id.
  auto temporary_of = [&](pid_t child) {
    for (const std::string& name : temporaries_of(1))
      if (name.starts_with("1.rsav." + std::to_string(child) + ".")) return save_run.savedir + "/" + name;
    return std::string();
  };
  const std::string leftover(new_bytes.size() + 512, '#');

  // Loading the old file takes the parent's globals back to the old ones, so
  // each child is given the new ones again: every child saves the new file.
  auto save_in_child = [&] {
    set_globals(true);
    const pid_t child = fork();
    if (child == 0) _exit(SAVEGAME(1, "") ? 0 : 1);
    return child;
  };
  // A save that nothing stops: it writes the new file, and its life starts
  // the kills' spread.
  const auto start = std::chrono::steady_clock::now();
  const pid_t timed = save_in_child();
  ASSERT_GT(timed, 0);
  int timed_status = 0;
  ASSERT_EQ(waitpid(timed, &timed_status, 0), timed);
  const auto timed_us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(WIFEXITED(timed_status) && WEXITSTATUS(timed_status) == 0) << timed_status;
  ASSERT_EQ(read_file_bytes(slot_file), new_bytes);
  ASSERT_EQ(temporaries_of(1), std::vector<std::string>{});

  // Kills spread over a child's whole life and half as much past its end (at
  // most two seconds: a save takes far less). A loaded machine stretches and
  // shrinks that life as the trials go, so the spread follows the outcomes
  // instead of a timing: it widens after a child killed and narrows after one
  // that finished, settling where a third of them finish. A thousand trials,
  // and more (up to five thousand) until kills have landed before the rename
  // (old file), while the temporary file was being written (old file, the
  // temporary one left) and after the save (new file).
  double spread_us = 1.5 * static_cast<double>(timed_us);
  std::mt19937 rng(20261227);
  int old_seen = 0, new_seen = 0, mid_write_seen = 0;
  for (int trial = 0; trial < 1000 || ((old_seen == 0 || new_seen == 0 || mid_write_seen == 0) && trial < 5000);
       ++trial) {
    std::uniform_int_distribution<int64_t> delay_us(0, static_cast<int64_t>(spread_us));
    write_file_bytes(slot_file, old_bytes);
    const pid_t child = save_in_child();
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = read_file_bytes(slot_file);
    ASSERT_TRUE(now == old_bytes || now == new_bytes) << "trial " << trial << ": " << now.size() << " bytes";
    const bool finished = WIFEXITED(status);
    spread_us = std::clamp(spread_us * (finished ? 0.98 : 1.01), 10.0, 2e6);
    if (finished) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "trial " << trial << ": the save failed";
      ASSERT_TRUE(now == new_bytes) << "trial " << trial << ": a finished save left the old file";
      ASSERT_EQ(temporary_of(child), "") << "trial " << trial;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "trial " << trial << ": " << status;
    }
    if (const std::string temporary = temporary_of(child); !temporary.empty()) {
      ASSERT_TRUE(now == old_bytes) << "trial " << trial << ": the temporary file outlived the rename";
      ++mid_write_seen;
      // What the next children find beside the slot: a leftover longer than a save.
      write_file_bytes(temporary, leftover);
    }
    (now == old_bytes ? old_seen : new_seen)++;
    ASSERT_EQ(NEW_LOADGAME(1, ""), "") << "trial " << trial;
    ASSERT_EQ(script_play.script_globals[999], now == old_bytes ? 1 : 1001) << "trial " << trial;
  }
  const std::string seen = std::to_string(old_seen) + " old (" + std::to_string(mid_write_seen) + " mid-write), " +
                           std::to_string(new_seen) + " new; kills spread over " +
                           std::to_string(static_cast<int64_t>(spread_us)) + " us at the end";
  EXPECT_GT(old_seen, 0) << seen;
  EXPECT_GT(mid_write_seen, 0) << seen;
  EXPECT_GT(new_seen, 0) << seen;
}

// Two players saving one slot at once: each save writes a temporary file of
// its own, so neither rename takes or loses the other's, and the slot always
// holds one whole save or the other.
TEST_F(SaveGameTest, TwoProcessesSavingOneSlotKeepItWhole) {
  auto set_globals = [](int32_t value) {
    for (int32_t id = 0; id < 1000; ++id) script_play.script_globals[id] = value + id;
  };
  set_globals(1);
  ASSERT_TRUE(SAVEGAME(7, ""));
  const std::string first = read_file_bytes(SAVE_SLOT_FILE(7));
  set_globals(2);
  ASSERT_TRUE(SAVEGAME(8, ""));
  const std::string second = read_file_bytes(SAVE_SLOT_FILE(8));
  ASSERT_NE(first, second);
  write_file_bytes(SAVE_SLOT_FILE(2), first);

  // Each child's status is the number of its saves that failed (at most 100).
  auto saver = [&](int32_t value) {
    const pid_t child = fork();
    if (child == 0) {
      set_globals(value);
      int failed = 0;
      for (int i = 0; i < 400; ++i)
        if (!SAVEGAME(2, "")) ++failed;
      _exit(std::min(failed, 100));
    }
    return child;
  };
  const pid_t children[2] = {saver(1), saver(2)};
  ASSERT_GT(children[0], 0);
  ASSERT_GT(children[1], 0);
  int status[2] = {-1, -1};
  bool running[2] = {true, true};
  int reads = 0, torn = 0;
  while (running[0] || running[1]) {
    const std::string now = read_file_bytes(SAVE_SLOT_FILE(2));
    if (now != first && now != second) ++torn;
    ++reads;
    for (int i = 0; i < 2; ++i)
      if (running[i] && waitpid(children[i], &status[i], WNOHANG) == children[i]) running[i] = false;
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(WIFEXITED(status[i])) << status[i];
    EXPECT_EQ(WEXITSTATUS(status[i]), 0) << "saves that failed";
  }
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  const std::string last = read_file_bytes(SAVE_SLOT_FILE(2));
  EXPECT_TRUE(last == first || last == second);
  EXPECT_EQ(temporaries_of(2), std::vector<std::string>{});
  EXPECT_EQ(NEW_LOADGAME(2, ""), "");
}

TEST_F(SaveGameTest, UsedCountEraseAndTheQuickSave) {
  put_slot(0, Tree{"rsav", {Tree{"ver", 6}}});
  put_slot(0, Tree{"rsav", {Tree{"ver", 6}}}, "quick");
  put_slot(1000, Tree{"rsav", {Tree{"ver", 6}}});
  put_slot(1001, Tree{"rsav", {Tree{"ver", 6}}});  // beyond the counted slots
  put_slot(4, Tree{"rsav", {Tree{"script"}}});     // no "ver": not a saved game
  write_file_bytes(SAVE_SLOT_FILE(5), "not a document");
  EXPECT_TRUE(SAVE_SLOT_USED(0, ""));
  EXPECT_TRUE(SAVE_SLOT_USED(0, "quick"));
  EXPECT_FALSE(SAVE_SLOT_USED(4, ""));
  EXPECT_FALSE(SAVE_SLOT_USED(5, ""));
  EXPECT_FALSE(SAVE_SLOT_USED(6, ""));
  EXPECT_EQ(COUNT_USED_SAVE_SLOTS(), 2);

  ERASE_SAVE_SLOT(0);
  EXPECT_FALSE(fs::exists(SAVE_SLOT_FILE(0)));
  EXPECT_TRUE(fs::exists(SAVE_SLOT_FILE(0, "quick")));
  EXPECT_EQ(COUNT_USED_SAVE_SLOTS(), 1);
}

// Inside a listing scope every slot answers as a stat would: used slots,
// files without a game, folders, names differing only in case, prefixed slots,
// and another folder than the one listed. A file made after the listing was
// read shows once the scope ends.
TEST_F(SaveGameTest, ASaveFolderListingAnswersAsAStatWould) {
  put_slot(2, Tree{"rsav", {Tree{"ver", 6}}});
  put_slot(3, Tree{"rsav", {Tree{"ver", 6}}}, "quick");
  put_slot(4, Tree{"rsav", {Tree{"script"}}});
  fs::create_directory(SAVE_SLOT_FILE(5));
  write_file_bytes(save_run.savedir + "/6.RSAV", reload_lump(Tree{"rsav", {Tree{"ver", 6}}}));
  const std::string other = fs::absolute("other").string();
  fs::create_directory(other);
  write_file_bytes(other + "/7.rsav", reload_lump(Tree{"rsav", {Tree{"ver", 6}}}));
  const std::string listed = save_run.savedir;
  auto answers = [&] {
    std::vector<int> seen;
    for (int32_t slot = 0; slot <= 8; ++slot) seen.push_back(SAVE_SLOT_USED(slot, "") + 2 * SAVE_SLOT_USED(slot, "quick"));
    save_run.savedir = other;
    for (int32_t slot = 6; slot <= 7; ++slot) seen.push_back(SAVE_SLOT_USED(slot, ""));
    save_run.savedir = listed;
    SlotPreview preview;
    GET_SAVE_SLOT_PREVIEW(2, preview);
    seen.push_back(preview.valid);
    seen.push_back(COUNT_USED_SAVE_SLOTS());
    return seen;
  };
  const std::vector<int> outside = answers();
  // A case-insensitive file system finds 6.RSAV as 6.rsav; the listing leaves that to it.
  const bool folds_case = fs::exists(SAVE_SLOT_FILE(6));
  EXPECT_EQ(outside, (std::vector<int>{0, 0, 1, 2, 0, 0, folds_case, 0, 0, 0, 1, 1, 1 + folds_case}));
  {
    const SaveFolderListing listing;
    EXPECT_EQ(answers(), outside);
    put_slot(8, Tree{"rsav", {Tree{"ver", 6}}});
    EXPECT_FALSE(SAVE_SLOT_USED(8, ""));
    {
      const SaveFolderListing inner;
      EXPECT_TRUE(SAVE_SLOT_USED(8, ""));
    }
    EXPECT_FALSE(SAVE_SLOT_USED(8, ""));
  }
  EXPECT_TRUE(SAVE_SLOT_USED(8, ""));
}

TEST_F(SaveGameTest, LoadingAnEmptyOrBrokenSlotIsFatal) {
  EXPECT_DEATH(LOADGAME(7, ""), "Couldn't load save slot 7: Save slot empty");
  EXPECT_DEATH(LOADGAME(0, "quick"), "Couldn't load save slot quick0: Save slot empty");
  write_file_bytes(SAVE_SLOT_FILE(8), "RELD garbage");
  EXPECT_DEATH(LOADGAME(8, ""), "Couldn't load save slot 8: Save file couldn't be opened or is corrupt: " +
                                    SAVE_SLOT_FILE(8));
}

TEST_F(SaveGameTest, GlobalsOnlyFilesHoldGlobalsButNoSavedGame) {
  script_play.script_globals[10] = 3;
  script_play.script_globals[11] = 4;
  script_play.script_globals[12] = 5;
  SAVEGLOBALVARS(2, 10, 11);
  EXPECT_EQ(child_names(SAVE_SLOT_FILE(2)), std::vector<std::string>{"script"});
  EXPECT_FALSE(SAVE_SLOT_USED(2, ""));
  EXPECT_EQ(COUNT_USED_SAVE_SLOTS(), 0);
  SlotPreview preview;
  preview.valid = true;
  GET_SAVE_SLOT_PREVIEW(2, preview);
  EXPECT_FALSE(preview.valid);

  script_play.script_globals[10] = script_play.script_globals[11] = 9;
  script_play.script_globals[12] = 9;
  LOADGLOBALVARS(2, 10, 12);
  EXPECT_EQ(script_play.script_globals[10], 3);
  EXPECT_EQ(script_play.script_globals[11], 4);
  EXPECT_EQ(script_play.script_globals[12], 0);  // in the range, not stored: cleared

  // Loading it as a game reads the globals and reports every other section
  // missing (the slices silently).
  LogWatch log;
  EXPECT_EQ(NEW_LOADGAME(2, ""), "");
  for (const char* section : {"state", "maps", "tags", "onetime", "party", "inventory", "shops", "vehicle"})
    EXPECT_TRUE(log.has(std::string("Save slot 2: in gamestate_from_reload: Did not see expected node node:/") +
                        section))
        << section;
  EXPECT_FALSE(log.has("node:/script"));
  EXPECT_FALSE(log.has("node:/slices"));
}

TEST_F(SaveGameTest, SavingGlobalsLeavesTheRestOfAFileAndAnUnreadableFileAlone) {
  put_slot(3, Tree{"rsav", {Tree{"ver", 6}, Tree{"state", {Tree{"current_map", 4}}}}});
  script_play.script_globals[7] = 70;
  SAVEGLOBALVARS(3, 0, 100);  // no "script" node: stores nothing
  EXPECT_EQ(child_names(SAVE_SLOT_FILE(3)), (std::vector<std::string>{"ver", "state"}));

  write_file_bytes(SAVE_SLOT_FILE(4), "RELD broken");
  SAVEGLOBALVARS(4, 0, 100);
  EXPECT_EQ(read_file_bytes(SAVE_SLOT_FILE(4)), "RELD broken");
}

TEST_F(SaveGameTest, ThePreviewReadsTheSavedPartyMapAndPlayTime) {
  auto hero = [](int32_t slot, int32_t id, const char* name, int32_t lev, int32_t pic) {
    return Tree{"slot", slot,
                {Tree{"id", id}, Tree{"name", name}, Tree{"lev", lev}, Tree{"def_wep", 3},
                 Tree{"in_battle", {Tree{"pic", pic}, Tree{"pal", pic + 1}}},
                 Tree{"walkabout", {Tree{"pic", 9}, Tree{"pal", -1}}},
                 Tree{"stats", {Tree{"stat", 0, {Tree{"cur", 30}, Tree{"max", 40}}}}}}};
  };
  put_slot(1, Tree{"rsav",
                   {Tree{"ver", 6},
                    Tree{"state", {Tree{"current_map", 5}, Tree{"playtime", {Tree{"hours", 2}, Tree{"minutes", 7}}}}},
                    Tree{"party", {Tree{"slot", 0}, hero(1, 4, "Bo", 7, 2), hero(3, 0, "Cy", 2, 5)}}}});
  SlotPreview preview;
  preview.hero[0].lev = 99;  // an empty slot's record is left alone
  GET_SAVE_SLOT_PREVIEW(1, preview);
  EXPECT_TRUE(preview.valid);
  EXPECT_EQ(preview.current_map, 5);
  EXPECT_EQ(preview.leader_name, "Bo");
  EXPECT_EQ(preview.leader_lev, 7);
  EXPECT_EQ(preview.playtime, PLAYTIME(0, 2, 7));
  EXPECT_EQ(std::vector<int32_t>(preview.hero_id, preview.hero_id + 4), (std::vector<int32_t>{0, 5, 0, 1}));
  EXPECT_EQ(preview.hero[0].lev, 99);
  EXPECT_EQ(preview.hero[1].lev, 7);
  EXPECT_EQ(preview.hero[1].cur[0], 30);
  EXPECT_EQ(preview.hero[1].max[0], 40);
  EXPECT_EQ(preview.hero[3].battle_pic, 5);
  EXPECT_EQ(preview.hero[3].battle_pal, 6);
  EXPECT_EQ(preview.hero[3].walk_pal, -1);
  EXPECT_EQ(preview.hero[3].def_wep, 3);

  put_slot(2, Tree{"rsav", {Tree{"ver", 6}}});
  LogWatch log;
  GET_SAVE_SLOT_PREVIEW(2, preview);
  EXPECT_TRUE(preview.valid);
  EXPECT_EQ(preview.current_map, 0);
  EXPECT_TRUE(log.has("Save slot 2: in new_get_save_slot_preview: Expected node parent:/state/current_map missing"));
}

namespace {
int32_t rsav_opens = 0;
int32_t count_rsav_opens(const std::string& path, bool, bool) {
  if (path.ends_with(".rsav")) ++rsav_opens;
  return filterPlain;
}
}  // namespace

TEST_F(SaveGameTest, ThePreviewOpensAUsedSlotOnce) {
  put_slot(1, Tree{"rsav", {Tree{"ver", 6}, Tree{"state", {Tree{"current_map", 3}}}}});
  rsav_opens = 0;
  set_openfile_hook(&count_rsav_opens, true, false, nullptr);
  SlotPreview preview;
  GET_SAVE_SLOT_PREVIEW(1, preview);
  clear_openfile_hook();
  EXPECT_TRUE(preview.valid);
  EXPECT_EQ(preview.current_map, 3);
  EXPECT_EQ(rsav_opens, 1);
}

TEST_F(SaveGameTest, TheFrameWarnsAboutTheRootUnknownNodesAndReadsWithoutVer) {
  put_slot(1, Tree{"game", {Tree{"script", {Tree{"globals", {Tree{"global", 3, {Tree{"int", 8}}}}}}},
                            Tree{"future_section"}}});
  LogWatch log;
  EXPECT_EQ(NEW_LOADGAME(1, ""), "");
  EXPECT_EQ(script_play.script_globals[3], 8);
  EXPECT_TRUE(log.has("Save slot 1: root node is not rsav"));
  EXPECT_TRUE(log.has("Save slot 1: in gamestate_from_reload: unexpected node node:/future_section"));
  EXPECT_FALSE(log.has("new save file"));
  // Warnings outside a document name no slot.
  RSAV_WARN("x");
  EXPECT_TRUE(log.has("Save slot -1: x"));
}

// A preview of a damaged slot: a picture no record can have and an overlong
// name are warned about, and showing the preview raises no bug report.
TEST_F(SaveGameTest, APreviewOfHostileValuesWarnsAndDrawsWithoutBugReports) {
  const std::string name(kMaxStringLength + 1, 'x');
  put_slot(1, Tree{"rsav", {Tree{"ver", 6}, Tree{"state", {Tree{"current_map", 0}}},
                            Tree{"party", {Tree{"slot", 0, {Tree{"id", 0}, Tree{"name", name},
                                                            Tree{"in_battle", {Tree{"pic", 2147483647}}},
                                                            Tree{"walkabout", {Tree{"pic", -1}}}}}}}}});
  LogWatch log;
  ReportCapture reports;
  SlotPreview preview;
  GET_SAVE_SLOT_PREVIEW(1, preview);
  ASSERT_TRUE(preview.valid);
  EXPECT_EQ(preview.leader_name, name.substr(0, kMaxStringLength));
  EXPECT_EQ(preview.hero[0].battle_pic, 0);
  EXPECT_EQ(preview.hero[0].walk_pic, 0);
  SpritePalettePair sprite;
  LOAD_SPRITE_AND_PAL(sprite, 0, preview.hero[0].battle_pic, preview.hero[0].battle_pal);
  UNLOAD_SPRITE_AND_PAL(sprite);
  EXPECT_TRUE(reports.empty()) << reports.reports().front().message;
  EXPECT_TRUE(log.has("Save slot 1: saved hero name of 1048577 bytes is cut to 1048576"));
  EXPECT_TRUE(log.has("Save slot 1: invalid saved in_battle picture 2147483647; 0 is used"));
  EXPECT_TRUE(log.has("Save slot 1: invalid saved walkabout picture -1; 0 is used"));
}

TEST_F(SaveGameTest, SlotQueriesReadTheSavedPartyGlobalsAndStrings) {
  put_slot(3, Tree{"rsav",
                   {Tree{"ver", 6},
                    Tree{"party",
                         {Tree{"slot", 0, {Tree{"id", 5}, Tree{"name", "Ann"}}}, Tree{"slot", 1, {Tree{"name", "Ghost"}}},
                          Tree{"slot", 2, {Tree{"id", 1}, Tree{"name", "Bo"}}},
                          Tree{"slot", 7, {Tree{"id", 1}, Tree{"name", "Bo2"}}}}},
                    Tree{"script",
                         {Tree{"globals", {Tree{"global", 12, {Tree{"int", -3}}}}},
                          Tree{"strings", {Tree{"string", 4, {Tree{"str", "hi"}}}}}}}}});
  Node* root = SAVESLOT_QUICK_ROOT_NODE(3);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(SAVESLOT_FINDHERO(root, 1), 2);
  EXPECT_EQ(SAVESLOT_FINDHERO(root, 9), -1);
  EXPECT_EQ(SAVESLOT_HERO_ID_BY_SLOT(root, 1), -1);
  EXPECT_EQ(SAVESLOT_HERO_NAME_BY_SLOT(root, 0), "Ann");
  EXPECT_EQ(SAVESLOT_HERO_NAME_BY_SLOT(root, 1), "");  // a name without an id
  const int32_t ranks[] = {0, 2, -1, -1};
  for (int32_t rank = 0; rank < 4; ++rank) EXPECT_EQ(SAVESLOT_RANK_TO_PARTY_SLOT(root, rank), ranks[rank]) << rank;
  EXPECT_EQ(SAVESLOT_GLOBAL(root, 12), -3);
  EXPECT_EQ(SAVESLOT_GLOBAL(root, 13), 0);
  EXPECT_EQ(SAVESLOT_PLOTSTR(root, 4), "hi");
  EXPECT_EQ(SAVESLOT_PLOTSTR(root, 5), "");
  FREEDOCUMENT(GETDOCUMENT(root));

  // A missing root answers every default.
  EXPECT_EQ(SAVESLOT_FINDHERO(nullptr, 1), -1);
  EXPECT_EQ(SAVESLOT_HERO_NAME_BY_SLOT(nullptr, 0), "");
  EXPECT_EQ(SAVESLOT_RANK_TO_PARTY_SLOT(nullptr, 0), -1);
  EXPECT_EQ(SAVESLOT_GLOBAL(nullptr, 12), 0);
  for (int32_t slot : {-1, 1000}) {
    LogWatch log;
    EXPECT_EQ(SAVESLOT_QUICK_ROOT_NODE(slot), nullptr);
    EXPECT_TRUE(log.has("saveslot_quick_load_node: called on invalid save slot " + std::to_string(slot)));
  }
  put_slot(3, Tree{"rsav"}, "quick");
  EXPECT_EQ(SAVESLOT_QUICK_ROOT_NODE(4), nullptr);
}

TEST_F(SaveGameTest, EmbedCodesReadASlotThroughTheInstalledQueries) {
  put_slot(2, Tree{"rsav", {Tree{"party", {Tree{"slot", 0, {Tree{"id", 5}, Tree{"name", "Ann"}}}}},
                            Tree{"script", {Tree{"globals", {Tree{"global", 12, {Tree{"int", -3}}}}}}}}});
  INSTALL_SAVE_SLOT_QUERIES();
  EXPECT_EQ(EMBED_TEXT_CODES("${P0} ${V12} ${C0}", 2), "Ann -3 Ann");
  EXPECT_EQ(EMBED_TEXT_CODES("${P0}", 3), "${P0}");  // no such slot: the code stays

  // The slot's file changed: its new contents are read.
  script_play.script_globals[12] = 8;
  SAVEGLOBALVARS(2, 12, 12);
  EXPECT_EQ(EMBED_TEXT_CODES("${V12}", 2), "8");
  put_slot(2, Tree{"rsav", {Tree{"party", {Tree{"slot", 0, {Tree{"id", 5}, Tree{"name", "Beatrix"}}}}}}});
  EXPECT_EQ(EMBED_TEXT_CODES("${P0}", 2), "Beatrix");
  ERASE_SAVE_SLOT(2);
  EXPECT_EQ(EMBED_TEXT_CODES("${P0}", 2), "${P0}");
}

// Bytes the process has read from files and pipes; -1 without /proc.
int64_t bytes_read() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    int64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return -1;
}

TEST_F(SaveGameTest, ATextWithManyCodesForASlotReadsItsFileOnce) {
  put_slot(2, Tree{"rsav", {Tree{"party", {Tree{"slot", 0, {Tree{"id", 5}, Tree{"name", "Ann"}}}}},
                            Tree{"script", {Tree{"strings", {Tree{"string", 7, {Tree{"str", std::string(300000, 's')}}}}}}}}});
  const auto file_size = static_cast<int64_t>(fs::file_size(SAVE_SLOT_FILE(2)));
  // Saved a while ago: a file changed just before it is read is read again.
  fs::last_write_time(SAVE_SLOT_FILE(2), fs::file_time_type::clock::now() - std::chrono::hours(1));
  INSTALL_SAVE_SLOT_QUERIES();
  EXPECT_EQ(EMBED_TEXT_CODES("${P0}", 0), "${P0}");  // another slot held before
  const int64_t before = bytes_read();
  if (before < 0) GTEST_SKIP() << "no /proc/self/io";
  EXPECT_EQ(EMBED_TEXT_CODES("${P0} ${P0} ${V1} ${C0} ${P0} ${P0}", 2), "Ann Ann 0 Ann Ann Ann");
  const int64_t read = bytes_read() - before;
  EXPECT_GE(read, file_size);
  EXPECT_LT(read, 2 * file_size);
}

class SaveFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("games/wd");
    workingdir = fs::absolute("games/wd").string();
    source_game = fs::absolute("games/Quest.rpg").string();
    settings_dir = fs::absolute("settings").string();
    state_game.game_settings_dir = settings_dir + "/Quest";
    fs::create_directories(state_game.game_settings_dir);
  }
  void TearDown() override { CLOSE_GENERAL_RELD(); }
  static void set_save_name(const std::string& name) {
    CLOSE_GENERAL_RELD();
    write_file_bytes(workingdir + "/general.reld",
                     general_reld_lump({Tree{"saved_games", {Tree{"savename", name}}}}));
  }
  FreshFolder folder_;
};

TEST_F(SaveFolderTest, TheSaveNameAndFolderBesideAWritableGame) {
  const struct {
    const char* savename;
    const char* folder;  // below games/
  } cases[] = {
      {"", "Quest.saves"},       {"Epic", "Epic.saves"}, {"..", "Quest.saves"}, {". .", "Quest.saves"},
      {"..Hidden", "Hidden.saves"}, {"   ", "Quest.saves"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.savename);
    set_save_name(c.savename);
    INIT_SAVE_SYSTEM();
    EXPECT_EQ(save_run.savedir, fs::absolute("games").string() + "/" + c.folder);
    EXPECT_FALSE(fs::exists(save_run.savedir)) << "made before anything was saved";
    EXPECT_EQ(save_run.old_savefile, fs::absolute("games").string() + "/" + TRIMEXTENSION(c.folder) + ".sav");
  }
  // An existing folder spelled in another case is used as it is.
  fs::create_directory("games/EPIC.SAVES");
  fs::remove("games/Epic.saves");
  set_save_name("Epic");
  LogWatch log;
  INIT_SAVE_SYSTEM();
  EXPECT_EQ(save_run.savedir, fs::absolute("games/EPIC.SAVES").string());
  EXPECT_TRUE(log.has("savedir: " + save_run.savedir));
}

// What saves killed mid-write left goes when the save folder is next opened:
// files of the old fixed names, and of the per-save names whose process is
// gone. A live process's file, other names, folders and links stay, and no
// link is followed.
TEST_F(SaveFolderTest, OpeningTheSaveFolderClearsUnfinishedSaveFiles) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), alive = std::to_string(getppid()), self = std::to_string(getpid());
  const std::string folder = fs::absolute("games").string() + "/Quest.saves";
  fs::create_directories(folder + "/5.rsav.tmp");
  const std::vector<std::string> removed = {"3.rsav.tmp", "quick0.rsav.tmp.tmp", "-1.rsav.tmp",
                                            "2.rsav." + dead + ".0.tmp", "quick0.rsav." + dead + ".17.tmp",
                                            "4.rsav." + self + ".3.tmp"};
  const std::vector<std::string> kept = {
      "3.rsav", "notes.tmp", "3.rsav.tmp.bak", "2.rsav." + alive + ".0.tmp", "2.rsav." + dead + ".tmp",
      "2.rsav.x" + dead + ".0.tmp", "2.rsav." + dead + ".0.tmp.bak", "quick.rsav.tmp", ".rsav.tmp",
      "2.rsav.0." + dead + ".0.tmp", "2.rsav.99999999999.0.tmp"};
  for (const auto& name : removed) write_file_bytes(folder + "/" + name, "x");
  for (const auto& name : kept) write_file_bytes(folder + "/" + name, "x");
  write_file_bytes("outside", "kept");
  fs::create_symlink(fs::absolute("outside"), folder + "/7.rsav.tmp");
  fs::create_symlink(fs::absolute("outside"), folder + "/7.rsav." + dead + ".0.tmp");
  LogWatch log;
  INIT_SAVE_SYSTEM();
  ASSERT_EQ(save_run.savedir, folder);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  std::vector<std::string> want = kept;
  want.insert(want.end(), {"5.rsav.tmp", "7.rsav.tmp", "7.rsav." + dead + ".0.tmp"});
  std::sort(left.begin(), left.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
  EXPECT_EQ(read_file_bytes("outside"), "kept");
  EXPECT_TRUE(log.has("Removed the unfinished save file 3.rsav.tmp"));

  // A save folder that is itself a link is not looked into.
  fs::rename(folder, "elsewhere");
  fs::create_directory_symlink(fs::absolute("elsewhere"), folder);
  write_file_bytes("elsewhere/3.rsav.tmp", "x");
  INIT_SAVE_SYSTEM();
  EXPECT_TRUE(fs::exists("elsewhere/3.rsav.tmp"));
}

// Choosing the folder, reading slots, listing them, previews, loads and
// erasing make no folder; the first save (of a game or of globals) does.
TEST_F(SaveFolderTest, OnlyASaveMakesTheSaveFolder) {
  fs::create_directories("games/wd");
  write_file_bytes(workingdir + "/g.gen", gen_lump({}));
  lumpprefix = workingdir + "/g";
  INIT_SAVE_SYSTEM();
  const std::string folder = fs::absolute("games").string() + "/Quest.saves";
  ASSERT_EQ(save_run.savedir, folder);
  SlotPreview preview;
  EXPECT_FALSE(SAVE_SLOT_USED(0, ""));
  EXPECT_EQ(COUNT_USED_SAVE_SLOTS(), 0);
  GET_SAVE_SLOT_PREVIEW(0, preview);
  LOADGLOBALVARS(0, 0, 10);
  EXPECT_NE(NEW_LOADGAME(0, ""), "");
  ERASE_SAVE_SLOT(0);
  { const SaveFolderListing listing; }
  EXPECT_FALSE(fs::exists(folder));

  EXPECT_TRUE(SAVEGAME(0, ""));
  EXPECT_TRUE(fs::is_regular_file(folder + "/0.rsav"));
  fs::remove_all(folder);
  SAVEGLOBALVARS(1, 0, 10);
  EXPECT_TRUE(fs::is_regular_file(folder + "/1.rsav"));
}

TEST_F(SaveFolderTest, TheFallbackLocationIsBelowTheSettingsFolder) {
  EXPECT_EQ(FALLBACK_SAVE_LOCATION(""), state_game.game_settings_dir + "/");
  EXPECT_EQ(FALLBACK_SAVE_LOCATION("Epic"), settings_dir + "/Epic/");
  EXPECT_TRUE(fs::is_directory(settings_dir + "/Epic"));
  fs::create_directory(settings_dir + "/QUEST2");
  EXPECT_EQ(FALLBACK_SAVE_LOCATION("quest2"), settings_dir + "/QUEST2/");
}

}  // namespace
