// The cache of loaded scripts: eviction by score and threshold, and
// reloading the archive while scripts run.
#include "script/scriptdata.h"

#include "os/filelayer.h"
#include "os/folders.h"
#include "script/commandnames.h"
#include "script/fibrerig.h"
#include "script/scriptstate.h"
#include "script/profiler.h"
#include "script/triggers.h"
#include "scripttest.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace scriptasm;
using namespace fibrerig;

// ---- Eviction, on records made in code ----

class ScriptCacheTest : public ::testing::Test {
 protected:
  // An idle cached record of words code words, last used at lastuse.
  ScriptData* add(int32_t id, int32_t words, int32_t lastuse) {
    auto s = std::make_unique<ScriptData>();
    s->id = id;
    s->size = words;
    s->code = std::make_unique<int32_t[]>(static_cast<size_t>(words));
    s->lastuse = lastuse;
    ScriptData* raw = s.get();
    SCRIPTCACHE_ADD(id, std::move(s));
    return raw;
  }
  std::vector<int32_t> cached_ids() {
    std::vector<int32_t> ids;
    for (const auto& [script, score] : SORT_SCRIPTS(&FREESCRIPTS_SCRIPT_SCORER, false)) ids.push_back(script->id);
    return ids;
  }
};

TEST_F(ScriptCacheTest, ScoresCountAgeUpTo400AndSize) {
  script_game.script_use_counter = 1000;
  const ScriptData* old_small = add(1, 64, 500);   // age -400 (clamped), -1 for its size
  const ScriptData* newer_big = add(2, 6400, 700);  // age -300, -100 for its size
  const ScriptData* future = add(3, 64, 1200);      // a positive age: as old as can be
  EXPECT_EQ(FREESCRIPTS_SCRIPT_SCORER(*old_small), -401);
  EXPECT_EQ(FREESCRIPTS_SCRIPT_SCORER(*newer_big), -400);
  EXPECT_EQ(FREESCRIPTS_SCRIPT_SCORER(*future), -1000000000);
  EXPECT_EQ(cached_ids(), (std::vector<int32_t>{3, 1, 2}));
}

TEST_F(ScriptCacheTest, BucketsShareIdsModulo512) {
  add(5, 10, 0);
  add(517, 10, 0);
  EXPECT_EQ(SCRIPTCACHE_FIND(5)->id, 5);
  EXPECT_EQ(SCRIPTCACHE_FIND(517)->id, 517);
  EXPECT_EQ(SCRIPTCACHE_FIND(1029), nullptr);
  // Equal scores keep the chain's order: the later one is first in its bucket.
  EXPECT_EQ(cached_ids(), (std::vector<int32_t>{517, 5}));
}

