// Drawing 1000 characters of text in the edged font with colour markup, against
// a plain loop copying the same 8x8 glyph cells with a transparent-pixel test,
// in the same run:
//   RENDER_TEXT, edged, with markup  <= 6x  the glyph-cell loop
// and 100 text slices of 10 characters each drawn through their Draw hook, in
// the character-grid and the rendered mode, against the same loop:
//   100 text slices, either mode     <= 10x the glyph-cell loop
// and one tick's drawing of a 320x200 screen's slice tree holding a text slice
// that shows a 1 MiB string (a script's string, set once and left alone),
// against the same tick with a 16-byte string:
//   1 MiB string's tick  <= 1 ms more than the 16-byte string's
// for the slice as a script makes it (character grid, not wrapped), and shown
// for the same slice wrapped at the screen's width and for rendered text.
#include "text/text.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "os/fontdata.h"
#include "text/font.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int32_t kW = 640, kH = 480;
constexpr int kLines = 25, kColumns = 40;  // 1000 characters
Frame* page = nullptr;
int32_t pagenum = -1;  // page as a registered video page
std::string text;             // with markup and newlines
std::vector<uint8_t> chars;   // the same characters, in order

// 25 lines of 40 characters: words of 4 letters and a space, every other word
// coloured with a tag and the colour put back after it.
void make_text() {
  for (int line = 0; line < kLines; line++) {
    for (int word = 0; word < kColumns / 5; word++) {
      std::string w;
      for (int k = 0; k < 4; k++) w += static_cast<char>('a' + (line * 7 + word * 3 + k) % 26);
      w += ' ';
      for (char c : w) chars.push_back(static_cast<uint8_t>(c));
      text += word % 2 ? "${K" + std::to_string(16 + word) + "}" + w + "${K-1}" : w;
    }
    if (line + 1 < kLines) text += '\n';
  }
}

// ---- Baseline

void BM_GlyphCells(benchutil::State& state) {
  const uint8_t* glyphs = fonts[0]->layers[1]->sprite->image;
  for (auto _ : state) {
    size_t i = 0;
    for (int line = 0; line < kLines; line++) {
      for (int col = 0; col < kColumns; col++, i++) {
        const uint8_t* s = glyphs + 64 * chars[i];
        uint8_t* d = page->image + (line * 10) * page->pitch + col * 8;
        for (int y = 0; y < 8; y++, d += page->pitch, s += 8)
          for (int x = 0; x < 8; x++)
            if (s[x]) d[x] = s[x];
      }
    }
    benchmark::ClobberMemory();
  }
}

// ---- Text

void BM_RenderTextEdged(benchutil::State& state) {
  for (auto _ : state) {
    TextRenderState ts;
    ts.font = GET_FONT(1);
    ts.fg_col = 15;
    RENDER_TEXT(page, ts, text, kNoLimit, 0, 0, kNoLimit, true, true);
    benchmark::ClobberMemory();
  }
}

// ---- Text slices

constexpr int kSlices = 100, kSliceChars = 10, kSliceColumns = 4;
std::vector<Slice*> grid_slices, rendered_slices;  // made once, for every batch

// The 1000 characters in 100 slices of 10, four to a row, 10 pixels apart.
std::vector<Slice*> make_slices(bool rendered) {
  std::vector<Slice*> slices;
  for (int i = 0; i < kSlices; i++) {
    TextSliceData d;
    d.col = 15;
    d.use_render_text = rendered;
    d.s.assign(chars.begin() + i * kSliceChars, chars.begin() + (i + 1) * kSliceChars);
    Slice* sl = NEWTEXTSLICE(nullptr, d);
    sl->ScreenX = (i % kSliceColumns) * kSliceChars * 8;
    sl->ScreenY = (i / kSliceColumns) * 10;
    slices.push_back(sl);
  }
  return slices;
}

void draw_text_slices(benchutil::State& state, const std::vector<Slice*>& slices) {
  for (auto _ : state) {
    for (Slice* sl : slices) sl->Draw(sl, pagenum);
    benchmark::ClobberMemory();
  }
}

void BM_TextSlicesGrid(benchutil::State& state) { draw_text_slices(state, grid_slices); }
void BM_TextSlicesRendered(benchutil::State& state) { draw_text_slices(state, rendered_slices); }

// ---- A long string in a text slice

constexpr int32_t kScreenW = 320, kScreenH = 200;
Frame* screen = nullptr;
int32_t screenpage = -1;

// A screen's slice tree: a root container holding one text slice at its
// corner, as a script makes it and sets its string.
struct Tick {
  Slice* root = nullptr;
  Slice* text = nullptr;
  void make(const std::string& s, bool wrap, bool rendered) {
    root = NEWSLICEOFTYPE(slContainer, nullptr);
    root->Width = kScreenW;
    root->Height = kScreenH;
    text = NEWSLICEOFTYPE(slText, root);
    GETTEXTSLICEDATA(text)->use_render_text = rendered;
    if (wrap) text->Width = kScreenW;
    CHANGETEXTSLICE(text, s, 15, -2, wrap ? 1 : 0);
  }
};
Tick short_tick, long_tick, long_wrapped_tick, long_rendered_tick;

