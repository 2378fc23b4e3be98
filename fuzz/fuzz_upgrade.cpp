// A game folder made from the input (upgradeinput.h; a later chunk for the
// same lump replaces it; without option bits 2 and 3 the data is taken as
// current; bit 3 makes it data of versions 0 to 5), upgraded. Fatal errors return, as everywhere in the harness; the upgrade
// must then stop without leaving a lump under a temporary name. A finished upgrade of current-version data must have
// stated every record size, lengthened every record lump whose size grew,
// and counted what the lumps hold.
#include "fuzzsupport.h"
#include "upgradeinput.h"

#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/sanity.h"
#include "gamedata/upgrade.h"
#include "os/debug.h"
#include "os/filelayer.h"
#include "os/folders.h"
#include "os/workingdir.h"
#include "sprites/spritetypes.h"
#include "util/report.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The map lumps every game gets (empty unless a chunk gives them), so that
// the upgrade goes past the map count.
constexpr std::array<const char*, 6> kMapZero = {"quest.t00", "quest.p00", "quest.e00",
                                                 "quest.l00", "quest.n00", "quest.d00"};

// Fatal errors counted on the way to the harness's own hook.
int fatal_errors = 0;
void (*harness_error_screen)(CallSite, const char*, bool, bool) = nullptr;
void count_error_screen(CallSite site, const char* msg, bool isfatal, bool isbug) {
  if (isfatal) ++fatal_errors;
  harness_error_screen(site, msg, isfatal, isbug);
}

int64_t length_of(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

// Record lumps whose gen count the count pass sets from their length, and
// which the resize pass lengthens: path, binsize kind, count word.
struct CountedLump {
  const char* name;
  int32_t kind;
  int32_t word;
};
constexpr CountedLump kCounted[] = {
    {"quest.dt1", binDT1, genHighestEnemy},
    {"quest.say", binSAY, genHighestTextbox},
    {"quest.itm", binITM, genHighestItem},
};

void check_finished(const std::array<int32_t, kBinsizeEntries>& sizes_before, bool had_attacks, bool had_songs) {
  CLEAR_BINSIZE_CACHE();
  if (length_of(workingdir + "/binsize.bin") < 2 * kBinsizeEntries) fuzz::finding("binsize.bin lacks entries");
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind) {
    // A lump made anew is made at this engine's size.
    const bool made = (kind == binATTACK && !had_attacks) || (kind == binSONGDATA && !had_songs);
    const int32_t expected = made ? CURBINSIZE(kind) : std::max(sizes_before[kind], CURBINSIZE(kind));
    if (GETBINSIZE(kind) != expected)
      fuzz::finding("record size " + std::to_string(kind) + " is " + std::to_string(GETBINSIZE(kind)) + ", not " +
                    std::to_string(expected));
  }
  for (const CountedLump& lump : kCounted) {
    // A size below 1 is never measured; the record writers write whole words,
    // so a lump of an odd size ends a byte short of its last record.
    if (sizes_before[lump.kind] < 1 || sizes_before[lump.kind] % 2 != 0) continue;
    const int64_t length = length_of(workingdir + "/" + lump.name);
    if (length < 0) continue;
    const int32_t size = GETBINSIZE(lump.kind);
    if (length % size != 0) fuzz::finding(std::string(lump.name) + " ends in a partial record");
    const int64_t records = std::clamp<int64_t>(length / size, 1, 32768);
    if (gamedata_game.gen[lump.word] + 1 != records) fuzz::finding(std::string(lump.name) + " is miscounted");
  }
  if (gamedata_game.gen[genUpgradeClear] != 0) fuzz::finding("gen(86) left set");
}

// A full upgrade leaves no old sprite lump beside its sprite-set file.
void check_sprite_lumps_gone() {
  for (int32_t n = 0; n <= 8; ++n) {
    const std::string lump = workingdir + "/quest.pt" + std::to_string(n);
    const std::string rgfx = workingdir + "/" + rgfx_filenames[n >= 1 && n <= 3 ? 10 : n];
    if (fs::is_regular_file(lump) && fs::is_regular_file(rgfx)) fuzz::finding("quest.pt" + std::to_string(n) + " left beside " + rgfx);
  }
  if (fs::is_regular_file(workingdir + "/quest.mxs") && fs::is_regular_file(workingdir + "/backdrops.rgfx"))
    fuzz::finding("quest.mxs left beside backdrops.rgfx");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (!harness_error_screen) {
    harness_error_screen = report_hooks.SHOWERROR_INTERNAL;
    report_hooks.SHOWERROR_INTERNAL = &count_error_screen;
    sprite_hooks.gen_word = [](int32_t index) -> int32_t& { return gamedata_game.gen[index]; };
  }
  fuzz::fresh_game_folder("quest");
  archinym = "quest";
  tmpdir = fuzz::folder() + "tmp/";
  fuzz::remove_tree(tmpdir);
  fs::create_directory(tmpdir);
  gamedata_run.full_upgrade = data[0] & 1;
  gamedata_run.time_upgrade = data[0] & 2;
  const bool keep_version = data[0] & 4;
  const bool old_version = data[0] & kUpgradeOldVersion;

  std::map<std::string, std::string> lumps;
  for (const char* name : kMapZero) lumps[name] = "";
  size_t at = 1;
  for (auto& [name, bytes] : decode_lump_chunks(kUpgradeLumps, data, size, at)) lumps[name] = std::move(bytes);
  if (!lumps.count("quest.gen")) return 0;
  for (const auto& [name, bytes] : lumps)
    fuzz::write_input("game/" + name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

  CLOSE_GENERAL_RELD();
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  fatal_errors = 0;
  reset_gen();
  LOADGEN(lumpprefix + ".gen");
  if (fatal_errors) return 0;
  if (old_version) gamedata_game.gen[genVersion] = (data[0] >> 4) % 6;
  else if (!keep_version) gamedata_game.gen[genVersion] = kCurrentGenVersion;
  // Every attack up to gen(34) gets a new record when attack.bin is missing;
  // keep that small, the count pass only ever raises it.
  gamedata_game.gen[genHighestAttack] &= 63;

  std::array<int32_t, kBinsizeEntries> sizes_before{};
  for (int32_t kind = 0; kind < kBinsizeEntries; ++kind) sizes_before[kind] = GETBINSIZE(kind);
  const bool had_attacks = lumps.count("attack.bin");
  const bool had_songs = lumps.count("songdata.bin");

  gamedata_game.gen[genUpgradeClear] = 1;  // cleared by the upgrade's last step: it finished
  UPGRADE(false);
  close_lazily_closed_files();
  const bool finished = gamedata_game.gen[genUpgradeClear] == 0;

  for (const std::string& name : fuzz::entries(workingdir))
    if (name.ends_with(".resize.tmp")) fuzz::finding(name + " left behind");
  fuzz::expect_plain_files(workingdir + "/", "the upgrade");
  if (fatal_errors == 0 && gamedata_game.gen[genVersion] == kCurrentGenVersion && !old_version)
    check_finished(sizes_before, had_attacks, had_songs);
  if (finished && gamedata_run.full_upgrade) check_sprite_lumps_gone();
  CLOSE_GENERAL_RELD();
  return 0;
}
