// A RELOAD file loaded lazily, then every node loaded with LOADNODE as the walk
// reaches it. When that and a whole load of the same file both succeed, the
// two trees must be the same.
#include "fuzzsupport.h"
#include "reloadcheck.h"

#include "formats/reload.h"

#include <memory>

namespace {
struct DocFree {
  void operator()(RELOAD::Doc* doc) const { RELOAD::FREEDOCUMENT(doc); }
};
using DocPtr = std::unique_ptr<RELOAD::Doc, DocFree>;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("doc.reld", data, size);
  DocPtr lazy(RELOAD::LOADDOCUMENT(path, 0));
  if (!lazy) return 0;
  const fuzz::WalkResult walked = fuzz::walk_tree(RELOAD::DOCUMENTROOT(lazy.get()), true, size / 7 + 1);
  if (walked.all_loaded) {
    DocPtr whole(RELOAD::LOADDOCUMENT(path, RELOAD::kLoadAll));
    if (whole) {
      const std::string diff = fuzz::tree_difference(RELOAD::DOCUMENTROOT(lazy.get()), RELOAD::DOCUMENTROOT(whole.get()));
      if (!diff.empty()) fuzz::finding("lazy and whole loads differ: " + diff);
    }
  }
  return 0;
}
