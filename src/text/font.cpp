/*
 * Builds the plain, edged and shadowed bitmap fonts and keeps them in the table that text code
 * picks from. SETFONT makes the plain font from the font array and derives the other two from it.
 * Derived fonts share the plain glyph layer by reference count and add a layer 0 of their own, so
 * fonts can be freed in any order. Making or freeing a font advances font_generation, which tells
 * holders of cached measurements that these may be stale.
 */
#include "text/font.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"

#include <cstring>
#include <string>

Font* fonts[4] = {nullptr, nullptr, nullptr, nullptr};
uint32_t font_generation = 0;

namespace {

Font* new_font() {
  ++font_generation;
  return new Font{};
}

FontLayer* new_layer() {
  FontLayer* layer = new FontLayer{};
  // The first reference belongs to whichever font the builder stores the layer in.
  layer->refcount = 1;
  return layer;
}

// A copy of the record sharing its layers and palette (one more reference each).
Font* copy_font(const Font* base) {
  ++font_generation;
  Font* font = new Font(*base);
  // The record copy duplicated the bare pointers. Without these extra references, unloading one
  // font would free layers that the other still uses.
  for (FontLayer* layer : font->layers)
    if (layer) layer->refcount++;
  if (font->palette) font->palette->refcount++;
  return font;
}

// A copy of the layer with its own duplicate of the frame; null when that fails.
FontLayer* copy_layer(const FontLayer* src) {
  Frame* sprite = FRAME_DUPLICATE(src->sprite);
  if (!sprite) return nullptr;
  // This copies the source's frame pointer and reference count too, so both are replaced before
  // the layer is handed out.
  FontLayer* layer = new FontLayer(*src);
  layer->sprite = sprite;
  layer->refcount = 1;
  return layer;
}

// The refusals shared by the derived-font builders; true when base is usable.
bool check_base(const Font* base, const char* who) {
  if (!base) {
    debugc(errShowBug, std::string(who) + ": NULL font");
    return false;
  }
  if (!base->layers[1]) {
    debugc(errShowBug, std::string(who) + ": blank font");
    return false;
  }
  if (!base->layers[1]->sprite || !base->layers[1]->sprite->image) {
    debugc(errError, std::string(who) + ":  NULL Frame.image");
    return false;
  }
  return true;
}

// A fresh colour number for the layer-0 pixels unless the font has one already.
void take_outline_colour(Font* font) {
  // The plain font has colour_count 1, so its derived font gets outline colour 2 and a count of 2.
  // A base that already has an outline colour keeps that number, and the count stays.
  if (font->outline_colour == 0) {
    font->colour_count++;
    font->outline_colour = font->colour_count;
  }
}

int32_t glyph_pixels(const FontChar& ch) { return int32_t{ch.w} * ch.h; }

// True when the glyph lies inside its layer frame's buffer.
bool glyph_in_frame(const FontChar& ch, const Frame* fr) {
  // Computed in 64 bits so that a large offset can't overflow and pass the test.
  int64_t size = int64_t{fr->w} * fr->h;
  return ch.w > 0 && ch.h > 0 && ch.pixel_offset >= 0 && ch.pixel_offset + int64_t{glyph_pixels(ch)} <= size;
}

}  // namespace

// Font 0 must be built first, as the other two derive from it. If it fails, the builders refuse
// the null base and entries 1 and 2 stay null as well.
void SETFONT(const std::vector<int32_t>& font_array) {
  for (int i = 0; i < 3; i++) FONT_UNLOAD(&fonts[i]);
  fonts[0] = FONT_LOADOLD1BIT(font_array);
  fonts[1] = FONT_CREATE_EDGED(fonts[0]);
  fonts[2] = FONT_CREATE_SHADOWED(fonts[0], 1, 2);
}

