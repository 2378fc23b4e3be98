/*
 * Builds save files in the old fixed-size format, word by word, and checks what loading,
 * previewing, counting and erasing their slots gives. A slot takes 60000 bytes, record A in the
 * first half and record B in the second, both made of signed 16-bit words. Loading fills the
 * global game state, while a preview fills only its own structure. The preview keeps its file open
 * between calls, so several tests change the file behind it and compare with a fresh read. All
 * tests go through save_run.old_savefile, which SetUp points into the test's folder.
 */
#include "save/oldsave.h"

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "os/workingdir.h"
#include "save/savegame.h"
#include "script/scriptstate.h"
#include "state/camera.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/playtimer.h"
#include "state/tags.h"
#include "state/vehiclestate.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/oldsavwriter.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class OldSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("wd");
    workingdir = fs::absolute("wd").string();
    lumpprefix = workingdir + "/g";
    write_file_bytes(lumpprefix + ".gen", gen_lump({}));
    fs::create_directory("saves");
    save_run.savedir = fs::absolute("saves").string();
    save_run.old_savefile = fs::absolute("game.sav").string();
    // The highest ids bound what a slot may name: map 99 and hero 50 in a later test lie beyond
    // these and are replaced on loading.
    gamedata_game.gen[genHighestMap] = 5;
    gamedata_game.gen[genHighestHero] = 3;
    gamedata_game.gen[genHighestShop] = 1;
    gamedata_game.gen[genNumElements] = 2;
    // Globals outlive a test, and the range test expects 0 in those it did not load.
    std::fill(std::begin(script_play.script_globals), std::end(script_play.script_globals), 0);
  }
  // Hero 0 ("Def"): battle sprite 7 palette 2, walkabout 9 palette 4, weapon 11.
  void write_hero_definitions() {
    HeroDefinition def;
    def.name = "Def";
    def.battle_sprite = 7;
    def.battle_palette = 2;
    def.walkabout_sprite = 9;
    def.walkabout_palette = 4;
    // A hero's state holds the default weapon one higher than the definition, so 11 here shows up
    // as 12 in the tests.
    def.default_weapon = 11;
    def.elementals[1] = 0.5f;
    def.hand_a = {3, 4};
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{0, def}}));
  }
  FreshFolder folder_;
};

