#include "map/walkabouts.h"

#include "gamedata/gen.h"
#include "gamedata/uilook.h"
#include "gamedata/walkabout.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "map/mapgeometry.h"
#include "os/debug.h"
#include "slices/sliceellipse.h"
#include "slices/slicelookup.h"
#include "slices/slicesprite.h"
#include "sprites/tilemapdraw.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/party.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "util/array.h"
#include "util/report.h"

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kWalkaboutSpriteType = 4;

int32_t foot_offset() { return gmap_word(11); }
bool one_layer() { return gmap_word(16) == 2; }

Slice* sprite_of(Slice* container) { return LOOKUPSLICE(SL_WALKABOUT_SPRITE, container); }

Slice* shadow_of(Slice* container) {
  for (Slice* ch = container->FirstChild; ch; ch = ch->NextSibling)
    if (ch->Lookup == SL_WALKABOUT_SHADOW) return ch;
  return nullptr;
}

// The current video page's size; without pages (nothing drawn yet) the screen's.
XYPair page_size() {
  if (vpage >= 0 && static_cast<size_t>(vpage) < vpages.size() && vpages[vpage])
    return {vpages[vpage]->w, vpages[vpage]->h};
  if (state_game.SliceTable.Root) return {state_game.SliceTable.Root->Width, state_game.SliceTable.Root->Height};
  return {320, 200};
}

// The definition a shown or hidden instance names, or null when its pool has none.
const NpcDefinition* definition_of(const NpcInstance& inst) {
  if (inst.pool < 0 || inst.pool >= static_cast<int32_t>(state_game.npool.size())) return nullptr;
  const int32_t d = std::abs(inst.id) - 1;
  const std::vector<NpcDefinition>& pool = state_game.npool[inst.pool];
  if (d < 0 || d >= static_cast<int32_t>(pool.size())) return nullptr;
  return &pool[d];
}

// One-time-use bit n (0: none, so never set).
bool onetime_bit_set(int32_t n) {
  if (n <= 0 || n >= 16 * static_cast<int32_t>(state_play.onetime.size())) return false;
  return (state_play.onetime[n >> 4] >> (n & 15)) & 1;
}

// A pixel in the 20x20 box whose top-left is t.
bool in_box(XYPair p, XYPair t) { return p.x - t.x >= 0 && p.x - t.x < 20 && p.y - t.y >= 0 && p.y - t.y < 20; }

Slice* new_layer(Slice* parent, int32_t lookup, int32_t autosort) {
  Slice* sl = NEWSLICEOFTYPE(slContainer, parent, lookup);
  sl->Fill = -1;
  sl->Protect = -1;
  sl->AutoSort = autosort;
  return sl;
}

}  // namespace

std::string NPCSLICECONTEXT::DESCRIPTION() {
  const int32_t id = npc_index >= 0 && npc_index < kMaxNpcInstances ? state_play.npc[npc_index].id : 0;
  return "NPC ID " + std::to_string(id - 1) + " ref " + std::to_string(-(npc_index + 1));
}

// ---- Building walkabouts -----------------------------------------------------------

Slice* CREATE_WALKABOUT_SLICES(Slice* parent) {
  Slice* container = NEWSLICEOFTYPE(slContainer, parent);
  container->Width = 20;
  container->Height = 20;
  container->Protect = -1;
  Slice* sprite = NEWSLICEOFTYPE(slSprite, container, SL_WALKABOUT_SPRITE);
  sprite->AlignHoriz = sprite->AnchorHoriz = 1;
  sprite->AlignVert = sprite->AnchorVert = 2;
  sprite->Protect = -1;
  sprite->Y = foot_offset();
  CHANGESPRITESLICE(sprite, kWalkaboutSpriteType);
  return container;
}

Slice* CREATE_HERO_SLICES(int32_t slot) {
  Slice* container = CREATE_WALKABOUT_SLICES(HERO_LAYER(slot));
  auto* context = new HEROSLICECONTEXT;
  context->party_slot = slot;
  container->Context = context;
  if (slot >= 0 && slot < kPartySlots) {
    const HeroState& hero = GAMESTATE.party[slot];
    SET_WALKABOUT_SPRITE(container, hero.walk_pic, hero.walk_pal);
  }
  return container;
}

Slice* CREATE_NPC_SLICES(int32_t index) {
  Slice* container = CREATE_WALKABOUT_SLICES(NPC_LAYER());
  auto* context = new NPCSLICECONTEXT;
  context->npc_index = index;
  container->Context = context;
  const NpcDefinition* def =
      index >= 0 && index < kMaxNpcInstances ? definition_of(state_play.npc[index]) : nullptr;
  if (def) SET_WALKABOUT_SPRITE(container, def->picture, def->palette);
  else showbug("CREATE_NPC_SLICES: NPC " + std::to_string(index) + " has no definition");
  return container;
}

