/*
 * Checks that a hero definition survives both of its stored forms, the node tree in heroes.reld
 * and the fixed-layout ".dt0" record, and that damaged or missing data ends in known values. The
 * fixture sets the game's hero and element counts, packs lumps into a test game folder, and the
 * tests then load, save and compare definitions. A load looks in heroes.reld first, then in the
 * ".dt0" lump, and otherwise gives the blank hero, so which lumps a test writes decides which
 * reader runs. Comparisons go through expect_same_fields where the node trees may differ.
 */
#include "gamedata/heroes.h"

#include "formats/reloadext.h"
#include "gamedata/names.h"
#include "gamedatatest.h"
#include "support/herolumps.h"
#include "util/vector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

using namespace RELOAD;

// GoogleTest calls this to show a hero when a comparison fails, finding it by the argument's type,
// so it stands outside the unnamed namespace below. The node tree is not printed: two heroes that
// differ just there print the same text.
void PrintTo(const HeroDefinition& h, std::ostream* os) {
  *os << "{\"" << h.name << "\" pics " << h.battle_sprite << "/" << h.battle_palette << " " << h.walkabout_sprite
      << "/" << h.walkabout_palette << " " << h.portrait_sprite << "/" << h.portrait_palette << " lev "
      << h.default_level << " exp " << h.exp_mult << " wep " << h.default_weapon << " stats";
  for (int i = 0; i < kHeroStats; ++i) *os << " " << h.stats_at_zero[i] << ".." << h.stats_at_max[i];
  *os << " spells";
  // Empty spell slots are skipped to keep a failure message readable. An entry such as 0:23=6,4 is
  // list 0, slot 23, with the stored attack and learned numbers.
  for (int l = 0; l < kSpellLists; ++l)
    for (int s = 0; s < kSpellSlots; ++s)
      if (h.spells[l][s].attack || h.spells[l][s].learned)
        *os << " " << l << ":" << s << "=" << h.spells[l][s].attack << "," << h.spells[l][s].learned;
  *os << " el";
  // Prints an element when its multiplier is away from the blank 1.0 or it has a counterattack.
  for (int e = 0; e < kMaxElements; ++e)
    if (h.elementals[e] != 1.0f || h.elemental_counterattacks[e]) *os << " " << e << "=" << h.elementals[e]
                                                                        << "/" << h.elemental_counterattacks[e];
  *os << " counters " << h.nonelemental_counterattack;
  for (int32_t c : h.stat_counterattacks) *os << "," << c;
  *os << " bits " << h.bits[0] << "," << h.bits[1] << "," << h.bits[2] << " lists";
  for (int l = 0; l < kSpellLists; ++l) *os << " \"" << h.list_names[l] << "\"/" << h.list_types[l];
  *os << " tags " << h.have_hero_tag << "," << h.is_alive_tag << "," << h.is_leader_tag << "," << h.is_active_tag
      << " checks";
  for (const TagRangeCheck& c : h.checks) *os << " " << c.kind << ":" << c.tag << "@" << c.min << "-" << c.max;
  *os << " maxlen " << h.max_name_length << " hands " << h.hand_a.x << "," << h.hand_a.y << " " << h.hand_b.x
      << "," << h.hand_b.y << "}";
}

