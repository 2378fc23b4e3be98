// The slice detail editor's per-tick work:
//   SLICE_EDIT_DETAIL_REFRESH of a Sprite slice with every section open
//     <= 10x  building the same caption strings by plain concatenation
//   one tick of the detail screen over a 1,000-slice tree
//     <= 2x   one DRAWSLICE of that tree plus one STANDARDMENU of the rows
#include "sliceedit/detaileditor.h"

#include "gamedata/gen.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "os/fontdata.h"
#include "sliceedit/sliceedit.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "text/font.h"
#include "ui/dialogs.h"
#include "ui/grabbers.h"
#include "ui/menus.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One session serves both halves of the bench. build_sprite fills in its lookup names and opens
// the sections; build_tree later changes full_access and draw_root, and the open sections stay as
// they were.
SliceEditorSession ses;
Slice* sprite = nullptr;
std::vector<std::string> captions;  // the rows of the last refresh

// ---- The refresh of one Sprite slice ------------------------------------------------------

void build_sprite() {
  ses.full_access = true;
  ses.collection_group = -1;
  // The sprite's Lookup of 1 indexes this list, so its row reads "Lookup code: 1 sli:hero".
  ses.lookup_names = {"", "hero"};
  ses.special_code_table.assign(1, SpecialCodeEntry{});
  ses.dims_open = ses.type_settings_open = ses.visibility_open = ses.alignment_open = ses.padding_open =
      ses.extra_open = ses.sorting_open = true;
  // The sprite hangs under a container of its own, which main reaches through sprite->Parent to
  // delete at the end.
  Slice* parent = NEWSLICEOFTYPE(slContainer, nullptr);
  sprite = NEWSPRITESLICE(parent);
  SETSPRITETOASSET(sprite, "missing/sprite.png");
  // These values come after the asset is assigned, so they are the ones the captions show. The
  // size also feeds the dissolve row: (30 + 20) / 10 = 5.
  sprite->Width = 30;
  sprite->Height = 20;
  sprite->X = 12;
  sprite->Y = -7;
  sprite->Lookup = 1;
  sprite->Extra[1] = 123456;
  sprite->Sorter = 3;
  SpriteSliceData& d = *GETSPRITESLICEDATA(sprite);
  d.drawopts.blend = -1;
  d.drawopts.opacity = 0.75f;
  d.rotate = 30;
  d.zoom = 1.25f;
  d.smooth = 1;
  d.dissolving = -1;
  // With -1 here the tick row shows the default computed from the size instead of a stored number.
  d.d_time = -1;
  d.d_tick = 4;
}

// Any nonzero value counts as YES, so dissolving = -1 reads the same as 1.
std::string yes_no(int32_t v) { return v ? "YES" : "NO"; }
// The heading colour is looked up at each call. With uilook[13] equal to 14, "[Padding]" becomes
// "${K14}[Padding]${K-1}".
std::string hdr(const char* caption) { return "${K" + std::to_string(gamedata_run.uilook[13]) + "}" + caption + "${K-1}"; }

