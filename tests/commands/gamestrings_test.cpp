/*
 * Checks the script commands that fill string registers: names from game data, lines of text
 * boxes, and text with embedded codes such as ${P0}. SetUp writes a small game, loads its global
 * strings, installs the script hooks and commands, and fills the party and one global. The tests
 * then mostly give run_register_cases tables of registers before and after. Errors are caught
 * through scripterr_dialog_seam, so a silent failure can be told from a reported one. The last
 * test also writes a save slot, and expands the same codes from it and from the running game.
 */
#include "../gamedata/gamedatatest.h"
#include "../map/mapslicetest.h"
#include "commands/commandtest.h"
#include "gamedata/attack.h"
#include "gamedata/binstring.h"
#include "gamedata/names.h"
#include "gamedata/textbox.h"
#include "os/folders.h"
#include "save/savegame.h"
#include "save/saveslotquery.h"
#include "script/embedtext.h"
#include "script/scriptstate.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/gamebuilder.h"
#include "support/gamedatalumps.h"
#include "support/recordlumps.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

// The six ids from 468 on get their names from the commands.bin that SetUp writes; reports quote
// these names.
constexpr int32_t kGetheroname = 204, kSetheroname = 205, kGetitemname = 206, kGetmapname = 207,
                  kGetattackname = 208, kGetglobalstring = 209, kStringfromtextbox = 240, kExpandstring = 241,
                  kGetattacknamebynumber = 468, kGetattackcaption = 526, kTextboxline = 529,
                  kGetitemdescription = 557, kTextboxtext = 626, kGetlookupcodename = 708;


TextBoxDefinition box(std::vector<std::string> lines) {
  TextBoxDefinition b;
  lines.resize(8);
  b.lines = lines;
  return b;
}

std::vector<int32_t> item(const std::string& name, const std::string& description) {
  // 240 integers of two bytes each make up the 480 bytes passed to item_lump as the record size.
  std::vector<int32_t> buf(240, 0);
  WRITEBADBINSTRING(name, buf, 0, 8, 0);
  // The name takes integers 0 to 8, with room for 8 characters, so the description starts at 9.
  // Moving either one means moving the other.
  WRITEBADBINSTRING(description, buf, 9, 36, 0);
  return buf;
}

std::vector<int32_t> attack(const std::string& name, const std::string& caption) {
  AttackDefinition a;
  a.name = name;
  // What scripts get as the caption is kept in the description field.
  a.description = caption;
  std::vector<int32_t> buf(attack_buffer_size(), 0);
  // Defaults go in first and the definition is packed over them; in the other order the defaults
  // would overwrite what was packed.
  INITATTACKDATA(buf);
  pack_attack_data(a, buf);
  return buf;
}

