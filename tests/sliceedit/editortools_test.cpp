/*
 * Tests the editor's settings menu, shared function keys, saved settings and clipboard on one
 * small tree. The fixture hangs the tree below a draw root and refreshes the session's menu rows.
 * A test of the menu or keys then puts the cursor on a row, which decides the slice acted on,
 * presses keys and checks slices or session flags. The position editor and the file name prompt
 * are replaced by fakes that record calls, so no test waits for input there. Rows must be
 * refreshed before the cursor is placed, because it is found through them.
 */
#include "sliceedit/editortools.h"

#include "gamedata/gen.h"
#include "image/overlays.h"
#include "os/config.h"
#include "sliceedit/collectionfiles.h"
#include "sliceedit/sliceedit.h"
#include "sliceedit/slicetree.h"
#include "sliceedittest.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sliceedittest;

// One recorded call of the position editor. x and y point at the fields it was given, so comparing
// addresses tells which slice was to move; sized is true when size fields were passed too.
struct XYCall {
  Placed<int32_t>* x;
  Placed<int32_t>* y;
  bool sized;
  Slice* sl;
  Slice* draw_sl;
};
std::vector<XYCall> xy_calls;
// Notes its arguments and returns at once without changing a position.
void fake_xy(XYFields pos, XYFields size, Slice* sl, Slice* draw_sl, bool&, const std::string&) {
  xy_calls.push_back({pos.x, pos.y, size.x != nullptr, sl, draw_sl});
}
int32_t exports = 0;
std::string fake_export_name(const std::string&, const std::string&, std::string&, const std::string&,
                             const std::string&, bool) {
  ++exports;
  return "";
}

class EditorToolsTest : public SliceEditTest {
 protected:
  void SetUp() override {
    SliceEditTest::SetUp();
    t = std::make_unique<TestTree>();
    global_config_file = "tools.ini";
    // Both records are globals that outlive a test. Without this reset, the counts expected to be
    // 1 would depend on which tests ran before.
    xy_calls.clear();
    exports = 0;
    editor_tools_seam.SLICE_EDITOR_XY = &fake_xy;
    collection_file_seam.INPUTFILENAME = &fake_export_name;
    ses.draw_root = NEWRECTANGLESLICE(nullptr);
    SETSLICEPARENT(t->root, ses.draw_root);
    Slice* jump = t->grid;  // a slice with a child
    // Fills menu_rows and puts the cursor on jump, so a test that doesn't call point_at starts on
    // the grid.
    SLICE_EDITOR_REFRESH(ses, t->root, jump);
  }
  void TearDown() override {
    // The tree belongs to t, so it is detached first; otherwise deleting draw_root would take the
    // tree along before t.reset() comes to it.
    ORPHANSLICE(t->root);
    DELETESLICE(ses.draw_root);
    if (ses.clipboard) DELETESLICE(ses.clipboard);
    t.reset();
    SliceEditTest::TearDown();
  }

 public:
  // The cursor row onto slice sl (null: Exit Menu).
  void point_at(Slice* sl) {
    // Without a match the cursor stays where it was, so the slice must be among the current rows.
    for (size_t i = 0; i < ses.menu_rows.size(); ++i)
      if (ses.menu_rows[i].slice == sl) ses.menu_state.pt = static_cast<int32_t>(i);
  }
  std::unique_ptr<TestTree> t;  // made once the slice types are installed
  SliceEditorSession ses;
};

TEST_F(EditorToolsTest, SettingsRoundTripThroughTheConfigFile) {
  ses.show_positions = true;
  ses.show_sizes = false;
  ses.show_root = false;
  SLICE_EDITOR_SAVE_SETTINGS(ses);
  EXPECT_EQ(READ_CONFIG_STR("sliceedit.show_positions", ""), "YES");
  EXPECT_EQ(READ_CONFIG_STR("sliceedit.show_sizes", ""), "NO");
  EXPECT_EQ(READ_CONFIG_STR("sliceedit.show_root2", ""), "NO");
  SliceEditorSession fresh;
  // Loading into a new session shows that the values come from the file and not from ses.
  SLICE_EDITOR_LOAD_SETTINGS(fresh);
  EXPECT_TRUE(fresh.show_positions);
  EXPECT_FALSE(fresh.show_sizes);
  EXPECT_FALSE(fresh.show_root);

  // In place: the root key is neither read nor written.
  SliceEditorSession in_place;
  in_place.in_place = true;
  // The file holds NO for the root here, so a true that survives loading shows that the key was
  // skipped.
  in_place.show_root = true;
  SLICE_EDITOR_LOAD_SETTINGS(in_place);
  EXPECT_TRUE(in_place.show_root);
  EXPECT_TRUE(in_place.show_positions);
  in_place.show_sizes = true;
  // Sizes change to YES in the file while the root key stays NO, although this session has
  // show_root on.
  SLICE_EDITOR_SAVE_SETTINGS(in_place);
  EXPECT_EQ(READ_CONFIG_STR("sliceedit.show_root2", ""), "NO");
  EXPECT_EQ(READ_CONFIG_STR("sliceedit.show_sizes", ""), "YES");

  // Defaults when absent.
  global_config_file = "empty.ini";
  SliceEditorSession defaults;
  // Starts as false so that the true expected below can only come from loading.
  defaults.show_root = false;
  SLICE_EDITOR_LOAD_SETTINGS(defaults);
  EXPECT_FALSE(defaults.show_positions || defaults.show_sizes);
  EXPECT_TRUE(defaults.show_root);
}

