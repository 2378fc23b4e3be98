#include "sliceedit/sliceedit.h"

#include "sliceedit/detaileditor.h"

#include "gamedata/gen.h"
#include "sliceedit/slicetree.h"
#include "sliceedittest.h"
#include "state/gameslices.h"
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

// What Enter on a slice row saw (the detail editor's place).
struct Probe {
  Slice* slice;
  size_t rows;
  bool in_place;
  int32_t last_type;
  bool root_under_draw_root;
  int32_t group;
  std::string file;
  bool full_access;
  XYPair root_pos;  // draw_root_pos
};
std::vector<Probe> probes;
Slice* probe_top = nullptr;  // the caller's topmost slice, for root_under_draw_root
void probe_detail(SliceEditorSession& ses, Slice*&, Slice* sl) {
  probes.push_back({sl, ses.menu_rows.size(), ses.in_place, sliceedit_run.editable_slice_types.back(),
                    probe_top && probe_top->Parent == ses.draw_root && ses.draw_root->LastChild == probe_top,
                    ses.collection_group, ses.collection_file, ses.full_access, sliceedit_run.draw_root_pos});
}
// F4 cycles the hide levels; F6 moves the view 5 right (the shared keys' place);
// F3 switches to 32-bit pages.
void fake_common_keys(SliceEditorSession& ses, Slice*, MenuState&, bool) {
  if (KEYVAL(SC_F3) > 1) SWITCH_TO_32BIT_VPAGES();
  if (KEYVAL(SC_F4) > 1) ses.hide_level = (ses.hide_level + 1) % 4;
  if (KEYVAL(SC_F6) > 1 && ses.draw_root) ses.draw_root->X += 5;
}

class SliceEditorKeysTest : public SliceEditTest {
 protected:
  void SetUp() override {
    SliceEditTest::SetUp();
    probes.clear();
    probe_top = nullptr;
    slice_edit_detail_seam = &probe_detail;
    slice_editor_keys_seam = &fake_common_keys;
  }
};