TEST_F(OldSaveTest, LoadTakesRecordAAndBIntoTheGame) {
  write_hero_definitions();
  // Version 2, saved on map 4.
  oldsav::Slot s(2, 4);
  s.a[2] = 100, s.a[3] = 60, s.a[4] = 3;  // leader
  s.a[5] = 77;                            // random-battle countdown
  s.a[7] = 40, s.a[8] = 50;               // camera
  s.money("12x3");                        // no number: 0 gold
  s.a[34 + genPlayDays] = 2;
  s.a[34 + 63] = 9999;   // damage cap: copied
  s.a[34 + 100] = 1234;  // not a copied general-data word
  s.a[535 + 7] = 20;     // NPC 7 x
  s.a[1135 + 7] = 3;     // NPC 7 id
  s.a[2636] = 0b101;     // tags 0 and 2
  // Sixteen flags fit in a word, so word 62, bit 8 is flag 62 * 16 + 8 = 1000.
  s.a[2636 + 62] = 1 << 8;  // bit 1000: one-time bit 0
  s.hero(1, 0, "", 5);
  s.text(s.a, 11259 + 17, std::string("H\0i", 3));  // a 0 word is skipped
  s.a[11259 + 18] = 300;                             // outside 0..255: skipped too
  s.stat(1, 0, 30, 45);
  s.text(s.a, 9127 + 52, "250");
  s.inventory_mode(0);
  s.item(4, 6, 9);
  s.equip(1, 0, 2);
  s.b[50 + 3] = 8;       // shop 1 entry 3
  // Bit 1 stands for party place 1: its lock reads back as -1, while place 0 stays 0.
  s.b[5000] = 1 << 1;    // party slot 1 locked
  s.b[5004] = 120, s.b[5005] = 80, s.b[5006] = 1;  // caterpillar rank 1
  s.global(5, -2);
  // 70000 and -65537 don't fit in 16 bits, so they come back right only if both halves of a global
  // are read and joined with the sign kept.
  s.global(1024, 70000);
  s.global(4095, -65537);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {s}));

  EXPECT_EQ(OLD_LOADGAME(0), "");
  EXPECT_EQ(GAMESTATE.map.current_map, 4);
  EXPECT_EQ(HEROX(0), 100);
  EXPECT_EQ(HERODIR(0), 3);
  EXPECT_EQ(HEROX(1), 120);
  EXPECT_EQ(HERODIR(1), 1);
  EXPECT_EQ(GAMESTATE.random_battle_countdown, 77);
  EXPECT_EQ(state_play.camera.x, 40);
  EXPECT_EQ(state_play.camera.y, 50);
  EXPECT_EQ(state_play.gold, 0);
  EXPECT_EQ(gamedata_game.gen[genPlayDays], 2);
  EXPECT_EQ(gamedata_game.gen[63], 9999);
  EXPECT_NE(gamedata_game.gen[100], 1234);
  // The version word is not carried over from the slot: 2 went in, 3 is in memory after the load.
  EXPECT_EQ(gamedata_game.gen[genVersion], 3);  // a version-2 slot
  EXPECT_EQ(state_play.npc[7].x, 20);
  EXPECT_EQ(state_play.npc[7].id, 3);
  EXPECT_EQ(state_play.tags[0] & 0b111, 0b101);
  EXPECT_EQ(state_play.onetime[0] & 1, 1);
  const HeroState& h = GAMESTATE.party[1];
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(h.name, "Hi");
  EXPECT_EQ(h.lev, 5);
  EXPECT_EQ(h.cur[0], 30);
  EXPECT_EQ(h.max[0], 45);
  EXPECT_EQ(h.exp, 250);
  EXPECT_EQ(h.equip[0].id, 2);  // read from 14596 in this layout
  EXPECT_EQ(h.locked, -1);
  EXPECT_EQ(GAMESTATE.party[0].locked, 0);
  // No picture block: pictures and weapon from the definition.
  EXPECT_EQ(h.battle_pic, 7);
  EXPECT_EQ(h.walk_pal, 4);
  EXPECT_EQ(h.def_wep, 12);
  EXPECT_FLOAT_EQ(h.elementals[1], 0.5f);
  EXPECT_EQ(h.hand[0].x, 3);
  EXPECT_NE(h.hand_set, 0);
  EXPECT_EQ(state_play.inventory[4].id, 6);
  EXPECT_EQ(state_play.inventory[4].num, 9);
  EXPECT_EQ(GAMESTATE.stock[1][3], 8);
  EXPECT_EQ(script_play.script_globals[5], -2);
  EXPECT_EQ(script_play.script_globals[1024], 70000);
  EXPECT_EQ(script_play.script_globals[4095], -65537);
  // Version 2 loads but is no used slot.
  EXPECT_FALSE(OLD_SAVE_SLOT_USED(0));
  EXPECT_EQ(OLD_COUNT_USED_SAVE_SLOTS(), 0);
  SlotPreview preview;
  // Set beforehand, so the false below shows that the call itself clears the flag.
  preview.valid = true;
  OLD_GET_SAVE_SLOT_PREVIEW(0, preview);
  EXPECT_FALSE(preview.valid);
}

TEST_F(OldSaveTest, SixteenBitLayoutAndSavedPictures) {
  write_hero_definitions();
  oldsav::Slot s;
  s.money("345");
  s.hero(0, 0, "Ann", 2);
  s.inventory_mode(1);
  s.item(5, 3, 20);
  s.item(150, 4, 2);
  s.item(6, 8, 0);  // a count below 1 is an unused slot
  s.equip(0, 1, 5);
  // The five numbers are battle picture, its palette, weapon, walkabout picture and its palette,
  // for party place 0.
  s.pictures(0, 21, 22, 23, 24, 25);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {s}));
  ASSERT_EQ(OLD_LOADGAME(0), "");
  EXPECT_EQ(state_play.gold, 345);
  EXPECT_EQ(state_play.inventory[5].id, 3);
  EXPECT_EQ(state_play.inventory[5].num, 20);
  EXPECT_EQ(state_play.inventory[150].id, 4);
  EXPECT_FALSE(state_play.inventory[6].used);
  EXPECT_EQ(GAMESTATE.party[0].equip[1].id, 5);  // read from 14595 in this layout
  EXPECT_EQ(GAMESTATE.party[0].battle_pic, 21);
  // A saved weapon is taken as it is; the one added to a definition's weapon does not apply here.
  EXPECT_EQ(GAMESTATE.party[0].def_wep, 23);
  EXPECT_EQ(GAMESTATE.party[0].walk_pal, 25);
}

