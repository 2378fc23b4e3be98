/*
 * Drives the hero status screen through scripted key presses and checks the slice tree, sounds,
 * rename prompts and pixels it leaves. Each test puts heroes in the party, opens the screen on a
 * slot, ticks it with scancodes and reads the result back through slice lookup codes. The larger
 * tests compare two outcomes: a refresh against the same steps written out plainly, and a page
 * drawn with a long text against one with a short text. The prompt log and the rename hooks are
 * globals, so the fixture sets them before each test and undoes the hooks afterwards.
 */
#include "menus/statusscreen.h"

#include "gamedata/levels.h"
#include "gfx/allmodex.h"
#include "menus/statustest.h"
#include "gamedata/heroes.h"
#include "ui/planks.h"
#include "slices/slicerect.h"
#include "slices/defaultcollections.h"
#include "menus/herotexts.h"
#include "menus/heromp.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritetypes.h"
#include "state/rename.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using statustest::kAccept;
using statustest::kCancel;
using statustest::kCursor;
using statustest::StatusTest;

// Names the touch keyboard was asked to edit (the rename prompt on a phone).
std::vector<std::string> renamed;

// Holds one screen state for the test and the readers that turn its slice tree into plain values.
// The root pointer doubles as the sign that a screen is open.
class StatusScreenTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    renamed.clear();
    // Reporting a mobile platform sends the rename to the keyboard hook below. That hook logs the
    // text it was given and returns it with "!" added, so a rename of "Ava" can be seen both in
    // the log and on the screen.
    rename_hooks.running_on_mobile = [] { return true; };
    rename_hooks.TOUCH_VIRTUAL_KEYBOARD = [](const std::string& text, int32_t, const std::string&) {
      renamed.push_back(text);
      return text + "!";
    };
  }
  void TearDown() override {
    // Some tests close the screen themselves and others leave it open. The check serves both, and
    // it relies on closing to leave the root null.
    if (st_.root) STATUS_SCREEN_CLOSE(st_);
    reset_rename_hooks();
    reset_statusscreen_state();
    StatusTest::TearDown();
  }
  // Sounds made while opening are dropped, so sounds() afterwards starts with the first tick.
  void open(int32_t slot) {
    STATUS_SCREEN_OPEN(st_, slot);
    fakesound::calls.clear();
  }
  // Runs one frame with the given keys pressed. An empty list is a frame without a key press,
  // which the resize test uses.
  bool tick(std::vector<int32_t> scancodes = {}) {
    press_now(scancodes);
    return STATUS_SCREEN_TICK(st_);
  }
  Slice* select() { return LOOKUPSLICE(SL_STATUS_PAGE_SELECT, st_.root); }
  // Dereferences the looked-up slice, so it must not be called once a test has deleted the page
  // select.
  int32_t page() { return GETSELECTSLICEDATA(select())->index; }
  // The stat planks' label texts, in order.
  std::vector<std::string> plank_labels() {
    // Reads the first and last child of each plank as name and value, giving for example
    // "Attack=22". Both must be text slices. A missing list gives the same empty result as a list
    // without planks.
    std::vector<std::string> out;
    Slice* list = LOOKUPSLICE(SL_STATUS_STATLIST, st_.root);
    for (Slice* p = list ? list->FirstChild : nullptr; p; p = p->NextSibling)
      out.push_back(GETTEXTSLICEDATA(p->FirstChild)->s + "=" + GETTEXTSLICEDATA(p->LastChild)->s);
    return out;
  }
  // Answers whether every slice with this code has its own visible flag set; a hidden parent is
  // not considered. A code that no slice carries fails the test, since the result would otherwise
  // be true without having checked anything.
  bool shown(int32_t lookup) {
    bool any = false, all = true;
    for (Slice* s = st_.root; s; s = NEXTDESCENDENT(s, st_.root))
      if (s->Lookup == lookup) {
        any = true;
        all = all && s->Visible != 0;
      }
    EXPECT_TRUE(any) << lookup;
    return all;
  }
  // The tests rely on the hero's name being the first text met in the walk from the root.
  std::string first_text() {
    for (Slice* s = st_.root; s; s = NEXTDESCENDENT(s, st_.root))
      if (s->SliceType == slText) return GETTEXTSLICEDATA(s)->s;
    return "";
  }

  StatusScreenState st_;
};