TEST_F(EditorToolsTest, MenuItemsInBothViews) {
  SLICEEDITSETTINGSMENU menu;
  menu.editor = &ses;
  menu.edited_root = t->root;
  // The cursor is on the grid, which has a child, so the collapse item appears.
  menu.UPDATE();
  const std::vector<std::string> tree_view = {"[Close]",
                                              "",
                                              "Selected slice:",
                                              "Visible: YES (V)",
                                              "Collapse (hide) children: NO (H)",
                                              "Reset position & alignment (R)",
                                              "Focus view on the slice (F)",
                                              "",
                                              "Export collection (F3)",
                                              "",
                                              "Editor Settings",
                                              "Show positions: NO",
                                              "Show sizes: NO",
                                              "Show menu and slices (F4)",
                                              "Show root slice: YES (F5)",
                                              "Shift viewport... (F6)",
                                              "Show ants: YES (F7)",
                                              "Switch to 32-bit color mode (Ctrl-F3)",
                                              "Blend algorithm: Dither (Ctrl-F4)"};
  EXPECT_EQ(menu.menu, tree_view);

  SLICEEDITSETTINGSMENU detail;
  detail.editor = &ses;
  // The detail editor's menu has no export, position or size items.
  detail.in_detail_editor = true;
  // Out of range on purpose: the item then shows the number itself in place of a caption.
  ses.hide_level = 7;
  point_at(t->a);  // no children: no collapse item
  // On 32-bit pages the blend item goes away and the colour item offers 8-bit instead. The page
  // depth is global, so it is switched back after the comparison.
  SWITCH_TO_32BIT_VPAGES();
  detail.UPDATE();
  const std::vector<std::string> detail_view = {"[Close]",
                                                "",
                                                "Selected slice:",
                                                "Visible: YES (V)",
                                                "Reset position & alignment (R)",
                                                "Focus view on the slice (F)",
                                                "",
                                                "Editor Settings",
                                                "Invalid value 7 (F4)",
                                                "Show root slice: YES (F5)",
                                                "Shift viewport... (F6)",
                                                "Show ants: YES (F7)",
                                                "Switch to 8-bit color mode (Ctrl-F3)"};
  EXPECT_EQ(detail.menu, detail_view);
  SWITCH_TO_8BIT_VPAGES();

  // The collapse item without the key hint in the detail editor; no slice, no slice items.
  point_at(t->grid);
  SLICEEDITSETTINGSMENU again;
  again.editor = &ses;
  again.in_detail_editor = true;
  again.UPDATE();
  EXPECT_EQ(again.menu[4], "Collapse (hide) children: NO");
  // Row 0 has no slice, so the whole selected slice section goes, along with its blank line, and
  // the export item moves up to index 2.
  ses.menu_state.pt = 0;
  SLICEEDITSETTINGSMENU none;
  none.editor = &ses;
  none.UPDATE();
  EXPECT_EQ(none.menu[1], "");
  EXPECT_EQ(none.menu[2], "Export collection (F3)");
}

