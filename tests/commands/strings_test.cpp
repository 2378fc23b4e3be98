/*
 * Drives the string commands of the script language by command id and checks their return values,
 * the string registers they leave behind and the errors they report. The larger groups are tables
 * for run_register_cases: a name, the registers before, the command and its arguments, the
 * expected result, the registers that should change and the expected reports as level and text.
 * The other tests call run_command directly and then look into state_play.plotstr,
 * GAMESTATE.shown_string and reports. The string-constant commands need the string table of a
 * running script, so their test assembles a small one, triggers it and runs it. Character
 * positions count from 1 throughout, and refused operations leave the register's text alone.
 */
#include "commands/commandtest.h"
#include "os/folders.h"
#include "script/scriptdata.h"
#include "script/triggers.h"
#include "state/gamestate.h"
#include "state/plotstr.h"
#include "support/scriptasm.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace commandtest;

// Command ids.
constexpr int32_t kShowvalue = 77, kShownovalue = 79, kShowstring = 210, kClearstring = 211, kAppendascii = 212,
                  kAppendnumber = 213, kCopystring = 214, kConcatenate = 215, kStringlength = 216,
                  kDeletechar = 217, kReplacechar = 218, kAsciifromstring = 219, kPositionstring = 220,
                  kSetstringbit = 221, kGetstringbit = 222, kStringcolor = 223, kStringx = 224, kStringy = 225,
                  kStringcompare = 229, kSearchstring = 238, kTrimstring = 239, kSetfromtable = 251,
                  kAppendfromtable = 252, kNumberfromstring = 358, kFormatstring = 565, kReplacesubstring = 690;


using StringCommandsTest = CommandTest;

