// The save reader's field tables beside plain readings of the state and party
// nodes: each child found by its name's text, handled in document order, and
// what did not appear settled afterwards, on random documents (missing,
// repeated, unknown and reordered children, empty containers, values at the
// integer edges, whole and lazily loaded files).
#include "save/savesections.h"

#include "savetest.h"
#include "formats/reload.h"
#include "gamedata/attack.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/tagcaches.h"
#include "gamedata/maplumps.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "state/gamehooks.h"
#include "state/herostats.h"
#include "state/partyupdates.h"
#include "state/tags.h"
#include "state/roster.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace RELOAD;

namespace {

using Strings = std::vector<std::string>;

// The RSAV_WARN texts the log gained, without the slot prefix.
Strings rsav_warnings(const LogWatch& watch) {
  Strings out;
  std::istringstream lines(watch.text());
  for (std::string line; std::getline(lines, line);) {
    // The search for the colon starts at the slot marker, so colons earlier in the line do not
    // matter and later ones stay in the text. A line holding "Save slot 3: invalid stat id 12"
    // gives "invalid stat id 12"; a line without the marker, or without a colon and space after
    // it, is skipped.
    const size_t at = line.find("Save slot ");
    const size_t colon = at == std::string::npos ? at : line.find(": ", at);
    if (colon == std::string::npos) continue;
    std::string text = line.substr(colon + 2);
    // getline splits at the newline alone, so a log with CRLF line ends leaves a carriage return
    // that would make equal warnings compare unequal.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    out.push_back(text);
  }
  return out;
}

// Everything the state node's reader may change.
struct StateView {
  int32_t map = 0, countdown = 0, gold = 0, camera_x = 0, camera_y = 0;
  std::array<int32_t, 12> caterpillar{};  // x, y, d of ranks 0-3
  // The plain reader writes words 45-49 (camera), 51-54 (playtime), 58 (backdrop), 63 (damage
  // cap), 65-76 (stat caps) and 87 (level cap). The words between them are held too, so a write to
  // a neighbouring word shows up as a difference.
  std::array<int32_t, 43> gen{};          // words 45..87
  bool operator==(const StateView&) const = default;
};

// Reads the globals back into a record that can be compared. It has to cover the same fields as
// set_view: one that is only captured here would carry the first reader's result into the second
// reader's start.
StateView view_now() {
  StateView v;
  v.map = GAMESTATE.map.current_map;
  v.countdown = GAMESTATE.random_battle_countdown;
  v.gold = state_play.gold;
  v.camera_x = state_play.camera.x;
  v.camera_y = state_play.camera.y;
  for (int32_t r = 0; r < 4; ++r) {
    v.caterpillar[r * 3] = HEROX(r);
    v.caterpillar[r * 3 + 1] = HEROY(r);
    v.caterpillar[r * 3 + 2] = HERODIR(r);
  }
  for (int32_t i = 0; i < 43; ++i) v.gen[i] = gamedata_game.gen[45 + i];
  return v;
}

// The inverse of view_now, used before each of the two readings so that both begin from the same
// values. Rank r takes three places from r * 3, so rank 2 has x, y and d at 6, 7 and 8.
void set_view(const StateView& v) {
  GAMESTATE.map.current_map = v.map;
  GAMESTATE.random_battle_countdown = v.countdown;
  state_play.gold = v.gold;
  state_play.camera.x = v.camera_x;
  state_play.camera.y = v.camera_y;
  for (int32_t r = 0; r < 4; ++r) {
    HEROX(r) = v.caterpillar[r * 3];
    HEROY(r) = v.caterpillar[r * 3 + 1];
    HERODIR(r) = v.caterpillar[r * 3 + 2];
  }
  for (int32_t i = 0; i < 43; ++i) gamedata_game.gen[45 + i] = v.gen[i];
}

std::string describe(const StateView& v) {
  std::ostringstream o;
  o << "map " << v.map << " countdown " << v.countdown << " gold " << v.gold << " camera " << v.camera_x << ","
    << v.camera_y << " caterpillar";
  for (int32_t c : v.caterpillar) o << " " << c;
  o << " gen45..87";
  for (int32_t g : v.gen) o << " " << g;
  return o.str();
}

// The reading steps of the state node, each child found by its name's text.
class PlainStateReader {
 public:
  // Kept in the order they arise instead of going to the log. The test compares this list element
  // by element with the logged one, so the order of warnings counts as well as their wording.
  Strings warnings;

  void read(Node* state) {
    // The map is settled ahead of the other children, wherever it stands in the document, because
    // the caterpillar's positions need the offset of the map finally chosen.
    Node* map_node = GETCHILDBYNAME(state, "current_map");
    if (!map_node) warn("Expected node node:/current_map missing");
    const int64_t map = GETINTEGER(map_node);
    GAMESTATE.map.current_map = static_cast<int32_t>(map);
    // The test uses the 64-bit value, not the narrowed one. A saved -(2^32) + 7 narrows to 7, yet
    // the wide value is negative and the map becomes 0. With the fixture's highest map of 2, a
    // saved 3 becomes 0 too.
    if (map > gamedata_game.gen[genHighestMap] || map < 0) GAMESTATE.map.current_map = 0;
    offset_ = LOAD_MAP_POS_SAVE_OFFSET(GAMESTATE.map.current_map);

    // Holds the recognised names only. A section given twice is handled twice, so for a plain
    // value the later one stands; a name that handle refuses is warned about and never counts as
    // seen.
    std::set<std::string> seen;
    for (Node* ch = FIRSTCHILD(state); ch; ch = NEXTSIBLING(ch)) {
      const std::string name = NODENAME(ch);
      if (name == "current_map") continue;
      if (!handle(name, ch)) {
        warn("unexpected node node:/" + name);
        continue;
      }
      seen.insert(name);
    }
    // The order of this table is the order of the closing warnings. The flag tells which sections
    // are reported when missing; the others are settled silently.
    const struct {
      const char* name;
      bool warned;
    } after[] = {{"caterpillar", true}, {"random_battle_countdown", false}, {"camera", true}, {"gold", false},
                 {"playtime", true},    {"textbox", false},                {"damage_cap", false},
                 {"level_cap", false},  {"stats", true}};
    for (const auto& a : after) {
      if (seen.count(a.name)) continue;
      if (a.warned) warn(std::string("Did not see expected node node:/") + a.name);
      // A null node means the section was missing, so each branch of handle has to make sense
      // without one. The damage cap then keeps its word, while the level cap is still limited
      // using the word it already has.
      handle(a.name, nullptr);
    }
  }

