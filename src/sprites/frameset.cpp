/*
 * Converts between frame arrays and "frameset" nodes of raw pixel rows. FRAMESET_FROM_NODE checks
 * the header's numbers against the data present before it allocates, then has READ_FRAME_NODE fill
 * one frame per child, passing the last accepted id along. A frame that can't be read stays blank
 * and doesn't fail the set. FRAMESET_TO_NODE writes the header and has WRITE_FRAME_NODE store each
 * image's rows without the gaps their pitch leaves in memory.
 */
#include "sprites/frameset.h"

#include "gfx/frame.h"
#include "gfx/surface.h"
#include "os/debug.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace RELOAD;

namespace {

// Pixel bytes an array may hold beyond the image bytes its nodes carry, so a
// damaged frame still loads blank while a small file can't claim gigabytes.
constexpr int64_t kBlankAllowance = int64_t{16} << 20;

std::string num(int64_t v) { return std::to_string(v); }

// Bytes of the "image" child's string, 0 when there is none.
int64_t image_bytes(Node* frame_node) {
  Node* image = FIRSTCHILD(frame_node, "image");
  return image && NODETYPE(image) == ntString ? GETZSTRINGSIZE(image) : 0;
}

// A blank 32-bit Surface for a frame whose image could not be read.
void give_blank_surface(Frame* fr) {
  Surface* surf = nullptr;
  if (gfx_surfaceCreate(fr->w, fr->h, SF_32bit, SU_Def, &surf) != 0 || !surf) return;
  // pitch counts pixels, not bytes, hence the factor 4.
  std::memset(surf->pixels, 0, static_cast<size_t>(int64_t{surf->pitch} * surf->height * 4));
  INIT_FRAME_WITH_SURFACE(fr, surf);
  gfx_surfaceDestroy(&surf);
}

}  // namespace

Frame* FRAMESET_FROM_NODE(Node* frameset) {
  int64_t format = GETCHILDNODEINT(frameset, "format", 0);
  int64_t bits = GETCHILDNODEINT(frameset, "bits", 8);
  int64_t w = GETCHILDNODEINT(frameset, "w", 0);
  int64_t h = GETCHILDNODEINT(frameset, "h", 0);
  int32_t count = COUNTCHILDREN(frameset, "frame");
  if (format != 0) {
    debugc(errShowError, "FRAMESET_FROM_NODE: unsupported data format " + num(format));
    return nullptr;
  }
  if (count < 1) {
    debugc(errShowError, "FRAMESET_FROM_NODE: no frames!");
    return nullptr;
  }
  if (w < 1 || h < 1 || w > kMaxFramesetSize || h > kMaxFramesetSize) {
    debugc(errShowError, "FRAMESET_FROM_NODE: bad size " + num(w) + "," + num(h));
    return nullptr;
  }
  if (bits != 8 && bits != 32) {
    showerror(("frameset_from_node: Unsupported graphics bitdepth " + num(bits)).c_str(), false,
              false);
    return nullptr;
  }
  // The size limit keeps this at or below 4096 * 4096 * 4 = 2^26 bytes, so the product with a
  // 32-bit count below fits in 64 bits.
  int64_t frame_bytes = w * h * (bits / 8);
  int64_t present = 0;
  for (Node* ch = FIRSTCHILD(frameset, "frame"); ch; ch = NEXTSIBLING(ch, "frame"))
    present += image_bytes(ch);
  // One frame passes at any accepted size. Beyond that, blanks are bounded: an 8-bit set of 100 by
  // 100 frames without images passes with 1677 frames (16770000 bytes) and fails with 1678.
  if (frame_bytes * count > present + std::max(frame_bytes, kBlankAllowance)) {
    debugc(errShowError, "FRAMESET_FROM_NODE: image data missing for " + num(count) +
                             " frames of " + num(w) + "," + num(h));
    return nullptr;
  }
  Frame* frames = FRAME_NEW(static_cast<int32_t>(w), static_cast<int32_t>(h), count, bits == 8,
                            false, false, bits == 32);
  if (!frames) return nullptr;
  // Below the lowest normal id, so that a first frame with id 0 is accepted.
  int32_t lastid = -1;
  int32_t i = 0;
  for (Node* ch = FIRSTCHILD(frameset, "frame"); ch && i < count; ch = NEXTSIBLING(ch, "frame"))
    READ_FRAME_NODE(&frames[i++], ch, static_cast<int32_t>(bits), lastid);
  // READ_FRAME_NODE leaves a 32-bit frame without a surface when its node is bad. If even a blank
  // one can't be made, the whole array is given up.
  if (bits == 32) {
    for (int32_t k = 0; k < count; k++) {
      if (!frames[k].surface) give_blank_surface(&frames[k]);
      if (!frames[k].surface) {
        FRAME_FREEMEM(frames);
        return nullptr;
      }
    }
  }
  return frames;
}