TEST_F(ScriptCacheTest, ReleasingFreesIdleScriptsOnlyPast65536Words) {
  struct Case {
    const char* what;
    int32_t released_words;  // the script released last
    bool profiling;
    std::vector<int32_t> kept;
  };
  const Case cases[] = {
      {"at 65536 nothing is freed", 5536, false, {3, 2, 1}},
      {"at 65537 the oldest goes, down to 49152", 5537, false, {3, 2}},
      {"not while profiling", 5537, true, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_scriptdata_state();
    script_run.script_profiling = c.profiling;
    script_game.script_use_counter = 100;
    add(1, 30000, 10);  // oldest
    add(2, 30000, 20);
    ScriptData* running = add(3, c.released_words, 90);
    script_add_reference(*running);
    ASSERT_EQ(script_game.idle_code_words, 60000);
    DEREF_SCRIPT(running);
    std::vector<int32_t> kept = cached_ids();
    std::sort(kept.begin(), kept.end(), std::greater<>());
    EXPECT_EQ(kept, c.kept);
  }
  script_run.script_profiling = false;
}

// A stale script scores lowest even while it runs, and the first script in
// use in the sorted list ends the freeing.
TEST_F(ScriptCacheTest, FreeingStopsAtTheFirstScriptInUse) {
  script_game.script_use_counter = 100;
  add(1, 40000, 10);
  ScriptData* stale = add(2, 100, 20);
  script_add_reference(*stale);
  stale->id = -2;
  add(3, 30000, 30);
  ScriptData* released = add(4, 20000, 40);
  script_add_reference(*released);
  DEREF_SCRIPT(released);
  EXPECT_EQ(script_game.idle_code_words, 90000);
  EXPECT_EQ(cached_ids(), (std::vector<int32_t>{-2, 1, 3, 4}));

  DEREF_SCRIPT(stale);  // no longer in use: freed first, then the oldest
  EXPECT_EQ(cached_ids(), (std::vector<int32_t>{4}));
}

// ---- Reloading the archive ----

class ScriptReloadTest : public ::testing::Test {
 protected:
  scripttest::ScriptFolders folders;
  std::vector<std::string> questions;
  static ScriptReloadTest* current;
  int32_t answer = 0;

  void SetUp() override {
    const std::string run = tmpdir;
    install_rig();
    tmpdir = run;  // the folders' run folder, where LOAD_WRP unpacks
    current = this;
    reload_scripts_question_seam = [](const std::string& message) {
      current->questions.push_back(message);
      return current->answer;
    };
  }
  void write_archive(const std::vector<Script>& scripts, const std::map<int32_t, std::string>& names = {},
                     const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    ScriptArchive archive;
    archive.scripts = scripts;
    archive.command_names = names;
    archive.extra_lumps = extra;
    close_lazily_closed_files();
    write_file_bytes(lumpprefix + ".wrp", wrp_archive(archive));
  }
  void start(int32_t id) {
    TRIGGER_SCRIPT(id, 0, false, "test", "", script_play.script_queue, 0);
    run_step();
  }
};
ScriptReloadTest* ScriptReloadTest::current = nullptr;

Script waiting(int32_t id, int32_t echo) { return Script{.id = id, .root = do_(cmd(kWait, 3), cmd(kEcho, echo))}; }
Script echoing(int32_t id, int32_t echo) { return Script{.id = id, .root = do_(cmd(kEcho, echo))}; }

TEST_F(ScriptReloadTest, RunningScriptsGoStaleAndIdleOnesAreDropped) {
  write_archive({waiting(1, 10), echoing(2, 20)}, {{600, "first"}});
  LOAD_WRP();
  start(2);  // runs and ends: cached, idle
  start(1);  // waits
  ASSERT_NE(SCRIPTCACHE_FIND(2), nullptr);
  EXPECT_EQ(COMMANDNAME(600), "first");

  write_archive({waiting(1, 11), echoing(2, 21)}, {{600, "second"}}, {{"stray.txt", "x"}});
  RELOAD_SCRIPTS(true);
  EXPECT_EQ(questions, (std::vector<std::string>{
                           "These scripts were modified but are in use and can't be reloaded yet:\n[id 1] "}));
  EXPECT_EQ(SCRIPTCACHE_FIND(1), nullptr);  // stale: no longer found under its id
  EXPECT_EQ(SCRIPTCACHE_FIND(2), nullptr);  // freed
  EXPECT_EQ(script_game.loaded_script_count, 1);
  EXPECT_EQ(COMMANDNAME(600), "second");    // the name cache was emptied
  EXPECT_FALSE(std::filesystem::exists(tmpdir + "stray.txt"));

  // Still waiting: listed again as modified earlier.
  RELOAD_SCRIPTS(true);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1], "These scripts modified earlier still can't be reloaded:\n[id 1] ");

  // The running copy ends on its old code; the next start reads the new lump.
  run_until_idle();
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{20, 10}));
  start(1);
  run_until_idle();
  start(2);
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{20, 10, 11, 21}));
}

TEST_F(ScriptReloadTest, AStaleScriptWhoseLumpIsRestoredIsCurrentAgain) {
  write_archive({waiting(1, 10)});
  LOAD_WRP();
  start(1);
  write_archive({waiting(1, 11)});
  RELOAD_SCRIPTS(true);
  ASSERT_EQ(SCRIPTCACHE_FIND(1), nullptr);
  write_archive({waiting(1, 10)});
  RELOAD_SCRIPTS(true);
  ASSERT_NE(SCRIPTCACHE_FIND(1), nullptr);
  EXPECT_EQ(questions.size(), 1u);  // the second reload had nothing to list
}

TEST_F(ScriptReloadTest, DontTellMeAgainOnlyQuietsTheAutomaticReload) {
  write_archive({waiting(1, 10)});
  LOAD_WRP();
  start(1);
  write_archive({waiting(1, 11)});
  answer = 1;  // "Don't tell me again"
  RELOAD_SCRIPTS(true);
  EXPECT_EQ(questions.size(), 1u);
  RELOAD_SCRIPTS(false);
  EXPECT_EQ(questions.size(), 1u);  // an overlay count instead
  answer = 0;
  RELOAD_SCRIPTS(true);  // asked again, and "OK" ends the quiet
  EXPECT_EQ(questions.size(), 2u);
  RELOAD_SCRIPTS(false);
  EXPECT_EQ(questions.size(), 3u);
}

TEST_F(ScriptReloadTest, ARunningScriptWhoseLumpIsGoneKeepsRunning) {
  write_archive({waiting(1, 10)});
  LOAD_WRP();
  start(1);
  write_archive({});
  close_lazily_closed_files();
  std::filesystem::remove(tmpdir + "1.wrz");  // unpacking writes, never deletes
  LogWatch log;
  RELOAD_SCRIPTS(true);
  EXPECT_TRUE(log.has("reload_scripts: [id 1] no longer exists!")) << log.text();
  EXPECT_TRUE(questions.empty());
  run_until_idle();
  EXPECT_EQ(echoed_values(), (std::vector<int32_t>{10}));
}

}  // namespace