void CREATE_WALKABOUT_SHADOW(Slice* container) {
  if (!container) return DEBUG("create_walkabout_shadow: null walkabout container");
  Slice* sprite = sprite_of(container);
  if (!sprite) return DEBUG("create_walkabout_shadow: null walkabout sprite");
  Slice* shadow = NEWELLIPSESLICE(nullptr);
  INSERTSLICEBEFORE(sprite, shadow);
  shadow->Lookup = SL_WALKABOUT_SHADOW;
  shadow->Width = 12;
  shadow->Height = 6;
  shadow->AlignHoriz = shadow->AnchorHoriz = 1;
  shadow->AlignVert = shadow->AnchorVert = 2;
  shadow->Y = foot_offset();
  shadow->Visible = 0;
  CHANGEELLIPSESLICE(shadow, -1 - uiVehicleShadow, -1 - uiVehicleShadow);
}

void DELETE_WALKABOUT_SHADOW(Slice* container) {
  if (!container) return DEBUG("delete_walkabout_shadow: null walkabout container");
  Slice* shadow = shadow_of(container);
  if (!shadow) return DEBUG("delete_walkabout_shadow: no shadow to delete");
  DELETESLICE(shadow);
}

void SET_WALKABOUT_SPRITE(Slice* container, int32_t picture, int32_t palette) {
  if (!container) return DEBUG("null container slice in set_walkabout_sprite");
  Slice* sprite = sprite_of(container);
  if (!sprite) return debugc(errShowBug, "SET_WALKABOUT_SPRITE: missing sprite component");
  CHANGESPRITESLICE(sprite, kWalkaboutSpriteType, picture, palette);
}

void SET_WALKABOUT_FRAME(Slice* container, int32_t direction, int32_t frame) {
  if (!container) return DEBUG("null container slice in set_walkabout_frame");
  Slice* sprite = sprite_of(container);
  if (!sprite) return debugc(errShowBug, "SET_WALKABOUT_FRAME: missing sprite component");
  SHOW_LAYOUT_FRAME(sprite, direction * 2 + frame);
}

void SET_WALKABOUT_VIS(Slice* container, bool visible) {
  if (!container) return DEBUG("null container slice in set_walkabout_vis");
  container->Visible = visible ? -1 : 0;
}

// ---- Layers -------------------------------------------------------------------------

Slice* HERO_LAYER(int32_t slot) {
  if (slot >= ACTIVE_PARTY_SLOTS()) return state_game.SliceTable.Reserve;
  Slice* layer = one_layer() ? state_game.SliceTable.Walkabout : state_game.SliceTable.HeroLayer;
  if (!layer) debugc(errShowBug, "HERO_LAYER: NULL layer; gmap(16)=" + std::to_string(gmap_word(16)));
  return layer;
}

Slice* NPC_LAYER() {
  Slice* layer = one_layer() ? state_game.SliceTable.Walkabout : state_game.SliceTable.NPCLayer;
  if (!layer) debugc(errShowBug, "NPC_LAYER: NULL layer; gmap(16)=" + std::to_string(gmap_word(16)));
  return layer;
}

void ORPHAN_HERO_SLICES() {
  for (HeroWalker& w : state_game.herow)
    if (w.slice) ORPHANSLICE(w.slice);
}

void ORPHAN_NPC_SLICES() {
  for (NpcInstance& inst : state_play.npc)
    if (inst.slice) ORPHANSLICE(inst.slice);
}

void REPARENT_HERO_SLICES() {
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    if (!state_game.herow[rank].slice) continue;
    if (Slice* layer = HERO_LAYER(rank)) SETSLICEPARENT(state_game.herow[rank].slice, layer);
  }
}

void REPARENT_NPC_SLICES() {
  for (NpcInstance& inst : state_play.npc) {
    if (!inst.slice) continue;
    if (Slice* layer = NPC_LAYER()) SETSLICEPARENT(inst.slice, layer);
  }
}

