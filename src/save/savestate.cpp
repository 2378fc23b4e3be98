// The save document's "state" section: the current map, the caterpillar
// relative to the map's save offset, the camera, money, play time, the text
// box backdrop and the caps that play changed.
#include <algorithm>
#include <array>
#include <string>

#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "save/savesections.h"
#include "state/camera.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"

using namespace RELOAD;
using namespace savedoc;

namespace {

constexpr const char* kProc = "gamestate_state_from_reload";
constexpr int32_t kStatCaps = 12;
constexpr int32_t kStatCapBase = 65;  // gen(65 + k): the cap of stat k, 0 none

XYPair pixel_offset(int32_t map) {
  const XYPair tiles = LOAD_MAP_POS_SAVE_OFFSET(map);
  return {tiles.x * 20, tiles.y * 20};
}

void read_caterpillar(Node* node, XYPair offset) {
  for (Node* hero = FIRSTCHILD(node); hero; hero = NEXTSIBLING(hero)) {
    if (name_id(hero) != svHero) {
      warn_unexpected(kProc, "_ch1://", hero);
      continue;
    }
    const int64_t rank = GETINTEGER(hero);
    if (rank < 0 || rank > 3) {
      RSAV_WARN("invalid caterpillar hero index " + std::to_string(rank));
      continue;
    }
    const int32_t r = static_cast<int32_t>(rank);
    int32_t x = 0, y = 0, d = 0;
    for (Node* ch = FIRSTCHILD(hero); ch; ch = NEXTSIBLING(ch)) {
      switch (name_id(ch)) {
        case svX: x = int_of(ch); break;
        case svY: y = int_of(ch); break;
        case svD: d = int_of(ch); break;
        default: warn_unexpected(kProc, "n:/", ch);
      }
    }
    HEROX(r) = x + offset.x;
    HEROY(r) = y + offset.y;
    HERODIR(r) = d;
  }
}

void read_camera(Node* node) {
  int32_t values[7] = {};  // x, y, mode, arg1..arg4; missing ones 0
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id(ch)) {
      case svX: values[0] = int_of(ch); break;
      case svY: values[1] = int_of(ch); break;
      case svMode: values[2] = int_of(ch); break;
      case svArg1: values[3] = int_of(ch); break;
      case svArg2: values[4] = int_of(ch); break;
      case svArg3: values[5] = int_of(ch); break;
      case svArg4: values[6] = int_of(ch); break;
      default: warn_unexpected(kProc, "_ch1://", ch);
    }
  }
  camera = {values[0], values[1]};
  for (int32_t i = 0; i < 5; ++i) gen[genCameraMode + i] = values[2 + i];
}

void read_playtime(Node* node) {
  int32_t values[4] = {};
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    switch (name_id(ch)) {
      case svDays: values[0] = int_of(ch); break;
      case svHours: values[1] = int_of(ch); break;
      case svMinutes: values[2] = int_of(ch); break;
      case svSeconds: values[3] = int_of(ch); break;
      default: warn_unexpected(kProc, "_ch1://", ch);
    }
  }
  for (int32_t i = 0; i < 4; ++i) gen[genPlayDays + i] = values[i];
}

void read_stat_caps(Node* node) {
  for (Node* stat = FIRSTCHILD(node); stat; stat = NEXTSIBLING(stat)) {
    if (name_id(stat) != svStat) {
      warn_unexpected(kProc, "_ch1://", stat);
      continue;
    }
    const int64_t k = GETINTEGER(stat);
    if (k < 0 || k >= kStatCaps) {
      RSAV_WARN("invalid stat cap index " + std::to_string(k));
      continue;
    }
    gen[kStatCapBase + k] = child_int(stat, "cap");
  }
}

void set_level_cap(int32_t value) { gen[genLevelCap] = std::min(value, gen[genMaxLevel]); }

}  // namespace