 private:
  XYPair offset_{};
  int32_t* gen = gamedata_game.gen.data();

  void warn(const std::string& text) { warnings.push_back("in gamestate_state_from_reload: " + text); }
  // Keeps the low 32 bits: 2^32 + 5 becomes 5 and the largest 64-bit integer becomes -1. Range
  // checks therefore have to come before this call.
  static int32_t low32(int64_t v) { return static_cast<int32_t>(v); }

  // Each child of node named child with an index from 0 to last as its value
  // (f(child, index)); others are warned of, as what named them.
  template <class F>
  void each_indexed(Node* node, const char* child, int64_t last, const char* what, F f) {
    for (Node* c = FIRSTCHILD(node); c; c = NEXTSIBLING(c)) {
      if (NODENAME(c) != child) {
        warn("unexpected node _ch1://" + NODENAME(c));
        continue;
      }
      // The index stays 64 bits wide until it has passed the range check. With last at 11, a saved
      // 2^32 + 5 is refused, where narrowing first would have taken it for 5.
      const int64_t index = GETINTEGER(c);
      if (index < 0 || index > last) {
        // Goes straight into the list because this text carries no function name in front, unlike
        // those that pass through warn.
        warnings.push_back(std::string(what) + std::to_string(index));
        continue;
      }
      f(c, static_cast<int32_t>(index));
    }
  }
  // The children named in names read into the fields beside them; a field
  // whose name is missing becomes 0, another name is warned of.
  template <size_t N>
  void read_named(Node* node, const char* const (&names)[N], int32_t* const (&fields)[N]) {
    // Both arrays share the length N, so a name without a field beside it does not compile.
    // Repeated names overwrite, leaving the last value, and the set remembers which places were
    // filled.
    std::set<size_t> got;
    for (Node* c = FIRSTCHILD(node); c; c = NEXTSIBLING(c)) {
      const auto at = std::find(std::begin(names), std::end(names), NODENAME(c));
      if (at == std::end(names)) {
        warn("unexpected node _ch1://" + NODENAME(c));
        continue;
      }
      *fields[at - std::begin(names)] = low32(GETINTEGER(c));
      got.insert(static_cast<size_t>(at - std::begin(names)));
    }
    // Zeroing waits until the children are read, and touches just the fields that had no child. A
    // camera holding x alone keeps that x and clears y and the five words 45 to 49.
    for (size_t i = 0; i < N; ++i)
      if (!got.count(i)) *fields[i] = 0;
  }

  // False for a name the state node doesn't hold.
  bool handle(const std::string& name, Node* node) {
    if (name == "caterpillar") {
      // A rank whose hero node is absent keeps what it had, since nothing here clears the ranks
      // beforehand. A hero node that is present sets x, y and d in every case, by its children or
      // by the defaults after the loop.
      each_indexed(node, "hero", 3, "invalid caterpillar hero index ", [&](Node* hero, int32_t r) {
        bool x = false, y = false, d = false;
        for (Node* c = FIRSTCHILD(hero); c; c = NEXTSIBLING(c)) {
          const std::string n = NODENAME(c);
          if (n == "x") {
            // Saved positions are relative to the map's offset. With an offset x of 2, a saved 5
            // becomes 45.
            HEROX(r) = low32(GETINTEGER(c) + 20 * int64_t{offset_.x});
            x = true;
          } else if (n == "y") {
            HEROY(r) = low32(GETINTEGER(c) + 20 * int64_t{offset_.y});
            y = true;
          } else if (n == "d") {
            HERODIR(r) = low32(GETINTEGER(c));
            d = true;
          } else {
            warn("unexpected node n:/" + n);
          }
        }
        // A missing coordinate reads like a saved 0, so the offset still applies: with an offset x
        // of 2 the hero stands at 40, not at 0.
        if (!x) HEROX(r) = 20 * offset_.x;
        if (!y) HEROY(r) = 20 * offset_.y;
        if (!d) HERODIR(r) = 0;
      });
    } else if (name == "random_battle_countdown") {
      GAMESTATE.random_battle_countdown = low32(GETINTEGER(node));
    } else if (name == "camera") {
      const char* const names[] = {"x", "y", "mode", "arg1", "arg2", "arg3", "arg4"};
      int32_t* const fields[] = {&state_play.camera.x, &state_play.camera.y, &gen[45], &gen[46],
                                 &gen[47], &gen[48], &gen[49]};
      read_named(node, names, fields);
    } else if (name == "gold") {
      state_play.gold = low32(GETINTEGER(node));
    } else if (name == "playtime") {
      const char* const names[] = {"days", "hours", "minutes", "seconds"};
      int32_t* const fields[] = {&gen[51], &gen[52], &gen[53], &gen[54]};
      read_named(node, names, fields);
    } else if (name == "textbox") {
      gen[58] = low32(GETINTEGER(GETCHILDBYNAME(node, "backdrop")));
    } else if (name == "damage_cap") {
      // A missing damage cap leaves the word alone, whereas a missing camera or playtime value is
      // set to 0.
      if (node) gen[63] = low32(GETINTEGER(node));
    } else if (name == "level_cap") {
      // The smaller of the two, then kept in the word.
      const int64_t value = node ? GETINTEGER(node) : gen[87];
      gen[87] = low32(std::min(value, int64_t{gen[191]}));
    } else if (name == "stats") {
      // Index k lands in word 65 + k, so indexes 0 to 11 fill words 65 to 76. Stats that are not
      // named keep their caps, as there is no clearing pass.
      each_indexed(node, "stat", 11, "invalid stat cap index ",
                   [&](Node* stat, int32_t k) { gen[65 + k] = low32(GETINTEGER(GETCHILDBYNAME(stat, "cap"))); });
    } else {
      // Tells read to warn and to leave the name out of its seen set.
      return false;
    }
    return true;
  }
};

// Random state nodes that reach the readers' edges.
class StateNodes {
 public:
  // The seed fixes the sequence of draws, so with the same standard library a failing step number
  // leads to the same document again. Adding or removing a draw anywhere changes the documents
  // that follow it.
  explicit StateNodes(uint32_t seed) : rng_(seed) {}

