#include "slices/slicesprite.h"

#include "formats/reload.h"
#include "gfx/palette16.h"
#include "os/filelayer.h"
#include "slices/slicetest.h"
#include "sprites/spritecache.h"
#include "sprites/spritetypes.h"
#include "support/spritefiles.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string test_prefix() { return "./game"; }
std::string test_workingdir() { return "."; }

// Slices drawn onto page 0, with walkabouts.rgfx in the current folder:
// records 0..2 of 3 frames of 3 x 2 pixels (record 2: 2 frames, 4 x 3).
class SpriteSliceTest : public SliceDrawTest {
 protected:
  void SetUp() override {
    palette16_hooks.lumpprefix = &test_prefix;
    palette16_hooks.workingdir = &test_workingdir;
    reset_sprite_hooks();
    INSTALL_SPRITE_HOOKS();
    SliceDrawTest::SetUp();
    std::vector<std::pair<int32_t, Frame*>> sets = {
        {0, frames_from_pixels(3, 2, {pattern_pixels(3, 2, 1), pattern_pixels(3, 2, 2),
                                      pattern_pixels(3, 2, 3)})},
        {1, frames_from_pixels(3, 2, {pattern_pixels(3, 2, 4), pattern_pixels(3, 2, 5),
                                      pattern_pixels(3, 2, 6)})},
        {2, frames_from_pixels(4, 3, {pattern_pixels(4, 3, 7), pattern_pixels(4, 3, 8)})}};
    write_rgfx_file("walkabouts.rgfx", 4, sets);
    for (auto& s : sets) FRAME_UNLOAD(&s.second);
    sprite_hooks.gen_word(30) = 2;  // last walkabout record
  }
  void TearDown() override {
    SliceDrawTest::TearDown();
    SPRITE_CACHE_QUIT();
    reset_sprite_hooks();
    reset_palette16_hooks();
    close_lazily_closed_files();
  }
  // A Frame sprite of 3 x 2 pixels 1 2 3 / 4 5 0 through an identity palette.
  Slice* frame_sprite() {
    Slice* sl = root(slSprite);
    Frame* fr = FRAME_NEW(3, 2);
    const uint8_t px[] = {1, 2, 3, 4, 5, 0};
    for (int i = 0; i < 6; i++) fr->image[i] = px[i];
    SETSPRITETOFRAME(sl, fr, PALETTE16_NEW_IDENTITY(16), 0);
    return sl;
  }
  FreshFolder folder_;
};

TEST_F(SpriteSliceTest, ChangingTypeAndRecordLoadsTheSpriteAndItsSize) {
  Slice* sl = root(slSprite);
  SpriteSliceData* d = GETSPRITESLICEDATA(sl);
  EXPECT_EQ(d->pal, -1);
  EXPECT_TRUE(d->trans);
  EXPECT_EQ(d->zoom, 1.0f);
  CHANGESPRITESLICE(sl, 4, 1);
  ASSERT_NE(d->img, nullptr);
  EXPECT_EQ(sl->Width, 3);
  EXPECT_EQ(sl->Height, 2);
  EXPECT_EQ(SPRITESLICENUMFRAMES(sl), 3);
  // A frame change keeps the loaded image.
  Frame* img = d->img;
  CHANGESPRITESLICE(sl, -2, -1, -2, 2);
  EXPECT_EQ(d->img, img);
  EXPECT_EQ(d->frame, 2);
  // Record above the last one and a frame above the sprite's last frame are lowered.
  CHANGESPRITESLICE(sl, -2, 9);
  EXPECT_EQ(d->record, 2);
  EXPECT_EQ(d->frame, 1);
  EXPECT_EQ(sl->Width, 4);
}

TEST_F(SpriteSliceTest, BadTypesAndPalettesAreRefused) {
  Slice* sl = root(slSprite);
  CHANGESPRITESLICE(sl, 4, 0);
  for (int32_t bad : {-3, 11, 12, 99}) {
    SCOPED_TRACE(bad);
    LogWatch log;
    CHANGESPRITESLICE(sl, bad, 1);
    EXPECT_TRUE(log.has("Invalid sprite type " + std::to_string(bad)));
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->spritetype, 4);
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->record, 0);
  }
  CHANGESPRITESLICE(sl, 9, 0);
  {
    LogWatch log;
    CHANGESPRITESLICE(sl, -2, -1, 3);
    EXPECT_TRUE(log.has("Attempt to set a palette (3) on an unpaletted Backdrop sprite slice"));
    EXPECT_EQ(GETSPRITESLICEDATA(sl)->pal, -1);
  }
  // Loading a type out of range reports it and reads no table entry.
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  SAVEPROPALWAYS(node, "sprtype", 40);
  Slice* loaded = root(slSprite);
  {
    LogWatch log;
    LOADSPRITESLICE(loaded, node);
    EXPECT_TRUE(log.has("LoadSpriteSlice: Unknown type 40"));
  }
  EXPECT_EQ(GETSPRITESLICEDATA(loaded)->img, nullptr);
  RELOAD::FREEDOCUMENT(doc);
}

