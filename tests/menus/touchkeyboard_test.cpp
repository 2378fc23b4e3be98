/*
 * Exercises the on-screen keyboard: how its keys are collected from a slice tree, how presses
 * become text, how the layouts switch, and what happens when a game or an editor changes the tree.
 * The fixture opens a keyboard state, draws it so that the keys get screen positions, and then
 * aims a fake mouse at keys found by caption. Each tick reads the input, runs the keyboard and
 * draws again, in that order. Keys are looked up in the table of the shown layout, so a stale
 * table shows up as a missing key.
 */
#include "menus/touchkeyboard.h"

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "input/keys.h"
#include "os/workingdir.h"
#include "slices/defaultcollections.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicerect.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "support/fakesound.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kAccept = 10, kCursor = 12;

// The caption a key types, or its special name.
std::string key_name(Slice* key) {
  // The special keys are told apart by lookup code, so their names hold whatever caption the tree
  // gives them; other keys go by the text they type.
  switch (key->Lookup) {
    case SL_VIRTUAL_KEYBOARD_SHIFT:
      return "SHIFT";
    case SL_VIRTUAL_KEYBOARD_DEL:
      return "DEL";
    case SL_VIRTUAL_KEYBOARD_SYMBOLS:
      return "123";
    case SL_VIRTUAL_KEYBOARD_ENTER:
      return "ENTER";
    default: {
      Slice* text = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_BUTTONTEXT, key, slText);
      return text ? GETTEXTSLICEDATA(text)->s : "?";
    }
  }
}

std::string key_names(const std::vector<Slice*>& keys) {
  std::string s;
  // Keys are joined by single spaces, so the space key, whose caption is itself a space, shows up
  // as three in a row, as in "/   .".
  for (Slice* k : keys) s += (s.empty() ? "" : " ") + key_name(k);
  return s;
}

// Fixture around one keyboard state; st_.root is non-null while a keyboard is open, and TearDown
// relies on that.
class TouchKeyboardTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = std::filesystem::absolute("game").string();
    std::filesystem::create_directories(workingdir);
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCursorSound] = kCursor;
    fakesound::calls.clear();
  }
  void TearDown() override {
    if (st_.root) VIRTUAL_KEYBOARD_CLOSE(st_);
    UiTest::TearDown();
  }
  void open(const std::string& text = "", int32_t max_length = kTextEntryNoLimit, const std::string& prompt = "") {
    // A fresh state forgets the old root without deleting it, so a keyboard still open has to be
    // closed before this is called again.
    st_ = VirtualKeyboardState{};
    st_.text = text;
    st_.max_length = max_length;
    st_.prompt = prompt;
    VIRTUAL_KEYBOARD_OPEN(st_);
    // Key positions on the screen come from drawing, so without this the first tick would aim at
    // coordinates not yet worked out.
    draw();
    SETKEYS();  // a first read with the button up
  }
  void draw() {
    VIRTUAL_KEYBOARD_DISPLAY_REFRESH(st_);
    DRAWSLICE(st_.root, vpage);
  }
  // The key of the shown layout by caption or special name.
  Slice* key(const std::string& name) {
    // Searches only the keys of the current table: "A" is found with shift on and "a" with it off.
    for (Slice* k : st_.keys)
      if (key_name(k) == name) return k;
    // Fails the test but goes on; the null result makes tick leave the pointer where it was.
    ADD_FAILURE() << "no key " << name;
    return nullptr;
  }
  // One tick with the pointer over the key (or off every key for "") and the
  // left button held or not; true when ENTER ended the keyboard.
  bool tick(const std::string& over, bool held) {
    if (over.empty()) {
      // The top right corner serves as a place with no key under it.
      uitest::mouse.x = 319;
      uitest::mouse.y = 0;
    } else if (Slice* k = key(over)) {
      uitest::mouse.x = k->ScreenX + k->Width / 2;
      uitest::mouse.y = k->ScreenY + k->Height / 2;
    }
    if (held)
      uitest::mouse_down(1);
    else
      uitest::mouse_up(1);
    // Takes in the pointer and button set above; the keyboard's tick would otherwise act on the
    // previous state.
    SETKEYS();
    const bool done = VIRTUAL_KEYBOARD_TICK(st_);
    // Drawn after the tick as well, since a tick can switch layouts and the next lookup needs
    // positions for the new keys.
    draw();
    return done;
  }
  void tap(const std::string& name) {
    tick(name, true);
    tick(name, false);
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }
  static int32_t bg(Slice* key) { return GETRECTANGLESLICEDATA(key)->bgcol; }

  fakesound::FakeSoundRig sound_;
  VirtualKeyboardState st_;
};

