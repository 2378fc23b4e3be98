/*
 * Checks that a script command's slice handle is refused with an exact error level and message
 * unless it names a living slice of the right kind. The fixture builds the game's slice tree,
 * made() puts slices on its script layer and returns their handles, and the tests call the
 * validators and loaders directly and compare the result with the pending report. A handle is an
 * index into slices_run.plotslices, which the tests also read to reach the slice behind it. The
 * tables count on report() leaving nothing behind, since rows that expect no report follow rows
 * that caused one.
 */
#include "script/slicehandles.h"

#include "commandtest.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "slices/slicemap.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "slices/slicetext.h"
#include "sprites/spritetypes.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using scripttest::ScriptReport;

// Command "testcmd" running over the game's slice tree; slices made on the
// script layer with handles, as the creating commands make them.
class SliceHandlesTest : public scripttest::CommandTest {
 protected:
  // The map hook is made an empty function before SETUPGAMESLICES runs, so a call to it while the
  // tree is built does nothing and no map has to be loaded first.
  void SetUp() override {
    CommandTest::SetUp();
    VPAGES_INIT();
    init_slices();
    game_hooks.SETUPMAPSLICES = [](int32_t) {};
    SETUPGAMESLICES();
  }
  // Undoes SetUp in reverse: the slice tree goes while the video pages still exist.
  void TearDown() override {
    DESTROYGAMESLICES();
    VPAGES_QUIT();
    CommandTest::TearDown();
  }
  // The new slice is a child of the script layer, so it belongs to the game's tree and the tests
  // leave its deletion to the teardown.
  static int32_t made(int32_t type) {
    return CREATE_PLOTSLICE_HANDLE(NEWSLICEOFTYPE(type, state_game.SliceTable.ScriptLayer));
  }
  static std::string h(int32_t handle) { return std::to_string(handle); }

  // As a member it is built before SetUp changes game_hooks and destroyed only after TearDown has
  // run.
  GameHooksGuard game_hooks_guard_;
};

// A fresh table hands out handles from 1, so a is 1, b is 2 and the third slice is 3. A slot whose
// slice was deleted gives a different message from one that was never used.
TEST_F(SliceHandlesTest, AHandleIsValidOnlyWhileItsSliceLives) {
  const int32_t a = made(slContainer);
  const int32_t b = made(slContainer);
  // Keeps a living handle above b, so b's slot becomes a gap within the used range and not its
  // end.
  made(slContainer);
  // The slice is deleted through its pointer, with no mention of the handle; the table has to
  // notice the deletion by itself.
  Slice* gone = slices_run.plotslices[b];
  DELETESLICE(gone);
  const struct {
    int32_t handle, level;
    bool ok;
    ScriptReport report;
  } cases[] = {
      {a, 5, true, {}},
      {0, 5, false, {5, "testcmd: invalid slice handle 0"}},
      {-2, 2, false, {2, "testcmd: invalid slice handle -2"}},
      {b, 2, false, {2, "testcmd: slice handle " + h(b) + " has already been deleted"}},
      {4, 5, false, {5, "testcmd: invalid slice handle 4"}},  // above the highest, inside the table
      {b, 0, false, {}},                                     // level 0 is silent (camera, map entry)
      {99, 0, false, {}},
  };
  // Without this, handle 4 might lie past the table's end, and its row would test the same thing
  // as the row for 99.
  ASSERT_GT(plotslices_last(), 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.handle) + " at level " + std::to_string(c.level));
    EXPECT_EQ(VALID_PLOTSLICE(c.handle, c.level), c.ok);
    EXPECT_EQ(report(), c.report);
  }
}

// The typed validators check the handle first and the type second, so a bad handle gives one
// message and the type is never named.
TEST_F(SliceHandlesTest, TypedValidatorsNameTheKindTheyWanted) {
  const struct {
    const char* tail;
    int32_t type;
    // A std::function lets the rectangle validator, which returns a pointer, sit in the same table
    // as those that return bool.
    std::function<bool(int32_t)> valid;
  } cases[] = {
      {"is not an ellipse", slEllipse, VALID_PLOTELLIPSE},
      {"is not a grid", slGrid, VALID_PLOTGRIDSLICE},
      {"is not a line", slLine, VALID_PLOTLINESLICE},
      {"is not a panel", slPanel, VALID_PLOTPANELSLICE},
      {"is not a rect", slRectangle, [](int32_t handle) { return VALID_PLOTRECT_PTR(handle) != nullptr; }},
      {"is not a scroll", slScroll, VALID_PLOTSCROLLSLICE},
      {"is not a select", slSelect, VALID_PLOTSELECTSLICE},
      {"is not a sprite", slSprite, VALID_PLOTSPRITE},
      {"is not text", slText, VALID_PLOTTEXTSLICE},
  };
  // No row asks for a container, so this one slice is the wrong kind for all of them.
  const int32_t container = made(slContainer);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const int32_t right = made(c.type);
    EXPECT_TRUE(c.valid(right));
    EXPECT_EQ(report(), (ScriptReport{0, ""}));
    EXPECT_FALSE(c.valid(container));
    EXPECT_EQ(report(), (ScriptReport{5, "testcmd: slice handle " + h(container) + " " + c.tail}));
    EXPECT_FALSE(c.valid(0));  // the handle's own message only
    EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid slice handle 0"}));
  }
  const int32_t rect = made(slRectangle);
  EXPECT_EQ(VALID_PLOTRECT_PTR(rect), slices_run.plotslices[rect]);
}

