// The graphics resources' hot paths, each against a baseline in the same run:
// - LOADUICOLORS from uicolors.bin (14 roles guessed) against one
//   GUESSDEFAULTUICOLORS on the same palette: limit 2x;
// - GETDEFAULTPAL of a sprite drawn with palette -1 against an array look-up:
//   limit 100x;
// - DRAW_BOX_BORDER of a 200x60 box against the same 38 piece draws from a
//   held sprite without clipping: limit 2x.
#include "gamedata/binsize.h"
#include "gamedata/boxes.h"
#include "gamedata/defpal.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/masterpal.h"
#include "gamedata/uicolors.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Left holding palette 1 by make_game, so the guess and the load, which asks for palette 1, work
// from the same colours.
RGBcolor pal[256];
Frame* sprite = nullptr;
Palette16* sprite_pal = nullptr;
Frame* dest = nullptr;

// Stands in for the border loader while the benchmarks run. It ignores the record number and
// raises both reference counts, so a caller that releases what it was given leaves the shared
// sprite and palette alive for the next draw.
bool held_border(int32_t, Frame** fr, Palette16** p) {
  *fr = FRAME_REFERENCE(sprite);
  sprite_pal->refcount++;
  *p = sprite_pal;
  return true;
}

void BM_GuessDefaultUiColors(benchutil::State& state) {
  UiColorTable colors{};
  for (auto _ : state) {
    GUESSDEFAULTUICOLORS(pal, colors);
    benchmark::DoNotOptimize(colors);
  }
}

void BM_LoadUiColors(benchutil::State& state) {
  UiColorTable colors{};
  BoxStyleTable boxes{};
  for (auto _ : state) {
    LOADUICOLORS(colors, boxes, 1, pal);
    benchmark::DoNotOptimize(colors);
  }
}

void BM_ArrayLookup(benchutil::State& state) {
  std::vector<int32_t> table(64);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int32_t>(i * 3 % 17);
  int32_t i = 0;
  for (auto _ : state) {
    // Makes the compiler treat the index as unknown, so the look-up cannot be folded into a
    // constant.
    benchmark::DoNotOptimize(i);
    int32_t v = table[i & 63];
    benchmark::DoNotOptimize(v);
    ++i;
  }
}

void BM_GetDefaultPal(benchutil::State& state) {
  int32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(i);
    // The mask keeps the set number within 0 to 63, the range make_game saved for type 4, and
    // matches the index of the array baseline.
    int32_t v = GETDEFAULTPAL(4, i & 63);
    benchmark::DoNotOptimize(v);
    ++i;
  }
}

// The pieces DRAW_BOX_BORDER draws for a 200x60 box at (20, 20), in its order.
struct Piece {
  // k picks one of the sixteen frames of sprite; x and y are the position on dest.
  int32_t k, x, y;
};
std::vector<Piece> box_pieces() {
  const int32_t x = 20, y = 20, w = 200, h = 60;
  std::vector<Piece> v;
  // With x = 20 and w = 200 the test is 28 + 16k <= 196, so k runs from 0 to 10: 11 steps, 22
  // pieces.
  for (int32_t k = 0; x + 8 + 16 * k <= x + w - 24; ++k) {
    v.push_back({2, x + 8 + 16 * k, y - 8});
    v.push_back({13, x + 8 + 16 * k, y + h - 8});
  }
  // Here 28 + 16k <= 56 leaves k = 0 and 1, so 4 pieces.
  for (int32_t k = 0; y + 8 + 16 * k <= y + h - 24; ++k) {
    v.push_back({7, x - 8, y + 8 + 16 * k});
    v.push_back({8, x + w - 8, y + 8 + 16 * k});
  }
  // The 12 fixed pieces bring the total to 38. They come last because some overlap the runs: the
  // last top piece starts at 188 and is 16 wide, and frame 3 at 196 closes what remains up to the
  // corner at 212.
  const Piece rest[] = {{3, x + w - 24, y - 8},     {1, x + 8, y - 8},      {14, x + w - 24, y + h - 8},
                        {12, x + 8, y + h - 8},     {9, x - 8, y + h - 24}, {5, x - 8, y + 8},
                        {10, x + w - 8, y + h - 24}, {6, x + w - 8, y + 8},  {0, x - 8, y - 8},
                        {4, x + w - 8, y - 8},      {11, x - 8, y + h - 8}, {15, x + w - 8, y + h - 8}};
  v.insert(v.end(), std::begin(rest), std::end(rest));
  return v;
}

