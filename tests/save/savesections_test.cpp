// The save document's sections, writer and reader: worked cases as tables,
// warnings compared by text.
#include "save/savesections.h"

#include "savetest.h"
#include "formats/reload.h"
#include "formats/reloadext.h"
#include "gamedata/binsize.h"
#include "gamedata/gen.h"
#include "gamedata/binstring.h"
#include "gamedata/item.h"
#include "gamedata/names.h"
#include "gamedata/tagnames.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "slices/plotslices.h"
#include "slices/slicelookup.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gameslices.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/plotstr.h"
#include "state/roster.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/herolumps.h"
#include "support/recordlumps.h"
#include "support/rsavwriter.h"
#include "util/clock.h"
#include "util/encodings.h"
#include "util/limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace RELOAD;

namespace {

// The RSAV_WARN texts the log gained, without the slot prefix.
std::vector<std::string> rsav_warnings(const LogWatch& watch) {
  // The text kept starts after the first colon and space that follow the slot mark, so colons
  // later in a message survive: "Save slot 2: invalid saved ride: vehicle 1" gives "invalid saved
  // ride: vehicle 1". Log lines without the mark are skipped, which is why plain log messages need
  // a check on the watch itself.
  std::vector<std::string> out;
  std::istringstream lines(watch.text());
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("Save slot ");
    if (at == std::string::npos) continue;
    const size_t colon = line.find(": ", at);
    if (colon == std::string::npos) continue;
    std::string text = line.substr(colon + 2);
    // getline splits at the newline only, so a log with CRLF line ends leaves a carriage return
    // that would make the text compare unequal.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    out.push_back(text);
  }
  return out;
}

using Strings = std::vector<std::string>;

// The definition of hero 0 in the tests' heroes.reld. Its stats differ by index, so a stat read
// into the wrong place shows, and its weapon and level 0 spells give a new hero entries that a
// test can empty before saving.
HeroDefinition wren() {
  HeroDefinition h;
  h.name = "Wren";
  h.portrait_sprite = 4;
  h.portrait_palette = 2;
  h.default_weapon = 1;
  for (int32_t k = 0; k < kHeroStats; ++k) {
    h.stats_at_zero[k] = 10 + k;
    h.stats_at_max[k] = 200 + k;
  }
  // Both numbers are stored plus one: {5, 1} is attack 4 at level 0, and {8, 1} in list 1 is
  // attack 7 at level 0.
  h.spells[0][0] = {5, 1};  // attack 4 learnt at level 0
  h.spells[1][3] = {8, 1};
  return h;
}

// An item record with only its name.
std::vector<int32_t> named_item(const std::string& name) {
  // Zeroes stand for the rest of the record; a caller that saves the buffer itself first resizes
  // it to the game's record size.
  std::vector<int32_t> buf(240, 0);
  WRITEBADBINSTRING(name, buf, 0, 8, 0);
  return buf;
}

// Runs a section's writer or reader alone against a small game on disk. Each test starts with
// emptied play state and the lumps of write_world; written fills a fresh document through one
// writer, read feeds a hand-made section to one reader and returns the warnings it logged, and at
// and int_at look up nodes by path. A test that needs other lumps calls write_world again, which
// replaces the set.
class SaveSectionsTest : public SaveStateTest {
 protected:
  // The base set-up runs first and this one builds on it. The caps set here, 99 and 9999, equal
  // those write_world puts in quest.gen, so a state save starts out with no cap to write; changing
  // one side alone would make cap nodes appear in tests that expect none.
  void SetUp() override {
    SaveStateTest::SetUp();
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{};
    state_play.tags.fill(0);
    state_play.onetime.fill(0);
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
    RESET_PLOTSTRINGS();
    // Script triggers do nothing by default, so loading a party starts no script. A test that
    // wants to act during a load puts its own function here.
    game_hooks.TRIGGER_SCRIPT = [](int32_t, int32_t, bool, const std::string&, const std::string&, int32_t) {};
    game_hooks.TRIGGER_SCRIPT_ARG = [](int32_t, int32_t, const char*) {};
    gamedata_game.gen[genHighestMap] = 2;
    gamedata_game.gen[genMaxLevel] = 99;
    gamedata_game.gen[genLevelCap] = 99;
    gamedata_game.gen[genDamageCap] = 9999;
    gamedata_game.gen[genHighestHero] = 0;
    gamedata_game.gen[genNumElements] = 8;
    gamedata_game.gen[genHighestShop] = 1;
    gamedata_game.gen[genHighestVehicle] = 3;
    write_world({});
  }
  // Only some tests build the slice tree, so it is destroyed only when there is a root, and before
  // the base class takes down the state beneath it.
  void TearDown() override {
    if (state_game.SliceTable.Root) DESTROYGAMESLICES();
    SaveStateTest::TearDown();
  }

  // The game's lumps: heroes.reld, .gen, .sho, .veh, .map with map 0's save
  // offset, and general.reld with these children.
  void write_world(const std::vector<Tree>& general, XYPair offset = {2, 1}, int16_t shop0_last = 10) {
    // Words 20 and 21 of a map record hold the save offset in tiles. The same record is written
    // for maps 0 and 1, so a test on map 1 gets the same offset as one on map 0.
    std::vector<int16_t> map_record(50, 0);
    map_record[20] = static_cast<int16_t>(offset.x);
    map_record[21] = static_cast<int16_t>(offset.y);
    // The boat is vehicle 2, the third record. Speed 7 is the mark by which tests see that its
    // definition was loaded from the lump, as the other two records keep the default.
    VehicleDefinition boat;
    boat.speed = 7;
    // The caps are fixed here, so a test with other shipped caps must overwrite quest.gen after
    // this call. quest.sho holds the last stuff slot of shops 0 and 1: shop0_last and 49.
    write_game(GameBuilder()
                   .add_lump("binsize.bin", binsize_lump({0, 64, 0, 0, 100}))
                   .add_lump("heroes.reld", heroes_reld_lump({{0, wren()}}))
                   .add_lump("quest.gen", gen_lump({{genDamageCap, 9999}, {genLevelCap, 99}}))
                   .add_lump("quest.sho", shop_lump({shop0_last, 49}))
                   .add_lump("quest.veh", vehicle_lump({VehicleDefinition{}, VehicleDefinition{}, boat}))
                   .add_lump("quest.map", record_lump(50, {map_record, map_record}))
                   .add_lump("general.reld", general_reld_lump(general)));
  }
  // A fresh document whose root "rsav" the writer filled.
  DocumentPtr written(void (*writer)(Node*)) {
    // The writer adds its section under the root it is given, so several writers can fill one
    // document when the function passed calls them in turn.
    DocumentPtr doc = make_document(Tree{"rsav"});
    writer(DOCUMENTROOT(doc.get()));
    return doc;
  }
  // Reads the section of a hand-made tree (root: the section) with reader.
  Strings read(const Tree& section, void (*reader)(Node*)) {
    // The section is wrapped in a whole document and then found again by its own name, so the
    // tree's root must carry the name of the section the reader expects. The watch starts after
    // the document is built and catches only what the reader logs.
    DocumentPtr doc = make_document(rsav::document({section}));
    LogWatch watch;
    reader(GETCHILDBYNAME(DOCUMENTROOT(doc.get()), section.name.c_str()));
    return rsav_warnings(watch);
  }
  // The result is null where the path leads to no node; tests rely on that to show that a writer
  // left something out.
  static Node* at(DocumentPtr& doc, const std::string& path) { return EXT::NODEBYPATH(doc.get(), path); }
  static int64_t int_at(DocumentPtr& doc, const std::string& path) { return GETINTEGER(at(doc, path)); }
};

// ---- state ----------------------------------------------------------------------------

TEST_F(SaveSectionsTest, CaterpillarIsStoredRelativeToTheMapsSaveOffset) {
  // Map 0's offset is (2, 1) in tiles of 20 pixels, so x is saved as 100 - 2 * 20 = 60 and y as 60
  // - 1 * 20 = 40.
  HEROX(0) = 100;
  HEROY(0) = 60;
  HERODIR(0) = 3;
  DocumentPtr doc = written(GAMESTATE_STATE_TO_RELOAD);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/state/caterpillar"), "hero"), 4);
  EXPECT_EQ(int_at(doc, "/state/caterpillar/hero[0]/x"), 60);
  EXPECT_EQ(int_at(doc, "/state/caterpillar/hero[0]/y"), 40);

  // The saved 60 and 40 are loaded twice. With the offset unchanged they become 100 and 60 again;
  // with offset (3, 1) x becomes 60 + 3 * 20 = 120, so the party moves along with a map whose
  // offset was changed after the save.
  const struct {
    XYPair offset;
    XYPair expect;
  } cases[] = {{{2, 1}, {100, 60}}, {{3, 1}, {120, 60}}};
  for (const auto& c : cases) {
    write_world({}, c.offset);
    // Cleared before each load, so the values checked below can only come from the reader.
    HEROX(0) = HEROY(0) = HERODIR(0) = 0;
    GAMESTATE_STATE_FROM_RELOAD(at(doc, "/state"));
    EXPECT_EQ(HEROX(0), c.expect.x);
    EXPECT_EQ(HEROY(0), c.expect.y);
    EXPECT_EQ(HERODIR(0), 3);
  }
}

