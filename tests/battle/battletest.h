// The rig of the battle tests: a headless screen with a simulated clock, a
// game folder holding the enemies, formations, attacks and heroes a test
// gives, and battle hooks in which an attack's playback only notes who it hit
// on which tick before the death check. Heroes act through their real command
// menus: a blank hero's first entry is its weapon's attack (attack 0 without a
// weapon), so a use key pressed every tick (use_every_tick) makes each hero
// attack on the tick its turn comes.
#pragma once

#include "../ui/uitest.h"
#include "battle/animplayback.h"
#include "battle/atkscript.h"
#include "battle/attackqueue.h"
#include "battle/battlehooks.h"
#include "battle/battleslices.h"
#include "battle/bmod.h"
#include "battle/deathcheck.h"
#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/enemy.h"
#include "gamedata/fixbits.h"
#include "gamedata/formation.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/spritefiles.h"
#include "state/gamestate.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "util/lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace battletest {

// An attack carried out: by whom, on whom, on which battle tick.
struct Hit {
  int32_t attacker, attack, target, tick;
  bool operator==(const Hit&) const = default;
};
inline std::vector<Hit> hits;
// Picture number -> (width, height) of the enemy slices the rig makes.
inline std::map<int32_t, std::pair<int32_t, int32_t>> picture_sizes;

// The enemy pictures of enemies as files of all three enemy sizes: each
// picture one frame of picture_sizes (10 x 10 when not given).
inline void write_enemy_pictures(const std::vector<EnemyDefinition>& enemies) {
  std::set<int32_t> pictures;
  for (const EnemyDefinition& e : enemies) pictures.insert(e.picture);
  for (const auto& [picture, size] : picture_sizes) pictures.insert(picture);
  int32_t last = 0;
  for (int32_t picture : pictures) last = std::max(last, picture);
  // Types 1-3 share one file, each size with record numbers of its own.
  RELOAD::Doc* doc = RGFX_CREATE_DOC();
  for (int32_t sprtype = 1; sprtype <= 3; ++sprtype) {
    for (int32_t picture : pictures) {
      auto it = picture_sizes.find(picture);
      const auto [w, h] = it == picture_sizes.end() ? std::pair{10, 10} : it->second;
      Frame* fr = frames_from_pixels(w, h, {std::vector<uint8_t>(size_t(w) * h, 1)});
      RGFX_SAVE_SPRITESET(doc, fr, sprtype, picture, -1);
      FRAME_UNLOAD(&fr);
    }
    const SpriteTypeInfo& info = sprite_sizes[sprtype];
    if (info.last_record_word >= 0) gamedata_game.gen[info.last_record_word] = last - info.last_record_offset;
  }
  EXPECT_TRUE(RELOAD::SERIALIZEBIN(workingdir + "/" + rgfx_filenames[1], doc));
  RELOAD::FREEDOCUMENT(doc);
  SPRITE_EMPTY_CACHE();
  close_lazily_closed_files();
}

inline void install_test_hooks() {
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  // Each attack resolves at once on the tick its playback would begin: the
  // rig notes who it hit, drops the generated script and runs the death check.
  attack_playback_seam = [](AttackDefinition&, BattleState& bat, BattleSprites& bslot, BattleFormation& formdata) {
    for (int32_t target : bat.anim_targets)
      if (target >= 0) hits.push_back({bat.acting, bat.atk.id, target, bat.tick});
    while (STACKPOS() > battle_run.bstack_depth_at_init) POPDW();
    bat.atk.was_id = bat.atk.id;
    bat.atk.id = -1;
    bat.anim_ready = 0;
    FULLDEATHCHECK(bat.atk.was_id, bat, bslot, formdata);
  };
}

// An attack with a name and its timing. Automatic targeting takes the first
// valid target (not a random one), so enemies' choices are fixed; heroes
// target it automatically too (old bit 54), so a hero's choice needs no
// cursor.
inline std::vector<int32_t> attack_buffer(const std::string& name, int32_t delay = 0, int32_t turn_delay = 0,
                                          bool nonblocking = false) {
  AttackDefinition a;
  a.name = name;
  a.prefer_targ = 1;
  a.old_bit54 = true;
  a.attack_delay = delay;
  a.turn_delay = turn_delay;
  a.nonblocking = nonblocking;
  std::vector<int32_t> buf(attack_buffer_size());
  pack_attack_data(a, buf);
  return buf;
}

