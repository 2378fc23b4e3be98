#include "os/crashhandler.h"

#include "os/buildinfo.h"
#include "os/debug.h"
#include "os/folders.h"
#include "os/recentfiles.h"
#include "util/startup.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

namespace fs = std::filesystem;

// Outside the anonymous namespace so that its name shows in the backtrace.
__attribute__((noinline)) void crashhandler_test_crash_here(int sig) {
  // A limit of zero keeps the deliberate crash from leaving a core file in the test's folder. It
  // changes the child process of the death test alone, as the function is called inside
  // EXPECT_EXIT.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // Called through a pointer, so the compiler moves no path into a cold part.
  void (*volatile abort_fn)() = &std::abort;
  if (sig == SIGABRT) abort_fn();
  // The signal is delivered before raise returns, so the handler runs with this frame still on the
  // stack. The call to _Exit after it also keeps raise from becoming a tail call, which would drop
  // the frame and its name from the backtrace.
  raise(sig);
  std::_Exit(0);  // not reached: the handler ends the process by the signal
}

namespace {

// The search goes on one character after the start of a match, so overlapping matches count as
// well: "aa" is found twice in "aaa".
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Each test works in its own folder, with its own configuration folder, and
// puts app_dir and exename back.
class CrashHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_app_dir_ = app_dir;
    saved_exename_ = exename;
    // The report's file name is built from this, so "crashtest" leads to the
    // crashtest-crash-report.txt that the tests look for.
    exename = "crashtest";
    here_ = fs::current_path().string();
    saved_address_ = crash_report_address;
  }
  void TearDown() override {
    app_dir = saved_app_dir_;
    exename = saved_exename_;
    crash_report_address = saved_address_;
  }

  // Puts the stand-in library (or other bytes) at folder/support/libCrashRpt1403.so.
  std::string install_library(const std::string& folder, const char* library = CRASHRPT_TESTLIB) {
    fs::create_directories(folder + "/support");
    std::string path = folder + "/support/libCrashRpt1403.so";
    // Overwriting lets one test put different libraries at the same path, one after the other.
    fs::copy_file(library, path, fs::copy_options::overwrite_existing);
    return path;
  }
  // The stand-in's call log, when it is loaded from path.
  std::string library_log(const std::string& path) {
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so the log comes
    // from the copy the handler loaded and not from a fresh one with an empty log. The handle
    // still counts as a reference, hence the dlclose.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return "<not loaded>";
    auto log_fn = reinterpret_cast<const char* (*)()>(dlsym(handle, "crashrpt_test_log"));
    // Copied into a string before dlclose, because the pointer leads into the library's own static
    // buffer.
    std::string log = log_fn ? log_fn() : "<no log>";
    dlclose(handle);
    return log;
  }
  // Fires the callback the handler registered, without a real crash. Negative answers tell the
  // failures apart: -100 means the library isn't loaded, -101 that it lacks the function, and -99,
  // from the library itself, that no callback was registered.
  int32_t library_crash(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -100;
    auto crash_fn = reinterpret_cast<int32_t (*)()>(dlsym(handle, "crashrpt_test_crash"));
    int32_t result = crash_fn ? crash_fn() : -101;
    dlclose(handle);
    return result;
  }

  // Has to stay the first member: members are initialised in the order of their declaration, and
  // config_ reads current_path() in its initialiser.
  CaseFolder folder_;
  std::string here_;
  // Keeps the remembered library location inside the test's folder, under config/TARNWICK, and out
  // of the user's own settings.
  EnvGuard config_{"XDG_CONFIG_HOME", (fs::current_path() / "config").c_str()};
  std::string saved_app_dir_, saved_exename_;
  // A pointer and not a copy of the text; the tests assign string literals to
  // crash_report_address, which live as long as the program.
  const char* saved_address_ = nullptr;
};

constexpr const char* kTestAddress = "bugs@example.org";

using CrashHandlerDeathTest = CrashHandlerTest;

