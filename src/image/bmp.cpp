/*
 * Reads uncompressed and run-length coded BMP files into 8-bit Frames or 32-bit Surfaces, and
 * writes Frames and Surfaces back as uncompressed 4-, 8- or 24-bit BMPs. Reading goes through
 * OPEN_BMP_AND_READ_HEADER, which checks the header and hands back an open file standing at the
 * colour table; the importers then seek to the pixel data, run the loader for that depth and close
 * the file. The loaders trust that the header was accepted and that the Frame or Surface has the
 * size it gave. Writing builds the complete file in a string, headers first and rows bottom up,
 * and saves it in one step. File positions count from 1, so an offset from a header needs 1 added
 * before a seek.
 */
#include "image/bmp.h"

#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/fileio.h"
#include "os/filelayer.h"
#include "util/vector.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderSize = 40;  // the one header size written
// More than the 40 bytes written, so that the four channel masks at offsets 40 to 52 can be read
// too.
constexpr int32_t kInfoRecordSize = 56;  // bytes of info header kept in BmpInfoHeader

uint16_t le16_at(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32_at(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
  // would be shifted into the sign bit.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Low byte first whatever the machine's own byte order, matching le16_at; put32 builds on it by
// writing the low half first.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// Bytes at the current position; bytes missing at the end of the file stay 0.
void read_bytes(int32_t bf, uint8_t* buf, int32_t n) {
  std::memset(buf, 0, static_cast<size_t>(n));
  FILE_GET(bf, kCurrentPos, buf, n);
}

// Closes, logs and sets errmsg for a refused header.
int32_t refuse(int32_t bf, const std::string& bmp, std::string& errmsg, const std::string& why,
               int32_t result) {
  // The file is closed here, so a caller that gets a negative result holds no handle and must not
  // close anything.
  lazyclose(bf);
  errmsg = why;
  DEBUGINFO(bmp + ": " + why);
  return result;
}

// Stored row length: row_bytes padded to a multiple of 4.
int64_t padded(int64_t row_bytes) { return (row_bytes + 3) / 4 * 4; }

// Every row of the file, bottom row first, handed to fill(y, bytes).
template <typename Fill>
void read_rows(int32_t bf, int32_t width, int32_t height, int64_t row_bytes, Fill&& fill) {
  // Nothing is read for an empty picture, which also keeps a size below 1 from reaching the
  // vector.
  if (width < 1 || height < 1) return;
  std::vector<uint8_t> row(static_cast<size_t>(padded(row_bytes)));
  for (int32_t y = height - 1; y >= 0; --y) {
    // The same buffer serves each row. read_bytes clears it first, so in a file cut short the
    // missing rows come out as zeros instead of repeating the previous row.
    read_bytes(bf, row.data(), static_cast<int32_t>(row.size()));
    fill(y, row.data());
  }
}

// The rest of the file from the current position.
std::vector<uint8_t> rest_of_file(int32_t bf) {
  // FILE_POS counts from 1: at position 63 of a 100-byte file, 62 bytes are behind and 38 are
  // left. A position past the end gives a negative count, which becomes an empty vector below.
  const int64_t left = FILE_LOF(bf) - (FILE_POS(bf) - 1);
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(left, 0)));
  int32_t got = 0;
  if (!data.empty()) FILE_GET(bf, kCurrentPos, data.data(), static_cast<int32_t>(data.size()), &got);
  // Shrinks to what was really read, so the decoder's bounds checks against size() stop at real
  // data.
  data.resize(static_cast<size_t>(got));
  return data;
}

