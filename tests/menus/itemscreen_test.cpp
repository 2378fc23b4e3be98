#include "menus/itemscreen.h"

#include "../ui/uitest.h"
#include "gamedata/binstring.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/item.h"
#include "gfx/allmodex.h"
#include "input/keys.h"
#include "menus/autosort.h"
#include "menus/itemuse.h"
#include "menus/oobtarget.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/inventory.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The five numbers differ, so a recorded list of played sounds tells which setting each one came
// from.
constexpr int32_t kAccept = 10, kCancel = 11, kCursor = 12, kLearnedSfx = 13, kNotLearnedSfx = 14;

// One occupied inventory slot. Equality lets whole inventories be compared in one check, and the
// stream operator makes a failed comparison readable.
struct Held {
  int32_t slot, id, num;
  bool operator==(const Held&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Held& h) { return os << "{" << h.slot << ": " << h.id << " x" << h.num << "}"; }

// Items: 0 Potion (heals through the picker, used up), 1 Key (never
// discarded), 2 Rock (no use), 3 Map (text box 9, used up), 4 a name of
// format directives.
class ItemScreenTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    // Builds an item record: the name first, then the given {index, value} pairs written over the
    // buffer. Word 51 holds the attack number plus 1, or a text box number negated, so 1 is attack
    // 0 and -9 is box 9. In word 73, 1 means used up and 2 never discarded.
    auto item = [](const std::string& name, std::vector<std::pair<int32_t, int32_t>> words) {
      std::vector<int32_t> buf(240, 0);
      WRITEBADBINSTRING(name, buf, 0, 8, 0);
      buf[210] = 9;
      for (auto [w, v] : words) buf[w] = v;
      return buf;
    };
    AttackDefinition heal = attack(3, 0, 0);
    AttackDefinition all = attack(3, 0, 1);       // 1: every valid target
    AttackDefinition either = attack(3, 0, 2);    // 2: one or all
    AttackDefinition revive = attack(10, 0, 0);   // the dead only
    std::vector<std::vector<int32_t>> atks;
    // The order here gives the attacks their numbers, which the picker tests use: 0 one target, 1
    // all targets, 2 one or all, 3 the dead only.
    for (const AttackDefinition& a : {heal, all, either, revive}) {
      std::vector<int32_t> buf(attack_buffer_size(), 0);
      INITATTACKDATA(buf);
      pack_attack_data(a, buf);
      atks.push_back(buf);
    }
    const AttackLumps lumps = attack_lumps(atks);
    ASSERT_EQ(GameBuilder()
                  .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                  .add_lump("quest.itm", item_lump({item("Potion", {{51, 1}, {73, 1}}), item("Key", {{73, 2}}),
                                                    item("Rock", {}), item("Map", {{51, -9}, {73, 1}}),
                                                    item("%s%n%x", {})},
                                                   480))
                  .add_lump("quest.dt6", lumps.dt6)
                  .add_lump("attack.bin", lumps.attack_bin)
                  .write_rpgdir(workingdir),
              "");
    // These are highest numbers, not counts: five items give 4 and four attacks give 3.
    gamedata_game.gen[genHighestItem] = 4;
    gamedata_game.gen[genHighestAttack] = 3;
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    gamedata_game.gen[genTargetChosenSound] = kLearnedSfx;
    gamedata_game.gen[genTargetCancelSound] = kNotLearnedSfx;
    // The last slot is included, so 11 gives twelve slots and twelve planks.
    gamedata_game.gen[genLastInventorySlot] = 11;
    // The party is global; without this, heroes set by an earlier test would still be there as
    // targets.
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    set_inventory({});
  }
  void TearDown() override {
    // A test that stops at a failed assertion leaves its screen open. The tree is closed here,
    // before the base class takes down what it set up.
    if (st_.m) ITEM_SCREEN_CLOSE(st_);
    UiTest::TearDown();
  }
  static AttackDefinition attack(int32_t targ_class, int32_t target_stat, int32_t targ_set) {
    AttackDefinition a;
    a.targ_class = targ_class;
    a.target_stat = target_stat;
    a.targ_set = targ_set;
    a.transmog_enemy = -1;
    return a;
  }
  // Replaces the whole inventory: slots not listed become empty. The captions are refreshed last,
  // over every slot, since the slots are written with placeholder captions.
  static void set_inventory(const std::vector<Held>& held) {
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{false, 0, 0, "           ", 0};
    for (const Held& h : held) state_play.inventory[h.slot] = InventorySlot{true, h.id, h.num, "", 0};
    for (int32_t s = 0; s <= inventoryMax; ++s) UPDATE_INVENTORY_CAPTION(s);
  }
  // Lists the occupied slots in ascending order, so expected lists must be written in that order
  // too.
  static std::vector<Held> held() {
    std::vector<Held> out;
    for (int32_t i = 0; i <= inventoryMax; ++i)
      if (state_play.inventory[i].used) out.push_back({i, state_play.inventory[i].id, state_play.inventory[i].num});
    return out;
  }
  // Planks carry their slot number in Extra[0]. The buttons hold -1 there, so a slot number can't
  // match one of them.
  Slice* plank(int32_t slot) { return FIND_PLANK_BY_EXTRA_ID(st_, 0, slot); }
  Slice* button(int32_t code) { return LOOKUPSLICE(code, st_.m); }
  int32_t plank_count() {
    Slice* list = LOOKUPSLICE(SL_ITEM_ITEMLIST, st_.m);
    // -1 keeps a missing list apart from a list without planks.
    return list ? list->NumChildren : -1;
  }
  // The description box's text (the tree's last top slice).
  std::string desc() {
    Slice* strip = st_.m->LastChild;
    return GETTEXTSLICEDATA(strip->FirstChild->FirstChild)->s;
  }
  // One tick with these keys newly down.
  bool tick(std::vector<int32_t> scancodes = {}) {
    press_now(scancodes);
    // True means the screen is to end, as after Esc, the exit button or an item that opens a text
    // box.
    return ITEM_SCREEN_TICK(st_);
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }

  fakesound::FakeSoundRig sound_;
  ItemScreenState st_;
  // Static because the tick callback that reads it is a lambda without captures.
  static inline int32_t drag_ = 0;
};

