/*
 * Hands out reference-counted palettes of colour indices, either built from scratch or taken from
 * a cache filled from a file of 16-byte records. The cache holds one reference to each entry and
 * PALETTE16_LOAD adds one for its caller, to be given back through PALETTE16_UNLOAD.
 * PALETTE16_LOAD searches only the cache, so PALETTE16_FILL_CACHE must run first or callers get
 * blank palettes. The recolouring functions rewrite a palette's indices in place by matching
 * against masterpal, so their results depend on the master palette at the time of the call.
 */
#include "gfx/palette16.h"

#include "os/workingdir.h"
#include "gfx/allmodex.h"
#include "gfx/quantize.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/paths.h"
#include "util/util.h"
#include "util/vector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t kPalMagic = 4444;
// A file without the magic number is taken to store no count, so 100 records starting at byte 7
// are assumed.
constexpr int32_t kOldLayoutCount = 100;
constexpr int32_t kOldHeaderSize = 7;
constexpr int32_t kHeaderSize = 16;
constexpr int32_t kRecordSize = 16;

// Reads up to count bytes at pos (1-based, or kCurrentPos) into buf; bytes
// past the end of the file (or of a failed read) are 0.
void pal_read(int32_t fh, int64_t pos, uint8_t* buf, int32_t count) {
  int32_t got = 0;
  if (FILE_GET(fh, pos, buf, count, &got) != fileOK) got = 0;
  std::memset(buf + got, 0, static_cast<size_t>(count - got));
}

// Moves to the 0-based offset; positions past the end read as zeros.
void pal_seek(int32_t fh, int64_t offset) { FILE_SEEK(fh, offset + 1); }

// The bytes 0x5C 0x11 give 0x115C, which is 4444. The result is signed, so 0xFF 0xFF gives -1.
int16_t read_le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// ---------------------------------------------------------------------------
// Module state

// The cache by palette number; its size - 1 is the upper bound.
std::vector<Palette16*> palcache;

// A result of -1 sends PALETTE16_LOAD on to its blank palette.
int32_t no_default_pal(int32_t, int32_t) { return -1; }

constexpr Palette16Hooks kDefaultHooks = {.GETDEFAULTPAL = no_default_pal};

// An empty cache gives -1, which puts every palette number from 0 up out of range.
int32_t cache_ubound() { return static_cast<int32_t>(palcache.size()) - 1; }

uint8_t channel(const RGBcolor& c, int k) { return k == 0 ? c.r : k == 1 ? c.g : c.b; }

}  // namespace

Palette16Hooks palette16_hooks = kDefaultHooks;
void reset_palette16_hooks() { palette16_hooks = kDefaultHooks; }

// ---------------------------------------------------------------------------
// Constructors

Palette16* PALETTE16_NEW(int32_t numcolors) {
  // The zeroed block leaves unset colours at index 0.
  Palette16* pal = static_cast<Palette16*>(std::calloc(1, sizeof(Palette16)));
  if (!pal) return nullptr;
  pal->numcolors = BOUND(numcolors, 0, 256);
  pal->refcount = 1;
  // A negative number marks a record outside the cache, which PALETTE16_UNLOAD may free once its
  // count reaches 0.
  pal->palnum = -1;
  return pal;
}

Palette16* PALETTE16_NEW_IDENTITY(int32_t numcolors) {
  Palette16* pal = PALETTE16_NEW(numcolors);
  if (!pal) return nullptr;
  for (int32_t i = 0; i < pal->numcolors; i++) pal->col[i] = static_cast<uint8_t>(i);
  return pal;
}

Palette16* PALETTE16_NEW_FROM_INDICES(const std::vector<int32_t>& indices) {
  if (indices.size() > 256) {
    debugc(errShowBug, "PALETTE16_NEW_FROM_INDICES: Palette indices pal() too long!");
    return nullptr;
  }
  Palette16* pal = PALETTE16_NEW(static_cast<int32_t>(indices.size()));
  if (!pal) return nullptr;
  // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
  for (size_t i = 0; i < indices.size(); i++) pal->col[i] = static_cast<uint8_t>(indices[i] & 0xFF);
  return pal;
}

