// Battle records without a battle: a game folder with attack records, a
// party and bslot filled by hand, slices for the sprites a test places, and a
// seeded generator.
#pragma once

#include "../gamedata/gamedatatest.h"
#include "battle/battlerecords.h"
#include "gamedata/attack.h"
#include "slices/slices.h"
#include "state/gamestate.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"
#include "util/util.h"

#include <memory>
#include <string>
#include <vector>

// Mask or flags as "hhhh eeeeeeee": the four hero slots, then the eight enemy slots.
inline std::string slots_text(const TargetMask& mask) {
  std::string s;
  for (int32_t i = 0; i < kCombatants; ++i) {
    if (i == kFirstEnemySlot) s += ' ';
    s += mask[i] != 0 ? '1' : '0';
  }
  return s;
}

class CombatantsTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    RESEED_PRNG(1234);
    for (BattleSprite& s : bs()) {
      s.revenge = s.thankvenge = s.last_attacker = -1;
      for (int32_t r = STAT_POISON; r <= STAT_MUTE; ++r) s.stat.cur[r] = s.stat.max[r] = kRegisterStart;
    }
  }
  void TearDown() override {
    for (Slice*& sl : slices_) DELETESLICE(sl);
  }

  // Attack records 0.. from these definitions (over INITATTACKDATA buffers).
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
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480}))
                   .add_lump("quest.dt6", lumps.dt6)
                   .add_lump("attack.bin", lumps.attack_bin));
  }

  // Party slot holds a hero; its sprite is shown with hp left when hp > 0.
  void hero(int32_t slot, int32_t hp, int32_t max_hp = 100) {
    GAMESTATE.party[slot].id = 0;
    combatant(slot, hp, max_hp);
  }
  void combatant(int32_t slot, int32_t hp, int32_t max_hp = 100) {
    BattleSprite& s = bs()[slot];
    s.vis = hp > 0 ? -1 : 0;
    s.stat.cur[0] = hp;
    s.stat.max[0] = max_hp;
  }
  // A slice at x, y of w x h for the sprite.
  void place(int32_t slot, int32_t x, int32_t y, int32_t w, int32_t h) {
    Slice* sl = NEWSLICE(nullptr);
    sl->X = x, sl->Y = y, sl->Width = w, sl->Height = h;
    bs()[slot].sl = sl;
    slices_.push_back(sl);
  }

  BattleSprites& bs() { return *bslot_; }

 private:
  std::unique_ptr<BattleSprites> bslot_ = std::make_unique<BattleSprites>();
  std::vector<Slice*> slices_;
};
