// What every fuzz target shares: a private folder that the inputs are written
// to, reports that return to the caller (bug-level ones are findings), and the
// debug log kept out of the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The private folder (mode 0700 under $TW_FUZZ_TMPDIR, else /dev/shm, else
// $TMPDIR, else /tmp), made by the first call; removed with everything in it
// at exit. The debug log goes to its "log" folder. Ends in "/".
const std::string& folder();

// Writes the bytes to folder() + name, replacing the file; the path.
std::string write_input(const std::string& name, const uint8_t* data, size_t size);
// Removes path and everything below it without following symbolic links;
// lazily closed files are closed first.
void remove_tree(const std::string& path);
// Names in the folder path (no "." or ".."), sorted; empty when it can't be read.
std::vector<std::string> entries(const std::string& path);

// workingdir = folder() + "game", made anew and empty, and lumpprefix =
// workingdir + "/" + archive_name: a fresh game for one input.
void fresh_game_folder(const std::string& archive_name);
// folder() + "work/" made anew with the given subfolders; ends in "/".
std::string fresh_work_folder(const std::vector<std::string>& subfolders);
// A finding ("<what> wrote outside its folder; ...") unless folder holds
// exactly these names (sorted).
void expect_only(const std::string& folder, const std::vector<std::string>& names, const std::string& what);

// A finding ("<what> made something other than a file: ...") unless folder
// (ending in "/") holds only plain files.
void expect_plain_files(const std::string& folder, const std::string& what);

// Prints the finding to stderr and aborts, so libFuzzer saves the input.
[[noreturn]] void finding(const std::string& what);

// While alive, bug-level reports return like the others: for a target that
// misuses a reader on purpose (the reader must report that as a bug and stay
// safe).
class BugReportsExpected {
 public:
  BugReportsExpected();
  ~BugReportsExpected();
  BugReportsExpected(const BugReportsExpected&) = delete;
  BugReportsExpected& operator=(const BugReportsExpected&) = delete;
};

}  // namespace fuzz
