// Editing in the detail editor: the typed rules, each mode's editing, the
// group actions with fake dialogs, the type change, fill and cover, the end
// of a lookup name's typing, and the screen's loop and cursor.
#include "sliceedit/detailrules.h"

#include "detailtest.h"
#include "gamedata/gen.h"
#include "os/folders.h"
#include "sliceedit/detaileditor.h"
#include "sliceedit/lookupcodes.h"
#include "sliceedit/slicetree.h"
#include "slices/slicearrange.h"
#include "slices/sliceellipse.h"
#include "slices/slicerect.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritetypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace detailtest;

// ---- Fakes of the dialogs, recording what they were given ---------------------------------

struct Calls {
  // One line for a dialog call, with the dialog's name and the arguments that matter, in the order
  // of the calls.
  std::vector<std::string> log;
  // Kept out of the log because it depends on where the data folder is at run time.
  std::string browse_start;
  std::string browse_answer;
};
Calls calls;

void fake_xy(XYFields pos, XYFields size, Slice* sl, Slice* draw_sl, bool&, const std::string& text) {
  // Tells the two uses apart by address: the pair to be moved comes first, so the Width row passes
  // Width and Height as pos, and X and Y as size. The fake then adds 5 to the first field of pos,
  // which takes an X of 3 to 8 or a Width of 10 to 15.
  const bool pos_is_xy = pos.x == &sl->X && pos.y == &sl->Y && size.x == &sl->Width && size.y == &sl->Height;
  const bool pos_is_size = pos.x == &sl->Width && pos.y == &sl->Height && size.x == &sl->X && size.y == &sl->Y;
  calls.log.push_back(std::string("xy ") + (pos_is_xy ? "pos" : pos_is_size ? "size" : "?") +
                      (draw_sl && !draw_sl->Parent ? " draw_root " : " ? ") + text);
  *pos.x += 5;
}
int32_t fake_colour(int32_t start) {
  calls.log.push_back("colour " + std::to_string(start));
  return 42;
}
int32_t fake_lookup(SliceEditorSession&, std::vector<std::string>&, int32_t code, int32_t type) {
  calls.log.push_back("lookup " + std::to_string(code) + " " + std::to_string(type));
  return 7;
}
std::string fake_browse(int32_t kind, std::string& start, const std::string& fmask, const std::string& helpkey,
                        bool) {
  calls.log.push_back("browse " + std::to_string(kind) + " '" + fmask + "' " + helpkey);
  calls.browse_start = start;
  return calls.browse_answer;
}
std::string fake_multiline(const std::string& text, const std::string& helpkey, bool) {
  calls.log.push_back("multiline " + helpkey);
  return text + " (edited)";
}
void fake_help(const std::string& key) { calls.log.push_back("help " + key); }
int32_t fake_sprite_browser(int32_t type, int32_t start) {
  calls.log.push_back("sprites " + std::to_string(type) + " " + std::to_string(start));
  return 2;
}
int32_t fake_border_browser(int32_t start) {
  calls.log.push_back("borders " + std::to_string(start));
  // Depends on the start value, so the result also proves which border the browser was opened on:
  // 4 gives 7.
  return start + 3;
}

class DetailEditTest : public DetailTest {
 protected:
  // Starts with full access and the sections open, so that cursor_to can find rows inside them.
  void SetUp() override {
    DetailTest::SetUp();
    calls = Calls{};
    detail_editor_seam = {.SLICE_EDITOR_XY = &fake_xy,
                          .COLOR_BROWSER_256 = &fake_colour,
                          .EDIT_SLICE_LOOKUP_CODES = &fake_lookup,
                          .BROWSE = &fake_browse,
                          .MULTILINE_STRING_EDITOR = &fake_multiline,
                          .SHOW_HELP = &fake_help,
                          .SPRITEOFTYPEBROWSER_BROWSE = &fake_sprite_browser,
                          .BOXBORDERSPRITEBROWSER = &fake_border_browser};
    ses.full_access = true;
    open_all(true);
    draw_root = NEWRECTANGLESLICE(nullptr);
    ses.draw_root = draw_root;
  }
  // Slices made under draw_root are deleted with it; those made without a parent are deleted by
  // the test itself.
  void TearDown() override {
    DELETESLICE(draw_root);
    DetailTest::TearDown();
  }
  Slice* draw_root = nullptr;
};

// ---- Typed rule data --------------------------------------------------------------------------

