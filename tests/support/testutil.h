// Helpers shared by the unit tests.
#pragma once

#include "os/debug.h"

#include <string>
#include <vector>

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