constexpr int32_t kDown = SC_DOWN, kUp = SC_UP, kEnter = SC_ENTER, kEsc = SC_ESC;
// Rows with the root shown: 0 Exit, 1 Settings, 2 root, 3 a, 4 grid, 5 g1,
// 6 panel, 7 p1, 8 sel, 9 s0, 10 s1, 11 deep, 12 prot, 13 special.
std::vector<std::vector<int32_t>> downs(int n) { return std::vector<std::vector<int32_t>>(n, {kDown}); }
std::vector<std::vector<int32_t>> operator+(std::vector<std::vector<int32_t>> a,
                                            const std::vector<std::vector<int32_t>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SliceEditorKeysTest, KeyMap) {
  struct Case {
    const char* name;
    bool full_access;
    std::vector<std::vector<int32_t>> keys;  // Esc is added at the end
    std::function<void(TestTree&)> check;
  };
  using Steps = std::vector<std::vector<int32_t>>;
  const std::vector<Case> cases = {
      {"= on Exit Menu appends to the root and moves the cursor onto it", false,
       Steps{{SC_EQUALS}, {kDown}, {kDown}, {kEnter}, {kEnter}},  // chooser: Container, Sprite, Text
       [](TestTree& t) {
         ASSERT_EQ(t.root->LastChild->SliceType, slText);
         EXPECT_EQ(t.root->LastChild->Lookup, 0);
         ASSERT_EQ(probes.size(), 1u);
         EXPECT_EQ(probes[0].slice, t.root->LastChild);
       }},
      {"numpad plus on a slice takes its row", false,
       downs(3) + Steps{{SC_NUMPAD_PLUS}, {kDown}, {kEnter}, {kEnter}, {kDown}, {kEnter}},
       [](TestTree& t) {
         ASSERT_EQ(t.root->FirstChild->SliceType, slSprite);
         EXPECT_EQ(t.root->FirstChild->NextSibling, t.a);
         ASSERT_EQ(probes.size(), 2u);
         EXPECT_EQ(probes[0].slice, t.root->FirstChild);
         EXPECT_EQ(probes[1].slice, t.a);
       }},
      {"Delete answered Yes deletes the subtree and its rows", false,
       downs(10) + Steps{{SC_DELETE}, {kUp}, {kEnter}, {kEnter}},
       [](TestTree& t) {
         EXPECT_EQ(t.sel->NumChildren, 1);
         ASSERT_EQ(probes.size(), 1u);
         EXPECT_EQ(probes[0].slice, t.prot);  // s1 and deep are gone: row 10 is prot now
         EXPECT_EQ(probes[0].rows, 12u);
       }},
      {"Delete answered No keeps the slice", false, downs(3) + Steps{{SC_DELETE}, {kEnter}},
       [](TestTree& t) { EXPECT_EQ(t.root->FirstChild, t.a); }},
      {"a protected slice is refused without full access", false,
       downs(12) + Steps{{SC_DELETE}, {kUp}, {kEnter}},  // the notification takes Up; Enter opens the row
       [](TestTree& t) {
         EXPECT_EQ(t.root->NumChildren, 6);
         ASSERT_EQ(probes.size(), 1u);
         EXPECT_EQ(probes[0].slice, t.prot);
       }},
      {"a special code is refused without full access", false,
       downs(13) + Steps{{SC_DELETE}, {kUp}, {kEnter}},
       [](TestTree& t) { EXPECT_EQ(t.root->LastChild, t.special); }},
      {"full access deletes a protected slice", true, downs(12) + Steps{{SC_DELETE}, {kUp}, {kEnter}},
       [](TestTree& t) {
         EXPECT_EQ(t.root->NumChildren, 5);
         t.prot = nullptr;
       }},
      {"the root is never deleted", true, downs(2) + Steps{{SC_DELETE}, {kUp}, {kEnter}},
       [](TestTree& t) {
         EXPECT_EQ(t.root->NumChildren, 6);
         ASSERT_EQ(probes.size(), 1u);  // no question: Up went to the notification
         EXPECT_EQ(probes[0].slice, t.root);
       }},
      {"Shift+Up and Shift+Down swap siblings", false,
       downs(4) + Steps{{SC_SHIFT, kUp}, {kEnter}, {SC_SHIFT, kDown}, {SC_SHIFT, kDown}},
       [](TestTree& t) {
         EXPECT_EQ(probes.at(0).slice, t.grid);
         EXPECT_EQ(t.root->FirstChild, t.a);
         EXPECT_EQ(t.a->NextSibling, t.panel);
         EXPECT_EQ(t.panel->NextSibling, t.grid);
       }},
      {"Shift+Right makes a child of the previous sibling, Shift+Left undoes it", false,
       downs(4) + Steps{{SC_SHIFT, SC_RIGHT}, {kEnter}, {SC_SHIFT, SC_LEFT}, {kEnter}},
       [](TestTree& t) {
         ASSERT_EQ(probes.size(), 2u);
         EXPECT_EQ(probes[0].slice, t.grid);
         EXPECT_EQ(t.a->NextSibling, t.grid);
         EXPECT_EQ(t.grid->Parent, t.root);
       }},
      {"Shift+Left on a child of the root and Shift+Right on a first child do nothing", false,
       downs(3) + Steps{{SC_SHIFT, SC_LEFT}, {SC_SHIFT, SC_RIGHT}},
       [](TestTree& t) {
         EXPECT_EQ(t.a->Parent, t.root);
         EXPECT_EQ(t.root->FirstChild, t.a);
       }},
      {"Ctrl+arrows walk siblings, parent and first child", false,
       downs(3) + Steps{{SC_CTRL, kDown}, {SC_CTRL, SC_RIGHT}, {kEnter}, {SC_CTRL, SC_LEFT}, {SC_CTRL, kUp},
                        {kEnter}, {SC_CTRL, kUp}, {kEnter}},
       [](TestTree& t) {
         ASSERT_EQ(probes.size(), 3u);
         EXPECT_EQ(probes[0].slice, t.g1);
         EXPECT_EQ(probes[1].slice, t.a);
         EXPECT_EQ(probes[2].slice, t.a);  // no previous sibling: the cursor stays
       }},
      {"Left goes to the parent", false, downs(11) + Steps{{SC_LEFT}, {kEnter}},
       [](TestTree& t) { EXPECT_EQ(probes.at(0).slice, t.s1); }},
      {"H collapses a slice with children", false, downs(4) + Steps{{SC_H}, {kDown}, {kEnter}},
       [](TestTree& t) {
         EXPECT_NE(t.grid->EditorHideChildren, 0);
         EXPECT_EQ(probes.at(0).slice, t.panel);
         EXPECT_EQ(probes.at(0).rows, 13u);
       }},
      {"H on a slice without children clears its flag", false, downs(7) + Steps{{SC_H}},
       [](TestTree& t) { EXPECT_EQ(t.p1->EditorHideChildren, 0); }},
      {"F5 hides the root's row and keeps the cursor on its slice", false, downs(4) + Steps{{SC_F5}, {kEnter}},
       [](TestTree& t) {
         EXPECT_EQ(probes.at(0).slice, t.grid);
         EXPECT_EQ(probes.at(0).rows, 13u);
       }},
      {"Esc at hide level 3 shows the menu again and stays", false,
       Steps{{SC_F4}, {SC_F4}, {SC_F4}, {kEsc}, {kDown}, {kDown}, {kEnter}},
       [](TestTree& t) { EXPECT_EQ(probes.at(0).slice, t.root); }},
      {"Ctrl+F edits the subtree in place; the outer instance keeps Layout", true,
       downs(4) + Steps{{SC_CTRL, SC_F}, {kDown}, {kDown}, {kDown}, {kEnter}, {kEsc}, {kEnter}},
       [](TestTree& t) {
         ASSERT_EQ(probes.size(), 2u);
         EXPECT_EQ(probes[0].slice, t.g1);
         EXPECT_TRUE(probes[0].in_place);
         EXPECT_EQ(probes[0].rows, 4u);  // Exit, Settings, grid, g1
         EXPECT_EQ(probes[0].last_type, slPanel);
         EXPECT_EQ(probes[1].slice, t.grid);
         EXPECT_FALSE(probes[1].in_place);
         EXPECT_EQ(probes[1].last_type, slLayout);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    probes.clear();
    std::remove(global_config_file.c_str());  // settings saved by the case before don't carry over
    TestTree t;
    t.p1->EditorHideChildren = -1;
    play(sequence(c.keys + std::vector<std::vector<int32_t>>{{kEsc}}));
    SLICE_EDITOR(t.root, 0, "", false, c.full_access);
    c.check(t);
    EXPECT_EQ(t.root->Parent, nullptr);
    STOP_REPLAYING_INPUT("", 0);
  }
}

// Clicks at the middle of click_target at the end of the second tick.
Slice* click_target = nullptr;
void click_at_target(int32_t tick) {
  if (tick == 2) {
    mouse.x = click_target->ScreenX + click_target->Width / 2;
    mouse.y = click_target->ScreenY + click_target->Height / 2;
    mouse_down(1);
  } else if (tick == 3) {
    mouse_up(1);
  }
}

TEST_F(SliceEditorKeysTest, ClickOnADrawnSliceMovesTheCursorToIt) {
  TestTree t;
  t.a->Y = 150;  // below the menu's rows, where a release would click a row
  click_target = t.a;
  on_tick = &click_at_target;
  play(sequence({{}, {}, {kEnter}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].slice, t.a);
  STOP_REPLAYING_INPUT("", 0);
}

TEST_F(SliceEditorKeysTest, TheCallersTreeHangsUnderTheDrawRootAndComesBackParentless) {
  TestTree t;
  Slice* holder = NEWSLICEOFTYPE(slContainer, nullptr);
  SETSLICEPARENT(t.root, holder);
  probe_top = holder;
  play(sequence({{kDown}, {kDown}, {kEnter}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].slice, t.root);  // only the edited subtree is listed
  EXPECT_TRUE(probes[0].root_under_draw_root);
  EXPECT_EQ(holder->Parent, nullptr);
  EXPECT_EQ(t.root->Parent, holder);
  ORPHANSLICE(t.root);
  DELETESLICE(holder);
  STOP_REPLAYING_INPUT("", 0);
}

TEST_F(SliceEditorKeysTest, TheDrawRootKeepsItsPlaceBetweenInstances) {
  TestTree t;
  play(sequence({{SC_F6}, {SC_F6}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  STOP_REPLAYING_INPUT("", 0);
  EXPECT_EQ(sliceedit_run.draw_root_pos.x, 10);
  EXPECT_EQ(sliceedit_run.draw_root_pos.y, 0);
  SliceEditorSession ses;
  Slice* root = CREATE_DRAW_ROOT(ses);
  EXPECT_EQ(root->X, 10);
  DELETESLICE(root);
}

// An instance in place draws the edited slice itself: where that slice
// stands is no view to keep for the next draw root.
TEST_F(SliceEditorKeysTest, ANestedInstanceKeepsTheDrawRootsPlace) {
  TestTree t;
  t.grid->X = 33;
  t.grid->Y = 44;
  sliceedit_run.draw_root_pos = {5, 0};
  play(sequence(downs(4) + std::vector<std::vector<int32_t>>{{SC_CTRL, SC_F}, {kEsc}, {kEnter}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  STOP_REPLAYING_INPUT("", 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].slice, t.grid);
  EXPECT_EQ(probes[0].root_pos.x, 5);
  EXPECT_EQ(probes[0].root_pos.y, 0);
  EXPECT_EQ(t.grid->X, 33);
}

TEST_F(SliceEditorKeysTest, PagesAreBackTo8BitOnLeaving) {
  TestTree t;
  ASSERT_EQ(vpages_bitdepth, 8);
  play(sequence({{SC_F3}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  STOP_REPLAYING_INPUT("", 0);
  EXPECT_EQ(vpages_bitdepth, 8);
}

TEST_F(SliceEditTest, DrawRootSizeAndPlace) {
  struct Case {
    const char* name;
    int32_t group;
    XYPair game_size;
    XYPair pos;
    RectType screen;
  };
  // The resolution is 320x200.
  for (const Case& c : {
           Case{"the game's screen, right edge, centred", 0, {100, 50}, {0, 0}, {220, 75, 100, 50}},
           Case{"engine collections take the resolution", -1, {100, 50}, {0, 0}, {0, 0, 320, 200}},
           Case{"no game screen size: the resolution", 0, {0, 0}, {0, 0}, {0, 0, 320, 200}},
           Case{"moved back onto the screen", 0, {100, 50}, {-500, -300}, {0, 0, 100, 50}},
           Case{"shifted by the last position", 0, {100, 50}, {-20, 10}, {200, 85, 100, 50}},
       }) {
    SCOPED_TRACE(c.name);
    gamedata_game.gen[genScreenWidth] = c.game_size.x;
    gamedata_game.gen[genScreenHeight] = c.game_size.y;
    sliceedit_run.draw_root_pos = c.pos;
    SliceEditorSession ses;
    ses.collection_group = c.group;
    Slice* root = CREATE_DRAW_ROOT(ses);
    EXPECT_EQ(root->Parent, nullptr);
    EXPECT_EQ(root->SliceType, slRectangle);
    EXPECT_EQ(GETRECTANGLESLICEDATA(root)->border, -2);
    EXPECT_EQ((RectType{root->ScreenX, root->ScreenY, root->Width, root->Height}), c.screen);
    DELETESLICE(root);
  }
}

TEST_F(SliceEditTest, CollectionGroupsAllowTheirCodes) {
  struct Case {
    int32_t group;
    const char* file;
    std::vector<int32_t> codes;
  };
  for (const Case& c : {
           Case{-1, "choose_rpg.slice", {SL_EDITOR_SPLASH_MENU}},
           Case{-1, "data/engine/prompt_for_string.slice",
                {SL_EDITOR_PROMPT_FOR_STRING_TEXT, SL_EDITOR_PROMPT_FOR_STRING_CAPTION}},
           Case{-1, "x/thingbrowser.slice",
                {SL_EDITOR_THINGBROWSER_THINGLIST, SL_PLANK_HOLDER, SL_PLANK_MENU_SELECTABLE,
                 SL_EDITOR_THINGBROWSER_NOSCROLL_AREA, SL_EDITOR_THINGBROWSER_BACK_HOLDER,
                 SL_EDITOR_THINGBROWSER_NEW_HOLDER, SL_EDITOR_THINGBROWSER_FILTER_HOLDER,
                 SL_EDITOR_THINGBROWSER_MODE_INDICATOR, SL_EDITOR_THINGBROWSER_TYPE_QUERY,
                 SL_EDITOR_THINGBROWSER_FILTER_TEXT}},
           Case{-1, "ThingBrowser.slice", {}},
           Case{-1, "other.slice", {}},
           Case{0, "thingbrowser.slice", {}},
       }) {
    SCOPED_TRACE(c.file);
    SliceEditorSession ses;
    ses.collection_file = c.file;
    INIT_SLICE_EDITOR_FOR_COLLECTION_GROUP(ses, c.group);
    std::vector<int32_t> codes;
    for (const SpecialCodeEntry& e : ses.special_code_table)
      if (e.code) codes.push_back(e.code);
    EXPECT_EQ(codes, c.codes);
  }
}

// The game's root slice and the layers under it carry special codes that map
// mode, text boxes and scripts point to: without full access none of them
// can be deleted.
TEST_F(SliceEditorKeysTest, TheGamesSlicesCantBeDeleted) {
  SETUPGAMESLICES();
  Slice* game_root = state_game.SliceTable.Root;
  const int32_t children = game_root->NumChildren;
  ASSERT_GT(children, 0);
  // Rows: Exit, Settings, root, its first child...
  play(sequence({{kDown}, {kDown}, {kDown}, {SC_DELETE}, {kUp}, {kEnter}, {kUp}, {SC_DELETE}, {kUp}, {kEnter},
                 {kEsc}}));
  SLICE_EDITOR(game_root, 0, "", false, false);
  STOP_REPLAYING_INPUT("", 0);
  EXPECT_EQ(state_game.SliceTable.Root, game_root);
  EXPECT_EQ(game_root->NumChildren, children);
  EXPECT_EQ(game_root->Parent, nullptr);
}

}  // namespace

namespace {

std::string shown;  // the page shown before the snapshot tick
int32_t snapshot_tick = 0;
void snapshot(int32_t tick) {
  if (tick == snapshot_tick) shown = page_pic(vpage, 0, 0, 320, 200);
}
char at(int32_t x, int32_t y) { return shown[y * 321 + x]; }

TEST_F(SliceEditorKeysTest, DrawsTheRowsInTheirColours) {
  TestTree t;
  t.prot->Visible = 0;  // row 12
  snapshot_tick = 4;
  on_tick = &snapshot;
  play(sequence({{}, {}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  STOP_REPLAYING_INPUT("", 0);
  ASSERT_FALSE(shown.empty());
  // Rows 8 pixels apart from y 0, captions from x 8; " Rectangle" of row 3
  // in UI colour 1 (the mouse at 0,0 is over no Rectangle), the hidden
  // slice's " Container" in UI colour 5, the root's row (under the mouse) in 13.
  auto row_has = [](int32_t row, char colour) {
    for (int32_t y = row * 8; y < row * 8 + 8; ++y)
      for (int32_t x = 40; x < 80; ++x)
        if (at(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(row_has(3, '1'));
  EXPECT_FALSE(row_has(3, '5'));
  EXPECT_TRUE(row_has(12, '5'));
  EXPECT_FALSE(row_has(12, '1'));
  EXPECT_TRUE(row_has(2, 'D'));
  // The hint in UI colour 13 ('D') on the bottom line.
  bool hint = false;
  for (int32_t x = 8; x < 100; ++x) hint = hint || at(x, 195) == 'D';
  EXPECT_TRUE(hint);
}


namespace {

// F6 in the string prompt opens the editor on the prompt's tree as an engine
// collection with full access.
TEST_F(SliceEditorKeysTest, TheStringPromptOpensTheEditor) {
  INSTALL_SLICE_EDITOR_HOOKS();
  // The prompt reads keys from tick 1, the editor opens at its F6 (tick 2).
  // Rows: Exit, the file, Settings, the prompt's root.
  play(chords({{2, {SC_F6}}, {6, {kDown}}, {9, {kDown}}, {12, {kDown}}, {15, {kEnter}}, {18, {kEsc}}, {22, {kEsc}}}));
  std::string s = "x";
  EXPECT_FALSE(PROMPT_FOR_STRING(s, "Name?", 10));
  STOP_REPLAYING_INPUT("", 0);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].group, -1);
  EXPECT_EQ(probes[0].file, "prompt_for_string.slice");
  EXPECT_TRUE(probes[0].full_access);
  EXPECT_EQ(probes[0].last_type, slLayout);
}

}  // namespace

// The tree menu as shown after each tick, below its first row (the cursor
// row, whose colour changes every tick).
std::vector<std::string> shown_rows;
void keep_shown_rows(int32_t tick) {
  if (tick >= 3 && tick <= 4) shown_rows.push_back(page_pic(vpage, 0, 8, 64, 8 * 13));
}

TEST_F(SliceEditorKeysTest, TheFirstTickShowsEveryRow) {
  TestTree t;
  shown_rows.clear();
  on_tick = &keep_shown_rows;
  play(sequence({{}, {kEsc}}));
  SLICE_EDITOR(t.root, 0, "", false, false);
  STOP_REPLAYING_INPUT("", 0);
  ASSERT_EQ(shown_rows.size(), 2u);
  EXPECT_TRUE(shown_rows[0] == shown_rows[1]) << "first tick:\n" << shown_rows[0] << "\nsecond:\n" << shown_rows[1];
}

}  // namespace
