/*
 * Runs the debug log, the error levels and the error screen against real files in a folder of the
 * test's own and against hooks that answer for the rest of the engine. The hooks record what they
 * are given in hooks_seen and take their answers from it, so a test sets a field there, raises an
 * error, then compares the recorded screens and the lines of the log. Cases that end the program
 * run in a child process, whose memory is lost: its exit code, its stderr and the files it wrote
 * are what can be checked. Buffered lines and hidden call sites live on between calls, so the
 * order of steps matters until reset_debug_state().
 */
#include "os/debug.h"

#include "os/crashhandler.h"
#include "util/startup.h"
#include "util/util.h"

#include "support/filesizelimit.h"
#include "support/testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Stands in the archive ahead of a log that is added to it. Its length comes on top of the
// archive's size limit, as the sums in the archiving tests show.
const std::string kSeparator =
    "\r\n  +++|=========>  APPLY SWORD, CUT HERE (Please send whole sections)\r\n\r\n";
const std::string kNothingImportantNote =
    "end_debug: no debug/error messages during startup (skipping rest of startup)";
const std::string kTooBig = "too much debug() output, not printing any more messages";

// What the test hooks saw and answer.
struct HookLog {
  std::vector<std::string> notifications;
  std::vector<std::string> screens;
  std::vector<std::pair<std::string, int>> scripterrs;
  // The key the screen hook reports: 1 is Esc, which hides the site of the error, and 0 is some
  // other key, which just goes on.
  int screen_key = 0;
  bool display = false;
  bool backend_busy = false;
  bool quit = false;
  // With true a report counts as sent, and later bugs of the run send no other.
  bool send_result = false;
  int sends = 0;
};
// The hooks are free functions without an object to hold on to, so what they see and answer has to
// be global. SetUp starts it afresh for each test.
HookLog hooks_seen;

int record_notification(const std::string& msg, int) {
  hooks_seen.notifications.push_back(msg);
  return 0;
}
bool display_on() { return hooks_seen.display; }
bool backend_busy() { return hooks_seen.backend_busy; }
int record_screen(const std::string& text, const std::string& foot) {
  // Joined without anything in between, so the expected texts run straight from the body into the
  // foot.
  hooks_seen.screens.push_back(text + foot);
  return hooks_seen.screen_key;
}
bool quit_flag() { return hooks_seen.quit; }
bool record_send(const std::string&) {
  ++hooks_seen.sends;
  return hooks_seen.send_result;
}

