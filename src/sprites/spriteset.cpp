/*
 * Attaches animation data to frame arrays and moves it to and from RELOAD nodes. A SPRITESET has
 * no reference count of its own: it hangs on the first Frame of its array, references are counted
 * there, and it goes when the array does. A type's global animations sit on a 1x1 placeholder
 * array, which lets the sprite cache hold and share them like any sprite. Loading looks in the
 * cache, then the sprite-set file, then the built-in defaults.
 */
#include "sprites/spriteset.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "sprites/rgfx.h"
#include "sprites/spritecache.h"
#include "sprites/spriteload.h"
#include "sprites/spritetypes.h"

using namespace RELOAD;

// Indexed by op type, so the order must follow the animOp constants. These strings are the node
// names in saved files; renaming one makes existing animations that use it unreadable.
const std::array<std::string, animOpLAST + 1> anim_op_names = {
    "wait", "waitms", "frame", "repeat", "setoffset", "addoffset"};
// Both wait ops have the same text here, so it can't be turned back into an op type.
const std::array<std::string, animOpLAST + 1> anim_op_short_names = {
    "wait", "wait", "frame", "repeat", "set offset", "add offset"};
const std::array<std::string, animOpLAST + 1> anim_op_captions = {
    "Wait (num frames)",      "Wait (seconds)",        "Set frame", "Repeat animation",
    "Move to offset (unimp)", "Add to offset (unimp)"};

// ---------------------------------------------------------------------------
// Sprite sets

SPRITESET::SPRITESET(Frame* first) {
  install_sprite_cache_hooks();  // so the Frame release frees this record
  // On refusal the record is left without frames, which is how SPRITESET_FOR_FRAME notices the
  // failure.
  if (!first || first->arrayelem) {
    debugc(errShowBug, "SPRITESET.constructor: need first Frame in array");
    return;
  }
  // An array has one record at most; pointers to the replaced one are invalid from here on.
  if (first->sprset && first->sprset != this) delete first->sprset;
  frames = first;
  first->sprset = this;
}

// Gives back only the reference on the shared global animations. The record's own frames are not
// released, since their release is what deletes the record.
SPRITESET::~SPRITESET() { SPRITESET_UNLOAD(global_animations); }

// Creates the record on first use and returns the same one afterwards. It adds no reference to the
// array.
SPRITESET* SPRITESET_FOR_FRAME(Frame* first) {
  if (first && first->sprset) return first->sprset;
  SPRITESET* s = new SPRITESET(first);
  if (!s->frames) {
    delete s;
    return nullptr;
  }
  return s;
}

SPRITESET* EMPTY_SPRITESET() {
  Frame* fr = FRAME_NEW(1, 1, 1, true);
  if (!fr) return nullptr;
  return SPRITESET_FOR_FRAME(fr);
}

// The reference taken by FRAME_LOAD passes to the caller, who returns it with SPRITESET_UNLOAD.
SPRITESET* SPRITESET_LOAD(int32_t sprtype, int32_t record) {
  Frame* fr = FRAME_LOAD(sprtype, record);
  if (!fr) return nullptr;
  if (!fr->sprset) {
    FRAME_UNLOAD(&fr);
    return nullptr;
  }
  return fr->sprset;
}

void REFERENCE(SPRITESET* sprset) {
  if (sprset && sprset->frames) FRAME_REFERENCE(sprset->frames);
}

void SPRITESET_UNLOAD(SPRITESET*& sprset) {
  if (!sprset) return;
  // The array pointer is copied and the caller's variable nulled before the release, which may
  // delete the record being read here.
  Frame* fr = sprset->frames;
  sprset = nullptr;
  FRAME_UNLOAD(&fr);
}

int32_t NUM_FRAMES(const SPRITESET* sprset) {
  return sprset && sprset->frames ? sprset->frames->arraylen : 0;
}

std::string DESCRIBE(const SPRITESET* sprset) {
  if (!sprset) return "spriteset:<null>";
  return "spriteset:<" + std::to_string(NUM_FRAMES(sprset)) + " frames: 0x" +
         HEXPTR(sprset->frames) + ", " + std::to_string(sprset->animations.size()) +
         " animations>";
}

// Without an exact match, the last frame with a lower id is chosen, or frame 0 if there is none.
// With hero ids, 102 gives frame 3 (id 101), or -1 when exact.
int32_t FRAMEID_TO_FRAME(const Frame* frames, int32_t frameid, bool exact) {
  if (!frames) return exact ? -1 : 0;
  int32_t lower = 0;
  for (int32_t i = 0; i < frames->arraylen; i++) {
    if (frames[i].frameid == frameid) return i;
    if (frames[i].frameid < frameid) lower = i;
  }
  return exact ? -1 : lower;
}

