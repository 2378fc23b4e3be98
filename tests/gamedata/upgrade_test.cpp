/*
 * Runs UPGRADE over small games assembled lump by lump and checks the log, the general data words
 * and the lumps left on disk. Several tests take the game of current_game, which has nothing left
 * to upgrade, and change one aspect of it, so that a message or a changed lump can be traced to
 * that aspect. The lumps go to disk and the general data into gamedata_game.gen before UPGRADE
 * runs. Cached record sizes, fix bits and the general document are dropped before a test rereads
 * the files.
 */
#include "gamedata/upgrade.h"

#include "blockfont.h"
#include "formats/reload.h"
#include "gamedata/menudef.h"
#include "gamedata/missinglumps.h"
#include "gamedata/upgrademessages.h"
#include "gfxresourcetest.h"
#include "gfx/quantize.h"
#include "os/filehelpers.h"
#include "os/folders.h"
#include "os/fontdata.h"
#include "support/menulumps.h"
#include "support/olddata.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as stored, so two reads can be compared exactly. A file that can't
// be opened reads as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A snapshot keyed by bare file name, top level only. Taking one before and one after UPGRADE
// shows which lumps it touched.
std::map<std::string, std::string> folder_contents(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename()] = read_file(entry.path());
  return files;
}

// The position in the list is the record kind, so cutting the list short gives a game that states
// sizes for the first kinds only.
std::vector<int32_t> current_sizes() {
  std::vector<int32_t> sizes;
  for (int32_t k = 0; k < kBinsizeEntries; ++k) sizes.push_back(CURBINSIZE(k));
  return sizes;
}

// The upper bound is inclusive: the list has sizefixbits + 1 entries. Taking one out makes that
// fix run, as the hero count test does with 15.
std::vector<int32_t> all_fix_bits() {
  std::vector<int32_t> bits;
  for (int32_t b = 0; b <= sizefixbits; ++b) bits.push_back(b);
  return bits;
}

// UI colours of that palette, the vehicle shadow set as the upgrade sets it.
std::vector<int16_t> current_uicolors(const Palette& pal) {
  UiColorTable colors{};
  BoxStyleTable boxes{};
  DEFAULTUICOLORS(pal.data(), colors, boxes);
  // Only a zero entry is replaced. Left at zero, it would give the upgrade something to set, and
  // uicolors.bin would no longer compare equal afterwards.
  if (colors[17] == 0) colors[17] = NEARCOLOR(pal.data(), 0, 1);
  return uicolors_record(colors, boxes);
}

// A game of this engine that needs nothing: every lump the upgrade would
// create, every size current, every fix applied, counts that match.
GameBuilder current_game() {
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  std::vector<int16_t> font_words(font.begin(), font.end());
  Palette pal{};
  LOAD_DEFAULT_MASTER_PALETTE(pal.data());
  VehicleDefinition raft;
  raft.name = "Raft";
  const MenuLumps menus = menu_lumps({[](MenuDef& m) { APPEND_MENU_ITEM(m, "Go"); }});
  GameBuilder game;
  game.add_lump("archinym.lmp", archinym_lump("quest", "tarnwick test"))
      .add_lump("binsize.bin", binsize_lump(current_sizes()))
      .add_lump("fixbits.bin", fixbits_lump(all_fix_bits()))
      .add_lump("quest.fnt", bsave_lump(font_words))
      .add_lump("quest.veh", vehicle_lump({raft}))
      .add_lump("attack.bin", std::string(CURBINSIZE(binATTACK), '\0'))
      .add_lump("songdata.bin", packed_name_lump(16, 30, {"Theme"}))
      .add_lump("palettes.bin", palettes_bin_lump({pal}))
      .add_lump("quest.mas", mas_lump(pal))
      .add_lump("uicolors.bin", uicolors_bin_lump({current_uicolors(pal)}))
      .add_lump("quest.stf", "")
      .add_lump("menus.bin", menus.menus)
      .add_lump("menuitem.bin", menus.items);
  // Empty lumps are enough for these six: the upgrade logs nothing about them and leaves them
  // empty.
  for (const char* letter : {"t", "p", "e", "l", "n", "d"}) game.add_lump(std::string("quest.") + letter + "00", "");
  return game;
}

