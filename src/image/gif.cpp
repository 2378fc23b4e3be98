#include "image/gif.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/quantize.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/recentfiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int32_t kMaxSide = 65535;  // sizes are 16-bit in the file
constexpr uint32_t kDictCodes = 4096;

void put16(std::vector<uint8_t>& out, int32_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

bool write_bytes(FILE* f, const void* data, size_t n) { return std::fwrite(data, 1, n, f) == n; }

bool write16_at(FILE* f, int64_t pos, int32_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
  const long end = std::ftell(f);
  const bool ok = std::fseek(f, static_cast<long>(pos), SEEK_SET) == 0 && write_bytes(f, b, 2);
  std::fseek(f, end, SEEK_SET);
  return ok;
}

// A colour table of 2^bits entries; entry 0 black.
void put_table(std::vector<uint8_t>& out, const GifPalette& pal, int32_t bits) {
  for (int32_t i = 0; i < (1 << bits); i++) {
    const RGBcolor c = i == 0 ? RGBcolor{0} : pal.colors[i];
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
}

bool same_rgb(RGBcolor a, RGBcolor b) { return ((a.col ^ b.col) & 0xFFFFFF) == 0; }

// LZW codes packed least significant bit first, then cut into data sub-blocks.
class CodePacker {
 public:
  // Packs into raw, grown to room for max_codes codes of at most 12 bits and
  // the 8 bytes a put stores past the end; only the bytes put are read.
  CodePacker(std::vector<uint8_t>& raw, int64_t max_codes) : raw_(raw) {
    const size_t room = static_cast<size_t>(max_codes) * 3 / 2 + 16;
    if (raw_.size() < room) raw_.resize(room);
  }
  // Stores the whole accumulator (little-endian: low byte first) and keeps
  // the bits past its whole bytes, fewer than 8.
  void put(uint32_t code, int32_t size) {
    acc_ |= static_cast<uint64_t>(code) << nbits_;
    nbits_ += size;
    std::memcpy(&raw_[len_], &acc_, sizeof acc_);
    const int32_t whole = nbits_ >> 3;
    len_ += static_cast<size_t>(whole);
    acc_ >>= whole * 8;
    nbits_ &= 7;
  }
  // The sub-blocks of at most 255 bytes, each after its length, and the 0 terminator.
  void finish(std::vector<uint8_t>& out) {
    if (nbits_ > 0) raw_[len_++] = static_cast<uint8_t>(acc_ & 0xFF);
    nbits_ = 0;
    acc_ = 0;
    for (size_t pos = 0; pos < len_; pos += 255) {
      const size_t n = std::min<size_t>(255, len_ - pos);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), raw_.data() + pos, raw_.data() + pos + n);
    }
    out.push_back(0);
  }

 private:
  static_assert(std::endian::native == std::endian::little);
  std::vector<uint8_t>& raw_;
  size_t len_ = 0;
  uint64_t acc_ = 0;
  int32_t nbits_ = 0;
};

// The LZW dictionary: (prefix code, next index) -> code, open-addressed in
// 65536 slots of codes (0 free: no string gets a code below 6) for at most
// 4090 codes, so that a second probe is rare. A look-up's found code starts
// the next pixel's: the slot is one 16-bit load, and the home slot one xor
// away from it (each index's spread is looked up off that chain); a code's
// key, which tells whether the slot is the key's, is kept beside it. Emptied
// by clearing the slots it filled. It keeps the buffer codes are packed in
// too, so that a block allocates none.
struct LzwDictionary {
  static constexpr uint32_t kSlots = 65536;
  std::array<uint16_t, kSlots> slots{};
  std::array<uint32_t, kDictCodes> key_of{};
  std::array<uint16_t, kDictCodes> filled{};  // the slots taken, nfilled of them
  uint32_t nfilled = 0;
  std::vector<uint8_t> packed;  // the codes of the block being written, kept for the next

  void clear() {
    for (uint32_t i = 0; i < nfilled; i++) slots[filled[i]] = 0;
    nfilled = 0;
  }
  void add(uint32_t slot, uint32_t key, uint32_t code) {
    slots[slot] = static_cast<uint16_t>(code);
    key_of[code] = key;
    filled[nfilled++] = static_cast<uint16_t>(slot);
  }
};