TEST_F(DetailEditTest, RulesOnlyTakeDataOfTheirModesType) {
  int32_t word = 0;
  bool flag = false;
  std::string text;
  double d = 0;
  float f = 0;
  struct Case {
    int32_t mode;
    DetailRuleData data;
    bool fits;
  };
  const Case cases[] = {
      {RULE_NONE, std::monostate{}, true},    {RULE_NONE, &word, false},
      {RULE_INT, &word, true},                {RULE_INT, &d, false},
      {RULE_INT, static_cast<int32_t*>(nullptr), false},
      {RULE_ENUM, &word, true},               {RULE_ENUM, &flag, false},
      {RULE_LOOKUP, &word, true},             {RULE_LOOKUP, &text, false},
      {RULE_TOG, &word, true},                {RULE_TOG, &flag, true},
      {RULE_TOG, &f, false},                  {RULE_STR, &text, true},
      {RULE_TEXT, &text, true},               {RULE_TEXT, &word, false},
      {RULE_DOUBLE, &d, true},                {RULE_DOUBLE, &f, false},
      {RULE_SINGLE, &f, true},                {RULE_SINGLE, &d, false},
      {99, &word, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " with alternative " + std::to_string(c.data.index()));
    EXPECT_EQ(DETAIL_RULE_DATA_FITS(c.mode, c.data), c.fits);
    std::vector<DetailRule> built;
    // A rule that is refused is still appended, with its help key and group, so one call gives one
    // rule and later rules keep their positions.
    SLICEED_RULE(built, "key", c.mode, c.data, 1, 2, GROUP_COLOR);
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0].helpkey, "key");
    EXPECT_EQ(built[0].group, GROUP_COLOR);
    // A rule whose data doesn't fit can't edit anything.
    EXPECT_EQ(built[0].mode, c.fits ? c.mode : RULE_NONE);
    // The address is null just when there is nothing to edit, so code that asks for it also learns
    // of a refused rule.
    EXPECT_EQ(DETAIL_RULE_ADDRESS(built[0].data) != nullptr, c.fits && c.mode != RULE_NONE);
  }
  // The percent builders pass a mismatched mode on, and it is refused.
  std::vector<DetailRule> built;
  // A double is offered under the mode for floats. Taking it would read and write the wrong number
  // of bytes.
  SLICEED_RULE_DOUBLE(built, "k", RULE_SINGLE, &d, 0, 100);
  EXPECT_EQ(built.back().mode, RULE_NONE);
  std::vector<std::string> headers;
  SLICEED_HEADER(headers, built, "[Sect]", &flag, "");
  SLICEED_HEADER(headers, built, "  [Global]", nullptr, "");
  EXPECT_EQ(headers, (std::vector<std::string>{hdr("[Sect]"), hdr("  [Global]")}));
  // built[0] is the refused percent rule, so the headers are at 1 and 2. A header with a flag can
  // be toggled, while one with a null flag is only a caption.
  EXPECT_EQ(built[1].mode, RULE_TOG);
  EXPECT_EQ(built[2].mode, RULE_NONE);
}

// ---- Each mode's editing --------------------------------------------------------------------

TEST_F(DetailEditTest, EditingByMode) {
  // One pass of the editor's key handling: the keys pressed and the text typed during it.
  struct Tick {
    std::vector<int32_t> keys;
    std::string text = "";
  };
  // make returns a new slice that the loop deletes, row is the start of the caption to edit, and
  // check looks at the slice after the last tick.
  struct Case {
    const char* name;
    std::function<Slice*()> make;
    const char* row;
    std::vector<Tick> ticks;
    std::function<void(Slice*)> check;
  };
  // Returns a maker and not a slice, so the table can hold the settings and the slice is made only
  // when its row runs.
  auto rect = [](int32_t trans, int32_t fuzz) {
    return [=] {
      RectangleSliceData d;
      d.translucent = trans;
      d.fuzzfactor = fuzz;
      return NEWRECTANGLESLICE(nullptr, d);
    };
  };
  auto text = [] {
    TextSliceData d;
    d.s = "Hi";
    return NEWTEXTSLICE(nullptr, d);
  };
  auto panel = [] {
    Slice* sl = NEWPANELSLICE(nullptr);
    CHANGEPANELSLICE(sl, -2, -1, -1, 0.25);
    return sl;
  };
  auto container = [] {
    Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr);
    sl->Lookup = 1;
    return sl;
  };
  // Typing edits the number shown. A fuzziness of 5 with a 7 typed becomes 57. The panel's 0.25 is
  // shown as 25, so Backspace leaves 2, stored as 0.02, and a typed 9 gives 259, which is held at
  // 100 and stored as 1.0. An opacity of 150 stays as it is until a key changes it, and then lands
  // inside the range at 98.
  const Case cases[] = {
      {"an integer outside its bounds is kept while unchanged", rect(3, 150), "  Opacity:", {{{}}},
       [](Slice* sl) { EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->fuzzfactor, 150); }},
      {"the first change brings it inside", rect(3, 150), "  Opacity:", {{{}}, {{SC_LEFT}}},
       [](Slice* sl) { EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->fuzzfactor, 98); }},
      {"typed digits", rect(1, 5), "  Fuzziness:", {{{SC_7}}},
       [](Slice* sl) { EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->fuzzfactor, 57); }},
      {"an enum steps", rect(1, 5), " Translucency:", {{{SC_RIGHT}}},
       [](Slice* sl) { EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->translucent, 2); }},
      {"a word toggle", container, " Visible:", {{{SC_ENTER}}}, [](Slice* sl) { EXPECT_EQ(sl->Visible, 0); }},
      {"a bool toggle", text, " Outline:", {{{SC_RIGHT}}},
       [](Slice* sl) { EXPECT_TRUE(GETTEXTSLICEDATA(sl)->outline); }},
      {"text typed in place", text, " Text:", {{{}, "!"}},
       [](Slice* sl) {
         EXPECT_EQ(GETTEXTSLICEDATA(sl)->s, "Hi!");
         // Typing in place must not open the multi-line editor; only Enter does that.
         EXPECT_TRUE(calls.log.empty());
       }},
      {"Enter on text opens the multi-line editor", text, " Text:", {{{SC_ENTER, SC_ANY_ENTER}}},
       [](Slice* sl) {
         EXPECT_EQ(GETTEXTSLICEDATA(sl)->s, "Hi (edited)");
         EXPECT_EQ(calls.log, (std::vector<std::string>{"multiline sliceedit_text_multiline"}));
       }},
      {"a double percent", panel, "  Width:", {{{SC_BACKSPACE}}},
       [](Slice* sl) { EXPECT_DOUBLE_EQ(GETPANELSLICEDATA(sl)->percent, 0.02); }},
      {"a double percent stops at upper / 100", panel, "  Width:", {{{}, "9"}},
       [](Slice* sl) { EXPECT_DOUBLE_EQ(GETPANELSLICEDATA(sl)->percent, 1.0); }},
      {"a lookup code", container, "Lookup code:", {{{SC_RIGHT}}}, [](Slice* sl) { EXPECT_EQ(sl->Lookup, 2); }},
      {"a row without a value ignores keys", container, "Script handle:", {{{SC_RIGHT}}, {{SC_ENTER}}, {{}, "5"}},
       [](Slice* sl) {
         EXPECT_EQ(sl->TableSlot, 0);
         EXPECT_TRUE(calls.log.empty());
       }},
      {"a header toggles its section", container, "${K13}[Padding]", {{{SC_ENTER}}},
       [this](Slice*) { EXPECT_FALSE(ses.padding_open); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls = Calls{};
    // The header row closes its section, so the sections are opened again for the next row.
    open_all(true);
    // A number half typed in one row must not go on in the next.
    RESET_MENU_EDIT_STATE();
    Slice* sl = c.make();
    // Builds the rows and rules for this slice. The rules hold pointers into its data, so those of
    // the slice deleted last must be gone before a key is handled.
    refresh(sl);
    ASSERT_TRUE(cursor_to(c.row));
    for (const Tick& t : c.ticks) tick(sl, t.keys, t.text);
    c.check(sl);
    DELETESLICE(sl);
  }
}

