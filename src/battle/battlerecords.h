// The records of one battle: the combatant and effect sprites (`bslot`), the
// battle-wide state (`bat`) and the module-level attack queue (`atkq`) that
// outlives battles. Flags hold -1 for true and 0 for false; slots are indices
// into bslot, -1 none; "+ 1" fields use 0 for none.
#pragma once

#include "gamedata/attack.h"
#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "gamedata/menudef.h"
#include "ui/menus.h"
#include "util/util.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Slice;

// ---- Sizes and stat slots ----------------------------------------------------------

inline constexpr int32_t kBattleSlots = 25;      // 0-3 heroes, 4-11 enemies, 12-24 effects
inline constexpr int32_t kCombatants = 12;       // slots 0-11
inline constexpr int32_t kFirstEnemySlot = 4;    // enemy formation slot n is bslot n + 4
inline constexpr int32_t kWeaponSlot = 24;
inline constexpr int32_t kBattleStats = 16;      // 12 stats, then the four registers
inline constexpr int32_t kTargetSlots = 12;      // a target list or mask, one per slot 0-11

// Stat slots 12-15. A register below its maximum (stun and mute: differing from
// it) means the status is in force.
inline constexpr int32_t STAT_POISON = 12;
inline constexpr int32_t STAT_REGEN = 13;
inline constexpr int32_t STAT_STUN = 14;
inline constexpr int32_t STAT_MUTE = 15;
inline constexpr int32_t kRegisterStart = 1000;  // current and maximum at the start

// Stats 0-11 in stat-number order, then the registers.
struct BattleStatsSingle {
  std::array<int32_t, kBattleStats> sta{};
  int32_t& operator[](size_t i) { return sta[i]; }
  int32_t operator[](size_t i) const { return sta[i]; }
};

struct BattleStats {
  BattleStatsSingle cur;
  BattleStatsSingle max;
};

using TargetList = std::array<int32_t, kTargetSlots>;  // slots from the front, -1 empty
using TargetMask = std::array<int32_t, kTargetSlots>;  // non-zero: a valid target

struct HarmText {
  std::string text;
  int32_t col = 0;  // master palette colour
  XYPair pos{};     // centre of the text
  int32_t ticks = 0;
};

// ---- One combatant or effect sprite --------------------------------------------------

struct BattleSprite {
  std::string name;
  Slice* sl = nullptr;            // container in the battle sprite layer; owned by the battle tree
  Slice* sprite_slice = nullptr;  // the picture inside sl
  XYPair pos{};                   // resting position, pixels
  int32_t mirror = 0;
  int32_t xticks = 0, yticks = 0, zticks = 0;  // movement ticks left, signed
  int32_t xstep = 0, ystep = 0, zstep = 0;     // pixels a tick
  int32_t vis = 0;
  BattleStats stat;
  std::array<float, maxElements> element_damage{};
  int32_t spell_level = 0;   // level-MP level paid by the chosen spell
  int32_t consume_item = 0;  // inventory slot, -1 none
  MenuDef menu;
  MenuState menust;
  int32_t dissolve = 0;      // ticks of death dissolve left; a dead hero holds 1
  int32_t appear_tick = 0;
  int32_t fleeing = 0;
  int32_t attack_succeeded = 0;
  int32_t walk = 0;
  int32_t frame_cycle = 0, frame_step = 0;
  int32_t death_style = 0, death_ticks = 0;
  int32_t appear_style = 0, appear_ticks = 0;
  int32_t death_sfx = 0;
  int32_t revenge_harm = 0, thankvenge_cure = 0, repeat_harm = 0;
  XYPair cursor_offset{};
  HarmText harm;
  std::array<XYPair, 2> weapon_grip{};  // slot 24 only
  // Turn-based model
  int32_t initiative_order = 0;  // 0 acts first
  int32_t no_turn = 0;
  // Active-time model
  int32_t poison_repeat = 0;  // speed accumulated while poisoned; acts at 1500
  int32_t regen_repeat = 0;
  int32_t ready_meter = 0;    // 0-1000
  int32_t ready = 0;
  int32_t attack = 0;         // chosen, not yet queued: attack + 1
  // Bookkeeping of hits
  int32_t revenge = 0, thankvenge = 0;  // slots, -1 none
  TargetMask revengemask{}, thankvengemask{};
  int32_t last_attacker = 0;
  TargetMask last_targs{}, stored_targs{};
  int32_t stored_targs_can_be_dead = 0;
  // Behaviour flags (enemies; 0 for heroes)
  int32_t harmed_by_cure = 0;
  int32_t pass_turn_if_no_mp = 0;
  int32_t boss = 0;
  int32_t no_run = 0;
  int32_t die_without_boss = 0;
  int32_t flee_instead_of_dying = 0;
  int32_t untargetable_by_enemies = 0;
  int32_t untargetable_by_heroes = 0;
  int32_t ignored_for_victory = 0;
  int32_t no_flinch = 0;
  int32_t ignore_for_alone = 0;
  // Counterattacks: attack + 1, 0 none
  std::array<int32_t, maxElements> elemental_counterattacks{};
  int32_t non_elemental_counterattack = 0;
  std::array<int32_t, 12> stat_counterattacks{};
  EnemyDefinition enemy;       // enemies only, as loaded
  double health_meter = 0;     // drawn width 0-87
  double mp_meter = 0;
  int32_t bequesting = 0;
  int32_t self_bequesting = 0;
};