TEST_F(ItemScreenTest, OpeningMakesAPlankPerSlotWithTheCursorOnTheExitButton) {
  set_inventory({{0, 0, 3}, {4, 1, 1}});
  ITEM_SCREEN_OPEN(st_);
  EXPECT_EQ(plank_count(), 12);
  ASSERT_NE(st_.cur, nullptr);
  EXPECT_EQ(st_.cur->Lookup, SL_ITEM_EXITBUTTON);
  EXPECT_EQ(st_.cur->Extra[0], -1);
  for (int32_t s = 0; s <= 11; ++s) ASSERT_NE(plank(s), nullptr) << s;
  EXPECT_EQ(sounds(), std::vector<int32_t>{kAccept});
  // The screen's codes and a plank's.
  Slice* exit_text = button(SL_ITEM_EXITBUTTON)->LastChild;
  EXPECT_EQ(GETTEXTSLICEDATA(exit_text)->s, "DONE");
  EXPECT_EQ(GETTEXTSLICEDATA(button(SL_ITEM_SORTBUTTON)->LastChild)->s, "AUTOSORT");
  EXPECT_EQ(GETTEXTSLICEDATA(button(SL_ITEM_TRASHBUTTON)->LastChild)->s, "TRASH");
  EXPECT_EQ(GETTEXTSLICEDATA(plank(0)->FirstChild->NextSibling)->s, "Potion");
  // The count is drawn after a character 1; an empty slot, such as slot 1 below, has no count text
  // at all.
  EXPECT_EQ(GETTEXTSLICEDATA(plank(0)->LastChild)->s, "\x01 3");
  EXPECT_EQ(GETTEXTSLICEDATA(plank(1)->LastChild)->s, "");
}