  // Both ends are included, which is why callers that pick a position pass the size minus 1.
  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

  int64_t number() {
    // Chosen for what narrowing does to them: 2^32 becomes 0, 2^32 + 5 becomes 5 and -(2^32) + 7
    // becomes 7. Each of these looks like a valid index or map to a reader that narrows before it
    // checks.
    constexpr int64_t kEdges[] = {0,
                                  -1,
                                  1,
                                  99,
                                  120,
                                  std::numeric_limits<int32_t>::max(),
                                  std::numeric_limits<int32_t>::min(),
                                  int64_t{1} << 32,
                                  (int64_t{1} << 32) + 5,
                                  -(int64_t{1} << 32) + 7,
                                  std::numeric_limits<int64_t>::max(),
                                  std::numeric_limits<int64_t>::min()};
    if (pick(0, 2) == 0) return kEdges[pick(0, static_cast<int32_t>(std::size(kEdges)) - 1)];
    return pick(-300, 300);
  }
  // Five times in six the result lies between -1 and last + 1, which puts one value just outside
  // each end: for last 3 that is -1 to 4. The sixth draw may bring an edge value that is far out
  // of range.
  int64_t index(int32_t last) {
    if (pick(0, 5) == 0) return number();
    return pick(-1, last + 1);
  }
  // A value node: mostly an integer, now and then a double, a string or none.
  Tree value(const std::string& name) {
    // One draw in ten each gives a double, a numeric string and an empty node, the other seven an
    // integer. Doubles are quarters from -125 to 125, so fractions and negative values reach the
    // conversion to an integer.
    switch (pick(0, 9)) {
      case 0: return Tree{name, static_cast<double>(pick(-500, 500)) / 4};
      case 1: return Tree{name, std::to_string(pick(-50, 50))};
      case 2: return Tree{name};
      default: return Tree{name, number()};
    }
  }
  // Children from pool, each left out, given once or repeated, shuffled now
  // and then, with a stray child sometimes.
  std::vector<Tree> children(const std::vector<std::string>& pool, const std::vector<std::string>& strays,
                             Tree (StateNodes::*make)(const std::string&)) {
    std::vector<Tree> out;
    // A name is left out one time in six; of the rest, one in seven is given twice. That makes 7
    // in 42 missing, 5 in 42 doubled and 30 in 42 single.
    for (const std::string& name : pool)
      for (int32_t n = pick(0, 5) == 0 ? 0 : pick(0, 6) == 0 ? 2 : 1; n > 0; --n) out.push_back((this->*make)(name));
    if (pick(0, 3) == 0) out.push_back(Tree{strays[pick(0, static_cast<int32_t>(strays.size()) - 1)], number()});
    // Two times in three the pool's order is kept, which is the ordinary layout. Shuffling can put
    // caterpillar before current_map, the case that needs the map to be looked up first.
    if (pick(0, 2) == 0) std::shuffle(out.begin(), out.end(), rng_);
    return out;
  }
  Tree hero(const std::string& name) {
    // Two of the strays, hero and mode, are real names at other levels of the state node, so a
    // reader that accepts a known name in the wrong place gives a different result.
    return Tree{name, index(3), children({"x", "y", "d"}, {"q", "hero", "mode"}, &StateNodes::value)};
  }
  Tree stat(const std::string& name) {
    std::vector<Tree> kids;
    // None, one or two caps: the missing one and the repeated one both have to read the same on
    // the two sides.
    for (int32_t n = pick(0, 2); n > 0; --n) kids.push_back(value("cap"));
    if (pick(0, 4) == 0) kids.push_back(Tree{"stray", 1});
    return Tree{name, index(11), kids};
  }
  Tree list(const std::string& name, const std::string& item, Tree (StateNodes::*make)(const std::string&)) {
    std::vector<Tree> kids;
    // One list in five may run to 40 items. Heroes have four valid indexes and stats twelve, so
    // long lists repeat indexes and check that the later item overwrites the earlier.
    for (int32_t n = pick(0, 4) == 0 ? pick(0, 40) : pick(0, 5); n > 0; --n) kids.push_back((this->*make)(item));
    if (pick(0, 3) == 0) kids.insert(kids.begin() + pick(0, static_cast<int32_t>(kids.size())), Tree{"x", 3});
    return Tree{name, kids};
  }
  Tree section(const std::string& name) {
    if (name == "caterpillar") return list(name, "hero", &StateNodes::hero);
    if (name == "stats") return list(name, "stat", &StateNodes::stat);
    if (name == "camera")
      return Tree{name, children({"x", "y", "mode", "arg1", "arg2", "arg3", "arg4"}, {"z", "arg5", "x1"},
                                 &StateNodes::value)};
    if (name == "playtime")
      return Tree{name, children({"days", "hours", "minutes", "seconds"}, {"weeks", "day"}, &StateNodes::value)};
    if (name == "textbox") return Tree{name, children({"backdrop"}, {"box", "col"}, &StateNodes::value)};
    if (name == "current_map") {
      // One time in four the map takes an arbitrary value. Otherwise it runs from -1 to 3, which
      // with the fixture's highest map of 2 covers both rejected neighbours and the map without a
      // record.
      if (pick(0, 3) == 0) return value(name);
      return Tree{name, pick(-1, 3)};
    }
    return value(name);
  }
  Tree state() {
    return Tree{"state", children({"current_map", "caterpillar", "random_battle_countdown", "camera", "gold",
                                   "playtime", "textbox", "damage_cap", "level_cap", "stats"},
                                  {"mystery", "x", "hero", "slot", ""}, &StateNodes::section)};
  }
  // Start values are mostly other than 0, so a field that should be cleared can be told from one
  // that should be left alone.
  StateView start() {
    StateView v;
    v.map = pick(0, 2);
    v.countdown = pick(-5, 50);
    v.gold = pick(0, 1000);
    v.camera_x = pick(-100, 100);
    v.camera_y = pick(-100, 100);
    for (int32_t& c : v.caterpillar) c = pick(-100, 400);
    for (int32_t& g : v.gen) g = pick(-3, 200);
    return v;
  }