// The first save has the same caps in memory and in quest.gen, so neither node is written. The
// second follows changes made in memory only, with the lump still at 9999 and 99.
TEST_F(SaveSectionsTest, CapsAreWrittenOnlyWhenPlayChangedThem) {
  DocumentPtr plain = written(GAMESTATE_STATE_TO_RELOAD);
  EXPECT_EQ(at(plain, "/state/damage_cap"), nullptr);
  EXPECT_EQ(at(plain, "/state/level_cap"), nullptr);
  gamedata_game.gen[genDamageCap] = 500;
  gamedata_game.gen[genLevelCap] = 40;
  // The stat caps stand from gen entry 65 on, one per stat; with 12 stats, 65 + 11 is the last of
  // them.
  gamedata_game.gen[65 + 11] = 7;
  DocumentPtr changed = written(GAMESTATE_STATE_TO_RELOAD);
  EXPECT_EQ(int_at(changed, "/state/damage_cap"), 500);
  EXPECT_EQ(int_at(changed, "/state/level_cap"), 40);
  EXPECT_EQ(int_at(changed, "/state/stats/stat[11]/cap"), 7);
}

// Each save measures against the game's .gen and .map as they are on disk
// then: a lump rewritten in place since the last save counts, even when both
// versions have the same length and stood unchanged for a while.
TEST_F(SaveSectionsTest, EachSaveComparesWithTheShippedGenAndMapAsTheyAreOnDisk) {
  // The caps in play stay at 500 and 40 through all four cases and only the lumps change. A cap
  // node therefore appears exactly where the case's shipped number differs from these.
  gamedata_game.gen[genDamageCap] = 500;
  gamedata_game.gen[genLevelCap] = 40;
  HEROX(0) = 100;
  const struct {
    int32_t damage_cap, level_cap;  // the shipped lump's
    XYPair offset;                  // map 0's save offset
    bool damage_written, level_written;
    // The saved x of a hero standing at 100: offset 2 gives 60, offset 3 gives 40 and offset 0
    // leaves 100.
    int64_t x;
  } cases[] = {
      {9999, 99, {2, 1}, true, true, 60},
      {500, 99, {3, 1}, false, true, 40},
      {9999, 40, {0, 0}, true, false, 100},
      {500, 40, {2, 1}, false, false, 60},
  };
  int32_t hours = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.damage_cap << " " << c.level_cap << " " << c.offset.x);
    write_world({}, c.offset);
    // This must follow write_world, which has just written quest.gen with its own 9999 and 99.
    write_file_bytes(game_file("quest.gen"), gen_lump({{genDamageCap, c.damage_cap}, {genLevelCap, c.level_cap}}));
    // Dated hours back, each version at another hour: old enough to be taken as settled.
    ++hours;
    for (const char* lump : {"quest.gen", "quest.map"})
      std::filesystem::last_write_time(game_file(lump),
                                       std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
    DocumentPtr doc = written(GAMESTATE_STATE_TO_RELOAD);
    EXPECT_EQ(at(doc, "/state/damage_cap") != nullptr, c.damage_written);
    EXPECT_EQ(at(doc, "/state/level_cap") != nullptr, c.level_written);
    EXPECT_EQ(int_at(doc, "/state/caterpillar/hero[0]/x"), c.x);
  }
}

// A version made just before a save can't be told by its identity from one
// made within the same time stamp step after it: the next save reads the lump
// again, even when the rewrite kept its length and time.
TEST_F(SaveSectionsTest, ALumpChangedJustBeforeASaveIsReadAgainAtTheNext) {
  namespace chrono = std::chrono;
  // The file's first time stamp is put back after each rewrite below, so neither time nor length
  // can tell the two contents apart.
  const std::string path = game_file("quest.gen");
  const std::filesystem::file_time_type stamp = std::filesystem::last_write_time(path);
  // Static, so that the lambda set as the clock can read it without a capture.
  static chrono::system_clock::time_point fake_now;
  // One second after the lump's stamp: at both saves the file looks as if it had only just been
  // written, so its identity may not be relied on. The cast brings the file clock's time to the
  // system clock's own precision.
  fake_now = chrono::time_point_cast<chrono::system_clock::duration>(chrono::file_clock::to_sys(stamp)) +
             chrono::seconds(1);
  clock_source.wall = [] { return fake_now; };
  gamedata_game.gen[genDamageCap] = 500;
  // The cap in play is 500. The first save finds 500 in the lump and writes no node; the second
  // must find 9999 and write one. A copy kept from the first save would still say 500, and the
  // node would be missing.
  for (int32_t cap : {500, 9999}) {
    write_file_bytes(path, gen_lump({{genDamageCap, cap}, {genLevelCap, 99}}));
    std::filesystem::last_write_time(path, stamp);
    DocumentPtr doc = written(GAMESTATE_STATE_TO_RELOAD);
    EXPECT_EQ(at(doc, "/state/damage_cap") != nullptr, cap != 500) << cap;
  }
}

