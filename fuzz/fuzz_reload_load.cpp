// A RELOAD file loaded whole: the tree is walked, saved and loaded back.
#include "fuzzsupport.h"
#include "reloadcheck.h"

#include "formats/reload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::write_input("doc.reld", data, size);
  if (RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(path, RELOAD::kLoadAll)) {
    fuzz::walk_tree(RELOAD::DOCUMENTROOT(doc), false, size / 7 + 1);
    fuzz::check_save_round_trip(doc, fuzz::folder() + "saved.reld");
    RELOAD::FREEDOCUMENT(doc);
  }
  return 0;
}