// The general data of such a game, in memory as the shell reads it.
void set_current_gen() {
  // The words are global, so the reset comes first to keep values set by an earlier test out of
  // this one.
  reset_gen();
  gamedata_game.gen[genVersion] = 21;
  gamedata_game.gen[genNumElements] = 64;
  gamedata_game.gen[genPassword0] = 257;  // the password in the current storage form
  gamedata_game.gen[genHighestMenuItem] = 0;
  gamedata_game.gen[genWeakPictureThreshold] = 20;
  gamedata_game.gen[genWeakEnemyThreshold] = 20;
  gamedata_game.gen[genScreenWidth] = 320;
  gamedata_game.gen[genScreenHeight] = 200;
  gamedata_game.gen[genTickMilliseconds] = 55;
  gamedata_game.gen[genMaxLevel] = 99;
  gamedata_game.gen[genWindowSize] = 8;
  gamedata_game.gen[genPreviewWindowSize] = 5;
  gamedata_game.gen[193] = 99;  // default item stack size
  gamedata_game.gen[226] = 1;   // counterattack provoke mode
}

double fake_now = 0;
// Moves the time on and then returns it, so the first reading after fake_now = 1000 is 1000.125.
// The step is a power of two, which a double holds exactly, so sums and differences of readings
// carry no rounding error.
double fake_clock() { return fake_now += 0.125; }

class UpgradeTest : public GfxResourceTest {
 protected:
  void SetUp() override {
    GfxResourceTest::SetUp();
    use_block_font();  // the console's, as the shell's start-up font
    fs::create_directories("tmp");
    tmpdir = fs::absolute("tmp").string() + "/";
    // Tests switch these global flags on and don't switch them off again; clearing them here keeps
    // one test's mode out of the next.
    gamedata_run.full_upgrade = false;
    gamedata_run.time_upgrade = false;
  }
  // The engine data file with one vehicle, where GET_DATA_DIR finds it.
  void install_engine_data() {
    VehicleDefinition ship;
    ship.name = "Ship";
    const std::string data = GET_DATA_DIR();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(GameBuilder().add_lump(kDefaultVehicleLump, vehicle_lump({ship})).write_rpg(data + "/" + kEngineDataFile),
              "");
  }
  // The gen words of ".gen".
  std::vector<int32_t> saved_gen() const {
    // Reads the file rather than gamedata_game.gen, so a test sees what was saved, including any
    // capping done on the way out.
    std::vector<int32_t> words(kGenSize);
    XBLOAD(lumpprefix + ".gen", words, "no gen");
    return words;
  }
};