TEST_F(SaveSectionsTest, StateReaderCases) {
  // Stat 12 is one past the last index and gets a warning, while the cap of 9 for stat 0 in the
  // same node is still taken.
  const Tree stats12{"stats", {Tree{"stat", 12, {Tree{"cap", 3}}}, Tree{"stat", 0, {Tree{"cap", 9}}}}};
  // The caterpillar has ranks 0 to 3, so 4 and -1 are refused. Rank 1 is valid, and its unknown
  // child q is reported without costing it its x.
  const Tree cat{"caterpillar", {Tree{"hero", 4}, Tree{"hero", -1}, Tree{"hero", 1, {Tree{"x", 5}, Tree{"q", 1}}}}};
  const struct {
    const char* what;
    Tree state;
    Strings warnings;
  } cases[] = {
      {"bad ranks and a stray child",
       Tree{"state", {Tree{"current_map", 1}, cat}},
       {"invalid caterpillar hero index 4", "invalid caterpillar hero index -1",
        "in gamestate_state_from_reload: unexpected node n:/q",
        "in gamestate_state_from_reload: Did not see expected node node:/camera",
        "in gamestate_state_from_reload: Did not see expected node node:/playtime",
        "in gamestate_state_from_reload: Did not see expected node node:/stats"}},
      {"stat 12 and a level cap above the maximum",
       Tree{"state", {Tree{"current_map", 0}, Tree{"caterpillar"}, Tree{"camera"}, Tree{"playtime"}, stats12,
                      Tree{"level_cap", 120}, Tree{"mystery"}}},
       {"invalid stat cap index 12", "in gamestate_state_from_reload: unexpected node node:/mystery"}},
      // The smaller of the value as saved, not of its low 32 bits (5).
      {"a level cap past 32 bits",
       Tree{"state", {Tree{"current_map", 0}, Tree{"caterpillar"}, Tree{"camera"}, Tree{"playtime"}, Tree{"stats"},
                      Tree{"level_cap", (int64_t{1} << 32) + 5}}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before each read so that a save with no hours, or with no playtime node at all, is seen
    // to bring the value back to 0 and not to keep the running game's.
    gamedata_game.gen[genPlayHours] = 5;
    EXPECT_EQ(read(c.state, GAMESTATE_STATE_FROM_RELOAD), c.warnings);
    EXPECT_EQ(gamedata_game.gen[genPlayHours], 0);
    // The level cap ends at 99 in each case. The second save holds 120 and the third 4294967301,
    // both above the game's maximum level; cutting the latter to 32 bits first would have let 5
    // through.
    EXPECT_EQ(gamedata_game.gen[genLevelCap], 99);
  }
  // Left by the second case; the empty stats node of the third does not touch it.
  EXPECT_EQ(gamedata_game.gen[65], 9);
  // Saved x 5 plus 2 tiles of 20 gives 45, from the first case, whose save is on map 1. The empty
  // caterpillars of the later cases leave the walker where it is.
  EXPECT_EQ(HEROX(1), 5 + 40);  // map 1's offset (2, 1)

  // A null section is read as one with no children: the reader reports what it misses and goes on.
  // The map's own message has another wording because that node is asked for directly, not ticked
  // off at the end.
  LogWatch watch;
  GAMESTATE_STATE_FROM_RELOAD(nullptr);
  EXPECT_EQ(rsav_warnings(watch),
            (Strings{"in gamestate_state_from_reload: Expected node node:/current_map missing",
                     "in gamestate_state_from_reload: Did not see expected node node:/caterpillar",
                     "in gamestate_state_from_reload: Did not see expected node node:/camera",
                     "in gamestate_state_from_reload: Did not see expected node node:/playtime",
                     "in gamestate_state_from_reload: Did not see expected node node:/stats"}));
}

// ---- script ---------------------------------------------------------------------------

TEST_F(SaveSectionsTest, OnlyNonZeroGlobalsAreWrittenAndARangeReplacesOnlyItself) {
  // A global without a node reads as 0, so one nonzero global makes a single node.
  script_play.script_globals[7] = 12;
  DocumentPtr doc = written(GAMESTATE_SCRIPT_TO_RELOAD);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/script/globals"), "global"), 1);
  EXPECT_EQ(int_at(doc, "/script/globals/global[7]/int"), 12);

  // The slot holds globals 5 and 150, and play holds only 120. Writing 100 to 199 drops 150, which
  // is now 0 in play, adds 120, and leaves 5 alone although play has 0 there too, because it lies
  // outside the range.
  DocumentPtr slot = make_document(rsav::document({rsav::script_globals({{5, 1}, {150, 2}})}));
  Node* script = at(slot, "/script");
  std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
  script_play.script_globals[120] = 4;
  GAMESTATE_GLOBALS_TO_RELOAD(script, 100, 199);
  Strings ids;
  for (Node* g = FIRSTCHILD(at(slot, "/script/globals")); g; g = NEXTSIBLING(g))
    ids.push_back(std::to_string(GETINTEGER(g)));
  EXPECT_EQ(ids, (Strings{"5", "120"}));
}

// A range's edges and the globals beside them, wherever they fall in the
// writer's blocks; the last global of all too.
TEST_F(SaveSectionsTest, GlobalsOfARangeAreWrittenFromItsFirstToItsLastInOrder) {
  struct Case {
    int32_t first, last;
    Strings ids;
  };
  // The chosen ids stand in pairs on both sides of each range's edge. From 3 to 70, 2 and 71 must
  // be missing while 3 and 70 are there; from 36 to 65 nothing is set, though 35 and 66 are the
  // very next globals.
  const Case cases[] = {
      {3, 70, {"3", "34", "35", "66", "70"}},
      {0, max_global_id, {"2", "3", "34", "35", "66", "70", "71", "50000"}},
      {71, 71, {"71"}},
      {36, 65, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
    // The value is the id plus one, so it is never zero, and a value written under another
    // global's id is noticed.
    for (int32_t id : {2, 3, 34, 35, 66, 70, 71, max_global_id}) script_play.script_globals[id] = id + 1;
    DocumentPtr slot = make_document(rsav::document({rsav::script_globals({})}));
    GAMESTATE_GLOBALS_TO_RELOAD(at(slot, "/script"), c.first, c.last);
    Strings ids;
    for (Node* g = FIRSTCHILD(at(slot, "/script/globals")); g; g = NEXTSIBLING(g)) {
      ids.push_back(std::to_string(GETINTEGER(g)));
      EXPECT_EQ(GETCHILDNODEINT(g, "int"), GETINTEGER(g) + 1);
    }
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(SaveSectionsTest, GlobalsReaderWarnsAboutIdsOutsideTheArrayOnly) {
  // Three fates in one read of 100 to 199: 60000 is no global and is warned about, 20 is a real
  // global outside the range and is passed over in silence, and 150 is loaded.
  const Tree script = rsav::script_globals({{60000, 1}, {20, 3}, {150, 8}});
  DocumentPtr doc = make_document(rsav::document({script}));
  // Global 20 keeps this 77, as the 3 saved for it is outside the range being read.
  script_play.script_globals[20] = 77;
  LogWatch watch;
  GAMESTATE_GLOBALS_FROM_RELOAD(at(doc, "/script"), 100, 199);
  EXPECT_EQ(rsav_warnings(watch), Strings{"invalid global id 60000"});
  EXPECT_EQ(script_play.script_globals[20], 77);
  EXPECT_EQ(script_play.script_globals[150], 8);
}

// A global's value is its first "int" child, wherever it stands; none reads 0.
TEST_F(SaveSectionsTest, AGlobalTakesItsFirstIntChild) {
  const Tree script{"script", {Tree{"globals", {Tree{"global", 5, {Tree{"x", 1}, Tree{"int", 7}, Tree{"int", 8}}},
                                                Tree{"global", 6, {Tree{"int", 9}, Tree{"int", 10}}},
                                                Tree{"global", 7}}}}};
  DocumentPtr doc = make_document(rsav::document({script}));
  // Nonzero beforehand, so the 0 checked below shows that a node without an "int" child clears its
  // global and does not leave the old value.
  script_play.script_globals[7] = 3;
  GAMESTATE_GLOBALS_FROM_RELOAD(at(doc, "/script"), 0, 10);
  EXPECT_EQ(script_play.script_globals[5], 7);
  EXPECT_EQ(script_play.script_globals[6], 9);
  EXPECT_EQ(script_play.script_globals[7], 0);
}

TEST_F(SaveSectionsTest, PlotStringsRoundTripWhenTheGameEnablesThem) {
  // A "strings" child under saved_games in general.reld turns plot string saving on, for the
  // writer and the reader alike.
  write_world({Tree{"saved_games", {Tree{"strings"}}}});
  // The bits value 1 is split on saving into visible 1 and style 0, and must be put together as 1
  // again by the reader.
  state_play.plotstr[3] = PlotString{"Hi", 10, 20, -1, 0, 1};
  DocumentPtr doc = written(GAMESTATE_SCRIPT_TO_RELOAD);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/script/strings"), "string"), 1);
  EXPECT_EQ(GETSTRING(at(doc, "/script/strings/string[3]/str")), "Hi");
  EXPECT_EQ(int_at(doc, "/script/strings/string[3]/col"), -1);
  EXPECT_EQ(int_at(doc, "/script/strings/string[3]/visible"), 1);
  EXPECT_EQ(int_at(doc, "/script/strings/string[3]/style"), 0);
  // Plot strings run from 0 to 99, so 100 is the first id out of range. It is refused with a
  // warning, and string 3 beside it still loads.
  APPENDCHILDNODE(at(doc, "/script/strings"), "string", int64_t{100});
  RESET_PLOTSTRINGS();
  LogWatch watch;
  GAMESTATE_SCRIPT_FROM_RELOAD(at(doc, "/script"));
  EXPECT_EQ(rsav_warnings(watch), Strings{"invalid plotstring id 100"});
  EXPECT_EQ(state_play.plotstr[3].str, "Hi");
  EXPECT_EQ(state_play.plotstr[3].bits, 1);

  write_world({});  // strings no longer enabled: the saved ones are ignored
  RESET_PLOTSTRINGS();
  GAMESTATE_SCRIPT_FROM_RELOAD(at(doc, "/script"));
  EXPECT_EQ(state_play.plotstr[3].str, "");
}

TEST_F(SaveSectionsTest, ScriptReaderCases) {
  const struct {
    const char* what;
    bool pref18;
    Tree script;
    // The suspend bits are built anew from the children found: "player" alone gives 2, an unknown
    // child adds nothing but a warning.
    int32_t gameover, suspend;
    Strings warnings;
  } cases[] = {
      {"suspend with only player", false,
       Tree{"script", {Tree{"globals"}, Tree{"suspend", {Tree{"player"}}}, Tree{"gameover_script", {Tree{"id", 6}}}}},
       6, 2, {}},
      {"trigger with neither id nor name", false,
       Tree{"script", {Tree{"globals"}, Tree{"suspend", {Tree{"odd"}}}, Tree{"gameover_script"}, Tree{"x"}}}, 0, 0,
       {"in gamestate_script_from_reload: unexpected node _ch1://odd",
        "neither 'id' nor 'name' found in script trigger node",
        "in gamestate_script_from_reload: unexpected node node:/x"}},
      {"preference bit 18 keeps the game's triggers", true,
       Tree{"script", {Tree{"globals"}, Tree{"suspend"}, Tree{"gameover_script", {Tree{"name", "end"}}}}}, 31, 0,
       {"still don't have code to lookup a script id by string!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With the bit set, the triggers stored in the save are not applied and the game's own 31 and
    // 32 stay. The saved node is still parsed, which is why its name draws a warning even then.
    SETPREFBIT(18, c.pref18);
    // These start values let a kept setting be told from a loaded or cleared one. No case saves a
    // load-game script, so that trigger falls to 0 unless the preference bit keeps it, and the
    // full suspend bits show that old bits are not merged in.
    gamedata_game.gen[genGameOverScript] = 31;
    gamedata_game.gen[genLoadGameScript] = 32;
    gamedata_game.gen[genSuspendBits] = 0x3FF;
    EXPECT_EQ(read(c.script, GAMESTATE_SCRIPT_FROM_RELOAD), c.warnings);
    EXPECT_EQ(gamedata_game.gen[genGameOverScript], c.gameover);
    EXPECT_EQ(gamedata_game.gen[genLoadGameScript], c.pref18 ? 32 : 0);
    EXPECT_EQ(gamedata_game.gen[genSuspendBits], c.suspend);
  }
  // Switched off again, so that the read of a null section below runs under the usual rule.
  SETPREFBIT(18, false);
  // A missing script section does not preserve the globals: the 9 must become 0, or values from
  // the game played before would leak into the loaded one.
  script_play.script_globals[4] = 9;
  LogWatch watch;
  GAMESTATE_SCRIPT_FROM_RELOAD(nullptr);
  EXPECT_EQ(rsav_warnings(watch), (Strings{"in gamestate_globals_from_reload: Expected node parent:/globals missing",
                                           "in gamestate_script_from_reload: Did not see expected node node:/suspend"}));
  EXPECT_EQ(script_play.script_globals[4], 0);
}

// ---- maps, tags, one-time bits --------------------------------------------------------

TEST_F(SaveSectionsTest, MapsReaderReplacesTheCurrentMapsNpcs) {
  // The save has data for map 0 only while the party stands on map 1. The reader warns and leaves
  // the NPCs already there.
  GAMESTATE.map.current_map = 1;
  state_play.npc[5].id = 3;
  EXPECT_EQ(read(Tree{"maps", {Tree{"map", 0, {Tree{"npcs"}}}}}, GAMESTATE_MAPS_FROM_RELOAD),
            Strings{"couldn't find saved data for current map 1"});
  EXPECT_EQ(state_play.npc[5].id, 3);

  // Here map 1 is in the save, so its NPC list replaces the present one whole: slot 5, absent from
  // the save, is emptied, and slot 2 gets definition 4 as 4 + 1 = 5, since 0 marks an empty slot.
  // Instance 300 is out of range and is dropped.
  const Tree maps{"maps", {Tree{"map", 1, {Tree{"npcs", {Tree{"npc", 300}, Tree{"npc", 2, {Tree{"id", 4}}}}}}}}};
  EXPECT_EQ(read(maps, GAMESTATE_MAPS_FROM_RELOAD), Strings{"invalid npc instance 300"});
  EXPECT_EQ(state_play.npc[5].id, 0);
  EXPECT_EQ(state_play.npc[2].id, 5);  // definition 4, stored + 1

  // A definition id that has no room for + 1 leaves its slot empty.
  const Tree big{"maps", {Tree{"map", 1, {Tree{"npcs", {Tree{"npc", 2, {Tree{"id", 2147483647}}},
                                                       Tree{"npc", 3, {Tree{"id", 7}}}}}}}}};
  LogWatch watch;
  // read returns only the messages with the slot prefix, so this list is empty although something
  // was logged; the outer watch, which is also open during the read, finds the NPC loader's own
  // warning. NPC 3 after the bad one still loads, as 7 + 1 = 8.
  EXPECT_EQ(read(big, GAMESTATE_MAPS_FROM_RELOAD), Strings{});
  EXPECT_EQ(state_play.npc[2].id, 0);
  EXPECT_EQ(state_play.npc[3].id, 8);
  EXPECT_NE(watch.text().find("WARNING: load_npc_instance: invalid npc id 2147483647; the slot is left empty"),
            std::string::npos);
}

TEST_F(SaveSectionsTest, TagsRoundTripAsTwoBytesAWord) {
  // Tag 2, one in the middle and 999, the last of the 1000, so that an error in the word or bit
  // order of the data shows at both ends.
  for (int32_t t : {2, 500, 999}) SETTAG(state_play.tags, t, 1);
  DocumentPtr doc = written(GAMESTATE_TAGS_TO_RELOAD);
  EXPECT_EQ(int_at(doc, "/tags/count"), 1000);
  EXPECT_EQ(GETSTRING(at(doc, "/tags/data")), rsav::bitset_data(1000, {2, 500, 999}));
  state_play.tags.fill(0);
  // Tag 3 is not in the save. Loading must clear it, so a reader that only added saved tags would
  // fail here.
  SETTAG(state_play.tags, 3, 1);
  GAMESTATE_TAGS_FROM_RELOAD(at(doc, "/tags"));
  for (int32_t t = 2; t < 1000; ++t) EXPECT_EQ(ISTAG(state_play.tags, t, 0) != 0, t == 2 || t == 500 || t == 999) << t;
}

// One-time bit 1 is a one-time-use NPC's like any other: used before the
// save, it stays used after the load (tags 0 and 1 keep their own values).
TEST_F(SaveSectionsTest, OnetimeBitsRoundTripFromBitOne) {
  // Bit b stands in word b >> 4 at place b & 15, as only 16 bits of an entry are used: 15999 is
  // word 999, bit 15, the last one saved.
  for (int32_t b : {1, 2, 15999}) state_play.onetime[b >> 4] |= 1 << (b & 15);
  SETTAG(state_play.tags, 2, 1);
  DocumentPtr doc = written([](Node* root) {
    GAMESTATE_TAGS_TO_RELOAD(root);
    GAMESTATE_ONETIME_TO_RELOAD(root);
  });
  EXPECT_EQ(GETSTRING(at(doc, "/onetime/data")), rsav::bitset_data(16000, {1, 2, 15999}));
  state_play.onetime.fill(0);
  state_play.tags.fill(0);
  state_play.tags[0] = 2;  // tag 1 set by hand: the load leaves it as it is
  GAMESTATE_ONETIME_FROM_RELOAD(at(doc, "/onetime"));
  GAMESTATE_TAGS_FROM_RELOAD(at(doc, "/tags"));
  std::vector<int32_t> on;
  // The scan covers 1001 words, one more than the 16000 saved bits fill, so a bit loaded past the
  // end would be found.
  for (int32_t b = 0; b < 16016; ++b)
    if ((state_play.onetime[b >> 4] >> (b & 15)) & 1) on.push_back(b);
  EXPECT_EQ(on, (std::vector<int32_t>{1, 2, 15999}));
  // 2 is tag 1, kept from before the load, and 4 is tag 2 from the save: the reader changes this
  // word bit by bit and does not overwrite it.
  EXPECT_EQ(state_play.tags[0], 2 | 4);
}

TEST_F(SaveSectionsTest, TagAndOnetimeReaderCases) {
  const struct {
    const char* what;
    Tree section;
    void (*reader)(Node*);
    // The array the case's reader fills, tags or one-time bits, so that one loop can prepare and
    // check both.
    std::span<int32_t> bits;
    std::vector<int32_t> on;
    Strings warnings;
  } cases[] = {
      {"16000 saved tags in a 1000-tag game", rsav::bits_section("tags", 16000, rsav::bitset_data(16000, {5, 999, 1000})),
       GAMESTATE_TAGS_FROM_RELOAD, state_play.tags, {5, 999}, {"too many saved tags 1000 < 16000"}},
      {"short data clears what it does not cover", rsav::bits_section("tags", 1000, std::string("\x10", 1)),
       GAMESTATE_TAGS_FROM_RELOAD, state_play.tags, {4}, {}},
      {"too many one-time bits", rsav::bits_section("onetime", 17000, rsav::bitset_data(16000, {0, 1, 7})),
       GAMESTATE_ONETIME_FROM_RELOAD, state_play.onetime, {0, 1, 7}, {"too many saved onetime tags 17000 > 16000"}},
      // Counts whose low 32 bits are INT32_MAX and 2147483632: no bit changes.
      {"a tag count below the 32-bit integers",
       rsav::bits_section("tags", -2147483649LL, rsav::bitset_data(1000, {5})), GAMESTATE_TAGS_FROM_RELOAD, state_play.tags,
       {600, 900}, {"invalid saved tag count -2147483649; no tag is loaded"}},
      {"a negative one-time count",
       rsav::bits_section("onetime", -2147483664LL, rsav::bitset_data(16000, {5})), GAMESTATE_ONETIME_FROM_RELOAD,
       state_play.onetime, {600, 900}, {"invalid saved onetime tag count -2147483664; no onetime tag is loaded"}},
      {"a count of -1", rsav::bits_section("tags", -1, rsav::bitset_data(1000, {5})), GAMESTATE_TAGS_FROM_RELOAD,
       state_play.tags, {600, 900}, {"invalid saved tag count -1; no tag is loaded"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(c.bits.begin(), c.bits.end(), 0);
    // Bits 600 and 900 are on before each read and in none of the saves. An accepted section
    // clears them, even when its data is a single byte (hex 10, which is bit 4 alone); a section
    // with a negative count is refused as a whole and leaves them set.
    for (int32_t b : {600, 900}) SETTAG(c.bits, b, 1);
    EXPECT_EQ(read(c.section, c.reader), c.warnings);
    std::vector<int32_t> on;
    for (int32_t b = 0; b < 16016; ++b)
      if ((c.bits[b >> 4] >> (b & 15)) & 1) on.push_back(b);
    EXPECT_EQ(on, c.on);
  }
}

// ---- slices ---------------------------------------------------------------------------

TEST_F(SaveSectionsTest, ScriptSlicesRoundTripWithTheirHandles) {
  write_world({Tree{"saved_games", {Tree{"sprite_layer"}}}});
  // The handle table is prepared before the tree is built and before any handle is made, an order
  // the other slice tests follow as well.
  init_plotslices();
  SETUPGAMESLICES();
  Slice* a = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer);
  const int32_t handle = CREATE_PLOTSLICE_HANDLE(a);
  DocumentPtr doc = written(GAMESTATE_SLICES_TO_RELOAD);
  // The tree and the handle table are both built anew, so the slice and its handle found below can
  // come only from the document.
  DESTROYGAMESLICES();
  RESET_PLOTSLICES();
  SETUPGAMESLICES();
  GAMESTATE_SLICES_FROM_RELOAD(at(doc, "/slices"));
  ASSERT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 1);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->Lookup, SL_SCRIPT_LAYER);
  // The loaded layer replaces the one just set up and must take its place among its siblings; put
  // at the end instead, script slices would no longer come before the text box.
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->NextSibling, state_game.SliceTable.TextBox);
  EXPECT_EQ(plotslices_entry(handle), state_game.SliceTable.ScriptLayer->FirstChild);
}

TEST_F(SaveSectionsTest, BadSliceHandlesAreDroppedAndADuplicateGoesToTheLaterSlice) {
  write_world({Tree{"saved_games", {Tree{"sprite_layer"}}}});
  init_plotslices();
  SETUPGAMESLICES();
  ReportCapture reports;
  // The range is 1 to 300000, so the first and last handles are refused, one by far and one by a
  // single step. The four slices themselves are kept in any case; what a slice loses is its
  // handle.
  EXPECT_EQ(read(rsav::slices_with_handles({2147483647, 9, 9, 300001}), GAMESTATE_SLICES_FROM_RELOAD),
            (Strings{"invalid saved slice handle 2147483647 (1..300000); the slice keeps no handle",
                     "duplicate saved slice handle 9; the later slice takes it",
                     "invalid saved slice handle 300001 (1..300000); the slice keeps no handle"}));
  // Bad save data is answered with warnings only. A report would mean that the reader passed the
  // bad handle on to the slice code.
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 4);
  Slice* first = state_game.SliceTable.ScriptLayer->FirstChild;
  // A table slot of 0 means no handle. The first slice had an invalid one, and the second lost 9
  // to the third, so the table and the slice must agree on who holds it.
  EXPECT_EQ(first->TableSlot, 0);
  EXPECT_EQ(first->NextSibling->TableSlot, 0);
  EXPECT_EQ(first->NextSibling->NextSibling->TableSlot, 9);
  EXPECT_EQ(plotslices_entry(9), first->NextSibling->NextSibling);
}

TEST_F(SaveSectionsTest, ASavedHandleThatAnotherSliceHoldsGoesToTheLoadedSlice) {
  write_world({Tree{"saved_games", {Tree{"sprite_layer"}}}});
  init_plotslices();
  SETUPGAMESLICES();
  // This slice hangs from the root and not from the script layer, so loading, which replaces only
  // that layer, does not delete it, and its handle is still taken when the save asks for 12.
  Slice* outside = NEWSLICEOFTYPE(slContainer, state_game.SliceTable.Root);
  SET_PLOTSLICE_HANDLE(outside, 12);
  ReportCapture reports;
  EXPECT_EQ(read(rsav::slices_with_handles({12}), GAMESTATE_SLICES_FROM_RELOAD),
            Strings{"saved slice handle 12 was held by another slice; the loaded slice takes it"});
  EXPECT_TRUE(reports.empty()) << reports.reports().front().message;
  ASSERT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 1);
  EXPECT_EQ(plotslices_entry(12), state_game.SliceTable.ScriptLayer->FirstChild);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->FirstChild->TableSlot, 12);
  // The old holder must forget the handle as well. If it still had 12, deleting it below would
  // empty the table entry that now belongs to the loaded slice.
  EXPECT_EQ(outside->TableSlot, 0);
  DELETESLICE(outside);  // leaves the loaded slice's handle alone
  EXPECT_EQ(plotslices_entry(12), state_game.SliceTable.ScriptLayer->FirstChild);
}

TEST_F(SaveSectionsTest, ASecondSlicesSectionReplacesTheFirstWithAWarning) {
  write_world({Tree{"saved_games", {Tree{"sprite_layer"}}}});
  init_plotslices();
  SETUPGAMESLICES();
  // Two sections under one root, with different handles and numbers of children, so it is clear
  // which of them is in place at the end.
  DocumentPtr doc = make_document(rsav::document({rsav::slices_with_handles({4}), rsav::slices_with_handles({5, 6})}));
  Node* first = GETCHILDBYNAME(DOCUMENTROOT(doc.get()), "slices");
  ReportCapture reports;
  LogWatch watch;
  GAMESTATE_SLICES_FROM_RELOAD(first);
  GAMESTATE_SLICES_FROM_RELOAD(NEXTSIBLING(first));
  EXPECT_EQ(rsav_warnings(watch), Strings{"sprite_layer loaded again; the earlier one is replaced"});
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 2);
  // Handle 4 belonged to the replaced layer and must go with it; a left-over entry would point at
  // a deleted slice.
  EXPECT_EQ(plotslices_entry(4), nullptr);
}

TEST_F(SaveSectionsTest, SavedSlicesAreIgnoredWhenTheGameDoesNotSaveThem) {
  // The plain lumps of the set-up have no sprite_layer setting, so the reader must leave the
  // present layer alone: the same slice by address, and still without children.
  SETUPGAMESLICES();
  Slice* layer = state_game.SliceTable.ScriptLayer;
  LogWatch watch;
  read(rsav::slices_with_handles({3}), GAMESTATE_SLICES_FROM_RELOAD);
  EXPECT_TRUE(watch.has("RSAV: Ignoring saved spritelayer"));
  EXPECT_EQ(state_game.SliceTable.ScriptLayer, layer);
  EXPECT_EQ(layer->NumChildren, 0);
}

// ---- vehicle --------------------------------------------------------------------------

TEST_F(SaveSectionsTest, VehicleReaderCases) {
  const struct {
    const char* what;
    Tree vehicle;
    // What the ride must be after reading. A ride that can't be used is reset as a whole, to id -1
    // and zeroes, so no part of the saved state remains, such as active 1 from a save without an
    // id.
    int32_t id, active, npc, ahead, speed;
    Strings warnings;
  } cases[] = {
      {"riding vehicle 2", Tree{"vehicle", {Tree{"id", 2}, Tree{"state", {Tree{"active", 1}, Tree{"ahead"}}}}}, 2, 1,
       0, -1, 7, {}},
      {"no id", Tree{"vehicle", {Tree{"state", {Tree{"active", 1}}}}}, -1, 0, 0, 0, 0, {}},
      {"npc outside the instances", Tree{"vehicle", {Tree{"id", 1}, Tree{"state", {Tree{"npc", 300}}}}}, -1, 0, 0, 0,
       0, {"invalid saved ride: vehicle 1, npc 300; the ride is reset"}},
      {"vehicle beyond the game's last", Tree{"vehicle", {Tree{"id", 4}, Tree{"x"}}}, -1, 0, 0, 0, 0,
       {"in gamestate_vehicle_from_reload: unexpected node node:/x",
        "invalid saved ride: vehicle 4, npc 0; the ride is reset"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case's ride must not be taken for the result of this one.
    reset_vehiclestate();
    EXPECT_EQ(read(c.vehicle, GAMESTATE_VEHICLE_FROM_RELOAD), c.warnings);
    EXPECT_EQ(state_play.vstate.id, c.id);
    EXPECT_EQ(state_play.vstate.active, c.active);
    EXPECT_EQ(state_play.vstate.npc, c.npc);
    EXPECT_EQ(state_play.vstate.ahead, c.ahead);
    EXPECT_EQ(state_play.vstate.mounting, 0);
    // The speed is not in the save: 7 comes from the boat's record in quest.veh, which the reader
    // loads by the saved id. A reset ride has 0.
    EXPECT_EQ(state_play.vstate.definition.speed, c.speed);
  }
}

TEST_F(SaveSectionsTest, VehicleWriterWritesTheRideOnlyWhenThereIsOne) {
  // Without a ride the section is still written, but empty; the reader takes a section without an
  // id as no ride.
  DocumentPtr none = written(GAMESTATE_VEHICLE_TO_RELOAD);
  EXPECT_EQ(NUMCHILDREN(at(none, "/vehicle")), 0);
  state_play.vstate.id = 2;
  state_play.vstate.npc = 17;
  // Flags are stored by presence: rising, at -1, gets a node, while ahead, at 0, gets none.
  state_play.vstate.rising = -1;
  DocumentPtr doc = written(GAMESTATE_VEHICLE_TO_RELOAD);
  EXPECT_EQ(int_at(doc, "/vehicle/state/npc"), 17);
  EXPECT_NE(at(doc, "/vehicle/state/rising"), nullptr);
  EXPECT_EQ(at(doc, "/vehicle/state/ahead"), nullptr);
}

// ---- inventory and shops --------------------------------------------------------------

TEST_F(SaveSectionsTest, InventoryRoundTripsUsedSlotsOnly) {
  const struct {
    int32_t setting, size;
  } sizes[] = {{101, 101}, {0, 599}};
  // A setting of 0 stands for the full inventory and is saved as 599, its last slot. After
  // loading, the setting itself is 599 and no longer 0.
  for (const auto& s : sizes) {
    gamedata_game.gen[genLastInventorySlot] = s.setting;
    state_play.inventory[5] = InventorySlot{true, 12, 3, "", 0};
    DocumentPtr doc = written(GAMESTATE_INVENTORY_TO_RELOAD);
    EXPECT_EQ(int_at(doc, "/inventory/size"), s.size);
    EXPECT_EQ(COUNTCHILDREN(at(doc, "/inventory/slots"), "slot"), 1);
    EXPECT_EQ(int_at(doc, "/inventory/slots/slot[5]/item"), 12);
    EXPECT_EQ(int_at(doc, "/inventory/slots/slot[5]/num"), 3);
    // Emptied before the load, so that the slot checked below comes from the document.
    state_play.inventory[5] = InventorySlot{};
    GAMESTATE_INVENTORY_FROM_RELOAD(at(doc, "/inventory"));
    EXPECT_EQ(gamedata_game.gen[genLastInventorySlot], s.size);
    EXPECT_TRUE(state_play.inventory[5].used);
    EXPECT_EQ(state_play.inventory[5].num, 3);
  }
  // Three slips in one section: a slot beyond the inventory, a slot with no item, and a node that
  // is not a slot. Each costs a warning and the reader goes on to the next.
  const Tree bad{"inventory",
                 {Tree{"size", 0}, Tree{"slots", {Tree{"slot", 650}, Tree{"slot", 2, {Tree{"num", 1}}}, Tree{"x"}}}}};
  EXPECT_EQ(read(bad, GAMESTATE_INVENTORY_FROM_RELOAD),
            (Strings{"invalid inventory slot id 650", "in gamestate_inventory_from_reload: Expected node n:/item missing",
                     "in gamestate_inventory_from_reload: unexpected node node:/slots/x"}));
  gamedata_game.gen[genLastInventorySlot] = 101;
  LogWatch watch;
  // Without a section the size counts as 0, so the 101 of the game before is not kept.
  GAMESTATE_INVENTORY_FROM_RELOAD(nullptr);
  EXPECT_EQ(rsav_warnings(watch), Strings{"in gamestate_inventory_from_reload: Expected node node:/slots missing"});
  EXPECT_EQ(gamedata_game.gen[genLastInventorySlot], 0);
}

TEST_F(SaveSectionsTest, ShopStockRoundTripsWithItsOrigins) {
  GAMESTATE.stock.assign(2, {});
  GAMESTATE.stock_origin.assign(2, {});
  // Shop 0 has one slot that is not zero, and that is the only one written. Its origin, 9 among
  // other numbers, is saved with it, so stock can still be matched to its thing after the shop is
  // edited.
  GAMESTATE.stock[0][2] = 5;
  GAMESTATE.stock_origin[0][2] = {1, 9, 5};
  // A stock of -1 differs from 0 and is written. This slot has no origin, so no orig nodes go with
  // it, and the reader must leave the type at -1, not at 0.
  GAMESTATE.stock[1][0] = -1;
  DocumentPtr doc = written(GAMESTATE_SHOPS_TO_RELOAD);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/shops"), "shop"), 2);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/shops/shop[0]/slots"), "slot"), 1);
  EXPECT_EQ(int_at(doc, "/shops/shop[0]/slots/slot[2]/orig_id"), 9);
  EXPECT_EQ(at(doc, "/shops/shop[1]/slots/slot[0]/orig_type"), nullptr);

  reset_gamestate();
  // The arrays get one entry per shop again before the read, as the reader fills places that
  // already exist.
  GAMESTATE.stock.assign(2, {});
  GAMESTATE.stock_origin.assign(2, {});
  write_world({}, {2, 1}, 1);  // shop 0 now ends at stuff slot 1
  // The game has shops 0 and 1, so a third shop node is out of range. With slot 2 now past shop
  // 0's end, both limits are tested in one read, and shop 1 still loads.
  APPENDCHILDNODE(at(doc, "/shops"), "shop", int64_t{2});
  LogWatch watch;
  GAMESTATE_SHOPS_FROM_RELOAD(at(doc, "/shops"));
  EXPECT_EQ(rsav_warnings(watch), (Strings{"invalid shop 0 stuff slot 2", "invalid shop id 2"}));
  EXPECT_EQ(GAMESTATE.stock[0][2], 0);
  EXPECT_EQ(GAMESTATE.stock[1][0], -1);
  EXPECT_EQ(GAMESTATE.stock_origin[1][0].orig_type, -1);
}