 protected:
  std::mt19937 rng_;
};

// The reading steps of the party node, each child found by its name's text.
// Where the writer leaves out empty entries (stats, level MP, equipment, a
// spell list's entries), a node read replaces the entries ADDHERO gave.
class PlainPartyReader {
 public:
  bool added = false;  // some slot's hero was added
  // Warnings go to the log as the save reader's do (picture_or and the spell
  // lists' reader write theirs there).
  void read(Node* party) {
    if (!party) return;
    for (Node* ch = FIRSTCHILD(party); ch; ch = NEXTSIBLING(ch)) {
      if (NODENAME(ch) != "slot") {
        warn("unexpected node node:/" + NODENAME(ch));
        continue;
      }
      const int64_t slot = GETINTEGER(ch);
      // Checked at full width before the cast for read_slot, and a refused slot has none of its
      // children read.
      if (slot < 0 || slot > 40) {
        RSAV_WARN("invalid hero party slot " + std::to_string(slot));
        continue;
      }
      read_slot(ch, static_cast<int32_t>(slot));
    }
  }

 private:
  void warn(const std::string& text) { RSAV_WARN("in gamestate_party_from_reload: " + text); }
  static int32_t low32(int64_t v) { return static_cast<int32_t>(v); }
  static int32_t int_child(Node* node, const char* name) { return low32(GETINTEGER(GETCHILDBYNAME(node, name))); }

  // Children named item, each with its integer k; others warned about.
  template <class F>
  void items(Node* node, const char* item, F&& each, std::initializer_list<const char*> silent = {}) {
    // The number k is passed on unchecked, at 64 bits. Each callback has to test its own range
    // before it indexes an array, because the limits and the warning texts differ. Names in silent
    // are passed over without a warning.
    for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
      const std::string n = NODENAME(ch);
      if (n == item)
        each(ch, GETINTEGER(ch));
      else if (std::find(silent.begin(), silent.end(), n) == silent.end())
        warn("unexpected node _ch2://" + n);
    }
  }