// The append commands and concatenate answer the new length of the register, or 0 when refused.
// Replacesubstring answers the number of replacements made, and the other editing commands here
// answer 0.
TEST_F(StringCommandsTest, EditingCommands) {
  // Built by count because a "\0" literal turned into a std::string ends at its first zero and
  // would be empty. With it, "ab" + zero_byte really is 3 bytes long, which is the length the
  // first case expects.
  const std::string zero_byte(1, '\0');
  // A positive width pads on the left and a negative one on the right, where zero padding is
  // ignored. Zeros go between sign and digits: -5 in width 3 gives "-05", and the lowest integer,
  // 11 characters long, gets two zeros to fill 13. A trim start of -1 means strip blanks at both
  // ends and ignore the length; the carriage return in " \tab\r\n" is not a blank and stays.
  // Replacing does not rescan what it inserted, so "aaa" with a -> aa ends after 3 replacements as
  // six letters.
  run_register_cases({
      {"appendascii 0 appends a zero byte", {{1, "ab"}}, kAppendascii, {1, 0}, 3, {{1, "ab" + zero_byte}}},
      {"appendascii 256 changes nothing", {{1, "ab"}}, kAppendascii, {1, 256}, 0, {}},
      {"appendascii -1 changes nothing", {{1, "ab"}}, kAppendascii, {1, -1}, 0, {}},
      {"appendnumber width 0", {{1, "x"}}, kAppendnumber, {1, 42, 0}, 3, {{1, "x42"}}},
      {"appendnumber width 1", {}, kAppendnumber, {1, 42, 1}, 2, {{1, "42"}}},
      {"appendnumber width -1", {}, kAppendnumber, {1, 42, -1}, 2, {{1, "42"}}},
      {"appendnumber no width", {}, kAppendnumber, {1, -42}, 3, {{1, "-42"}}},
      {"appendnumber width 5", {}, kAppendnumber, {1, 42, 5}, 5, {{1, "   42"}}},
      {"appendnumber width 5 zero padded", {}, kAppendnumber, {1, 42, 5, 1}, 5, {{1, "00042"}}},
      {"appendnumber width -5", {}, kAppendnumber, {1, 42, -5}, 5, {{1, "42   "}}},
      {"appendnumber width -5 ignores padding", {}, kAppendnumber, {1, 42, -5, 1}, 5, {{1, "42   "}}},
      {"appendnumber -5 width 3 padded", {}, kAppendnumber, {1, -5, 3, 1}, 3, {{1, "-05"}}},
      {"appendnumber -5 width 3", {}, kAppendnumber, {1, -5, 3}, 3, {{1, " -5"}}},
      {"appendnumber wider number than width", {}, kAppendnumber, {1, 123456, 3, 1}, 6, {{1, "123456"}}},
      {"appendnumber of the lowest integer", {}, kAppendnumber, {1, INT32_MIN, 13, 1}, 13, {{1, "-002147483648"}}},
      {"appendnumber width 65535", {}, kAppendnumber, {1, 7, 65535}, 65535, {{1, std::string(65534, ' ') + "7"}}},
      {"appendnumber width 65536 refused",
       {{1, "x"}},
       kAppendnumber,
       {1, 7, 65536},
       0,
       {},
       {{5, "appendnumber: invalid width 65536"}}},
      {"appendnumber width -2147483648 refused",
       {},
       kAppendnumber,
       {1, 7, INT32_MIN, 1},
       0,
       {},
       {{5, "appendnumber: invalid width -2147483648"}}},
      {"copystring", {{1, "a"}, {2, "bcd"}}, kCopystring, {1, 2}, 0, {{1, "bcd"}}},
      {"copystring to itself", {{1, "a"}}, kCopystring, {1, 1}, 0, {}},
      {"concatenate", {{1, "ab"}, {2, "cd"}}, kConcatenate, {1, 2}, 4, {{1, "abcd"}}},
      {"concatenate with itself doubles", {{1, "ab"}}, kConcatenate, {1, 1}, 4, {{1, "abab"}}},
      {"deletechar 1", {{1, "abc"}}, kDeletechar, {1, 1}, 0, {{1, "bc"}}},
      {"deletechar last", {{1, "abc"}}, kDeletechar, {1, 3}, 0, {{1, "ab"}}},
      {"deletechar 0", {{1, "abc"}}, kDeletechar, {1, 0}, 0, {}},
      {"deletechar past the end", {{1, "abc"}}, kDeletechar, {1, 4}, 0, {}},
      {"replacechar", {{1, "abc"}}, kReplacechar, {1, 2, 'X'}, 0, {{1, "aXc"}}},
      {"replacechar code 256", {{1, "abc"}}, kReplacechar, {1, 2, 256}, 0, {}},
      {"replacechar position 4", {{1, "abc"}}, kReplacechar, {1, 4, 'X'}, 0, {}},
      {"clearstring", {{1, "abc"}}, kClearstring, {1}, 0, {{1, ""}}},
      {"trim both ends", {{1, " \tab\r\n"}}, kTrimstring, {1, -1, 99}, 0, {{1, "ab\r"}}},
      {"trim all blanks", {{1, " \n\t "}}, kTrimstring, {1, -1, 0}, 0, {{1, ""}}},
      {"trim start 0 length 2", {{1, "hello"}}, kTrimstring, {1, 0, 2}, 0, {{1, "he"}}},
      {"trim start 4 to the end", {{1, "hello"}}, kTrimstring, {1, 4, -1}, 0, {{1, "lo"}}},
      {"trim start beyond the end", {{1, "hello"}}, kTrimstring, {1, 9, 2}, 0, {{1, ""}}},
      {"trim length 0", {{1, "hello"}}, kTrimstring, {1, 2, 0}, 0, {{1, ""}}},
      {"trim length past the end", {{1, "hello"}}, kTrimstring, {1, 3, 100}, 0, {{1, "llo"}}},
      {"trim start -5 counts as 1", {{1, "hello"}}, kTrimstring, {1, -5, 3}, 0, {{1, "hel"}}},
      {"replace a by aa", {{1, "aaa"}, {2, "a"}, {3, "aa"}}, kReplacesubstring, {1, 2, 3, -1, 0}, 3,
       {{1, "aaaaaa"}}},
      {"replace at most 2", {{1, "aaa"}, {2, "a"}, {3, "aa"}}, kReplacesubstring, {1, 2, 3, 2, 0}, 2,
       {{1, "aaaaa"}}},
      {"replace at most 0", {{1, "aaa"}, {2, "a"}, {3, "aa"}}, kReplacesubstring, {1, 2, 3, 0, 0}, 0, {}},
      {"replace ignoring case", {{1, "aAa"}, {2, "A"}, {3, "b"}}, kReplacesubstring, {1, 2, 3, -1, 1}, 3,
       {{1, "bbb"}}},
      {"replace with case", {{1, "aAa"}, {2, "A"}, {3, "b"}}, kReplacesubstring, {1, 2, 3, -1, 0}, 1,
       {{1, "aba"}}},
      {"replace inserts unchanged", {{1, "xAx"}, {2, "a"}, {3, "Bc"}}, kReplacesubstring, {1, 2, 3, -1, 1}, 1,
       {{1, "xBcx"}}},
      {"replace an empty search", {{1, "abc"}, {3, "z"}}, kReplacesubstring, {1, 2, 3, -1, 0}, 0, {}},
      {"replace the register by itself", {{1, "ab"}, {3, "<>"}}, kReplacesubstring, {1, 1, 3, -1, 0}, 1,
       {{1, "<>"}}},
  });
}

