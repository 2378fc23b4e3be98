/*
 * Checks the slice trees that LOAD_SLICE_COLLECTION builds when no collection file exists, and
 * that a file in the current folder takes their place. Most trees are turned into text by
 * dump_slice and compared with golden tables line by line; the virtual keyboard is too large for
 * that, so its keys are read cell by cell through row_cells. Saved trees are also opened as RELOAD
 * documents to see which properties get written. Each test works inside a FreshFolder, which must
 * exist before the first load because collection files are looked up by name in the current
 * folder.
 */
#include "slices/defaultcollections.h"

#include "gamedata/blockfont.h"
#include "formats/reload.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slicesprite.h"
#include "slices/slicetest.h"
#include "slices/slicetext.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One line a slice, pre-order, two spaces of indent a level: the generic
// properties the builders may set, then the type's data.
void dump_slice(Slice* sl, int depth, std::vector<std::string>& out) {
  // Flags are reduced to 0 or 1 with "!= 0", so a true value stored as -1 or 1 dumps alike. Sizes
  // are printed as stored and no layout is run first, which is why many filling slices show 0x0 in
  // the tables.
  std::string s(2 * depth, ' ');
  s += SLICETYPENAME(sl) + " L" + std::to_string(sl->Lookup) + " @" + std::to_string(sl->X) + "," +
       std::to_string(sl->Y) + " " + std::to_string(sl->Width) + "x" + std::to_string(sl->Height) +
       " vis" + std::to_string(sl->Visible != 0) + " clip" + std::to_string(sl->Clip != 0) + " al" +
       std::to_string(sl->AlignHoriz) + "," + std::to_string(sl->AlignVert) + " an" +
       std::to_string(sl->AnchorHoriz) + "," + std::to_string(sl->AnchorVert) + " pad" +
       std::to_string(sl->PaddingTop) + "," + std::to_string(sl->PaddingLeft) + "," +
       std::to_string(sl->PaddingRight) + "," + std::to_string(sl->PaddingBottom) + " fill" +
       std::to_string(sl->Fill != 0) + "/" + std::to_string(sl->FillMode);
  // What the builders never set stays at a new slice's value.
  EXPECT_EQ(sl->VelX | sl->VelY | sl->VelTicksX | sl->VelTicksY | sl->TargTicks, 0) << s;
  // An OR of integers is 0 only if each of them is 0, so one check covers the whole group. These
  // fields are not in the dump; a failure prints the slice's line instead.
  EXPECT_EQ(sl->Extra[0] | sl->Extra[1] | sl->Extra[2] | sl->AutoSort | sl->Sorter | sl->CoverChildren, 0) << s;
  EXPECT_EQ(sl->TableSlot, 0) << s;
  switch (sl->SliceType) {
    case slRectangle: {
      RectangleSliceData* d = GETRECTANGLESLICEDATA(sl);
      s += " | style" + std::to_string(d->style);
      // Colours are dumped only for a rectangle with a negative style. A golden line with style 0
      // or above therefore has no bg or fg, and a change of those two fields there would go
      // unnoticed.
      if (d->style < 0) s += " bg" + std::to_string(d->bgcol) + " fg" + std::to_string(d->fgcol);
      s += " border" + std::to_string(d->border) + " trans" + std::to_string(d->translucent) + " fuzz" +
           std::to_string(d->fuzzfactor);
      break;
    }
    case slText: {
      TextSliceData* d = GETTEXTSLICEDATA(sl);
      s += " | \"" + d->s + "\" col" + std::to_string(d->col) + " outline" + std::to_string(d->outline) +
           " wrap" + std::to_string(d->wrap) + " bg" + std::to_string(d->bgcol);
      break;
    }
    case slGrid: {
      GridSliceData* d = GETGRIDSLICEDATA(sl);
      s += " | rows" + std::to_string(d->rows) + " cols" + std::to_string(d->cols) + " show" +
           std::to_string(d->show);
      break;
    }
    case slScroll: {
      ScrollSliceData* d = GETSCROLLSLICEDATA(sl);
      s += " | style" + std::to_string(d->style) + " depth" + std::to_string(d->check_depth);
      break;
    }
    case slPanel: {
      PanelSliceData* d = GETPANELSLICEDATA(sl);
      // A stream prints 0.5 as "0.5" and 0 as "0", where std::to_string would give "0.500000" and
      // "0.000000".
      std::ostringstream pct;
      pct << d->percent;
      s += " | vert" + std::to_string(d->vertical) + " prim" + std::to_string(d->primary) + " px" +
           std::to_string(d->pixels) + " pct" + pct.str() + " pad" + std::to_string(d->padding);
      break;
    }
    case slSelect: {
      SelectSliceData* d = GETSELECTSLICEDATA(sl);
      s += " | index" + std::to_string(d->index) + " override" + std::to_string(d->override);
      break;
    }
    case slSprite: {
      SpriteSliceData* d = GETSPRITESLICEDATA(sl);
      s += " | type" + std::to_string(d->spritetype) + " rec" + std::to_string(d->record) + " pal" +
           std::to_string(d->pal);
      break;
    }
    // Other types, such as containers, end after the generic properties.
    default:
      break;
  }
  out.push_back(s);
  // The slice's own line is already stored, so parents come before their children. The depth is
  // the only trace of nesting, at two spaces a level.
  for (Slice* c = sl->FirstChild; c; c = c->NextSibling) dump_slice(c, depth + 1, out);
}

