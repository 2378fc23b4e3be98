/*
 * Checks the slice lookup code functions, from pure helpers such as the kind limits, captions and
 * list shrinking to the chooser menu and the number field that edits a slice's code. The pure ones
 * run over tables of cases. The interactive ones are fed input first, either a replay or
 * press_now, and then the returned value, the code, the names list and slicelookup.txt are
 * compared. A SliceEditorSession carries the collection's special codes and the user's names
 * between calls, so the chooser tests run INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP before they build
 * or open the menu.
 */
#include "sliceedit/lookupcodes.h"

#include "sliceedittest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

TEST_F(SliceEditTest, KindLimits) {
  struct Case {
    int32_t limit;
    std::set<int32_t> allowed;
  };
  const std::set<int32_t> all = {slContainer, slRectangle, slSprite, slText, slGrid, slEllipse, slScroll,
                                 slSelect,    slPanel,     slLayout, slLine, slMap, slSpecial};
  for (const Case& c : {
           Case{KINDLIMIT_NONE, {}},
           Case{KINDLIMIT_ANY, all},
           Case{KINDLIMIT_GRID, {slGrid}},
           Case{KINDLIMIT_SELECT, {slSelect}},
           Case{KINDLIMIT_SPRITE, {slSprite}},
           Case{KINDLIMIT_TEXT_RECT_SELECT, {slText, slRectangle, slSelect}},
           Case{KINDLIMIT_TEXT, {slText}},
           Case{KINDLIMIT_GRID_OR_LAYOUT, {slGrid, slLayout}},
       }) {
    SCOPED_TRACE(c.limit);
    // Each limit is tried on all thirteen types, so one that admits too much fails just like one
    // that admits too little.
    for (int32_t type : all) EXPECT_EQ(SPECIAL_CODE_KINDLIMIT_CHECK(c.limit, type), c.allowed.count(type) == 1) << type;
  }
  LogWatch log;
  EXPECT_FALSE(SPECIAL_CODE_KINDLIMIT_CHECK(7, slText));
  EXPECT_TRUE(log.has("Unknown slice lookup code kindlimit constant 7"));
}

TEST_F(SliceEditTest, LookupCodeCaptionsAndShrinking) {
  // The index is the lookup code, so entry 0 stands for "no code" and "door" is code 1.
  const std::vector<std::string> names = {"", "door", "  ", ""};
  EXPECT_EQ(SLICE_LOOKUP_CODE_CAPTION(0, names), "None");
  EXPECT_EQ(SLICE_LOOKUP_CODE_CAPTION(1, names), "1 sli:door");
  EXPECT_EQ(SLICE_LOOKUP_CODE_CAPTION(2, names), "2 (Unnamed)");
  // A code past the end of the list gets the same caption as a blank name.
  EXPECT_EQ(SLICE_LOOKUP_CODE_CAPTION(9, names), "9 (Unnamed)");
  EXPECT_EQ(SLICE_LOOKUP_CODE_CAPTION(SL_PLANK_HOLDER, names), "[sl:plank holder]");
  EXPECT_EQ(SLICE_LOOKUP_CODE_CAPTION(-5, names), "[sl:Lookup-5]");

  using Names = std::vector<std::string>;
  struct Case {
    Names in, out;
  };
  // A shrunk list ends in one blank entry, the spare row for the next name, and has at least two
  // entries. A name of spaces counts as blank here: after "a" come " ", "" and "", so the two
  // empty ones go and " " stays as the spare.
  for (const Case& c : {
           Case{{"", "", "x"}, {"", "", "x", ""}},
           Case{{"", "a", " ", "", ""}, {"", "a", " "}},  // blank names are kept
           Case{{}, {"", ""}},
           Case{{"", "", "", ""}, {"", ""}},
       }) {
    Names names_copy = c.in;
    SHRINK_LOOKUP_LIST(names_copy);
    EXPECT_EQ(names_copy, c.out);
  }
}