// ---------------------------------------------------------------------------
// Animations

Animation* NEW_ANIMATION(SPRITESET* sprset, const std::string& name, const std::string& variant) {
  if (!sprset) return nullptr;
  sprset->animations.push_back(Animation{name, variant, {}});
  // Points into the set's own list, so it dies when LOAD_ANIMATIONS_NODE clears that list. Callers
  // here finish one animation's ops before adding the next.
  return &sprset->animations.back();
}

void APPEND(Animation* anim, int32_t type, int32_t arg1, int32_t arg2) {
  if (anim) anim->ops.push_back(AnimationOp{type, arg1, arg2});
}

// The request splits at its first blank: "walk left" is name "walk", variant "left". Without an
// exact match, the last animation of that name with a variant wins, and one without a variant
// serves only if no other exists. Given "", "left" and "right", a request for "walk up" returns
// "right".
Animation* FIND_ANIMATION(SPRITESET* sprset, const std::string& request) {
  if (!sprset) return nullptr;
  size_t blank = request.find(' ');
  std::string name = request.substr(0, blank);
  std::string variant = blank == std::string::npos ? "" : request.substr(blank + 1);
  Animation* fallback = nullptr;
  for (Animation& anim : sprset->animations) {
    if (anim.name != name) continue;
    if (anim.variant == variant) return &anim;
    if (!anim.variant.empty())
      fallback = &anim;
    else if (!fallback)
      fallback = &anim;
  }
  return fallback;
}

// ---------------------------------------------------------------------------
// Animation nodes

void LOAD_ANIMATIONS_NODE(Node* parent, SPRITESET* sprset) {
  if (!sprset) return;
  Node* list = FIRSTCHILD(parent, "animations");
  // Without an "animations" node the set keeps what it has; an empty node clears it.
  if (!list) return;
  sprset->animations.clear();
  for (Node* child = FIRSTCHILD(list); child; child = NEXTSIBLING(child)) {
    if (NODENAME(child) == "anim")
      LOAD_ANIMATION_NODE(child, sprset);
    else
      DEBUG(std::string(__FILE_NAME__) + ":" + std::to_string(__LINE__) +
            " in load_animations_node: unexpected node anims:/" + NODENAME(child));
  }
}

void LOAD_ANIMATION_NODE(Node* anim_node, SPRITESET* sprset) {
  Node* name = FIRSTCHILD(anim_node, "name");
  if (!name) {
    REPORTERR("Bad animation data: name missing", errShowError);
    return;
  }
  Node* ops = FIRSTCHILD(anim_node, "ops");
  if (!ops) {
    REPORTERR("Unsupported animation data: 'ops' missing", errShowError);
    return;
  }
  // Added only after name and ops are both found, so a node lacking either leaves the set
  // unchanged.
  Animation* anim = NEW_ANIMATION(sprset, GETSTRING(name), GETCHILDNODESTR(anim_node, "variant"));
  if (!anim) return;
  for (Node* op = FIRSTCHILD(ops); op; op = NEXTSIBLING(op)) {
    std::string opname = NODENAME(op);
    int32_t type = -1;
    for (int32_t t = 0; t <= animOpLAST; t++) {
      if (anim_op_names[t] == opname) {
        type = t;
        break;
      }
    }
    // An unknown op ends this animation with the ops read so far; its sibling animations still
    // load.
    if (type < 0) {
      REPORTERR("Unsupport animation data: unknown anim op " + opname, errShowError);
      return;
    }
    APPEND(anim, type, static_cast<int32_t>(GETCHILDNODEINT(op, "arg1")),
           static_cast<int32_t>(GETCHILDNODEINT(op, "arg2")));
  }
}

void SAVE_ANIMATIONS_NODE(Node* parent, const SPRITESET* sprset) {
  if (!parent || !sprset) return;
  // Written even for a set without animations, because the empty node is what makes a later load
  // clear old ones.
  Node* list = APPENDCHILDNODE(parent, "animations");
  for (const Animation& anim : sprset->animations) SAVE_ANIMATION_NODE(list, anim);
}

