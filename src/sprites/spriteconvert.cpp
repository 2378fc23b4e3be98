/*
 * Rebuilds old lumps as sprite-set files. Both converters load one record at a time as a frame
 * array, add it to a single in-memory document, release the array, and write the document once
 * after the loop. The pt path loads through FRAME_LOAD_UNCACHED, which also assigns the old frame
 * ids, so they are in place when a set is saved.
 */
#include "sprites/spriteconvert.h"

#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "os/paths.h"
#include "sprites/rgfx.h"
#include "sprites/spriteload.h"
#include "sprites/spritetypes.h"
#include "util/util.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace {

// Index is the frame's position in the old array, value is its id: hero frame 4 gets 200,
// walkabout frame 5 gets 201. Ascending order matters, since the inexact search in
// FRAMEID_TO_FRAME settles on the last lower id.
constexpr std::array<int32_t, 8> kHeroIds = {0, 1, 100, 101, 200, 300, 400, 500};
constexpr std::array<int32_t, 8> kWalkaboutIds = {0, 1, 100, 101, 200, 201, 300, 301};
constexpr int32_t kEnemySetIdWord = 220;

std::string num(int64_t v) { return std::to_string(v); }
int64_t ms(double seconds) { return std::lrint(seconds * 1000); }

}  // namespace

void INITIALISE_BACKCOMPAT_PT_FRAMEIDS(Frame* frames, int32_t sprtype) {
  if (!frames || (sprtype != 0 && sprtype != 4)) return;
  const auto& ids = sprtype == 0 ? kHeroIds : kWalkaboutIds;
  int32_t count = std::min<int32_t>(frames->arraylen, static_cast<int32_t>(ids.size()));
  for (int32_t i = 0; i < count; i++) frames[i].frameid = ids[i];
}

void CONVERT_PT_TO_RGFX(int32_t sprtype) {
  if (sprtype < 0 || sprtype > 10 || sprtype == 9) {
    showbug("CONVERT_PT_TO_RGFX: no pt lump for sprite type " + num(sprtype));
    return;
  }
  double start = TIMER();
  RELOAD::Doc* doc = RGFX_CREATE_DOC();
  if (!doc) return;
  int32_t first = sprtype, last = sprtype;
  if (sprtype == 10) {
    first = 1;
    last = 3;
    sprite_hooks.gen_word(kEnemySetIdWord) = -1;
  }
  for (int32_t t = first; t <= last; t++) {
    // Tested before this type's records are loaded, because the loader prefers a sprite-set file
    // to the pt lump. No output has been written at this point.
    std::string target = rgfx_path(t);
    if (!target.empty() && REAL_ISFILE(target)) {
      showbug("Can't convert PT" + num(t) + ": already done");
      RELOAD::FREEDOCUMENT(doc);
      return;
    }
    // The word holds the last record number, not a count: 5 means six sets, 0 to 5.
    int32_t n = sprite_hooks.gen_word(sprite_sizes[t].last_record_word);
    for (int32_t i = 0; i <= n; i++) {
      int32_t defpal = palette16_hooks.GETDEFAULTPAL(t, i);
      Frame* frames = FRAME_LOAD_UNCACHED(t, i);
      RGFX_SAVE_SPRITESET(doc, frames, t, i, defpal);
      FRAME_UNLOAD(&frames);
    }
  }
  double read_done = TIMER();
  RELOAD::SERIALIZEBIN(rgfx_path(sprtype), doc);
  RELOAD::FREEDOCUMENT(doc);
  double write_done = TIMER();
  DEBUGINFO("Read and converted .pt" + num(first) + "-.pt" + num(last) + " in " +
            num(ms(read_done - start)) + "ms, wrote in " + num(ms(write_done - read_done)) + "ms");
}

void CONVERT_MXS_TO_RGFX(const std::string& mxs_path, const std::string& rgfx_path,
                         int32_t sprtype) {
  double start = TIMER();
  std::error_code ec;
  auto length = std::filesystem::file_size(mxs_path, ec);
  // An unreadable size or an empty file still counts as one page. The quotient is rounded: 100000
  // bytes give 2 pages, and the second loads blank because the file ends inside it.
  int64_t pages = ec ? 1 : std::max<int64_t>(1, std::llrint(static_cast<double>(length) / kMxsPageBytes));
  RELOAD::Doc* doc = RGFX_CREATE_DOC();
  if (!doc) return;
  for (int64_t i = 0; i < pages; i++) {
    Frame* page = FRAME_LOAD_MXS(mxs_path, static_cast<int32_t>(i));
    if (!page) page = FRAME_NEW(320, 200, 1, true);
    RGFX_SAVE_SPRITESET(doc, page, sprtype, static_cast<int32_t>(i), -1);
    FRAME_UNLOAD(&page);
  }
  double read_done = TIMER();
  RELOAD::SERIALIZEBIN(rgfx_path, doc);
  RELOAD::FREEDOCUMENT(doc);
  double write_done = TIMER();
  DEBUGINFO("Read and converted " + mxs_path + " in " + num(ms(read_done - start)) +
            "ms, wrote in " + num(ms(write_done - read_done)) + "ms");
}
