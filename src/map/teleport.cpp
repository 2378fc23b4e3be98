/*
 * Runs a modal tool with two phases, choosing a map number and then a tile on its minimap. The
 * starting map is drawn from the live map state, while other maps are loaded into storage that the
 * tool owns and frees at the end. A change of zoom or a finished load sets a flag, and the minimap
 * is rebuilt once in that tick before input moves the cursor. The game state changes only when the
 * position is confirmed, so cancelling leaves the leader where he was.
 */
#include "map/teleport.h"

#include "formats/recordfile.h"
#include "gamedata/binsize.h"
#include "gamedata/boxes.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "gamedata/minimap.h"
#include "gamedata/names.h"
#include "gamedata/tilemaps.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/pacing.h"
#include "input/input.h"
#include "os/workingdir.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "text/text.h"
#include "ui/grabbers.h"
#include "ui/menus.h"
#include "ui/menusounds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLoadDelayTicks = 8;  // calm ticks before another map's data is loaded
constexpr int32_t kPosEnd = 80800000;  // relative position code + offset: ends at the page end + offset

// The upper limit first, then the lower one: the lower wins when they cross.
int32_t bound_upper_first(int32_t n, int32_t lo, int32_t hi) { return std::max(lo, std::min(n, hi)); }

// Falls back to the set resolution when the page has no frame.
XYPair page_size() {
  const Frame* fr = VPAGE_FRAME(vpage);
  return fr ? XYPair{fr->w, fr->h} : resolution;
}

std::string map_line(int32_t map) {
  return std::string("\x1b") + "Map " + std::to_string(map) + "\x1a" + " " + GETMAPNAME(map);
}

std::string position_line(XYPair pos) {
  return "Position X = " + std::to_string(pos.x) + " Y = " + std::to_string(pos.y);
}

// Undoes the switch to 32-bit pages made when the tool opens, following the game's own setting.
void restore_page_depth() {
  if (gamedata_game.gen[genUse32BitPages] != 0)
    SWITCH_TO_32BIT_VPAGES();
  else
    SWITCH_TO_8BIT_VPAGES();
}

}  // namespace

void TELEPORTTOOL_GENERATE_MINIMAP(Frame*& minimap, std::vector<TileMap>& layers, TileMap& pass,
                                   std::vector<TilesetData*>& sets, int32_t& zoom, int32_t& maxzoom,
                                   XYPair& viewsize, XYPair& mapsize, XYPair& offset, XYPair& scroll,
                                   const XYPair& pos) {
  // A map without layers counts as 0 x 0; the divisions below then use 1 in place of 0.
  mapsize = layers.empty() ? XYPair{0, 0} : XYPair{layers[0].wide, layers[0].high};
  const XYPair page = page_size();
  const double fit = std::min(static_cast<double>(page.x) / std::max(mapsize.x, 1),
                              static_cast<double>(page.y) / std::max(mapsize.y, 1));
  // Only -1 asks for a fit, so a zoom picked by the user survives a rebuild. A 64 x 64 map on a
  // 320 x 200 page fits at 3.125, which is raised to 4, and maxzoom is floor(7.8) = 7.
  if (zoom == -1) zoom = BOUND(static_cast<int32_t>(std::floor(fit)), 4, 20);
  maxzoom = BOUND(static_cast<int32_t>(std::floor(fit * 2.5)), 4, 20);

  // Frees the old picture while the pointer still holds it; the next line overwrites that pointer.
  FRAME_UNLOAD(&minimap);
  minimap = CREATEMINIMAP(layers, sets, &pass, zoom, gamedata_game.gen[genMinimapAlgorithm]);
  const XYPair pic = minimap ? XYPair{minimap->w, minimap->h} : XYPair{0, 0};
  // A picture larger than the page starts at 0 and the view takes the whole page. At 256 x 256 on
  // 320 x 200 the offset is (32, 0) and the view 256 x 200.
  offset = {std::max(page.x / 2 - pic.x / 2, 0), std::max(page.y / 2 - pic.y / 2, 0)};
  viewsize = {page.x - 2 * offset.x, page.y - 2 * offset.y};
  scroll = {bound_upper_first(pos.x * zoom - viewsize.x / 2, 0, mapsize.x * zoom - viewsize.x),
            bound_upper_first(pos.y * zoom - viewsize.y / 2, 0, mapsize.y * zoom - viewsize.y)};
}