void SAVE_ANIMATION_NODE(Node* parent, const Animation& anim) {
  Node* node = APPENDCHILDNODE(parent, "anim");
  if (!node) return;
  APPENDCHILDNODE(node, "name", anim.name);
  if (!anim.variant.empty()) APPENDCHILDNODE(node, "variant", anim.variant);
  Node* ops = APPENDCHILDNODE(node, "ops");
  for (const AnimationOp& op : anim.ops) {
    // The type indexes anim_op_names below, so an op out of range is reported and left out while
    // the others are saved.
    if (op.type < 0 || op.type > animOpLAST) {
      showbug("save_animation_node: bad op type " + std::to_string(op.type));
      continue;
    }
    Node* opnode = APPENDCHILDNODE(ops, anim_op_names[op.type].c_str());
    if (op.arg1 != 0) APPENDCHILDNODE(opnode, "arg1", op.arg1);
    if (op.arg2 != 0) APPENDCHILDNODE(opnode, "arg2", op.arg2);
  }
}

// ---------------------------------------------------------------------------
// Global animations

SPRITESET* RGFX_LOAD_GLOBAL_ANIMATIONS(Doc* doc) {
  Node* root = DOCUMENTROOT(doc);
  if (!FIRSTCHILD(root, "animations")) return nullptr;
  SPRITESET* s = EMPTY_SPRITESET();
  LOAD_ANIMATIONS_NODE(root, s);
  return s;
}

SPRITESET* DEFAULT_GLOBAL_ANIMATIONS(int32_t sprtype) {
  SPRITESET* s = EMPTY_SPRITESET();
  // Only type 0 has built-in animations; other types get an empty set. Since "left" is the only
  // variant, FIND_ANIMATION also returns it for other directions.
  if (!s || sprtype != 0) return s;
  APPEND(NEW_ANIMATION(s, "idle"), animOpFrame, 0);
  Animation* walk = NEW_ANIMATION(s, "walk", "left");
  APPEND(walk, animOpFrame, 0);
  APPEND(walk, animOpWait, 110);
  APPEND(walk, animOpFrame, 1);
  APPEND(walk, animOpWait, 110);
  APPEND(walk, animOpRepeat);
  Animation* attack = NEW_ANIMATION(s, "attack", "left");
  APPEND(attack, animOpFrame, 2);
  APPEND(attack, animOpWait, 110);
  APPEND(attack, animOpFrame, 3);
  APPEND(attack, animOpWait, 110);
  APPEND(attack, animOpFrame, 0);
  return s;
}

// On a hit, the reference added by the fetch goes to the caller. On a miss, the caller gets the
// new set's first reference and the cache takes a second.
SPRITESET* LOAD_GLOBAL_ANIMATIONS(int32_t sprtype, Doc* doc) {
  Frame* cached = SPRITE_FETCH_FROM_CACHE(sprtype, kGlobalAnimRecord);
  if (cached) {
    if (cached->sprset) return cached->sprset;
    FRAME_UNLOAD(&cached);
    return nullptr;
  }
  SPRITESET* s = doc ? RGFX_LOAD_GLOBAL_ANIMATIONS(doc) : LOAD_GLOBAL_ANIMATIONS_UNCACHED(sprtype);
  // A null result isn't cached, so a file without global animations is consulted again on the next
  // call.
  if (s) SPRITE_ADD_CACHE(sprtype, kGlobalAnimRecord, s->frames);
  return s;
}

SPRITESET* LOAD_GLOBAL_ANIMATIONS_UNCACHED(int32_t sprtype) {
  Doc* doc = sprtype >= 0 && sprtype <= kMaxSpriteType ? RGFX_OPEN(sprtype, false, 0) : nullptr;
  // Defaults stand in only when no file opens. A file that opens but has no animations gives null
  // instead.
  if (!doc) return DEFAULT_GLOBAL_ANIMATIONS(sprtype);
  SPRITESET* s = RGFX_LOAD_GLOBAL_ANIMATIONS(doc);
  FREEDOCUMENT(doc);
  return s;
}

void RELOAD_GLOBAL_ANIMATIONS(SPRITESET* sprset, int32_t sprtype) {
  Doc* doc = sprtype >= 0 && sprtype <= kMaxSpriteType ? RGFX_OPEN(sprtype, true, 0) : nullptr;
  if (!doc) {
    debugc(errError, "RELOAD_GLOBAL_ANIMATIONS: failed");
    return;
  }
  // Refilled in place, so every sprite whose record points to this set sees the new animations
  // without being reloaded.
  LOAD_ANIMATIONS_NODE(DOCUMENTROOT(doc), sprset);
  FREEDOCUMENT(doc);
}