void REFRESH_WALKABOUT_LAYER_SORT() {
  Slice* walkabout = state_game.SliceTable.Walkabout;
  if (!walkabout) return debugc(errShowBug, "REFRESH_WALKABOUT_LAYER_SORT: no walkabout layer");
  ORPHAN_HERO_SLICES();
  ORPHAN_NPC_SLICES();
  if (one_layer()) {
    if (state_game.SliceTable.HeroLayer) DELETESLICE(state_game.SliceTable.HeroLayer);
    if (state_game.SliceTable.NPCLayer) DELETESLICE(state_game.SliceTable.NPCLayer);
    walkabout->AutoSort = 2;
  } else {
    walkabout->AutoSort = 0;
    if (!state_game.SliceTable.HeroLayer) state_game.SliceTable.HeroLayer = new_layer(walkabout, SL_HERO_LAYER, 2);
    if (!state_game.SliceTable.NPCLayer) state_game.SliceTable.NPCLayer = new_layer(walkabout, SL_NPC_LAYER, 1);
    const bool npcs_on_top = gmap_word(16) == 1;
    state_game.SliceTable.HeroLayer->Sorter = npcs_on_top ? 0 : 1;
    state_game.SliceTable.NPCLayer->Sorter = npcs_on_top ? 1 : 0;
    CUSTOMSORTCHILDSLICES(walkabout, true);
  }
  REPARENT_HERO_SLICES();
  REPARENT_NPC_SLICES();
}

// ---- The per-frame update -------------------------------------------------------------

bool FRAMEWALKABOUT(XYPair p, XYPair& s, XYPair size, int32_t edge_mode, int32_t margin) {
  const XYPair page = page_size();
  if (edge_mode == 1) {
    s.x = CLOSESTWRAPPEDPOS(p.x - state_play.camera.x, page.x, size.x);
    s.y = CLOSESTWRAPPEDPOS(p.y - state_play.camera.y, page.y, size.y);
  } else {
    s = {p.x - state_play.camera.x, p.y - state_play.camera.y};
  }
  if (margin == -1) return true;
  return s.x >= -20 - margin && s.y >= -20 - margin && s.x < page.x + margin && s.y < page.y + margin;
}

void UPDATE_WALKABOUT_POS(Slice* container, int32_t x, int32_t y, int32_t z) {
  if (!container) return;
  XYPair s{};
  FRAMEWALKABOUT({x, y}, s, {state_game.mapsize.x * kTileSize, state_game.mapsize.y * kTileSize}, gmap_word(5), -1);
  container->X = s.x + state_play.camera.x;
  container->Y = s.y + state_play.camera.y;
  Slice* sprite = sprite_of(container);
  if (!sprite) return debugc(errShowBug, "UPDATE_WALKABOUT_POS: missing sprite component");
  sprite->Y = foot_offset() - z;
}

void UPDATE_WALKABOUT_HERO_SLICES() {
  const bool show_all = !SHOULD_HIDE_HERO_CATERPILLAR();
  const int32_t ranks = std::min(ACTIVE_PARTY_SIZE(), kCaterpillarRanks);
  for (int32_t rank = 0; rank < ranks; ++rank) {
    Slice* sl = state_game.herow[rank].slice;
    if (!sl) continue;  // an empty rank has nothing to place
    UPDATE_WALKABOUT_POS(sl, HEROX(rank), HEROY(rank), HEROZ(rank));
    SET_WALKABOUT_FRAME(sl, HERODIR(rank), WTOG_TO_FRAME(state_game.herow[rank].wtog));
    const bool visible = rank == 0 ? show_all || SHOULD_SHOW_LEADER() : show_all && PREFBIT(1);
    SET_WALKABOUT_VIS(sl, visible);
  }
  // Each call appends, so the active heroes end up in the order slot 3, 2, 1,
  // 0: with equal Y the stable sort draws the lower slot on top.
  for (int32_t slot = kPartySlots - 1; slot >= 0; --slot) {
    Slice* sl = GAMESTATE.party[slot].walkabout_slice;
    if (!sl) continue;
    Slice* layer = HERO_LAYER(slot);
    if (!layer) continue;
    SETSLICEPARENT(sl, layer);
    if (layer == state_game.SliceTable.Reserve) {
      sl->X = sl->Y = -999;
      sl->Visible = 0;
    }
  }
}

void UPDATE_WALKABOUT_NPC_SLICES() {
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    NpcInstance& inst = state_play.npc[i];
    if (inst.id > 0) {
      if (state_play.vstate.active && state_play.vstate.npc == i && inst.slice) {
        if (Slice* shadow = shadow_of(inst.slice))
          shadow->Visible = inst.z > 0 && !state_play.vstate.definition.no_shadow ? -1 : 0;
      }
      UPDATE_WALKABOUT_POS(inst.slice, inst.x, inst.y, inst.z);
      if (inst.slice) inst.slice->Sorter = i;
    } else if (inst.slice) {
      DEBUG("Sloppy housekeeping: delete npc sl " + std::to_string(i) + " [update_walkabout_npc_slices]");
      DELETESLICE(inst.slice);
    }
  }
  for (NpcInstance& inst : state_play.npc)
    if (inst.id > 0 && inst.slice) SET_WALKABOUT_FRAME(inst.slice, inst.dir, WTOG_TO_FRAME(inst.wtog));
}