// These commands leave the registers as they were, so the list of changed registers is empty in
// each case and the answer is what counts.
TEST_F(StringCommandsTest, ReadingAndComparingCommands) {
  // A search start is clamped into the text: from 99 in "hello" it becomes 5, which still finds
  // "o" there but no longer an "l". Byte 0xe9 must come back as 233, not as a negative char.
  // Numberfromstring answers its second argument, here 9, when the text is not a number; a leading
  // blank is accepted, a trailing one is not. 4294967297 is 2^32 + 1, so it wraps to 1.
  run_register_cases({
      {"stringlength", {{1, "hello"}}, kStringlength, {1}, 5, {}},
      {"asciifromstring", {{1, "h\xe9"}}, kAsciifromstring, {1, 2}, 0xe9, {}},
      {"asciifromstring 0", {{1, "hi"}}, kAsciifromstring, {1, 0}, 0, {}},
      {"asciifromstring past the end", {{1, "hi"}}, kAsciifromstring, {1, 3}, 0, {}},
      {"compare equal", {{1, "abc"}, {2, "abc"}}, kStringcompare, {1, 2}, 1, {}},
      {"compare by case", {{1, "Abc"}, {2, "abc"}}, kStringcompare, {1, 2}, 0, {}},
      {"compare a prefix", {{1, "ab"}, {2, "abc"}}, kStringcompare, {1, 2}, 0, {}},
      {"search from 4", {{1, "hello"}, {2, "l"}}, kSearchstring, {1, 2, 4}, 4, {}},
      {"search from 1", {{1, "hello"}, {2, "l"}}, kSearchstring, {1, 2, 1}, 3, {}},
      {"search from -3", {{1, "hello"}, {2, "he"}}, kSearchstring, {1, 2, -3}, 1, {}},
      {"search from 99 clamps to 5", {{1, "hello"}, {2, "l"}}, kSearchstring, {1, 2, 99}, 0, {}},
      {"search from 99 finds the last byte", {{1, "hello"}, {2, "o"}}, kSearchstring, {1, 2, 99}, 5, {}},
      {"search an empty register", {{2, "l"}}, kSearchstring, {1, 2, 1}, 0, {}},
      {"search an empty text", {{1, "hello"}}, kSearchstring, {1, 2, 1}, 0, {}},
      {"search by case", {{1, "hello"}, {2, "L"}}, kSearchstring, {1, 2, 1}, 0, {}},
      {"number with blank and sign", {{1, " -12"}}, kNumberfromstring, {1, 9}, -12, {}},
      {"number with a trailing blank", {{1, "12 "}}, kNumberfromstring, {1, 9}, 9, {}},
      {"number of an empty text", {}, kNumberfromstring, {1, 9}, 9, {}},
      {"number of a lone sign", {{1, "-"}}, kNumberfromstring, {1, 9}, 9, {}},
      {"number wraps", {{1, "4294967297"}}, kNumberfromstring, {1, 9}, 1, {}},
  });
}