// Enter moves to the next page, and the rename is offered when the press wraps back to page 0.
// With three pages the presses give 1, 2, 0, 1, so the prompt count goes 0, 0, 1, 1. Without a
// page select there is nothing to flip, and each press prompts.
TEST_F(StatusScreenTest, UseFlipsThePagesAndOffersTheRenameOnTheFirst) {
  struct Case {
    const char* what;
    int32_t extra_pages;  // -1: no page select at all
    bool rename_flag;
    std::vector<int32_t> pages;
    std::vector<int32_t> renames;  // after each press
  };
  const Case cases[] = {
      {"three pages", 1, true, {1, 2, 0, 1}, {0, 0, 1, 1}},
      {"two pages", 0, true, {1, 0}, {0, 1}},
      {"no rename flag", 0, false, {1, 0, 1}, {0, 0, 0}},
      {"no page select: every press", -1, true, {}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renamed.clear();
    hero(0, 0, "Ava").rename_on_status = c.rename_flag ? -1 : 0;
    open(0);
    // The tree opens with two pages; one more container under the page select makes the third.
    if (c.extra_pages > 0) NEWSLICEOFTYPE(slContainer, select());
    if (c.extra_pages < 0) {
      Slice* sel = select();
      DELETESLICE(sel);
    }
    // Counts by the renames, because the case without a page select has no pages to compare and
    // page() could not be read there.
    for (size_t i = 0; i < c.renames.size(); ++i) {
      EXPECT_FALSE(tick({SC_ENTER}));
      if (i < c.pages.size()) {
        EXPECT_EQ(page(), c.pages[i]) << "press " << i;
      }
      EXPECT_EQ(static_cast<int32_t>(renamed.size()), c.renames[i]) << "press " << i;
    }
    // Only the first four characters are compared, since the last case renames three times and may
    // have gathered more than one "!".
    if (c.rename_flag && c.renames.back() > 0) {
      EXPECT_EQ(first_text().substr(0, 4), "Ava!") << "the name refreshed";
    }
    if (c.extra_pages >= 0) {
      EXPECT_EQ(sounds().front(), kCursor);
    }
    STATUS_SCREEN_CLOSE(st_);
  }
}

// Only slots 0 to 3 take part in switching, and empty ones are skipped. From slot 0, Right passes
// 1 and lands on 2; the next Right passes 3 and wraps to 0.
TEST_F(StatusScreenTest, LeftAndRightStepThroughTheActiveHeroes) {
  hero(0, 0, "Ava");
  hero(2, 1, "Bo");
  hero(5, 3, "Di");
  struct Case {
    int32_t open_slot;
    std::vector<int32_t> keys;
    std::vector<int32_t> slots;
  };
  const Case cases[] = {
      {0, {SC_RIGHT, SC_RIGHT, SC_LEFT, SC_LEFT}, {2, 0, 2, 0}},
      {2, {SC_LEFT}, {0}},
      {5, {SC_RIGHT, SC_LEFT}, {5, 5}},  // a reserve slot can't switch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open_slot);
    open(c.open_slot);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      tick({c.keys[i]});
      EXPECT_EQ(st_.slot, c.slots[i]);
      EXPECT_EQ(first_text(), GAMESTATE.party[static_cast<size_t>(c.slots[i])].name);
    }
    // An active hero gives one cursor sound per key, while the reserve hero in slot 5 gives none
    // because nothing moves.
    EXPECT_EQ(sounds(), std::vector<int32_t>(c.open_slot < 4 ? c.keys.size() : 0, kCursor));
    STATUS_SCREEN_CLOSE(st_);
  }
}

