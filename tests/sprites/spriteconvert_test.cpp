/*
 * Converts old-format lumps to rgfx files and reads the results back to compare pixels, ids,
 * palettes and captions. The lumps are built from seeded patterns, so a set that lands under the
 * wrong id shows up as wrong pixels. For pt lumps the gen words must be set before converting,
 * while mxs page counts follow from the file size.
 */
#include "sprites/spriteconvert.h"

#include "formats/reloadext.h"
#include "sprites/rgfx.h"
#include "sprites/spriteload.h"
#include "sprites/spriteset.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

namespace {

using SpriteConvertTest = SpriteTest;
using namespace RELOAD;

// Gives a different palette for each pair used here, such as 20 for type 2 record 0 and 31 for
// type 3 record 1, which shows that the old type and record are asked for, not type 10 and the new
// id.
int32_t pal_of(int32_t sprtype, int32_t record) { return sprtype * 10 + record; }

TEST_F(SpriteConvertTest, EnemyLumpsBecomeOneFileWithTranslations) {
  auto lump = [](int32_t size, int32_t count, int32_t seed) {
    std::vector<std::vector<FramePixels>> recs;
    for (int32_t r = 0; r < count; r++) recs.push_back({pattern_pixels(size, size, seed + r)});
    return pt_lump(size, size, recs);
  };
  put("game.pt1", lump(34, 3, 10));
  put("game.pt2", lump(50, 1, 20));
  put("game.pt3", lump(80, 2, 30));
  // These words hold the last record number, one less than the lump's count: 2, 0 and 1 stand for
  // 3 + 1 + 2 = 6 sets. The 17 in gen(220) must be replaced by the last new id, 5.
  gen(27) = 2;
  gen(28) = 0;
  gen(29) = 1;
  gen(220) = 17;
  palette16_hooks.GETDEFAULTPAL = &pal_of;
  LogWatch log;
  CONVERT_PT_TO_RGFX(10);
  EXPECT_TRUE(log.has("Read and converted .pt1-.pt3 in "));
  EXPECT_EQ(gen(220), 5);
  Doc* doc = RGFX_OPEN(10, true, kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(RGFX_NUM_SPRITESETS(doc, 10), 6);
  // Ids run on from one lump to the next: type 1 takes 0 to 2, type 2 takes 3, and type 3 takes 4
  // and 5.
  struct { int32_t type, record, id; } expect[] = {{1, 0, 0}, {1, 1, 1}, {1, 2, 2}, {2, 0, 3}, {3, 0, 4}, {3, 1, 5}};
  for (auto e : expect) {
    SCOPED_TRACE(std::to_string(e.type) + "/" + std::to_string(e.record));
    EXPECT_EQ(READ_SPRITE_IDX_BACKCOMPAT_TRANSLATION(doc, e.type, e.record), e.id);
    Node* set = RGFX_FIND_SPRITESET(doc, 10, e.id);
    EXPECT_EQ(GETCHILDNODEINT(set, "defpal"), pal_of(e.type, e.record));
    EXPECT_EQ(GETCHILDNODESTR(set, "info"), sprite_sizes[e.type].caption + " " + std::to_string(e.id));
    Frame* fr = RGFX_LOAD_SPRITESET(doc, 10, e.id, false);
    ASSERT_NE(fr, nullptr);
    int32_t size = sprite_sizes[e.type].size.x;
    EXPECT_EQ(pixels(fr), pattern_pixels(size, size, e.type * 10 + e.record));
    FRAME_UNLOAD(&fr);
  }
  FREEDOCUMENT(doc);

  CONVERT_PT_TO_RGFX(10);
  EXPECT_TRUE(log.has("Can't convert PT1: already done"));
}

TEST_F(SpriteConvertTest, HeroLumpKeepsItsOldFrameIds) {
  put("game.pt0", pt_lump(32, 40, {std::vector<FramePixels>(8, pattern_pixels(32, 40, 1))}));
  gen(26) = 0;
  CONVERT_PT_TO_RGFX(0);
  SPRITE_EMPTY_CACHE();  // the old lump's sprite is cached no more
  // Without the old lump, the frames below can come only from the converted file.
  std::remove("game.pt0");
  close_lazily_closed_files();
  Frame* fr = FRAME_LOAD(0, 0);
  ASSERT_NE(fr, nullptr);
  EXPECT_EQ(ids(fr), (std::vector<int32_t>{0, 1, 100, 101, 200, 300, 400, 500}));
  EXPECT_EQ(pixels(&fr[7]), pattern_pixels(32, 40, 1));
  FRAME_UNLOAD(&fr);
}

// A page is 64000 bytes. 100000 bytes is about 1.56 pages and rounds to 2; 10000 is about 0.16 and
// would round to 0, but at least one set is written, as for the empty file.
TEST_F(SpriteConvertTest, MxsPagesRoundToTheNearestPageCount) {
  std::string two_pages = mxs_lump({pattern_pixels(320, 200, 4, 256), pattern_pixels(320, 200, 5, 256)});
  struct Case {
    const char* name;
    std::string bytes;
    int32_t sets;
  } cases[] = {
      {"100000 bytes", truncated(two_pages, 28000), 2},
      {"10000 bytes", truncated(two_pages, 118000), 1},
      {"empty", "", 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("game.mxs", c.bytes);
    CONVERT_MXS_TO_RGFX("game.mxs", "backdrops.rgfx", 9);
    Doc* doc = RGFX_OPEN("backdrops.rgfx", true, kLoadAll);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(RGFX_NUM_SPRITESETS(doc, 9), c.sets);
    Frame* last = RGFX_LOAD_SPRITESET(doc, 9, c.sets - 1, false);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(pixels(last), FramePixels(64000, 0));  // short pages are blank
    EXPECT_FALSE(GETCHILDNODEEXISTS(RGFX_FIND_SPRITESET(doc, 9, 0), "defpal"));
    FRAME_UNLOAD(&last);
    FREEDOCUMENT(doc);
  }
}

}  // namespace