// Commands with two ids differ in whether a bad first id ends the checking, and in whether the
// report has level 4 or 5. Both are fixed here case by case.
TEST_F(StringCommandsTest, RegisterIdsAreCheckedInTheirOrderAndAtTheirLevel) {
  // With two bad ids, stringcompare and formatstring report both, while copystring, concatenate,
  // searchstring and replacesubstring stop at the first. The good-first cases show that the later
  // ids are checked too. The two table commands put a piece of script syntax in front of the
  // message instead of a command name.
  run_register_cases({
      {"one bad id", {}, kStringlength, {100}, 0, {}, {{4, "stringlength: invalid string ID 100"}}},
      {"negative id", {}, kClearstring, {-1}, 0, {}, {{4, "clearstring: invalid string ID -1"}}},
      {"copystring checks its second id after the first",
       {},
       kCopystring,
       {100, 101},
       0,
       {},
       {{4, "copystring: invalid string ID 100"}}},
      {"copystring bad source", {{1, "a"}}, kCopystring, {1, 101}, 0, {}, {{4, "copystring: invalid string ID 101"}}},
      {"concatenate reports once",
       {},
       kConcatenate,
       {-1, -2},
       0,
       {},
       {{4, "concatenatestrings: invalid string ID -1"}}},
      {"searchstring reports once", {}, kSearchstring, {100, 100, 1}, 0, {}, {{4, "searchstring: invalid string ID 100"}}},
      {"stringcompare reports both",
       {},
       kStringcompare,
       {100, 101},
       0,
       {},
       {{4, "stringcompare: invalid string ID 100"}, {4, "stringcompare: invalid string ID 101"}}},
      // Ids above 437 have no built-in name: without commands.bin they are "cmd" + id.
      {"formatstring reports both at level 5",
       {},
       kFormatstring,
       {100, 101},
       0,
       {},
       {{5, "cmd565: invalid string ID 100"}, {5, "cmd565: invalid string ID 101"}}},
      {"replacesubstring stops at its first bad id",
       {{1, "aaa"}},
       kReplacesubstring,
       {1, 100, 101, -1, 0},
       0,
       {},
       {{5, "cmd690: invalid string ID 100"}}},
      {"replacesubstring bad replacement",
       {{1, "aaa"}, {2, "a"}},
       kReplacesubstring,
       {1, 2, 100, -1, 0},
       0,
       {},
       {{5, "cmd690: invalid string ID 100"}}},
      {"setstringfromtable names its context",
       {},
       kSetfromtable,
       {100, 0},
       0,
       {},
       {{4, "$# = \"...\": invalid string ID 100"}}},
      {"appendstringfromtable names its context",
       {},
       kAppendfromtable,
       {-1, 0},
       0,
       {},
       {{4, "$# + \"...\": invalid string ID -1"}}},
  });
}

