// Writes the starting inputs of every fuzz target into <folder>/<target>/,
// made by the fixture builder and the project's own writers.
//   make_seeds <folder>
#include "support/bamfiles.h"
#include "support/demogame.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/maplumps.h"
#include "support/olddata.h"
#include "support/recordlumps.h"
#include "support/rsavwriter.h"
#include "support/scriptasm.h"
#include "playinput.h"
#include "upgradeinput.h"

#include "formats/reloadext.h"
#include "gamedata/binsize.h"
#include "gamedata/defpal.h"
#include "gamedata/fixbits.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gamedata/heroes.h"
#include "gamedata/masterpal.h"
#include "gamedata/menudef.h"
#include "gamedata/stringlist.h"
#include "gamedata/textbox.h"
#include "gamedata/tilemaps.h"
#include "gamedata/uicolors.h"
#include "gamedata/scripttables.h"
#include "gfx/allmodex.h"
#include "gfx/frame.h"
#include "gfx/palette16.h"
#include "gfx/surface.h"
#include "image/bmp.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "input/keys.h"
#include "input/replay.h"
#include "os/buildinfo.h"
#include "os/config.h"
#include "os/debug.h"
#include "os/filehelpers.h"
#include "os/filelayer.h"
#include "os/workingdir.h"
#include "script/scriptcommands.h"
#include "sprites/rgfx.h"
#include "sprites/spriteload.h"
#include "sprites/spriteset.h"
#include "support/testutil.h"
#include "support/tilemaplumps.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set once by main before the first seed is made. target_folder and seed_bytes add "/" and a
// target's name to it.
std::string out_root;
// Counts what went wrong instead of stopping at it, so one run reports each bad seed it meets.
// main turns a count above zero into exit code 1.
int failures = 0;

// Returns normally, so the caller goes on unless it leaves by itself. Being void, it can also
// stand in a return statement of a void function, as record_ticks and image_seeds use it.
void fail(const std::string& what) {
  std::fprintf(stderr, "make_seeds: %s\n", what.c_str());
  ++failures;
}

// The result ends in "/", so callers append a file name directly. create_directories reports no
// error for a folder that is already there, which lets every seed of a target call this again.
// Functions that need a scratch folder take it from here too, and must remove it afterwards, or it
// would stay among the target folders.
std::string target_folder(const std::string& target) {
  const std::string folder = out_root + "/" + target + "/";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) fail("can't make " + folder);
  return folder;
}

// Empty bytes count as a failure, but the file is written all the same. A second seed with the
// same target and name replaces the first without a word, so names must differ within a target.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  if (bytes.empty()) fail(target + "/" + name + " came out empty");
  std::ofstream out(target_folder(target) + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, because buffered bytes may reach the disk only then; a full disk would
  // otherwise go unnoticed.
  if (out.fail()) fail("can't write " + target + "/" + name);
}

// A seed made by a writer that only writes to a path: it writes into the
// target's folder, then the file is checked.
void seed_by_path(const std::string& target, const std::string& name,
                  const std::function<void(const std::string&)>& write) {
  const std::string path = target_folder(target) + name;
  std::error_code ec;
  // An old file from an earlier run would pass the size test below even if write did nothing, so
  // it goes first. The error code is ignored here, since a missing file is the normal case.
  fs::remove(path, ec);
  write(path);
  // Done before the size is read: a stream that the file layer still holds open could have bytes
  // that haven't reached the file.
  close_lazily_closed_files();
  // file_size sets ec for a missing file and returns the largest value, not 0, so both tests are
  // needed: the first finds an empty file, the second a missing one. The left side runs first and
  // has set ec by the time it is read.
  if (fs::file_size(path, ec) == 0 || ec) fail(target + "/" + name + " wasn't written");
}

// ---- RELOAD

const std::vector<std::pair<std::string, Tree>>& reload_trees() {
  // Built on the first call and kept, so the returned reference stays valid for the whole run.
  static const std::vector<std::pair<std::string, Tree>> trees = [] {
    std::vector<Tree> wide;
    // Forty children under two names: "other" for i = 0, 3, 6 and so on to 39, "item" for the
    // rest. The values run from 0 to 39000 and pass 32767, the largest signed 16-bit number, from
    // i = 33 on.
    for (int i = 0; i < 40; ++i) wide.push_back(Tree{i % 3 ? "item" : "other", i * 1000});
    Tree deep{"leaf", "bottom"};
    // Each round wraps the tree so far in a new parent, so the node made last is the outermost:
    // level 29 holds level 28, and level 0 holds the leaf. With "top" around it the finished tree
    // is 32 nodes deep.
    for (int i = 0; i < 30; ++i) deep = Tree{"level", int64_t{i}, {deep}};
    // The values cover each size of number, a float, text and no value at all; "empty" has a text
    // of length 0 while "null" has none. "zeros" gives its length, 4, because a plain literal
    // would end at the first zero byte. "nested" repeats a child's name and has a child with no
    // name.
    return std::vector<std::pair<std::string, Tree>>{
        {"root-only.reld", Tree{"root"}},
        {"values.reld",
         Tree{"game",
              {Tree{"byte", 100}, Tree{"short", -3000}, Tree{"int", 70000}, Tree{"long", int64_t{1} << 40},
               Tree{"float", 2.5}, Tree{"text", "hello"}, Tree{"zeros", std::string("a\0b\0", 4)},
               Tree{"empty", ""}, Tree{"null"}}}},
        {"nested.reld",
         Tree{"root",
              {Tree{"a", 1, {Tree{"b", "x", {Tree{"c", 2.0}}}, Tree{"b", 2}}}, Tree{"a", -1}, Tree{"", 5}}}},
        {"wide.reld", Tree{"list", wide}},
        {"deep.reld", Tree{"top", {deep}}},
    };
  }();
  return trees;
}

// Both targets get the same bytes under the same names, so a tree added to reload_trees reaches
// the two of them at once.
void reload_seeds() {
  for (const auto& [name, tree] : reload_trees()) {
    const std::string bytes = reload_lump(tree);
    seed("reload_load", name, bytes);
    seed("reload_lazy", name, bytes);
  }
}

// ---- Lumped archives

void lumpfile_seeds() {
  // Lumps of several forms in one archive, text, BSAVE, records and RELOAD, and a last one with no
  // bytes. That one is the edge case for code that takes a lump's end from its start and length.
  GameBuilder small;
  small.add_lump("archinym.lmp", "fuzzgame\nfuzz\n")
      .add_lump("browse.txt", "A game\nfor the fuzzer\n")
      .add_lump("fuzzgame.gen", bsave_lump({1, 2, 3, 4, 5, 6, 7, 8}))
      .add_lump("fuzzgame.dt0", record_lump(4, {{1, 2, 3, 4}, {-1, -2}}))
      .add_lump("data.reld", reload_lump(Tree{"root", {Tree{"a", 1}}}))
      .add_lump("empty.bin", "");
  // The smallest archive of the two: a single lump, so there is no next entry to go on to.
  GameBuilder one;
  one.add_lump("archinym.lmp", "one\n");
  for (const char* target : {"lumpfile", "lumpindex", "lumprecover", "browserecords"}) {
    for (const auto& [name, game] : {std::pair{"small.rpg", &small}, std::pair{"one.rpg", &one}}) {
      // The init-capture copies the pointer under its own name. A structured binding can't be
      // captured by plain name before C++20, and the copy doesn't depend on the loop's variables.
      seed_by_path(target, name, [game = game](const std::string& path) {
        // write_rpg answers with an error text, empty on success. A failure is noted here with its
        // cause, and seed_by_path then notes it once more if no file came out.
        const std::string failed = game->write_rpg(path);
        if (!failed.empty()) fail("write_rpg: " + failed);
      });
    }
  }
}

// ---- BAM songs

void bam_seeds() {
  using namespace bam;
  const std::array<uint8_t, 11> piano = {0x21, 0x31, 0x4F, 0x80, 0xF2, 0x72, 0x52, 0x73, 0x00, 0x00, 0x06};
  // Labels and jumps refer to each other by number, so the order of the calls is the order of the
  // song: label 2 comes before the jump to 2, while label 3 isn't set at all in this song, though
  // jump(3, 1) names it.
  seed("bam2mid", "every-command.bam",
       bam_lump({instrument(0, piano), label(0), note_on(0, 60), delay(4), note_off(0), raw(0x03), raw(0x45),
                 label(2), note_on(9, 38), delay(128), note_off(9), jump(2, 2), jump(3, 1), return_from_loop(),
                 note_on(1, 64), delay(1), note_off(1), jump(0, 255)}));
  seed("bam2mid", "loops.bam",
       bam_lump({label(1), note_on(0, 1), label(4), note_on(0, 2), delay(8), jump(4, 1), jump(1, 255),
                 return_from_loop(), note_off(0), jump(0, 254)}));
  // Four bytes and no command after them, the case of a song that ends where its first command
  // should be.
  seed("bam2mid", "magic-only.bam", "CBMF");
}

// ---- Record files and BSAVE files

void record_and_bsave_seeds() {
  // The third row gives two of its four values, the largest and the smallest signed 16-bit number.
  seed("recordfile", "len4.dat", record_lump(4, {{1, 2, 3, 4}, {-1, -2, -3, -4}, {0x7FFF, -0x8000}}));
  seed("recordfile", "len1.dat", record_lump(1, {{5}, {6}, {7}}));
  seed("recordfile", "len7-partial.dat", truncated(record_lump(7, {{1, 2, 3, 4, 5, 6, 7}, {8, 9}}), 3));

  seed("bsave", "even.bsv", bsave_lump({1, -1, 300, 0x7FFF, -0x8000}));
  // Three 16-bit values are six bytes, but the length passed is 5, so the data ends in the middle
  // of the last value.
  seed("bsave", "odd.bsv", bsave_lump({0x0102, 0x0304, 0x0506}, 5));
  // No values and a length of 0: a header with nothing behind it.
  seed("bsave", "none.bsv", bsave_lump({}, 0));
  std::vector<int16_t> many(500);
  // The largest value is 499 * 37 = 18463, which still fits in 16 bits, so no two of the 500
  // values are alike and a shifted or repeated one can be told.
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<int16_t>(i * 37);
  seed("bsave", "many.bsv", bsave_lump(many));
}

// ---- Ini files

void ini_seeds() {
  // Besides plain text and whole numbers, this has a number too small for ordinary decimal
  // notation and a text with spaces at both ends and doubled inside, the values that a careless
  // write and read would change.
  seed_by_path("ini", "values.ini", [](const std::string& path) {
    WRITE_INI_VALUE(path, "gfx.backend", "sdl2");
    WRITE_INI_VALUE(path, "volume", 75);
    WRITE_INI_VALUE(path, "zoom", 2.5);
    WRITE_INI_VALUE(path, "tiny", 1e-20);
    WRITE_INI_VALUE(path, "name", "  spaced  out  ");
  });
  seed_by_path("ini", "config.ini", [](const std::string& path) {
    // WRITE_CONFIG takes no path; the target file comes from these globals, so they must be set
    // before the first call. They aren't put back afterwards and keep these values for the rest of
    // the run.
    global_config_file = path;
    config_file.clear();
    config_prefix = "game.";
    WRITE_CONFIG("game.game_fuzz.mouse.x", 12);
    WRITE_CONFIG("game.mouse.x", "on");
    WRITE_CONFIG("fullscreen", 0.5);
    WRITE_CONFIG("game.game_fuzz.x", "-3");
  });
}

