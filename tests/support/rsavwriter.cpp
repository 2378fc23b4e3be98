/*
 * Builds save documents as Tree values, from single sections up to whole documents and damaged
 * ones. The section builders each return one subtree, document puts them under a root in the order
 * given, and usual_sections supplies the full set that variants alters by adding or removing
 * sections or replaces with a few of its own. The builders don't check that values fit together,
 * which lets variants pass in ids, counts and data that contradict each other.
 */
#include "support/rsavwriter.h"

namespace rsav {

// Each 16-bit word takes two bytes, low byte first. With count 1000 there are 63 words, or 126
// bytes; bit 500 is in word 31 with remainder 4, so it sets 0x10 in byte 62. A remainder of 8 or
// more goes to the word's second byte, and bits outside the range are skipped.
std::string bitset_data(int32_t count, const std::vector<int32_t>& on) {
  std::string data(static_cast<size_t>((count + 15) / 16) * 2, '\0');
  for (int32_t bit : on) {
    if (bit < 0 || bit >= count) continue;
    const size_t byte = static_cast<size_t>(bit / 16) * 2 + ((bit % 16) >= 8 ? 1 : 0);
    data[byte] = static_cast<char>(static_cast<uint8_t>(data[byte]) | (1u << (bit % 8)));
  }
  return data;
}

// count and data are stored as given, so a caller can pair a count with data of another length.
Tree bits_section(const std::string& name, int64_t count, const std::string& data) {
  return Tree{name, {Tree{"count", count}, Tree{"data", data}}};
}

Tree script_globals(const std::vector<std::pair<int32_t, int32_t>>& globals) {
  Tree list{"globals"};
  for (const auto& [id, value] : globals) list.children.push_back(Tree{"global", id, {Tree{"int", value}}});
  return Tree{"script", {list, Tree{"suspend"}}};
}

Tree state_section(int32_t map) {
  Tree cat{"caterpillar"};
  for (int32_t rank = 0; rank < 4; ++rank)
    cat.children.push_back(Tree{"hero", rank, {Tree{"x", 20 * rank}, Tree{"y", 0}, Tree{"d", 2}}});
  Tree stats{"stats"};
  for (int32_t k = 0; k < 12; ++k) stats.children.push_back(Tree{"stat", k, {Tree{"cap", 0}}});
  return Tree{"state",
              {Tree{"current_map", map}, cat, Tree{"random_battle_countdown", 7},
               Tree{"camera", {Tree{"x", 0}, Tree{"y", 0}, Tree{"mode", 0}, Tree{"arg1", 0}, Tree{"arg2", 0},
                               Tree{"arg3", 0}, Tree{"arg4", 0}}},
               Tree{"gold", 250},
               Tree{"playtime", {Tree{"days", 0}, Tree{"hours", 1}, Tree{"minutes", 2}, Tree{"seconds", 3}}},
               Tree{"textbox", {Tree{"backdrop", 0}}}, stats}};
}

// A negative id leaves out the "id" child. Since extra comes after the usual children, an extra
// "stats" makes a second node of that name beside the empty one.
Tree party_slot(int64_t slot, int32_t id, int32_t lev, std::vector<Tree> extra) {
  Tree node{"slot", slot};
  if (id >= 0) node.children.push_back(Tree{"id", id});
  Tree lists{"spell_lists"};
  for (int32_t l = 0; l < 4; ++l) lists.children.push_back(Tree{"list", l, {Tree{"spells", l}}});
  // The copy is needed because the elements of an initializer list are const and can't be moved
  // from.
  for (Tree t : {Tree{"name", "Wren"}, Tree{"stats"}, Tree{"lev", lev},
                 Tree{"in_battle", {Tree{"pic", 0}, Tree{"pal", -1}}},
                 Tree{"walkabout", {Tree{"pic", 0}, Tree{"pal", -1}}}, lists, Tree{"level_mp"},
                 Tree{"equipment"}})
    node.children.push_back(std::move(t));
  for (Tree& t : extra) node.children.push_back(std::move(t));
  return node;
}

Tree slices_with_handles(const std::vector<int64_t>& handles) {
  Tree children{"children"};
  for (int64_t h : handles)
    children.children.push_back(Tree{"", {Tree{"type", "Container"}, Tree{"tableslot_handle", h}}});
  return Tree{"slices", {Tree{"sprite_layer", {Tree{"type", "Special"}, Tree{"lookup", -100005}, children}}}};
}

// ver goes ahead of the sections; a negative one is left out, which is how no_ver is made.
Tree document(std::vector<Tree> sections, int64_t ver, const std::string& root_name) {
  Tree root{root_name};
  if (ver >= 0) root.children.push_back(Tree{"ver", ver});
  for (Tree& s : sections) root.children.push_back(std::move(s));
  return root;
}

// The order matters to variants, which removes sections by position.
std::vector<Tree> usual_sections() {
  return {state_section(0),
          script_globals({{7, 12}, {100, -3}}),
          Tree{"slices"},
          Tree{"maps", {Tree{"map", 0, {Tree{"npcs"}}}}},
          bits_section("tags", 1000, bitset_data(1000, {2, 500, 999})),
          bits_section("onetime", 16000, bitset_data(16000, {3, 15999})),
          Tree{"party", {party_slot(0, 0, 5)}},
          Tree{"inventory", {Tree{"size", 599}, Tree{"slots", {Tree{"slot", 5, {Tree{"item", 1}, Tree{"num", 3}}}}}}},
          Tree{"shops", {Tree{"shop", 0, {Tree{"slots"}}}}},
          Tree{"vehicle"}};
}

std::vector<std::pair<std::string, Tree>> variants() {
  auto with = [](std::vector<Tree> extra) {
    std::vector<Tree> s = usual_sections();
    for (Tree& t : extra) s.push_back(std::move(t));
    return s;
  };
  std::vector<Tree> missing = usual_sections();
  // Positions 3 up to but not including 6, so a section inserted earlier in usual_sections would
  // shift what is dropped.
  missing.erase(missing.begin() + 3, missing.begin() + 6);  // maps, tags, onetime

  std::vector<std::pair<std::string, Tree>> out;
  out.push_back({"usual", document(usual_sections())});
  out.push_back({"wrong_root", document(usual_sections(), 6, "save")});
  out.push_back({"ver7", document(with({Tree{"new_section", 1}}), 7)});
  out.push_back({"no_ver", document(usual_sections(), -1)});
  out.push_back({"missing_sections", document(missing)});
  // with appends, so the second "tags" section comes after the usual one and has just bit 40 on.
  out.push_back({"duplicated_tags", document(with({bits_section("tags", 1000, bitset_data(1000, {40}))}))});
  out.push_back({"unknown_section", document(with({Tree{"mystery", {Tree{"x", 1}}}}))});
  out.push_back({"globals_only", document({script_globals({{1, 5}, {50000, 9}, {60000, 1}})}, -1)});
  out.push_back({"slot41_and_minus1", document({Tree{"party", {party_slot(41, 0, 1), party_slot(-1, 0, 1)}}})});
  // Stat 12 is one past the indices 0 to 11 that state_section writes.
  out.push_back({"stat12", document({Tree{"party", {party_slot(0, 0, 1, {Tree{"stats", {Tree{"stat", 12, {Tree{"cur", 1}}}}}})}},
                                     Tree{"state", {Tree{"stats", {Tree{"stat", 12, {Tree{"cap", 3}}}}}}}})});
  // The last element id, 2 to the power of 40, doesn't fit in 32 bits.
  out.push_back({"elements_out_of_range",
                 document({Tree{"party", {party_slot(0, 0, 1, {Tree{"elements",
                                                                    {Tree{"element", 64, {Tree{"damage", 2.0}}},
                                                                     Tree{"element", -1, {Tree{"damage", 3.0}}},
                                                                     Tree{"element", int64_t{1} << 40}}}})}}})});
  out.push_back({"npc300", document({state_section(0), Tree{"maps", {Tree{"map", 0, {Tree{"npcs", {Tree{"npc", 300}, Tree{"npc", -1}}}}}}}})});
  out.push_back({"handle_max", document({slices_with_handles({int64_t{2147483647}, 0, 300001, -5})})});
  out.push_back({"handle_duplicate", document({slices_with_handles({9, 9, 12})})});
  out.push_back({"tags16000", document({bits_section("tags", 16000, bitset_data(16000, {2, 999, 1000, 15999}))})});
  // A count of 1000 calls for 126 bytes of data, but there are three; "onetime" gets a count of
  // 16000 and no bytes.
  out.push_back({"short_data", document({bits_section("tags", 1000, std::string("\xff\xff\x01", 3)),
                                         bits_section("onetime", 16000, std::string())})});
  out.push_back({"bad_ride", document({Tree{"vehicle", {Tree{"id", 9999}, Tree{"state", {Tree{"npc", 300}, Tree{"active", -1}}}}}})});
  return out;
}

}  // namespace rsav