// ---- party ----------------------------------------------------------------------------

TEST_F(SaveSectionsTest, PartyWriterWritesAll41SlotsAndOnlyWhatIsNotEmpty) {
  // Hero 0 goes into slots 0 and 5. Slot 0 gets a changed portrait and slot 5 changed hand
  // positions, so each serves as the unchanged example for the other.
  ADDHERO(0, 0, 3, false, false);
  ADDHERO(0, 5, 1, false, false);
  GAMESTATE.party[0].portrait_pic = 9;
  GAMESTATE.party[5].hand_set = -1;
  GAMESTATE.party[5].hand = {XYPair{1, 2}, XYPair{3, 4}};
  // Stat 11 has nothing but zeroes and is left out. Stat 10 has only a base of 4, and that is
  // enough for a node, since a missing stat is read back as zero.
  GAMESTATE.party[0].cur[11] = GAMESTATE.party[0].max[11] = GAMESTATE.party[0].base[11] = 0;
  GAMESTATE.party[0].base[10] = 4;
  GAMESTATE.party[0].cur[10] = GAMESTATE.party[0].max[10] = 0;
  gamedata_game.gen[genNumElements] = 70;  // more than a hero holds: 64 are written
  DocumentPtr doc = written(GAMESTATE_PARTY_TO_RELOAD);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/party"), "slot"), 41);
  // An empty slot still gets its node and a stats node inside; what marks it as empty is the
  // missing id.
  for (const char* absent : {"id", "hand", "portrait", "elements"}) EXPECT_EQ(at(doc, std::string("/party/slot[1]/") + absent), nullptr);
  EXPECT_NE(at(doc, "/party/slot[1]/stats"), nullptr);
  EXPECT_EQ(at(doc, "/party/slot[0]/hand"), nullptr);
  EXPECT_EQ(int_at(doc, "/party/slot[5]/hand/frame[1]/y"), 4);
  EXPECT_EQ(int_at(doc, "/party/slot[0]/portrait/pic"), 9);
  // Picture and palette are compared one at a time: the changed picture 9 is written while the
  // palette, still the definition's, is not. In slot 5 neither differs and the portrait node stays
  // empty.
  EXPECT_EQ(at(doc, "/party/slot[0]/portrait/pal"), nullptr);
  EXPECT_EQ(NUMCHILDREN(at(doc, "/party/slot[5]/portrait")), 0);
  EXPECT_EQ(at(doc, "/party/slot[0]/stats/stat[11]"), nullptr);
  EXPECT_EQ(int_at(doc, "/party/slot[0]/stats/stat[10]/base"), 4);
  EXPECT_EQ(COUNTCHILDREN(at(doc, "/party/slot[0]/elements"), "element"), 64);
}