// The same captions, each built by concatenating its text and value.
void plain_captions(std::vector<std::string>& out) {
  // Rows whose text follows from a setting of build_sprite are written out as literals here, while
  // the others read the slice. A change to build_sprite can therefore need a change here too: main
  // compares the two lists whole, so text, indentation and order must all agree.
  Slice* sl = sprite;
  const SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
  // clear() keeps the vector's storage, so after the first pass the timing covers making the
  // strings and not growing the list.
  out.clear();
  out.push_back("Previous Menu");
  out.push_back("Slice type: Sprite");
  out.push_back("Lookup code: " + std::to_string(sl->Lookup) + " sli:" + ses.lookup_names[1]);
  out.push_back(std::string("Script handle: ") + "None");
  out.push_back("Protected: " + yes_no(sl->Protect));
  out.push_back(hdr("[Dimensions]"));
  out.push_back(" X: " + std::to_string(sl->X));
  out.push_back(" Y: " + std::to_string(sl->Y));
  out.push_back(" Width: " + std::to_string(sl->Width));
  out.push_back(" Height: " + std::to_string(sl->Height));
  out.push_back(std::string(" Cover Children: ") + "NO");
  out.push_back(" Fill Parent: " + yes_no(sl->Fill));
  out.push_back(hdr("[Sprite settings]"));
  out.push_back(std::string(" Type: ") + "Frame or Asset");
  out.push_back(" Asset file: " + *d.assetfile);
  out.push_back("  Load as 32bit Frame: " + yes_no(d.load_asset_as_32bit));
  out.push_back(" Transparent: " + yes_no(d.trans));
  out.push_back(std::string(" Blending: ") + "Enabled");
  // The cast truncates. 0.75 and the zoom of 1.25 are exact in binary, so they give 75 and 125; a
  // value such as 0.29f could come out one lower.
  out.push_back("  Opacity: " + std::to_string(static_cast<int>(d.drawopts.opacity * 100)) + "%");
  out.push_back(std::string("  Blend mode: ") + "Normal");
  // The two spaces of indentation sit inside the colour codes, as part of the caption passed to
  // hdr.
  out.push_back(hdr("  [Global]"));
  out.push_back(std::string("   Algorithm: ") + "Dither");
  out.push_back(" Rotation: " + std::to_string(d.rotate) + " degrees");
  out.push_back(" Zoom: " + std::to_string(static_cast<int>(d.zoom * 100)) + "%");
  out.push_back(std::string("  Smoothing: ") + "Smooth" + " (ignored: Ctrl-3 to switch to 32bit)");
  out.push_back(" Flip horiz.: " + yes_no(d.flipHoriz));
  out.push_back(" Flip vert.: " + yes_no(d.flipVert));
  out.push_back(" Dissolving: " + yes_no(d.dissolving));
  out.push_back(std::string("  Type: ") + "Random scatter");
  out.push_back("  Over Num. ticks: Default (W+H)/10=" + std::to_string((sl->Width + sl->Height) / 10));
  out.push_back("  Current tick: " + std::to_string(d.d_tick));
  out.push_back("  Backwards: " + yes_no(d.d_back));
  out.push_back(" Scaled: " + yes_no(d.scaled));
  out.push_back(hdr("[Visibility]"));
  out.push_back(" Visible: " + yes_no(sl->Visible));
  out.push_back(" Clip Children: " + yes_no(sl->Clip));
  out.push_back(hdr("[Alignment]"));
  out.push_back(std::string(" Align horiz. to: ") + "Left");
  out.push_back(std::string(" Align vert.  to: ") + "Top");
  out.push_back(std::string(" Anchor horiz. at: ") + "Left");
  out.push_back(std::string(" Anchor vert.  at: ") + "Top");
  out.push_back(std::string(" Clamp horiz.: ") + "No");
  out.push_back(std::string(" Clamp vert.: ") + "No");
  out.push_back(hdr("[Padding]"));
  out.push_back(" Top: " + std::to_string(sl->PaddingTop));
  out.push_back(" Right: " + std::to_string(sl->PaddingRight));
  out.push_back(" Bottom: " + std::to_string(sl->PaddingBottom));
  out.push_back(" Left: " + std::to_string(sl->PaddingLeft));
  out.push_back(hdr("[Extra Data]"));
  // Gives three rows, the middle one being " extra1: 123456".
  for (int i = 0; i < 3; ++i) out.push_back(" extra" + std::to_string(i) + ": " + std::to_string(sl->Extra[i]));
  out.push_back(hdr("[Sorting]"));
  out.push_back(std::string(" Auto-sort children: ") + "None");
  out.push_back(" Custom sort order (N/A): " + std::to_string(sl->Sorter));
}

void BM_PlainCaptions(benchutil::State& st) {
  std::vector<std::string> out;
  for (auto _ : st) {
    plain_captions(out);
    benchmark::DoNotOptimize(out.data());
  }
}

// The menu state, options and rules live outside the loop, so each refresh works on what the one
// before left behind, as repeated refreshes of an open editor would.
void BM_DetailRefresh(benchutil::State& st) {
  MenuState state;
  MenuOptions options;
  std::vector<DetailRule> rules;
  for (auto _ : st) {
    SLICE_EDIT_DETAIL_REFRESH(ses, state, captions, options, sprite, rules);
    benchmark::DoNotOptimize(captions.data());
  }
}

// ---- One tick over a 1,000-slice tree ------------------------------------------------------

constexpr int kSlices = 1000;
// The root covers the 320x200 page, edited is the container below it that the screen is opened on,
// and the screen keeps its rows and cursor from one tick to the next.
Slice* draw_root = nullptr;
Slice* edited = nullptr;
DetailScreen screen;

