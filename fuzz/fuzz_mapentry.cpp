// Map 0 of a game made from the input, entered as map mode enters it under
// the editor, then the editor's saves of its lumps reloaded as the map's pass
// reloads them. The input: chunks of a lump number (kMapLumps index), a 16-bit
// little-endian length and the bytes; chunks after a 0xFF byte are the
// editor's saves (each one announced on the editor's channel). Whatever the lumps
// hold, the entry and the reloads finish and the queue is worked off.
#include "editorchannel.h"
#include "fuzzsupport.h"
#include "questrun.h"
#include "upgradeinput.h"

#include "formats/basereset.h"
#include "game/gamereset.h"
#include "game/lumpreload.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/maplumps.h"
#include "map/mapentry.h"
#include "map/walkabouts.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "slices/slices.h"
#include "sprites/spritetypes.h"
#include "state/gameglobals.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kEditorSaves = 0xFF;

void write_lumps(const std::vector<std::pair<std::string, std::string>>& lumps) {
  for (const auto& [name, bytes] : lumps)
    fuzz::write_input("game/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512 * 1024) return 0;
  fuzz::fresh_quest_run();
  CLEAR_BINSIZE_CACHE();
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind) SETBINSIZE(kind, CURBINSIZE(kind));
  reset_gen();
  gamedata_game.gen[genHighestMap] = 0;

  size_t at = 0;
  write_lumps(decode_lump_chunks(kMapLumps, data, size, at, kEditorSaves));
  state_game.gmap.assign(static_cast<size_t>(std::max(0, DIMBINSIZE(binMAP))) + 1, 0);
  sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  gamedata_game.gen[sprite_sizes[4].last_record_word] = 20 - sprite_sizes[4].last_record_offset;
  static const bool slices_ready = (init_slices(), true);  // once, as the program does
  (void)slices_ready;
  INSTALL_MAP_HOOKS();
  SETUPGAMESLICES();
  GAMESTATE.map.last_map = -1;
  GAMESTATE.party[0].id = 0;
  GAMESTATE.party[0].walkabout_slice = CREATE_HERO_SLICES(0);
  UPDATE_HEROW_ON_PARTY_CHANGE();
  state_run.spawned_by_editor = true;
  fuzz::connect_editor_channel();

  GAMESTATE.map.current_map = 0;
  PREPARE_MAP(false, false);

  if (at < size) {
    ++at;
    const auto saves = decode_lump_chunks(kMapLumps, data, size, at, kEditorSaves);
    write_lumps(saves);
    close_lazily_closed_files();
    for (const auto& save : saves) fuzz::editor_send("M " + save.first + "\n");
    TRY_TO_RELOAD_LUMPS_ONMAP();
    if (!state_game.changed_lumps.empty()) fuzz::finding("the map pass left changed lumps queued");
  }

  state_run.spawned_by_editor = false;
  CLEANUP_GAME_SLICES();
  UNLOAD_MAP_DATA();
  reset_game_layer_state(ResetScope::game);
  close_lazily_closed_files();
  return 0;
}
