/*
 * Checks how text codes such as ${V0} are expanded and how a script command formats text with
 * percent codes. The expansion tests put a small game on disk and in the global state, then
 * compare results with tables of expected text, first for the running game and then for a save
 * slot faked through hooks. The formatting tests run a script for each case: its command leaves
 * the result in a global, which is compared once the interpreter is idle. Both halves work on
 * global state, so the fixtures must set it up before a case runs.
 */
#include "script/embedtext.h"

#include "formats/reload.h"
#include "gamedata/gen.h"
#include "gamedata/general.h"
#include "gfx/allmodex.h"
#include "os/filelayer.h"
#include "os/fontdata.h"
#include "os/workingdir.h"
#include "script/fibrerig.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "slices/slices.h"
#include "slices/slicetext.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/gamedatalumps.h"
#include "support/herolumps.h"
#include "support/testutil.h"
#include "text/font.h"
#include "ui/gamemenus.h"
#include "ui/planks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace fibrerig;
using namespace scriptasm;

// Sets only the id and the name; the rest of the slot stays as the rig left it.
void put_party(int32_t slot, int32_t id, const std::string& name) {
  GAMESTATE.party[slot].id = id;
  GAMESTATE.party[slot].name = name;
}

// The running game: globals 0 = 7 and 12 = -3; party slots 0 Ann (hero 2),
// 1 Bo (hero 5), 2 empty, 3 Cy (hero 1); hero definitions 2 "Anna" and 4 "Dee";
// script string 3 holds a code of its own; button 2 is named "Bksp".
class EmbedTextTest : public FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    // The directory has to exist before the two lumps are written into it.
    std::filesystem::create_directories("game");
    workingdir = std::filesystem::absolute("game").string();
    archinym = "game";
    lumpprefix = workingdir + "/game";
    HeroDefinition anna(0), dee(0);
    anna.name = "Anna";
    dee.name = "Dee";
    // Definition 2 is "Anna" while the party member with id 2 is "Ann", so the result of ${H2}
    // shows which of the two sources was used.
    write_file_bytes(workingdir + "/heroes.reld", heroes_reld_lump({{2, anna}, {4, dee}}));
    write_file_bytes(workingdir + "/general.reld",
                     general_reld_lump({Tree{"buttonnames", {Tree{"code", 2, {Tree{"keyboard", "Bksp"}}}}}}));
    // Done after the writes, so that lookups read these lumps and not a document kept open from an
    // earlier game.
    close_lazily_closed_files();
    CLOSE_GENERAL_RELD();
    script_play.script_globals[0] = 7;
    script_play.script_globals[12] = -3;
    put_party(0, 2, "Ann");
    put_party(1, 5, "Bo");
    put_party(3, 1, "Cy");
    state_play.plotstr[3].str = "${V0}";
  }
};

struct EmbedCase {
  const char* text;
  const char* expected;
};

// A saveslot of -1 means the running game; 0 or more picks a save slot. A failed comparison does
// not stop the loop, so one run reports every wrong case.
void expect_expansions(const std::vector<EmbedCase>& cases, int32_t saveslot) {
  for (const EmbedCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EMBED_TEXT_CODES(c.text, saveslot), c.expected);
  }
}

// A code can end in three ways: replaced by its value, replaced by nothing (V50001, P40), or left
// in the text (Vx, P41). In "${V}${V0}" the brace at the fourth character is passed over and the
// one at the ninth closes the code. Its number part is then "}${V0", which is no number, so the
// whole text stays.
TEST_F(EmbedTextTest, CodesOfTheRunningGame) {
  expect_expansions(
      {
          {"${V0}", "7"},
          {"${V00}", "7"},
          {"${v0}", "7"},
          {"${V12}", "-3"},
          {"${V50001}", ""},
          {"${Vx}", "${Vx}"},
          {"${V-1}", "${V-1}"},
          {"${V 1}", "${V 1}"},
          {"${V99999999999}", "${V99999999999}"},  // past 32 bits: not a number
          {"${P0}", "Ann"},
          {"${p1}", "Bo"},
          {"${P2}", ""},
          {"${P40}", ""},
          {"${P41}", "${P41}"},
          {"${C0}", "Ann"},
          {"${C2}", "Cy"},  // rank 2 is slot 3: slot 2 is empty
          {"${C4}", ""},
          {"${H2}", "Ann"},   // in the party: the member's name, not the definition's
          {"${H4}", "Dee"},   // not in the party: the definition's
          {"${H9}", "Hero 9"},
          {"${S3}", "${V0}"},  // inserted text is not scanned again
          {"${S100}", ""},
          {"${B2}", "Bksp"},
          {"${b2}", "Bksp"},
          {"${X05}", "${X5}"},  // an unknown letter rebuilt without its leading zeros
          {"${P0} has ${V0} gold, ${C2}!", "Ann has 7 gold, Cy!"},
          {"tail ${", "tail ${"},
          {"${V0} then ${V0", "7 then ${V0"},
          {"${V}${V0}", "${V}${V0}"},  // the close is sought from the fifth character on
          {"", ""},
      },
      -1);
}

