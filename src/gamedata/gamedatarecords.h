// The game data folder's state: what one game loads and caches (GamedataGame,
// dropped between games) and what lasts the run (GamedataRun). A reset
// releases what the record owns and assigns a fresh one. The old names are
// bound to the fields below; state private to one module is bound in its .cpp.
#pragma once

#include "gamedata/attack.h"
#include "gamedata/binsize.h"
#include "gamedata/defpal.h"
#include "gamedata/fades.h"
#include "gamedata/gen.h"
#include "gamedata/levels.h"
#include "gamedata/menudef.h"
#include "gamedata/scripttables.h"
#include "gamedata/tagcaches.h"
#include "gamedata/uilook.h"
#include "gamedata/upgrademessages.h"
#include "gfx/surface.h"
#include "os/fileio.h"
#include "util/hashtable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace RELOAD {
struct Doc;
}
struct TilesetData;
struct HeroDefinitionFields;  // gamedata/heroes.h

// ---- State private to its module ---------------------------------------------------

// A "defpal<t>.bin" file as kept by the default-palette look-up.
struct DefpalKeptFile {
  bool present = false;
  int64_t length = 0;         // of the file, in bytes
  std::vector<uint8_t> head;  // its first bytes, up to the kept length
  std::string path;
  bool operator==(const DefpalKeptFile&) const = default;
};

// The default-palette files, read once for the folder they were found in.
struct DefpalKept {
  bool valid = false;
  std::string workingdir, lumpprefix;  // what the files were found by
  std::string folder;
  std::array<std::optional<DefpalKeptFile>, kDefpalTypes> files;
  bool operator==(const DefpalKept&) const = default;
};

// An integer setting of general.reld as the open document held it when first read.
struct CachedSetting {
  bool found = false;  // the path has a node
  int64_t value = 0;
  bool operator==(const CachedSetting&) const = default;
};

// heroes.reld as last parsed, kept while the file on disk is that same version.
struct HeroesDocument {
  std::string path;
  FileIdentity identity;
  // The file was last changed well before it was parsed: a version changed
  // just before isn't trusted, as a rewrite within one time stamp step can
  // keep its length and time.
  bool settled = false;
  RELOAD::Doc* doc = nullptr;  // owned
  // By hero id, the fields of reads of doc that logged nothing (load_hero_fields)
  std::vector<std::shared_ptr<const HeroDefinitionFields>> fields;
  bool operator==(const HeroesDocument&) const = default;
};

// The heroes.reld passes alive; while they live the file is checked at the first use only.
struct HeroesPasses {
  int32_t depth = 0;
  bool checked = false;
  std::string path;  // the file checked
  bool operator==(const HeroesPasses&) const = default;
};

// The item lump's bytes for the passes alive; read at the first record asked for.
struct ItemLumpCopy {
  int32_t passes = 0;
  bool tried = false;
  bool held = false;
  std::vector<uint8_t> bytes;
  bool operator==(const ItemLumpCopy&) const = default;
};

// ---- The records ---------------------------------------------------------------------

struct GamedataGame {
  // Stored as signed 16-bit words, so every loaded value lies in -32768..32767.
  std::array<int32_t, kGenSize> gen{};  // the game's general settings, all 0 before a game loads
  STRHASHTABLE translations;  // code -> owned TranslationString*; never made in the player
  // Element 0 an empty placeholder, then the triggers (16384 + i; a name without a script in [ ]) and scrnames.lst.
  std::vector<IdNamePair> script_names = std::vector<IdNamePair>(1);
  std::vector<TriggerEntry> trigger_table;  // element i describes trigger 16384 + i
  std::vector<std::string> statnames;  // hero stat names in stat order, filled by GETSTATNAMES
  std::string global_table;  // the ".stt" lump's bytes
  std::vector<TilesetData*> tilesets = std::vector<TilesetData*>(16, nullptr);  // one per map layer, owned
  std::vector<HeroTagsCache> herotags;  // the automatic tags of hero ids 0..gen(genHighestHero)
  std::vector<ItemTagsCache> itemtags;  // the automatic tags of item ids 0..gen(genHighestItem)
  // Kept while the file on disk is that same version: loading a party reads
  // one hero after another, and each would parse it whole.
  HeroesDocument heroes_document;  // heroes.reld as last parsed
  HeroesPasses heroes_passes;  // the heroes.reld passes alive
  // A read that adds none may be kept and given again without reading its node.
  int64_t hero_reader_notes = 0;  // log lines the hero readers have written
  ItemLumpCopy item_lump_copy;  // the item lump while item passes live
  RELOAD::Doc* general_doc = nullptr;  // general.reld, opened on first use; owned
  RELOAD::Doc* scratch_doc = nullptr;  // the scratch document of GET_RELOAD_COPY and GET_RELOAD_EMPTY; owned
  // As the open document held them when first read; found false for a path
  // without a node. The mouse helpers ask every tick, and a path walk costs
  // 30x a hash look-up.
  std::unordered_map<std::string, CachedSetting> setting_cache;  // general.reld integer settings by path
  std::array<int32_t, kBinsizeEntries> binsize_cache{};  // binsize.bin's record sizes
  bool binsize_cache_loaded = false;  // binsize_cache holds the file
  std::vector<uint8_t> fixbits_cache;  // fixbits.bin's bytes
  bool fixbits_cache_loaded = false;  // fixbits_cache holds the file
  DefpalKept defpal_kept;  // the default-palette files read so far
  MenuSet game_menu_set;  // workingdir's menus.bin and menuitem.bin
  bool operator==(const GamedataGame&) const = default;
};
extern GamedataGame gamedata_game;

struct GamedataRun {
  UiColorTable uilook{};  // master-palette index of each UI colour role; all 0 until defaults are set
  BoxStyleTable boxlook{};  // the box styles; all 0 until defaults are set
  RGBcolor gamemasterpal[256] = {};  // the master palette LOAD_MASTER_AND_UICOL loaded last; black before
  bool unknown_bits_shown = false;  // the warning about unknown door bits was shown
  int32_t palette_scope_depth = 0;  // nesting of ENSURE_NORMAL_PALETTE
  bool entered_with_full_palette = false;  // the outermost scope began on a full palette, else one solid colour
  RGBcolor entered_with_color{};  // the solid colour it began on
  std::string warned_game;  // the game FUTURE_RPG_WARNING last warned about
  bool warned_once = false;  // FUTURE_RPG_WARNING has warned
  bool full_upgrade = false;  // option "full-upgrade"
  bool time_upgrade = false;  // option "time-upgrade"
  bool upgrade_messages = false;  // draw upgrade messages on the console
  bool upgrade_console_started = false;  // the console was reset and titled in this upgrade
  double upgrade_start_time = 0;  // engine-clock seconds
  double upgrade_last_message_time = 0;  // end of the previous message; 0 = none yet
  double upgrade_wasted_time = 0;  // seconds spent inside UPGRADE_MESSAGE
  ConsoleState console_state;  // the upgrade's text console
  FadeGameLink fade_game_link = default_fade_game_link;  // installed by the game shell
  ExpCurveCache exp_curves;  // the level curves of the factors used last (gamedata/levels.cpp)
  bool operator==(const GamedataRun&) const = default;
};
extern GamedataRun gamedata_run;

// Releases the open documents, tilesets and translations, then a fresh record.
void reset_gamedata_game();
// A fresh record.
void reset_gamedata_run();
