/*
 * Runs the sprite browsers on sprite files that write_sets makes for each test, and checks the
 * planks, their animation and the record a key script picks. The fixture sets the paths and
 * installs the sprite hooks before a test writes files, and afterwards clears the cache and closes
 * files, since tests reuse type numbers with other sizes. For a whole browser run, play queues the
 * keys first; BROWSE then returns the record chosen with Enter.
 */
#include "sliceedit/spritebrowser.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "sliceedittest.h"
#include "slices/slicelookup.h"
#include "slices/slicesprite.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/spritefiles.h"
#include "util/report.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sliceedittest;

std::vector<std::string> bugs;
// Stands in for the error display and keeps the messages flagged as bugs, so that a test can
// compare them with the text it expects.
void record_bug(CallSite, const char* msg, bool, bool isbug) {
  if (isbug) bugs.push_back(msg);
}

// Sprite sets of every type used below, each record with all of its type's frames.
void write_sets(int32_t sprtype, const std::vector<XYPair>& sizes) {
  std::vector<std::pair<int32_t, Frame*>> sets;
  const int32_t frames = sprite_sizes[sprtype].frames;
  for (size_t r = 0; r < sizes.size(); ++r) {
    // Frame f of record r is drawn with pattern number r + f, so the frames of one record get
    // different numbers.
    std::vector<FramePixels> pixels;
    for (int32_t f = 0; f < frames; ++f)
      pixels.push_back(pattern_pixels(sizes[r].x, sizes[r].y, static_cast<int32_t>(r) + f));
    sets.push_back({static_cast<int32_t>(r), frames_from_pixels(sizes[r].x, sizes[r].y, pixels)});
  }
  write_rgfx_file(rgfx_filenames[sprtype], sprtype, sets);
  // The frames are needed until the file is written; after that this function has to free them
  // itself.
  for (auto& s : sets) FRAME_UNLOAD(&s.second);
  const SpriteTypeInfo& info = sprite_sizes[sprtype];
  // The stored word is the last record's number less the type's offset, not the count: three sizes
  // give 2 minus the offset.
  sprite_hooks.gen_word(info.last_record_word) = static_cast<int32_t>(sizes.size()) - 1 - info.last_record_offset;
}

class SpriteBrowserTest : public SliceEditTest {
 protected:
  void SetUp() override {
    lumpprefix = "./game";
    workingdir = ".";
    INSTALL_SPRITE_HOOKS();
    SliceEditTest::SetUp();
    bugs.clear();
  }
  void TearDown() override {
    // DispatchByType replaces a report hook and doesn't put it back. Doing it here also covers a
    // test that an ASSERT ends early.
    report_hooks = default_report_hooks;
    SliceEditTest::TearDown();
    // Without this, a sprite cached by one test could turn up in the next: record 0 of type 9 is
    // 320 by 200 in one test and 64 by 40 in another.
    SPRITE_CACHE_QUIT();
    close_lazily_closed_files();
  }
};

int32_t frame_of(Slice* plank) {
  // The plank must contain the sprite slice, as the result of the lookup is used unchecked.
  return GETSPRITESLICEDATA(LOOKUPSLICE(SL_EDITOR_THINGBROWSER_PLANK_SPRITE, plank))->frame;
}

