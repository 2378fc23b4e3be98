// The detail editor's rows against goldens written out from the row tables,
// and its caption helpers.
#include "sliceedit/detaileditor.h"

#include "detailtest.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slicearrange.h"
#include "slices/sliceellipse.h"
#include "slices/slicemap.h"
#include "slices/slicerect.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/spritefiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace detailtest;
using Lines = std::vector<std::string>;

// Lines without those starting with any of the prefixes.
Lines without(Lines lines, const std::vector<std::string>& prefixes) {
  // rfind with start position 0 can only match at the very beginning, so this is a prefix test
  // that doesn't scan the rest of the line. Leading spaces count: " Clamp" drops the rows indented
  // by one space and would miss the same word unindented.
  std::erase_if(lines, [&](const std::string& l) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return l.rfind(p, 0) == 0; });
  });
  return lines;
}

class DetailRowsTest : public DetailTest {};

// root (Container, custom sort) > c (Container with non-default common properties)
struct CommonTree {
  // The tree owns both slices through root: c is created as its child and the destructor deletes
  // only root. A test that detaches c has to delete it itself.
  Slice* root;
  Slice* c;
  CommonTree() {
    root = NEWSLICEOFTYPE(slContainer, nullptr);
    // AutoSort 1 on the parent is what makes c's Sorter value count, so its row reads "Custom sort
    // order: 6". With another value here, such as 2, the caption gains "(N/A)".
    root->AutoSort = 1;
    c = NEWSLICEOFTYPE(slContainer, root);
    c->X = 10;
    c->Y = 20;
    c->Width = 30;
    c->Height = 40;
    c->Lookup = 1;
    c->Protect = -1;
    c->CoverChildren = 2;
    c->Clip = 0;
    c->AlignHoriz = 2;
    c->AlignVert = 1;
    // The horizontal and vertical settings differ in each pair, so swapped axes would show up in
    // the golden: anchors 0 and 2 read Left and Bottom, clamps 1 and 0 read No and to Top.
    c->AnchorHoriz = 0;
    c->AnchorVert = 2;
    c->ClampHoriz = 1;
    c->ClampVert = 0;
    c->PaddingTop = 1;
    c->PaddingRight = 2;
    c->PaddingBottom = 3;
    c->PaddingLeft = 4;
    c->Extra[0] = 7;
    c->Extra[1] = -8;
    c->Extra[2] = 9;
    c->AutoSort = 3;
    c->Sorter = 6;
  }
  ~CommonTree() { DELETESLICE(root); }
};

const Lines kCommonOpenFull = {
    "Previous Menu | NONE detail 0..0 g0",
    "Slice type: Container | NONE slicetype 0..0 g1",
    "Lookup code: 1 sli:hero | LOOKUP lookup -999999999..2147483647 g128",
    "Script handle: None | NONE scripthandle 0..0 g0",
    "Protected: YES | TOG protect -1..0 g0",
    hdr("[Dimensions]") + " | TOG  -1..0 g0",
    " X: 10 | INT pos -9999..9999 g2",
    " Y: 20 | INT pos -9999..9999 g2",
    " Width: 30 | INT size 0..9999 g4",
    " Height: 40 | INT size 0..9999 g4",
    " Cover Children: Vertical | ENUM cover 0..3 g0",
    " Fill Parent: NO | TOG fill -1..0 g0",
    hdr("[Visibility]") + " | TOG  -1..0 g0",
    " Visible: YES | TOG vis -1..0 g0",
    " Clip Children: NO | TOG clip -1..0 g0",
    hdr("[Alignment]") + " | TOG  -1..0 g0",
    " Align horiz. to: Right | ENUM align 0..2 g0",
    " Align vert.  to: Center | ENUM align 0..2 g0",
    " Anchor horiz. at: Left | ENUM anchor 0..2 g0",
    " Anchor vert.  at: Bottom | ENUM anchor 0..2 g0",
    " Clamp horiz.: No | ENUM clamp 0..2 g0",
    " Clamp vert.: to Top | ENUM clamp 0..2 g0",
    hdr("[Padding]") + " | TOG  -1..0 g0",
    " Top: 1 | INT padding -9999..9999 g0",
    " Right: 2 | INT padding -9999..9999 g0",
    " Bottom: 3 | INT padding -9999..9999 g0",
    " Left: 4 | INT padding -9999..9999 g0",
    hdr("[Extra Data]") + " | TOG  -1..0 g0",
    " extra0: 7 | INT extra -2147483648..2147483647 g0",
    " extra1: -8 | INT extra -2147483648..2147483647 g0",
    " extra2: 9 | INT extra -2147483648..2147483647 g0",
    hdr("[Sorting]") + " | TOG  -1..0 g0",
    " Auto-sort children: by top edge | ENUM autosort 0..5 g0",
    " Custom sort order: 6 | INT sortorder -2147483648..2147483647 g0",
};