// A slice of the right type but with a null SliceData is refused at level 8, above the level 5
// used for a wrong handle or type.
TEST_F(SliceHandlesTest, SpriteAndTextSlicesWithoutDataAreEngineBugs) {
  const int32_t text = made(slText);
  const int32_t sprite = made(slSprite);
  // The data pointers are kept and put back at the end, so the teardown finds both slices whole
  // and can free their data.
  void* saved_text = slices_run.plotslices[text]->SliceData;
  void* saved_sprite = slices_run.plotslices[sprite]->SliceData;
  slices_run.plotslices[text]->SliceData = nullptr;
  slices_run.plotslices[sprite]->SliceData = nullptr;
  script_game.retvals[0] = sprite;  // the command's first argument names the handle
  EXPECT_FALSE(VALID_PLOTTEXTSLICE(text));
  EXPECT_EQ(report(), (ScriptReport{8, "testcmd: text slice handle " + h(text) + " has null data"}));
  EXPECT_FALSE(VALID_PLOTSPRITE(sprite));
  // Unlike the text message above, this one carries no command name.
  EXPECT_EQ(report(), (ScriptReport{8, "Sprite handle " + h(sprite) + " has null dat pointer"}));
  EXPECT_FALSE(VALID_SPRITESLICE_DAT(nullptr));
  EXPECT_EQ(report(), (ScriptReport{8, "null slice ptr in valid_spriteslice_dat"}));
  slices_run.plotslices[text]->SliceData = saved_text;
  slices_run.plotslices[sprite]->SliceData = saved_sprite;
}

// CoverChildren 1 is horizontal and 2 vertical. FillMode 1 is horizontal, 2 vertical, and 0 or a
// value such as 3 or -1 means both; it counts only while Fill is set, which is why the first row
// passes with mode 0. Refusals over cover or fill are level 2, those over the type level 5.
TEST_F(SliceHandlesTest, ResizingFollowsTypeCoverAndFill) {
  enum Command { kSetWidth, kSetHeight, kFillParent };
  const struct {
    const char* name;
    int32_t type, cover, fill, fillmode;
    Command command;
    ScriptReport report;  // {0, ""}: allowed
  } cases[] = {
      {"a container", slContainer, 0, 0, 0, kSetWidth, {}},
      {"width, covering vertically only", slContainer, 2, 0, 0, kSetWidth, {}},
      {"width, covering horizontally", slContainer, 1, 0, 0, kSetWidth,
       {2, "testcmd: Container slice handle # cannot be resized while Covering Children"}},
      {"height, covering vertically", slRectangle, 2, 0, 0, kSetHeight,
       {2, "testcmd: Rectangle slice handle # cannot be resized while Covering Children"}},
      {"width, filling horizontally", slContainer, 0, -1, 1, kSetWidth,
       {2, "testcmd: Container slice handle # cannot be resized while Filling Parent"}},
      {"height, filling horizontally", slContainer, 0, -1, 1, kSetHeight, {}},
      {"height, filling vertically", slContainer, 0, -1, 2, kSetHeight,
       {2, "testcmd: Container slice handle # cannot be resized while Filling Parent"}},
      {"width, filling both ways", slContainer, 0, -1, 0, kSetWidth,
       {2, "testcmd: Container slice handle # cannot be resized while Filling Parent"}},
      {"fill parent, filling both ways", slContainer, 0, -1, 0, kFillParent, {}},
      {"width, fill mode 3 fills both ways", slContainer, 0, -1, 3, kSetWidth,
       {2, "testcmd: Container slice handle # cannot be resized while Filling Parent"}},
      {"height, fill mode -1 fills both ways", slContainer, 0, -1, -1, kSetHeight,
       {2, "testcmd: Container slice handle # cannot be resized while Filling Parent"}},
      {"fill parent, fill mode 3", slContainer, 0, -1, 3, kFillParent, {}},
      {"a text that doesn't wrap", slText, 0, 0, 0, kSetWidth,
       {5, "testcmd: Text slice handle # cannot be resized, unless wrap is enabled"}},
      {"a map layer", slMap, 0, 0, 0, kFillParent,
       {5, "testcmd: Map slice handle # cannot be resized, due to its type"}},
      {"an unscaled sprite", slSprite, 0, 0, 0, kSetHeight,
       {5, "testcmd: Sprite slice handle # cannot be resized, due to its type"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t handle = made(c.type);
    Slice* sl = slices_run.plotslices[handle];
    sl->CoverChildren = c.cover;
    sl->Fill = c.fill;
    sl->FillMode = c.fillmode;
    // The two flags say which direction of fill the command puts up with. kSetWidth passes false
    // and true, so a horizontal fill refuses it and a vertical one doesn't; kFillParent passes
    // true twice and is allowed on a slice that already fills both ways.
    const bool ok = VALID_RESIZEABLE_SLICE(handle, c.command != kSetWidth, c.command != kSetHeight);
    EXPECT_EQ(ok, c.report.level == 0);
    ScriptReport want = c.report;
    // The handle is known only once the slice is made, so the table writes # and the number is put
    // in here.
    if (const size_t at = want.message.find('#'); at != std::string::npos) want.message.replace(at, 1, h(handle));
    EXPECT_EQ(report(), want);
  }
  const int32_t wrapped = made(slText);
  static_cast<TextSliceData*>(slices_run.plotslices[wrapped]->SliceData)->wrap = true;
  EXPECT_TRUE(VALID_RESIZEABLE_SLICE(wrapped, false, true));
  EXPECT_FALSE(VALID_RESIZEABLE_SLICE(0, true, true));
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid slice handle 0"}));
}

// The second argument decides whether a refusal is reported; the result is null either way.
TEST_F(SliceHandlesTest, OnlySpriteAndMapSlicesHaveBlending) {
  Slice* rect = slices_run.plotslices[made(slRectangle)];
  EXPECT_EQ(GET_SLICE_DRAWOPTS(rect, false), nullptr);
  EXPECT_EQ(report(), (ScriptReport{0, ""}));
  EXPECT_EQ(GET_SLICE_DRAWOPTS(rect, true), nullptr);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: Rectangle slices don't have blending settings. This command can "
                                       "only be used on Sprite or Map layer slices"}));
  Slice* sprite = slices_run.plotslices[made(slSprite)];
  Slice* map = slices_run.plotslices[made(slMap)];
  // The result points into the slice's own data, so writing through it changes the slice, and it
  // is good only as long as that data lives.
  EXPECT_EQ(GET_SLICE_DRAWOPTS(sprite, true), &static_cast<SpriteSliceData*>(sprite->SliceData)->drawopts);
  EXPECT_EQ(GET_SLICE_DRAWOPTS(map, true), &static_cast<MapSliceData*>(map->SliceData)->drawopts);
}

