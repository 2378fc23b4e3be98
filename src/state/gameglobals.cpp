#include "state/gameglobals.h"

#include "gamedata/gen.h"
#include "os/workingdir.h"
#include "util/strings.h"

bool game_is_folder = false;
double tick_length_ms = 55.0;
bool death_pending = false;
bool harm_tile_flash = false;
bool check_for_death = false;
std::vector<int32_t> gmap(1);
std::array<InventorySlot, inventoryMax + 1> inventory{};
std::vector<std::string> changed_lumps;
int32_t last_formation = -1;
int32_t gold = 0;
std::array<std::vector<NpcDefinition>, 2> npool = {std::vector<NpcDefinition>(1), std::vector<NpcDefinition>(1)};

int32_t err_suppress_lvl = 0;
bool autotest_mode = false;
int32_t autosnap_interval = 0;
bool debug_keys_forced = false;
bool spawned_by_editor = false;
IPCChannel* master_channel = nullptr;
std::string game_settings_dir;

void reset_game_globals() {
  game_is_folder = false;
  game_data_cache_key.clear();
  tick_length_ms = 55.0;
  death_pending = check_for_death = harm_tile_flash = false;
  gmap.assign(1, 0);
  inventory = {};
  changed_lumps.clear();
  last_formation = -1;
  gold = 0;
  npool = {std::vector<NpcDefinition>(1), std::vector<NpcDefinition>(1)};
  game_settings_dir.clear();
}

int32_t gmap_word(size_t index) { return index < gmap.size() ? gmap[index] : 0; }

bool gen_suspend_bit(int32_t bit) { return READBIT(&gen[genSuspendBits], 1, 0, bit) != 0; }
