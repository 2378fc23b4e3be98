// The built-in spell screen (kind 5) and its two planks (kinds 6 and 7).
#include "slices/defaultcollections.h"

#include "formats/reload.h"
#include "gamedata/blockfont.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slicetest.h"
#include "slices/slicetext.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// One line a slice, pre-order, two spaces of indent a level.
void dump_slice(Slice* sl, int depth, std::vector<std::string>& out) {
  // Flags print as 0 or 1 whatever nonzero value they hold, while lookup codes, positions and
  // alignments print raw. The indent carries the shape of the tree, so a slice moved to another
  // level changes its line.
  std::ostringstream s;
  s << std::string(2 * depth, ' ') << SLICETYPENAME(sl) << " L" << sl->Lookup << " @" << sl->X << "," << sl->Y
    << " " << sl->Width << "x" << sl->Height << " vis" << (sl->Visible != 0) << " clip" << (sl->Clip != 0)
    << " al" << sl->AlignHoriz << "," << sl->AlignVert << " an" << sl->AnchorHoriz << "," << sl->AnchorVert
    << " pad" << sl->PaddingTop << "," << sl->PaddingLeft << "," << sl->PaddingRight << "," << sl->PaddingBottom
    << " fill" << (sl->Fill != 0) << "/" << sl->FillMode;
  // Types without a case, such as the containers, end their line after the fill mode.
  switch (sl->SliceType) {
    case slRectangle: {
      RectangleSliceData* d = GETRECTANGLESLICEDATA(sl);
      s << " | style" << d->style;
      // A style of 0 or more prints without colours, so the tables make no claim about them there.
      // A negative style, such as the -1 of the description rules, prints both.
      if (d->style < 0) s << " bg" << d->bgcol << " fg" << d->fgcol;
      s << " border" << d->border << " trans" << d->translucent << " fuzz" << d->fuzzfactor;
      break;
    }
    case slText: {
      TextSliceData* d = GETTEXTSLICEDATA(sl);
      // The text goes in as stored, so a code such as ${DESC} stands unexpanded in the tables.
      s << " | \"" << d->s << "\" col" << d->col << " outline" << d->outline << " wrap" << d->wrap << " bg"
        << d->bgcol;
      break;
    }
    case slGrid: {
      GridSliceData* d = GETGRIDSLICEDATA(sl);
      s << " | rows" << d->rows << " cols" << d->cols << " show" << d->show;
      break;
    }
    case slScroll: {
      ScrollSliceData* d = GETSCROLLSLICEDATA(sl);
      s << " | style" << d->style << " depth" << d->check_depth;
      break;
    }
    case slPanel: {
      PanelSliceData* d = GETPANELSLICEDATA(sl);
      // The stream prints six significant digits, so a tiny rounding error in 0.42 would not show
      // here. The save test compares the fractions as doubles instead.
      s << " | vertical" << (d->vertical != 0) << " primary" << d->primary << " pixels" << d->pixels << " percent"
        << d->percent << " gap" << d->padding;
      break;
    }
    default:
      break;
  }
  // The line is stored before the recursion, which puts a parent ahead of its whole subtree.
  out.push_back(s.str());
  for (Slice* c = sl->FirstChild; c; c = c->NextSibling) dump_slice(c, depth + 1, out);
}

// The root's own line is left out and its children start at depth 0. Whatever a load changes on
// the root has to be checked apart, as the first test does with type and fill.
std::vector<std::string> dump_children(Slice* root) {
  std::vector<std::string> out;
  for (Slice* c = root->FirstChild; c; c = c->NextSibling) dump_slice(c, 0, out);
  return out;
}