Font* FONT_LOADOLD1BIT(const std::vector<int32_t>& font_array) {
  Frame* sprite = FRAME_NEW(8, 256 * 8);
  if (!sprite) return nullptr;
  Font* font = new_font();
  FontLayer* layer = new_layer();
  font->layers[1] = layer;
  layer->sprite = sprite;
  font->height = 8;
  font->line_height = 10;
  font->offset = {0, 0};
  font->colour_count = 1;
  font->outline_colour = 0;
  // Word 0 as GET_FONT_TYPE reads it, without its error: arrays that are not
  // a game's font (the browser's, a test's) need not carry a valid type.
  font->type = !font_array.empty() && (font_array[0] & 0xFFFF) == 1 ? 1 : 0;
  for (int32_t c = 0; c < 256; c++) {
    font->widths[c] = 8;
    layer->chdata[c] = FontChar{64 * c, 0, 0, 8, 8};
    uint8_t* glyph = sprite->image + 64 * c;
    for (int32_t x = 0; x < 8; x++) {
      // Each character takes four words of two columns each, the even column in the low byte; bit
      // y of a column is row y, counted from the top. For character 65, column 3 is the high byte
      // of word 261, and its bit 2 sets glyph pixel 8 * 2 + 3 = 19.
      size_t word = static_cast<size_t>(4 * c + x / 2);
      uint32_t bits = word < font_array.size() ? static_cast<uint32_t>(font_array[word]) : 0;
      uint32_t column = (x & 1 ? bits >> 8 : bits) & 0xFF;
      for (int32_t y = 0; y < 8; y++) glyph[8 * y + x] = (column >> y) & 1;
    }
  }
  return font;
}

Font* FONT_CREATE_EDGED(Font* base) {
  if (!check_base(base, "FONT_CREATE_EDGED")) return nullptr;
  const FontLayer* main = base->layers[1];
  FontLayer* outline = new_layer();

  int32_t size = 0;
  for (int32_t c = 0; c < 256; c++) {
    const FontChar& b = main->chdata[c];
    FontChar& ch = outline->chdata[c];
    // Outline glyphs are packed end to end, each one pixel larger on every side. An 8 by 8 glyph
    // becomes 10 by 10, so character c of a plain font starts at 100 * c.
    ch.pixel_offset = size;
    ch.offx = static_cast<int8_t>(b.offx - 1);
    ch.offy = static_cast<int8_t>(b.offy - 1);
    ch.w = static_cast<int8_t>(b.w + 2);
    ch.h = static_cast<int8_t>(b.h + 2);
    if (ch.w > 0 && ch.h > 0) size += glyph_pixels(ch);
  }
  // A base whose glyphs are all empty still gets a frame of one pixel.
  outline->sprite = FRAME_NEW(size > 0 ? size : 1, 1, 1, true);
  if (!outline->sprite) {
    delete outline;
    return nullptr;
  }

  Font* font = new_font();
  font->layers[0] = outline;
  font->layers[1] = base->layers[1];
  font->layers[1]->refcount++;
  std::memcpy(font->widths, base->widths, sizeof font->widths);
  font->height = base->height + 2;
  font->line_height = base->line_height;
  // Cancels the outline's offx and offy of -1, so the outline's top left corner, not the glyph's,
  // falls on the text position.
  font->offset = {1, 1};
  font->colour_count = base->colour_count;
  font->type = base->type;
  font->outline_colour = base->outline_colour;
  take_outline_colour(font);

  // Each ink pixel of the base glyph sets its four neighbours in the outline
  // glyph, whose interior lines up with the base glyph pixel by pixel.
  const uint8_t colour = static_cast<uint8_t>(font->outline_colour);
  for (int32_t c = 0; c < 256; c++) {
    const FontChar& b = main->chdata[c];
    const FontChar& ch = outline->chdata[c];
    // Skips glyphs whose pixels lie outside the base frame, and those whose enlarged size didn't
    // fit in 8 bits: a width of 126 would become -128, for which no room was counted above.
    if (!glyph_in_frame(b, main->sprite) || ch.w != b.w + 2 || ch.h != b.h + 2) continue;
    const uint8_t* src = main->sprite->image + b.pixel_offset;
    uint8_t* dest = outline->sprite->image + ch.pixel_offset;
    const int32_t w = ch.w;
    // The loops cover only the interior, so src steps through the base glyph in storage order and
    // the neighbours stay inside the outline glyph. With a row length of 10, base pixel (0, 0) is
    // cell (1, 1) and sets cells 1, 10, 12 and 21; diagonals are left alone.
    for (int32_t y = 1; y <= ch.h - 2; y++) {
      for (int32_t x = 1; x <= w - 2; x++) {
        if (!*src++) continue;
        dest[(y - 1) * w + x] = colour;
        dest[y * w + x - 1] = colour;
        dest[y * w + x + 1] = colour;
        dest[(y + 1) * w + x] = colour;
      }
    }
  }
  return font;
}