// The expected plank values are 20 plus the stat number: the planks start at stat 2 with 22 and
// end at stat 11 with 31.
TEST_F(StatusScreenTest, TheRefreshFillsTheTreeForTheHero) {
  HeroState& ava = hero(0, 0, "Ava");
  ava.battle_pic = 3;
  ava.battle_pal = 4;
  ava.portrait_pic = 6;
  ava.portrait_pal = 7;
  // Types 0 and 8 are the battle sprite and the portrait, so records 3 and 6 used here lie within
  // the range.
  for (int32_t type : {0, 8}) sprite_hooks.gen_word(sprite_sizes[type].last_record_word) = 20;  // records 0-20
  open(0);
  EXPECT_EQ(plank_labels(), (std::vector<std::string>{"Attack=22", "Aim=23", "Defense=24", "Dodge=25", "Magic=26",
                                                      "Will=27", "Speed=28", "Counter=29", "Focus=30", "HitX=31"}));
  for (int32_t code : {SL_STATUS_HIDE_IF_NO_HP, SL_STATUS_HIDE_IF_NO_MP, SL_STATUS_HIDE_IF_MAX_LEV,
                       SL_STATUS_HIDE_IF_NO_PORTRAIT})
    EXPECT_TRUE(shown(code)) << code;
  EXPECT_FALSE(shown(SL_STATUS_HIDE_IF_NO_LMP));
  SpriteSliceData* battle = GETSPRITESLICEDATA(LOOKUPSLICE(SL_STATUS_BATTLESPRITE, st_.root));
  EXPECT_EQ(battle->spritetype, 0);
  EXPECT_EQ(battle->record, 3);
  EXPECT_EQ(battle->pal, 4);
  SpriteSliceData* portrait = GETSPRITESLICEDATA(LOOKUPSLICE(SL_STATUS_PORTRAIT, st_.root));
  EXPECT_EQ(portrait->spritetype, 8);
  EXPECT_EQ(portrait->record, 6);
  EXPECT_EQ(portrait->pal, 7);
}

// Each row lists the codes that must be hidden, and every other code in the table must be shown.
// The plank count covers stats 2 to 11 only: hero 2 lacks both HP and attack, yet loses one plank
// of ten, because HP has a hide code instead of a plank.
TEST_F(StatusScreenTest, WhatTheHeroLacksIsHidden) {
  struct Case {
    const char* what;
    int32_t id;
    int32_t max_mp, level, portrait;
    std::vector<int32_t> hidden;
    size_t planks;
  };
  const Case cases[] = {
      {"no SPEED: nine planks", 1, 31, 5, 0, {SL_STATUS_HIDE_IF_NO_LMP}, 9},
      {"no HP or ATK; level MP", 2, 31, 5, 0, {SL_STATUS_HIDE_IF_NO_HP}, 9},
      {"MP hidden by the definition", 3, 31, 5, 0, {SL_STATUS_HIDE_IF_NO_MP, SL_STATUS_HIDE_IF_NO_LMP}, 10},
      {"no MP pool", 0, 0, 5, 0, {SL_STATUS_HIDE_IF_NO_MP, SL_STATUS_HIDE_IF_NO_LMP}, 10},
      {"at the level cap", 0, 31, 20, 0, {SL_STATUS_HIDE_IF_MAX_LEV, SL_STATUS_HIDE_IF_NO_LMP}, 10},
      {"no portrait", 0, 31, 5, -1, {SL_STATUS_HIDE_IF_NO_PORTRAIT, SL_STATUS_HIDE_IF_NO_LMP}, 10},
  };
  const int32_t all[] = {SL_STATUS_HIDE_IF_NO_HP, SL_STATUS_HIDE_IF_NO_MP, SL_STATUS_HIDE_IF_NO_LMP,
                         SL_STATUS_HIDE_IF_MAX_LEV, SL_STATUS_HIDE_IF_NO_PORTRAIT};
  // With the cap at 20, level 5 keeps the next-level slices, and level 20 hides them because
  // reaching the cap is enough.
  gamedata_game.gen[genLevelCap] = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeroState& h = hero(1, c.id, "H");
    h.max[1] = c.max_mp;
    h.lev = c.level;
    h.portrait_pic = c.portrait;
    open(1);
    for (int32_t code : all)
      EXPECT_EQ(shown(code), std::find(c.hidden.begin(), c.hidden.end(), code) == c.hidden.end()) << code;
    EXPECT_EQ(plank_labels().size(), c.planks);
    STATUS_SCREEN_CLOSE(st_);
  }
  // The count above shows that one plank is gone for hero 1; this shows that it is the speed
  // plank.
  hero(1, 1, "Bo");
  open(1);
  for (const std::string& p : plank_labels()) EXPECT_NE(p.substr(0, 6), "Speed=");
}

