// Writes the engine data file "thingbrowser.slice" (make_thingbrowser_slice
// <path>): the thing browsers' built-in slice tree, the one the program reads
// from its data folder.
#include "formats/reload.h"
#include "sliceedit/thingbrowser.h"
#include "slices/slices.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_thingbrowser_slice <output file>\n");
    return 2;
  }
  const std::string path = argv[1];
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  init_slices();
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  BUILD_DEFAULT_THINGBROWSER(root);
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "");
  RELOAD::SETROOTNODE(doc, node);
  SLICESAVETONODE(root, node);
  const bool ok = RELOAD::SERIALIZEBIN(path, doc);
  RELOAD::FREEDOCUMENT(doc);
  DELETESLICE(root);
  if (!ok) {
    std::fprintf(stderr, "make_thingbrowser_slice: couldn't write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
