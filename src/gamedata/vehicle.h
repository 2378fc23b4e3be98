// Vehicles: the VehicleDefinition record and its ".veh" lump (40 words a
// vehicle; the name is a byte string of at most 15 characters in words 0-7).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

inline constexpr int32_t kVehicleWords = 40;

struct VehicleDefinition {
  std::string name;
  int32_t speed = 0;             // w8; 3 means 10
  int32_t random_battles = 0;    // w11: > 0 this formation set, -1 none, 0 the map's
  int32_t use_button = 0;        // w12: -2 nothing, -1 menu, 0 dismount, n script n
  int32_t menu_button = 0;       // w13
  int32_t riding_tag = 0;        // w14
  int32_t on_mount = 0;          // w15: n > 0 text box n, n < 0 script -n
  int32_t on_dismount = 0;       // w16
  int32_t walls_ignored_on = 0;  // w17, a VEHPASS rule
  int32_t blocked_on = 0;        // w18
  int32_t mount_from = 0;        // w19
  int32_t dismount_to = 0;       // w20
  int32_t elevation = 0;         // w21, pixels
  // Bits 0-9 of w9
  bool passes_walls = false;
  bool bit1_unused = false;      // carried; the player reads nothing from it
  bool step_on_npcs = false;
  bool uses_doors = false;
  bool leader_shown = false;
  bool party_shown = false;
  bool dismount_ahead = false;
  bool dismount_glides = false;
  bool no_shadow = false;
  bool harm_tiles_on = false;    // set: harm tiles have no effect while riding

  bool operator==(const VehicleDefinition&) const = default;
};

// Buffer form: record index of file into buf (a missing record is logged and
// reads as zeros); name from the length byte (clamped into 0..15) and bytes 1..
void LOADVEHICLE(const std::string& file, std::span<int32_t, kVehicleWords> buf, std::string& name, int32_t index);
void LOADVEHICLE(const std::string& file, VehicleDefinition& vehicle, int32_t index);
// The name (at most 15 characters) goes into words 0-7 first.
void SAVEVEHICLE(const std::string& file, std::span<int32_t, kVehicleWords> buf, const std::string& name,
                 int32_t index);
void SAVEVEHICLE(const std::string& file, const VehicleDefinition& vehicle, int32_t index);
