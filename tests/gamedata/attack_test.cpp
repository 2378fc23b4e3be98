/*
 * Checks the conversion between an attack's stored form, a buffer of signed 16-bit words, and
 * AttackDefinition, in both directions and through the game's files. A record is split: its first
 * 40 words are in the .dt6 lump and the rest in attack.bin, whose record size comes from
 * binsize.bin. Loading joins the halves into one buffer, which CONVERTATTACKDATA turns into fields
 * and pack_attack_data turns back. Fix bits 17 and 29 decide whether the stored elemental
 * conditions and damage settings are used or replaced by older rules, so tests set them before
 * converting. Expected values are written as word and bit numbers, which makes these tests a map
 * of the format.
 */
#include "gamedata/attack.h"

#include "gamedata/binstring.h"
#include "gamedata/smalllumps.h"
#include "gamedatatest.h"
#include "support/recordlumps.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

// 40 words from .dt6 and 308 from attack.bin, whose usual record is 616 bytes at two bytes a word.
constexpr int32_t kBufferWords = 348;

class AttackTest : public GameDataTest {
 protected:
  // The base SetUp runs first, then the element count is set to 64 so that conversions cover every
  // element slot unless a test lowers it.
  void SetUp() override {
    GameDataTest::SetUp();
    gamedata_game.gen[genNumElements] = 64;
  }
  // The attacks as the game's .dt6 and attack.bin at record_bytes, with fix bits.
  void write_attacks(const std::vector<std::vector<int32_t>>& buffers, int32_t record_bytes = 616,
                     const std::vector<int32_t>& fixes = {}) {
    const AttackLumps lumps = attack_lumps(buffers, record_bytes);
    GameBuilder game;
    game.add_lump("binsize.bin", binsize_lump({record_bytes})).add_lump("quest.dt6", lumps.dt6);
    // With a record size of 0 the file is left out altogether, not written empty.
    if (!lumps.attack_bin.empty()) game.add_lump("attack.bin", lumps.attack_bin);
    if (!fixes.empty()) game.add_lump("fixbits.bin", fixbits_lump(fixes));
    write_game(game);
  }
  // Can be called in the middle of a test to change the rules for the conversions that follow.
  void set_fixes(const std::vector<int32_t>& fixes) {
    write_game(GameBuilder().add_lump("fixbits.bin", fixbits_lump(fixes)));
  }
  // Starts from a fresh definition, so a field the conversion leaves alone shows its default
  // value.
  static AttackDefinition convert(const std::vector<int32_t>& buf) {
    AttackDefinition a;
    CONVERTATTACKDATA(buf, a);
    return a;
  }
};

// A buffer whose every word differs from its neighbours and from 0.
std::vector<int32_t> patterned_buffer(size_t words) {
  std::vector<int32_t> buf(words);
  // Goes 7, 138, 269 and so on, and wraps to negative from word 251 (32888 becomes -32648), so
  // sign handling is tested too. No word is 0 for the lengths used here.
  for (size_t i = 0; i < words; ++i) buf[i] = static_cast<int16_t>(i * 131 + 7);
  return buf;
}

