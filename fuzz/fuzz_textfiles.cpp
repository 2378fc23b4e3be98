// The text files a player reads besides game data, the first byte picking
// which one the rest is: a help file (loaded, saved and loaded again),
// "tarnwick_arguments.txt" (through the option chain), a keep-alive file, and
// a run folder's name (first line) with its keep-alive file (the rest) beside
// this run's folder, swept by the clean-up of dead players' folders.
#include "fuzzsupport.h"

#include "state/tempfiles.h"
#include "os/cmdline.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "ui/helpviewer.h"
#include "util/clock.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum Kind : uint8_t { kindHelp, kindArguments, kindKeepAlive, kindRunFolder, kKinds };

// 2026-12-27 09:00 UTC, so that ages don't move with the clock.
std::chrono::system_clock::time_point fixed_now() {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1798362000));
}

void help_file(const std::string& text) {
  const std::string work = fuzz::fresh_work_folder({"twkhelp"});
  documents_dir = work;
  fuzz::write_input("work/twkhelp/fuzzhelp.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const std::string loaded = LOAD_HELP_FILE("fuzzhelp");
  SAVE_HELP_FILE("fuzzhelp", loaded);
  const std::string again = LOAD_HELP_FILE("fuzzhelp");
  SAVE_HELP_FILE("fuzzhelp", again);
  if (LOAD_HELP_FILE("fuzzhelp") != again) fuzz::finding("a saved help text doesn't load as it was saved");
  fuzz::expect_only(work + "twkhelp", {"fuzzhelp.txt"}, "the help viewer");
}

// Options whose name starts with a letter from a to m take their value.
int32_t fuzz_option(const std::string& name, const std::string& value) {
  if (name.empty()) return 0;
  const char c = name[0];
  if (c >= 'a' && c <= 'm') return value.empty() ? 1 : 2;
  return c >= 'n' && c <= 'z' ? 1 : 0;
}

void arguments(const std::string& text) {
  const std::string path =
      fuzz::write_input("tarnwick_arguments.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::vector<std::string> args;
  GET_COMMANDLINE_ARGS(args, path);
  std::vector<std::string> left;
  PROCESSCOMMANDLINE(left, &fuzz_option, path);
  if (left.size() > args.size()) fuzz::finding("more arguments left than were read");
  for (const std::string& arg : left) {
    std::string name = arg;
    if (COMMANDLINE_FLAG(name) && fuzz_option(name, "") != 0)
      fuzz::finding("option \"" + arg + "\" was left to the caller");
  }
}

void keep_alive(const std::string& text) {
  const std::string path =
      fuzz::write_input("keepalive.tmp", reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const int32_t days = READ_KEEPALIVE_AS_DAYS(path);
  (void)days;
  if (keepalive_is_held(path)) fuzz::finding("an unlocked keep-alive file counts as held");
}

void run_folder(const std::string& text) {
  const size_t eol = text.find('\n');
  const std::string name = text.substr(0, eol);
  const std::string keepalive = eol == std::string::npos ? "" : text.substr(eol + 1);
  (void)GUESS_AGE_BY_TMPDIR_NAME(name);
  const bool run_named = is_run_folder_name(name);
  // Only names that can stand as one folder beside ours are made.
  if (name.empty() || name == "." || name == ".." || name.size() > 200 ||
      name.find_first_of(std::string("/\0", 2)) != std::string::npos || name == "ours" || name == "other")
    return;
  const std::string work = fuzz::fresh_work_folder({"ours", "other", name});
  fuzz::write_input("work/" + name + "/keepalive.tmp", reinterpret_cast<const uint8_t*>(keepalive.data()),
                    keepalive.size());
  tmpdir = work + "ours/";
  CLEANUP_OTHER_TEMP_FILES();
  tmpdir.clear();
  std::error_code ec;
  if (!fs::is_directory(work + "ours", ec) || !fs::is_directory(work + "other", ec))
    fuzz::finding("the clean-up removed a folder not named as a run folder");
  if (!run_named && !fs::exists(fs::symlink_status(work + name, ec)))
    fuzz::finding("the clean-up removed \"" + name + "\", not named as a run folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool ready = [] {
    clock_source.wall = &fixed_now;
    static const char* const argv[] = {"fuzz"};
    set_process_arguments(1, argv);
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % kKinds) {
    case kindHelp: help_file(text); break;
    case kindArguments: arguments(text); break;
    case kindKeepAlive: keep_alive(text); break;
    case kindRunFolder: run_folder(text); break;
  }
  close_lazily_closed_files();
  fuzz::remove_tree(fuzz::folder() + "work");
  return 0;
}
