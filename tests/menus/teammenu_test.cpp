/*
 * Drives the hero swap menu against a party set by hand and checks who ends up in which slot,
 * where the two cursors stand, which sounds played and what is drawn. A test writes the party as a
 * line of letters, opens the menu, then runs it one tick at a time with keys or mouse input. The
 * party lives in the global GAMESTATE and the menu's own state in st_, so both are read directly
 * after each step. Sounds go to a recording rig, and the hooks for party updates and walkabout
 * frames write to file-level variables. Opening comes after the party is set, because the list
 * rows are checked against the party found at that point.
 */
#include "menus/teammenu.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "input/keys.h"
#include "os/workingdir.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "state/controls.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "support/fakesound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using uitest::mouse;

// Three different ids, so a list of played values tells which of the menu's sounds was asked for
// and in what order.
constexpr int32_t kAccept = 21, kCancel = 22, kCursor = 23;
// The hook lambdas capture nothing, so what they record has to live at file level; SetUp resets
// both this count and frames.
int32_t hero_updates = 0;
// Direction and frame pairs asked for, keyed by walkabout container. A set folds the repeated
// requests of many ticks into one entry, so a test can state exactly which frames were ever
// wanted.
std::map<Slice*, std::set<std::pair<int32_t, int32_t>>> frames;

// Who is in party slots 0-7, as letters of hero ids 0-25 (lower case
// locked, '.' empty).
std::string party_line() {
  // Uses the same notation as set_party, so the result can be compared with a table string: hero 0
  // in slot 0 and hero 2 in slot 4 give "A...|C...". Slots from 8 on are not shown.
  std::string s;
  for (int32_t slot = 0; slot < 8; ++slot) {
    if (slot == 4) s += '|';
    const int32_t id = GAMESTATE.party[slot].id;
    // Any non-zero lock value selects lower case, so id 0 reads 'a' when locked and 'A' when not.
    // A negative id is an empty slot, whatever its lock value.
    s += id < 0 ? '.' : static_cast<char>((GAMESTATE.party[slot].locked ? 'a' : 'A') + id);
  }
  return s;
}