// The editor names follow SLICELOOKUPCODENAME with underscores for blanks,
// each code once, in the chooser's order (the text box parts before the
// layers, the overlay after the obsolete overhead code).
TEST_F(SliceEditTest, EditorNamesOfTheSpecialCodes) {
  std::set<int32_t> codes;
  std::vector<int32_t> order;
  for (const EditorLookupCodeName& e : editor_lookup_code_names) {
    std::string name = SLICELOOKUPCODENAME(e.code, false);
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    EXPECT_EQ(e.name, name) << e.code;
    codes.insert(e.code);
    order.push_back(e.code);
  }
  // The set counts a repeated code once, so a duplicate standing in for another code would leave
  // fewer than 94.
  EXPECT_EQ(codes.size(), 94u);
  for (const SpecialLookupCode& s : special_lookup_codes) EXPECT_EQ(codes.count(s.code), 1u) << s.name;
  // Gives the position of a code in the table; a code that is absent gives order.size().
  auto at = [&order](int32_t code) { return std::find(order.begin(), order.end(), code) - order.begin(); };
  EXPECT_EQ(at(SL_EDITOR_SPLASH_MENU), 0);
  EXPECT_EQ(at(SL_TEXTBOX_BOX), at(SL_TEXTBOX_CHOICE1) + 1);
  EXPECT_EQ(at(SL_SCRIPT_LAYER), at(SL_TEXTBOX_ROOT) + 1);
  EXPECT_EQ(at(SL_RESERVE), at(SL_STRING_LAYER) + 1);
  EXPECT_EQ(at(SL_MAP_OVERLAY), at(SL_OBSOLETE_OVERHEAD) + 1);
  EXPECT_EQ(at(SL_MAP_LAYER0), at(SL_BACKDROP) + 1);
  EXPECT_EQ(at(SL_MAP_LAYER15), at(SL_MAP_LAYER0) + 15);
  EXPECT_EQ(at(SL_PATHFIND_DEST_DISPLAY), 93);
}

std::vector<std::string> texts(const LookupCodeMenu& m) {
  std::vector<std::string> out;
  for (const BasicMenuItem& it : m.items) out.push_back(it.text);
  return out;
}

TEST_F(SliceEditTest, ChooserSectionsForATextSliceInTheThingBrowser) {
  SliceEditorSession ses;
  ses.collection_group = -1;
  ses.collection_file = "thingbrowser.slice";
  // The file name must be set before this call, because group -1 picks its special codes by file.
  INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, -1);
  const LookupCodeMenu m = lookup_code_menu(ses, {"", "door"}, 0, slText);
  const std::vector<std::string> all = texts(m);
  const std::vector<std::string> head(all.begin(), all.begin() + 13);
  EXPECT_EQ(head, (std::vector<std::string>{
                      "Previous Menu...", "\x1aNone", "Special Lookup Codes", " plank holder",
                      " plank menu selectable", " editor thingbrowser noscroll area", " editor thingbrowser back holder",
                      " editor thingbrowser new holder", " editor thingbrowser filter holder",
                      " editor thingbrowser mode indicator", " editor thingbrowser type query",
                      " editor thingbrowser filter text", "All Special Lookup Codes"}));
  // The 13 head rows, the 94 engine codes, the user header and the row for "door" make 109. Code 0
  // gets no user row, as "None" already stands for it.
  ASSERT_EQ(all.size(), 13u + 94u + 2u);
  EXPECT_EQ(all[13], " editor_splash_menu");
  EXPECT_EQ(all[13 + 94], "User Defined Lookup Codes");
  EXPECT_EQ(all.back(), " door");
  EXPECT_EQ(m.codes.back(), 1);
  // The codes run parallel to the rows, with -1 for a header, which the cursor can't take. Row 0,
  // "Previous Menu...", must stay selectable.
  for (size_t i = 0; i < m.items.size(); ++i)
    EXPECT_EQ(m.items[i].unselectable, m.codes[i] == -1 && i != 0) << all[i];

  // Group 0 allows nothing and lists no engine codes.
  SliceEditorSession game;
  INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(game, 0);
  // The mark \x1a moves to the current code 1, and as that code has no name its row is the mark
  // alone.
  EXPECT_EQ(texts(lookup_code_menu(game, {"", ""}, 1, slText)),
            (std::vector<std::string>{"Previous Menu...", " None", "User Defined Lookup Codes", "\x1a"}));
}