  void read_slot(Node* node, int32_t slot) {
    // The id is looked up before the loop because ADDHERO fills in the slot's record. Adding the
    // hero at the point where id stands in the document would overwrite children read before it.
    // The level goes along for the same reason.
    if (Node* id = GETCHILDBYNAME(node, "id")) {
      if (GAMESTATE.party[slot].id >= 0) DELETEHERO(slot, true);  // a slot named twice is built again
      ADDHERO(low32(GETINTEGER(id)), slot, int_child(node, "lev"), false, true);
      added = true;
    }
    HeroState& h = GAMESTATE.party[slot];
    bool recompute = false;
    std::set<std::string> seen;
    for (Node* ch = FIRSTCHILD(node); ch; ch = NEXTSIBLING(ch)) {
      const std::string n = NODENAME(ch);
      seen.insert(n);
      int32_t* plain[] = {&h.lev, &h.lev_gain, &h.exp, &h.exp_next, &h.def_wep};
      const char* plain_names[] = {"lev", "lev_gain", "exp", "exp_next", "def_wep"};
      const auto field = std::find(std::begin(plain_names), std::end(plain_names), n);
      if (n == "id") {
      } else if (field != std::end(plain_names)) {
        *plain[field - std::begin(plain_names)] = low32(GETINTEGER(ch));
      } else if (n == "name") {
        h.name = savedoc::string_of(ch, "hero name");
      } else if (n == "locked") {
        // Presence alone locks the hero, whatever value the node has; absence is settled after the
        // loop, where the field is set to 0.
        h.locked = -1;
      } else if (n == "exp_mult") {
        h.exp_mult = GETFLOAT(ch);
      } else if (n == "stats") {
        // Clearing first means that a stat the node doesn't list ends at 0 rather than at the
        // value the new hero came with. A second stats node starts again from zeros.
        h.cur.fill(0), h.max.fill(0), h.base.fill(0);
        items(ch, "stat", [&](Node* st, int64_t k) {
          if (k < 0 || k > 11) return RSAV_WARN("invalid stat id " + std::to_string(k));
          h.cur[k] = int_child(st, "cur");
          h.max[k] = int_child(st, "max");
          // A single stat without a base is enough to ask for the recomputation, which then covers
          // the whole slot.
          if (Node* base = GETCHILDBYNAME(st, "base")) h.base[k] = low32(GETINTEGER(base));
          else recompute = true;
        });
      } else if (n == "hand") {
        items(ch, "frame", [&](Node* fr, int64_t k) {
          if (k < 0 || k > 1) return RSAV_WARN("Invalid hand position frame num " + std::to_string(k));
          // Set by either valid frame, so a hand node with nothing but invalid frames leaves it as
          // it was.
          h.hand_set = -1;
          h.hand[k] = {int_child(fr, "x"), int_child(fr, "y")};
        });
      } else if (n == "in_battle" || n == "walkabout" || n == "portrait") {
        // The three node names share one loop; these references choose the pair of fields it
        // writes, so a missing pic or pal leaves that field as it was.
        int32_t& pic = n == "in_battle" ? h.battle_pic : n == "walkabout" ? h.walk_pic : h.portrait_pic;
        int32_t& pal = n == "in_battle" ? h.battle_pal : n == "walkabout" ? h.walk_pal : h.portrait_pal;
        for (Node* c = FIRSTCHILD(ch); c; c = NEXTSIBLING(c)) {
          if (NODENAME(c) == "pic")
            pic = savedoc::picture_or(GETINTEGER(c), n.c_str(), pic, n == "portrait");
          else if (NODENAME(c) == "pal")
            pal = low32(GETINTEGER(c));
          else
            warn("unexpected node _ch2://" + NODENAME(c));
        }
      } else if (n == "elements") {
        items(ch, "element", [&](Node* e, int64_t k) {
          // An element index out of range is dropped without a warning, unlike the other lists.
          // With the fixture's 8 elements, indexes 8 and above take this way out.
          if (k < 0 || k >= gamedata_game.gen[genNumElements]) return;
          Node* damage = GETCHILDBYNAME(e, "damage");
          // An element node without damage gets the factor 1, while an element that has no node
          // keeps what the record held.
          h.elementals[k] = damage ? static_cast<float>(GETFLOAT(damage)) : 1.0f;
        }, {"weak", "strong", "absorb"});
      } else if (n == "spell_lists") {
        items(ch, "list", [&](Node* l, int64_t k) {
          if (k < 0 || k > 3) return RSAV_WARN("invalid spell list id " + std::to_string(k));
          // The contents of a list are read by the game's own function; this class has no plain
          // version of that step. What is walked by hand here is the choice of slot and list and
          // the range check.
          GAMESTATE_SPELLLIST_FROM_RELOAD(slot, static_cast<int32_t>(k), l);
        });
      } else if (n == "level_mp") {
        h.level_mp.fill(0);
        items(ch, "lev", [&](Node* l, int64_t k) {
          if (k < 0 || k > 7) return RSAV_WARN("invalid level mp slot " + std::to_string(k));
          h.level_mp[k] = int_child(l, "val");
        });
      } else if (n == "equipment") {
        // Every slot is emptied first, so a default weapon given with the new hero does not
        // survive an equipment node that leaves out its slot.
        for (EquipSlot& e : h.equip) e.id = -1;
        items(ch, "equip", [&](Node* e, int64_t k) {
          if (k < 0 || k > 4) return RSAV_WARN("invalid equip slot " + std::to_string(k));
          Node* item = GETCHILDBYNAME(e, "item");
          h.equip[k].id = item ? low32(GETINTEGER(item)) : -1;
        });
      } else if (n == "rename_on_add" || n == "rename_on_status" || n == "hide_empty_lists" || n == "battle_menus" ||
                 n == "wep") {
      } else {
        seen.erase(n);
        warn("unexpected node slot:/" + n);
      }
    }
    if (!seen.count("locked")) h.locked = 0;
    // These warnings come in this fixed order after the loop. Other children, such as hand,
    // portrait and elements, may be missing without a word.
    for (const char* expected : {"stats", "in_battle", "walkabout", "spell_lists", "level_mp", "equipment"})
      if (!seen.count(expected)) warn(std::string("Did not see expected node slot:/") + expected);
    // Left to the end so that it works on the finished record, not on one whose later children are
    // still to be read.
    if (recompute) COMPUTE_HERO_BASE_STATS_FROM_MAX(slot);
  }
};

