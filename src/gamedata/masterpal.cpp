/*
 * Reads and writes 256-colour palettes, with palettes.bin as the main store and the one-palette
 * ".mas" lump as what loading falls back on. Loading and saving both take the header and record
 * lengths from the first four bytes of palettes.bin and put them through the same test before a
 * record's position is used. Saving the current master palette then reads it back from
 * palettes.bin to rewrite the ".mas" lump, so that step comes after the write and the close.
 */
#include "gamedata/masterpal.h"

#include "gamedata/gen.h"
#include "gamedata/sanity.h"
#include "gamedata/uicolors.h"
#include "os/debug.h"
#include "os/fileio.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <array>
#include <climits>

namespace {

constexpr std::array<uint32_t, 256> kBuiltInPalette = {
    0x000000, 0x232222, 0x312F2B, 0x3F3B34, 0x4C483C, 0x5D5747, 0x716A54, 0x857C61,
    0x9A8F6D, 0xAFA277, 0xC4B581, 0xD8C68B, 0xEAD694, 0xFDBC3B, 0xFC9D47, 0xFA7D53,
    0x0D0F0D, 0x121111, 0x2A2426, 0x41323B, 0x583D51, 0x6F456D, 0x81577B, 0x916684,
    0xA2778D, 0xB28997, 0xC39CA3, 0xD3B0B0, 0xE3C9C4, 0xEEDCD6, 0xF4E7E4, 0xFAF3F3,
    0x1F221E, 0x0C0E1C, 0x1C203E, 0x2A305E, 0x39407D, 0x495198, 0x5962B1, 0x6975C4,
    0x8084D0, 0x9793DD, 0xAEA2EA, 0xC1B8F1, 0xD3CEF7, 0xE2DFFC, 0xECEBFF, 0xF6F6FF,
    0x2F342E, 0x15091C, 0x2B1239, 0x411B56, 0x562473, 0x6C2D90, 0x8236AC, 0x9740C9,
    0xAD49E6, 0xC154FF, 0xCB68FF, 0xD57CFF, 0xDF90FF, 0xE9A4FF, 0xF2B8FF, 0xFCCCFF,
    0x40463E, 0x060E27, 0x0E2059, 0x153289, 0x1B45AE, 0x1E5DC0, 0x2179D3, 0x2294DD,
    0x24B0E6, 0x25CEF0, 0x27EEF9, 0x3DFFFA, 0x75FFFB, 0xA3FFFC, 0xC4FFFD, 0xE4FFFE,
    0x4F595A, 0x170000, 0x340000, 0x500000, 0x6B0000, 0x870000, 0xA30000, 0xBF0000,
    0xDC2D2D, 0xFA5F5F, 0xFF7F7F, 0xFF9D9D, 0xFFB9B9, 0xFFD0D0, 0xFFE1E1, 0xFFF1F1,
    0x5F6B75, 0x140F00, 0x2D2200, 0x463400, 0x5E4600, 0x765800, 0x8E6B00, 0xA67D00,
    0xBF8F00, 0xD7A100, 0xEFB300, 0xFFC70D, 0xFFDD30, 0xFFEF4D, 0xFFFC62, 0xFFFFB4,
    0x707D8F, 0x140614, 0x2E0F2E, 0x471747, 0x5F1F5F, 0x782878, 0x913091, 0xAB3CA2,
    0xC74AB0, 0xE358BE, 0xFF67CC, 0xFF8AD8, 0xFFACE3, 0xFFC7EC, 0xFFDBF3, 0xFFEFF9,
    0x898CA0, 0x1B0904, 0x3D150A, 0x5A2419, 0x76352C, 0x91463F, 0xAC5752, 0xBF6666,
    0xD17579, 0xE4848C, 0xF693A0, 0xFFA8B5, 0xFFC2CB, 0xFFD7DD, 0xFFE7EA, 0xFFF6F7,
    0xA19CB0, 0x080B0E, 0x121921, 0x1B2733, 0x363B45, 0x4D484B, 0x61504B, 0x75584B,
    0x89614B, 0x9E694B, 0xB1774F, 0xC38C56, 0xD3A560, 0xDFC171, 0xE8D67D, 0xF1EA89,
    0xBAABC1, 0x091207, 0x162911, 0x20411C, 0x285B2A, 0x45692A, 0x647729, 0x7B8639,
    0x90964E, 0xA2A860, 0xAFBE6C, 0xBDD379, 0xC9E784, 0xD3F88E, 0xDFFFA7, 0xF1FFD8,
    0xCCBDD0, 0x0F0F0F, 0x232221, 0x363331, 0x494D3C, 0x436443, 0x4F7A54, 0x5A8F67,
    0x64A57D, 0x6DBA96, 0x76CFB1, 0x7DE5D0, 0x84F9F1, 0xA4FFFB, 0xC4FFFC, 0xE5FFFE,
    0xDAD0DD, 0x161010, 0x322524, 0x4D3836, 0x6A4C44, 0x836052, 0x9A7360, 0xAF846C,
    0xC29478, 0xD4A484, 0xE1B494, 0xEDC2A2, 0xF6D2B6, 0xF9E2CF, 0xFBECE1, 0xFDF7F2,
    0xE6E0E8, 0x0B230B, 0x0E300E, 0x123D12, 0x154C15, 0x196119, 0x1E771E, 0x228B22,
    0x379F37, 0x3CB23A, 0x44C53D, 0x65D95D, 0x6BEB61, 0x98FA90, 0xCCFFCA, 0xE5FFE9,
    0xEFEBF0, 0x180B09, 0x371916, 0x52281E, 0x6B3824, 0x84492A, 0x9E5A30, 0xB56E24,
    0xCD8316, 0xDF9814, 0xE6AD33, 0xECC253, 0xF3D773, 0xF7E69A, 0xFAEFBE, 0xFCF7E2,
    0xFFFFFF, 0x000000, 0x001D48, 0x002C6F, 0x003B95, 0x004BBC, 0x005AE2, 0x076DFF,
    0x258BFF, 0x43A9FF, 0x61C7FF, 0x85D6FF, 0xA8E2FF, 0xC5EBFF, 0xDAF2FF, 0xEEF9FF,
};

std::string palettes_bin_path() { return workingdir + SLASH + "palettes.bin"; }
std::string mas_path() { return lumpprefix + ".mas"; }

// The result is signed, so a stored length of 0x8000 or more comes out negative and header_ok
// refuses it.
int32_t le16_at(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// A header that can hold whole palettes: no negative field, records of at
// least 768 bytes (shorter ones would overlap the next palette).
bool header_ok(int32_t header, int32_t record) { return header >= 0 && record >= kPaletteRecordBytes; }

std::string header_text(int32_t header, int32_t record) {
  return "header length " + std::to_string(header) + ", record length " + std::to_string(record);
}

}  // namespace

// pal must have room for 256 entries: each path through here fills all of them.
void LOADPALETTE(RGBcolor* pal, int32_t n) {
  if (n < 0) {
    DEBUG("loadpalette: invalid palnum " + std::to_string(n));
    n = 0;
  }
  int32_t fnum;
  if (OPENFILE(palettes_bin_path(), FOR_BINARY | ACCESS_READ, fnum) != 0) {
    std::array<int32_t, 3 * 256> old{};
    XBLOAD(mas_path(), old, "master palette missing from " + source_game);
    CONVERTPALETTE(old.data(), pal);
    return;
  }
  // Bytes the file doesn't hold stay zero: colours past the end are black.
  std::array<uint8_t, kPaletteRecordBytes> buf{};
  // Zeroed first, so a file too short for a header gives a record length below 256, which is
  // refused below.
  std::array<uint8_t, 4> head{};
  FILE_GET(fnum, 1, head.data(), 4);
  const int32_t header = le16_at(&head[0]), record = le16_at(&head[2]);
  if (header_ok(header, record)) {
    // File positions count from 1. With header 4 and record length 768, palette 2 starts at 2 *
    // 768 + 4 + 1 = 1541. The 64-bit product can't overflow for a large n.
    FILE_GET(fnum, int64_t{n} * record + header + 1, buf.data(), kPaletteRecordBytes);
  } else {
    DEBUG("loadpalette: palettes.bin refused: " + header_text(header, record));
  }
  lazyclose(fnum);
  for (int32_t i = 0; i < 256; ++i) {
    pal[i].r = buf[3 * i];
    pal[i].g = buf[3 * i + 1];
    pal[i].b = buf[3 * i + 2];
    pal[i].a = 255;
  }
}

void SAVEPALETTE(const RGBcolor* pal, int32_t n) {
  if (n < 0) {
    showerror(("savepalette: invalid palnum " + std::to_string(n)).c_str(), false, false);
    return;
  }
  int32_t fnum;
  if (OPENFILE(palettes_bin_path(), FOR_BINARY, fnum) != 0) return;
  // These lengths serve a new or very short file. An existing file keeps its own, so the palettes
  // already in it stay where they are.
  int32_t header = kPalettesBinHeader, record = kPaletteRecordBytes;
  if (FILE_LOF(fnum) >= 4) {
    std::array<uint8_t, 4> head{};
    FILE_GET(fnum, 1, head.data(), 4);
    header = le16_at(&head[0]);
    record = le16_at(&head[2]);
  }
  // Worked out in 64 bits, so the limit test below sees the true end of the record. With lengths 4
  // and 768 the last palette accepted is 2796201.
  const int64_t at = int64_t{n} * record + header;
  if (!header_ok(header, record) || at + record > INT32_MAX) {
    lazyclose(fnum);
    showerror(("savepalette: palettes.bin refused, palette " + std::to_string(n) + ": " +
               header_text(header, record)).c_str(), false, false);
    return;
  }
  // The header goes in only after the tests above, so a refused save writes no bytes. 4 and 768
  // are stored as the bytes 4, 0, 0, 3.
  if (FILE_LOF(fnum) < 4) {
    const uint8_t head[4] = {kPalettesBinHeader, 0, kPaletteRecordBytes & 0xFF, kPaletteRecordBytes >> 8};
    FILE_PUT(fnum, 1, head, 4);
  }
  // A whole record is written: when the file's records are longer than 768 bytes, the rest is
  // filled with zeros. header_ok has made sure it isn't shorter, so the loop stays inside the
  // vector.
  std::vector<uint8_t> bytes(static_cast<size_t>(record), 0);
  for (int32_t i = 0; i < 256; ++i) {
    bytes[3 * i] = pal[i].r;
    bytes[3 * i + 1] = pal[i].g;
    bytes[3 * i + 2] = pal[i].b;
  }
  FILE_PUT(fnum, at + 1, bytes.data(), record);
  lazyclose(fnum);
  if (n == gamedata_game.gen[genMasterPalette]) UNCONVERTPALETTE();
}

void CONVERTPALETTE(const int32_t* old, RGBcolor* pal) {
  // 1 to 63 become 7 to 255, so the brightest value reaches 255. UNCONVERTPALETTE's shift by 2
  // undoes this exactly: 63 gives 255 and then 63 again, and 0 stays 0.
  auto widen = [](int32_t v) { return static_cast<uint8_t>(v == 0 ? 0 : v * 4 + 3); };
  for (int32_t i = 0; i < 256; ++i) {
    pal[i].r = widen(old[3 * i]);
    pal[i].g = widen(old[3 * i + 1]);
    pal[i].b = widen(old[3 * i + 2]);
    pal[i].a = 255;
  }
}

void UNCONVERTPALETTE() {
  RGBcolor pal[256];
  LOADPALETTE(pal, gamedata_game.gen[genMasterPalette]);
  std::array<int32_t, 3 * 256> old{};
  for (int32_t i = 0; i < 256; ++i) {
    // The low two bits are lost: 8 to 11 all become 2, which CONVERTPALETTE turns into 11.
    old[3 * i] = pal[i].r >> 2;
    old[3 * i + 1] = pal[i].g >> 2;
    old[3 * i + 2] = pal[i].b >> 2;
  }
  XBSAVE(mas_path(), old, 2 * 3 * 256);
}

void LOAD_DEFAULT_MASTER_PALETTE(RGBcolor* pal) {
  // col is set as a whole word, and the table's entries have a zero top byte.
  for (int32_t i = 0; i < 256; ++i) pal[i].col = kBuiltInPalette[i];
}

void LOAD_MASTER_AND_UICOL(int32_t n) {
  LOADPALETTE(gamedata_run.gamemasterpal, n);
  // Second because it is given gamemasterpal, which must already hold palette n.
  LOADUICOLORS(gamedata_run.uilook, gamedata_run.boxlook, n, gamedata_run.gamemasterpal);
}
