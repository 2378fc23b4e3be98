// One battle frame drawn as the battle loop draws it (12 combatants and 13
// attack sprites in the battle slice tree, damage numbers, four hero rows with
// their meters, a caption and the open item menu over a full inventory)
// against a 320x200 page clear plus 25 plain blits of the same sprites.
// Limits: 5x, and 5 ms a frame.
#include "battle/battledisplay.h"
#include "battle/battleslices.h"
#include "gamedata/boxes.h"
#include "gamedata/gen.h"
#include "gamedata/item.h"
#include "gamedata/uilook.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "slices/slices.h"
#include "slices/slicesprite.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "os/fontdata.h"
#include "text/font.h"
#include "text/text.h"
#include "benchutil.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr double kLimit = 5.0;
constexpr double kFrameSeconds = 0.005;
constexpr int32_t kSprites = 25;

// Everything both benchmarks draw. The constructor creates slices and frames, so main builds it
// only after VPAGES_INIT and init_slices.
struct Scene {
  std::unique_ptr<BattleState> bat = std::make_unique<BattleState>();
  std::unique_ptr<BattleSprites> bslot = std::make_unique<BattleSprites>();
  std::array<HeroDefinition, 4> st;
  // Holds one reference to each sprite's frame for the plain blits; the sprite slice is given
  // another through FRAME_REFERENCE.
  std::vector<Frame*> frames;
  Palette16* pal = PALETTE16_NEW_IDENTITY(16);

  Scene() {
    // This local hides the unique_ptr member of the same name, while bslot is still the pointer
    // and needs (*bslot).
    BattleState& bat = *this->bat;
    SETUP_BATTLE_SLICES(bat);
    bat.backdrop_slice->Visible = 0;  // a full-page backdrop would only add a page copy
    uint32_t seed = 7;
    for (int32_t slot = 0; slot < kSprites; ++slot) {
      const int32_t size = slot < kCombatants ? 40 : 24;
      Frame* fr = FRAME_NEW(size, size);
      for (int32_t p = 0; p < size * size; ++p) {
        // The fixed start value gives the same pixels on every run. The pixel comes from bit 20
        // upward because the low bits of such a generator repeat after short cycles; % 16 keeps it
        // within the 16 colours of the palettes.
        seed = seed * 1664525u + 1013904223u;
        fr->image[p] = static_cast<uint8_t>((seed >> 20) % 16);
      }
      frames.push_back(fr);
      BattleSprite& s = (*bslot)[slot];
      s.sl = NEWSLICEOFTYPE(slContainer, bat.sprite_layer);
      s.sprite_slice = NEWSLICEOFTYPE(slSprite, s.sl);
      SETSPRITETOFRAME(s.sprite_slice, FRAME_REFERENCE(fr), PALETTE16_NEW_IDENTITY(16), 0);
      s.sl->Width = s.sl->Height = size;
      // The first four stand in a slanted column, slot 2 at (250, 90); the others are scattered,
      // slot 12 at (184, 76). With sizes of 40 and 24, no sprite reaches past x 300 or y 180, so
      // the plain blits are never clipped by the 320x200 page.
      s.sl->X = slot < 4 ? 230 + 10 * slot : (slot * 37) % 260;
      s.sl->Y = slot < 4 ? 40 + 25 * slot : (slot * 53) % 140;
      s.vis = -1;
      s.appear_style = -1;  // as loaded for an enemy without an appear dissolve
      s.name = "Sprite";
      s.stat.cur[0] = 50;
      s.stat.max[0] = 100;
      s.stat.cur[1] = s.stat.max[1] = 20;
      for (int32_t reg = STAT_POISON; reg <= STAT_MUTE; ++reg) s.stat.cur[reg] = s.stat.max[reg] = 1000;
      // Must follow the loop, which sets every register in the range to its full 1000; this one
      // alone is left below its maximum.
      s.stat.cur[STAT_POISON] = 900;
      s.ready_meter = 100 * slot;
      s.health_meter = 60;
      // A count of 1 << 30, over a billion, outlasts the run even if each frame takes one off, so
      // late frames draw the same numbers as early ones. The caption's time below is set the same
      // way.
      if (slot < kCombatants) s.harm = {.text = "123", .col = 15, .pos = {s.sl->X + 20, s.sl->Y}, .ticks = 1 << 30};
    }
    for (int32_t i = 0; i < 4; ++i) {
      GAMESTATE.party[i].id = 0;
      GAMESTATE.party[i].name = "Hero";
    }
    // The bound is inclusive: inventoryMax is the last slot's index, not the number of slots.
    for (int32_t slot = 0; slot <= inventoryMax; ++slot) state_play.inventory[slot].text = "Potion   99";
    bat.item_usable.fill(0x5555);
    bat.hero_turn = 0;
    bat.menu_mode = 2;
    bat.atk.id = -1;
    bat.item_description = "Heals 50 HP";
    bat.item_menu_rect = {20, 5, 292, 0};
    bat.item_menustate.size = 8;
    bat.caption = "Hero uses Potion";
    bat.caption_time = 1 << 30;
    bat.targ.hover = bat.targ.pointer = -1;
  }
  ~Scene() {
    // The slice tree goes first, while the frames its sprites refer to still have the reference
    // held here; then that reference is given up. The loop variable is a reference to the pointer
    // because FRAME_UNLOAD takes the pointer's address.
    DELETESLICE(bat->root);
    for (Frame*& fr : frames) FRAME_UNLOAD(&fr);
    PALETTE16_UNLOAD(&pal);
  }
};