TEST_F(SpriteSliceTest, FlipsDrawMirroredWithoutTouchingTheImage) {
  Slice* sl = frame_sprite();
  sl->X = 1;
  sl->Y = 1;
  struct Case {
    int32_t fliph, flipv;
    std::string row1, row2;
  } cases[] = {{0, 0, ".123.", ".45.."}, {1, 0, ".321.", "..54."}, {0, 1, ".45..", ".123."},
               {1, 1, "..54.", ".321."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fliph << c.flipv);
    FRAME_CLEAR(VPAGE_FRAME(page));
    CHANGESPRITESLICE(sl, -2, -1, -2, -1, c.fliph, c.flipv);
    DRAWSLICE(sl, page);
    EXPECT_EQ(row(1, 0, 5), c.row1);
    EXPECT_EQ(row(2, 0, 5), c.row2);
  }
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->img->image[0], 1);
}

TEST_F(SpriteSliceTest, RotationTurnsClockwise) {
  Slice* sl = frame_sprite();
  sl->X = 2;
  sl->Y = 2;
  GETSPRITESLICEDATA(sl)->rotate = 90;
  DRAWSLICE(sl, page);
  // A quarter turn clockwise into 2 x 2 (half sizes are width div 2): output
  // (x, y) shows source (y, 2 - x), so the bottom row 4 5 becomes the right
  // column read downwards and the rest falls outside.
  EXPECT_EQ(row(1, 0, 6), "......");
  EXPECT_EQ(row(2, 0, 6), "...4..");
  EXPECT_EQ(row(3, 0, 6), "...5..");
  EXPECT_EQ(row(4, 0, 6), "......");
  // The loaded image is unchanged.
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->img->w, 3);
}

TEST_F(SpriteSliceTest, AutomaticDissolveRunsItsTicksThenDrawsNormally) {
  Slice* sl = frame_sprite();
  DISSOLVESPRITESLICE(sl, 2, 10, 0, false, true);
  EXPECT_TRUE(SPRITESLICEISDISSOLVING(sl, true));
  int32_t dissolved_draws = 0;
  while (SPRITESLICEISDISSOLVING(sl)) {
    DRAWSLICE(sl, page);
    dissolved_draws++;
    ASSERT_LT(dissolved_draws, 50);
  }
  EXPECT_EQ(dissolved_draws, 11);
  FRAME_CLEAR(VPAGE_FRAME(page));
  DRAWSLICE(sl, page);
  EXPECT_EQ(row(0, 0, 3), "123");
  // A manual dissolve is not automatic; d_time -1 takes (w + h) / 10 rounded.
  DISSOLVESPRITESLICE(sl, 99, 5, 3, false, false);
  EXPECT_FALSE(SPRITESLICEISDISSOLVING(sl, true));
  EXPECT_TRUE(SPRITESLICEISDISSOLVING(sl, false));
  EXPECT_EQ(GETSPRITESLICEDATA(sl)->d_type, 17);
  CANCELSPRITESLICEDISSOLVE(sl);
  EXPECT_FALSE(SPRITESLICEISDISSOLVING(sl));
}

TEST_F(SpriteSliceTest, SavedPropertiesLoadBackAndFrameSpritesAreRefused) {
  Slice* sl = root(slSprite);
  CHANGESPRITESLICE(sl, 4, 1, 2, 1, 1, 0, 0);
  DISSOLVESPRITESLICE(sl, 5, 12, 3, true, false);
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  RELOAD::Node* node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  SAVESPRITESLICE(sl, node);
  Slice* back = root(slSprite);
  LOADSPRITESLICE(back, node);
  const SpriteSliceData& a = *GETSPRITESLICEDATA(sl);
  const SpriteSliceData& b = *GETSPRITESLICEDATA(back);
  EXPECT_EQ(b.spritetype, 4);
  EXPECT_EQ(b.record, 1);
  EXPECT_EQ(b.pal, 2);
  EXPECT_EQ(b.frame, 1);
  EXPECT_EQ(b.flipHoriz != 0, true);
  EXPECT_EQ(b.trans, 0);
  EXPECT_EQ(b.dissolving != 0, a.dissolving != 0);
  EXPECT_EQ(b.d_type, 5);
  EXPECT_EQ(b.d_time, 12);
  EXPECT_EQ(b.d_tick, 3);
  EXPECT_NE(b.d_back, 0);
  EXPECT_EQ(b.d_auto, 0);
  RELOAD::FREEDOCUMENT(doc);

  doc = RELOAD::CREATEDOCUMENT();
  node = RELOAD::CREATENODE(doc, "slice");
  RELOAD::SETROOTNODE(doc, node);
  LogWatch log;
  SAVESPRITESLICE(frame_sprite(), node);
  EXPECT_TRUE(log.has("SaveSpriteSlice: tried to save Frame sprite"));
  EXPECT_EQ(RELOAD::NUMCHILDREN(node), 1);
  RELOAD::FREEDOCUMENT(doc);
}

}  // namespace