// A suite whose name ends in DeathTest is run by GoogleTest ahead of the others, which is what the
// alias is for.
TEST_F(CrashHandlerDeathTest, FatalSignalWritesAReportAndTellsTheUserWhereItIs) {
  // Without an address of the build's the user is asked to send the files to
  // the game's author.
  struct Case {
    int sig;
    const char* heading;
    const char* address;
    std::string request;
  } cases[] = {
      {SIGSEGV, "Signal 11 SIGSEGV (segmentation fault) at address 0x", "",
       "Please send it and g_debug.txt or s_debug.txt\nto the game's author"},
      {SIGABRT, "Signal 6 SIGABRT (aborted)\n", kTestAddress,
       std::string("Please email it and g_debug.txt or s_debug.txt\nto ") + kTestAddress},
  };
  app_dir = here_ + "/";  // no support folder: the built-in writer
  write_file_bytes("opened.dat", std::string(10, 'x'));
  std::string report = here_ + "/crashtest-crash-report.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    // Without this a child that wrote nothing would pass on the report of the round before.
    fs::remove(report);
    // The child must die by the signal itself; reaching _Exit(0) in the crash function would fail
    // here. The expected text is a regular expression, which is why the bracket of the sad face is
    // escaped.
    EXPECT_EXIT(
        {
          crash_report_address = c.address;
          SETUP_EXCEPTION_HANDLER();
          LOG_OPENFILE((here_ + "/opened.dat").c_str());
          crashhandler_test_crash_here(c.sig);
        },
        testing::KilledBySignal(c.sig),
        "TARNWICK Error\nThe engine has crashed! Sorry :\\(\n\nA crash report has been written to\n" + report +
            "\n\n" + c.request + "\nwith a description of what you were doing.\n");
    std::string text = read_file_bytes(report);
    // A search by rfind from position 0 can match only at the very start, so the answer 0 means
    // that the report begins with this line.
    EXPECT_EQ(text.rfind("TARNWICK crash report\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.heading), std::string::npos) << text;
    EXPECT_NE(text.find("\nbuild: " + long_version + build_options + "\nbranch: " + version_branch + "\n"),
              std::string::npos);
    // Times differ from run to run, so just their form is checked: digits, a dot and exactly seven
    // decimals, as in 12.3456789.
    EXPECT_TRUE(std::regex_search(text, std::regex("\nCrash time: [0-9]+\\.[0-9]{7}\n"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\nRecent file 0: opened=[0-9]+\\.[0-9]{7} size=10  path=" +
                                                   here_ + "/opened.dat\n")))
        << text;
    size_t trace = text.find("\nBacktrace:\n");
    ASSERT_NE(trace, std::string::npos) << text;
    EXPECT_NE(text.find("crashhandler_test_crash_here", trace), std::string::npos) << text;
  }
}

TEST_F(CrashHandlerTest, SendBugReportWritesTheReportWithoutACrash) {
  app_dir = here_ + "/";
  std::string report = here_ + "/crashtest-crash-report.txt";
  // Before set-up nothing is in place: nothing is written.
  EXPECT_FALSE(SEND_BUG_REPORT("too early"));
  EXPECT_FALSE(fs::exists(report));

  EXPECT_TRUE(SETUP_EXCEPTION_HANDLER());
  // There is no library to find, yet set-up answers true: the built-in writer counts as success,
  // and crash_report_file tells that it is in use.
  EXPECT_FALSE(crashrpt_loaded);
  EXPECT_EQ(crash_report_file, report);
  // Written but not sent: the answer is false, the file is named.
  EXPECT_FALSE(SEND_BUG_REPORT("first bug"));
  // The answer false doesn't tell a written report from a failed one; this variable does.
  EXPECT_EQ(bug_report_written, report);
  EXPECT_FALSE(SEND_BUG_REPORT("second bug"));
  EXPECT_EQ(bug_report_written, report);
  std::string text = read_file_bytes(report);
  // One run's reports follow each other in the file.
  EXPECT_EQ(count_of(text, "TARNWICK crash report\nBug report (no crash)\n"), 2) << text;
  size_t first = text.find("error: first bug\n"), second = text.find("error: second bug\n");
  // The missing cases are ruled out first, because npos is the largest size_t and a missing second
  // error would pass the comparison of the order.
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("Backtrace:\n", second), std::string::npos);
  EXPECT_NE(text.find("SEND_BUG_REPORT"), std::string::npos) << text;
}