TEST_F(ItemScreenTest, TheUseActionByCursorAndSelection) {
  struct Case {
    const char* what;
    int32_t cursor;    // a slot, or a button's lookup code
    int32_t selected;  // a slot, or -1 for none
    std::vector<Held> after;
    bool quit, refresh, still_selected;
    std::vector<int32_t> sounds;
  };
  const std::vector<Held> start = {{0, 0, 3}, {2, 2, 1}, {4, 1, 1}};
  // Pressing sort with something selected only drops the selection; the sort itself needs a press
  // with nothing selected. It then closes the gaps, moving the Key from slot 4 to 1. In "swap",
  // the Potions from slot 0 and the Rock from slot 2 change places. Swapping into an empty slot is
  // simply a move.
  const std::vector<Case> cases = {
      {"exit", SL_ITEM_EXITBUTTON, 0, start, true, false, true, {}},
      {"sort drops the selection", SL_ITEM_SORTBUTTON, 2, start, false, false, false, {}},
      {"sort", SL_ITEM_SORTBUTTON, -1, {{0, 0, 3}, {1, 1, 1}, {2, 2, 1}}, false, true, false, {kAccept}},
      {"trash", SL_ITEM_TRASHBUTTON, 2, {{0, 0, 3}, {4, 1, 1}}, false, true, true, {kAccept}},
      {"trash refuses a key item", SL_ITEM_TRASHBUTTON, 4, start, false, true, true, {}},
      {"trash with nothing selected", SL_ITEM_TRASHBUTTON, -1, start, false, false, false, {}},
      {"an item is picked", 2, -1, start, false, false, true, {}},
      {"swap", 2, 0, {{0, 2, 1}, {2, 0, 3}, {4, 1, 1}}, false, true, false, {}},
      {"swap into an empty slot", 7, 4, {{0, 0, 3}, {2, 2, 1}, {7, 1, 1}}, false, true, false, {}},
      {"a second press on an unusable item drops it", 2, 2, start, false, true, false, {}},
      {"a second press on an empty slot keeps it", 5, 5, start, false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_inventory(start);
    ITEM_SCREEN_OPEN(st_);
    // Drops the accept sound of opening, so that just the action's own sounds are compared.
    fakesound::calls.clear();
    // Button lookup codes are negative and slots start at 0, so the sign tells which of the two a
    // case means.
    st_.cur = c.cursor < 0 ? button(c.cursor) : plank(c.cursor);
    st_.selected = c.selected >= 0 ? plank(c.selected) : nullptr;
    ITEM_SCREEN_USE_ACTION(st_);
    EXPECT_EQ(held(), c.after);
    EXPECT_EQ(st_.quit, c.quit);
    EXPECT_EQ(st_.refresh, c.refresh);
    // An action that asks for a rebuild must also ask to keep the cursor, or the rebuild would put
    // it back on the top left plank.
    if (c.refresh) {
      EXPECT_TRUE(st_.keepcursor);
    }
    EXPECT_EQ(st_.selected != nullptr, c.still_selected);
    EXPECT_EQ(sounds(), c.sounds);
    // The next case sets a new inventory and opens its own tree, so this one has to be closed
    // inside the loop.
    ITEM_SCREEN_CLOSE(st_);
  }
}

TEST_F(ItemScreenTest, TheDiscardLineShowsWhileTheCursorRestsOnTrash) {
  set_inventory({{0, 0, 3}, {1, 1, 1}});
  gamedata_game.gen[genItemCountDisplay] = 1;  // hide counts of 1
  ITEM_SCREEN_OPEN(st_);
  for (auto [slot, want] : {std::pair{0, "Discard Potion\x01 3"}, std::pair{1, "Cannot Discard Key!"}}) {
    // The line is about the selected item but appears only with the cursor on the trash button, so
    // both must be set before the texts are expanded.
    st_.selected = plank(slot);
    st_.cur = button(SL_ITEM_TRASHBUTTON);
    ITEM_SCREEN_EXPAND_TEXTS(st_);
    EXPECT_EQ(desc(), want);
  }
  // The Key is still selected here; moving the cursor off the button is enough to blank the line.
  st_.cur = plank(5);
  ITEM_SCREEN_EXPAND_TEXTS(st_);
  EXPECT_EQ(desc(), "");
}

// The name must arrive with its percent signs intact, both on the plank and inside the longer
// discard line, so it can't be passed as a format string.
TEST_F(ItemScreenTest, GameTextsAreInsertedAsTheyStand) {
  set_inventory({{2, 4, 1}});
  ITEM_SCREEN_OPEN(st_);
  EXPECT_EQ(GETTEXTSLICEDATA(plank(2)->FirstChild->NextSibling)->s, "%s%n%x");
  st_.selected = plank(2);
  st_.cur = button(SL_ITEM_TRASHBUTTON);
  ITEM_SCREEN_EXPAND_TEXTS(st_);
  EXPECT_EQ(desc(), "Discard %s%n%x\x01 1");
}

TEST_F(ItemScreenTest, AClickMovesTheCursorAndASecondClickActs) {
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  set_inventory({{0, 2, 1}});
  ITEM_SCREEN_OPEN(st_);
  Slice* target = plank(0);
  ASSERT_NE(target, nullptr);
  // Aims at the middle of the plank, using the screen position that opening has already worked
  // out.
  uitest::mouse.x = target->ScreenX + target->Width / 2;
  uitest::mouse.y = target->ScreenY + target->Height / 2;
  // A click takes two ticks, one that sees the button down and one that sees it up again.
  auto click = [&] {
    uitest::mouse_down(1);
    tick();
    uitest::mouse_up(1);
    tick();
  };
  fakesound::calls.clear();
  click();
  EXPECT_EQ(st_.cur, target);
  EXPECT_EQ(st_.selected, nullptr);
  EXPECT_EQ(sounds(), std::vector<int32_t>{kCursor});
  click();
  EXPECT_EQ(st_.selected, target) << "a click on the cursor plank acts as the use key";
  // A click on the exit button acts at once.
  Slice* exit = button(SL_ITEM_EXITBUTTON);
  uitest::mouse.x = exit->ScreenX + exit->Width / 2;
  uitest::mouse.y = exit->ScreenY + exit->Height / 2;
  uitest::mouse_down(1);
  // The press alone doesn't end the screen; the release does.
  EXPECT_FALSE(tick());
  uitest::mouse_up(1);
  EXPECT_TRUE(tick());
}

TEST_F(ItemScreenTest, ATextBoxItemEndsTheScreenWithItsBox) {
  set_inventory({{0, 3, 2}});
  ITEM_SCREEN_OPEN(st_);
  // Cursor and selection on the same plank stand for an item already picked, so the next Enter
  // uses it.
  st_.cur = plank(0);
  st_.selected = plank(0);
  EXPECT_TRUE(tick({SC_ENTER}));
  EXPECT_EQ(st_.textbox, 9);
  // One of the two Maps is used up, though the screen ends at once.
  EXPECT_EQ(held(), (std::vector<Held>{{0, 3, 1}}));
}

TEST_F(ItemScreenTest, F8RebuildsAfterAnEditorThatDeletedPlanks) {
  set_inventory({{0, 0, 3}});
  ITEM_SCREEN_OPEN(st_);
  // All three pointers are set to planks that the editor step below deletes, so a rebuild that
  // still followed one of them would touch freed memory.
  st_.cur = plank(3);
  st_.selected = plank(0);
  st_.hover = plank(1);
  // Runs when the tick sees F8 and gets the tree's root, so it can change the tree as a user of
  // the editor might.
  item_screen_editor_seam = [](Slice*& root) {
    DELETESLICECHILDREN(LOOKUPSLICE(SL_ITEM_ITEMLIST, root));
    Slice* sort = LOOKUPSLICE(SL_ITEM_SORTBUTTON, root);
    DELETESLICE(sort);
  };
  EXPECT_FALSE(tick({SC_F8}));
  EXPECT_EQ(plank_count(), 12);
  ASSERT_NE(st_.cur, nullptr);
  EXPECT_EQ(st_.cur->Lookup, SL_ITEM_EXITBUTTON);
  EXPECT_EQ(st_.selected, nullptr);
  // With the sort button gone the keys still move and act.
  EXPECT_FALSE(tick({SC_RIGHT}));
  // With nothing selected and the sort button gone, neither a move nor a use may end the screen.
  EXPECT_FALSE(tick({SC_ENTER}));
}

TEST_F(ItemScreenTest, F8RebuildsPlanksTheEditorChangedAnew) {
  set_inventory({{0, 0, 3}});
  ITEM_SCREEN_OPEN(st_);
  item_screen_editor_seam = [](Slice*& root) {
    Slice* first = LOOKUPSLICE(SL_ITEM_ITEMLIST, root)->FirstChild;
    // The plank stays in place but no longer looks like its template. Reusing it would keep the
    // padding of 30; the rebuild must bring back 4.
    first->PaddingLeft = 30;
    CHANGERECTANGLESLICE(first->FirstChild, -2, -5, 7);
  };
  EXPECT_FALSE(tick({SC_F8}));
  Slice* first = plank(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->PaddingLeft, 4);
  EXPECT_EQ(GETRECTANGLESLICEDATA(first->FirstChild)->fgcol, 19);
  EXPECT_EQ(GETTEXTSLICEDATA(first->FirstChild->NextSibling)->s, "Potion");
}

TEST_F(ItemScreenTest, ACollectionWithoutListOrButtonsIsAccepted) {
  // The game's own screen: one plain container.
  Slice* own = NEWSLICEOFTYPE(slContainer, nullptr);
  // A collection saved under this name in the game's directory is used in place of the default
  // one. It has neither a list nor buttons, so the cursor has nothing to rest on.
  SLICESAVETOFILE(own, workingdir + "/slicetree_1_0.reld");
  DELETESLICE(own);
  ITEM_SCREEN_OPEN(st_);
  EXPECT_EQ(st_.cur, nullptr);
  LogWatch log;
  EXPECT_FALSE(tick({SC_ENTER}));
  EXPECT_TRUE(log.has("item_screen_use_action: no cursor ptr"));
  EXPECT_FALSE(tick({SC_DOWN}));
  // Leaving must work even without a cursor.
  EXPECT_TRUE(tick({SC_ESC}));
}

// Everything a rebuild leaves in one slice that a draw, a lookup, a script or
// the slice editor can see, one line per slice in tree order.
std::vector<std::string> describe_tree(Slice* root) {
  std::vector<std::string> out;
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root)) {
    std::ostringstream os;
    os << sl->SliceType << " lookup " << sl->Lookup << " at " << sl->X << "," << sl->Y << " screen " << sl->ScreenX
       << "," << sl->ScreenY << " size " << sl->Width << "x" << sl->Height << " vis " << sl->Visible << " clip "
       << sl->Clip << " fill " << sl->Fill << "/" << sl->FillMode << " clamp " << sl->ClampHoriz << sl->ClampVert
       << " pad " << sl->PaddingTop << sl->PaddingLeft << sl->PaddingRight << sl->PaddingBottom << " extra "
       << sl->Extra[0] << "," << sl->Extra[1] << "," << sl->Extra[2] << " kids " << sl->NumChildren << " handle "
       << sl->TableSlot << " protect " << sl->Protect;
    // Text and rectangle slices carry extra data of their own; for other types the common fields
    // are all that is compared.
    if (sl->SliceType == slText) {
      const TextSliceData& d = *GETTEXTSLICEDATA(sl);
      os << " text '" << d.s << "' from '" << d.s_orig << "' col " << d.col << " bg " << d.bgcol << " outline "
         << d.outline << " wrap " << d.wrap << " lines " << d.line_count << "/" << d.first_line << "/"
         << d.line_limit << " tog " << d.insert_tog;
    } else if (sl->SliceType == slRectangle) {
      const RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
      os << " rect fg " << d.fgcol << " bg " << d.bgcol << " border " << d.border << " style " << d.style
         << " trans " << d.translucent;
    }
    out.push_back(os.str());
  }
  return out;
}

