/*
 * Builds a two-map game on top of demo_game whose new-game script runs a fixed row of commands.
 * The tag that the script sets is the one the NPC on map 0 is tied to, so the NPC appears partway
 * through.
 */
#include "support/cutscenegame.h"

#include "gamedata/gen.h"
#include "gamedata/npcs.h"
#include "support/demogame.h"
#include "support/mapbuilder.h"
#include "support/scriptasm.h"

#include <string>
#include <vector>

namespace {

using namespace scriptasm;

// Command ids.
constexpr int32_t kNoop = 0, kWait = 1, kSuspendplayer = 6, kShowtextbox = 11, kSettag = 13,
                  kWaitfortextbox = 59, kTeleporttomap = 61, kGameover = 73, kWaitforkey = 9,
                  kPositionstring = 220, kSetstringbit = 221, kSetstringfromtable = 251;
constexpr int32_t kShownTag = 5;
// Refers to the text boxes demo_game writes, as this game adds none; renumbering them there
// changes what the scene shows.
constexpr int32_t kVillagersBox = 2;

MapBuilder open_map(const std::string& name) {
  MapBuilder map(std::vector<std::string>(10, std::string(16, '.')));
  map.name(name);
  return map;
}

}  // namespace

GameBuilder cutscene_game() {
  // Map 0 holds an NPC that shows only while the tag is on.
  NpcDefinition hidden;
  hidden.picture = 1;
  hidden.tag1 = kShownTag;
  MapBuilder first = open_map("First");
  first.npc_def(hidden).npc(0, {kCutsceneNpcX, kCutsceneNpcY}, 2);
  DemoVariant variant{{first, open_map("Second")},
                      {"Wren"},
                      {{genStartX, 4}, {genStartY, 4}, {genStartMap, 0}, {genStartTextbox, 0}, {genNewGameScript, 1},
                       {genDebugMode, 0}}};
  GameBuilder game = demo_game(variant);

  Script cutscene;
  cutscene.id = 1;
  cutscene.name = "cutscene";
  // The order matters: the tag is set before the teleport, while the NPC's map is still the
  // current one, and the string gets its text and position before the command that makes it
  // visible.
  cutscene.root = do_(cmd(kSuspendplayer), cmd(kShowtextbox, kVillagersBox), cmd(kWaitfortextbox, 0),
                      cmd(kSettag, kShownTag, 1), cmd(kNoop), cmd(kWait, 10), cmd(kTeleporttomap, 1, 3, 3),
                      cmd(kSetstringfromtable, 0, text(kCutscenePlotText)),
                      cmd(kPositionstring, 0, kCutscenePlotX, kCutscenePlotY), cmd(kSetstringbit, 0, 0, 1),
                      cmd(kWaitforkey, -1), cmd(kNoop), cmd(kGameover));
  ScriptArchive archive;
  archive.scripts = {cutscene};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
