/*
 * Collects a map through chained setters, then turns it into live state or game lumps. The wall
 * art fixes the size first, and later tile layers and the foe map are checked against it, while
 * settings, zones, NPCs and doors just accumulate until install or add_lumps reads them. Both
 * outputs build zones through fill_zones and fall back to the same blank NPC definition, so they
 * describe the same map. add_maps calls add_lumps for each map and then writes the lumps that all
 * maps share. Bad input goes to ADD_FAILURE, which fails the running test but lets the code carry
 * on.
 */
#include "support/mapbuilder.h"

#include "gamedata/binsize.h"
#include "gamedata/tilemaps.h"
#include "gamedata/zonemap.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "support/gamedatalumps.h"
#include "support/maplumps.h"
#include "support/tilemaplumps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Built once and returned by reference: wallmap_from_art compares an iterator from one call with
// end() from another, so both calls must give the same object.
const WallLegend& default_legend() {
  static const WallLegend legend = [] {
    WallLegend l{{'.', 0}, {' ', 0}, {'#', 15}, {'^', 1}, {'>', 2}, {'v', 4}, {'<', 8},
                 {'A', 16}, {'B', 32}, {'H', 64}, {'O', 128}};
    for (int d = 0; d < 10; ++d) l['0' + d] = static_cast<uint8_t>(d);
    for (int d = 0; d < 6; ++d) l['a' + d] = static_cast<uint8_t>(10 + d);
    return l;
  }();
  return legend;
}

TileMap blank_layer(int32_t wide, int32_t high, int32_t layernum) {
  return layer_from_rows(std::vector<std::vector<uint8_t>>(high, std::vector<uint8_t>(wide, 0)), layernum);
}

// The map's zones as a zone map of its size.
void fill_zones(ZoneMap& zmap, int32_t wide, int32_t high, const auto& zones) {
  // Sizes the zone map before any tile is set, so the caller has to release it with DELETEZONEMAP.
  CLEANZONEMAP(zmap, wide, high);
  for (const auto& z : zones) {
    for (int32_t y = z.y; y < z.y + z.h; ++y)
      for (int32_t x = z.x; x < z.x + z.w; ++x) SETZONETILE(zmap, z.id, x, y);
    // The name goes on after the tiles, and only if GETZONEINFO finds the zone.
    if (!z.name.empty()) {
      if (ZoneInfo* info = GETZONEINFO(zmap, z.id)) info->name = z.name;
    }
  }
}

// Map 7 becomes "007" and keeps its last two digits, giving prefix.t07; map 12 gives prefix.t12.
// From 100 up the number replaces the prefix, as in 100.t.
std::string map_lump_name(const std::string& prefix, int32_t map, char letter) {
  if (map > 99) return std::to_string(map) + "." + letter;
  const std::string digits = "0" + std::to_string(map);
  return prefix + "." + letter + digits.substr(digits.size() - 2);
}

std::string tilemaps_lump(const std::string& name, const std::vector<TileMap>& maps) {
  return lump_written_in_scratch(name, [&](const std::string& folder) { SAVETILEMAPS(maps, folder + "/" + name); });
}

}  // namespace

TileMap wallmap_from_art(const std::vector<std::string>& rows, const WallLegend& extra) {
  TileMap t;
  t.high = static_cast<int32_t>(rows.size());
  // The first row sets the width for all; no rows at all give a 0 x 0 map.
  t.wide = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  t.data.assign(static_cast<size_t>(t.wide) * t.high, 0);
  for (int32_t y = 0; y < t.high; ++y) {
    const std::string& row = rows[y];
    if (static_cast<int32_t>(row.size()) != t.wide) {
      ADD_FAILURE() << "wall art row " << y << " is " << row.size() << " wide, not " << t.wide;
    }
    // Stops at the shorter of the two widths, so a short row leaves its tail at 0 and the surplus
    // of a long one is dropped.
    for (int32_t x = 0; x < std::min<int32_t>(t.wide, static_cast<int32_t>(row.size())); ++x) {
      const char c = row[x];
      // The caller's entries are looked up first, which is what lets them override the defaults.
      auto it = extra.find(c);
      if (it == extra.end()) it = default_legend().find(c);
      if (it == default_legend().end()) {
        ADD_FAILURE() << "wall art: no legend entry for '" << c << "' at (" << x << ", " << y << ")";
        continue;
      }
      // Row-major order: in a map 4 wide, tile (2, 1) is element 6.
      t.data[static_cast<size_t>(y) * t.wide + x] = it->second;
    }
  }
  return t;
}