// Written from the spell screen's layout table.
const std::vector<std::string> kSpellScreenGolden = {
    "Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad9,5,5,8 fill1/0",
    "  Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style0 border0 trans1 fuzz50",
    "    Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | vertical1 primary0 pixels0 percent0.42 gap0",
    "      Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | vertical0 primary0 pixels98 percent0 gap0",
    "        Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad11,10,4,6 fill1/0",
    "          Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad4,2,2,4 fill1/0 | style1 border1 trans0 fuzz50",
    "            Scroll L0 @0,0 0x0 vis1 clip1 al0,0 an0,0 pad0,0,0,0 fill1/0 | style0 depth0",
    "              Grid L-102015 @0,0 0x8 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | rows1 cols1 show0",
    "                Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style-1 bg0 fg-9 border-2 "
    "trans0 fuzz50",
    "        Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad19,5,9,8 fill1/0",
    "          Rectangle L0 @0,0 0x17 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | style1 border1 trans0 fuzz50",
    "            Text L0 @0,0 88x10 vis1 clip0 al1,1 an1,1 pad0,0,0,0 fill0/0 | \"${HERONAME}\" col-14 outline0 "
    "wrap0 bg0",
    "      Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,2,2,10 fill1/0",
    "        Rectangle L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | style1 border1 trans0 fuzz50",
    "          Panel L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0 | vertical1 primary1 pixels26 percent0 "
    "gap0",
    "            Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad4,6,6,4 fill1/0",
    "              Scroll L0 @0,0 0x0 vis1 clip1 al0,0 an0,0 pad0,0,0,0 fill1/0 | style0 depth0",
    "                Grid L-102016 @0,0 0x8 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | rows1 cols3 show0",
    "                  Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0",
    "                    Rectangle L0 @0,0 84x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/2 | style-1 bg0 fg-8 "
    "border-2 trans0 fuzz50",
    "            Container L0 @0,0 0x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/0",
    "              Rectangle L-102017 @0,0 0x1 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | style-1 bg-16 fg0 "
    "border-1 trans0 fuzz50",
    "              Text L-102017 @4,3 56x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${DESC}\" col-16 outline0 "
    "wrap0 bg0",
    "              Rectangle L0 @0,12 0x1 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/1 | style-1 bg-16 fg0 border-1 "
    "trans0 fuzz50",
    "              Container L0 @0,0 0x13 vis1 clip0 al0,2 an0,2 pad0,0,0,0 fill1/1",
    "                Text L0 @12,2 72x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"${CANCEL}\" col-2 outline0 "
    "wrap0 bg0",
    "                Text L0 @-10,2 56x10 vis1 clip0 al2,0 an2,0 pad0,0,0,0 fill0/0 | \"${COST}\" col-16 outline0 "
    "wrap0 bg0",
};

// The two planks: root, holder, rectangle, text.
std::vector<std::string> plank_golden(int32_t fg, int32_t text_w, const std::string& code) {
  // Both planks share one tree; the foreground colour, the text and its width vary. The width is
  // eight pixels a character of the raw code: ${LISTNAME} has 11 characters and gives 88,
  // ${ATTACK} has 9 and gives 72.
  return {
      "Container L-102008 @110,90 88x8 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0",
      "  Rectangle L-102014 @0,0 88x0 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill1/2 | style-1 bg0 fg" +
          std::to_string(fg) + " border-2 trans0 fuzz50",
      "    Text L-102014 @0,0 " + std::to_string(text_w) + "x10 vis1 clip0 al0,0 an0,0 pad0,0,0,0 fill0/0 | \"" +
          code + "\" col-2 outline0 wrap0 bg0",
  };
}

class SpellCollectionTest : public SliceTest {
 protected:
  void SetUp() override {
    SliceTest::SetUp();
    // The text sizes in the tables are those of the block font, so it has to be in use before a
    // collection is loaded.
    use_block_font();
  }
};

TEST_F(SpellCollectionTest, ScreenAndPlanksMatchTheirTables) {
  FreshFolder folder;  // no slicetree files
  struct Case {
    int32_t kind;
    std::vector<std::string> golden;
  };
  const Case cases[] = {{5, kSpellScreenGolden},
                        {6, plank_golden(-9, 88, "${LISTNAME}")},
                        {7, plank_golden(-8, 72, "${ATTACK}")}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    // A root of its own for each kind keeps the slices of one case out of the next dump.
    Slice* r = root(slSpecial);
    LOAD_SLICE_COLLECTION(r, c.kind, 0);
    // Loading turns the slSpecial root into a filling container. The dump starts below the root,
    // so these two checks cover it.
    EXPECT_EQ(r->SliceType, slContainer);
    EXPECT_NE(r->Fill, 0);
    EXPECT_EQ(dump_children(r), c.golden);
  }
}