void draw_ticks(benchutil::State& state, Tick& tick) {
  for (auto _ : state) {
    DRAWSLICE(tick.root, screenpage);
    benchmark::ClobberMemory();
  }
}

void BM_TickShortString(benchutil::State& state) { draw_ticks(state, short_tick); }
void BM_TickLongString(benchutil::State& state) { draw_ticks(state, long_tick); }
void BM_TickLongWrapped(benchutil::State& state) { draw_ticks(state, long_wrapped_tick); }
void BM_TickLongRendered(benchutil::State& state) { draw_ticks(state, long_rendered_tick); }

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
  page = FRAME_NEW(kW, kH, 1, true);
  if (!page || !fonts[1]) return 2;
  VPAGES_INIT();
  pagenum = REGISTERPAGE(page);
  init_slices();
  make_text();
  grid_slices = make_slices(false);
  rendered_slices = make_slices(true);
  screen = FRAME_NEW(kScreenW, kScreenH, 1, true);
  if (!screen) return 2;
  screenpage = REGISTERPAGE(screen);
  const std::string long_string = benchutil::words(size_t{1} << 20);
  short_tick.make(benchutil::words(16), false, false);
  long_tick.make(long_string, false, false);
  long_wrapped_tick.make(long_string, true, false);
  long_rendered_tick.make(long_string, true, true);
  // Each tick draws its text.
  for (Tick* t : {&short_tick, &long_tick, &long_wrapped_tick, &long_rendered_tick}) {
    FRAME_CLEAR(screen, 0);
    DRAWSLICE(t->root, screenpage);
    int64_t inked = 0;
    for (int32_t y = 0; y < kScreenH; ++y)
      for (int32_t x = 0; x < kScreenW; ++x) inked += screen->image[y * screen->pitch + x] != 0;
    if (inked == 0) {
      std::fprintf(stderr, "bench_text: a tick drew no text\n");
      return 2;
    }
  }
  bench.add("BM_GlyphCells", BM_GlyphCells);
  bench.add("BM_RenderTextEdged", BM_RenderTextEdged);
  bench.add("BM_TextSlicesGrid", BM_TextSlicesGrid);
  bench.add("BM_TextSlicesRendered", BM_TextSlicesRendered);
  bench.ratio("RENDER_TEXT edged, markup / glyph cells", "BM_RenderTextEdged", "BM_GlyphCells",
              6.0);
  bench.ratio("100 text slices, character grid / glyph cells", "BM_TextSlicesGrid", "BM_GlyphCells",
              10.0);
  bench.ratio("100 text slices, rendered / glyph cells", "BM_TextSlicesRendered", "BM_GlyphCells",
              10.0);
  bench.add("BM_TickShortString", BM_TickShortString);
  bench.add("BM_TickLongString", BM_TickLongString);
  bench.add("BM_TickLongWrapped", BM_TickLongWrapped);
  bench.add("BM_TickLongRendered", BM_TickLongRendered);
  bench.ratio("1 MiB string's tick / 16-byte string's", "BM_TickLongString", "BM_TickShortString");
  bench.ratio("  wrapped at the screen's width / 16-byte", "BM_TickLongWrapped", "BM_TickShortString");
  bench.ratio("  rendered, wrapped / 16-byte", "BM_TickLongRendered", "BM_TickShortString");
  bool ok = bench.run();
  // The long string's tick against the short one's: a difference in time.
  const double short_s = bench.seconds("BM_TickShortString");
  for (const char* name : {"BM_TickLongString", "BM_TickLongWrapped", "BM_TickLongRendered"}) {
    const double long_s = bench.seconds(name);
    if (short_s <= 0 || long_s <= 0) continue;
    const double more_ms = (long_s - short_s) * 1000;
    const bool limited = std::string(name) == "BM_TickLongString";
    const bool met = more_ms <= 1.0;
    if (limited) ok &= met;
    std::printf("%-28s %.3f ms, 16-byte %.3f ms: %.3f ms more%s\n", name + 3, long_s * 1000,
                short_s * 1000, more_ms, limited ? (met ? "  (limit 1 ms)  ok" : "  (limit 1 ms)  TOO SLOW") : "");
  }

  for (std::vector<Slice*>* v : {&grid_slices, &rendered_slices})
    for (Slice*& sl : *v) DELETESLICE(sl);
  for (Tick* t : {&short_tick, &long_tick, &long_wrapped_tick, &long_rendered_tick}) DELETESLICE(t->root);
  FRAME_UNLOAD(&screen);
  VPAGES_QUIT();
  FRAME_UNLOAD(&page);
  unload_fonts();
  return ok ? 0 : 1;
}