MapBuilder::MapBuilder(std::vector<std::string> wall_art, WallLegend legend)
    : walls_(wallmap_from_art(wall_art, legend)) {
  wide_ = walls_.wide;
  high_ = walls_.high;
  // With a blank layer 0 and a blank foe map in place, both outputs work even if layer and foes
  // are never called.
  layers_ = {blank_layer(wide_, high_, 0)};
  foes_ = blank_layer(wide_, high_, 0);
}

MapBuilder& MapBuilder::wraps(bool on) { return edge_mode(on ? 1 : 0); }

MapBuilder& MapBuilder::edge_mode(int32_t mode) { return gmap(5, mode); }

// Settings are kept by index, so a later call for the same index replaces the earlier value; wraps
// and edge_mode end up here too, at index 5. The range is checked only on output, where the record
// size is known.
MapBuilder& MapBuilder::gmap(int32_t index, int32_t value) {
  gmap_[index] = value;
  return *this;
}

MapBuilder& MapBuilder::layer(std::vector<std::vector<uint8_t>> rows) {
  // The first call numbers its layer 0 because it will replace the blank one; the second finds one
  // layer stored and takes number 1.
  TileMap t = layer_from_rows(rows, layer_given_ ? static_cast<int32_t>(layers_.size()) : 0);
  if (t.wide != wide_ || t.high != high_) {
    ADD_FAILURE() << "layer is " << t.wide << "x" << t.high << ", the map " << wide_ << "x" << high_;
  }
  if (!layer_given_) layers_.clear();
  layer_given_ = true;
  layers_.push_back(std::move(t));
  return *this;
}

MapBuilder& MapBuilder::foes(std::vector<std::vector<uint8_t>> rows) {
  foes_ = layer_from_rows(rows, 0);
  if (foes_.wide != wide_ || foes_.high != high_) ADD_FAILURE() << "foe map size differs from the map's";
  return *this;
}

MapBuilder& MapBuilder::zone(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, const std::string& zone_name) {
  zones_.push_back({id, x, y, w, h, zone_name});
  return *this;
}

MapBuilder& MapBuilder::npc_def(const NpcDefinition& def) {
  defs_.push_back(def);
  return *this;
}

MapBuilder& MapBuilder::npc(int32_t def, XYPair tile, int32_t dir) {
  NpcInstance inst;
  // Tiles are 20 pixels wide, so tile (2, 1) is stored as (40, 20).
  inst.x = tile.x * 20;
  inst.y = tile.y * 20;
  // Stored one up because id 0 marks an empty slot.
  inst.id = def + 1;
  inst.dir = dir;
  return npc_instance(inst);
}

MapBuilder& MapBuilder::npc_instance(const NpcInstance& inst) {
  // The cap keeps the list within the slots that install copies it into without a check of its
  // own.
  if (static_cast<int32_t>(npcs_.size()) >= kMaxNpcInstances) {
    ADD_FAILURE() << "more than " << kMaxNpcInstances << " NPC instances";
    return *this;
  }
  npcs_.push_back(inst);
  // The copy drops the caller's pointers, so the builder never holds a slice or zone list that
  // belongs to someone else.
  npcs_.back().slice = nullptr;
  npcs_.back().zones = nullptr;
  return *this;
}

MapBuilder& MapBuilder::door(int32_t x, int32_t y) {
  doors_.push_back({x, y, true});
  return *this;
}

MapBuilder& MapBuilder::door_link(const DoorLink& link) {
  links_.push_back(link);
  return *this;
}

MapBuilder& MapBuilder::name(const std::string& map_name) {
  name_ = map_name;
  return *this;
}