// One slice is shown three ways by changing only session state. Each change needs its own refresh
// before dump(), since the rows are built from the flags at that moment.
TEST_F(DetailRowsTest, CommonRowsOpenAndClosedWithAndWithoutFullAccess) {
  CommonTree t;
  ses.full_access = true;
  open_all(true);
  refresh(t.c);
  EXPECT_EQ(dump(), kCommonOpenFull);

  // Without full access: no cover or clamp rows, lookup codes from 0, and the
  // protect flag is only shown.
  ses.full_access = false;
  refresh(t.c);
  // The three removed rows, one cover and two clamp, all come after row 4, so indices 2 and 4
  // still name the lookup and protect rows in the shortened list.
  Lines limited = without(kCommonOpenFull, {" Cover", " Clamp"});
  limited[2] = "Lookup code: 1 sli:hero | LOOKUP lookup 0..2147483647 g128";
  limited[4] = "Protected | NONE protect 0..0 g0";
  EXPECT_EQ(dump(), limited);

  // Full access is still off here. With every section closed, the five leading rows stay and each
  // of the six sections shrinks to its header, giving eleven rows.
  open_all(false);
  refresh(t.c);
  EXPECT_EQ(dump(), (Lines{
                        "Previous Menu | NONE detail 0..0 g0",
                        "Slice type: Container | NONE slicetype 0..0 g1",
                        "Lookup code: 1 sli:hero | LOOKUP lookup 0..2147483647 g128",
                        "Script handle: None | NONE scripthandle 0..0 g0",
                        "Protected | NONE protect 0..0 g0",
                        hdr("[Dimensions]") + " | TOG  -1..0 g0",
                        hdr("[Visibility]") + " | TOG  -1..0 g0",
                        hdr("[Alignment]") + " | TOG  -1..0 g0",
                        hdr("[Padding]") + " | TOG  -1..0 g0",
                        hdr("[Extra Data]") + " | TOG  -1..0 g0",
                        hdr("[Sorting]") + " | TOG  -1..0 g0",
                    }));
}