// Picture words are signed: a negative one names no record and would reach
// the sprite loader as an engine bug.
TEST_F(OldSaveTest, NegativeSavedPicturesAreWarnedAboutAndReadAs0) {
  write_hero_definitions();
  oldsav::Slot s;
  s.hero(0, 0, "Ann", 2);
  // Only the two picture numbers are replaced by 0; the walkabout palette, 25, must come through
  // unchanged.
  s.pictures(0, -2, 22, 23, -32768, 25);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {s}));
  LogWatch log;
  ASSERT_EQ(OLD_LOADGAME(0), "");
  EXPECT_EQ(GAMESTATE.party[0].battle_pic, 0);
  EXPECT_EQ(GAMESTATE.party[0].walk_pic, 0);
  EXPECT_EQ(GAMESTATE.party[0].walk_pal, 25);
  // The preview reads the pictures by itself, so it has to make the same replacement as the load.
  SlotPreview p;
  OLD_GET_SAVE_SLOT_PREVIEW(0, p);
  EXPECT_EQ(p.hero[0].battle_pic, 0);
  EXPECT_EQ(p.hero[0].walk_pic, 0);
  EXPECT_TRUE(log.has("invalid saved in_battle picture -2; 0 is used")) << log.text();
  EXPECT_TRUE(log.has("invalid saved walkabout picture -32768; 0 is used"));
}

TEST_F(OldSaveTest, LoadErrorsAndBadValues) {
  // The file holds an empty slot 0, slot 1 with a version that is not supported, and slot 2 with a
  // good version but values out of range.
  oldsav::Slot empty(0), odd(7), far_map(3, 99);
  far_map.hero(0, 50, "Zed", 1);  // a hero the game lacks
  far_map.b[6038] = 1;            // riding vehicle NPC 400: out of range
  far_map.b[6038 + 5] = 400;
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {empty, odd, far_map}));
  EXPECT_EQ(OLD_LOADGAME(0), "Save slot is empty");
  EXPECT_EQ(OLD_LOADGAME(1), "Unsupported or corrupt (SAV version 7)");
  EXPECT_EQ(OLD_LOADGAME(5), "Save slot is empty");  // past the file's end
  LogWatch log;
  // Bad values don't fail a load: map 99 becomes map 0, the unknown hero leaves an empty place
  // (-1) and the ride is dropped, each of the first and last with a log line.
  EXPECT_EQ(OLD_LOADGAME(2), "");
  EXPECT_EQ(GAMESTATE.map.current_map, 0);
  EXPECT_NE(log.text().find("saved on nonexistent map 99"), std::string::npos);
  EXPECT_EQ(GAMESTATE.party[0].id, -1);
  EXPECT_EQ(state_play.vstate.active, 0);
  EXPECT_NE(log.text().find("the ride is reset"), std::string::npos);
}

TEST_F(OldSaveTest, PreviewTakesTheFirstHeroAsLeader) {
  write_hero_definitions();
  oldsav::Slot s(3, 2);
  // Places 0 and 1 stay empty, so the hero in place 2 is the leader. The preview takes 16 letters,
  // which drops the final "q".
  s.hero(2, 0, "Abcdefghijklmnopq", 8);  // 17 characters
  s.stat(2, 0, 11, 12);
  s.a[34 + genPlayHours] = 3;
  oldsav::Slot pictured = s;
  pictured.pictures(2, 31, 32, 33, 34, 35);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {s, pictured}));

  SlotPreview p;
  OLD_GET_SAVE_SLOT_PREVIEW(0, p);
  ASSERT_TRUE(p.valid);
  EXPECT_EQ(p.current_map, 2);
  EXPECT_EQ(p.leader_name, "Abcdefghijklmnop");
  EXPECT_EQ(p.leader_lev, 8);
  // Preview ids are one higher than hero ids, which leaves 0 for an empty place: hero 0 reads as
  // 1.
  EXPECT_EQ(p.hero_id[2], 1);
  EXPECT_EQ(p.hero_id[0], 0);
  EXPECT_EQ(p.hero[2].cur[0], 11);
  EXPECT_EQ(p.hero[2].battle_pic, 7);  // from the definition
  EXPECT_EQ(p.hero[2].def_wep, 12);
  EXPECT_EQ(p.playtime, PLAYTIME(0, 3, 0));

  SlotPreview q;
  OLD_GET_SAVE_SLOT_PREVIEW(1, q);
  EXPECT_EQ(q.hero[2].battle_pic, 31);
  EXPECT_EQ(q.hero[2].walk_pic, 34);
  EXPECT_TRUE(OLD_SAVE_SLOT_USED(1));
  EXPECT_EQ(OLD_COUNT_USED_SAVE_SLOTS(), 2);
}