// Fixture that owns the menu state and the walkabout slices hung on the party heroes. Tests call
// set_party, then open, then the pick helpers or tick.
class TeamMenuTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    CLOSE_GENERAL_RELD();
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    hero_updates = 0;
    frames.clear();
    // Counts the calls that follow a change of party, so a test can compare the count before and
    // after a step.
    game_hooks.VISHERO = [] { ++hero_updates; };
    // Stands in for the real frame setter: it notes the request and leaves the coloured blocks
    // untouched, which keeps the golden pictures free of sprite art.
    control_hooks.SET_WALKABOUT_FRAME = [](Slice* container, int32_t direction, int32_t frame) {
      frames[container].insert({direction, frame});
    };
    fakesound::calls.clear();
  }
  void TearDown() override {
    // A holdpage of 0 or more is taken as a menu still open. This covers tests that end without
    // closing it, including one stopped halfway by a failed ASSERT.
    if (st_.holdpage >= 0) HERO_SWAP_MENU_CLOSE(st_);
    // set_party creates these containers without a parent, so no slice tree deletes them and the
    // fixture has to. It happens after the menu is closed and before the base class tears down.
    for (HeroState& hero : GAMESTATE.party) DELETESLICE(hero.walkabout_slice);
    reset_game_hooks();
    UiTest::TearDown();
  }
  // Heroes by party slot from a line like party_line's ('a'-'z' locked);
  // each walkabout sprite a 20x20 block of colour 20 + its hero id.
  static void set_party(const std::string& line) {
    // Each slot is emptied, not just those named in the line, so a short line after a long one
    // leaves no hero behind. The slice goes first because resetting the hero forgets the pointer
    // to it.
    for (HeroState& hero : GAMESTATE.party) {
      DELETESLICE(hero.walkabout_slice);
      hero = HeroState{};
    }
    int32_t slot = 0;
    for (char ch : line) {
      // The bar only marks where the active slots end and uses up no slot: in "A...|C..." hero C
      // lands in slot 4.
      if (ch == '|') continue;
      // The slot advances before the test for '.', so a dot skips a slot and leaves it as the
      // empty HeroState set above.
      HeroState& hero = GAMESTATE.party[slot++];
      if (ch == '.') continue;
      const bool locked = ch >= 'a' && ch <= 'z';
      // Both cases give the same id, so 'C' and 'c' are both hero 2; only the lock differs.
      hero.id = (locked ? ch - 'a' : ch - 'A');
      hero.locked = locked ? -1 : 0;
      // The name is built from the id and starts with a capital even for a locked hero: 'a' is
      // "Aname" and five characters long, like the others.
      hero.name = std::string(1, static_cast<char>('A' + hero.id)) + "name";
      hero.walkabout_slice = NEWSLICEOFTYPE(slContainer, nullptr);
      Slice* sprite = NEWRECTANGLESLICE(hero.walkabout_slice);
      // The menu is handed only the container, so the block carries the lookup code by which a
      // walkabout sprite is identified.
      sprite->Lookup = SL_WALKABOUT_SPRITE;
      sprite->Width = sprite->Height = 20;
      // A colour for each hero makes sprites distinguishable in the sampled pictures, where hero 0
      // (colour 20) reads K and hero 1 (21) reads L.
      CHANGERECTANGLESLICE(sprite, -2, 20 + hero.id, 20 + hero.id, -2);
    }
  }
  void open(bool allow_reserve = true) {
    HERO_SWAP_MENU_OPEN(st_, allow_reserve);
    // Drops whatever sounded during opening, so sounds() holds only what the test's own ticks
    // caused.
    fakesound::calls.clear();
  }
  bool tick(std::vector<int32_t> scancodes = {}) {
    press_now(scancodes);
    // The result is true when the menu asks to be closed; closing it is still up to the caller.
    return HERO_SWAP_MENU_TICK(st_);
  }
  // Puts the cursor on active slot k (top row) or list row r, then presses use.
  void pick_top(int32_t k) {
    // Writes the cursor straight into the state, so the pick does not depend on cursor movement
    // and no cursor sound gets between the two picks of a case.
    st_.party_menu.pt = k;
    // A list cursor of -1 means the top row has the cursor. Without this, the key press would pick
    // the list row left from an earlier step.
    st_.list_menu.pt = -1;
    tick({SC_ENTER});
  }
  void pick_row(int32_t r) {
    st_.list_menu.pt = r;
    tick({SC_ENTER});
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }

  fakesound::FakeSoundRig sound_;
  HeroSwapState st_;
};

// The expected rows are slots 5 (C) and 8 (E), in slot order, then REMOVE standing for slot 4, the
// lowest empty reserve slot. Locked D in slot 6 gets no row, so three rows make the last index 2.
// The second half fills the reserve to see the list without REMOVE.
TEST_F(TeamMenuTest, TheListHoldsUnlockedReserveHeroesThenRemoveForTheLowestEmptySlot) {
  set_party("AB..|.Cd.E");  // D locked in slot 6
  open();
  EXPECT_EQ(st_.list_menu.last, 2);
  EXPECT_EQ(std::vector<int32_t>(st_.list_slot.begin(), st_.list_slot.begin() + 3), (std::vector<int32_t>{5, 8, 4}));
  EXPECT_EQ(st_.list_caption[0], "Cname");
  EXPECT_EQ(st_.list_caption[2], "REMOVE");
  EXPECT_EQ(st_.remove_row, 2);
  EXPECT_EQ(st_.widest, 7);
  EXPECT_EQ(st_.rows_shown, 3);
  EXPECT_EQ(st_.list_menu.size, 2);
  HERO_SWAP_MENU_CLOSE(st_);

  // A full reserve: no REMOVE row, so no pick can move a hero into an occupied slot.
  std::string full = "A...|";
  // Fills each slot from 4 up, cycling through 24 letters 'B' to 'Y', so ids repeat but none is
  // lower case: a locked hero would be left out of the list and break the row count below.
  for (int32_t s = 4; s < kPartySlots; ++s) full += static_cast<char>('B' + (s - 4) % 24);
  set_party(full);
  open();
  EXPECT_EQ(st_.remove_row, -1);
  EXPECT_EQ(st_.list_menu.last, 36);
  // With no gap and no locked hero, row r is slot 4 + r; the last row, 36, is slot 40.
  for (int32_t r = 0; r <= st_.list_menu.last; ++r) ASSERT_EQ(st_.list_slot[r], 4 + r);
  // Up from the top row lands on the last hero: no row stands for an empty slot.
  tick({SC_UP});
  EXPECT_EQ(st_.list_menu.pt, 36);
  // The first choice here is an empty active slot and the second a reserve hero, so the swap fills
  // slot 1 and empties the last reserve slot.
  pick_top(1);
  pick_row(36);
  // Row 36 got letter 'B' + 36 % 24 = 'N', which is hero id 13, the same as 1 + 12.
  EXPECT_EQ(GAMESTATE.party[1].id, 1 + 36 % 24) << "a reserve hero moves into the empty active slot";
  EXPECT_EQ(GAMESTATE.party[40].id, -1);
}

