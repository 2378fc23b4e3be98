// The attack animation tests' rig: a battle of hero Ann (party slot 0) against
// Slimes, with attack and weapon pictures of known sizes, and
// the script of bstack read back as a list of ops.
#pragma once

#include "battle/animplayback.h"
#include "battle/atkscript.h"
#include "battle/battledisplay.h"
#include "battle/bsprites.h"
#include "battletest.h"
#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "util/lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace animtest {

inline constexpr int32_t kAttackW = 50, kAttackH = 50;  // the attack pictures

// One op: its code, then its operands.
using Op = std::vector<int32_t>;
using Script = std::vector<Op>;

// The script above the battle's base position, in playing order, left in place.
inline Script read_script() {
  Script ops;
  const int32_t depth = STACKPOS() - battle_run.bstack_depth_at_init;
  int32_t at = -1;  // READSTACKDW offset of the next value to pop
  const auto next = [&at] { return READSTACKDW(at--); };
  while (-at <= depth) {
    Op op{next()};
    const int32_t n = anim_op_operands(op[0]);
    EXPECT_GE(n, 0) << "unknown op " << op[0];
    for (int32_t i = 0; i < n && -at <= depth; ++i) op.push_back(next());
    ops.push_back(op);
  }
  return ops;
}

inline int32_t count_ops(const Script& script, int32_t code) {
  int32_t n = 0;
  for (const Op& op : script) n += op[0] == code;
  return n;
}

// The attack with everything that adds ops beyond its pattern left out.
inline AttackDefinition plain_attack(int32_t attacker_anim, int32_t attack_anim, int32_t hits = 1) {
  AttackDefinition a;
  a.name = "Blow";
  a.attacker_anim = attacker_anim;
  a.attack_anim = attack_anim;
  a.hits = hits;
  a.ignore_extra_hits = true;
  a.aim_math = 3;  // always hits, for the attacker's ATK
  a.damage_math = 3;
  a.allow_zero_damage = true;
  a.old_no_variance = true;
  a.transmog_enemy = -1;
  return a;
}

inline std::vector<int32_t> attack_record(const AttackDefinition& a) {
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  INITATTACKDATA(buf);
  pack_attack_data(a, buf);
  return buf;
}

class AnimTest : public battletest::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    attack_playback_seam = nullptr;
    gamedata_game.gen[genCounterattackRule] = 1;
    write_enemies({battletest::enemy("Slime", 30, 10)});
    write_pictures(6, kAttackW, kAttackH);
    write_pictures(5, 24, 24);
    HeroDefinition hero(0);
    hero.name = "Def";
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{0, hero}}));
    put_hero(0, "Ann", 40, 10);
  }
  void TearDown() override {
    if (entered_) battle_exit(*b, 0);
    BattleTest::TearDown();
  }
  // One picture (record 0) of sprite type sprtype, w by h, with the type's frames.
  void write_pictures(int32_t sprtype, int32_t w, int32_t h) {
    const std::vector<FramePixels> frames(static_cast<size_t>(sprite_sizes[sprtype].frames),
                                          std::vector<uint8_t>(size_t(w) * h, 1));
    std::vector<std::pair<int32_t, Frame*>> sets = {{0, frames_from_pixels(w, h, frames)}};
    write_rgfx_file(workingdir + "/" + rgfx_filenames[sprtype], sprtype, sets);
    FRAME_UNLOAD(&sets[0].second);
    const SpriteTypeInfo& info = sprite_sizes[sprtype];
    if (info.last_record_word >= 0) gamedata_game.gen[info.last_record_word] = -info.last_record_offset;
    SPRITE_EMPTY_CACHE();
    close_lazily_closed_files();
  }
  // A battle against the Slime in each of these formation slots (-1 none).
  void start(const std::vector<int32_t>& enemies, const AttackDefinition& attack) {
    write_attacks({attack_record(attack)});
    write_formations({formation_of(enemies)});
    battle_enter(*b, 0);
    entered_ = true;
    CLEAR_ATTACK_QUEUE();
  }
  // attacker starts attack 0 on these targets; the script is generated.
  void generate(int32_t attacker, const std::vector<int32_t>& targets) {
    bat().acting = attacker;
    bat().atk.id = 0;
    bat().anim_ready = 0;
    bat().anim_wait = 0;
    bat().anim_targets.fill(-1);
    for (size_t i = 0; i < targets.size(); ++i) bat().anim_targets[i] = targets[i];
    GENERATE_ATKSCRIPT(b->attack, bat(), b->bslot, bat().anim_targets);
  }
  // One tick of the parts of the battle tick that play the attack.
  void tick() {
    if (bat().atk.id >= 0 && bat().anim_ready == -1) BATTLE_ATTACK_ANIM_PLAYBACK(b->attack, bat(), b->bslot, b->formdata);
    BATTLE_ANIMATE(bat(), b->bslot);
  }
  BattleState& bat() { return b->bat; }
  BattleSprite& at(int32_t slot) { return b->bslot[slot]; }

  std::unique_ptr<Battle> b = std::make_unique<Battle>();
  bool entered_ = false;
};

}  // namespace animtest