// The report goes into a file of its own: a link in its place, to a file
// outside or to none, is replaced, for the first report of a run and the next.
TEST_F(CrashHandlerTest, ReportReplacesALinkInsteadOfWritingThroughIt) {
  app_dir = here_ + "/";
  const std::string report = here_ + "/crashtest-crash-report.txt";
  fs::create_directory("outside");
  write_file_bytes("outside/kept.txt", "someone else's\n");
  ASSERT_TRUE(SETUP_EXCEPTION_HANDLER());
  // The first target exists and must keep its text; the second doesn't, and writing through the
  // link would create it.
  for (const char* target : {"outside/kept.txt", "outside/absent.txt"}) {
    SCOPED_TRACE(target);
    fs::remove(report);
    fs::create_symlink(here_ + "/" + target, report);
    EXPECT_FALSE(SEND_BUG_REPORT(std::string("bug with ") + target));
    // is_symlink looks at the path itself without following it, so it tells a replaced link from
    // one written through.
    EXPECT_FALSE(fs::is_symlink(report));
    EXPECT_NE(read_file_bytes(report).find(std::string("error: bug with ") + target + "\n"), std::string::npos);
  }
  EXPECT_EQ(read_file_bytes("outside/kept.txt"), "someone else's\n");
  EXPECT_FALSE(fs::exists("outside/absent.txt"));
}

// Without the library nothing is sent: each bug screen names the report
// written for it and asks to send it to the game's author (or, when the build
// names an address, to mail it there), and each bug writes one.
TEST_F(CrashHandlerTest, BugScreenWithoutTheLibraryAsksToSendTheWrittenReport) {
  app_dir = here_ + "/";
  const std::string report = here_ + "/crashtest-crash-report.txt";
  crash_report_address = "";
  ASSERT_TRUE(SETUP_EXCEPTION_HANDLER());
  DebugHooksGuard guard;
  reset_debug_state();
  record_error_screens();
  // Joins the two modules: showbug calls the real sender, which writes the file and leaves its
  // path in bug_report_written for the text of the screen.
  debug_hooks.SEND_BUG_REPORT = &SEND_BUG_REPORT;
  showbug("first bug");
  crash_report_address = kTestAddress;
  showbug("second bug");
  ASSERT_EQ(error_screens.size(), 2u);
  EXPECT_NE(error_screens[0].find("\nfirst bug\n\nPlease report this engine bug: send the bug report written to\n" +
                                  report + "\nto the game's author.\n\n* Press ESC"),
            std::string::npos)
      << error_screens[0];
  EXPECT_NE(error_screens[1].find(std::string("\n\nPlease report this engine bug by sending an e-mail to ") +
                                  kTestAddress + " with the bug report written to\n" + report + "\n\n* Press ESC"),
            std::string::npos)
      << error_screens[1];
  // These words are part of both "(Invoked crash reporter)" and "(Not sending another crash
  // report)", the foot texts used once a report went out, and here none did.
  for (const std::string& screen : error_screens) EXPECT_EQ(screen.find("crash report"), std::string::npos) << screen;
  EXPECT_EQ(count_of(read_file_bytes(report), "Bug report (no crash)\n"), 2);

  // A report that can't be written isn't named.
  fs::remove(report);
  // A folder at the report's path makes the writing fail whatever rights the user has.
  fs::create_directory(report);
  showbug("third bug");
  ASSERT_EQ(error_screens.size(), 3u);
  // The key hints follow the address directly, so the path left by the second bug must not be
  // carried over to this screen.
  EXPECT_NE(error_screens[2].find(std::string("e-mail to ") + kTestAddress + "\n\n* Press ESC"), std::string::npos)
      << error_screens[2];
  reset_debug_state();
}

