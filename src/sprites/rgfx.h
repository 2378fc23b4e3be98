// Sprite-set files (".rgfx"): one RELOAD document per sprite type holding
// every sprite set of the type (frames, default palette, own animations), the
// type's global animations and, in the enemies file, the translation of the
// old enemy sizes' record numbers to sprite-set ids.
#pragma once

#include "formats/reload.h"

#include <cstdint>
#include <string>

struct Frame;

// Opens and checks a sprite-set file; null (reported at level 7) when it is
// missing (only when expect_exists), can't be loaded or isn't a sprite-set
// file of version 1 or below. options go to LOADDOCUMENT.
RELOAD::Doc* RGFX_OPEN(const std::string& path, bool expect_exists, int32_t options);
// The same on the file of sprite type 0..12.
RELOAD::Doc* RGFX_OPEN(int32_t sprtype, bool expect_exists, int32_t options);
// The path of the type's file (through GRAPHICS_FILE); "" for a type outside 0..12.
std::string rgfx_path(int32_t sprtype);
// A new document: root "rgfx", version 1, empty "spritesets". The caller frees it.
RELOAD::Doc* RGFX_CREATE_DOC();

// Types 1..3 translate the record through "backcompat_ids" first.
RELOAD::Node* RGFX_FIND_SPRITESET(RELOAD::Doc* doc, int32_t sprtype, int32_t record);
// Types 1..3: one more than the highest old record number translated.
int32_t RGFX_NUM_SPRITESETS(RELOAD::Doc* doc, int32_t sprtype);
int32_t READ_SPRITE_IDX_BACKCOMPAT_TRANSLATION(RELOAD::Doc* doc, int32_t sprtype, int32_t record);
void ADD_SPRITE_IDX_BACKCOMPAT_TRANSLATION(RELOAD::Doc* doc, int32_t sprtype, int32_t record,
                                           int32_t setid);

// Opens the type's file (delayed loading), loads the set with the cached
// global animations, frees the document. A new frame array or null.
Frame* RGFX_LOAD_SPRITESET(int32_t sprtype, int32_t record, bool expect_exists);
Frame* RGFX_LOAD_SPRITESET(RELOAD::Doc* doc, int32_t sprtype, int32_t record,
                           bool use_cached_globals);
// Writes or replaces one set. defpal -1 takes the first frame's default
// palette; only numbers >= 0 are stored. Types 1..3 allocate new set ids from
// gen word 220.
void RGFX_SAVE_SPRITESET(RELOAD::Doc* doc, Frame* frames, int32_t sprtype, int32_t record,
                         int32_t defpal = -1);