// The log's lines without their CR LF ends; a line without CR LF fails the test.
std::vector<std::string> log_lines(const std::string& path = "g_debug.txt") {
  std::string text = read_file_bytes(path);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // Goes from one CR LF to the next: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b". A lone
    // LF is no line end here; it stays inside its line and makes the comparison fail.
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF at the end of " << path;
      // The rest is still handed back, so a failing comparison shows what it was.
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

using Lines = std::vector<std::string>;

// Every case works in a folder of its own with the module at its load-time
// state, the test hooks installed and timestamps off (start time 0), so lines
// are exactly their texts.
class DebugTest : public testing::Test {
 protected:
  void SetUp() override {
    hooks_seen = HookLog{};
    saved_start_time_ = program_start_time;
    program_start_time = 0;
    debug_hooks.NOTIFICATION = &record_notification;
    debug_hooks.display_available = &display_on;
    debug_hooks.in_backend_call = &backend_busy;
    debug_hooks.show_error_screen = &record_screen;
    debug_hooks.GETQUITFLAG = &quit_flag;
    debug_hooks.SEND_BUG_REPORT = &record_send;
    saved_address_ = crash_report_address;
    crash_report_address = "";
  }
  void TearDown() override {
    program_start_time = saved_start_time_;
    crash_report_address = saved_address_;
  }

  // As a member it is built before SetUp puts the test hooks in and destroyed after TearDown.
  DebugHooksGuard hooks_guard_;
  CaseFolder folder_;
  double saved_start_time_ = 0;
  const char* saved_address_ = nullptr;
};

// Error screens raised from call sites of their own: one instantiation per N.
template <int N>
__attribute__((noinline)) void show_from_site(const char* msg, bool isfatal = false) {
  // Sites are told apart by where the call comes from. Functions with identical code may be merged
  // into one, and hiding the error of one N would then hide that of the others.
  asm volatile("# site %0" ::"i"(N));  // keeps the instantiations distinct
  showerror(msg, isfatal, false);
  asm volatile("" ::: "memory");  // no tail call: the site stays in here
}

template <int... N>
void show_from_sites(std::integer_sequence<int, N...>, const char* msg) {
  (show_from_site<N>(msg), ...);
}

// ---- Line writers and the log file

TEST_F(DebugTest, LinesCarryTimestampMarkAndCrLf) {
  // Seven seconds back, so the stamp reads 7.0 or slightly more, with a blank in front of the
  // single digit. The pattern allows 7.0 up to 7.9 for a slow machine.
  program_start_time = TIMER() - 7.0;
  DEBUGINFO("plain");
  DEBUG("important");
  program_start_time = 0;
  DEBUGERROR("failed");
  // A bare LF and a CR LF both have to come out as one CR LF, without a doubled CR.
  DEBUGINFO("two\nlines\r\nhere");
  std::string text = read_file_bytes("g_debug.txt");
  EXPECT_THAT(text, testing::ContainsRegex("^ 7\\.[0-9]  plain\r\n 7\\.[0-9]  ! important\r\n"));
  EXPECT_EQ(text.substr(text.find("! Error")), "! Error: failed\r\ntwo\r\nlines\r\nhere\r\n");
}

// The log is kept open between lines: a line after the file was moved away,
// deleted or replaced goes to the file now at the log's path.
TEST_F(DebugTest, ALineAfterTheLogWasMovedOrReplacedGoesToTheFileAtItsPath) {
  DEBUGINFO("first");
  fs::rename("g_debug.txt", "moved.txt");
  DEBUGINFO("second");
  fs::remove("g_debug.txt");
  DEBUGINFO("third");
  // The new file has text of its own, and the next line must go after it, not over it.
  write_file_bytes("g_debug.txt", "other\r\n");
  DEBUGINFO("fourth");
  EXPECT_EQ(read_file_bytes("moved.txt"), "first\r\n");
  EXPECT_EQ(read_file_bytes("g_debug.txt"), "other\r\nfourth\r\n");
}

TEST_F(DebugTest, BufferedLinesReachFileAtOnceAndTheNextLogElsewhere) {
  fs::create_directory("a");
  fs::create_directory("b");
  EARLY_DEBUGINFO("early line");
  log_dir = "a/";
  START_NEW_DEBUG("A");
  DEBUGINFO("start-up line");
  // The early line was raised before the folder was chosen. Starting the log writes it out first,
  // then an empty line and the title.
  EXPECT_EQ(log_lines("a/g_debug.txt"), (Lines{"early line", "", " ----A----", "start-up line"}));
  DEBUG("keep");
  END_DEBUG();
  ASSERT_TRUE(fs::exists("a/g_debug.txt"));

  log_dir = "b/";
  START_NEW_DEBUG("B");
  log_buffering = false;
  DEBUGINFO("game line");
  // The log in b repeats the start-up lines that went to a, so it can be read without the first
  // one. The line written with buffering off is in the file at once too.
  EXPECT_EQ(log_lines("b/g_debug.txt"),
            (Lines{"early line", " ----A----", "start-up line", "! keep", "", " ----B----", "game line"}));
  EXPECT_FALSE(fs::exists("b/g_debug_archive.txt"));
}

TEST_F(DebugTest, LogWithOnlyBufferedImportantLinesIsDroppedAfterMoving) {
  fs::create_directory("a");
  fs::create_directory("b");
  log_dir = "a/";
  START_NEW_DEBUG("A");
  // This counts as important, so a's log is kept at the end. The buffer carries the line over to
  // b, where it is a mere repetition.
  DEBUG("start-up trouble");
  END_DEBUG();
  log_dir = "b/";
  START_NEW_DEBUG("B");
  END_DEBUG();  // b's log repeats a's important line but adds none
  EXPECT_TRUE(fs::exists("a/g_debug.txt"));
  EXPECT_FALSE(fs::exists("b/g_debug.txt"));
}

TEST_F(DebugTest, StartupBufferStopsTakingLinesOnceOver9999Characters) {
  struct Case {
    size_t first_line;
    bool takes_next;
  };
  // The limit is looked at before a line is added, so the line that crosses it still gets in. 9997
  // + 2 = 9999 isn't over the limit: "next" is taken, which makes 10005, and "late" is refused.
  // 9998 + 2 = 10000 is over it already, so "next" is refused as well.
  for (Case c : {Case{9997, true}, Case{9998, false}}) {
    SCOPED_TRACE(c.first_line);
    reset_debug_state();
    fs::remove_all("out");
    fs::remove("g_debug.txt");
    fs::create_directory("out");
    std::string first(c.first_line, 'x');  // + CR LF: 9999 or 10000 characters
    DEBUGINFO(first);
    DEBUGINFO("next");
    DEBUGINFO("late");
    // The limit concerns the buffer alone; the file itself gets all three lines.
    EXPECT_EQ(log_lines(), (Lines{first, "next", "late"}));
    log_dir = "out/";
    START_NEW_DEBUG("T");
    Lines expected = c.takes_next ? Lines{first, "next", "", " ----T----"} : Lines{first, "", " ----T----"};
    EXPECT_EQ(log_lines("out/g_debug.txt"), expected);
  }
}

TEST_F(DebugTest, LogStopsGrowingPast2097152Bytes) {
  struct Case {
    size_t size;
    std::string tail;
  };
  // The size is looked at before a line is written, and 2097152 is still allowed: "one" goes in
  // and makes 2097157, the second line is replaced by the notice, and the third adds nothing. With
  // one byte more at the start the notice comes in place of "one".
  for (const Case& c : {Case{2097152, "one\r\n" + kTooBig + "\r\n"}, Case{2097153, kTooBig + "\r\n"}}) {
    SCOPED_TRACE(c.size);
    reset_debug_state();
    // Two characters fewer leave room for the CR LF, so that the file has exactly the size of the
    // case.
    std::string big(c.size - 2, 'x');
    write_file_bytes("g_debug.txt", big + "\r\n");
    DEBUGINFO("one");
    DEBUGINFO("two");
    DEBUGINFO("three");
    std::string text = read_file_bytes("g_debug.txt");
    ASSERT_EQ(text.size(), c.size + c.tail.size());
    EXPECT_EQ(text.substr(c.size), c.tail);
    // Archiving moves the full log away, and the new log takes lines again.
    START_NEW_DEBUG("T");
    DEBUGINFO("after");
    Lines lines = log_lines();
    // What may stand ahead of the title isn't this test's matter, so just the last two lines are
    // compared.
    EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{" ----T----", "after"}));
    fs::remove("g_debug_archive.txt");
  }
}