// ---- Recorded input

struct Tick {
  // Holds the keys that change in this tick, not all that are down: record_ticks sets the listed
  // bits and clears nothing, so a key keeps its bits until a later tick lists it again.
  std::vector<std::pair<int, int>> keys;  // scancode, key bits
  std::string text;
  int ms;
};

// Plays the ticks into the live input state and lets the engine's own recorder write them. Replay
// state and keyboard are reset first; otherwise keys left down by an earlier recording would be
// part of this one's first tick.
void record_ticks(const std::string& path, const std::vector<Tick>& ticks) {
  reset_replay_state();
  live_input.kb.RESET();
  START_RECORDING_INPUT(path);
  // START_RECORDING_INPUT gives no answer that is looked at, so success is read from the state it
  // leaves. Going on without a recording would leave no file to speak of.
  if (!record_state.active) return fail("can't record to " + path);
  for (const Tick& tick : ticks) {
    for (auto [scancode, bits] : tick.keys) live_input.kb.keybits[scancode] = bits;
    // Assigned in each tick, unlike the key bits, so text typed in one tick doesn't come again in
    // the next.
    live_input.kb.inputtext = tick.text;
    live_input.elapsed_ms = tick.ms;
    RECORD_INPUT_TICK();
  }
  STOP_RECORDING_INPUT("", errInfo);
}

void twkkeys_seeds() {
  seed_by_path("twkkeys", "typing.twkkeys", [](const std::string& path) {
    // Eight ticks, 531 ms in all. A is set to 7, goes to 1 while Shift is set to 7, then both go
    // to 0 in one tick that also brings two characters at once. Ticks with no changes stand
    // between, and the times vary, so that not each tick looks like the one before.
    record_ticks(path, {{{}, "", 55},
                        {{{SC_A, 7}}, "a", 55},
                        {{{SC_A, 1}, {SC_LEFT_SHIFT, 7}}, "", 54},
                        {{{SC_A, 0}, {SC_LEFT_SHIFT, 0}}, "hi", 56},
                        {{}, "", 55},
                        {{{SC_ENTER, 7}}, "", 55},
                        {{{SC_ENTER, 0}, {SC_SPACE, 6}}, "", 200},
                        {{{SC_SPACE, 0}}, "", 1}});
  });
  // Recording starts and stops without a tick between, which leaves just what the recorder writes
  // at its start and end.
  seed_by_path("twkkeys", "header-only.twkkeys", [](const std::string& path) { record_ticks(path, {}); });
}

// ---- Game data

// The bytes of a ".say" lump of these boxes at record_size bytes a record.
std::string say_bytes(const std::vector<TextBoxDefinition>& boxes, int32_t record_size) {
  // SAVETEXTBOX finds its file through global state, so this points the globals at a scratch
  // folder, saves, reads the lump back and puts the globals back to empty. It leaves the gen array
  // reset too: a value that a caller set there before is lost.
  const std::string folder = target_folder("scratch-say");
  workingdir = folder;
  lumpprefix = folder + "x";
  // Cleared after workingdir has moved and before SETBINSIZE, so that a size remembered from the
  // last folder can't stand in for record_size.
  CLEAR_BINSIZE_CACHE();
  SETBINSIZE(binSAY, record_size);
  // The highest number, not the count: two boxes give 1.
  gamedata_game.gen[genHighestTextbox] = static_cast<int32_t>(boxes.size()) - 1;
  for (size_t k = 0; k < boxes.size(); ++k) SAVETEXTBOX(boxes[k], static_cast<int32_t>(k));
  // The stream below opens the file on its own, past the file layer, so the layer's streams must
  // be closed for it to see all the bytes.
  close_lazily_closed_files();
  std::ifstream in(lumpprefix + ".say", std::ios::binary);
  // The extra brackets round the first argument are needed: without them the line would declare a
  // function named bytes instead of making a string.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  // The lump is in memory by now, so the folder can go. The globals are cleared as well, or the
  // next writer would work in a folder that no longer exists.
  fs::remove_all(folder, ec);
  reset_gen();
  CLEAR_BINSIZE_CACHE();
  workingdir.clear();
  lumpprefix.clear();
  return bytes;
}

// Byte 0 the lump kind (+ 32 for the current-form fix bits and 8 more for
// 24 elements), bytes 1-2 the record size, then the lump.
void record_seeds() {
  // Makes the three bytes in front of each lump. head(32 + 8, 616) gives 0x28, then 616 = 0x268
  // with its low byte first: 28 68 02.
  const auto head = [](int kind, int32_t record_size) {
    return std::string(1, static_cast<char>(kind)) + le16(static_cast<uint16_t>(record_size));
  };
  std::vector<int32_t> attack(348, 0);
  // The largest value is 347 * 37 = 12839, so nothing is cut by the cast and each word of the
  // record has its own value.
  for (size_t i = 0; i < attack.size(); ++i) attack[i] = static_cast<int16_t>(i * 37);
  const AttackLumps attacks = attack_lumps({attack, attack}, 616);
  // The target takes a single input, so the two lumps that make up an attack are put one after the
  // other behind the head.
  seed("gamerecords", "attack.dt6", head(32 + 8, 616) + attacks.dt6 + attacks.attack_bin);
  // The same first lump without the second, under a smaller record size and with neither flag
  // added to the kind.
  seed("gamerecords", "old-attack.dt6", head(0, 100) + attacks.dt6);

  EnemyDefinition enemy;
  enemy.name = "Slime";
  enemy.stat = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  enemy.spawn_on_element_hit[9] = 3;
  enemy.elemental_damage[2] = 2.0f;
  enemy.is_boss = true;
  // The second record is a default one, so the input has an enemy with values set and one without.
  // The kind byte is 32 + 8 + 2 = 42; the old form below has just the 2.
  seed("gamerecords", "enemy.dt1", head(32 + 8 + 2, 744) + dt1_lump({enemy, EnemyDefinition()}));
  seed("gamerecords", "old-enemy.dt1", head(2, 320) + dt1_lump({enemy}, 320, 8));

  std::vector<int32_t> item(240, 0);
  item[0] = 4;
  // Word 0 is the length and the letters follow, one to a word: k = 1 to 4 gives 'b', 'c', 'd' and
  // 'e', the name "bcde". The two must agree, so a longer name needs a larger word 0.
  for (int32_t k = 1; k <= 4; ++k) item[static_cast<size_t>(k)] = 'a' + k;
  item[49] = 2;
  item[66] = 0x21;
  item[70] = 0x0103;
  item[210] = 9;
  seed("gamerecords", "item.itm", head(32 + 3, 480) + item_lump({item, item}));
  seed("gamerecords", "old-item.itm", head(3, 200) + item_lump({item}, 200));

  BattleFormation form;
  form.slots[1] = {3, 40, 50};
  form.background_frames = 2;
  FormationSet set;
  // Every slot is set to -1 before slot 0 gets its value, since the array's own starting value
  // isn't relied on.
  set.formations.fill(-1);
  set.formations[0] = 1;
  set.frequency = 20;
  // Formations and formation sets share kind 5, and the record size is passed as 0 here and for
  // vehicles, unlike the kinds above.
  seed("gamerecords", "formation.for", head(5, 0) + formation_lump({form, BattleFormation()}));
  seed("gamerecords", "set.efs", head(5, 0) + formation_set_lump({set}));

  VehicleDefinition boat;
  boat.name = "Boat";
  boat.speed = 3;
  boat.uses_doors = true;
  seed("gamerecords", "vehicle.veh", head(6, 0) + vehicle_lump({boat, VehicleDefinition()}));

  StuffRecord stuff;
  stuff.name = "Sword";
  stuff.price = 50;
  stuff.trade = {3, 1};
  seed("gamerecords", "shop.stf", head(7, 84) + shop_lump({1, 0}) + stuff_lump({{stuff, stuff}}).substr(80));
}

// A hero with a little of everything.
HeroDefinition seed_hero() {
  HeroDefinition h(0);
  h.name = "Seed";
  h.walkabout_palette = 2;
  h.default_level = 3;
  // Stat i gets 100 * i, so the stats are 0, 100, 200 and so on and no two are equal; one stored
  // in another's place would show.
  for (int32_t i = 0; i < kHeroStats; ++i) h.stats_at_max[i] = 100 * i;
  h.spells[0][1] = {4, 0};
  h.spells[2][3] = {7, 5};
  // The first and last lists have a name and a type, the two between are empty, so the used lists
  // aren't next to each other.
  h.list_names = {"Magic", "", "", "Wild"};
  h.list_types = {1, 0, 0, 2};
  h.elementals[2] = 0.5f;
  h.elemental_counterattacks[1] = 3;
  h.stat_counterattacks[4] = 2;
  h.nonelemental_counterattack = 9;
  h.have_hero_tag = 5;
  h.checks = {{1, 6, 1, 10}};
  h.hand_b = {4, -4};
  return h;
}