namespace {

// Every field away from its blank value, within what both formats hold.
HeroDefinition full_hero() {
  HeroDefinition h;
  h.name = "Aldric";
  h.battle_sprite = 3;   h.battle_palette = 0;
  h.walkabout_sprite = 4; h.walkabout_palette = 12;
  h.portrait_sprite = 5; h.portrait_palette = -1;
  h.default_level = 7;
  h.exp_mult = 0.35;
  h.default_weapon = 9;
  for (int i = 0; i < kHeroStats; ++i) {
    h.stats_at_zero[i] = 10 + i;
    h.stats_at_max[i] = 500 + 7 * i;
  }
  // Both numbers are stored one up, which leaves 0 free for "no attack" and "from an item". So {6,
  // 4} is attack 5 learned at level 3.
  h.spells[0][0] = {5, 0};    // from an item
  h.spells[0][23] = {6, 4};   // at level 3
  h.spells[3][10] = {1, 1};   // attack 0 at level 0
  // 0.5 and -1.25 have exact float forms, so they can be compared with == after a round trip.
  // Element 7 is the last of the fixture's 8; a multiplier set past the game's count would be
  // written to the ".dt0" record as 1.0.
  h.elementals[0] = 0.5f;
  h.elementals[7] = -1.25f;
  h.elemental_counterattacks[2] = 8;
  h.nonelemental_counterattack = 3;
  h.stat_counterattacks[11] = 4;
  // Bit numbers run on from word to word, 16 to a word, so subtracting 16 gives the place inside
  // bits[1].
  h.bits = {0, 1 << (kHeroBitRenameOnAdd - 16) | 1 << (kHeroBitHideEmptyLists - 16), 0};
  h.list_names = {"Magic", "", "Tech", "Wild"};
  h.list_types = {0, 1, 0, 2};
  h.have_hero_tag = 20; h.is_alive_tag = 21; h.is_leader_tag = 22; h.is_active_tag = 23;
  // The numbers are kind, tag, min and max. Kind 1 is the "level" range, and the negative tag
  // checks that the sign is kept.
  h.checks = {{1, 30, 1, 10}, {1, -31, 50, 99}};
  h.max_name_length = 8;
  h.hand_a = {-3, 14};
  h.hand_b = {6, -2};
  return h;
}

// The fields the ".dt0" record leaves out, as a load from it gives them.
HeroDefinition as_dt0_holds(HeroDefinition h) {
  // 0.2 is the blank hero's value. The hero comes in by value, so the caller's definition keeps
  // its own fields.
  h.exp_mult = 0.2;
  h.elemental_counterattacks.fill(0);
  h.nonelemental_counterattack = 0;
  h.stat_counterattacks.fill(0);
  h.checks.clear();
  return h;
}

// a == b apart from their node trees.
void expect_same_fields(HeroDefinition a, HeroDefinition b) {
  // A loaded hero carries a copy of its stored node, which a hand-built one lacks, so both trees
  // are made blank before comparing. The parameters are copies: a test can still save the loaded
  // hero with its real tree afterwards.
  CREATE_BLANK_HERO_RELD(a, 0);
  CREATE_BLANK_HERO_RELD(b, 0);
  EXPECT_EQ(a, b);
}

// Game state shared by the tests: heroes 0 to 5 are in bounds and 8 elements are in use. Tests
// that need other limits change gen before they build or save a hero.
class HeroesTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    gamedata_game.gen[genHighestHero] = 5;
    gamedata_game.gen[genNumElements] = 8;
  }
  // An empty string leaves that lump out of the game, which is how a test picks the reader: with
  // no heroes.reld the load falls to the ".dt0" lump, and with neither it gives the blank hero.
  void write_heroes(const std::string& reld, const std::string& dt0 = "") {
    GameBuilder game;
    if (!reld.empty()) game.add_lump("heroes.reld", reld);
    if (!dt0.empty()) game.add_lump("quest.dt0", dt0);
    // binsize.bin is a table of record sizes indexed by constants such as binDT0. The ".dt0"
    // reader steps by this size, so it has to agree with the size the lump was built with.
    std::vector<int32_t> sizes(11, 0);
    sizes[binDT0] = kDt0RecordBytes;
    game.add_lump("fixbits.bin", fixbits_lump({15})).add_lump("binsize.bin", binsize_lump(sizes));
    write_game(game);
  }
  // A game whose heroes.reld holds one hero 0 with these children.
  HeroDefinition load_node(const std::vector<Tree>& children) {
    // Naming std::vector<Tree> picks the overload of heroes_reld_lump that takes raw nodes, which
    // can hold children a definition could not produce.
    write_heroes(heroes_reld_lump(std::vector<Tree>{Tree{"hero", 0, children}}));
    HeroDefinition h;
    LOADHERODATA(h, 0);
    return h;
  }
};

TEST_F(HeroesTest, BlankHeroHasTheDefaultBattleMenu) {
  const HeroDefinition h;
  EXPECT_EQ(h.battle_palette, -1);
  EXPECT_EQ(h.walkabout_palette, -1);
  EXPECT_EQ(h.portrait_palette, -1);
  EXPECT_EQ(h.exp_mult, 0.2);
  EXPECT_EQ(h.elementals[63], 1.0f);
  ASSERT_NE(h.reld, nullptr);
  EXPECT_EQ(GETINTEGER(h.reld), -1);
  Node* menus = GETCHILDBYNAME(h.reld, "battle_menus");
  // This must stop the test on failure: the loop below indexes kinds with k, and a seventh menu
  // would read past the array.
  ASSERT_EQ(NUMCHILDREN(menus), 6);
  const char* kinds[] = {"weapon", "spells", "spells", "spells", "spells", "items"};
  int k = 0;
  for (Node* menu = FIRSTCHILD(menus); menu; menu = NEXTSIBLING(menu), ++k) {
    Node* kind = FIRSTCHILD(GETCHILDBYNAME(menu, "kind"));
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(NODENAME(kind), kinds[k]);
    // Menus 1 to 4 are the spell lists, and their kind node holds the list number: menu 1 has list
    // 0, menu 4 has list 3.
    if (k >= 1 && k <= 4) {
      EXPECT_EQ(GETINTEGER(kind), k - 1);
    }
  }
  EXPECT_NE(GETCHILDBYNAME(h.reld, "stat_options"), nullptr);

  // Copies own their nodes.
  HeroDefinition copy = h;
  // The pointers differ while the heroes are equal, so == can't be comparing the trees by address.
  EXPECT_NE(copy.reld, h.reld);
  EXPECT_EQ(copy, h);
}

TEST_F(HeroesTest, HeroesReldRoundTripsByteForByte) {
  // Ids 0 and 2 leave a gap, so hero 2 is the second node in the file. Finding it shows that
  // lookup goes by the id and not by the position.
  const std::string first = heroes_reld_lump({{0, HeroDefinition()}, {2, full_hero()}});
  write_heroes(first);
  HeroDefinition h;
  LOADHERODATA(h, 2);
  expect_same_fields(h, full_hero());
  HeroDefinition blank;
  LOADHERODATA(blank, 0);
  // Stored default_level 0 of the blank hero is written and read back.
  expect_same_fields(blank, HeroDefinition());
  // The loaded heroes (whose nodes are copies of the stored ones) write the same bytes.
  EXPECT_EQ(heroes_reld_lump({{0, blank}, {2, h}}), first);
}