// Gives a slice's position in tree order, so that cursors of two different trees can be compared.
// A null target, or one outside the tree, gives -1.
int32_t tree_index(Slice* root, Slice* target) {
  int32_t i = 0;
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root), ++i)
    if (sl == target) return i;
  return -1;
}

TEST_F(ItemScreenTest, ARebuildLeavesTheTreeAFreshScreenBuilds) {
  struct Case {
    const char* what;
    std::vector<Held> before;
    int32_t last_before;
    std::vector<Held> after;
    int32_t last_after;
    bool sort;  // then sorted
    bool new_plank_collection;
  };
  const std::vector<Held> some = {{0, 0, 3}, {2, 2, 1}, {4, 1, 1}, {9, 3, 12}};
  const std::vector<Case> cases = {
      {"unchanged", some, 11, some, 11, false, false},
      {"items swapped", some, 11, {{0, 2, 1}, {2, 0, 3}, {4, 1, 1}, {9, 3, 12}}, 11, false, false},
      {"an item discarded and one gained", some, 11, {{0, 0, 3}, {2, 2, 1}, {5, 4, 1}, {9, 3, 12}}, 11, false,
       false},
      {"sorted", some, 11, some, 11, true, false},
      {"emptied", some, 11, {}, 11, false, false},
      {"filled from empty", {}, 11, some, 11, false, false},
      {"the inventory grows", some, 5, some, 14, false, false},
      {"the inventory shrinks", some, 14, {{0, 0, 3}, {2, 2, 1}, {4, 1, 1}}, 5, false, false},
      {"the plank collection changed", some, 11, some, 11, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case saves its own plank collection here; removing it lets every case start from
    // the default planks.
    std::filesystem::remove(workingdir + "/slicetree_2_0.reld");
    gamedata_game.gen[genLastInventorySlot] = c.last_before;
    set_inventory(c.before);
    ITEM_SCREEN_OPEN(st_);
    // Leave marks on the planks: the cursor and a selection over item planks,
    // the state colours that go with them, and draws (the list's planks one
    // more than the screen's own slices).
    for (int32_t slot : {0, 2, 4}) {
      // The plank the cursor leaves is updated as well as the new one, as its colours depend on
      // whether the cursor is on it.
      Slice* was = st_.cur;
      st_.cur = plank(slot);
      UPDATE_ITEM_PLANK(was, st_);
      UPDATE_ITEM_PLANK(st_.cur, st_);
    }
    st_.selected = plank(2);
    UPDATE_ITEM_PLANK(st_.selected, st_);
    DRAWSLICE(st_.m, vpage);
    DRAWSLICE(LOOKUPSLICE(SL_ITEM_ITEMLIST, st_.m), vpage);
    if (c.new_plank_collection) {
      // Saves a changed plank collection while the screen is open. The planks already built no
      // longer fit the template, so the refresh may not keep their old look.
      Slice* own = NEWSLICEOFTYPE(slContainer, nullptr);
      LOAD_SLICE_COLLECTION(own, 2, 0);
      Slice* holder = LOOKUPSLICE(SL_PLANK_HOLDER, own);
      CHANGERECTANGLESLICE(holder->FirstChild, -2, -5, 7);
      holder->PaddingLeft = 9;
      SLICESAVETOFILE(own, workingdir + "/slicetree_2_0.reld");
      DELETESLICE(own);
    }
    gamedata_game.gen[genLastInventorySlot] = c.last_after;
    set_inventory(c.after);
    if (c.sort) INVENTORY_AUTOSORT();
    // Noted after the sort but before the refresh, to show below that the refresh itself moved no
    // items.
    const std::vector<Held> now = held();
    ITEM_SCREEN_REFRESH(st_);
    // As the next frame leaves both (the screen's own slices keep the
    // positions of earlier draws).
    DRAWSLICE(st_.m, vpage);
    const std::vector<std::string> rebuilt = describe_tree(st_.m);
    const int32_t cursor = tree_index(st_.m, st_.cur);
    EXPECT_EQ(st_.selected, nullptr);
    EXPECT_EQ(st_.hover, nullptr);
    // Only the lines of text and the cursor's index are kept, so the fresh screen is built with
    // the first tree already gone.
    ITEM_SCREEN_CLOSE(st_);

    ASSERT_EQ(held(), now);
    ItemScreenState fresh;
    ITEM_SCREEN_OPEN(fresh);
    DRAWSLICE(fresh.m, vpage);
    const std::vector<std::string> want = describe_tree(fresh.m);
    ASSERT_EQ(rebuilt.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(rebuilt[i], want[i]) << "slice " << i;
    // Nothing asked to keep the cursor, so the rebuilt screen must place it where a newly opened
    // one does.
    EXPECT_EQ(cursor, tree_index(fresh.m, fresh.cur));
    ITEM_SCREEN_CLOSE(fresh);
  }
}

// A rebuild as its steps read without kept planks: the item planks deleted and
// every slot's plank copied from the template again.
void rebuild_afresh(ItemScreenState& st) {
  // The selection has to be saved while the old planks exist; the next steps clear the pointers
  // and delete the planks.
  if (st.keepcursor) SAVE_PLANK_SELECTION(st);
  st.cur = st.hover = st.selected = nullptr;
  st.looks.clear();
  PLANK_MENU_CLEAR(st.m, SL_ITEM_ITEMLIST);
  Slice* templ = NEWSLICEOFTYPE(slSpecial, nullptr);
  LOAD_SLICE_COLLECTION(templ, 2, 0);
  for (int32_t slot = 0; slot <= LAST_INV_SLOT(); ++slot) {
    // The callback gets a pointer, so it is handed a copy and the loop's own counter stays out of
    // reach.
    int32_t s = slot;
    Slice* plank = PLANK_MENU_APPEND(st.m, SL_ITEM_ITEMLIST, templ, &EXPANDTEXTITEMSLOT, &s, &st);
    if (!plank) continue;
    // The slot number is what later look-ups go by, including finding the cursor's plank again
    // after a rebuild.
    plank->Extra[0] = slot;
    UPDATE_ITEM_PLANK(plank, st);
  }
  for (int32_t code : {SL_ITEM_EXITBUTTON, SL_ITEM_SORTBUTTON, SL_ITEM_TRASHBUTTON})
    if (Slice* button = LOOKUPSLICE(code, st.m)) {
      button->Extra[0] = -1;
      UPDATE_ITEM_PLANK(button, st);
    }
  DELETESLICE(templ);
  // The new planks get their screen positions from this draw. Choosing the top left plank and
  // scrolling to the cursor both go by position, so it has to come first.
  DRAWSLICE(st.m, vpage);
  if (st.keepcursor) {
    RESTORE_PLANK_SELECTION(st);
    st.keepcursor = false;
  } else {
    st.cur = TOP_LEFT_PLANK(st);
  }
  // The planks were coloured while there was no cursor, so the one that now has it is updated once
  // more.
  if (st.cur) UPDATE_ITEM_PLANK(st.cur, st);
  ITEM_SCREEN_EXPAND_TEXTS(st);
  if (st.cur) UPDATE_PLANK_SCROLLING(st);
}

// The reverse of tree_index: it turns a position back into a slice of the given tree. A negative
// index or one past the end gives null.
Slice* slice_at(Slice* root, int32_t index) {
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root))
    if (index-- == 0) return sl;
  return nullptr;
}