// Items Potion and Key, maps Meadow and Cave, attacks Strike, Fire and Ice,
// text boxes 0-2, global strings 0, 1 and 309, slice lookup name 1 "hatch";
// Wren in party slot 0, Cole (hero 3) in slot 2; global 5 is 42.
class GameStringsTest : public GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    std::filesystem::create_directories("tmp");
    // Absolute, so it holds whatever the working directory is, and with a closing slash because
    // file names are simply appended to it.
    tmpdir = std::filesystem::absolute("tmp").string() + "/";
    write_file_bytes(tmpdir + "commands.bin",
                     scriptasm::commands_bin_lump({{468, "getattacknamebynumber"},
                                                   {526, "getattackcaption"},
                                                   {529, "textboxline"},
                                                   {557, "getitemdescription"},
                                                   {626, "textboxtext"},
                                                   {708, "getlookupcodename"}}));
    // The position in this list is the record number: Strike 0, Fire 1, Ice 2. One set of records
    // is spread over two lumps, and both have to be added to the game.
    const AttackLumps attacks =
        attack_lumps({attack("Strike", "A plain blow"), attack("Fire", "Burns"), attack("Ice", "Freezes")});
    // The texts are picked for their edges: outer blanks, a tab behind a blank, an empty line
    // between two full ones, an empty description, and a global string 250 characters long at the
    // last valid index, 309.
    write_game(GameBuilder()
                   .add_lump("binsize.bin", current_binsize_lump())
                   .add_lump("quest.itm", item_lump({item("Potion", "Heals a bit"), item("Key", "")}, 480))
                   .add_lump("quest.mn", map_names_lump({"Meadow", "Cave"}))
                   .add_lump("quest.dt6", attacks.dt6)
                   .add_lump("attack.bin", attacks.attack_bin)
                   .add_lump("quest.say", say_lump({box({"  Box zero  ", "second"}),
                                                    box({" \tHi ${P0} ", "", "third ${V5}"}),
                                                    box({})}))
                   .add_lump("quest.stt", stt_lump({{0, "Vigor"}, {1, ""}, {309, std::string(250, 'z')}}))
                   .add_lump("slicelookup.txt", "x\nhatch\n"));
    // Needs the game written above, whose quest.stt holds the strings.
    LOADGLOBALSTRINGS();
    INSTALL_SCRIPT_HOOKS();
    INSTALL_SCRIPT_COMMANDS();
    gamedata_game.gen[genDebugMode] = 1;
    // These are highest ids, not counts: two items give 1, three attacks give 2.
    gamedata_game.gen[genHighestItem] = 1;
    gamedata_game.gen[genHighestMap] = 1;
    gamedata_game.gen[genHighestAttack] = 2;
    gamedata_game.gen[genHighestTextbox] = 2;
    // Slot 1 stays without a hero. So Cole is slot 2, but second in rank (1) and hero 3, three
    // different numbers for ${P2}, ${C1} and ${H3} to find him by.
    GAMESTATE.party[0].id = 0;
    GAMESTATE.party[0].name = "Wren";
    GAMESTATE.party[2].id = 3;
    GAMESTATE.party[2].name = "Cole";
    script_play.script_globals[5] = 42;
    // Drops whatever was reported while loading, so the tests see just their own errors.
    reports.clear();
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) { reports.push_back({level, msg}); };
  }
  // The hook is global and would go on catching errors after this test if left in place.
  void TearDown() override { scripterr_dialog_seam = nullptr; }
};