void build_tree() {
  RectangleSliceData back;
  back.bgcol = 3;
  draw_root = NEWRECTANGLESLICE(nullptr, back);
  draw_root->Width = 320;
  draw_root->Height = 200;
  edited = NEWSLICEOFTYPE(slContainer, draw_root);
  edited->Width = 320;
  edited->Height = 200;
  Slice* group = nullptr;
  // 999 passes plus edited itself make 1,000 slices: 20 groups, one at each multiple of 50, and
  // 979 leaves inside them.
  for (int i = 0; i < kSlices - 1; i++) {
    if (i % 50 == 0) {
      group = NEWSLICEOFTYPE(slContainer, edited);
      // Groups form a grid of 5 columns and 4 rows. At i = 350 the column is 7 % 5 = 2 and the row
      // 350 / 250 = 1, giving X 120 and Y 50.
      group->X = (i / 50) % 5 * 60;
      group->Y = (i / 250) * 50;
      group->Width = 60;
      group->Height = 50;
      continue;
    }
    Slice* sl;
    if (i % 3 == 0) {
      TextSliceData td;
      td.s = "T" + std::to_string(i);
      sl = NEWTEXTSLICE(group, td);
    } else {
      RectangleSliceData rd;
      rd.bgcol = 1 + i % 200;
      sl = NEWRECTANGLESLICE(group, rd);
    }
    // The largest offsets are 48 and 36, so a leaf of 12x10 ends at 60x46 at most and stays inside
    // its 60x50 group.
    sl->X = i % 7 * 8;
    sl->Y = i % 5 * 9;
    sl->Width = 12;
    sl->Height = 10;
  }
  ses.draw_root = draw_root;
  ses.full_access = false;
  REFRESHSLICETREESCREENPOS(draw_root);
  // With children in creation order this is the leaf made at i = 49, and 49 % 3 = 1 picks the
  // rectangle branch.
  Slice* shown = edited->FirstChild->LastChild;  // a Rectangle
  detail_screen_open(screen, ses, edited, shown);
  // The cursor can be placed only once the rows exist, hence a tick before pt is set. Counting
  // from 0 in the order of plain_captions, the X row is number 6.
  detail_screen_tick(screen);  // builds the rows
  screen.state.pt = 6;         // " X: "
}

void BM_DetailTick(benchutil::State& st) {
  for (auto _ : st) {
    if (!detail_screen_tick(screen)) st.SkipWithError("the screen left");
    benchmark::ClobberMemory();
  }
  // Looked at once, after the loop, so the check adds nothing to the timed ticks.
  if (screen.state.need_update) st.SkipWithError("a tick without keys asked for a rebuild");
}

void BM_DrawAndMenu(benchutil::State& st) {
  // Works on a copy of the menu state, so nothing done here moves the cursor that BM_DetailTick
  // relies on. The rows themselves come from the tick in build_tree.
  MenuState state = screen.state;
  for (auto _ : st) {
    DRAWSLICE(draw_root, ui_run.dpage);
    STANDARDMENU(screen.menu, state, 0, 0, ui_run.dpage, screen.options);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  std::vector<int32_t> font_array;
  GETDEFAULTFONT(font_array);
  SETFONT(font_array);
  VPAGES_INIT();
  init_slices();
  build_sprite();
  {
    MenuState state;
    MenuOptions options;
    std::vector<DetailRule> rules;
    // Compares both sides before any timing, since a ratio between different texts would mean
    // nothing. It must run before build_tree, which clears full_access.
    SLICE_EDIT_DETAIL_REFRESH(ses, state, captions, options, sprite, rules);
    std::vector<std::string> plain;
    plain_captions(plain);
    if (plain != captions) {
      std::fprintf(stderr, "the plain captions differ from the refreshed ones:\n");
      // Runs to the end of the longer list and prints an empty text for the side that has run out.
      for (size_t i = 0; i < captions.size() || i < plain.size(); ++i)
        std::fprintf(stderr, "  '%s' | '%s'\n", i < captions.size() ? captions[i].c_str() : "",
                     i < plain.size() ? plain[i].c_str() : "");
      return 1;
    }
  }
  build_tree();
  bench.add("BM_PlainCaptions", BM_PlainCaptions);
  bench.add("BM_DetailRefresh", BM_DetailRefresh);
  bench.add("BM_DrawAndMenu", BM_DrawAndMenu);
  bench.add("BM_DetailTick", BM_DetailTick);
  bench.ratio("SLICE_EDIT_DETAIL_REFRESH of a Sprite / plain captions", "BM_DetailRefresh", "BM_PlainCaptions", 10.0);
  bench.ratio("detail screen tick over 1000 slices / DRAWSLICE + STANDARDMENU", "BM_DetailTick", "BM_DrawAndMenu",
              2.0);
  bool ok = bench.run();
  // The parent is fetched first because the sprite lies below it. Deleting the two roots comes
  // before the pages are shut down.
  Slice* parent = sprite->Parent;
  DELETESLICE(parent);
  DELETESLICE(draw_root);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
