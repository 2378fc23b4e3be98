/*
 * Puts together a whole game of an older engine as a set of lumps. old_game takes its record sizes
 * from old_game_record_bytes, both for binsize.bin and for the records themselves, and its gen
 * counts from the same shape that decides how many records are written, so the files agree unless
 * stale counts are asked for. Map lumps are named through the engine's own naming routine, which
 * works from global paths; map_lump_name sets these for the call and puts them back.
 */
#include "support/olddata.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "os/workingdir.h"
#include "sprites/spritetypes.h"
#include "support/gamedatalumps.h"
#include "support/maplumps.h"
#include "support/menulumps.h"
#include "support/recordlumps.h"
#include "support/spritefiles.h"
#include "support/tilemaplumps.h"

#include <algorithm>

// The parts of the old-data writer that draw on the sprite, menu and map
// makers (olddata.cpp has the rest, which the fuzz seed maker builds alone).

namespace {

std::string s(int64_t n) { return std::to_string(n); }

}  // namespace

std::string map_lump_name(const std::string& archinym, int32_t map, const std::string& letter) {
  const std::string saved_workingdir = workingdir, saved_prefix = lumpprefix;
  workingdir = "w";
  // Both globals begin with the same two characters, so whichever of them the name is built from,
  // cutting off two characters leaves the bare lump name. The caller's values are restored before
  // returning.
  lumpprefix = "w/" + archinym;
  std::string name = MAPLUMPNAME(map, letter);
  workingdir = saved_workingdir;
  lumpprefix = saved_prefix;
  return name.substr(2);
}

std::string pt_type_lump(int32_t sprtype, int32_t records, int32_t partial_bytes) {
  const SpriteTypeInfo& info = sprite_sizes[sprtype];
  std::vector<std::vector<FramePixels>> sets;
  for (int32_t r = 0; r < records; ++r) {
    sets.emplace_back();
    // Frame f of record r uses pattern r + f, so neighbouring frames and records get different
    // pattern numbers, though record 1 frame 0 shares its number with record 0 frame 1.
    for (int32_t f = 0; f < info.frames; ++f) sets.back().push_back(pattern_pixels(info.size.x, info.size.y, r + f));
  }
  std::string out = pt_lump(info.size.x, info.size.y, sets);
  // The cut-off record is made of plain pattern bytes instead of packed pixels, and is at most one
  // whole record long.
  for (int32_t b = 0; b < std::min(partial_bytes, pt_record_bytes(sprtype)); ++b)
    out.push_back(static_cast<char>(old_record_byte(records, b)));
  return out;
}

// ---- Whole games --------------------------------------------------------------------