// For each next index, a 16-bit spread: (prefix, next) lives from slot
// prefix ^ spread[next] on.
struct SlotSpread {
  uint16_t of[256];
  constexpr SlotSpread() : of() {
    for (uint32_t v = 0; v < 256; v++) of[v] = static_cast<uint16_t>((v * 2654435761u) >> 16);
  }
};
constexpr SlotSpread kSpread;
static_assert(LzwDictionary::kSlots == 1u << 16 && kDictCodes <= LzwDictionary::kSlots);

// One per thread, made at its first image block and kept for the thread's
// life: every block empties it first and codes to the end, so writers can
// share it. Null when it can't be had.
LzwDictionary* thread_dictionary() {
  thread_local std::unique_ptr<LzwDictionary> dictionary;
  if (!dictionary) dictionary.reset(new (std::nothrow) LzwDictionary());
  return dictionary.get();
}

// The minimum code size byte and the codes of the indices map[pixels[p]]
// (each below 2^bits).
void put_lzw(LzwDictionary& d, std::vector<uint8_t>& out, const uint8_t* pixels, const uint8_t (&map)[256],
             int64_t n, int32_t bits) {
  // A code size of 1 is not valid GIF: 2-colour frames code with 2 bits.
  const int32_t minsize = std::max(bits, 2);
  out.push_back(static_cast<uint8_t>(minsize));
  const uint32_t clear = 1u << minsize;
  int32_t codesize = minsize + 1;
  uint32_t maxcode = clear + 1;
  d.clear();
  // At most one code per pixel, a clear code per 3838, and four more.
  CodePacker packer(d.packed, n + n / 3838 + 4);
  packer.put(clear, codesize);
  const uint16_t* const slots = d.slots.data();
  const uint32_t* const key_of = d.key_of.data();
  uint32_t cur = n > 0 ? map[pixels[0]] : 0;
  for (int64_t p = 1; p < n; p++) {
    const uint32_t v = map[pixels[p]];
    const uint32_t key = cur << 8 | v;
    uint32_t slot = cur ^ kSpread.of[v];
    uint32_t code;
    while ((code = slots[slot]) != 0 && key_of[code] != key) slot = (slot + 1) & (LzwDictionary::kSlots - 1);
    if (code != 0) {
      cur = code;
      continue;
    }
    packer.put(cur, codesize);
    d.add(slot, key, ++maxcode);
    if (maxcode >= (1u << codesize)) codesize++;
    if (maxcode == kDictCodes - 1) {
      packer.put(clear, codesize);
      d.clear();
      codesize = minsize + 1;
      maxcode = clear + 1;
    }
    cur = v;
  }
  if (n > 0) packer.put(cur, codesize);
  // A decoder gives the pending code's string the next code, as it does for
  // every code but the first after a clear: the clear after it is read at the
  // size that code calls for.
  if (maxcode + 1 == (1u << codesize)) codesize++;
  packer.put(clear, codesize);
  packer.put(clear + 1, minsize + 1);
  packer.finish(out);
}

// Size bookkeeping before a frame; true when the previous frame is the last
// frame written (in oldimage or as lastpixels).
bool prepare_frame(GifWriter& w, int32_t width, int32_t height) {
  bool usable = false;
  if (width == w.lastwidth && height == w.lastheight) {
    usable = !w.firstframe;
  } else {
    // The larger last frame must not show around a smaller one.
    if ((width < w.lastwidth || height < w.lastheight) && !w.firstframe && w.last_gce_pos >= 0) {
      const uint8_t restore = 0x09;
      const long end = std::ftell(w.f);
      if (std::fseek(w.f, static_cast<long>(w.last_gce_pos + 3), SEEK_SET) == 0)
        write_bytes(w.f, &restore, 1);
      std::fseek(w.f, end, SEEK_SET);
    }
    w.maxwidth = std::max(w.maxwidth, width);
    w.maxheight = std::max(w.maxheight, height);
    w.lastwidth = width;
    w.lastheight = height;
    w.oldimage.clear();
    w.lastpixels.clear();
    w.canvas_changed = true;
  }
  w.firstframe = false;
  return usable;
}

// The previous-frame buffer of n pixels, holding the colours of lastpixels
// when they stand for the last frame; null when it can't be had.
RGBcolor* old_colours(GifWriter& w, size_t n) {
  try {
    if (w.oldimage.size() != n) w.oldimage.assign(n, RGBcolor{0});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!w.lastpixels.empty()) {
    for (size_t p = 0; p < n; p++) w.oldimage[p] = w.lastcolours[w.lastpixels[p]];
    w.lastpixels.clear();
  }
  return w.oldimage.data();
}

