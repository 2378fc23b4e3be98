/*
 * Checks sprite sets: finding animations by name and variant, turning frame ids into array
 * indices, reading and writing animations as RELOAD nodes, and the global animations used for a
 * sprite type. The tests build sets in memory, from small documents or from lump files in the
 * fixture's folder, then compare the results and the logged messages. Sets that stand alone are
 * released with SPRITESET_UNLOAD, while the one made for a frame array is left to FRAME_UNLOAD.
 */
#include "sprites/spriteset.h"

#include "formats/reloadext.h"
#include "gfx/allmodex.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

namespace {

using SpritesetTest = SpriteTest;
using namespace RELOAD;

TEST_F(SpritesetTest, FindAnimationPrefersExactThenVariantThenPlain) {
  SPRITESET* s = EMPTY_SPRITESET();
  NEW_ANIMATION(s, "walk", "");          // 0
  NEW_ANIMATION(s, "walk", "left");      // 1
  NEW_ANIMATION(s, "walk", "right");     // 2
  NEW_ANIMATION(s, "walk", "");          // 3
  NEW_ANIMATION(s, "idle", "up");        // 4
  NEW_ANIMATION(s, "Walk", "down");      // 5
  // Turns the found pointer into a position in the vector, with -1 for no match, so the
  // expectations can tell entries with equal names apart.
  auto index = [&](const char* request) -> int {
    Animation* a = FIND_ANIMATION(s, request);
    return a ? static_cast<int>(a - s->animations.data()) : -1;
  };
  // Entries 0 and 3 are both plain "walk"; the first one wins.
  EXPECT_EQ(index("walk"), 0);
  EXPECT_EQ(index("walk left"), 1);
  // Entry 5 has the variant "down" but is named "Walk", and case matters, so there is no exact
  // match. The lookup then takes a "walk" with some other variant (1 or 2) ahead of the plain
  // entries 0 and 3.
  EXPECT_EQ(index("walk down"), 2);  // the last with another variant
  // A request without a variant still finds an animation that exists only with one.
  EXPECT_EQ(index("idle"), 4);
  EXPECT_EQ(index("run"), -1);
  SPRITESET_UNLOAD(s);
}

TEST_F(SpritesetTest, FrameIdsToIndicesAndDescription) {
  Frame* fr = FRAME_NEW(2, 2, 5, true);
  int32_t ids[] = {0, 1, 100, 101, 200};
  for (int i = 0; i < 5; i++) fr[i].frameid = ids[i];
  // Id 150 is not in the array, so the result is the last frame with a smaller id: 101, at index
  // 3. With the exact flag the same id gives -1. An id below the first, such as -5, gives frame 0.
  EXPECT_EQ(FRAMEID_TO_FRAME(fr, 150), 3);
  EXPECT_EQ(FRAMEID_TO_FRAME(fr, 150, true), -1);
  EXPECT_EQ(FRAMEID_TO_FRAME(fr, -5), 0);
  EXPECT_EQ(FRAMEID_TO_FRAME(fr, 200, true), 4);
  SPRITESET* s = SPRITESET_FOR_FRAME(fr);
  NEW_ANIMATION(s, "a");
  NEW_ANIMATION(s, "b");
  EXPECT_EQ(DESCRIBE(s), "spriteset:<5 frames: 0x" + HEXPTR(fr) + ", 2 animations>");
  EXPECT_NE(FRAME_DESCRIBE(fr).find(DESCRIBE(s)), std::string::npos);
  LogWatch log;
  // A set may only be attached to the first frame of an array. Given the second one, the
  // constructor logs an error and links neither side to the other.
  SPRITESET bad(&fr[1]);
  EXPECT_TRUE(log.has("SPRITESET.constructor: need first Frame in array"));
  EXPECT_EQ(bad.frames, nullptr);
  EXPECT_EQ(fr[1].sprset, nullptr);
  FRAME_UNLOAD(&fr);
}

TEST_F(SpritesetTest, AnimationNodesRoundTripAndSkipBadEntries) {
  Tree anims{"animations",
             {Tree{"anim", {Tree{"name", "walk"}, Tree{"variant", "left"},
                            Tree{"ops", {Tree{"frame", {Tree{"arg1", 100}}}, Tree{"wait", {Tree{"arg1", 110}}},
                                         Tree{"setoffset", {Tree{"arg1", -3}, Tree{"arg2", 4}}},
                                         Tree{"repeat"}}}}},
              Tree{"anim", {Tree{"name", "idle"}, Tree{"ops", {Tree{"frame", {Tree{"arg1", 0}}}}}}}}};
  DocumentPtr doc = make_document(Tree{"set", {anims}});
  SPRITESET* s = EMPTY_SPRITESET();
  LOAD_ANIMATIONS_NODE(DOCUMENTROOT(doc.get()), s);
  ASSERT_EQ(s->animations.size(), 2u);
  EXPECT_EQ(s->animations[0].variant, "left");
  ASSERT_EQ(s->animations[0].ops.size(), 4u);
  EXPECT_EQ(s->animations[0].ops[2].arg2, 4);
  EXPECT_EQ(s->animations[0].ops[3].type, animOpRepeat);
  EXPECT_EQ(s->animations[1].ops[0].arg1, 0);

  // Saved again: the explicit zero argument is dropped, so compare with a
  // tree without it.
  Tree expected = anims;
  // The path leads to the second animation (idle), its ops, and the single frame op, whose only
  // child is the zero arg1.
  expected.children[1].children[1].children[0].children.clear();
  DocumentPtr out = make_document(Tree{"set"});
  SAVE_ANIMATIONS_NODE(DOCUMENTROOT(out.get()), s);
  DocumentPtr want = make_document(Tree{"set", {expected}});
  EXPECT_TRUE(EXT::COMPARENODES(DOCUMENTROOT(out.get()), DOCUMENTROOT(want.get()), true, true));

  // Damaged entries: each drops what the reader can't use.
  Tree damaged{"animations",
               {Tree{"anim", {Tree{"ops"}}},
                Tree{"anim", {Tree{"name", "x"}}},
                Tree{"anim", {Tree{"name", "y"}, Tree{"ops", {Tree{"frame", {Tree{"arg1", 1}}}, Tree{"jump"},
                                                               Tree{"frame"}}}}},
                Tree{"other"}}};
  DocumentPtr bad = make_document(Tree{"set", {damaged}});
  LogWatch log;
  // The set still holds the two animations loaded above. Loading replaces them, so only "y"
  // remains. Of its ops just the first is kept: neither the unknown jump nor the frame after it
  // gets in.
  LOAD_ANIMATIONS_NODE(DOCUMENTROOT(bad.get()), s);
  ASSERT_EQ(s->animations.size(), 1u);
  EXPECT_EQ(s->animations[0].name, "y");
  EXPECT_EQ(s->animations[0].ops.size(), 1u);
  EXPECT_TRUE(log.has("Bad animation data: name missing"));
  EXPECT_TRUE(log.has("Unsupported animation data: 'ops' missing"));
  EXPECT_TRUE(log.has("Unsupport animation data: unknown anim op jump"));
  EXPECT_TRUE(log.has("in load_animations_node: unexpected node anims:/other"));

  // No "animations" child: unchanged; an empty one: emptied.
  DocumentPtr none = make_document(Tree{"set"});
  LOAD_ANIMATIONS_NODE(DOCUMENTROOT(none.get()), s);
  EXPECT_EQ(s->animations.size(), 1u);
  DocumentPtr empty = make_document(Tree{"set", {Tree{"animations"}}});
  LOAD_ANIMATIONS_NODE(DOCUMENTROOT(empty.get()), s);
  EXPECT_TRUE(s->animations.empty());
  SPRITESET_UNLOAD(s);
}

TEST_F(SpritesetTest, BuiltInGlobalAnimationsAndTheirSources) {
  SPRITESET* hero = DEFAULT_GLOBAL_ANIMATIONS(0);
  ASSERT_EQ(hero->animations.size(), 3u);
  EXPECT_EQ(hero->animations[1].name, "walk");
  EXPECT_EQ(hero->animations[1].ops.size(), 5u);
  EXPECT_EQ(hero->animations[2].ops.back().arg1, 0);
  EXPECT_EQ(NUM_FRAMES(hero), 1);
  SPRITESET_UNLOAD(hero);
  // A type with no built-in animations still yields a set to unload, not null.
  SPRITESET* walkabout = DEFAULT_GLOBAL_ANIMATIONS(4);
  EXPECT_TRUE(walkabout->animations.empty());
  SPRITESET_UNLOAD(walkabout);

  // A file without root animations gives none; a missing file the defaults.
  put("heroes.rgfx", reload_lump(rgfx_tree({})));
  EXPECT_EQ(LOAD_GLOBAL_ANIMATIONS_UNCACHED(0), nullptr);
  std::remove("heroes.rgfx");
  SPRITESET* defaults = LOAD_GLOBAL_ANIMATIONS_UNCACHED(0);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->animations.size(), 3u);

  // Reloading needs the file.
  LogWatch log;
  // A failed reload leaves the set as it was, with its three animations.
  RELOAD_GLOBAL_ANIMATIONS(defaults, 0);
  EXPECT_TRUE(log.has("RELOAD_GLOBAL_ANIMATIONS: failed"));
  EXPECT_EQ(defaults->animations.size(), 3u);
  put("heroes.rgfx",
      reload_lump(rgfx_tree({}, {Tree{"animations", {Tree{"anim", {Tree{"name", "z"}, Tree{"ops"}}}}}})));
  // A successful reload swaps the animations inside the same set, so pointers to the set stay
  // usable. An animation with an empty ops node is accepted; only a missing one is refused.
  RELOAD_GLOBAL_ANIMATIONS(defaults, 0);
  ASSERT_EQ(defaults->animations.size(), 1u);
  EXPECT_EQ(defaults->animations[0].name, "z");
  SPRITESET_UNLOAD(defaults);
}

}  // namespace