// The parsed file is kept between loads, but not past a change on disk: a
// lump replaced by another program, a hero saved, the files removed.
TEST_F(HeroesTest, AKeptHeroesFileFollowsTheFileOnDisk) {
  HeroDefinition aldric = full_hero();
  write_heroes(heroes_reld_lump({{2, aldric}}));
  HeroDefinition h;
  LOADHERODATA(h, 2);
  EXPECT_EQ(h.name, "Aldric");

  HeroDefinition other = aldric;
  // "Bertha" has as many letters as "Aldric", so the new lump has the same length and the file's
  // size does not give the change away.
  other.name = "Bertha";
  const std::string path = game_file("heroes.reld");
  {
    // The inner block closes the stream, so the bytes are written out before the rename puts the
    // new file in place of the one already parsed.
    std::ofstream out(path + ".new", std::ios::binary);
    out << heroes_reld_lump({{2, other}});
  }
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
  LOADHERODATA(h, 2);
  EXPECT_EQ(h.name, "Bertha");

  other.name = "Cedric";
  SAVEHERODATA(other, 2);
  LOADHERODATA(h, 2);
  EXPECT_EQ(h.name, "Cedric");

  std::filesystem::remove(path);
  // Left in place, this lump would supply "Cedric" again once heroes.reld is gone, and the blank
  // hero would not be reached.
  std::filesystem::remove(game_file("quest.dt0"));  // the other form SAVEHERODATA wrote
  LOADHERODATA(h, 2);
  EXPECT_EQ(h.name, "");
}

// A party load asks for the same heroes at every load: a read that logged
// nothing is kept with the parsed file, one that logged reads (and logs) again,
// and a file changed on disk is read again.
TEST_F(HeroesTest, KeptHeroFieldsLogAgainAndFollowTheFile) {
  // Hero 0 reads without a log line. Hero 1 has a child the reader doesn't know, so it logs at
  // each read and its fields must not be served silently from the kept copy.
  const auto reld = [](const std::string& name) {
    return heroes_reld_lump(std::vector<Tree>{Tree{"hero", 0, {Tree{"name", name}, Tree{"default_level", 4}}},
                                              Tree{"hero", 1, {Tree{"name", "Odd"}, Tree{"colour", 3}}}});
  };
  write_heroes(reld("Clean"));
  // Reading once before the loop means that even round 0 can be answered from the kept fields.
  // Each round has its own LogWatch, so a line logged in round 0 can't satisfy round 1.
  HeroDefinitionFields first;
  load_hero_fields(first, 0);
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LogWatch log;
    HeroDefinitionFields clean, odd;
    load_hero_fields(clean, 0);
    load_hero_fields(odd, 1);
    EXPECT_TRUE(clean == first);
    EXPECT_EQ(clean.name, "Clean");
    EXPECT_EQ(clean.default_level, 4);
    EXPECT_EQ(odd.name, "Odd");
    EXPECT_TRUE(log.has("in load_hero_from_reload: unexpected node hero:/colour"));
  }

  const std::string path = game_file("heroes.reld");
  {
    std::ofstream out(path + ".new", std::ios::binary);
    out << reld("Fresh");
  }
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
  HeroDefinitionFields fresh;
  load_hero_fields(fresh, 0);
  EXPECT_EQ(fresh.name, "Fresh");
}

TEST_F(HeroesTest, Dt0RoundTripsAtBothRecordSizes) {
  // A record is 602 bytes of fixed fields followed by 4-byte multipliers: 858 holds all 64 (602 +
  // 256), while 636 leaves 34 bytes, room for 8.
  for (int32_t size : {858, 636}) {
    SCOPED_TRACE(size);
    const std::string dt0 = dt0_lump({full_hero(), HeroDefinition(), full_hero()}, size);
    // Three records back to back: 2574 bytes at size 858 and 1908 at size 636.
    ASSERT_EQ(dt0.size(), static_cast<size_t>(2 * size + std::min(size, 858)));
    std::vector<int32_t> sizes(11, 0);
    sizes[binDT0] = size;
    write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.dt0", dt0));
    HeroDefinition h;
    // Hero 2 starts at twice the record size, so a reader using the wrong size would land in the
    // middle of a record.
    LOADHERODATA(h, 2);
    // One expectation serves both sizes because full_hero sets no multiplier past element 7, the
    // last that the short record holds.
    expect_same_fields(h, as_dt0_holds(full_hero()));
    // The loaded hero writes the same record again.
    EXPECT_EQ(dt0_lump({h, HeroDefinition(), h}, size), dt0);
  }
}