// The portrait is left out while it is the definition's, as heroes.reld
// holds it at each save: a changed file changes what is written.
TEST_F(SaveSectionsTest, PortraitIsComparedWithTheDefinitionAsTheFileNowHasIt) {
  ADDHERO(0, 0, 1, false, false);  // Wren: portrait 4, palette 2
  ASSERT_EQ(GAMESTATE.party[0].portrait_pic, 4);
  DocumentPtr before = written(GAMESTATE_PARTY_TO_RELOAD);
  EXPECT_EQ(NUMCHILDREN(at(before, "/party/slot[0]/portrait")), 0);
  HeroDefinition changed = wren();
  changed.name = "Wren the Second";
  changed.portrait_sprite = 7;
  // The hero in the party keeps picture 4, but the definition on disk now says 7, so 4 has become
  // a difference and must be written. Against a definition remembered from the first save it would
  // be left out, and the hero would load with picture 7.
  write_file_bytes(game_file("heroes.reld"), heroes_reld_lump({{0, changed}}));
  for (int pass = 0; pass < 2; ++pass) {
    HeroesReldPass heroes;  // as a save holds one
    DocumentPtr after = written(GAMESTATE_PARTY_TO_RELOAD);
    EXPECT_EQ(int_at(after, "/party/slot[0]/portrait/pic"), 4);
    EXPECT_EQ(at(after, "/party/slot[0]/portrait/pal"), nullptr);
  }
}

