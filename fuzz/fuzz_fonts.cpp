// A font file (BSAVE, 1024 words) and a text with markup: byte 0 the font
// number and flags, byte 1 the text's length, then the text, then the font
// file. The font is installed with SETFONT; the text is measured, searched and
// drawn with and without its markup.
#include "fuzzsupport.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/filehelpers.h"
#include "text/font.h"
#include "text/markup.h"
#include "text/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const bool pages = [] {
    VPAGES_INIT();
    std::atexit(&VPAGES_QUIT);
    return true;
  }();
  (void)pages;
  const uint8_t flags = data[0];
  const size_t text_length = std::min<size_t>(data[1], size - 2);
  const std::string text(reinterpret_cast<const char*>(data + 2), text_length);
  const std::string path = fuzz::write_input("fuzz.fnt", data + 2 + text_length, size - 2 - text_length);

  std::vector<int32_t> font(1024, 0);
  XBLOAD(path, font, "font missing");  // a bad header leaves the zeros
  SETFONT(font);

  const int32_t fontnum = (flags & 3) % 3;  // fonts 0 to 2 exist
  const bool markup = flags & 4;
  const int32_t wide = flags & 8 ? 40 + (flags >> 4) * 8 : kNoLimit;
  const XYPair size_of = TEXTSIZE(text, wide, fontnum, markup);
  if (size_of.x < 0 || size_of.y < 0) fuzz::finding("TEXTSIZE below 0");
  (void)TEXTWIDTH(text, fontnum, markup, true);
  (void)LINEHEIGHT(fontnum);
  const std::string just = JUST_MARKUP(text);
  const std::string plain = REMOVE_MARKUP(text);
  if (plain.size() + just.size() > text.size()) fuzz::finding("markup and text outgrow the text");
  for (int32_t k : {0, 1, static_cast<int32_t>(text.size()) / 2, static_cast<int32_t>(text.size())}) {
    const TextCharPosition at = FIND_TEXT_CHAR_POSITION(text, k, wide, fontnum, markup);
    (void)FIND_POINT_IN_TEXT(at.pos, text, wide, XYPair{0, 0}, fontnum, markup, true);
  }
  (void)FIND_POINT_IN_TEXT(XYPair{size_of.x / 2, size_of.y / 2}, text, wide, XYPair{3, 4}, fontnum, markup, true);

  Frame* dest = FRAME_NEW(64, 40, 1, true);
  TextRenderState state;
  state.font = GET_FONT(fontnum);
  state.fg_col = 15;
  state.bg_col = 1;
  state.show_bg = flags & 0x10;
  RENDER_TEXT(dest, state, text, static_cast<int32_t>(text.size()), -5, 3, wide, markup, true);
  FRAME_UNLOAD(&dest);
  WRAPPRINT(text, 2, 2, -1, 0, wide, markup, fontnum);
  EDGEPRINT(text, 300, 190, 7, 1, markup, true);
  unload_fonts();
  return 0;
}
