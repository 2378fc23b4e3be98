#include "game/livepreview.h"

#include "audio/musicbackend.h"
#include "game/gameoptions.h"
#include "image/recorder.h"
#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/ipc.h"
#include "os/workingdir.h"
#include "script/scriptmisc.h"
#include "sliceedit/sliceedit.h"
#include "state/gameglobals.h"
#include "support/fakeeditor.h"
#include "support/testutil.h"
#include "ui/uitest.h"
#include "util/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The player's end opened by the -slave option on a fake editor, which has
// taken the connection.
class LivePreviewTest : public testing::Test {
 protected:
  void SetUp() override {
    shell_run.handshake_wait_ms = 200;  // the cases without a line wait this long
    ASSERT_TRUE(editor_.ok()) << editor_.error();
    ASSERT_EQ(GAME_SETOPTION("slave", editor_.socket_path()), 2);
    ASSERT_TRUE(state_run.spawned_by_editor);
    ASSERT_TRUE(editor_.accept_player());
  }
  void TearDown() override {
    clear_openfile_hook();
    reset_gameoptions_state();
  }

  // Sends the lines and runs one receive pass.
  void receive(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) editor_.send_line(line);
    RECEIVE_FILE_UPDATES();
  }

  FakeEditor editor_;
};

// The editor writes the handshake once it has taken the connection, which a
// loaded machine may delay: the player waits for the lines.
TEST_F(LivePreviewTest, HandshakeLinesThatArriveLateAreWaitedFor) {
  fs::create_directory("lumps");
  const std::string lumps = fs::absolute("lumps").string();
  reset_gameoptions_state();
  FakeEditor editor;
  ASSERT_EQ(GAME_SETOPTION("slave", editor.socket_path()), 2);
  ASSERT_TRUE(editor.accept_player());
  shell_run.handshake_wait_ms = 5000;
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (const std::string& line : {std::string("V TARNWICK,4,x,Scrivet 9"), std::string("G /games/x.rpg"), "W " + lumps})
      editor.send_line(line);
  });
  HANDSHAKE_WITH_MASTER();
  late.join();
  EXPECT_EQ(source_game, "/games/x.rpg");
  EXPECT_EQ(workingdir, lumps);
  EXPECT_EQ(shell_run.spawning_editor_version, "Scrivet 9");
  clear_openfile_hook();
}