// The bytes of a ".dt0" lump of these heroes at record_size bytes a record.
std::string dt0_bytes(const std::vector<HeroDefinition>& heroes, int32_t record_size) {
  // Works as say_bytes does, with the fix bits as one more piece of state: their cache is cleared
  // before and after, like that of the record sizes. The element count is set here and lost again
  // in reset_gen at the end.
  const std::string folder = target_folder("scratch-dt0");
  workingdir = folder;
  lumpprefix = folder + "x";
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  SETBINSIZE(binDT0, record_size);
  SETFIXBIT(15, true);
  gamedata_game.gen[genNumElements] = 8;
  // k is the record number, so the heroes lie in the lump in the order of the vector. The path is
  // given in full, while the record size comes from the SETBINSIZE above.
  for (size_t k = 0; k < heroes.size(); ++k) SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", heroes[k], static_cast<int32_t>(k));
  close_lazily_closed_files();
  std::ifstream in(lumpprefix + ".dt0", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  fs::remove_all(folder, ec);
  reset_gen();
  CLEAR_BINSIZE_CACHE();
  CLEAR_FIXBITS_CACHE();
  workingdir.clear();
  lumpprefix.clear();
  return bytes;
}

void hero_seeds() {
  const HeroDefinition hero = seed_hero();
  // The lump doesn't tell its own record size, so two bytes with it go in front: 858 = 0x35A gives
  // 5A 03. A default hero lies between two full ones.
  seed("dt0", "858.dt0", le16(858) + dt0_bytes({hero, HeroDefinition(), hero}, 858));
  seed("dt0", "636.dt0", le16(636) + dt0_bytes({HeroDefinition(), hero}, 636));

  // Set again because dt0_bytes ended with reset_gen; the two RELOAD writers below would otherwise
  // run with the reset count.
  gamedata_game.gen[genNumElements] = 8;
  DocumentPtr doc = make_document(Tree{"heroes"});
  // Hero 1 is added before hero 0, so the nodes in the document aren't in the order of their
  // numbers. The last argument, true, has a missing node made.
  SAVE_HERO_AS_RELOAD(hero, RELOAD::EXT::NODEBYPATH(doc.get(), "/hero[1]", true));
  SAVE_HERO_AS_RELOAD(HeroDefinition(), RELOAD::EXT::NODEBYPATH(doc.get(), "/hero[0]", true));
  const std::string folder = target_folder("scratch-heroes");
  RELOAD::SERIALIZEBIN(folder + "heroes.reld", doc.get());
  std::ifstream in(folder + "heroes.reld", std::ios::binary);
  seed("heroes", "written.reld", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  // The scratch folder lies beside the target folders, so it must be gone before the run ends.
  std::error_code ec;
  fs::remove_all(folder, ec);
  reset_gen();
  // Written by hand, since the writer above wouldn't make it: heroes out of order, list and
  // element numbers such as 9, 70 and -1, text where a number is expected, and a fraction.
  seed("heroes", "odd.reld",
       reload_lump(Tree{"heroes",
                        {Tree{"hero", 2,
                              {Tree{"name", "Odd", {Tree{"maxlen", 4}}}, Tree{"colour", 1},
                               Tree{"spell_lists", {Tree{"list", 9}, Tree{"list", 1, {Tree{"spells", {Tree{"spell", 30}}}}}}},
                               Tree{"elements", {Tree{"element", 70}, Tree{"element", 1, {Tree{"damage", "x"}}}}},
                               Tree{"tags", {Tree{"checks", {Tree{"range", {Tree{"kind", "gold"}}}}}}},
                               Tree{"counterattacks", {Tree{"elemental", {Tree{"element", -1}}}}}}},
                         Tree{"hero", 0, {Tree{"exp_mult", 1.5}, Tree{"default_level", "7"}}}}}));

  // The slots come as 5 before 2, one of them without a stance, and there is a child with the name
  // "odd" among the slots.
  seed("heroform", "forms.reld",
       reload_lump(Tree{"heroforms",
                        {Tree{"form", 0, {Tree{"slot", 1, {Tree{"stance", 0, {Tree{"x", 10}, Tree{"y", 20}}}}}}},
                         Tree{"form", 1, {Tree{"slot", 5}, Tree{"slot", 2, {Tree{"stance", 3}}}, Tree{"odd"}}}}}));
}

// A menus seed: both record sizes, the menus.bin length, both lumps.
std::string menus_seed(int32_t menu_size, int32_t item_size) {
  // Saves two menus through the game's writer in a scratch folder and packs both files into one
  // input. It uses workingdir, the record sizes and the gen array, and leaves all three cleared,
  // as say_bytes does.
  const std::string folder = target_folder("scratch-menus");
  workingdir = folder;
  CLEAR_BINSIZE_CACHE();
  SETBINSIZE(binMENUS, menu_size);
  SETBINSIZE(binMENUITEM, item_size);
  // Menus 0 and 1 are announced before they are saved. The highest item starts at -1, meaning
  // none, since no item has been written yet.
  gamedata_game.gen[genHighestMenu] = 1;
  gamedata_game.gen[genHighestMenuItem] = -1;
  const MenuSet set{folder + "menus.bin", folder + "menuitem.bin"};
  {
    // The inner block ends the life of both menus before the clean-up below resets the state they
    // were made under.
    MenuDef menu;
    menu.name = "Main";
    menu.anchor_horiz = 0;
    menu.fuzzy_box = true;
    APPEND_MENU_ITEM(menu, "Items", 1, 0);
    // APPEND_MENU_ITEM returns the new item, and a field is set on it at once. The pointer isn't
    // kept, so later appends can't leave a stale one behind.
    APPEND_MENU_ITEM(menu, "", 2, 1)->hide_when_disabled = true;
    APPEND_MENU_ITEM(menu, "Shop", 4, 7)->extra = {1, 2, 3};
    SAVEMENUDATA(set, menu, 0);
    MenuDef second;
    APPEND_MENU_ITEM(second, "Back");
    SAVEMENUDATA(set, second, 1);
  }
  close_lazily_closed_files();
  auto slurp = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string menus = slurp(set.menu_file), items = slurp(set.item_file);
  std::error_code ec;
  fs::remove_all(folder, ec);
  reset_gen();
  CLEAR_BINSIZE_CACHE();
  workingdir.clear();
  // Bytes 0 to 5 are the two record sizes and the length of the menu file; the menu file starts at
  // byte 6 and the items fill the rest. Without the third number a reader couldn't tell where the
  // menus end. It has 16 bits, so the menu file must stay below 65536 bytes.
  return le16(menu_size) + le16(item_size) + le16(static_cast<int32_t>(menus.size())) + menus + items;
}

void gamedata_seeds() {
  seed("menus", "current.bin", menus_seed(56, 68));
  // Records smaller than those of the seed above, then larger ones, so that fields missing from a
  // record and bytes past its known end both occur.
  seed("menus", "short.bin", menus_seed(30, 46));
  seed("menus", "long.bin", menus_seed(60, 72));
  TextBoxDefinition box;
  box.lines = {"Hello there!", "", "  Want to buy something?"};
  box.has_choices = true;
  box.choice_caption = {"Yes", "No"};
  box.choice_set_tag = {5, -5};
  box.next_box = 1;
  box.door_id = 3;
  box.gold_change = -100;
  box.portrait_kind = 1;
  box.portrait_palette = -1;
  box.letter_sound = 2;
  const std::vector<TextBoxDefinition> boxes = {box, TextBoxDefinition()};
  // As with the heroes, the record size goes in front of the lump. The same two boxes are written
  // at two sizes, so the inputs differ in layout but not in content.
  seed("textbox", "422.say", le16(422) + say_bytes(boxes, 422));
  seed("textbox", "400.say", le16(400) + say_bytes(boxes, 400));

  // Entry i at byte 11 * i: a length byte, then the text.
  std::string stt(11 * 60, '\0');
  auto put = [&stt](size_t id, const std::string& text) {
    // Grows the lump just far enough and never shrinks it. Entry 55 starts at byte 605 and ends at
    // 627, inside the first 660 bytes; entry 174 starts at 1914 and needs 1919, so the lump grows
    // to that.
    if (stt.size() < 11 * id + 1 + text.size()) stt.resize(11 * id + 1 + text.size(), '\0');
    stt[11 * id] = static_cast<char>(text.size());
    // Replaces as many bytes as it puts in, so the entries behind keep their places. A text of
    // more than 10 characters runs on into the next entry: the 21 of entry 55 reach past byte 616,
    // where entry 56 starts.
    stt.replace(11 * id + 1, text.size(), text);
  };
  put(0, "Vigor");
  put(32, "gold");
  put(55, "Really quit the game?");
  seed("globalstrings", "names.stt", stt);
  // Goes on with the same string, so the second seed has the first three texts as well as these
  // two.
  put(174, "Fire");
  put(330, "# coins");
  seed("globalstrings", "elements.stt", stt);

  // Each of these strings has something that a one-line-per-string file must write in another way
  // or could lose: an empty string, a backslash, a tab, a line break, and bytes outside plain
  // text.
  seed_by_path("stringlist", "escapes.txt", [](const std::string& path) {
    SAVE_STRING_LIST({"plain", "", "back\\slash", "tab\tand\nnewline", "\x07\xC8"}, path);
  });
  // Written by hand: line ends with a carriage return, a number after a backslash, one cut short
  // by a letter, and a last backslash with nothing behind it.
  seed("stringlist", "crlf.txt", "one\r\ntwo\\065\r\n\\300\\0x\\");
}

// ---- Graphics resources

// Writers of the working folder: workingdir points at the target's folder.
void in_workingdir(const std::string& target, const std::string& name, const std::function<void()>& write) {
  // The writer isn't told the file name: it picks its own inside workingdir. So name must be the
  // one it writes, or seed_by_path finds no file and counts a failure.
  seed_by_path(target, name, [&](const std::string& path) {
    workingdir = fs::path(path).parent_path().string();
    lumpprefix = workingdir + "/seed";
    write();
    // Closed while workingdir still points to this target. Left open, the document would be
    // carried into the next call, which works in another folder.
    CLOSE_GENERAL_RELD();
    CLEAR_BINSIZE_CACHE();
    workingdir.clear();
    lumpprefix.clear();
  });
}

void graphics_seeds() {
  RGBcolor pal[256];
  LOAD_DEFAULT_MASTER_PALETTE(pal);
  gamedata_game.gen[genMasterPalette] = -1;
  // Palettes 0 and 2 are saved and 1 is skipped, so the file has a gap that no one wrote colours
  // for.
  in_workingdir("palettes", "palettes.bin", [&] {
    SAVEPALETTE(pal, 0);
    SAVEPALETTE(pal, 2);
  });
  // The two header words say 10 and 800, and 1610 = 10 + 2 * 800 equal bytes follow them.
  seed("palettes", "header10-800.bin", le16(10) + le16(800) + std::string(1610, '\x40'));

  UiColorTable colors{};
  BoxStyleTable boxes{};
  DEFAULTUICOLORS(pal, colors, boxes);
  boxes[3].border = 2;
  // Must cover the highest palette saved below, which is 2; palette 1 is left out on purpose of
  // the two calls, so it has no colours in general.reld.
  gamedata_game.gen[genHighestMasterPalette] = 2;
  in_workingdir("uicolors", "general.reld", [&] {
    SAVEUICOLORS(colors, boxes, 0);
    SAVEUICOLORS(colors, boxes, 2);
  });
  in_workingdir("uicolors", "uicolors.bin", [&] {
    // Set inside the writer because in_workingdir clears the record sizes after each call; set
    // outside, it would also be made before workingdir points to this folder.
    SETBINSIZE(binUICOLORS, 126);
    SAVEUICOLORS(colors, boxes, 1);
  });
  seed("uicolors", "partial.reld",
       reload_lump(Tree{"general_data", {Tree{"uicolors", {Tree{"forpalette", 1, {Tree{"uilook", 3, {Tree{"col", 7}}},
                                                                                  Tree{"boxlook", 2, {Tree{"bgcol", 9}}},
                                                                                  Tree{"uilook", 60}}}}}}}));

  // The 4 in the file name is the first argument, so the two must change together. There are five
  // palette numbers, and the last argument is the index of the fifth.
  in_workingdir("defpal", "defpal4.bin", [] { SAVEDEFAULTPALS(4, {3, -1, 0, 7, 12}, 4); });
  {
    std::vector<TileMap> layers(3);
    for (int32_t i = 0; i < 3; ++i) {
      CLEANTILEMAP(layers[i], 16, 10, i);
      // Layer i counts in steps of i + 3 and wraps at 256: in layer 0, tile 85 is 255 and tile 86
      // is 258 - 256 = 2. The layers differ from each other, so a mixed-up layer can be told.
      for (size_t k = 0; k < layers[i].data.size(); ++k) layers[i].data[k] = static_cast<uint8_t>(k * (i + 3));
    }
    seed_by_path("tilemaps", "three.t00", [&](const std::string& path) { SAVETILEMAPS(layers, path); });
    seed_by_path("tilemaps", "one.p00", [&](const std::string& path) { SAVETILEMAP(layers[1], path); });
    std::vector<std::vector<int16_t>> tap(2, std::vector<int16_t>(40, 0));
    // Both records have 40 words; the first stays all zero, and this one fills the second with two
    // halves of 20 words.
    tap[1] = {32, 0, 3, 5, 2, 4, 6, 0, 0, 0, 0, 1, 2, 1, 3, 7, 0, 0, 0, 0,
              100, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    seed("tilemaps", "anims.tap", record_lump(40, tap));
  }
  seed("defpal", "heroes.reld",
       reload_lump(Tree{"heroes", {Tree{"hero", 1, {Tree{"appearance", {Tree{"walkabout", {Tree{"pic", 3}}},
                                                                        Tree{"battle", {Tree{"pic", 2}, Tree{"pal", 6}}}}}}}}}));
  // 318 words are 636 bytes, the smaller of the two hero record sizes used in hero_seeds.
  std::vector<int16_t> record(318, 0);
  record[17] = 2, record[19] = 3, record[20] = 5;
  seed("defpal", "records.dt0", record_lump(318, {record, record}));

  // One slice of each of five types under a container. Several have a width or height below zero,
  // such as -9, -6 and -20, and colours below zero, so the sign of a size or colour is tried along
  // with the type.
  seed("slicetypes", "all.slice",
       reload_lump(Tree{"", {Tree{"type", "Container"}, Tree{"w", 320}, Tree{"h", 200},
                             Tree{"children",
                                  {Tree{"", {Tree{"type", "Rectangle"}, Tree{"w", 50}, Tree{"h", 30},
                                             Tree{"style", 2}, Tree{"trans", 1}, Tree{"fz_zoom", 2}}},
                                   Tree{"", {Tree{"type", "Rectangle"}, Tree{"w", 20}, Tree{"h", -9},
                                             Tree{"fg", -5}, Tree{"raw_box_border", 0}, Tree{"trans", 3}}},
                                   Tree{"", {Tree{"type", "Text"}, Tree{"w", 40}, Tree{"s", "hello ${K3}there"},
                                             Tree{"wrap", -1}, Tree{"bgcol", 4}, Tree{"outline", -1}}},
                                   Tree{"", {Tree{"type", "Ellipse"}, Tree{"w", 12}, Tree{"h", -6},
                                             Tree{"bordercol", 15}, Tree{"fillcol", -2}}},
                                   Tree{"", {Tree{"type", "Line"}, Tree{"x", 10}, Tree{"w", -20},
                                             Tree{"h", 5}, Tree{"col", -1}}}}}}}));
}

// ---- Sprites: the first byte picks the reader (fuzz_sprites.cpp)

void sprite_seeds() {
  // A walkabouts file through the writer: two 8-bit sets with animations,
  // global animations at the root; and a 32-bit set.
  RELOAD::Doc* doc = RGFX_CREATE_DOC();
  // Two frames in one array, fr[0] and fr[1], each 4 by 3, which is where the 12 pixels of the
  // loop below come from.
  Frame* fr = FRAME_NEW(4, 3, 2, true);
  for (int i = 0; i < 12; i++) fr[0].image[i] = fr[1].image[i] = static_cast<uint8_t>(i);
  // The animation below names this frame by its id, 100, not by its place in the array, which is
  // 1. The two numbers must stay the same.
  fr[1].frameid = 100;
  fr->defpal = 2;
  Animation* a = NEW_ANIMATION(SPRITESET_FOR_FRAME(fr), "walk", "left");
  APPEND(a, animOpFrame, 100);
  APPEND(a, animOpWait, 55);
  APPEND(a, animOpRepeat);
  // One set of frames is saved under two numbers, so it may be unloaded only after the second
  // save.
  RGFX_SAVE_SPRITESET(doc, fr, 4, 0, -1);
  RGFX_SAVE_SPRITESET(doc, fr, 4, 1, -1);
  FRAME_UNLOAD(&fr);
  Frame* fr32 = FRAME_NEW(3, 2, 1, true, false, true);
  RGFX_SAVE_SPRITESET(doc, fr32, 4, 2, -1);
  FRAME_UNLOAD(&fr32);
  SPRITESET* globals = DEFAULT_GLOBAL_ANIMATIONS(0);
  // The global animations hang on the document's root, beside the sprite sets and not inside one.
  SAVE_ANIMATIONS_NODE(RELOAD::DOCUMENTROOT(doc), globals);
  SPRITESET_UNLOAD(globals);
  seed_by_path("sprites", "rgfx.bin", [&](const std::string& path) {
    // The document can be written only to a path, yet the input needs a byte in front of it. So it
    // goes to a file beside the seed first, and is copied behind that byte.
    RELOAD::SERIALIZEBIN(path + ".tmpdoc", doc);
    close_lazily_closed_files();
    std::ifstream in(path + ".tmpdoc", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(path, std::ios::binary);
    out << static_cast<char>(8) << bytes;  // type 4, delayed loading
    out.close();
    // The helper file lies in the target's own folder, so it would count as one more seed if it
    // stayed.
    fs::remove(path + ".tmpdoc");
  });
  // Safe to free here because seed_by_path has already run the lambda that uses doc; it doesn't
  // keep it for later.
  RELOAD::FREEDOCUMENT(doc);
  seed("sprites", "pt4.bin", std::string(1, static_cast<char>(0x84)) + std::string(1700, '\x5a'));
  seed_by_path("sprites", "mxs.bin", [](const std::string& path) {
    Frame* page = FRAME_NEW(320, 200, 1, true);
    // 320 * 200 = 64000 pixels, one full page. The colours go up in steps of 7 and wrap at 256.
    for (int i = 0; i < 64000; i++) page->image[i] = static_cast<uint8_t>(i * 7);
    // Goes by way of a second file for the same reason as the RELOAD document above: the reader's
    // byte must come before the page.
    STOREMXS(path + ".tmpmxs", 0, page);
    FRAME_UNLOAD(&page);
    close_lazily_closed_files();
    std::ifstream in(path + ".tmpmxs", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(path, std::ios::binary);
    out << static_cast<char>(0xC0) << bytes;
    out.close();
    fs::remove(path + ".tmpmxs");
  });
}

void map_seeds() {
  // The rows are given as raw bytes with their lengths, because most have zero bytes in them. Zone
  // 300 doesn't fit in one byte, and zone 2 has an empty name and no extra values.
  seed("zonemap", "crowded.reld",
       zonemap_lump(9, 5, {{1, "One", {{0, 4}, {2, -1}}}, {2, "", {}}, {300, "x", {}}},
                    {{0, {{1, std::string("\x00\x03\x02\x01", 4)}, {2, std::string("\x01\x08", 2)}}},
                     {4, {{300, std::string("\x00\xFF\x00\x02", 4)}}}}));
  ZoneMap zmap;
  CLEANZONEMAP(zmap, 6, 6);
  // The pair (i % 4, i % 3) comes round after 12 steps, so 20 zones fall on 12 tiles: zones 1 and
  // 13 share tile 0, 0. Eight tiles get two zones and four get one.
  for (int32_t i = 0; i < 20; ++i) SETZONETILE(zmap, 1 + i, i % 4, i % 3);
  seed("zonemap", "saved.reld", zonemap_lump(zmap));
  std::vector<DoorRecord> doors(100);
  // The first and the last of the 100 doors are set, so the ends of the table are in use and all
  // between is empty.
  doors[0] = {3, 4, true};
  doors[99] = {-1, 0, false};
  seed("doors", "two-maps.dox", doors_lump({doors, doors}));
  std::vector<DoorLink> links(200);
  links[0] = {0, 1, 2, 3, -4};
  seed("doors", "links.d", door_links_lump(links));
  NpcDefinition def;
  def.speed = 10;
  def.pathfinding_rule = 2;
  // The byte in front, 0x80, 0x81 or 0x82, tells the three kinds of NPC data in this target apart,
  // so each seed below must keep its own.
  seed("npcs", "defs.n", std::string(1, '\x80') + npcd_lump({def, NpcDefinition{}}));
  std::vector<NpcInstance> npcs(300);
  npcs[2].id = 4;
  npcs[2].x = 40;
  npcs[2].pool = 1;
  seed("npcs", "placed.l", std::string(1, '\x81') + npcl_lump(npcs));
  // Set after "placed.l" was made, so these three values are in the RELOAD form alone.
  npcs[2].extra[1] = 5;
  npcs[2].suspend_use = true;
  npcs[2].ygo = -20;
  seed_by_path("npcs", "instances.reld", [&](const std::string& path) {
    SAVE_NPC_INSTANCES(path + ".doc", npcs);
    close_lazily_closed_files();
    std::ifstream in(path + ".doc", std::ios::binary);
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unnamed stream is closed at the end of this statement, so the seed is complete before
    // its helper file is removed and before seed_by_path looks at its size.
    std::ofstream(path, std::ios::binary) << std::string(1, '\x82') << doc;
    std::remove((path + ".doc").c_str());
  });
}


// ---- Image files: a mode byte (the importer, fuzz/imageimport.h), then the file

// Seeds of the file with every mode byte in modes.
void image_seeds(const std::string& target, const std::string& name, const std::string& file,
                 const std::vector<int>& modes) {
  // Without this test an empty file would give seeds of one byte, the mode, which seed itself
  // wouldn't see as empty.
  if (file.empty()) return fail(target + "/" + name + " came out empty");
  // The mode stands in the name in decimal, so mode 0x41 of "8bit.bmp" becomes "65-8bit.bmp".
  // play_seeds reads some of these files back by such names.
  for (int mode : modes)
    seed(target, std::to_string(mode) + "-" + name, std::string(1, static_cast<char>(mode)) + file);
}

// Both ends are included: mode_range(0, 9) gives ten modes, one for each importer in
// fuzz/imageimport.h.
std::vector<int> mode_range(int from, int to) {
  std::vector<int> modes;
  for (int m = from; m <= to; ++m) modes.push_back(m);
  return modes;
}

// A small picture: an 8-bit Frame whose pixels run through the palette.
Frame* seed_frame(int32_t w, int32_t h, int colours) {
  Frame* fr = FRAME_NEW(w, h, 1, true);
  // The remainder keeps each pixel below colours, so a frame made with 16 can be written as a
  // 4-bit image.
  for (int32_t i = 0; i < w * h; ++i) fr->image[i] = static_cast<uint8_t>(i * 5 % colours);
  return fr;
}

// A 32-bit Surface with a gradient.
Surface* seed_surface(int32_t w, int32_t h) {
  Surface* surf = nullptr;
  gfx_surfaceCreate(w, h, SF_32bit, SU_Def, &surf);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Rows are stepped by the surface's pitch, which need not equal its width.
      RGBcolor& c = surf->pixels32[y * surf->pitch + x];
      c.r = static_cast<uint8_t>(x * 255 / w);
      c.g = static_cast<uint8_t>(y * 255 / h);
      c.b = static_cast<uint8_t>((x + y) * 4);
      // Columns take turns: odd ones are opaque, even ones have alpha 128, so formats that keep
      // alpha have something to keep.
      c.a = static_cast<uint8_t>(x & 1 ? 255 : 128);
    }
  return surf;
}

// A BMP laid out by hand: file header, 40-byte info header, colour table, pixels.
std::string bmp_by_hand(int32_t w, int32_t h, int16_t bits, uint32_t compression, int32_t colours,
                        const std::string& pixels) {
  std::string table;
  for (int32_t i = 0; i < colours; ++i)
    table += std::string{static_cast<char>(i * 3), static_cast<char>(i * 7), static_cast<char>(255 - i), 0};
  // The pixels start behind both headers and the table at 4 bytes a colour. With 4 colours that is
  // 14 + 40 + 16 = 70; with none it is 54.
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(table.size());
  std::string info = le32(40) + le32(static_cast<uint32_t>(w)) + le32(static_cast<uint32_t>(h)) + le16(1) +
                     le16(static_cast<uint16_t>(bits)) + le32(compression) +
                     le32(static_cast<uint32_t>(pixels.size())) + le32(2835) + le32(2835) +
                     le32(static_cast<uint32_t>(colours)) + le32(0);
  // The size field is the offset plus the pixel bytes: 70 + 16 = 86 for the 8-bit run-length image
  // below.
  return "BM" + le32(offset + static_cast<uint32_t>(pixels.size())) + le32(0) + le32(offset) + info + table + pixels;
}

void image_file_seeds() {
  RGBcolor pal[256];
  // The product can be longer than 24 bits, from i = 85 on, and would then spill into the alpha
  // byte; the mask cuts it off. For 255 it is 0x030201F9, which leaves 0x0201F9.
  for (int i = 0; i < 256; ++i) pal[i].col = 0xFF000000u | (i * 0x030507u & 0xFFFFFF);
  // The PNG and JPEG writers below are given masterpal, so it must hold these colours before they
  // run.
  std::copy(pal, pal + 256, masterpal);
  Frame* fr = seed_frame(13, 7, 16);
  Frame* fr256 = seed_frame(9, 5, 256);
  Palette16* pal16 = PALETTE16_NEW_IDENTITY(16);
  Surface* surf = seed_surface(11, 6);
  auto file_of = [](const std::string& name, const std::function<void(const std::string&)>& write) {
    // Each image is written in a scratch folder and comes back as bytes, since one file is used
    // for many seeds, each with another byte in front.
    return lump_written_in_scratch(name, [&](const std::string& folder) { write(folder + "/" + name); });
  };
  const std::vector<int> modes = mode_range(0, 9), flavoured = {0x41, 0x43, 0x46, 0x47};

  // The writers give uncompressed 4, 8 and 24-bit files; the hand-made ones add run-length data, 1
  // bit and 32 bits. Rows are padded to 4 bytes: 9 pixels at 1 bit need 2 bytes and take 4, so two
  // rows are 8.
  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"4bit.bmp", file_of("a.bmp", [&](const std::string& p) { FRAME_EXPORT_BMP4(p, fr, pal, pal16); })},
           {"8bit.bmp", file_of("a.bmp", [&](const std::string& p) { FRAME_EXPORT_BMP8(p, fr256, pal); })},
           {"24bit.bmp", file_of("a.bmp", [&](const std::string& p) { SURFACE_EXPORT_BMP24(p, surf); })},
           {"rle8.bmp",
            bmp_by_hand(4, 3, 8, 1, 4, std::string("\x02\x01\x02\x02\x00\x00\x00\x02\x01\x01\x04\x03\0\0\0\1", 16))},
           {"rle4.bmp", bmp_by_hand(4, 2, 4, 2, 16,
                                    std::string("\x04\x12\x00\x00\x00\x04\x01\x23\x45\x67\x00\x00\x00\x01", 14))},
           {"1bit.bmp", bmp_by_hand(9, 2, 1, 0, 2, std::string("\xA5\x80\x00\x00\x5A\x00\x00\x00", 8))},
           {"32bit.bmp", bmp_by_hand(2, 2, 32, 0, 0, std::string(16, '\x7F'))},
       }) {
    image_seeds("bmp", name, file, modes);
    image_seeds("bmp", name, file, flavoured);
  }

  // A copy, because the JPEG seeds below use modes again without these additions.
  std::vector<int> png_modes = modes;
  for (int m : {0x80, 0x81, 0x84, 0x87, 0xC6, 0xC7}) png_modes.push_back(m);
  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"4bit.png", file_of("a.png", [&](const std::string& p) { FRAME_EXPORT_PNG(fr, p, masterpal, pal16, 1); })},
           {"8bit.png",
            file_of("a.png", [&](const std::string& p) { FRAME_EXPORT_PNG(fr256, p, masterpal, nullptr, 0); })},
           {"32bit.png",
            file_of("a.png", [&](const std::string& p) { SURFACE_EXPORT_PNG(surf, p, masterpal, nullptr, 2); })},
       })
    image_seeds("png", name, file, png_modes);

  for (const auto& [name, file] : std::vector<std::pair<std::string, std::string>>{
           {"colour.jpg", file_of("a.jpg", [&](const std::string& p) { SURFACE_EXPORT_JPEG(surf, p, 90); })},
           {"paletted.jpg",
            file_of("a.jpg", [&](const std::string& p) { FRAME_EXPORT_JPEG(fr, p, masterpal, pal16, 40); })},
       })
    image_seeds("jpeg", name, file, modes);

  // Kept until here because the lambdas above refer to these objects and run while the lists are
  // built.
  gfx_surfaceDestroy(&surf);
  PALETTE16_UNLOAD(&pal16);
  FRAME_UNLOAD(&fr);
  FRAME_UNLOAD(&fr256);
}