// The normal and upper-case layouts have 29 keys each and the symbols 31; with the four special
// keys that makes 33, 33 and 35. The special keys lie outside the switched layouts, so they stay
// the same slices throughout.
TEST_F(TouchKeyboardTest, TheKeyTableHoldsTheShownLayoutThenTheSpecialKeys) {
  open();
  const std::string specials = " SHIFT DEL 123 ENTER";
  EXPECT_EQ(key_names(st_.keys), "q w e r t y u i o p a s d f g h j k l z x c v b n m /   ." + specials);
  EXPECT_EQ(st_.keys.size(), 33u);
  const std::vector<Slice*> lower = st_.keys;
  CHANGESELECTSLICE(st_.select, 1);
  // Changing the Select alone does not refill the table, so the refresh has to follow it.
  VIRTUAL_KEYBOARD_REFRESH_ARRAY(st_);
  EXPECT_EQ(key_names(st_.keys), "Q W E R T Y U I O P A S D F G H J K L Z X C V B N M /   ." + specials);
  for (size_t i = 0; i < 29; ++i) EXPECT_NE(st_.keys[i], lower[i]) << i;  // the upper-case layout's own slices
  for (size_t i = 29; i < 33; ++i) EXPECT_EQ(st_.keys[i], lower[i]) << i;
  CHANGESELECTSLICE(st_.select, 2);
  VIRTUAL_KEYBOARD_REFRESH_ARRAY(st_);
  EXPECT_EQ(key_names(st_.keys), "1 2 3 4 5 6 7 8 9 0 @ # $ % & - + ( ) * \" ' : ; ! ? , _   \\ ." + specials);
  EXPECT_EQ(st_.keys.size(), 35u);
}