// ---- The battle-wide state ------------------------------------------------------------

inline constexpr int32_t turnACTIVE = 0;
inline constexpr int32_t turnTURN = 1;

struct BattleTurnState {
  int32_t mode = 0;       // turnACTIVE or turnTURN
  int32_t choosing = 0;   // turn-based: attacks of this turn are being chosen
  int32_t go_back = 0;    // turn-based: back to the previous hero's choice
};

struct TargettingOptions {
  int32_t manual = 0;
  int32_t spread = 0;
};

struct TargettingState {
  int32_t mode = 0;     // 0 none, 1 set up next call, 2 player choosing, 3 automatic
  int32_t pointer = 0;  // slot 0-11
  int32_t hit_dead = 0;
  TargetMask mask{};
  TargetMask selected{};
  TargettingOptions opt;
  int32_t roulette = 0;
  int32_t force_first = 0;
  AttackDefinition atk;
  int32_t hover = 0, drag_toggled = 0, mouse_shortcut = 0;
};

struct AttackState {
  int32_t id = 0;         // attack being animated, -1 none
  int32_t was_id = 0;
  int32_t non_elemental = 0;
  std::array<int32_t, maxElements> elemental{};
};

struct RunAwayState {
  int32_t count = 0;
  int32_t mouse_count = 0;
};

struct VictoryState {
  int32_t state = 0;  // 0 none, 1 gold and exp, 2 levels, 3 learned, 4 items, -1 finished, -2 leave
  int32_t box = 0;
  int32_t showing = 0;
  int32_t hero = 0, list = 0, spell = 0;
  std::string text;
  int32_t item = 0;
  std::string gold_caption, exp_caption, item_one_caption, item_many_caption, exp_name,
      level_up_caption, levels_up_caption, learned_caption;
  int32_t ticks = 0;
};

struct RewardItem {
  int32_t id = 0;
  int32_t num = 0;  // 0: a free entry
};

struct RewardsState {
  int32_t gold = 0;
  int32_t exper = 0;  // at most 1000000
  std::array<RewardItem, 17> found{};
};

struct SpellMenuEntry {
  std::string name;
  std::string desc;
  std::string cost;
  int32_t atk = 0;
  int32_t can_use = 0;
};