TEST_F(EmbedTextTest, EmbedtextCutsToItsLimitAfterExpanding) {
  std::string line = "${P0}: " + std::string(40, 'x');
  // Expanded, the line has 5 + 40 = 45 characters, and the cut to 38 leaves 33 x's. Cutting first
  // would keep only 31 of them, because the unexpanded "${P0}: " takes 7 characters.
  EMBEDTEXT(line, 38);
  EXPECT_EQ(line, "Ann: " + std::string(33, 'x'));
  std::string whole = "${P1} " + std::string(40, 'y');
  EMBEDTEXT(whole);
  EXPECT_EQ(whole, "Bo " + std::string(40, 'y'));
}

// Codes the callback saw, and a replacement for the letter Z.
std::vector<std::string> seen_codes;
// The code arrives without its ${ and }, and result already holds the built-in expansion. Writing
// to result changes the output; arg0 must point to a std::string that outlives the call.
void note_and_name_z(const std::string& code, std::string& result, void* arg0, void*, void*) {
  // Noted before the replacement, so Z1 is listed with its unexpanded text and not with "zed".
  seen_codes.push_back(code + "=" + result);
  if (code[0] == 'Z') result = *static_cast<std::string*>(arg0);
}

TEST_F(EmbedTextTest, TheCallbackSeesEveryCodeAndMayReplaceIt) {
  // The list is a global, so entries from an earlier run would break the exact comparison below.
  seen_codes.clear();
  std::string zed = "zed";
  EXPECT_EQ(EMBED_TEXT_CODES("${V0} ${Z1} ${Vx}", -1, &note_and_name_z, &zed), "7 zed ${Vx}");
  EXPECT_EQ(seen_codes, (std::vector<std::string>{"V0=7", "Z1=${Z1}", "Vx=${Vx}"}));
}

// Calls through the hooks, as planks and menus do, to show that they reach the game's expander.
// With a null callback the unknown code Z3 stays in the text.
TEST_F(EmbedTextTest, ThePlankAndMenuExpandersAreTheGamesAfterTheScriptHooks) {
  // install_rig ran INSTALL_SCRIPT_HOOKS.
  EXPECT_EQ(plank_hooks.EMBED_TEXT_CODES("${P0}/${Z3}", -1, nullptr, nullptr, nullptr, nullptr), "Ann/${Z3}");
  EXPECT_EQ(game_menu_hooks.EMBEDTEXT("Hi ${P1}"), "Hi Bo");
}

// Save slot 1 holds a party of one, hero 6 "Saved" in slot 0; its global n is
// n x 10 and its script string n "saved<n>". Other slots are empty.
RELOAD::Doc* saved_doc = nullptr;
// A null root is what marks a slot as empty. The fake hooks below ignore the node they get, so the
// document needs no content beyond its root.
RELOAD::Node* saved_root(int32_t slot) { return slot == 1 ? RELOAD::DOCUMENTROOT(saved_doc) : nullptr; }