// A ".dt0" record of random values in every field, 64 multipliers.
std::string random_dt0_record(uint32_t seed) {
  // The seed alone decides the record, so a failing one can be built again. It has 301 words of 2
  // bytes, then 64 floats, 858 bytes in total.
  std::mt19937 rng(seed);
  std::vector<int16_t> w(301);
  for (int16_t& v : w) v = static_cast<int16_t>(rng());
  // Writes a length word and then one character per word. The words past the length are set to
  // zero, as random leftovers there are not part of the string and could not come back from a
  // save.
  auto text = [&](int32_t at, int32_t maxlen) {
    const int32_t length = static_cast<int32_t>(rng() % (maxlen + 1));
    w[at] = static_cast<int16_t>(length);
    for (int32_t i = 0; i < maxlen; ++i) w[at + 1 + i] = static_cast<int16_t>(i < length ? rng() % 256 : 0);
  };
  text(0, 16);
  // Each list name takes 11 words, the length and 10 characters, so the four start at words 243,
  // 254, 265 and 276.
  for (int32_t l = 0; l < kSpellLists; ++l) text(243 + 11 * l, 10);
  std::string rec;
  for (int16_t v : w) rec += le16(static_cast<uint16_t>(v));
  // Real numbers are drawn here instead of random bits, which could form a NaN. A NaN is not equal
  // to itself, and the comparison of the two loads would fail.
  std::uniform_real_distribution<float> multiplier(-4.0f, 4.0f);
  for (int32_t e = 0; e < kMaxElements; ++e) {
    const float f = multiplier(rng);
    uint32_t u;
    std::memcpy(&u, &f, 4);
    rec += le32(u);
  }
  return rec;
}

TEST_F(HeroesTest, Dt0RandomRecordsLoadAndSaveBackTheSameBytes) {
  // Multipliers past the game's element count are saved as 1.0, so all 64 must be in use for the
  // random ones to come back.
  gamedata_game.gen[genNumElements] = 64;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const std::string dt0 = random_dt0_record(seed);
    ASSERT_EQ(dt0.size(), static_cast<size_t>(kDt0RecordBytes));
    write_heroes("", dt0);
    HeroDefinition h;
    LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 0);
    SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", h, 0);
    // A saved file can still be open at this point. Closing it first makes the finished bytes
    // visible to the plain read that follows.
    close_lazily_closed_files();
    EXPECT_EQ(read_file_bytes(lumpprefix + ".dt0"), dt0);
    HeroDefinition again;
    LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", again, 0);
    expect_same_fields(again, h);
  }
}

TEST_F(HeroesTest, Dt0Layout) {
  HeroDefinition h = full_hero();
  // Four characters longer than the record has room for, to show where the name is cut.
  h.name = std::string(20, 'N');
  const std::string dt0 = dt0_lump({h});
  // Joins two bytes, low one first. The low byte goes through uint8_t because a negative char
  // would fill the high half with ones. Bytes FE FF give 0xFFFE, which as int16_t is -2, the value
  // expected at word 300.
  auto word = [&](int w) { return static_cast<int16_t>(static_cast<uint8_t>(dt0[2 * w]) | dt0[2 * w + 1] << 8); };
  EXPECT_EQ(word(0), 16);  // the name cut to 16
  EXPECT_EQ(word(16), 'N');
  // The two stat tables are interleaved: each stat has its level-0 word followed by its
  // maximum-level word.
  EXPECT_EQ(word(23), 10);   // level-0 HP
  EXPECT_EQ(word(24), 500);  // maximum-level HP
  EXPECT_EQ(word(25), 11);   // level-0 MP
  // The have_hero_tag field. Word 300 below is hand_b.y, the last fixed word, which ends at byte
  // 602 where the multipliers begin.
  EXPECT_EQ(word(292), 20);
  EXPECT_EQ(word(300), -2);
  // With 8 elements the multipliers of 8-63 are written as 1.0.
  EXPECT_EQ(dt0.substr(602 + 4 * 8, 4), le32(0x3F800000));
  // 0x3F800000 is the float 1.0.
  EXPECT_EQ(dt0.substr(602 + 4 * 63, 4), le32(0x3F800000));
  EXPECT_EQ(dt0.substr(602, 4), le32(0x3F000000));  // 0.5
}

// Bytes missing from the end of the file read as zeros, not as the blank hero's values. That is
// why a palette becomes 0 instead of -1 and a multiplier 0.0 instead of 1.0.
TEST_F(HeroesTest, Dt0RecordCutShortKeepsWhatTheFileHolds) {
  const std::string dt0 = dt0_lump({full_hero()});
  HeroDefinition h;
  {
    SCOPED_TRACE("inside the name: its first 4 characters, zeros after");
    // Ten bytes are the length word and four characters. The length still says 6, but the two
    // characters that read as zero don't end up in the name.
    write_heroes("", dt0.substr(0, 10));
    LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 0);
    EXPECT_EQ(h.name, "Aldr");
    EXPECT_EQ(h.battle_palette, 0);
    EXPECT_EQ(h.elementals[0], 0.0f);
  }
  {
    SCOPED_TRACE("inside list name 2");
    // List name 2 starts at word 265 with its length, so 536 bytes reach to the end of word 267,
    // its second character. List 3 and the list types lie beyond the cut.
    write_heroes("", dt0.substr(0, 2 * 266 + 4));
    LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 0);
    EXPECT_EQ(h.list_names, (std::array<std::string, 4>{"Magic", "", "Te", ""}));
    EXPECT_EQ(h.list_types, (std::array<int32_t, 4>{}));
  }
  {
    SCOPED_TRACE("inside multiplier 3: its low half alone, then zeros");
    // Multiplier 3 is 1.0, or 0x3F800000, whose low half is zero. With the high half cut off, the
    // whole value reads as 0.0.
    write_heroes("", dt0.substr(0, kDt0FixedBytes + 4 * 3 + 2));
    LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 0);
    EXPECT_EQ(h.hand_b, full_hero().hand_b);
    EXPECT_EQ(h.elementals[0], 0.5f);
    EXPECT_EQ(h.elementals[2], 1.0f);
    for (int32_t e = 3; e < 8; ++e) EXPECT_EQ(h.elementals[e], 0.0f) << e;
    EXPECT_EQ(h.elementals[8], 1.0f);  // past the game's elements
  }
}