// ---- Fonts: byte 0 font number and flags, byte 1 the text's length, the text, the font file

void font_seeds() {
  std::vector<int32_t> font(1024, 0);
  // The first four entries stay 0. The mask keeps each value within 16 bits, which matters because
  // the font is saved as 1024 entries in 2048 bytes, two to an entry.
  for (size_t i = 4; i < font.size(); ++i) font[i] = static_cast<int32_t>((i * 0x2F1B) & 0x7E7E);
  const std::string file = lump_written_in_scratch("a.fnt", [&](const std::string& folder) {
    XBSAVE(folder + "/a.fnt", font, 2048);
  });
  // Each length must fit in the one byte that holds it, so a text can have 255 characters at most.
  // The third ends inside a markup code that is never closed, and the last has bytes outside
  // ASCII.
  const std::vector<std::pair<int, std::string>> texts = {
      {0x04, "Hello ${K3}there${K-1}\nline two"},
      {0x0D, "${F1}edged ${KB2}back${KB-1} ${F2}shadow${F-1} ${LM4}${RM-8}margins wrap here and there"},
      {0x5E, "${KP1}palette ${K-1}${F0}${BG1}${LM0}\n\n  spaced   out  ${"},
      {0x02, "plain text, no markup \xE9\xFF"},
  };
  int k = 0;
  for (const auto& [flags, text] : texts)
    seed("fonts", "text" + std::to_string(k++), std::string(1, static_cast<char>(flags)) +
                                                      std::string(1, static_cast<char>(text.size())) + text + file);
  // A flag byte, the length 5, and the five characters of the markup: 7 bytes, with no font behind
  // them.
  seed("fonts", "no-font", std::string("\x04\x05${K3}", 7));
}

