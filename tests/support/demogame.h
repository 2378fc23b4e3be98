// The demo game: a small but complete game written with the project's own
// writers — a title backdrop drawn in code, its master palette and UI colours,
// the built-in font, heroes, maps (tiles, tileset, walls, a zone, doors, NPCs,
// a corner of foes), text boxes, items, a shop and an inn, a main menu,
// battles and compiled scripts.
// `make run` plays it; tests read it back.
#pragma once

#include "support/gamebuilder.h"
#include "support/mapbuilder.h"

#include <string>
#include <utility>
#include <vector>

// The lump prefix of the demo game's lumps.
inline constexpr const char* kDemoArchinym = "demo";
// The title text shown on the title screen.
inline constexpr const char* kDemoTitleText = "A TARNWICK demo - press any key";
// The start map's size in tiles.
inline constexpr int kDemoMapWide = 24;
inline constexpr int kDemoMapHigh = 16;
// The items, id 0 up: name (at most 8 characters) and description (at most 36).
inline constexpr int kDemoItems = 2;
inline constexpr std::pair<const char*, const char*> kDemoItemTexts[kDemoItems] = {
    {"Herb", "A bitter leaf that eases small hurts"},
    {"Stick", "A sturdy stick for long walks"},
};

// The demo's first battle: the meadow's bottom-left corner, tiles x 1-2 and
// y 13-14, is formation set 1, whose one formation (0) is a Slime (enemy 0,
// kDemoSlimeHp HP) on a grassy backdrop (backdrop 1). Wren (the demo's hero:
// 50 HP, ATK kDemoWrenAtk) and the Slime (ATK kDemoSlimeAtk) fight with the
// one attack, Strike (attack 0): it never misses and takes the attacker's ATK
// off the target's HP. The Slime leaves kDemoSlimeGold gold and
// kDemoSlimeExp experience.
inline constexpr int32_t kDemoFoeX = 1, kDemoFoeY = 13;  // the corner's top-left tile
inline constexpr int32_t kDemoSlimeHp = 20, kDemoSlimeAtk = 6, kDemoWrenAtk = 10;
inline constexpr int32_t kDemoSlimeGold = 5, kDemoSlimeExp = 8;

// The base of the demo and of other games built on it: the meadow as it
// first was (one hero, nothing to use, saving off), with the title, the
// graphics and the first battle. Builds through the game-data writers, which
// look at gen and workingdir; both are put back afterwards.
GameBuilder demo_game();

// The demo game's graphics, text boxes, items and menus around other maps,
// heroes or general data.
struct DemoVariant {
  std::vector<MapBuilder> maps;  // map n is maps[n]; none: the meadow and its opening box
  // Hero ids 0 up by name, each with 50 HP, walkabout sprite 0 in palette
  // id % 2 (blue, red); none: Wren.
  std::vector<std::string> heroes;
  std::vector<std::pair<int32_t, int32_t>> gen;  // general data entries over the demo's
  // The demo's battle data (above: pictures, palette, backdrop, Strike, the
  // Slime and its formation, the heroes' battle stats) in a game of other
  // maps too; the meadow always has it.
  bool battle = false;
};
GameBuilder demo_game(const DemoVariant& variant);
// The demo game as `make run` plays it, three maps built on the base:
// - map 0, the meadow: Wren starts on the road with kDemoStartGold gold and
//   two Herbs; the house's door (up the path at the road's west
//   end) leads inside, the gate at the road's east end to the village; a
//   Slime by the road (kDemoSlimeNpc) starts a fight with two Slimes on
//   touch and is gone after; the corner of foes is kept;
// - map 1, the house: entering runs a scene (a choice; on yes Ash walks up,
//   the screen fades, tag kDemoTagAshJoined is set and Ash joins); a chest
//   gives a Sword once;
// - map 2, the village: a trader (Herbs and Swords; buys them back for
//   kDemoHerbSellPrice and kDemoSwordSellPrice) and an inn.
// Both heroes hold the Stick (ATK +2), their default weapon, and have 12 MP;
// Wren knows Mend (a heal, kDemoMendCost MP, in battle and out). The Herb
// heals in battle and out; both aim at one of the party, the most hurt first.
// Battles wait while a hero's menu or target cursor is open. Saving works
// everywhere; the main menu has Items, Spells, Status, Equip, Order, Save and
// Quit; the mouse walks, advances boxes and picks rows. The file browser
// shows kDemoAboutLine.
inline constexpr int32_t kDemoHerb = 0, kDemoStick = 1, kDemoSword = 2;  // item ids
inline constexpr int32_t kDemoFullItems = 3;
inline constexpr int32_t kDemoAsh = 1;  // hero id
inline constexpr int32_t kDemoHouseMap = 1, kDemoVillageMap = 2;
inline constexpr int32_t kDemoTagAshAgreed = 2, kDemoTagAshJoined = 3;
inline constexpr int32_t kDemoStartGold = 20, kDemoStartHerbs = 2;
inline constexpr int32_t kDemoHerbPrice = 8, kDemoSwordPrice = 24, kDemoSwordAtk = 6, kDemoInnPrice = 10;
inline constexpr int32_t kDemoInnBoxY = 44;  // the innkeeper's box: top at 4 * 44 + 4 = 180
inline constexpr int32_t kDemoHerbSellPrice = 4, kDemoSwordSellPrice = 12;
// The description the file browser shows (at most 38 characters).
inline constexpr const char* kDemoAboutLine = "A meadow, a house, a village, Slimes";
inline constexpr int32_t kDemoMendCost = 4;
inline constexpr int32_t kDemoSlimeNpcX = 8, kDemoSlimeNpcY = 11;  // on the meadow
inline constexpr int32_t kDemoHouseDoorX = 7, kDemoHouseDoorY = 9, kDemoAshX = 7, kDemoAshY = 5;  // in the house
inline constexpr int32_t kDemoChestX = 4, kDemoChestY = 8;
inline constexpr int32_t kDemoVillageRoadY = 5;  // the village's road row; its door at x 0
inline constexpr int32_t kDemoTraderX = 5, kDemoTraderY = 3, kDemoInnkeeperX = 12, kDemoInnkeeperY = 4;
GameBuilder full_demo_game();
// Writes the demo game (full_demo_game) as a lumped archive (path ends in ".rpg") or a folder
// (any other path). "" on success, else what failed.
std::string write_demo_game(const std::string& path);
