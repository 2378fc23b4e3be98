/*
 * Opens, creates, searches, reads and fills sprite-set documents. A load goes through RGFX_OPEN's
 * checks and RGFX_FIND_SPRITESET to FRAMESET_FROM_NODE, then adds the default palette and the
 * animations; a save finds or appends the set's node and writes its children anew. For types 1 to
 * 3 the "backcompat_ids" table turns type and record into a set id, while for the others the
 * record is the id. Saving changes the document in memory only; storing it is left to the caller.
 */
#include "sprites/rgfx.h"

#include "formats/reloadext.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "os/paths.h"
#include "sprites/frameset.h"
#include "sprites/spriteset.h"
#include "sprites/spritetypes.h"

#include <algorithm>

using namespace RELOAD;

namespace {

// Packs type and record into one key: type 2, record 37 gives 2000037, which / and % take apart
// again. A record of 1000000 or more would run into the next type's keys.
constexpr int32_t kKeyScale = 1000000;
constexpr int32_t kEnemySetIdWord = 220;

bool is_old_enemy_type(int32_t sprtype) { return sprtype >= 1 && sprtype <= 3; }

std::string num(int64_t v) { return std::to_string(v); }

}  // namespace

Doc* RGFX_OPEN(const std::string& path, bool expect_exists, int32_t options) {
  if (path.empty() || !REAL_ISFILE(path)) {
    if (expect_exists) REPORTERR(path + " not found", errShowError);
    return nullptr;
  }
  Doc* doc = LOADDOCUMENT(path, options);
  if (!doc) {
    REPORTERR("Couldn't open graphics file " + path, errShowError);
    return nullptr;
  }
  Node* root = DOCUMENTROOT(doc);
  std::string reason;
  std::string rootname = root ? NODENAME(root) : "";
  if (rootname != "rgfx") {
    reason = "Unexpected root '" + rootname + "' (Not an rgfx file!)";
  } else {
    Node* version = FIRSTCHILD(root, "version");
    // A missing version counts as 999 and is refused like one that is too new.
    int64_t v = version ? GETINTEGER(version) : 999;
    if (v > 1)
      reason = "Unsupported version " + (version ? GETSTRING(version) : std::string()) +
               " (Upgrade to a newer TARNWICK version)";
    else if (!FIRSTCHILD(root, "spritesets"))
      reason = "'spritesets' missing";
  }
  if (!reason.empty()) {
    REPORTERR("Unsupported graphics file " + TRIMPATH(path) + " - " + reason, errShowError);
    // The caller gets only null, so the refused document has to be freed here.
    FREEDOCUMENT(doc);
    return nullptr;
  }
  return doc;
}

std::string rgfx_path(int32_t sprtype) {
  if (sprtype < 0 || sprtype > kMaxSpriteType) return "";
  return GRAPHICS_FILE(rgfx_filenames[sprtype]);
}

Doc* RGFX_OPEN(int32_t sprtype, bool expect_exists, int32_t options) {
  // Caught here because rgfx_path would return "", which the other overload takes for a missing
  // file and passes over silently unless expect_exists is set.
  if (sprtype < 0 || sprtype > kMaxSpriteType) {
    showbug("RGFX_OPEN: bad sprite type " + num(sprtype));
    return nullptr;
  }
  return RGFX_OPEN(rgfx_path(sprtype), expect_exists, options);
}

Doc* RGFX_CREATE_DOC() {
  Doc* doc = CREATEDOCUMENT();
  if (!doc) return nullptr;
  Node* root = CREATENODE(doc, "rgfx");
  SETROOTNODE(doc, root);
  APPENDCHILDNODE(root, "version", 1);
  APPENDCHILDNODE(root, "spritesets");
  return doc;
}

int32_t READ_SPRITE_IDX_BACKCOMPAT_TRANSLATION(Doc* doc, int32_t sprtype, int32_t record) {
  Node* ids = FIRSTCHILD(DOCUMENTROOT(doc), "backcompat_ids");
  if (!ids) return -1;
  return EXT::READKEYVALUENODE(ids, "key", sprtype * kKeyScale + record, -1, "idx");
}

void ADD_SPRITE_IDX_BACKCOMPAT_TRANSLATION(Doc* doc, int32_t sprtype, int32_t record,
                                           int32_t setid) {
  Node* ids = GETORCREATECHILD(DOCUMENTROOT(doc), "backcompat_ids");
  EXT::SETKEYVALUENODE(ids, "key", sprtype * kKeyScale + record, setid, "idx");
}