// Run-length decoding; nibbles: 4-bit runs. Positions outside the Frame are dropped.
void decode_rle(int32_t bf, Frame* fr, bool nibbles) {
  const std::vector<uint8_t> data = rest_of_file(bf);
  size_t at = 0;
  // Starts on the bottom row, and y falls as the data goes on. Both are 64-bit, so long runs and
  // moves cannot overflow them, and the index into image is computed in 64 bits as well.
  int64_t x = 0, y = int64_t{fr->h} - 1;
  auto put = [&](uint8_t value) {
    if (x >= 0 && x < fr->w && y >= 0 && y < fr->h) fr->image[y * fr->pitch + x] = value;
    // x advances even when the pixel was dropped, and does not wrap at the right edge; only an
    // end-of-row escape returns it to 0.
    ++x;
  };
  while (at < data.size()) {
    const uint8_t n = data[at++];
    if (n > 0) {
      if (at >= data.size()) break;
      const uint8_t value = data[at++];
      // A 4-bit run alternates the two halves of its byte, high half first: count 3 with value
      // 0x5A gives 5, 10, 5.
      for (int i = 0; i < n; ++i) put(nibbles ? (i % 2 ? value & 0x0F : value >> 4) : value);
      continue;
    }
    if (at >= data.size()) break;
    const uint8_t c = data[at++];
    if (c == 0) {
      x = 0;
      --y;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      if (at + 2 > data.size()) break;
      x += data[at];
      // The second byte moves up the picture, which is towards smaller y because rows are stored
      // bottom first.
      y -= data[at + 1];
      at += 2;
    } else if (!nibbles) {
      for (int i = 0; i < c && at < data.size(); ++i) put(data[at++]);
      // Literal bytes are padded to an even count: 3 pixels are followed by one filler byte that
      // must be skipped, or every later pair would be read out of step.
      if (c % 2) ++at;
    } else {
      for (int i = 0; i < c && at < data.size(); ++i) {
        put(i % 2 ? data[at] & 0x0F : data[at] >> 4);
        // Moves on after the low half, or after the last pixel when the count is odd and its low
        // half is unused.
        if (i % 2 || i == c - 1) ++at;
      }
      // Literals take (c + 1) / 2 bytes, which is odd when c % 4 is 1 or 2: 5 pixels fill 3 bytes
      // and need one filler byte, 7 fill 4 and need none.
      if (c % 4 == 1 || c % 4 == 2) ++at;
    }
  }
}

int64_t bmp_image_size(int32_t w, int32_t h, int32_t bits) {
  // Rounds the row up to whole 32-bit words, which must equal padded() of the row's bytes: width 5
  // at 24 bits is 120 bits, so 151 / 32 = 4 words, or 16 bytes. The 64-bit first factor keeps the
  // whole product in 64 bits.
  return (int64_t{w} * bits + 31) / 32 * 4 * h;
}
int64_t bmp_pixel_offset(int32_t bits) {
  // Each colour table entry takes 4 bytes, so the pixels start at 14 + 40 + 1024 = 1078 for 8
  // bits, at 118 for 4 bits, and at 54 for 24 bits, which has no table.
  return kFileHeaderSize + kInfoHeaderSize + (bits <= 8 ? 4 << bits : 0);
}

// The 14-byte file header and the 40-byte info header of a written file.
std::string bmp_headers(int32_t w, int32_t h, int32_t bits) {
  const int64_t imagesize = bmp_image_size(w, h, bits);
  const int64_t offset = bmp_pixel_offset(bits);
  std::string out;
  out += "BM";
  // Total file size; a 5 by 2 picture at 24 bits gives 54 + 32 = 86.
  put32(out, static_cast<uint32_t>(offset + imagesize));
  put32(out, 0);  // both reserved fields
  put32(out, static_cast<uint32_t>(offset));
  put32(out, kInfoHeaderSize);
  put32(out, static_cast<uint32_t>(w));
  // A positive height declares bottom-up rows, the order in which the exporters append them.
  put32(out, static_cast<uint32_t>(h));
  put16(out, 1);
  put16(out, static_cast<uint32_t>(bits));
  put32(out, 0);
  put32(out, static_cast<uint32_t>(imagesize));
  put32(out, 2834);  // 72 dots per inch
  put32(out, 2834);
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  // The full table size is declared, so the exporters must append exactly this many colours: 16
  // for 4 bits, 256 for 8.
  put32(out, colours);
  put32(out, colours);
  return out;
}

// A whole file's bytes start with its headers; room is made for the rest.
std::string bmp_file_start(int32_t w, int32_t h, int32_t bits) {
  std::string out;
  out.reserve(static_cast<size_t>(bmp_pixel_offset(bits) + bmp_image_size(w, h, bits)));
  out += bmp_headers(w, h, bits);
  return out;
}

// Table entries are blue, green, red and a zero byte; the colour's alpha is not stored.
void put_colour(std::string& out, RGBcolor c) {
  out += static_cast<char>(c.b);
  out += static_cast<char>(c.g);
  out += static_cast<char>(c.r);
  out += '\0';
}

