#include "gfx/palette16.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "support/gamebuilder.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Palette n of a test lump: colour i is n * 16 + i + 1.
PalRecord record(int n) {
  PalRecord r;
  for (int i = 0; i < 16; i++) r[i] = static_cast<uint8_t>(n * 16 + i + 1);
  return r;
}
// Palettes 0 to count - 1 of a test lump.
std::vector<PalRecord> records(int count) {
  std::vector<PalRecord> recs;
  for (int n = 0; n < count; n++) recs.push_back(record(n));
  return recs;
}

std::vector<int> colours(const Palette16* pal) {
  return std::vector<int>(pal->col, pal->col + pal->numcolors);
}
std::vector<int> colours(const PalRecord& r) { return std::vector<int>(r.begin(), r.end()); }

int32_t hook_defaultpal(int32_t sprtype, int32_t record) {
  return sprtype == 4 && record == 7 ? 2 : -1;
}

// A game "game" in the current folder (its lump is game.pal), an empty cache,
// and a grey master palette (index i is i, i, i) with its colour tree built.
class Palette16Test : public testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_pal_, masterpal, sizeof saved_pal_);
    lumpprefix = "game";
    workingdir = "work";
    palette16_hooks.GETDEFAULTPAL = hook_defaultpal;
    set_grey_masterpal();
  }
  void TearDown() override {
    PALETTE16_EMPTY_CACHE();
    close_lazily_closed_files();
    std::memcpy(masterpal, saved_pal_, sizeof saved_pal_);
  }
  static void set_grey_masterpal(int special = -1, RGBcolor colour = {}) {
    RGBcolor pal[256];
    for (int i = 0; i < 256; i++) pal[i].col = 0xFF000000u | i << 16 | i << 8 | i;
    if (special >= 0) pal[special] = colour;
    SETDRAWPAL(pal);
  }
  // Rewrites game.pal behind the file layer's back; the program's savers and
  // KILLFILE close the lazily closed handle of the old contents, so do that too.
  static void write_lump(const std::string& bytes) {
    write_file_bytes("game.pal", bytes);
    close_lazily_closed_files();
  }
  static void load_lump(const std::string& bytes) {
    write_lump(bytes);
    PALETTE16_RELOAD_CACHE();
  }
  RGBcolor saved_pal_[256];
};

TEST_F(Palette16Test, ConstructorsAndDescribe) {
  Palette16* id = PALETTE16_NEW_IDENTITY(3);
  EXPECT_EQ(PALETTE16_DESCRIBE(id), "<Palette16 num=-1 numcolors=3 refc=1 0,1,2>");
  EXPECT_EQ(id->col[3], 0);
  Palette16* dup = PALETTE16_DUPLICATE(id);
  EXPECT_EQ(PALETTE16_DESCRIBE(dup), PALETTE16_DESCRIBE(id));
  EXPECT_NE(dup, id);
  Palette16* blank = PALETTE16_NEW(16);
  EXPECT_EQ(colours(blank), std::vector<int>(16, 0));
  EXPECT_EQ(PALETTE16_DESCRIBE(nullptr), "'(null)'");

  std::vector<int32_t> indices(256);
  for (int i = 0; i < 256; i++) indices[i] = 0x100 + 255 - i;  // low byte kept
  Palette16* full = PALETTE16_NEW_FROM_INDICES(indices);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->numcolors, 256);
  EXPECT_EQ(full->col[0], 255);
  EXPECT_EQ(full->col[255], 0);
  indices.push_back(1);
  LogWatch log;
  EXPECT_EQ(PALETTE16_NEW_FROM_INDICES(indices), nullptr);
  EXPECT_TRUE(log.has("PALETTE16_NEW_FROM_INDICES: Palette indices pal() too long!"));

  for (Palette16** p : {&id, &dup, &blank, &full}) {
    PALETTE16_UNLOAD(p);  // the last reference frees an uncached palette
    EXPECT_EQ(*p, nullptr);
  }
  PALETTE16_UNLOAD(nullptr);
}