// The editor leaves its preview index on the page select; the pages must
// still flip afterwards, and what it changed is filled in again.
TEST_F(StatusScreenTest, AfterTheEditorThePagesStillFlip) {
  hero(0, 0, "Ava");
  open(0);
  // Runs in the editor's place on F8. It leaves a preview on the page select and empties the stat
  // list, so the checks below can tell whether the screen repaired both.
  status_screen_editor_seam = [](Slice*& root) {
    CHANGESELECTSLICE(LOOKUPSLICE(SL_STATUS_PAGE_SELECT, root), -2, 0);
    DELETESLICECHILDREN(LOOKUPSLICE(SL_STATUS_STATLIST, root));
  };
  tick({SC_F8});
  // An override of -1 means no preview is forced, so the index decides the page again.
  EXPECT_EQ(GETSELECTSLICEDATA(select())->override, -1);
  EXPECT_EQ(plank_labels().size(), 10u);
  tick({SC_ENTER});
  EXPECT_EQ(page(), 1);
  DRAWSLICE(st_.root, vpage);  // lays the select out: only page two shows
  EXPECT_EQ(select()->FirstChild->Visible, 0);
  EXPECT_NE(select()->LastChild->Visible, 0);
}

TEST_F(StatusScreenTest, AResizeRefreshes) {
  hero(0, 0, "Ava");
  open(0);
  // Emptying the list by hand makes a refresh visible: the plain tick must leave it empty, and
  // only the tick with a pending resize fills it again.
  DELETESLICECHILDREN(LOOKUPSLICE(SL_STATUS_STATLIST, st_.root));
  tick();
  EXPECT_TRUE(plank_labels().empty());
  slices_run.screen_resize_pending = true;
  tick();
  EXPECT_EQ(plank_labels().size(), 10u);
}

TEST_F(StatusScreenTest, TheScreenRunsUntilCancel) {
  hero(0, 0, "Ava");
  play(uitest::taps({{2, SC_ENTER}, {4, SC_ENTER}, {6, SC_ESC}}));
  // Called directly rather than through open(), so the accept sound of opening stays in the list.
  // The two Enters go to page 1 and back to page 0, where a hero with the rename flag would be
  // prompted; this one is not.
  STATUS_SCREEN(0);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCursor, kCursor, kCancel}));
  EXPECT_EQ(renamed.size(), 0u);
}

// A stat plank collection saved while the screen is open (the slice editor
// can) shapes the planks of the next refresh.
TEST_F(StatusScreenTest, TheNextRefreshTakesTheStatPlankAsItsFileNowHasIt) {
  hero(0, 0, "Ava");
  open(0);
  // This first refresh happens before the file is written, so a plank kept from it would still
  // show "22" at the end.
  ASSERT_EQ(plank_labels().front(), "Attack=22");
  Slice* plank = NEWSLICEOFTYPE(slContainer, nullptr);
  DEFAULT_STATUS_STAT_PLANK(plank);
  for (Slice* sl = plank; sl; sl = NEXTDESCENDENT(sl, plank))
    if (sl->SliceType == slText && GETTEXTSLICEDATA(sl)->s == "${CUR}") CHANGETEXTSLICE(sl, "${CUR}!");
  SLICESAVETOFILE(plank, workingdir + "/slicetree_4_0.reld");
  DELETESLICE(plank);
  STATUS_SCREEN_REFRESH(st_);
  EXPECT_EQ(plank_labels().front(), "Attack=22!");
}