TEST_F(StringCommandsTest, DisplayFields) {
  // The bit checks below compare the whole bits field, so register 3 has to start with no bits
  // set.
  RESET_PLOTSTRINGS();
  // Positions are stored as given, including negative ones and ones beyond the screen.
  run_command(kPositionstring, {3, -40, 500});
  EXPECT_EQ(run_command(kStringx, {3}), -40);
  EXPECT_EQ(run_command(kStringy, {3}), 500);

  // The two colours have different lower bounds: the text colour stops at -1 and the background at
  // 0, so -5 and -1 are stored as -1 and 0.
  run_command(kStringcolor, {3, -5, -1});
  EXPECT_EQ(state_play.plotstr[3].col, -1);
  EXPECT_EQ(state_play.plotstr[3].bgcol, 0);
  run_command(kStringcolor, {3, 300, 300});
  EXPECT_EQ(state_play.plotstr[3].col, 255);
  EXPECT_EQ(state_play.plotstr[3].bgcol, 255);

  // Any nonzero value sets the bit, so 7 counts as on. Bits 15 and 0 together make 0x8000 + 1 =
  // 0x8001.
  run_command(kSetstringbit, {3, 15, 7});
  run_command(kSetstringbit, {3, 0, 1});
  EXPECT_EQ(state_play.plotstr[3].bits, 0x8001);
  // The answer is 1 for a set bit, not the bit's weight of 0x8000.
  EXPECT_EQ(run_command(kGetstringbit, {3, 15}), 1);
  EXPECT_EQ(run_command(kGetstringbit, {3, 1}), 0);
  // Bit numbers run from 0 to 15; 16 and -1 are ignored without a report, and reading bit 16 gives
  // 0.
  run_command(kSetstringbit, {3, 16, 1});
  run_command(kSetstringbit, {3, -1, 1});
  EXPECT_EQ(state_play.plotstr[3].bits, 0x8001);
  EXPECT_EQ(run_command(kGetstringbit, {3, 16}), 0);
  run_command(kSetstringbit, {3, 15, 0});
  EXPECT_EQ(state_play.plotstr[3].bits, 1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(StringCommandsTest, ValueDisplay) {
  run_command(kShowvalue, {-12});
  EXPECT_EQ(GAMESTATE.shown_string, "-12");
  state_play.plotstr[4].str = "four";
  run_command(kShowstring, {4});
  // Showstring copies the text at the time of the call, so a later change to the register does not
  // reach what is shown.
  state_play.plotstr[4].str = "changed later";
  EXPECT_EQ(GAMESTATE.shown_string, "four");
  // A bad id is reported and leaves the previous text on show.
  run_command(kShowstring, {100});
  EXPECT_EQ(GAMESTATE.shown_string, "four");
  EXPECT_EQ(reports, (std::vector<Report>{{4, "showstring: invalid string ID 100"}}));
  run_command(kShownovalue, {});
  EXPECT_EQ(GAMESTATE.shown_string, "");
}

TEST_F(StringCommandsTest, FormatstringReadsTheWholeFormatBeforeWritingItsDestination) {
  state_play.plotstr[5].str = "%d-%s|%x";
  state_play.plotstr[6].str = "six";
  // Register 5 is both format and destination, so its text must be used up before the result is
  // stored. %d takes 12, %s takes 6 as a register id and inserts "six", and %x turns 255 into ff.
  // The answer 5 is the destination's id, not the length, which would be 9.
  EXPECT_EQ(run_command(kFormatstring, {5, 5, 12, 6, 255}), 5);
  EXPECT_EQ(state_play.plotstr[5].str, "12-six|ff");
  EXPECT_TRUE(reports.empty());
}

// Every way a script grows a string stops at the bound and leaves the string
// as it was; reaching the bound exactly is fine.
TEST_F(StringCommandsTest, StringsStopAtTheLengthBound) {
  constexpr int32_t kExpandstring = 241;
  // 2^20 is 1048576, the number spelled out in the expected message.
  const size_t limit = size_t{1} << 20;
  // Two halves make exactly the limit, which is allowed; two copies of more make 1048578, two
  // bytes past it.
  const std::string half(limit / 2, 'h'), full(limit, 'f'), more(limit / 2 + 1, 'm');
  // Builds the expected level 5 report. The length is what the result would have had, not the
  // register's present length.
  auto refused = [](int32_t cmd, size_t length) {
    return std::vector<Report>{{5, COMMANDNAME(cmd) + ": a string of " + std::to_string(length) +
                                       " bytes would be longer than the limit of 1048576; it was left as it was"}};
  };
  // The length is judged on the finished result. Four replacements of 262145 bytes each come to
  // limit + 4 and are refused, while turning one "ff" of a full string into "g" ends a byte
  // shorter and passes. Refused commands answer 0, except the embed code expansion, which still
  // answers its register id 2.
  run_register_cases({
      {"concatenating up to the bound", {{1, half}}, kConcatenate, {1, 1}, static_cast<int32_t>(limit),
       {{1, half + half}}},
      {"concatenating past it", {{1, more}}, kConcatenate, {1, 1}, 0, {}, refused(kConcatenate, 2 * more.size())},
      {"appendascii past it", {{1, full}}, kAppendascii, {1, 65}, 0, {}, refused(kAppendascii, limit + 1)},
      {"appendnumber past it", {{1, full}}, kAppendnumber, {1, 42}, 0, {}, refused(kAppendnumber, limit + 2)},
      {"replacesubstring past it", {{1, "aaaa"}, {2, "a"}, {3, std::string(limit / 4 + 1, 'r')}},
       kReplacesubstring, {1, 2, 3, -1, 0}, 0, {}, refused(kReplacesubstring, limit + 4)},
      {"replacesubstring that shrinks", {{1, full}, {2, "ff"}, {3, "g"}}, kReplacesubstring,
       {1, 2, 3, 1, 0}, 1, {{1, "g" + std::string(limit - 2, 'f')}}},
      {"formatstring past it", {{1, more}, {2, "%s%s"}}, kFormatstring, {3, 2, 1, 1}, 0, {},
       refused(kFormatstring, 2 * more.size())},
      {"embed codes past it", {{1, more}, {2, "${S1}${S1}"}}, kExpandstring, {2}, 2, {},
       refused(kExpandstring, 2 * more.size())},
  });
}

// The string-constant commands read the running script's table and answer
// their register.
TEST_F(StringCommandsTest, StringConstantsComeFromTheRunningScript) {
  using namespace scriptasm;
  Script s;
  s.id = 9;
  // The globals catch the answers of the first two commands. Offset 999 is no string of this
  // script, so the last two commands exercise the bad-offset path for appending and for setting.
  s.root = do_(setvar(global(0), cmd(kSetfromtable, 2, text("hello"))),
               setvar(global(1), cmd(kAppendfromtable, 2, text(", you"))), cmd(kSetfromtable, 3, text("x")),
               cmd(kAppendfromtable, 3, 999), cmd(kSetfromtable, 4, 999));
  std::filesystem::create_directories("run");
  // The file name is appended directly, so the folder must end in a slash.
  tmpdir = std::filesystem::absolute("run").string() + "/";
  // The number in the file name has to match the script id and the id triggered below.
  write_file_bytes(tmpdir + "9.wrz", assemble(s));
  // Old text makes it visible that setting from a bad offset empties the register.
  state_play.plotstr[4].str = "old";
  TRIGGER_SCRIPT(9, 0, false, "test", "", script_play.script_queue, 0);
  RUN_SCRIPTS();
  EXPECT_EQ(state_play.plotstr[2].str, "hello, you");
  // Both commands answer the register id 2; a length would have been 5 and then 10.
  EXPECT_EQ(script_play.script_globals[0], 2);
  EXPECT_EQ(script_play.script_globals[1], 2);
  // A bad offset is reported and gives "": nothing appended, or the register emptied.
  EXPECT_EQ(state_play.plotstr[3].str, "x");
  EXPECT_EQ(state_play.plotstr[4].str, "");
  // Stops the test here if the count is wrong, since the next line indexes into reports. There is
  // one report for each use of offset 999.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].level, 7);
}

}  // namespace
