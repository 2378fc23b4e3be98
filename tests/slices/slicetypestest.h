// What the tests of the drawing slice types share: the slice fixture with the
// types installed, four cleared 320x200 video pages, the built-in fonts,
// zeroed UI colours and box styles, and pixel and property helpers.
#pragma once

#include "formats/reload.h"
#include "gamedata/boxes.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "os/fontdata.h"
#include "slices/sliceellipse.h"
#include "slices/slicerect.h"
#include "slices/slicetest.h"
#include "slices/slicetext.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"
#include "text/font.h"
#include "text/text.h"

#include <array>
#include <string>
#include <vector>

class SliceTypesTest : public SliceTest {
 protected:
  void SetUp() override {
    SliceTest::SetUp();
    record_error_screens();
    saved_types_ = std::to_array(slices_process.type_table);
    install_rectangle_slices();
    install_text_slices();
    install_ellipse_and_line_slices();
    VPAGES_INIT();
    std::vector<int32_t> font;
    GETDEFAULTFONT(font);
    SETFONT(font);
  }
  void TearDown() override {
    SliceTest::TearDown();
    std::copy(saved_types_.begin(), saved_types_.end(), slices_process.type_table);
    VPAGES_QUIT();
  }

  static Frame* page() { return VPAGE_FRAME(0); }
  static int32_t px(int32_t x, int32_t y) { return READPIXEL(page(), x, y); }
  // The page's pixels x0..x1 of row y, one character each: '.' for 0, else
  // key[colour] or '?' when the key has no entry.
  static std::string row(int32_t y, int32_t x0, int32_t x1, const std::string& key) {
    std::string s;
    for (int32_t x = x0; x <= x1; ++x) {
      const int32_t c = px(x, y);
      s += c == 0 ? '.' : c < static_cast<int32_t>(key.size()) && key[c] != ' ' ? key[c] : '?';
    }
    return s;
  }
  // Pixels of colour c inside the rectangle.
  static int32_t count_in(int32_t c, int32_t x, int32_t y, int32_t w, int32_t h) {
    int32_t n = 0;
    for (int32_t j = y; j < y + h; ++j)
      for (int32_t i = x; i < x + w; ++i) n += px(i, j) == c;
    return n;
  }
  // A root slice of the type at a screen rectangle (as placement would leave it).
  Slice* placed(int32_t type, int32_t x, int32_t y, int32_t w, int32_t h) {
    Slice* sl = root(type);
    sl->ScreenX = x;
    sl->ScreenY = y;
    sl->Width = w;
    sl->Height = h;
    return sl;
  }
  // sl's own properties, written by its Save hook into a fresh node.
  DocumentPtr saved_props(Slice* sl) {
    DocumentPtr doc(RELOAD::CREATEDOCUMENT());
    RELOAD::SETROOTNODE(doc.get(), RELOAD::CREATENODE(doc.get(), ""));
    sl->Save(sl, RELOAD::DOCUMENTROOT(doc.get()));
    return doc;
  }
  // The names of a node's children in order, with integer values: "fg=3 border=-1".
  static std::string props(const DocumentPtr& doc) {
    std::string out;
    for (RELOAD::Node* n = RELOAD::FIRSTCHILD(RELOAD::DOCUMENTROOT(doc.get())); n;
         n = RELOAD::NEXTSIBLING(n)) {
      if (!out.empty()) out += ' ';
      out += RELOAD::NODENAME(n) + "=" + RELOAD::GETSTRING(n);
    }
    return out;
  }
  // Loads the properties into sl through its Load hook.
  static void load_props(Slice* sl, const std::vector<Tree>& properties) {
    DocumentPtr doc = make_document(Tree{"", properties});
    sl->Load(sl, RELOAD::DOCUMENTROOT(doc.get()));
  }

 private:
  std::array<SliceTypeEntry, kLastSliceType + 1> saved_types_;
};
