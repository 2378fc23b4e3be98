/*
 * Reads framesets out of document nodes, writes them back, and checks pixels, ids and logged
 * messages. The specs are turned into trees and documents, which FRAMESET_FROM_NODE reads and
 * FRAMESET_TO_NODE produces again. Damage has two grades: a bad header or absent pixel data
 * refuses the whole set with a null result, while a single bad frame is blanked and the rest load.
 * The caller owns the returned array and releases it through its first frame.
 */
#include "sprites/frameset.h"

#include "gfx/surface.h"
#include "sprites/spritetest.h"
#include "support/spritefiles.h"

#include <algorithm>
#include <cstring>

namespace {

using FramesetTest = SpriteTest;

// The first "frameset" found below a document made from the tree.
struct Loaded {
  DocumentPtr doc;
  Frame* frames = nullptr;
  explicit Loaded(const FramesetSpec& shape) : doc(make_document(frameset_tree(shape))) {
    frames = FRAMESET_FROM_NODE(RELOAD::DOCUMENTROOT(doc.get()));
  }
  // This also runs when an ASSERT leaves the loop early, and the document goes after the frames.
  ~Loaded() { FRAME_UNLOAD(&frames); }
};

TEST_F(FramesetTest, RefusesBadFramesetsAndBlanksBadFrames) {
  FramesetSpec nobits = frameset_spec(20, 20, 8, {0, 1});
  // A set without a bit depth is read as 8-bit, as the pixel comparison below shows.
  nobits.bits.reset();
  // 4096 is the largest side accepted, so 4097 is the first size refused.
  FramesetSpec wide = frameset_spec(4097, 16, 8, {0});
  FramesetSpec format1 = frameset_spec(2, 2, 8, {0});
  format1.format = 1;
  FramesetSpec bits16 = frameset_spec(2, 2, 16, {0});
  FramesetSpec noframes = frameset_spec(2, 2, 8, {});
  FramesetSpec repeated = frameset_spec(4, 4, 8, {0, 100, 100});
  // Ids must rise, and the first is compared with -1, hence the message "-1 follows -1".
  FramesetSpec negative = frameset_spec(4, 4, 8, {-1, 3});
  FramesetSpec shortimage = frameset_spec(20, 20, 8, {0});
  // One byte short of 20 * 20 = 400 gives the 399 in the message.
  shortimage.frames[0].image->pop_back();
  // 300 frames of 4096x4096 claimed by a document holding no pixels.
  FramesetSpec empty_claim = frameset_spec(4096, 4096, 32, {});
  // At four bytes a pixel each frame would take 64 MiB, nearly 19 GiB for all 300, so the set must
  // be refused as a whole.
  for (int i = 0; i < 300; i++) empty_claim.frames.push_back({i, std::nullopt});
  struct Case {
    const char* name;
    FramesetSpec shape;
    bool loads;
    std::vector<int> blank;  // frames left blank
    std::string message;
  } cases[] = {
      {"no bits", nobits, true, {}, ""},
      {"4096 square", frameset_spec(4096, 4096, 8, {0}), true, {}, ""},
      {"size 4097", wide, false, {}, "FRAMESET_FROM_NODE: bad size 4097,16"},
      {"format 1", format1, false, {}, "FRAMESET_FROM_NODE: unsupported data format 1"},
      {"16 bits", bits16, false, {}, "frameset_from_node: Unsupported graphics bitdepth 16"},
      {"no frames", noframes, false, {}, "FRAMESET_FROM_NODE: no frames!"},
      {"ids 0,100,100", repeated, true, {2},
       "READ_FRAME_NODE: corrupt .rgfx file; frameids not in order: 100 follows 100"},
      {"first id -1", negative, true, {0},
       "READ_FRAME_NODE: corrupt .rgfx file; frameids not in order: -1 follows -1"},
      {"short image", shortimage, true, {0},
       "frame_from_node: Couldn't load image; data missing or bad length (399 for 20,20, "
       "bitdepth=8)"},
      {"pixels claimed but absent", empty_claim, false, {},
       "FRAMESET_FROM_NODE: image data missing for 300 frames of 4096,4096"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogWatch log;
    Loaded l(c.shape);
    ASSERT_EQ(l.frames != nullptr, c.loads);
    if (!c.message.empty()) {
      EXPECT_TRUE(log.has(c.message)) << log.text();
    }
    if (!l.frames) continue;
    ASSERT_EQ(l.frames->arraylen, static_cast<int32_t>(c.shape.frames.size()));
    for (int i = 0; i < l.frames->arraylen; i++) {
      bool blank = std::find(c.blank.begin(), c.blank.end(), i) != c.blank.end();
      // A frame without an image would make this dereference invalid; the one case that has such
      // frames is refused and has already been skipped.
      const std::string& image = *c.shape.frames[i].image;
      // One byte a pixel is enough because the cases that load are all 8-bit.
      std::string got(reinterpret_cast<const char*>(pixels(&l.frames[i]).data()),
                      static_cast<size_t>(l.frames->w) * l.frames->h);
      if (blank)
        EXPECT_EQ(got, std::string(got.size(), '\0')) << "frame " << i;
      else
        EXPECT_EQ(got, image) << "frame " << i;
      // A blanked frame keeps the id it was stored with, even a repeated 100 or -1.
      EXPECT_EQ(l.frames[i].frameid, *c.shape.frames[i].id);
    }
  }
}

// Frames read, written back and compared byte for byte; 32-bit frames keep
// their pixels and ids.
TEST_F(FramesetTest, RoundTripsEightAndThirtyTwoBitFramesets) {
  for (int bits : {8, 32}) {
    SCOPED_TRACE(bits);
    Tree tree = frameset_tree(frameset_spec(5, 3, bits, {0, 1, 100}));
    DocumentPtr doc = make_document(Tree{"root", {tree}});
    Frame* frames = FRAMESET_FROM_NODE(RELOAD::FIRSTCHILD(RELOAD::DOCUMENTROOT(doc.get())));
    ASSERT_NE(frames, nullptr);
    // 32-bit frames keep their pixels in a surface; 8-bit frames have none.
    EXPECT_EQ(frames->surface != nullptr, bits == 32);
    DocumentPtr out = make_document(Tree{"root"});
    ASSERT_NE(FRAMESET_TO_NODE(frames, RELOAD::DOCUMENTROOT(out.get())), nullptr);
    EXPECT_EQ(reload_lump(Tree{"root", {tree}}),
              [&] {
                RELOAD::SERIALIZEBIN("out.reld", out.get());
                // The file may still be open after serializing, so it is closed before its bytes
                // are read.
                close_lazily_closed_files();
                return read_file_bytes("out.reld");
              }());
    FRAME_UNLOAD(&frames);
  }
}

TEST_F(FramesetTest, WritingDropsMasksWithAWarningAndRefusesLaterElements) {
  Frame* frames = frames_from_pixels(2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  FRAME_ADD_MASK(frames);
  DocumentPtr out = make_document(Tree{"root"});
  RELOAD::Node* root = RELOAD::DOCUMENTROOT(out.get());
  LogWatch log;
  RELOAD::Node* node = FRAMESET_TO_NODE(frames, root);
  ASSERT_NE(node, nullptr);
  // Two masked frames give one warning for the set, not one each.
  EXPECT_EQ(log_count("WARNING: frameset_to_node can't save masks"), 1);
  EXPECT_EQ(RELOAD::GETCHILDNODEINT(node, "bits"), 8);
  EXPECT_EQ(RELOAD::COUNTCHILDREN(node, "frame"), 2);
  // The whole array is written from its first frame, so a pointer to a later element is refused
  // and nothing is returned.
  EXPECT_EQ(FRAMESET_TO_NODE(&frames[1], root), nullptr);
  EXPECT_TRUE(log.has("frameset_to_node: not first Frame in array"));
  FRAME_UNLOAD(&frames);
}

}  // namespace