TEST_F(HeroesTest, Dt0WriteStaysInsideAShortRecord) {
  // Records of 636 bytes hold 8 multipliers; the other 56 would overwrite
  // the start of the next hero.
  HeroDefinition second = full_hero();
  second.name = "Second";
  const std::string dt0 = dt0_lump({HeroDefinition(), second}, 636);
  std::vector<int32_t> sizes(11, 0);
  sizes[binDT0] = 636;
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.dt0", dt0)
                 .add_lump("fixbits.bin", fixbits_lump({15})));
  // Written in full, record 0 would be 858 bytes long and run 222 bytes into record 1, which
  // starts at byte 636 with the hero's name.
  SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", full_hero(), 0);
  close_lazily_closed_files();
  HeroDefinition h;
  LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 1);
  EXPECT_EQ(h.name, "Second");
  expect_same_fields(h, as_dt0_holds(second));
}

TEST_F(HeroesTest, Dt0RecordTooShortForAHeroIsAnErrorOfTheGame) {
  // binsize.bin is the game's: a record size too small for the fixed fields
  // is damaged data, reported as an error and nothing written, not a bug.
  const std::string dt0 = dt0_lump({HeroDefinition(), full_hero()}, 636);
  std::vector<int32_t> sizes(11, 0);
  // The lump was built with 636-byte records, but the game now claims 90, well under the 602 bytes
  // of fixed fields.
  sizes[binDT0] = 90;
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump(sizes)).add_lump("quest.dt0", dt0)
                 .add_lump("fixbits.bin", fixbits_lump({15})));
  LogWatch log;
  ReportCapture reports;
  SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", full_hero(), 0);
  ASSERT_EQ(reports.reports().size(), 1u);
  EXPECT_EQ(reports.reports()[0].level, errError);
  EXPECT_EQ(reports.only(), "save_hero_as_old_dt0: records of 90 bytes can't hold hero 0");
  EXPECT_FALSE(log.has("(BUG)"));
  close_lazily_closed_files();
  // The bytes are compared with the lump as built, so even a partly written record would show.
  EXPECT_EQ(read_file_bytes(lumpprefix + ".dt0"), dt0);
}

TEST_F(HeroesTest, Dt0OutOfBoundsAndMissing) {
  // Six records, 0 to 5, match the highest hero the fixture sets, so hero 5 is the last good one
  // and 6 the first out of bounds.
  write_heroes("", dt0_lump({full_hero(), full_hero(), full_hero(), full_hero(), full_hero(), full_hero()}));
  LogWatch log;
  HeroDefinition h;
  LOADHERODATA(h, 5);  // gen(genHighestHero)
  EXPECT_EQ(h.name, "Aldric");
  EXPECT_EQ(h.exp_mult, 0.2);
  EXPECT_EQ(NUMCHILDREN(GETCHILDBYNAME(h.reld, "battle_menus")), 6);
  EXPECT_FALSE(log.has("load_hero"));
  LOADHERODATA(h, 6);
  EXPECT_TRUE(log.has("load_hero_from_old_dt0: out of bounds record 6"));
  // h still held Aldric from the load before, so this also shows that a failed load resets the
  // definition instead of leaving old fields in it.
  expect_same_fields(h, HeroDefinition());
  // No lump at all: the blank hero.
  std::filesystem::remove(lumpprefix + ".dt0");
  // The loads above may have left the lump open, and on POSIX systems a removed file can still be
  // read through an open handle.
  close_lazily_closed_files();
  LOADHERODATA(h, 1);
  expect_same_fields(h, HeroDefinition());
}

TEST_F(HeroesTest, HeroMissingFromHeroesReldComesFromDt0) {
  HeroDefinition old = full_hero();
  old.name = "Old";
  write_heroes(heroes_reld_lump({{0, full_hero()}}), dt0_lump({HeroDefinition(), old}));
  LogWatch log;
  HeroDefinition h;
  LOADHERODATA(h, 1);
  EXPECT_EQ(h.name, "Old");
  // Falling back to the ".dt0" lump is ordinary, so nothing about it may be logged.
  EXPECT_FALSE(log.has("hero"));
}

TEST_F(HeroesTest, EmptyHeroNode) {
  const HeroDefinition h = load_node({});
  HeroDefinition expected;
  // A missing default_level loads as -1, while a blank definition has 0. This is why a save has to
  // write the node even for 0, as WrittenTree checks.
  expected.default_level = -1;
  expect_same_fields(h, expected);
  // The loaded tree is a copy of the stored node as it is: the default battle menus of a blank
  // hero are not added to it.
  EXPECT_EQ(NUMCHILDREN(h.reld), 0);
  EXPECT_EQ(GETCHILDBYNAME(h.reld, "battle_menus"), nullptr);
}