TEST_F(EditorToolsTest, EachItemsAction) {
  struct Case {
    int32_t id;
    int32_t key;
    // The result expected from EACH_TICK, where true ends the menu.
    bool closes;
    std::function<void(EditorToolsTest&)> check;
  };
  const std::vector<Case> cases = {
      {settingsClose, SC_ENTER, true, nullptr},
      {settingsVisible, SC_ENTER, false, [](EditorToolsTest& f) { EXPECT_EQ(f.t->grid->Visible, 0); }},
      {settingsHideChildren, SC_ENTER, false, [](EditorToolsTest& f) { EXPECT_NE(f.t->grid->EditorHideChildren, 0); }},
      {settingsReset, SC_ENTER, true, [](EditorToolsTest& f) { EXPECT_EQ(f.t->grid->X, 0); }},
      {settingsFocus, SC_ENTER, true, [](EditorToolsTest& f) { EXPECT_NE(f.ses.draw_root->X, 0); }},
      {settingsShowPositions, SC_ENTER, false, [](EditorToolsTest& f) { EXPECT_TRUE(f.ses.show_positions); }},
      {settingsShowSizes, SC_RIGHT, false, [](EditorToolsTest& f) { EXPECT_TRUE(f.ses.show_sizes); }},
      {settingsExport, SC_ENTER, false, [](EditorToolsTest&) { EXPECT_EQ(exports, 1); }},
      {settingsHideLevel, SC_RIGHT, false, [](EditorToolsTest& f) { EXPECT_EQ(f.ses.hide_level, 1); }},
      {settingsShowRoot, SC_ENTER, false, [](EditorToolsTest& f) { EXPECT_FALSE(f.ses.show_root); }},
      {settingsShiftView, SC_ENTER, false,
       [](EditorToolsTest& f) {
         ASSERT_EQ(xy_calls.size(), 1u);
         EXPECT_EQ(xy_calls[0].x, &f.ses.draw_root->X);
         EXPECT_FALSE(xy_calls[0].sized);
         EXPECT_EQ(xy_calls[0].draw_sl, f.ses.draw_root);
       }},
      {settingsShowAnts, SC_ENTER, false, [](EditorToolsTest& f) { EXPECT_FALSE(f.ses.show_ants); }},
      {settingsColourMode, SC_ENTER, false, [](EditorToolsTest&) { EXPECT_EQ(vpages_bitdepth, 32); }},
      {settingsBlendAlgo, SC_RIGHT, false, [](EditorToolsTest&) { EXPECT_EQ(gamedata_game.gen[genBlendAlgorithm], 1); }},
  };
  // The cases share one session, tree and game data, and changes stay in place: show_root is still
  // off when the later cases run. Each flag is therefore flipped by one case only, starting from
  // its default.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Slice* jump = nullptr;
    SLICE_EDITOR_REFRESH(ses, t->root, jump);
    point_at(t->grid);
    // Reset must bring X from 30 back to 0 and Focus must move draw_root away from 0, so both
    // start at values where the effect shows.
    t->grid->X = 30;
    ses.draw_root->X = 0;
    SLICEEDITSETTINGSMENU menu;
    menu.editor = &ses;
    menu.edited_root = t->root;
    menu.UPDATE_WRAPPER();
    // Starting at -1 makes the assertion below fail for an item that is missing or can't be
    // selected, instead of pressing the key on some other row.
    menu.state.pt = -1;
    for (size_t i = 0; i < menu.itemids.size(); ++i)
      if (menu.itemids[i] == c.id && menu.selectable[i]) menu.state.pt = static_cast<int32_t>(i);
    ASSERT_GE(menu.state.pt, 0);
    press_now({c.key});
    EXPECT_EQ(menu.EACH_TICK(), c.closes);
    // The items that change a setting or the slice and keep the menu open ask for a rebuild.
    // Export and the viewport shift leave the captions as they are.
    const bool changes = !c.closes && c.id != settingsExport && c.id != settingsShiftView;
    EXPECT_EQ(menu.state.need_update != 0, changes);
    if (c.check) c.check(*this);
    // The blend case follows the colour case, and its item exists on 8-bit pages only, so the
    // depth must be back before the next menu is built.
    if (vpages_bitdepth == 32) SWITCH_TO_8BIT_VPAGES();
  }
}

TEST_F(EditorToolsTest, SharedKeys) {
  point_at(t->a);
  MenuState view;
  press_now({SC_V});
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  EXPECT_EQ(t->a->Visible, 0);
  EXPECT_NE(view.need_update, 0);

  // V waits while the view has an update pending; F3 alone does nothing.
  press_now({SC_V, SC_F3});
  // V toggles, so if it were taken a second time here the slice would be visible again.
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  EXPECT_EQ(t->a->Visible, 0);
  EXPECT_EQ(vpages_bitdepth, 8);

  view.need_update = 0;
  press_now({SC_F4, SC_F7});
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  EXPECT_EQ(ses.hide_level, 1);
  EXPECT_FALSE(ses.show_ants);
  // Unlike V, these two keys ask for no update of the view.
  EXPECT_EQ(view.need_update, 0);

  // Ctrl+F4 on 8-bit pages steps the blend algorithm with its overlay, wrapping.
  gamedata_game.gen[genBlendAlgorithm] = 2;
  press_now({SC_CTRL, SC_F4});
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  EXPECT_EQ(gamedata_game.gen[genBlendAlgorithm], 0);
  EXPECT_EQ(overlay_message, "Blending with Dither");
  // Still 1 from the plain F4 above: with Ctrl held, F4 must not step the hide level as well.
  EXPECT_EQ(ses.hide_level, 1);

  // Ctrl+F3 switches to 32-bit pages; Ctrl+F4 then does nothing.
  press_now({SC_CTRL, SC_F3});
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  EXPECT_EQ(vpages_bitdepth, 32);
  // The message from the 8-bit step is still there, and leaving it would make the check for no new
  // message fail.
  overlay_message.clear();
  press_now({SC_CTRL, SC_F4});
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  EXPECT_EQ(gamedata_game.gen[genBlendAlgorithm], 0);
  EXPECT_EQ(overlay_message, "");
  SWITCH_TO_8BIT_VPAGES();

  // F6 moves the whole view.
  press_now({SC_F6});
  SLICE_EDITOR_COMMON_FUNCTION_KEYS(ses, t->root, view, false);
  ASSERT_EQ(xy_calls.size(), 1u);
  // The field passed is draw_root's own Y, so a move takes the tree below it along.
  EXPECT_EQ(xy_calls[0].y, &ses.draw_root->Y);
}