TEST_F(UpgradeTest, ACurrentGamePassesWithoutMessagesAndGetsGenAndGeneralDataWritten) {
  write_game(current_game());
  set_current_gen();
  // Any nonzero value will do: it makes the zero expected below, in memory and in the file, proof
  // that UPGRADE cleared the word.
  gamedata_game.gen[genUpgradeClear] = 5;
  const auto before = folder_contents(workingdir);
  LogWatch log;
  UPGRADE(false);
  const std::string text = log.text();
  EXPECT_EQ(rpgfix_lines(text), std::vector<std::string>{}) << text;
  EXPECT_LT(text.find("Partial game data upgrade..."), text.find("No detailed editor version info."));
  EXPECT_TRUE(log.has("archinym creation info: tarnwick test")) << text;
  EXPECT_EQ(gamedata_game.gen[genUpgradeClear], 0);
  // A 7-byte BSAVE header, then 500 words of 16 bits.
  ASSERT_EQ(fs::file_size(lumpprefix + ".gen"), 7u + 1000u);
  const std::vector<int32_t> words = saved_gen();
  EXPECT_EQ(words[genUpgradeClear], 0);
  EXPECT_EQ(words[genVersion], 21);
  // General data stamped and written; the other lumps unchanged.
  ASSERT_TRUE(fs::exists(game_file("general.reld")));
  // The open document is dropped so that the stamp is looked up in the file just written.
  CLOSE_GENERAL_RELD();
  EXPECT_NE(RELOAD::GETCHILDBYNAME(GET_GENERAL_RELD(), "automatic_upgrader_version"), nullptr);
  const auto after = folder_contents(workingdir);
  for (const auto& [name, bytes] : before) {
    // quest.gen is expected to differ, since it is written again, and the .pt0 lump is allowed to.
    if (name.ends_with(".pt0") || name == "quest.gen") continue;
    // at() throws for a name that is gone, so a deleted lump fails the test as well as a changed
    // one.
    EXPECT_EQ(after.at(name), bytes) << name;
  }
}

TEST_F(UpgradeTest, FullModeAndVersionLinesAreLogged) {
  write_game(current_game().add_lump(
      "general.reld",
      general_reld_lump({Tree{"editor_version", "TARNWICK", {Tree{"long_version", "TARNWICK ed 1.2"}, Tree{"branch_revision", 6500}}},
                         Tree{"automatic_upgrader_version", "TARNWICK", {Tree{"long_version", "TARNWICK up 0.9"}}}})));
  set_current_gen();
  gamedata_run.full_upgrade = true;
  LogWatch log;
  UPGRADE(false);
  const std::string text = log.text();
  const size_t mode = text.find("Full game data upgrade...");
  const size_t editor = text.find("Last edited by: [[TARNWICK ed 1.2]] branch_rev 6500");
  const size_t upgrader = text.find("Upgraded by: TARNWICK up 0.9");
  const size_t creation = text.find("archinym creation info: tarnwick test");
  // Checking only the last position is enough. A line not found gives npos, the largest size_t,
  // which is never less than the position after it, so one of the comparisons below would fail.
  ASSERT_NE(creation, std::string::npos) << text;
  EXPECT_LT(mode, editor);
  EXPECT_LT(editor, upgrader);
  EXPECT_LT(upgrader, creation);
}