Node* RGFX_FIND_SPRITESET(Doc* doc, int32_t sprtype, int32_t record) {
  if (!doc) return nullptr;
  if (is_old_enemy_type(sprtype)) {
    record = READ_SPRITE_IDX_BACKCOMPAT_TRANSLATION(doc, sprtype, record);
    // -1 means that the record has no translation, so there is no set to look for.
    if (record < 0) return nullptr;
  }
  return GETCHILDBYCONTENT(FIRSTCHILD(DOCUMENTROOT(doc), "spritesets"), record, "spriteset");
}

int32_t RGFX_NUM_SPRITESETS(Doc* doc, int32_t sprtype) {
  if (!doc) return 0;
  Node* root = DOCUMENTROOT(doc);
  if (!is_old_enemy_type(sprtype)) return NUMCHILDREN(FIRSTCHILD(root, "spritesets"));
  Node* ids = FIRSTCHILD(root, "backcompat_ids");
  if (!ids) {
    DEBUG("backcompat_ids missing");
    return 0;
  }
  // Old record numbers may have gaps, so the highest counts and not the number of keys: 2000000
  // and 2000005 give 6 for type 2. Without a key of the type the result is -1 + 1 = 0.
  int64_t highest = -1;
  for (Node* key = FIRSTCHILD(ids, "key"); key; key = NEXTSIBLING(key, "key")) {
    int64_t value = GETINTEGER(key);
    if (value / kKeyScale == sprtype) highest = std::max(highest, value % kKeyScale);
  }
  return static_cast<int32_t>(highest + 1);
}

Frame* RGFX_LOAD_SPRITESET(int32_t sprtype, int32_t record, bool expect_exists) {
  Doc* doc = RGFX_OPEN(sprtype, expect_exists, 0);
  if (!doc) return nullptr;
  Frame* frames = RGFX_LOAD_SPRITESET(doc, sprtype, record, true);
  // The frames hold copies of the pixels, so these outlive the document.
  FREEDOCUMENT(doc);
  return frames;
}

Frame* RGFX_LOAD_SPRITESET(Doc* doc, int32_t sprtype, int32_t record, bool use_cached_globals) {
  Node* set = RGFX_FIND_SPRITESET(doc, sprtype, record);
  // A null document ends here too, since the search then returns null.
  if (!set) {
    DEBUGINFO("rgfx spriteset " + num(sprtype) + "/" + num(record) + " missing");
    return nullptr;
  }
  Node* frameset = FIRSTCHILD(set, "frameset");
  if (!frameset) {
    REPORTERR("Can't load sprite " + num(record) + ": missing frameset data", errShowError);
    return nullptr;
  }
  Frame* frames = FRAMESET_FROM_NODE(frameset);
  if (!frames) return nullptr;
  SPRITESET* sprset = SPRITESET_FOR_FRAME(frames);
  frames->defpal = static_cast<int32_t>(GETCHILDNODEINT(set, "defpal", -1));
  LOAD_ANIMATIONS_NODE(set, sprset);
  if (sprset)
    sprset->global_animations = use_cached_globals ? LOAD_GLOBAL_ANIMATIONS(sprtype, doc)
                                                   : RGFX_LOAD_GLOBAL_ANIMATIONS(doc);
  return frames;
}

void RGFX_SAVE_SPRITESET(Doc* doc, Frame* frames, int32_t sprtype, int32_t record,
                         int32_t defpal) {
  if (!doc || !frames) return;
  Node* set = RGFX_FIND_SPRITESET(doc, sprtype, record);
  if (set) {
    // Keeps the node and with it the set's id, so a translation that points to it stays valid. The
    // old children must go, or the new ones would be appended beside them.
    FREECHILDREN(set);
  } else {
    if (is_old_enemy_type(sprtype)) {
      // The word holds the last id given out, so it is raised before use: 41 becomes 42, and 42
      // goes into both the translation and the new node.
      int32_t& lastid = sprite_hooks.gen_word(kEnemySetIdWord);
      lastid += 1;
      ADD_SPRITE_IDX_BACKCOMPAT_TRANSLATION(doc, sprtype, record, lastid);
      record = lastid;
    }
    set = APPENDCHILDNODE(FIRSTCHILD(DOCUMENTROOT(doc), "spritesets"), "spriteset", record);
  }
  FRAMESET_TO_NODE(frames, set);
  if (defpal == -1) defpal = frames->defpal;
  if (defpal >= 0) APPENDCHILDNODE(set, "defpal", defpal);
  if (frames->sprset && !frames->sprset->animations.empty())
    SAVE_ANIMATIONS_NODE(set, frames->sprset);
  if (is_old_enemy_type(sprtype))
    APPENDCHILDNODE(set, "info", sprite_sizes[sprtype].caption + " " + num(record));
}