// ---- The refresh beside its steps -----------------------------------------------------

// What a refresh leaves in each slice of the tree, one line per slice.
std::vector<std::string> describe_tree(Slice* root) {
  // Writes the common fields for every slice and adds the details of text, rectangle and sprite
  // slices. Text appears both as expanded and as its template, so two trees that merely look alike
  // still differ if their templates do.
  std::vector<std::string> out;
  for (Slice* sl = root; sl; sl = NEXTDESCENDENT(sl, root)) {
    std::ostringstream os;
    os << sl->SliceType << " lookup " << sl->Lookup << " at " << sl->X << "," << sl->Y << " screen " << sl->ScreenX
       << "," << sl->ScreenY << " size " << sl->Width << "x" << sl->Height << " vis " << sl->Visible << " pad "
       << sl->PaddingLeft << " kids " << sl->NumChildren;
    if (sl->SliceType == slText) {
      const TextSliceData& d = *GETTEXTSLICEDATA(sl);
      os << " text '" << d.s << "' from '" << d.s_orig << "' col " << d.col;
    } else if (sl->SliceType == slRectangle) {
      const RectangleSliceData& d = *GETRECTANGLESLICEDATA(sl);
      os << " rect " << d.fgcol << "/" << d.bgcol << "/" << d.border << "/" << d.style;
    } else if (sl->SliceType == slSprite) {
      const SpriteSliceData& d = *GETSPRITESLICEDATA(sl);
      os << " sprite " << d.spritetype << " " << d.record << "/" << d.pal << " frame " << d.frame;
    }
    out.push_back(os.str());
  }
  return out;
}

// The refresh's steps as they read: the definition loaded for each code that
// needs it, each stat plank loaded from its collection as it is appended.
void refresh_by_steps(StatusScreenState& st) {
  // The planks go first, so the hero codes are expanded over the rest of the tree only; each new
  // plank is expanded by its own callback as it is appended.
  PLANK_MENU_CLEAR(st.root, SL_STATUS_STATLIST);
  int32_t slot = st.slot;
  EXPAND_SLICE_TEXT_INSERT_CODES(st.root, &EXPANDTEXTHEROSLOT, &slot);
  const HeroState& h = GAMESTATE.party[static_cast<size_t>(slot)];
  // An empty slot stops here with no planks, and the hidden flags and sprites keep what the
  // previous refresh gave them. The comparison needs this too.
  if (h.id < 0) return;
  HeroDefinition def;
  LOADHERODATA(def, h.id);
  HIDE_SLICES_BY_LOOKUP_CODE(st.root, SL_STATUS_HIDE_IF_NO_HP, SHOULD_HIDE_HERO_STAT(def, 0));
  HIDE_SLICES_BY_LOOKUP_CODE(st.root, SL_STATUS_HIDE_IF_NO_MP, !HERO_HAS_MP(slot) || SHOULD_HIDE_HERO_STAT(def, 1));
  HIDE_SLICES_BY_LOOKUP_CODE(st.root, SL_STATUS_HIDE_IF_NO_LMP, !HERO_USES_LMP(slot));
  HIDE_SLICES_BY_LOOKUP_CODE(st.root, SL_STATUS_HIDE_IF_MAX_LEV, CURRENT_MAX_LEVEL() <= h.lev);
  HIDE_SLICES_BY_LOOKUP_CODE(st.root, SL_STATUS_HIDE_IF_NO_PORTRAIT, h.portrait_pic < 0);
  SET_SPRITES_BY_LOOKUP_CODE(st.root, SL_STATUS_PORTRAIT, 8, h.portrait_pic, h.portrait_pal);
  SET_SPRITES_BY_LOOKUP_CODE(st.root, SL_STATUS_WALKABOUT, 4, h.walk_pic, h.walk_pal);
  SET_SPRITES_BY_LOOKUP_CODE(st.root, SL_STATUS_BATTLESPRITE, 0, h.battle_pic, h.battle_pal);
  // Stats 0 and 1 are HP and MP, which are handled by the hide codes above, so the planks begin at
  // 2.
  for (int32_t stat = 2; stat <= 11; ++stat) {
    if (SHOULD_HIDE_HERO_STAT(def, stat)) continue;
    int32_t s = stat;
    PLANK_MENU_APPEND(st.root, SL_STATUS_STATLIST, 4, &EXPANDTEXTHEROSLOTSTAT, &slot, &s);
  }
}