// Each case makes two picks on a fresh party and checks the party, the first choice left over and
// the sounds. A swap clears the first choice to -1, while a refused second pick keeps it and
// leaves the party alone. Only picking a locked hero with bit 20 set gives the cancel sound; the
// other refusals still give the accept sound.
TEST_F(TeamMenuTest, SecondPicksSwapOrAreRefused) {
  struct Pick {
    bool top;
    int32_t at;  // active slot, or list row
  };
  struct Case {
    const char* what;
    const char* party;
    bool bit20;
    Pick first, second;
    const char* after;
    // Holds a party slot, not a list row: in "A...|C..." row 0 leaves 4 and the REMOVE row leaves
    // 5. If the first pick itself is refused, the second one becomes the first choice, as in the
    // bit 20 case that ends with 1.
    int32_t first_after;  // first choice left (-1 after a swap)
    std::vector<int32_t> sounds;
  };
  // Lists: "C" then REMOVE (slot 5) for "A...|C..." and the like.
  const Case cases[] = {
      {"the only hero to REMOVE", "A...|C...", false, {true, 0}, {false, 1}, "A...|C...", 0, {kAccept, kAccept}},
      {"the only hero for a reserve hero", "A...|C...", false, {true, 0}, {false, 0}, "C...|A...", -1,
       {kAccept, kAccept}},
      {"one of two heroes to REMOVE", "AB..|C...", false, {true, 0}, {false, 1}, ".B..|CA..", -1,
       {kAccept, kAccept}},
      {"a locked hero to the list", "aB..|C...", false, {true, 0}, {false, 0}, "aB..|C...", 0, {kAccept, kAccept}},
      {"a locked hero reordered", "aB..|C...", false, {true, 0}, {true, 1}, "Ba..|C...", -1, {kAccept, kAccept}},
      {"bit 20: a locked hero can't be picked", "aB..|C...", true, {true, 0}, {true, 1}, "aB..|C...", 1,
       {kCancel, kAccept}},
      {"bit 20: nor picked second", "aB..|C...", true, {true, 1}, {true, 0}, "aB..|C...", 1, {kAccept, kCancel}},
      {"REMOVE for the only hero", "A...|C...", false, {false, 1}, {true, 0}, "A...|C...", 5, {kAccept, kAccept}},
      {"REMOVE for an empty active slot with one hero", "A...|C...", false, {false, 1}, {true, 2}, "A...|C...", 5,
       {kAccept, kAccept}},
      {"a reserve hero for a locked one", "aB..|C...", false, {false, 0}, {true, 0}, "aB..|C...", 4,
       {kAccept, kAccept}},
      {"a reserve hero into an empty active slot", "A...|C...", false, {false, 0}, {true, 2}, "A.C.|....", -1,
       {kAccept, kAccept}},
      {"reserve heroes reordered", "A...|C.E.", false, {false, 0}, {false, 2}, "A...|.CE.", -1, {kAccept, kAccept}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_party(c.party);
    // Written for each case, false included, so the setting of one case does not carry over to the
    // next.
    SETPREFBIT(20, c.bit20);
    open();
    c.first.top ? pick_top(c.first.at) : pick_row(c.first.at);
    c.second.top ? pick_top(c.second.at) : pick_row(c.second.at);
    // Removing a hero is a swap with the empty slot behind REMOVE: in "AB..|C..." that is slot 5,
    // so A goes there and the line becomes ".B..|CA..".
    EXPECT_EQ(party_line(), c.after);
    EXPECT_EQ(st_.first_choice, c.first_after);
    EXPECT_EQ(sounds(), c.sounds);
    // The next case starts by deleting the walkabout slices, so the menu is closed before
    // set_party runs again.
    HERO_SWAP_MENU_CLOSE(st_);
  }
}

// Walks the cursor over a list longer than its window, then checks that cancel works in two
// stages. The last part opens the menu without the reserve.
TEST_F(TeamMenuTest, CursorWrapsScrollsAndCancelDropsTheChoiceThenCloses) {
  // Twelve reserve heroes and REMOVE: 13 rows, 8 shown.
  set_party("A...|CDEFGHIJKLMN");
  open();
  ASSERT_EQ(st_.list_menu.last, 12);
  EXPECT_EQ(st_.rows_shown, 8);
  tick({SC_UP});
  EXPECT_EQ(st_.list_menu.pt, 12) << "up from the top row lands on REMOVE";
  // The window scrolls just far enough: with 8 rows shown and row 12 at the bottom, the top is 12
  // - 7 = 5.
  EXPECT_EQ(st_.list_menu.top, 5);
  tick({SC_DOWN});
  EXPECT_EQ(st_.list_menu.pt, -1) << "down from the last row returns to the top row";
  EXPECT_EQ(st_.list_menu.top, 0);
  // Nine steps down from -1 reach row 8, one past the first window of rows 0 to 7, so the window
  // moves by a single row.
  for (int32_t k = 0; k < 9; ++k) tick({SC_DOWN});
  EXPECT_EQ(st_.list_menu.pt, 8);
  EXPECT_EQ(st_.list_menu.top, 1);
  // Left and right move the top cursor only from the top row, wrapping over empty slots.
  tick({SC_LEFT});
  // The cursor is on list row 8 here, so the left key must leave the top cursor at 0.
  EXPECT_EQ(st_.party_menu.pt, 0);
  // Puts the cursor back on the top row directly; the top cursor keeps its place.
  st_.list_menu.pt = -1;
  tick({SC_LEFT});
  // From slot 0 left wraps to 3, and two steps right then go 3, 0, 1. Slots 1 to 3 are empty and
  // still get the cursor.
  EXPECT_EQ(st_.party_menu.pt, 3);
  tick({SC_RIGHT});
  tick({SC_RIGHT});
  EXPECT_EQ(st_.party_menu.pt, 1);
  EXPECT_EQ(st_.info, "") << "slot 1 is empty";
  tick({SC_LEFT});
  EXPECT_EQ(st_.info, "Aname");

  // Forgets the cursor sounds of the walk, so the list checked below holds just the pick and the
  // two cancels.
  fakesound::calls.clear();
  tick({SC_ENTER});
  EXPECT_EQ(st_.first_choice, 0);
  // With a first choice made, cancel only drops it and the menu goes on; the next cancel, with no
  // choice left, ends it.
  EXPECT_FALSE(tick({SC_ESC}));
  EXPECT_EQ(st_.first_choice, -1);
  // Taken just before the closing tick, so updates run earlier in the test can't satisfy the
  // comparison at the end.
  const int32_t updates = hero_updates;
  EXPECT_TRUE(tick({SC_ESC}));
  HERO_SWAP_MENU_CLOSE(st_);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCancel, kCancel}));
  EXPECT_GT(hero_updates, updates) << "closing runs the party-change updates";

  // Order: the list takes no keys.
  open(false);
  tick({SC_DOWN});
  tick({SC_UP});
  EXPECT_EQ(st_.list_menu.pt, -1);
  // Keys that are ignored must be silent too; open has already cleared the sounds from the first
  // half.
  EXPECT_EQ(sounds(), std::vector<int32_t>{});
}