// Leaves the root itself out, as its type and properties are checked separately, and starts its
// children at depth 0 so that they have no indent.
std::vector<std::string> dump_children(Slice* root) {
  std::vector<std::string> out;
  for (Slice* c = root->FirstChild; c; c = c->NextSibling) dump_slice(c, 0, out);
  return out;
}

// Written from the item screen's layout table.
const std::vector<std::string> kItemScreenGolden = {
    "Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad5,8,8,16 fill1/0",
    "  Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad6,6,6,5 fill1/0 | style0 border0 trans0 fuzz50",
    "    Scroll L0 @0,0 0x0 vis1 clip1 al0,0 an0,0 pad0,0,0,0 fill1/0 | style0 depth0",
    "      Grid L0 @0,0 0x8 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | rows1 cols3 show0",
    "        Container L-102011 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,4,4,0 fill1/0",
    "          Rectangle L-102014 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style-1 bg0 fg20 border-2 "
    "trans0 fuzz50",
    "          Text L-102014 @0,0 56x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${EXIT}\" col-2 outline0 "
    "wrap0 bg0",
    "        Container L-102012 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,4,4,0 fill1/0",
    "          Rectangle L-102014 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style-1 bg0 fg20 border-2 "
    "trans0 fuzz50",
    "          Text L-102014 @0,0 56x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${SORT}\" col-2 outline0 "
    "wrap0 bg0",
    "        Container L-102013 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,4,4,0 fill1/0",
    "          Rectangle L-102014 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style-1 bg0 fg20 border-2 "
    "trans0 fuzz50",
    "          Text L-102014 @0,0 64x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${TRASH}\" col-2 outline0 "
    "wrap0 bg0",
    "      Grid L-102010 @0,8 0x8 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | rows1 cols3 show0",
    "Container L0 @0,0 0x16 vis1 clip0 al2,2 an1,2 pad0,2,2,0 fill1/1",
    "  Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style1 border1 trans0 fuzz50",
    "    Text L0 @0,0 56x10 vis1 clip0 al1,1 an1,1 pad0,0,0,0 fill0/0 | \"${DESC}\" col-14 outline1 wrap0 bg0",
};