void GAMESTATE_STATE_TO_RELOAD(Node* parent) {
  std::array<int32_t, 500> shipped{};
  XBLOAD(lumpprefix + ".gen", shipped, ".gen unreadable");

  Node* state = SETCHILDNODE(parent, "state");
  const int32_t map = GAMESTATE.map.current_map;
  SETCHILDNODE(state, "current_map", map);

  const XYPair offset = pixel_offset(map);
  Node* cat = SETCHILDNODE(state, "caterpillar");
  for (int32_t rank = 0; rank < 4; ++rank) {
    Node* hero = APPENDCHILDNODE(cat, "hero", rank);
    SETCHILDNODE(hero, "x", HEROX(rank) - offset.x);
    SETCHILDNODE(hero, "y", HEROY(rank) - offset.y);
    SETCHILDNODE(hero, "d", HERODIR(rank));
  }

  SETCHILDNODE(state, "random_battle_countdown", GAMESTATE.random_battle_countdown);
  Node* cam = SETCHILDNODE(state, "camera");
  SETCHILDNODE(cam, "x", camera.x);
  SETCHILDNODE(cam, "y", camera.y);
  SETCHILDNODE(cam, "mode", gen[genCameraMode]);
  for (int32_t i = 1; i <= 4; ++i)
    SETCHILDNODE(cam, ("arg" + std::to_string(i)).c_str(), gen[genCameraMode + i]);

  SETCHILDNODE(state, "gold", gold);
  Node* play = SETCHILDNODE(state, "playtime");
  SETCHILDNODE(play, "days", gen[genPlayDays]);
  SETCHILDNODE(play, "hours", gen[genPlayHours]);
  SETCHILDNODE(play, "minutes", gen[genPlayMinutes]);
  SETCHILDNODE(play, "seconds", gen[genPlaySeconds]);
  SETCHILDNODE(SETCHILDNODE(state, "textbox"), "backdrop", gen[genTextboxBackdrop]);

  if (gen[genDamageCap] != shipped[genDamageCap]) SETCHILDNODE(state, "damage_cap", gen[genDamageCap]);
  if (gen[genLevelCap] != shipped[genLevelCap]) SETCHILDNODE(state, "level_cap", gen[genLevelCap]);

  Node* stats = SETCHILDNODE(state, "stats");
  for (int32_t k = 0; k < kStatCaps; ++k)
    SETCHILDNODE(APPENDCHILDNODE(stats, "stat", k), "cap", gen[kStatCapBase + k]);
}

void GAMESTATE_STATE_FROM_RELOAD(Node* node) {
  build_names(node);
  Node* map_node = GETCHILDBYNAME(node, "current_map");
  if (!map_node) RSAV_WARN(std::string("in ") + kProc + ": Expected node node:/current_map missing");
  const int64_t map = GETINTEGER(map_node);
  GAMESTATE.map.current_map = static_cast<int32_t>(map);
  if (map < 0 || map > gen[genHighestMap]) {
    VISIBLE_DEBUG("This save file is corrupt: it is saved on nonexistent map " + std::to_string(map));
    GAMESTATE.map.current_map = 0;
  }
  const XYPair offset = pixel_offset(GAMESTATE.map.current_map);

  bool seen[svCap + 1] = {};
  for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
    const int32_t id = name_id(ch);
    switch (id) {
      case svCurrentMap: break;
      case svCaterpillar: read_caterpillar(ch, offset); break;
      case svRandomBattleCountdown: GAMESTATE.random_battle_countdown = int_of(ch); break;
      case svCamera: read_camera(ch); break;
      case svGold: gold = int_of(ch); break;
      case svPlaytime: read_playtime(ch); break;
      case svTextbox: gen[genTextboxBackdrop] = child_int(ch, "backdrop"); break;
      case svDamageCap: gen[genDamageCap] = int_of(ch); break;
      case svLevelCap: set_level_cap(int_of(ch)); break;
      case svStats: read_stat_caps(ch); break;
      default: warn_unexpected(kProc, "node:/", ch); continue;
    }
    seen[id] = true;
  }

  const std::string missing = std::string("in ") + kProc + ": Did not see expected node node:/";
  if (!seen[svCaterpillar]) RSAV_WARN(missing + "caterpillar");
  if (!seen[svRandomBattleCountdown]) GAMESTATE.random_battle_countdown = 0;
  if (!seen[svCamera]) {
    RSAV_WARN(missing + "camera");
    read_camera(nullptr);
  }
  if (!seen[svGold]) gold = 0;
  if (!seen[svPlaytime]) {
    RSAV_WARN(missing + "playtime");
    read_playtime(nullptr);
  }
  if (!seen[svTextbox]) gen[genTextboxBackdrop] = 0;
  if (!seen[svLevelCap]) set_level_cap(gen[genLevelCap]);
  if (!seen[svStats]) RSAV_WARN(missing + "stats");
}