// Every second pixel of x 85-233, y 37-129 of a 320 x 200 page.
std::string sampled() {
  // Character k of line n is the pixel at x 85 + 2k, y 37 + 2n, which makes 47 lines of 75
  // characters. Hero 0's block starts at character 10, so at x 105, and its 20 pixels take ten
  // characters.
  std::string pic;
  for (int32_t y = 37; y < 130; y += 2) {
    for (int32_t x = 85; x < 234; x += 2) pic += uitest::page_pic(vpage, x, y, 1, 1);
    pic += '\n';
  }
  return pic;
}

// Compares two pictures, one in each phase of the flashing cursor: first with the cursor on the
// list, then back on the top row. Solid glyphs and plain blocks keep the expected text independent
// of letter shapes and sprite art.
TEST_F(TeamMenuTest, GoldenPageOfALockedFirstChoice) {
  set_party("aB..|C...");
  gamedata_run.uilook[9] = 19;  // the refusal colour apart from the box's
  // The rig's font of solid blocks, with the arrow (character 24) solid too.
  std::vector<int32_t> font(kFontArrayLength, 0);
  // Visits character 24, jumps to 33 and runs on to 126, so the space and the other control
  // characters stay blank. Four words of 16 set bits fill the 64 pixels of one 8 x 8 glyph.
  for (int c = 24; c < 127; c = c == 24 ? 33 : c + 1)
    for (int k = 0; k < 4; k++) font[4 * c + k] = 0xFFFF;
  SETFONT(font);
  // Has to come before open: the page as it stands then is held and becomes the background of the
  // menu.
  CLEARPAGE(vpage, 5);
  open();
  // The sprite of the first choice is drawn higher than its neighbour: K begins three sampled
  // lines, about six pixels, above L.
  pick_top(0);
  tick({SC_DOWN});
  tick();
  // The cursor colour depends on this phase, so the picture is only worth comparing when it is 1.
  // An extra or missing tick above stops the test here instead of failing on the whole picture.
  ASSERT_EQ(st_.party_menu.tog, 1);
  // The box (9 in 1) on the held page (5): A's sprite (K) raised as the first
  // choice, B's (L); the list: Cname as the cursor (8, the refusal colour's
  // flash) and REMOVE in the refusal colour (J), both refused after a
  // locked hero.
  EXPECT_EQ(sampled(),
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555551111111111111111111111111111111111111111111111111111111111111111155555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK9999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK9999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK9999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999999999999999999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999999999999999999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999999999999999999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555551111111111111111111111111111111111115555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555559999999988888888888888888888E99999915555555555555555555\n"
            "555555555555555555559999999988888888888888888888E99999915555555555555555555\n"
            "555555555555555555559999999988888888888888888888E99999915555555555555555555\n"
            "555555555555555555559999999988888888888888888888E99999915555555555555555555\n"
            "5555555555555555555599999999EEEEEEEEEEEEEEEEEEEE999999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999EEEEEEEEEEEEEEEEEEEEEEEE9999915555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n");
  // Moving up takes one more tick, which also turns the phase to 0, the one the second picture
  // expects.
  tick({SC_UP});
  ASSERT_EQ(st_.party_menu.tog, 0);
  // Back on the top row: the arrow over slot 0 (3), A's name above the box;
  // the list rows both refused.
  EXPECT_EQ(sampled(),
            "555555555555555555555555111111111111111111111111111155555555555555555555555\n"
            "5555555555555555555555559999EEEEEEEEEEEEEEEEEEEE999155555555555555555555555\n"
            "5555555555555555555555559999DDDDDDDDDDDDDDDDDDDDE99155555555555555555555555\n"
            "5555555555555555555555559999DDDDDDDDDDDDDDDDDDDDE99155555555555555555555555\n"
            "5555555555555555555555559999DDDDDDDDDDDDDDDDDDDDE99155555555555555555555555\n"
            "5555511111111111111111119999DDDDDDDDDDDDDDDDDDDDE99111111111111111111155555\n"
            "555551999999999999999999999999999999999999999999999199999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "5555519999999E3333999999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKE3333KK9999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKE3333KK9999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKE3333KK9999999999999999999999999999999999999999999999999955555\n"
            "5555519999KKKKEEEEKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999KKKKKKKKKK99999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999999999999999999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999999999999999999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "5555519999999999999999999LLLLLLLLLL9999999999999999999999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "555551999999999999999999999999999999999999999999999999999999999999999955555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555551111111111111111111111111111111111115555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "5555555555555555555599999999JJJJJJJJJJJJJJJJJJJJE99999915555555555555555555\n"
            "5555555555555555555599999999JJJJJJJJJJJJJJJJJJJJE99999915555555555555555555\n"
            "5555555555555555555599999999JJJJJJJJJJJJJJJJJJJJE99999915555555555555555555\n"
            "5555555555555555555599999999JJJJJJJJJJJJJJJJJJJJE99999915555555555555555555\n"
            "5555555555555555555599999999EEEEEEEEEEEEEEEEEEEE999999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999JJJJJJJJJJJJJJJJJJJJJJJJE999915555555555555555555\n"
            "55555555555555555555999999EEEEEEEEEEEEEEEEEEEEEEEE9999915555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555559999999999999999999999999999999999915555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n"
            "555555555555555555555555555555555555555555555555555555555555555555555555555\n");
  // Every hero faces down on frame 0.
  for (int32_t slot : {0, 1}) {
    // Equality with a one-element set means that no other direction or frame was asked for since
    // SetUp. A container with no request at all would give an empty set and fail as well.
    EXPECT_EQ(frames[GAMESTATE.party[slot].walkabout_slice], (std::set<std::pair<int32_t, int32_t>>{{2, 0}}));
  }
}