// Zoom may go beyond 100%, opacity may not. A zoom of 1.5 is shown as 150, and Backspace makes
// that 15, stored as 0.15.
TEST_F(DetailEditTest, SinglePercentsUseTheirOwnBounds) {
  Slice* sl = NEWSPRITESLICE(nullptr);
  SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
  d.zoom = 1.5f;
  d.drawopts.blend = -1;
  d.drawopts.opacity = 0.5f;
  refresh(sl);
  ASSERT_TRUE(cursor_to(" Zoom:"));
  tick(sl, {SC_BACKSPACE});
  EXPECT_FLOAT_EQ(d.zoom, 0.15f);
  ASSERT_TRUE(cursor_to("  Opacity:"));
  tick(sl, {}, "9");  // 509% is beyond 100%
  EXPECT_FLOAT_EQ(d.drawopts.opacity, 1.0f);
  DELETESLICE(sl);
}

// ---- Group actions ----------------------------------------------------------------------------

TEST_F(DetailEditTest, GroupActionsOpenTheirDialogsAndApplyTheResult) {
  // The border fake answers 7, which has to be a border the game has.
  gamedata_game.gen[genHighestBoxBorder] = 9;
  struct Case {
    const char* name;
    std::function<Slice*()> make;
    const char* row;
    std::vector<int32_t> keys;
    std::vector<std::string> log;
    std::function<void(Slice*)> check;
  };
  // The slice starts with a box style that is already applied and with the raw border on, so that
  // the rows can show which edits undo these settings.
  auto rect = [] {
    RectangleSliceData d;
    d.style = 2;
    d.style_loaded = true;
    d.bgcol = -1;
    d.use_raw_box_border = true;
    d.raw_box_border = 4;
    Slice* sl = NEWRECTANGLESLICE(nullptr, d);
    sl->X = 3;
    sl->Width = 10;
    return sl;
  };
  const Case cases[] = {
      {"Enter on X moves the position", rect, " X:", {SC_ENTER},
       {"xy pos draw_root Hold CTRL to adjust size"}, [](Slice* sl) { EXPECT_EQ(sl->X, 8); }},
      {"Enter on Width resizes, and the width ends a horizontal fill",
       [&] {
         // The same rectangle, now filling its parent horizontally, the direction that an edit of
         // the width conflicts with.
         Slice* sl = rect();
         sl->Fill = -1;
         sl->FillMode = 1;
         return sl;
       },
       " Width:", {SC_ENTER}, {"xy size draw_root Hold CTRL to adjust position"},
       [](Slice* sl) {
         EXPECT_EQ(sl->Width, 15);
         EXPECT_EQ(sl->Fill, 0);
         // X was 3. A horizontal fill leaves no offset, and ending the fill doesn't bring the old
         // one back.
         EXPECT_EQ(sl->X, 0);
       }},
      {"a colour from the browser turns the box style off", rect, "  Background color:", {SC_SPACE},
       {"colour -1"},
       [](Slice* sl) {
         RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
         EXPECT_EQ(d.bgcol, 42);
         // A chosen colour and a box style can't both hold, since the style would set its own
         // colours again, so the style gives way.
         EXPECT_EQ(d.style, -1);
         EXPECT_FALSE(d.style_loaded);
       }},
      {"a style change applies the style again", rect, " Style:", {SC_RIGHT}, {},
       [](Slice* sl) {
         RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
         EXPECT_EQ(d.style, 3);
         // Cleared, so that the colours of style 3 are loaded in place of those of style 2.
         EXPECT_FALSE(d.style_loaded);
       }},
      {"an unchanged style keeps its colours", rect, " Style:", {}, {},
       [](Slice* sl) { EXPECT_TRUE(GETRECTANGLESLICEDATA(sl)->style_loaded); }},
      {"the box-border browser", rect, "   Raw Spriteset:", {SC_ENTER}, {"borders 4"},
       [](Slice* sl) { EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->raw_box_border, 7); }},
      {"Enter on the lookup code opens the chooser", rect, "Lookup code:", {SC_ENTER}, {"lookup 0 3"},
       [](Slice* sl) { EXPECT_EQ(sl->Lookup, 7); }},
      {"Space on the lookup code doesn't", rect, "Lookup code:", {SC_SPACE}, {},
       [](Slice* sl) { EXPECT_EQ(sl->Lookup, 0); }},
      {"a new selected child clears the preview",
       [] {
         Slice* sl = NEWSELECTSLICE(nullptr);
         // Index 0 is the selected child, and override 1 is the child shown for now in its place.
         CHANGESELECTSLICE(sl, 0, 1);
         return sl;
       },
       " Selected Child:", {SC_RIGHT}, {},
       [](Slice* sl) {
         EXPECT_EQ(GETSELECTSLICEDATA(sl)->index, 1);
         // -1 means no preview. Were the override left at 1, it would hide the child just chosen
         // as soon as the two differ.
         EXPECT_EQ(GETSELECTSLICEDATA(sl)->override, -1);
       }},
      {"an unchanged selected child keeps the preview",
       [] {
         Slice* sl = NEWSELECTSLICE(nullptr);
         CHANGESELECTSLICE(sl, 0, 1);
         return sl;
       },
       " Selected Child:", {}, {}, [](Slice* sl) { EXPECT_EQ(GETSELECTSLICEDATA(sl)->override, 1); }},
      {"Right flips the row-stacking direction", [] { return NEWLAYOUTSLICE(nullptr); },
       " Row-stacking direction:", {SC_RIGHT}, {}, [](Slice* sl) { EXPECT_EQ(GETLAYOUTSLICEDATA(sl)->dir1, 0); }},
      {"Enter on the asset row browses images from the data folder",
       [] {
         Slice* sl = NEWSPRITESLICE(nullptr);
         SETSPRITETOASSET(sl, "old.png");
         // Set while the slice is made, which works only because the loop clears calls before it
         // calls make.
         calls.browse_answer = GET_DATA_DIR() + "/pics/a.png";
         return sl;
       },
       " Asset file:", {SC_ENTER}, {"browse 6 '' browse_import_sprite"},
       [](Slice* sl) {
         EXPECT_EQ(calls.browse_start, GET_DATA_DIR());  // old.png isn't there
         // The browser answers with a full path, but the slice keeps the part below the data
         // folder, so the name still holds if the folder is elsewhere.
         EXPECT_EQ(GETSPRITESLICEDATA(sl)->assetfile.value_or("?"), "pics/a.png");
       }},
      {"a cancelled browse changes nothing",
       [] {
         Slice* sl = NEWSPRITESLICE(nullptr);
         SETSPRITETOASSET(sl, "old.png");
         calls.browse_answer = "";
         return sl;
       },
       " Asset file:", {SC_ENTER}, {"browse 6 '' browse_import_sprite"},
       [](Slice* sl) { EXPECT_EQ(GETSPRITESLICEDATA(sl)->assetfile.value_or("?"), "old.png"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before make, which may already set the browser's answer for its row.
    calls = Calls{};
    Slice* sl = c.make();
    refresh(sl);
    ASSERT_TRUE(cursor_to(c.row));
    tick(sl, c.keys);
    EXPECT_EQ(calls.log, c.log);
    c.check(sl);
    DELETESLICE(sl);
  }
}

// The same rule holds for a chosen and a typed name: a path that leaves the data folder is not
// stored, and the slice keeps the name it had.
TEST_F(DetailEditTest, ImageFilesOutsideTheDataFolderNeverReachTheSlice) {
  Slice* sl = NEWSPRITESLICE(nullptr);
  SETSPRITETOASSET(sl, "sub/");
  refresh(sl);
  ASSERT_TRUE(cursor_to(" Asset file:"));
  // One absolute path and one that climbs out with "..", both given as the browser's answer.
  for (const char* outside : {"/etc/passwd", "../x.png"}) {
    SCOPED_TRACE(outside);
    calls.browse_answer = outside;
    tick(sl, {SC_ENTER});
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->assetfile.value_or("?"), "sub/");
  }
  // Typing: "sub/." is a file name, "sub/.." a step out of the folder.
  tick(sl, {}, ".");
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->assetfile.value_or("?"), "sub/.");
  // The text would become "sub/..", so the key is dropped. The next letter is then added to
  // "sub/.", the last name accepted, and gives "sub/.a".
  tick(sl, {}, ".");
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->assetfile.value_or("?"), "sub/.");
  tick(sl, {}, "a");
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->assetfile.value_or("?"), "sub/.a");
  DELETESLICE(sl);
}