struct BattleState {
  Slice* root = nullptr;
  Slice* sprite_layer = nullptr;
  BattleTurnState turn;
  int32_t tick = 0;
  int32_t acting = 0;
  int32_t hero_turn = 0;
  int32_t enemy_turn = 0;
  int32_t next_hero = 0;
  int32_t next_enemy = 0;
  int32_t menu_mode = 0;   // 0 command, 1 spell, 2 item
  int32_t death_mode = 0;  // 0 going on, 1 every enemy dead, 2 every hero dead
  TargettingState targ;
  AttackState atk;
  int32_t costs_paid = 0;
  // Spell and item menus
  int32_t spell_list = 0, spell_cursor = 0, spell_hover = 0;
  int32_t item_cursor = 0, item_hover = 0, item_top = 0, item_drag_top = 0;
  std::string item_description;
  std::string caption;
  int32_t caption_time = 0;
  int32_t caption_delay = 0;
  int32_t anim_ready = 0;
  TargetList anim_targets{};
  int32_t anim_blocking = 0;
  // Attack-sprite frame cycles; -1 ends a row (cycle 3: a random frame every tick).
  std::array<std::array<int32_t, 11>, 4> frame_cycles{{{0, 0, 1, 1, 2, 2, -1, 0, 0, 0, 0},
                                                       {2, 2, 1, 1, 0, 0, -1, 0, 0, 0, 0},
                                                       {0, 0, 1, 1, 2, 2, 1, 1, 0, 0, -1},
                                                       {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}};
  Slice* backdrop_slice = nullptr;
  int32_t backdrop = 0;
  int32_t backdrop_tick = 0;
  int32_t anim_wait = 0;
  std::string level_mp_caption;
  std::string cannot_run_caption;
  std::string cancel_caption;
  RunAwayState run;
  int32_t flee = 0;  // 0 none, 1-10 running off, 11+ done
  int32_t alert_ticks = 0;
  std::string alert;
  int32_t wtog = 0;
  int32_t second_tick = 0;
  VictoryState vic;
  RewardsState rewards;
  std::array<SpellMenuEntry, 24> spell_entries{};
  MenuState item_menustate;
  RectType item_menu_rect = {0, 0, 0, 0};
  std::array<int32_t, 38> item_usable{};  // 16 bits a word, one per inventory slot
  int32_t debug_display = 0;  // 0 none, 1 enemy meters, 2 attack queue
};

// ---- The attack queue -------------------------------------------------------------------

struct QueuedAttack {
  int32_t used = 0;
  int32_t attack = -1;
  int32_t attacker = -1;
  TargetList t = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t blocking = -1;
  int32_t delay = 0;       // active-time ticks; turn-based units of 1001 plus 1000 a rank
  int32_t turn_delay = 0;  // turns before the delay counts
  int32_t dont_retarget = 0;
  bool operator==(const QueuedAttack&) const = default;
};

// The records a battle owns for its length (bslot, bat and the locals).
using BattleSprites = std::array<BattleSprite, kBattleSlots>;

// Slot 0-3: its party slot holds a hero; 4-11: its formation slot an enemy.
bool is_present(const BattleFormation& formdata, int32_t slot);
// HP >= 1.
inline bool is_alive(const BattleSprites& bslot, int32_t slot) {
  return slot >= 0 && slot < kCombatants && bslot[slot].stat.cur[0] >= 1;
}
// Registers in force.
inline bool is_poisoned(const BattleSprite& s) { return s.stat.cur[STAT_POISON] < s.stat.max[STAT_POISON]; }
inline bool is_regenerating(const BattleSprite& s) { return s.stat.cur[STAT_REGEN] < s.stat.max[STAT_REGEN]; }
inline bool is_stunned(const BattleSprite& s) { return s.stat.cur[STAT_STUN] != s.stat.max[STAT_STUN]; }
inline bool is_muted(const BattleSprite& s) { return s.stat.cur[STAT_MUTE] != s.stat.max[STAT_MUTE]; }

// ---- The battle module's records -----------------------------------------------------

// What the battle module keeps from battle to battle for the run: the attack
// queue keeps its size (each battle clears its entries first), the debug menu
// its last choice.
struct BattleRun {
  std::vector<QueuedAttack> atkq = std::vector<QueuedAttack>(16);  // 16 entries at first, grown by 16, never shrunk
  BattleState* current_battle = nullptr;  // the running battle, published on entry for QUEUE_ATTACK
  int32_t bstack_depth_at_init = 0;       // the bstack's depth when the battle began
  XYPair spare_pair{};                    // what POS and SIZE give for a sprite without slice
  int32_t debug_menu_choice = 0;          // the battle debug menu's last choice
  // The spawn chain (battle/chains.cpp): it follows the call stack, not a battle.
  int32_t spawn_chain_depth = 0;          // the open SpawnChain scopes
  int32_t spawn_chain_left = 0;           // loads the running chain may still make; below 0 one was refused
  bool operator==(const BattleRun&) const = default;
};
extern BattleRun battle_run;

// Back to 16 cleared entries, no running battle and the debug menu on its
// first entry (program reset).
void reset_battle_run();