TEST_F(SaveSectionsTest, PartyRoundTripKeepsEmptiedEntries) {
  ADDHERO(0, 0, 4, false, false);
  HeroState& hero = GAMESTATE.party[0];
  // The new hero must really have a spell, MP and a weapon from the definition. If these were
  // empty already, emptying them below would prove nothing.
  ASSERT_NE(hero.spells[0][0], 0);
  ASSERT_NE(hero.level_mp[0], 0);
  ASSERT_GE(hero.equip[0].id, 0);
  // The reader builds the hero from its definition before it applies the slot. An emptied entry
  // must therefore win over the definition's; otherwise the hero would get spell, MP and weapon
  // back by saving and loading.
  hero.spells[0][0] = 0;  // lost a spell the definition teaches
  hero.level_mp.fill(0);  // spent
  hero.equip[0].id = -1;  // unequipped the weapon
  // The tiny addend is lost in a float or in a short decimal text, so an exact match after loading
  // shows that the full double is kept.
  hero.exp_mult = 0.1 + 1e-12;
  hero.elementals[3] = 0.3f;
  hero.name = "Ada";
  const HeroState saved = hero;
  DocumentPtr doc = written(GAMESTATE_PARTY_TO_RELOAD);

  reset_gamestate();
  LogWatch watch;
  GAMESTATE_PARTY_FROM_RELOAD(at(doc, "/party"));
  EXPECT_EQ(rsav_warnings(watch), Strings{});
  const HeroState& back = GAMESTATE.party[0];
  EXPECT_EQ(back.spells, saved.spells);
  EXPECT_EQ(back.level_mp, saved.level_mp);
  EXPECT_EQ(back.equip[0].id, -1);
  EXPECT_EQ(back.base, saved.base);
  EXPECT_EQ(back.max, saved.max);
  EXPECT_EQ(back.cur, saved.cur);
  EXPECT_EQ(back.exp_mult, saved.exp_mult);
  EXPECT_EQ(back.elementals, saved.elementals);
  EXPECT_EQ(back.name, "Ada");
  EXPECT_EQ(back.locked, 0);
}

// At namespace scope because the hook below is a lambda without a capture.
Slice* hero_slice_holder = nullptr;

TEST_F(SaveSectionsTest, ASlotNamedTwiceIsBuiltAgainWithoutKeepingTheFirstHerosSlice) {
  // The holder is the parent of the slices the hook makes, so its number of children tells how
  // many hero slices exist after the load.
  hero_slice_holder = NEWSLICEOFTYPE(slContainer, nullptr);
  game_hooks.CREATE_HERO_SLICES = [](int32_t) { return NEWSLICEOFTYPE(slContainer, hero_slice_holder); };
  // Both nodes name slot 0, at levels 1 and 2. The second one wins, and the slice made for the
  // first must be deleted: two children here would mean that one is left with no hero pointing to
  // it.
  read(Tree{"party", {rsav::party_slot(0, 0, 1), rsav::party_slot(0, 0, 2)}}, GAMESTATE_PARTY_FROM_RELOAD);
  EXPECT_EQ(GAMESTATE.party[0].lev, 2);
  EXPECT_EQ(hero_slice_holder->NumChildren, 1);
  EXPECT_EQ(GAMESTATE.party[0].walkabout_slice, hero_slice_holder->FirstChild);
  // The hero lets go of its slice before the holder it hangs from is deleted, so no dangling
  // pointer stays in the party.
  GAMESTATE.party[0].walkabout_slice = nullptr;
  DELETESLICE(hero_slice_holder);
}

// The party updates (walkers, automatic tags) run once, on the party as the
// document leaves it, not after each hero's ADDHERO: the last hero's saved
// equipment counts.
TEST_F(SaveSectionsTest, PartyUpdatesRunOnceOnTheLoadedParty) {
  // Static for the captureless hook, and set to 0 on its own line because a static keeps its value
  // when the test is repeated.
  static int32_t updates;
  updates = 0;
  game_hooks.VISHERO = [] { ++updates; };
  gamedata_game.gen[genHighestItem] = 2;
  // Three entries, for items 0 to 2. Wearing item 2 turns tag 500 on, and only the last hero wears
  // it, so the tag is on only if the update sees that hero's saved equipment.
  gamedata_game.itemtags.assign(3, ItemTagsCache{});
  gamedata_game.itemtags[2].is_equipped = 500;
  const Tree worn{"equipment", {Tree{"equip", 1, {Tree{"item", 2}}}}};
  read(Tree{"party", {rsav::party_slot(0, 0, 1), rsav::party_slot(1, 0, 1), rsav::party_slot(2, 0, 1, {worn})}},
       GAMESTATE_PARTY_FROM_RELOAD);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(GAMESTATE.party[2].equip[1].id, 2);
  EXPECT_NE(ISTAG(state_play.tags, 500, 0), 0);
}

// Written by the trigger below: path and new bytes.
std::pair<std::string, std::string> replaced_items, replaced_heroes;
// Clearing the path makes the replacement happen once: later triggers of the same load find
// nothing to write. The test also reads the empty path as proof that the trigger ran.
void replace_game_files(int32_t, int32_t, bool, const std::string&, const std::string&, int32_t) {
  for (auto* file : {&replaced_items, &replaced_heroes}) {
    if (!file->first.empty()) write_file_bytes(file->first, file->second);
    file->first.clear();
  }
}