TEST_F(Palette16Test, CacheHandsOutCountedReferences) {
  load_lump(pal_lump(records(3)));
  Palette16* a = PALETTE16_LOAD(1);
  Palette16* b = PALETTE16_LOAD(1);
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->palnum, 1);
  EXPECT_EQ(a->numcolors, 16);
  EXPECT_EQ(colours(a), colours(record(1)));
  EXPECT_EQ(a->refcount, 3);
  Palette16* c = a;  // one release too many
  PALETTE16_UNLOAD(&a);
  PALETTE16_UNLOAD(&b);
  EXPECT_EQ(c->refcount, 1);
  {
    LogWatch log;
    PALETTE16_UNLOAD(&c);
    EXPECT_TRUE(log.has("Too many frees of <Palette16 num=1 numcolors=16 refc=0 17,18,"))
        << log.text();
    EXPECT_EQ(c, nullptr);
  }
  Palette16* kept = PALETTE16_LOAD(1);  // never freed by the release
  EXPECT_EQ(kept->palnum, 1);
  EXPECT_EQ(kept->refcount, 1);  // left as the cache's own reference

  LogWatch log;
  Palette16* missing = PALETTE16_LOAD(3);
  EXPECT_TRUE(log.has("failed to load palette 3"));
  EXPECT_EQ(missing->palnum, -1);
  EXPECT_EQ(colours(missing), std::vector<int>(16, 0));
  PALETTE16_UNLOAD(&missing);  // uncached: freed

  EXPECT_EQ(PALETTE16_LOAD(-1, -2), nullptr);
  Palette16* def = PALETTE16_LOAD(-1, 4, 7);  // the sprite's default palette, 2
  EXPECT_EQ(def->palnum, 2);
  PALETTE16_UNLOAD(&def);
  Palette16* quiet = PALETTE16_LOAD(50, -2, 0, false);
  EXPECT_FALSE(log.has("failed to load palette 50"));
  PALETTE16_UNLOAD(&quiet);
}

// A handle holds one reference: copies add theirs, and the last one dropped
// frees an uncached palette and leaves a cached one to the cache.
TEST_F(Palette16Test, HandlesCountAsHolders) {
  load_lump(pal_lump(records(2)));
  Palette16* cached_pal = nullptr;
  {
    Palette16Ref a(PALETTE16_LOAD(1));
    cached_pal = a.get();
    Palette16Ref b = a;
    EXPECT_EQ(cached_pal->refcount, 3);
    b = a;  // reassigning the same palette keeps the count
    EXPECT_EQ(cached_pal->refcount, 3);
    b = Palette16Ref(PALETTE16_NEW_IDENTITY(4));
    EXPECT_EQ(cached_pal->refcount, 2);
    EXPECT_EQ(b->palnum, -1);
  }
  EXPECT_EQ(cached_pal->refcount, 1);
  LogWatch log;
  PALETTE16_EMPTY_CACHE();
  EXPECT_FALSE(log.has("Palette16 leak"));
}

TEST_F(Palette16Test, OldLayoutAlwaysHoldsOneHundredPalettes) {
  // Palette 3 cut after 3 bytes.
  load_lump(truncated(old_pal_lump({record(0), record(1), record(2), {9, 8, 7}}), 13));
  Palette16* p2 = PALETTE16_LOAD(2);
  EXPECT_EQ(colours(p2), colours(record(2)));
  Palette16* p3 = PALETTE16_LOAD(3);
  std::vector<int> cut(16, 0);
  cut[0] = 9, cut[1] = 8, cut[2] = 7;
  EXPECT_EQ(colours(p3), cut);
  Palette16* p99 = PALETTE16_LOAD(99);
  EXPECT_EQ(p99->palnum, 99);
  EXPECT_EQ(colours(p99), std::vector<int>(16, 0));
  LogWatch log;
  Palette16* p100 = PALETTE16_LOAD(100);
  EXPECT_TRUE(log.has("failed to load palette 100"));
  EXPECT_FALSE(log.has("Mismatched"));
  for (Palette16** p : {&p2, &p3, &p99, &p100}) PALETTE16_UNLOAD(p);
}