// Two screens take the same steps from the same inventory: one rebuilds as
// the screen does (filling in the planks it kept), the other copies every
// plank anew; after each step both trees, cursors and inventories agree.
TEST_F(ItemScreenTest, KeptPlanksMatchPlanksCopiedAnewAfterRandomSteps) {
  // The fixed seed gives the same steps on every run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const int32_t lasts[] = {2, 5, 11, 14, 29, 0};  // 0: the whole inventory
  auto fill = [&](int32_t last, int32_t mode) {
    std::vector<Held> held;
    for (int32_t slot = 0; slot <= last; ++slot) {
      // Mode 0 takes no slot, mode 2 takes every slot and mode 3 takes about one in three.
      const bool take = mode == 1 ? slot == pick(0, last) : mode == 2 ? true : mode == 3 && pick(0, 2) == 0;
      // The numbers 0 to 4 are the fixture's five items. About a third of the stacks hold 99, the
      // others 1 to 12.
      if (take) held.push_back({slot, pick(0, 4), pick(1, 3) == 1 ? 99 : pick(1, 12)});
    }
    set_inventory(held);
  };
  for (int32_t run = 0; run < 24; ++run) {
    gamedata_game.gen[genLastInventorySlot] = lasts[pick(0, 5)];
    // Asks LAST_INV_SLOT rather than the raw setting, in which 0 stands for the whole inventory.
    fill(LAST_INV_SLOT(), pick(0, 3));  // empty, one item, full or some
    ItemScreenState kept, afresh;
    ITEM_SCREEN_OPEN(kept);
    ITEM_SCREEN_OPEN(afresh);
    // This screen is to copy every plank anew, so what it remembered about its planks for reuse
    // when it opened is dropped.
    afresh.planks.clear();
    afresh.plank_form.reset();
    for (int32_t step = 0; step < 30; ++step) {
      // One step, chosen once and taken by both screens from the same inventory.
      const int32_t kind = pick(0, 9);
      std::vector<int32_t> targets;  // tree positions of planks and buttons
      // Positions are collected instead of pointers, since one random choice has to name the
      // matching slice in both trees.
      for (Slice* sl = kept.m; sl; sl = NEXTDESCENDENT(sl, kept.m))
        if (IS_ITEM_PLANK(sl)) targets.push_back(tree_index(kept.m, sl));
      const int32_t target = targets.empty() ? -1 : targets[pick(0, static_cast<int32_t>(targets.size()) - 1)];
      // All random values are drawn before either screen acts. Drawing inside the step would give
      // the second screen other numbers than the first.
      const int32_t change = pick(0, 6), a = pick(0, 40), b = pick(0, 40), id = pick(0, 4), last = lasts[pick(0, 5)];
      const bool keepcursor = pick(0, 1);
      // Both screens work on the same globals. Each take starts by putting this copy back, or the
      // second screen would start from what the first one left.
      const auto inventory = state_play.inventory;
      const int32_t last_before = gamedata_game.gen[genLastInventorySlot];
      auto take = [&](ItemScreenState& st, void (*rebuild)(ItemScreenState&)) {
        state_play.inventory = inventory;
        gamedata_game.gen[genLastInventorySlot] = last_before;
        // -1 covers both no cursor and a cursor on a button.
        const int32_t s = st.cur ? st.cur->Extra[0] : -1;
        // Potion (0) and Map (3) do something when used, one opening the picker and the other a
        // text box. A use of such an item when it is already selected is turned into an inventory
        // change instead.
        const bool usable_item = s >= 0 && s <= inventoryMax && state_play.inventory[s].used &&
                                 (state_play.inventory[s].id == 0 || state_play.inventory[s].id == 3);
        if (kind <= 3 && target >= 0) {  // the cursor to another plank or button
          Slice* was = st.cur;
          // The same position is looked up in this screen's own tree.
          st.cur = slice_at(st.m, target);
          UPDATE_ITEM_PLANK(was, st);
          UPDATE_ITEM_PLANK(st.cur, st);
          ITEM_SCREEN_EXPAND_TEXTS(st);
          UPDATE_PLANK_SCROLLING(st);
        } else if (kind <= 6 && !(usable_item && st.selected == st.cur)) {
          // Use: pick up, swap, discard, sort, or an item without a use.
          ITEM_SCREEN_USE_ACTION(st);
        } else if (kind == 7) {
          ITEM_SCREEN_CANCEL_ACTION(st);
        } else {
          // What using an item, a script or a shop leaves in the inventory.
          const int32_t n = LAST_INV_SLOT();
          // Random slots run to 40 but are cut to the last usable one: with a last slot of 5, a
          // value of 23 changes slot 5.
          InventorySlot& at = state_play.inventory[static_cast<size_t>(std::min(a, n))];
          // Takes one off the stack under the cursor. A stack of 3 becomes 2, while a stack of 1
          // reaches 0 and its slot is emptied.
          if (change == 0 && s >= 0 && state_play.inventory[s].used && --state_play.inventory[s].num == 0)
            state_play.inventory[s] = InventorySlot{false, 0, 0, "", 0};
          if (change == 1) at = InventorySlot{true, id, b + 1, "", 0};
          if (change == 2) at = InventorySlot{false, 0, 0, "", 0};
          if (change == 3) std::swap(at, state_play.inventory[static_cast<size_t>(std::min(b, n))]);
          if (change == 4) gamedata_game.gen[genLastInventorySlot] = last;
          if (change == 5) INVENTORY_AUTOSORT();
          if (change == 6) std::swap(state_play.inventory[0], state_play.inventory[static_cast<size_t>(n)]);
          for (int32_t k = 0; k <= inventoryMax; ++k) UPDATE_INVENTORY_CAPTION(k);
          st.refresh = true;
          // Random, so rebuilds that keep the cursor and ones that reset it are both tried.
          st.keepcursor = keepcursor;
        }
        // The cursor may have been on the exit button; the walk goes on regardless.
        st.quit = false;
        if (st.refresh) rebuild(st);
        st.refresh = false;
        // Both trees are drawn after the step, whether rebuilt or not, so the positions in the
        // comparison are up to date.
        DRAWSLICE(st.m, vpage);
        return state_play.inventory;
      };
      const auto by_kept = take(kept, &ITEM_SCREEN_REFRESH);
      const auto by_afresh = take(afresh, &rebuild_afresh);
      const std::string at = "run " + std::to_string(run) + " step " + std::to_string(step) + " kind " +
                             std::to_string(kind) + " change " + std::to_string(change);
      // The inventories must agree before the trees are compared, as differing items alone would
      // make the planks differ.
      ASSERT_TRUE(by_kept == by_afresh) << at;
      const std::vector<std::string> want = describe_tree(afresh.m), got = describe_tree(kept.m);
      ASSERT_EQ(got.size(), want.size()) << at;
      for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << at << " slice " << i;
      ASSERT_EQ(tree_index(kept.m, kept.cur), tree_index(afresh.m, afresh.cur)) << at;
      ASSERT_EQ(tree_index(kept.m, kept.selected), tree_index(afresh.m, afresh.selected)) << at;
    }
    ITEM_SCREEN_CLOSE(afresh);
    ITEM_SCREEN_CLOSE(kept);
  }
}