// One load reads the item lump and heroes.reld once: files replaced while it
// runs (here by the first hero-added trigger) don't change what it reads.
TEST_F(SaveSectionsTest, ALoadReadsTheItemLumpAndHeroesReldOnce) {
  write_file_bytes(game_file("quest.itm"), item_lump({named_item("Apple"), named_item("Sword")}));
  gamedata_game.gen[genHighestItem] = 1;
  // Gives the hero-added trigger a script, so that the hook is reached in the middle of the load.
  gamedata_game.gen[genAddHeroScript] = 5;
  HeroDefinition other = wren();
  other.name = "Someone else";
  replaced_items = {game_file("quest.itm"), item_lump({named_item("Other")})};
  replaced_heroes = {game_file("heroes.reld"), heroes_reld_lump({{0, other}})};
  game_hooks.TRIGGER_SCRIPT = replace_game_files;
  // Slot 1 keeps its definition's name; the inventory's captions come last.
  const Tree party{"party", {rsav::party_slot(0, 0, 1), Tree{"slot", 1, {Tree{"id", 0}, Tree{"lev", 1}}}}};
  const Tree items{"inventory", {Tree{"size", 2}, Tree{"slots", {Tree{"slot", 0, {Tree{"item", 0}, Tree{"num", 3}}}}}}};
  DocumentPtr doc = make_document(rsav::document({party, items}));
  GAMESTATE_FROM_RELOAD(DOCUMENTROOT(doc.get()));
  ASSERT_TRUE(replaced_items.first.empty());  // the trigger ran
  // Slot 1 has no saved name and is built after the files were replaced in slot 0's trigger.
  // "Someone else" here would mean that heroes.reld was read a second time; the item caption below
  // makes the same check for the item lump.
  EXPECT_EQ(GAMESTATE.party[1].name, "Wren");
  EXPECT_EQ(state_play.inventory[0].text.substr(0, 5), "Apple");
  // Afterwards the files are read again.
  ItemNames names;
  EXPECT_EQ(names.of(0), "Other");
  HeroDefinition now;
  LOADHERODATA(now, 0);
  EXPECT_EQ(now.name, "Someone else");
}

// An item saved while a pass holds the lump's copy is read back as saved.
TEST_F(SaveSectionsTest, AnItemSavedDuringAnItemLumpPassIsReadBack) {
  write_file_bytes(game_file("quest.itm"), item_lump({named_item("Apple")}));
  gamedata_game.gen[genHighestItem] = 0;
  // While this object lives, items are read from one copy of the lump, which the first load below
  // fetches.
  ItemLumpPass pass;
  ItemDefinition item;
  LOADITEMDATA(item, 0);
  EXPECT_EQ(item.name, "Apple");
  std::vector<int32_t> buf = named_item("Pear");
  // The name helper makes 240 words; the record written must have the length the game uses for
  // items.
  buf.resize(static_cast<size_t>(item_buffer_size()), 0);
  SAVEITEMDATA(buf, 0);
  // Still within the pass, so saving must also reach the copy it holds. Otherwise this load would
  // give "Apple" again.
  LOADITEMDATA(item, 0);
  EXPECT_EQ(item.name, "Pear");
}

TEST_F(SaveSectionsTest, PartyReaderCases) {
  // Only frame 0 of two is given. That is enough to mark the hand positions as set, and frame 1
  // keeps the definition's; frame 2 does not exist.
  const Tree one_frame{"hand", {Tree{"frame", 0, {Tree{"x", 7}, Tree{"y", 8}}}, Tree{"frame", 2}}};
  // The list says 1 and the spells node inside it says 2. The outer number decides: attack 6 ends
  // up in list 1, stored as 6 + 1 = 7. Places go from 0 to 23 and lists from 0 to 3, so 24 and 4
  // are refused.
  const Tree list1{"spell_lists", {Tree{"list", 1, {Tree{"spells", 2, {Tree{"spell", 4, {Tree{"attack", 6}}}, Tree{"spell", 24}}}}},
                                   Tree{"list", 4}}};
  // Stat 0 comes without a base, which the reader then works out from the maximum less what the
  // equipment adds.
  const Tree no_base{"stats", {Tree{"stat", 0, {Tree{"cur", 50}, Tree{"max", 60}}}, Tree{"stat", 12}}};
  // Element 2 has no damage and becomes the neutral 1.0. Elements 8 and -1 lie outside the game's
  // eight and, like the stray child, are skipped without a warning, so the list below does not
  // mention them.
  const Tree elements{"elements", {Tree{"element", 2}, Tree{"element", 8, {Tree{"damage", 5.0}}},
                                   Tree{"element", -1, {Tree{"damage", 5.0}}}, Tree{"weak"}}};
  // A known equip slot without an item is read as nothing worn, -1; it does not keep what the
  // definition gave. Slot 5 is one too far.
  const Tree extras{"equipment", {Tree{"equip", 1}, Tree{"equip", 5}}};
  const Tree party{"party", {rsav::party_slot(41, 0, 1), rsav::party_slot(-1, 0, 1),
                             Tree{"slot", 0, {Tree{"id", 0}, Tree{"lev", 3}, one_frame, list1, no_base, elements,
                                              extras, Tree{"rename_on_add"}, Tree{"battle_menus"}, Tree{"wep"},
                                              Tree{"level_mp", {Tree{"lev", 2}}}, Tree{"odd"}}},
                             Tree{"bogus"}}};
  // Warnings come in document order, except that expected nodes found missing are reported at the
  // end of their slot. The nodes rename_on_add, battle_menus and wep are accepted in silence
  // although nothing here checks a value for them, while "odd" is reported.
  EXPECT_EQ(read(party, GAMESTATE_PARTY_FROM_RELOAD),
            (Strings{"invalid hero party slot 41", "invalid hero party slot -1",
                     "Invalid hand position frame num 2", "spell list id mismatch 1<>2",
                     "invalid spell list slot 24", "invalid spell list id 4", "invalid stat id 12",
                     "invalid equip slot 5", "in gamestate_party_from_reload: unexpected node slot:/odd",
                     "in gamestate_party_from_reload: Did not see expected node slot:/in_battle",
                     "in gamestate_party_from_reload: Did not see expected node slot:/walkabout",
                     "in gamestate_party_from_reload: unexpected node node:/bogus"}));
  const HeroState& hero = GAMESTATE.party[0];
  EXPECT_EQ(hero.id, 0);
  EXPECT_EQ(hero.lev, 3);
  EXPECT_EQ(hero.hand_set, -1);
  EXPECT_EQ(hero.hand[0].x, 7);
  EXPECT_EQ(hero.hand[1].x, 0);  // the definition's
  EXPECT_EQ(hero.spells[1][4], 7);
  EXPECT_EQ(hero.elementals[2], 1.0f);
  EXPECT_EQ(hero.elementals[7], 1.0f);
  EXPECT_EQ(hero.equip[1].id, -1);
  EXPECT_EQ(hero.level_mp[2], 0);
  EXPECT_EQ(hero.max[0], 60);
  EXPECT_EQ(hero.base[0], 60 - 0);  // recomputed: max minus no equipment bonus
  // A stat with no node in a stats section is 0, not the definition's value, which for Wren would
  // be above 10.
  EXPECT_EQ(hero.base[1], 0);
  // The refused slots 41 and -1 must not have put a hero anywhere else.
  for (int32_t s = 1; s < kPartySlots; ++s) EXPECT_EQ(GAMESTATE.party[s].id, -1) << s;
}

// Values that once hung the load (a level feeding a loop), raised engine-bug
// reports (a picture no record can have) or made the player carry megabytes
// (a name): each gets a warning and a value the game can use.
TEST_F(SaveSectionsTest, HostileHeroValuesGetWarningsAndUsableValues) {
  const std::string name(2 * kMaxStringLength, 'n');
  // The level is loaded as it is, so the code that derives things from it must not count up to it.
  // Portrait 4294967299 is 2^32 + 3: cut to 32 bits it would pass as picture 3, so it has to be
  // checked at full width.
  const Tree party{"party",
                   {rsav::party_slot(0, 0, INT32_MAX,
                                     {Tree{"name", name}, Tree{"in_battle", {Tree{"pic", 2147483647}}},
                                      Tree{"walkabout", {Tree{"pic", -3}}},
                                      Tree{"portrait", {Tree{"pic", int64_t{4294967299}}}}}),
                    rsav::party_slot(1, 0, 1, {Tree{"portrait", {Tree{"pic", -1}}}})}};
  ReportCapture reports;
  EXPECT_EQ(read(party, GAMESTATE_PARTY_FROM_RELOAD),
            (Strings{"saved hero name of 2097152 bytes is cut to 1048576",
                     "invalid saved in_battle picture 2147483647; 0 is used",
                     "invalid saved walkabout picture -3; 0 is used",
                     "invalid saved portrait picture 4294967299; 4 is used"}));
  EXPECT_TRUE(reports.empty()) << reports.reports().front().message;
  const HeroState& hero = GAMESTATE.party[0];
  EXPECT_EQ(hero.lev, INT32_MAX);
  EXPECT_EQ(hero.name, name.substr(0, kMaxStringLength));
  EXPECT_EQ(hero.battle_pic, 0);
  EXPECT_EQ(hero.walk_pic, 0);
  EXPECT_EQ(hero.portrait_pic, 4);  // the definition's
  EXPECT_EQ(GAMESTATE.party[1].portrait_pic, -1);  // no portrait, as saved
}