TEST_F(HeroesTest, NodeDefaults) {
  const HeroDefinition h = load_node({
      Tree{"appearance", {Tree{"walkabout", {Tree{"pic", 2}}}, Tree{"portrait", {Tree{"pic", 1}, Tree{"pal", 0}}}}},
      Tree{"spell_lists",
           {Tree{"list", 1,
                 {Tree{"use_lmp"}, Tree{"random"},
                  Tree{"spells", {Tree{"spell", 0, {Tree{"attack", 4}, Tree{"itemlearn"}, Tree{"learnlev", 9}}},
                                  Tree{"spell", 1, {Tree{"attack", 4}}}, Tree{"spell", 2}}}}}}},
      Tree{"elements", {Tree{"element", 3}}},
  });
  // What the absent children mean: no pal gives -1, but a stored 0 stays 0. A list with both
  // use_lmp and random is type 2.
  EXPECT_EQ(h.walkabout_sprite, 2);
  EXPECT_EQ(h.walkabout_palette, -1);
  EXPECT_EQ(h.portrait_palette, 0);
  EXPECT_EQ(h.list_types[1], 2);
  // itemlearn wins over learnlev 9, so learned is 0. Without either, the spell is learned at level
  // 0, stored as 1, and a spell node with no children means attack 0, also stored as 1.
  EXPECT_EQ(h.spells[1][0], (HeroSpell{5, 0}));
  EXPECT_EQ(h.spells[1][1], (HeroSpell{5, 1}));
  EXPECT_EQ(h.spells[1][2], (HeroSpell{1, 1}));
  EXPECT_EQ(h.elementals[3], 1.0f);
}

TEST_F(HeroesTest, OddNodesAreLoggedAndSkipped) {
  // The watch has to exist before load_node, since the lines are logged during that load.
  LogWatch log;
  const HeroDefinition h = load_node({
      Tree{"name", "Bad"},
      Tree{"colour", 3},
      Tree{"appearance", {Tree{"shadow"}}},
      Tree{"spell_lists", {Tree{"list", 4}, Tree{"list", 0, {Tree{"spells", {Tree{"spell", 24}, Tree{"spell", -1},
                                                                            Tree{"magic"}}}}}}},
      Tree{"elements", {Tree{"element", 64, {Tree{"damage", 2.0}}}}},
      Tree{"stats_at_zero", {Tree{"stat", 12, {Tree{"value", 5}}}, Tree{"hp", 3}}},
      Tree{"counterattacks", {Tree{"statdamage", {Tree{"stat", 12, {Tree{"attack", 1}}}}},
                              Tree{"elemental", {Tree{"element", 64, {Tree{"attack", 1}}}}},
                              Tree{"stat", 1}}},
      Tree{"tags", {Tree{"checks", {Tree{"range", {Tree{"kind", "level"}, Tree{"tag", 5}, Tree{"min", 1},
                                                    Tree{"max", 2}}},
                                    Tree{"range", {Tree{"kind", "gold"}, Tree{"tag", 6}}},
                                    Tree{"range", {Tree{"kind", "level"}, Tree{"tag", 7}}}}},
                    Tree{"is_dead", 3}}},
  });
  // Two sorts of oddity are covered: child names the reader doesn't know, and known nodes whose
  // ids fall just outside their range, such as list 4 of 0 to 3 and slots 24 and -1 of 0 to 23.
  for (const char* line : {
           "in load_hero_from_reload: unexpected node hero:/colour",
           "in load_hero_from_reload: unexpected node appearance:/shadow",
           "in load_hero_from_reload: unexpected node spells:/magic",
           "in load_hero_from_reload: unexpected node counterattacks:/stat",
           "in load_hero_from_reload: unexpected node tags:/is_dead",
           "in ReadStatsNode: unexpected node stats:/hp",
           "out-of-bounds spell list 4 for hero Bad",
           "out-of-bounds spell slot 24",
           "out-of-bounds spell slot -1",
           "out-of-bounds elemental 64 for hero Bad",
           "ReadStatsNode: unknown stat id 12",
           "out-of-bounds stat 12 for hero Bad counter attacks",
           "out-of-bounds elemental 64 for hero Bad counter attacks",
           "load_hero_from_reload: Unsupported hero tag check range kind \"gold\" for Bad",
       }) {
    EXPECT_TRUE(log.has(line)) << line;
  }
  HeroDefinition expected;
  expected.name = "Bad";
  expected.default_level = -1;
  // The "gold" check between the two is dropped without disturbing its neighbours, and the last
  // one, stored without min and max, gets 0 for both.
  expected.checks = {{1, 5, 1, 2}, {1, 7, 0, 0}};
  expect_same_fields(h, expected);
  // The whole node is kept, odd children too.
  EXPECT_NE(GETCHILDBYNAME(h.reld, "colour"), nullptr);
}

TEST_F(HeroesTest, HandPositions) {
  HeroDefinition h;
  h.hand_a = {1, 2};
  h.hand_b = {30, 40};
  write_heroes(heroes_reld_lump({{0, h}}));
  // The second argument picks the hand: 0 is hand_a and 1 is hand_b.
  EXPECT_EQ(GETHEROHANDPOS(0, 0), (XYPair{1, 2}));
  EXPECT_EQ(GETHEROHANDPOS(0, 1), (XYPair{30, 40}));
  // A battle node without hands.
  write_heroes(heroes_reld_lump(std::vector<Tree>{Tree{"hero", 1, {Tree{"appearance", {Tree{"battle"}}}}}}));
  EXPECT_EQ(GETHEROHANDPOS(1, 1), (XYPair{0, 0}));
}