TEST_F(SpellCollectionTest, ScreenLookupsAndTheDescriptionStrip) {
  // The folder has to be empty here too: a slicetree_5_0.reld in it would be loaded in place of
  // the built-in screen.
  FreshFolder folder;
  Slice* r = root(slSpecial);
  LOAD_SLICE_COLLECTION(r, 5, 0);
  int32_t below = 0;
  // Passing r as the limit keeps the walk inside this tree, and r itself is not counted. The total
  // equals the number of slices in the golden table.
  for (Slice* sl = NEXTDESCENDENT(r, r); sl; sl = NEXTDESCENDENT(sl, r)) ++below;
  EXPECT_EQ(below, 27);
  // The cancel text has lookup 0 in the table, so a search for the cancel button's code finds
  // nothing.
  EXPECT_EQ(LOOKUPSLICE(SL_SPELL_CANCELBUTTON, r), nullptr);
  // The top rule and the description text carry the same lookup code. They are siblings, so Parent
  // gives the strip whichever of them the search returns.
  Slice* desc_rule = LOOKUPSLICE(SL_SPELL_HIDE_IF_NO_LIST, r);
  ASSERT_NE(desc_rule, nullptr);
  Slice* strip = desc_rule->Parent;
  // The strip is the panel's second child: the 26-pixel primary part.
  EXPECT_EQ(strip->Parent->SliceType, slPanel);
  // The panel has two children, so the last one is index 1, which is the value of the panel's
  // primary field.
  EXPECT_EQ(strip->Parent->LastChild, strip);
  std::vector<int32_t> types;
  for (Slice* c = strip->FirstChild; c; c = c->NextSibling) types.push_back(c->SliceType);
  // Within the 26 pixels the second rule lies at y 12, and the 13-pixel container aligned to the
  // bottom starts at 26 - 13 = 13, right below it.
  EXPECT_EQ(types, (std::vector<int32_t>{slRectangle, slText, slRectangle, slContainer}));
}

TEST_F(SpellCollectionTest, SavedScreenKeepsItsPanelFractions) {
  FreshFolder folder;
  Slice* built = root(slSpecial);
  LOAD_SLICE_COLLECTION(built, 5, 0);
  // The name joins the kind and the number given to LOAD_SLICE_COLLECTION, 5 and 0, and the load
  // further down finds the file by it.
  SLICESAVETOFILE(built, "slicetree_5_0.reld");
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT("slicetree_5_0.reld", 0);
  ASSERT_NE(doc, nullptr);
  // Every "percent" node in document order: panels 3, 4 and 15.
  std::vector<double> percents;
  // A stack replaces recursion. Children are pushed last to first, so the first child is popped
  // next and its subtree is finished before its sibling's: for children a and b the stack ends in
  // b, a.
  std::vector<RELOAD::Node*> todo = {RELOAD::DOCUMENTROOT(doc)};
  while (!todo.empty()) {
    RELOAD::Node* n = todo.back();
    todo.pop_back();
    if (RELOAD::NODENAME(n) == "percent") percents.push_back(RELOAD::GETFLOAT(n));
    std::vector<RELOAD::Node*> kids;
    for (RELOAD::Node* c = RELOAD::FIRSTCHILD(n); c; c = RELOAD::NEXTSIBLING(c)) kids.push_back(c);
    todo.insert(todo.end(), kids.rbegin(), kids.rend());
  }
  // Vector equality allows no tolerance, so 0.42 must come back as the identical double. Three
  // entries for three panels also show that a fraction of 0 is written out rather than skipped.
  EXPECT_EQ(percents, (std::vector<double>{0.42, 0.0, 0.0}));
  RELOAD::FREEDOCUMENT(doc);
  // Loaded back, the file stands in for the default and gives the same tree.
  Slice* back = root(slSpecial);
  LOAD_SLICE_COLLECTION(back, 5, 0);
  EXPECT_EQ(dump_children(back), kSpellScreenGolden);
}

}  // namespace
