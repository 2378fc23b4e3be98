/*
 * Builds, tears down and updates the fixed layers of the slice tree. SETUPGAMESLICES creates Root
 * first, since the other layers are its children, and the creation order sets the drawing order.
 * Teardown runs from the borrowed and walkabout slices to the text box and then Root, after which
 * the reference table is emptied.
 */
#include "state/gameslices.h"

#include "gamedata/gen.h"
#include "slices/plotslices.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/currentmap.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/textboxstate.h"

namespace {

// Appends a layer under Root, which must already exist. With fill the layer covers its parent, and
// its screen position is refreshed at once.
Slice* new_layer(int32_t type, int32_t lookup, bool fill) {
  Slice* sl = NEWSLICEOFTYPE(type, state_game.SliceTable.Root, lookup);
  if (fill) {
    sl->Fill = -1;
    REFRESHSLICESCREENPOS(sl);
  }
  return sl;
}

}  // namespace

void SETUPGAMESLICES() {
  state_game.SliceTable.Root = NEWSLICEOFTYPE(slSpecial, nullptr, SL_ROOT);
  state_game.SliceTable.Root->Fill = -1;

  state_game.SliceTable.MapRoot = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Root, SL_MAPROOT);
  state_game.SliceTable.MapRoot->Protect = -1;
  // Runs once MapRoot is stored, because the hook hangs the map's layers under it; the argument is
  // the highest layer index, 15.
  game_hooks.SETUPMAPSLICES(kMapLayers - 1);

  state_game.SliceTable.Backdrop = NEWSLICEOFTYPE(slSprite, state_game.SliceTable.Root, SL_BACKDROP);
  state_game.SliceTable.Backdrop->Protect = -1;
  CHANGESPRITESLICE(state_game.SliceTable.Backdrop, 9, -1, -2, -1);

  state_game.SliceTable.ScriptLayer = new_layer(slSpecial, SL_SCRIPT_LAYER, true);
  // Swapping the two siblings puts the backdrop in front of the script layer; both must exist by
  // now.
  if (PREFBIT(39)) SWAPSIBLINGSLICES(state_game.SliceTable.Backdrop, state_game.SliceTable.ScriptLayer);
  state_game.SliceTable.TextBox = new_layer(slSpecial, SL_TEXTBOX_LAYER, true);
  state_game.SliceTable.StringLayer = new_layer(slSpecial, SL_STRING_LAYER, false);

  state_game.SliceTable.Reserve = new_layer(slSpecial, SL_RESERVE, false);
  // Slices parked in this layer are neither shown nor advanced.
  state_game.SliceTable.Reserve->Visible = 0;
  state_game.SliceTable.Reserve->Paused = -1;
  state_game.SliceTable.Reserve->EditorHideChildren = -1;
}

void CLEANUP_GAME_SLICES() {
  for (HeroState& hero : GAMESTATE.party) {
    if (hero.walkabout_slice) DELETESLICE(hero.walkabout_slice);
  }
  // Walkers only borrow the party's slices deleted above, so their pointers are cleared, not
  // deleted.
  for (HeroWalker& walker : state_game.herow) walker.slice = nullptr;
  for (NpcInstance& inst : state_play.npc)
    if (inst.slice) DELETESLICE(inst.slice);
  DESTROYGAMESLICES(0);
}

void DESTROYGAMESLICES(int32_t debugdepth) {
  // The text box's tree lives under the TextBox layer: it goes with the tree.
  if (state_play.text_box_display.root_slice) DELETESLICE(state_play.text_box_display.root_slice, debugdepth);
  if (state_game.SliceTable.Root) DELETESLICE(state_game.SliceTable.Root, debugdepth);
  // Deleting Root takes its descendants along, so the other references would dangle.
  // UPDATE_BACKDROP_SLICE relies on the null Backdrop to return early.
  state_game.SliceTable = SliceTableType{};
  RESET_PLOTSLICES();
}

void UPDATE_BACKDROP_SLICE() {
  Slice* backdrop = state_game.SliceTable.Backdrop;
  if (!backdrop) return;
  int32_t record = 0;
  int32_t trans = 0;
  // Both settings hold the record plus 1, with 0 for none: a value of 5 shows record 4. The text
  // box wins while it is set; once it is 0, the next call falls back to the script's backdrop.
  if (gamedata_game.gen[genTextboxBackdrop] != 0) {
    record = gamedata_game.gen[genTextboxBackdrop] - 1;
    trans = TEXTBOX_BACKDROP_TRANS();
  } else if (gamedata_game.gen[genScriptBackdrop] != 0) {
    record = gamedata_game.gen[genScriptBackdrop] - 1;
  } else {
    SLICESETVISIBILITY(backdrop, 0);
    return;
  }
  SLICESETVISIBILITY(backdrop, -1);
  CHANGESPRITESLICE(backdrop, 9, record, -2, -1, -2, -2, trans);
}
