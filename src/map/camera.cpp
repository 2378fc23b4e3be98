/*
 * Moves the shared map camera once per SETMAPXY call: by held keys while the debug pan is on,
 * otherwise by the mode kept in gen. The mode's arguments lie beside it and double as its working
 * state, so a pan counts its steps down there and a focus zeroes its speeds there. A pan or focus
 * that finishes, or a followed NPC or slice that is gone, stores camStopped, which leaves the
 * camera still. Whichever way the camera moved, LIMITCAMERA comes last.
 */
#include "map/camera.h"

#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "input/input.h"
#include "input/keys.h"
#include "map/mapgeometry.h"
#include "os/debug.h"
#include "script/slicehandles.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "sprites/tilemapdraw.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "util/report.h"

#include <cmath>
#include <cstdlib>

namespace {

// What arg(1) to arg(4) hold depends on the mode. Hero: rank. NPC: slot. Pan: direction, steps
// left, pixels per step. Focus: target x, target y, x speed, y speed. Slice: handle.
enum CameraMode : int32_t { camFollowHero = 0, camFollowNpc = 1, camPan = 2, camFocus = 3, camFollowSlice = 4,
                            camStopped = -1 };

// The current video page's size; without pages (nothing drawn yet) 320x200.
XYPair page_size() {
  if (vpage >= 0 && static_cast<size_t>(vpage) < vpages.size() && vpages[vpage])
    return {vpages[vpage]->w, vpages[vpage]->h};
  return {320, 200};
}

int32_t& mode() { return gamedata_game.gen[genCameraMode]; }
int32_t& arg(int32_t n) { return gamedata_game.gen[genCameraArg1 + n - 1]; }

// The screen: the root slice's size.
XYPair root_size() {
  if (state_game.SliceTable.Root) return {state_game.SliceTable.Root->Width, state_game.SliceTable.Root->Height};
  return page_size();
}

void debug_pan() {
  const int32_t step = KEYVAL(SC_SHIFT) ? 50 : 15;
  if (KEYVAL(CC_UP)) state_play.camera.y -= step;
  if (KEYVAL(CC_DOWN)) state_play.camera.y += step;
  if (KEYVAL(CC_LEFT)) state_play.camera.x -= step;
  if (KEYVAL(CC_RIGHT)) state_play.camera.x += step;
  if (KEYVAL(CC_CANCEL) > 1) {
    GAMESTATE.map_name_display = "Normal camera restored";
    GAMESTATE.map_name_ticks = 45;
    GAMESTATE.debug_camera_pan = 0;
  }
}

// Moves one axis toward its target by at most speed; arrival zeroes the speed.
void focus_axis(int32_t& pos, int32_t target, int32_t& speed) {
  const int32_t d = target - pos;
  // From 100 toward 130 at speed 20, the first call gives 120; the next finds 10 left, lands on
  // 130 and zeroes the speed. With its speed at 0 an axis no longer moves, even if the limit has
  // pushed it off its target.
  if (std::abs(d) <= speed) {
    pos = target;
    speed = 0;
  } else {
    pos += d > 0 ? speed : -speed;
  }
}

void by_mode() {
  switch (mode()) {
    case camFollowHero: {
      const int32_t rank = arg(1);
      if (rank < 0 || rank >= kCaterpillarRanks) break;
      Slice* sl = state_game.herow[rank].slice;
      // A hero whose slice hangs under the reserve leaves the camera where it is but keeps the
      // mode, so following resumes by itself.
      if (sl && sl->Parent && sl->Parent->Lookup != SL_RESERVE) CENTER_CAMERA_ON_WALKABOUT(sl);
      break;
    }
    case camFollowNpc: {
      const int32_t slot = arg(1);
      if (slot < 0 || slot >= kMaxNpcInstances || state_play.npc[slot].id <= 0) mode() = camStopped;
      else CENTER_CAMERA_ON_WALKABOUT(state_play.npc[slot].slice);
      break;
    }
    case camFollowSlice:
      if (VALID_PLOTSLICE(arg(1), 0)) CENTER_CAMERA_ON_SLICE(plotslices_entry(arg(1)));
      else mode() = camStopped;
      break;
    case camPan:
      // With one step left the camera moves and the mode stops in the same call; with none it
      // stops without moving.
      if (arg(2) > 0) {
        AHEADXY(state_play.camera, arg(1), arg(3));
        arg(2) -= 1;
      }
      if (arg(2) <= 0) mode() = camStopped;
      break;
    case camFocus:
      focus_axis(state_play.camera.x, arg(1), arg(3));
      focus_axis(state_play.camera.y, arg(2), arg(4));
      LIMITCAMERA(state_play.camera.x, state_play.camera.y);
      if (arg(3) == 0 && arg(4) == 0) mode() = camStopped;
      break;
    default: break;
  }
}

}  // namespace