TEST_F(DetailEditTest, SpriteSetsComeFromTheSpriteBrowser) {
  sprite_hooks.gen_word(30) = 3;  // last walkabout record
  Slice* sl = NEWSPRITESLICE(nullptr);
  // Sprite type 4, record 1: the browser is opened on these two values, and its answer replaces
  // the record only.
  CHANGESPRITESLICE(sl, 4, 1);
  refresh(sl);
  ASSERT_TRUE(cursor_to(" Spriteset:"));
  tick(sl, {SC_ENTER});
  EXPECT_EQ(calls.log, (std::vector<std::string>{"sprites 4 1"}));
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->record, 2);
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->spritetype, 4);
  DELETESLICE(sl);
}

// ---- The type change --------------------------------------------------------------------------

TEST_F(DetailEditTest, AllowedTypesFollowTheLookupCodeAndProtection) {
  APPEND_SPECIALCODE(ses, SL_PLANK_HOLDER, KINDLIMIT_GRID);
  Slice* sl = NEWSLICEOFTYPE(slGrid, nullptr);
  struct Case {
    const char* name;
    bool full_access;
    int32_t lookup, protect;
    std::vector<int32_t> allowed;
  };
  // The comparison includes the order, which is also the order in which Right steps through the
  // types in the tests below.
  const std::vector<int32_t> all = {slContainer, slSprite, slText, slRectangle, slLine,
                                    slEllipse,   slScroll, slSelect, slGrid,    slPanel};
  std::vector<int32_t> all_and_layout = all;
  all_and_layout.push_back(slLayout);
  for (const Case& c : {
           Case{"protected without full access", false, 0, -1, {}},
           Case{"protected with full access", true, 5, -1, all_and_layout},
           Case{"a Grid-only code", false, SL_PLANK_HOLDER, 0, {slGrid}},
           Case{"a special code the instance doesn't know", false, SL_PLANK_MENU_SELECTABLE, 0, {}},
           Case{"... with full access", true, SL_PLANK_MENU_SELECTABLE, 0, all_and_layout},
           Case{"a plain slice", false, 0, 0, all},
       }) {
    SCOPED_TRACE(c.name);
    ses.full_access = c.full_access;
    // The list of editable types is set apart from the session, so it has to follow the row's
    // access before the call.
    SET_EDITABLE_SLICE_TYPES(c.full_access);
    sl->Lookup = c.lookup;
    sl->Protect = c.protect;
    // An empty list means that the type can't be changed at all, not even chosen again.
    EXPECT_EQ(detail_allowed_slice_types(ses, sl), c.allowed);
  }
  DELETESLICE(sl);
}

