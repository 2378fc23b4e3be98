/*
 * Checks how sprite sets are stored in rgfx documents and read back. The tests either build a
 * document node by node, to reach broken or odd files, or save frames into one and inspect the
 * nodes, ids and gen words that result. Old enemy types 1 to 3 share the ids of type 10, so their
 * records are reached through a translation table kept in the same document. Frames and documents
 * belong to the test, which frees them after use.
 */
#include "sprites/rgfx.h"

#include "formats/reloadext.h"
#include "sprites/spriteload.h"
#include "sprites/spriteset.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

namespace {

using RgfxTest = SpriteTest;
using namespace RELOAD;

// Each case is written under the file name that type 4 reads, then opened. The reason is looked
// for as part of the logged message, so a case may give just its beginning. Versions 0 and 1 open;
// 2 or none is refused.
TEST_F(RgfxTest, OpenChecksRootVersionAndSpritesets) {
  struct Case {
    const char* name;
    Tree tree;
    std::string reason;  // "" = opens
  } cases[] = {
      {"version 1", rgfx_tree({}), ""},
      {"version 0", rgfx_tree({}, {}, 0), ""},
      {"version 2", rgfx_tree({}, {}, 2), "Unsupported version 2 (Upgrade to a newer TARNWICK version)"},
      {"no version", rgfx_tree({}, {}, std::nullopt), "Unsupported version  (Upgrade"},
      {"upper-case root", rgfx_tree({}, {}, 1, "RGFX"), "Unexpected root 'RGFX' (Not an rgfx file!)"},
      {"no spritesets", Tree{"rgfx", {Tree{"version", 1}}}, "'spritesets' missing"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("walkabouts.rgfx", reload_lump(c.tree));
    LogWatch log;
    Doc* doc = RGFX_OPEN(4, true, 0);
    EXPECT_EQ(doc != nullptr, c.reason.empty());
    if (!c.reason.empty()) {
      EXPECT_TRUE(log.has("Unsupported graphics file walkabouts.rgfx - " + c.reason)) << log.text();
    }
    FREEDOCUMENT(doc);
  }
  std::remove("walkabouts.rgfx");
  // With the file gone, the second argument decides whether its absence is logged; the result is
  // null both ways. A file that exists but can't be parsed gets a different message.
  LogWatch log;
  EXPECT_EQ(RGFX_OPEN(4, false, 0), nullptr);
  EXPECT_FALSE(log.has("not found"));
  EXPECT_EQ(RGFX_OPEN(4, true, 0), nullptr);
  EXPECT_TRUE(log.has("./walkabouts.rgfx not found"));
  put("walkabouts.rgfx", "not a document");
  EXPECT_EQ(RGFX_OPEN(4, true, 0), nullptr);
  EXPECT_TRUE(log.has("Couldn't open graphics file ./walkabouts.rgfx"));
}

TEST_F(RgfxTest, OldEnemySetsGetIdsFromGenWord220AndTranslations) {
  Doc* doc = RGFX_CREATE_DOC();
  Frame* fr = frames_from_pixels(34, 34, {pattern_pixels(34, 34, 1)});
  // gen(220) holds the highest id in use, so -1 means none and the first save gets id 0. Type 1
  // record 5 is translated under key 1 * 1000000 + 5 = 1000005.
  gen(220) = -1;
  RGFX_SAVE_SPRITESET(doc, fr, 1, 5, -1);
  Node* set = RGFX_FIND_SPRITESET(doc, 1, 5);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(GETINTEGER(set), 0);
  EXPECT_EQ(gen(220), 0);
  EXPECT_EQ(EXT::NODEBYPATH(doc, "/backcompat_ids/key[1000005]/idx") != nullptr, true);
  EXPECT_EQ(READ_SPRITE_IDX_BACKCOMPAT_TRANSLATION(doc, 1, 5), 0);
  EXPECT_EQ(GETCHILDNODESTR(set, "info"), "Small Enemy 0");
  // The translation made by the first save is found again, so id 0 is kept. Taking a new id would
  // leave two sets and move gen(220) to 1.
  RGFX_SAVE_SPRITESET(doc, fr, 1, 5, -1);  // replaces the same set
  EXPECT_EQ(COUNTCHILDREN(FIRSTCHILD(DOCUMENTROOT(doc), "spritesets"), "spriteset"), 1);
  EXPECT_EQ(GETCHILDNODESTR(RGFX_FIND_SPRITESET(doc, 1, 5), "info"), "Small Enemy 5");
  EXPECT_EQ(gen(220), 0);

  // Type 10 looks ids up directly; types 1-3 only through translations.
  EXPECT_EQ(RGFX_FIND_SPRITESET(doc, 10, 0), RGFX_FIND_SPRITESET(doc, 1, 5));
  // Id 0 exists, but record 0 of type 1 has no translation, and the look-up doesn't fall back to
  // the raw id.
  EXPECT_EQ(RGFX_FIND_SPRITESET(doc, 1, 0), nullptr);
  ADD_SPRITE_IDX_BACKCOMPAT_TRANSLATION(doc, 1, 3, 7);
  ADD_SPRITE_IDX_BACKCOMPAT_TRANSLATION(doc, 2, 1, 8);
  // For the old types the count is the highest translated record plus one, whether or not the sets
  // exist: records 5 and 3 give 6, record 1 gives 2, no translation gives 0.
  EXPECT_EQ(RGFX_NUM_SPRITESETS(doc, 1), 6);
  EXPECT_EQ(RGFX_NUM_SPRITESETS(doc, 2), 2);
  EXPECT_EQ(RGFX_NUM_SPRITESETS(doc, 3), 0);
  EXPECT_EQ(RGFX_NUM_SPRITESETS(doc, 10), 1);
  FRAME_UNLOAD(&fr);
  FREEDOCUMENT(doc);
}

TEST_F(RgfxTest, DefaultPaletteIsStoredOnlyWhenKnown) {
  Doc* doc = RGFX_CREATE_DOC();
  Frame* fr = frames_from_pixels(2, 2, {{1, 2, 3, 4}});
  fr->defpal = 6;
  // The last argument picks the palette: -1 takes the frame's own defpal, 6 here; -2 writes no
  // defpal node although the frame has one; 3 is stored as given, in place of the frame's.
  RGFX_SAVE_SPRITESET(doc, fr, 8, 0, -1);
  RGFX_SAVE_SPRITESET(doc, fr, 8, 1, -2);
  RGFX_SAVE_SPRITESET(doc, fr, 8, 2, 3);
  EXPECT_EQ(GETCHILDNODEINT(RGFX_FIND_SPRITESET(doc, 8, 0), "defpal", -1), 6);
  EXPECT_FALSE(GETCHILDNODEEXISTS(RGFX_FIND_SPRITESET(doc, 8, 1), "defpal"));
  EXPECT_EQ(GETCHILDNODEINT(RGFX_FIND_SPRITESET(doc, 8, 2), "defpal", -1), 3);
  FRAME_UNLOAD(&fr);
  FREEDOCUMENT(doc);
}

// A file written by the writer, read, and written again is the same file;
// the loaded set carries its palette, ids, own and global animations.
TEST_F(RgfxTest, SpriteSetFilesRoundTrip) {
  Frame* fr = frames_from_pixels(20, 20, {pattern_pixels(20, 20, 1), pattern_pixels(20, 20, 2)});
  // An id unlike the array index shows that ids are stored, not rebuilt from position. The
  // animation's frame op refers to this id.
  fr[1].frameid = 100;
  fr->defpal = 4;
  Animation* a = NEW_ANIMATION(SPRITESET_FOR_FRAME(fr), "walk", "up");
  APPEND(a, animOpFrame, 100);
  APPEND(a, animOpWait, 55);
  APPEND(a, animOpRepeat);
  // The same frames go in as ids 0 and 3, leaving a gap, so loading 3 must go by id and not by
  // position.
  write_rgfx_file("walkabouts.rgfx", 4, {{0, fr}, {3, fr}});
  FRAME_UNLOAD(&fr);
  // Global animations at the root.
  Doc* doc = RGFX_OPEN(4, true, kLoadAll);
  ASSERT_NE(doc, nullptr);
  SPRITESET* globals = DEFAULT_GLOBAL_ANIMATIONS(0);
  SAVE_ANIMATIONS_NODE(DOCUMENTROOT(doc), globals);
  SPRITESET_UNLOAD(globals);
  ASSERT_TRUE(SERIALIZEBIN("walkabouts.rgfx", doc));
  FREEDOCUMENT(doc);
  close_lazily_closed_files();
  std::string first = read_file_bytes("walkabouts.rgfx");

  Frame* loaded = RGFX_LOAD_SPRITESET(4, 3, true);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(ids(loaded), (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(pixels(&loaded[1]), pattern_pixels(20, 20, 2));
  EXPECT_EQ(loaded->defpal, 4);
  ASSERT_NE(FIND_ANIMATION(loaded->sprset, "walk up"), nullptr);
  EXPECT_EQ(FIND_ANIMATION(loaded->sprset, "walk up")->ops.size(), 3u);
  ASSERT_NE(loaded->sprset->global_animations, nullptr);
  EXPECT_NE(FIND_ANIMATION(loaded->sprset->global_animations, "attack"), nullptr);

  // Equal bytes need the order of the first file: set 0, set 3, then the root animations. Those
  // are borrowed from loaded, so it must stay held until they are saved.
  Doc* again = RGFX_CREATE_DOC();
  Frame* zero = RGFX_LOAD_SPRITESET(4, 0, true);
  RGFX_SAVE_SPRITESET(again, zero, 4, 0, -1);
  RGFX_SAVE_SPRITESET(again, loaded, 4, 3, -1);
  SAVE_ANIMATIONS_NODE(DOCUMENTROOT(again), loaded->sprset->global_animations);
  ASSERT_TRUE(SERIALIZEBIN("again.rgfx", again));
  FREEDOCUMENT(again);
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes("again.rgfx"), first);
  FRAME_UNLOAD(&zero);
  FRAME_UNLOAD(&loaded);

  LogWatch log;
  EXPECT_EQ(RGFX_LOAD_SPRITESET(4, 9, true), nullptr);
  EXPECT_TRUE(log.has("rgfx spriteset 4/9 missing"));
}

TEST_F(RgfxTest, SetWithoutFramesetIsAShownError) {
  // The value 2 is the set's id, so the look-up succeeds and the load fails one step later, for
  // want of a frameset child.
  put("portraits.rgfx", reload_lump(Tree{"rgfx", {Tree{"version", 1},
                                                   Tree{"spritesets", {Tree{"spriteset", 2}}}}}));
  LogWatch log;
  Frame* fr = FRAME_LOAD(8, 2);  // falls back to the (missing) pt8 lump
  EXPECT_NE(fr, nullptr);
  EXPECT_TRUE(log.has("Can't load sprite 2: missing frameset data"));
  FRAME_UNLOAD(&fr);
}

}  // namespace