void BM_HeldPieces(benchutil::State& state) {
  // Built once outside the loop, so only the draws are timed.
  const std::vector<Piece> pieces = box_pieces();
  for (auto _ : state) {
    for (const Piece& p : pieces) FRAME_DRAW(sprite + p.k, sprite_pal, p.x, p.y, true, dest);
    benchmark::ClobberMemory();
  }
}

void BM_DrawBoxBorder(benchutil::State& state) {
  for (auto _ : state) {
    DRAW_BOX_BORDER(dest, {20, 20}, {200, 60}, 15, 0, 0);
    benchmark::ClobberMemory();
  }
}

// A game's folder: uicolors.bin with palettes 0 and 1 and no "uicolors" node,
// a walkabout defpal file, and palette 1 in palettes.bin.
bool make_game(const std::string& folder) {
  // The paths are set first, as the save and load calls below are given no folder.
  workingdir = folder;
  archinym = "bench";
  lumpprefix = folder + "/bench";
  SETBINSIZE(binUICOLORS, 126);
  gamedata_game.gen[genHighestMasterPalette] = 1;
  gamedata_game.gen[genMasterPalette] = 0;
  LOAD_DEFAULT_MASTER_PALETTE(pal);
  SAVEPALETTE(pal, 0);
  // 255 - g never equals g (40 becomes 215), so every entry of palette 1 differs from palette 0.
  for (int32_t i = 0; i < 256; ++i) pal[i].g = static_cast<uint8_t>(255 - pal[i].g);
  SAVEPALETTE(pal, 1);
  LOADPALETTE(pal, 1);
  UiColorTable colors{};
  BoxStyleTable boxes{};
  DEFAULTUICOLORS(pal, colors, boxes);
  SAVEUICOLORS(colors, boxes, 0);
  SAVEUICOLORS(colors, boxes, 1);
  FREENODE(RELOAD::GETCHILDBYNAME(GET_GENERAL_RELD(), "uicolors"));  // only the old file
  general_reld_changed();
  // Written before closing, so that the removal of the node is in the file when the document is
  // next opened.
  WRITE_GENERAL_RELD();
  CLOSE_GENERAL_RELD();
  std::vector<int32_t> defaults(64);
  for (size_t i = 0; i < defaults.size(); ++i) defaults[i] = static_cast<int32_t>(i % 7);
  SAVEDEFAULTPALS(4, defaults, 63);
  // Checks that the defaults can be read back: set 8 was saved as 8 % 7 = 1.
  return GETDEFAULTPAL(4, 8) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  // Status 2 means the fixture failed; status 1 is kept for a run that did not pass.
  if (folder.path().empty() || !make_game(folder.path())) return 2;

  sprite = FRAME_NEW(16, 16, 16);
  for (int32_t k = 0; k < 16; ++k) FRAME_CLEAR(sprite + k, k % 3 ? k : 0);
  sprite_pal = PALETTE16_NEW_IDENTITY(16);
  // Large enough for the whole border, which covers 12 to 227 across and 12 to 87 down, so no
  // piece needs clipping.
  dest = FRAME_NEW(320, 200, 1, true);
  box_border_hooks.load_border_sprite = held_border;
  gamedata_game.gen[genHighestBoxBorder] = 0;

  bench.add("BM_GuessDefaultUiColors", BM_GuessDefaultUiColors);
  bench.add("BM_LoadUiColors", BM_LoadUiColors);
  bench.add("BM_ArrayLookup", BM_ArrayLookup);
  bench.add("BM_GetDefaultPal", BM_GetDefaultPal);
  bench.add("BM_HeldPieces", BM_HeldPieces);
  bench.add("BM_DrawBoxBorder", BM_DrawBoxBorder);
  bench.ratio("LOADUICOLORS (uicolors.bin) / GUESSDEFAULTUICOLORS", "BM_LoadUiColors",
              "BM_GuessDefaultUiColors", 2.0);
  bench.ratio("GETDEFAULTPAL / array look-up", "BM_GetDefaultPal", "BM_ArrayLookup", 100.0);
  bench.ratio("DRAW_BOX_BORDER 200x60 / 38 held piece draws", "BM_DrawBoxBorder", "BM_HeldPieces",
              2.0);
  bool ok = bench.run();
  // The hook goes before the sprite and palette it hands out are released.
  reset_box_border_hooks();
  FRAME_UNLOAD(&dest);
  FRAME_UNLOAD(&sprite);
  PALETTE16_UNLOAD(&sprite_pal);
  CLOSE_GENERAL_RELD();
  close_lazily_closed_files();
  workingdir.clear();
  lumpprefix.clear();
  archinym.clear();
  return ok ? 0 : 1;
}