// Builds a small tree by hand to fix the rules of the walk: depth first in child order, no descent
// into a key, and only the chosen child of a real Select.
TEST_F(TouchKeyboardTest, TheWalkSkipsKeySubtreesAndHiddenLayoutsAtAnyDepth) {
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* deep = NEWSLICEOFTYPE(slContainer, NEWSLICEOFTYPE(slGrid, root));
  Slice* outer = NEWSLICEOFTYPE(slRectangle, deep, SL_VIRTUAL_KEYBOARD_BUTTON);
  NEWSLICEOFTYPE(slRectangle, outer, SL_VIRTUAL_KEYBOARD_ENTER);  // inside a key: not a key
  Slice* select = NEWSLICEOFTYPE(slSelect, root, SL_VIRTUAL_KEYBOARD_SELECT);
  Slice* shown = NEWSLICEOFTYPE(slContainer, select);
  Slice* hidden = NEWSLICEOFTYPE(slContainer, select);
  Slice* del = NEWSLICEOFTYPE(slRectangle, NEWSLICEOFTYPE(slContainer, shown), SL_VIRTUAL_KEYBOARD_DEL);
  Slice* hidden_key = NEWSLICEOFTYPE(slRectangle, hidden, SL_VIRTUAL_KEYBOARD_SHIFT);
  // A select code on another type is an ordinary container.
  Slice* not_select = NEWSLICEOFTYPE(slContainer, root, SL_VIRTUAL_KEYBOARD_SELECT);
  Slice* a = NEWSLICEOFTYPE(slRectangle, not_select, SL_VIRTUAL_KEYBOARD_SYMBOLS);
  Slice* b = NEWSLICEOFTYPE(slRectangle, NEWSLICEOFTYPE(slContainer, not_select), SL_VIRTUAL_KEYBOARD_ENTER);

  std::vector<Slice*> keys;
  GET_VIRTUAL_KEYBOARD_BUTTONS(root, keys);
  EXPECT_EQ(keys, (std::vector<Slice*>{outer, del, a, b}));
  keys.clear();
  // Shows the second child instead, so the delete key drops out and the shift key takes its place
  // in the order.
  CHANGESELECTSLICE(select, 1);
  GET_VIRTUAL_KEYBOARD_BUTTONS(root, keys);
  EXPECT_EQ(keys, (std::vector<Slice*>{outer, hidden_key, a, b}));
  keys.clear();
  {
    LogWatch log;
    // The Select has two children, so index 5 chooses none. The walk logs this, adds nothing for
    // the layouts and still collects the keys around them.
    CHANGESELECTSLICE(select, 5);  // no such layout
    GET_VIRTUAL_KEYBOARD_BUTTONS(root, keys);
    EXPECT_EQ(keys, (std::vector<Slice*>{outer, a, b}));
    EXPECT_TRUE(log.has("get_virtual_keyboard_buttons null ptr"));
  }
  DELETESLICE(root);

  // A watch of its own, so the message checked below has to come from the null root and not from
  // the missing layout.
  LogWatch log;
  keys.clear();
  GET_VIRTUAL_KEYBOARD_BUTTONS(nullptr, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(log.has("get_virtual_keyboard_buttons null ptr"));
}

TEST_F(TouchKeyboardTest, ThePromptCodeInAnyLetterCase) {
  struct Case {
    const char* code;
    const char* prompt;
    const char* result;
  };
  for (const Case& c : {Case{"PROMPT", "Name?", "Name?"}, Case{"prompt", "Name?", "Name?"},
                        Case{"Prompt", "Name?", "Name?"}, Case{"PROMPT2", "Name?", "${PROMPT2}"},
                        Case{"PROMPT", "", ""}}) {
    VirtualKeyboardState st;
    st.prompt = c.prompt;
    // Starts as the unexpanded code, so a code that isn't recognised shows up unchanged. PROMPT2
    // stays as it is, which means the whole word must match, while an empty prompt replaces the
    // code with nothing.
    std::string result = std::string("${") + c.code + "}";
    EXPANDTEXTVIRTUALKEYBOARD(c.code, result, &st, nullptr, nullptr);
    EXPECT_EQ(result, c.result) << c.code;
  }
  // Expanded into the tree once, when it opens.
  open("", kTextEntryNoLimit, "Your name?");
  // Finds the text by its place, four first children down, so this line depends on the shape of
  // the built-in tree.
  Slice* prompt = st_.root->FirstChild->FirstChild->FirstChild->FirstChild;
  EXPECT_EQ(GETTEXTSLICEDATA(prompt)->s, "Your name?");
}

// Each case is a list of ticks with a pointer target and a button state, then the text expected. A
// press belongs to the first key it touches: leaving that key cancels it until the button comes
// up, but a press that began off the keys may still slide onto one.
TEST_F(TouchKeyboardTest, PressesActOnReleaseOverTheKeyTheyStartedOn) {
  struct Step {
    const char* over;  // "" off every key
    bool held;
  };
  struct Case {
    const char* what;
    std::string start;
    // In these cases -1 means no limit and 0 allows no typing at all.
    int32_t max_length;
    std::vector<Step> steps;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a tap types its key", "", -1, {{"a", true}, {"a", false}}, "a"},
      {"sliding off and back types nothing", "", -1, {{"a", true}, {"", true}, {"a", true}, {"a", false}}, ""},
      {"sliding onto another key cancels", "", -1, {{"a", true}, {"s", true}, {"s", false}}, ""},
      {"a press outside that slides onto a key types it", "", -1, {{"", true}, {"b", true}, {"b", false}}, "b"},
      {"the next press after a cancel works", "", -1, {{"a", true}, {"", true}, {"", false}, {"c", true}, {"c", false}},
       "c"},
      {"maximum length 0 types nothing", "", 0, {{"a", true}, {"a", false}}, ""},
      {"up to the maximum length", "x", 2, {{"a", true}, {"a", false}, {"b", true}, {"b", false}}, "xa"},
      {"a longer start can only shrink", "abcdef", 3, {{"q", true}, {"q", false}, {"DEL", true}, {"DEL", false}},
       "abcde"},
      {"delete on an empty text", "", -1, {{"DEL", true}, {"DEL", false}}, ""},
      {"space", "a", -1, {{" ", true}, {" ", false}}, "a "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.start, c.max_length);
    fakesound::calls.clear();
    // No case uses ENTER, so no tick may end the keyboard.
    for (const Step& s : c.steps) EXPECT_FALSE(tick(s.over, s.held));
    // The limit stops typing but does not trim: "abcdef" with limit 3 refuses "q" and loses only
    // its last letter to DEL.
    EXPECT_EQ(st_.text, c.text);
    // open resets the state, so the tree of this case must be released first.
    VIRTUAL_KEYBOARD_CLOSE(st_);
  }
  // Every push sounds, whatever it does.
  open("");
  fakesound::calls.clear();
  tap("DEL");
  EXPECT_EQ(sounds(), std::vector<int32_t>{kCursor});
}

// Follows the layouts from 0 to 1 by SHIFT, to 2 by 123 and back to 0. Each tap looks its key up
// in the table, so "A", "1" and the last "a" are found only if every switch refilled it.
TEST_F(TouchKeyboardTest, ShiftAndSymbolsSwitchLayoutsAndRefillTheTable) {
  open();
  tap("SHIFT");
  EXPECT_TRUE(st_.shift);
  tap("A");
  tap("B");  // typing doesn't release shift
  tap("123");
  EXPECT_TRUE(st_.symbols);
  EXPECT_FALSE(st_.shift);
  EXPECT_EQ(GETSELECTSLICEDATA(st_.select)->index, 2);
  tap("1");
  tap("123");  // back to the normal layout, not the shifted one
  EXPECT_EQ(GETSELECTSLICEDATA(st_.select)->index, 0);
  tap("a");
  EXPECT_EQ(st_.text, "AB1a");
  EXPECT_EQ(st_.keys.size(), 33u);
}

// The length is tested before a key types, not after. With limit 2 the empty text accepts all of
// "xyz" and becomes 3 long; the second tap finds it past the limit and adds nothing.
TEST_F(TouchKeyboardTest, AKeyTypesItsWholeCaptionEvenPastTheLimit) {
  open("", 2);
  Slice* a = key("a");
  // key_name reads this caption, so from here on the key answers to "xyz" and no longer to "a".
  CHANGETEXTSLICE(LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_BUTTONTEXT, a), "xyz");
  tap("xyz");
  EXPECT_EQ(st_.text, "xyz");
  tap("xyz");
  EXPECT_EQ(st_.text, "xyz");
}