// The copy starts with refcount 1 and palnum -1 even when the source is cached, so it can be
// recoloured and released without touching the cache.
Palette16* PALETTE16_DUPLICATE(const Palette16* pal) {
  if (!pal) return nullptr;
  Palette16* ret = PALETTE16_NEW(pal->numcolors);
  if (!ret) return nullptr;
  std::memcpy(ret->col, pal->col, sizeof ret->col);
  return ret;
}

// ---------------------------------------------------------------------------
// Releasing

void PALETTE16_UNLOAD(Palette16** pal) {
  if (!pal || !*pal) return;
  Palette16* p = *pal;
  if (p->refcount >= 1) p->refcount--;
  if (p->refcount < 1) {
    // A cached record falling to 0 has lost the cache's own reference. It is reported and left
    // allocated, because palcache may still point at it.
    if (p->palnum >= 0 || p->refcount < 0)
      showbug("Too many frees of " + PALETTE16_DESCRIBE(p));
    else
      PALETTE16_DELETE(&p);
  }
  *pal = nullptr;
}

Palette16* palette16_reference(Palette16* pal) {
  if (pal) pal->refcount++;
  return pal;
}

// Frees whatever the reference count says, so the caller must hold the last pointer in use; only
// the one passed in is set to null.
void PALETTE16_DELETE(Palette16** pal) {
  if (!pal || !*pal) return;
  (*pal)->refcount = -4321;
  std::free(*pal);
  *pal = nullptr;
}

// ---------------------------------------------------------------------------
// The lump and the cache

std::string GRAPHICS_FILE(const std::string& lumpname_or_extension) {
  const std::string& s = lumpname_or_extension;
  // A dot tells a full lump name from a bare extension: "pal" is appended to the prefix, while a
  // name containing a dot is used as it stands.
  bool is_lumpname = s.find('.') != std::string::npos;
  if (!lumpprefix.empty()) {
    if (is_lumpname) return workingdir + SLASH + s;
    return lumpprefix + "." + s;
  }
  std::string folder = FINDDATADIR("defaultgfx", false);
  if (folder.empty()) return "";
  if (is_lumpname) return folder + SLASH + s;
  return folder + SLASH + "tarnwick." + s;
}

Palette16* PALETTE16_LOAD(int32_t num, int32_t sprtype, int32_t record, bool expect_exists) {
  if (num < 0) {
    // With sprtype -2 a negative number means no palette at all, so the caller must be ready for
    // null.
    if (sprtype == -2) return nullptr;
    num = palette16_hooks.GETDEFAULTPAL(sprtype, record);
  }
  if (num >= 0 && num <= cache_ubound() && palcache[num]) {
    palette16_reference(palcache[num]);
    return palcache[num];
  }
  if (num >= 0 && expect_exists) DEBUG("failed to load palette " + std::to_string(num));
  // The fallback has refcount 1 and belongs to the caller alone, so it is released the same way as
  // a cached palette.
  return PALETTE16_NEW(16);
}

// On success the caller must close fh; on failure the three outputs are left unchanged.
bool OPEN_PAL_AND_READ_HEADER(const std::string& filename, int32_t& fh, int32_t& numpalettes,
                              int32_t& headersize) {
  // A missing lump is normal (no palettes); any other open failure is shown.
  if (filename.empty() || IS_NOT_FILE(filename)) return false;
  int32_t fnum = 0;
  if (OPENFILE(filename, FOR_BINARY | ACCESS_READ | SHOW_OPEN_FAILURE, fnum) != fileOK) return false;
  uint8_t header[4];
  pal_read(fnum, 1, header, sizeof header);
  if (read_le16(header) != kPalMagic) {
    headersize = kOldHeaderSize;
    numpalettes = kOldLayoutCount;
  } else {
    headersize = kHeaderSize;
    // The header stores the last palette number, not the count: 9 means 10 palettes and an
    // expected length of 10 * 16 + 16 = 176 bytes. A mismatch is only logged, and the header's
    // count still stands.
    int32_t last = read_le16(header + 2);
    numpalettes = last + 1;
    const int64_t length = FILE_LOF(fnum);
    if (length != int64_t{numpalettes} * kRecordSize + kHeaderSize)
      DEBUG("Mismatched .pal header (last=" + std::to_string(last) + ") and size " +
            std::to_string(length));
  }
  fh = fnum;
  return true;
}