void SETMAPXY() {
  if (GAMESTATE.debug_camera_pan) debug_pan();
  else by_mode();
  LIMITCAMERA(state_play.camera.x, state_play.camera.y);
}

void LIMITCAMERA(int32_t& x, int32_t& y) {
  const XYPair screen = root_size();
  const int32_t map_w = state_game.mapsize.x * kTileSize, map_h = state_game.mapsize.y * kTileSize;
  switch (gmap_word(5)) {
    case 0: {
      // A 200-pixel map on a 320-pixel screen gives ox = -60 and a clamp to 0, so x becomes -60. A
      // 640-pixel map gives ox = 0 and x from 0 to 320.
      const int32_t ox = -std::max(screen.x - map_w, 0) / 2;
      const int32_t oy = -std::max(screen.y - map_h, 0) / 2;
      const int32_t nx = std::max(std::min(x, map_w - screen.x), 0) + ox;
      const int32_t ny = std::max(std::min(y, map_h - screen.y), 0) + oy;
      // A pan stops at the map's edge.
      if ((nx != x || ny != y) && mode() == camPan) mode() = camStopped;
      x = nx;
      y = ny;
      break;
    }
    case 1:
      // Onto the map first: half the screen added to any int32 stays in range.
      WRAPXY(x, y, kTileSize);
      // Wrapping the centre and not the corner lets x go negative: on a 400-pixel map with a
      // 320-pixel screen, 390 becomes 550, wraps to 150 and ends as -10.
      x += screen.x / 2;
      y += screen.y / 2;
      WRAPXY(x, y, kTileSize);
      x -= screen.x / 2;
      y -= screen.y / 2;
      break;
    default: break;
  }
}

void CENTER_CAMERA_ON_SLICE(Slice* sl) {
  if (!sl) return debugc(errShowBug, "CENTER_CAMERA_ON_SLICE: NULL slice");
  REFRESHSLICESCREENPOS(sl);
  const XYPair page = page_size();
  const int32_t root_x = state_game.SliceTable.MapRoot ? state_game.SliceTable.MapRoot->ScreenX : 0;
  const int32_t root_y = state_game.SliceTable.MapRoot ? state_game.SliceTable.MapRoot->ScreenY : 0;
  // Taking off the map root's screen position gives map coordinates. Halves go to the even number
  // in the default rounding mode: 100 + 12.5 - 160 = -47.5 is stored as -48.
  state_play.camera.x = static_cast<int32_t>(std::nearbyint(sl->ScreenX + sl->Width / 2.0 - root_x - page.x / 2));
  state_play.camera.y = static_cast<int32_t>(std::nearbyint(sl->ScreenY + sl->Height / 2.0 - root_y - page.y / 2));
}

void CENTER_CAMERA_ON_WALKABOUT(Slice* container) {
  if (!container) return DEBUG("NULL walkabout slice in center_camera_on_walkabout");
  const int32_t target = gamedata_game.gen[genCameraWalkaboutCentre];
  if (target != 1 && target != 2) return CENTER_CAMERA_ON_SLICE(container);
  Slice* sprite = LOOKUPSLICE(SL_WALKABOUT_SPRITE, container);
  // Passing null on gets the missing sprite reported there, and the camera keeps its place.
  if (!sprite) return CENTER_CAMERA_ON_SLICE(nullptr);
  CENTER_CAMERA_ON_SLICE(sprite);
  if (target == 2) state_play.camera.y -= sprite->Y;
}