std::vector<int16_t> MapBuilder::settings(int32_t words) const {
  // A negative word count is taken as 0, which gives an empty record and a failure for each
  // setting.
  std::vector<int16_t> record(static_cast<size_t>(std::max(0, words)), 0);
  for (const auto& [index, value] : gmap_) {
    if (index >= 0 && index < words) record[index] = static_cast<int16_t>(value);
    else ADD_FAILURE() << "map setting " << index << " is outside the record of " << words << " words";
  }
  return record;
}

// Door links and the map's name are not installed; they reach a game only through the lumps.
void MapBuilder::install() const {
  ::state_game.gmap.assign(static_cast<size_t>(std::max({DIMBINSIZE(binMAP) + 1, 22})), 0);
  for (const auto& [index, value] : gmap_) {
    if (index >= 0 && static_cast<size_t>(index) < ::state_game.gmap.size()) ::state_game.gmap[index] = value;
    else ADD_FAILURE() << "map setting " << index << " is outside gmap";
  }
  state_game.mapsize = {wide_, high_};
  state_game.maplayers = layers_;
  state_game.wallmap = walls_;
  state_game.foemap = foes_;
  // The old zone map is released before fill_zones sets up the new one in its place.
  DELETEZONEMAP(state_game.zonemap);
  fill_zones(state_game.zonemap, wide_, high_, zones_);
  state_game.npool[0] = defs_.empty() ? std::vector<NpcDefinition>(1) : defs_;
  for (NpcInstance& inst : ::state_play.npc) {
    // Resetting a slot overwrites its zone pointer, so a list still attached here would be lost;
    // the test fails instead.
    if (inst.zones) ADD_FAILURE() << "install: an NPC slot still holds a zone list";
    inst = NpcInstance{};
  }
  std::copy(npcs_.begin(), npcs_.end(), ::state_play.npc.begin());
  GAMESTATE.map.door = {};
  std::copy_n(doors_.begin(), std::min<size_t>(doors_.size(), GAMESTATE.map.door.size()),
              GAMESTATE.map.door.begin());
}

void MapBuilder::add_lumps(GameBuilder& game, const std::string& prefix, int32_t map) const {
  auto named = [&](char letter) { return map_lump_name(prefix, map, letter); };
  if (wide_ < 16 || high_ < 10) {
    ADD_FAILURE() << "map " << map << " is " << wide_ << "x" << high_ << ": its tile-map lumps read back as 16x10";
  }
  // A temporary zone map, needed only while its lump is written and released at the end.
  ZoneMap zmap;
  fill_zones(zmap, wide_, high_, zones_);
  game.add_lump(named('t'), tilemaps_lump(named('t'), layers_))
      .add_lump(named('p'), tilemaps_lump(named('p'), {walls_}))
      .add_lump(named('e'), tilemaps_lump(named('e'), {foes_}))
      .add_lump(named('z'), zonemap_lump(zmap))
      .add_lump(named('n'), npcd_lump(defs_.empty() ? std::vector<NpcDefinition>(1) : defs_))
      .add_lump(named('l'), npcl_lump(npcs_))
      .add_lump(named('d'), door_links_lump(links_));
  DELETEZONEMAP(zmap);
}

void add_maps(GameBuilder& game, const std::string& prefix, const std::vector<MapBuilder>& maps,
              int32_t record_bytes) {
  // Records are made of 16-bit words, so 40 bytes would hold settings 0 to 19.
  const int32_t words = record_bytes / 2;
  std::vector<std::vector<int16_t>> records;
  std::vector<std::vector<DoorRecord>> doors;
  std::vector<std::string> names;
  // The position in maps is the map number in every lump, so records, doors and names must be
  // collected in this same order.
  for (size_t m = 0; m < maps.size(); ++m) {
    maps[m].add_lumps(game, prefix, static_cast<int32_t>(m));
    records.push_back(maps[m].settings(words));
    doors.push_back(maps[m].doors());
    names.push_back(maps[m].map_name());
  }
  game.add_lump(prefix + ".map", record_lump(words, records))
      .add_lump(prefix + ".dox", doors_lump(doors))
      .add_lump(prefix + ".mn", map_names_lump(names));
}