// Reads from the current position, so the caller must seek to the record first.
Palette16* PALETTE16_LOAD_PAL_SINGLE(int32_t fh) {
  Palette16* pal = PALETTE16_NEW(16);
  if (pal) pal_read(fh, kCurrentPos, pal->col, kRecordSize);
  return pal;
}

Palette16* PALETTE16_LOAD_PAL_UNCACHED(const std::string& filename, int32_t num) {
  if (num < 0) {
    debugc(errShowBug, "PALETTE16_LOAD_PAL_UNCACHED: negative pal num");
    return nullptr;
  }
  int32_t fh = 0;
  int32_t count = 0, headersize = 0;
  if (!OPEN_PAL_AND_READ_HEADER(filename, fh, count, headersize)) return nullptr;
  Palette16* pal = nullptr;
  if (num <= count - 1) {
    // Palette 3 starts at 16 + 48 = 64, or at 7 + 48 = 55 in the old layout.
    pal_seek(fh, headersize + int64_t{kRecordSize} * num);
    pal = PALETTE16_LOAD_PAL_SINGLE(fh);
  }
  lazyclose(fh);
  return pal;
}

void PALETTE16_FILL_CACHE() {
  std::string path = GRAPHICS_FILE("pal");
  if (path.empty()) return;
  int32_t fh = 0;
  // The header's count is at most 32768 (a 16-bit last number); records the
  // file lacks read as zeros.
  int32_t count = 0, headersize = 0;
  if (!OPEN_PAL_AND_READ_HEADER(path, fh, count, headersize)) return;
  // The cache only grows here; entries beyond the count of a shortened file stay.
  if (count >= 1 && count > static_cast<int32_t>(palcache.size())) palcache.resize(count, nullptr);
  for (int32_t n = 0; n < count; n++) {
    // Loaded entries are kept, so pointers already handed out stay valid, but changes to their
    // records in the file are not picked up.
    if (palcache[n]) continue;
    pal_seek(fh, headersize + int64_t{kRecordSize} * n);
    Palette16* pal = PALETTE16_LOAD_PAL_SINGLE(fh);
    if (!pal) break;
    pal->palnum = n;
    palcache[n] = pal;
  }
  lazyclose(fh);
}

void PALETTE16_EMPTY_CACHE() {
  for (Palette16*& pal : palcache) {
    if (!pal) continue;
    // A count of 1 means that only the cache holds the palette, so it can be freed.
    if (pal->refcount != 1) {
      debugc(errBug, "Palette16 leak/bad refc: " + PALETTE16_DESCRIBE(pal));
      pal = nullptr;  // its holders keep it
    } else {
      PALETTE16_DELETE(&pal);
    }
  }
  palcache.clear();
}

// Holders of old palettes keep their old records and don't see the reloaded colours;
// PALETTE16_UPDATE_CACHE refreshes a record in place instead.
void PALETTE16_RELOAD_CACHE() {
  double start = TIMER();
  PALETTE16_EMPTY_CACHE();
  PALETTE16_FILL_CACHE();
  double ms = (TIMER() - start) * 1000.0;
  if (ms > 100.0)
    DEBUGINFO("PALETTE16_RELOAD_CACHE() took " + std::to_string(std::lrint(ms)) + "ms");
}

void PALETTE16_UPDATE_CACHE(int32_t num) {
  if (num > cache_ubound()) {
    PALETTE16_FILL_CACHE();
    return;
  }
  Palette16* fresh = PALETTE16_LOAD_PAL_UNCACHED(GRAPHICS_FILE("pal"), num);
  // A negative number also ends here, before it could index palcache.
  if (!fresh) return;
  Palette16* cached = palcache[num];
  if (!cached) {
    fresh->palnum = num;
    palcache[num] = fresh;
    return;
  }
  // Copying over the existing record lets its holders see the new colours. The copy also brings
  // refcount 1 and palnum -1, so both fields must be put back.
  int32_t refcount = cached->refcount;
  *cached = *fresh;
  cached->refcount = refcount;
  cached->palnum = num;
  PALETTE16_DELETE(&fresh);
}