TEST_F(TouchKeyboardTest, TheHeldKeyIsFocusedAndTheOthersNot) {
  open();
  tick("a", true);
  // UI colour n is colour code -1 - n.
  EXPECT_EQ(bg(key("a")), -3);
  EXPECT_EQ(bg(key("s")), -2);
  EXPECT_EQ(bg(key("SHIFT")), -6);
  EXPECT_EQ(bg(key("ENTER")), -9);
  tick("", true);  // sliding off drops the press
  EXPECT_EQ(bg(key("a")), -2);
  tick("", false);
  tick("ENTER", true);
  EXPECT_EQ(bg(key("ENTER")), -8);
  // Sliding from ENTER to DEL only drops the press. The button has to come up and go down again
  // before DEL can take the focus.
  tick("DEL", true);
  tick("", false);
  tick("DEL", true);
  EXPECT_EQ(bg(key("DEL")), -3);
  EXPECT_EQ(bg(key("ENTER")), -9);
}

TEST_F(TouchKeyboardTest, EnterEndsTheScreenWithTheText) {
  open("hi");
  tick("ENTER", true);
  // ENTER too acts on release, so it is this tick that returns true, not the one that pressed it.
  EXPECT_TRUE(tick("ENTER", false));
  EXPECT_TRUE(st_.done);
  EXPECT_EQ(st_.text, "hi");
}

