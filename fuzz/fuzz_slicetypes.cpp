// A slice collection file loaded onto a root with the rectangle, text, ellipse
// and line types installed, every slice drawn through its Draw hook onto a
// video page, then the tree saved back and cloned. Slice sizes are kept to
// 1024 pixels a side here so an ellipse's picture stays small enough to fuzz.
#include "fuzzsupport.h"

#include "formats/reload.h"
#include "gfx/allmodex.h"
#include "os/filelayer.h"
#include "os/fontdata.h"
#include "slices/sliceellipse.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "text/font.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void start_once() {
  static bool started = false;
  if (started) return;
  started = true;
  init_slices();
  install_rectangle_slices();
  install_text_slices();
  install_ellipse_and_line_slices();
  VPAGES_INIT();
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  SETFONT(font);
  std::atexit([] {  // before the page table itself goes
    VPAGES_QUIT();
    unload_fonts();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  start_once();
  const std::string path = fuzz::write_input("in.slice", data, size);
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  SLICELOADFROMFILE(root, path);
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root)) {
    sl->Width = std::clamp<int32_t>(sl->Width, -1024, 1024);
    sl->Height = std::clamp<int32_t>(sl->Height, -1024, 1024);
  }
  REFRESHSLICETREESCREENPOS(root);
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root))
    if (sl->Draw) {
      sl->Draw(sl, 0);
      sl->Draw(sl, 0);
    }
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(doc, RELOAD::CREATENODE(doc, ""));
  SLICESAVETONODE(root, RELOAD::DOCUMENTROOT(doc));
  RELOAD::FREEDOCUMENT(doc);
  Slice* copy = CLONESLICETREE(root);
  DELETESLICE(copy);
  DELETESLICE(root);
  close_lazily_closed_files();
  return 0;
}
