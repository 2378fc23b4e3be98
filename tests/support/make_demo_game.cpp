// Writes the demo game that `make run` plays: make_demo_game <path>.rpg
#include "support/demogame.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_game <game.rpg>\n");
    return 2;
  }
  const std::filesystem::path target = argv[1];
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // Written beside the target and moved over it, so a failed build keeps the old game.
  const std::string partial = target.string() + ".tmp.rpg";
  const std::string failure = write_demo_game(partial);
  if (failure.empty()) std::filesystem::rename(partial, target, ec);
  if (!failure.empty() || ec) {
    std::filesystem::remove(partial, ec);
    std::fprintf(stderr, "make_demo_game: %s\n", failure.empty() ? ec.message().c_str() : failure.c_str());
    return 1;
  }
  return 0;
}