// The cursor belongs to the slot and not to the item: the contents of slots 0 and 2 change places
// before each rebuild, and the cursor must still be on the same slot. The request to keep it holds
// for one rebuild only.
TEST_F(ItemScreenTest, ARebuildThatKeepsTheCursorFindsTheSamePlank) {
  set_inventory({{0, 0, 3}, {2, 2, 1}});
  ITEM_SCREEN_OPEN(st_);
  for (int32_t slot : {0, 7, 11}) {
    SCOPED_TRACE(slot);
    st_.cur = plank(slot);
    std::swap(state_play.inventory[0], state_play.inventory[2]);
    st_.keepcursor = true;
    ITEM_SCREEN_REFRESH(st_);
    ASSERT_NE(st_.cur, nullptr);
    EXPECT_EQ(st_.cur->Extra[0], slot);
    EXPECT_FALSE(st_.keepcursor);
  }
}

// INFLICT stand-in: heals 5 HP.
int32_t heal_five(int32_t&, int32_t&, int32_t, int32_t, BattleSprite&, BattleSprite& t, const AttackDefinition&,
                  int32_t) {
  // The change made to the target sprite must reach the party: two uses take Wren from 10 HP to
  // 20.
  t.stat.cur[0] += 5;
  return 2;
}

TEST_F(ItemScreenTest, AUsedItemIsOfferedAgainUntilThePickerIsCancelled) {
  oobcure_inflict_seam = &heal_five;
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[0].name = "Wren";
  GAMESTATE.party[0].cur[0] = 10;
  GAMESTATE.party[0].max[0] = 50;
  set_inventory({{0, 0, 3}});
  // Screen: Down to slot 0, Enter picks, Enter uses; the picker: Enter heals
  // Wren; the picker opens again by itself and Enter heals again; the third
  // picker is cancelled with Esc; Esc leaves.
  play(uitest::taps({{3, SC_DOWN}, {6, SC_ENTER}, {9, SC_ENTER}, {13, SC_ENTER}, {17, SC_ENTER}, {21, SC_ESC},
                     {25, SC_ESC}}));
  EXPECT_EQ(ITEM_SCREEN(), 0);
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 20);
  // Three Potions less two uses; the cancelled third picker costs nothing.
  EXPECT_EQ(held(), (std::vector<Held>{{0, 0, 1}}));
}

