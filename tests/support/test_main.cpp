// Test entry point: every test program runs in a fresh private temporary folder,
// removed again at exit, so no test reads or writes outside it or the repo,
// and opens no real window or sound device unless a test asks for one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Here rather than in CTest's ENVIRONMENT, whose list the test discovery
  // cuts to its first entry; a driver set outside is kept.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);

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