// The slice changes type in place: sl and child stay valid pointers, while the rectangle's own
// data is freed and a Line's is made. Position, lookup code and children are carried over.
TEST_F(DetailEditTest, TypeRowSteppingReplacesTheTypeAndKeepsCommonProperties) {
  Slice* parent = NEWSLICEOFTYPE(slContainer, nullptr);
  RectangleSliceData rd;
  rd.bgcol = 5;
  Slice* sl = NEWRECTANGLESLICE(parent, rd);
  Slice* child = NEWSLICEOFTYPE(slContainer, sl);
  sl->X = 4;
  sl->Lookup = 3;
  sl->CoverChildren = 3;
  refresh(sl);
  ASSERT_TRUE(cursor_to("Slice type:"));
  tick(sl, {SC_RIGHT});  // Rectangle is followed by Line
  EXPECT_EQ(sl->SliceType, slLine);
  // The rectangle's colour of 5 is not carried over: the new type starts from its defaults.
  EXPECT_EQ(GETLINESLICEDATA(sl)->col, 0);
  EXPECT_EQ(sl->X, 4);
  EXPECT_EQ(sl->Lookup, 3);
  EXPECT_EQ(sl->FirstChild, child);
  // Cover was 3, both directions. Only the directions that the new type can cover survive.
  EXPECT_EQ(sl->CoverChildren, SLICELEGALCOVERMODES(sl) & 3);
  EXPECT_EQ(menu[row_of("Slice type:")], "Slice type: Line");
  // Further ticks edit the new type's rows, never the freed record's.
  ASSERT_TRUE(cursor_to("  Color:"));
  // Works on the Line's data only if the rows were rebuilt after the change; the old rules pointed
  // into the rectangle's data.
  tick(sl, {SC_RIGHT});
  EXPECT_EQ(GETLINESLICEDATA(sl)->col, 1);

  // A protected slice without full access can't change.
  ses.full_access = false;
  sl->Protect = -1;
  refresh(sl);
  ASSERT_TRUE(cursor_to("Slice type:"));
  // Right would step to the next type and Enter would open the chooser; both must do nothing here.
  tick(sl, {SC_RIGHT});
  tick(sl, {SC_ENTER});
  EXPECT_EQ(sl->SliceType, slLine);
  // Still 1: the Line wasn't even replaced by a new Line, which would have set the colour back to
  // 0.
  EXPECT_EQ(GETLINESLICEDATA(sl)->col, 1);
  DELETESLICE(parent);
}

