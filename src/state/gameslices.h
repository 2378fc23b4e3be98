// The fixed top of the game's slice tree and SliceTable, the references to its
// well-known slices. Map mode, scripts and the text box hang their slices
// under these layers. The table is a field of state_game
// (state/staterecords.h).
#pragma once

#include <array>
#include <cstdint>

struct Slice;

inline constexpr int32_t kMapLayers = 16;

struct SliceTableType {
  Slice* Root = nullptr;
  Slice* MapRoot = nullptr;
  std::array<Slice*, kMapLayers> MapLayer{};  // null: a layer the map doesn't have
  Slice* ObsoleteOverhead = nullptr;
  Slice* MapOverlay = nullptr;
  Slice* Backdrop = nullptr;
  Slice* Walkabout = nullptr;
  Slice* HeroLayer = nullptr;
  Slice* NPCLayer = nullptr;
  Slice* ScriptLayer = nullptr;
  Slice* TextBox = nullptr;
  Slice* StringLayer = nullptr;
  Slice* Reserve = nullptr;
  bool operator==(const SliceTableType&) const = default;
};

// Builds Root and its layers, drawn in the order MapRoot, Backdrop,
// ScriptLayer, TextBox, StringLayer, Reserve (Backdrop after ScriptLayer with
// preference bit 39). The previous tree must have been destroyed.
void SETUPGAMESLICES();
// Deletes the party's and the NPCs' walkabout slices, clears the walkers'
// borrowed ones, then destroys the tree.
void CLEANUP_GAME_SLICES();
// Shows the text box's backdrop (gen(genTextboxBackdrop) - 1, with its
// transparency) or else the script's (gen(genScriptBackdrop) - 1, opaque) in
// the Backdrop slice, or hides the slice when neither asks for one.
void UPDATE_BACKDROP_SLICE();
// Deletes the tree from Root and clears every SliceTable reference.
void DESTROYGAMESLICES(int32_t debugdepth = 0);

#include "state/staterecords.h"  // SliceTable: needs the types above