// Random party nodes, from a slot node's children down.
class PartyNodes : public StateNodes {
 public:
  using StateNodes::StateNodes;
  Tree item(const std::string& name, int32_t last, std::vector<std::string> kids) {
    std::vector<Tree> out;
    // Each child is missing one time in five and doubled in one of nine of the rest. Half of the
    // damage values are eighths from 0 to 5, which a float holds exactly, so the narrowing to
    // float loses nothing for them.
    for (const std::string& k : kids)
      for (int32_t n = pick(0, 4) == 0 ? 0 : pick(0, 8) == 0 ? 2 : 1; n > 0; --n)
        out.push_back(k == "damage" && pick(0, 1) ? Tree{k, pick(0, 40) / 8.0} : value(k));
    if (pick(0, 5) == 0) out.push_back(Tree{"stray", 1});
    return Tree{name, index(last), out};
  }
  // Hides the list of the base class, which draws its items through a maker function. Here the
  // index range and the child names come as arguments, so one function serves the different lists
  // of a slot.
  Tree list(const std::string& name, const std::string& each, int32_t last, std::vector<std::string> kids,
            std::vector<std::string> strays = {"x"}) {
    std::vector<Tree> out;
    for (int32_t n = pick(0, 6); n > 0; --n) out.push_back(item(each, last, kids));
    if (pick(0, 3) == 0)
      out.insert(out.begin() + pick(0, static_cast<int32_t>(out.size())),
                 Tree{strays[pick(0, static_cast<int32_t>(strays.size()) - 1)], 2});
    return Tree{name, out};
  }
  Tree slot_child(const std::string& name) {
    // Five times in six the id is 0 or 1, the two heroes the fixture defines. The rest runs from
    // -1 to 3 and so includes ids that have no definition.
    if (name == "id") return Tree{name, pick(0, 5) ? pick(0, 1) : pick(-1, 3)};
    if (name == "lev") return Tree{name, pick(0, 5) ? pick(0, 99) : pick(-3, 200)};
    if (name == "name") return Tree{name, std::string(static_cast<size_t>(pick(0, 12)), 'e')};
    if (name == "locked") return Tree{name};
    if (name == "exp_mult") return pick(0, 1) ? Tree{name, pick(0, 100) / 7.0} : value(name);
    if (name == "stats") return list(name, "stat", 11, {"cur", "max", "base"});
    if (name == "hand") return list(name, "frame", 1, {"x", "y"});
    if (name == "in_battle" || name == "walkabout" || name == "portrait") {
      std::vector<Tree> kids;
      if (pick(0, 3)) kids.push_back(Tree{"pic", pick(0, 5) ? pick(-1, 40) : number()});
      if (pick(0, 3)) kids.push_back(value("pal"));
      if (pick(0, 5) == 0) kids.push_back(Tree{"frame", 1});
      return Tree{name, kids};
    }
    // Indexes are drawn for a last of 9 although the fixture has 8 elements, so the silent
    // skipping of too high ones is exercised often.
    if (name == "elements") return list(name, "element", 9, {"damage"}, {"weak", "strong", "absorb", "x"});
    if (name == "spell_lists") {
      std::vector<Tree> lists;
      for (int32_t n = pick(0, 5); n > 0; --n) {
        // The list's number is kept because the spells node inside repeats it four times in five.
        // Otherwise that node gets its own draw from 0 to 3, so the two numbers may disagree.
        const int64_t k = index(3);
        std::vector<Tree> spells;
        for (int32_t j = pick(0, 3); j > 0; --j) spells.push_back(Tree{"spell", pick(-1, 24), {Tree{"attack", pick(0, 9)}}});
        lists.push_back(Tree{"list", k, {Tree{"spells", pick(0, 4) ? k : pick(0, 3), spells}}});
      }
      return Tree{name, lists};
    }
    if (name == "level_mp") return list(name, "lev", 7, {"val"});
    if (name == "equipment") return list(name, "equip", 4, {"item"});
    return value(name);
  }
  Tree party() {
    std::vector<Tree> slots;
    for (int32_t n = pick(0, 4); n > 0; --n) {
      // Slots 0 to 3, now and then out of range or named again.
      const int64_t slot = pick(0, 6) ? pick(0, 3) : index(40);
      // The cast turns a pointer to a PartyNodes member into one of the base type that children
      // expects. That is valid because children calls it on this same object, which is a
      // PartyNodes.
      slots.push_back(Tree{"slot", slot,
                           children({"id", "name", "locked", "stats", "lev", "lev_gain", "exp", "exp_next",
                                     "exp_mult", "def_wep", "hand", "in_battle", "walkabout", "portrait",
                                     "spell_lists", "level_mp", "equipment", "elements"},
                                    {"rename_on_add", "battle_menus", "wep", "mystery", "stat"},
                                    static_cast<Tree (StateNodes::*)(const std::string&)>(&PartyNodes::slot_child))});
    }
    if (pick(0, 4) == 0) slots.push_back(Tree{"mystery", 1});
    return Tree{"party", slots};
  }
};

// The names of the fields in which two hero records differ.
std::string fields_apart(const HeroState& a, const HeroState& b) {
  std::string out;
  auto note = [&](bool same, const char* name) {
    if (!same) out += std::string(" ") + name;
  };
  note(a.id == b.id, "id"), note(a.name == b.name, "name"), note(a.locked == b.locked, "locked");
  note(a.base == b.base, "base"), note(a.cur == b.cur, "cur"), note(a.max == b.max, "max");
  note(a.spells == b.spells, "spells"), note(a.level_mp == b.level_mp, "level_mp"), note(a.equip == b.equip, "equip");
  note(a.lev == b.lev, "lev"), note(a.lev_gain == b.lev_gain, "lev_gain"), note(a.exp == b.exp, "exp");
  note(a.exp_next == b.exp_next, "exp_next"), note(a.exp_mult == b.exp_mult, "exp_mult");
  note(a.def_wep == b.def_wep, "def_wep"), note(a.battle_pic == b.battle_pic && a.battle_pal == b.battle_pal, "in_battle");
  note(a.walk_pic == b.walk_pic && a.walk_pal == b.walk_pal, "walkabout");
  note(a.portrait_pic == b.portrait_pic && a.portrait_pal == b.portrait_pal, "portrait");
  note(a.elementals == b.elementals, "elementals"), note(a.hand == b.hand && a.hand_set == b.hand_set, "hand");
  // Reached with nothing noted when the records' own comparison found a difference in a field this
  // list doesn't name. Such a field should be added above to make the failure message useful.
  return out.empty() ? " fields not listed here" : out;
}

// The first active heroes' ids, HP and equipment, for failure messages.
std::string describe_party() {
  // Reads the live party, so in the party test it shows the result of the plain reading, which
  // runs last.
  std::ostringstream o;
  for (int32_t slot = 0; slot < 6; ++slot) {
    const HeroState& h = GAMESTATE.party[slot];
    o << " slot " << slot << ": id " << h.id << " hp " << h.cur[0] << " equip";
    for (const EquipSlot& e : h.equip) o << " " << e.id;
    o << "\n";
  }
  return o.str();
}