TEST_F(CrashHandlerTest, LibraryInTheSupportFolderIsInstalledAndRememberedForAnotherCopy) {
  fs::create_directories("first");
  fs::create_directories("second");
  std::string lib = install_library(here_ + "/first");
  app_dir = here_ + "/first/";
  crash_report_address = kTestAddress;
  EXPECT_TRUE(SETUP_EXCEPTION_HANDLER());
  EXPECT_TRUE(crashrpt_loaded);
  EXPECT_EQ(crash_report_file, "");
  // The whole log is compared, so the order of the calls counts too, with the callback registered
  // last. The first 1 in the record is the library's answer that the size field equals the size of
  // its own struct.
  EXPECT_EQ(library_log(lib),
            "install(TARNWICK-Game," + short_version + ",Crash Report;"
            "record(1 3 0 1 0x00C51FFF 4,[],bugs@example.org);"
            "file(g_debug.txt,Log File,7);file(g_debug_archive.txt,Log File,7);"
            "property(build=" + long_version + build_options + ");property(branch=" + version_branch + ");"
            "callback;");
  std::string location = here_ + "/config/TARNWICK/crashrpt_loc_api1.txt";
  EXPECT_EQ(read_file_bytes(location), lib + "\n");
  // Without a report file of its own, the handler's message says so.
  EXPECT_NE(std::string(crash_message_text()).find("Can't generate a stacktrace, as exchndl.dll isn't present."),
            std::string::npos);

  // A copy without a support folder finds the library through the location file.
  reset_crash_handler_state();
  app_dir = here_ + "/second/";
  EXPECT_TRUE(FIND_AND_LOAD_CRASHRPT());
  EXPECT_TRUE(crashrpt_loaded);
  EXPECT_NE(library_log(lib).find("install(TARNWICK-Game"), std::string::npos);
  EXPECT_EQ(read_file_bytes(location), lib + "\n");
}

TEST_F(CrashHandlerTest, SendBugReportGoesThroughTheLibrary) {
  std::string lib = install_library(here_);
  app_dir = here_ + "/";
  ASSERT_TRUE(FIND_AND_LOAD_CRASHRPT());
  EXPECT_TRUE(SEND_BUG_REPORT("the bug"));
  std::string log = library_log(lib);
  // The expected tail is 38 characters long, 24 for the property call and 14 for the report call,
  // so the number must change along with the text.
  EXPECT_EQ(log.substr(log.size() - 38), "property(error=the bug);report(1 7 1);") << log;
  EXPECT_FALSE(fs::exists("crashtest-crash-report.txt"));

  // The library reads this variable anew at each report, so the copy already loaded starts to
  // refuse.
  EnvGuard fail("CRASHRPT_TEST_FAIL_REPORT", "1");
  ReportCapture capture;
  EXPECT_FALSE(SEND_BUG_REPORT("again"));
  ASSERT_EQ(capture.reports().size(), 1u);
  EXPECT_EQ(capture.reports()[0].level, errError);
  EXPECT_EQ(capture.reports()[0].message, "crGenerateErrorReport failed: the test library says no");
}

TEST_F(CrashHandlerTest, LibraryThatCannotBeInstalledLeavesTheBuiltInWriter) {
  struct Case {
    const char* name;
    const char* library;  // nullptr: bytes that are no library
    const char* fail_install;
    errorlevel level;
    std::string first_report;
    size_t reports;
  };
  std::string lib_path = here_ + "/support/libCrashRpt1403.so";
  // Three stages of failure: the loader refuses the file, a needed function is missing, and the
  // library loads but refuses to install. The first two give a single message of level errInfo,
  // the last an error in three parts.
  Case cases[] = {
      {"not a library", nullptr, nullptr, errInfo, "LoadLibrary(" + lib_path + ") failed: ", 1},
      {"entry point missing", CRASHRPT_TESTLIB_NO_REPORT, nullptr, errInfo,
       "Couldn't load crGenerateErrorReport: ", 1},
      {"install refused", CRASHRPT_TESTLIB, "1", errError,
       "Installing crashrpt failed: the test library says no", 3},
  };
  app_dir = here_ + "/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_crash_handler_state();
    fs::remove("config/TARNWICK/crashrpt_loc_api1.txt");
    if (c.library) {
      install_library(here_, c.library);
    } else {
      fs::create_directories("support");
      write_file_bytes(lib_path, "not an ELF file");
    }
    // The guard lives until the end of the round, so the set-up further down meets the same
    // refusal, while the next round would start without it.
    std::optional<EnvGuard> fail;
    if (c.fail_install) fail.emplace("CRASHRPT_TEST_FAIL_INSTALL", c.fail_install);
    ReportCapture capture;
    EXPECT_FALSE(TRY_LOAD_CRASHRPT_AT(lib_path));
    EXPECT_FALSE(crashrpt_loaded);
    ASSERT_EQ(capture.reports().size(), c.reports);
    EXPECT_EQ(capture.reports()[0].level, c.level);
    EXPECT_EQ(capture.reports()[0].message.rfind(c.first_report, 0), 0u) << capture.reports()[0].message;
    if (c.reports == 3) {
      EXPECT_EQ(capture.reports()[1].message, "continue...");
      EXPECT_EQ(capture.reports()[2].message, "...");
    }
    // Start-up goes on with the built-in writer, and nothing is remembered.
    capture.clear();
    EXPECT_TRUE(SETUP_EXCEPTION_HANDLER());
    EXPECT_FALSE(crashrpt_loaded);
    EXPECT_EQ(crash_report_file, here_ + "/crashtest-crash-report.txt");
    EXPECT_FALSE(fs::exists("config/TARNWICK/crashrpt_loc_api1.txt"));
  }
  // A path that is no file is not tried at all.
  ReportCapture capture;
  EXPECT_FALSE(TRY_LOAD_CRASHRPT_AT(here_ + "/nowhere.so"));
  EXPECT_TRUE(capture.empty());
}

