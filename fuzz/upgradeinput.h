// The input forms of the targets that take a game's lumps as chunks, shared
// with the seed maker: a chunk is a lump number (index in the target's
// table), a 16-bit little-endian length and the lump's bytes. The upgrade's
// input: byte 0
// options (bit 0 full upgrade, bit 1 timing lines, bit 2 keep the data
// version of ".gen", bit 3 take version (byte 0 >> 4) % 6 instead), then chunks of a lump number (kUpgradeLumps index), a
// 16-bit little-endian length and the lump's bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The lumps a chunk can make; "quest." names are of the archinym "quest".
inline constexpr std::array<const char*, 49> kUpgradeLumps = {
    "quest.gen",    "binsize.bin",  "fixbits.bin",  "quest.dt0",  "quest.dt1",    "quest.say",    "quest.itm",
    "quest.stf",    "quest.map",    "attack.bin",   "quest.dt6",  "quest.for",    "quest.veh",    "menus.bin",
    "menuitem.bin", "songdata.bin", "sfxdata.bin",  "uicolors.bin", "palettes.bin", "quest.mas",  "quest.pal",
    "quest.tmn",    "quest.pt0",    "quest.pt1",    "quest.pt4",  "quest.mxs",    "quest.til",    "quest.t00",
    "quest.n00",    "quest.l00",    "quest.d00",    "quest.p00",  "quest.e00",    "quest.n01",    "archinym.lmp",
    "general.reld", "quest.sng",
    // Old sprite lumps, the hero document, old doors, a second map.
    "quest.pt2",    "quest.pt3",    "quest.pt5",    "quest.pt6",  "quest.pt7",    "quest.pt8",    "heroes.reld",
    "quest.dor",    "quest.d01",    "quest.l01",    "quest.t01",  "heroes.rgfx",
};
inline constexpr uint8_t kUpgradeOldVersion = 8;  // option bit 3

// The game-load target's lumps: the upgrade's (same numbers), then what the
// shell reads beside them.
inline constexpr std::array<const char*, 24> kGameOnlyLumps = {
    "quest.fnt",       "quest.stt",      "quest.efs",       "quest.dox",       "quest.z00",
    "lookup1.bin",     "heroform.reld",  "enemies.rgfx",    "walkabouts.rgfx", "tilesets.rgfx",
    "portraits.rgfx",  "boxborders.rgfx", "weapons.rgfx",   "attacks.rgfx",    "backdrops.rgfx",
    "scrnames.lst",    "distrib.reld",   "slicelookup.txt", "quest.wrp",       "quest.e01",
    "quest.mn",        "browse.txt",     "defpal0.bin",     "defpal4.bin",
};
inline constexpr auto kGameLumps = [] {
  std::array<const char*, kUpgradeLumps.size() + kGameOnlyLumps.size()> all{};
  std::copy(kUpgradeLumps.begin(), kUpgradeLumps.end(), all.begin());
  std::copy(kGameOnlyLumps.begin(), kGameOnlyLumps.end(), all.begin() + kUpgradeLumps.size());
  return all;
}();

// Chunks of these lumps numbered by table (by name; names not in the table
// and the bytes of a lump past 65535 are left out).
template <size_t N>
std::string encode_lump_chunks(const std::array<const char*, N>& table,
                               const std::vector<std::pair<std::string, std::string>>& lumps) {
  std::string out;
  for (const auto& [name, bytes] : lumps) {
    for (size_t k = 0; k < table.size(); ++k) {
      if (name != table[k]) continue;
      const size_t n = std::min<size_t>(bytes.size(), 65535);
      out += static_cast<char>(k);
      out += static_cast<char>(n & 0xFF);
      out += static_cast<char>(n >> 8);
      out.append(bytes, 0, n);
    }
  }
  return out;
}

// The chunks from data[at] to the end or to a byte equal to stop (at is left
// there): name, bytes; a length past the end takes what is left.
template <size_t N>
std::vector<std::pair<std::string, std::string>> decode_lump_chunks(const std::array<const char*, N>& table,
                                                                    const uint8_t* data, size_t size, size_t& at,
                                                                    int stop = -1) {
  std::vector<std::pair<std::string, std::string>> out;
  while (at + 3 <= size && data[at] != stop) {
    const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    out.emplace_back(table[data[at] % N], std::string(reinterpret_cast<const char*>(data + at + 3), length));
    at += 3 + length;
  }
  return out;
}

// The map-entry target's lumps (map 0 and what entering it reads).
// binsize.bin is the upgrade's: a game plays at this engine's record sizes.
inline constexpr std::array<const char*, 13> kMapLumps = {
    "quest.map", "quest.t00", "quest.p00",     "quest.e00",       "quest.l00", "quest.n00", "quest.d00",
    "quest.z00", "quest.dox", "quest.mn",      "tilesets.rgfx",   "walkabouts.rgfx", "quest.til",
};

// The battle target's lumps.
inline constexpr std::array<const char*, 10> kBattleLumps = {
    "quest.for",   "quest.dt1",   "quest.dt6",   "attack.bin", "heroes.reld",
    "binsize.bin", "fixbits.bin", "heroform.reld", "quest.efs", "enemies.rgfx",
};

// An upgrade input: the options byte, then the chunks.
inline std::string encode_upgrade_input(uint8_t options,
                                        const std::vector<std::pair<std::string, std::string>>& lumps) {
  return std::string(1, static_cast<char>(options)) + encode_lump_chunks(kUpgradeLumps, lumps);
}
