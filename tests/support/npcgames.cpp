/*
 * Builds complete small games, each around one NPC, door, encounter or script behaviour. The maps
 * come from MapBuilder and are laid over the demo game, mostly through game_on, and lumps for
 * items, formations or scripts are then added to the returned builder. Scripts that call only noop
 * serve as markers: they change nothing, but their calls can be counted.
 */
#include "support/npcgames.h"

#include "gamedata/binsize.h"
#include "gamedata/binstring.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/npcs.h"
#include "support/demogame.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace scriptasm;

constexpr int32_t kNoop = 0;
constexpr int32_t kWalkaboutHero = 0, kWalkaboutVillager = 1;
// NPC movement types.
constexpr int32_t npcmoveStandStill = 0, npcmovePace = 2, npcmoveChasePathfinding = 15;

// 16 x 10 is the smallest map whose tile-map lumps read back at their own size.
std::vector<std::string> open_art() { return std::vector<std::string>(10, std::string(16, '.')); }

NpcDefinition npc_def(int32_t movetype = npcmoveStandStill) {
  NpcDefinition def;
  def.picture = kWalkaboutVillager;
  def.movetype = movetype;
  return def;
}

// Starts the demo game on the given maps with no opening textbox and debug mode off; gen_words
// adds further general settings after these.
GameBuilder game_on(const std::vector<MapBuilder>& maps, XYPair start,
                    std::vector<std::pair<int32_t, int32_t>> gen_words = {}) {
  DemoVariant variant;
  variant.maps = maps;
  variant.gen = {{genStartX, start.x}, {genStartY, start.y}, {genStartTextbox, 0}, {genDebugMode, 0}};
  variant.gen.insert(variant.gen.end(), gen_words.begin(), gen_words.end());
  return demo_game(variant);
}

// Script id calling noop `times` times, or (times < 0) argument 0 + 1 times.
Script noop_script(int32_t id, const char* name, int32_t args, int32_t times) {
  // The loop counter is the local just after the arguments, hence one more variable than
  // arguments. With args 2 it is local 2, and a 4 passed as argument 0 gives five noop calls.
  Script s;
  s.id = id;
  s.name = name;
  s.args = args;
  s.vars = args + 1;
  const Node count = times < 0 ? add(local(0), 1) : num(times);
  s.root = do_(for_(local(args), 1, count, 1, do_(cmd(kNoop))));
  return s;
}

// Script command ids of the scene.
constexpr int32_t kWait = 1, kSuspendplayer = 6, kResumeplayer = 8, kWalknpc = 52, kSetnpcdirection = 54,
                  kCreatenpc = 125, kDestroynpc = 126, kPathnpctotile = 628, kWritemapblock = 98,
                  kWritepassblock = 100, kSavemapstate = 245, kLoadmapstate = 246, kPancamera = 40,
                  kCamerafollowshero = 38, kFocuscamera = 41;
constexpr int32_t kWallsOnly = 16;   // map-state bit of the wall map
// Saving and loading must name the same slot for the walls to come back.
constexpr int32_t kStore = 3;

}  // namespace

GameBuilder onetime_npc_game() {
  NpcDefinition giver = npc_def();
  // Stored as the item number plus one, which leaves 0 for no item.
  giver.item = 2;  // item 1, the Stick (item 0 is the hero's default weapon)
  giver.onetime = 1;
  NpcDefinition shown = npc_def();
  shown.picture = kWalkaboutHero;
  // The same tag is set as the Stick's have-tag below, which ties this NPC to whether the party
  // holds the Stick.
  shown.tag1 = kStickTag;
  MapBuilder map(open_art());
  map.npc_def(giver).npc_def(shown).npc(0, {6, 5}, 3).npc(1, {9, 2});
  GameBuilder game = game_on({map}, {5, 5});

  // The demo's items again, the Stick with its have-tag.
  std::vector<std::vector<int32_t>> items;
  // The name starts at word 0 with room for 8 characters and the description at word 9, so the two
  // do not overlap.
  for (const auto& [name, description] : kDemoItemTexts) {
    std::vector<int32_t> buf(item_buffer_size(), 0);
    WRITEBADBINSTRING(name, buf, 0, 8, 0);
    WRITEBADBINSTRING(description, buf, 9, 36, 0);
    items.push_back(std::move(buf));
  }
  items[1][74] = kStickTag;
  game.add_lump(std::string(kDemoArchinym) + ".itm", item_lump(items, CURBINSIZE(binITM)));
  return game;
}

// The two maps' only doors link to each other, so a walk through and back returns to map 0. The
// party starts at (5, 5), two tiles left of the door at (7, 5), while the pacer keeps to row 2,
// off that path. npc_state goes into the first map's setting 17 alone.
GameBuilder door_there_and_back_game(int32_t npc_state) {
  NpcDefinition pacer = npc_def(npcmovePace);
  pacer.speed = 2;
  MapBuilder home(open_art());
  home.npc_def(pacer).npc(0, {4, 2}, 1).door(7, 5).door_link({0, 0, 1, 0, 0}).gmap(17, npc_state);
  MapBuilder away(open_art());
  away.door(8, 5).door_link({0, 0, 0, 0, 0});
  return game_on({home, away}, {5, 5});
}

