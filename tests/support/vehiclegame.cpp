/*
 * Assembles two small playable games on top of demo_game, each from a map, general settings, extra
 * lumps and compiled scripts. In both, the map and settings go into a DemoVariant first, demo_game
 * turns that into a builder, and the vehicle or text box lump and the script archive are added
 * afterwards. The parts refer to each other by number, so NPC definitions, boxes, vehicles and
 * scripts must keep their order and ids.
 */
#include "support/vehiclegame.h"

#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "gamedata/textbox.h"
#include "gamedata/vehicle.h"
#include "support/demogame.h"
#include "support/gamedatalumps.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kWide = 16, kHigh = 10;
constexpr int32_t kTileGrass = 0, kTilePath = 2, kTileWater = 3, kTileWall = 5;
constexpr int32_t kWalkaboutVillager = 1;
constexpr int32_t kPrefCaterpillar = 1 << 1, kPrefNoTitleNoLoad = (1 << 11) | (1 << 12);
// VEHPASS rule 5: vehicle bit A clear.
constexpr int32_t kRuleBitAClear = 5;

// Script command ids.
constexpr int32_t kNoop = 0, kWait = 1, kWaitforall = 2, kWaitforhero = 3, kSuspendplayer = 6,
                  kResumeplayer = 8, kWalkhero = 10, kShowtextbox = 11, kUsenpc = 35, kHerox = 43, kHeroy = 44,
                  kNpcx = 45, kNpcy = 46, kAdvancetextbox = 86, kSuspendcaterpillar = 118,
                  kResumecaterpillar = 119, kPathherototile = 668, kPathherotonpc = 669;
// Directions of walkhero.
constexpr int32_t kUp = 0, kRight = 1, kLeft = 3;

std::string lump(const char* ext) { return std::string(kDemoArchinym) + "." + ext; }

// The noop gives the script one command that a test can look for without the script changing
// anything in the game.
Script one_noop(int32_t id, const char* name) {
  Script s;
  s.id = id;
  s.name = name;
  s.root = do_(cmd(kNoop));
  return s;
}

// Brings the box to exactly 8 lines: missing ones become empty strings and any beyond the eighth
// are dropped.
TextBoxDefinition box(std::vector<std::string> lines) {
  TextBoxDefinition b;
  lines.resize(8);
  b.lines = std::move(lines);
  return b;
}

}  // namespace

