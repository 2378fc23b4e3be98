// The input form of the upgrade target, shared with the seed maker: byte 0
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

// An input of these lumps (by name; names not in the table and the bytes of a
// lump past 65535 are left out).
inline std::string encode_upgrade_input(uint8_t options,
                                        const std::vector<std::pair<std::string, std::string>>& lumps) {
  std::string out(1, static_cast<char>(options));
  for (const auto& [name, bytes] : lumps) {
    for (size_t k = 0; k < kUpgradeLumps.size(); ++k) {
      if (name != kUpgradeLumps[k]) continue;
      const size_t n = std::min<size_t>(bytes.size(), 65535);
      out += static_cast<char>(k);
      out += static_cast<char>(n & 0xFF);
      out += static_cast<char>(n >> 8);
      out.append(bytes, 0, n);
    }
  }
  return out;
}
