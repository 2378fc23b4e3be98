/*
 * Checks what has to be refreshed after the party's slots change: the walkers' ranks, the slot
 * kept in a hero slice's context, and the full run of updates in its order. A test fills
 * GAMESTATE.party by hand, calls one update function and reads the global state back. Hooks write
 * into the shared calls list, so the last test sees when they ran as well as what they saw.
 */
#include "state/partyupdates.h"

#include "gamedata/gen.h"
#include "gamedata/tagnames.h"
#include "slices/slices.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/menustack.h"
#include "state/tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

class PartyUpdatesTest : public testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    root_ = NEWSLICEOFTYPE(slContainer, nullptr);
  }
  void TearDown() override {
    // The party's pointers are dropped first, since the slices hang under root_ and would dangle
    // once the tree is deleted.
    for (HeroState& h : GAMESTATE.party) h.walkabout_slice = nullptr;
    state_game.herow = {};
    DELETESLICE(root_);
  }
  // A hero in slot with a walkabout container carrying a HEROSLICECONTEXT.
  Slice* join(int32_t slot, int32_t id) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = id;
    h.walkabout_slice = NEWSLICEOFTYPE(slContainer, root_);
    h.walkabout_slice->Context = new HEROSLICECONTEXT();
    return h.walkabout_slice;
  }
  Slice* root_ = nullptr;
};

TEST_F(PartyUpdatesTest, WalkersTakeTheOccupiedActiveSlotsInOrder) {
  // Stale ranks from before the change.
  for (HeroWalker& w : state_game.herow) {
    w.party_slot = 3;
    w.slice = root_;
  }
  // Slot 1 stays empty, so rank 1 has to land on slot 2: ranks count heroes, not slots.
  Slice* a = join(0, 5);
  Slice* b = join(2, 7);
  join(4, 9);  // the reserve walks nowhere
  UPDATE_HEROW_ON_PARTY_CHANGE();
  EXPECT_EQ(state_game.herow[0].party_slot, 0);
  EXPECT_EQ(state_game.herow[0].slice, a);
  EXPECT_EQ(state_game.herow[1].party_slot, 2);
  EXPECT_EQ(state_game.herow[1].slice, b);
  for (int32_t r : {2, 3}) {
    EXPECT_EQ(state_game.herow[r].party_slot, -1);
    EXPECT_EQ(state_game.herow[r].slice, nullptr);
  }
}

TEST_F(PartyUpdatesTest, SliceContextFollowsTheSlot) {
  Slice* hero = join(2, 7);
  GAMESTATE.party[2].name = "Wren";
  join(0, 5);
  UPDATE_HEROSLICECONTEXT(2);
  auto* context = dynamic_cast<HEROSLICECONTEXT*>(hero->Context);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->party_slot, 2);
  EXPECT_EQ(context->DESCRIPTION(), "Hero rank 1/slot 2: ID 7 Wren");

  // Another kind of context, none, or no slice: left alone.
  Slice* other = NEWSLICEOFTYPE(slContainer, root_);
  auto* collection = new SliceCollectionContext();
  collection->id = 12;
  other->Context = collection;
  GAMESTATE.party[6].id = 1;
  GAMESTATE.party[6].walkabout_slice = other;
  UPDATE_HEROSLICECONTEXT(6);
  EXPECT_EQ(collection->id, 12);
  GAMESTATE.party[7].walkabout_slice = NEWSLICEOFTYPE(slContainer, root_);
  UPDATE_HEROSLICECONTEXT(7);
  EXPECT_EQ(GAMESTATE.party[7].walkabout_slice->Context, nullptr);
  // Nothing is expected after these two calls; they pass by returning.
  UPDATE_HEROSLICECONTEXT(8);
  UPDATE_HEROSLICECONTEXT(41);
}

TEST_F(PartyUpdatesTest, PartyChangeUpdatesRunInOrder) {
  GameHooksGuard guard;
  gamedata_game.gen[genHighestHero] = 9;
  gamedata_game.herotags.assign(10, HeroTagsCache{});
  gamedata_game.herotags[7].have_hero = 40;
  gamedata_game.gen[genHighestItem] = 0;
  gamedata_game.itemtags = {ItemTagsCache{41, 0, 0, 0}};
  GAMESTATE.party[4].equip[0].id = 0;
  join(1, 7);
  // The text is built when the hook runs, so it proves that walkers and tags were already up to
  // date by then. Only slot 1 holds a joined hero, hence rank0=1.
  game_hooks.VISHERO = [] {
    calls.push_back("vishero rank0=" + std::to_string(state_game.herow[0].party_slot) + " hero=" +
                    std::to_string(ISTAG(40, 0) != 0) + " item=" + std::to_string(ISTAG(41, 0) != 0));
  };
  tag_hooks.VISNPC = [] { calls.push_back("visnpc"); };
  // An open menu's item shown only with the new hero's tag.
  state_play.open_menus.push_back(std::make_unique<MenuDef>());
  state_play.open_menu_states.emplace_back();
  state_play.top_menu = 0;
  MenuDefItem* item = APPEND_MENU_ITEM(*state_play.open_menus[0], "Wren's room", 0, 0);
  item->tag1 = 40;
  // Starting disabled means that the item can end up enabled only if the menus are evaluated again
  // after the hero's tag is set.
  item->disabled = true;
  PARTY_CHANGE_UPDATES();
  EXPECT_EQ(calls, (std::vector<std::string>{"vishero rank0=1 hero=1 item=1", "visnpc"}));
  EXPECT_FALSE(item->disabled) << "the menus see the hero tag";
  // The menu stack is global and would otherwise reach the next test.
  clear_menu_stack();
}

}  // namespace