// ---- The ".pal" and ".mas" lumps: byte 0 even for ".pal", odd for ".mas"

void palfile_seeds() {
  PalRecord a{}, b{};
  // The two palettes run in opposite directions, so their order in the lump can be seen from the
  // bytes.
  for (int i = 0; i < 16; ++i) a[i] = static_cast<uint8_t>(i * 3), b[i] = static_cast<uint8_t>(255 - i);
  seed("palfiles", "new.pal", std::string(1, '\0') + pal_lump({a, b, a}));
  seed("palfiles", "old.pal", std::string(1, '\0') + old_pal_lump({b, a}));
  std::array<RGBcolor, 256> master{};
  // The mask matters for the last colour alone: 254 * 0x010204 still fits in 24 bits, while 255
  // gives 0x010101FC and is cut to 0x0101FC.
  for (int i = 0; i < 256; ++i) master[i].col = 0xFF000000u | (i * 0x010204u & 0xFFFFFF);
  seed("palfiles", "game.mas", std::string(1, '\1') + mas_lump(master));
}

// ---- Small lumps: byte 0 the lump (fuzz_smalllumps.cpp)

void small_lump_seeds() {
  const auto as = [](int kind, const std::string& bytes) { return std::string(1, static_cast<char>(kind)) + bytes; };
  seed("smalllumps", "archinym", as(0, archinym_lump("fuzzgame", "tarnwick 0.1")));
  seed("smalllumps", "archinym-short", as(0, "Game"));
  std::string records;
  // Filler for the two seeds below to be read as records. The values rise by 11 and wrap at 256.
  for (int i = 0; i < 600; ++i) records += static_cast<char>(i * 11);
  seed("smalllumps", "binsize",
       as(1, binsize_lump({616, 84, 64, 64, 40, 56, 68, 126, 422, 30, 858, 744, 480}) + records));
  // Three sizes instead of thirteen, among them -2 and 0, neither of which can be the size of a
  // real record.
  seed("smalllumps", "binsize-short", as(1, binsize_lump({10, -2, 0}) + records));
  seed("smalllumps", "fixbits", as(2, fixbits_lump({0, 3, 15, 29, 30})));
  seed("smalllumps", "songs", as(3, packed_name_lump(CURBINSIZE(binSONGDATA) / 2, 30, {"Title", "", "Battle theme"})));
  seed("smalllumps", "sounds", as(4, packed_name_lump(CURBINSIZE(binSFXDATA) / 2, 30, {"Step", "Chime"})));
  const std::string names = script_table_lump({{1, "main"}, {2, "on_step"}, {300, "boss"}});
  const std::string triggers = script_table_lump({{1, "main"}, {0, "missing"}});
  // Tells where the first table ends as a share of the whole, in 255ths: with 60 and 40 bytes it
  // is 255 * 60 / 100 = 153. The division rounds down, so the place found from it can be a little
  // before the true end.
  const char split = static_cast<char>(255 * names.size() / (names.size() + triggers.size()));
  seed("smalllumps", "script-tables", as(5, std::string(1, split) + names + triggers));
  WrpHeader header;
  header.valid = true;
  header.wrenc_version = "5.1";
  header.wrp_format = 3;
  header.defs_version = "2";
  header.wrz_format = 1;
  header.max_function = 640;
  seed("smalllumps", "wrp-header", as(6, wrp_header_lump(header)));
  seed("smalllumps", "wrp-old-header", as(6, std::string(kWrpMagic) + "\x05\x00 compiler 4.2\n"));
  DistribState distinfo;
  distinfo.pkgname = "fuzzgame";
  distinfo.gamename = "Fuzz Game";
  distinfo.author = "Someone";
  distinfo.email = "someone@example.org";
  distinfo.description = "A game\nof two lines";
  distinfo.license = "GPL";
  distinfo.copyright_year = "2020";
  seed("smalllumps", "distrib", as(7, distrib_lump(distinfo)));
  // Nodes with a value, with children or with both, and a revision below zero in the last.
  seed("smalllumps", "general",
       as(8, general_reld_lump({Tree{"mouse", {Tree{"move_hero", 1, {Tree{"max_path_length", 999999}}},
                                               Tree{"show_cursor", 0}}},
                                Tree{"title_options", {Tree{"titletext", "Welcome"}}},
                                Tree{"buttonnames", {Tree{"code", 0, {Tree{"keyboard", "Enter"}}},
                                                     Tree{"code", 2, {Tree{"touchscreen", "B"}}}}},
                                Tree{"automatic_upgrader_version", "TARNWICK",
                                     {Tree{"long_version", "0.1"}, Tree{"branch_name", "main"},
                                      Tree{"revision", 12}, Tree{"branch_revision", 3}}},
                                Tree{"last_editor_version", "TARNWICK", {Tree{"revision", -4}}}})));
}