// ---------------------------------------------------------------------------
// Recolouring and matching

void PALETTE16_MIX_N_MATCH(Palette16* pal, RGBcolor col, double fraction, int32_t mode,
                           double scale) {
  if (!pal) return;
  int32_t n = BOUND(pal->numcolors, 0, 256);
  for (int32_t i = 0; i < n; i++) {
    const RGBcolor& m = masterpal[pal->col[i]];
    // Mode 0 blends: 100 towards 200 at fraction 0.25 and scale 1 gives 75 + 50 = 125. Mode 1
    // multiplies: 200 by a tint of 0 at fraction 0.5 gives 200 * 127.5 / 255 = 100. Any other mode
    // leaves zeros, so every colour is matched to black.
    double result[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++) {
      double c = channel(m, k), t = channel(col, k);
      if (mode == 0) {
        result[k] = std::nearbyint(c * scale * (1 - fraction) + t * fraction);
      } else if (mode == 1) {
        double keep = 255 - 255 * fraction;
        result[k] = std::nearbyint(c * scale * (t * fraction + keep) / 255);
      }
    }
    // NEARCOLOR_FAST clamps each channel to 0..255; bound here only so the
    // conversion to int is defined for absurd fractions.
    auto to_int = [](double v) { return static_cast<int32_t>(BOUND(v, -1.0, 256.0)); };
    pal->col[i] = static_cast<uint8_t>(
        NEARCOLOR_FAST(to_int(result[0]), to_int(result[1]), to_int(result[2])));
  }
}

void PALETTE16_TRANSFORM_N_MATCH(Palette16* pal, int32_t transform) {
  if (!pal || transform < 0 || transform > 2) return;
  int32_t n = BOUND(pal->numcolors, 0, 256);
  for (int32_t i = 0; i < n; i++) {
    const RGBcolor& m = masterpal[pal->col[i]];
    int32_t r = m.r, g = m.g, b = m.b;
    // Transform 2 averages the channels with four times the brightest and 255, which lifts dark
    // colours: (200, 100, 50) gives 1405 / 8 = 175, black gives 31 and white stays 255.
    int32_t v;
    if (transform == 0)
      v = static_cast<int32_t>(std::nearbyint(0.3 * r + 0.59 * g + 0.11 * b));
    else if (transform == 1)
      v = std::max({r, g, b});
    else
      v = (r + g + b + 4 * std::max({r, g, b}) + 255) / 8;
    pal->col[i] = static_cast<uint8_t>(NEARCOLOR_FAST(v, v, v));
  }
}

void FIND_PALETTE_MAPPING(const std::vector<RGBcolor>& imagepal, const RGBcolor* palette,
                          std::vector<int32_t>& indices, int32_t firstindex) {
  if (!palette) return;
  // Indices beyond the shorter vector are left unchanged.
  size_t n = std::min(indices.size(), imagepal.size());
  for (size_t i = 0; i < n; i++) {
    const RGBcolor& c = imagepal[i];
    int32_t hint = indices[i];
    // The old index serves as a hint only within firstindex..255; with firstindex 1, an old index
    // of 0 is passed as -1.
    if (hint < firstindex || hint > 255) hint = -1;
    indices[i] = NEARCOLOR(palette, c.r, c.g, c.b, firstindex, hint, -1);
  }
}

// A two-colour identity palette reads "<Palette16 num=-1 numcolors=2 refc=1 0,1>".
std::string PALETTE16_DESCRIBE(const Palette16* pal) {
  if (!pal) return "'(null)'";
  std::string ret = strprintf("<Palette16 num=%d numcolors=%d refc=%d ", pal->palnum,
                              pal->numcolors, pal->refcount);
  int32_t n = BOUND(pal->numcolors, 0, 256);
  for (int32_t i = 0; i < n; i++) {
    if (i) ret += ",";
    ret += std::to_string(pal->col[i]);
  }
  return ret + ">";
}
