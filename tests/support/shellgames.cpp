#include "support/shellgames.h"

#include "gamedata/binsize.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/masterpal.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/mapbuilder.h"
#include "support/recordlumps.h"

#include <filesystem>

namespace {

// Makes folder name in the current folder and gives its absolute path.
std::string made_folder(const char* name) {
  std::error_code err;
  std::filesystem::create_directory(name, err);
  return std::filesystem::absolute(name, err).string();
}

std::array<RGBcolor, 256> default_palette() {
  std::array<RGBcolor, 256> pal{};
  LOAD_DEFAULT_MASTER_PALETTE(pal.data());
  return pal;
}

// This engine's record sizes, so the game reads as current.
std::vector<int32_t> engine_binsizes() {
  std::vector<int32_t> sizes;
  for (int32_t entry = 0; entry < kBinsizeEntries; ++entry) sizes.push_back(CURBINSIZE(entry));
  return sizes;
}

}  // namespace

GameBuilder shell_test_game(const std::string& archinym, const ShellGameSettings& settings) {
  // A current game's elements and password form, so the upgrade has nothing to say.
  std::vector<std::pair<int32_t, int32_t>> gen = {{95, settings.version}, {genNumElements, 64}, {genPassword0, 257}};
  gen.insert(gen.end(), settings.gen.begin(), settings.gen.end());

  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  std::vector<int16_t> font_words(font.begin(), font.end());

  GameBuilder game;
  game.add_lump("archinym.lmp", archinym_lump(archinym, "tarnwick test"))
      .add_lump(archinym + ".gen", gen_lump(gen))
      .add_lump(archinym + ".fnt", bsave_lump(font_words))
      .add_lump("binsize.bin", binsize_lump(engine_binsizes()))
      .add_lump("palettes.bin", palettes_bin_lump({default_palette()}))
      .add_lump("browse.txt", browse_lump("Shell test", "a game for the shell's tests"));
  // Every one-time fix applied, map 0 (the upgrade's map count needs one;
  // a new game enters it: 16x10 open tiles of tile 0, no tileset) and a
  // vehicle (the upgrade would look for the default ones), so the upgrade
  // leaves the game as it is.
  std::vector<int32_t> fixes;
  for (int32_t bit = 0; bit <= sizefixbits; ++bit) fixes.push_back(bit);
  game.add_lump("fixbits.bin", fixbits_lump(fixes));
  add_maps(game, archinym, {MapBuilder(std::vector<std::string>(10, std::string(16, '.')))});
  VehicleDefinition raft;
  raft.name = "Raft";
  game.add_lump(archinym + ".veh", vehicle_lump({raft}));
  return game;
}

GameBuilder rename_on_add_game(const std::string& archinym) {
  HeroDefinition ash;
  ash.name = "Ash";
  ash.bits[kHeroBitRenameOnAdd / 16] = 1 << (kHeroBitRenameOnAdd % 16);
  ash.stats_at_zero[0] = ash.stats_at_max[0] = 30;
  ShellGameSettings settings;
  settings.gen = {{genHighestHero, 0}, {genStartHero, 0}};
  GameBuilder game = shell_test_game(archinym, settings);
  game.add_lump("heroes.reld", heroes_reld_lump({{0, ash}}));
  return game;
}

ShellFolders::ShellFolders() : tmp_env_("TMPDIR", made_folder("tmp").c_str()) {
  tmpdir = GET_TMPDIR();
  settings_dir = made_folder("settings");
}