TEST_F(DebugTest, EndDebugDeletesLogWithoutImportantLines) {
  START_NEW_DEBUG("T");
  DEBUGINFO("plain");
  END_DEBUG();
  EXPECT_FALSE(fs::exists("g_debug.txt"));
  // The next log starts with the start-up lines and the note.
  START_NEW_DEBUG("again");
  // The lines of the deleted log come back out of the buffer, and the note after them explains why
  // nothing more of that session follows.
  EXPECT_EQ(log_lines(), (Lines{" ----T----", "plain", kNothingImportantNote, "", " ----again----"}));
}

TEST_F(DebugTest, EndDebugKeepsLogAfterOneDebugLine) {
  START_NEW_DEBUG("T");
  DEBUG("important");
  END_DEBUG();
  ASSERT_TRUE(fs::exists("g_debug.txt"));
  // Restarting the kept log in the same place neither archives nor repeats it.
  START_NEW_DEBUG("again");
  // No empty line stands before the second title: it goes in after lines repeated from the buffer,
  // whereas here the old file is simply continued.
  EXPECT_EQ(log_lines(), (Lines{" ----T----", "! important", " ----again----"}));
  EXPECT_FALSE(fs::exists("g_debug_archive.txt"));
}

// Lines of LF-ended text, "line 000001 ..." with varying lengths, exactly size bytes.
std::string numbered_lines(size_t size, const std::string& tag) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    char line[64];
    // Line i has i % 37 filler characters, so the lengths vary and a cut at some fixed byte will
    // usually fall inside a line. With a tag of three letters the longest line takes 48
    // characters, which fits the buffer.
    std::snprintf(line, sizeof line, "%s %06d %.*s\n", tag.c_str(), i, i % 37,
                  "abcdefghijklmnopqrstuvwxyz0123456789!");
    text += line;
  }
  // Cuts what the last line ran over, so the text may end in the middle of a line, without an LF.
  text.resize(size);
  return text;
}

// What follows the first LF of text.
std::string after_first_lf(const std::string& text) { return text.substr(text.find('\n') + 1); }

TEST_F(DebugTest, ArchivingLongLogIntoEmptyArchiveKeepsItsWholeLastLines) {
  std::string log = numbered_lines(200000, "log");
  write_file_bytes("g_debug.txt", log);
  START_NEW_DEBUG("T");
  // The last 131072 bytes start at 200000 - 131072 = 68928. The line that the cut falls into is
  // dropped up to its LF, so the archive begins with a whole line after the separator.
  std::string expected = kSeparator + after_first_lf(log.substr(200000 - 131072));
  EXPECT_EQ(read_file_bytes("g_debug_archive.txt"), expected);
  EXPECT_EQ(log_lines(), (Lines{" ----T----"}));
}

TEST_F(DebugTest, ArchivingKeepsOnlyTheArchiveLinesThatStillFit) {
  std::string archive = numbered_lines(131000, "old");
  std::string log = numbered_lines(1000, "log");
  write_file_bytes("g_debug_archive.txt", archive);
  write_file_bytes("g_debug.txt", log);
  START_NEW_DEBUG("T");
  // The log's 1000 bytes are taken off the 131072 first, which leaves 130072 for the old archive.
  // So its oldest 928 bytes go, and with them the rest of the line in which the cut falls.
  std::string kept = after_first_lf(archive.substr(131000 - 130072));
  EXPECT_EQ(read_file_bytes("g_debug_archive.txt"), kept + kSeparator + log);
}

TEST_F(DebugTest, UnopenableLogIsReportedOnStdoutAndTheLineLost) {
  // This folder doesn't exist, and writing a line doesn't create it.
  log_dir = "nowhere/";
  testing::internal::CaptureStdout();
  DEBUG("lost");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't open debug log nowhere/g_debug.txt\n");
}

TEST_F(DebugTest, FailingArchiveKeepsTheOldLogAndGoesOn) {
  write_file_bytes("g_debug.txt", "old log\r\n");
  fs::create_directory("g_debug_archive.txt");  // can't be opened as a file
  testing::internal::CaptureStderr();
  START_NEW_DEBUG("T");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Couldn't archive debug log g_debug.txt into g_debug_archive.txt: not a plain file\n");
  // The new session goes on after the old lines: with no archive made, this file holds their only
  // copy.
  EXPECT_EQ(log_lines(), (Lines{"old log", " ----T----"}));
}

// A full disk: the log is given up (told once on stderr) until the next log
// is started, and the program goes on.
TEST_F(DebugTest, LogThatCantBeWrittenIsGivenUpNotTheProgram) {
  // No file may grow past the old log's size (stderr, which the test reads,
  // stays shorter).
  const std::string old_log = std::string(4094, 'x') + "\r\n";
  // 4094 + 2 makes 4096 bytes, exactly the limit set in the child, so the very first byte added to
  // the log is refused.
  write_file_bytes("g_debug.txt", old_log);
  // The messages show when the log is given up and taken up again. The first failure is told and
  // "lost too" is silent; START_NEW_DEBUG tells of the failed archive and tries the log once more,
  // so the next failure is told again, and the one after that isn't.
  EXPECT_EXIT(
      {
        FileSizeLimit full = FileSizeLimit::exactly(old_log.size());
        DEBUGINFO("lost");
        DEBUG("lost too");
        START_NEW_DEBUG("T");  // archiving fails as well: the old log stays
        DEBUGINFO("lost again");
        std::fprintf(stderr, "still running\n");
        std::exit(0);
      },
      testing::ExitedWithCode(0),
      "Couldn't write debug log g_debug.txt: File too large; not logging to it any more\n"
      "Couldn't archive debug log g_debug.txt into g_debug_archive.txt: File too large\n"
      "Couldn't write debug log g_debug.txt: File too large; not logging to it any more\n"
      "still running\n");
  EXPECT_EQ(read_file_bytes("g_debug.txt"), old_log);
}