TEST_F(SaveSectionsTest, OverlongSavedStringsAreCutWithAWarning) {
  write_world({Tree{"saved_games", {Tree{"strings"}, Tree{"sprite_layer"}}}});
  const std::string text(kMaxStringLength + 5, 't');
  // Exactly as long as the limit: it must load whole and without a warning, which fixes the limit
  // as inclusive.
  const std::string fits(kMaxStringLength, 'f');
  const Tree strings{"strings", {Tree{"string", 3, {Tree{"str", text}}}, Tree{"string", 4, {Tree{"str", fits}}}}};
  EXPECT_EQ(read(strings, GAMESTATE_STRINGS_FROM_RELOAD),
            (Strings{"saved plot string of 1048581 bytes is cut to 1048576"}));
  EXPECT_EQ(state_play.plotstr[3].str, text.substr(0, kMaxStringLength));
  EXPECT_EQ(state_play.plotstr[4].str, fits);

  init_plotslices();
  SETUPGAMESLICES();
  // The same limit holds for strings deep inside a slice tree: the Text slice is still created,
  // with its text cut by 5 bytes.
  const Tree slices{"slices", {Tree{"sprite_layer", {Tree{"type", "Special"}, Tree{"lookup", -100005},
                                                     Tree{"children", {Tree{"", {Tree{"type", "Text"}, Tree{"s", text}}}}}}}}};
  EXPECT_EQ(read(slices, GAMESTATE_SLICES_FROM_RELOAD), Strings{"saved slice s of 1048581 bytes is cut to 1048576"});
  ASSERT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 1);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->FirstChild->SliceType, slText);
  EXPECT_EQ(GETTEXTSLICEDATA(state_game.SliceTable.ScriptLayer->FirstChild)->s, text.substr(0, kMaxStringLength));
}

}  // namespace

// ---- the whole document ------------------------------------------------------------------

namespace {

// Fills a game with play, saves it whole, clears it with reset_play and loads it again. The two
// functions belong together: state that play sets but reset_play leaves standing would seem to be
// loaded even if its reader did nothing, so a new piece of saved state needs a line in both.
class SaveDocumentRoundTripTest : public SaveSectionsTest {
 protected:
  // A game in play: every section holds something.
  void play() {
    // Strings and the sprite layer are saved only when the game asks for them, so both are turned
    // on; without them two sections would go untested.
    write_world({Tree{"saved_games", {Tree{"strings"}, Tree{"sprite_layer"}}}});
    init_plotslices();
    SETUPGAMESLICES();
    CREATE_PLOTSLICE_HANDLE(NEWSLICEOFTYPE(slContainer, state_game.SliceTable.ScriptLayer));
    GAMESTATE.map.current_map = 1;
    HEROX(0) = 140;
    HEROY(2) = 80;
    HERODIR(1) = 2;
    state_play.camera = {33, 44};
    state_play.gold = 1234;
    gamedata_game.gen[genPlayMinutes] = 17;
    // Unlike the 99 in quest.gen, so that a level cap node is written.
    gamedata_game.gen[genLevelCap] = 50;
    script_play.script_globals[3] = -8;
    // The last global there is, next to a negative one, for the end of the array and the sign.
    script_play.script_globals[50000] = 1;
    state_play.plotstr[99] = PlotString{"end", 1, 2, 3, 4, 3};
    gamedata_game.gen[genSuspendBits] = 0x205;
    SETTAG(state_play.tags, 777, 1);
    SETTAG(state_play.onetime, 12345, 1);
    state_play.inventory[0] = InventorySlot{true, 2, 9, "", 0};
    GAMESTATE.stock.assign(2, {});
    GAMESTATE.stock_origin.assign(2, {});
    GAMESTATE.stock[1][3] = 4;
    ADDHERO(0, 0, 6, false, false);
    ADDHERO(0, 7, 2, false, false);
    GAMESTATE.party[7].locked = -1;
    GAMESTATE.party[0].exp = 321;
    // Only the id and flags are set. The definition with its speed is left for the load to fetch
    // from quest.veh.
    state_play.vstate.id = 2;
    state_play.vstate.active = -1;
    state_play.vstate.ahead = -1;
  }
  static void reset_play() {
    // The slices go first, then their handle table, and the tree is built again last, since the
    // reader replaces a script layer that must already be there.
    DESTROYGAMESLICES();
    RESET_PLOTSLICES();
    reset_gamestate();
    GAMESTATE.stock.assign(2, {});
    GAMESTATE.stock_origin.assign(2, {});
    reset_vehiclestate();
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
    RESET_PLOTSTRINGS();
    state_play.tags.fill(0);
    state_play.onetime.fill(0);
    for (InventorySlot& s : state_play.inventory) s = InventorySlot{};
    gamedata_game.gen[genSuspendBits] = 0;
    gamedata_game.gen[genLevelCap] = 99;
    SETUPGAMESLICES();
  }
  DocumentPtr saved() { return written(GAMESTATE_TO_RELOAD); }
};

TEST_F(SaveDocumentRoundTripTest, ASavedGameLoadsIntoTheStateThatSavesTheSameDocument) {
  play();
  DocumentPtr first = saved();
  reset_play();
  LogWatch watch;
  GAMESTATE_FROM_RELOAD(DOCUMENTROOT(first.get()));
  EXPECT_EQ(rsav_warnings(watch), Strings{});
  DocumentPtr second = saved();
  // Comparing documents covers what the writers record, without naming each field.
  EXPECT_TRUE(EXT::COMPARENODES(DOCUMENTROOT(first.get()), DOCUMENTROOT(second.get()), true, true));

  // A value that no writer records would be missing from both documents and they would still be
  // equal, so some values of play are checked directly as well.
  EXPECT_EQ(HEROX(0), 140);
  EXPECT_EQ(state_play.gold, 1234);
  EXPECT_EQ(gamedata_game.gen[genLevelCap], 50);
  EXPECT_EQ(script_play.script_globals[50000], 1);
  EXPECT_EQ(state_play.plotstr[99].bits, 3);
  EXPECT_EQ(gamedata_game.gen[genSuspendBits], 0x205);
  EXPECT_NE(ISTAG(state_play.tags, 777, 0), 0);
  EXPECT_NE(ISTAG(state_play.onetime, 12345, 0), 0);
  EXPECT_EQ(GAMESTATE.stock[1][3], 4);
  EXPECT_EQ(GAMESTATE.party[7].locked, -1);
  EXPECT_EQ(GAMESTATE.party[0].exp, 321);
  EXPECT_EQ(state_play.vstate.definition.speed, 7);
  EXPECT_EQ(state_game.SliceTable.ScriptLayer->NumChildren, 1);
}

}  // namespace

namespace {

// Every kind of node the writers make: the round trip's game plus hand
// positions, portraits, level MP, equipment, spells, shop origins and plot
// strings in full.
class SaveDocumentBytesTest : public SaveDocumentRoundTripTest {
 protected:
  // Adds to play what its heroes and shops leave at the default, because nodes written only for
  // changed values would otherwise not be in the pinned bytes. Changing a value here changes the
  // size and hash in the test.
  void play_more() {
    play();
    HeroState& hero = GAMESTATE.party[7];
    hero.hand_set = -1;
    hero.hand[1] = {-3, 12};
    hero.portrait_pic = 9;
    hero.level_mp[5] = 2;
    hero.equip[3].id = 1;
    hero.spells[2][23] = 6;
    hero.exp_mult = 1.25;
    hero.name = "Wren the Second";
    GAMESTATE.stock_origin[1][3] = {1, 2, 7};
    // Slot 10 is the last stuff slot that write_world gives shop 0.
    GAMESTATE.stock[0][10] = -1;
    // A plot string without text but with a position and a style, so it differs from an unused one
    // by its other fields alone.
    state_play.plotstr[0] = PlotString{"", 4, -1, 0, 0, 2};
    state_play.inventory[199] = InventorySlot{true, 0, 99, "", 0};
    gamedata_game.gen[genDamageCap] = 500;
    state_play.vstate.rising = -1;
    state_play.vstate.npc = 12;
    // Five neighbouring settings get -1, 2, 5, 8 and 11, distinct numbers, so two written in the
    // wrong order would change the hash.
    for (int32_t i = 0; i < 5; ++i) gamedata_game.gen[genCameraMode + i] = 3 * i - 1;
    for (int32_t k = 0; k < 12; ++k) gamedata_game.gen[65 + k] = k * 1000;
  }
  // The document's bytes without "game_client", whose texts are the build's.
  std::string pinned_bytes() {
    DocumentPtr doc = saved();
    // Removed before serializing, or the size and hash would change from build to build.
    FREENODE(GETCHILDBYNAME(DOCUMENTROOT(doc.get()), "game_client"));
    EXPECT_TRUE(SERIALIZEBIN("pinned.rsav", doc.get()));
    return read_file_bytes("pinned.rsav");
  }
};

// The writers' bytes are pinned: a change to how sections are built that
// changes a byte of the file fails here.
TEST_F(SaveDocumentBytesTest, AFullStateSavesTheSameBytesAsBefore) {
  play_more();
  const std::string bytes = pinned_bytes();
  // A deliberate change of the format needs both numbers renewed together. The size is checked as
  // well because it tells at once whether something was added or lost, which the hash can't.
  EXPECT_EQ(bytes.size(), 15464u);
  EXPECT_EQ(sha1_buffer64(bytes.data(), bytes.size()), INT64_C(-3348954698635677295));

  // SAVEGAME writes exactly the document the writers build.
  std::filesystem::create_directory("saves");
  save_run.savedir = std::filesystem::absolute("saves").string();
  ASSERT_TRUE(SAVEGAME(2, ""));
  // Built again with game_client left in, since the file from SAVEGAME has that node too and is
  // compared whole.
  DocumentPtr doc = saved();
  ASSERT_TRUE(SERIALIZEBIN("whole.rsav", doc.get()));
  EXPECT_EQ(read_file_bytes(SAVE_SLOT_FILE(2, "")), read_file_bytes("whole.rsav"));
}

}  // namespace
