// The save reader's field tables beside a plain reading of the state node: each
// child found by its name's text, handled in document order, and what did not
// appear settled afterwards, on random documents (missing, repeated, unknown
// and reordered children, empty containers, values at the integer edges, whole
// and lazily loaded files).
#include "save/savesections.h"

#include "../gamedata/gamedatatest.h"
#include "formats/reload.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "slices/slices.h"
#include "state/camera.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/vehiclestate.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
    const size_t at = line.find("Save slot ");
    const size_t colon = at == std::string::npos ? at : line.find(": ", at);
    if (colon == std::string::npos) continue;
    std::string text = line.substr(colon + 2);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    out.push_back(text);
  }
  return out;
}

// Everything the state node's reader may change.
struct StateView {
  int32_t map = 0, countdown = 0, gold = 0, camera_x = 0, camera_y = 0;
  std::array<int32_t, 12> caterpillar{};  // x, y, d of ranks 0-3
  std::array<int32_t, 43> gen{};          // words 45..87
  bool operator==(const StateView&) const = default;
};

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
  Strings warnings;

  void read(Node* state) {
    Node* map_node = GETCHILDBYNAME(state, "current_map");
    if (!map_node) warn("Expected node node:/current_map missing");
    const int64_t map = GETINTEGER(map_node);
    GAMESTATE.map.current_map = static_cast<int32_t>(map);
    if (map > gamedata_game.gen[genHighestMap] || map < 0) GAMESTATE.map.current_map = 0;
    offset_ = LOAD_MAP_POS_SAVE_OFFSET(GAMESTATE.map.current_map);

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
    const struct {
      const char* name;
      bool warned;
    } after[] = {{"caterpillar", true}, {"random_battle_countdown", false}, {"camera", true}, {"gold", false},
                 {"playtime", true},    {"textbox", false},                {"damage_cap", false},
                 {"level_cap", false},  {"stats", true}};
    for (const auto& a : after) {
      if (seen.count(a.name)) continue;
      if (a.warned) warn(std::string("Did not see expected node node:/") + a.name);
      handle(a.name, nullptr);
    }
  }

 private:
  XYPair offset_{};
  int32_t* gen = gamedata_game.gen.data();

  void warn(const std::string& text) { warnings.push_back("in gamestate_state_from_reload: " + text); }
  static int32_t low32(int64_t v) { return static_cast<int32_t>(v); }

  // False for a name the state node doesn't hold.
  bool handle(const std::string& name, Node* node) {
    if (name == "caterpillar") {
      for (Node* hero = FIRSTCHILD(node); hero; hero = NEXTSIBLING(hero)) {
        if (NODENAME(hero) != "hero") {
          warn("unexpected node _ch1://" + NODENAME(hero));
          continue;
        }
        const int64_t rank = GETINTEGER(hero);
        if (rank < 0 || rank > 3) {
          warnings.push_back("invalid caterpillar hero index " + std::to_string(rank));
          continue;
        }
        const int32_t r = static_cast<int32_t>(rank);
        bool x = false, y = false, d = false;
        for (Node* c = FIRSTCHILD(hero); c; c = NEXTSIBLING(c)) {
          const std::string n = NODENAME(c);
          if (n == "x") {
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
        if (!x) HEROX(r) = 20 * offset_.x;
        if (!y) HEROY(r) = 20 * offset_.y;
        if (!d) HERODIR(r) = 0;
      }
    } else if (name == "random_battle_countdown") {
      GAMESTATE.random_battle_countdown = low32(GETINTEGER(node));
    } else if (name == "camera") {
      const char* names[] = {"x", "y", "mode", "arg1", "arg2", "arg3", "arg4"};
      int32_t* fields[] = {&state_play.camera.x, &state_play.camera.y, &gen[45], &gen[46], &gen[47], &gen[48], &gen[49]};
      std::set<int32_t> got;
      for (Node* c = FIRSTCHILD(node); c; c = NEXTSIBLING(c)) {
        const auto at = std::find(std::begin(names), std::end(names), NODENAME(c));
        if (at == std::end(names)) {
          warn("unexpected node _ch1://" + NODENAME(c));
          continue;
        }
        *fields[at - std::begin(names)] = low32(GETINTEGER(c));
        got.insert(static_cast<int32_t>(at - std::begin(names)));
      }
      for (int32_t i = 0; i < 7; ++i)
        if (!got.count(i)) *fields[i] = 0;
    } else if (name == "gold") {
      state_play.gold = low32(GETINTEGER(node));
    } else if (name == "playtime") {
      const char* names[] = {"days", "hours", "minutes", "seconds"};
      std::set<int32_t> got;
      for (Node* c = FIRSTCHILD(node); c; c = NEXTSIBLING(c)) {
        const auto at = std::find(std::begin(names), std::end(names), NODENAME(c));
        if (at == std::end(names)) {
          warn("unexpected node _ch1://" + NODENAME(c));
          continue;
        }
        gen[51 + (at - std::begin(names))] = low32(GETINTEGER(c));
        got.insert(static_cast<int32_t>(at - std::begin(names)));
      }
      for (int32_t i = 0; i < 4; ++i)
        if (!got.count(i)) gen[51 + i] = 0;
    } else if (name == "textbox") {
      gen[58] = low32(GETINTEGER(GETCHILDBYNAME(node, "backdrop")));
    } else if (name == "damage_cap") {
      if (node) gen[63] = low32(GETINTEGER(node));
    } else if (name == "level_cap") {
      // The smaller of the two, then kept in the word.
      const int64_t value = node ? GETINTEGER(node) : gen[87];
      gen[87] = low32(std::min(value, int64_t{gen[191]}));
    } else if (name == "stats") {
      for (Node* stat = FIRSTCHILD(node); stat; stat = NEXTSIBLING(stat)) {
        if (NODENAME(stat) != "stat") {
          warn("unexpected node _ch1://" + NODENAME(stat));
          continue;
        }
        const int64_t k = GETINTEGER(stat);
        if (k < 0 || k > 11) {
          warnings.push_back("invalid stat cap index " + std::to_string(k));
          continue;
        }
        gen[65 + k] = low32(GETINTEGER(GETCHILDBYNAME(stat, "cap")));
      }
    } else {
      return false;
    }
    return true;
  }
};

// Random state nodes that reach the readers' edges.
class StateNodes {
 public:
  explicit StateNodes(uint32_t seed) : rng_(seed) {}

  int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

  int64_t number() {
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
  int64_t index(int32_t last) {
    if (pick(0, 5) == 0) return number();
    return pick(-1, last + 1);
  }
  // A value node: mostly an integer, now and then a double, a string or none.
  Tree value(const std::string& name) {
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
    for (const std::string& name : pool)
      for (int32_t n = pick(0, 5) == 0 ? 0 : pick(0, 6) == 0 ? 2 : 1; n > 0; --n) out.push_back((this->*make)(name));
    if (pick(0, 3) == 0) out.push_back(Tree{strays[pick(0, static_cast<int32_t>(strays.size()) - 1)], number()});
    if (pick(0, 2) == 0) std::shuffle(out.begin(), out.end(), rng_);
    return out;
  }
  Tree hero(const std::string& name) {
    return Tree{name, index(3), children({"x", "y", "d"}, {"q", "hero", "mode"}, &StateNodes::value)};
  }
  Tree stat(const std::string& name) {
    std::vector<Tree> kids;
    for (int32_t n = pick(0, 2); n > 0; --n) kids.push_back(value("cap"));
    if (pick(0, 4) == 0) kids.push_back(Tree{"stray", 1});
    return Tree{name, index(11), kids};
  }
  Tree list(const std::string& name, const std::string& item, Tree (StateNodes::*make)(const std::string&)) {
    std::vector<Tree> kids;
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

 private:
  std::mt19937 rng_;
};

class SaveFieldsCompareTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    init_slices();
    reset_gen();
    reset_gamestate();
    reset_vehiclestate();
    gamedata_game.gen[genHighestMap] = 2;
    gamedata_game.gen[genMaxLevel] = 99;
    // Maps 0 and 1 have save offsets of their own; map 2 has no record.
    std::vector<int16_t> map0(50, 0), map1(50, 0);
    map0[20] = 2;
    map0[21] = 1;
    map1[20] = -1;
    map1[21] = 3;
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({0, 64, 0, 0, 100}))
                   .add_lump("quest.map", record_lump(50, {map0, map1})));
  }
  void TearDown() override {
    if (state_game.SliceTable.Root) DESTROYGAMESLICES();
    GameDataTest::TearDown();
  }
};

TEST_F(SaveFieldsCompareTest, StateTablesReadAsThePlainWalkOfTheNode) {
  StateNodes make(91);
  int32_t differences = 0;
  for (int32_t step = 0; step < 1500 && differences < 5; ++step) {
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

    if (by_tables != by_steps || tables != plain.warnings) {
      ++differences;
      ADD_FAILURE() << "step " << step << "\n tables: " << describe(by_tables) << "\n steps:  " << describe(by_steps)
                    << "\n warnings " << testing::PrintToString(tables) << "\n against "
                    << testing::PrintToString(plain.warnings);
    }
  }
}

}  // namespace
