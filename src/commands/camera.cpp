// The camera: following a hero, panning, focusing on a tile or a pixel,
// placing the camera at once and reading where it is. Every mode but the
// direct placement only sets gen(45..49); the per-tick camera update moves it.
#include "commands/commands.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "map/camera.h"
#include "script/scriptstate.h"
#include "script/scriptcommands.h"
#include "state/camera.h"
#include "state/party.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32_t kModeFixed = -1, kModeHero = 0, kModePan = 2, kModeFocus = 3;

int32_t& camera_arg(int32_t n) { return gamedata_game.gen[genCameraArg1 + n - 1]; }

// To the nearest integer, halves to the even neighbour, kept in int32 range.
int32_t round_half_even(double v) {
  double r = std::floor(v + 0.5);
  if (r - v == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
  return static_cast<int32_t>(std::clamp(r, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

void camerafollowshero(int32_t) {
  gamedata_game.gen[genCameraMode] = kModeHero;
  camera_arg(1) = BOUND(script_game.retvals[0], 0, ACTIVE_PARTY_SLOTS() - 1);
}

void pancamera(int32_t) {
  gamedata_game.gen[genCameraMode] = kModePan;
  camera_arg(1) = BOUND(script_game.retvals[0], 0, 3);
  const int32_t distance = LARGE(script_game.retvals[1], 0), speed = LARGE(script_game.retvals[2], 1);
  camera_arg(2) = round_half_even(20.0 / speed * distance);
  camera_arg(3) = speed;
}

// A focus on the camera position (target_x, target_y) at speed on both axes.
void start_focus(double target_x, double target_y, int32_t speed) {
  gamedata_game.gen[genCameraMode] = kModeFocus;
  camera_arg(1) = round_half_even(target_x);
  camera_arg(2) = round_half_even(target_y);
  // INT32_MIN has no positive counterpart: its speed is INT32_MAX.
  const int32_t s = speed == INT32_MIN ? INT32_MAX : std::abs(speed);
  camera_arg(3) = s;
  camera_arg(4) = s;
  LIMITCAMERA(camera_arg(1), camera_arg(2));
}

void focuscamera(int32_t) {
  const XYPair screen = GET_RESOLUTION();
  start_focus(script_game.retvals[0] * 20.0 - (screen.x - 20) / 2.0,
              script_game.retvals[1] * 20.0 - (screen.y - 20) / 2.0, script_game.retvals[2]);
}

void focuscameraonpixel(int32_t) {
  const XYPair screen = GET_RESOLUTION();
  start_focus(script_game.retvals[0] - screen.x / 2.0, script_game.retvals[1] - screen.y / 2.0, script_game.retvals[2]);
}

void putcamera(int32_t) {
  gamedata_game.gen[genCameraMode] = kModeFixed;
  state_play.camera = {script_game.retvals[0], script_game.retvals[1]};
  LIMITCAMERA(state_play.camera.x, state_play.camera.y);
}

void camerapixelx(int32_t) { script_game.script_return_value = state_play.camera.x; }
void camerapixely(int32_t) { script_game.script_return_value = state_play.camera.y; }

}  // namespace

void install_camera_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {38, &camerafollowshero}, {40, &pancamera},    {41, &focuscamera},   {137, &putcamera},
      {142, &camerapixelx},     {143, &camerapixely}, {603, &focuscameraonpixel},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