TEST_F(UpgradeTest, AnOldGameGetsItsMissingLumpsInOrderAndASecondUpgradeChangesNothing) {
  install_engine_data();
  Palette pal{};
  LOAD_DEFAULT_MASTER_PALETTE(pal.data());
  GameBuilder old = current_game();
  GameBuilder game;
  // Everything is copied but the lumps to be created anew and binsize.bin, which is added below in
  // a shorter form. menus.bin stays, so the missing menuitem.bin alone has to bring on the default
  // menu file.
  for (const std::string& name : old.lump_names())
    if (name != "archinym.lmp" && name != "quest.veh" && name != "attack.bin" && name != "songdata.bin" &&
        name != "palettes.bin" && name != "menuitem.bin" && name != "binsize.bin")
      game.add_lump(name, old.lump_bytes(name));
  // Sizes stated for the first ten kinds only; the rest are the old defaults.
  std::vector<int32_t> sizes = current_sizes();
  // Ten sizes of two bytes each make a 20-byte binsize.bin; the upgrade has to extend it to
  // kBinsizeEntries.
  sizes.resize(10);
  write_game(game.add_lump("binsize.bin", binsize_lump(sizes)));
  set_current_gen();
  gamedata_game.gen[genHighestEnemy] = 0;
  gamedata_game.gen[genHighestAttack] = 1;
  const int32_t shown = setvispage_count;
  LogWatch log;
  UPGRADE(true);
  const std::vector<std::string> wanted = {
      "generate default archinym.lmp", "add vehicle data",
      "Init extended attack data...",  "Re-init recycled enemy data...",
      "Upgrading Song Name format...", "Upgrading Master Palette format...",
      "Creating default menu file...",
  };
  // Other messages are passed over, but the wanted ones are kept in log order and with repeats, so
  // a step that runs twice or too early fails the comparison.
  std::vector<std::string> seen;
  for (const std::string& line : rpgfix_lines(log.text()))
    if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) seen.push_back(line);
  EXPECT_EQ(seen, wanted) << log.text();
  EXPECT_GT(setvispage_count, shown) << "the messages were shown";
  EXPECT_TRUE(gamedata_run.upgrade_console_started);
  for (const char* name : {"archinym.lmp", "quest.veh", "attack.bin", "songdata.bin", "palettes.bin", "menuitem.bin"})
    EXPECT_TRUE(fs::exists(game_file(name))) << name;
  // Every record size is stated, at this engine's sizes.
  CLEAR_BINSIZE_CACHE();
  ASSERT_EQ(read_file(game_file("binsize.bin")).size(), 2u * kBinsizeEntries);
  for (int32_t k = 0; k < kBinsizeEntries; ++k) EXPECT_EQ(GETBINSIZE(k), CURBINSIZE(k)) << k;
  EXPECT_EQ(saved_gen()[genHighestAttack], 1);

  // The next game start finds nothing to do, shows nothing, and leaves every lump as it was.
  CLOSE_GENERAL_RELD();
  // Both caches are emptied, as at a fresh start, so the second run has to judge the game by its
  // files.
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  const auto first = folder_contents(workingdir);
  const int32_t shown_before_second = setvispage_count;
  LogWatch second;
  UPGRADE(false);
  EXPECT_EQ(setvispage_count, shown_before_second);
  EXPECT_EQ(rpgfix_lines(second.text()), std::vector<std::string>{}) << second.text();
  const auto again = folder_contents(workingdir);
  for (const auto& [name, bytes] : first) EXPECT_EQ(again.at(name), bytes) << name;
}

TEST_F(UpgradeTest, TimeUpgradeAddsTheTimingLines) {
  write_game(current_game());
  set_current_gen();
  gamedata_run.time_upgrade = true;
  const auto saved_clock = clock_source.monotonic;
  fake_now = 1000;
  clock_source.monotonic = &fake_clock;
  LogWatch log;
  UPGRADE(false);
  // Put back straight after the run, before any ASSERT can leave the test with the fake clock
  // still installed.
  clock_source.monotonic = saved_clock;
  const std::string text = log.text();
  // These two lines come from timing mode alone: the same game logs none of them in the first
  // test.
  EXPECT_EQ(rpgfix_lines(text), (std::vector<std::string>{"Updating record counts", "Upgrades complete."})) << text;
  // Each read of the fake clock moves it 0.125 s (the log's time stamps read
  // it too): every measured span is a whole number of reads.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("\\.\\.\\.done in ([0-9]+)ms"))) << text;
  const int done_ms = std::stoi(m[1]);
  EXPECT_GE(done_ms, 125);
  // Spans are multiples of one clock step: readings three steps apart give 375 ms.
  EXPECT_EQ(done_ms % 125, 0);
  ASSERT_TRUE(std::regex_search(text, m,
                                std::regex("Total upgrade time = ([0-9.]+)s, time wasted on messages = ([0-9.]+)s")))
      << text;
  const double total = std::stod(m[1]), wasted = std::stod(m[2]);
  EXPECT_GT(wasted, 0);
  EXPECT_GT(total, wasted) << "the total spans the messages and the work between them";
  // Comparing with exactly zero works because multiples of 0.125 are exact in a double and need no
  // more than three decimals in the log, as in 2.375.
  EXPECT_EQ(std::fmod(total, 0.125), 0.0);
  EXPECT_EQ(std::fmod(wasted, 0.125), 0.0);
}

