/*
 * Checks how the game's slice tree is built, ordered, advanced, updated and torn down. SetUp
 * prepares the video pages and installs a hook that stands in for map mode; SETUPGAMESLICES then
 * builds the tree and fills state_game.SliceTable, through which the tests reach the layers. The
 * preference bit for the backdrop's place has to be set before the build, since it decides the
 * order of the children. TearDown destroys the slices before the video pages go.
 */
#include "state/gameslices.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "sprites/spritetypes.h"
#include "state/currentmap.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/textboxstate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class GameSlicesTest : public testing::Test {
 protected:
  void SetUp() override {
    VPAGES_INIT();
    init_slices();
    // Map mode's part, as it will build it: one layer and the walkabout layer.
    game_hooks.SETUPMAPSLICES = [](int32_t) {
      state_game.SliceTable.MapLayer[0] = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.MapRoot, SL_MAP_LAYER0);
      state_game.SliceTable.Walkabout = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.MapRoot, SL_WALKABOUT_LAYER);
    };
  }
  void TearDown() override {
    // Also runs after the cleanup test, where Root is already null by this time.
    DESTROYGAMESLICES();
    VPAGES_QUIT();
  }
  // Lists the root's direct children from first to last sibling, which is the order they are drawn
  // in: a later code lies above an earlier one.
  static std::vector<int32_t> top_lookups() {
    std::vector<int32_t> codes;
    for (Slice* c = state_game.SliceTable.Root->FirstChild; c; c = c->NextSibling) codes.push_back(c->Lookup);
    return codes;
  }
  // As a member it is constructed before SetUp replaces the hook and destroyed after TearDown.
  GameHooksGuard guard_;
};

TEST_F(GameSlicesTest, LayersAreDrawnInTheirOrderAndBit39PutsTheBackdropAboveScripts) {
  SETUPGAMESLICES();
  EXPECT_EQ(top_lookups(), (std::vector<int32_t>{SL_MAPROOT, SL_BACKDROP, SL_SCRIPT_LAYER, SL_TEXTBOX_LAYER,
                                                 SL_STRING_LAYER, SL_RESERVE}));
  EXPECT_EQ(state_game.SliceTable.Root->Lookup, SL_ROOT);
  EXPECT_NE(state_game.SliceTable.Root->Fill, 0);
  EXPECT_NE(state_game.SliceTable.MapRoot->Protect, 0);
  EXPECT_NE(state_game.SliceTable.Backdrop->Protect, 0);
  EXPECT_EQ(state_game.SliceTable.Backdrop->SliceType, slSprite);
  EXPECT_NE(state_game.SliceTable.ScriptLayer->Fill, 0);
  EXPECT_EQ(state_game.SliceTable.MapLayer[0]->Parent, state_game.SliceTable.MapRoot);
  // The first tree has to go before the second is built, because SETUPGAMESLICES refills the same
  // SliceTable.
  DESTROYGAMESLICES();

  SETPREFBIT(39, true);
  SETUPGAMESLICES();
  EXPECT_EQ(top_lookups(), (std::vector<int32_t>{SL_MAPROOT, SL_SCRIPT_LAYER, SL_BACKDROP, SL_TEXTBOX_LAYER,
                                                 SL_STRING_LAYER, SL_RESERVE}));
}

TEST_F(GameSlicesTest, ReserveIsInvisiblePausedAndHidesItsChildrenInTheEditor) {
  SETUPGAMESLICES();
  EXPECT_FALSE(SLICEISVISIBLE(state_game.SliceTable.Reserve));
  EXPECT_TRUE(SLICEISPAUSED(state_game.SliceTable.Reserve));
  EXPECT_NE(state_game.SliceTable.Reserve->EditorHideChildren, 0);
  // A slice parked there doesn't move while the tree advances; one under the script layer does.
  Slice* parked = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Reserve);
  Slice* scripted = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);
  // Both slices get the same velocity, so only their parent can explain a difference: one advance
  // takes the scripted slice from 0 to 3, while the parked one stays at 0 under its paused parent.
  for (Slice* sl : {parked, scripted}) {
    sl->VelX = 3;
    sl->VelTicksX = -1;
  }
  ADVANCESLICE(state_game.SliceTable.Root);
  EXPECT_EQ(parked->X, 0);
  EXPECT_EQ(scripted->X, 3);
}