XYPair centre_of(Slice* sl) { return {sl->ScreenX + sl->Width / 2, sl->ScreenY + sl->Height / 2}; }

TEST_F(TouchKeyboardTest, TheWholeScreenRunsUntilEnter) {
  // Where the keys lie: the screen builds the same tree.
  open();
  // Static, so the lambda below can use them without a capture; they are assigned again on each
  // run.
  static XYPair q, enter;
  q = centre_of(key("q"));
  enter = centre_of(key("ENTER"));
  VIRTUAL_KEYBOARD_CLOSE(st_);
  fakesound::calls.clear();
  uitest::ticks_seen = 0;
  // Ticks: 1 the opening read, then press "q", release, press ENTER, release.
  uitest::on_tick = [](int32_t t) {
    // The assignment resets the other fields of the mouse as well, so the button goes down after
    // it, not before.
    if (t == 2) uitest::mouse = {.x = q.x, .y = q.y}, uitest::mouse_down(1);
    if (t == 3) uitest::mouse_up(1);
    if (t == 4) uitest::mouse = {.x = enter.x, .y = enter.y}, uitest::mouse_down(1);
    if (t == 5) uitest::mouse_up(1);
  };
  // Does not return until ENTER is released, so the input has to come from the tick hook set
  // above.
  const std::string text = TOUCH_VIRTUAL_KEYBOARD("", kTextEntryNoLimit, "Name");
  EXPECT_EQ(text, "q");
  // Accept comes first and last, with one cursor sound between them for each of the two key
  // presses.
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCursor, kCursor, kAccept}));
  EXPECT_EQ(uitest::ticks_seen, 6);
}

// A keyboard without ENTER could not be finished, so such a saved tree is logged and the built-in
// one with its 33 keys is used instead.
TEST_F(TouchKeyboardTest, ACollectionWithoutEnterFallsBackToTheBuiltInTree) {
  Slice* own = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* rect = NEWSLICEOFTYPE(slRectangle, own, SL_VIRTUAL_KEYBOARD_BUTTON);
  NEWSLICEOFTYPE(slText, rect, SL_VIRTUAL_KEYBOARD_BUTTONTEXT);
  // Saved under the game folder before open, which is how the keyboard finds it; the slices in
  // memory can then be deleted.
  SLICESAVETOFILE(own, workingdir + "/slicetree_21_0.reld");
  DELETESLICE(own);
  LogWatch log;
  open();
  EXPECT_TRUE(log.has("has no SL_VIRTUAL_KEYBOARD_ENTER key"));
  EXPECT_NE(LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_ENTER, st_.root), nullptr);
  EXPECT_EQ(st_.keys.size(), 33u);
}

