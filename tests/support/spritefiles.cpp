/*
 * Makes sprite data for tests in two ways: by hand, as raw bytes or Trees whose contents the test
 * controls in full, and through the project's own writers. Pixel buffers from one pattern function
 * can feed the pt and page lumps as well as Frame arrays. The spec structs become Trees node by
 * node, so a test can leave out or add nodes. A frame of the wrong size fails the test but doesn't
 * stop the function building the rest.
 */
#include "support/spritefiles.h"

#include "gfx/frame.h"
#include "os/filelayer.h"
#include "sprites/rgfx.h"
#include "sprites/spriteload.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// With seed 0 and modulo 16, pixel (3, 2) is (21 + 6) % 16 = 11. The modulo must not be 0, and
// above 256 the cast to a byte would wrap.
FramePixels pattern_pixels(int32_t w, int32_t h, int32_t seed, int32_t modulo) {
  FramePixels px(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++)
      px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x * 7 + y * 3 + seed) % modulo);
  return px;
}

std::string pt_lump(int32_t w, int32_t h, const std::vector<std::vector<FramePixels>>& records) {
  std::string out;
  for (const auto& record : records) {
    for (const FramePixels& px : record) {
      EXPECT_EQ(px.size(), static_cast<size_t>(w) * h) << "pt_lump: frame of the wrong size";
      // EXPECT doesn't return, so the frame is skipped here to avoid reading past its end.
      if (px.size() != static_cast<size_t>(w) * h) continue;
      for (int32_t x = 0; x < w; x++)
        for (int32_t y = 0; y < h; y += 2) {
          uint8_t hi = px[static_cast<size_t>(y) * w + x] & 15;
          // An odd height leaves the last low nibble 0, so a 3 x 3 frame takes 3 * 2 = 6 bytes.
          // Pixels 5 over 9 give the byte 0x59.
          uint8_t lo = y + 1 < h ? px[static_cast<size_t>(y + 1) * w + x] & 15 : 0;
          out.push_back(static_cast<char>(hi << 4 | lo));
        }
    }
  }
  return out;
}

std::string mxs_lump(const std::vector<FramePixels>& pages) {
  const std::string scratch = "spritefiles_scratch.mxs";
  // Starts without a scratch file, so that the bytes read back come from these pages alone.
  std::remove(scratch.c_str());
  for (size_t n = 0; n < pages.size(); n++) {
    Frame* page = frames_from_pixels(320, 200, {pages[n]});
    STOREMXS(scratch, static_cast<int32_t>(n), page);
    FRAME_UNLOAD(&page);
  }
  // Files still held open must be closed before the scratch file is read back and deleted.
  close_lazily_closed_files();
  std::string bytes = read_file_bytes(scratch);
  std::remove(scratch.c_str());
  return bytes;
}

FramesetSpec frameset_spec(int64_t w, int64_t h, int64_t bits, const std::vector<int64_t>& ids) {
  FramesetSpec shape;
  shape.w = w;
  shape.h = h;
  shape.bits = bits;
  int32_t seed = 0;
  for (int64_t id : ids) {
    // The bits are multiplied out before the division: 4 x 3 pixels at 4 bits make 48 / 8 = 6
    // bytes.
    std::string image(static_cast<size_t>(w * h * bits / 8), '\0');
    // The seed grows by one per frame, so neighbouring frames get different images even when their
    // ids are equal.
    for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<char>((i * 13 + seed) % 251);
    shape.frames.push_back({id, image});
    seed++;
  }
  return shape;
}

Tree frameset_tree(const FramesetSpec& shape) {
  std::vector<Tree> children = {Tree{"w", shape.w}, Tree{"h", shape.h}, Tree{"format", shape.format}};
  // Unset optionals produce no node at all, which differs from a node holding 0 or an empty
  // string.
  if (shape.bits) children.push_back(Tree{"bits", *shape.bits});
  for (const FrameSpec& f : shape.frames) {
    std::vector<Tree> fc;
    if (f.id) fc.push_back(Tree{"id", *f.id});
    if (f.image) fc.push_back(Tree{"image", *f.image});
    children.push_back(Tree{"frame", fc});
  }
  return Tree{"frameset", children};
}

Tree rgfx_tree(const std::vector<SpritesetSpec>& sets, std::vector<Tree> root_extra,
               std::optional<int64_t> version, const std::string& root) {
  std::vector<Tree> setnodes;
  for (const SpritesetSpec& s : sets) {
    std::vector<Tree> c = {frameset_tree(s.frames)};
    if (s.defpal) c.push_back(Tree{"defpal", *s.defpal});
    for (const Tree& t : s.extra) c.push_back(t);
    setnodes.push_back(Tree{"spriteset", s.id, c});
  }
  std::vector<Tree> children;
  if (version) children.push_back(Tree{"version", *version});
  children.push_back(Tree{"spritesets", setnodes});
  for (Tree& t : root_extra) children.push_back(std::move(t));
  return Tree{root, children};
}

Frame* frames_from_pixels(int32_t w, int32_t h, const std::vector<FramePixels>& frames) {
  Frame* fr = FRAME_NEW(w, h, static_cast<int32_t>(frames.size()), true);
  if (!fr) return nullptr;
  for (size_t i = 0; i < frames.size(); i++) {
    EXPECT_EQ(frames[i].size(), static_cast<size_t>(w) * h) << "frames_from_pixels: bad frame size";
    if (frames[i].size() != static_cast<size_t>(w) * h) continue;
    // Copied row by row because the frame's pitch may be larger than w.
    for (int32_t y = 0; y < h; y++)
      std::memcpy(fr[i].image + static_cast<size_t>(y) * fr[i].pitch,
                  frames[i].data() + static_cast<size_t>(y) * w, w);
  }
  return fr;
}

// The frames are only passed to the writer; this function doesn't unload them.
void write_rgfx_file(const std::string& path, int32_t sprtype,
                     const std::vector<std::pair<int32_t, Frame*>>& sets) {
  RELOAD::Doc* doc = RGFX_CREATE_DOC();
  for (const auto& [record, frames] : sets) RGFX_SAVE_SPRITESET(doc, frames, sprtype, record, -1);
  EXPECT_TRUE(RELOAD::SERIALIZEBIN(path, doc)) << "write_rgfx_file: " << path;
  RELOAD::FREEDOCUMENT(doc);
}
