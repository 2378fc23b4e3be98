// Walkabouts: the slice subtree that draws a hero or NPC on the map (a
// container with a sprite child and an optional shadow), the hero and NPC
// layers that hold them, the per-frame update that mirrors walker state into
// them, NPC visibility by tags and one-time bits, and the hit tests that find
// the hero or NPC at a map pixel or on a tile.
#pragma once

#include "slices/slices.h"
#include "util/util.h"

#include <cstdint>
#include <string>

// The context of an NPC's walkabout container: its instance index 0-299.
class NPCSLICECONTEXT : public SliceContext {
 public:
  int32_t npc_index = 0;
  // "NPC ID " + (id - 1) + " ref " + (-(index + 1)).
  std::string DESCRIPTION() override;
};

// ---- Building walkabouts -----------------------------------------------------------

// A 20x20 protected container under parent with its sprite child (type 4,
// centred horizontally, bottom-aligned, y = gmap(11)).
Slice* CREATE_WALKABOUT_SLICES(Slice* parent);
// A container for party slot under HERO_LAYER(slot) with a HEROSLICECONTEXT
// and the slot's walkabout picture and palette.
Slice* CREATE_HERO_SLICES(int32_t slot);
// A container for NPC instance index under NPC_LAYER() with an
// NPCSLICECONTEXT and its definition's picture and palette. The instance
// must be shown with a definition its pool has.
Slice* CREATE_NPC_SLICES(int32_t index);
// The 12x6 ellipse shadow just before the sprite, created invisible.
void CREATE_WALKABOUT_SHADOW(Slice* container);
void DELETE_WALKABOUT_SHADOW(Slice* container);
// picture < 0 keeps; palette -1 the default, -2 keeps.
void SET_WALKABOUT_SPRITE(Slice* container, int32_t picture = -1, int32_t palette = -2);
// Sprite frame := direction * 2 + frame.
void SET_WALKABOUT_FRAME(Slice* container, int32_t direction, int32_t frame);
void SET_WALKABOUT_VIS(Slice* container, bool visible);

// ---- Layers -------------------------------------------------------------------------

// Active slots: the walkabout layer (gmap(16) = 2) or the hero layer; other
// slots: the reserve slice. Null (reported) when that layer is missing.
Slice* HERO_LAYER(int32_t slot);
// The walkabout layer (gmap(16) = 2) or the NPC layer.
Slice* NPC_LAYER();
void ORPHAN_HERO_SLICES();
void ORPHAN_NPC_SLICES();
void REPARENT_HERO_SLICES();
void REPARENT_NPC_SLICES();
// Makes or drops the hero and NPC layers for gmap(16): 0 heroes over NPCs,
// 1 NPCs over heroes, 2 one layer sorted by Y.
void REFRESH_WALKABOUT_LAYER_SORT();

// ---- The per-frame update -------------------------------------------------------------

// The map pixel p relative to the screen (on a wrapping map the copy nearest
// the screen); true when it lies within margin of the screen (-1: always).
bool FRAMEWALKABOUT(XYPair p, XYPair& s, XYPair size, int32_t edge_mode, int32_t margin);
// Places the container at the copy of (x, y) nearest the screen and its
// sprite at gmap(11) - z.
void UPDATE_WALKABOUT_POS(Slice* container, int32_t x, int32_t y, int32_t z);
void UPDATE_WALKABOUT_HERO_SLICES();
void UPDATE_WALKABOUT_NPC_SLICES();
// Heroes, then NPCs; once per drawn frame.
void UPDATE_WALKABOUT_SLICES();

// ---- Visibility and graphics -----------------------------------------------------------

// Every NPC instance shown or hidden by its definition's two tags and
// one-time bit; creates or deletes walkabouts to match.
void VISNPC();
// Every occupied party slot's walkabout picture and palette set again.
void VISHERO();
// Every shown NPC's picture and palette from its definition, made visible.
void RESET_NPC_GRAPHICS();
void CHANGE_NPC_DEF_PAL(int32_t npcid, int32_t palette, int32_t pool);
void CHANGE_NPC_DEF_SPRITE(int32_t npcid, int32_t picture, int32_t pool);
// A ridden vehicle hides the followers (not while mounting, cleaning up or
// stepping off, nor when it keeps the party shown).
bool SHOULD_HIDE_HERO_CATERPILLAR();
bool SHOULD_SHOW_LEADER();

// ---- Hit tests ------------------------------------------------------------------------
// A walker's box is 20x20 from (x, y + gmap(11)); its tile is (x \ 20, y \ 20).

// The lowest rank 0-3 whose box holds the map pixel; -1 none.
int32_t HERO_AT_PIXEL(XYPair pos);
// The n-th (from 0) instance by index whose box holds the pixel: shown ones,
// and hidden ones too with include_disabled; -1 when fewer.
int32_t NPC_AT_PIXEL(XYPair pos, int32_t n = 0, bool include_disabled = false);
// The n-th (from 0) shown instance standing on the tile; -1 when fewer.
int32_t NPC_AT_SPOT(XYPair tile, int32_t n = 0);
int32_t COUNT_NPCS_AT_SPOT(XYPair tile);