TEST_F(CrashHandlerTest, CrashCallbackAttachesSmallRecentFilesAndListsEveryOne) {
  std::string lib = install_library(here_);
  app_dir = here_ + "/";
  ASSERT_TRUE(FIND_AND_LOAD_CRASHRPT());
  write_file_bytes("small.dat", std::string(59999, 's'));
  // One byte apart at the limit: 59999 bytes are still attached, 60000 are too many.
  write_file_bytes("big.dat", std::string(60000, 'b'));
  // gone.dat is never created. Its size is given as -1, which is no reason to leave it out, so it
  // is handed over like the small file.
  for (const char* name : {"small.dat", "big.dat", "gone.dat"}) LOG_OPENFILE((here_ + "/" + name).c_str());
  EXPECT_EQ(library_crash(lib), 1);
  std::string log = library_log(lib);
  EXPECT_TRUE(std::regex_search(log, std::regex(";property\\(Crash time=[0-9]+\\.[0-9]{7}\\);"))) << log;
  struct Expect {
    const char* name;
    const char* size_and_note;
    bool attached;
  } files[] = {
      {"small.dat", "size=59999 ", true}, {"big.dat", "size=60000 omitting=toobig", false},
      {"gone.dat", "size=-1 ", true},
  };
  for (const Expect& f : files) {
    SCOPED_TRACE(f.name);
    std::string path = here_ + "/" + f.name;
    // The number in [0-2] is left open, so the test doesn't fix the order in which the files are
    // listed.
    EXPECT_TRUE(std::regex_search(log, std::regex("property\\(Recent file [0-2]=opened=[0-9]+\\.[0-9]{7} " +
                                                  std::string(f.size_and_note) + " path=" + path + "\\);")))
        << log;
    // Compares in both directions: an attached file must have its call in the log, and big.dat
    // must have none.
    EXPECT_EQ(log.find("file(" + path + ",Recently opened file,5);") != std::string::npos, f.attached) << log;
  }
}

TEST_F(CrashHandlerTest, SaveBacktraceOnlyWithTheBuiltInWriter) {
  app_dir = here_ + "/";
  SAVE_BACKTRACE(false);  // not in use yet: nothing
  EXPECT_FALSE(fs::exists("crashtest-crash-report.txt"));
  ASSERT_TRUE(SETUP_EXCEPTION_HANDLER());
  SAVE_BACKTRACE(false);
  std::string text = read_file_bytes("crashtest-crash-report.txt");
  EXPECT_NE(text.find("Backtrace (no crash)\n"), std::string::npos) << text;
  // Checked after the call: whatever saving a backtrace does with these two on its way, a later
  // real crash must find them with these values.
  EXPECT_TRUE(crash_message_box);
  EXPECT_FALSE(crash_continue);
}

}  // namespace