// Two screens take the same steps: one refreshes as the screen does, the
// other by the steps; the game's stat plank collection is rewritten or
// removed between refreshes now and then, as the slice editor can.
TEST_F(StatusScreenTest, RefreshesLeaveTheTreeTheirStepsLeave) {
  // The fixed seed repeats the same run of changes, so the step number in a failure message can be
  // reached again.
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  const std::string plank_file = workingdir + "/slicetree_4_0.reld";
  // Each dated version adds one second to this stamp. Over 300 steps that is at most five minutes,
  // so every dated file stays more than four hours old and no two share a time.
  const auto old_stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(5);
  int32_t versions = 0;
  for (int32_t slot = 0; slot < 4; ++slot) hero(slot, slot, "H" + std::to_string(slot));
  StatusScreenState by_steps;
  open(0);
  STATUS_SCREEN_OPEN(by_steps, 0);
  for (int32_t step = 0; step < 300; ++step) {
    // Kind 4 matches no branch, so about a fifth of the steps refresh with nothing changed.
    const int32_t kind = pick(0, 4);
    if (kind == 0) {
      HeroState& h = GAMESTATE.party[static_cast<size_t>(pick(0, 3))];
      // One time in six the slot becomes empty, which exercises the early return of the refresh.
      h.id = pick(0, 5) ? pick(0, 3) : -1;
      h.name = std::string(static_cast<size_t>(pick(0, 8)), 'n');
      h.lev = pick(0, 2) ? pick(1, 50) : pick(98, 100);
      h.max[1] = pick(-1, 30);
      h.cur[pick(0, 11)] = pick(-5, 500);
      h.portrait_pic = pick(-1, 3);
      h.walk_pic = pick(0, 3);
      h.battle_pal = pick(-1, 3);
    } else if (kind == 1) {
      // Both screens must get the same slot; the page step below likewise moves both.
      st_.slot = by_steps.slot = pick(0, 3);
    } else if (kind == 2) {
      if (pick(0, 2) == 0) {
        std::filesystem::remove(plank_file);
      } else {
        Slice* plank = NEWSLICEOFTYPE(slContainer, nullptr);
        DEFAULT_STATUS_STAT_PLANK(plank);
        for (Slice* sl = plank; sl; sl = NEXTDESCENDENT(sl, plank))
          if (pick(0, 2) == 0) {
            sl->X = pick(-4, 20);
            sl->Height = pick(0, 12);
            if (sl->SliceType == slText) CHANGETEXTSLICE(sl, pick(0, 1) ? "${STAT}" : "=", pick(0, 9));
          }
        SLICESAVETOFILE(plank, plank_file);
        DELETESLICE(plank);
        // Dated back half the time, each version at a second of its own: old
        // enough to be kept while it stands.
        if (pick(0, 1))
          std::filesystem::last_write_time(plank_file, old_stamp + std::chrono::seconds(++versions));
      }
    } else if (kind == 3) {
      for (StatusScreenState* st : {&st_, &by_steps})
        if (Slice* sel = LOOKUPSLICE(SL_STATUS_PAGE_SELECT, st->root)) SELECTSLICENEXT(sel);
    }
    STATUS_SCREEN_REFRESH(st_);
    refresh_by_steps(by_steps);
    // Drawing lays the slices out, and the descriptions include screen positions and sizes, so
    // both trees are drawn before they are compared.
    DRAWSLICE(st_.root, vpage);
    DRAWSLICE(by_steps.root, vpage);
    const std::vector<std::string> got = describe_tree(st_.root), want = describe_tree(by_steps.root);
    // Equal sizes must be established first, because the loop below indexes both lists by the
    // length of one.
    ASSERT_EQ(got.size(), want.size()) << "step " << step << " kind " << kind;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "step " << step << " kind " << kind << " slice " << i;
  }
  STATUS_SCREEN_CLOSE(by_steps);
}

}  // namespace

