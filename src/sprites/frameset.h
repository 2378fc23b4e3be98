// Frame arrays as "frameset" RELOAD nodes: the frame size, bit depth (8 or
// 32) and one "frame" child per frame with its id and raw pixels.
#pragma once

#include "formats/reload.h"

#include <cstdint>

struct Frame;

// Frame sizes accepted from a frameset, either way.
inline constexpr int32_t kMaxFramesetSize = 4096;

// A new frame array (refcount 1) or null (shown error). Frames whose id or
// image is bad stay blank.
Frame* FRAMESET_FROM_NODE(RELOAD::Node* frameset);
// Fills fr from one "frame" node; lastid is the id of the previous good frame
// (-1 before the first).
void READ_FRAME_NODE(Frame* fr, RELOAD::Node* frame_node, int32_t bits, int32_t& lastid);
// Appends a "frameset" child to parent holding the array from first; null
// when first is not element 0 of its array. Masks are not stored.
RELOAD::Node* FRAMESET_TO_NODE(Frame* first, RELOAD::Node* parent);
void WRITE_FRAME_NODE(const Frame* fr, RELOAD::Node* frameset, int32_t bits);
