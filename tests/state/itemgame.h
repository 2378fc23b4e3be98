// A game folder with a few items for the inventory, equipment and tag tests:
// item records by name, stack size and any other words, written through the
// items module's writer, and helpers that lay out and read the inventory.
#pragma once

#include "../gamedata/gamedatatest.h"
#include "gamedata/binstring.h"
#include "gamedata/item.h"
#include "state/gameglobals.h"
#include "support/recordlumps.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TestItem {
  std::string name;
  int32_t stack = 0;                 // word 210; 0 the game's default
  std::map<int32_t, int32_t> words;  // any other words
};

// (slot, id, count) of a used inventory slot.
struct HeldItem {
  int32_t slot, id, num;
  bool operator==(const HeldItem&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const HeldItem& h) {
  return os << "{slot " << h.slot << ": " << h.id << " x" << h.num << "}";
}

// Stat bonus words 54 (HP) to 65 (HITX).
inline constexpr int32_t kHPBonus = 54, kMPBonus = 55, kATKBonus = 56, kDEFBonus = 58, kSpeedBonus = 62;

// Equipment: 0 Sword (ATK +10), 1 Club (ATK +2, the usual default weapon),
// 2 Helm (HP +20, DEF +5), 3 Cursed (HP -50, MP -30, ATK -30), 4 Ring
// (stack 5, SPEED +3), 5 Axe (ATK +8).
inline std::vector<TestItem> equipment_items() {
  return {{"Sword", 1, {{kATKBonus, 10}}},
          {"Club", 1, {{kATKBonus, 2}}},
          {"Helm", 1, {{kHPBonus, 20}, {kDEFBonus, 5}}},
          {"Cursed", 1, {{kHPBonus, -50}, {kMPBonus, -30}, {kATKBonus, -30}}},
          {"Ring", 5, {{kSpeedBonus, 3}}},
          {"Axe", 1, {{kATKBonus, 8}}}};
}

class ItemGameTest : public GameDataTest {
 protected:
  void write_items(const std::vector<TestItem>& items) {
    std::vector<std::vector<int32_t>> buffers;
    for (const TestItem& item : items) {
      std::vector<int32_t> buf(240, 0);
      WRITEBADBINSTRING(item.name, buf, 0, 8, 0);
      buf[210] = item.stack;
      for (const auto& [word, value] : item.words) buf[word] = value;
      buffers.push_back(buf);
    }
    gamedata_game.gen[genHighestItem] = static_cast<int32_t>(items.size()) - 1;
    std::vector<int32_t> sizes = {616, 84, 32, 34, 760, 56, 68, 126, 422, 38, 858, 744, 480};
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump(sizes))
                   .add_lump("quest.itm", item_lump(buffers, 480)));
  }
  // Empties the inventory, then fills the slots given.
  static void set_inventory(const std::vector<HeldItem>& held) {
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{false, 0, 0, "           ", 0};
    for (const HeldItem& h : held) state_play.inventory[h.slot] = InventorySlot{true, h.id, h.num, "", 0};
  }
  // Lines the overflow handler has logged so far.
  static int overflow_lines() { return log_count("Didn't have room for "); }
  // The used slots, in slot order (all 600, usable or not).
  static std::vector<HeldItem> held() {
    std::vector<HeldItem> out;
    for (int32_t i = 0; i <= inventoryMax; ++i)
      if (state_play.inventory[i].used) out.push_back({i, state_play.inventory[i].id, state_play.inventory[i].num});
    return out;
  }
};