void READ_FRAME_NODE(Frame* fr, Node* frame_node, int32_t bits, int32_t& lastid) {
  // Without an "id" child the frame keeps the id it already has.
  int32_t id = static_cast<int32_t>(GETCHILDNODEINT(frame_node, "id", fr->frameid));
  fr->frameid = id;
  // Ids must rise but may have gaps: of 0, 5, 3, 6 the 3 is refused, and as lastid stays 5 the 6
  // is accepted.
  if (id <= lastid) {
    debugc(errShowError, "READ_FRAME_NODE: corrupt .rgfx file; frameids not in order: " +
                             num(id) + " follows " + num(lastid));
    return;
  }
  // Set before the image is checked, so a frame with a bad image still counts in the order.
  lastid = id;
  Node* image = FIRSTCHILD(frame_node, "image");
  int64_t length = image_bytes(frame_node);
  int64_t expected = int64_t{fr->w} * fr->h * bits / 8;
  if (!image || NODETYPE(image) != ntString || length != expected) {
    showerror(("frame_from_node: Couldn't load image; data missing or bad length (" + num(length) +
               " for " + num(fr->w) + "," + num(fr->h) + ", bitdepth=" + num(bits) + ")")
                  .c_str(),
              false, false);
    return;
  }
  const char* data = GETZSTRING(image);
  if (bits == 8) {
    // Rows are w bytes apart in the node and pitch bytes apart in the frame: with w 10 and pitch
    // 16, row 2 is copied from offset 20 to offset 32.
    for (int32_t y = 0; y < fr->h; y++)
      std::memcpy(fr->image + int64_t{y} * fr->pitch, data + int64_t{y} * fr->w, fr->w);
    return;
  }
  Surface* surf = nullptr;
  if (gfx_surfaceCreate(fr->w, fr->h, SF_32bit, SU_Def, &surf) != 0 || !surf) return;
  for (int32_t y = 0; y < fr->h; y++)
    std::memcpy(surf->pixels32 + int64_t{y} * surf->pitch, data + int64_t{y} * fr->w * 4,
                static_cast<size_t>(fr->w) * 4);
  INIT_FRAME_WITH_SURFACE(fr, surf);
  gfx_surfaceDestroy(&surf);
}

Node* FRAMESET_TO_NODE(Frame* first, Node* parent) {
  if (!first) return nullptr;
  if (first->arrayelem) {
    showbug("frameset_to_node: not first Frame in array");
    return nullptr;
  }
  Node* node = APPENDCHILDNODE(parent, "frameset");
  if (!node) return nullptr;
  APPENDCHILDNODE(node, "w", first->w);
  APPENDCHILDNODE(node, "h", first->h);
  APPENDCHILDNODE(node, "format", 0);
  if (first->mask) DEBUG("WARNING: frameset_to_node can't save masks");
  // The first frame's depth stands for the whole array; a frame of another depth is written as
  // zero bytes.
  int32_t bits = first->surface && first->surface->format == SF_32bit ? 32 : 8;
  APPENDCHILDNODE(node, "bits", bits);
  for (int32_t i = 0; i < first->arraylen; i++) WRITE_FRAME_NODE(&first[i], node, bits);
  return node;
}

void WRITE_FRAME_NODE(const Frame* fr, Node* frameset, int32_t bits) {
  Node* node = APPENDCHILDNODE(frameset, "frame");
  if (!node) return;
  APPENDCHILDNODE(node, "id", fr->frameid);
  int32_t bpp = bits / 8;
  int64_t row = int64_t{fr->w} * bpp;
  int64_t length = row * fr->h;
  // Tested in 64 bits before the cast to int32_t below. The "frame" node then stays behind with an
  // id and no image.
  if (length > INT32_MAX) {
    showbug("write_frame_node: frame too large " + num(fr->w) + "," + num(fr->h));
    return;
  }
  Node* image = APPENDCHILDNODE(node, "image");
  // Gives the node a buffer of the full length, into which the rows are then written directly.
  SETCONTENT(image, nullptr, static_cast<int32_t>(length));
  char* out = GETZSTRING(image);
  if (!out) return;
  const Surface* surf = fr->surface;
  for (int32_t y = 0; y < fr->h; y++) {
    char* dest = out + y * row;
    if (surf && surf->pixels) {
      int64_t surf_bpp = surf->format == SF_32bit ? 4 : 1;
      if (surf_bpp != bpp) continue;  // rows stay zero
      std::memcpy(dest, static_cast<const uint8_t*>(surf->pixels) + y * surf->pitch * surf_bpp,
                  static_cast<size_t>(row));
    } else if (fr->image && bpp == 1) {
      std::memcpy(dest, fr->image + int64_t{y} * fr->pitch, static_cast<size_t>(row));
    }
  }
}