TEST_F(AttackTest, FloatsAndElementConditionsTakeTwoWordsLowHalfFirst) {
  // The halves are the float's bits as signed words: 0.1f is 0x3DCCCCCD, so the low half 0xCCCD
  // reads as -13107 and the high half 0x3DCC as 15820.
  struct Case {
    float value;
    int32_t low, high;
  } cases[] = {{1.0f, 0, 16256}, {-2.5f, 0, -16352}, {0.1f, -13107, 15820}, {0.0f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The 99 in front shows whether the write strays below its start.
    std::vector<int32_t> buf(3, 99);
    SERSINGLE(buf, 1, c.value);
    EXPECT_EQ(buf[0], 99);
    EXPECT_EQ(buf[1], c.low);
    EXPECT_EQ(buf[2], c.high);
    EXPECT_EQ(DESERSINGLE(buf, 1), c.value);
  }
  // The half that would fall past the buffer is skipped.
  std::vector<int32_t> two(2, 5);
  SERSINGLE(two, 1, 1.0f);
  EXPECT_EQ(two, (std::vector<int32_t>{5, 0}));

  std::vector<int32_t> buf(6, 0);
  // A condition takes three words, the type at 2 and the float at 3 and 4, which is why the
  // conditions in an attack lie three words apart.
  SERATTACKELEMENTCOND({0x35, 0.75f}, buf, 2);
  AttackElementCondition back;
  DESERATTACKELEMENTCOND(back, buf, 2);
  EXPECT_EQ(buf[2], 0x35);
  EXPECT_EQ(back, (AttackElementCondition{0x35, 0.75f}));
}

TEST_F(AttackTest, BufferJoinsTheTwoLumpsAndSavesBackTheSameBytes) {
  const std::vector<int32_t> first = patterned_buffer(kBufferWords);
  std::vector<int32_t> second(kBufferWords, 0);
  // Values on both sides of the join: word 0 is in .dt6, word 40 is the first one from attack.bin
  // and word 347 the last.
  second[0] = 3;
  second[40] = -4;
  second[347] = 12;
  write_attacks({first, second});
  EXPECT_EQ(attack_buffer_size(), kBufferWords);

  std::vector<int32_t> buf(kBufferWords, 0);
  LOADATTACKDATA(buf, 0);
  EXPECT_EQ(buf, first);
  LOADATTACKDATA(buf, 1);
  EXPECT_EQ(buf, second);

  // Write, read, write: the lumps come out byte for byte.
  const std::string dt6 = read_file_bytes(lumpprefix + ".dt6");
  const std::string bin = read_file_bytes(game_file("attack.bin"));
  // 40 words of two bytes make 80 bytes a record, against 616 in attack.bin.
  EXPECT_EQ(dt6.size(), 2u * 80);
  EXPECT_EQ(bin.size(), 2u * 616);
  // At this point the buffer holds record 1, so it is saved back there before record 0 is loaded
  // into the same buffer.
  SAVEATTACKDATA(buf, 1);
  LOADATTACKDATA(buf, 0);
  SAVEATTACKDATA(buf, 0);
  // Saved records may still sit in files held open, so these are closed before the bytes are
  // compared.
  close_lazily_closed_files();
  EXPECT_EQ(read_file_bytes(lumpprefix + ".dt6"), dt6);
  EXPECT_EQ(read_file_bytes(game_file("attack.bin")), bin);
}

TEST_F(AttackTest, RecordSizeOfTheGameDecidesTheSecondHalf) {
  const std::vector<int32_t> full = patterned_buffer(400);
  {
    SCOPED_TRACE("shorter records: the missing words read as 0");
    // 100 bytes are 50 words, so the game supplies 40 + 50 = 90 words. The buffer still has 348,
    // and the rest has to read as 0.
    write_attacks({full}, 100);
    std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
    ASSERT_EQ(buf.size(), static_cast<size_t>(kBufferWords));
    LOADATTACKDATA(buf, 0);
    for (size_t i = 0; i < buf.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(buf[i], i < 90 ? full[i] : 0);
    }
  }
  {
    SCOPED_TRACE("longer records: the game's extra words are kept");
    // 720 bytes are 360 words, so here the buffer grows to 40 + 360 = 400.
    write_attacks({full}, 720);
    std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
    ASSERT_EQ(buf.size(), 400u);
    LOADATTACKDATA(buf, 0);
    EXPECT_EQ(buf, full);
  }
  {
    SCOPED_TRACE("no attack.bin at all");
    // The file from the block above has to go, or the check that saving creates none would find
    // it.
    std::filesystem::remove(game_file("attack.bin"));
    write_attacks({full}, 0);
    LogWatch log;
    std::vector<int32_t> buf(static_cast<size_t>(attack_buffer_size()), 0);
    LOADATTACKDATA(buf, 0);
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], i < 40 ? full[i] : 0) << i;
    // A record size of 0 means the file isn't expected, so its absence isn't logged.
    EXPECT_FALSE(log.has("attack.bin"));
    // Saving record 1 makes .dt6 two records long, 160 bytes, and must not create attack.bin.
    SAVEATTACKDATA(buf, 1);
    close_lazily_closed_files();
    EXPECT_FALSE(std::filesystem::exists(game_file("attack.bin")));
    EXPECT_EQ(read_file_bytes(lumpprefix + ".dt6").size(), 160u);
  }
}

TEST_F(AttackTest, MissingLumpsAreLoggedAndReadAsZeros) {
  write_game(GameBuilder().add_lump("binsize.bin", binsize_lump({616})));
  LogWatch log;
  // Filled with 7 so that the zeros expected below must have been written by the load.
  std::vector<int32_t> buf(kBufferWords, 7);
  LOADATTACKDATA(buf, 2);
  EXPECT_EQ(buf, std::vector<int32_t>(kBufferWords, 0));
  EXPECT_TRUE(log.has("File not found loading record 2 from " + lumpprefix + ".dt6"));
  EXPECT_TRUE(log.has("File not found loading record 2 from " + game_file("attack.bin")));
}

