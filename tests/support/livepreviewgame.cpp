#include "support/livepreviewgame.h"

#include "gamedata/gen.h"
#include "support/demogame.h"
#include "support/mapbuilder.h"
#include "support/scriptasm.h"

#include <string>
#include <vector>

namespace {

constexpr int32_t kWide = 16, kHigh = 10;
constexpr int32_t kNoop = 0;
constexpr int32_t kStepScript = 1;

}  // namespace

GameBuilder live_preview_game(int32_t wall_x, int32_t noops_per_step) {
  std::vector<std::string> walls(kHigh, std::string(kWide, '.'));
  for (std::string& row : walls) row[wall_x] = '>';
  MapBuilder field(walls);
  field.name("Field");

  DemoVariant variant;
  variant.maps = {field};
  variant.gen = {{genStartX, kPreviewStart.x},
                 {genStartY, kPreviewStart.y},
                 {genStartTextbox, 0},
                 {genDebugMode, 0},
                 {genDefaultEachStepScript, kStepScript}};
  GameBuilder game = demo_game(variant);

  using namespace scriptasm;
  Script step;
  step.id = kStepScript;
  step.name = "step";
  step.args = 3;  // tile x, tile y, direction
  step.vars = 3;
  std::vector<Node> calls;
  for (int32_t i = 0; i < noops_per_step; ++i) calls.push_back(cmd(kNoop));
  step.root = flow(flowDo, calls);
  ScriptArchive archive;
  archive.scripts = {step};
  add_scripts(game, kDemoArchinym, archive);
  return game;
}