// attack >= 0 fills the enemy's normal AI list with that attack.
inline EnemyDefinition enemy(const std::string& name, int32_t hp, int32_t speed, int32_t picture = 0,
                             int32_t attack = -1) {
  EnemyDefinition e;
  if (attack >= 0) e.ai_regular.fill(attack + 1);
  e.name = name;
  e.stat[0] = hp;
  e.stat[8] = speed;
  e.picture = picture;
  return e;
}

class BattleTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    record_error_screens();
    init_slices();
    hits.clear();
    picture_sizes.clear();
    workingdir = std::filesystem::absolute("game").string();
    archinym = "quest";
    lumpprefix = workingdir + "/" + archinym;
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    std::filesystem::create_directories(workingdir);
    std::filesystem::create_directories(tmpdir);
    GameBuilder game;
    game.add_lump("binsize.bin", binsize_lump({616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744}))
        .add_lump("fixbits.bin", fixbits_lump({4, 18}));  // the dissolve and element fields of enemies
    close_lazily_closed_files();
    ASSERT_EQ(game.write_rpgdir(workingdir), "");
    CLEAR_BINSIZE_CACHE();
    CLEAR_FIXBITS_CACHE();
    install_test_hooks();
    enemy_slice_seam = nullptr;
  }
  void TearDown() override {
    attack_playback_seam = nullptr;
    UiTest::TearDown();
  }

  // The altered copies battles read (dt1.tmp, for.tmp) and the game's own lumps.
  void write_enemies(const std::vector<EnemyDefinition>& enemies) {
    const std::string dt1 = dt1_lump(enemies);
    write_file_bytes(tmpdir + "dt1.tmp", dt1);
    write_file_bytes(lumpprefix + ".dt1", dt1);
    write_enemy_pictures(enemies);
  }
  void write_formations(const std::vector<BattleFormation>& formations) {
    const std::string lump = formation_lump(formations);
    write_file_bytes(tmpdir + "for.tmp", lump);
    write_file_bytes(lumpprefix + ".for", lump);
  }
  void write_attacks(const std::vector<std::vector<int32_t>>& buffers) {
    const AttackLumps lumps = attack_lumps(buffers);
    write_file_bytes(lumpprefix + ".dt6", lumps.dt6);
    write_file_bytes(workingdir + "/attack.bin", lumps.attack_bin);
    close_lazily_closed_files();
  }
  // Party slot slot holds hero 0 with this HP and SPEED (and 10 of everything else).
  static void put_hero(int32_t slot, const std::string& name, int32_t hp, int32_t speed) {
    HeroState& h = GAMESTATE.party[slot];
    h.id = 0;
    h.name = name;
    h.cur.fill(10);
    h.max.fill(10);
    h.cur[0] = hp;
    h.max[0] = std::max(hp, 1);
    h.cur[8] = h.max[8] = speed;
  }
  static BattleFormation formation_of(std::vector<int32_t> enemy_ids) {
    BattleFormation f;
    f.music = -2;
    for (size_t p = 0; p < enemy_ids.size(); ++p) f.slots[p] = {enemy_ids[p], 10 + 30 * int32_t(p), 50};
    return f;
  }

  // The use key (Enter) is newly pressed on each of the next ticks ticks.
  void use_every_tick(int32_t ticks) {
    std::vector<TwkkeysTick> presses;
    for (int32_t t = 0; t < ticks; ++t) presses.push_back({t, 55, {{static_cast<uint8_t>(SC_ENTER), 7}}});
    play(presses);
  }

  // Runs up to ticks ticks; true when the battle ended, its result in result.
  static bool run(Battle& b, int32_t ticks, int32_t& result) {
    for (int32_t i = 0; i < ticks; ++i)
      if (battle_tick(b, result)) return true;
    return false;
  }

  DebugHooksGuard hooks_guard_;
  FreshFolder folder_;
};

}  // namespace battletest