// The three attack commands count differently. getattackname adds one, so -1 reads record 0 and 1
// reads record 2, while the other two subtract one, so 1 reads record 0 and 2 reads Fire.
// INT32_MAX is tried because adding one to it would overflow.
TEST_F(GameStringsTest, NamesFromGameData) {
  // A case lists the registers before, the command, its arguments, the result, the registers after
  // and the reports. Filling register 1 with "old" first makes a written empty string differ from
  // no write at all. Where both arguments are bad, the reports show whether the second one was
  // checked.
  run_register_cases({
      {"getheroname", {{1, "old"}}, kGetheroname, {1, 0}, 1, {{1, "Wren"}}},
      {"getheroname of an empty slot", {{1, "old"}}, kGetheroname, {1, 1}, 1, {{1, ""}}},
      {"getheroname of slot 41", {{1, "old"}}, kGetheroname, {1, 41}, 0, {},
       {{4, "getheroname: invalid hero party slot 41"}}},
      {"getheroname bad register: the slot isn't checked", {}, kGetheroname, {100, 41}, 0, {},
       {{4, "getheroname: invalid string ID 100"}}},
      {"getitemname", {}, kGetitemname, {1, 0}, 1, {{1, "Potion"}}},
      {"getitemname past the last item", {{1, "old"}}, kGetitemname, {1, 2}, 0, {},
       {{4, "getitemname: invalid item ID 2"}}},
      {"getitemdescription", {}, kGetitemdescription, {1, 0}, 1, {{1, "Heals a bit"}}},
      {"getitemdescription empty", {{1, "old"}}, kGetitemdescription, {1, 1}, 1, {{1, ""}}},
      {"getitemdescription of -1", {{1, "old"}}, kGetitemdescription, {1, -1}, 0, {},
       {{4, "getitemdescription: invalid item ID -1"}}},
      {"getmapname", {}, kGetmapname, {1, 1}, 1, {{1, "Cave"}}},
      {"getmapname past the last map", {}, kGetmapname, {1, 2}, 0, {}, {{5, "getmapname: invalid map number 2"}}},
      {"getattackname -1 reads record 0", {}, kGetattackname, {1, -1}, 1, {{1, "Strike"}}},
      {"getattackname gen(34) - 1 reads the last", {}, kGetattackname, {1, 1}, 1, {{1, "Ice"}}},
      {"getattackname gen(34) fails silently", {{1, "old"}}, kGetattackname, {1, 2}, 0, {}},
      {"getattackname -2 fails silently", {{1, "old"}}, kGetattackname, {1, -2}, 0, {}},
      {"getattackname of the highest integer", {{1, "old"}}, kGetattackname, {1, INT32_MAX}, 0, {}},
      {"getattacknamebynumber 1 reads record 0", {}, kGetattacknamebynumber, {1, 1}, 1, {{1, "Strike"}}},
      {"getattacknamebynumber 3 reads the last", {}, kGetattacknamebynumber, {1, 3}, 1, {{1, "Ice"}}},
      {"getattacknamebynumber 0", {{1, "old"}}, kGetattacknamebynumber, {1, 0}, 0, {},
       {{4, "getattacknamebynumber: invalid attack ID 0"}}},
      {"getattacknamebynumber checks both", {}, kGetattacknamebynumber, {-1, 4}, 0, {},
       {{4, "getattacknamebynumber: invalid string ID -1"}, {4, "getattacknamebynumber: invalid attack ID 4"}}},
      {"getattackcaption", {}, kGetattackcaption, {1, 2}, 1, {{1, "Burns"}}},
      {"getattackcaption 4", {}, kGetattackcaption, {1, 4}, 0, {}, {{5, "getattackcaption: invalid attack ID 4"}}},
      {"getattackcaption bad register only", {}, kGetattackcaption, {100, 4}, 0, {},
       {{5, "getattackcaption: invalid string ID 100"}}},
      {"getglobalstring", {}, kGetglobalstring, {1, 0}, 1, {{1, "Vigor"}}},
      {"getglobalstring stored empty", {{1, "old"}}, kGetglobalstring, {1, 1}, 1, {{1, ""}}},
      {"getglobalstring past the table", {{1, "old"}}, kGetglobalstring, {1, 200}, 1, {{1, ""}}},
      {"getglobalstring 309", {}, kGetglobalstring, {1, 309}, 1, {{1, std::string(250, 'z')}}},
      {"getglobalstring 310 silent", {{1, "old"}}, kGetglobalstring, {1, 310}, 0, {}},
      {"getglobalstring -1 silent", {{1, "old"}}, kGetglobalstring, {1, -1}, 0, {}},
      {"getglobalstring bad register", {}, kGetglobalstring, {100, 0}, 0, {},
       {{4, "getglobalstring: invalid string ID 100"}}},
      {"getlookupcodename of the game's name", {}, kGetlookupcodename, {1, 1, 0}, 0, {{1, "hatch"}}},
      {"getlookupcodename numbered fallback", {}, kGetlookupcodename, {1, 7, 1}, 0, {{1, "Lookup7"}}},
      {"getlookupcodename without fallback", {{1, "old"}}, kGetlookupcodename, {1, 7, 0}, 0, {{1, ""}}},
      {"getlookupcodename of a special code", {}, kGetlookupcodename, {1, -100000, 0}, 0, {{1, "root"}}},
      {"getlookupcodename of 0", {{1, "old"}}, kGetlookupcodename, {1, 0, 1}, 0, {{1, ""}}},
  });
}