class SaveFieldsCompareTest : public SaveStateTest {
 protected:
  void SetUp() override {
    SaveStateTest::SetUp();
    gamedata_game.gen[genHighestMap] = 2;
    gamedata_game.gen[genMaxLevel] = 99;
    // Maps 0 and 1 have save offsets of their own; map 2 has no record.
    std::vector<int16_t> map0(50, 0), map1(50, 0);
    // The two maps differ in both words and one value is negative, so applying the offset of the
    // wrong map shifts the caterpillar visibly.
    map0[20] = 2;
    map0[21] = 1;
    map1[20] = -1;
    map1[21] = 3;
    HeroDefinition wren;
    wren.name = "Wren";
    wren.portrait_sprite = 4;
    wren.default_weapon = 1;
    // Each stat gets numbers of its own, 10 to 200 for stat 0 and 11 to 201 for stat 1, so values
    // that land in the wrong stat are noticed.
    for (int32_t k = 0; k < kHeroStats; ++k) {
      wren.stats_at_zero[k] = 10 + k;
      wren.stats_at_max[k] = 200 + k;
    }
    wren.spells[0][0] = {5, 1};
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({0, 64, 0, 0, 100}))
                   .add_lump("heroes.reld", heroes_reld_lump({{0, wren}, {1, wren}}))
                   .add_lump("quest.map", record_lump(50, {map0, map1})));
    gamedata_game.gen[genHighestHero] = 1;
    gamedata_game.gen[genNumElements] = 8;
    // Empty hooks let heroes be added and removed without a script engine behind them.
    game_hooks.TRIGGER_SCRIPT = [](int32_t, int32_t, bool, const std::string&, const std::string&, int32_t) {};
    game_hooks.TRIGGER_SCRIPT_ARG = [](int32_t, int32_t, const char*) {};
  }
  void TearDown() override {
    if (state_game.SliceTable.Root) DESTROYGAMESLICES();
    SaveStateTest::TearDown();
  }
};

TEST_F(SaveFieldsCompareTest, StateTablesReadAsThePlainWalkOfTheNode) {
  StateNodes make(91);
  // Counts failed steps and ends the loop at five, which keeps a systematic fault from flooding
  // the output.
  int32_t differences = 0;
  for (int32_t step = 0; step < 1500 && differences < 5; ++step) {
    trim_log();
    const Tree state = make.state();
    const StateView start = make.start();
    DocumentPtr doc = make_document(Tree{"rsav", {state}});
    // Half the documents are read as a load reads them: from a file, lazily.
    DocumentPtr loaded;
    if (make.pick(0, 1)) {
      ASSERT_TRUE(SERIALIZEBIN("state.rsav", doc.get()));
      loaded.reset(LOADDOCUMENT("state.rsav", 0));
      ASSERT_NE(loaded, nullptr);
    }
    Doc* source = loaded ? loaded.get() : doc.get();
    // The node belongs to its document, so doc and loaded have to stay alive until both readings
    // are finished.
    Node* node = GETCHILDBYNAME(DOCUMENTROOT(source), "state");
    // No "state" at all now and then.
    if (make.pick(0, 40) == 0) node = nullptr;

    set_view(start);
    Strings tables;
    {
      LogWatch watch;
      GAMESTATE_STATE_FROM_RELOAD(node);
      tables = rsav_warnings(watch);
    }
    const StateView by_tables = view_now();

    set_view(start);
    PlainStateReader plain;
    plain.read(node);
    const StateView by_steps = view_now();

    // Fields and warnings are compared together, since a reader can reach the right values and
    // still report something different on the way.
    if (by_tables != by_steps || tables != plain.warnings) {
      ++differences;
      ADD_FAILURE() << "step " << step << "\n tables: " << describe(by_tables) << "\n steps:  " << describe(by_steps)
                    << "\n warnings " << testing::PrintToString(tables) << "\n against "
                    << testing::PrintToString(plain.warnings);
    }
  }
}

TEST_F(SaveFieldsCompareTest, PartyTablesReadAsThePlainWalkOfTheNode) {
  PartyNodes make(92);
  // Automatic tags of both heroes and of items 0-9, which the party updates
  // set from the party as read (the tables run them once, at the end).
  gamedata_game.herotags = {HeroTagsCache{10, 11, 12, 13, {}}, HeroTagsCache{20, 21, 22, 23, {}}};
  gamedata_game.gen[genHighestItem] = 9;
  gamedata_game.itemtags.assign(10, ItemTagsCache{});
  // The number tells the source: 100 to 109, 200 to 209 and 300 to 309 belong to items, 10 to 13
  // and 20 to 23 to the heroes. If tag 203 differs, the third entry of item 3 is the one to look
  // at.
  for (int32_t i = 0; i < 10; ++i) gamedata_game.itemtags[i] = {100 + i, 0, 200 + i, 300 + i};
  int32_t differences = 0;
  for (int32_t step = 0; step < 800 && differences < 5; ++step) {
    trim_log();
    const Tree party = make.party();
    DocumentPtr doc = make_document(Tree{"rsav", {party}});
    DocumentPtr loaded;
    if (make.pick(0, 1)) {
      ASSERT_TRUE(SERIALIZEBIN("party.rsav", doc.get()));
      loaded.reset(LOADDOCUMENT("party.rsav", 0));
      ASSERT_NE(loaded, nullptr);
    }
    Node* node = GETCHILDBYNAME(DOCUMENTROOT(loaded ? loaded.get() : doc.get()), "party");

    // Both readings run through this one function so that they share the reset of party and tags.
    // A hero left over from the first reading would otherwise be deleted or merged into by the
    // second.
    auto read = [&](bool plain, Strings& warnings) {
      reset_gamestate();
      state_play.tags.fill(0);
      LogWatch watch;
      PlainPartyReader steps;
      if (plain) {
        steps.read(node);
        // Each ADDHERO's updates saw the party before its slot's equipment and
        // stats were read; the load evaluates the automatic tags again after
        // every section, which these updates stand for.
        if (steps.added) PARTY_CHANGE_UPDATES();
      } else
        GAMESTATE_PARTY_FROM_RELOAD(node);
      warnings = rsav_warnings(watch);
      for (HeroState& h : GAMESTATE.party) h.walkabout_slice = nullptr;  // the game's slices, not the record's values
      // Returned by value, which the comparison depends on: the next call resets the global party.
      return GAMESTATE.party;
    };
    Strings by_tables, by_steps;
    const auto tables = read(false, by_tables);
    // Copied before the plain reading, which clears the tags and sets them anew.
    const auto tags_by_tables = state_play.tags;
    const auto steps = read(true, by_steps);
    if (state_play.tags != tags_by_tables) {
      ++differences;
      std::string apart;
      // The listing starts at tag 2, so a difference confined to tags 0 and 1 would give a message
      // with an empty list.
      for (int32_t t = 2; t < 16 * kTagElements; ++t)
        if (ISTAG(state_play.tags, t, 0) != ISTAG(tags_by_tables, t, 0))
          apart += " " + std::to_string(t) + (ISTAG(tags_by_tables, t, 0) ? " (tables on)" : " (steps on)");
      ADD_FAILURE() << "step " << step << ": automatic tags apart:" << apart << "\n" << describe_party();
    }
    for (int32_t slot = 0; slot < kPartySlots; ++slot)
      if (!(tables[slot] == steps[slot])) {
        ++differences;
        ADD_FAILURE() << "step " << step << " slot " << slot << " (hero " << steps[slot].id
                      << "): the tables' record differs in" << fields_apart(tables[slot], steps[slot]);
        break;
      }
    if (by_tables != by_steps) {
      ++differences;
      ADD_FAILURE() << "step " << step << " warnings " << testing::PrintToString(by_tables) << "\n against "
                    << testing::PrintToString(by_steps);
    }
  }
}