GameBuilder encounter_game() {
  constexpr int32_t kInstead = 1;
  std::vector<std::vector<uint8_t>> foes(10, std::vector<uint8_t>(16, 0));
  // Columns 8 to 15 carry foe value 1. From the start at column 1, seven steps right reach the
  // first of them.
  for (auto& row : foes)
    for (size_t x = 8; x < row.size(); ++x) row[x] = 1;
  MapBuilder map(open_art());
  // Setting 13 names the script, which must have the same id as the one added to the archive
  // below.
  map.foes(foes).gmap(13, kInstead);
  GameBuilder game = game_on({map}, {1, 5}, {{genHighestFormation, 7}});

  FormationSet set;
  set.frequency = 200;  // more than any countdown: every step on a foe tile
  // Unused entries are -1 and the four used ones have gaps between them, so a pick has to skip the
  // empty ones.
  set.formations.fill(-1);
  set.formations[0] = 2;
  set.formations[3] = 4;
  set.formations[4] = 5;
  set.formations[9] = 7;
  game.add_lump(std::string(kDemoArchinym) + ".efs", formation_set_lump({set}));
  // Eight blank formations, numbers 0 to 7, cover every number in the set and agree with
  // genHighestFormation.
  game.add_lump(std::string(kDemoArchinym) + ".for", formation_lump(std::vector<BattleFormation>(8)));

  ScriptArchive archive;
  // The loop runs argument 0 plus one times, so even an argument of 0 leaves one noop call to see.
  archive.scripts = {noop_script(kInstead, "instead", 2, -1)};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

// The NPC starts at (0, 0) and the party at (15, 9). The gaps in the walls alternate between
// columns 14-15 and 0-1, so the chaser has to cross the map along each corridor and cannot simply
// head for the party.
GameBuilder chase_game() {
  constexpr int32_t kCaught = 1;
  // Walls as ASCII art: four long walls make the NPC's way a serpentine.
  const std::vector<std::string> maze = {
      "................",
      "##############..",
      "................",
      "..##############",
      "................",
      "##############..",
      "................",
      "..##############",
      "................",
      "................",
  };
  NpcDefinition chaser = npc_def(npcmoveChasePathfinding);
  chaser.activation = 1;  // touch
  chaser.script = kCaught;
  // Trees (demo tile 4) where the walls are, so the checkpoints show the maze.
  std::vector<std::vector<uint8_t>> tiles;
  // Tiles are derived from the same art as the walls, so the two cannot drift apart.
  for (const std::string& row : maze) {
    tiles.emplace_back();
    for (char c : row) tiles.back().push_back(c == '#' ? 4 : 0);
  }
  MapBuilder map(maze);
  map.layer(tiles).npc_def(chaser).npc(0, {0, 0});
  GameBuilder game = game_on({map}, {15, 9});

  ScriptArchive archive;
  archive.scripts = {noop_script(kCaught, "caught", 0, 1)};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}

GameBuilder npc_scene_game() {
  constexpr int32_t kPrefNoTitleNoLoad = (1 << 11) | (1 << 12);
  NpcDefinition still, walker;
  still.picture = 1;
  walker.picture = 1;
  walker.speed = 4;
  // At 40 x 30 tiles the map leaves the camera room to move to tile (20, 20).
  MapBuilder field(std::vector<std::string>(30, std::string(40, '.')));
  // Neither definition is placed on the map; the script creates the walker itself.
  field.npc_def(still).npc_def(walker).name("Field");
  DemoVariant variant{{field},
                      {},
                      {{genStartX, kSceneStart.x}, {genStartY, kSceneStart.y}, {genPrefBits1, kPrefNoTitleNoLoad},
                       {genStartTextbox, 0}, {genNewGameScript, 1}, {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);

  Script scene;
  scene.id = 1;
  scene.name = "scene";
  // The player is suspended first and released last, so input cannot disturb the scene. Waits give
  // the moves time to end: the pan covers 40 pixels at 5 a tick, 8 ticks, within its wait of 12.
  // The wall is set to 15 before the save and to 0 after it, so only a working load brings the 15
  // back.
  scene.root = do_(cmd(kSuspendplayer),
                   // An NPC appears at (10, 2), walks 2 tiles right, faces down and paths to (12, 6).
                   cmd(kCreatenpc, kSceneWalker, 10, 2, 0), cmd(kWait, 3), cmd(kWalknpc, kSceneWalker, 1, 2),
                   cmd(kWait, 14), cmd(kSetnpcdirection, kSceneWalker, 2),
                   cmd(kPathnpctotile, kSceneWalker, 12, 6, 0), cmd(kWait, 30), cmd(kDestroynpc, kSceneWalker),
                   // A tile and a wall beside the party; the walls saved, cleared and restored.
                   cmd(kWritemapblock, kSceneStart.x, kSceneStart.y, 5),
                   cmd(kWritepassblock, kSceneWallX, kSceneStart.y, 15), cmd(kSavemapstate, kWallsOnly, kStore),
                   cmd(kWritepassblock, kSceneWallX, kSceneStart.y, 0), cmd(kWait, 1),
                   cmd(kLoadmapstate, kWallsOnly, kStore),
                   // The camera pans 2 tiles down at 5 pixels a tick, then focuses on tile (20, 20).
                   cmd(kPancamera, 2, 2, 5), cmd(kWait, 12), cmd(kFocuscamera, 20, 20, 10), cmd(kWait, 40),
                   // The camera back on the leader, and the player let go.
                   cmd(kCamerafollowshero, 0), cmd(kResumeplayer));
  ScriptArchive archive;
  archive.scripts = {scene};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