TEST_F(GameStringsTest, SetheronameRenamesAnySlot) {
  // 300 characters is more than a short stored name would hold; the rename has to keep the full
  // length.
  state_play.plotstr[3].str = std::string(300, 'n');
  EXPECT_EQ(run_command(kSetheroname, {3, 0}), 1);
  EXPECT_EQ(GAMESTATE.party[0].name, std::string(300, 'n'));
  state_play.plotstr[3].str = "Nobody";
  EXPECT_EQ(run_command(kSetheroname, {3, 1}), 1);  // an empty slot keeps the name
  EXPECT_EQ(GAMESTATE.party[1].name, "Nobody");
  EXPECT_TRUE(reports.empty());
  // A refused slot gives 0 and one report, and the party stays as it was.
  EXPECT_EQ(run_command(kSetheroname, {3, -1}), 0);
  EXPECT_EQ(reports, (std::vector<Report>{{4, "setheroname: invalid hero party slot -1"}}));
  EXPECT_EQ(GAMESTATE.party[2].name, "Cole");
}

TEST_F(GameStringsTest, TextBoxLines) {
  run_register_cases({
      {"stringfromtextbox trims blanks only and expands", {}, kStringfromtextbox, {1, 1, 0}, 0, {{1, "\tHi Wren"}}},
      {"stringfromtextbox box -3 reads box 0", {}, kStringfromtextbox, {1, -3, 0}, 0, {{1, "Box zero"}}},
      {"stringfromtextbox box 99 reads the last box", {{1, "old"}}, kStringfromtextbox, {1, 99, 0}, 0, {{1, ""}}},
      {"stringfromtextbox line 99 reads line 7", {{1, "old"}}, kStringfromtextbox, {1, 0, 99}, 0, {{1, ""}}},
      {"stringfromtextbox line -5 reads line 0", {}, kStringfromtextbox, {1, 0, -5}, 0, {{1, "Box zero"}}},
      {"stringfromtextbox bad register", {}, kStringfromtextbox, {-1, 0, 0}, 0, {},
       {{4, "stringfromtextbox: invalid string ID -1"}}},
      {"textboxline as stored", {}, kTextboxline, {1, 1, 0, 0, 0}, 0, {{1, " \tHi ${P0} "}}},
      {"textboxline trimmed", {}, kTextboxline, {1, 1, 0, 0, 1}, 0, {{1, "\tHi ${P0}"}}},
      {"textboxline expanded", {}, kTextboxline, {1, 1, 2, 1, 0}, 0, {{1, "third 42"}}},
      {"textboxline line 8 is empty", {{1, "old"}}, kTextboxline, {1, 0, 8, 0, 0}, 0, {{1, ""}}},
      {"textboxline line -1", {{1, "old"}}, kTextboxline, {1, 0, -1, 0, 0}, 0, {},
       {{5, "textbox line: invalid line number -1"}}},
      {"textboxline box 3", {{1, "old"}}, kTextboxline, {1, 3, 0, 0, 0}, 0, {}, {{5, "textboxline: invalid textbox 3"}}},
      {"textboxline bad register: the box isn't checked", {}, kTextboxline, {100, 3, 0, 0, 0}, 0, {},
       {{5, "textboxline: invalid string ID 100"}}},
      {"textboxtext joins up to the last line", {}, kTextboxtext, {1, 1, 0, 0}, 0, {{1, " \tHi ${P0} \n\nthird ${V5}"}}},
      {"textboxtext trimmed and expanded", {}, kTextboxtext, {1, 1, 1, 1}, 0, {{1, "\tHi Wren \n\nthird 42"}}},
      {"textboxtext of an empty box", {{1, "old"}}, kTextboxtext, {1, 2, 1, 1}, 0, {{1, ""}}},
      {"textboxtext box -1", {{1, "old"}}, kTextboxtext, {1, -1, 0, 0}, 0, {}, {{5, "textboxtext: invalid textbox -1"}}},
  });
}