// Lists the direct children in sibling order as pointers to the live slices; the list doesn't
// follow later changes to the tree.
std::vector<Slice*> children(Slice* sl) {
  std::vector<Slice*> list;
  for (Slice* ch = sl->FirstChild; ch; ch = ch->NextSibling) list.push_back(ch);
  return list;
}

TEST_F(EditorToolsTest, CopyKeepsSpecialSlicesOnlyWhenAllowed) {
  // holder carries the three things that depend on access: protection on itself, a lookup code on
  // its first child and the special type on its last.
  Slice* holder = NEWSLICEOFTYPE(slContainer, t->a);
  holder->Protect = -1;
  Slice* coded = NEWSLICEOFTYPE(slContainer, holder, SL_PLANK_HOLDER);
  Slice* special = NEWSLICEOFTYPE(slSpecial, holder);
  (void)coded;
  (void)special;
  for (bool full : {false, true}) {
    SCOPED_TRACE(full);
    ses.full_access = full;
    SLICE_EDITOR_COPY(ses, t->a, t->root);
    ASSERT_NE(ses.clipboard, nullptr);
    // The second pass copies onto a filled clipboard and the count is still 1, so a copy replaces
    // the old contents instead of adding to them.
    ASSERT_EQ(ses.clipboard->NumChildren, 1);
    // The clipboard slice only holds what was copied: its first child is the copy of a, and that
    // one's first child is the copy of holder.
    Slice* copy = ses.clipboard->FirstChild->FirstChild;
    ASSERT_NE(copy, nullptr);
    // Without full access, protection and code become 0 and the special slice becomes a plain
    // container; with it, all three are kept.
    EXPECT_EQ(copy->Protect != 0, full);
    EXPECT_EQ(copy->FirstChild->Lookup, full ? SL_PLANK_HOLDER : 0);
    EXPECT_EQ(copy->LastChild->SliceType, full ? slSpecial : slContainer);
  }
  // A clean subtree keeps its codes without full access.
  ses.full_access = false;
  t->a->Lookup = 5;
  SLICE_EDITOR_COPY(ses, t->g1, t->root);
  EXPECT_EQ(ses.clipboard->FirstChild->SliceType, slRectangle);
  EXPECT_EQ(t->a->NumChildren, 1);  // copying leaves the tree alone
}

TEST_F(EditorToolsTest, PasteKeepsTheClipboardsOrder) {
  // Nothing copied: nothing happens.
  SLICE_EDITOR_PASTE(ses, t->a, t->root);
  EXPECT_EQ(t->root->NumChildren, 6);

  // Copy on Exit Menu: the whole root; paste before a slice inserts copies of
  // every child there, in order; a second paste does it again.
  SLICE_EDITOR_COPY(ses, nullptr, t->root);
  // These pointers stay good because pasting puts copies beside the originals, so the list also
  // serves the check after the second paste.
  const std::vector<Slice*> before = children(t->root);
  SLICE_EDITOR_PASTE(ses, t->panel, t->root);
  std::vector<Slice*> after = children(t->root);
  ASSERT_EQ(after.size(), 12u);
  EXPECT_EQ(after[0], t->a);
  EXPECT_EQ(after[1], t->grid);
  // The copies take places 2 to 7, right before panel, which moves from 2 to 8. Comparing types
  // place by place would show a reversed order.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[2 + i]->SliceType, before[i]->SliceType) << i;
  EXPECT_EQ(after[7]->Lookup, SL_PLANK_HOLDER);  // the copy of special
  EXPECT_EQ(after[8], t->panel);
  // Pasting clones the clipboard's children rather than moving them, which is what lets the next
  // paste give all six again.
  EXPECT_EQ(ses.clipboard->NumChildren, 6);
  // A null target appends to the root, which grows from 12 to 18 children with the new copies at
  // 12 to 17.
  SLICE_EDITOR_PASTE(ses, nullptr, t->root);
  after = children(t->root);
  ASSERT_EQ(after.size(), 18u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(after[12 + i]->SliceType, before[i]->SliceType) << i;
  EXPECT_EQ(ses.clipboard->NumChildren, 6);
}

}  // namespace