// Picking the type the slice already has is no empty action. It makes new type data, so colour and
// translucency return to 0, while common properties such as the width stay.
TEST_F(DetailEditTest, ChoosingTheSameTypeAgainResetsItsSettings) {
  RectangleSliceData rd;
  rd.bgcol = 5;
  rd.translucent = 2;
  Slice* sl = NEWRECTANGLESLICE(nullptr, rd);
  sl->Width = 33;
  refresh(sl);
  ASSERT_TRUE(cursor_to("Slice type:"));
  // Enter opens the chooser on Rectangle; its own Enter takes it.
  play(chords({{0, {SC_ENTER}}, {3, {SC_ENTER}}}));
  // Takes in the first Enter for the direct call below. The second one stays in the replay for the
  // chooser's own loop.
  SETKEYS(true);
  SLICE_EDIT_DETAIL_KEYS(ses, state, sl, rules, false);
  // The rules still point into the data just freed, so the caller has to be told to rebuild them
  // before the next key.
  EXPECT_NE(state.need_update, 0);
  ASSERT_EQ(sl->SliceType, slRectangle);
  EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->bgcol, 0);
  EXPECT_EQ(GETRECTANGLESLICEDATA(sl)->translucent, 0);
  EXPECT_EQ(sl->Width, 33);
  DELETESLICE(sl);
}

// ---- Fill and cover ---------------------------------------------------------------------------

TEST_F(DetailEditTest, EditsKeepFillAndCoverConsistent) {
  struct Case {
    const char* name;
    int32_t type, fill, mode, cover;
    const char* row;
    int32_t key;
    int32_t want_fill, want_mode, want_cover;
  };
  for (const Case& c : {
           Case{"width under a horizontal fill", slRectangle, -1, 1, 0, " Width:", SC_RIGHT, 0, 1, 0},
           Case{"width under a full fill", slRectangle, -1, 0, 0, " Width:", SC_RIGHT, -1, 2, 0},
           Case{"covering horizontally under a full fill", slContainer, -1, 0, 0, " Cover Children:", SC_RIGHT, -1, 2,
                1},
           Case{"a Grid drops cover it can't do", slGrid, 0, 0, 0, " Cover Children:", SC_RIGHT, 0, 0, 0},
       }) {
    SCOPED_TRACE(c.name);
    Slice* sl = NEWSLICEOFTYPE(c.type, nullptr);
    sl->X = 6;
    sl->Fill = c.fill;
    sl->FillMode = c.mode;
    sl->CoverChildren = c.cover;
    refresh(sl);
    ASSERT_TRUE(cursor_to(c.row));
    tick(sl, {c.key});
    EXPECT_EQ(sl->Fill, c.want_fill);
    EXPECT_EQ(sl->FillMode, c.want_mode);
    EXPECT_EQ(sl->CoverChildren, c.want_cover);
    // X started at 6 and has to be 0 after the edit whenever the slice was filling at the start,
    // even if the fill has just ended.
    if (c.fill) {
      EXPECT_EQ(sl->X, 0);
    }
    DELETESLICE(sl);
  }
}

// Turning the fill on removes rows above the cursor, so keeping the index would leave it on
// another property. The cursor follows the caption up to the colon, since the part behind it has
// just changed.
TEST_F(DetailEditTest, TogglingFillKeepsTheCursorOnItsRow) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr);
  refresh(sl);
  ASSERT_TRUE(cursor_to(" Fill Parent:"));
  const int32_t before = state.pt;
  tick(sl, {SC_ENTER});
  EXPECT_EQ(sl->Fill, -1);
  EXPECT_LT(state.pt, before);  // X and Y went
  EXPECT_EQ(menu[state.pt], " Fill Parent: YES");
  // No colon: the cursor stays on its index.
  state.pt = 0;
  refresh(sl);
  EXPECT_EQ(state.pt, 0);
  DELETESLICE(sl);
}

// ---- The typing of a lookup name ----------------------------------------------------------------

TEST_F(DetailEditTest, LookupNameTypingEndsAfterAPauseOrAMove) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, nullptr);
  sl->Lookup = 1;
  refresh(sl);
  ASSERT_TRUE(cursor_to("Lookup code:"));
  tick(sl, {}, "x");  // names code 1 "herox"
  EXPECT_EQ(ses.lookup_names[1], "herox");
  EXPECT_TRUE(ses.lookup_name_typing);
  EXPECT_GE(row_of("Lookup code: 1 sli:herox${K13}_"), 0);

  now_s += 2.4;
  // 2.4 seconds are not yet enough. This tick has no typing in it and doesn't restart the pause,
  // so 0.2 more make 2.6 seconds since the letter, and the typing ends.
  tick(sl, {});
  EXPECT_TRUE(ses.lookup_name_typing);
  now_s += 0.2;
  press_now({});
  // Called directly and not through tick(), so that need_update can be read before the rows are
  // built again.
  SLICE_EDIT_DETAIL_KEYS(ses, state, sl, rules, false);
  EXPECT_FALSE(ses.lookup_name_typing);
  EXPECT_NE(state.need_update, 0);
  refresh(sl);
  EXPECT_GE(row_of("Lookup code: 1 sli:herox"), 0);
  // row_of accepts a caption that merely begins with the text, so the check above would pass with
  // the mark still there; this one rules it out.
  EXPECT_LT(row_of("Lookup code: 1 sli:herox${K13}"), 0);
  // Once gone it asks for no further rebuilds.
  state.need_update = 0;
  now_s += 5;
  press_now({});
  SLICE_EDIT_DETAIL_KEYS(ses, state, sl, rules, true);
  EXPECT_EQ(state.need_update, 0);

  // Moving the cursor ends it at once.
  tick(sl, {}, "y");
  EXPECT_TRUE(ses.lookup_name_typing);
  press_now({});
  // The last argument says that the cursor has moved, which ends the typing without waiting.
  // Above, with no typing going on, the same argument asked for nothing.
  SLICE_EDIT_DETAIL_KEYS(ses, state, sl, rules, true);
  EXPECT_FALSE(ses.lookup_name_typing);
  DELETESLICE(sl);
}

