#include "testutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {
ReportCapture* active_capture = nullptr;
}

ReportCapture::ReportCapture() {
  active_capture = this;
  set_error_callback(&ReportCapture::record);
}

ReportCapture::~ReportCapture() {
  set_error_callback(nullptr);
  active_capture = nullptr;
}

void ReportCapture::record(errorlevel level, const char* msg) {
  if (active_capture) active_capture->reports_.push_back({level, msg ? msg : ""});
}

std::string ReportCapture::only() const {
  EXPECT_EQ(reports_.size(), 1u);
  return reports_.empty() ? std::string() : reports_.back().message;
}

std::string read_file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