// ---- Text files: byte 0 the kind (fuzz_textfiles.cpp)

void text_file_seeds() {
  seed("textfiles", "help",
       std::string(1, '\0') + "Help for the screen\r\n\r\n  Press ${K3}ESC${K-1} to leave.   \n\ttabbed\n");
  seed("textfiles", "arguments", std::string(1, '\1') + "-zoom\n2\n--fullscreen\ngame.rpg\n\n-\n/path/-x\n-log\n");
  seed("textfiles", "keepalive", std::string(1, '\2') + "2026-12-20 10:00:00\n");
  // A month and a day that don't exist and no time of day, to be refused by the reader and not to
  // be worked with.
  seed("textfiles", "keepalive-bad", std::string(1, '\2') + "2026-13-40");
  seed("textfiles", "run-folder-old", std::string(1, '\3') + "tarnwick20261101120000.123.tmp\n2026-11-01 12:00:00\n");
  seed("textfiles", "run-folder-new", std::string(1, '\3') + "tarnwick20261226120000.1.tmp\n");
  seed("textfiles", "run-folder-other", std::string(1, '\3') + "tarnwickish.tmp\n2001-01-01");
}

// ---- The editor channel's lines and the HTTP client's replies

void channel_and_http_seeds() {
  // Has a line ended by a carriage return and a line feed, an empty line, and a last line that
  // isn't finished, which a reader must hold back or drop.
  seed("ipc", "lines", std::string(1, '\1') + "M hello\nV 1.0\r\n\nM map 3\npartial");
  seed("ipc", "one", std::string(1, '\0') + "ready\n");
  // The length in the header, 4, is that of "body". The next reply has no length, and the one
  // after it lacks the empty line that ends the headers.
  seed("http", "ok", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nbody");
  seed("http", "not-found", "HTTP/1.0 404 Not Found\r\n\r\n");
  seed("http", "no-end", "HTTP/1.1 500 Internal Server Error\r\nX: y\r\n");
  seed("http", "garbage", "hello");
  // The editor's running messages, one per line.
  seed("livepreview", "messages",
       "M x.gen\nM  two.map\nM x.gen\nCM 7\nCM x\nPAL 3\nPAL -1\nSCREEN STOP  \nSCREEN shot.bmp\nSCREEN STOP\n"
       "P\n P\nq\nM ../x\nQ\nM after.gen\n");
  // Names with two dots, a slash or a backslash, and each command word without what should follow
  // it.
  seed("livepreview", "names", "M a..b\nM .\nM a/b\nM a\\b\nM\nM \nCM\nPAL\nSCREEN\nQ   \n");
}

}  // namespace