// A minimal tree is accepted as long as it has ENTER: the entry text and the layout Select may
// both be missing and are then null.
TEST_F(TouchKeyboardTest, AGamesOwnKeyboardIsUsedAndAWrongKeyTypeIsReportedOncePerCall) {
  Slice* own = NEWSLICEOFTYPE(slContainer, nullptr);
  Slice* enter = NEWSLICEOFTYPE(slRectangle, own, SL_VIRTUAL_KEYBOARD_ENTER);
  enter->Width = enter->Height = 20;
  Slice* odd = NEWSLICEOFTYPE(slContainer, own, SL_VIRTUAL_KEYBOARD_BUTTON);  // no entry text, no select
  odd->X = 40;
  odd->Width = odd->Height = 20;
  SLICESAVETOFILE(own, workingdir + "/slicetree_21_0.reld");
  DELETESLICE(own);
  LogWatch log;
  open();
  EXPECT_EQ(st_.entry_text, nullptr);
  EXPECT_EQ(st_.select, nullptr);
  for (int i = 0; i < 3; ++i) tick("", false);
  // The opening and the three ticks refresh the display four times in all, yet the wrong key type
  // is logged once.
  EXPECT_EQ(log_count("as a Rectangle"), 1);
  EXPECT_TRUE(log.has("no text slice has SL_VIRTUAL_KEYBOARD_ENTRYTEXT lookup code"));
}

// An editor that deletes the "a" key and leaves its preview index on the Select.
void deleting_editor(Slice*& root) {
  Slice* select = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_SELECT, root);
  // Takes the first matching text in tree order. The caption is compared with case, so the "A" of
  // the other layout is left alone.
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root)) {
    if (sl->Lookup == SL_VIRTUAL_KEYBOARD_BUTTONTEXT && GETTEXTSLICEDATA(sl)->s == "a") {
      // Two levels up from the text: its parent is the key and the key's parent the cell around
      // it, so the whole place in the layout goes.
      Slice* cell = sl->Parent->Parent;
      DELETESLICE(cell);
      // The deleted cell contained sl, so the walk must not go on from it.
      break;
    }
  }
  // Sets the override to 2, the symbols layout; the test expects the keyboard to put it back to
  // -1.
  CHANGESELECTSLICE(select, -2, 2);
}

// The editor may delete any slice, so the pointers kept from before it ran can't be used again:
// the held key is dropped and the table is built anew, here with 33 - 1 = 32 keys.
TEST_F(TouchKeyboardTest, AfterTheEditorTheKeysAreFoundAgainAndTheLayoutsStillSwitch) {
  open();
  virtual_keyboard_editor_seam = &deleting_editor;
  tick("a", true);  // held while F8 opens the editor
  press_now({SC_F8});
  // Calls the keyboard's tick directly, because the fixture's tick would read the input again
  // after press_now had set it.
  VIRTUAL_KEYBOARD_TICK(st_);
  draw();
  EXPECT_EQ(st_.pressed, nullptr);
  EXPECT_EQ(st_.keys.size(), 32u);
  EXPECT_EQ(GETSELECTSLICEDATA(st_.select)->override, -1);
  tick("", false);
  tap("SHIFT");
  EXPECT_EQ(GETSELECTSLICEDATA(st_.select)->index, 1);
  // The layout the keys are taken from is the one drawn.
  EXPECT_NE(SLICECHILDBYINDEX(st_.select, 1)->Visible, 0);
  EXPECT_EQ(SLICECHILDBYINDEX(st_.select, 2)->Visible, 0);
  tap("A");
  // Just "A": the "a" that was held when the editor opened has typed nothing.
  EXPECT_EQ(st_.text, "A");
}

// Losing ENTER in the editor leads to the same fallback as a saved tree without it, and the text
// typed so far survives the change of tree.
TEST_F(TouchKeyboardTest, AnEditorThatDeletesEnterGivesTheBuiltInTreeBack) {
  open("x");
  virtual_keyboard_editor_seam = [](Slice*& root) {
    Slice* enter = LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_ENTER, root);
    DELETESLICE(enter);
  };
  press_now({SC_F8});
  VIRTUAL_KEYBOARD_TICK(st_);
  draw();
  EXPECT_NE(LOOKUPSLICE(SL_VIRTUAL_KEYBOARD_ENTER, st_.root), nullptr);
  EXPECT_EQ(st_.keys.size(), 33u);
  tap("ENTER");
  EXPECT_TRUE(st_.done);
  EXPECT_EQ(st_.text, "x");
}

}  // namespace