TEST_F(LivePreviewTest, HandshakeVariants) {
  fs::create_directory("lumps");
  const std::string lumps = fs::absolute("lumps").string();
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* fatal;  // a part of the fatal message; "" when the handshake succeeds
    const char* version;  // spawning_editor_version afterwards (success only)
  };
  const Case cases[] = {
      {"two fields only", {"V TARNWICK,4", "G /games/x.rpg", "W " + lumps}, "", "<unknown>"},
      {"four fields", {"V TARNWICK,4,x,Scrivet 9", "G /games/x.rpg", "W " + lumps}, "", "Scrivet 9"},
      {"protocol 5", {"V TARNWICK,5,x,Scrivet 9", "G /games/x.rpg", "W " + lumps},
       "differs from the version of Scrivet.*Editor is version Scrivet 9", ""},
      {"no line waiting", {}, "Could not communicate with Scrivet", ""},
      {"not the product", {"V TARNWIK,4,x,y"}, "Could not communicate with Scrivet", ""},
      {"a wrong G line", {"V TARNWICK,4,x,y", "g /games/x.rpg", "W " + lumps}, "Unexpected command from Scrivet", ""},
      {"a wrong W line", {"V TARNWICK,4,x,y", "G /games/x.rpg", "Wlumps"}, "Unexpected command from Scrivet", ""},
      {"the second line missing", {"V TARNWICK,4,x,y"}, "Could not communicate with Scrivet", ""},
      {"a missing folder", {"V TARNWICK,4,x,y", "G /games/x.rpg", "W " + lumps + "/gone"},
       "Communication error with Scrivet:\n.*lumps/gone\ndoes not exist", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh connection per case: a case's unread lines must not reach the next.
    reset_gameoptions_state();
    FakeEditor editor;
    ASSERT_EQ(GAME_SETOPTION("slave", editor.socket_path()), 2);
    ASSERT_TRUE(editor.accept_player());
    for (const std::string& line : c.lines) editor.send_line(line);
    if (*c.fatal) {
      EXPECT_EXIT(HANDSHAKE_WITH_MASTER(), testing::ExitedWithCode(1), c.fatal);
      continue;
    }
    sliceedit_run.own_working_copy = true;
    HANDSHAKE_WITH_MASTER();
    EXPECT_EQ(source_game, "/games/x.rpg");
    EXPECT_EQ(workingdir, lumps);
    EXPECT_EQ(shell_run.spawning_editor_version, c.version);
    EXPECT_FALSE(sliceedit_run.own_working_copy);
    // The working folder is the editor's: writing into it is refused, reading is not.
    write_file_bytes(lumps + "/x.gen", "old");
    int32_t fnum = 0;
    {
      DebugHooksGuard guard;
      record_error_screens();
      EXPECT_NE(OPENFILE(lumps + "/x.gen", FOR_BINARY | ACCESS_WRITE, fnum), 0);
      ASSERT_EQ(error_screens.size(), 1u);
      EXPECT_NE(error_screens[0].find("Illegally tried to open protected file"), std::string::npos);
    }
    EXPECT_EQ(read_file_bytes(lumps + "/x.gen"), "old");
    ASSERT_EQ(OPENFILE(lumps + "/x.gen", FOR_BINARY | ACCESS_READ, fnum), 0);
    lazyclose(fnum);
    clear_openfile_hook();
  }
}

TEST_F(LivePreviewTest, LumpNamesAreQueuedOnceFromTheThirdCharacter) {
  state_game.changed_lumps.clear();
  LogWatch log;
  receive({"M x.gen", "M x.gen", "M  two.map", "M heroes.reld"});
  EXPECT_EQ(state_game.changed_lumps, (std::vector<std::string>{"x.gen", " two.map", "heroes.reld"}));
  EXPECT_TRUE(log.has("msg: M  two.map")) << log.text();
  // Handled lumps leave the queue; the same name reported again is queued again.
  state_game.changed_lumps.erase(state_game.changed_lumps.begin());
  receive({"M x.gen"});
  EXPECT_EQ(state_game.changed_lumps, (std::vector<std::string>{" two.map", "heroes.reld", "x.gen"}));
  EXPECT_EQ(editor_.received(), "");  // "M" is not answered
}

// The names become paths in the working folder: only bare file names pass.
TEST_F(LivePreviewTest, LumpNamesThatAreNotBareFileNamesAreDropped) {
  state_game.changed_lumps.clear();
  const std::vector<std::string> bad = {"M ../x.gen", "M a/b.gen", "M a\\b.gen", "M ..", "M .", "M ", "M",
                                        std::string("M x\x01.gen")};
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    LogWatch log;
    receive({line});
    EXPECT_TRUE(log.has("not a bare file name: " + line)) << log.text();
  }
  receive({"M a..b.gen"});  // dots inside a name are fine
  EXPECT_EQ(state_game.changed_lumps, (std::vector<std::string>{"a..b.gen"}));
}

