// GET_GEN_BOOL("/mouse/mouse_menus"), which the mouse helpers ask every tick,
// over a general.reld shaped like a game's, against an std::unordered_map
// lookup of the same path among as many settings in the same run. The limit
// is 10x.
#include "gamedata/general.h"

#include "os/workingdir.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kLimit = 10.0;

const std::string kPath = "/mouse/mouse_menus";

const std::vector<std::string> kOtherPaths = {
    "/mouse/move_hero", "/mouse/move_hero/display_dest", "/mouse/move_hero/cancel_on_battle",
    "/mouse/move_hero/cancel_on_textbox", "/mouse/move_hero/cancel_on_menu",
    "/mouse/move_hero/max_path_length", "/mouse/menu_right_click", "/mouse/mouse_battles",
    "/mouse/click_textboxes", "/mouse/click_keys", "/mouse/show_cursor",
    "/mobile_options/touch_textboxes/enabled", "/title_options/titletext",
    "/stat_options/stat[0]/hide", "/stat_options/stat[3]/hide",
};

void BM_UnorderedMap(benchutil::State& state) {
  std::unordered_map<std::string, int64_t> settings;
  for (const std::string& p : kOtherPaths) settings[p] = 1;
  settings[kPath] = 1;
  for (auto _ : state) {
    auto it = settings.find(kPath);
    bool value = it != settings.end() && it->second != 0;
    benchmark::DoNotOptimize(value);
  }
}

void BM_GetGenBool(benchutil::State& state) {
  for (auto _ : state) {
    bool value = GET_GEN_BOOL(kPath);
    benchmark::DoNotOptimize(value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  benchutil::TempFolder folder;
  if (folder.path().empty()) return 2;
  workingdir = folder.path();

  // A game's document: version stamps, button names, then the settings.
  RELOAD::Node* root = GET_GENERAL_RELD();
  UPDATE_GENERAL_DATA();
  WRITE_ENGINE_VERSION_NODE(root, "editor_version");
  for (const std::string& p : kOtherPaths) SET_GEN_INT(p, 0);
  SET_GEN_BOOL(kPath, true);
  WRITE_GENERAL_RELD();
  CLOSE_GENERAL_RELD();
  if (!GET_GEN_BOOL(kPath)) return 2;  // reopened lazily from the file, as in a game

  bench.add("BM_UnorderedMap", BM_UnorderedMap);
  bench.add("BM_GetGenBool", BM_GetGenBool);
  bench.ratio("GET_GEN_BOOL(\"/mouse/mouse_menus\") / unordered_map find", "BM_GetGenBool",
              "BM_UnorderedMap", kLimit);
  bool ok = bench.run();
  CLOSE_GENERAL_RELD();
  workingdir.clear();
  return ok ? 0 : 1;
}