// ---- The screen -------------------------------------------------------------------------------

// Records the cursor row of each tick's shared keys.
std::vector<int32_t> cursor_rows;
// Stands in for the keys that the tree view and the detail editor share. in_detail tells them
// apart, so only ticks of the detail editor are noted.
void record_cursor(SliceEditorSession&, Slice*, MenuState& state, bool in_detail) {
  if (in_detail) cursor_rows.push_back(state.pt);
}

class DetailScreenTest : public DetailEditTest {
 protected:
  // The base class opens the sections, so they are closed after its SetUp to give the short list
  // that the tests count rows in.
  void SetUp() override {
    DetailEditTest::SetUp();
    cursor_rows.clear();
    slice_editor_keys_seam = &record_cursor;
    open_all(false);
  }
};

TEST_F(DetailScreenTest, TabHelpCancelAndTheRememberedRow) {
  Slice* sl = NEWRECTANGLESLICE(draw_root);
  // Rows with every section closed: 0 Previous Menu, 1 Slice type, 2 Lookup
  // code, 3 Script handle, 4 Protected, 5 [Dimensions], 6 [Rectangle settings].
  play(sequence({{SC_F1}, {SC_DOWN}, {SC_F1}, {SC_TAB}, {SC_DOWN}, {SC_ESC}}));
  Slice* edited = draw_root;
  // F1 on row 0 gives the general help, and after one Down, on row 1, the help of the type row.
  // Tab opens the sections, the second Down reaches row 2, and Esc leaves from there.
  SLICE_EDIT_DETAIL(ses, edited, sl);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"help sliceedit_detail", "help sliceedit_slicetype"}));
  EXPECT_TRUE(ses.dims_open && ses.type_settings_open && ses.visibility_open && ses.alignment_open &&
              ses.padding_open && ses.extra_open && ses.sorting_open);
  EXPECT_EQ(sliceedit_run.remembered_detail_row, 2);
  ASSERT_FALSE(cursor_rows.empty());

  // Opening again starts on row 2; Tab with sections open closes them all;
  // Enter on Previous Menu leaves too and remembers row 0.
  ses.visibility_open = false;
  // Tab leaves the cursor on row 2, so two Ups reach Previous Menu. With one section shut and the
  // others open, Tab closes rather than opens.
  play(sequence({{SC_TAB}, {SC_UP}, {SC_UP}, {SC_ENTER}}));
  SLICE_EDIT_DETAIL(ses, edited, sl);
  EXPECT_FALSE(ses.dims_open || ses.type_settings_open || ses.visibility_open || ses.alignment_open ||
               ses.padding_open || ses.extra_open || ses.sorting_open);
  EXPECT_EQ(sliceedit_run.remembered_detail_row, 0);
}

TEST_F(DetailScreenTest, TheRememberedRowIsClampedIntoTheNewList) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, draw_root);
  // Stands for a row remembered from a slice with a longer list.
  sliceedit_run.remembered_detail_row = 500;
  play(sequence({{SC_ESC}}));
  Slice* edited = draw_root;
  SLICE_EDIT_DETAIL(ses, edited, sl);
  // Container rows, sections closed: 0..4 identity, then 6 headers.
  EXPECT_EQ(sliceedit_run.remembered_detail_row, 10);
  ASSERT_FALSE(cursor_rows.empty());
  // The row was already brought inside the list while the keys were handled, not only when it was
  // stored on leaving.
  EXPECT_EQ(cursor_rows.back(), 10);
}

TEST_F(DetailScreenTest, RetypingThroughTheScreen) {
  // Each Right on the type row frees the record the other rows pointed
  // into; the sanitizer build reports any read of it before the rebuild.
  open_all(true);
  Slice* edited = draw_root;
  {
    Slice* sl = NEWSPRITESLICE(draw_root);
    std::vector<std::vector<int32_t>> keys = {{SC_DOWN}};
    // From Sprite the eight steps are Text, Rectangle, Line, Ellipse, Scroll, Select, Grid and
    // Panel, and each of them replaces the type data again.
    for (int i = 0; i < 8; ++i) keys.push_back({SC_RIGHT});
    keys.push_back({SC_ESC});
    play(sequence(keys));
    SLICE_EDIT_DETAIL(ses, edited, sl);
    EXPECT_EQ(sl->SliceType, slPanel);  // eight types after Sprite
  }
  {
    // Rectangle to Line, then row 13 (a Rectangle's " Style:", a Line's
    // "  Color:") is edited on the next ticks.
    sliceedit_run.remembered_detail_row = 0;
    Slice* sl = NEWRECTANGLESLICE(draw_root);
    std::vector<std::vector<int32_t>> keys = {{SC_DOWN}, {SC_RIGHT}};
    // The cursor is on row 1 after the first Down, so twelve more reach row 13.
    for (int i = 0; i < 12; ++i) keys.push_back({SC_DOWN});
    keys.push_back({SC_RIGHT});
    keys.push_back({SC_ESC});
    play(sequence(keys));
    SLICE_EDIT_DETAIL(ses, edited, sl);
    ASSERT_EQ(sl->SliceType, slLine);
    // The last Right raised the Line's colour from 0 to 1, so the row's rule did belong to the new
    // data.
    EXPECT_EQ(GETLINESLICEDATA(sl)->col, 1);
    EXPECT_EQ(sliceedit_run.remembered_detail_row, 13);
  }
}