TEST_F(SliceEditTest, NamingInTheChooserWritesTheNamesFile) {
  struct Case {
    const char* name;
    const char* second;  // typed on the row added for code 3, "" for none
    std::vector<std::string> names;
    std::string file;
  };
  for (const Case& c : {
           Case{"only code 2 named: four lines", "", {"", "", "Two", ""}, "\n\nTwo\n\n"},
           Case{"naming code 2 adds a row for code 3", "x", {"", "", "Two", "x", ""}, "\n\nTwo\nx\n\n"},
       }) {
    SCOPED_TRACE(c.name);
    SliceEditorSession ses;
    INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, 0);
    // Rows: Previous Menu..., None, the header, codes 1 and 2. Name code 2
    // (punctuation is dropped), go down and type the second name, leave with Esc.
    std::vector<TwkkeysTick> keys = sequence({{SC_DOWN}, {SC_DOWN}, {SC_DOWN}});
    // The three Downs go out at ticks 2, 5 and 8 and the last is released at 9, so typing at 12
    // reaches the row of code 2. The second name has to come later, since the row for code 3
    // appears through naming code 2.
    keys.push_back({12, 55, {}, "Two!"});
    for (const TwkkeysTick& t : chords({{14, {SC_DOWN}}})) keys.push_back(t);
    keys.push_back({17, 55, {}, c.second});
    for (const TwkkeysTick& t : chords({{19, {SC_ESC}}})) keys.push_back(t);
    play(keys);
    std::vector<std::string> names = {"", "", ""};
    // Esc hands back the code passed in, even though 5 has no row in this list.
    EXPECT_EQ(EDIT_SLICE_LOOKUP_CODES(ses, names, 5, slText), 5);
    STOP_REPLAYING_INPUT("", 0);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(read_file_bytes("slicelookup.txt"), c.file);
  }
}

TEST_F(SliceEditTest, NamesFile) {
  save_lookup_names({"", "back\\slash", "tab\there"});
  // The file holds one name per line, starting with code 0, so a backslash and a tab are written
  // as two characters each.
  EXPECT_EQ(read_file_bytes("slicelookup.txt"), "\nback\\\\slash\ntab\\there\n");
  std::vector<std::string> names;  // an empty list: two empty lines
  SHRINK_LOOKUP_LIST(names);
  save_lookup_names(names);
  EXPECT_EQ(read_file_bytes("slicelookup.txt"), "\n\n");
  sliceedit_run.own_working_copy = false;  // under the live-preview link
  save_lookup_names({"", "x", ""});
  // The save is skipped, so the file still holds the two empty lines written before.
  EXPECT_EQ(read_file_bytes("slicelookup.txt"), "\n\n");
}

TEST_F(SliceEditTest, LeftOnCodeZeroGoesToTheFirstUnnamedCode) {
  SliceEditorSession ses;
  ses.lookup_names = {"", "door", ""};
  int32_t code = 0;
  // From code 0, Left would step below the minimum; it jumps to the blank entry at index 2
  // instead.
  press_now({SC_LEFT});
  EXPECT_TRUE(LOOKUP_CODE_GRABBER(code, ses, 0, 2147483647));
  EXPECT_EQ(code, 2);
  // Typing letters on a user code edits its name.
  code = 1;
  press_now({}, "s");
  // The result is true although the code stays 1, because the name changed; the new name is also
  // written to the file at once.
  EXPECT_TRUE(LOOKUP_CODE_GRABBER(code, ses, 0, 2147483647));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(ses.lookup_names[1], "doors");
  EXPECT_TRUE(ses.lookup_name_typing);
  EXPECT_EQ(read_file_bytes("slicelookup.txt"), "\ndoors\n\n");
}

// An instance without full access edits codes from 0 up; an allowed special
// code below that stays on the slice until the author edits the number.
TEST_F(SliceEditTest, SpecialCodeBelowTheMinimumIsKeptUntilEdited) {
  SliceEditorSession ses;
  ses.lookup_names = {"", ""};
  int32_t code = SL_EDITOR_THINGBROWSER_THINGLIST;
  press_now({});
  // With no key pressed the field must not clamp the code to the minimum 0, or merely showing the
  // slice would lose its special code.
  EXPECT_FALSE(LOOKUP_CODE_GRABBER(code, ses, 0, 2147483647));
  EXPECT_EQ(code, SL_EDITOR_THINGBROWSER_THINGLIST);
  press_now({SC_RIGHT});
  EXPECT_TRUE(LOOKUP_CODE_GRABBER(code, ses, 0, 2147483647));
  // Right gives 1, as it would from code 0, and not the negative code plus one.
  EXPECT_EQ(code, 1);
}

}  // namespace