// Written from the item plank's layout table.
const std::vector<std::string> kItemPlankGolden = {
    "Container L-102008 @140,70 117x8 vis1 clip0 al0,0 an0,0 pad0,4,4,0 fill0/0",
    "  Rectangle L-102014 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style-1 bg0 fg19 border-2 trans0 "
    "fuzz50",
    "  Text L-102014 @0,0 56x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${ITEM}\" col0 outline0 wrap0 bg0",
    "  Text L-102014 @0,0 48x10 vis1 clip0 al2,0 an2,0 pad0,0,0,0 fill0/0 | \"${NUM}\" col0 outline0 wrap0 bg0",
};

// Written from the status screen's layout table.
const std::vector<std::string> kStatusScreenGolden = {
    "Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad8,8,8,8 fill1/0",
    "  Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style3 border3 trans1 fuzz45",
    "    Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad8,8,8,12 fill1/0 | vert-1 prim0 px42 pct0 pad8",
    "      Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style3 border3 trans0 fuzz50",
    "        Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | vert0 prim1 px45 pct0 pad0",
    "          Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0",
    "            Text L0 @0,4 88x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${HERONAME}\" col0 outline0 "
    "wrap0 bg0",
    "            Text L0 @0,14 144x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${LEVLABEL} ${LEV}\" col0 "
    "outline0 wrap0 bg0",
    "            Text L-102007 @4,24 360x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${EXPNEED} ${EXPLABEL} "
    "${FORNEXT} ${LEVLABEL}\" col0 outline0 wrap0 bg0",
    "          Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0",
    "            Sprite L-102002 @1,0 32x40 vis1 clip0 al1,1 an1,1 pad0,0,0,0 fill0/0 | type0 rec0 pal-1",
    "            Rectangle L-102009 @8,-8 50x50 vis1 clip0 al2,0 an2,0 pad0,0,0,0 fill0/0 | style3 border3 trans0 "
    "fuzz50",
    "              Sprite L-102000 @0,0 50x50 vis1 clip0 al1,1 an1,1 pad0,0,0,0 fill0/0 | type8 rec0 pal-1",
    "      Select L-102003 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | index0 override-1",
    "        Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | vert0 prim0 px0 pct0.5 pad12",
    "          Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style3 border3 trans0 fuzz50",
    "            Scroll L0 @0,0 0x0 vis1 clip1 al0,0 an0,0 pad2,4,4,2 fill1/0 | style0 depth0",
    "              Grid L-102004 @0,0 0x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | rows1 cols1 show0",
    "          Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style3 border3 trans0 fuzz50",
    "            Scroll L0 @0,0 0x0 vis1 clip1 al0,0 an0,0 pad2,4,4,2 fill1/0 | style0 depth0",
    "              Text L-102028 @0,3 80x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${HPLABEL}\" col0 outline0 "
    "wrap0 bg0",
    "              Text L-102028 @0,13 136x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${HPCUR}/${HPMAX}\" col0 "
    "outline0 wrap0 bg0",
    "              Text L-102005 @0,34 80x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${MPLABEL}\" col0 outline0 "
    "wrap0 bg0",
    "              Text L-102005 @0,44 136x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${MPCUR}/${MPMAX}\" col0 "
    "outline0 wrap0 bg0",
    "              Text L-102006 @0,65 104x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${LEVMPLABEL}\" col0 "
    "outline0 wrap0 bg0",
    "              Text L-102006 @0,75 248x20 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | "
    "\"${LMP1}/${LMP2}/${LMP3}/${LMP4}\n${LMP5}/${LMP6}/${LMP7}/${LMP8}\" col0 outline0 wrap0 bg0",
    "              Text L0 @0,101 64x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${MONEY}\" col-17 outline0 "
    "wrap0 bg0",
    "        Rectangle L0 @0,0 0x0 vis1 clip1 al0,0 an0,0 pad4,8,8,4 fill1/0 | style3 border3 trans0 fuzz50",
    "          Text L0 @0,0 0x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | \"${ELEMENTS}\" col0 outline0 wrap1 bg0",
};