// Returns before its loop starts: no tick runs, and the remembered row is left alone and not set
// to 0.
TEST_F(DetailScreenTest, NothingForANullSlice) {
  Slice* edited = draw_root;
  sliceedit_run.remembered_detail_row = 3;
  SLICE_EDIT_DETAIL(ses, edited, nullptr);
  EXPECT_EQ(sliceedit_run.remembered_detail_row, 3);
  EXPECT_EQ(ticks_seen, 0);
}

}  // namespace

namespace {

TEST_F(DetailScreenTest, DrawingFollowsTheHideLevel) {
  draw_root->Width = 320;
  draw_root->Height = 200;
  GETRECTANGLESLICEDATA(draw_root)->bgcol = 20;
  // With this border the root must be colour 20 throughout, since level 3 below expects all 320 *
  // 200 pixels.
  GETRECTANGLESLICEDATA(draw_root)->border = -2;
  Slice* sl = NEWSLICEOFTYPE(slContainer, draw_root);
  // Turned off so that the counts depend on the hide level alone.
  ses.show_ants = false;
  DetailScreen screen;
  // The screen is opened and ticked by hand, not run in its loop, so the page can be read after
  // one tick at each level.
  detail_screen_open(screen, ses, draw_root, sl);
  auto count = [](int32_t colour) {
    const Frame* fr = VPAGE_FRAME(ui_run.dpage);
    int32_t n = 0;
    for (int32_t y = 0; y < fr->h; ++y)
      for (int32_t x = 0; x < fr->w; ++x) n += fr->image[y * fr->pitch + x] == colour;
    // Rows lie pitch bytes apart, which may be more than the width, so the loop steps by pitch but
    // counts only w pixels in a row.
    return n;
  };
  // Pixels of the draw root (20) and of the menu's captions (UI colour 1) at each level.
  int32_t root_pixels[4], menu_pixels[4];
  for (int32_t level = 0; level < 4; ++level) {
    ses.hide_level = level;
    press_now({});
    // True means that the screen stays open; a false here would leave the remaining levels
    // undrawn.
    ASSERT_TRUE(detail_screen_tick(screen));
    root_pixels[level] = count(20);
    // The colour number comes from the current UI palette, so the test doesn't depend on its
    // value.
    menu_pixels[level] = count(gamedata_run.uilook[1]);
  }
  // Must come out above zero, or the comparison of level 2 with level 0 would hold for a menu that
  // was never drawn.
  EXPECT_GT(menu_pixels[0], 0);
  EXPECT_GT(root_pixels[1], root_pixels[0]);  // no backing bars behind the rows
  EXPECT_EQ(root_pixels[2], 0);               // the slices hidden
  EXPECT_EQ(menu_pixels[2], menu_pixels[0]);
  EXPECT_EQ(root_pixels[3], 320 * 200);       // the menu hidden
  EXPECT_EQ(menu_pixels[3], 0);
}

}  // namespace

namespace {

// Based on SliceEditTest and not on DetailEditTest, so the detail editor is reached by keys from
// the tree view and none of its dialogs are faked here.
class DetailFromTreeTest : public SliceEditTest {};

// The tree view opens the detail editor on the cursor slice; Esc leaves it
// and then the editor.
TEST_F(DetailFromTreeTest, EditingARectangleFromTheTreeView) {
  TestTree t;
  using Steps = std::vector<std::vector<int32_t>>;
  Steps keys(3, {SC_DOWN});  // tree rows: 0 Exit, 1 Settings, 2 root, 3 a
  keys.push_back({SC_ENTER});
  // Detail rows once Tab opened every section: 5 X, 11 Style, 18 Visible.
  keys.push_back({SC_TAB});
  // From row 0 to row 5, X. The two Rights that follow raise it by 2, to 12.
  for (int i = 0; i < 5; ++i) keys.push_back({SC_DOWN});
  keys.push_back({SC_RIGHT});
  keys.push_back({SC_RIGHT});
  // From row 5 to row 11, Style, where Right steps to style 0.
  for (int i = 0; i < 6; ++i) keys.push_back({SC_DOWN});
  keys.push_back({SC_RIGHT});
  // From row 11 to row 18, Visible, where Enter turns it off.
  for (int i = 0; i < 7; ++i) keys.push_back({SC_DOWN});
  keys.push_back({SC_ENTER});
  // The first Esc returns to the tree view and the second closes the editor.
  keys.push_back({SC_ESC});
  keys.push_back({SC_ESC});
  play(sequence(keys));
  SLICE_EDITOR(t.root, 0, "", false, false);
  EXPECT_EQ(t.a->X, 12);
  EXPECT_EQ(GETRECTANGLESLICEDATA(t.a)->style, 0);
  EXPECT_EQ(t.a->Visible, 0);
  EXPECT_EQ(sliceedit_run.remembered_detail_row, 18);
  // While the editor ran, the tree may have hung under a draw root; the caller must get it back
  // without a parent.
  EXPECT_EQ(t.root->Parent, nullptr);
  // Ends the replay here, so that leftover keys can't reach a later test.
  STOP_REPLAYING_INPUT("", 0);
}

}  // namespace