TEST_F(UpgradeTest, AGenWordBeyondSixteenBitsIsSavedCappedNotWrapped) {
  write_game(current_game());
  set_current_gen();
  // Kept to their low 16 bits, these two would come back as -25536 and 25536, with the signs
  // swapped.
  gamedata_game.gen[150] = 40000;
  gamedata_game.gen[151] = -40000;
  LogWatch log;
  UPGRADE(false);
  const std::vector<int32_t> words = saved_gen();
  EXPECT_EQ(words[150], 32767);
  EXPECT_EQ(words[151], -32768);
  EXPECT_TRUE(log.has("gen(150) = 40000 doesn't fit in 16 bits; saved as 32767")) << log.text();
}

// A .gen claiming 28,784 heroes in a game that stores none: the hero pass
// writes the one hero the game has, not thousands of blank ones.
TEST_F(UpgradeTest, AHeroCountBeyondTheStoredHeroesWritesOnlyTheStoredOnes) {
  std::vector<int32_t> bits = all_fix_bits();
  std::erase(bits, 15);  // the hero pass runs
  write_game(current_game().add_lump("fixbits.bin", fixbits_lump(bits)));
  set_current_gen();
  gamedata_game.gen[genHighestHero] = 28783;
  UPGRADE(false);
  EXPECT_EQ(gamedata_game.gen[genUpgradeClear], 0);
  // The word holds the highest hero number, not a count, so one hero is saved as 0.
  EXPECT_EQ(saved_gen()[genHighestHero], 0);
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(game_file("heroes.reld"), RELOAD::kLoadAll);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(RELOAD::COUNTCHILDREN(RELOAD::DOCUMENTROOT(doc), "hero"), 1);
  RELOAD::FREEDOCUMENT(doc);
}

TEST_F(UpgradeTest, AWorkingFolderThatCannotBeWrittenIsFatalBeforeAnything) {
  workingdir = fs::absolute("missing-folder").string();
  // The prefix has to follow workingdir, or lump paths would still lead to the folder set up for
  // the test.
  lumpprefix = workingdir + "/quest";
  // Stands in for the program's exit. It reports the code it was given and whether the folder has
  // appeared, then ends the process with 3, a code of its own, so the test can tell that the exit
  // came through this hook.
  debug_hooks.EXITPROGRAM = [](bool, int code) {
    std::fprintf(stderr, "exit %d after: %s\n", code, fs::exists(workingdir) ? "created" : "nothing");
    std::fflush(stderr);
    std::_Exit(3);
  };
  // The statement runs in a child process, so the exit doesn't end the test run. The pattern
  // allows further lines between the failure message and the hook's report.
  EXPECT_EXIT(UPGRADE(false), testing::ExitedWithCode(3),
              "Upgrade failure: .*missing-folder not writeable(.|\n)*exit 1 after: nothing");
}

