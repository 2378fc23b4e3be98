// DISPLAYALL of a map-mode frame: eight 32x20-tile layers seen through a
// 320x200 screen, four heroes and 40 NPCs walking on it (their walkabout
// slices brought up to date, the camera following the leader, the map
// slices sorted and drawn, tile animation), against DRAWMAP of the same
// eight layers alone at the same camera position (limit 2x).
#include "game/game.h"

#include "gamedata/gen.h"
#include "gamedata/masterpal.h"
#include "gamedata/tilemaps.h"
#include "gamedata/tilesets.h"
#include "gamedata/uicolors.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/backendtable.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "map/mapentry.h"
#include "map/mapslices.h"
#include "map/walkabouts.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"
#include "ui/dialogs.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kLayers = 8, kWide = 32, kHigh = 20, kHeroes = 4, kNpcs = 40;

Frame* strip = nullptr;

void BM_DrawmapLayers(benchutil::State& state) {
  for (auto _ : state) {
    CLEARPAGE(ui_run.dpage, -1);
    for (int32_t i = 0; i < kLayers; ++i)
      DRAWMAP(state_game.maplayers[i], state_play.camera.x, state_play.camera.y, gamedata_game.tilesets[i],
              ui_run.dpage, i > 0, 0, nullptr, 0, -1, nullptr, default_drawoptions);
    benchmark::DoNotOptimize(VPAGE_FRAME(ui_run.dpage)->image);
    benchmark::ClobberMemory();
  }
}

void BM_Displayall(benchutil::State& state) {
  for (auto _ : state) {
    DISPLAYALL();
    benchmark::DoNotOptimize(VPAGE_FRAME(ui_run.dpage)->image);
    benchmark::ClobberMemory();
  }
}

// A walkabout's sprite: eight 20x20 frames of a figure with transparent edges.
void give_sprite(Slice* container, int32_t colour) {
  Frame* frames = FRAME_NEW(20, 20, 8, true);
  for (int32_t f = 0; f < 8; ++f) {
    Frame* fr = frames + f;
    for (int32_t y = 2; y < 20; ++y)
      for (int32_t x = 5; x < 15; ++x) fr->image[y * fr->pitch + x] = static_cast<uint8_t>(1 + (x + y + f) % 15);
  }
  SETSPRITETOFRAME(LOOKUPSLICE(SL_WALKABOUT_SPRITE, container), frames, PALETTE16_NEW_IDENTITY(16), colour);
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  SET_DEFAULT_GFX_FUNCTION_PTRS();
  VPAGES_INIT();
  init_slices();
  INSTALL_MAP_HOOKS();
  LOAD_DEFAULT_MASTER_PALETTE(gamedata_run.gamemasterpal);
  DEFAULTUICOLORS(gamedata_run.gamemasterpal, gamedata_run.uilook, gamedata_run.boxlook);
  SETPAL(gamedata_run.gamemasterpal);
  vpage = 0;
  ui_run.dpage = 1;
  SETUPGAMESLICES();
  state_game.SliceTable.Root->Width = 320;
  state_game.SliceTable.Root->Height = 200;

  // The map: eight layers of varied tiles (layers above 0 half empty), no walls.
  state_game.gmap.assign(400, 0);
  state_game.gmap[19] = 0x7FFF;  // every layer shown
  state_game.gmap[31] = 2;
  state_game.mapsize = {kWide, kHigh};
  state_game.maplayers.clear();
  for (int32_t i = 0; i < kLayers; ++i) {
    TileMap layer;
    CLEANTILEMAP(layer, kWide, kHigh, i);
    for (int32_t t = 0; t < kWide * kHigh; ++t)
      layer.data[static_cast<size_t>(t)] = static_cast<uint8_t>(i == 0 || (t + i) % 2 ? 1 + (t * 7 + i) % 150 : 0);
    state_game.maplayers.push_back(std::move(layer));
  }
  CLEANTILEMAP(state_game.wallmap, kWide, kHigh);
  strip = FRAME_NEW(20, 3200, 1, false);
  for (int32_t y = 0; y < 3200; ++y)
    for (int32_t x = 0; x < 20; ++x)
      strip->image[y * strip->pitch + x] =
          (x * 7 + y) % 13 == 0 ? 0 : static_cast<uint8_t>(1 + (y / 20 * 4 + (x / 5 + (y % 20) / 5) % 4) % 250);
  for (int32_t i = 0; i < kLayers; ++i) {
    gamedata_game.tilesets[i] = new TilesetData;
    gamedata_game.tilesets[i]->sheet = FrameRef::share(strip);
  }
  UPDATE_MAP_SLICES_FOR_NEW_TILEMAP();
  REFRESH_MAP_SLICE_TILESETS();

  // Four heroes in a row (the caterpillar shown), 40 NPCs over the map.
  SETPREFBIT(1, true);
  for (int32_t slot = 0; slot < kHeroes; ++slot) {
    HeroState& hero = GAMESTATE.party[slot];
    hero.id = slot;
    hero.walkabout_slice = CREATE_HERO_SLICES(slot);
    give_sprite(hero.walkabout_slice, slot);
  }
  UPDATE_HEROW_ON_PARTY_CHANGE();
  for (int32_t rank = 0; rank < kHeroes; ++rank) SET_HEROPOS(rank, {(15 - rank) * 20, 10 * 20});
  state_game.npool[0].assign(1, NpcDefinition{});
  for (int32_t i = 0; i < kNpcs; ++i) {
    state_play.npc[i].id = 1;
    state_play.npc[i].x = (i * 7 % kWide) * 20;
    state_play.npc[i].y = (i * 3 % kHigh) * 20;
    state_play.npc[i].dir = i % 4;
  }
  VISNPC();
  for (int32_t i = 0; i < kNpcs; ++i) give_sprite(state_play.npc[i].slice, i % 16);
  DISPLAYALL();  // the camera follows the leader from here on

  bench.add("BM_DrawmapLayers", BM_DrawmapLayers);
  bench.add("BM_Displayall", BM_Displayall);
  bench.ratio("DISPLAYALL of 8 layers and 44 walkabouts / DRAWMAP of the layers", "BM_Displayall",
              "BM_DrawmapLayers", 2.0);
  bool ok = bench.run();
  CLEANUP_GAME_SLICES();
  UNLOAD_MAP_DATA();
  FRAME_UNLOAD(&strip);
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