void TELEPORTTOOL_LOAD_MAP(int32_t map, std::vector<TileMap>& layers, TileMap& pass,
                           std::vector<TilesetData*>& sets) {
  // The stored size is in bytes and each value takes two, hence the halving. The buffer takes the
  // larger of the two sizes, so a longer stored record fits and a shorter one leaves zeros at the
  // end.
  std::vector<int32_t> record(std::max(DIMBINSIZE(binMAP), GETBINSIZE(binMAP) / 2), 0);
  LOADRECORD(record, lumpprefix + ".map", GETBINSIZE(binMAP) / 2, map, true, false);
  LOADTILEMAPS(layers, MAPLUMPNAME(map, "t"));
  if (sets.size() < static_cast<size_t>(kMaxMapLayers)) sets.resize(kMaxMapLayers, nullptr);
  LOADMAPTILESETS(sets, record, false);
  LOADTILEMAP(pass, MAPLUMPNAME(map, "p"));
}

bool TELEPORTTOOL() {
  const int32_t start_map = GAMESTATE.map.current_map;
  int32_t chosen_map = start_map;
  XYPair pos = HEROTPOS(0);
  int32_t zoom = -1, maxzoom = 4;
  XYPair viewsize{}, size{}, offset{}, scroll{};
  bool choosing_position = false, regenerate = false, moved_away = false;
  int32_t countdown = 0, flash = 0;

  SWITCH_TO_32BIT_VPAGES();
  ENSURE_NORMAL_PALETTE();
  // Copied after the depth switch, so the copy matches the pages it is drawn back onto.
  const int32_t background = DUPLICATEPAGE(vpage);
  Frame* minimap = nullptr;
  std::vector<TileMap> other_layers;
  TileMap other_pass;
  std::vector<TilesetData*> other_sets(kMaxMapLayers, nullptr);
  TELEPORTTOOL_GENERATE_MINIMAP(minimap, state_game.maplayers, state_game.wallmap, gamedata_game.tilesets, zoom,
                                maxzoom, viewsize, size, offset, scroll, pos);
  std::vector<std::string> lines = {map_line(chosen_map), position_line(pos)};
  MenuState menu;
  menu.last = 1;
  menu.size = 1;
  MENUSOUND(gamedata_game.gen[genAcceptSound]);
  SETKEYS();

  for (;;) {
    SETWAIT(state_game.tick_length_ms);
    SETKEYS();
    flash ^= 1;

    if (KEYVAL(SC_MINUS) > 1) {
      // Zooming out may go down to 1, as the lower bound of 4 applies only to a fitted zoom.
      zoom = std::max(1, zoom - 1);
      regenerate = true;
    }
    if (KEYVAL(SC_EQUALS) > 1) {
      zoom = std::min(maxzoom, zoom + 1);
      regenerate = true;
    }
    // Each change of the number sets the countdown back to 8, so stepping quickly through maps
    // loads just the one stopped at. The zoom is then fitted anew, since the new map may differ in
    // size.
    if (countdown > 0 && --countdown == 0) {
      TELEPORTTOOL_LOAD_MAP(chosen_map, other_layers, other_pass, other_sets);
      zoom = -1;
      regenerate = true;
    }
    if (regenerate) {
      regenerate = false;
      if (chosen_map == start_map)
        TELEPORTTOOL_GENERATE_MINIMAP(minimap, state_game.maplayers, state_game.wallmap, gamedata_game.tilesets, zoom,
                                      maxzoom, viewsize, size, offset, scroll, pos);
      else
        TELEPORTTOOL_GENERATE_MINIMAP(minimap, other_layers, other_pass, other_sets, zoom, maxzoom, viewsize,
                                      size, offset, scroll, pos);
    }

    if (!choosing_position) {
      if (KEYVAL(CC_CANCEL) > 1) break;
      if (INTGRABBER(chosen_map, 0, gamedata_game.gen[genHighestMap])) {
        countdown = kLoadDelayTicks;
        lines[0] = map_line(chosen_map);
      }
      // The position phase begins on the next tick, so this press cannot also confirm the teleport
      // in the same pass.
      if (ENTER_OR_SPACE()) choosing_position = true;
    } else if (KEYVAL(CC_USE) > 1) {
      // Only the map number and the leader's pixel position are set here; the true result tells
      // the caller that the map itself must still be entered.
      GAMESTATE.map.current_map = chosen_map;
      SET_HEROPOS(0, {pos.x * kTileSize, pos.y * kTileSize});
      moved_away = chosen_map != start_map;
      break;
    } else if (KEYVAL(CC_CANCEL) > 1) {
      choosing_position = false;
    } else {
      const bool shift = KEYVAL(SC_SHIFT) > 0;
      const XYPair step = shift ? XYPair{8, 5} : XYPair{1, 1};
      if (SLOWKEY(CC_UP, 45)) pos.y -= step.y;
      if (SLOWKEY(CC_DOWN, 45)) pos.y += step.y;
      if (SLOWKEY(CC_LEFT, 45)) pos.x -= step.x;
      if (SLOWKEY(CC_RIGHT, 45)) pos.x += step.x;
      // The inner max keeps the upper bound at 0 for an empty map, where size - 1 would be -1.
      pos = {BOUND(pos.x, 0, std::max(size.x - 1, 0)), BOUND(pos.y, 0, std::max(size.y - 1, 0))};
      // Keeps 40 pixels between the cursor and the view's sides, and 30 above and below. With zoom
      // 10, a view 320 wide and tile 50, scroll.x is held between 230 and 460.
      scroll.x = bound_upper_first(scroll.x, (pos.x + 1) * zoom + 40 - viewsize.x, pos.x * zoom - 40);
      scroll.y = bound_upper_first(scroll.y, (pos.y + 1) * zoom + 30 - viewsize.y, pos.y * zoom - 30);
      // The map's edges are applied last, so near them the margin gives way instead of the view
      // leaving the map.
      scroll.x = bound_upper_first(scroll.x, 0, size.x * zoom - viewsize.x);
      scroll.y = bound_upper_first(scroll.y, 0, size.y * zoom - viewsize.y);
      lines[1] = position_line(pos);
    }

    const XYPair page = page_size();
    COPYPAGE(background, vpage);
    EDGEBOXSTYLE(offset.x - 2, offset.y - 2, viewsize.x + 4, viewsize.y + 4, 0, vpage);
    if (minimap) FRAME_DRAW(minimap, nullptr, offset.x - scroll.x, offset.y - scroll.y, false, vpage);
    RECTANGLE(offset.x + pos.x * zoom - scroll.x, offset.y + pos.y * zoom - scroll.y, zoom, zoom,
              flash ? gamedata_run.uilook[uiSelected] : 0, vpage);
    // The highlighted line follows the phase, not the menu's own keys.
    menu.pt = choosing_position ? 1 : 0;
    STANDARDMENU(lines, menu, 0, page.y - 29, vpage);
    const char* hint =
        choosing_position ? "Arrows/SHIFT move; ENTER to teleport" : "Select map; ENTER to select position";
    EDGEPRINT(hint, 0, kPosEnd, gamedata_run.uilook[uiText], vpage);
    EDGEPRINT("+/- to zoom", kPosEnd - 4, kPosEnd - 9, gamedata_run.uilook[uiText], vpage);
    SETVISPAGE(vpage, true);
    DOWAIT();
  }

  FRAME_UNLOAD(&minimap);
  FREEPAGE(background);
  // Only the tool's own storage is freed; the starting map's layers and tilesets were borrowed
  // from the running game.
  UNLOADTILEMAPS(other_layers);
  UNLOADTILEMAP(other_pass);
  UNLOADMAPTILESETS(other_sets);
  RESTORE_PREVIOUS_PALETTE();
  SETKEYS();
  MENUSOUND(gamedata_game.gen[genCancelSound]);
  restore_page_depth();
  return moved_away;
}
