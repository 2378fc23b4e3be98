// Settings read through the per-path cache of GET_GEN_BOOL and GET_GEN_INT
// beside finding the node in the general data document at every read, while
// the settings are written, other modules change the document, the file is
// rewritten and reopened, and the game changes.
#include "gamedata/general.h"

#include "formats/reloadext.h"
#include "gamedata/enemy.h"
#include "gamedata/gamedatarecords.h"
#include "gamedatatest.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

using namespace RELOAD;

class GeneralCompareTest : public GameDataTest {};

// The settings with built-in defaults, their parents, nodes other modules
// make, and paths of no setting.
constexpr std::array<const char*, 22> kPaths = {
    "/mouse/move_hero", "/mouse/move_hero/display_dest", "/mouse/move_hero/cancel_on_battle",
    "/mouse/move_hero/cancel_on_textbox", "/mouse/move_hero/cancel_on_menu", "/mouse/move_hero/max_path_length",
    "/mouse/menu_right_click", "/mouse/mouse_menus", "/mouse/mouse_battles", "/mouse/click_textboxes",
    "/mouse/click_keys", "/mouse/show_cursor", "/mobile_options/touch_textboxes/enabled", "/mouse",
    "/mobile_options", "/multiplayer_gamepads", "/elementals", "/buttonnames", "/title_options/titletext",
    "/editor_version", "/no/such", "/multiplayer_gamepads/player[2]",
};

// Values of every kind a node holds, and integers past 32 bits and the limits.
void random_content(Node* node, std::mt19937& rng) {
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  switch (pick(0, 6)) {
    case 0: SETCONTENT(node); break;
    case 1: SETCONTENT(node, int64_t{pick(0, 1)}); break;
    case 2: SETCONTENT(node, int64_t{pick(-3, 100003)}); break;
    case 3: SETCONTENT(node, (int64_t{1} << 32) * pick(-1, 1) + pick(-1, 1)); break;
    case 4: SETCONTENT(node, pick(-20, 20) / 4.0); break;
    case 5: SETCONTENT(node, std::to_string(pick(-2, 2))); break;
    default: SETCONTENT(node, int64_t{pick(INT32_MIN, INT32_MAX)}); break;
  }
}

// A general.reld of a random subset of the paths with random contents.
void write_random_general(const std::string& path, std::mt19937& rng) {
  Doc* doc = CREATEDOCUMENT();
  SETROOTNODE(doc, CREATENODE(doc, "general_data"));
  for (const char* p : kPaths) {
    if (rng() % 3 != 0) continue;
    Node* node = EXT::NODEBYPATH(DOCUMENTROOT(doc), p, true);
    if (std::string_view(p).find('[') == std::string_view::npos) random_content(node, rng);
  }
  ASSERT_TRUE(SERIALIZEBIN(path, doc));
  FREEDOCUMENT(doc);
}

// The log's lines without their times.
std::string logged_lines(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) out += line.substr(std::min(line.find("  "), line.size())) + "\n";
  return out;
}

// A read of the node at every call.
bool plain_bool(const std::string& path) {
  if (Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), path)) return GETINTEGER(node) != 0;
  return DEFAULT_GEN_BOOL(path);
}
int32_t plain_int(const std::string& path) {
  if (Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), path))
    return ENFORCE_GEN_INT_LIMITS(path, static_cast<int32_t>(GETINTEGER(node)));
  return DEFAULT_GEN_INT(path);
}

TEST_F(GeneralCompareTest, CachedSettingsAnswerAsTheDocumentDoes) {
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto any_path = [&] { return std::string(kPaths[static_cast<size_t>(pick(0, kPaths.size() - 1))]); };
  const std::string games[2] = {workingdir, std::filesystem::absolute("other").string()};
  std::filesystem::create_directories(games[1]);
  for (int32_t step = 0; step < 4000; ++step) {
    const std::string at = " step " + std::to_string(step);
    const std::string path = any_path();
    switch (pick(0, 14)) {
      case 0:
        write_random_general(workingdir + "/general.reld", rng);
        if (pick(0, 1)) CLOSE_GENERAL_RELD();  // as the live preview's reload does
        break;
      case 1: SET_GEN_BOOL(path, pick(0, 1) != 0); break;
      case 2: SET_GEN_INT(path, pick(0, 3) ? pick(-5, 100005) : pick(INT32_MIN, INT32_MAX)); break;
      case 3: TOGGLE_GEN_BOOL(path); break;
      case 4: LOAD_TITLETEXT(); break;
      case 5: GENERAL_RELD_INIT_BUTTONNAMES(GET_GENERAL_RELD()); break;
      case 6: WRITE_ENGINE_VERSION_NODE(GET_GENERAL_RELD(), "editor_version"); break;
      case 7: {
        std::array<int32_t, maxElements> flags{};
        LOAD_NON_ELEMENTAL_ELEMENTS(flags);
        break;
      }
      case 9: {
        // A module's own change through the root, then the call it owes.
        Node* node = EXT::NODEBYPATH(GET_GENERAL_RELD(), path, true);
        if (pick(0, 2) == 0 && node != GET_GENERAL_RELD())
          FREENODE(node);
        else
          random_content(node, rng);
        general_reld_changed();
        break;
      }
      case 10:
        reset_gamedata_game();  // the game finished; the next may be in another folder
        workingdir = games[pick(0, 1)];
        lumpprefix = workingdir + "/quest";
        break;
      case 11: CLOSE_GENERAL_RELD(); break;
      default: break;
    }
    for (int32_t reads = pick(1, 4); reads > 0; --reads) {
      const std::string p = any_path();
      GET_GENERAL_RELD();  // opened (and logged) before either read
      std::string want_log, got_log;
      // A read's value, its log lines kept in text.
      auto logged = [](auto read, std::string& text) {
        LogWatch log;
        const auto value = read();
        text = log.text();
        return value;
      };
      if (pick(0, 1)) {
        const bool want = logged([&] { return plain_bool(p); }, want_log);
        ASSERT_EQ(logged([&] { return GET_GEN_BOOL(p); }, got_log), want) << p << at;
      } else {
        const int32_t want = logged([&] { return plain_int(p); }, want_log);
        ASSERT_EQ(logged([&] { return GET_GEN_INT(p); }, got_log), want) << p << at;
      }
      ASSERT_EQ(logged_lines(got_log), logged_lines(want_log)) << p << at;
    }
  }
}

}  // namespace
