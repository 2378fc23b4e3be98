// The bitset editor: a full-screen list of bits with round check marks, the
// two debug-menu editors of the game's preference bits, and the caption
// tables of NPC properties that the NPC debug view reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One row. Caption conventions: a leading "!" inverts the bit (checked when
// 0); a leading "##" shows the row only with hidden rows asked for; headings
// start with a space.
struct BitMenuItem {
  int32_t bitnum = -1;  // -1: a heading or blank row
  std::string caption;
};

// bit n of bits is bit n mod 16 of word start_word + n / 16. cursor is a row
// index, -1 the first row. 0: cancelled; 1: the first row chosen; 2: a bit
// changed with exit_on_change.
int32_t EDITBITSET(std::vector<int32_t>& bits, int32_t start_word, const std::vector<BitMenuItem>& items,
                   const std::string& helpkey, int32_t& cursor, bool exit_on_change = false,
                   const std::string& title = "", const std::string& first_row = "Previous Menu",
                   bool show_bit_numbers = false, bool show_hidden = false);
// captions[n] is bit n's caption; empty ones have no row unless hidden rows
// are asked for.
int32_t EDITBITSET(std::vector<int32_t>& bits, int32_t start_word, const std::vector<std::string>& captions,
                   const std::string& helpkey, int32_t& cursor, bool exit_on_change = false,
                   const std::string& title = "", const std::string& first_row = "Previous Menu",
                   bool show_bit_numbers = false, bool show_hidden = false);

// The preference bits: gen words 101, 177, 178 and 222-225 as words 0-6.
void GATHER_GEN_BITS(std::vector<int32_t>& bits);
void SCATTER_GEN_BITS(const std::vector<int32_t>& bits);
void EDIT_GLOBAL_BITSETS(const std::vector<BitMenuItem>& items, const std::string& helpkey);
void EDIT_GLOBAL_BITSETS(const std::vector<std::string>& captions, const std::string& helpkey);
void EDIT_GENERAL_BITSETS();
void EDIT_BACKCOMPAT_BITSETS();
// The rows of the two editors.
std::vector<BitMenuItem> general_bitset_items();
std::vector<std::string> backcompat_bitset_captions();

// NPC property captions by index.
extern const std::array<const char*, 16> npc_movetypes;
extern const std::array<const char*, 8> npc_pushtypes;
extern const std::array<const char*, 3> npc_usetypes;
extern const std::array<const char*, 3> npc_facetypes;