// A file that ends inside a slot previews as zeros past its end, whatever
// the slot read before it held there.
TEST_F(OldSaveTest, PreviewOfASlotCutShortReadsZerosPastTheEnd) {
  write_hero_definitions();
  oldsav::Slot s(3, 2);
  s.hero(2, 0, "Abcdefgh", 8);
  s.pictures(2, 31, 32, 33, 34, 35);
  std::string bytes = oldsav::bytes({s, s});
  // Each letter is a word and each name has 17 of them, so place 2's third letter ends at byte
  // 60000 + 2 * 11296 = 82592. The map and the level lie before that point; record B, with the
  // pictures, starts at 90000 and is gone.
  bytes.resize(60000 + 2 * (11259 + 17 * 2 + 3));  // slot 1 ends after its leader's third letter
  write_file_bytes(save_run.old_savefile, bytes);

  // The whole slot is read first, so letters or pictures left over from it would show up in the
  // cut one.
  SlotPreview full;
  OLD_GET_SAVE_SLOT_PREVIEW(0, full);
  EXPECT_EQ(full.leader_name, "Abcdefgh");
  EXPECT_EQ(full.hero[2].battle_pic, 31);
  SlotPreview cut;
  OLD_GET_SAVE_SLOT_PREVIEW(1, cut);
  ASSERT_TRUE(cut.valid);
  EXPECT_EQ(cut.current_map, 2);
  EXPECT_EQ(cut.leader_name, "Abc");
  EXPECT_EQ(cut.leader_lev, 8);
  EXPECT_EQ(cut.hero[2].battle_pic, 7);  // no picture block: from the definition
  EXPECT_EQ(cut.hero[2].def_wep, 12);
}

// The preview keeps the file open between calls: a file written in place, one
// renamed over it and a removed one are each read as they now are.
TEST_F(OldSaveTest, PreviewReadsTheFileThePathNamesNow) {
  // Gives -1 for an invalid preview, which none of the maps written below uses.
  auto preview_map = [] {
    SlotPreview p;
    OLD_GET_SAVE_SLOT_PREVIEW(0, p);
    return p.valid ? p.current_map : -1;
  };
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot(3, 1)}));
  EXPECT_EQ(preview_map(), 1);
  // The file keeps its size and its name; only the map word differs, so a preview served from
  // earlier bytes would still say 1.
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot(3, 2)}));
  EXPECT_EQ(preview_map(), 2);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile + ".new", {oldsav::Slot(3, 4)}));
  // After the rename the path names another file, while a handle opened earlier would still lead
  // to the old one.
  fs::rename(save_run.old_savefile + ".new", save_run.old_savefile);
  EXPECT_EQ(preview_map(), 4);
  fs::remove(save_run.old_savefile);
  EXPECT_EQ(preview_map(), -1);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot(3, 5)}));
  EXPECT_EQ(preview_map(), 5);
}

