// The sprite tests' fixture: a game "game" in the current folder (lumps
// game.<ext>, sprite-set files beside them), a fresh sprite cache and stand-in
// gen words, all put back afterwards.
#pragma once

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class SpriteTest : public testing::Test {
 protected:
  void SetUp() override {
    lumpprefix = "./game";
    workingdir = ".";
    INSTALL_SPRITE_HOOKS();
  }
  void TearDown() override {
    SPRITE_CACHE_QUIT();
    close_lazily_closed_files();
  }
  FreshFolder folder_;
  // Writes a file and forgets any lazily closed copy of it.
  static void put(const std::string& path, const std::string& bytes) {
    close_lazily_closed_files();
    write_file_bytes(path, bytes);
  }
  static int32_t& gen(int32_t index) { return sprite_hooks.gen_word(index); }
  // Frame i's pixels, row by row.
  static std::vector<uint8_t> pixels(const Frame* fr) {
    std::vector<uint8_t> px;
    for (int32_t y = 0; y < fr->h; y++)
      px.insert(px.end(), fr->image + int64_t{y} * fr->pitch, fr->image + int64_t{y} * fr->pitch + fr->w);
    return px;
  }
  static std::vector<int32_t> ids(const Frame* fr) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < fr->arraylen; i++) v.push_back(fr[i].frameid);
    return v;
  }
};