void pad_row(std::string& out, int64_t row_bytes) {
  out.append(static_cast<size_t>(padded(row_bytes) - row_bytes), '\0');
}

void save_bmp(const std::string& filename, const std::string& bytes) {
  switch (SAVE_THROUGH_TEMP(filename, bytes)) {
    case Saved::ok: break;
    case Saved::not_opened: DEBUGERROR("write_bmp_header: couldn't open " + filename); break;
    case Saved::not_written: DEBUGERROR("write_bmp: couldn't write " + filename); break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading

int32_t OPEN_BMP_AND_READ_HEADER(const std::string& bmp, BmpFileHeader& header,
                                 BmpInfoHeader& info, std::string& errmsg) {
  int32_t bf = 0;
  if (OPENFILE(bmp, FOR_BINARY | ACCESS_READ, bf) != fileOK) {
    DEBUG("open_bmp_and_read_header: couldn't open " + bmp);
    errmsg = "Couldn't open file";
    return -1;
  }
  uint8_t fh[kFileHeaderSize];
  read_bytes(bf, fh, kFileHeaderSize);
  header.type = le16_at(fh);
  header.filesize = le32_at(fh + 2);
  header.reserved1 = le16_at(fh + 6);
  header.reserved2 = le16_at(fh + 8);
  header.pixeloffset = le32_at(fh + 10);
  // 0x4D42 is the letters "BM" read low byte first. A file too short for the header reads as zeros
  // and is refused here as well.
  if (header.type != 0x4D42) return refuse(bf, bmp, errmsg, "Is not a BMP file", -1);

  uint8_t ih[kInfoRecordSize];
  read_bytes(bf, ih, 4);
  // Read alone first, because the size decides how the following bytes are laid out. As a signed
  // number, a size of 2^31 or more turns negative and falls into the refusal below.
  const int32_t headersize = static_cast<int32_t>(le32_at(ih));
  if (headersize == 12) {
    read_bytes(bf, ih + 4, 8);
    info.headersize = 12;
    // This short header stores 16-bit sizes, and its fields sit at other offsets than in the
    // longer ones.
    info.width = static_cast<int16_t>(le16_at(ih + 4));
    info.height = static_cast<int16_t>(le16_at(ih + 6));
    info.planes = le16_at(ih + 8);
    info.bitcount = static_cast<int16_t>(le16_at(ih + 10));
    info.compression = 0;
  } else if (headersize < kInfoHeaderSize) {
    return refuse(bf, bmp, errmsg, "Unsupported DIB header size " + std::to_string(headersize), -2);
  } else {
    // Reads 56 bytes in all even if the header is shorter; the seek at the end puts the position
    // right again.
    read_bytes(bf, ih + 4, kInfoRecordSize - 4);
    info.headersize = headersize;
    info.width = static_cast<int32_t>(le32_at(ih + 4));
    info.height = static_cast<int32_t>(le32_at(ih + 8));
    info.planes = le16_at(ih + 12);
    info.bitcount = static_cast<int16_t>(le16_at(ih + 14));
    info.compression = le32_at(ih + 16);
    info.imagesize = le32_at(ih + 20);
    info.xresolution = static_cast<int32_t>(le32_at(ih + 24));
    info.yresolution = static_cast<int32_t>(le32_at(ih + 28));
    info.clrused = static_cast<int32_t>(le32_at(ih + 32));
    info.clrimportant = static_cast<int32_t>(le32_at(ih + 36));
    // Masks only from the 52-byte header (no alpha) and from 56 bytes up:
    // bytes past a shorter header are the colour table or pixels.
    const bool rgb_masks = headersize == 52 || headersize >= kInfoRecordSize;
    info.redmask = rgb_masks ? le32_at(ih + 40) : 0;
    info.greenmask = rgb_masks ? le32_at(ih + 44) : 0;
    info.bluemask = rgb_masks ? le32_at(ih + 48) : 0;
    info.alphamask = headersize >= kInfoRecordSize ? le32_at(ih + 52) : 0;
  }

  const int32_t bits = info.bitcount;
  // A count left at 0 stands for the full table, for example 16 colours at 4 bits.
  if (bits >= 0 && bits <= 8 && info.clrused < 1) info.clrused = 1 << bits;
  const std::string compression = std::to_string(static_cast<int32_t>(info.compression));
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return refuse(bf, bmp, errmsg, "Unsupported bitdepth " + std::to_string(bits),
                  bits == 2 || bits == 16 ? -2 : -1);
  // Scheme 1 is the 8-bit run-length code and scheme 2 the 4-bit one, so each is accepted only at
  // its own depth.
  if ((info.compression == 1 && bits != 8) || (info.compression == 2 && bits != 4))
    return refuse(bf, bmp, errmsg,
                  "Invalid compression scheme " + compression + " in " + std::to_string(bits) +
                      "bpp BMP",
                  -1);
  // Scheme 3 describes the channels by masks. Red, green and blue must each decode to a shift; an
  // alpha mask of 0 is accepted and means that there is no alpha.
  if (bits == 32 && info.compression == 3) {
    if (DECODE_BMP_BITMASK(info.redmask) == -1 || DECODE_BMP_BITMASK(info.greenmask) == -1 ||
        DECODE_BMP_BITMASK(info.bluemask) == -1 ||
        (info.alphamask != 0 && DECODE_BMP_BITMASK(info.alphamask) == -1))
      return refuse(bf, bmp, errmsg,
                    strprintf("Unsupported BMP RGBA bitmasks %X %X %X %X", info.redmask,
                              info.greenmask, info.bluemask, info.alphamask),
                    -2);
  } else if (info.compression > 2) {
    return refuse(bf, bmp, errmsg,
                  "Unsupported compression scheme " + compression + " in " + std::to_string(bits) +
                      "-bit BMP",
                  -2);
  }
  // Accepted files therefore have bottom-up rows, which read_rows and decode_rle rely on.
  if (info.height < 0) return refuse(bf, bmp, errmsg, "Unsupported non-flipped image", -2);
  // No picture to import: the importers would make a Frame or Surface of it.
  if (info.width < 1 || info.height == 0)
    return refuse(bf, bmp, errmsg,
                  "Invalid image size " + std::to_string(info.width) + "*" +
                      std::to_string(info.height),
                  -1);

  // With a 40-byte header this is position 55, the first byte of the colour table; LOADBMPPAL
  // reads from there without a seek of its own.
  FILE_SEEK(bf, 1 + kFileHeaderSize + int64_t{headersize});
  return bf;
}

// Returns 0 for a file that can't be opened or is invalid, 1 for a valid but unsupported one and 2
// for one that can be imported.
int32_t BMPINFO(const std::string& bmp, BmpInfoHeader& info, std::string& errmsg) {
  BmpFileHeader header;
  const int32_t bf = OPEN_BMP_AND_READ_HEADER(bmp, header, info, errmsg);
  if (bf == -1) return 0;
  if (bf == -2) return 1;
  lazyclose(bf);
  return 2;
}

void BMPINFO(const std::string& bmp, ImageInfo& iminfo) {
  iminfo.imagetype = imBMP;
  BmpInfoHeader info;
  const int32_t result = BMPINFO(bmp, info, iminfo.error);
  iminfo.supported = result == 2;
  iminfo.valid = result > 0;
  iminfo.size = XYPair{info.width, info.height};
  iminfo.bpp = info.bitcount;
  iminfo.paletted = iminfo.bpp <= 8;
  iminfo.alpha = iminfo.bpp == 32;
}

// Finds the shift that brings the mask's top eight bits down to a byte: 0x00FF0000 gives 16. Bits
// below the shift are not checked, so the ten-bit mask 0x3FF00000 gives 22 and the channel keeps
// its upper eight bits. Narrower masks such as 0xF800, and 0, give -1.
int32_t DECODE_BMP_BITMASK(uint32_t mask) {
  for (int32_t s = 0; s <= 24; ++s)
    if (mask >> s == 255) return s;
  return -1;
}

// Returns the bit depth, or 0 with pal untouched when the header is refused.
int32_t LOADBMPPAL(const std::string& bmp, RGBcolor* pal) {
  BmpFileHeader header;
  BmpInfoHeader info;
  std::string scratch;
  const int32_t bf = OPEN_BMP_AND_READ_HEADER(bmp, header, info, scratch);
  if (bf < 0) return 0;
  // Entries beyond the file's table end up black, but their alpha keeps the caller's value.
  for (int i = 0; i < 256; ++i) pal[i].r = pal[i].g = pal[i].b = 0;
  if (info.bitcount <= 8) {
    // The 12-byte header goes with 3-byte entries; the longer ones have a fourth byte, which is
    // ignored here.
    const int32_t entry = info.headersize == 12 ? 3 : 4;
    const int32_t count = 1 << info.bitcount;
    std::vector<uint8_t> table(static_cast<size_t>(count * entry));
    read_bytes(bf, table.data(), static_cast<int32_t>(table.size()));
    for (int32_t i = 0; i < count; ++i) {
      const uint8_t* e = &table[static_cast<size_t>(i * entry)];
      pal[i].b = e[0];
      pal[i].g = e[1];
      pal[i].r = e[2];
      pal[i].a = 255;
    }
  } else {
    debugc(errBug, "loadbmppal shouldn't have been called!");
  }
  lazyclose(bf);
  return info.bitcount;
}

// Returns palette indices as stored, without applying the colour table; LOADBMPPAL fetches that
// separately. Null on failure, and the file is closed on every path.
Frame* FRAME_IMPORT_BMP_RAW(const std::string& bmp) {
  BmpFileHeader header;
  BmpInfoHeader info;
  std::string scratch;
  const int32_t bf = OPEN_BMP_AND_READ_HEADER(bmp, header, info, scratch);
  if (bf < 0) return nullptr;
  if (info.bitcount > 8) {
    lazyclose(bf);
    showbug("frame_import_bmp_raw should not have been called!");
    return nullptr;
  }
  // Checked before anything is allocated, since the size comes straight from the file.
  if (image_import_too_large(bmp, info.width, info.height)) {
    lazyclose(bf);
    return nullptr;
  }
  // The pixel position is taken from the file header, as the data need not follow the colour table
  // directly.
  FILE_SEEK(bf, 1 + int64_t{header.pixeloffset});
  Frame* fr = FRAME_NEW(info.width, info.height, 1, true);
  if (!fr) {
    lazyclose(bf);
    return nullptr;
  }
  if (info.bitcount == 1) {
    LOADBMP1(bf, fr);
  } else if (info.bitcount == 4) {
    if (info.compression == 0) {
      LOADBMP4(bf, fr);
    } else if (info.compression == 2) {
      // Run-length data may skip pixels or stop early, so the background has to be set first. The
      // uncompressed loaders write every pixel of each row.
      FRAME_CLEAR(fr, 0);
      LOADBMPRLE4(bf, fr);
    } else {
      DEBUG("frame_import_bmp_raw should not have been called, bad 4-bit compression");
    }
  } else {
    if (info.compression == 0) {
      LOADBMP8(bf, fr);
    } else if (info.compression == 1) {
      FRAME_CLEAR(fr, 0);
      LOADBMPRLE8(bf, fr);
    } else {
      DEBUG("frame_import_bmp_raw should not have been called, bad 8-bit compression");
    }
  }
  lazyclose(bf);
  return fr;
}

// Files of up to 8 bits go through a Frame; 24 and 32 bits are read straight into a new Surface.
// With always_32bit false, the paletted result is an 8-bit view and its colours must be loaded
// separately.
Surface* SURFACE_IMPORT_BMP(const std::string& bmp, bool always_32bit) {
  BmpFileHeader header;
  BmpInfoHeader info;
  std::string scratch;
  const int32_t bf = OPEN_BMP_AND_READ_HEADER(bmp, header, info, scratch);
  if (bf < 0) return nullptr;
  Surface* surf = nullptr;
  if (info.bitcount <= 8) {
    // FRAME_IMPORT_BMP_RAW and LOADBMPPAL take the file name and open the file themselves, so this
    // handle is finished with.
    lazyclose(bf);
    Frame* fr = FRAME_IMPORT_BMP_RAW(bmp);
    if (!fr) return nullptr;
    if (!always_32bit) {
      gfx_surfaceCreateFrameView(fr, &surf);
    } else {
      RGBcolor pal[256] = {};
      LOADBMPPAL(bmp, pal);
      surf = FRAME_TO_SURFACE32(fr, pal, nullptr);
    }
    // Gives up only this function's reference; a view holds its own and keeps the Frame alive.
    FRAME_UNLOAD(&fr);
    return surf;
  }
  if (image_import_too_large(bmp, info.width, info.height) ||
      gfx_surfaceCreate(info.width, info.height, SF_32bit, SU_Def, &surf) != 0) {
    lazyclose(bf);
    return nullptr;
  }
  FILE_SEEK(bf, 1 + int64_t{header.pixeloffset});
  if (info.bitcount == 24)
    LOADBMP24(bf, surf);
  else
    LOADBMP32(bf, surf, info);
  lazyclose(bf);
  return surf;
}

void LOADBMP1(int32_t bf, Frame* fr) {
  read_rows(bf, fr->w, fr->h, (int64_t{fr->w} + 7) / 8, [&](int32_t y, const uint8_t* row) {
    uint8_t* out = fr->image + int64_t{y} * fr->pitch;
    // The leftmost pixel is the top bit: x = 10 is found in byte 1, shifted down by 5.
    for (int32_t x = 0; x < fr->w; ++x) out[x] = (row[x / 8] >> (7 - x % 8)) & 1;
  });
}

void LOADBMP4(int32_t bf, Frame* fr) {
  read_rows(bf, fr->w, fr->h, (int64_t{fr->w} + 1) / 2, [&](int32_t y, const uint8_t* row) {
    uint8_t* out = fr->image + int64_t{y} * fr->pitch;
    // Even x takes the high half of the byte, odd x the low half.
    for (int32_t x = 0; x < fr->w; ++x) out[x] = x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
  });
}

void LOADBMP8(int32_t bf, Frame* fr) {
  read_rows(bf, fr->w, fr->h, fr->w, [&](int32_t y, const uint8_t* row) {
    // Copies only the visible width; the row's padding is left out, and the Frame's pitch may
    // differ from the stored row length.
    std::memcpy(fr->image + int64_t{y} * fr->pitch, row, static_cast<size_t>(fr->w));
  });
}

void LOADBMPRLE4(int32_t bf, Frame* fr) { decode_rle(bf, fr, true); }
void LOADBMPRLE8(int32_t bf, Frame* fr) { decode_rle(bf, fr, false); }

void LOADBMP24(int32_t bf, Surface* surf) {
  read_rows(bf, surf->width, surf->height, int64_t{surf->width} * 3,
            [&](int32_t y, const uint8_t* row) {
              RGBcolor* out = surf->pixels32 + int64_t{y} * surf->pitch;
              for (int32_t x = 0; x < surf->width; ++x, row += 3) {
                out[x].b = row[0];
                out[x].g = row[1];
                out[x].r = row[2];
                out[x].a = 255;
              }
            });
}

// Without masks each stored word is already in RGBcolor's 0xAARRGGBB form and is copied whole, so
// its top byte becomes the alpha. With scheme 3 each channel is shifted down by its mask's
// position and cut to a byte.
void LOADBMP32(int32_t bf, Surface* surf, const BmpInfoHeader& info) {
  const bool fields = info.compression == 3;
  const int32_t rs = DECODE_BMP_BITMASK(info.redmask), gs = DECODE_BMP_BITMASK(info.greenmask),
                bs = DECODE_BMP_BITMASK(info.bluemask), as = DECODE_BMP_BITMASK(info.alphamask);
  read_rows(bf, surf->width, surf->height, int64_t{surf->width} * 4,
            [&](int32_t y, const uint8_t* row) {
              RGBcolor* out = surf->pixels32 + int64_t{y} * surf->pitch;
              for (int32_t x = 0; x < surf->width; ++x, row += 4) {
                const uint32_t v = le32_at(row);
                if (!fields) {
                  out[x].col = v;
                  continue;
                }
                // A mask that decodes to no shift belongs to a refused header.
                auto channel = [v](int32_t s) { return static_cast<uint8_t>(s < 0 ? 0 : v >> s); };
                out[x].r = channel(rs);
                out[x].g = channel(gs);
                out[x].b = channel(bs);
                // With no alpha mask the pixels are made opaque.
                out[x].a = as == -1 ? 255 : channel(as);
              }
            });
}

// ---------------------------------------------------------------------------
// Writing

int32_t WRITE_BMP_HEADER(const std::string& filename, int32_t width, int32_t height, int32_t bits) {
  int32_t fnum = 0;
  if (OPENFILE(filename, FOR_BINARY | ACCESS_WRITE, fnum) != fileOK) {
    DEBUGERROR("write_bmp_header: couldn't open " + filename);
    return -1;
  }
  if (FILE_PUT(fnum, kCurrentPos, bmp_headers(width, height, bits)) != fileOK) {
    FILE_CLOSE(fnum);
    DEBUGERROR("write_bmp: couldn't write " + filename);
    return -1;
  }
  return fnum;
}

void FRAME_EXPORT_BMP(const std::string& filename, Frame* fr, const RGBcolor* pal,
                      const Palette16* pal16) {
  // A 16-colour palette takes precedence even over a Surface. A null fr falls through to
  // FRAME_EXPORT_BMP8, which logs the error.
  if (pal16)
    FRAME_EXPORT_BMP4(filename, fr, pal, pal16);
  else if (fr && fr->surface)
    SURFACE_EXPORT_BMP(filename, fr->surface, pal);
  else
    FRAME_EXPORT_BMP8(filename, fr, pal);
}

void FRAME_EXPORT_BMP4(const std::string& filename, Frame* fr, const RGBcolor* pal,
                       const Palette16* pal16) {
  if (!fr || !fr->image) {
    debugc(errError, "FRAME_EXPORT_BMP4:  NULL Frame.image");
    return;
  }
  std::string out = bmp_file_start(fr->w, fr->h, 4);
  // Resolves each of the 16 entries through pal, so the file's table holds the final colours and
  // the pixels stay 0 to 15.
  for (int i = 0; i < 16; ++i) put_colour(out, pal[pal16->col[i]]);
  const int64_t row_bytes = (int64_t{fr->w} + 1) / 2;
  for (int32_t y = fr->h - 1; y >= 0; --y) {
    const uint8_t* row = fr->image + int64_t{y} * fr->pitch;
    for (int32_t x = 0; x < fr->w; x += 2) {
      // An odd width leaves the last low half 0: pixels 1, 2, 3 become 0x12, 0x30 and two padding
      // bytes. Only the low four bits of a pixel are kept.
      const uint8_t low = x + 1 < fr->w ? row[x + 1] & 0x0F : 0;
      out += static_cast<char>((row[x] & 0x0F) << 4 | low);
    }
    pad_row(out, row_bytes);
  }
  save_bmp(filename, out);
}

void FRAME_EXPORT_BMP8(const std::string& filename, Frame* fr, const RGBcolor* pal) {
  if (!fr || !fr->image) {
    debugc(errError, "FRAME_EXPORT_BMP8:  NULL Frame.image");
    return;
  }
  std::string out = bmp_file_start(fr->w, fr->h, 8);
  for (int i = 0; i < 256; ++i) put_colour(out, pal[i]);
  for (int32_t y = fr->h - 1; y >= 0; --y) {
    out.append(reinterpret_cast<const char*>(fr->image + int64_t{y} * fr->pitch),
               static_cast<size_t>(fr->w));
    pad_row(out, fr->w);
  }
  save_bmp(filename, out);
}

void SURFACE_EXPORT_BMP(const std::string& filename, Surface* surf, const RGBcolor* pal) {
  if (surf->format == SF_32bit)
    SURFACE_EXPORT_BMP24(filename, surf);
  else if (surf->base_frame)
    FRAME_EXPORT_BMP8(filename, surf->base_frame, pal);
  else
    showbug("surface_export_bmp: SF_8bit not supported");
}

void SURFACE_EXPORT_BMP24(const std::string& filename, Surface* surf) {
  if (surf->format != SF_32bit) {
    showbug("surface_export_bmp24 got 8bit Surface");
    return;
  }
  // Alpha is dropped: each pixel takes three bytes, blue first, which is the order LOADBMP24
  // reads.
  std::string out = bmp_file_start(surf->width, surf->height, 24);
  for (int32_t y = surf->height - 1; y >= 0; --y) {
    const RGBcolor* row = surf->pixels32 + int64_t{y} * surf->pitch;
    for (int32_t x = 0; x < surf->width; ++x) {
      out += static_cast<char>(row[x].b);
      out += static_cast<char>(row[x].g);
      out += static_cast<char>(row[x].r);
    }
    pad_row(out, int64_t{surf->width} * 3);
  }
  save_bmp(filename, out);
}

void BMP_SCREENSHOT(const std::string& stem) {
  // Saves the currently visible page with the palette on display.
  FRAME_EXPORT_BMP(stem + ".bmp", VPAGE_FRAME(GETVISPAGE()), displaypal, nullptr);
}
