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
  SliceTable.Root->Fill = -1;

  SliceTable.MapRoot = NEWSLICEOFTYPE(slContainer, SliceTable.Root, SL_MAPROOT);
  SliceTable.MapRoot->Protect = -1;
  game_hooks.SETUPMAPSLICES(kMapLayers - 1);

  SliceTable.Backdrop = NEWSLICEOFTYPE(slSprite, SliceTable.Root, SL_BACKDROP);
  SliceTable.Backdrop->Protect = -1;
  CHANGESPRITESLICE(SliceTable.Backdrop, 9, -1, -2, -1);

  SliceTable.ScriptLayer = new_layer(slSpecial, SL_SCRIPT_LAYER, true);
  if (PREFBIT(39)) SWAPSIBLINGSLICES(SliceTable.Backdrop, SliceTable.ScriptLayer);
  SliceTable.TextBox = new_layer(slSpecial, SL_TEXTBOX_LAYER, true);
  SliceTable.StringLayer = new_layer(slSpecial, SL_STRING_LAYER, false);

  SliceTable.Reserve = new_layer(slSpecial, SL_RESERVE, false);
  SliceTable.Reserve->Visible = 0;
  SliceTable.Reserve->Paused = -1;
  SliceTable.Reserve->EditorHideChildren = -1;
}

void CLEANUP_GAME_SLICES() {
  for (HeroState& hero : GAMESTATE.party) {
    if (hero.walkabout_slice) DELETESLICE(hero.walkabout_slice);
  }
  for (HeroWalker& walker : state_game.herow) walker.slice = nullptr;
  for (NpcInstance& inst : state_play.npc)
    if (inst.slice) DELETESLICE(inst.slice);
  DESTROYGAMESLICES(0);
}

void DESTROYGAMESLICES(int32_t debugdepth) {
  // The text box's tree lives under the TextBox layer: it goes with the tree.
  if (state_play.text_box_display.root_slice) DELETESLICE(text_box_display.root_slice, debugdepth);
  if (state_game.SliceTable.Root) DELETESLICE(SliceTable.Root, debugdepth);
  state_game.SliceTable = SliceTableType{};
  RESET_PLOTSLICES();
}

void UPDATE_BACKDROP_SLICE() {
  Slice* backdrop = state_game.SliceTable.Backdrop;
  if (!backdrop) return;
  int32_t record = 0;
  int32_t trans = 0;
  if (gamedata_game.gen[genTextboxBackdrop] != 0) {
    record = gen[genTextboxBackdrop] - 1;
    trans = TEXTBOX_BACKDROP_TRANS();
  } else if (gen[genScriptBackdrop] != 0) {
    record = gen[genScriptBackdrop] - 1;
  } else {
    SLICESETVISIBILITY(backdrop, 0);
    return;
  }
  SLICESETVISIBILITY(backdrop, -1);
  CHANGESPRITESLICE(backdrop, 9, record, -2, -1, -2, -2, trans);
}