TEST_F(SliceHandlesTest, SpriteSlicesLoadOnlyRecordsTheGameHas) {
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  const int32_t type = 0;
  // The last record is the gen word plus the type's offset, so storing 3 minus the offset gives 3
  // for any offset.
  gamedata_game.gen[sprite_sizes[type].last_record_word] = 3 - sprite_sizes[type].last_record_offset;  // records 0..3
  // A refused load returns 0, which is not a valid handle.
  EXPECT_EQ(LOAD_SPRITE_PLOTSLICE(type, 4, -1), 0);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid spriteset number 4"}));
  const int32_t handle = LOAD_SPRITE_PLOTSLICE(type, 3, -1);
  ASSERT_GT(handle, 0);
  Slice* sl = slices_run.plotslices[handle];
  EXPECT_EQ(sl->Parent, state_game.SliceTable.ScriptLayer);
  EXPECT_EQ(sl->SliceType, slSprite);
  EXPECT_EQ(sl->Lookup, 0);
  auto* dat = static_cast<SpriteSliceData*>(sl->SliceData);
  EXPECT_EQ(dat->record, 3);
  REPLACE_SPRITE_PLOTSLICE(handle, type, 2, -1);
  // dat was fetched before the replacement, so this also shows that the sprite data is changed in
  // place and not allocated anew.
  EXPECT_EQ(dat->record, 2);
  REPLACE_SPRITE_PLOTSLICE(handle, type, 9, -1);
  EXPECT_EQ(dat->record, 2);
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid spriteset number 9"}));
}

TEST_F(SliceHandlesTest, DestroyingTheTreeInvalidatesEveryHandle) {
  // Handles 1 to 70 are now in use, so handle 5 below did name a living slice until the tree went.
  for (int i = 0; i < 70; ++i) made(slContainer);
  DESTROYGAMESLICES();
  EXPECT_FALSE(VALID_PLOTSLICE(5, 5));
  // The message is the one for a slot never used, not "has already been deleted": the whole table
  // was cleared.
  EXPECT_EQ(report(), (ScriptReport{5, "testcmd: invalid slice handle 5"}));
  // The table keeps the size it had grown to, though no handle is in use.
  EXPECT_EQ(plotslices_last(), 128);
  // TearDown destroys the tree again, so there has to be one; the numbering starts over at 1.
  SETUPGAMESLICES();
  EXPECT_EQ(made(slContainer), 1);
}

}  // namespace