// The preview's steps on the slot as the file holds it at that moment: the
// bytes read anew, each record's bytes past the file's end read as 0.
SlotPreview plain_preview(int32_t slot) {
  SlotPreview p;
  std::error_code ec;
  // A missing path, a folder or a link that leads to no file all count as an empty file, and then
  // every word is 0.
  const std::string file = fs::is_regular_file(save_run.old_savefile, ec) ? read_file_bytes(save_run.old_savefile) : "";
  auto word = [&](int64_t at) {
    auto byte = [&](int64_t i) { return i >= 0 && i < static_cast<int64_t>(file.size()) ? uint8_t(file[size_t(i)]) : 0; };
    // The low byte comes first and the cast to 16 bits brings in the sign: bytes FE FF make
    // 0xFFFE, which is -2.
    return static_cast<int32_t>(static_cast<int16_t>(byte(at) | byte(at + 1) << 8));
  };
  // Slot 1000000 starts at byte 60000000000, which 32 bits can't hold.
  const int64_t base = int64_t{slot} * 60000;
  // A negative slot reads as zeros, so the version check below rejects it.
  auto a = [&](int32_t w) { return slot < 0 ? 0 : word(base + 2 * w); };
  auto b = [&](int32_t w) { return slot < 0 ? 0 : word(base + 30000 + 2 * w); };
  // Only version 3 can be previewed; anything else, a 0 from past the end included, returns the
  // preview untouched.
  if (a(0) != 3) return p;
  p.valid = true;
  p.current_map = a(1);
  for (int32_t n = 0; n < 4; ++n) {
    for (int32_t k = 0; k < 12; ++k) {
      // Each hero has 28 words: current values at 0 to 11, the level at 12 and the maximums from
      // 14. Hero 2's level is thus word 3305 + 56 + 12 = 3373.
      p.hero[n].cur[k] = a(3305 + 28 * n + k);
      p.hero[n].max[k] = a(3305 + 28 * n + 14 + k);
    }
    p.hero[n].lev = a(3305 + 28 * n + 12);
  }
  p.playtime = PLAYTIME(a(34 + 51), a(34 + 52), a(34 + 53));
  bool leader = false;
  for (int32_t n = 0; n < 4; ++n) {
    const int32_t id = a(2763 + n);
    p.hero_id[n] = id < 1 ? 0 : id;  // 0: an empty party slot
    // Ids are gathered for all four places, but name and level come only from the first filled
    // one.
    if (id < 1 || leader) continue;
    leader = true;
    for (int32_t i = 0; i < 16; ++i)
      if (const int32_t c = a(11259 + 17 * n + i); c >= 1 && c <= 254) p.leader_name.push_back(static_cast<char>(c));
    p.leader_lev = p.hero[n].lev;
  }
  for (int32_t n = 0; n < 4; ++n) {
    HeroState& h = p.hero[n];
    // The block counts only when this marker word is there. It has six words per hero, of which
    // five are read, so hero 2's start at 6061 + 12 = 6073.
    if (b(6060) == 4444) {
      h.battle_pic = b(6061 + 6 * n);
      h.battle_pal = b(6062 + 6 * n);
      h.def_wep = b(6063 + 6 * n);
      h.walk_pic = b(6064 + 6 * n);
      h.walk_pal = b(6065 + 6 * n);
    } else if (p.hero_id[n] >= 1) {
      HeroDefinition def;
      // The saved id is one higher than the record's, so 1 loads hero 0. An empty place without a
      // picture block loads nothing.
      LOADHERODATA(def, p.hero_id[n] - 1);
      h.battle_pic = def.battle_sprite;
      h.battle_pal = def.battle_palette;
      h.walk_pic = def.walkabout_sprite;
      h.walk_pal = def.walkabout_palette;
      h.def_wep = def.default_weapon + 1;
    }
  }
  return p;
}

// Turns a preview into one line, so a single comparison covers all its fields and a failure can
// print both sides.
std::string describe(const SlotPreview& p) {
  std::ostringstream o;
  o << "valid " << p.valid;
  // The rest of an invalid preview is left out, so leftovers in it can't count as a difference.
  if (!p.valid) return o.str();
  o << " map " << p.current_map << " time '" << p.playtime << "' leader '" << p.leader_name << "' lev " << p.leader_lev;
  for (int32_t n = 0; n < 4; ++n) {
    const HeroState& h = p.hero[n];
    o << " | id " << p.hero_id[n] << " lev " << h.lev << " pics " << h.battle_pic << "/" << h.battle_pal << " "
      << h.walk_pic << "/" << h.walk_pal << " wep " << h.def_wep << " stats";
    for (int32_t k = 0; k < 12; ++k) o << " " << h.cur[k] << "/" << h.max[k];
  }
  return o.str();
}