// gamedatalumps.cpp reads back what the writers left with this one helper of
// the test programs' testutil.cpp, which needs GoogleTest.
std::string read_file_bytes(const std::string& path) {
  // Stands outside the unnamed namespace because another source file links to it. A file that
  // can't be opened gives an empty string, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Compiled scripts (fuzz_loadscript.cpp)

void script_seeds() {
  using namespace scriptasm;
  // Uses local(0) to local(2), so the script below must have at least 3 variables.
  const Node body = do_(for_(local(1), 1, local(0), 1, do_(inc(local(2), local(1)))),
                        switch_(local(2), {num(3), do_(cmd(0)), num(6), do_(continue_()), do_(break_())}),
                        if_(greater(local(2), 10), then_(cmd(210, text("big"))), else_(cmd(210, text("small")))),
                        while_(less(global(7), 3), do_(inc(global(7)))), call(5, 1, 2), return_(local(2)));
  const Script full{.id = 5, .vars = 3, .args = 1, .root = body};
  seed("loadscript", "full.wrz", assemble(full));
  for (int32_t headerlen : {4, 6, 8, 10, 11, 12, 14, 16}) {
    // Copied anew in each round, so one header length doesn't carry over into the next script. All
    // else is the same as in full.
    Script s = full;
    s.headerlen = headerlen;
    seed("loadscript", "headerlen" + std::to_string(headerlen) + ".wrz", assemble(s));
  }
  Script sixteen = full;
  sixteen.version = 0;
  seed("loadscript", "16-bit.wrz", assemble(sixteen));
  // A script inside others: nonlocal(1, 0) and nonlocal(2, 1) reach one and two levels out, which
  // is why nestdepth is 2.
  Script nested{.id = 5, .vars = 1, .parent = 4, .nestdepth = 2, .nonlocals = 2,
                .root = do_(setvar(nonlocal(1, 0), nonlocal(2, 1)), exitreturn(local(0)))};
  seed("loadscript", "nested.wrz", assemble(nested));
  const std::pair<const char*, Bad> bad[] = {
      {"short", Bad::short_file},          {"headerlen3", Bad::headerlen_below_4},
      {"version4", Bad::version_4},        {"nestdepth5", Bad::nestdepth_5},
      {"strtable", Bad::strtable_outside}, {"odd", Bad::odd_trailing_byte},
      {"root", Bad::root_not_do},          {"index", Bad::index_past_code},
      {"argc", Bad::argc_past_code},
  };
  // Each variant starts from the same good script and has a single fault, so an input that is
  // refused shows which check did it.
  for (const auto& [name, variant] : bad) seed("loadscript", std::string("bad-") + name + ".wrz", assemble_bad(full, variant));
}

// ---- The upgrade

// Games as older engines left them, in the upgrade target's input form.
void upgrade_seeds() {
  using Lumps = std::vector<std::pair<std::string, std::string>>;
  // A small game at the record sizes of binsize entries 0..entries-1 (the
  // rest at their defaults), with count words off by `stale`.
  auto game = [](bool old_sizes, int32_t entries, int32_t stale, int32_t partial) {
    // For game(false, 5, 0, 3), kinds 0 to 4 get the current size and kinds from 5 on the default.
    // The lumps below must ask this same function, so that their records match what binsize.bin
    // says or leaves out.
    auto size = [&](int32_t kind) { return old_sizes || kind >= entries ? DEFBINSIZE(kind) : CURBINSIZE(kind); };
    std::vector<int32_t> sizes;
    for (int32_t k = 0; k < entries; ++k) sizes.push_back(size(k));
    // These are highest numbers, not counts: two attacks give 1. A stale of 1 claims one record
    // more than the lump has, -1 one fewer.
    Lumps lumps = {
        {"quest.gen", gen_lump({{genVersion, 21}, {genHighestAttack, 1 + stale}, {genHighestHero, 1 + stale},
                                {genHighestEnemy, 2 + stale}, {genHighestTextbox, 2 + stale},
                                {genHighestItem, 1 + stale}, {genNumBackdrops, 1 + stale}})},
        {"binsize.bin", binsize_lump(sizes)},
        {"archinym.lmp", archinym_crlf_lump("quest", "TARNWICK old")},
        {"quest.dt0", old_record_lump(size(binDT0), 2)},
        {"quest.dt1", old_record_lump(size(binDT1), 3, 0, partial)},
        {"quest.say", old_record_lump(size(binSAY), 3)},
        {"quest.itm", old_record_lump(size(binITM), 2, 0, partial)},
        {"quest.stf", old_record_lump(size(binSTF), 2)},
        {"quest.map", old_record_lump(size(binMAP), 1)},
        {"quest.dt6", old_record_lump(80, 2, 0, partial)},
        {"quest.for", old_record_lump(80, 1)},
        {"quest.tmn", old_record_lump(42, 1)},
        {"quest.pt0", old_record_lump(pt_record_bytes(0), 1)},
        {"quest.pt4", old_record_lump(pt_record_bytes(4), 2, 0, partial)},
        {"quest.n00", old_record_lump(size(binN), 2, 7)},
        {"quest.mas", old_mas(0)},
        {"general.reld", general_reld_with_editor(6472)},
    };
    // A size of 0 means that games of that age don't have the lump, so none is added. The same
    // goes for the two below.
    if (size(binATTACK) > 0) lumps.push_back({"attack.bin", old_record_lump(size(binATTACK), 2)});
    if (size(binSONGDATA) > 0) lumps.push_back({"songdata.bin", old_record_lump(size(binSONGDATA), 2)});
    if (size(binUICOLORS) > 0) lumps.push_back({"uicolors.bin", old_record_lump(size(binUICOLORS), 1)});
    if (partial == 0) lumps.push_back({"palettes.bin", old_palettes_bin(1)});
    return lumps;
  };
  seed("upgrade", "old-sizes", encode_upgrade_input(0, game(true, 13, 0, 0)));
  seed("upgrade", "old-sizes-full", encode_upgrade_input(3, game(true, 13, 0, 0)));
  seed("upgrade", "current-sizes-stale", encode_upgrade_input(0, game(false, 13, 1, 0)));
  seed("upgrade", "partial-records", encode_upgrade_input(1, game(true, 13, -1, 17)));
  seed("upgrade", "short-binsize", encode_upgrade_input(0, game(false, 5, 0, 3)));
  Lumps odd = game(true, 13, 0, 0);
  std::vector<int32_t> sizes;
  // Text boxes get 21 and items -2 in place of their sizes; the rest keep the defaults. The text
  // box lump added below is made with 21 too, to match.
  for (int32_t k = 0; k < 13; ++k) sizes.push_back(k == binSAY ? 21 : k == binITM ? -2 : DEFBINSIZE(k));
  // The list already has a lump with this name from game(), so it is there twice, with this one
  // later.
  odd.push_back({"binsize.bin", binsize_lump(sizes)});
  odd.push_back({"quest.say", old_record_lump(21, 4, 0, 5)});
  odd.push_back({"fixbits.bin", fixbits_lump({0, 1, 2, 3, 5, 10, 26})});
  odd.push_back({"quest.sng", sng_lump({"Title", "\"Battle, the\"", " Town "})});
  seed("upgrade", "odd-sizes", encode_upgrade_input(4, odd));

  // Data of versions 0 to 5 with every old sprite lump, ".mxs", old doors and
  // palettes, pre-fix records and no fix bits; version 0 also without ".map".
  Lumps sprites = game(true, 13, 0, 0);
  for (int32_t t = 0; t <= 8; ++t) sprites.push_back({"quest.pt" + std::to_string(t), old_record_lump(pt_record_bytes(t), 1)});
  sprites.push_back({"quest.mxs", page_records_lump(1)});
  sprites.push_back({"quest.dor", old_record_lump(2 * 6001, 1, 7)});
  sprites.push_back({"quest.pal", old_record_lump(16, 3, 7)});
  sprites.push_back({"quest.d00", old_record_lump(2000, 1, 7)});
  sprites.push_back({"quest.l00", old_record_lump(3600, 1, 7)});
  for (int32_t version = 0; version <= 5; ++version) {
    // The shift binds before the or, so the version sits in bits 4 and up: version 5 adds 0x50.
    // Bit 0 is left free for the "-full" seeds.
    const uint8_t options = static_cast<uint8_t>(kUpgradeOldVersion | version << 4);
    seed("upgrade", "version-" + std::to_string(version) + "-full", encode_upgrade_input(options | 1, sprites));
    seed("upgrade", "version-" + std::to_string(version), encode_upgrade_input(options, sprites));
  }
  Lumps of_1997;
  for (const auto& lump : sprites)
    if (lump.first != "quest.map") of_1997.push_back(lump);
  seed("upgrade", "version-0-of-1997", encode_upgrade_input(kUpgradeOldVersion | 1, of_1997));
}

// ---- Save games: the hand-made .rsav documents and their damaged variants

void savegame_seeds() {
  // Each variant is written whole; the one named "usual" also gives two damaged files below.
  for (const auto& [name, tree] : rsav::variants()) {
    const std::string bytes = reload_lump(tree);
    seed("savegame", name + ".rsav", bytes);
    if (name != "usual") continue;
    // Keeps the first two thirds, so the document stops somewhere inside its data.
    seed("savegame", "usual-truncated.rsav", bytes.substr(0, bytes.size() * 2 / 3));
    std::string flipped = bytes;
    // Changes bytes 17, 46, 75 and so on. The first 17 bytes stay as they are, so the start of the
    // file is still in order and the damage lies further in.
    for (size_t i = 17; i < flipped.size(); i += 29) flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    seed("savegame", "usual-flipped.rsav", flipped);
  }
}

// ---- The old save file: header bytes and word patches (fuzz_oldsave.cpp)

void oldsave_seeds() {
  // Adds four bytes: the place, then the value, each with the low byte first. The record number is
  // the lowest bit of the place, so it must be 0 or 1, and the word must be below 32768. Record 0,
  // word 11960, value 0x0203 gives 23920 = 0x5D70: 70 5D 03 02.
  auto patch = [](std::string& s, int32_t record, int32_t word, int32_t value) {
    const int32_t where = word << 1 | record;
    for (int32_t v : {where & 0xff, where >> 8 & 0xff, value & 0xff, value >> 8 & 0xff}) s.push_back(static_cast<char>(v));
  };
  const std::string globals = {0, 0, static_cast<char>(0xff), 0x0f};  // globals 0..4095
  // The length 2 must be given, since the literal has a zero byte in it and would end there.
  std::string used = std::string("\x04\x00", 2) + globals;  // version 3, map 1, 8-bit layout
  patch(used, 0, 11960, 0x0203);                            // inventory slot 3
  patch(used, 1, 5013 + 7, -5);                             // global 7 low
  patch(used, 1, 6513 + 7, 1);                              // global 7 high
  patch(used, 1, 7538 + 2, 9);                              // global 1026
  seed("oldsave", "used-8bit", used);
  std::string wide = std::string("\x00\x03", 2) + globals;  // 16-bit layout, pictures kept
  patch(wide, 0, 14800, 4);
  patch(wide, 0, 14801, 2);
  patch(wide, 1, 13680, 5);
  patch(wide, 1, 13681, 1);
  patch(wide, 1, 6038, 1);  // riding
  patch(wide, 1, 6043, 7);
  seed("oldsave", "used-16bit", wide);
  seed("oldsave", "version-2", std::string("\x01\x00", 2) + globals);
  seed("oldsave", "empty", std::string("\x02\x00", 2) + globals);
}

// ---- Whole games: the demo game's lumps under the archinym "quest"

using Lumps = std::vector<std::pair<std::string, std::string>>;

Lumps demo_lumps() {
  const GameBuilder demo = demo_game();
  const std::string prefix = std::string(kDemoArchinym) + ".";
  Lumps lumps;
  for (const std::string& name : demo.lump_names()) {
    // The archinym lump holds the name that the others are called by, so it is made anew for
    // "quest" instead of copied; otherwise the renamed lumps wouldn't fit it.
    if (name == "archinym.lmp") {
      lumps.push_back({name, archinym_crlf_lump("quest", "TARNWICK demo")});
      continue;
    }
    // rfind with position 0 looks at the start of the name alone, so this asks whether the name
    // begins with the prefix. Lumps without it, such as general.reld, keep their names.
    const std::string renamed = name.rfind(prefix, 0) == 0 ? "quest." + name.substr(prefix.size()) : name;
    lumps.push_back({renamed, demo.lump_bytes(name)});
  }
  return lumps;
}

void game_seeds() {
  const Lumps demo = demo_lumps();
  // A lump missing from the target's table is reported here by name, so that an addition to the
  // demo game can't be left out of the seeds unseen.
  for (const auto& lump : demo)
    if (std::find(kGameLumps.begin(), kGameLumps.end(), lump.first) == kGameLumps.end())
      fail("the game-load target has no number for the demo's " + lump.first);
  seed("gameload", "demo", encode_lump_chunks(kGameLumps, demo));

  const std::string map = encode_lump_chunks(kMapLumps, demo);
  seed("mapentry", "demo-map", map);
  // The same map twice with a byte 0xFF between, so the second set of lumps follows the first in
  // one input.
  seed("mapentry", "demo-map-saved-again", map + '\xFF' + map);

  // The lowest two bits are the formation, here 0, and the ticks lie above them: 7 << 2 = 28.
  constexpr uint8_t kFormation0SevenTicks = 7 << 2;
  seed("battle", "demo-slime", std::string(1, static_cast<char>(kFormation0SevenTicks)) +
                                   encode_lump_chunks(kBattleLumps, demo));

  for (const auto& [name, tree] : rsav::variants()) seed("previews", name + ".rsav", reload_lump(tree));

  // One call of each command, with the arguments 1, 0 and 2.
  for (int32_t id = 0; id < kScriptCommandCount; ++id) {
    // The command's number with the low byte first, then the count of arguments. Command 300 gives
    // 2C 01 03, and three 16-bit arguments make it 9 bytes in all.
    std::string call = {static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), 3};
    for (int32_t arg : {1, 0, 2}) call += le16(static_cast<uint16_t>(arg));
    seed("commands", "command-" + std::to_string(id), call);
  }
}

// ---- A game in play: the full demo game's lumps, the files around it