// Writers that name their nodes by id, inside and outside WriteNames scopes
// (nested, for the same document or another), beside APPENDCHILDNODE with the
// name's text: the two documents are written to the same bytes.
TEST_F(SaveFieldsCompareTest, NodesNamedByIdWriteAsNodesNamedByText) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  for (int32_t round = 0; round < 200; ++round) {
    // Two documents on each side; the shortcut's and the plain one's nodes in step.
    Doc* fast[2] = {CREATEDOCUMENT(), CREATEDOCUMENT()};
    Doc* plain[2] = {CREATEDOCUMENT(), CREATEDOCUMENT()};
    // Each pair holds the shortcut's node and its plain twin. Picking one position therefore names
    // the same place in both trees, and the two grow in the same shape.
    std::vector<std::pair<Node*, Node*>> nodes[2];
    for (int32_t d = 0; d < 2; ++d) {
      SETROOTNODE(fast[d], CREATENODE(fast[d], "rsav"));
      SETROOTNODE(plain[d], CREATENODE(plain[d], "rsav"));
      nodes[d].emplace_back(DOCUMENTROOT(fast[d]), DOCUMENTROOT(plain[d]));
    }
    // Scopes are nested, so the one opened last has to close first. They are popped one by one for
    // that reason, as a vector's destructor promises no such order for its elements.
    std::vector<std::unique_ptr<savedoc::WriteNames>> scopes;
    for (int32_t step = pick(0, 300); step > 0; --step) {
      const int32_t d = pick(0, 1), op = pick(0, 9);
      // With four scopes already open, this draw falls through to writing a node, as does the
      // closing draw when none is open. Since d is drawn afresh each step, nested scopes may
      // belong to different documents.
      if (op == 0 && scopes.size() < 4) {
        const size_t at = static_cast<size_t>(pick(0, static_cast<int32_t>(nodes[d].size()) - 1));
        scopes.push_back(std::make_unique<savedoc::WriteNames>(nodes[d][at].first));
      } else if (op == 1 && !scopes.empty()) {
        scopes.pop_back();
      } else {
        const size_t at = static_cast<size_t>(pick(0, static_cast<int32_t>(nodes[d].size()) - 1));
        const auto [fparent, pparent] = nodes[d][at];
        // Nine times in ten the id is among the first twelve, so the same few names recur under
        // many parents; the remaining draws range up to svWep.
        const int32_t id = pick(0, 9) ? pick(1, 12) : pick(1, savedoc::svWep);
        const char* name = savedoc::save_name(id);
        Node* f = nullptr;
        Node* q = nullptr;
        switch (pick(0, 4)) {
          case 0: f = savedoc::add_child(fparent, id), q = APPENDCHILDNODE(pparent, name); break;
          case 1: {
            // Half the integers are small, the rest are 32-bit values shifted by up to 31 places
            // so that many magnitudes are written. The extreme, -2^31 shifted by 31, is -2^62 and
            // still fits.
            const int64_t v = pick(0, 1) ? pick(-5, 5) : int64_t{pick(INT32_MIN, INT32_MAX)} << pick(0, 31);
            f = savedoc::add_child(fparent, id, v), q = APPENDCHILDNODE(pparent, name, v);
            break;
          }
          case 2: {
            const double v = pick(-100, 100) / 8.0;
            f = savedoc::add_child(fparent, id, v), q = APPENDCHILDNODE(pparent, name, v);
            break;
          }
          case 3: {
            const std::string v(static_cast<size_t>(pick(0, 5)), static_cast<char>('a' + pick(0, 25)));
            f = savedoc::add_child(fparent, id, v), q = APPENDCHILDNODE(pparent, name, v);
            break;
          }
          default:  // a name the shortcut's table didn't see coming
            // The plain call goes into the shortcut's document as well, possibly while a scope is
            // open on it, so a name can arrive there without passing through add_child.
            f = APPENDCHILDNODE(fparent, name), q = APPENDCHILDNODE(pparent, name);
        }
        ASSERT_NE(f, nullptr);
        ASSERT_NE(q, nullptr);
        // New nodes join the candidates, so later steps can write below them or open a scope on
        // them.
        nodes[d].emplace_back(f, q);
      }
    }
    while (!scopes.empty()) scopes.pop_back();  // innermost first
    // By now the scopes are closed, which has to happen before the documents holding their nodes
    // are freed at the end of this loop.
    for (int32_t d = 0; d < 2; ++d) {
      ASSERT_TRUE(SERIALIZEBIN("fast.rsav", fast[d]));
      ASSERT_TRUE(SERIALIZEBIN("plain.rsav", plain[d]));
      close_lazily_closed_files();
      ASSERT_EQ(read_file_bytes("fast.rsav"), read_file_bytes("plain.rsav")) << "round " << round << " document " << d;
      FREEDOCUMENT(fast[d]);
      FREEDOCUMENT(plain[d]);
    }
  }
}

}  // namespace
