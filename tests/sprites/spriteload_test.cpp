/*
 * Loads sprites from old-format lumps, mostly past the cache, and compares the decoded pixels with
 * the patterns they were built from. Missing or short data gives a blank sprite of the expected
 * shape and a log message, while an invalid type or record gives null. The mxs tests also write
 * pages back and check that the neighbouring page is left alone. Files written through the library
 * are closed for real before being read again.
 */
#include "sprites/spriteload.h"

#include "sprites/spriteconvert.h"
#include "sprites/spriteset.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

namespace {

using SpriteLoadTest = SpriteTest;

// Hero record 1 of a two-record pt0 lump, with its frame ids.
TEST_F(SpriteLoadTest, HeroFromPtLumpDecodesColumnsAndSetsOldFrameIds) {
  // Sixteen different seeds, r * 8 + f, make a wrong record or frame offset visible.
  std::vector<std::vector<FramePixels>> recs(2);
  for (int r = 0; r < 2; r++)
    for (int f = 0; f < 8; f++) recs[r].push_back(pattern_pixels(32, 40, r * 8 + f));
  std::string lump = pt_lump(32, 40, recs);
  // Two pixels share a byte, so a 32x40 frame takes 640 bytes and record 1 starts at 8 * 640 =
  // 5120. The high four bits come first and the low four are the next pixel down the column, which
  // is index 32 in row order.
  lump[8 * 640] = 0x1F;  // first byte of record 1: pixel (0,0) = 1, (0,1) = 15
  recs[1][0][0] = 1;
  recs[1][0][32] = 15;
  put("game.pt0", lump);
  Frame* fr = FRAME_LOAD_UNCACHED(0, 1);
  ASSERT_NE(fr, nullptr);
  ASSERT_EQ(fr->arraylen, 8);
  EXPECT_EQ(fr->w, 32);
  EXPECT_EQ(fr->h, 40);
  for (int f = 0; f < 8; f++) EXPECT_EQ(pixels(&fr[f]), recs[1][f]) << "frame " << f;
  EXPECT_EQ(ids(fr), (std::vector<int32_t>{0, 1, 100, 101, 200, 300, 400, 500}));
  ASSERT_NE(fr->sprset, nullptr);
  ASSERT_NE(fr->sprset->global_animations, nullptr);
  EXPECT_NE(FIND_ANIMATION(fr->sprset->global_animations, "walk left"), nullptr);
  FRAME_UNLOAD(&fr);
}

TEST_F(SpriteLoadTest, WalkaboutIdsAndShortOrMissingLumpsGiveBlankSpritesOfTheRightShape) {
  // Record 0 whole, record 1 cut after 10 bytes: the rest reads as colour 0.
  FramePixels ones(400, 5);
  std::vector<std::vector<FramePixels>> recs = {std::vector<FramePixels>(8, ones),
                                                std::vector<FramePixels>(8, ones)};
  // A 20x20 frame takes 200 bytes and a record 1600. Cutting 1590 bytes off the end leaves 10 of
  // record 1, which is 20 pixels: exactly the first column of its first frame.
  put("game.pt4", truncated(pt_lump(20, 20, recs), 8 * 200 - 10));
  Frame* fr = FRAME_LOAD_UNCACHED(4, 1);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(ids(fr), (std::vector<int32_t>{0, 1, 100, 101, 200, 201, 300, 301}));
  FramePixels want(400, 0);
  for (int y = 0; y < 20; y++) want[y * 20] = 5;  // column 0 = the first 10 bytes
  EXPECT_EQ(pixels(&fr[0]), want);
  for (int f = 1; f < 8; f++) EXPECT_EQ(pixels(&fr[f]), FramePixels(400, 0));
  FRAME_UNLOAD(&fr);

  LogWatch log;
  // A missing lump still yields the 2 frames of 24x24 that type 5 calls for, so callers get a
  // drawable sprite.
  fr = FRAME_LOAD_UNCACHED(5, 0);  // no pt5 lump
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(fr->arraylen, 2);
  EXPECT_EQ(fr->w, 24);
  EXPECT_EQ(pixels(&fr[1]), FramePixels(24 * 24, 0));
  EXPECT_TRUE(log.has("frame_load_4bit: could not open ./game.pt5"));
  FRAME_UNLOAD(&fr);
}

TEST_F(SpriteLoadTest, InvalidTypesAndRecordsAreRefused) {
  // Types 13 and -1 lie just outside the accepted range, whose last type, 12, is loaded further
  // down. Records are refused at both ends, below zero and at 999999.
  for (auto [type, rec] : {std::pair{13, 0}, {0, -1}, {-1, 0}, {4, 999999}}) {
    SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(rec));
    LogWatch log;
    EXPECT_EQ(FRAME_LOAD(type, rec), nullptr);
    EXPECT_TRUE(log.has("frame_load: invalid type=" + std::to_string(type) + " and rec=" +
                        std::to_string(rec)));
  }
  EXPECT_EQ(SPRITESET_LOAD(13, 0), nullptr);
}