TEST_F(SpriteBrowserTest, PlankFramesAndAnimation) {
  write_sets(0, {{32, 40}, {32, 40}});
  write_sets(4, {{20, 20}, {20, 20}});
  write_sets(5, {{24, 24}});
  write_sets(6, {{50, 50}, {50, 50}});
  struct Case {
    const char* name;
    SPRITEBROWSER* browser;
    bool each_plank;  // animated by EACH_TICK_EACH_PLANK, else only under the cursor
    // Each frame lasts two ticks. The attack goes 0, 1, 2 and is back at 0 on the sixth tick; the
    // walkabout alternates between 4 and 5.
    std::vector<int32_t> frames;  // first frame, then after each of six ticks
  };
  HEROSPRITEBROWSER hero;
  WALKABOUTSPRITEBROWSER walkabout;
  WEAPONSPRITEBROWSER weapon;
  ATTACKSPRITEBROWSER attack;
  const std::vector<Case> cases = {
      {"hero", &hero, false, {0, 0, 1, 1, 0, 0, 1}},
      {"walkabout", &walkabout, false, {4, 4, 5, 5, 4, 4, 5}},
      {"weapon", &weapon, false, {0, 0, 1, 1, 0, 0, 1}},
      {"attack", &attack, true, {0, 0, 1, 1, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slice* plank = c.browser->CREATE_THING_PLANK(0);
    Slice* other = c.browser->CREATE_THING_PLANK(1);
    Slice* sprite = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_PLANK_SPRITE, plank);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(GETSPRITESLICEDATA(sprite)->spritetype, c.browser->sprite_type);
    EXPECT_EQ(plank->Width, sprite->Width);
    EXPECT_EQ(plank->Height, sprite->Height);
    std::vector<int32_t> frames = {frame_of(plank)};
    for (int32_t tick = 0; tick < 6; ++tick) {
      // Both planks get the tick meant for every plank, but only the first gets the one for the
      // selected plank. That difference shows which of the two calls animates.
      c.browser->EACH_TICK_EACH_PLANK(plank);
      c.browser->EACH_TICK_EACH_PLANK(other);
      c.browser->EACH_TICK_SELECTED_PLANK(plank);
      frames.push_back(frame_of(plank));
    }
    EXPECT_EQ(frames, c.frames);
    // The other plank moves only when every plank animates.
    EXPECT_EQ(frame_of(other), c.each_plank ? frames.back() : frames.front());
    DELETESLICE(plank);
    DELETESLICE(other);
  }
  // A plank without the sprite is left alone.
  Slice* bare = NEWSLICEOFTYPE(slContainer, nullptr);
  LOOP_SPRITE_HELPER(bare, 0, 1, 1);
  EXPECT_EQ(bare->Extra[1], 0);
  DELETESLICE(bare);
}

TEST_F(SpriteBrowserTest, BoxBorderAndBackdropPlanks) {
  BOXBORDERSPRITEBROWSER borders;
  Slice* plank = borders.CREATE_THING_PLANK(3);
  EXPECT_EQ(plank->Width, 50);
  EXPECT_EQ(plank->Height, 50);
  Slice* border = plank->FirstChild->NextSibling;
  ASSERT_EQ(border->SliceType, slRectangle);
  EXPECT_EQ(border->Width, 34);
  EXPECT_EQ(border->Height, 34);
  EXPECT_TRUE(GETRECTANGLESLICEDATA(border)->use_raw_box_border);
  EXPECT_EQ(GETRECTANGLESLICEDATA(border)->raw_box_border, 3);
  DELETESLICE(plank);

  // One backdrop to shrink, one that is shown as it is and one with an odd width. The first goes
  // from 320 by 200 to 96 by 60, a scale of 0.3.
  write_sets(9, {{320, 200}, {64, 40}, {97, 122}});
  BACKDROPSPRITEBROWSER backdrops;
  EXPECT_EQ(backdrops.THING_KIND_NAME(), "Backdrops");
  EXPECT_EQ(backdrops.HIGHEST_ID(), 2);
  // 97 x 122 at scale 0.5: 48.5 rounds to the even 48.
  const std::vector<XYPair> shown = {{96, 60}, {64, 40}, {48, 61}};
  for (int32_t id = 0; id < 3; ++id) {
    SCOPED_TRACE(id);
    Slice* p = backdrops.CREATE_THING_PLANK(id);
    // The plank has the same size for all three, however large the sprite in it is.
    EXPECT_EQ(p->Width, 98);
    EXPECT_EQ(p->Height, 63);
    Slice* sprite = LOOKUPSLICE(SL_EDITOR_THINGBROWSER_PLANK_SPRITE, p);
    EXPECT_EQ(sprite->Width, shown[id].x);
    EXPECT_EQ(sprite->Height, shown[id].y);
    EXPECT_EQ(sprite->Y, -1);
    DELETESLICE(p);
  }
}

// Records the page depth the browser runs at.
class WatchedBackdrops : public BACKDROPSPRITEBROWSER {
 public:
  // Called from inside BROWSE, the one place where the depth can be seen while the browser runs.
  // depth would stay 0 if the call never came.
  void ON_CURSOR_MOVED(int32_t, Slice*) override { depth = vpages_bitdepth; }
  int32_t depth = 0;
};

TEST_F(SpriteBrowserTest, BackdropBrowserRunsOn32BitPagesAndPicks) {
  write_sets(9, {{64, 40}, {64, 40}, {64, 40}});
  WatchedBackdrops browser;
  // Right at tick 1 moves from record 1 to 2, and Enter at tick 4 picks it. The script has to be
  // set before BROWSE starts reading keys.
  play(chords({{1, {SC_RIGHT}}, {4, {SC_ENTER}}}));
  int32_t start = 1;
  EXPECT_EQ(browser.BROWSE(start), 2);
  EXPECT_EQ(browser.depth, 32);
  // The browser must put the 8 bit pages back before it returns.
  EXPECT_EQ(vpages_bitdepth, 8);
}

TEST_F(SpriteBrowserTest, DispatchByType) {
  write_sets(4, {{20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {20, 20}});
  SPRITEOFTYPEBROWSER dispatch;
  play(chords({{1, {SC_RIGHT}}, {4, {SC_ENTER}}}));
  int32_t record = 2;
  EXPECT_EQ(dispatch.BROWSE(record, 4), 3);

  report_hooks.SHOWERROR_INTERNAL = &record_bug;
  for (int32_t type : {-1, 11}) {
    SCOPED_TRACE(type);
    bugs.clear();
    record = 7;
    // With no browser for the type, the record comes back as it was passed in, and exactly one bug
    // is reported.
    EXPECT_EQ(dispatch.BROWSE(record, type), 7);
    EXPECT_EQ(bugs, std::vector<std::string>{"No sprite browser available for sprite type " + std::to_string(type)});
  }
}

TEST_F(SpriteBrowserTest, EnemyBrowserOfType10PreloadsTheThreeSizes) {
  write_sets(1, {{34, 34}, {34, 34}});
  // This test writes no files for types 2 and 3, so their last record is set to -1, which leaves
  // nothing to load.
  sprite_hooks.gen_word(sprite_sizes[2].last_record_word) = -1;
  sprite_hooks.gen_word(sprite_sizes[3].last_record_word) = -1;
  sprite_hooks.gen_word(sprite_sizes[10].last_record_word) = 1;
  // Shows that the sprite isn't cached yet; otherwise finding it after the browser was made would
  // prove nothing.
  EXPECT_EQ(SPRITE_FETCH_FROM_CACHE(1, 1), nullptr);
  ENEMYSPRITEBROWSER enemies(10);
  EXPECT_EQ(enemies.HIGHEST_ID(), 1);
  EXPECT_EQ(enemies.THING_KIND_NAME(), "Enemy Sprites");
  Frame* cached = SPRITE_FETCH_FROM_CACHE(1, 1);
  EXPECT_NE(cached, nullptr);
  // The fetched frame has to be released again. The check for null is needed because EXPECT_NE
  // lets the test go on after a failure.
  if (cached) FRAME_UNLOAD(&cached);
}

}  // namespace