TEST_F(GameSlicesTest, CleanupLeavesNoReferenceToADeletedSlice) {
  SETUPGAMESLICES();
  // The first and last party slots each own a slice, and the walker below shares the one of slot
  // 0. A single deletion therefore leaves two pointers to clear, in party and in herow.
  GAMESTATE.party[0].walkabout_slice = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Walkabout);
  GAMESTATE.party[40].walkabout_slice = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Walkabout);
  state_game.herow[0].slice = GAMESTATE.party[0].walkabout_slice;
  state_play.npc[7].slice = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Walkabout);
  CLEANUP_GAME_SLICES();
  for (const HeroState& hero : GAMESTATE.party) EXPECT_EQ(hero.walkabout_slice, nullptr);
  for (const HeroWalker& walker : state_game.herow) EXPECT_EQ(walker.slice, nullptr);
  for (const NpcInstance& inst : state_play.npc) EXPECT_EQ(inst.slice, nullptr);
  EXPECT_EQ(state_game.SliceTable.Root, nullptr);
  EXPECT_EQ(state_game.SliceTable.MapRoot, nullptr);
  EXPECT_EQ(state_game.SliceTable.Walkabout, nullptr);
  EXPECT_EQ(state_game.SliceTable.Reserve, nullptr);
  for (Slice* layer : state_game.SliceTable.MapLayer) EXPECT_EQ(layer, nullptr);
}

TEST_F(GameSlicesTest, BackdropShowsWhatTheTextBoxOrAScriptAsksForElseHides) {
  state_play.text_box_display.definition.backdrop_transparent = true;
  // Returns a reference into gen, so the sprite code sees the very words this test writes.
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  const int32_t last_word = sprite_sizes[9].last_record_word;
  // The last record is this word plus an offset, so subtracting the offset makes the sum 10
  // whatever the offset is.
  gamedata_game.gen[last_word] = 10 - sprite_sizes[9].last_record_offset;  // backdrops up to 10
  SETUPGAMESLICES();
  struct Case {
    const char* name;
    int32_t textbox_backdrop, script_backdrop;  // gen values, backdrop + 1
    bool visible;
    int32_t record, trans;
  };
  // The rows run in order on one backdrop slice and depend on each other. A gen value is the
  // backdrop plus 1, with 0 for none: the script's 4 shows record 3, then the text box's 2
  // overrides it with record 1. The last row hides the slice but still finds record 1 and trans -1
  // from the row before. Here trans is -1 for transparent and 0 for opaque.
  const Case cases[] = {
      {"nothing asked for", 0, 0, false, 0, -1},  // as set up: colour 0 transparent
      {"a script's backdrop, opaque", 0, 4, true, 3, 0},
      {"the text box's wins, with its transparency", 2, 4, true, 1, -1},
      {"nothing again", 0, 0, false, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gamedata_game.gen[genTextboxBackdrop] = c.textbox_backdrop;
    gamedata_game.gen[genScriptBackdrop] = c.script_backdrop;
    UPDATE_BACKDROP_SLICE();
    EXPECT_EQ(SLICEISVISIBLE(state_game.SliceTable.Backdrop), c.visible);
    const SpriteSliceData* d = GETSPRITESLICEDATA(state_game.SliceTable.Backdrop);
    EXPECT_EQ(d->spritetype, 9);
    EXPECT_EQ(d->record, c.record);  // a hidden backdrop keeps what it last showed
    EXPECT_EQ(d->trans, c.trans);
  }
  reset_sprite_hooks();
}

}  // namespace
