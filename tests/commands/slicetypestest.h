// Slice commands over the game's slice tree: the script layer set up, a small
// set of sprites written as .rgfx files into the working folder (with
// palettes and default palettes), and a drawing page to read pixels from.
#pragma once

#include "commands/commandtest.h"
#include "gamedata/defpal.h"
#include "gamedata/gen.h"
#include "gfx/allmodex.h"
#include "gfx/drawing.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "slices/plotslices.h"
#include "slices/slices.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/spritefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace slicetypestest {

using namespace commandtest;

// The game's sprites:
// - heroes (type 0): record 0, 8 frames of 3 x 2; record 1, 1 frame of 10 x 10.
// - walkabouts (type 4): record 0, 8 frames of 3 x 2; record 1, 3 frames of 3 x 2.
// - backdrops (type 9): record 0, one 5 x 4 frame.
// Frame f of a 3 x 2 set shows 1+f 2+f 3+f / 4+f 5+f 0: its last pixel is
// colour 0. Palette p maps colour i to master index i + 10 * p, except
// colour 0, which stays 0; default palettes: hero 0 -> 2, walkabout 1 -> 1.
inline constexpr int32_t kLastHeroSet = 1, kLastWalkaboutSet = 1, kLastBackdrop = 0;

inline FramePixels frame_pixels(int32_t f) {
  return {uint8_t(1 + f), uint8_t(2 + f), uint8_t(3 + f), uint8_t(4 + f), uint8_t(5 + f), 0};
}

inline void write_set(int32_t sprtype, const std::vector<std::pair<int32_t, Frame*>>& sets) {
  write_rgfx_file(workingdir + "/" + rgfx_filenames[sprtype], sprtype, sets);
  for (auto& s : sets) {
    Frame* fr = s.second;
    FRAME_UNLOAD(&fr);
  }
}

inline std::vector<FramePixels> frames_of_set(int32_t n) {
  std::vector<FramePixels> out;
  for (int32_t f = 0; f < n; f++) out.push_back(frame_pixels(f));
  return out;
}

class SliceTypeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    VPAGES_INIT();
    init_slices();
    game_hooks.SETUPMAPSLICES = [](int32_t) {};
    SETUPGAMESLICES();
    state_game.SliceTable.Root->Width = 320;
    state_game.SliceTable.Root->Height = 200;
    workingdir = std::filesystem::absolute("game").string();
    archinym = "slices";
    lumpprefix = workingdir + "/" + archinym;
    std::filesystem::create_directories(workingdir);
    sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
    palette16_hooks.GETDEFAULTPAL = &GETDEFAULTPAL;
    INSTALL_SPRITE_HOOKS();
    write_set(0, {{0, frames_from_pixels(3, 2, frames_of_set(8))},
                  {1, frames_from_pixels(10, 10, {FramePixels(100, 7)})}});
    write_set(4, {{0, frames_from_pixels(3, 2, frames_of_set(8))}, {1, frames_from_pixels(3, 2, frames_of_set(3))}});
    write_set(9, {{0, frames_from_pixels(5, 4, {FramePixels(20, 6)})}});
    for (int32_t t : {0, 4, 9}) {
      const SpriteTypeInfo& info = sprite_sizes[t];
      if (info.last_record_word >= 0)
        gamedata_game.gen[info.last_record_word] = (t == 9 ? kLastBackdrop : kLastHeroSet) - info.last_record_offset;
    }
    std::vector<PalRecord> pals(4);
    for (size_t p = 0; p < pals.size(); p++)
      for (size_t i = 1; i < 16; i++) pals[p][i] = static_cast<uint8_t>(i + 10 * p);
    write_file_bytes(lumpprefix + ".pal", pal_lump(pals));
    write_file_bytes(workingdir + "/defpal0.bin", defpal_lump({2, 0}));
    write_file_bytes(workingdir + "/defpal4.bin", defpal_lump({0, 1}));
    PALETTE16_RELOAD_CACHE();
    FRAME_CLEAR(VPAGE_FRAME(page));
  }
  void TearDown() override {
    DESTROYGAMESLICES();
    SPRITE_CACHE_QUIT();
    PALETTE16_EMPTY_CACHE();
    close_lazily_closed_files();
    VPAGES_QUIT();
    CommandTest::TearDown();
  }

  static Slice* sl(int32_t handle) { return slices_run.plotslices[handle]; }
  static std::string h(int32_t handle) { return std::to_string(handle); }
  static int32_t script_layer_children() { return state_game.SliceTable.ScriptLayer->NumChildren; }
  // A container on the script layer with a handle, as createcontainer makes one.
  static int32_t container() { return CREATE_PLOTSLICE_HANDLE(NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer)); }

  // Draws the slice alone with its corner at (0, 0) of a cleared page.
  void draw(int32_t handle) {
    FRAME_CLEAR(VPAGE_FRAME(page));
    DRAWSLICEAT(sl(handle), 0, 0, 320, 200, page, true);
  }
  // n pixels of row y: "." for 0, the master index otherwise, separated by spaces.
  std::string row(int32_t y, int32_t n) const {
    std::string out;
    for (int32_t x = 0; x < n; ++x) {
      const int32_t c = READPIXEL(VPAGE_FRAME(page), x, y);
      if (x) out += ' ';
      out += c == 0 ? "." : std::to_string(c);
    }
    return out;
  }

  const int32_t page = 1;
  GameHooksGuard game_hooks_guard_;
};

}  // namespace slicetypestest
