/*
 * Fills two arrays of words per slot at fixed positions, then flattens them into the bytes of a
 * save file. The setters write straight into the arrays without checking ranges, so callers keep
 * slots and ids within the layout. The inventory mode has to be set before items and equipment,
 * because both choose their positions by a[11956]. For each slot record A comes first, then record
 * B.
 */
#include "support/oldsavwriter.h"

#include <fstream>

namespace oldsav {

Slot::Slot(int32_t version, int32_t map) {
  a[0] = version;
  a[1] = map;
}

void Slot::text(std::vector<int32_t>& record, int32_t first, std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) record[static_cast<size_t>(first) + i] = static_cast<unsigned char>(s[i]);
}

void Slot::hero(int32_t n, int32_t id, std::string_view name, int32_t lev) {
  // Ids are stored plus one, so a zeroed word means no hero. Names lie 17 words apart, and a
  // longer one would run into the next hero's. The level is the current value of stat 12; its
  // maximum, 14 words on, is left alone.
  a[static_cast<size_t>(2763 + n)] = id + 1;
  text(a, 11259 + 17 * n, name);
  a[static_cast<size_t>(3305 + 28 * n + 12)] = lev;
}

void Slot::stat(int32_t n, int32_t stat, int32_t cur, int32_t max) {
  a[static_cast<size_t>(3305 + 28 * n + stat)] = cur;
  a[static_cast<size_t>(3305 + 28 * n + 14 + stat)] = max;
}

void Slot::global(int32_t id, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  // The halves are sign-extended, which bytes() undoes by keeping 16 bits: 40000 is held as low
  // -25536 and high 0.
  const int32_t low = static_cast<int16_t>(v & 0xffff), high = static_cast<int16_t>(v >> 16);
  // Up to id 1024 the halves sit in two separate runs, the high one ending at word 7537. Id 1025
  // starts the interleaved pairs right after it, at 7538 and 7539.
  if (id <= 1024) {
    b[static_cast<size_t>(5013 + id)] = low;
    b[static_cast<size_t>(6513 + id)] = high;
  } else {
    b[static_cast<size_t>(5488 + 2 * id)] = low;
    b[static_cast<size_t>(5489 + 2 * id)] = high;
  }
}

void Slot::item(int32_t slot, int32_t id, int32_t count) {
  if (a[11956] == 0) {
    // Id + 1 goes in the low byte and the count in the high byte: id 4 with count 3 is 5 + 3 * 256
    // = 773. The 16-bit layout stores the id unchanged, and record A has room for slots 0 to 99
    // only, so slot 100 moves to record B.
    a[static_cast<size_t>(11957 + 3 + slot)] = static_cast<int16_t>(((id + 1) & 0xff) | (count & 0xff) << 8);
  } else if (slot < 100) {
    a[static_cast<size_t>(14800 + 2 * slot)] = id;
    a[static_cast<size_t>(14801 + 2 * slot)] = count;
  } else {
    b[static_cast<size_t>(13680 + 2 * (slot - 100))] = id;
    b[static_cast<size_t>(13681 + 2 * (slot - 100))] = count;
  }
}

void Slot::equip(int32_t n, int32_t k, int32_t id) {
  const int32_t first = a[11956] == 0 ? 14596 : 14595;
  a[static_cast<size_t>(first + 5 * n + k)] = id + 1;
}

void Slot::pictures(int32_t n, int32_t battle_pic, int32_t battle_pal, int32_t def_wep, int32_t walk_pic,
                    int32_t walk_pal) {
  b[6060] = 4444;
  const size_t w = static_cast<size_t>(6061 + 6 * n);
  b[w] = battle_pic;
  b[w + 1] = battle_pal;
  b[w + 2] = def_wep;
  b[w + 3] = walk_pic;
  b[w + 4] = walk_pal;
}

std::string bytes(const std::vector<Slot>& slots) {
  std::string out;
  out.reserve(slots.size() * 4 * kRecordWords);
  auto put = [&](const std::vector<int32_t>& record) {
    for (int32_t w : record) {
      out.push_back(static_cast<char>(w & 0xff));
      out.push_back(static_cast<char>((w >> 8) & 0xff));
    }
  };
  for (const Slot& s : slots) {
    put(s.a);
    put(s.b);
  }
  return out;
}

bool write(const std::string& path, const std::vector<Slot>& slots) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  const std::string data = bytes(slots);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Flushing before the test lets a failed open or a failed write show up in the result.
  return static_cast<bool>(f.flush());
}

}  // namespace oldsav
