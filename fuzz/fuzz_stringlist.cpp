// A string-list file loaded, saved and loaded again: the second load must give
// the first one's entries.
#include "fuzzsupport.h"

#include "gamedata/stringlist.h"
#include "os/filelayer.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("list.txt", data, size);
  std::vector<std::string> first;
  LOAD_STRING_LIST(first, path);
  if (first.empty()) fuzz::finding("no entries");
  SAVE_STRING_LIST(first, path);
  close_lazily_closed_files();
  std::vector<std::string> second;
  LOAD_STRING_LIST(second, path);
  if (second != first) {
    fuzz::finding(std::to_string(first.size()) + " entries came back as " + std::to_string(second.size()) +
                  " or changed");
  }
  close_lazily_closed_files();
  return 0;
}