TEST_F(Palette16Test, DamagedLumps) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t palettes;      // the cache's size afterwards
    const char* mismatch;  // the log line expected, or null
  };
  const std::string short_lump = truncated(pal_lump(records(5)), 16 * 2 + 8);  // 56 bytes
  const std::string no_palettes = pal_lump({});
  const Case cases[] = {
      {"header claims more than present", short_lump, 5,
       "Mismatched .pal header (last=4) and size 56"},
      {"longer than the header says", pal_lump(records(2)) + std::string(40, '\x02'), 2,
       "Mismatched .pal header (last=1) and size 88"},
      {"no palettes", no_palettes, 0, nullptr},
      {"negative last", patched_le16(no_palettes, 2, 0x8000), 0,
       "Mismatched .pal header (last=-32768) and size 16"},
      {"magic only", truncated(no_palettes, 14), 1, "Mismatched .pal header (last=0) and size 2"},
      {"one byte", truncated(no_palettes, 15), 100, nullptr},
      {"empty file", std::string(), 100, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogWatch log;
    load_lump(c.bytes);
    if (c.mismatch)
      EXPECT_TRUE(log.has(c.mismatch)) << log.text();
    else
      EXPECT_FALSE(log.has("Mismatched")) << log.text();
    if (c.palettes > 0) {
      Palette16* last = PALETTE16_LOAD(c.palettes - 1);
      EXPECT_EQ(last->palnum, c.palettes - 1);
      PALETTE16_UNLOAD(&last);
    }
    LogWatch beyond;
    Palette16* none = PALETTE16_LOAD(c.palettes);
    EXPECT_TRUE(beyond.has("failed to load palette " + std::to_string(c.palettes)));
    PALETTE16_UNLOAD(&none);
  }

  // What the short lump holds: palettes 0 and 1, half of 2, then zeros.
  load_lump(short_lump);
  std::vector<int> half = colours(record(2));
  std::fill(half.begin() + 8, half.end(), 0);
  Palette16* p1 = PALETTE16_LOAD(1);
  Palette16* p2 = PALETTE16_LOAD(2);
  Palette16* p4 = PALETTE16_LOAD(4);
  EXPECT_EQ(colours(p1), colours(record(1)));
  EXPECT_EQ(colours(p2), half);
  EXPECT_EQ(colours(p4), std::vector<int>(16, 0));
  for (Palette16** p : {&p1, &p2, &p4}) PALETTE16_UNLOAD(p);

  // No lump at all: nothing cached, nothing reported.
  std::remove("game.pal");
  LogWatch log;
  PALETTE16_RELOAD_CACHE();
  Palette16* blank = PALETTE16_LOAD(0, -2, 0, false);
  EXPECT_EQ(blank->palnum, -1);
  PALETTE16_UNLOAD(&blank);
  EXPECT_EQ(log.text(), "");
}

TEST_F(Palette16Test, UpdateChangesTheCachedRecordInPlace) {
  load_lump(pal_lump(records(3)));
  Palette16* held = PALETTE16_LOAD(1);
  Palette16* other = PALETTE16_LOAD(0);
  std::vector<PalRecord> recs = {record(0), record(7), record(2)};
  write_lump(pal_lump(recs));
  PALETTE16_UPDATE_CACHE(1);
  EXPECT_EQ(colours(held), colours(record(7)));
  EXPECT_EQ(held->refcount, 2);
  EXPECT_EQ(held->palnum, 1);
  Palette16* same = PALETTE16_LOAD(1);
  EXPECT_EQ(same, held);
  PALETTE16_UNLOAD(&same);

  // The lump grew: new palettes are added, present ones are left as they are.
  recs = {record(9), record(7), record(2), record(3), record(4)};
  write_lump(pal_lump(recs));
  PALETTE16_UPDATE_CACHE(4);
  EXPECT_EQ(colours(other), colours(record(0)));
  Palette16* p4 = PALETTE16_LOAD(4);
  EXPECT_EQ(p4->palnum, 4);
  EXPECT_EQ(colours(p4), colours(record(4)));

  // A lump that has gone leaves the cache alone.
  std::remove("game.pal");
  PALETTE16_UPDATE_CACHE(1);
  EXPECT_EQ(colours(held), colours(record(7)));
  for (Palette16** p : {&held, &other, &p4}) PALETTE16_UNLOAD(p);
}