// Written from the stat plank's layout table.
const std::vector<std::string> kStatPlankGolden = {
    "Container L-102008 @70,50 129x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0",
    "  Text L0 @0,0 64x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${LABEL}\" col0 outline0 wrap0 bg0",
    "  Text L0 @0,0 48x10 vis1 clip0 al2,0 an2,0 pad0,0,0,0 fill0/0 | \"${CUR}\" col0 outline0 wrap0 bg0",
};

class DefaultCollectionTest : public SliceTest {
 protected:
  void SetUp() override {
    SliceTest::SetUp();
    use_block_font();
  }
};

TEST_F(DefaultCollectionTest, BuiltInCollectionsMatchTheirTables) {
  FreshFolder folder;  // no slicetree files
  struct Case {
    int32_t kind, id;
    const std::vector<std::string>* golden;
  };
  // Kind 2 appears with ids 0 and 5 and one table, since the built-in tree for a plank does not
  // depend on the id. Only the name of a replacing file would.
  for (const Case& c : {Case{1, 0, &kItemScreenGolden}, Case{2, 0, &kItemPlankGolden},
                        Case{2, 5, &kItemPlankGolden}, Case{3, 0, &kStatusScreenGolden},
                        Case{4, 0, &kStatPlankGolden}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " id " + std::to_string(c.id));
    Slice* r = root(slSpecial);
    LOAD_SLICE_COLLECTION(r, c.kind, c.id);
    // The root was created as slSpecial, so the load itself must have turned it into a container
    // that fills its parent.
    EXPECT_EQ(r->SliceType, slContainer);
    EXPECT_NE(r->Fill, 0);
    EXPECT_EQ(r->FillMode, 0);
    // A built-in tree leaves Context null; one loaded from a file sets it. The save and load test
    // below relies on that difference.
    EXPECT_EQ(r->Context, nullptr);
    EXPECT_EQ(dump_children(r), *c.golden);
  }
}

TEST_F(DefaultCollectionTest, TheRootKeepsItsOwnPropertiesAndChildren) {
  FreshFolder folder;
  Slice* r = root(slRectangle);
  r->Lookup = 77;
  r->X = 5;
  r->Y = -6;
  r->Width = 30;
  r->Height = 40;
  // Given to the root before loading, to show that a load appends to the existing children rather
  // than clearing them. The plank tree has one top-level slice, so two children are expected, with
  // this one first.
  Slice* earlier = NEWSLICEOFTYPE(slContainer, r, 3);
  LOAD_SLICE_COLLECTION(r, 2, 0);
  EXPECT_EQ(r->SliceType, slContainer);
  EXPECT_EQ(r->Lookup, 77);
  EXPECT_EQ(r->X, 5);
  EXPECT_EQ(r->Y, -6);
  EXPECT_EQ(r->Width, 30);
  EXPECT_EQ(r->Height, 40);
  EXPECT_NE(r->Fill, 0);
  ASSERT_EQ(r->NumChildren, 2);
  EXPECT_EQ(r->FirstChild, earlier);
  EXPECT_EQ(r->LastChild->Lookup, SL_PLANK_HOLDER);
}

TEST_F(DefaultCollectionTest, KindsWithoutADefaultLeaveTheRootAndWarn) {
  FreshFolder folder;
  // For these kinds the load must change nothing: the root stays a rectangle, without the switch
  // to a container that a successful load makes.
  for (int32_t kind : {0, 8, 22}) {
    // A new watch for each kind, so a warning logged for an earlier kind cannot satisfy the check.
    LogWatch log;
    Slice* r = root(slRectangle);
    LOAD_SLICE_COLLECTION(r, kind, 0);
    EXPECT_EQ(r->SliceType, slRectangle);
    EXPECT_EQ(r->NumChildren, 0);
    EXPECT_TRUE(log.has("WARNING: no default slice collection for collection kind " + std::to_string(kind)))
        << kind;
  }
}