GameBuilder old_game(const OldGameShape& shape) {
  const std::string& a = shape.archinym;
  auto bytes = [&](int32_t kind) { return old_game_record_bytes(shape, kind); };
  GameBuilder game;
  // A record lump of count records of kind's size, left out when either is 0.
  auto add_kind = [&](const std::string& name, int32_t kind, int32_t count, int32_t header = 0) {
    // A kind whose size is 0 in this shape gets no lump even when its count is set, as happens
    // with old sizes for kinds the old engine did not have.
    if (count > 0 && bytes(kind) > 0) game.add_lump(name, old_record_lump(bytes(kind), count, header));
  };

  if (shape.with_archinym) game.add_lump("archinym.lmp", archinym_crlf_lump(a, "TARNWICK old"));
  if (shape.binsize_entries > 0) {
    std::vector<int32_t> sizes;
    // States the very sizes the record lumps are written with; a change to one without the other
    // would shift every record a reader takes.
    for (int32_t k = 0; k < std::min(shape.binsize_entries, kBinsizeEntries); ++k) sizes.push_back(bytes(k));
    game.add_lump("binsize.bin", binsize_lump(sizes));
  }
  if (!shape.fix_bits.empty()) game.add_lump("fixbits.bin", fixbits_lump(shape.fix_bits));

  // gen: the count words as the lumps below make them.
  const int32_t stale = shape.stale_counts ? 1 : 0;
  // Most words hold the highest index and not the count: 3 heroes give 2, or 3 when stale. Counts
  // of 0 and 1 both give 0, as the word cannot tell them apart. Backdrops are the exception, a
  // true count with no 1 taken off. Maps have no lower limit, so 0 maps give -1, and the sound
  // word is not raised by stale counts.
  std::vector<std::pair<int32_t, int32_t>> settings = {
      {genVersion, shape.version},
      {genHighestMap, shape.maps - 1 + stale},
      {genHighestTileset, std::max(shape.tilesets, 1) - 1 + stale},
      {genHighestAttack, std::max(shape.attacks, 1) - 1 + stale},
      {genHighestHero, std::max(shape.heroes, 1) - 1 + stale},
      {genHighestEnemy, std::max(shape.enemies, 1) - 1 + stale},
      {genHighestFormation, std::max(shape.formations, 1) - 1 + stale},
      {genHighestPalette, stale},
      {genHighestTextbox, std::max(shape.textboxes, 1) - 1 + stale},
      {genHighestVehicle, std::max(shape.vehicles, 1) - 1 + stale},
      {genHighestTagName, stale},
      {genHighestMasterPalette, std::max(shape.master_palettes, 1) - 1 + stale},
      {genHighestMenu, std::max(shape.menus, 1) - 1 + stale},
      {genHighestMenuItem, stale},
      {genHighestItem, std::max(shape.items, 1) - 1 + stale},
      {genNumBackdrops, std::max(shape.backdrops, 1) + stale},
      {genHighestSong, std::max(shape.songs, 1) - 1 + stale},
      {genHighestSound, std::max(shape.sfx, 1) - 1},
      {genHighestEnemySprite, stale},
  };
  // All nine sprite types get their word, also those whose lump pt_types leaves out; these count
  // as one set.
  for (int32_t t = 0; t <= 8; ++t) {
    const int32_t sets = t < shape.pt_types ? std::max(shape.sprite_sets, 1) : 1;
    settings.push_back({sprite_sizes[t].last_record_word, sets - 1 + stale});
  }
  game.add_lump(a + ".gen", gen_lump(settings));

  add_kind(a + ".dt0", binDT0, shape.heroes);
  add_kind(a + ".dt1", binDT1, shape.enemies);
  add_kind(a + ".say", binSAY, shape.textboxes);
  add_kind(a + ".itm", binITM, shape.items);
  add_kind(a + ".stf", binSTF, shape.shops_stuff);
  add_kind(a + ".map", binMAP, shape.maps);
  add_kind("attack.bin", binATTACK, shape.attacks);
  add_kind("songdata.bin", binSONGDATA, shape.songs);
  add_kind("sfxdata.bin", binSFXDATA, shape.sfx);
  add_kind("uicolors.bin", binUICOLORS, shape.uicolors);
  // The two menu lumps belong together, so both record sizes must be known before either is
  // written. The empty fill leaves each menu at its defaults.
  if (shape.menus > 0 && bytes(binMENUS) > 0 && bytes(binMENUITEM) > 0) {
    const MenuLumps menus = menu_lumps(std::vector<MenuFill>(static_cast<size_t>(shape.menus), [](MenuDef&) {}),
                                       bytes(binMENUS), bytes(binMENUITEM));
    game.add_lump("menus.bin", menus.menus);
    if (!menus.items.empty()) game.add_lump("menuitem.bin", menus.items);
  }
  // Attack and formation records here have a fixed 80 bytes, outside the binsize table, and so do
  // not change with the shape.
  if (shape.attacks > 0) game.add_lump(a + ".dt6", old_record_lump(80, shape.attacks));
  if (shape.formations > 0) game.add_lump(a + ".for", old_record_lump(80, shape.formations));
  if (shape.vehicles > 0) {
    std::vector<VehicleDefinition> vehicles(static_cast<size_t>(shape.vehicles));
    for (size_t v = 0; v < vehicles.size(); ++v) vehicles[v].name = "Vehicle " + s(static_cast<int64_t>(v));
    game.add_lump(a + ".veh", vehicle_lump(vehicles));
  }
  // The next three lumps do not depend on any count; a game of zero records still has them.
  game.add_lump(a + ".tmn", old_record_lump(42, 1));
  game.add_lump(a + ".pal", pal_lump({PalRecord{}}));
  game.add_lump(a + ".mas", old_mas(0));
  if (shape.master_palettes > 0) game.add_lump("palettes.bin", old_palettes_bin(shape.master_palettes));
  // Writes at least one record per type, matching the lower limit used for the gen words above.
  for (int32_t t = 0; t < std::min(shape.pt_types, 9); ++t)
    game.add_lump(a + ".pt" + s(t), pt_type_lump(t, std::max(shape.sprite_sets, 1)));
  if (shape.backdrops > 0) game.add_lump(a + ".mxs", page_records_lump(shape.backdrops));
  if (shape.tilesets > 0) game.add_lump(a + ".til", page_records_lump(shape.tilesets));

  // Built once and shared, as the contents are the same for every map; the foe map reuses the
  // passability bytes.
  const std::string tiles = tilemap_file(pattern_layers(shape.map_wide, shape.map_high, 1));
  const std::string passes = tilemap_file(pattern_layers(shape.map_wide, shape.map_high, 1));
  const std::string npc_instances = npcl_lump({});
  const std::string links = door_links_lump({});
  // Seven header bytes come before the definitions, so the first record starts at byte 7.
  const std::string npc_definitions = old_record_lump(bytes(binN), shape.npcs_per_map, 7);
  for (int32_t m = 0; m < shape.maps; ++m) {
    game.add_lump(map_lump_name(a, m, "t"), tiles)
        .add_lump(map_lump_name(a, m, "p"), passes)
        .add_lump(map_lump_name(a, m, "e"), passes)
        .add_lump(map_lump_name(a, m, "l"), npc_instances)
        .add_lump(map_lump_name(a, m, "d"), links)
        .add_lump(map_lump_name(a, m, "n"), npc_definitions);
  }
  return game;
}