// A pointer rather than a plain global object, so that main decides when the scene is built and
// destroyed.
std::unique_ptr<Scene> scene;

void BM_ClearAndBlits(benchutil::State& state) {
  for (auto _ : state) {
    // Both benchmarks clear the same page, so the clear counts on each side of the ratio.
    CLEARPAGE(0, 0);
    for (int32_t slot = 0; slot < kSprites; ++slot) {
      const BattleSprite& s = (*scene->bslot)[slot];
      FRAME_DRAW(scene->frames[slot], scene->pal, s.sl->X, s.sl->Y, true, 0);
    }
    benchmark::ClobberMemory();
  }
}

void BM_BattleFrame(benchutil::State& state) {
  for (auto _ : state) {
    CLEARPAGE(0, 0);
    // Flips between two values, so successive frames alternate between both states of the toggle
    // instead of timing just one.
    scene->bat->wtog ^= 1;
    DRAW_BATTLE(*scene->bat, *scene->bslot, scene->st, 0);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchutil::Bench bench(argc, argv);
  VPAGES_INIT();
  init_slices();
  std::vector<int32_t> font(kFontArrayLength, 0);
  // Characters 33 to 126 each get four values with half of their 16 bits set, at indexes 132 to
  // 507. The space, 32, keeps its zeros.
  for (int c = 33; c < 127; c++)
    for (int k = 0; k < 4; k++) font[4 * c + k] = 0x5AA5;
  SETFONT(font);
  for (int32_t i = 0; i < kUiColors; ++i) gamedata_run.uilook[i] = i;
  // Plain edged boxes.
  for (BoxLookEntry& box : gamedata_run.boxlook) box = {.edgecol = 15, .bgcol = 1, .border = 0};
  gamedata_game.gen[genDamageShowTicks] = 0;
  scene = std::make_unique<Scene>();
  bench.add("BM_ClearAndBlits", BM_ClearAndBlits);
  bench.add("BM_BattleFrame", BM_BattleFrame);
  bench.ratio("battle frame / page clear + 25 blits", "BM_BattleFrame", "BM_ClearAndBlits", kLimit);
  bench.below("battle frame", "BM_BattleFrame", kFrameSeconds);
  const bool ok = bench.run();
  // Explicit, because the global would otherwise be destroyed only after main returns, when
  // VPAGES_QUIT has already run.
  scene.reset();
  VPAGES_QUIT();
  return ok ? 0 : 1;
}