TEST_F(DefaultCollectionTest, SavedAndLoadedAgainEqualsTheBuiltTree) {
  FreshFolder folder;
  for (int32_t kind : {1, 2, 3, 4, 21}) {
    Slice* built = root(slSpecial);
    LOAD_SLICE_COLLECTION(built, kind, 0);
    // The name holds the kind and the id, as in "slicetree_2_0.reld", and must match what
    // LOAD_SLICE_COLLECTION looks for. The files stay in the folder after the loop, and the one
    // for kind 2 is read again further down.
    SLICESAVETOFILE(built, "slicetree_" + std::to_string(kind) + "_0.reld");
    // The file now stands in for the default.
    Slice* back = root(slSpecial);
    LOAD_SLICE_COLLECTION(back, kind, 0);
    // Proves that the second tree came from the file. Otherwise the default would simply be built
    // twice and the comparison would pass without testing the save.
    ASSERT_NE(back->Context, nullptr);
    EXPECT_EQ(dump_children(back), dump_children(built)) << kind;
  }
  // What the plank's holder and rectangle write.
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT("slicetree_2_0.reld", 0);
  ASSERT_NE(doc, nullptr);
  // A slice's children are saved under a node named "children", so the first node in there is the
  // plank's holder.
  RELOAD::Node* holder = RELOAD::FIRSTCHILD(RELOAD::GETCHILDBYNAME(RELOAD::DOCUMENTROOT(doc), "children"));
  ASSERT_NE(holder, nullptr);
  auto prop = [](RELOAD::Node* n, const char* name) { return RELOAD::GETCHILDBYNAME(n, name); };
  ASSERT_NE(prop(holder, "lookup"), nullptr);
  EXPECT_EQ(RELOAD::GETINTEGER(prop(holder, "lookup")), SL_PLANK_HOLDER);
  EXPECT_EQ(RELOAD::GETINTEGER(prop(holder, "x")), 140);
  EXPECT_EQ(RELOAD::GETINTEGER(prop(holder, "y")), 70);
  // The holder does not fill its parent, and a value left at its default is not written, so the
  // node is absent rather than 0. The same goes for the rectangle's style of -1 below.
  EXPECT_EQ(prop(holder, "fill"), nullptr);
  RELOAD::Node* rect = RELOAD::FIRSTCHILD(prop(holder, "children"));
  ASSERT_NE(rect, nullptr);
  ASSERT_NE(prop(rect, "fg"), nullptr);
  EXPECT_EQ(RELOAD::GETINTEGER(prop(rect, "fg")), 19);
  EXPECT_EQ(RELOAD::GETINTEGER(prop(rect, "border")), -2);
  EXPECT_EQ(prop(rect, "style"), nullptr);
  // LOADDOCUMENT hands over a document that must be freed here; the nodes read above belong to it
  // and must not be used afterwards.
  RELOAD::FREEDOCUMENT(doc);
}

// "percent" is written for every panel, 0 included.
TEST_F(DefaultCollectionTest, TheStatusScreenSavesEachPanelsPercent) {
  FreshFolder folder;
  Slice* built = root(slSpecial);
  LOAD_SLICE_COLLECTION(built, 3, 0);
  SLICESAVETOFILE(built, "status.reld");
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT("status.reld", 0);
  ASSERT_NE(doc, nullptr);
  std::vector<double> percents;
  // Walks the saved nodes with an explicit stack, so the percentages come out in the order of the
  // panels in the tree.
  std::vector<RELOAD::Node*> stack = {RELOAD::DOCUMENTROOT(doc)};
  while (!stack.empty()) {  // pre-order
    RELOAD::Node* n = stack.back();
    stack.pop_back();
    if (RELOAD::Node* p = RELOAD::GETCHILDBYNAME(n, "percent")) percents.push_back(RELOAD::GETFLOAT(p));
    std::vector<RELOAD::Node*> kids;
    for (RELOAD::Node* c = RELOAD::FIRSTCHILD(n); c; c = RELOAD::NEXTSIBLING(c)) kids.push_back(c);
    // Pushed in reverse, so that the first child is on top of the stack and visited next. In plain
    // order the last child would come first and the list below would be reversed among siblings.
    stack.insert(stack.end(), kids.rbegin(), kids.rend());
  }
  // The outer panel and the one beside the portrait use fixed pixel sizes, 42 and 45, and save 0;
  // the lower panel is split in half and saves 0.5.
  EXPECT_EQ(percents, (std::vector<double>{0.0, 0.0, 0.5}));
  RELOAD::FREEDOCUMENT(doc);
}