TEST_F(SpriteLoadTest, MxsPagesLoadStoreAndRefuseShortFiles) {
  std::vector<FramePixels> pages = {pattern_pixels(320, 200, 1, 256),
                                    pattern_pixels(320, 200, 2, 256)};
  std::string lump = mxs_lump(pages);
  ASSERT_EQ(lump.size(), 128000u);
  // Plane 1, row 0, byte 0 is pixel (1, 0).
  EXPECT_EQ(static_cast<uint8_t>(lump[16000]), pages[0][1]);
  put("game.mxs", lump);
  for (int p = 0; p < 2; p++) {
    Frame* fr = FRAME_LOAD_MXS("game.mxs", p);
    ASSERT_NE(fr, nullptr);
    EXPECT_EQ(pixels(fr), pages[p]) << "page " << p;
    FRAME_UNLOAD(&fr);
  }
  LogWatch log;
  // Page 2 would need 3 * 64000 = 192000 bytes. The result is a blank page, not null, so it has to
  // be released like a loaded one.
  Frame* blank = FRAME_LOAD_MXS("game.mxs", 2);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(pixels(blank), FramePixels(64000, 0));
  EXPECT_TRUE(log.has("frame_load_mxs: wanted page 2; game.mxs is only 128000 bytes"));
  FRAME_UNLOAD(&blank);
  blank = FRAME_LOAD_MXS("game.mxs", -1);
  EXPECT_TRUE(log.has("frame_load_mxs: attempted to read a negative record number -1"));
  FRAME_UNLOAD(&blank);

  // A backdrop without a sprite-set file comes from the mxs lump.
  Frame* backdrop = FRAME_LOAD_UNCACHED(9, 1);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(pixels(backdrop), pages[1]);
  EXPECT_NE(backdrop->sprset, nullptr);
  FRAME_UNLOAD(&backdrop);

  // STOREMXS rewrites one page in place.
  Frame* src = frames_from_pixels(320, 200, {pattern_pixels(320, 200, 9, 256)});
  STOREMXS("game.mxs", 0, src);
  close_lazily_closed_files();
  Frame* back = FRAME_LOAD_MXS("game.mxs", 0);
  EXPECT_EQ(pixels(back), pixels(src));
  FRAME_UNLOAD(&back);
  // Page 1 must still hold its old pixels, or the store has cut the file short or written at the
  // wrong offset.
  back = FRAME_LOAD_MXS("game.mxs", 1);
  EXPECT_EQ(pixels(back), pages[1]);
  FRAME_UNLOAD(&back);
  // The target is larger than a page and filled with 77 first, so the 0 read at (325, 205) proves
  // that the area outside the page is cleared as well.
  Frame* dest = FRAME_NEW(330, 210, 1, false);
  FRAME_CLEAR(dest, 77);
  LOADMXS("game.mxs", 0, dest);
  EXPECT_EQ(dest->image[5 * dest->pitch + 7], src->image[5 * 320 + 7]);
  EXPECT_EQ(dest->image[205 * dest->pitch + 325], 0);
  FRAME_UNLOAD(&dest);
  FRAME_UNLOAD(&src);
}

TEST_F(SpriteLoadTest, StoreMxsRefusesFramesItCannotReadWhole) {
  Frame* small = FRAME_NEW(100, 100, 1, true);
  LogWatch log;
  STOREMXS("small.mxs", 0, small);
  EXPECT_TRUE(log.has("STOREMXS: bad page 0 or Frame smaller than 320x200"));
  // The refusal comes before anything is written, so there are no bytes to read.
  EXPECT_EQ(read_file_bytes("small.mxs"), "");
  EXPECT_EQ(MXS_FRAME_TO_TILESET(small), nullptr);
  // Large enough to pass the size check, this frame reaches the separate check for a missing
  // image.
  Frame* noimage = FRAME_NEW(320, 200, 1, false, false, true);
  STOREMXS("small.mxs", 0, noimage);
  EXPECT_TRUE(log.has("STOREMXS:  NULL Frame.image"));
  EXPECT_EQ(MXS_FRAME_TO_TILESET(noimage), nullptr);
  EXPECT_TRUE(log.has("MXS_FRAME_TO_TILESET:  NULL Frame.image"));
  FRAME_UNLOAD(&noimage);
  FRAME_UNLOAD(&small);
}

// A page holds 16 x 10 tiles of 20x20, so the strip is 20 wide and 160 * 20 = 3200 high. Tile n
// starts at strip row n * 20: tile 159 at 3180, and tile 18, which is 1 * 16 + 2, at 360.
TEST_F(SpriteLoadTest, TilesetStripStacksTheTilesOfAPage) {
  FramePixels page = pattern_pixels(320, 200, 3, 256);
  page[180 * 320 + 300] = 201;  // top-left of tile 159 (row 9, column 15)
  page[20 * 320 + 40] = 202;    // tile 18 (row 1, column 2)
  put("game.til", mxs_lump({page}));
  Frame* strip = FRAME_LOAD_UNCACHED(12, 0);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->w, 20);
  EXPECT_EQ(strip->h, 3200);
  EXPECT_EQ(strip->image[3180 * strip->pitch], 201);
  EXPECT_EQ(strip->image[360 * strip->pitch], 202);
  // The last pixel of the last tile matches the page's bottom-right corner, so the tiles are
  // copied to their full width and height.
  EXPECT_EQ(strip->image[(3180 + 19) * strip->pitch + 19], page[199 * 320 + 319]);
  EXPECT_EQ(strip->sprset, nullptr);
  FRAME_UNLOAD(&strip);
  // Type 11 reads the same lump as type 12 but keeps the page whole.
  Frame* tileset = FRAME_LOAD_UNCACHED(11, 0);
  ASSERT_NE(tileset, nullptr);
  EXPECT_EQ(pixels(tileset), page);
  FRAME_UNLOAD(&tileset);
}

}  // namespace