Font* FONT_CREATE_SHADOWED(Font* base, int32_t xdrop, int32_t ydrop) {
  if (!check_base(base, "FONT_CREATE_SHADOWED")) return nullptr;
  // Copied before the font is made, so a failure here leaves nothing to release.
  FontLayer* shadow = copy_layer(base->layers[1]);
  if (!shadow) return nullptr;
  Font* font = copy_font(base);
  // copy_font took a reference to the base's own layer 0, if it had one; it must be given back
  // before the pointer is replaced.
  FONTLAYER_UNLOAD(&font->layers[0]);
  font->layers[0] = shadow;
  take_outline_colour(font);
  for (FontChar& ch : shadow->chdata) {
    // Only the placement moves; the pixels keep their packed positions. The shared layer 1 is
    // untouched, since shadow is a separate copy.
    ch.offx = static_cast<int8_t>(ch.offx + xdrop);
    ch.offy = static_cast<int8_t>(ch.offy + ydrop);
  }
  Frame* fr = shadow->sprite;
  const uint8_t colour = static_cast<uint8_t>(font->outline_colour);
  for (int32_t y = 0; y < fr->h; y++) {
    uint8_t* row = fr->image + int64_t{y} * fr->pitch;
    for (int32_t x = 0; x < fr->w; x++)
      if (row[x]) row[x] = colour;
  }
  return font;
}

Font* GET_FONT(int32_t fontnum, bool show_err) {
  if (fontnum < 0 || fontnum > 3 || !fonts[fontnum]) {
    if (show_err) showbug("invalid font num " + std::to_string(fontnum));
    // This is null too while font 0 is not loaded, so callers must allow for that.
    return fonts[0];
  }
  return fonts[fontnum];
}

void FONT_UNLOAD(Font** font) {
  if (!font) {
    debugc(errShowBug, "FONT_UNLOAD: NULL font");
    return;
  }
  Font* f = *font;
  if (!f) return;
  *font = nullptr;
  ++font_generation;
  // Layers shared with another font survive this, as only one reference is dropped.
  FONTLAYER_UNLOAD(&f->layers[0]);
  FONTLAYER_UNLOAD(&f->layers[1]);
  PALETTE16_UNLOAD(&f->palette);
  delete f;
}

void FONTLAYER_UNLOAD(FontLayer** layer) {
  if (!layer) {
    debugc(errShowBug, "FONTLAYER_UNLOAD: NULL ptr");
    return;
  }
  FontLayer* l = *layer;
  if (!l) return;
  *layer = nullptr;
  if (--l->refcount <= 0) {
    FRAME_UNLOAD(&l->sprite);
    delete l;
  }
}

void unload_fonts() {
  for (Font*& font : fonts) FONT_UNLOAD(&font);
}

int32_t GET_FONT_TYPE(const std::vector<int32_t>& font_array) {
  // Only the low 16 bits count: 65537 reads as type 1.
  int32_t type = font_array.empty() ? 0 : font_array[0] & 0xFFFF;  // 16-bit words
  if (type == 0 || type == 1) return type;
  showerror(("Unknown font type ID " + std::to_string(type)).c_str(), false, false);
  return 0;
}

int32_t current_font_type() { return fonts[0] ? fonts[0]->type : 0; }

void SET_FONT_TYPE(std::vector<int32_t>& font_array, int32_t type) {
  if (type != 0 && type != 1) {
    debugc(errShowBug, "SET_FONT_TYPE: bad type " + std::to_string(type));
    return;
  }
  // An empty array grows just enough to hold the type; FONT_LOADOLD1BIT reads the words still
  // absent as 0.
  if (font_array.empty()) font_array.resize(1);
  font_array[0] = type;
}
