// Map tiles, layers, tilesets and map state: the current map's tile layers,
// wall and foe maps, its tilesets and their tile animation, the settings
// scripts may read and write, map sizes, the script backdrop, and copying the
// map's changeable parts into remembered state and back.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/tileanims.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "map/mapentry.h"
#include "map/mapslices.h"
#include "map/walkabouts.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/validators.h"
#include "sprites/tilemapdraw.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/lumpreload.h"
#include "state/mapstate.h"
#include "state/menustack.h"

#include <string>

namespace {

// Lets scripts look at and alter the loaded map through the shared state in state_game,
// gamedata_game and GAMESTATE. Tile coordinates are clamped onto the map, while bad layers,
// indices and map numbers are refused and leave any result unwritten. Writes to tiles, walls and
// map settings also set a dirty mark in lump_reloading. Tileset changes end by refreshing the map
// slices, so the loaded data has to be settled first. Saved map state lives either in numbered
// script stores or under the current map's own number.
constexpr int32_t kScriptStores = 32;   // "state" 0..31
constexpr int32_t kOwnStateStore = 255; // the current map's own "map" state
// Offsets are kept modulo this number by settileanimationoffset.
constexpr int32_t kAnimCycle = 160;

int32_t current_map() { return GAMESTATE.map.current_map; }

// In 64 bits: the largest number shows the last backdrop rather than wrapping to none.
void showbackdrop(int32_t) {
  // The setting holds the backdrop number plus 1, with 0 for none. Backdrop 0 is stored as 1, -1
  // or less as 0, and with 10 backdrops a request for 50 is stored as 10, the last one.
  const int64_t shown =
      BOUND(int64_t{script_game.retvals[0]} + 1, int64_t{0}, int64_t{gamedata_game.gen[genNumBackdrops]});
  gamedata_game.gen[genScriptBackdrop] = static_cast<int32_t>(shown);
}
void showmap(int32_t) { gamedata_game.gen[genScriptBackdrop] = 0; }
void currentmap(int32_t) { script_game.script_return_value = current_map(); }

void set_gmap(int32_t index, int32_t value) {
  // An index outside the loaded settings is ignored, so callers needn't test it first.
  if (index >= 0 && index < static_cast<int32_t>(state_game.gmap.size())) state_game.gmap[index] = value;
}

bool tile_layer_exists(int32_t layer) {
  // Raises no script error: reading or writing a layer that isn't loaded simply does nothing.
  return layer >= 0 && layer < static_cast<int32_t>(state_game.maplayers.size());
}

// x and y onto the nearest tile of a map of size.
void clamp_to(XYPair size, int32_t& x, int32_t& y) {
  // LARGE keeps the upper limit from becoming -1 on a map of size 0. On a map 20 wide, x 25
  // becomes 19 and x -3 becomes 0.
  x = BOUND(x, 0, LARGE(size.x - 1, 0));
  y = BOUND(y, 0, LARGE(size.y - 1, 0));
}

int32_t read_clamped(const TileMap& tmap, int32_t x, int32_t y) {
  // x and y are this function's own copies, so the script's arguments stay as passed.
  clamp_to(state_game.mapsize, x, y);
  return READBLOCK(tmap, x, y, 0);
}

void readmapblock(int32_t) {
  const int32_t layer = GET_OPTIONAL_ARG(2, 0);
  if (!tile_layer_exists(layer)) return;
  script_game.script_return_value =
      read_clamped(state_game.maplayers[layer], script_game.retvals[0], script_game.retvals[1]);
}

void writemapblock(int32_t) {
  const int32_t layer = GET_OPTIONAL_ARG(3, 0);
  const int32_t value = script_game.retvals[2];
  // A tile outside 0..255 cancels the write, whereas writepassblock clamps such a value.
  if (!tile_layer_exists(layer) || value < 0 || value > 255) return;
  int32_t x = script_game.retvals[0], y = script_game.retvals[1];
  clamp_to(state_game.mapsize, x, y);
  WRITEBLOCK(state_game.maplayers[layer], x, y, value);
  // Notes that the tiles in memory have been changed by a script; the wall map and the map
  // settings have marks of their own.
  state_run.lump_reloading.maptiles.dirty = -1;
}

void readpassblock(int32_t) {
  script_game.script_return_value = read_clamped(state_game.wallmap, script_game.retvals[0], script_game.retvals[1]);
}

void writepassblock(int32_t) {
  if (state_game.wallmap.data.empty()) return;  // no map yet
  int32_t x = script_game.retvals[0], y = script_game.retvals[1];
  // Uses the wall map's own width and height, where the tile layers use mapsize.
  clamp_to({state_game.wallmap.wide, state_game.wallmap.high}, x, y);
  // 300 is written as 255 and -5 as 0.
  WRITEBLOCK(state_game.wallmap, x, y, BOUND(script_game.retvals[2], 0, 255));
  state_run.lump_reloading.passmap.dirty = -1;
}

void readfoemap(int32_t) {
  script_game.script_return_value = read_clamped(state_game.foemap, script_game.retvals[0], script_game.retvals[1]);
}

void reload_map_tilesets() { LOADMAPTILESETS(gamedata_game.tilesets, state_game.gmap, true); }

void loadtileset(int32_t) {
  const int32_t tileset = script_game.retvals[0], layer = GET_OPTIONAL_ARG(1, -1);
  // Tilesets above the highest one are ignored, layer and all; negative numbers pass on because
  // they have a meaning below.
  if (tileset > gamedata_game.gen[genHighestTileset]) return;
  if (layer < 0) {
    if (tileset < 0) {
      // No layer and no tileset: back to what the map settings say. loadtileset never writes those
      // settings, so this undoes its earlier loads.
      reload_map_tilesets();
    } else {
      // A setting of 0 marks a layer that uses the map's default tileset. Only those layers take
      // the new one; layers with a tileset of their own keep it.
      for (int32_t l = 0; l < kMapLayers; l++)
        if (gmap_word(LAYER_TILESET_INDEX(l)) == 0) LOADTILESETDATA(gamedata_game.tilesets, l, tileset);
    }
  } else if (VALID_MAP_LAYER(layer, 2) && tileset >= 0) {
    LOADTILESETDATA(gamedata_game.tilesets, layer, tileset);
  }
  REFRESH_MAP_SLICE_TILESETS();
}

void changetileset(int32_t) {
  const int32_t tileset = script_game.retvals[0], layer = script_game.retvals[1];
  if (tileset > gamedata_game.gen[genHighestTileset]) return;
  if (layer < 0) {
    // Setting 0 holds the map's default tileset as a plain number, so a negative one is ignored
    // here.
    if (tileset >= 0) set_gmap(0, tileset);
  } else if (VALID_MAP_LAYER(layer, 2)) {
    // A layer's setting holds the tileset plus 1, with 0 for the default: tileset 4 is stored as
    // 5, and -1 or less as 0. The layer then follows setting 0.
    set_gmap(LAYER_TILESET_INDEX(layer), LARGE(0, tileset + 1));
  }
  state_run.lump_reloading.maptiles.dirty = -1;
  // The reload works from the settings just written, and the slices are refreshed after it to pick
  // up the newly loaded tilesets.
  reload_map_tilesets();
  REFRESH_MAP_SLICE_TILESETS();
}

// The layer's loaded tileset, or null.
TilesetData* layer_tileset(int32_t layer) {
  const std::vector<TilesetData*>& tilesets = gamedata_game.tilesets;
  // Null covers both a layer beyond the list and one with nothing loaded, so callers need a single
  // test.
  return layer >= 0 && layer < static_cast<int32_t>(tilesets.size()) ? tilesets[layer] : nullptr;
}

void layertileset(int32_t) {
  const int32_t layer = script_game.retvals[0];
  if (!VALID_MAP_LAYER(layer, 4)) return;
  if (const TilesetData* ts = layer_tileset(layer)) script_game.script_return_value = ts->tileset;
}

// Each tileset has two animation patterns; this check guards the index into anim_state.
bool valid_pattern(int32_t p) { return p == 0 || p == 1; }

void settileanimationoffset(int32_t) {
  const int32_t pattern = script_game.retvals[0], offset = script_game.retvals[1], layer = GET_OPTIONAL_ARG(2, 0);
  if (!VALID_MAP_LAYER(layer, 4) || !valid_pattern(pattern)) return;
  // 170 is stored as 10. The remainder keeps its sign, so -10 stays -10.
  if (TilesetData* ts = layer_tileset(layer)) ts->anim_state[pattern].offset = offset % kAnimCycle;
}

void gettileanimationoffset(int32_t) {
  const int32_t pattern = script_game.retvals[0], layer = GET_OPTIONAL_ARG(1, 0);
  if (!VALID_MAP_LAYER(layer, 4) || !valid_pattern(pattern)) return;
  if (const TilesetData* ts = layer_tileset(layer)) script_game.script_return_value = ts->anim_state[pattern].offset;
}

void animationstarttile(int32_t) {
  const int32_t tile = script_game.retvals[0], layer = GET_OPTIONAL_ARG(1, 0);
  if (!VALID_MAP_LAYER(layer, 4) || tile < 0 || tile > 255) return;
  const TilesetData* ts = layer_tileset(layer);
  if (!ts) {
    // With no tileset there are no patterns to trace back through, so the tile is its own start.
    script_game.script_return_value = tile;
    return;
  }
  script_game.script_return_value = TILE_ANIM_DEANIMATE_TILE(tile, ts->patterns);
}

bool gmap_word_exists(int32_t index) { return index >= 0 && index < static_cast<int32_t>(state_game.gmap.size()); }

void readgmap(int32_t) {
  const int32_t index = script_game.retvals[0];
  // Two separate tests: whether scripts may use the index, and whether the loaded settings reach
  // that far.
  if (ALLOW_GMAP_IDX(index) && gmap_word_exists(index)) script_game.script_return_value = state_game.gmap[index];
}

void writegmap(int32_t) {
  const int32_t index = script_game.retvals[0];
  if (!ALLOW_GMAP_IDX(index) || !gmap_word_exists(index)) return;
  state_game.gmap[index] = script_game.retvals[1];
  // Some settings are also reflected elsewhere and need a push once the new value is stored: 2 and
  // 3 in the menu items, 4 in the map name display, 16 in the walkabout layer order and 19 in the
  // map slice. Other settings need no step here.
  switch (index) {
    case 2:
    case 3: UPDATE_MENU_ITEMS(); break;
    case 4: GAMESTATE.map_name_ticks = 0; break;
    case 16: REFRESH_WALKABOUT_LAYER_SORT(); break;
    case 19: REFRESH_MAP_SLICE(); break;
    default: break;
  }
  state_run.lump_reloading.gmap.dirty = -1;
}

// 180 mapwidth and 181 mapheight.
void mapsize_command(int32_t cmdid) {
  const bool width = cmdid == 180;
  const int32_t map = GET_OPTIONAL_ARG(0, -1);
  // The current map is answered from memory; naming it by number gives the same result as leaving
  // the argument out.
  if (map == -1 || map == current_map()) {
    script_game.script_return_value = width ? state_game.mapsize.x : state_game.mapsize.y;
    return;
  }
  if (!VALID_MAP(map)) return;
  TilemapInfo info;
  // Reads the size from the other map's tile lump without loading that map. If this fails, no
  // answer is written.
  if (GETTILEMAPINFO(MAPLUMPNAME(map, "t"), info)) script_game.script_return_value = width ? info.wide : info.high;
}

bool script_store(int32_t where) { return where >= 0 && where < kScriptStores; }

void savemapstate(int32_t) {
  const int32_t parts = script_game.retvals[0], where = script_game.retvals[1];
  // The label keeps the two kinds of store apart, so script store 3 and the saved state of map 3
  // are different things. Any number other than 0..31 and 255 is ignored.
  if (script_store(where)) SAVEMAPSTATE_BITMASK(where, parts, "state");
  else if (where == kOwnStateStore) SAVEMAPSTATE_BITMASK(current_map(), parts, "map");
}

void loadmapstate(int32_t) {
  const int32_t parts = script_game.retvals[0], where = script_game.retvals[1];
  // Mirrors savemapstate, so the same number finds what was saved under it.
  if (script_store(where)) LOADMAPSTATE_BITMASK(where, parts, "state", true);
  else if (where == kOwnStateStore) LOADMAPSTATE_BITMASK(current_map(), parts, "map", false);
}

// Takes the chosen parts from the map itself rather than from a saved state, and deletes no saved
// state.
void resetmapstate(int32_t) { LOADMAP_BITMASK(current_map(), script_game.retvals[0]); }
// Works on the current map's own state alone; the numbered script stores can't be reached from
// here.
void deletemapstate(int32_t) { DELETEMAPSTATE(current_map(), script_game.retvals[0], "map"); }

}  // namespace

// Ids 180 and 181 share mapsize_command, which takes 180 as the width and any other id as the
// height.
void install_map_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {32, &showbackdrop},   {33, &showmap},          {80, &currentmap},
      {97, &readmapblock},   {98, &writemapblock},    {99, &readpassblock},
      {100, &writepassblock}, {144, &loadtileset},    {178, &readgmap},
      {179, &writegmap},     {180, &mapsize_command}, {181, &mapsize_command},
      {245, &savemapstate},  {246, &loadmapstate},    {247, &resetmapstate},
      {248, &deletemapstate}, {253, &settileanimationoffset}, {254, &gettileanimationoffset},
      {255, &animationstarttile}, {305, &changetileset}, {306, &layertileset},
      {711, &readfoemap},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
