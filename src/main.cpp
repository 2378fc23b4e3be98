// The tarnwick program.
#include "os/debug.h"
#include "util/startup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
  LOWLEVEL_INIT(argc, argv);
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  log_dir = cwd.empty() || cwd.back() == '/' ? cwd : cwd + "/";
  START_NEW_DEBUG("Starting TARNWICK Game");
  // Until the option handlers exist, "-version" is the only option.
  if (argc > 1 && std::strcmp(argv[1], "-version") == 0) std::printf("TARNWICK %s\n", TW_VERSION);
  debug_hooks.EXITPROGRAM(false, 0);
  return 0;
}