// A link in place of the log or its archive, to a file outside or to none, is
// replaced by a file of the log's own: nothing outside is read or written.
TEST_F(DebugTest, LinksInPlaceOfTheLogFilesAreReplacedNotFollowed) {
  struct Case {
    const char* link;
    bool target_exists;
  };
  // Both names meet both kinds of link: one to a file whose text must stay as it is, and one to
  // nothing, where writing through the link would create the target.
  const Case cases[] = {
      {"g_debug.txt", true},
      {"g_debug.txt", false},
      {"g_debug_archive.txt", true},
      {"g_debug_archive.txt", false},
  };
  const std::string target = (fs::current_path() / "outside" / "target.txt").string();
  fs::create_directory("outside");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + (c.target_exists ? " to a file" : " to nothing"));
    reset_debug_state();
    fs::remove("g_debug.txt");
    fs::remove("g_debug_archive.txt");
    fs::remove(target);
    if (c.target_exists) write_file_bytes(target, "someone else's\n");
    fs::create_symlink(target, c.link);
    const bool log_is_link = std::string(c.link) == "g_debug.txt";
    // With the link at the archive's place there has to be an old log to put away, or the archive
    // wouldn't be written at all.
    if (!log_is_link) write_file_bytes("g_debug.txt", "old log\r\n");

    START_NEW_DEBUG("T");
    DEBUGINFO("line");
    if (c.target_exists)
      EXPECT_EQ(read_file_bytes(target), "someone else's\n");
    else
      EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::is_symlink(c.link));
    EXPECT_EQ(log_lines(), (Lines{" ----T----", "line"}));
    if (log_is_link)
      EXPECT_FALSE(fs::exists("g_debug_archive.txt"));  // the outside file isn't copied in
    else
      EXPECT_EQ(read_file_bytes("g_debug_archive.txt"), kSeparator + "old log\r\n");
  }
}

// ---- Level dispatch

