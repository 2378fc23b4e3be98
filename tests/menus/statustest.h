// A game folder for the status screen tests: four heroes in heroes.reld (0 Ava
// plain; 1 Bo without SPEED; 2 Cy without HP and ATK, list 1 on level MP; 3 Di
// without MP), party heroes set by hand, the menu sounds noted.
#pragma once

#include "../ui/uitest.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/names.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "support/fakesound.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace statustest {

inline constexpr int32_t kAccept = 10, kCancel = 11, kCursor = 12;
inline constexpr int32_t kSpeed = 8;

class StatusTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    init_slices();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/quest";
    std::filesystem::create_directories(workingdir);
    write_game({});
    gamedata_game.gen[genAcceptSound] = kAccept;
    gamedata_game.gen[genCancelSound] = kCancel;
    gamedata_game.gen[genCursorSound] = kCursor;
    gamedata_game.gen[genMaxLevel] = 99;
    gamedata_game.gen[genLevelCap] = 99;
    gamedata_game.gen[genNumElements] = 3;
    gamedata_game.statnames = {"HP", "MP", "Attack", "Aim", "Defense", "Dodge", "Magic", "Will", "Speed", "Counter", "Focus",
                 "HitX"};
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    fakesound::calls.clear();
  }
  // heroes.reld, and a ".stt" of these global strings when any are given.
  void write_game(const std::vector<std::pair<int32_t, std::string>>& strings) {
    GameBuilder game;
    game.add_lump("heroes.reld",
                  heroes_reld_lump({{0, status_hero("Ava")},
                                    {1, status_hero("Bo", {kSpeed})},
                                    {2, status_hero("Cy", {0, 2}, {}, 1)},
                                    {3, status_hero("Di", {1})}}));
    if (!strings.empty()) game.add_lump("quest.stt", stt_lump(strings));
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    CLOSE_HEROES_RELD();
    gamedata_game.gen[genHighestHero] = 3;
    if (!strings.empty()) LOADGLOBALSTRINGS();
  }
  // Party slot holds hero id named name: stat s is base 10 + s, current 20 +
  // s, maximum 30 + s; level MP n is 100 + n.
  static HeroState& hero(int32_t slot, int32_t id, const std::string& name) {
    HeroState& h = GAMESTATE.party[static_cast<size_t>(slot)];
    h = HeroState{};
    h.id = id;
    h.name = name;
    for (int32_t s = 0; s < kHeroStats; ++s) {
      h.base[s] = 10 + s;
      h.cur[s] = 20 + s;
      h.max[s] = 30 + s;
    }
    for (int32_t n = 0; n < 8; ++n) h.level_mp[n] = 101 + n;
    h.lev = 5;
    h.elementals.fill(1.0f);
    return h;
  }
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }

  fakesound::FakeSoundRig sound_;
};

}  // namespace statustest