void UPDATE_WALKABOUT_SLICES() {
  UPDATE_WALKABOUT_HERO_SLICES();
  UPDATE_WALKABOUT_NPC_SLICES();
}

// ---- Visibility and graphics -----------------------------------------------------------

void VISNPC() {
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    NpcInstance& inst = state_play.npc[i];
    if (inst.id == 0) continue;
    const int32_t d = std::abs(inst.id) - 1;
    const NpcDefinition* def = definition_of(inst);
    if (!def) {
      inst.id = -(d + 1);  // the frame update deletes a leftover walkabout
      continue;
    }
    const bool shown =
        ISTAG(def->tag1, -1) != 0 && ISTAG(def->tag2, -1) != 0 && !onetime_bit_set(def->onetime);
    inst.id = shown ? d + 1 : -(d + 1);
    if (!shown) {
      if (inst.slice) DELETESLICE(inst.slice);
      array_free(&inst.zones);
    } else if (!inst.slice) {
      inst.slice = CREATE_NPC_SLICES(i);
    }
  }
}

void VISHERO() {
  for (HeroState& hero : GAMESTATE.party)
    if (hero.id >= 0) SET_WALKABOUT_SPRITE(hero.walkabout_slice, hero.walk_pic, hero.walk_pal);
}

void RESET_NPC_GRAPHICS() {
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    NpcInstance& inst = state_play.npc[i];
    const int32_t d = inst.id - 1;
    if (d < 0) continue;
    if (const NpcDefinition* def = definition_of(inst)) {
      SET_WALKABOUT_SPRITE(inst.slice, def->picture, def->palette);
      SET_WALKABOUT_VIS(inst.slice, true);
    } else {
      const size_t pool_size = inst.pool >= 0 && inst.pool < static_cast<int32_t>(state_game.npool.size())
                                   ? state_game.npool[inst.pool].size() : 0;
      DEBUG("reset_npc_graphics: ignore npc " + std::to_string(i) + " because npc def " + std::to_string(d) +
            " is out of range (>" + std::to_string(static_cast<int64_t>(pool_size) - 1) + ") for pool " +
            std::to_string(inst.pool));
    }
  }
}

void CHANGE_NPC_DEF_PAL(int32_t npcid, int32_t palette, int32_t pool) {
  for (NpcInstance& inst : state_play.npc)
    if (inst.id == npcid + 1 && inst.pool == pool) SET_WALKABOUT_SPRITE(inst.slice, -1, palette);
}

void CHANGE_NPC_DEF_SPRITE(int32_t npcid, int32_t picture, int32_t pool) {
  for (NpcInstance& inst : state_play.npc)
    if (inst.id == npcid + 1 && inst.pool == pool) SET_WALKABOUT_SPRITE(inst.slice, picture, -2);
}

bool SHOULD_HIDE_HERO_CATERPILLAR() {
  return state_play.vstate.active && !state_play.vstate.mounting && !state_play.vstate.trigger_cleanup && !state_play.vstate.ahead &&
         !state_play.vstate.definition.party_shown;
}

bool SHOULD_SHOW_LEADER() {
  return !state_play.vstate.active || state_play.vstate.definition.leader_shown || state_play.vstate.definition.party_shown;
}

// ---- Hit tests ------------------------------------------------------------------------

int32_t HERO_AT_PIXEL(XYPair pos) {
  for (int32_t rank = 0; rank < kCaterpillarRanks; ++rank) {
    const XYPair p = HEROPOS(rank);
    if (in_box(pos, {p.x, p.y + foot_offset()})) return rank;
  }
  return -1;
}

int32_t NPC_AT_PIXEL(XYPair pos, int32_t n, bool include_disabled) {
  int32_t hits = 0;
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    const NpcInstance& inst = state_play.npc[i];
    if (inst.id == 0 || (inst.id < 0 && !include_disabled)) continue;
    if (!in_box(pos, {inst.x, inst.y + foot_offset()})) continue;
    if (hits++ == n) return i;
  }
  return -1;
}

int32_t NPC_AT_SPOT(XYPair tile, int32_t n) {
  int32_t hits = 0;
  for (int32_t i = 0; i < kMaxNpcInstances; ++i) {
    const NpcInstance& inst = state_play.npc[i];
    if (inst.id <= 0 || inst.x / kTileSize != tile.x || inst.y / kTileSize != tile.y) continue;
    if (hits++ == n) return i;
  }
  return -1;
}

int32_t COUNT_NPCS_AT_SPOT(XYPair tile) {
  int32_t count = 0;
  for (const NpcInstance& inst : state_play.npc)
    if (inst.id > 0 && inst.x / kTileSize == tile.x && inst.y / kTileSize == tile.y) ++count;
  return count;
}
