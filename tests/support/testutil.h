// Helpers shared by the unit tests.
#pragma once

#include "os/debug.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct IPCChannel;

// Records every report that reaches the report_error callback while alive,
// then restores the default callback.
class ReportCapture {
 public:
  struct Report {
    errorlevel level;
    std::string message;
  };
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  const std::vector<Report>& reports() const { return reports_; }
  bool empty() const { return reports_.empty(); }
  // The text of the only report; fails the test when there isn't exactly one.
  std::string only() const;
  void clear() { reports_.clear(); }

 private:
  static void record(errorlevel level, const char* msg);
  std::vector<Report> reports_;
};

// Whole contents of a file as bytes; empty when it can't be read.
std::string read_file_bytes(const std::string& path);
// Writes bytes to a file, replacing it.
void write_file_bytes(const std::string& path, const std::string& bytes);
// The bytes with these values (0-255), in order.
std::string bytes(std::initializer_list<int> values);

// ---- The debug log (g_debug.txt in the current folder)

// The whole debug log; empty when there is none.
std::string log_text();
// How many times text stands in the debug log.
int log_count(const std::string& text);
// Empties the debug log when it holds more than bytes, so a test that logs a
// great deal stays below the log's size cap (past it no line is written).
void trim_log(int64_t bytes = 256 * 1024);

// What the debug log gained since construction (all of it if it was started anew).
class LogWatch {
 public:
  LogWatch();
  std::string text() const;
  bool has(const std::string& part) const { return text().find(part) != std::string::npos; }

 private:
  size_t start_;
};

// ---- Process state for a test's life

// Sets an environment variable (value nullptr: unsets it) for the guard's life,
// then restores or unsets it.
class EnvGuard {
 public:
  EnvGuard(const char* name, const char* value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Works in a new empty folder "case.XXXXXX" below the current one for its life.
class FreshFolder {
 public:
  FreshFolder();
  ~FreshFolder();
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;

 private:
  std::filesystem::path old_;
};

// Works in the folder <prefix><test name> below the current one (made if missing) for its life.
class CaseFolder {
 public:
  explicit CaseFolder(const std::string& prefix = "");
  ~CaseFolder();
  CaseFolder(const CaseFolder&) = delete;
  CaseFolder& operator=(const CaseFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// In a death test's child: stdout goes to stderr (where EXPECT_EXIT looks), stdin is no terminal.
void child_output_to_stderr();

// Calls done every 5 ms until it answers true (true) or seconds pass (false).
bool wait_until(const std::function<bool()>& done, double seconds = 5.0);

// ---- Debug hooks

// Error screens shown since record_error_screens().
extern std::vector<std::string> error_screens;
// Hooks in an ever-present display, recorded error screens (key 0) and no bug reports.
void record_error_screens();
// A SEND_BUG_REPORT hook that sends nothing.
bool no_bug_report(const std::string& report);

// ---- Files and channels

// A file number opened with OPENFILE (an error fails the test), closed at the end of its life.
struct OpenFile {
  int32_t fnum = 0;
  OpenFile(const std::string& path, int32_t flags);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};

// The editor's end of a channel over a socket pair: the program gets `channel`, the test `fd`.
struct EditorChannel {
  IPCChannel* channel = nullptr;
  int fd = -1;
  EditorChannel();
  ~EditorChannel();
  EditorChannel(const EditorChannel&) = delete;
  EditorChannel& operator=(const EditorChannel&) = delete;

  // Writes all of text; fails the test when it can't.
  void send_text(const std::string& text) const;
  // Everything the program has written so far.
  std::string received() const;
  void hang_up();
};