TEST_F(EmbedTextTest, CodesOfASaveSlot) {
  saved_doc = RELOAD::CREATEDOCUMENT();
  RELOAD::SETROOTNODE(saved_doc, RELOAD::CREATENODE(saved_doc, "savegame"));
  embed_slot_hooks.SAVESLOT_QUICK_ROOT_NODE = &saved_root;
  // Returning -1 for a hero outside the saved party is what sends ${H2} on to the definition
  // "Anna".
  embed_slot_hooks.SAVESLOT_FINDHERO = [](RELOAD::Node*, int32_t id) { return id == 6 ? 0 : -1; };
  embed_slot_hooks.SAVESLOT_HERO_NAME_BY_SLOT = [](RELOAD::Node*, int32_t slot) {
    return slot == 0 ? std::string("Saved") : std::string();
  };
  embed_slot_hooks.SAVESLOT_RANK_TO_PARTY_SLOT = [](RELOAD::Node*, int32_t rank) { return rank == 0 ? 0 : -1; };
  // This fake would give 500010 for id 50001, yet the table expects an empty text, so the range
  // limit is applied whatever the hook would return. The same holds for string 100.
  embed_slot_hooks.SAVESLOT_GLOBAL = [](RELOAD::Node*, int32_t id) { return id * 10; };
  embed_slot_hooks.SAVESLOT_PLOTSTR = [](RELOAD::Node*, int32_t id) { return "saved" + std::to_string(id); };
  expect_expansions(
      {
          {"${H6}", "Saved"},
          {"${H2}", "Anna"},  // not in the saved party: the definition, whatever the running party holds
          {"${P0}", "Saved"},
          {"${P1}", ""},
          {"${P41}", "${P41}"},
          {"${C0}", "Saved"},
          {"${C1}", ""},
          {"${C4}", ""},
          {"${V3}", "30"},
          {"${V50001}", ""},
          {"${S2}", "saved2"},
          {"${S100}", ""},
          {"${B2}", "Bksp"},
          {"${Q07}", "${Q7}"},
      },
      1);
  // Slot 2 has no root, so codes that need saved data stay in the text, rebuilt without leading
  // zeros (v03 becomes v3). Button names do not come from the save and still expand.
  expect_expansions({{"${V3} ${P0}", "${V3} ${P0}"}, {"${v03}", "${v3}"}, {"${B2}", "Bksp"}}, 2);
  RELOAD::FREEDOCUMENT(saved_doc);
  // Keeps the global from pointing at the freed document.
  saved_doc = nullptr;
}

TEST_F(EmbedTextTest, SliceTreesHaveEveryTextSliceExpanded) {
  install_text_slices();
  VPAGES_INIT();
  std::vector<int32_t> font;
  GETDEFAULTFONT(font);
  SETFONT(font);
  init_slices();
  Slice* root = NEWSLICEOFTYPE(slContainer, nullptr);
  TextSliceData first;
  first.s = "${P0}";
  first.col = 14;
  Slice* a = NEWTEXTSLICE(root, first);
  // The second text slice sits inside this container, so expanding only the root's direct children
  // would fail the test.
  Slice* box = NEWSLICEOFTYPE(slContainer, root);
  TextSliceData deep;
  deep.s = "${V0} and ${P1}";
  deep.wrap = true;
  Slice* b = NEWTEXTSLICE(box, deep);
  EMBEDSLICETREE(root);
  const auto* da = static_cast<TextSliceData*>(a->SliceData);
  const auto* db = static_cast<TextSliceData*>(b->SliceData);
  EXPECT_EQ(da->s, "Ann");
  // Colour and wrap are checked to show that expansion changes the string and leaves the slice's
  // other settings alone.
  EXPECT_EQ(da->col, 14);
  EXPECT_EQ(db->s, "7 and Bo");
  EXPECT_TRUE(db->wrap);
  // A null tree must be accepted and do nothing.
  EMBEDSLICETREE(nullptr);
  DELETESLICE(root);
}

// ---- SCRIPT_SPRINTF ----

constexpr int32_t kSprintf = 565;
// Carries the result from the script command, which has no other link to the test, back to the
// case that ran it.
std::string formatted;

struct SprintfCase {
  const char* name;
  const char* format;
  std::vector<int32_t> values;
  const char* expected;
  std::vector<std::string> errors;  // level-5 messages after the command's prefix
};