namespace {

// The visible page's pixels, row by row.
std::vector<uint8_t> shown_pixels() {
  // Copies row by row because the pitch can be wider than the page. The result is exactly w times
  // h bytes, and it stays valid when the page is drawn over for the next hero.
  const Frame* page = vpages[vpage];
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < page->h; ++y)
    out.insert(out.end(), page->image + y * page->pitch, page->image + y * page->pitch + page->w);
  return out;
}

}  // namespace

// A hero weak to all 64 elements has 65 lines on the elements page, more than
// its box holds: they are cut at the box, and the page outside it shows what
// it shows for a hero without elemental effects.
TEST_F(StatusScreenTest, ALongElementsPageStaysInsideItsBox) {
  gamedata_game.gen[genNumElements] = 64;
  // Opens the elements page for a hero with one factor on all elements, draws it and returns the
  // pixels, with the box position and size in the two references. Factor 1 is the hero without
  // effects, and 2 the one weak to everything.
  auto elements_page = [&](float factor, XYPair& box_at, XYPair& box_size) {
    hero(0, 0, "Ava").elementals.fill(factor);
    open(0);
    EXPECT_FALSE(tick({SC_ENTER}));
    EXPECT_EQ(page(), 1);
    Slice* box = GETSELECTSLICEDATA(select())->index == 1 ? select()->LastChild : nullptr;
    EXPECT_TRUE(box && box->FirstChild && box->FirstChild->SliceType == slText);
    // Both drawings start from the same cleared page, so a differing pixel can only come from the
    // screen itself.
    CLEARPAGE(vpage, 0);
    DRAWSLICE(st_.root, vpage);
    if (box) {
      box_at = {box->ScreenX, box->ScreenY};
      box_size = {box->Width, box->Height};
    }
    std::vector<uint8_t> pixels = shown_pixels();
    STATUS_SCREEN_CLOSE(st_);
    return pixels;
  };
  XYPair at, size, long_at, long_size;
  const std::vector<uint8_t> plain = elements_page(1.0f, at, size);
  const std::vector<uint8_t> long_list = elements_page(2.0f, long_at, long_size);
  // The two runs can be compared only if the box did not move or grow with its text.
  ASSERT_EQ(at, long_at);
  ASSERT_EQ(size, long_size);
  ASSERT_EQ(plain.size(), long_list.size());
  const int32_t w = vpages[vpage]->w;
  int32_t outside = 0, inside = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] == long_list[i]) continue;
    // Turns the index back into a position: on a page 320 wide, index 1000 is x 40, y 3. The right
    // and bottom edges of the box count as outside.
    const int32_t x = static_cast<int32_t>(i) % w, y = static_cast<int32_t>(i) / w;
    const bool in_box = x >= at.x && x < at.x + size.x && y >= at.y && y < at.y + size.y;
    (in_box ? inside : outside) += 1;
  }
  // Without this, two identical drawings would pass the check below even if the long list never
  // appeared.
  EXPECT_GT(inside, 0) << "the long list is drawn";
  EXPECT_EQ(outside, 0) << "pixels changed outside the elements box at " << at.x << "," << at.y << " " << size.x
                        << "x" << size.y;
}