TEST_F(DebugTest, LevelDispatch) {
  struct Case {
    int level;
    Lines lines;
    std::vector<std::string> notifications;
  };
  const std::string press = "m\nPress any key...";
  // The level picks the mark in front of the text, and 2 and 4 also notify the user. 7 and 8 want
  // a screen, but display is false here, so the attempt is just logged. 12 and -1 are no valid
  // levels and do nothing, the same as 0.
  const Case cases[] = {
      {0, {}, {}},
      {1, {"m"}, {}},
      {2, {"m"}, {press}},
      {3, {"! m"}, {}},
      {4, {"! m"}, {press}},
      {5, {"! Error: m"}, {}},
      {6, {"! (BUG) m"}, {}},
      {7, {"! ERROR: m", "! showerror: no display"}, {}},
      {8, {"! (BUG) ERROR: m", "! showerror: no display"}, {}},
      {12, {}, {}},
      {-1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Removed in each round, so the comparison sees the lines of this level and none from the one
    // before.
    fs::remove("g_debug.txt");
    hooks_seen.notifications.clear();
    debugc(static_cast<errorlevel>(c.level), "m");
    EXPECT_EQ(log_lines(), c.lines);
    EXPECT_EQ(hooks_seen.notifications, c.notifications);
  }
  EXPECT_TRUE(hooks_seen.screens.empty());
}

TEST_F(DebugTest, FatalLevelsEndTheProgram) {
  EXPECT_EXIT(debugc(errFatalError, "boom"), testing::ExitedWithCode(1), "FATAL: boom");
  // The first child left its lines in the same file, and the second would add to them.
  fs::remove("g_debug.txt");
  EXPECT_EXIT(debugc(errFatalBug, "boom"), testing::ExitedWithCode(1), "\\(BUG\\) FATAL: boom");
  Lines lines = log_lines();
  EXPECT_EQ(lines, (Lines{"! (BUG) FATAL: boom", "! showerror: no display", "Cleaning up and terminating 1",
                          "End."}));
}

// What the child puts into hooks_seen is lost with it, so this hook leaves its trace in a file.
// Opening it for appending makes a second report show up as a second line.
bool append_send_mark(const std::string& msg) {
  std::FILE* f = std::fopen("sends.txt", "a");
  std::fprintf(f, "%s\n", msg.c_str());
  std::fclose(f);
  return true;
}

TEST_F(DebugTest, DieLogsSendsOneReportAndShutsDown) {
  debug_hooks.SEND_BUG_REPORT = &append_send_mark;
  EXPECT_EXIT(debugc(errDie, "gone"), testing::ExitedWithCode(1), "");
  // No "showerror" line stands between the two: this level goes to the shutdown without trying a
  // screen.
  EXPECT_EQ(log_lines(), (Lines{"! DIE: gone", "Cleaning up and terminating 1", "End."}));
  EXPECT_EQ(read_file_bytes("sends.txt"), "gone\n");

  // After a report was sent, DIE sends no other.
  fs::remove("sends.txt");
  EXPECT_EXIT(
      {
        showbug("first");
        debugc(errDie, "gone");
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read_file_bytes("sends.txt"), "first\n");
}

TEST_F(DebugTest, OnetimeDebugReportsEachTextOnce) {
  ONETIME_DEBUG(errDebug, "once");
  // The text alone decides: the same text at another level is dropped as well, while a capital
  // letter makes it a new one.
  ONETIME_DEBUG(errInfo, "once");
  ONETIME_DEBUG(errInfo, "Once");
  ONETIME_DEBUG(errDebug, "once");
  EXPECT_EQ(log_lines(), (Lines{"! once", "Once"}));
}

// ---- REPORTERR

TEST_F(DebugTest, ReporterrPrefixesContextAndErrorContext) {
  struct Case {
    const char* context;
    std::string error_context;
    std::string line;
  };
  // error_context comes first, then the context argument, both with ": " after them. An empty or
  // null one leaves out its colon too, so no stray ": " appears.
  const Case cases[] = {
      {"slice", "", "! slice: bad thing"},
      {"slice", "Textbox 3", "! Textbox 3: slice: bad thing"},
      {nullptr, "Textbox 3", "! Textbox 3: bad thing"},
      {nullptr, "", "! bad thing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove("g_debug.txt");
    // Set for the empty cases too, because this global would otherwise keep the value of the case
    // before.
    error_context = c.error_context;
    REPORTERR("bad thing", 5, c.context);
    EXPECT_EQ(log_lines(), (Lines{c.line}));
  }
}

bool interpreter_on() { return true; }
std::string command_name() { return "cmd: "; }
void record_scripterr(const std::string& msg, int errlvl) { hooks_seen.scripterrs.push_back({msg, errlvl}); }

TEST_F(DebugTest, ReporterrInsideInterpreterGoesToScripterr) {
  debug_hooks.interpreter_running = &interpreter_on;
  debug_hooks.INTERPRETER_CONTEXT_NAME = &command_name;
  debug_hooks.SCRIPTERR = &record_scripterr;
  REPORTERR("bad thing", 7);
  REPORTERR("bad thing", 4, "slice");
  error_context = "Textbox 3";
  REPORTERR("bad thing", 2);
  using Seen = std::vector<std::pair<std::string, int>>;
  // With an interpreter running, the message goes to its hook with the level unchanged and is
  // neither logged nor shown here. The command name fills in where no context was passed: "slice"
  // takes its place in the second call, while error_context goes after it in the third.
  EXPECT_EQ(hooks_seen.scripterrs,
            (Seen{{"cmd: bad thing", 7}, {"slice: bad thing", 4}, {"cmd: Textbox 3: bad thing", 2}}));
  EXPECT_FALSE(fs::exists("g_debug.txt"));
  EXPECT_TRUE(hooks_seen.screens.empty());
}

bool display_everything(int) { return true; }

TEST_F(DebugTest, ReporterrShownLevels) {
  debug_hooks.SHOULD_DISPLAY_ERROR_TO_USER = &display_everything;
  hooks_seen.display = true;
  struct Case {
    int errlvl;
    Lines lines;
    std::string notification;
    std::string screen_heading;
  };
  const std::string hidden = "  (Hidden in Release Mode)";
  // 0 and 1 are just logged. 2 to 5 come as a notification, headed "Warning" up to 3 and "Error"
  // from 4 on, and the heading is a log line of its own. From 6 on a screen opens, and 8 gets the
  // heading of a bug.
  const Case cases[] = {
      {0, {"t"}, "", ""},
      {1, {"t"}, "", ""},
      {2, {"! Warning:" + hidden, "t"}, "Warning:" + hidden + "\nt\nPress any key...", ""},
      {3, {"! Warning:" + hidden, "t"}, "Warning:" + hidden + "\nt\nPress any key...", ""},
      {4, {"! Error:" + hidden, "t"}, "Error:" + hidden + "\nt\nPress any key...", ""},
      {5, {"! Error:" + hidden, "t"}, "Error:" + hidden + "\nt\nPress any key...", ""},
      {6, {"! ERROR: t"}, "", "           --  ERROR  --\nt\n\n"},
      {7, {"! ERROR: t"}, "", "           --  ERROR  --\nt\n\n"},
      {8, {"! (BUG) ERROR: t"}, "", "        --  TARNWICK BUG  --\nt\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errlvl);
    fs::remove("g_debug.txt");
    hooks_seen.notifications.clear();
    hooks_seen.screens.clear();
    REPORTERR("t", c.errlvl);
    EXPECT_EQ(log_lines(), c.lines);
    EXPECT_EQ(hooks_seen.notifications, c.notification.empty() ? Lines{} : Lines{c.notification});
    if (c.screen_heading.empty()) {
      EXPECT_TRUE(hooks_seen.screens.empty());
    } else {
      ASSERT_EQ(hooks_seen.screens.size(), 1u);
      EXPECT_EQ(hooks_seen.screens[0].rfind(c.screen_heading, 0), 0u) << hooks_seen.screens[0];
    }
  }
}

TEST_F(DebugTest, ReporterrScreensShareOneCallSite) {
  debug_hooks.SHOULD_DISPLAY_ERROR_TO_USER = &display_everything;
  hooks_seen.display = true;
  hooks_seen.screen_key = 1;  // Esc hides the site
  // REPORTERR raises its screens from a place inside itself, so its callers share one site. After
  // Esc on "first" the other two are neither shown nor logged, even though their levels differ.
  REPORTERR("first", 7);
  hooks_seen.screen_key = 0;
  REPORTERR("second", 8);
  REPORTERR("third", 6);
  EXPECT_EQ(hooks_seen.screens.size(), 1u);
  EXPECT_EQ(log_lines(), (Lines{"! ERROR: first", "! showerror: hiding this error"}));
  // A direct call has a site of its own and still gets a screen, which shows that the display as
  // such wasn't switched off.
  show_from_site<0>("elsewhere");
  EXPECT_EQ(hooks_seen.screens.size(), 2u);
}

// ---- Error screen

TEST_F(DebugTest, HiddenSiteSilencesNonFatalErrors) {
  hooks_seen.display = true;
  hooks_seen.screen_key = 1;
  show_from_site<0>("e1");
  hooks_seen.screen_key = 0;
  show_from_site<0>("e2");
  show_from_site<1>("e3");
  ASSERT_EQ(hooks_seen.screens.size(), 2u);
  EXPECT_NE(hooks_seen.screens[1].find("e3"), std::string::npos);
  // "e2" leaves no trace: a hidden site is silent in the log as well as on the screen. "e3" has
  // another site and is treated as new.
  EXPECT_EQ(log_lines(), (Lines{"! ERROR: e1", "! showerror: hiding this error", "! ERROR: e3"}));
}

// Prints what it would draw, because the screens are raised in a child and the parent can read
// just its stderr. The answer 1 is Esc.
int screen_to_stderr(const std::string& text, const std::string& foot) {
  std::fprintf(stderr, "drawn:%s%s\n", text.c_str(), foot.c_str());
  return 1;
}

TEST_F(DebugTest, FatalErrorFromHiddenSiteIsShown) {
  hooks_seen.display = true;
  debug_hooks.show_error_screen = &screen_to_stderr;
  // Both errors come from the same site, which the first one hides. The fatal one must be shown
  // all the same, or the program would end without a word.
  EXPECT_EXIT(
      {
        show_from_site<0>("e1");  // Esc hides the site
        show_from_site<0>("last words", true);
      },
      testing::ExitedWithCode(1),
      "drawn:        --  FATAL ERROR  --\nlast words\n\n.*Press any key to quit\\.");
}

TEST_F(DebugTest, EscHidesAtMostTenSites) {
  hooks_seen.display = true;
  hooks_seen.screen_key = 1;
  show_from_sites(std::make_integer_sequence<int, 11>(), "e");
  // Eleven sites give eleven screens, but no more than ten of them are remembered as hidden. The
  // second pass shows the one left over, 11 + 1 = 12, and Esc can't hide it this time either,
  // hence ten "hiding" lines in the log.
  EXPECT_EQ(hooks_seen.screens.size(), 11u);
  show_from_sites(std::make_integer_sequence<int, 11>(), "e");
  EXPECT_EQ(hooks_seen.screens.size(), 12u);  // only the eleventh site shows again
  int hiding = 0;
  for (const std::string& line : log_lines()) hiding += line == "! showerror: hiding this error";
  EXPECT_EQ(hiding, 10);
}

TEST_F(DebugTest, ErrorsWithoutCallSiteAreNeverHidden) {
  hooks_seen.display = true;
  hooks_seen.screen_key = 1;
  // Without a site two errors can't be told apart, and hiding one would silence unrelated ones. So
  // Esc has no effect here, and the log has no "hiding" line.
  SHOWERROR_INTERNAL(nullptr, "anon", false, false);
  SHOWERROR_INTERNAL(nullptr, "anon", false, false);
  EXPECT_EQ(hooks_seen.screens.size(), 2u);
  EXPECT_EQ(log_lines(), (Lines{"! ERROR: anon", "! ERROR: anon"}));
}

TEST_F(DebugTest, RepeatedMessageIsMarked) {
  hooks_seen.display = true;
  // A message is compared with the one just before it, and a line end after the text doesn't
  // count: "boom" repeats "boom" with an LF. After "other" the same "boom" is new again.
  show_from_site<0>("boom\n");
  show_from_site<0>("boom");
  show_from_site<0>("other");
  show_from_site<0>("boom");
  ASSERT_EQ(hooks_seen.screens.size(), 4u);
  const std::string keys =
      "* Press ESC to hide occurrences of this error and continue.\n"
      "* Press Alt-F4 to quit immediately.\n"
      "* Press any other key to try to continue.";
  const std::string& first = hooks_seen.screens[0];
  EXPECT_EQ(
      first.rfind("           --  ERROR  --\nboom\n\nIf this error is unexpected, please send the debug log\n", 0),
      0u)
      << first;
  // The 2 takes in the two line feeds ahead of the keys, so nothing such as "(Error repeated)" may
  // stand between the request and the key hints.
  EXPECT_EQ(first.substr(first.size() - keys.size() - 2), "\n\n" + keys);
  EXPECT_NE(hooks_seen.screens[1].find("\n\n(Error repeated)\n" + keys), std::string::npos);
  EXPECT_EQ(hooks_seen.screens[2].find("(Error repeated)"), std::string::npos);
  EXPECT_EQ(hooks_seen.screens[3].find("(Error repeated)"), std::string::npos);
}

TEST_F(DebugTest, CrashReportFootTexts) {
  hooks_seen.display = true;
  hooks_seen.send_result = true;
  showbug("b1");
  showbug("b2");
  EXPECT_EQ(hooks_seen.sends, 1);
  ASSERT_EQ(hooks_seen.screens.size(), 2u);
  EXPECT_EQ(hooks_seen.screens[0].rfind(
                "        --  TARNWICK BUG  --\nb1\n\n(Invoked crash reporter)\n\n* Press ESC", 0),
            0u);
  EXPECT_NE(hooks_seen.screens[1].find("\nb2\n\n(Not sending another crash report)\n\n"), std::string::npos);

  // Forgets that a report was sent. The new HookLog answers false to sending, so the second half
  // tests bugs whose report fails.
  reset_debug_state();
  hooks_seen = HookLog{};
  hooks_seen.display = true;
  showbug("b3");
  showbug("b4");
  // A plain error sends nothing, so the count stays at the 2 of the two bugs.
  showerror("plain", false, false);
  EXPECT_EQ(hooks_seen.sends, 2);  // a failed report lets the next bug try again
  ASSERT_EQ(hooks_seen.screens.size(), 3u);
  for (int i = 0; i < 2; ++i)
    EXPECT_NE(hooks_seen.screens[i].find("\n\nPlease report this engine bug: send the debug log\n"), std::string::npos);
  EXPECT_NE(hooks_seen.screens[2].find("\n\nIf this error is unexpected"), std::string::npos);
}

// What the screen asks the user to do with a report: mail it when the build
// names an address, else send the file it names to the game's author.
TEST_F(DebugTest, ReportRequestNamesTheFileToSendUnlessTheBuildNamesAnAddress) {
  // Static, so that the lambda below can read it without a capture.
  static std::string report_to_write;
  debug_hooks.SEND_BUG_REPORT = [](const std::string&) {
    // Plays a report that was written but not sent: the answer is false, and the path is left for
    // the screen to name. An empty path means that none was written.
    bug_report_written = report_to_write;
    return false;
  };
  const std::string log = (fs::current_path() / "g_debug.txt").string();
  struct Case {
    const char* name;
    const char* address;
    bool isbug;
    std::string report;  // the bug report written, "" none
    bool log_kept;
    std::string request;
  };
  const Case cases[] = {
      {"error", "", false, "", true,
       "If this error is unexpected, please send the debug log\n" + log + "\nto the game's author."},
      {"bug with a report", "", true, "/r/bug.txt", true,
       "Please report this engine bug: send the bug report written to\n/r/bug.txt\nto the game's author."},
      {"bug without one", "", true, "", true,
       "Please report this engine bug: send the debug log\n" + log + "\nto the game's author."},
      {"error, no log", "", false, "", false, "If this error is unexpected, please tell the game's author."},
      {"bug, no log", "", true, "", false, "Please report this engine bug to the game's author."},
      {"error, an address", "a@example.org", false, "", true,
       "If this error is unexpected, please send an e-mail to a@example.org"},
      {"bug with a report, an address", "a@example.org", true, "/r/bug.txt", true,
       "Please report this engine bug by sending an e-mail to a@example.org with the bug report written to\n"
       "/r/bug.txt"},
      {"bug, an address", "a@example.org", true, "", true,
       "Please report this engine bug by sending an e-mail to a@example.org"},
  };
  hooks_seen.display = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_debug_state();
    hooks_seen.screens.clear();
    crash_report_address = c.address;
    report_to_write = c.report;
    // The error's own log line goes to a log that is there, or can't be written.
    fs::remove_all("g_debug.txt");
    // A folder in the log's place makes writing fail, so there is no log to name, and the request
    // has to do without a file.
    if (!c.log_kept) fs::create_directory("g_debug.txt");
    showerror("boom", false, c.isbug);
    ASSERT_EQ(hooks_seen.screens.size(), 1u);
    // Matching from the message right up to the key hints makes sure that no further text, such as
    // a second file, is asked for.
    EXPECT_NE(hooks_seen.screens[0].find("\nboom\n\n" + c.request + "\n\n* Press ESC"), std::string::npos)
        << hooks_seen.screens[0];
  }
  fs::remove_all("g_debug.txt");
}

TEST_F(DebugTest, NoDrawingDuringBackendCall) {
  hooks_seen.display = true;
  hooks_seen.backend_busy = true;
  // The error may have been raised inside the graphics backend, and drawing a screen would enter
  // it a second time. So it is logged and the call returns.
  showerror("busy", false, false);
  EXPECT_TRUE(hooks_seen.screens.empty());
  EXPECT_EQ(log_lines(), (Lines{"! ERROR: busy", "! showerror: avoiding gfx backend rentry"}));
}

TEST_F(DebugTest, QuitRequestOnErrorScreenShutsDown) {
  hooks_seen.display = true;
  hooks_seen.quit = true;
  // The error itself isn't fatal; the quit flag is what turns the return from the screen into a
  // shutdown with exit code 1.
  EXPECT_EXIT(showerror("quit now", false, false), testing::ExitedWithCode(1), "ERROR: quit now");
  Lines lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "End.");
}

int screen_raising_error(const std::string& text, const std::string& foot) {
  hooks_seen.screens.push_back(text + foot);
  // Runs while the outer error waits in this hook. Another screen would call the hook again and so
  // on without end, so the inner error must come back without one.
  showerror("inner", false, false);
  return 0;
}

TEST_F(DebugTest, ErrorRaisedWhileScreenIsUpGoesToStderrOnly) {
  hooks_seen.display = true;
  debug_hooks.show_error_screen = &screen_raising_error;
  showerror("outer", false, false);
  EXPECT_EQ(hooks_seen.screens.size(), 1u);
  EXPECT_EQ(log_lines(), (Lines{"! ERROR: outer"}));
}

int screen_raising_fatal(const std::string&, const std::string&) {
  FATALERROR("inner fatal");
  return 0;
}

void exit_reporting_again(bool, int exitcode) {
  FATALBUG("during shutdown");  // returns at once: the program is already shutting down
  std::fprintf(stderr, "returned, code %d\n", exitcode);
  std::fflush(stderr);
  // Leaves with a code of its own, which tells the parent that the shutdown came through this hook
  // and not to the usual end with code 1.
  std::_Exit(3);
}

TEST_F(DebugTest, FatalErrorWhileScreenIsUpShutsDownWithoutAnotherScreen) {
  hooks_seen.display = true;
  debug_hooks.show_error_screen = &screen_raising_fatal;
  debug_hooks.EXITPROGRAM = &exit_reporting_again;
  // The three lines must come in this order: the error raised inside the screen starts the
  // shutdown, the shutdown calls the hook with code 1, and the fatal bug raised in there starts no
  // second one.
  EXPECT_EXIT(showerror("outer", false, false), testing::ExitedWithCode(3),
              "FATAL: inner fatal\n\\(BUG\\) FATAL: during shutdown\nreturned, code 1");
}

void exitprogram_returns(bool fadeout, int exitcode) {
  std::fprintf(stderr, "exitprogram(%d, %d)\n", fadeout, exitcode);
}

TEST_F(DebugTest, FatalErrorShutdownEndsEvenWhenExitprogramReturns) {
  debug_hooks.EXITPROGRAM = &exitprogram_returns;
  // The hook is there to end the program, but it may come back. The shutdown then has to end it by
  // itself with code 1, since its callers don't expect it to return.
  EXPECT_EXIT(FATAL_ERROR_SHUTDOWN(), testing::ExitedWithCode(1), "exitprogram\\(0, 1\\)");
}

TEST_F(DebugTest, FatalErrorAndFatalBugWithoutDisplay) {
  EXPECT_EXIT(FATALERROR("no screen"), testing::ExitedWithCode(1), "^FATAL: no screen\n");
  // Without a display the screen is skipped and the shutdown follows at once; its own two lines
  // close the log.
  EXPECT_EQ(log_lines(), (Lines{"! FATAL: no screen", "! showerror: no display",
                                "Cleaning up and terminating 1", "End."}));
  EXPECT_EXIT(FATALBUG("no screen"), testing::ExitedWithCode(1), "^\\(BUG\\) FATAL: no screen\n");
}

// A type of its own, so that EXPECT_THROW can't be met by an exception from elsewhere.
struct LeftScreen {};
int screen_left_by_throw(const std::string& text, const std::string& foot) {
  hooks_seen.screens.push_back(text + foot);
  throw LeftScreen{};
}
void exit_by_throw(bool, int) { throw LeftScreen{}; }

TEST_F(DebugTest, AScreenLeftByAnUnwindingHookLeavesTheScreenIdle) {
  // A harness leaves the wait (or the shutdown) of a screen by a throw; the
  // next errors are screens of their own, not errors raised inside that one.
  hooks_seen.display = true;
  debug_hooks.show_error_screen = &screen_left_by_throw;
  debug_hooks.EXITPROGRAM = &exit_by_throw;
  EXPECT_THROW(showerror("first", true, false), LeftScreen);
  // If the first screen still counted as being up, this error would go to stderr alone, the hook
  // wouldn't be called and nothing would be thrown.
  EXPECT_THROW(showerror("second", false, false), LeftScreen);
  debug_hooks.show_error_screen = &record_screen;
  // This time the screen returns and the shutdown throws, so the mark that a shutdown is going on
  // must be cleared as well before "fourth" can have its screen.
  EXPECT_THROW(showerror("third", true, false), LeftScreen);  // the shutdown after the screen
  showerror("fourth", false, false);
  ASSERT_EQ(hooks_seen.screens.size(), 4u);
  EXPECT_NE(hooks_seen.screens[3].find("fourth"), std::string::npos);
}

TEST_F(DebugTest, UnattendedErrorScreensLogAndGoOnAndFatalOnesExit) {
  hooks_seen.display = true;
  debug_hooks.unattended = [] { return true; };
  // The display is on, so a screen could be drawn; having nobody to answer it is what keeps it
  // away. Waiting for a key would hold the program for good.
  showerror("save failed", false, false);
  showbug("odd state");
  EXPECT_TRUE(hooks_seen.screens.empty());
  EXPECT_EQ(log_lines(), (Lines{"! ERROR: save failed", "! showerror: nobody to answer, going on",
                                "! (BUG) ERROR: odd state", "! showerror: nobody to answer, going on"}));
  // A fatal error can't be passed over like the two above: it ends the program with code 1 even
  // when nobody is there to read it.
  EXPECT_EXIT(FATALERROR("no editor"), testing::ExitedWithCode(1), "^FATAL: no editor\n");
  EXPECT_TRUE(hooks_seen.screens.empty());
}

void record_level(CallSite, errorlevel level, const char* msg) {
  hooks_seen.notifications.push_back(std::to_string(level) + ":" + msg);
}

TEST_F(DebugTest, NewLogInstallsItselfOnlyOverTheBridgeDefaults) {
  const ReportHooks saved = report_hooks;
  // Replaces just the hook for messages and keeps the one for screens. A hook that someone else
  // has set must survive the start of a new log.
  report_hooks = {.DEBUGC_INTERNAL = &record_level, .SHOWERROR_INTERNAL = report_hooks.SHOWERROR_INTERNAL};
  START_NEW_DEBUG("kept");
  debugc(errDebug, "to the hook");
  EXPECT_EQ(hooks_seen.notifications, std::vector<std::string>{"3:to the hook"});
  // With the defaults back in place the new log may put its own functions in, and the next message
  // reaches the file.
  report_hooks = default_report_hooks;
  START_NEW_DEBUG("installed");
  debugc(errDebug, "to the log");
  // Put back ahead of the checks, because a failing ASSERT leaves the test at once and the changed
  // hooks would reach the tests after it.
  report_hooks = saved;
  const Lines lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "! to the log");
}

// ---- Low-level bridge

TEST_F(DebugTest, DefaultCallbackIsDebugc) {
  {
    // Takes the reports for as long as it lives, so "captured" never reaches the log. The end of
    // the block hands them back to debugc, which writes the next one.
    ReportCapture capture;
    report_error(errDebug, nullptr, 0, "captured");
  }
  report_error(errDebug, nullptr, 0, "via %s", "debugc");
  EXPECT_EQ(log_lines(), (Lines{"! via debugc"}));
}

}  // namespace
