#include "menus/statusscreen.h"

#include "gamedata/levels.h"
#include "menus/statustest.h"
#include "slices/slicearrange.h"
#include "slices/slicelookup.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritetypes.h"
#include "state/rename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using statustest::kAccept;
using statustest::kCancel;
using statustest::kCursor;
using statustest::StatusTest;

// Names the touch keyboard was asked to edit (the rename prompt on a phone).
std::vector<std::string> renamed;

class StatusScreenTest : public StatusTest {
 protected:
  void SetUp() override {
    StatusTest::SetUp();
    renamed.clear();
    rename_hooks.running_on_mobile = [] { return true; };
    rename_hooks.TOUCH_VIRTUAL_KEYBOARD = [](const std::string& text, int32_t, const std::string&) {
      renamed.push_back(text);
      return text + "!";
    };
  }
  void TearDown() override {
    if (st_.root) STATUS_SCREEN_CLOSE(st_);
    reset_rename_hooks();
    reset_statusscreen_state();
    StatusTest::TearDown();
  }
  void open(int32_t slot) {
    STATUS_SCREEN_OPEN(st_, slot);
    fakesound::calls.clear();
  }
  bool tick(std::vector<int32_t> scancodes = {}) {
    press_now(scancodes);
    return STATUS_SCREEN_TICK(st_);
  }
  Slice* select() { return LOOKUPSLICE(SL_STATUS_PAGE_SELECT, st_.root); }
  int32_t page() { return GETSELECTSLICEDATA(select())->index; }
  // The stat planks' label texts, in order.
  std::vector<std::string> plank_labels() {
    std::vector<std::string> out;
    Slice* list = LOOKUPSLICE(SL_STATUS_STATLIST, st_.root);
    for (Slice* p = list ? list->FirstChild : nullptr; p; p = p->NextSibling)
      out.push_back(GETTEXTSLICEDATA(p->FirstChild)->s + "=" + GETTEXTSLICEDATA(p->LastChild)->s);
    return out;
  }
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
  std::string first_text() {
    for (Slice* s = st_.root; s; s = NEXTDESCENDENT(s, st_.root))
      if (s->SliceType == slText) return GETTEXTSLICEDATA(s)->s;
    return "";
  }

  StatusScreenState st_;
};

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
    if (c.extra_pages > 0) NEWSLICEOFTYPE(slContainer, select());
    if (c.extra_pages < 0) {
      Slice* sel = select();
      DELETESLICE(sel);
    }
    for (size_t i = 0; i < c.renames.size(); ++i) {
      EXPECT_FALSE(tick({SC_ENTER}));
      if (i < c.pages.size()) {
        EXPECT_EQ(page(), c.pages[i]) << "press " << i;
      }
      EXPECT_EQ(static_cast<int32_t>(renamed.size()), c.renames[i]) << "press " << i;
    }
    if (c.rename_flag && c.renames.back() > 0) {
      EXPECT_EQ(first_text().substr(0, 4), "Ava!") << "the name refreshed";
    }
    if (c.extra_pages >= 0) {
      EXPECT_EQ(sounds().front(), kCursor);
    }
    STATUS_SCREEN_CLOSE(st_);
  }
}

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
    EXPECT_EQ(sounds(), std::vector<int32_t>(c.open_slot < 4 ? c.keys.size() : 0, kCursor));
    STATUS_SCREEN_CLOSE(st_);
  }
}

TEST_F(StatusScreenTest, TheRefreshFillsTheTreeForTheHero) {
  HeroState& ava = hero(0, 0, "Ava");
  ava.battle_pic = 3;
  ava.battle_pal = 4;
  ava.portrait_pic = 6;
  ava.portrait_pal = 7;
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
  hero(1, 1, "Bo");
  open(1);
  for (const std::string& p : plank_labels()) EXPECT_NE(p.substr(0, 6), "Speed=");
}

// The editor leaves its preview index on the page select; the pages must
// still flip afterwards, and what it changed is filled in again.
TEST_F(StatusScreenTest, AfterTheEditorThePagesStillFlip) {
  hero(0, 0, "Ava");
  open(0);
  status_screen_editor_seam = [](Slice*& root) {
    CHANGESELECTSLICE(LOOKUPSLICE(SL_STATUS_PAGE_SELECT, root), -2, 0);
    DELETESLICECHILDREN(LOOKUPSLICE(SL_STATUS_STATLIST, root));
  };
  tick({SC_F8});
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
  STATUS_SCREEN(0);
  EXPECT_EQ(sounds(), (std::vector<int32_t>{kAccept, kCursor, kCursor, kCancel}));
  EXPECT_EQ(renamed.size(), 0u);
}

}  // namespace