TEST_F(HeroesTest, WrittenTree) {
  gamedata_game.gen[genNumElements] = 3;
  HeroDefinition h;
  // Unlike the ".dt0" record, the tree has no limit of 16 characters, so the 20 letters must come
  // back whole.
  h.name = std::string(20, 'z');
  h.spells[2][5] = {1, 0};
  h.checks = {{1, 4, 1, 2}, {2, 9, 0, 0}};
  LogWatch log;
  DocumentPtr doc = make_document(Tree{"hero", 0});
  SAVE_HERO_AS_RELOAD(h, DOCUMENTROOT(doc.get()));
  Node* root = DOCUMENTROOT(doc.get());
  EXPECT_EQ(GETCHILDNODESTR(root, "name"), h.name);
  // Values that a load would supply anyway are left out: here a maximum name length of 0, and
  // below a palette of -1 and a counterattack of 0.
  EXPECT_EQ(GETCHILDBYNAME(GETCHILDBYNAME(root, "name"), "maxlen"), nullptr);
  EXPECT_EQ(EXT::NODEBYPATH(root, "/appearance/walkabout/pal"), nullptr);
  EXPECT_NE(EXT::NODEBYPATH(root, "/appearance/battle/hand_b/y"), nullptr);
  EXPECT_EQ(GETCHILDBYNAME(root, "default_level")->ival, 0);
  EXPECT_EQ(NUMCHILDREN(GETCHILDBYNAME(root, "elements")), 3);
  EXPECT_EQ(GETINTEGER(EXT::NODEBYPATH(root, "/stats_at_max/stat[11]/value")), 0);
  Node* list0 = EXT::NODEBYPATH(root, "/spell_lists/list[0]");
  EXPECT_NE(GETCHILDBYNAME(list0, "name"), nullptr);
  EXPECT_EQ(NUMCHILDREN(GETCHILDBYNAME(list0, "spells")), 0);
  Node* spell = EXT::NODEBYPATH(root, "/spell_lists/list[2]/spells/spell[5]");
  ASSERT_NE(spell, nullptr);
  // The default of -9 tells a missing attack node from a stored 0. The definition's {1, 0} is
  // written as attack 0 with itemlearn.
  EXPECT_EQ(GETCHILDNODEINT(spell, "attack", -9), 0);
  EXPECT_TRUE(GETCHILDNODEEXISTS(spell, "itemlearn"));
  // Of the two checks, the one of kind 2 has no name in this format, so it is logged and not
  // written.
  EXPECT_EQ(NUMCHILDREN(EXT::NODEBYPATH(root, "/tags/checks")), 1);
  EXPECT_TRUE(log.has("save_hero_as_reload: Unsupported hero tag check range kind \"2\" for zzzz"));
  EXPECT_EQ(NUMCHILDREN(GETCHILDBYNAME(root, "battle_menus")), 6);
  EXPECT_NE(GETCHILDBYNAME(root, "stat_options"), nullptr);
  EXPECT_EQ(EXT::NODEBYPATH(root, "/counterattacks/nonelemental"), nullptr);

  // Saving over a node replaces all of its children.
  h.name = "Again";
  SAVE_HERO_AS_RELOAD(h, root);
  EXPECT_EQ(COUNTCHILDREN(root, "name"), 1);
  EXPECT_EQ(GETCHILDNODESTR(root, "name"), "Again");
}

TEST_F(HeroesTest, ElementLoopsStopAtTheHeroesSixtyFour) {
  // A script can write any number into gen.
  gamedata_game.gen[genNumElements] = 30000;
  // The hero's element arrays have 64 entries, so a loop that trusted the 30000 in gen would run
  // far past their ends.
  HeroDefinition h = full_hero();
  h.elemental_counterattacks.fill(2);
  DocumentPtr doc = make_document(Tree{"hero", 0});
  SAVE_HERO_AS_RELOAD(h, DOCUMENTROOT(doc.get()));
  EXPECT_EQ(NUMCHILDREN(GETCHILDBYNAME(DOCUMENTROOT(doc.get()), "elements")), kMaxElements);
  const std::string dt0 = dt0_lump({h});
  EXPECT_EQ(dt0.size(), 858u);
  write_heroes("", dt0);
  HeroDefinition back;
  LOADHERODATA(back, 0);
  EXPECT_EQ(back.elementals, h.elementals);
}

TEST_F(HeroesTest, SavingCreatesHeroesReld) {
  // The game starts with neither hero lump, so the save has to create both.
  write_heroes("");
  LogWatch log;
  SAVEHERODATA(full_hero(), 3);
  close_lazily_closed_files();
  EXPECT_TRUE(log.has("heroes doc not found, create it"));
  Doc* doc = LOADDOCUMENT(game_file("heroes.reld"), kLoadAll);
  ASSERT_NE(doc, nullptr);
  Node* root = DOCUMENTROOT(doc);
  EXPECT_EQ(NODENAME(root), "heroes");
  // One node, although the id is 3: heroes 0 to 2 get no placeholders, and the id is the node's
  // own value.
  ASSERT_EQ(NUMCHILDREN(root), 1);
  EXPECT_EQ(NODENAME(FIRSTCHILD(root)), "hero");
  EXPECT_EQ(GETINTEGER(FIRSTCHILD(root)), 3);
  FREEDOCUMENT(doc);
  // Both forms hold the hero.
  HeroDefinition h;
  LOADHERODATA(h, 3);
  expect_same_fields(h, full_hero());
  // Read directly, because LOADHERODATA would find the hero in heroes.reld and not look at this
  // lump.
  LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 3);
  expect_same_fields(h, as_dt0_holds(full_hero()));
}