TEST_F(Palette16Test, EmptyingWhileHeldLeavesAnOrphan) {
  load_lump(pal_lump(records(2)));
  Palette16* held = PALETTE16_LOAD(0);
  LogWatch log;
  PALETTE16_EMPTY_CACHE();
  EXPECT_TRUE(
      log.has("(BUG) Palette16 leak/bad refc: <Palette16 num=0 numcolors=16 refc=2 1,2,3,"));
  EXPECT_EQ(colours(held), colours(record(0)));  // still valid for its holder
  Palette16* blank = PALETTE16_LOAD(0, -2, 0, false);
  EXPECT_NE(blank, held);
  PALETTE16_UNLOAD(&blank);

  Palette16* alias = held;
  PALETTE16_UNLOAD(&alias);
  EXPECT_EQ(held->refcount, 1);
  alias = held;
  PALETTE16_UNLOAD(&alias);
  EXPECT_TRUE(log.has("Too many frees of <Palette16 num=0 numcolors=16 refc=0"));
  EXPECT_EQ(held->palnum, 0);  // kept, never freed by a release
  PALETTE16_DELETE(&held);
  EXPECT_EQ(held, nullptr);
}

TEST_F(Palette16Test, GraphicsFileAndUncachedLoads) {
  EXPECT_EQ(GRAPHICS_FILE("pal"), "game.pal");
  EXPECT_EQ(GRAPHICS_FILE("viewimage.bmp"), "work/viewimage.bmp");
  // Without a game: the data folder's "defaultgfx", when there is one.
  lumpprefix.clear();
  app_dir = "program/";
  EXPECT_EQ(GRAPHICS_FILE("pal"), "");
  std::filesystem::create_directories("data/defaultgfx");
  EXPECT_EQ(GRAPHICS_FILE("pal"), "data/defaultgfx/tarnwick.pal");
  EXPECT_EQ(GRAPHICS_FILE("viewimage.bmp"), "data/defaultgfx/viewimage.bmp");

  write_file_bytes("some.pal", pal_lump(records(3)));
  Palette16* p2 = PALETTE16_LOAD_PAL_UNCACHED("some.pal", 2);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->palnum, -1);
  EXPECT_EQ(p2->refcount, 1);
  EXPECT_EQ(colours(p2), colours(record(2)));
  PALETTE16_UNLOAD(&p2);
  EXPECT_EQ(PALETTE16_LOAD_PAL_UNCACHED("some.pal", 3), nullptr);
  LogWatch log;
  EXPECT_EQ(PALETTE16_LOAD_PAL_UNCACHED("missing.pal", 0), nullptr);
  EXPECT_EQ(log.text(), "");  // a missing lump is no error
  EXPECT_EQ(PALETTE16_LOAD_PAL_UNCACHED("some.pal", -1), nullptr);
  EXPECT_TRUE(log.has("PALETTE16_LOAD_PAL_UNCACHED: negative pal num"));
  // Any other open failure is shown.
  std::filesystem::create_directory("folder.pal");
  EXPECT_EQ(PALETTE16_LOAD_PAL_UNCACHED("folder.pal", 0), nullptr);
  EXPECT_TRUE(log.has("Couldn't open file folder.pal")) << log.text();
}