TEST_F(GameStringsTest, ExpandstringFromTheRunningGame) {
  // Codes are replaced in a single pass, so a ${V5} brought in by ${S3} stays as text. A number
  // that parses is written back in plain form, turning ${Q007} into ${Q7}, while ${V-1} and ${Vx}
  // don't parse and stay. A bad register gives 0, but a bad save slot is reported and still gives
  // 1.
  run_register_cases({
      {"S in either case", {{1, "${S3}/${s3}"}, {3, "three"}}, kExpandstring, {1}, 1, {{1, "three/three"}}},
      {"inserted text is not expanded again", {{1, "<${S3}>"}, {3, "${V5}"}}, kExpandstring, {1, 0}, 1,
       {{1, "<${V5}>"}}},
      {"numbers that don't parse stay", {{1, "${V-1}${Vx}"}}, kExpandstring, {1}, 1, {{1, "${V-1}${Vx}"}}},
      {"an unknown letter loses leading zeros", {{1, "${Q007}"}}, kExpandstring, {1}, 1, {{1, "${Q7}"}}},
      {"a global out of range is empty", {{1, "a${V50001}b"}}, kExpandstring, {1}, 1, {{1, "ab"}}},
      {"globals, party slots, ranks, heroes", {{1, "${V5} ${P2} ${C1} ${H3}"}}, kExpandstring, {1}, 1,
       {{1, "42 Cole Cole Cole"}}},
      {"an unclosed code ends the scan", {{1, "${P0} ${V5"}}, kExpandstring, {1}, 1, {{1, "Wren ${V5"}}},
      {"bad register", {}, kExpandstring, {100}, 0, {}, {{4, "expandstring: invalid string ID 100"}}},
      {"save slot 2000", {{1, "${V5}"}}, kExpandstring, {1, 2000}, 1, {}, {{5, "expandstring: invalid save slot 2000"}}},
      {"save slot -1", {{1, "${V5}"}}, kExpandstring, {1, -1}, 1, {}, {{5, "expandstring: invalid save slot -1"}}},
  });
}

TEST_F(GameStringsTest, ExpandstringFromASaveSlot) {
  std::filesystem::create_directories("saves");
  save_run.savedir = std::filesystem::absolute("saves").string();
  // Installed after savedir is set, so that the lookups by slot go to the folder made for this
  // test.
  INSTALL_SAVE_SLOT_QUERIES();
  // Each value differs from the running game's: Saved Wren against Wren, 7 against 42, and another
  // string 3. A result therefore shows where it was read.
  const Tree doc{"rsav",
                 {Tree{"party", {Tree{"slot", 0, {Tree{"id", 0}, Tree{"name", "Saved Wren"}}}}},
                  Tree{"script",
                       {Tree{"globals", {Tree{"global", 5, {Tree{"int", 7}}}}},
                        Tree{"strings", {Tree{"string", 3, {Tree{"str", "saved three"}}}}}}}}};
  // The file has number 4 but scripts ask for slot 5: they count save slots from 1, because 0
  // stands for the running game.
  write_file_bytes(SAVE_SLOT_FILE(4, ""), reload_lump(doc));
  // One text with four kinds of code, split by bars, so a single comparison shows which kind went
  // wrong. ${P0} looks by party slot and ${H0} by hero id, and both lead to the same hero.
  const std::string codes = "${P0}|${V5}|${S3}|${H0}";
  // Slot 6 would be file 5, which was not written, so the codes stay as they are; the running
  // game's values are not used in their place.
  run_register_cases({
      {"save slot 5 reads slot file 4", {{1, codes}, {3, "running three"}}, kExpandstring, {1, 5}, 1,
       {{1, "Saved Wren|7|saved three|Saved Wren"}}},
      {"an empty slot keeps every code", {{1, codes}}, kExpandstring, {1, 6}, 1, {}},
      {"slot 0 reads the running game", {{1, codes}, {3, "running three"}}, kExpandstring, {1, 0}, 1,
       {{1, "Wren|42|running three|Wren"}}},
  });
  // The hooks are global, so they are put back before another test expands text.
  reset_embed_hooks();
}

}  // namespace
