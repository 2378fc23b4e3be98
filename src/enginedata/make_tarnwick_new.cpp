// Writes the engine data file "tarnwick.new" (make_tarnwick_new <path>): a
// lumped archive whose lump "tarnwick.veh" holds the default vehicles that
// the data upgrade gives a game without any, one 80-byte record each.
#include "formats/lumpfile.h"
#include "gamedata/vehicle.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Wall and mount rules are VEHPASS rule numbers (0..8); 0 leaves the map's walls as they are.
std::vector<VehicleDefinition> default_vehicles() {
  VehicleDefinition boat;
  boat.name = "Boat";
  boat.speed = 4;
  boat.random_battles = -1;  // no random battles afloat
  boat.use_button = 0;       // dismount
  boat.menu_button = -1;     // the main menu
  boat.walls_ignored_on = 1;
  boat.blocked_on = 5;
  boat.mount_from = 1;
  boat.dismount_to = 5;
  boat.leader_shown = true;
  boat.dismount_ahead = true;

  VehicleDefinition airship;
  airship.name = "Airship";
  airship.speed = 3;  // stored 3 is speed 10
  airship.random_battles = -1;
  airship.use_button = 0;
  airship.menu_button = -1;
  airship.elevation = 16;
  airship.passes_walls = true;
  airship.harm_tiles_on = true;

  VehicleDefinition horse;
  horse.name = "Horse";
  horse.speed = 8;
  horse.random_battles = 0;  // the map's battles
  horse.use_button = 0;
  horse.menu_button = -1;
  horse.leader_shown = true;
  horse.uses_doors = true;
  horse.step_on_npcs = true;

  return {boat, airship, horse};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tarnwick_new <tarnwick.new>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path target = argv[1];
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const fs::path scratch = target.string() + ".parts";
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  if (ec) {
    std::fprintf(stderr, "make_tarnwick_new: %s: %s\n", scratch.c_str(), ec.message().c_str());
    return 1;
  }
  const std::vector<VehicleDefinition> vehicles = default_vehicles();
  const std::string lump = (scratch / "tarnwick.veh").string();
  for (size_t i = 0; i < vehicles.size(); ++i) SAVEVEHICLE(lump, vehicles[i], static_cast<int32_t>(i));
  std::error_code size_ec;
  const bool whole = fs::file_size(lump, size_ec) == vehicles.size() * 2 * kVehicleWords && !size_ec;
  // Written beside the target and moved over it, so a failed build keeps the old file.
  const std::string partial = target.string() + ".tmp";
  std::string failure = whole ? LUMPFILES({"tarnwick.veh"}, partial, scratch.string() + "/")
                              : "the vehicle records were not written";
  if (failure.empty()) fs::rename(partial, target, ec);
  fs::remove_all(scratch, size_ec);
  if (!failure.empty() || ec) {
    fs::remove(partial, size_ec);
    std::fprintf(stderr, "make_tarnwick_new: %s\n", failure.empty() ? ec.message().c_str() : failure.c_str());
    return 1;
  }
  return 0;
}
