/*
 * Checks how slices are found by lookup code and how codes are turned into names. Searches run
 * over small trees built in each test, while names come from the builtin table for negative codes
 * and from slicelookup.txt or a caller's list for positive ones. A code without a name gives
 * either a made-up "Lookup" text or an empty string, depending on the last argument.
 */
#include "slices/slicelookup.h"

#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "slices/slicetest.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using SliceLookupTest = SliceTest;

TEST_F(SliceLookupTest, LookupWalksPreOrderFromStart) {
  Slice* r = root();
  r->Lookup = 5;
  Slice* c = NEWSLICE(r);
  c->Lookup = 5;
  EXPECT_EQ(LOOKUPSLICE(5, r), r);
  // The start slice itself is skipped: from r the next match is c, and from c there is none.
  EXPECT_EQ(LOOKUPSLICE(5, r, -1, r), c);
  EXPECT_EQ(LOOKUPSLICE(5, r, -1, c), nullptr);
  EXPECT_EQ(LOOKUPSLICE(0, r), nullptr);  // code 0 is never found
  LogWatch log;
  EXPECT_EQ(LOOKUPSLICE(5, nullptr), nullptr);
  EXPECT_TRUE(log.has("LookupSlice null root slice"));
}

TEST_F(SliceLookupTest, LookupByType) {
  Slice* r = root();
  NEWSLICEOFTYPE(slRectangle, r, 9);
  Slice* holder = NEWSLICE(r);
  Slice* text = NEWSLICEOFTYPE(slText, holder, 9);
  // The rectangle has the same code and comes first, so only the type filter can lead to text.
  EXPECT_EQ(LOOKUPSLICE(9, r, slText), text);
  // Every match once, passing the previous one as start.
  int found = 0;
  // This ends only because a search never returns its own start slice.
  for (Slice* s = LOOKUPSLICE(9, r); s; s = LOOKUPSLICE(9, r, -1, s)) ++found;
  EXPECT_EQ(found, 2);
}

TEST_F(SliceLookupTest, SafeLookupMakesTheMissingSlice) {
  Slice* r = root();
  NEWSLICE(r);
  LogWatch log;
  Slice* made = LOOKUPSLICESAFE(SL_PLANK_HOLDER, r);
  EXPECT_TRUE(log.has("Builtin slice collection missing any slice with lookup code -102008"));
  EXPECT_EQ(made->SliceType, slContainer);
  EXPECT_EQ(made->Lookup, -102008);
  EXPECT_EQ(r->LastChild, made);
  // The slice made above is found now, so repeated calls don't pile up children.
  EXPECT_EQ(LOOKUPSLICESAFE(SL_PLANK_HOLDER, r), made);

  Slice* text = LOOKUPSLICESAFE(SL_TEXTBOX_TEXT, r, slText);
  EXPECT_TRUE(log.has("Builtin slice collection missing Text slice with lookup code -100001"));
  EXPECT_EQ(text->SliceType, slText);
}

TEST_F(SliceLookupTest, SpecialCodeTable) {
  EXPECT_EQ(std::size(special_lookup_codes), 94u);
  std::set<int32_t> codes;
  for (const SpecialLookupCode& e : special_lookup_codes) {
    EXPECT_LT(e.code, 0);
    EXPECT_TRUE(codes.insert(e.code).second) << e.code;
    EXPECT_EQ(SLICELOOKUPCODENAME(e.code, false), e.name);
  }
  // Fixed numbers catch a renumbering that would leave the table's codes unique and its names
  // matching.
  EXPECT_EQ(SL_VIRTUAL_KEYBOARD_ENTRYTEXT, -102024);
  EXPECT_EQ(SL_EDITOR_THINGBROWSER_NOSCROLL_AREA, -205);
  EXPECT_EQ(SL_MAP_LAYER0, -101000);
  EXPECT_EQ(SL_PATHFIND_DEST_DISPLAY, -102100);
  EXPECT_EQ(SL_STATUS_HIDE_IF_NO_HP, -102028);
}

TEST_F(SliceLookupTest, CodeNames) {
  EXPECT_EQ(SLICELOOKUPCODENAME(-101007, true), "map layer7");
  // The flag matters only for a nonzero code without a name; code 0 gives an empty string even
  // with true.
  EXPECT_EQ(SLICELOOKUPCODENAME(-7, true), "Lookup-7");
  EXPECT_EQ(SLICELOOKUPCODENAME(-7, false), "");
  EXPECT_EQ(SLICELOOKUPCODENAME(0, true), "");
  EXPECT_EQ(SLICELOOKUPCODENAME(static_cast<Slice*>(nullptr), true), "[nullptr]");
}

TEST_F(SliceLookupTest, GameNamesFromSlicelookupTxt) {
  FreshFolder folder;
  workingdir = ".";
  // Lines count from 0, so door is code 3. Codes 1, 2 and 4 are blank or whitespace, and 6 lies
  // past the end.
  write_file_bytes("slicelookup.txt", "x\n\n  \ndoor\n\t\nback\\\\slash\n");
  EXPECT_EQ(SLICELOOKUPCODENAME(3, true), "door");
  EXPECT_EQ(SLICELOOKUPCODENAME(5, true), "back\\slash");  // backslash codes decoded, as the editor writes them
  for (int32_t code : {1, 2, 4, 6}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(SLICELOOKUPCODENAME(code, true), "Lookup" + std::to_string(code));
    EXPECT_EQ(SLICELOOKUPCODENAME(code, false), "");
  }
  // Read anew at every call.
  close_lazily_closed_files();
  write_file_bytes("slicelookup.txt", "x\nhatch\n");
  // Code 1 was blank before the rewrite, so a remembered answer would show up as Lookup1.
  EXPECT_EQ(SLICELOOKUPCODENAME(1, true), "hatch");

  // A caller's list first; blank entries fall back to the file.
  const std::vector<std::string> names = {"", "lid", " "};
  EXPECT_EQ(SLICELOOKUPCODENAME(1, names, true), "lid");
  EXPECT_EQ(SLICELOOKUPCODENAME(2, names, true), "Lookup2");
  EXPECT_EQ(SLICELOOKUPCODENAME(-100000, names, true), "root");
  // The setting outlives the test, so it is emptied again.
  workingdir.clear();
}

}  // namespace
