// Maps built in code: walls drawn as ASCII art (one character a tile), tile
// and foe layers, zones, NPC definitions and placements, doors and their links,
// map settings and a name. A map can be put straight into the current-map
// state (as map entry leaves it) for map-mode tests, or written as a game's
// map lumps through the game-data writers for GameBuilder.
//
//   MapBuilder map({"#....",
//                   ".2H..",    // 2: a wall on the tile's right side; H: harm tile
//                   "....."});
//   map.wraps().npc_def(villager).npc(0, {3, 1}, 2);
//   map.install();                       // mapsize, wallmap, npc, gmap(5), ...
//   add_maps(game, "mygame", {map});      // or: the lumps of map 0
#pragma once

#include "gamedata/binsize.h"
#include "gamedata/doors.h"
#include "gamedata/npcs.h"
#include "sprites/tilemapdraw.h"
#include "support/gamebuilder.h"
#include "util/util.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Wall-map characters. The default legend:
//   '.' and ' '  0, nothing
//   '#'          15, walls on all four sides
//   '0'-'9', 'a'-'f'  the wall bits as a hex digit: 1 up, 2 right, 4 down, 8 left
//   '^' '>' 'v' '<'   one wall: up (1), right (2), down (4), left (8)
//   'A' 'B'      vehicle bit A (16), B (32)
//   'H'          harm tile (64)
//   'O'          overhead tile (128)
// Extra entries (any byte value, e.g. harm plus a wall) override the defaults.
using WallLegend = std::map<char, uint8_t>;

// A wall-map layer from rows of legend characters (all rows the same
// length); an unknown character or ragged rows fail the test and read as 0.
TileMap wallmap_from_art(const std::vector<std::string>& rows, const WallLegend& extra = {});

class MapBuilder {
 public:
  // The map's size is the art's; every layer defaults to tile 0, foes to 0.
  explicit MapBuilder(std::vector<std::string> wall_art, WallLegend legend = {});

  // gmap(5): 1 wraps; 0 crop; 2 shows an edge tile.
  MapBuilder& wraps(bool on = true);
  MapBuilder& edge_mode(int32_t mode);
  // Any map setting (index into the map's record words).
  MapBuilder& gmap(int32_t index, int32_t value);
  // Tile layer n's rows (layers are added in order; the first replaces the
  // default layer 0). Rows must match the map's size.
  MapBuilder& layer(std::vector<std::vector<uint8_t>> rows);
  MapBuilder& foes(std::vector<std::vector<uint8_t>> rows);
  // zone id covers each tile of the rectangle (x, y, w, h in tiles).
  MapBuilder& zone(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& name = "");
  // Adds a definition of pool 0; definitions are numbered 0 up in order.
  MapBuilder& npc_def(const NpcDefinition& def);
  // An instance of definition def (0-based, pool 0) on tile, facing dir, in
  // the next free slot.
  MapBuilder& npc(int32_t def, XYPair tile, int32_t dir = 2);
  // An instance as given (pixels, id = definition + 1, ...), in the next slot.
  MapBuilder& npc_instance(const NpcInstance& inst);
  MapBuilder& door(int32_t x, int32_t y);
  MapBuilder& door_link(const DoorLink& link);
  MapBuilder& name(const std::string& map_name);

  XYPair size() const { return {wide_, high_}; }
  const TileMap& walls() const { return walls_; }
  const std::vector<DoorRecord>& doors() const { return doors_; }
  const std::string& map_name() const { return name_; }
  // The map's record: words words, the settings given and 0 elsewhere.
  std::vector<int16_t> settings(int32_t words) const;

  // Puts the map into the current-map state as map entry would: gmap (sized
  // as the game's, settings given), mapsize, maplayers, wallmap, foemap,
  // zonemap, npool[0] and the NPC instance slots (their slices none), and the
  // current map's doors in GAMESTATE.map.door. The leader isn't moved.
  void install() const;

  // Map number map's own lumps into game: prefix + ".t"/".p"/".e"/".z"/".n"
  // /".l"/".d" + two digits (MAPLUMPNAME's names). The tile-map readers make
  // a map at least 16 x 10 tiles, so a smaller one fails the test.
  void add_lumps(GameBuilder& game, const std::string& prefix, int32_t map) const;

 private:
  int32_t wide_ = 0, high_ = 0;
  TileMap walls_;
  std::vector<TileMap> layers_;
  TileMap foes_;
  struct Zone {
    int32_t id, x, y, w, h;
    std::string name;
  };
  std::vector<Zone> zones_;
  std::vector<NpcDefinition> defs_;
  std::vector<NpcInstance> npcs_;
  std::vector<DoorRecord> doors_;
  std::vector<DoorLink> links_;
  std::map<int32_t, int32_t> gmap_;
  std::string name_;
  bool layer_given_ = false;
};

// Every map's lumps (map n is maps[n]) and the game-wide ones: the ".map"
// records, the ".dox" doors and the ".mn" names. record_bytes is the ".map"
// entry the game's binsize.bin gives (what GETBINSIZE(binMAP) answers once
// the game is loaded); games built here state this engine's sizes.
void add_maps(GameBuilder& game, const std::string& prefix, const std::vector<MapBuilder>& maps,
              int32_t record_bytes = CURBINSIZE(binMAP));