// The file the preview keeps open beside a fresh read, as the file is
// rewritten in place (within one time stamp step too), replaced, cut short,
// grown, removed, turned into a folder or a link, and as the path changes.
TEST_F(OldSaveTest, KeptFilePreviewsAsAFreshReadAsTheFileChanges) {
  write_hero_definitions();
  std::mt19937 rng(91);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  auto slot = [&] {
    // Three slots in four are version 3; the others get 0, 2 or 4, which no preview accepts. Maps
    // run from -1 to 6, past both ends of the game's range.
    oldsav::Slot s(pick(0, 3) ? 3 : pick(0, 2) * 2, pick(-1, 6));
    for (int32_t n = 0; n < 4; ++n) {
      // A name can have 17 letters, one more than the preview takes, or none.
      if (pick(0, 2)) s.hero(n, pick(-2, 3), std::string(static_cast<size_t>(pick(0, 17)), char('A' + n)), pick(0, 99));
      s.stat(n, pick(0, 11), pick(-5, 999), pick(0, 32767));
    }
    s.a[34 + 51] = pick(0, 3), s.a[34 + 52] = pick(0, 23), s.a[34 + 53] = pick(0, 59);
    // Pictures are never negative here, because plain_preview copies them as read while the real
    // preview turns negative ones into 0. Palettes may be -1.
    if (pick(0, 1)) s.pictures(pick(0, 3), pick(0, 50), pick(-1, 9), pick(0, 20), pick(0, 50), pick(-1, 9));
    return s;
  };
  auto contents = [&] {
    std::vector<oldsav::Slot> slots;
    // With no slots the file is written empty.
    for (int32_t n = pick(0, 4); n > 0; --n) slots.push_back(slot());
    return oldsav::bytes(slots);
  };
  const std::string first = save_run.old_savefile, second = fs::absolute("other.sav").string();
  write_file_bytes(second, contents());
  // The path may hold a file, a link or a folder, hence remove_all. It looks the path up at each
  // call, so it follows a switch to the other file. The error code keeps a failed removal from
  // throwing.
  auto clear_path = [&] {
    std::error_code ec;
    fs::remove_all(save_run.old_savefile, ec);
  };
  int32_t differences = 0;
  // Stops after five differences, so one fault does not fill the log with hundreds of reports.
  for (int32_t step = 0; step < 400 && differences < 5; ++step) {
    const std::string path = save_run.old_savefile;
    std::error_code ec;
    switch (pick(0, 9)) {
      case 0:
      case 1: {  // in place, the time stamp kept when there is one
        const bool was = fs::is_regular_file(path, ec);
        const auto stamp = was ? fs::last_write_time(path, ec) : fs::file_time_type{};
        // Clears a folder or a dead link out of the way, which writing could not replace with a
        // plain file. A link to a real file stays, and the write goes through to the other file.
        if (!was) clear_path();
        write_file_bytes(path, contents());
        // Putting the old time back half the time means that the stamp alone can't tell the
        // preview of the change.
        if (was && pick(0, 1)) fs::last_write_time(path, stamp, ec);
        break;
      }
      case 2:  // another file renamed over it
        write_file_bytes(path + ".new", contents());
        // A file can't be renamed over a folder, so whatever holds the name goes first.
        clear_path();
        fs::rename(path + ".new", path, ec);
        break;
      case 3:  // cut short, in place
        // The new length can fall inside a slot. It can also exceed the present one, and then the
        // file grows with zeros, which read as version 0.
        if (fs::is_regular_file(path, ec)) fs::resize_file(path, static_cast<uintmax_t>(pick(0, 200000)), ec);
        break;
      case 4:  // grown by a slot
        if (fs::is_regular_file(path, ec)) {
          // Appending starts at the present end, so after a cut the added slot does not begin on a
          // multiple of 60000 and both readers must make the same of the shifted words.
          std::ofstream out(path, std::ios::binary | std::ios::app);
          out << oldsav::bytes({slot()});
        }
        break;
      case 5:
        clear_path();
        break;
      case 6:
        clear_path();
        fs::create_directory(path, ec);
        break;
      case 7:
        clear_path();
        // Links to whichever file is not in use. The two names can come to link to each other,
        // which must read as no file.
        fs::create_symlink(path == first ? second : first, path, ec);
        break;
      default:  // the other game's file
        save_run.old_savefile = path == first ? second : first;
        break;
    }
    // Up to three previews follow without a change in between, so the kept file is also read again
    // as it was.
    for (int32_t looks = pick(1, 3); looks > 0; --looks) {
      // Mostly slots 0 to 4, the last often past the end; one time in nine slot 0 or a million
      // either way, for offsets far outside the file.
      const int32_t n = pick(0, 8) ? pick(0, 4) : pick(-1, 1) * 1000000;
      SlotPreview kept;
      OLD_GET_SAVE_SLOT_PREVIEW(n, kept);
      const std::string got = describe(kept), want = describe(plain_preview(n));
      if (got != want) {
        ++differences;
        ADD_FAILURE() << "step " << step << " slot " << n << "\n kept:  " << got << "\n fresh: " << want;
      }
    }
  }
}