TEST_F(Palette16Test, HeaderReaderOpensThroughTheFileLayer) {
  // A mark in the first of the unread header bytes.
  write_file_bytes("some.pal", flipped(pal_lump(records(3)), 4, 0x55));
  int32_t fh = 0, count = 0, headersize = 0;
  ASSERT_TRUE(OPEN_PAL_AND_READ_HEADER("some.pal", fh, count, headersize));
  EXPECT_EQ(openfile_filename(fh), "some.pal");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(headersize, 16);
  Palette16* p0 = PALETTE16_LOAD_PAL_SINGLE(fh);  // the 16 bytes after the 4 header bytes read
  EXPECT_EQ(p0->col[0], 0x55);
  PALETTE16_UNLOAD(&p0);
  EXPECT_EQ(lazyclose(fh), 0);

  // The uncached load closes lazily too: the entry stays for the next open.
  Palette16* p1 = PALETTE16_LOAD_PAL_UNCACHED("some.pal", 1);
  EXPECT_EQ(colours(p1), colours(record(1)));
  PALETTE16_UNLOAD(&p1);
  EXPECT_EQ(openfile_filename(fh), "some.pal");
  int32_t again = 0;
  ASSERT_TRUE(OPEN_PAL_AND_READ_HEADER("some.pal", again, count, headersize));
  EXPECT_EQ(again, fh);
  EXPECT_EQ(lazyclose(again), 0);

  write_file_bytes("old.pal", old_pal_lump(records(1)));
  int32_t old = 0;
  ASSERT_TRUE(OPEN_PAL_AND_READ_HEADER("old.pal", old, count, headersize));
  EXPECT_EQ(count, 100);
  EXPECT_EQ(headersize, 7);
  EXPECT_NE(old, fh);
  lazyclose(old);

  int32_t untouched = -5;
  count = headersize = -5;
  EXPECT_FALSE(OPEN_PAL_AND_READ_HEADER("missing.pal", untouched, count, headersize));
  EXPECT_EQ(untouched, -5);
  EXPECT_EQ(count, -5);
}

TEST_F(Palette16Test, MixNMatchRoundsHalvesToEven) {
  struct Case {
    const char* name;
    uint32_t colour;
    double fraction;
    int32_t mode;
    double scale;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"nothing of the colour", 0xFF808080, 0.0, 0, 1.0, {1, 10, 100, 255}},
      {"half of grey 4", 0xFF040404, 0.5, 0, 1.0, {2, 7, 52, 130}},  // 2.5 -> 2, 129.5 -> 130
      {"brightened", 0xFF000000, 0.0, 0, 2.0, {2, 20, 200, 255}},
      {"multiply by white", 0xFFFFFFFF, 1.0, 1, 1.0, {1, 10, 100, 255}},
      {"multiply half to black", 0xFF000000, 0.5, 1, 1.0, {1, 5, 50, 128}},  // 0.5 -> 0 -> never 0
      {"unknown mode", 0xFFFFFFFF, 0.5, 2, 1.0, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Palette16* pal = PALETTE16_NEW_FROM_INDICES({1, 10, 100, 255});
    pal->col[4] = 77;  // beyond numcolors: untouched
    RGBcolor colour;
    colour.col = c.colour;
    PALETTE16_MIX_N_MATCH(pal, colour, c.fraction, c.mode, c.scale);
    EXPECT_EQ(colours(pal), c.expected);
    EXPECT_EQ(pal->col[4], 77);
    PALETTE16_UNLOAD(&pal);
  }
}

TEST_F(Palette16Test, TransformToGrey) {
  RGBcolor special;
  special.col = 0xFF0A141E;  // red 10, green 20, blue 30
  set_grey_masterpal(200, special);
  const std::pair<int32_t, int> cases[] = {{0, 18}, {1, 30}, {2, 54}, {3, 200}};
  for (auto [transform, expected] : cases) {
    SCOPED_TRACE(transform);
    Palette16* pal = PALETTE16_NEW_FROM_INDICES({200});
    PALETTE16_TRANSFORM_N_MATCH(pal, transform);
    EXPECT_EQ(pal->col[0], expected);
    PALETTE16_UNLOAD(&pal);
  }
}

TEST_F(Palette16Test, FindPaletteMapping) {
  RGBcolor pal[256];
  for (int i = 0; i < 256; i++) pal[i].col = 0xFF000000u | i << 16 | i << 8 | i;
  pal[200].col = pal[201].col = 0xFF0A141E;
  auto rgb = [](uint32_t c) {
    RGBcolor col;
    col.col = 0xFF000000u | c;
    return col;
  };
  std::vector<RGBcolor> image = {rgb(0x0A141E), rgb(0x323232), rgb(0x070707), rgb(0x000000)};
  std::vector<int32_t> indices = {201, 3, -1, 0, 99};
  FIND_PALETTE_MAPPING(image, pal, indices, 1);
  // An exact hint is kept; otherwise the nearest from the first index up.
  EXPECT_EQ(indices, (std::vector<int32_t>{201, 50, 7, 1, 99}));
}

}  // namespace
