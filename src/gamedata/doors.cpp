/*
 * Converts door and door link arrays to and from their lumps, which store each field as a column
 * of 16-bit words. All maps share one door lump, so saving a map's doors reads the whole lump,
 * replaces one block and writes everything back. Links have a lump of their own per map, which is
 * rebuilt from scratch on each save. Readers check the lump's size before touching the caller's
 * data.
 */
#include "gamedata/doors.h"

#include "gamedata/gamedatarecords.h"
#include "gamedata/gen.h"
#include "gamedata/mapbytes.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"

#include <algorithm>

namespace {

// The highest map number a door block can belong to (map numbers are 16-bit).
constexpr int32_t kMaxDoorMap = 32767;

// Map 2 starts at byte 1200. A negative map would wrap to a huge offset, so callers check the
// range first.
size_t block_offset(int32_t map) { return static_cast<size_t>(map) * kDoorBlockBytes; }

// Each column is 200 bytes: door 3 has its x at base + 6, y at base + 206 and flags at base + 406.
// The stored y is one too high, so a stored 1 means row 0.
DoorRecord door_at(const std::string& bytes, size_t base, int32_t i) {
  DoorRecord door;
  door.x = lump_word(bytes, base + 2 * i);
  door.y = lump_word(bytes, base + 200 + 2 * i) - 1;
  door.exists = lump_word(bytes, base + 400 + 2 * i) & 1;
  return door;
}

// In the order of the columns in the lump, since the index is used as the column number.
int32_t DoorLink::*const kLinkFields[] = {&DoorLink::source_door, &DoorLink::dest_door, &DoorLink::dest_map,
                                          &DoorLink::tag1, &DoorLink::tag2};

}  // namespace

void DESERDOORS(const std::string& filename, std::span<DoorRecord> doors, int32_t map) {
  std::string bytes;
  if (!read_lump_bytes(filename, bytes)) return;
  if (map < 0 || map > kMaxDoorMap || bytes.size() < block_offset(map) + kDoorBlockBytes) {
    DEBUG("DESERDOORS: " + filename + " holds no doors of map " + std::to_string(map));
    return;
  }
  const size_t base = block_offset(map);
  const size_t n = std::min<size_t>(doors.size(), kDoorsPerMap);
  for (size_t i = 0; i < n; ++i) {
    doors[i] = door_at(bytes, base, static_cast<int32_t>(i));
    // Unsigned, so that a word with its top bit set also counts as having unknown bits: -1 becomes
    // 65535. The door is kept all the same, judged by bit 0 alone.
    const uint16_t flags = static_cast<uint16_t>(lump_word(bytes, base + 400 + 2 * i));
    if (flags >= 2 && !gamedata_run.unknown_bits_shown) {
      gamedata_run.unknown_bits_shown = true;
      showerror(("A door has unknown bits " + std::to_string(flags) + ". Game data is corrupt or unsupported").c_str(),
                false, false);
    }
  }
}

bool READ_ONE_DOOR(DoorRecord& door, int32_t map, int32_t doornum) {
  if (doornum < 0 || doornum >= kDoorsPerMap || map < 0 || map > gamedata_game.gen[genHighestMap] || map > kMaxDoorMap)
    return false;
  std::string bytes;
  if (!read_lump_bytes(lumpprefix + ".dox", bytes)) return false;
  if (bytes.size() < block_offset(map) + kDoorBlockBytes) return false;
  door = door_at(bytes, block_offset(map), doornum);
  return true;
}

bool SERDOORS(const std::string& filename, std::span<const DoorRecord> doors, int32_t map) {
  std::string bytes;
  // A file that doesn't exist yet starts as an empty lump, but one that exists and can't be read
  // stops the save. Going on would replace the other maps' doors with zeros.
  if (map < 0 || map > kMaxDoorMap || (REAL_ISFILE(filename) && !read_lump_bytes(filename, bytes))) {
    showerror(("Couldn't save " + filename).c_str(), false, false);
    return false;
  }
  std::string block;
  const size_t n = std::min<size_t>(doors.size(), kDoorsPerMap);
  // Doors past the end of the span are stored as x 0, y word 1 and flag 0, which read back as a
  // default DoorRecord.
  for (size_t i = 0; i < kDoorsPerMap; ++i) append_word(block, i < n ? doors[i].x : 0);
  for (size_t i = 0; i < kDoorsPerMap; ++i) append_word(block, (i < n ? doors[i].y : 0) + 1);
  for (size_t i = 0; i < kDoorsPerMap; ++i) append_word(block, i < n && doors[i].exists ? 1 : 0);
  const size_t base = block_offset(map);
  // Growing the lump fills the blocks of skipped maps with zeros, so their doors read as not
  // existing.
  if (bytes.size() < base + kDoorBlockBytes) bytes.resize(base + kDoorBlockBytes, '\0');
  bytes.replace(base, kDoorBlockBytes, block);
  return save_lump_bytes(filename, bytes);
}

void CLEANDOORS(std::span<DoorRecord> doors) { std::fill(doors.begin(), doors.end(), DoorRecord{}); }

void DESERDOORLINKS(const std::string& filename, std::span<DoorLink> links) {
  std::string bytes;
  if (!read_lump_bytes(filename, bytes)) {
    DEBUG("couldn't load " + filename);
    return;
  }
  if (bytes.size() < static_cast<size_t>(kDoorLinkLumpBytes)) {
    DEBUG("couldn't load " + filename + ": " + std::to_string(bytes.size()) + " bytes, too short");
    return;
  }
  const size_t n = std::min<size_t>(links.size(), kDoorLinksPerMap);
  // Field f of link i is at byte 7 + 400f + 2i: dest_map (f = 2) of link 3 is at 813.
  for (size_t f = 0; f < 5; ++f)
    for (size_t i = 0; i < n; ++i) links[i].*kLinkFields[f] = lump_word(bytes, 7 + f * 400 + 2 * i);
}

bool SERDOORLINKS(const std::string& filename, std::span<const DoorLink> links, bool with_header) {
  std::string bytes;
  if (with_header) {
    bytes.push_back(static_cast<char>(253));
    append_word(bytes, 39321);
    append_word(bytes, 0);
    // The byte count of the words that follow: 5 fields * 200 links * 2 bytes.
    append_word(bytes, 2000);
  }
  const size_t n = std::min<size_t>(links.size(), kDoorLinksPerMap);
  // Missing links get the default source_door of -1. A zero there would name door 0 instead of no
  // link.
  for (size_t f = 0; f < 5; ++f)
    for (size_t i = 0; i < kDoorLinksPerMap; ++i)
      append_word(bytes, i < n ? links[i].*kLinkFields[f] : DoorLink{}.*kLinkFields[f]);
  return save_lump_bytes(filename, bytes);
}

void CLEANDOORLINKS(std::span<DoorLink> links) { std::fill(links.begin(), links.end(), DoorLink{}); }