TEST_F(AttackTest, ScalarFieldsComeFromTheirWords) {
  // With both fixes set, the conversion takes the conditions, multipliers and variance from their
  // words and not from the older rules.
  set_fixes({17, 29});
  std::vector<int32_t> buf = patterned_buffer(kBufferWords);
  buf[313] = 12;  // a weapon picture, so the weapon words are read
  const AttackDefinition a = convert(buf);
  using Get = std::function<int32_t(const AttackDefinition&)>;
  // Neighbouring words differ in the patterned buffer, so a field read from the word next door
  // fails. The offset of -1 covers words stored one higher, with 0 for none: word 313 holds 12 and
  // the weapon picture is 11.
  struct Case {
    const char* field;
    int32_t word;
    Get get;
    int32_t offset = 0;  // the field holds the word plus this
  } cases[] = {
      {"picture", 0, [](auto& a) { return a.picture; }},
      {"pal", 1, [](auto& a) { return a.pal; }},
      {"anim_pattern", 2, [](auto& a) { return a.anim_pattern; }},
      {"targ_class", 3, [](auto& a) { return a.targ_class; }},
      {"targ_set", 4, [](auto& a) { return a.targ_set; }},
      {"damage_math", 5, [](auto& a) { return a.damage_math; }},
      {"aim_math", 6, [](auto& a) { return a.aim_math; }},
      {"base_atk_stat", 7, [](auto& a) { return a.base_atk_stat; }},
      {"mp_cost", 8, [](auto& a) { return a.mp_cost; }},
      {"hp_cost", 9, [](auto& a) { return a.hp_cost; }},
      {"money_cost", 10, [](auto& a) { return a.money_cost; }},
      {"extra_damage", 11, [](auto& a) { return a.extra_damage; }},
      {"attacker_anim", 14, [](auto& a) { return a.attacker_anim; }},
      {"attack_anim", 15, [](auto& a) { return a.attack_anim; }},
      {"attack_delay", 16, [](auto& a) { return a.attack_delay; }},
      {"hits", 17, [](auto& a) { return a.hits; }},
      {"target_stat", 18, [](auto& a) { return a.target_stat; }},
      {"prefer_targ", 19, [](auto& a) { return a.prefer_targ; }},
      {"caption_time", 36, [](auto& a) { return a.caption_time; }},
      {"caption_delay", 57, [](auto& a) { return a.caption_delay; }},
      {"base_def_stat", 58, [](auto& a) { return a.base_def_stat; }},
      {"tagset[0].tag", 59, [](auto& a) { return a.tagset[0].tag; }},
      {"tagset[0].when", 60, [](auto& a) { return a.tagset[0].when; }},
      {"tagset[1].tagcheck", 64, [](auto& a) { return a.tagset[1].tagcheck; }},
      {"item_cost[0].id", 93, [](auto& a) { return a.item_cost[0].id; }},
      {"item_cost[2].number", 98, [](auto& a) { return a.item_cost[2].number; }},
      {"sound_effect", 99, [](auto& a) { return a.sound_effect; }},
      {"prefer_targ_stat", 100, [](auto& a) { return a.prefer_targ_stat; }},
      {"learn_sound_effect", 117, [](auto& a) { return a.learn_sound_effect; }},
      {"transmog_enemy", 118, [](auto& a) { return a.transmog_enemy; }, -1},
      {"transmog_hp", 119, [](auto& a) { return a.transmog_hp; }},
      {"transmog_stats", 120, [](auto& a) { return a.transmog_stats; }},
      {"weapon_picture", 313, [](auto& a) { return a.weapon_picture; }, -1},
      {"weapon_pal", 314, [](auto& a) { return a.weapon_pal; }},
      {"weapon_handle[0].x", 315, [](auto& a) { return a.weapon_handle[0].x; }},
      {"weapon_handle[1].y", 318, [](auto& a) { return a.weapon_handle[1].y; }},
      {"turn_delay", 319, [](auto& a) { return a.turn_delay; }},
      {"delay", 320, [](auto& a) { return a.delay; }},
      {"base_acc_stat", 323, [](auto& a) { return a.base_acc_stat; }},
      {"base_dog_stat", 324, [](auto& a) { return a.base_dog_stat; }},
      {"damage_variance", 337, [](auto& a) { return a.damage_variance; }},
      {"damage_color", 338, [](auto& a) { return a.damage_color; }},
      {"transmog_rewards", 339, [](auto& a) { return a.transmog_rewards; }},
      {"counterattack_provoke", 340, [](auto& a) { return a.counterattack_provoke; }},
      {"x_offset", 344, [](auto& a) { return a.x_offset; }},
      {"y_offset", 345, [](auto& a) { return a.y_offset; }},
      {"halign", 346, [](auto& a) { return a.halign; }},
      {"valign", 347, [](auto& a) { return a.valign; }},
      {"chain.attack", 12, [](auto& a) { return a.chain.attack; }},
      {"chain.rate", 13, [](auto& a) { return a.chain.rate; }},
      {"chain.mode", 101, [](auto& a) { return a.chain.mode; }},
      {"chain.val2", 103, [](auto& a) { return a.chain.val2; }},
      {"else_chain.attack", 105, [](auto& a) { return a.else_chain.attack; }},
      {"else_chain.mode", 106, [](auto& a) { return a.else_chain.mode; }},
      {"else_chain.rate", 107, [](auto& a) { return a.else_chain.rate; }},
      {"else_chain.val1", 108, [](auto& a) { return a.else_chain.val1; }},
      {"instead_chain.attack", 111, [](auto& a) { return a.instead_chain.attack; }},
      {"instead_chain.mode", 112, [](auto& a) { return a.instead_chain.mode; }},
      {"instead_chain.rate", 113, [](auto& a) { return a.instead_chain.rate; }},
      {"instead_chain.val2", 115, [](auto& a) { return a.instead_chain.val2; }},
      {"elemental_fail[5].type", 136, [](auto& a) { return a.elemental_fail[5].type; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(c.get(a), buf[static_cast<size_t>(c.word)] + c.offset);
  }
  EXPECT_TRUE(a.has_weapon_picture);
  EXPECT_EQ(a.acc_mult, DESERSINGLE(buf, 325));
  EXPECT_EQ(a.dog_mult, DESERSINGLE(buf, 327));
  EXPECT_EQ(a.atk_mult, DESERSINGLE(buf, 329));
  EXPECT_EQ(a.def_mult, DESERSINGLE(buf, 331));
  EXPECT_EQ(a.acc_addend, DESERSINGLE(buf, 333));
  EXPECT_EQ(a.absorb_rate, DESERSINGLE(buf, 335));
  // Condition 63 starts at 121 + 3 * 63 = 310, so its value is in words 311 and 312, right before
  // the weapon picture at 313.
  EXPECT_EQ(a.elemental_fail[63].value, DESERSINGLE(buf, 121 + 3 * 63 + 1));
}

// A buffer of random words in every word and bit the conversion reads with
// fixes 17 and 29, and 0 in the rest: words 25, 321, 322 and 341-343, old
// bits 21-36 (the failure bits before fix 17), new bits 28-79 and the bits
// above 4 of the chains' option words.
std::vector<int32_t> random_attack_buffer(uint32_t seed) {
  // A given seed makes the sequence repeat, so a failing buffer can be produced again.
  std::mt19937 rng(seed);
  std::vector<int32_t> buf(kBufferWords);
  for (int32_t& w : buf) w = static_cast<int16_t>(rng());
  // These words belong to no field, so packing into a zeroed buffer could not bring them back.
  for (int32_t w : {25, 321, 322, 341, 342, 343}) buf[static_cast<size_t>(w)] = 0;
  // Takes bit numbers that run on across words: bit 21 counted from word 20 is bit 5 of word 21.
  auto clear_bits = [&](int32_t start, int32_t first, int32_t last) {
    for (int32_t n = first; n <= last; ++n) {
      int32_t& w = buf[static_cast<size_t>(start + n / 16)];
      w = static_cast<int16_t>(w & ~(1 << (n % 16)));
    }
  };
  clear_bits(20, 21, 36);
  clear_bits(65, 28, 79);
  for (int32_t w : {104, 110, 116}) buf[static_cast<size_t>(w)] &= 0x1F;
  // Between 1 and 32767, never 0: with 0 the words for the weapon's palette and handles would be
  // ignored and not survive the round trip.
  buf[313] = static_cast<int32_t>(1 + rng() % 32767);  // a weapon picture: its words count
  // Real numbers rather than random bits, because random bits could form a NaN, which is unequal
  // to itself and would break the comparison of definitions.
  std::uniform_real_distribution<float> real(-100.0f, 100.0f);
  for (int32_t w : {325, 327, 329, 331, 333, 335}) SERSINGLE(buf, w, real(rng));
  // Just the value of each condition is replaced; the type in the word before it keeps its random
  // bits.
  for (int32_t k = 0; k < 64; ++k) SERSINGLE(buf, 122 + 3 * k, real(rng));
  // Texts: a length within the field, characters (one a word for the name)
  // up to it, zeros after.
  const int32_t name_length = static_cast<int32_t>(rng() % 11);
  // From 0 to 10, so that both an empty and a full name can occur.
  buf[24] = name_length;
  for (int32_t i = 0; i < 10; ++i) buf[static_cast<size_t>(26 + i)] = i < name_length ? 1 + rng() % 255 : 0;
  for (int32_t at : {37, 73}) {
    // From 0 to 38 characters, up to the full length of the caption and description fields.
    std::string text(rng() % 39, ' ');
    for (char& c : text) c = static_cast<char>(1 + rng() % 255);
    WRITEBINSTRING(text, buf, at, 38);
  }
  return buf;
}

TEST_F(AttackTest, PackingIsTheInverseOfTheConversion) {
  set_fixes({17, 29});
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    const std::vector<int32_t> buf = random_attack_buffer(seed);
    const AttackDefinition a = convert(buf);
    // Packing starts from zeros, so equality with buf shows both that every field was written and
    // that nothing else was.
    std::vector<int32_t> packed(kBufferWords, 0);
    pack_attack_data(a, packed);
    EXPECT_EQ(packed, buf);
    EXPECT_EQ(convert(packed), a);

    // Words and bits of no field keep what they held.
    std::vector<int32_t> noise(kBufferWords);
    // A different seed from the buffer's, so the noise doesn't agree with it by construction.
    std::mt19937 rng(seed + 100);
    for (int32_t& w : noise) w = static_cast<int16_t>(rng());
    std::vector<int32_t> over = noise;
    pack_attack_data(a, over);
    // The fields must come through although the buffer was full of noise, so packing has to clear
    // bits as well as set them.
    EXPECT_EQ(convert(over), a);
    for (int32_t w : {25, 321, 322, 341, 342, 343}) EXPECT_EQ(over[static_cast<size_t>(w)], noise[static_cast<size_t>(w)]);
    // 0x1FE0 covers bits 5 to 12 of word 21, which are old bits 21 to 28.
    EXPECT_EQ(over[21] & 0x1FE0, noise[21] & 0x1FE0);  // old bits 21-28
    EXPECT_EQ(over[69], noise[69]);                    // new bits 64-79
    EXPECT_EQ(over[104] & ~0x1F, noise[104] & ~0x1F);  // the chain's other option bits
  }
}

TEST_F(AttackTest, TextsAndChainOptions) {
  std::vector<int32_t> buf(kBufferWords, 0);
  // The name's length is in word 24 and its characters start at 26, one a word, so twelve reach
  // word 37. The caption begins there and has to be written afterwards; the other way round the
  // "!" would overwrite its first word.
  WRITEBADBINSTRING("Thunderbolt!", buf, 24, 12, 1);  // 12 characters stored, 10 read
  WRITEBINSTRING("The caption", buf, 37, 38);
  WRITEBINSTRING("The description", buf, 73, 38);
  // Option bits become the chain's flags from the lowest up: 0b10101 gives true, false, true,
  // false, true in the comparison below.
  buf[104] = 0b10101;
  buf[110] = 0b01010;
  buf[116] = 0b11111;
  AttackDefinition a = convert(buf);
  EXPECT_EQ(a.name, "Thunderbol");
  EXPECT_EQ(a.caption, "The caption");
  EXPECT_EQ(a.description, "The description");
  EXPECT_EQ(a.chain, (AttackChain{0, 0, 0, 0, 0, true, false, true, false, true}));
  EXPECT_EQ(a.else_chain, (AttackChain{0, 0, 0, 0, 0, false, true, false, true, false}));
  EXPECT_EQ(a.instead_chain, (AttackChain{0, 0, 0, 0, 0, true, true, true, true, true}));

  // Read through the lumps: the name from .dt6 alone, the caption lookup
  // giving the description.
  write_attacks({std::vector<int32_t>(kBufferWords, 0), buf});
  EXPECT_EQ(READATTACKNAME(1), "Thunderbol");
  // A negative attack number gives an empty name instead of reading a record.
  EXPECT_EQ(READATTACKNAME(-1), "");
  EXPECT_EQ(READATTACKCAPTION(1), "The description");
  AttackDefinition loaded;
  LOADATTACKDATA(loaded, 1);
  EXPECT_EQ(loaded.id, 1);
  // The buffer has no word for the id. Loading sets it from the record number, so the converted
  // copy needs it before the two are compared.
  a.id = 1;
  EXPECT_EQ(loaded, a);
}

TEST_F(AttackTest, NoWeaponPictureOrTransmogrification) {
  std::vector<int32_t> buf(kBufferWords, 0);
  // Word 313 stays 0, meaning no weapon picture, so the palette and handle words written here must
  // be ignored.
  buf[314] = 5;
  buf[315] = 9;
  AttackDefinition a;
  // Values the conversion would not produce, to show that it leaves the handles untouched while it
  // resets the weapon palette to -1.
  a.weapon_handle = {XYPair{-7, -7}, XYPair{-7, -7}};
  CONVERTATTACKDATA(buf, a);
  EXPECT_FALSE(a.has_weapon_picture);
  EXPECT_EQ(a.weapon_picture, -1);
  EXPECT_EQ(a.weapon_pal, -1);
  EXPECT_EQ(a.weapon_handle[0], (XYPair{-7, -7}));
  EXPECT_EQ(a.weapon_handle[1], (XYPair{-7, -7}));
  EXPECT_EQ(a.transmog_enemy, -1);
  // An attack built in code has neither: resolving it transforms nobody.
  const AttackDefinition fresh;
  // The defaults have to be -1 because 0 is a real picture, palette or enemy number.
  EXPECT_EQ(fresh.weapon_picture, -1);
  EXPECT_EQ(fresh.weapon_pal, -1);
  EXPECT_EQ(fresh.transmog_enemy, -1);
}

// Old bits count from word 20, new bits from word 65.
struct FlagCase {
  // One row ties a field to its bit. The pointer to member lets one loop read any flag of a
  // definition, and inverted marks a flag that is true while its bit is clear.
  const char* name;
  bool AttackDefinition::*field;
  bool is_new;
  int32_t n;
  bool inverted = false;
};

// The old numbers jump from 4 to 49 because the bits between belong to elements (5 to 20), old
// failure conditions (21 to 36) and target slots (37 to 48).
const FlagCase kFlagCases[] = {
    {"cure_instead", &AttackDefinition::cure_instead, false, 0},
    {"divide_damage", &AttackDefinition::divide_damage, false, 1},
    {"absorb_damage", &AttackDefinition::absorb_damage, false, 2},
    {"unreversible_picture", &AttackDefinition::unreversible_picture, false, 3},
    {"can_steal_item", &AttackDefinition::can_steal_item, false, 4},
    {"ignore_extra_hits", &AttackDefinition::ignore_extra_hits, false, 49},
    {"erase_rewards", &AttackDefinition::erase_rewards, false, 50},
    {"show_damage_without_inflicting", &AttackDefinition::show_damage_without_inflicting, false, 51},
    {"store_targ", &AttackDefinition::store_targ, false, 52},
    {"delete_stored_targ", &AttackDefinition::delete_stored_targ, false, 53},
    {"old_bit54", &AttackDefinition::old_bit54, false, 54},
    {"show_name", &AttackDefinition::show_name, false, 55},
    {"do_not_display_damage", &AttackDefinition::do_not_display_damage, false, 56},
    {"reset_targ_stat_before_hit", &AttackDefinition::reset_targ_stat_before_hit, false, 57},
    {"allow_exceed_max", &AttackDefinition::allow_exceed_max, false, 58},
    {"useable_outside_battle", &AttackDefinition::useable_outside_battle, false, 59},
    {"hp_to_mp", &AttackDefinition::hp_to_mp, false, 60},
    {"old_no_variance", &AttackDefinition::old_no_variance, false, 61},
    {"allow_zero_damage", &AttackDefinition::allow_zero_damage, false, 62},
    {"cause_heroes_run", &AttackDefinition::cause_heroes_run, false, 63},
    {"mute_disables", &AttackDefinition::mute_disables, true, 0},
    {"fail_vs_poison", &AttackDefinition::fail_vs_poison, true, 1},
    {"fail_vs_regen", &AttackDefinition::fail_vs_regen, true, 2},
    {"fail_vs_stun", &AttackDefinition::fail_vs_stun, true, 3},
    {"fail_vs_mute", &AttackDefinition::fail_vs_mute, true, 4},
    {"percent_as_damage", &AttackDefinition::percent_as_damage, true, 5},
    {"check_costs_in_battle_menu", &AttackDefinition::check_costs_in_battle_menu, true, 6},
    {"chain_only_on_hit", &AttackDefinition::chain_only_on_hit, true, 7},
    {"cure_poison", &AttackDefinition::cure_poison, true, 8},
    {"cure_regen", &AttackDefinition::cure_regen, true, 9},
    {"cure_stun", &AttackDefinition::cure_stun, true, 10},
    {"cure_mute", &AttackDefinition::cure_mute, true, 11},
    {"cancel_targ_attack", &AttackDefinition::cancel_targ_attack, true, 12},
    {"not_cancellable", &AttackDefinition::not_cancellable, true, 13},
    {"no_spawn_on_hit", &AttackDefinition::no_spawn_on_hit, true, 14},
    {"no_spawn_on_kill", &AttackDefinition::no_spawn_on_kill, true, 15},
    {"check_costs_as_item", &AttackDefinition::check_costs_as_item, true, 16},
    {"recheck_costs", &AttackDefinition::recheck_costs, true, 17},
    {"no_flinch", &AttackDefinition::no_flinch, true, 18},
    {"cap_to_stat", &AttackDefinition::cap_to_stat, true, 19},
    {"nonblocking", &AttackDefinition::nonblocking, true, 20},
    {"force_victory", &AttackDefinition::force_victory, true, 21},
    {"force_run", &AttackDefinition::force_run, true, 22},
    {"no_elemental_counterattacks", &AttackDefinition::no_elemental_counterattacks, true, 23},
    {"poison_regen_overflow", &AttackDefinition::poison_regen_overflow, true, 24},
    {"useable_in_battle", &AttackDefinition::useable_in_battle, true, 25, true},
    {"no_miss_text", &AttackDefinition::no_miss_text, true, 26},
    {"no_fail_text", &AttackDefinition::no_fail_text, true, 27},
};

// Old bit 49 is bit 1 of word 23 (20 + 49 / 16); new bit 25 is bit 9 of word 66.
void set_bit(std::vector<int32_t>& buf, bool is_new, int32_t n) {
  buf[static_cast<size_t>((is_new ? 65 : 20) + n / 16)] |= 1 << (n % 16);
}

TEST_F(AttackTest, EachFlagComesFromItsOwnBit) {
  for (const FlagCase& c : kFlagCases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> buf(kBufferWords, 0);
    set_bit(buf, c.is_new, c.n);
    const AttackDefinition a = convert(buf);
    // Checks the whole table for each bit, so a bit that also sets a second flag is caught. For
    // the inverted useable_in_battle the expected value flips: false for its own bit, true for the
    // others.
    for (const FlagCase& other : kFlagCases)
      EXPECT_EQ(a.*other.field, (&other == &c) != other.inverted) << other.name;
    EXPECT_EQ(a.elements, (std::array<bool, 64>{}));
  }
  // Enemy and hero target slots.
  std::vector<int32_t> buf(kBufferWords, 0);
  // Enemy slots 0 to 7 are bits 37 to 44 and hero slots 0 to 3 start at 45, so these bits bar
  // enemy slots 0 and 7 and hero slot 1.
  set_bit(buf, false, 37);
  set_bit(buf, false, 44);
  set_bit(buf, false, 46);
  const AttackDefinition a = convert(buf);
  EXPECT_EQ(a.cannot_target_enemy_slot, (std::array<bool, 8>{true, false, false, false, false, false, false, true}));
  EXPECT_EQ(a.cannot_target_hero_slot, (std::array<bool, 4>{false, true, false, false}));
}

TEST_F(AttackTest, ElementsAndOldElementalFailBits) {
  std::vector<int32_t> buf(kBufferWords, 0);
  for (int32_t n : {5, 20}) set_bit(buf, false, n);      // elements 0 and 15
  for (int32_t n : {80, 127}) set_bit(buf, true, n);     // elements 16 and 63
  for (int32_t n : {21, 29}) set_bit(buf, false, n);     // fail vs elements 0 and 8
  // Stored while fix 17 is clear, so the first conversion has to ignore it and the one after
  // set_fixes has to find it.
  SERATTACKELEMENTCOND({6, 0.5f}, buf, 121 + 3 * 20);    // stored condition of element 20

  // Fix 17 clear: conditions from the old bits.
  AttackDefinition a = convert(buf);
  for (int32_t k = 0; k < 64; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(a.elements[k], k == 0 || k == 15 || k == 16 || k == 63);
    // An old failure bit turns into a condition with the value 1.0 and a type that depends on the
    // element: 3 for element 0 and 5 for element 8. Elements without a bit get type 0 and value 0,
    // even element 20 with its stored condition.
    const AttackElementCondition want = k == 0 ? AttackElementCondition{3, 1.0f}
                                        : k == 8 ? AttackElementCondition{5, 1.0f}
                                                 : AttackElementCondition{0, 0.0f};
    EXPECT_EQ(a.elemental_fail[k], want);
  }

  // Fix 17 set: the stored conditions.
  set_fixes({17});
  // Now the old bits 21 and 29 no longer count, so element 0 loses its condition.
  a = convert(buf);
  EXPECT_EQ(a.elemental_fail[20], (AttackElementCondition{6, 0.5f}));
  EXPECT_EQ(a.elemental_fail[0], (AttackElementCondition{0, 0.0f}));

  // Only the game's elements are written; more than 64 stop at 64.
  gamedata_game.gen[genNumElements] = 8;
  AttackDefinition few;
  // Marks an element beyond the game's 8. It must survive the conversion, and element 15 must stay
  // false although its bit is set.
  few.elemental_fail[20] = {9, 9.0f};
  CONVERTATTACKDATA(buf, few);
  EXPECT_TRUE(few.elements[0]);
  EXPECT_FALSE(few.elements[15]);
  EXPECT_EQ(few.elemental_fail[20], (AttackElementCondition{9, 9.0f}));
  // The arrays hold 64 entries, so a count of 300 has to be cut to 64 or the loop would run past
  // them.
  gamedata_game.gen[genNumElements] = 300;
  buf[99] = 5;
  a = convert(buf);
  EXPECT_EQ(a.sound_effect, 5);  // the field after the conditions
  EXPECT_TRUE(a.elements[63]);
  EXPECT_EQ(a.elemental_fail[20], (AttackElementCondition{6, 0.5f}));
}

TEST_F(AttackTest, AimAndDamageDefaultsWithoutFix29) {
  std::vector<int32_t> buf(kBufferWords, 0);
  buf[337] = 55;
  // Stored values that differ from the defaults, so the result shows which were used.
  for (int32_t w : {325, 327, 329, 331, 333, 335}) SERSINGLE(buf, w, 3.0f);
  AttackDefinition a = convert(buf);
  EXPECT_EQ(a.damage_variance, 20);
  for (float m : {a.acc_mult, a.dog_mult, a.atk_mult, a.def_mult, a.absorb_rate}) EXPECT_EQ(m, 1.0f);
  // The addend is the exception: it comes from its words with or without fix 29.
  EXPECT_EQ(a.acc_addend, 3.0f);
  // Without the fix, old bit 61 turns the default variance of 20 into 0.
  set_bit(buf, false, 61);
  EXPECT_EQ(convert(buf).damage_variance, 0);

  set_fixes({29});
  a = convert(buf);
  EXPECT_EQ(a.damage_variance, 55);
  for (float m : {a.acc_mult, a.dog_mult, a.atk_mult, a.def_mult, a.absorb_rate}) EXPECT_EQ(m, 3.0f);
}

TEST_F(AttackTest, InitialBuffer) {
  // Filled with 77 so that any word the initialisation skips shows up in the comparison.
  std::vector<int32_t> buf(kBufferWords, 77);
  INITATTACKDATA(buf);
  std::vector<int32_t> want(kBufferWords, 0);
  // Words 1 and 314 are the attack's and the weapon's palette, where -1 and not 0 is the starting
  // value.
  want[1] = want[314] = -1;
  EXPECT_EQ(buf, want);

  set_fixes({29});
  INITATTACKDATA(buf);
  want[337] = 20;
  // Word 333, the accuracy addend, is missing from this list because it starts at 0. The rest are
  // multipliers, which would cancel their term if left at 0.
  for (int32_t w : {325, 327, 329, 331, 335}) SERSINGLE(want, w, 1.0f);
  EXPECT_EQ(buf, want);
  const AttackDefinition a = convert(buf);
  EXPECT_EQ(a.damage_variance, 20);
  EXPECT_EQ(a.acc_mult, 1.0f);
  EXPECT_EQ(a.acc_addend, 0.0f);
}

}  // namespace