TEST_F(HeroesTest, SavingWithoutTheElementalsFixIsABug) {
  write_game(GameBuilder().add_lump("fixbits.bin", fixbits_lump({1})));
  LogWatch log;
  SAVE_HERO_AS_OLD_DT0(lumpprefix + ".dt0", full_hero(), 0);
  EXPECT_TRUE(log.has("possible corruption: tried to save hero data with fixHeroElementals=0"));
  close_lazily_closed_files();
  HeroDefinition h;
  LOAD_HERO_FROM_OLD_DT0(lumpprefix + ".dt0", h, 0);
  EXPECT_EQ(h.elementals[7], -1.25f);  // written anyway
}

TEST_F(HeroesTest, HeroNames) {
  HeroDefinition named;
  named.name = "Mira";
  write_heroes(heroes_reld_lump({{0, named}, {3, HeroDefinition()}}));
  EXPECT_EQ(GETHERONAME(0, true), "Mira");
  // Hero 3 is stored with a blank name. The second argument asks for a made-up "Hero 3" in place
  // of the empty text, and an id with no hero behaves in the same way.
  EXPECT_EQ(GETHERONAME(3, true), "Hero 3");
  EXPECT_EQ(GETHERONAME(3, false), "");
  EXPECT_EQ(GETHERONAME(-1, false), "");
  EXPECT_EQ(GETHERONAME(-1, true), "Hero -1");
}

TEST_F(HeroesTest, HiddenStatsComeFromTheStatOptions) {
  // Hand-made: hide's value doesn't matter; a stat node without hide hides nothing.
  write_heroes(heroes_reld_lump(std::vector<Tree>{
      Tree{"hero", 0,
           {Tree{"name", "Vess"},
            Tree{"stat_options", {Tree{"stat", 3, {Tree{"hide", 0}}}, Tree{"stat", 5, {Tree{"colour", 2}}}}}}}}));
  // Runs from one below the first stat to one past the last, so ids out of range must answer false
  // too.
  for (int32_t stat = -1; stat <= kHeroStats; ++stat) {
    SCOPED_TRACE(stat);
    EXPECT_EQ(SHOULD_HIDE_HERO_STAT(0, stat), stat == 3);
  }
  EXPECT_FALSE(SHOULD_HIDE_HERO_STAT(4, 3));  // in neither lump: the blank hero
  EXPECT_FALSE(SHOULD_HIDE_HERO_STAT(HeroDefinition(), 3));

  // Set in a definition's tree, it survives saving and loading.
  HeroDefinition h;
  // The last argument makes NODEBYPATH create the nodes missing on the path, as a blank hero's
  // stat_options has no entry for stat 7.
  ASSERT_NE(EXT::NODEBYPATH(h.reld, "/stat_options/stat[7]/hide", true), nullptr);
  EXPECT_TRUE(SHOULD_HIDE_HERO_STAT(h, 7));
  write_heroes(heroes_reld_lump({{2, h}}));
  EXPECT_TRUE(SHOULD_HIDE_HERO_STAT(2, 7));
  EXPECT_FALSE(SHOULD_HIDE_HERO_STAT(2, 3));
}

TEST_F(HeroesTest, TagRangeCheckVectors) {
  const TagRangeCheck a{1, 30, 1, 10}, b{1, -31, 50, 99};
  EXPECT_STREQ(type_table_TagRangeCheck.name, "TagRangeCheck");
  // Four 32-bit fields of 4 bytes each.
  EXPECT_EQ(type_table_TagRangeCheck.element_len, 16u);
  TagRangeCheck* checks = nullptr;
  V_NEW(checks);
  V_APPEND(checks, a);
  V_APPEND(checks, b);
  TagRangeCheck* copy = nullptr;
  // array_assign works on untyped array pointers, so the typed vector passes through array_t and
  // is cast back afterwards.
  array_t src = checks, dest = nullptr;
  array_assign(&dest, &src);
  copy = static_cast<TagRangeCheck*>(dest);
  ASSERT_EQ(array_length(copy), 2);
  EXPECT_EQ(copy[1], b);
  EXPECT_TRUE(array_equal(checks, copy));
  EXPECT_EQ(V_FIND(copy, b), 1);
  // The extra parentheses keep the commas inside the braces from being taken as separators of the
  // macro's arguments.
  EXPECT_EQ(V_FIND(copy, (TagRangeCheck{1, 30, 1, 11})), -1);
  // Changing the copy makes the two unequal, so they don't share their elements.
  copy[0].max = 11;
  EXPECT_FALSE(array_equal(checks, copy));

  // The table's copy makes a separate block, which has to go back through the table's delete_.
  void* block = type_table_TagRangeCheck.copy(&b);
  EXPECT_EQ(type_table_TagRangeCheck.compare(block, &b), 0);
  EXPECT_NE(type_table_TagRangeCheck.compare(block, &a), 0);
  type_table_TagRangeCheck.delete_(block);
  array_free(&checks);
  // copy and dest point to the same array, so it is freed once, through copy.
  array_free(&copy);
}

}  // namespace