// The bytes of a seed already written for another target ("" when missing).
std::string seed_bytes(const std::string& target, const std::string& name) {
  // Reads what an earlier function of this run wrote, so the order of the calls in main matters.
  std::ifstream in(out_root + "/" + target + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string bytes_of(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// One lumped-archive entry: the name, its 0, the PDP-endian length, the data.
std::string archive_lump(const std::string& name, const std::string& data) {
  // The length is stored with its high 16 bits first and each half with the low byte first:
  // 0x00012345 becomes 01 00 45 23.
  const uint32_t n = static_cast<uint32_t>(data.size());
  return name + '\0' + static_cast<char>(n >> 16 & 0xFF) + static_cast<char>(n >> 24) +
         static_cast<char>(n & 0xFF) + static_cast<char>(n >> 8 & 0xFF) + data;
}

void play_seeds() {
  const GameBuilder full = full_demo_game();
  const std::string prefix = std::string(kDemoArchinym) + ".";
  Lumps lumps;
  for (const std::string& name : full.lump_names())
    lumps.push_back({name.rfind(prefix, 0) == 0 ? "quest." + name.substr(prefix.size()) : name, full.lump_bytes(name)});
  // Answers with an empty string for a name the game doesn't have. The loops below use that to
  // leave such lumps out.
  auto lump = [&](const std::string& name) {
    for (const auto& l : lumps)
      if (l.first == name) return l.second;
    return std::string();
  };

  // Reloads: each lump as the game has it, then all at once.
  Lumps reloadable;
  for (const char* name : kReloadLumps)
    if (!lump(name).empty()) reloadable.push_back({name, lump(name)});
  // One seed for each lump, so an input that fails points to a single reload; the seed "all" below
  // has them together.
  for (const auto& l : reloadable) {
    const std::string chunk = encode_lump_chunks(kReloadLumps, {l});
    seed("lumpreload", l.first, std::string(1, static_cast<char>(kReloadScriptsAtOnce | 2)) + chunk);
  }
  seed("lumpreload", "all", std::string(1, '\x01') + encode_lump_chunks(kReloadLumps, reloadable));

  // Save slots: every hand-made save in every use.
  for (const auto& [name, tree] : rsav::variants()) {
    const std::string file = reload_lump(tree);
    for (uint8_t mode = 0; mode < kLoadSlotModes; ++mode) {
      // This use reads the old save format, which the RELOAD documents aren't in, so it gets a
      // seed of its own after the loop.
      if (mode == slotOldFile) continue;
      seed("loadslot", std::to_string(mode) + "-" + name, std::string{static_cast<char>(mode), 1} + file);
    }
  }
  seed("loadslot", "4-old-empty", std::string{static_cast<char>(slotOldFile), 0} + std::string(64, '\0'));

  // Shops: the trader's records with keys for its menu, buying, selling, the inn.
  Lumps shop;
  for (const char* name : kShopLumps)
    if (!lump(name).empty()) shop.push_back({name, lump(name)});
  const std::string shop_chunks = encode_lump_chunks(kShopLumps, shop);
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> walks = {
      {"menu", {}},
      {"buy", {5, 5, 2, 5, 5, 6, 6}},
      {"buy-many", {5, 4, 4, 4, 5, 2, 5, 4, 5, 6}},
      {"sell", {2, 5, 5, 2, 5, 5, 6}},
      {"hire", {2, 2, 5, 5, 6}},
      {"third", {2, 2, 2, 5, 5, 5, 6}},
  };
  // Each walk is tried in two shops. The input is the shop, the count of keys, the keys, then the
  // lumps: "buy" in shop 1 starts 1, 7, 5, 5, 2.
  for (const auto& [name, keys] : walks)
    for (int shop_no = 0; shop_no < 2; ++shop_no)
      seed("shops", name + "-" + std::to_string(shop_no),
           std::string{static_cast<char>(shop_no), static_cast<char>(keys.size())} + bytes_of(keys) + shop_chunks);

  // The teleport tool: map 1 or 2 picked, a calm while its data loads, then
  // a position picked and the party sent there; the demo's own lumps of those
  // maps, or none.
  Lumps teleport;
  for (const char* name : kTeleportLumps)
    if (!lump(name).empty()) teleport.push_back({name, lump(name)});
  const std::string teleport_chunks = encode_lump_chunks(kTeleportLumps, teleport);
  for (int map = 1; map <= 2; ++map) {
    // Round brackets, so this is map copies of the key 4; curly ones would make a list of the two
    // numbers. For map 2 the whole walk is 2 + 6 + 6 = 14 keys.
    std::vector<uint8_t> keys(static_cast<size_t>(map), 4);  // Right
    keys.insert(keys.end(), 6, 0);                           // the load's calm
    for (uint8_t k : {11, 11, 5, 4, 2, 5}) keys.push_back(k);  // zoom in, pick, move, send
    // The walk is the same with and without lumps, so the tool also runs where nothing is there to
    // load.
    for (int with_lumps = 0; with_lumps < 2; ++with_lumps)
      seed("teleport", "map-" + std::to_string(map) + (with_lumps ? "-lumps" : ""),
           std::string(1, static_cast<char>(keys.size())) + bytes_of(keys) + (with_lumps ? teleport_chunks : ""));
  }

  // The browser: one file of each kind it checks, with Down pressed along them.
  const std::string browse_txt = lump("browse.txt");
  // The image seeds start with a mode byte that isn't part of the file, so substr(1) takes it off;
  // it throws on an empty string, so those seeds must exist by now. The WAV has no samples: its 36
  // counts "WAVE", 24 bytes of format chunk and 8 of data header.
  const Lumps files = {
      {"a.rpg", archive_lump("archinym.lmp", "quest\r\nTARNWICK demo\r\n") + archive_lump("browse.txt", browse_txt)},
      {"b.rpgdir/browse.txt", browse_txt},
      {"c.bmp", seed_bytes("bmp", "0-8bit.bmp").substr(1)},
      {"d.png", seed_bytes("png", "0-4bit.png").substr(1)},
      {"e.jpg", seed_bytes("jpeg", "0-colour.jpg").substr(1)},
      {"g.mas", lump("quest.mas")},
      {"h.reld", lump("general.reld")},
      {"i.slice", seed_bytes("slicetypes", "all.slice")},
      {"k.rsav", reload_lump(rsav::variants().front().second)},
      {"l.txt", "# scripts\ninclude, demo.txt\nscript, hello, begin\nend\n"},
      {"o.tilemap", tilemap_file(pattern_layers(4, 3, 2))},
      {"p.wav", "RIFF" + le32(36) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(1) + le32(11025) + le32(11025) +
                    le16(1) + le16(8) + "data" + le32(0)},
      {"q.ogg", "OggS" + std::string(60, '\0')},
      {"t.bam", seed_bytes("bam2mid", "every-command.bam")},
      {"x.bmp", seed_bytes("bmp", "0-24bit.bmp").substr(1)},
  };
  for (const auto& f : files)
    if (f.second.empty()) fail("the browser's seed file " + f.first + " came out empty");
  const std::string browse_chunks = encode_lump_chunks(kBrowseFiles, files);
  // Twelve times the key 2, not a list of 12 and 2, because of the round brackets.
  const std::vector<uint8_t> down(12, 2);
  for (int kind = 0; kind < 12; ++kind)
    seed("browse", "kind-" + std::to_string(kind),
         std::string{static_cast<char>(kind), static_cast<char>(down.size())} + bytes_of(down) + browse_chunks);
  // The text import (kind 12; + 128 on a text, Enter answering "Append"):
  // Down to each entry in turn, then Enter on it.
  for (int downs = 0; downs < 8; ++downs)
    for (int on_text = 0; on_text < 2; ++on_text) {
      // With two steps down on a text the keys are 5, 2, 2, 5 and the first byte is 12 + 128 =
      // 140; without the text the leading 5 and the 128 are absent.
      std::vector<uint8_t> keys;
      if (on_text) keys.push_back(5);
      keys.insert(keys.end(), static_cast<size_t>(downs), 2);
      keys.push_back(5);
      seed("browse", "import-" + std::to_string(downs) + (on_text ? "-append" : ""),
           std::string{static_cast<char>(12 + 128 * on_text), static_cast<char>(keys.size())} + bytes_of(keys) +
               browse_chunks);
    }

  // The slice editor: a collection, another to import, lookup names.
  const Lumps slice_files = {
      {"open.slice", seed_bytes("slicetypes", "all.slice")},
      {"import.slice", reload_lump(Tree{"", {Tree{"type", "Container"}, Tree{"w", 100}, Tree{"h", 60}}})},
      {"slicelookup.txt", "\nmy_box\nmy_text\n"},
  };
  const std::string slice_chunks = encode_lump_chunks(kSliceFiles, slice_files);
  // The editor's first updates go to its set-up: the keys start after them.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> edits = {
      {"leave", {}},
      {"file-row", {0, 0, 2, 5}},
      {"second-row", {0, 0, 2, 2, 5}},
      {"add-then-leave", {0, 0, 2, 2, 2, 11, 6}},
      {"export", {0, 0, 13}},
      {"delete", {0, 0, 2, 2, 2, 10, 6}},
  };
  // Six walks with three sets of options give 18 seeds. The options are part of the name in
  // decimal, which keeps the three apart.
  for (const auto& [name, keys] : edits)
    for (uint8_t options : {uint8_t{0}, uint8_t{kSliceFileChanges | kSliceSaveYes}, uint8_t{kSliceImportCancelled | kSliceGroup0}})
      seed("slicefiles", name + "-" + std::to_string(options),
           std::string{static_cast<char>(options), static_cast<char>(keys.size())} + bytes_of(keys) + slice_chunks);
}

// ---- The start: the editor's handshake and the command line

void start_seeds() {
  // The three lines are the version, the game and the working folder. The seeds below change the
  // byte in front or spoil one of the lines.
  const std::string hello = "V TARNWICK,4,0,0.1.0\nG /games/quest.rpgdir\nW .\n";
  seed("slave", "handshake", std::string(1, '\0') + hello);
  seed("slave", "handshake-messages",
       std::string(1, '\0') + hello + "M quest.gen\nCM 3\nPAL 2\nP\nSCREEN STOP\nX unknown\nQ\n");
  seed("slave", "old-protocol", std::string(1, '\0') + "V TARNWICK,3\nG x\nW .\n");
  seed("slave", "no-folder", std::string(1, '\0') + "V TARNWICK,4,0,other\nG x\nW ./missing\n");
  seed("slave", "open-folder", std::string(1, '\1') + hello);
  seed("slave", "no-channel", std::string(1, '\2') + hello);
  // The target names the game and the working folder.
  seed("slave", "load-same-version", std::string(1, '\4') + "V TARNWICK,4,0," + short_version + "\nM demo.gen\n");
  // The seed before this takes the version from the running build, so it matches whatever that is;
  // this one names a fixed version in its place.
  seed("slave", "load-other-version", std::string(1, '\4') + "V TARNWICK,4,0,0.0.1\nM demo.gen\nCM 3\nQ\n");

  auto cmdline = [](const std::string& replay, const std::string& file, const std::vector<std::string>& args) {
    // Layout: the replay's length in 16 bits, the replay, the argument file, then each argument
    // behind a zero byte. With no replay, "-w\n" and the arguments a and b this is 00 00, "-w\n",
    // 00, a, 00, b. The file's text must have no zero byte, or its end would be taken for an
    // argument.
    std::string out = le16(static_cast<uint16_t>(replay.size())) + replay + file;
    for (const std::string& a : args) out += '\0' + a;
    return out;
  };
  const std::string twk = seed_bytes("twkkeys", "typing.twkkeys");
  seed("cmdline", "options", cmdline("", "-errlvl\n5\n-autotest\n-scriptlog\n", {"-debugkeys", "-autosnap", "10",
                                                                                 "quest.rpg", "--nojoy", "-maxfps", "30"}));
  seed("cmdline", "engine", cmdline("", "-runfast\n-giffps\n15\n-recordoverlays\n-hideoverlays\n-showkeys\n",
                                    {"-showmouse", "-nonumpad", "-native-kbd", "-input-debug", "-logslow", "-w"}));
  seed("cmdline", "record", cmdline("", "", {"-recordinput", "out.twk", "-errlvl", "-gfx", "sdl2", "-f"}));
  // Falls back to 16 zero bytes when the recording couldn't be made, so the option is still given
  // a file with something in it.
  seed("cmdline", "replay", cmdline(twk.empty() ? std::string(16, '\0') : twk, "-replayinput\nin.twk\n", {"-rawexx"}));
  seed("cmdline", "slave", cmdline("", "", {"-slave", "editor.sock"}));
  seed("cmdline", "upgrade", cmdline("", "-full-upgrade\n", {"-autosnap", "x", "folder"}));
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  out_root = argv[1];
  std::error_code ec;
  // Also makes out_root itself. The log is pointed there before any seed is made, because the
  // engine's writers that run below may write to it.
  fs::create_directories(out_root + "/log", ec);
  log_dir = out_root + "/log/";
  log_buffering = false;

  // The order matters towards the end: play_seeds reads back seeds of bam_seeds, graphics_seeds
  // and image_file_seeds, and start_seeds the recording of twkkeys_seeds. They must stay behind
  // those.
  reload_seeds();
  lumpfile_seeds();
  record_and_bsave_seeds();
  ini_seeds();
  twkkeys_seeds();
  bam_seeds();
  gamedata_seeds();
  map_seeds();
  graphics_seeds();
  sprite_seeds();
  record_seeds();
  hero_seeds();
  image_file_seeds();
  font_seeds();
  palfile_seeds();
  small_lump_seeds();
  text_file_seeds();
  channel_and_http_seeds();
  script_seeds();
  upgrade_seeds();
  savegame_seeds();
  oldsave_seeds();
  game_seeds();
  play_seeds();
  start_seeds();
  // Reached even after failures, so the folder holds every seed that could be made, and the caller
  // must look at the exit code to know whether it is complete.
  return failures ? 1 : 0;
}