TEST_F(DefaultCollectionTest, AGamesOwnCollectionReplacesTheDefault) {
  FreshFolder folder;
  Slice* own = root(slContainer);
  NEWSLICEOFTYPE(slEllipse, own, 42);
  SLICESAVETOFILE(own, "slicetree_1_0.reld");
  Slice* r = root(slSpecial);
  LOAD_SLICE_COLLECTION(r, 1, 0);
  // The default for kind 1 has two top-level containers. A single child shows that the file
  // replaces the default instead of adding to it.
  ASSERT_EQ(r->NumChildren, 1);
  EXPECT_EQ(r->FirstChild->Lookup, 42);
  EXPECT_EQ(r->FirstChild->SliceType, slEllipse);
}

// A row grid's cells as the layout table writes them: '|' a gap (no padding),
// '^' a blank (padded 2), else the key's caption; a key cell is padded 2
// except where pads says (the space key).
std::string row_cells(Slice* row_grid, std::string& pads) {
  // Returns one character for each cell of a row and adds unusual padding to pads. The layout's
  // last row reads "|/^^ ^^.|": a gap, the slash key, two blanks, the space key, two blanks, the
  // full stop key and a gap, nine cells in all. Since '|' and '^' mark empty cells, the notation
  // works only while no key has one of them as its caption. The checks are EXPECTs because gtest
  // allows ASSERTs only in functions returning void.
  std::string cells;
  for (Slice* cell = row_grid->FirstChild; cell; cell = cell->NextSibling) {
    EXPECT_EQ(cell->SliceType, slContainer);
    EXPECT_NE(cell->Fill, 0);
    const std::string pad = std::to_string(cell->PaddingTop) + "," + std::to_string(cell->PaddingLeft) + "," +
                            std::to_string(cell->PaddingRight) + "," + std::to_string(cell->PaddingBottom);
    if (!cell->FirstChild) {
      cells += pad == "0,0,0,0" ? '|' : '^';
      // An empty cell padded neither 0 nor 2 all round still counts as a blank, but leaves a note
      // in pads that makes the caller's comparison fail.
      if (pad != "0,0,0,0" && pad != "2,2,2,2") pads += "blank " + pad + ";";
      continue;
    }
    Slice* rect = cell->FirstChild;
    EXPECT_EQ(rect->SliceType, slRectangle);
    EXPECT_EQ(rect->Lookup, SL_VIRTUAL_KEYBOARD_BUTTON);
    EXPECT_EQ(GETRECTANGLESLICEDATA(rect)->fgcol, -2);
    EXPECT_EQ(GETRECTANGLESLICEDATA(rect)->border, -2);
    Slice* text = rect->FirstChild;
    EXPECT_EQ(text->SliceType, slText);
    EXPECT_EQ(text->Lookup, SL_VIRTUAL_KEYBOARD_BUTTONTEXT);
    EXPECT_EQ(GETTEXTSLICEDATA(text)->col, -14);
    EXPECT_TRUE(GETTEXTSLICEDATA(text)->outline);
    EXPECT_EQ(text->Width, 8);
    cells += GETTEXTSLICEDATA(text)->s;
    // The caption comes first, then a space, then the padding. For the space key, whose caption is
    // itself a space, the entry therefore begins with two spaces.
    if (pad != "2,2,2,2") pads += GETTEXTSLICEDATA(text)->s + " " + pad + ";";
  }
  return cells;
}