TEST_F(UpgradeTest, BattleMenuItemGetsItsMissingChildrenInOrder) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  // Lists the child names in sibling order, so a comparison checks the order as well as the
  // presence.
  auto names = [](RELOAD::Node* node) {
    std::vector<std::string> out;
    for (RELOAD::Node* ch = RELOAD::FIRSTCHILD(node); ch; ch = RELOAD::NEXTSIBLING(ch)) out.push_back(RELOAD::NODENAME(ch));
    return out;
  };
  // Only "kind": everything added after it, with its default.
  RELOAD::Node* bare = RELOAD::CREATENODE(doc, "menu");
  RELOAD::APPENDCHILDNODE(bare, "kind");
  UPGRADE_HERO_BATTLE_MENU_ITEM(bare);
  EXPECT_EQ(names(bare),
            (std::vector<std::string>{"kind", "caption", "color", "enable_tag1", "enable_tag2", "hide_disabled"}));
  EXPECT_EQ(RELOAD::NODETYPE(RELOAD::GETCHILDBYNAME(bare, "caption")), RELOAD::ntString);
  EXPECT_EQ(RELOAD::GETSTRING(RELOAD::GETCHILDBYNAME(bare, "caption")), "");
  for (const char* name : {"color", "enable_tag1", "enable_tag2", "hide_disabled"}) {
    EXPECT_EQ(RELOAD::NODETYPE(RELOAD::GETCHILDBYNAME(bare, name)), RELOAD::ntInteger) << name;
    EXPECT_EQ(RELOAD::GETINTEGER(RELOAD::GETCHILDBYNAME(bare, name)), 0) << name;
  }

  // Existing children keep their values and places, whatever their type.
  RELOAD::Node* set = RELOAD::CREATENODE(doc, "menu");
  RELOAD::APPENDCHILDNODE(set, "color", int64_t{5});
  RELOAD::APPENDCHILDNODE(set, "caption", std::string("Fight"));
  RELOAD::APPENDCHILDNODE(set, "enable_tag2", std::string("odd"));
  UPGRADE_HERO_BATTLE_MENU_ITEM(set);
  // Missing children go to the end instead of being sorted in: enable_tag1 lands after the
  // enable_tag2 that was already there. A missing "kind" is not added.
  EXPECT_EQ(names(set), (std::vector<std::string>{"color", "caption", "enable_tag2", "enable_tag1", "hide_disabled"}));
  EXPECT_EQ(RELOAD::GETSTRING(RELOAD::GETCHILDBYNAME(set, "caption")), "Fight");
  EXPECT_EQ(RELOAD::GETINTEGER(RELOAD::GETCHILDBYNAME(set, "color")), 5);
  EXPECT_EQ(RELOAD::GETSTRING(RELOAD::GETCHILDBYNAME(set, "enable_tag2")), "odd");

  // A second call changes nothing.
  UPGRADE_HERO_BATTLE_MENU_ITEM(set);
  EXPECT_EQ(names(set).size(), 5u);
  // Neither node was attached to a parent, so each is freed by itself, before the document it was
  // created from.
  RELOAD::FREENODE(bare);
  RELOAD::FREENODE(set);
  RELOAD::FREEDOCUMENT(doc);
}

}  // namespace

// A game from before game-defined menus: its menu lumps are missing and so are
// their record sizes. The menus get their sizes in the resize pass before the
// default menu is written at them.
TEST_F(UpgradeTest, AGameFromBeforeMenusGetsTheDefaultMenuAtTheCurrentSizes) {
  install_engine_data();
  OldGameShape shape;
  // Five stated sizes leave both menu kinds without one.
  shape.binsize_entries = 5;
  write_game(old_game(shape));
  ASSERT_FALSE(fs::exists(game_file("menus.bin")));
  // UPGRADE works on the general data in memory, so the old game's own words are loaded here
  // instead of the current ones from set_current_gen.
  LOADGEN(lumpprefix + ".gen");
  UPGRADE(false);
  CLEAR_BINSIZE_CACHE();
  EXPECT_EQ(GETBINSIZE(binMENUS), CURBINSIZE(binMENUS));
  EXPECT_EQ(GETBINSIZE(binMENUITEM), CURBINSIZE(binMENUITEM));
  // Exactly one record: the default menu and nothing after it.
  EXPECT_EQ(fs::file_size(game_file("menus.bin")), static_cast<uintmax_t>(CURBINSIZE(binMENUS)));
  MenuDef want, menu;
  CREATE_DEFAULT_MENU(want, false);
  LOADMENUDATA(game_menu_paths(), menu, 0);
  // Must stop the test on a mismatch, because the loop indexes both lists by the length of want.
  ASSERT_EQ(menu.items.size(), want.items.size());
  for (size_t i = 0; i < want.items.size(); ++i) {
    EXPECT_EQ(menu.items[i]->type, want.items[i]->type) << i;
    EXPECT_EQ(menu.items[i]->subtype, want.items[i]->subtype) << i;
    EXPECT_EQ(menu.items[i]->caption, want.items[i]->caption) << i;
  }
}