TEST_F(LivePreviewTest, ChangedSongIsStoppedOnlyWhilePlayingThenEchoed) {
  static FakeEditor* editor;
  static std::vector<std::string>* calls;
  std::vector<std::string> seen;
  editor = &editor_;
  calls = &seen;
  const MusicBackendTable saved = music_backend;
  // What the editor had received when the music stopped: the echo comes after.
  music_backend.MUSIC_STOP = [] { calls->push_back("stop after '" + editor->received() + "'"); };
  struct Case {
    int32_t playing;
    const char* line;
    bool stops;
  };
  const Case cases[] = {{3, "CM 7", false}, {7, "CM 7", true}, {0, "CM x", true}, {2, "CM", false},
                        {7, "CM 7  ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    seen.clear();
    const std::string before = editor_.received();
    script_run.current_song = c.playing;
    receive({c.line});
    EXPECT_EQ(seen, c.stops ? std::vector<std::string>{"stop after '" + before + "'"} : std::vector<std::string>{});
    EXPECT_EQ(editor_.wait_for(before + c.line + "\n"), before + c.line + "\n");
    EXPECT_EQ(script_run.current_song, c.playing);
  }
  music_backend = saved;
}

TEST_F(LivePreviewTest, ScreenLinesStopOrStartForwarding) {
  receive({"SCREEN stop"});  // case counts: a target named "stop"
  auto* forwarder = dynamic_cast<SCREENFORWARDER*>(active_recorder());
  ASSERT_NE(forwarder, nullptr);
  EXPECT_EQ(forwarder->outfile, "stop");
  receive({"SCREEN /x/screen one.bmp"});
  forwarder = dynamic_cast<SCREENFORWARDER*>(active_recorder());
  ASSERT_NE(forwarder, nullptr);
  EXPECT_EQ(forwarder->outfile, "/x/screen one.bmp");
  receive({"SCREEN STOP   "});
  EXPECT_TRUE(active_recorder() == nullptr || !active_recorder()->ACTIVE());
}

TEST_F(LivePreviewTest, OtherLinesAreLoggedAndDropped) {
  state_game.changed_lumps.clear();
  for (const char* line : {" P", "q", "m x.gen", "SCREEN", "SCREEN ", "PAL -1", "", "QUIT"}) {
    SCOPED_TRACE(line);
    LogWatch log;
    receive({line});
    EXPECT_TRUE(log.has(std::string("Did not understand message from Scrivet: ") + line)) << log.text();
  }
  LogWatch log;
  receive({"P"});
  EXPECT_FALSE(log.has("Did not understand")) << log.text();
  EXPECT_EQ(state_game.changed_lumps, std::vector<std::string>{});
  EXPECT_EQ(editor_.received(), "");
  EXPECT_NE(state_run.master_channel, nullptr);
}

TEST_F(LivePreviewTest, QuitIsAnsweredAndEndsWithStatusZeroLeavingLaterLinesUnread) {
  editor_.send_line("M a.gen");
  editor_.send_line("Q");
  editor_.send_line("CM 0");  // would be echoed if it were read
  EXPECT_EXIT(RECEIVE_FILE_UPDATES(), testing::ExitedWithCode(0), "");
  CHANNEL_CLOSE(state_run.master_channel);  // this process's copy of the player's end
  EXPECT_TRUE(editor_.wait_for_hang_up());
  EXPECT_EQ(editor_.received(), "Q \n");
}

TEST_F(LivePreviewTest, BrokenChannelEndsWithStatusZero) {
  editor_.send_line("M a.gen");
  editor_.hang_up();
  EXPECT_EXIT(RECEIVE_FILE_UPDATES(), testing::ExitedWithCode(0), "");
}

// An editor that sends and never reads: each pass returns, the echoes wait in
// the channel, and once more would wait than the channel holds the editor
// counts as gone and the run ends as after a broken pipe. (An alarm ends a
// pass that waits. The log is cut short by then: tests/os/ipc_test.cpp reads
// the line.)
TEST_F(LivePreviewTest, AnEditorThatReadsNoEchoesNeverHoldsUpAPassAndEndsTheRun) {
  const std::string line = "CM " + std::string(5000, 'x');
  EXPECT_EXIT(
      {
        alarm(20);
        for (int pass = 0; pass < 100000; ++pass) receive({line});
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

double fake_now = 0;
double fake_clock() { return fake_now; }

// One that stops reading for good: echoes wait, passes go on, and the run ends
// once it has taken nothing for the stall time.
TEST_F(LivePreviewTest, AnEditorThatStopsReadingEndsTheRunAfterTheStallTime) {
  const auto saved = clock_source.monotonic;
  fake_now = 100;
  clock_source.monotonic = &fake_clock;
  const std::string line = "CM " + std::string(5000, 'y');
  for (int i = 0; i < 10000 && channel_waiting_bytes(state_run.master_channel) == 0; ++i) receive({line});
  ASSERT_GT(channel_waiting_bytes(state_run.master_channel), 0u);
  fake_now += kChannelStallSeconds - 0.5;
  receive({"P"});
  ASSERT_NE(state_run.master_channel, nullptr);
  fake_now += 1;
  EXPECT_EXIT(RECEIVE_FILE_UPDATES(), testing::ExitedWithCode(0), "");
  EXPECT_NE(read_file_bytes("g_debug.txt").find("the other end has read nothing for 5 s"), std::string::npos);
  clock_source.monotonic = saved;
}

TEST_F(LivePreviewTest, EmptyPollReturnsWithTheChannelOpen) {
  RECEIVE_FILE_UPDATES();
  EXPECT_NE(state_run.master_channel, nullptr);
}

// The channel is used only when nobody but this user can have made the socket
// or be at its other end.
TEST(LivePreviewChannelTest, ChannelsOthersCouldReachAreRefused) {
  struct Case {
    const char* name;
    FakeEditor::Options options;
    bool needs_root;
    const char* reason;  // "" accepted
  };
  const Case cases[] = {
      {"own folder 0700", {}, false, ""},
      {"folder mode 0755", {.folder_mode = 0755}, false, "is open to other users"},
      {"folder mode 0710", {.folder_mode = 0710}, false, "is open to other users"},
      {"folder of another user", {.folder_owner = 65534}, true, "belongs to another user"},
      {"editor of another user", {.listener_uid = 65534}, true, "the other end runs as another user (uid 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;  // can't fake another user
    reset_gameoptions_state();
    FakeEditor editor("", c.options);
    ASSERT_TRUE(editor.ok()) << editor.error();
    DebugHooksGuard guard;
    static int exit_code;
    exit_code = -100;
    debug_hooks.EXITPROGRAM = [](bool, int code) { exit_code = code; };
    LogWatch log;
    GAME_SETOPTION("slave", editor.socket_path());
    if (!*c.reason) {
      EXPECT_TRUE(state_run.spawned_by_editor);
      EXPECT_EQ(exit_code, -100);
      continue;
    }
    EXPECT_EQ(exit_code, 1);
    EXPECT_FALSE(state_run.spawned_by_editor);
    EXPECT_EQ(state_run.master_channel, nullptr);
    EXPECT_TRUE(log.has("Failed to open channel '" + editor.socket_path() + "': ")) << log.text();
    EXPECT_TRUE(log.has(c.reason)) << log.text();
  }
  reset_gameoptions_state();
}

// The warning is a modal box: it runs ticks until closed; none when the
// versions are the same.
class LivePreviewWarningTest : public uitest::UiTest {};

TEST_F(LivePreviewWarningTest, VersionWarningOnlyWhenTheTextsDiffer) {
  for (const std::string& editor : {short_version, std::string("<unknown>"), short_version + " "}) {
    SCOPED_TRACE(editor);
    uitest::ticks_seen = 0;
    play(uitest::taps({{20, SC_ESC}}));
    shell_run.spawning_editor_version = editor;
    CHECK_GAME_SCRIVET_VERSIONS_MATCH();
    STOP_REPLAYING_INPUT("", 0);
    if (editor == short_version)
      EXPECT_EQ(uitest::ticks_seen, 0);
    else
      EXPECT_GE(uitest::ticks_seen, 20);
  }
}

}  // namespace