class ScriptSprintfTest : public FibreRigTest {
 protected:
  void SetUp() override {
    FibreRigTest::SetUp();
    gamedata_game.gen[genDebugMode] = 1;  // level-5 reports reach the dialog seam
    // Stores the level in front of the message, so one string comparison covers both.
    scripterr_dialog_seam = [](const std::string& msg, int32_t level) {
      reports.push_back(std::to_string(level) + " " + msg);
    };
    INSTALL_SCRIPT_COMMAND(kSprintf, nullptr, [](int32_t) { formatted = SCRIPT_SPRINTF(); });
  }

  // Runs sprintf(0, 1, values...) with the format in script string 1, as a
  // script of its own (loaded scripts stay cached by id).
  void run(const std::string& format, const std::vector<int32_t>& values) {
    state_play.plotstr[1].str = format;
    std::vector<Node> args = {num(0), num(1)};
    for (int32_t v : values) args.push_back(num(v));
    Script s;
    s.id = next_id++;
    s.root = do_(Node(kCommand, kSprintf, args));
    add_script(s);
    // If the command never runs, this marker fails the comparison instead of letting the previous
    // case's result pass.
    formatted = "(not run)";
    reports.clear();
    TRIGGER_SCRIPT(s.id, 0, false, "test", "", script_play.script_queue, 0);
    // The trigger only queues the script; the interpreter has to run before formatted and reports
    // can be read.
    run_until_idle();
  }

  // Static because the dialog lambda captures nothing and so cannot reach a fixture object.
  static inline std::vector<std::string> reports;
  int32_t next_id = 10;
};

TEST_F(ScriptSprintfTest, CodesAndErrors) {
  state_play.plotstr[3].str = "hi";
  const std::string p = "5 " + COMMANDNAME(kSprintf) + ": ";
  // The argument counts in the messages include the two leading arguments: values {1, 2} make 4,
  // of which "%d" needs 3. Binary digits are grouped in eights from the right with a space before
  // each full group, so 255 gives " 11111111" and 256 gives "1 00000000". In "%08d" the code is
  // %0, which is unknown and uses up the 5, and "8d" is left as plain text.
  const SprintfCase cases[] = {
      {"decimal and percent", "%d%%", {5}, "5%", {}},
      {"negative decimal", "[%d]", {-12}, "[-12]", {}},
      {"hex", "%x", {255}, "ff", {}},
      {"hex of -1", "%x", {-1}, "ffffffff", {}},
      {"octal", "%o", {8}, "10", {}},
      {"octal of -1", "%o", {-1}, "37777777777", {}},
      {"binary 5", "%b", {5}, "101", {}},
      {"binary 0", "%b", {0}, "0", {}},
      {"binary of eight digits", "%b", {255}, " 11111111", {}},
      {"binary of nine digits", "%b", {256}, "1 00000000", {}},
      {"binary of -1", "%b", {-1}, " 11111111 11111111 11111111 11111111", {}},
      {"character", "<%c>", {65}, "<A>", {}},
      {"character out of range", "<%c>", {300}, "<>", {p + "invalid %c character code 300"}},
      {"string", "%s!", {3}, "hi!", {}},
      {"bad string id", "%s!", {100}, "!", {p + "invalid string ID 100"}},
      {"unknown code eats a value", "a%qb%d", {9, 4}, "ab4", {}},
      {"lone percent at the end", "x%d%", {1}, "x1%", {p + "Found lone % at end of format string:\nx%d%"}},
      {"too few values", "%d and %d.", {1}, "1 and %d.",
       {p + "There are only 3 formatting arguments, but format string has more codes than that:\n%d and %d."}},
      {"too many values", "%d", {1, 2}, "1", {p + "There were more arguments (4) than were needed (only 3):\n%d"}},
      {"no codes", "plain", {}, "plain", {}},
      // Script text is read by hand: printf's flags and %n mean nothing here.
      {"printf flags", "%08d", {5}, "8d", {}},
      {"printf %n and %s", "%n%s%p", {0, 200, 2}, "", {p + "invalid string ID 200"}},
  };
  state_play.plotstr[1].str = "";
  for (const SprintfCase& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.format, c.values);
    EXPECT_EQ(formatted, c.expected);
    // Compares the whole list, so a case with no errors listed also fails if anything is reported.
    EXPECT_EQ(reports, c.errors);
  }
}

}  // namespace