GameBuilder flying_vehicle_game() {
  std::vector<std::string> walls;
  std::vector<std::vector<uint8_t>> tiles;
  for (int32_t y = 0; y < kHigh; ++y) {
    std::string row;
    tiles.emplace_back();
    for (int32_t x = 0; x < kWide; ++x) {
      // Both edge columns count as water, so the lake is 4 tiles wide, columns 6 to 9, and runs
      // the full height of the map. That leaves no way round it on foot.
      const bool lake = x >= kLakeFirstX && x <= kLakeLastX;
      row += lake ? 'W' : '.';
      tiles.back().push_back(static_cast<uint8_t>(lake ? kTileWater : y == kFlightStart.y ? kTilePath : kTileGrass));
    }
    walls.push_back(row);
  }
  NpcDefinition airship;
  airship.picture = kWalkaboutVillager;
  // Stored one higher than the vehicle's index, so 0 can mean that an NPC is no vehicle.
  airship.vehicle = 1;  // vehicle 0
  NpcDefinition flag;
  flag.picture = kWalkaboutVillager;
  flag.palette = 0;
  // The same tag is the ship's riding_tag below; the two must match for the flag to show during
  // the ride.
  flag.tag1 = kRidingTag;
  // Water: walls on all four sides and vehicle bit A.
  MapBuilder map(walls, {{'W', 15 | 16}});
  // Definitions are numbered in the order they are added, airship 0 and flag 1, and the npc calls
  // use those numbers.
  map.layer(tiles).npc_def(airship).npc_def(flag).npc(0, kAirshipTile, 2).npc(1, kFlagTile, 2).name("Lake");

  DemoVariant variant;
  variant.maps = {map};
  variant.gen = {{genStartX, kFlightStart.x}, {genStartY, kFlightStart.y}, {genStartTextbox, 0}, {genDebugMode, 0}};
  GameBuilder game = demo_game(variant);

  VehicleDefinition ship;
  ship.name = "Airship";
  ship.speed = 3;  // 10
  ship.random_battles = -1;
  ship.use_button = 0;    // dismount
  ship.menu_button = -2;  // nothing
  ship.riding_tag = kRidingTag;
  // A negative value names a script by its id, so these two must agree with the ids given to
  // one_noop below.
  ship.on_mount = -1;     // script 1
  ship.on_dismount = -2;  // script 2
  // The lake tiles carry bit A, so this rule refuses a landing on water even though the ship may
  // fly over it.
  ship.dismount_to = kRuleBitAClear;
  ship.elevation = kAirshipElevation;
  ship.passes_walls = true;
  game.add_lump(lump("veh"), vehicle_lump({ship}));

  ScriptArchive archive;
  archive.scripts = {one_noop(1, "boarded"), one_noop(2, "landed")};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

GameBuilder hero_scene_game() {
  std::vector<std::string> walls(kHigh, std::string(kWide, '.'));
  std::vector<std::vector<uint8_t>> tiles(kHigh, std::vector<uint8_t>(kWide, kTileGrass));
  // The wall covers rows 0 to 6 and leaves rows 7 to 9 open, so a path between the two sides has
  // to go below it.
  for (int32_t y = 0; y <= 6; ++y) {
    walls[y][kSceneWallColumn] = '#';
    tiles[y][kSceneWallColumn] = kTileWall;
  }
  NpcDefinition elder;
  elder.picture = kWalkaboutVillager;
  // Index into the box list written to the say lump below, where entry 2 is the elder's greeting.
  elder.textbox = 2;
  MapBuilder field(walls);
  field.layer(tiles).npc_def(elder).npc(0, kElderTile, 3).name("Field");

  DemoVariant variant;
  variant.maps = {field};
  variant.heroes = {"Wren", "Ash", "Moss"};
  variant.gen = {{genStartX, kSceneLeaderStart.x},
                 {genStartY, kSceneLeaderStart.y},
                 {genPrefBits1, kPrefCaterpillar | kPrefNoTitleNoLoad},
                 {genStartTextbox, 0},
                 {genHighestTextbox, 4},
                 {genNewGameScript, 1},
                 {genDebugMode, 0}};
  GameBuilder game = demo_game(variant);

  // Boxes 3 and 4 add heroes 1 and 2 when they close.
  TextBoxDefinition join_ash = box({"Ash joins."});
  join_ash.party_cond = -1;  // always
  // One more than the hero's index, positive to add: 2 brings in hero 1, Ash, and 3 below brings
  // in hero 2, Moss.
  join_ash.party_add_remove = 2;
  TextBoxDefinition join_moss = box({"Moss joins."});
  join_moss.party_cond = -1;
  join_moss.party_add_remove = 3;
  game.add_lump(lump("say"), say_lump({box({}), box({}), box({"Well met, travellers."}), join_ash, join_moss},
                                      CURBINSIZE(binSAY)));

  // Steps across plus steps down between the leader and NPC 0. It is 1 only when they stand side
  // by side: from (12, 3) to the elder's (13, 3) it gives 1 + 0, while a diagonal neighbour gives
  // 2.
  const Node distance_to_elder = add(abs_(subtract(cmd(kHerox, 0), cmd(kNpcx, 0))),
                                     abs_(subtract(cmd(kHeroy, 0), cmd(kNpcy, 0))));
  Script scene;
  // Must equal genNewGameScript above, which starts this script with the new game.
  scene.id = 1;
  scene.name = "scene";
  // A box asked for shows after the tick's scripts: a tick later it is advanced.
  scene.root = do_(cmd(kShowtextbox, 3), cmd(kWait, 1), cmd(kAdvancetextbox), cmd(kShowtextbox, 4), cmd(kWait, 1),
                   cmd(kAdvancetextbox),
                   cmd(kSuspendplayer), cmd(kSuspendcaterpillar), cmd(kWait, 2),
                   // Apart: Wren right, Ash up, Moss left, two tiles each.
                   cmd(kWalkhero, 0, kRight, 2), cmd(kWalkhero, 1, kUp, 2), cmd(kWalkhero, 2, kLeft, 2),
                   cmd(kWaitforall), cmd(kWait, 4),
                   // Moss round the wall's foot to the far side.
                   cmd(kPathherototile, 2, kMossGoal.x, kMossGoal.y, 0), cmd(kWaitforhero, 2), cmd(kWait, 4),
                   // Together again; Wren walks up to the elder and speaks to him.
                   cmd(kResumecaterpillar), cmd(kPathherotonpc, 0, 0, 1, 0), cmd(kWaitforhero, 0),
                   if_(equal(distance_to_elder, 1), then_(cmd(kNoop))), cmd(kResumeplayer), cmd(kUsenpc, 0));
  ScriptArchive archive;
  archive.scripts = {scene};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