// The menu draws in page coordinates: on a 640 x 400 page its centre is (320, 200).
TEST_F(TeamMenuTest, MouseInPageCoordinates) {
  set_party("A...|C...");
  SET_GEN_BOOL("/mouse/mouse_menus", true);
  // The resolution change below needs a backend that claims to allow it; the fake is altered first
  // and then loaded.
  fake_.supports_variable_resolution = [] { return int32_t{-1}; };
  load_fake_backend(fake_);
  io_mousebits = &uitest::fake_mousebits;
  SET_RESOLUTION(640, 400);
  // The click positions below are worked out for this page size, so there is no point in going on
  // with another.
  ASSERT_EQ(vpages[vpage]->w, 640);
  // One click takes two ticks, button down and button up, and the result is that of the second.
  // Button 1 is left, 2 is right.
  auto click_at = [&](int32_t x, int32_t y, int32_t button = 1) {
    mouse.x = x;
    mouse.y = y;
    uitest::mouse_down(button);
    tick();
    uitest::mouse_up(button);
    return tick();
  };
  open();
  // Cells at (320 + 30 i - 55, 160); list rows at y 200 + 10 r.
  EXPECT_FALSE(click_at(320 + 30 - 55 + 5, 165));
  EXPECT_EQ(st_.party_menu.pt, 1) << "a click on another cell moves the cursor";
  EXPECT_EQ(st_.first_choice, -1);
  EXPECT_FALSE(click_at(320 + 30 - 55 + 5, 165));
  EXPECT_EQ(st_.first_choice, 1) << "a click on the cursor's cell picks it";
  // y 203 lies in row 0, which spans 200 to 209. With slot 1 as the first choice this moves C out
  // of slot 4.
  EXPECT_FALSE(click_at(320, 203));
  EXPECT_EQ(party_line(), "AC..|....") << "a click on a row with a first choice swaps";
  // The same point now hits REMOVE: C has left the reserve, so row 0 stands for slot 4, the lowest
  // empty one.
  EXPECT_FALSE(click_at(320, 203));
  EXPECT_EQ(st_.first_choice, 4) << "then the REMOVE row is picked";
  fakesound::calls.clear();
  EXPECT_FALSE(click_at(10, 10, 2));
  EXPECT_EQ(st_.first_choice, -1) << "a right click drops the choice";
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kCancel, kCursor}));
  EXPECT_TRUE(click_at(10, 10)) << "a left click outside closes";
  // Closed by hand rather than left to TearDown, so the menu is gone before the page changes size.
  HERO_SWAP_MENU_CLOSE(st_);
  // The resolution outlasts the menu, and other tests count on a 320 x 200 page.
  SET_RESOLUTION(320, 200);
}

}  // namespace
