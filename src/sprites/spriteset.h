// Sprite sets: the record hung on the first Frame of a sprite's array with its
// named animations and a counted link to its type's global animations; the
// animation op tables, frame ids and frame groups; the animation nodes of
// sprite-set files and the global animation sets kept in the sprite cache.
#pragma once

#include "formats/reload.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Frame;

enum AnimOpType : int32_t {
  animOpWait = 0,    // arg1: milliseconds
  animOpWaitMS = 1,  // arg1: milliseconds
  animOpFrame = 2,   // arg1: frame id
  animOpRepeat = 3,
  animOpSetOffset = 4,  // arg1, arg2: x, y
  animOpAddOffset = 5,  // arg1, arg2: x, y
  animOpLAST = 5,
};

// By op type: the names stored in sprite-set files, short names and captions.
extern const std::array<std::string, animOpLAST + 1> anim_op_names;
extern const std::array<std::string, animOpLAST + 1> anim_op_short_names;
extern const std::array<std::string, animOpLAST + 1> anim_op_captions;

struct AnimationOp {
  int32_t type;
  int32_t arg1;
  int32_t arg2;
};

struct Animation {
  std::string name;
  std::string variant;  // may be empty
  std::vector<AnimationOp> ops;
};

// Owned by the first Frame of its array (Frame::sprset) and freed with it.
struct SPRITESET {
  std::vector<Animation> animations;
  Frame* frames = nullptr;  // the first Frame of the owning array; not counted
  // A counted reference (through its frames) to the type's global animation
  // set, or null. Dropped when this record is destroyed.
  SPRITESET* global_animations = nullptr;

  // Attaches itself to first (which must be element 0 of its array, without a
  // sprite set); otherwise a shown bug and the record stays unattached.
  explicit SPRITESET(Frame* first);
  ~SPRITESET();
  SPRITESET(const SPRITESET&) = delete;
  SPRITESET& operator=(const SPRITESET&) = delete;
};

// The frame's sprite set, attaching a new empty one when it has none.
SPRITESET* SPRITESET_FOR_FRAME(Frame* first);
// A new sprite set on a new 1x1 array of one frame (refcount 1).
SPRITESET* EMPTY_SPRITESET();
// FRAME_LOAD (through the cache) and its sprite set; the caller holds one
// reference to the frames. Null when nothing loaded.
SPRITESET* SPRITESET_LOAD(int32_t sprtype, int32_t record);
void REFERENCE(SPRITESET* sprset);  // one more reference to its frames
// Drops one reference to its frames and nulls the pointer; null ignored.
void SPRITESET_UNLOAD(SPRITESET*& sprset);
int32_t NUM_FRAMES(const SPRITESET* sprset);
std::string DESCRIBE(const SPRITESET* sprset);

// Index of the frame with that id; else -1 when exact, or the last frame with
// a lower id (0 when none).
int32_t FRAMEID_TO_FRAME(const Frame* frames, int32_t frameid, bool exact = false);

// Appends an animation without ops; the pointer is valid until the next append.
Animation* NEW_ANIMATION(SPRITESET* sprset, const std::string& name,
                         const std::string& variant = "");
void APPEND(Animation* anim, int32_t type, int32_t arg1 = 0, int32_t arg2 = 0);
// "name" or "name variant": the exact pair, else the last of that name with
// another variant, else the first of that name without one; null when none.
Animation* FIND_ANIMATION(SPRITESET* sprset, const std::string& request);

// The first frame id and usual frame count of a group of frames.
struct FrameGroupInfo {
  int32_t frameid = 0;
  std::string name;
  int32_t default_num = 0;
  void SET(int32_t frameid_, const std::string& name_, int32_t default_num_) {
    frameid = frameid_;
    name = name_;
    default_num = default_num_;
  }
};

// ---------------------------------------------------------------------------
// Animation nodes

// Replaces sprset's animations by those of parent's `animations` child; no
// such child leaves them alone.
void LOAD_ANIMATIONS_NODE(RELOAD::Node* parent, SPRITESET* sprset);
void LOAD_ANIMATION_NODE(RELOAD::Node* anim_node, SPRITESET* sprset);
void SAVE_ANIMATIONS_NODE(RELOAD::Node* parent, const SPRITESET* sprset);
void SAVE_ANIMATION_NODE(RELOAD::Node* parent, const Animation& anim);

// ---------------------------------------------------------------------------
// Global animations

// Record number of a type's global animation set in the sprite cache.
inline constexpr int32_t kGlobalAnimRecord = 999999;

// A new frameless set with the document root's animations; null when the root
// has none.
SPRITESET* RGFX_LOAD_GLOBAL_ANIMATIONS(RELOAD::Doc* doc);
// The built-in global animations of the type (only the hero type has any).
SPRITESET* DEFAULT_GLOBAL_ANIMATIONS(int32_t sprtype);
// The type's global animation set from the sprite cache, loaded on first use
// from doc (when given) or the type's file; a counted reference or null.
SPRITESET* LOAD_GLOBAL_ANIMATIONS(int32_t sprtype, RELOAD::Doc* doc = nullptr);
SPRITESET* LOAD_GLOBAL_ANIMATIONS_UNCACHED(int32_t sprtype);
// Re-reads the type's file's global animations into sprset (live preview).
void RELOAD_GLOBAL_ANIMATIONS(SPRITESET* sprset, int32_t sprtype);