// Each case changes one aspect of a fresh CommonTree and then checks for captions that must or
// must not appear. An entry may be just the start of a caption, so a case doesn't repeat the whole
// golden.
TEST_F(DetailRowsTest, ConditionalCommonRows) {
  open_all(true);
  struct Case {
    const char* name;
    std::function<void(Slice*)> set;
    bool full_access;
    std::vector<std::string> present, absent;
  };
  // FillMode 0 fills both ways, 1 horizontally and 2 vertically. A filled axis loses its position,
  // align, anchor and clamp rows, because the parent then determines the slice's extent on that
  // axis. Mode 1 therefore drops " X:" but keeps " Y: 20", and mode 0 drops the alignment header
  // as well.
  const Case cases[] = {
      {"full fill: no X, Y or alignment at all", [](Slice* c) { c->Fill = -1, c->FillMode = 0; }, true,
       {"  Fill Type: Full", " Fill Parent: YES"}, {" X:", " Y:", hdr("[Alignment]"), " Align", " Anchor", " Clamp"}},
      {"horizontal fill keeps the vertical rows", [](Slice* c) { c->Fill = -1, c->FillMode = 1; }, true,
       {" Y: 20", "  Fill Type: Horizontal", hdr("[Alignment]"), " Align vert.  to:", " Anchor vert.  at:",
        " Clamp vert.:"},
       {" X:", " Align horiz.", " Anchor horiz.", " Clamp horiz."}},
      {"vertical fill keeps the horizontal rows", [](Slice* c) { c->Fill = -1, c->FillMode = 2; }, true,
       {" X: 10", " Align horiz. to:", " Clamp horiz.:"}, {" Y:", " Align vert.", " Clamp vert."}},
      {"a root's sort order is N/A", [](Slice* c) { ORPHANSLICE(c); }, true, {" Custom sort order (N/A): 6"}, {}},
      {"a parent that doesn't sort by hand: N/A", [](Slice* c) { c->Parent->AutoSort = 2; }, true,
       {" Custom sort order (N/A): 6"}, {}},
      {"a script handle and a context", [](Slice* c) {
         c->TableSlot = 12;
         auto* context = new SliceCollectionContext;
         context->name = "menu";
         c->Context = context;
       },
       true, {"Script handle: 12", "Info: Collection menu"}, {}},
      {"an unprotected slice without full access has no protect row", [](Slice* c) { c->Protect = 0; }, false, {},
       {"Protected"}},
      {"a forbidden code without full access isn't edited",
       [](Slice* c) { c->Lookup = SL_PLANK_HOLDER; }, false, {"Lookup code: [sl:"}, {}},
      {"the typing cursor of a lookup name", [](Slice*) {}, true, {"Lookup code: 1 sli:hero${K13}_${K-1}"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tree is rebuilt for every case because the setters alter c, its parent's sorting, or
    // even its place in the tree, and none of that may carry over.
    CommonTree fresh;
    ses.full_access = c.full_access;
    // The case's name acts as a switch here: the word "typing" in it turns on name entry for the
    // lookup row. Rewording that case would turn the mode off, and using the word in another
    // case's name would turn it on there.
    ses.lookup_name_typing = std::string(c.name).find("typing") != std::string::npos;
    c.set(fresh.c);
    refresh(fresh.c);
    for (const std::string& p : c.present) EXPECT_GE(row_of(p), 0) << p;
    for (const std::string& p : c.absent) EXPECT_LT(row_of(p), 0) << p;
    // The forbidden code must still be displayed, but its rule has to be RULE_NONE so that it
    // can't be edited. menu and rules run in parallel, so an index from row_of() is valid for
    // both.
    if (fresh.c->Lookup == SL_PLANK_HOLDER) {
      EXPECT_EQ(rules[row_of("Lookup code:")].mode, RULE_NONE);
    }
    // After ORPHANSLICE, c is no longer under root and the tree's destructor won't reach it. In
    // the other cases c still has its parent and must not be deleted here, or it would be freed
    // twice.
    if (!fresh.c->Parent) DELETESLICE(fresh.c);
  }
}

TEST_F(DetailRowsTest, LineSlicesTakeNegativeSizes) {
  // A line's width and height give its direction as well as its length, so these rows accept
  // -9999..9999, whereas the container's golden starts them at 0.
  Slice* line = NEWLINESLICE(nullptr);
  GETLINESLICEDATA(line)->col = 12;
  ses.dims_open = ses.type_settings_open = true;
  refresh(line);
  // The range passed to dump() excludes its end, hence the + 1 to take in the Height row.
  EXPECT_EQ(dump(row_of(" Width:"), row_of(" Height:") + 1),
            (Lines{" Width: 0 | INT size -9999..9999 g4", " Height: 0 | INT size -9999..9999 g4"}));
  // type_rows() leaves out the section's header, which is why the next check looks for it
  // separately.
  EXPECT_EQ(type_rows(), (Lines{"  Color: 12 | INT line_col -54..255 g8"}));
  EXPECT_GE(row_of(hdr("[Line settings]")), 0);
  DELETESLICE(line);
}

// One slice of each type with non-default values, its section open, full access, 8-bit pages.
TEST_F(DetailRowsTest, TypeRowGoldens) {
  // This value sets the top of the Raw Spriteset range: the raw border case expects 0..5. Changing
  // it means changing that golden row.
  gamedata_game.gen[genHighestBoxBorder] = 5;
  gamedata_game.gen[genBlendAlgorithm] = 1;
  struct Case {
    const char* name;
    std::function<Slice*()> make;
    Lines rows;
  };
  // Every make function returns a parentless slice that the loop below deletes. Values are mostly
  // non-default, so that a row reading the wrong field can't pass by showing a default.
  const Case cases[] = {
      {"fuzzy rectangle with a box style",
       [] {
         // The foreground colour 300 is deliberately outside -54..255: the row must show it as
         // "300(!?)" instead of hiding or clamping it. Translucency 1 adds the three fuzz rows,
         // where the factor 40 reads "40%".
         RectangleSliceData d;
         d.style = 3;
         d.bgcol = -1;
         d.fgcol = 300;
         d.border = -2;
         d.translucent = 1;
         d.fuzzfactor = 40;
         d.fuzz_zoom = 2;
         d.fuzz_stationary = true;
         return NEWRECTANGLESLICE(nullptr, d);
       },
       {" Style: 3 | INT rect_style -1..14 g64", "  Background color: Background | INT rect_bg -54..255 g40",
        "  Foreground (line) color: 300(!?) | INT rect_fg -54..255 g40",
        "  Border type: Box Style/Line/None | TOG rect_use_raw_box_border -1..0 g32",
        "   Border Style: None | ENUM rect_border -2..14 g32", " Translucency: Fuzzy | ENUM rect_trans 0..3 g0",
        "  Fuzziness: 40% | INT rect_fuzzfact 0..99 g0", "  Fuzzy zoom: 2 | INT rect_fuzzzoom 1..10000 g0",
        "  Stationary pattern: YES | TOG rect_fuzz_stationary -1..0 g0"}},
      {"blended rectangle with a raw border",
       [] {
         // With translucency 3 the same fuzzfactor field is presented as opacity, so 60 appears
         // under the rect_transfact rule and the fuzz zoom and pattern rows vanish. The raw border
         // flag likewise swaps the Border Style row for the spriteset number.
         RectangleSliceData d;
         d.fgcol = 7;
         d.use_raw_box_border = true;
         d.raw_box_border = 2;
         d.translucent = 3;
         d.fuzzfactor = 60;
         return NEWRECTANGLESLICE(nullptr, d);
       },
       {" Style: None (custom) | INT rect_style -1..14 g64", "  Background color: 0 | INT rect_bg -54..255 g40",
        "  Foreground (line) color: 7 | INT rect_fg -54..255 g40",
        "  Border type: Spriteset | TOG rect_use_raw_box_border -1..0 g32",
        "   Raw Spriteset: 2 | INT rect_raw_box_border 0..5 g2048",
        " Translucency: Blend (transparent) | ENUM rect_trans 0..3 g0",
        "  Opacity: 60% | INT rect_transfact 0..99 g0"}},
      {"hollow rectangle: neither fuzz nor opacity",
       [] {
         RectangleSliceData d;
         d.border = 5;
         d.translucent = 2;
         return NEWRECTANGLESLICE(nullptr, d);
       },
       {" Style: None (custom) | INT rect_style -1..14 g64", "  Background color: 0 | INT rect_bg -54..255 g40",
        "  Foreground (line) color: 0 | INT rect_fg -54..255 g40",
        "  Border type: Box Style/Line/None | TOG rect_use_raw_box_border -1..0 g32",
        "   Border Style: 5 | ENUM rect_border -2..14 g32", " Translucency: Hollow | ENUM rect_trans 0..3 g0"}},
      {"wrapped text",
       [] {
         TextSliceData d;
         d.s = "Hi";
         d.bgcol = -2;
         d.wrap = true;
         return NEWTEXTSLICE(nullptr, d);
       },
       {" Text: Hi | TEXT text_text 0..128000 g0", " Color: Default | INT text_color -54..255 g8",
        " Background Color: Menu item | INT text_bg -54..255 g8", " Outline: NO | TOG text_outline -1..0 g0",
        " Wrap: YES | TOG text_wrap -1..0 g0"}},
      {"outlined text: no background row",
       [] {
         // An outline takes away the background colour row, so this golden has four rows where the
         // wrapped text has five.
         TextSliceData d;
         d.col = 4;
         d.outline = true;
         return NEWTEXTSLICE(nullptr, d);
       },
       {" Text:  | TEXT text_text 0..128000 g0", " Color: 4 | INT text_color -54..255 g8",
        " Outline: YES | TOG text_outline -1..0 g0", " Wrap: NO | TOG text_wrap -1..0 g0"}},
      {"map", [] { return NEWMAPSLICE(nullptr); }, {" Blending: Disabled | TOG blending -1..0 g0"}},
      {"grid",
       [] {
         Slice* sl = NEWGRIDSLICE(nullptr);
         CHANGEGRIDSLICE(sl, 3, 4, -1);
         return sl;
       },
       {" Rows: 3 | INT grid_rows 0..99 g0", " Columns: 4 | INT grid_cols 0..99 g0",
        " Show Grid: YES | TOG grid_show -1..0 g0"}},
      {"ellipse",
       [] {
         // Colour 0 has a caption that depends on the row: Transparent for this fill, Default for
         // text, and a plain 0 for rectangles.
         Slice* sl = NEWELLIPSESLICE(nullptr);
         CHANGEELLIPSESLICE(sl, -1, 0);
         return sl;
       },
       {" Border Color: Background | INT bordercol -54..255 g8",
        " Fill Color: Transparent | INT fillcol -54..255 g8"}},
      {"scroll",
       [] {
         // A check depth of 0 means unlimited and is captioned "No limit", although 0 is also the
         // bottom of the numeric range.
         Slice* sl = NEWSCROLLSLICE(nullptr);
         CHANGESCROLLSLICE(sl, 2, 0);
         return sl;
       },
       {" Style: 2 | INT scroll_style 0..14 g0", " Check Depth: No limit | INT scroll_check_depth 0..99 g0"}},
      {"select",
       [] {
         Slice* sl = NEWSELECTSLICE(nullptr);
         CHANGESELECTSLICE(sl, 1);
         return sl;
       },
       {" Selected Child: 1 | INT select_index 0..9999999 g256"}},
      {"vertical panel",
       [] {
         // The primary child's size is a fraction of the panel plus a fixed part: 0.25 and 5 read
         // "25% of panel" and "plus: 5 pixels". The orientation flag decides that the percentage
         // row is called Height.
         Slice* sl = NEWPANELSLICE(nullptr);
         CHANGEPANELSLICE(sl, -1, 1, 5, 0.25, 3);
         return sl;
       },
       {" Orientation: Vertical | TOG panel_vertical -1..0 g0", " Primary Child Is: 1 | INT panel_primary 0..1 g0",
        "  Height: 25% of panel | DOUBLE panel_percent 0..100 g0",
        "  ...plus: 5 pixels | INT panel_pixels 0..9999 g0",
        " Padding Between Children: 3 | INT panel_padding 0..9999 g0"}},
      {"justified layout",
       [] {
         // Directions are numbered 0 up, 1 right, 2 down and 3 left. Rows that grow upwards lie
         // along the vertical axis, so row_align 2 reads Bottom here and not Right. Justifying
         // adds the last-row toggle and turns the within-row padding into a minimum; the
         // unjustified case below shows both differences.
         LayoutSliceData d;
         d.dir0 = 0;
         d.dir1 = 1;
         d.justified = -1;
         d.row_align = 2;
         d.cell_align = 1;
         d.padding0 = 4;
         d.padding1 = -2;
         d.min_breadth = 6;
         d.skip_hidden = -1;
         return NEWLAYOUTSLICE(nullptr, d);
       },
       {" Row grow direction: Up | INT layout_primary_dir 0..3 g0",
        " Row-stacking direction: Right | NONE layout_secondary_dir 0..0 g4096",
        " Justified: YES | TOG layout_justified -1..0 g0",
        " Justify last row: NO | TOG layout_last_row_justified -1..0 g0",
        " Row alignment: Bottom | ENUM layout_row_alignment 0..2 g0",
        " Within-row alignment: Center | ENUM layout_cell_alignment 0..2 g0",
        " Minimum within-row padding: 4 | INT layout_primary_padding -9999..9999 g0",
        " Between-row padding: -2 | INT layout_secondary_padding -9999..9999 g0",
        " Min row thickness: 6 | INT layout_min_row_breadth 0..9999 g0",
        " Skip hidden: YES | TOG layout_skip_hidden -1..0 g0"}},
      {"unjustified layout",
       [] { return NEWLAYOUTSLICE(nullptr); },
       {" Row grow direction: Right | INT layout_primary_dir 0..3 g0",
        " Row-stacking direction: Down | NONE layout_secondary_dir 0..0 g4096",
        " Justified: NO | TOG layout_justified -1..0 g0",
        " Row alignment: Left | ENUM layout_row_alignment 0..2 g0",
        " Within-row alignment: Top | ENUM layout_cell_alignment 0..2 g0",
        " Within-row padding: 0 | INT layout_primary_padding -9999..9999 g0",
        " Between-row padding: 0 | INT layout_secondary_padding -9999..9999 g0",
        " Min row thickness: 0 | INT layout_min_row_breadth 0..9999 g0",
        " Skip hidden: NO | TOG layout_skip_hidden -1..0 g0"}},
  };
  ses.full_access = true;
  open_all(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* sl = c.make();
    refresh(sl);
    EXPECT_GE(row_of(hdr("[" + SLICETYPENAME(sl) + " settings]")), 0);
    EXPECT_EQ(type_rows(), c.rows);
    // Closing the section must leave no type rows at all. The flag belongs to the session and
    // outlasts this slice, so it is set back to true before the next case.
    ses.type_settings_open = false;
    refresh(sl);
    EXPECT_EQ(type_rows(), Lines{});
    ses.type_settings_open = true;
    DELETESLICE(sl);
  }
}

// Sprite slices over walkabouts.rgfx: records 0..2, record 1 of 3 frames, record 2 of 2.
class DetailSpriteRowsTest : public DetailTest {
 protected:
  void SetUp() override {
    DetailTest::SetUp();
    lumpprefix = "./game";
    workingdir = ".";
    INSTALL_SPRITE_HOOKS();
    // The frame counts drive the tests: record 1 has three frames, giving the range 0..2 in the
    // Frame row, and record 0 has just one, for which that row is left out.
    std::vector<std::pair<int32_t, Frame*>> sets = {
        {0, frames_from_pixels(3, 2, {pattern_pixels(3, 2, 1)})},
        {1, frames_from_pixels(3, 2, {pattern_pixels(3, 2, 4), pattern_pixels(3, 2, 5), pattern_pixels(3, 2, 6)})},
        {2, frames_from_pixels(4, 3, {pattern_pixels(4, 3, 7), pattern_pixels(4, 3, 8)})}};
    write_rgfx_file("walkabouts.rgfx", 4, sets);
    // The frames were needed only to write the file. They are unloaded here, and the sprite slices
    // get theirs by type and record number.
    for (auto& s : sets) FRAME_UNLOAD(&s.second);
    // These settings supply limits and captions in the goldens: last record 2 gives Spriteset
    // 0..2, highest palette 3 gives -1..3, and blend algorithm 1 reads "Less dither".
    sprite_hooks.gen_word(30) = 2;  // last walkabout record
    gamedata_game.gen[genHighestPalette] = 3;
    gamedata_game.gen[genBlendAlgorithm] = 1;
  }
  void TearDown() override {
    // Cached sprites are dropped and lazily closed files closed before the base fixture tears
    // down, so nothing loaded from this test's sprite file stays behind for the next one.
    SPRITE_CACHE_QUIT();
    close_lazily_closed_files();
    DetailTest::TearDown();
  }
  // Walkabout 1, frame 2, every setting changed.
  static Slice* walkabout() {
    Slice* sl = NEWSPRITESLICE(nullptr);
    // After the slice, the arguments are type 4 (walkabout), record 1, default palette, frame 2,
    // flipped horizontally, not vertically, and transparent. The caller owns the returned slice
    // and deletes it.
    CHANGESPRITESLICE(sl, 4, 1, -1, 2, -1, 0, -1);
    SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
    d.drawopts.blend = -1;
    d.drawopts.opacity = 0.5f;
    d.drawopts.blend_mode = 1;
    d.rotate = 90;
    d.zoom = 1.5f;
    d.smooth = 1;
    d.dissolving = -1;
    d.d_type = 1;
    d.d_time = 7;
    d.d_tick = 3;
    return sl;
  }
};

// Fractions are shown as percentages: opacity 0.5 reads 50% and zoom 1.5 reads 150%. This is the
// full-access, 8-bit form from which the test below derives the other variants by removing rows.
const Lines kWalkaboutRows = {
    " Type: Walkabout | ENUM sprite_type 0..10 g16",
    " Spriteset: 1 | INT sprite_rec 0..2 g1040",
    " Palette: default | INT sprite_pal -1..3 g16",
    " Frame: 2 | INT sprite_frame 0..2 g0",
    " Transparent: YES | TOG sprite_trans -1..0 g16",
    " Blending: Enabled | TOG blending -1..0 g0",
    "  Opacity: 50% | SINGLE opacity 0..100 g0",
    "  Blend mode: Add | INT blend_mode 0..2 g0",
    hdr("  [Global]") + " | NONE  0..0 g0",
    "   Algorithm: Less dither | INT blend_algo 0..2 g0",
    " Rotation: 90 degrees | INT sprite_rotate 0..359 g16",
    " Zoom: 150% | SINGLE sprite_zoom -2000..2000 g16",
    "  Smoothing: Smooth (ignored: Ctrl-3 to switch to 32bit) | INT sprite_smooth_rotozoom 0..2 g16",
    " Flip horiz.: YES | TOG sprite_flip -1..0 g0",
    " Flip vert.: NO | TOG sprite_flip -1..0 g0",
    " Dissolving: YES | TOG sprite_dissolve -1..0 g0",
    "  Type: Crossfade | INT sprite_d_type 0..17 g0",
    "  Over Num. ticks: 7 | INT sprite_d_time -1..999999 g0",
    "  Current tick: 3 | INT sprite_d_tick 0..999999 g0",
    "  Backwards: NO | TOG sprite_d_back -1..0 g0",
    " Scaled: NO | TOG sprite_scaled -1..0 g16",
};

TEST_F(DetailSpriteRowsTest, WalkaboutByAccessAndPageDepth) {
  Slice* sl = walkabout();
  open_all(true);
  ses.full_access = true;
  refresh(sl);
  EXPECT_EQ(type_rows(), kWalkaboutRows);

  ses.full_access = false;
  refresh(sl);
  EXPECT_EQ(type_rows(), without(kWalkaboutRows, {" Rotation", " Zoom", "  Smoothing", " Scaled"}));

  ses.full_access = true;
  SWITCH_TO_32BIT_VPAGES();
  refresh(sl);
  // The global dithering algorithm matters only on 8-bit pages, so its header and row go away.
  // Those are rows 8 and 9, which moves Smoothing from index 12 to 10, where it is replaced by a
  // caption without the "ignored" note.
  Lines deep = without(kWalkaboutRows, {hdr("  [Global]"), "   Algorithm"});
  deep[10] = "  Smoothing: Smooth | INT sprite_smooth_rotozoom 0..2 g16";
  EXPECT_EQ(type_rows(), deep);
  // Page depth is global state, so it is put back before the next check and before other tests
  // that expect 8-bit captions.
  SWITCH_TO_8BIT_VPAGES();

  // Blending off shows only its own row.
  GETSPRITESLICEDATA(sl)->drawopts.blend = 0;
  refresh(sl);
  const int32_t blending = row_of(" Blending: Disabled");
  // The index is used just below to read the following row, so the test stops here if the row
  // wasn't found. Rotation coming directly after it proves that the opacity, mode and algorithm
  // rows are gone.
  ASSERT_GE(blending, 0);
  EXPECT_EQ(menu[blending + 1], " Rotation: 90 degrees");
  DELETESLICE(sl);
}

TEST_F(DetailSpriteRowsTest, ConditionalSpriteRows) {
  ses.full_access = true;
  ses.type_settings_open = true;
  struct Case {
    const char* name;
    int32_t group;
    std::function<void(Slice*)> set;
    std::vector<std::string> present, absent;
  };
  const Case cases[] = {
      {"one frame: no frame row", 0, [](Slice* sl) { CHANGESPRITESLICE(sl, 4, 0); }, {" Spriteset: 0"}, {" Frame:"}},
      {"an unpaletted type: no palette row", 0, [](Slice* sl) { CHANGESPRITESLICE(sl, 9, 0); },
       {" Type: Backdrop"}, {" Palette:"}},
      {"an asset in an engine collection", -1,
       [](Slice* sl) {
         // Zoom 1 and rotation 0 leave nothing to smooth, so the Smoothing row must be absent even
         // though walkabout() set smooth to 1.
         GETSPRITESLICEDATA(sl)->zoom = 1.0f;
         GETSPRITESLICEDATA(sl)->rotate = 0;
         SETSPRITETOASSET(sl, "sub/pic.png");
       },
       {" Type: Frame or Asset", " Asset file: sub/pic.png", "  Load as 32bit Frame: NO", " Rotation: 0 degrees",
        " Zoom: 100%"},
       {" Raw Frame:", " Spriteset:", "  Smoothing:"}},
      {"a Frame shows its description", -1, [](Slice* sl) { SETSPRITETOFRAME(sl, FRAME_NEW(20, 28)); },
       {" Raw Frame: '(0x"}, {" Asset file:"}},
      {"a bad smoothing value", 0, [](Slice* sl) { GETSPRITESLICEDATA(sl)->smooth = 7; },
       {"  Smoothing: Invalid value 7 (ignored: Ctrl-3 to switch to 32bit)"}, {}},
      {"the default dissolve length of a 20 x 28 slice", 0,
       [](Slice* sl) {
         // A d_time of -1 selects the default length, which the caption works out from the slice's
         // size: (20 + 28) / 10 = 4.8 ticks. The size is set by hand with scaling on, as the
         // walkabout's own frames are only 3 x 2.
         SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
         d.scaled = -1;
         sl->Width = 20;
         sl->Height = 28;
         d.d_time = -1;
       },
       {"  Over Num. ticks: Default (W+H)/10=4.8"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The group is assigned for every case, so the -1 of an engine collection can't leak into the
    // next one.
    ses.collection_group = c.group;
    Slice* sl = walkabout();
    c.set(sl);
    refresh(sl);
    for (const std::string& p : c.present) EXPECT_GE(row_of(p), 0) << p;
    for (const std::string& p : c.absent) EXPECT_LT(row_of(p), 0) << p;
    const int32_t type_row = row_of(" Type: ");
    ASSERT_GE(type_row, 0);
    // Only an engine collection may choose the "Frame or Asset" type, so the Type row's lower
    // limit drops to -1 there and is 0 elsewhere.
    EXPECT_EQ(rules[type_row].lower, c.group == -1 ? -1 : 0);
    if (row_of(" Raw Frame:") >= 0) {
      EXPECT_EQ(rules[row_of(" Raw Frame:")].mode, RULE_NONE);
    }
    DELETESLICE(sl);
  }
}

// The caption helpers are called directly, without a fixture or slices. For colours, 0 returns the
// caller's own text, 1 to 255 the number and -54 to -1 a named interface colour; -55 and 300 lie
// just outside or well beyond and get "(!?)". The flag given to the clamp and align helpers
// selects the vertical wording.
TEST(DetailCaptions, ColourClampAndAlignCaptions) {
  EXPECT_EQ(SLICE_COLOR_CAPTION(0, "Transparent"), "Transparent");
  EXPECT_EQ(SLICE_COLOR_CAPTION(1, "0"), "1");
  EXPECT_EQ(SLICE_COLOR_CAPTION(255, "0"), "255");
  EXPECT_EQ(SLICE_COLOR_CAPTION(-1, "0"), "Background");
  EXPECT_EQ(SLICE_COLOR_CAPTION(-54, "0"), "MP bar overfull");
  EXPECT_EQ(SLICE_COLOR_CAPTION(-55, "0"), "-55(!?)");
  EXPECT_EQ(SLICE_COLOR_CAPTION(300, "0"), "300(!?)");
  EXPECT_EQ(CLAMP_CAPTION(1, false), "No");
  EXPECT_EQ(CLAMP_CAPTION(1, true), "No");
  EXPECT_EQ(CLAMP_CAPTION(0, false), "to Left");
  EXPECT_EQ(CLAMP_CAPTION(0, true), "to Top");
  EXPECT_EQ(CLAMP_CAPTION(2, true), "to Bottom");
  EXPECT_EQ(CLAMP_CAPTION(9, true), "No");  // clamps nothing
  EXPECT_EQ(ALIGN_CAPTION(1, false), "Center");
  EXPECT_EQ(ALIGN_CAPTION(2, false), "Right");
  // Unlike an unknown clamp value, which reads as "No", an unknown alignment is reported together
  // with its number.
  EXPECT_EQ(ALIGN_CAPTION(3, true), "Invalid alignment 3");
  EXPECT_EQ(DIR_ALIGN_CAPTION(2, 0), "Top");    // rows stacked down align vertically
  EXPECT_EQ(DIR_ALIGN_CAPTION(3, 2), "Right");  // rows growing left align horizontally
}

}  // namespace