bool size_ok(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

// Every byte its own index.
struct IdentityMap {
  uint8_t map[256];
  constexpr IdentityMap() : map() {
    for (int32_t i = 0; i < 256; i++) map[i] = static_cast<uint8_t>(i);
  }
};
constexpr IdentityMap kIdentity;

// Graphic control extension, descriptor, local table (when given) and image
// data: the indices map[pixels[p]].
bool write_image_block(GifWriter& w, const uint8_t* pixels, const uint8_t (&map)[256], int32_t width,
                       int32_t height, int32_t delay, const GifPalette* local, int32_t bits) {
  LzwDictionary* dictionary = thread_dictionary();
  if (!dictionary) return false;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(width) * height / 2 + 1024);
  const uint8_t gce[] = {0x21, 0xF9, 0x04, static_cast<uint8_t>(w.opaque ? 0x05 : 0x09)};
  out.insert(out.end(), gce, gce + 4);
  put16(out, delay);
  out.push_back(0);  // transparent index
  out.push_back(0);
  out.push_back(0x2C);
  put16(out, 0);
  put16(out, 0);
  put16(out, width);
  put16(out, height);
  out.push_back(local ? static_cast<uint8_t>(0x80 + bits - 1) : 0);
  if (local) put_table(out, *local, bits);
  put_lzw(*dictionary, out, pixels, map, static_cast<int64_t>(width) * height, bits);
  w.last_gce_pos = std::ftell(w.f);
  return write_bytes(w.f, out.data(), out.size());
}

}  // namespace

