// A game folder for the in-game menu tests: attack and item records written
// through the modules' writers, party heroes set by hand, and the menu sounds
// noted by a fake audio backend.
#pragma once

#include "../state/itemgame.h"
#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "state/gamestate.h"
#include "support/fakesound.h"
#include "support/recordlumps.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kAcceptSfx = 10, kCancelSfx = 11, kCursorSfx = 12, kLearnedSfx = 13, kNotLearnedSfx = 14;

class MenusTest : public ItemGameTest {
 protected:
  void SetUp() override {
    ItemGameTest::SetUp();
    gamedata_game.gen[genAcceptSound] = kAcceptSfx;
    gamedata_game.gen[genCancelSound] = kCancelSfx;
    gamedata_game.gen[genCursorSound] = kCursorSfx;
    gamedata_game.gen[genTargetChosenSound] = kLearnedSfx;
    gamedata_game.gen[genTargetCancelSound] = kNotLearnedSfx;
    for (HeroState& h : GAMESTATE.party) h = HeroState{};
    fakesound::calls.clear();
  }
  // Attack records 0.. from these definitions.
  void write_attacks(const std::vector<AttackDefinition>& attacks) {
    std::vector<std::vector<int32_t>> buffers;
    for (const AttackDefinition& a : attacks) {
      std::vector<int32_t> buf(attack_buffer_size(), 0);
      INITATTACKDATA(buf);
      pack_attack_data(a, buf);
      buffers.push_back(buf);
    }
    gamedata_game.gen[genHighestAttack] = static_cast<int32_t>(attacks.size()) - 1;
    const AttackLumps lumps = attack_lumps(buffers);
    write_game(GameBuilder().add_lump("quest.dt6", lumps.dt6).add_lump("attack.bin", lumps.attack_bin));
  }
  static AttackDefinition attack(int32_t targ_class, int32_t target_stat = 0) {
    AttackDefinition a;
    a.targ_class = targ_class;
    a.target_stat = target_stat;
    a.transmog_enemy = -1;
    return a;
  }
  // Party slot holds hero 0 with hp of max_hp, every other stat at stat.
  static HeroState& hero(int32_t slot, int32_t hp, int32_t max_hp = 100, int32_t stat = 10) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = 0;
    h.name = "Hero" + std::to_string(slot);
    for (int32_t i = 0; i < 12; ++i) h.base[i] = h.cur[i] = h.max[i] = stat;
    h.base[0] = h.max[0] = max_hp;
    h.cur[0] = hp;
    return h;
  }
  // The menu sounds played, each as its general-data value.
  static std::vector<int32_t> sounds() { return fakesound::FakeSoundRig::played_values(); }

  fakesound::FakeSoundRig sound_;
};
