// Test entry point: every test program runs in a fresh private temporary folder,
// removed again at exit, so no test reads or writes outside it or the repo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);

  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/twtest.XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    perror("test_main: cannot make a temporary folder");
    return 2;
  }
  int rc = RUN_ALL_TESTS();
  if (chdir("/") == 0) {
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
  }
  return rc;
}