bool GifBegin(GifWriter& writer, FILE* file, int32_t width, int32_t height, int32_t delay,
              bool transparent, const GifPalette* global) {
  if (!file) return false;
  GifWriter w;
  w.f = file;
  w.opaque = !transparent;
  w.maxwidth = w.lastwidth = width;
  w.maxheight = w.lastheight = height;
  bool ok = size_ok(width, height) && (!global || (global->bits >= 1 && global->bits <= 8));
  if (ok) {
    try {
      if (global) w.globalpal = std::make_unique<GifPalette>(*global);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    std::fclose(file);
    return false;
  }
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  put16(out, width);
  put16(out, height);
  if (global) {
    out.push_back(static_cast<uint8_t>(0xF0 + global->bits - 1));
    out.push_back(0);
    out.push_back(0);
    put_table(out, *global, global->bits);
  } else {
    out.insert(out.end(), {0xF0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  if (delay != 0) {
    static const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2',
                                   '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00};
    out.insert(out.end(), loop, loop + sizeof loop);
  }
  write_bytes(file, out.data(), out.size());
  writer = std::move(w);
  return true;
}

bool GifWriteFrame8(GifWriter& w, const uint8_t* pixels, int32_t width, int32_t height,
                    int32_t delay, const GifPalette* pal) {
  if (!w.f || !pixels || !size_ok(width, height)) return false;
  const GifPalette* use = w.globalpal.get();
  bool local = false;
  if (pal && (!use || pal->bits != use->bits ||
              std::memcmp(pal->colors, use->colors, sizeof(RGBcolor) << std::clamp(pal->bits, 1, 8)) != 0)) {
    use = pal;
    local = true;
  }
  if (!use || use->bits < 1 || use->bits > 8) return false;
  const bool usable = prepare_frame(w, width, height);
  const int32_t bits = use->bits;
  const int32_t ncol = 1 << bits;

  // Engine colour 0 of an opaque picture takes the nearest other index.
  int32_t z = 0;
  if (w.opaque) {
    const RGBcolor c0 = use->colors[0];
    int32_t best = 1000000;
    z = 1;
    for (int32_t i = 1; i < ncol; i++) {
      const RGBcolor c = use->colors[i];
      const int32_t dr = c.r - c0.r, dg = c.g - c0.g, db = c.b - c0.b;
      const int32_t d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      if (d < best) {
        best = d;
        z = i;
      }
    }
  }
  // Pixel value -> GIF index and its colour (the index in byte a). Values
  // past the table would be no valid code: they draw as colour 0.
  uint8_t index_of[256];
  RGBcolor colour_of[256];
  for (int32_t v = 0; v < 256; v++) {
    const int32_t i = v == 0 || v >= ncol ? z : v;
    index_of[v] = static_cast<uint8_t>(i);
    colour_of[v] = use->colors[i];
    colour_of[v].a = static_cast<uint8_t>(i);
  }
  const int64_t n = static_cast<int64_t>(width) * height;
  const GifPalette* table = local ? use : nullptr;
  if (!w.opaque) {
    // Only an opaque writer compares with the previous frame.
    return write_image_block(w, pixels, index_of, width, height, delay, table, bits);
  }
  if (!usable) {
    try {
      w.lastpixels.assign(pixels, pixels + n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    std::copy(colour_of, colour_of + 256, w.lastcolours.begin());
    return write_image_block(w, pixels, index_of, width, height, delay, table, bits);
  }
  RGBcolor* old = old_colours(w, static_cast<size_t>(n));
  if (!old) return false;
  std::vector<uint8_t> idx(static_cast<size_t>(n));
  for (int64_t p = 0; p < n; p++) {
    const RGBcolor col = colour_of[pixels[p]];
    if (same_rgb(old[p], col)) {
      idx[p] = 0;  // unchanged: the previous pixel shows through
    } else {
      old[p] = col;
      idx[p] = col.a;
    }
  }
  return write_image_block(w, idx.data(), kIdentity.map, width, height, delay, table, bits);
}

bool GifWriteFrame(GifWriter& w, const RGBcolor* pixels, int32_t width, int32_t height,
                   int32_t delay, int32_t bits, bool dither) {
  if (!w.f || !pixels || bits < 1 || bits > 8 || !size_ok(width, height)) return false;
  const bool usable = prepare_frame(w, width, height) && w.opaque;
  const int64_t n = static_cast<int64_t>(width) * height;
  if (!usable) w.lastpixels.clear();  // every pixel is written anew
  RGBcolor* old = old_colours(w, static_cast<size_t>(n));
  if (!old) return false;
  const RGBcolor* prev = usable ? old : nullptr;
  std::vector<uint8_t> idx(static_cast<size_t>(n));
  PaletteTree* tree = nullptr;
  if (!dither) {
    if (prev) {
      std::vector<RGBcolor> changed;
      for (int64_t p = 0; p < n; p++)
        if (!same_rgb(pixels[p], prev[p])) changed.push_back(pixels[p]);
      tree = palette_tree_from_colors(changed.data(), static_cast<int64_t>(changed.size()), bits);
    } else {
      tree = palette_tree_from_colors(pixels, n, bits);
    }
    if (!tree) return false;
    for (int64_t p = 0; p < n; p++) {
      if (prev && same_rgb(pixels[p], prev[p])) {
        idx[p] = 0;
        continue;
      }
      const int k = nearest_color_in_tree(tree, pixels[p]);
      idx[p] = static_cast<uint8_t>(k);
      old[p] = tree->colors[k];
      old[p].a = static_cast<uint8_t>(k);
    }
  } else {
    tree = palette_tree_from_colors(pixels, n, bits);
    if (!tree) return false;
    dither_with_tree(pixels, width, height, idx.data(), tree, dither_max_error, prev);
    for (int64_t p = 0; p < n; p++) {
      if (!idx[p]) continue;  // unchanged: the buffer keeps the old colour
      old[p] = tree->colors[idx[p]];
      old[p].a = idx[p];
    }
  }
  GifPalette local;
  local.bits = bits;
  std::memcpy(local.colors, tree->colors, sizeof local.colors);
  palette_tree_free(tree);
  return write_image_block(w, idx.data(), kIdentity.map, width, height, delay, &local, bits);
}

void GifOverwriteLastDelay(GifWriter& w, int32_t delay) {
  if (!w.f || w.last_gce_pos < 0) return;
  write16_at(w.f, w.last_gce_pos + 4, delay);
}

bool GifEnd(GifWriter& w) {
  if (!w.f) return false;
  const uint8_t trailer = 0x3B;
  write_bytes(w.f, &trailer, 1);
  if (w.canvas_changed) {
    write16_at(w.f, 6, w.maxwidth);
    write16_at(w.f, 8, w.maxheight);
  }
  const bool write_failed = std::ferror(w.f) != 0;
  const bool close_failed = std::fclose(w.f) != 0;
  w = GifWriter{};
  return !write_failed && !close_failed;
}

void GIFPALETTE_FROM_PAL(GifPalette& gifpal, const RGBcolor* masterpal, const Palette16* pal16) {
  std::memset(gifpal.colors, 0, sizeof gifpal.colors);
  if (!pal16) {
    gifpal.bits = 8;
    std::memcpy(gifpal.colors, masterpal, sizeof gifpal.colors);
    return;
  }
  const int32_t n = std::clamp(pal16->numcolors, 0, 256);
  const int32_t count = n < 256 ? n + 1 : n;
  gifpal.bits = std::max(1, BITDEPTH_NEEDED(count));
  for (int32_t i = 0; i < n; i++) gifpal.colors[i] = masterpal[pal16->col[i]];
  // Colour 0 gets an opaque slot of its own: GIF index 0 is transparent.
  if (n < 256) gifpal.colors[n] = masterpal[pal16->col[0]];
}

namespace {

// A one-frame file is made in memory and saved whole through filename +
// ".tmp", so a failed write keeps the old file.
struct MemoryFile {
  char* data = nullptr;
  size_t size = 0;
  FILE* f = nullptr;
  MemoryFile() : f(open_memstream(&data, &size)) {}
  ~MemoryFile() { std::free(data); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
};

// Begins a one-frame file in mem; logs the failure.
bool begin_file(GifWriter& w, MemoryFile& mem, const std::string& filename, int32_t width,
                int32_t height, bool transparent, const GifPalette* global) {
  LOG_OPENFILE(filename.c_str());
  if (!GifBegin(w, mem.f, width, height, 0, transparent, global)) {
    mem.f = nullptr;  // closed by GifBegin, or never opened
    DEBUG("GifWriter(" + filename + ") failed");
    return false;
  }
  mem.f = nullptr;  // GifEnd closes it
  return true;
}

// Ends the file and saves it; logs the failure.
void end_file(GifWriter& w, MemoryFile& mem, const std::string& filename) {
  if (!GifEnd(w)) {
    DEBUG("GifEnd failed");
    return;
  }
  switch (SAVE_THROUGH_TEMP(filename, std::string_view(mem.data, mem.size))) {
    case Saved::ok: break;
    case Saved::not_opened: DEBUG("GifWriter(" + filename + ") failed"); break;
    case Saved::not_written: DEBUG("GifEnd failed: couldn't write " + filename); break;
  }
}

}  // namespace

void FRAME_EXPORT_GIF(Frame* fr, const std::string& filename, const RGBcolor* masterpal,
                      const Palette16* pal16, bool transparent) {
  if (!fr) {
    debugc(errBug, "FRAME_EXPORT_GIF: NULL Frame");
    return;
  }
  if (fr->surface) {
    SURFACE_EXPORT_GIF(fr->surface, filename, false);
    return;
  }
  if (fr->pitch != fr->w) {
    debugc(errShowBug, "FRAME_EXPORT_GIF: pitch doesn't match width");
    return;
  }
  GifPalette pal;
  GIFPALETTE_FROM_PAL(pal, masterpal, pal16);
  GifWriter w;
  MemoryFile mem;
  if (!begin_file(w, mem, filename, fr->w, fr->h, transparent, &pal)) return;
  if (!GifWriteFrame8(w, fr->image, fr->w, fr->h, 0, nullptr)) DEBUG("GifWriteFrame8 failed");
  end_file(w, mem, filename);
}

void SURFACE_EXPORT_GIF(Surface* surf, const std::string& filename, bool dither) {
  if (!surf) {
    debugc(errError, "SURFACE_EXPORT_GIF: NULL Surface");
    return;
  }
  if (surf->format == SF_8bit) {
    debugc(errError, "SURFACE_EXPORT_GIF: 8bit Surface");
    return;
  }
  if (surf->pitch != surf->width) {
    debugc(errError, "SURFACE_EXPORT_GIF: pitch doesn't match width");
    return;
  }
  GifWriter w;
  MemoryFile mem;
  if (!begin_file(w, mem, filename, surf->width, surf->height, false, nullptr)) return;
  if (!GifWriteFrame(w, surf->pixels32, surf->width, surf->height, 0, 8, dither))
    DEBUG("GifWriteFrame failed");
  end_file(w, mem, filename);
}
