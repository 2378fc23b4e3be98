/*
 * Converts vehicles between their 40-word records and VehicleDefinition. The struct forms of load
 * and save go through the buffer forms, which handle the name and the file access, and two
 * member-pointer tables tie fields to words and bits for both directions.
 */
#include "gamedata/vehicle.h"

#include "formats/recordfile.h"

#include <algorithm>

namespace {

constexpr int32_t kMaxName = 15;
constexpr int32_t kFlagWord = 9;

// The order is the file layout: entry k is word 11 + k, so moving an entry changes what existing
// records mean.
int32_t VehicleDefinition::*const kSettings[] = {
    &VehicleDefinition::random_battles, &VehicleDefinition::use_button,   &VehicleDefinition::menu_button,
    &VehicleDefinition::riding_tag,     &VehicleDefinition::on_mount,     &VehicleDefinition::on_dismount,
    &VehicleDefinition::walls_ignored_on, &VehicleDefinition::blocked_on, &VehicleDefinition::mount_from,
    &VehicleDefinition::dismount_to,    &VehicleDefinition::elevation,
};  // words 11-21

// Entry b is bit b, which is why the unused bit 1 keeps its place.
bool VehicleDefinition::*const kFlags[] = {
    &VehicleDefinition::passes_walls,   &VehicleDefinition::bit1_unused,     &VehicleDefinition::step_on_npcs,
    &VehicleDefinition::uses_doors,     &VehicleDefinition::leader_shown,    &VehicleDefinition::party_shown,
    &VehicleDefinition::dismount_ahead, &VehicleDefinition::dismount_glides, &VehicleDefinition::no_shadow,
    &VehicleDefinition::harm_tiles_on,
};  // bits 0-9 of word 9

// Byte i of the record (low byte of each word first).
uint8_t record_byte(std::span<const int32_t> buf, int32_t i) {
  // Byte 3, for example, is the high byte of word 1.
  return static_cast<uint8_t>(buf[static_cast<size_t>(i / 2)] >> (8 * (i % 2)));
}

}  // namespace

void LOADVEHICLE(const std::string& file, std::span<int32_t, kVehicleWords> buf, std::string& name, int32_t index) {
  LOADRECORD(buf, file, kVehicleWords, index, true, false);
  // A length byte of 200 reads as 15, so the loop stays within words 0-7.
  const int32_t length = std::min<int32_t>(record_byte(buf, 0), kMaxName);
  name.clear();
  for (int32_t i = 1; i <= length; ++i) name.push_back(static_cast<char>(record_byte(buf, i)));
}

void LOADVEHICLE(const std::string& file, VehicleDefinition& v, int32_t index) {
  std::array<int32_t, kVehicleWords> buf{};
  LOADVEHICLE(file, buf, v.name, index);
  v.speed = buf[8];
  for (int32_t k = 0; k < 11; ++k) v.*kSettings[k] = buf[static_cast<size_t>(11 + k)];
  for (int32_t b = 0; b < 10; ++b) v.*kFlags[b] = (buf[kFlagWord] >> b) & 1;
}

void SAVEVEHICLE(const std::string& file, std::span<int32_t, kVehicleWords> buf, const std::string& name,
                 int32_t index) {
  const int32_t length = std::min<int32_t>(static_cast<int32_t>(name.size()), kMaxName);
  // Bytes 0-15: the length, the characters, zeros after them.
  uint8_t bytes[2 * 8] = {};
  bytes[0] = static_cast<uint8_t>(length);
  for (int32_t i = 0; i < length; ++i) bytes[1 + i] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);
  // The cast gives the signed 16-bit value of the pair: bytes 0x41 and 0xC3 make 0xC341, held as
  // -15551.
  for (int32_t w = 0; w < 8; ++w)
    buf[static_cast<size_t>(w)] = static_cast<int16_t>(bytes[2 * w] | bytes[2 * w + 1] << 8);
  STORERECORD(buf, file, kVehicleWords, index);
}

void SAVEVEHICLE(const std::string& file, const VehicleDefinition& v, int32_t index) {
  // Starts at zero, so words and flag bits without a field are stored as 0. Callers that need to
  // keep them use the buffer form, which replaces only words 0-7.
  std::array<int32_t, kVehicleWords> buf{};
  buf[8] = v.speed;
  for (int32_t k = 0; k < 11; ++k) buf[static_cast<size_t>(11 + k)] = v.*kSettings[k];
  for (int32_t b = 0; b < 10; ++b)
    if (v.*kFlags[b]) buf[kFlagWord] |= 1 << b;
  SAVEVEHICLE(file, buf, v.name, index);
}