TEST_F(OldSaveTest, GlobalsByRange) {
  oldsav::Slot s;
  // Values such as 1020 * 100000 - 7 = 101999993 need both halves of a global, and the run reaches
  // past the range loaded below on both sides.
  for (int32_t g = 1018; g <= 1032; ++g) s.global(g, g * 100000 - 7);
  s.global(4095, 123456789);
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot(0), s}));
  // Both ends belong to the range: 1020 and 1030 are loaded, while 1019 and 1031 keep their 0.
  OLD_LOADGLOBALVARS(1, 1020, 1030);
  EXPECT_EQ(script_play.script_globals[1019], 0);
  for (int32_t g = 1020; g <= 1030; ++g) EXPECT_EQ(script_play.script_globals[g], g * 100000 - 7) << g;
  EXPECT_EQ(script_play.script_globals[1031], 0);
  OLD_LOADGLOBALVARS(1, 4090, 6000);  // cut to 4095
  EXPECT_EQ(script_play.script_globals[4095], 123456789);
  EXPECT_EQ(script_play.script_globals[4096], 0);
  // The fallback from the save system: no .rsav for slot 1.
  script_play.script_globals[1025] = 5;
  // The 5 set just above must give way to the old file's 102499993, which shows that the value was
  // really read.
  LOADGLOBALVARS(1, 1025, 1025);
  EXPECT_EQ(script_play.script_globals[1025], 1025 * 100000 - 7);
  fs::remove(save_run.old_savefile);
  OLD_LOADGLOBALVARS(1, 1020, 1030);  // no file: nothing read, nothing fails
}

TEST_F(OldSaveTest, EraseWritesOneWordInsideTheFile) {
  ASSERT_TRUE(oldsav::write(save_run.old_savefile, {oldsav::Slot()}));
  const std::string before = read_file_bytes(save_run.old_savefile);
  // Erasing a slot the file doesn't reach must not lengthen it.
  OLD_ERASE_SAVE_SLOT(1);  // past the end of a one-slot file
  EXPECT_EQ(read_file_bytes(save_run.old_savefile), before);
  EXPECT_TRUE(SAVE_SLOT_USED(0, ""));
  // Only the empty prefix falls back to the old file; "quick" finds nothing there.
  EXPECT_FALSE(SAVE_SLOT_USED(0, "quick"));
  EXPECT_EQ(COUNT_USED_SAVE_SLOTS(), 1);
  ERASE_SAVE_SLOT(0);
  const std::string after = read_file_bytes(save_run.old_savefile);
  ASSERT_EQ(after.size(), before.size());
  // The version word alone is cleared, which makes the slot empty; every byte from the third on
  // stays as it was.
  EXPECT_EQ(after[0], 0);
  EXPECT_EQ(after.substr(2), before.substr(2));
  EXPECT_FALSE(OLD_SAVE_SLOT_USED(0));
  fs::remove(save_run.old_savefile);
  EXPECT_FALSE(OLD_SAVE_SLOT_USED(0));
  // With the file gone, erasing must not create one.
  OLD_ERASE_SAVE_SLOT(0);
  EXPECT_FALSE(fs::exists(save_run.old_savefile));
}

}  // namespace
