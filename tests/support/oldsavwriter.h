// Builds old single save files (.sav) for tests: slots of two 15000-word
// records, with helpers for the fields the reader takes apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace oldsav {

inline constexpr int32_t kRecordWords = 15000;

struct Slot {
  std::vector<int32_t> a = std::vector<int32_t>(kRecordWords, 0);  // record A
  std::vector<int32_t> b = std::vector<int32_t>(kRecordWords, 0);  // record B

  // Version 3 (a used slot) on map, the 8-bit inventory layout (0).
  explicit Slot(int32_t version = 3, int32_t map = 0);
  // One character code a word from first; words past the text stay as they are.
  static void text(std::vector<int32_t>& record, int32_t first, std::string_view s);
  void money(std::string_view digits) { text(a, 9, digits); }
  // Party slot n holds hero id (stored id + 1) named name, at level lev.
  void hero(int32_t n, int32_t id, std::string_view name, int32_t lev);
  void stat(int32_t n, int32_t stat, int32_t cur, int32_t max);
  // Script global id (0..4095): low and high halves where the file keeps them.
  void global(int32_t id, int32_t value);
  // Inventory layout 0 (8-bit) or 1 (16-bit); slots are written in that layout.
  void inventory_mode(int32_t mode) { a[11956] = mode; }
  void item(int32_t slot, int32_t id, int32_t count);
  // Equipment k of party slot n (item id; -1 none), where the layout keeps it.
  void equip(int32_t n, int32_t k, int32_t id);
  // Record B's picture block, marked present.
  void pictures(int32_t n, int32_t battle_pic, int32_t battle_pal, int32_t def_wep, int32_t walk_pic,
                int32_t walk_pal);
};

// The slots' bytes, 60000 a slot, little-endian 16-bit words.
std::string bytes(const std::vector<Slot>& slots);
bool write(const std::string& path, const std::vector<Slot>& slots);

}  // namespace oldsav