TEST_F(DefaultCollectionTest, VirtualKeyboardMatchesItsLayoutTable) {
  FreshFolder folder;
  Slice* r = root(slSpecial);
  LOAD_SLICE_COLLECTION(r, 21, 0);
  EXPECT_EQ(r->SliceType, slContainer);
  EXPECT_NE(r->Fill, 0);

  std::map<std::string, int> counts;
  // Starts from the root but does not count it, so the totals cover the built descendants alone.
  for (Slice* sl = NEXTDESCENDENT(r, r); sl; sl = NEXTDESCENDENT(sl, r)) counts[SLICETYPENAME(sl)]++;
  // The 95 rectangles are 29 keys in each of the two letter layouts, 31 in the symbol layout, 4
  // special keys and the 2 frames of the entry box. Every key has one text, and the prompt and
  // entry texts bring the texts to 95 as well. Each layout has 5 grids, one for its rows and one
  // in each row, which leaves 3 of the 18 outside the Select.
  EXPECT_EQ(counts, (std::map<std::string, int>{
                        {"Container", 147}, {"Rectangle", 95}, {"Text", 95}, {"Grid", 18}, {"Panel", 1}, {"Select", 1}}));

  // The entry box and the parts above the layouts, from the tree's table.
  const std::vector<std::string> top = dump_children(r);
  const std::vector<std::string> kTop = {
      "Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | vert-1 prim0 px0 pct0.25 pad0",
      "  Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad4,4,4,4 fill1/0 | style-1 bg0 fg-2 border-2 trans1 fuzz50",
      "    Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style-1 bg0 fg-1 border-2 trans0 fuzz50",
      "      Text L0 @0,4 72x10 vis1 clip0 al1,0 an1,0 pad0,0,0,0 fill0/0 | \"${PROMPT}\" col-2 outline1 wrap0 bg0",
      "      Text L-102024 @0,5 128x10 vis1 clip0 al1,1 an1,1 pad0,0,0,0 fill0/0 | \"This is the text\" col0 outline0 "
      "wrap0 bg-8",
      "  Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0",
      "    Select L-102023 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | index0 override-1",
  };
  // The ranges below take the first kTop.size() lines, so the dump must be at least that long.
  ASSERT_GE(top.size(), kTop.size());
  EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + kTop.size()), kTop);
  Slice* panel = r->FirstChild;
  EXPECT_NE(GETPANELSLICEDATA(panel)->vertical, 0);
  EXPECT_DOUBLE_EQ(GETPANELSLICEDATA(panel)->percent, 0.25);
  // Ties the lookup code to its place in the tree: the entry text is the last slice in the inner
  // frame, after the prompt.
  EXPECT_EQ(LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_ENTRYTEXT, r), panel->FirstChild->FirstChild->LastChild);

  // The layouts, cell by cell.
  Slice* select = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_SELECT, r);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(GETSELECTSLICEDATA(select)->index, 0);
  // The loop below indexes kLayouts and kSpacePads by layout, and each has three entries, so any
  // other count has to stop the test here.
  ASSERT_EQ(select->NumChildren, 3);
  const std::vector<std::vector<std::string>> kLayouts = {
      {"qwertyuiop", "asdfghjkl", "|zxcvbnm|", "|/^^ ^^.|"},
      {"QWERTYUIOP", "ASDFGHJKL", "|ZXCVBNM|", "|/^^ ^^.|"},
      {"1234567890", "@#$%&-+()", "|*\"':;!?|", "|,_^ ^\\.|"},
  };
  // The space key (caption " ") is the one key padded otherwise.
  const std::vector<std::string> kSpacePads = {"  2,-60,-60,2;", "  2,-60,-60,2;", "  2,-30,-30,2;"};
  int layout_index = 0;
  for (Slice* layout = select->FirstChild; layout; layout = layout->NextSibling, ++layout_index) {
    SCOPED_TRACE("layout " + std::to_string(layout_index));
    ASSERT_EQ(layout->NumChildren, 1);
    // A layout holds a single grid of four rows, and each row holds a grid of its own.
    Slice* rows = layout->FirstChild;
    ASSERT_EQ(rows->SliceType, slGrid);
    EXPECT_EQ(GETGRIDSLICEDATA(rows)->rows, 4);
    ASSERT_EQ(rows->NumChildren, 4);
    std::vector<std::string> cells;
    std::string pads;
    int row_index = 0;
    for (Slice* row = rows->FirstChild; row; row = row->NextSibling, ++row_index) {
      // The first row is its grid directly; the others are containers that must be opened to reach
      // the grid. Their side padding narrows them to suit 9 cells instead of 10.
      Slice* row_grid = row;
      if (row_index > 0) {  // rows 1-3 sit in a container padded 16 at the sides
        EXPECT_EQ(row->SliceType, slContainer);
        EXPECT_EQ(row->PaddingLeft, 16);
        EXPECT_EQ(row->PaddingRight, 16);
        row_grid = row->FirstChild;
      }
      ASSERT_EQ(row_grid->SliceType, slGrid);
      EXPECT_EQ(GETGRIDSLICEDATA(row_grid)->cols, row_index == 0 ? 10 : 9);
      // Every row of a layout appends to the same pads string, so it ends up listing all
      // exceptions of that layout. Only the space key should be in it.
      cells.push_back(row_cells(row_grid, pads));
    }
    EXPECT_EQ(cells, kLayouts[layout_index]);
    // The negative side padding stretches the space key over the blanks next to it, by 30 for each
    // blank: two blanks on either side give -60, the single ones in the symbol layout give -30.
    EXPECT_EQ(pads, kSpacePads[layout_index]);
  }

  // The special keys, once each, outside the Select, their captions not typing keys.
  struct Special {
    int32_t lookup, fg, text_w;
    std::string caption;
    int32_t padl, padr;
  };
  for (const Special& k : {Special{SL_VIRTUAL_KEYBOARD_SHIFT, -6, 40, "SHIFT", -14, 2},
                           Special{SL_VIRTUAL_KEYBOARD_DEL, -6, 24, "DEL", 2, -14},
                           Special{SL_VIRTUAL_KEYBOARD_SYMBOLS, -6, 24, "123", -14, 2},
                           Special{SL_VIRTUAL_KEYBOARD_ENTER, -9, 40, "ENTER", 2, -14}}) {
    SCOPED_TRACE(k.caption);
    Slice* rect = LOOKUPSLICE(k.lookup, r);
    ASSERT_NE(rect, nullptr);
    // Searches on from the key just found; a null result means the code occurs once.
    EXPECT_EQ(LOOKUPSLICE(k.lookup, r, -1, rect), nullptr);
    // Keys inside the Select would belong to one layout only; outside it they are shared by all
    // three.
    EXPECT_FALSE(ISANCESTOR(rect, select));
    EXPECT_EQ(rect->SliceType, slRectangle);
    EXPECT_EQ(GETRECTANGLESLICEDATA(rect)->fgcol, k.fg);
    // The padding sits on the cell around the key, hence the step to Parent. One side is -14,
    // which lets the key reach past its cell there, while the other keeps the usual 2.
    EXPECT_EQ(rect->Parent->PaddingLeft, k.padl);
    EXPECT_EQ(rect->Parent->PaddingRight, k.padr);
    EXPECT_EQ(rect->Parent->PaddingTop, 2);
    EXPECT_EQ(rect->Parent->PaddingBottom, 2);
    ASSERT_EQ(rect->NumChildren, 1);
    EXPECT_EQ(GETTEXTSLICEDATA(rect->FirstChild)->s, k.caption);
    EXPECT_EQ(rect->FirstChild->Width, k.text_w);
    // Letter keys mark their text with this code. A special key must not carry it, or a search for
    // typing keys would find "SHIFT" or "ENTER" as text to enter.
    EXPECT_EQ(LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_BUTTONTEXT, rect), nullptr);
  }
}

}  // namespace
