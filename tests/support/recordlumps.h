// Makers of the record lumps of attacks, enemies, formations, formation sets,
// items, vehicles and shops, written through the game-data modules' own
// writers (shops, which the player never writes, as plain records), for
// GameBuilder::add_lump. They leave gen, the binsize and fix-bit caches,
// workingdir, lumpprefix and tmpdir as they found them.
#pragma once

#include "gamedata/enemy.h"
#include "gamedata/formation.h"
#include "gamedata/vehicle.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// ".dt6" and "attack.bin" of attack buffers (words 0-39 and 40 onward),
// written by SAVEATTACKDATA at an attack.bin record size of record_bytes (0:
// no attack.bin, "" in the result).
struct AttackLumps {
  std::string dt6;
  std::string attack_bin;
};
AttackLumps attack_lumps(const std::vector<std::vector<int32_t>>& buffers, int32_t record_bytes = 616);

// ".dt1" (or "dt1.tmp") written by SAVEENEMYDATA at record_bytes a record with
// `elements` elements (what the writer keeps of the per-element fields).
std::string dt1_lump(std::vector<EnemyDefinition> enemies, int32_t record_bytes = 744, int32_t elements = 64);
// ".for" (or "for.tmp"): SAVEFORMATION.
std::string formation_lump(const std::vector<BattleFormation>& formations);
// ".efs": set k + 1 in record k, by SAVEFORMATIONSET.
std::string formation_set_lump(const std::vector<FormationSet>& sets);
// ".itm" of item buffers written by SAVEITEMDATA at record_bytes a record.
std::string item_lump(std::vector<std::vector<int32_t>> buffers, int32_t record_bytes = 480);
// ".veh": SAVEVEHICLE.
std::string vehicle_lump(const std::vector<VehicleDefinition>& vehicles);

// A ".stf" stuff record: the words the shop screens read, the rest 0.
struct StuffRecord {
  std::string name;
  int32_t type = 0;   // 1 hero, else item
  int32_t id = 0;
  int32_t stock = -1;  // -1 infinite, < -1 neither
  int32_t buy_tag = 0, sell_tag = 0, buy_set_tag = 0, sell_set_tag = 0;
  int32_t price = 0;
  int32_t sell_type_or_level = 0;  // word 26
  int32_t sell_price = 0;          // word 27
  std::array<int32_t, 8> trade{};  // words 25, 30, 31-36: item + 1, count - 1 pairs
  int32_t sell_trade_item = 0, sell_trade_count = 0;  // words 28, 29
  int32_t stockidx = 0;  // word 37: index + 1, 0 the stuff's own
};
// A whole ".sho" record.
enum ShopServiceBit : int32_t {
  shopBitBuy = 1, shopBitSell = 2, shopBitHire = 4, shopBitInn = 8, shopBitEquip = 16, shopBitSave = 32,
  shopBitMap = 64, shopBitTeam = 128,
};
struct ShopRecord {
  std::string name;        // words 0-15, one character a word (15 at most are written)
  int32_t last_stuff = 0;  // word 16
  int32_t services = 0;    // word 17: ShopServiceBit flags
  int32_t inn_price = 0;   // word 18
  int32_t inn_script = 0;  // word 19: trigger id, 0 none
  int32_t name_length = -1;  // word 0 when not -1 (a damaged length), else the name's
};
std::string shop_lump(const std::vector<ShopRecord>& shops);
// ".sho" of 20-word records whose word 16 is the last stuff index given.
std::string shop_lump(const std::vector<int16_t>& last_stuff);
std::string shop_lump(std::initializer_list<int16_t> last_stuff);  // shop_lump({1, 0}) without ambiguity
// ".stf": shops[n][i] as record n * 50 + i, record_bytes a record (binsize entry 1).
std::string stuff_lump(const std::vector<std::vector<StuffRecord>>& shops, int32_t record_bytes = 84);

// An item record for the equipment tests: the words the equipment and shop
// screens read, the rest 0.
struct EquipItem {
  std::string name, description;
  int32_t slots = 0;                // bits 0-4: weapon, armour 1-4 (word 239)
  std::vector<int32_t> heroes;      // hero ids that may wear it (words 66-69 and 211-238)
  std::array<int32_t, 12> bonus{};  // words 54-65, stat order
  int32_t sell_rule = 0;            // word 73 (2: a key item)
};
// The item's buffer for item_lump.
std::vector<int32_t> equip_item_buffer(const EquipItem& item);

// An attack buffer for the spells menu: a named, described spell on one hero
// that sets HP to (100 + extra_damage) percent of the maximum (exact outside
// battle) for mp_cost MP; castable outside battle only when outside_battle.
std::vector<int32_t> spell_attack_buffer(const std::string& name, const std::string& description, int32_t mp_cost,
                                         bool outside_battle, int32_t extra_damage = 0);