// INFLICT stand-in that notes (target slot's HP before, target count) and heals 5.
std::vector<std::pair<int32_t, int32_t>> applied;
int32_t noting_heal(int32_t&, int32_t&, int32_t, int32_t, BattleSprite&, BattleSprite& t, const AttackDefinition&,
                    int32_t tcount) {
  // The HP is noted before healing, so it identifies the target: 10 is slot 0, 0 the dead hero in
  // slot 1 and 20 slot 2.
  applied.push_back({t.stat.cur[0], tcount});
  t.stat.cur[0] += 5;
  return 2;
}

// Slots 0 and 2 alive (HP 10 and 20), 1 dead, 3 empty.
class TargetPickerTest : public ItemScreenTest {
 protected:
  void SetUp() override {
    // The base set-up empties the party, so the heroes can be filled in only after it.
    ItemScreenTest::SetUp();
    oobcure_inflict_seam = &noting_heal;
    applied.clear();
    for (auto [slot, hp] : {std::pair{0, 10}, std::pair{1, 0}, std::pair{2, 20}}) {
      GAMESTATE.party[slot].id = 0;
      GAMESTATE.party[slot].cur[0] = hp;
      GAMESTATE.party[slot].max[0] = 50;
    }
  }
};

TEST_F(TargetPickerTest, KeysSettingsAndRememberedChoices) {
  struct Case {
    const char* what;
    int32_t attack;
    bool apply;
    int32_t start_target;
    bool start_spread;
    std::vector<uitest::Tap> taps;
    bool result;
    std::vector<std::pair<int32_t, int32_t>> applied;  // (HP before, target count)
    std::vector<int32_t> sounds;
    int32_t end_target;
    bool end_spread;
  };
  const std::vector<Case> cases = {
      {"one target, Down moves past the dead hero", 0, true, 0, false, {{2, SC_DOWN}, {4, SC_ENTER}}, true,
       {{20, 1}}, {kCursor}, 2, false},
      {"a wrap through slot 3 back to the only valid slot", 3, true, 1, false, {{2, SC_DOWN}, {4, SC_ENTER}}, true,
       {{0, 1}}, {kCursor}, -1, false},  // revived: no longer a target, none left
      {"setting 1 spreads at once; up and down are silent", 1, true, 0, false,
       {{2, SC_DOWN}, {3, SC_UP}, {5, SC_ENTER}}, true, {{10, 2}, {20, 2}}, {}, 0, true},
      {"setting 2: Right spreads", 2, true, 0, false, {{2, SC_RIGHT}, {4, SC_ENTER}}, true, {{10, 2}, {20, 2}},
       {kCursor}, 0, true},
      {"setting 2 keeps the last spread choice", 2, true, 0, true, {{2, SC_ENTER}}, true, {{10, 2}, {20, 2}}, {}, 0,
       true},
      {"another setting turns spread off", 0, true, 0, true, {{2, SC_ENTER}}, true, {{10, 1}}, {}, 0, false},
      {"a remembered target that became invalid moves to the first valid", 0, true, 1, false, {{2, SC_ENTER}},
       true, {{10, 1}}, {}, 0, false},
      {"view only: choosing does nothing", 0, false, 2, false, {{2, SC_ENTER}}, false, {}, {}, 2, false},
      {"cancel", 0, true, 0, false, {{2, SC_ESC}}, false, {}, {kCancel}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases healed these heroes, and the HP is what tells the targets apart, so it is set
    // back each time.
    for (auto [slot, hp] : {std::pair{0, 10}, std::pair{1, 0}, std::pair{2, 20}}) GAMESTATE.party[slot].cur[0] = hp;
    menus_run.oob_remembered_target = c.start_target;
    menus_run.oob_remembered_spread = c.start_spread;
    applied.clear();
    play(uitest::taps(c.taps));
    fakesound::calls.clear();
    EXPECT_EQ(MENU_ATTACK_TARG_PICKER(c.attack, -1, -1, "Potion", 0, c.apply), c.result);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(sounds(), c.sounds);
    EXPECT_EQ(menus_run.oob_remembered_target, c.end_target);
    EXPECT_EQ(menus_run.oob_remembered_spread, c.end_spread);
  }
}

TEST_F(TargetPickerTest, ADragOfTwentyPixelsClicksAndOfTwentyOneSpreads) {
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  struct Case {
    int32_t drag;
    std::vector<std::pair<int32_t, int32_t>> applied;
  };
  // Row 2 spans y 48..67; the drag ends over it, then a second click chooses.
  for (const Case& c : {Case{20, {{20, 1}}}, Case{21, {{10, 2}, {20, 2}}}}) {
    SCOPED_TRACE("drag " + std::to_string(c.drag));
    for (auto [slot, hp] : {std::pair{0, 10}, std::pair{1, 0}, std::pair{2, 20}}) GAMESTATE.party[slot].cur[0] = hp;
    menus_run.oob_remembered_target = 0;
    menus_run.oob_remembered_spread = false;
    applied.clear();
    // The callback goes by the tick count, so each case has to start counting from zero.
    uitest::ticks_seen = 0;
    drag_ = c.drag;
    uitest::on_tick = [](int32_t t) {
      // 2 presses, 3 the drag begins, 4 moves, 5 releases; 7-8 a click in place
      if (t == 2) uitest::mouse = {.x = 100, .y = 55}, uitest::mouse_down(1);
      if (t == 4) uitest::mouse.x = 100 + drag_;
      if (t == 5) uitest::mouse_up(1);
      if (t == 7) uitest::mouse_down(1);
      if (t == 8) uitest::mouse_up(1);
    };
    // Ends the picker if the clicks have not chosen anything by then.
    play(uitest::taps({{12, SC_ESC}}));
    MENU_ATTACK_TARG_PICKER(2, -1, -1, "Potion", 0, true);
    // Left set, the callback would go on moving the mouse in later runs.
    uitest::on_tick = nullptr;
    EXPECT_EQ(applied, c.applied);
  }
}

TEST_F(TargetPickerTest, TheLastItemUsedShowsThePartyOnceMoreViewOnly) {
  for (int32_t count : {1, 2}) {
    SCOPED_TRACE("count " + std::to_string(count));
    GAMESTATE.party[0].cur[0] = 10;
    menus_run.oob_remembered_target = 0;
    menus_run.oob_remembered_spread = false;
    applied.clear();
    set_inventory({{3, 0, count}});
    // Enter heals in the first picker; a second Enter ends the view-only one.
    play(uitest::taps({{2, SC_ENTER}, {5, SC_ENTER}}));
    fakesound::calls.clear();
    int32_t box = 0;
    // Starts as the opposite of the expected answer, so the check fails if the call never writes
    // it.
    bool emptied = !(count == 1);
    EXPECT_TRUE(USE_ITEM_IN_SLOT(3, box, emptied));
    EXPECT_EQ(applied, (std::vector<std::pair<int32_t, int32_t>>{{10, 1}})) << "nothing applied when view only";
    EXPECT_EQ(emptied, count == 1);
    const std::vector<Held> left = count == 1 ? std::vector<Held>{} : std::vector<Held>{{3, 0, 1}};
    EXPECT_EQ(held(), left);
    // With one item left, the second picker only shows the party and closes with the cancel sound.
    // With two, no second picker opens and one accept sound is all.
    const std::vector<int32_t> want =
        count == 1 ? std::vector<int32_t>{kAccept, kCancel} : std::vector<int32_t>{kAccept};
    EXPECT_EQ(sounds(), want);
  }
}

TEST_F(TargetPickerTest, TeachingPlaysTheLearnedOrNotLearnedSound) {
  // Hero 0 learns attack 0 (stored as 1) from items in two entries; hero 1 only by level.
  HeroDefinition learner, other;
  learner.name = "Sage";
  // The attack is stored plus 1, so attack 0 is written as 1. learned 0 marks an entry taught by
  // items, while the other hero's 4 belongs to learning by level.
  learner.spells[0][3] = {.attack = 1, .learned = 0};
  learner.spells[2][5] = {.attack = 1, .learned = 0};
  other.name = "Brute";
  other.spells[0][0] = {.attack = 1, .learned = 4};
  ASSERT_EQ(GameBuilder().add_lump("heroes.reld", heroes_reld_lump({{0, learner}, {1, other}})).write_rpgdir(workingdir),
            "");
  gamedata_game.gen[genHighestHero] = 1;
  // Slot 2 becomes the hero who can't learn from the item; slot 0 keeps hero 0, who can.
  GAMESTATE.party[2].id = 1;
  struct Case {
    int32_t target;
    bool result;
    std::vector<int32_t> sounds;
  };
  for (const Case& c : {Case{0, true, {kLearnedSfx}}, Case{2, false, {kNotLearnedSfx}}}) {
    SCOPED_TRACE("slot " + std::to_string(c.target));
    menus_run.oob_remembered_target = c.target;
    // Enter teaches; a key dismisses the message.
    play(uitest::taps({{2, SC_ENTER}, {5, SC_SPACE}}));
    fakesound::calls.clear();
    EXPECT_EQ(MENU_ATTACK_TARG_PICKER(-1, 0, -1, "Scroll", 0, true), c.result);
    EXPECT_EQ(sounds(), c.sounds);
    EXPECT_TRUE(applied.empty());
  }
  // One item fills every matching entry, here in two different lists, and again stores the attack
  // plus 1.
  EXPECT_EQ(GAMESTATE.party[0].spells[0][3], 1);
  EXPECT_EQ(GAMESTATE.party[0].spells[2][5], 1);
}

}  // namespace
