/*
 * Runs built-in script commands by id through a table of function pointers. A list of id ranges
 * becomes, at compile time, an index from command id to family, which serves to name a command's
 * family and to log once that its bodies are not installed. default_script_commands builds the
 * starting table, INSTALL_SCRIPT_COMMAND then replaces single bodies, and SCRIPT_FUNCTIONS calls
 * whatever body the row holds. Arguments reach a body through script_game.retvals and
 * command_argc, and its answer goes back through script_game.script_return_value.
 */
#include "script/scriptcommands.h"

#include "os/debug.h"
#include "script/fibres.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"
#include "util/report.h"
#include "util/startup.h"

#include <bitset>

namespace {

// Both ends are inclusive, so a single id is written twice, as {9, 9}.
struct IdRange {
  int16_t first, last;
};

struct CommandFamily {
  const char* name;
  // Entries left out of an initialiser are zero-filled, which supplies the terminator. The system
  // family fills all 25 and has no terminator, so the array's own bound ends it; a 26th range
  // needs a larger array.
  IdRange ids[25];  // ends at the first {0, 0}
};

// Which family each command belongs to; each family installs its bodies.
constexpr CommandFamily kFamilies[] = {
    {"Waiting commands and script control",
     {{1, 4}, {9, 9}, {15, 16}, {35, 35}, {42, 42}, {59, 59}, {61, 61}, {73, 74}, {176, 176}, {244, 244}, {438, 438}, {568, 568}, {620, 620}, {627, 627}, {691, 691}}},
    {"Script debugging commands",
     {{232, 232}, {466, 466}, {516, 516}, {566, 567}, {605, 605}, {659, 659}, {714, 714}}},
    {"Suspend and resume flags",
     {{5, 8}, {27, 27}, {47, 51}, {57, 58}, {62, 63}, {65, 65}, {84, 85}, {95, 95}, {118, 119}, {168, 169}, {256, 257}, {415, 416}, {551, 552}, {631, 642}, {685, 687}}},
    {"Tags and text boxes",
     {{11, 13}, {86, 86}, {320, 320}, {540, 541}}},
    {"Built-in screens",
     {{37, 37}, {150, 154}, {157, 158}, {267, 267}, {618, 618}}},
    {"Music and sound effects",
     {{28, 29}, {187, 188}, {197, 199}, {203, 203}, {233, 233}, {236, 236}}},
    {"Items, inventory and money",
     {{17, 18}, {20, 22}, {82, 82}, {249, 250}, {440, 443}, {490, 491}, {547, 547}}},
    {"System, clock, random numbers and engine settings",
     {{92, 94}, {108, 108}, {114, 115}, {147, 148}, {195, 196}, {200, 202}, {226, 228}, {237, 237}, {273, 273}, {439, 439}, {532, 533}, {542, 542}, {553, 555}, {570, 571}, {595, 597}, {600, 600}, {621, 622}, {643, 645}, {647, 649}, {660, 660}, {666, 667}, {675, 675}, {683, 684}, {707, 707}, {723, 724}}},
    {"Save slots and global variable import/export",
     {{155, 155}, {166, 167}, {170, 175}, {234, 234}, {604, 604}, {674, 674}, {704, 704}}},
    {"Input: keyboard, mouse, joysticks and the virtual keyboard",
     {{30, 30}, {159, 164}, {235, 235}, {242, 243}, {492, 492}, {531, 531}, {556, 556}, {576, 578}, {599, 599}, {601, 602}, {646, 646}, {676, 681}, {692, 692}}},
    {"Palette, fades, colours, UI colours and box styles",
     {{75, 76}, {103, 107}, {109, 109}, {263, 266}, {268, 268}, {682, 682}, {716, 720}}},
    {"Script timers",
     {{260, 262}, {470, 470}, {703, 703}}},
    {"Party roster",
     {{19, 19}, {66, 72}, {89, 90}, {133, 134}, {145, 146}, {693, 693}, {715, 715}}},
    {"Hero stats, levels and experience",
     {{64, 64}, {83, 83}, {183, 185}, {269, 272}, {287, 288}, {545, 546}}},
    {"Hero spells and attacks outside battle",
     {{127, 132}, {186, 186}, {304, 304}, {445, 445}, {467, 467}, {469, 469}}},
    {"Hero equipment, pictures, elements and hand positions",
     {{23, 24}, {55, 56}, {60, 60}, {91, 91}, {110, 113}, {449, 450}, {497, 499}, {534, 539}}},
    {"Heroes on the map",
     {{10, 10}, {25, 25}, {31, 31}, {43, 44}, {53, 53}, {81, 81}, {87, 87}, {96, 96}, {102, 102}, {116, 116}, {135, 135}, {138, 139}, {191, 191}, {321, 321}, {519, 519}, {544, 544}, {668, 670}, {705, 705}}},
    {"NPC references, creation and definitions",
     {{78, 78}, {120, 126}, {165, 165}, {182, 182}, {560, 560}, {598, 598}, {709, 709}}},
    {"NPC movement, position and appearance",
     {{26, 26}, {39, 39}, {45, 46}, {52, 52}, {54, 54}, {88, 88}, {101, 101}, {117, 117}, {136, 136}, {140, 141}, {177, 177}, {192, 194}, {259, 259}, {472, 479}, {520, 520}, {548, 549}, {628, 630}, {706, 706}}},
    {"Map tiles, layers, tilesets and map state",
     {{32, 33}, {80, 80}, {97, 100}, {144, 144}, {178, 181}, {245, 248}, {253, 255}, {305, 306}, {711, 711}}},
    {"Battle formations and enemy data",
     {{189, 190}, {230, 231}, {307, 319}, {543, 543}, {653, 654}, {712, 713}}},
    {"Camera",
     {{38, 38}, {40, 41}, {137, 137}, {142, 143}, {603, 603}}},
    {"Zones, doors, walls and vehicles",
     {{34, 34}, {258, 258}, {480, 483}, {487, 489}, {521, 525}, {550, 550}, {623, 625}, {665, 665}, {710, 710}}},
    {"String registers: editing and comparing",
     {{77, 77}, {79, 79}, {210, 225}, {229, 229}, {238, 239}, {251, 252}, {358, 358}, {565, 565}, {690, 690}}},
    {"Game menus from scripts",
     {{274, 286}, {289, 303}, {432, 432}, {517, 518}, {619, 619}, {671, 673}, {688, 689}}},
    {"Strings from game data",
     {{204, 209}, {240, 241}, {468, 468}, {526, 526}, {529, 529}, {557, 557}, {626, 626}, {708, 708}}},
    {"Slice handles, tree and lifecycle",
     {{360, 366}, {402, 411}, {435, 437}, {446, 448}, {461, 461}, {464, 465}, {569, 569}, {587, 587}, {652, 652}, {655, 658}, {661, 661}, {694, 694}, {721, 722}}},
    {"Slice position, size, alignment, padding and visibility",
     {{325, 325}, {348, 357}, {367, 368}, {372, 373}, {392, 401}, {417, 420}, {451, 452}, {462, 463}, {579, 582}}},
    {"Slice motion, hit tests and drawing options",
     {{384, 387}, {433, 434}, {500, 509}, {695, 700}}},
    {"Sprite slices and script sprites",
     {{322, 324}, {326, 347}, {359, 359}, {388, 391}, {412, 414}, {444, 444}, {493, 496}, {558, 559}, {572, 575}}},
    {"Rectangle and text slices",
     {{369, 371}, {374, 383}, {421, 431}, {454, 454}, {511, 511}, {527, 528}, {530, 530}, {586, 586}, {589, 589}, {607, 607}, {650, 651}, {701, 702}}},
    {"Grid, ellipse and line slices",
     {{453, 453}, {455, 460}, {510, 510}, {512, 515}, {662, 664}}},
    {"Select, scroll and panel slices",
     {{583, 585}, {588, 588}, {590, 594}, {606, 606}, {608, 617}}},
};
constexpr int32_t kFamilyCount = static_cast<int32_t>(std::size(kFamilies));
// Adding or removing a family means changing kScriptCommandFamilies in the header as well, or the
// build stops here.
static_assert(kFamilyCount == kScriptCommandFamilies);

// No family lists these ids, so kFamilyOf holds -1 for them and script_command_family answers "".
// Their rows start with a body that reports an error on each call, unlike the once-only note of a
// family that isn't installed.
constexpr int32_t kUnsupportedIds[] = {14, 36, 149, 156, 471, 484, 485, 486, 561, 562, 563, 564};

// Family index of each id; -1 for noop and the unsupported ids.
struct FamilyIndex {
  // int8_t has room for the family indexes 0 to 32 and for the -1 that means no family.
  int8_t of[kScriptCommandCount];
  constexpr FamilyIndex() : of() {
    // The -1 has to be written first: 0 is a real family index, so an entry left at zero would
    // count as a waiting command.
    for (int8_t& f : of) f = -1;
    for (int32_t fam = 0; fam < kFamilyCount; fam++)
      for (const IdRange& r : kFamilies[fam].ids) {
        // Because {0, 0} ends a list, command id 0 can't be given to a family.
        if (r.first == 0 && r.last == 0) break;
        // The range {15, 16} of family 0 sets of[15] and of[16] to 0. An id listed in two families
        // would end up with the later one.
        for (int32_t id = r.first; id <= r.last; id++) of[id] = static_cast<int8_t>(fam);
      }
  }
};
constexpr FamilyIndex kFamilyOf{};

// Body of id 0, which reports at level 1 and leaves the return value at the 0 set by
// SCRIPT_FUNCTIONS.
void noop_command(int32_t) { SCRIPTERR("encountered clean noop", 1); }

// The row of a family whose bodies were never installed (INSTALL_SCRIPT_COMMANDS
// installs every family; only a program or test that skips it gets here).
void family_not_installed(int32_t cmdid) {
  // The index must not be -1 here, since it goes on to the bitset and to kFamilies. Id 0 and the
  // unsupported ids, which have no family, get other bodies in default_script_commands.
  const int32_t fam = kFamilyOf.of[cmdid];
  // One note per family, not per command: after the first call of any command in it, the rest of
  // that family stays quiet until reset_script_commands clears the bits.
  if (script_run.noted_families.test(fam)) return;
  script_run.noted_families.set(fam);
  DEBUGINFO(std::string("Script commands \"") + kFamilies[fam].name + "\" have no bodies installed (first called: " +
            COMMANDNAME(cmdid) + ")");
}

}  // namespace

ScriptCommandTable default_script_commands() {
  ScriptCommandTable table{};
  for (int32_t id = 0; id < kScriptCommandCount; id++) {
    // The name list is shorter than the table, so ids past its end get an empty string and not a
    // null pointer.
    const char* name = id < kBuiltinCommandNames ? builtin_commandnames[static_cast<size_t>(id)] : "";
    table[id] = ScriptCommand{id, name, &family_not_installed};
  }
  table[0].body = &noop_command;
  // Has to follow the loop, which first gives every row the family_not_installed body.
  for (int32_t id : kUnsupportedIds) table[id].body = &unsupported_script_command;
  return table;
}

// SCRIPT_FUNCTIONS also passes ids outside the table here, so cmdid must not be used as an index
// into script_commands.
void unsupported_script_command(int32_t cmdid) {
  SCRIPTERR("Unsupported script command " + std::to_string(cmdid) + " " + COMMANDNAME(cmdid) +
                ". Try downloading the latest version of the TARNWICK.",
            7);
}

void SCRIPT_FUNCTIONS(int32_t cmdid, int32_t argc) {
  // Cleared before the body runs, so a command that sets no result, or returns early after an
  // error, answers 0 and not the previous command's result.
  script_game.script_return_value = 0;
  script_game.command_argc = argc;
  // The unsigned comparison catches both ends at once: -1 becomes 4294967295, which is above 724
  // just as 725 is.
  if (static_cast<uint32_t>(cmdid) >= static_cast<uint32_t>(kScriptCommandCount)) {
    unsupported_script_command(cmdid);
    return;
  }
  script_run.script_commands[cmdid].body(cmdid);
}

void readglobal_command(int32_t) {
  // Argument 0 is the global's id. When it is out of range the early return leaves the result at
  // the 0 that SCRIPT_FUNCTIONS stored.
  const int32_t id = script_game.retvals[0];
  if (!global_id_in_range(id)) {
    SCRIPTERR("readglobal: Cannot read global " + std::to_string(id) + ". Out of range", 5);
    return;
  }
  script_game.script_return_value = script_play.script_globals[id];
}

void writeglobal_command(int32_t) {
  const int32_t id = script_game.retvals[0];
  if (!global_id_in_range(id)) {
    SCRIPTERR("writeglobal: Cannot write global " + std::to_string(id) + ". Out of range", 5);
    return;
  }
  // Argument 1 is the new value. The command sets no result of its own, so the script gets 0.
  script_play.script_globals[id] = script_game.retvals[1];
}

int32_t GET_OPTIONAL_ARG(int32_t argno, int32_t default_value) {
  // Tests argno against the size limit of the argument list, not against what was passed; a bad
  // argno is an error in the calling command body and raises a runtime error.
  if (argno < 0 || argno >= max_script_args) raise_runtime_error(rteOutOfBounds, __LINE__, "scriptcommands", __func__);
  // With two arguments passed, argno 1 reads retvals[1] and argno 2 gives default_value, so
  // whatever an earlier command left in retvals[2] isn't taken for an argument.
  return argno < script_game.command_argc ? script_game.retvals[argno] : default_value;
}

int32_t script_command_argc() { return script_game.command_argc; }

bool INSTALL_SCRIPT_COMMAND(int32_t id, const char* name, ScriptCommandBody body) {
  // A null body is refused because SCRIPT_FUNCTIONS calls the row's pointer without testing it.
  if (id < 0 || id >= kScriptCommandCount || !body) return false;
  script_run.script_commands[id].body = body;
  // A null name keeps the row's present one, so a family can install bodies without repeating the
  // built-in names.
  if (name) script_run.script_commands[id].name = name;
  return true;
}

namespace {
// True while the interpreter stands on a command node, whose word 0 is the kind tyfunct and word 1
// the command id. The tests run in this order so that current_node is read only when it is set.
bool at_command_node() {
  return script_game.insideinterpreter && script_game.current_node && script_game.current_node[0] == tyfunct;
}
}  // namespace

std::string INTERPRETER_CONTEXT_NAME() {
  if (!script_game.insideinterpreter) {
    showbug("interpreter_context_name called outside interpreter");
    return "";
  }
  return at_command_node() ? COMMANDNAME(script_game.current_node[1]) + ": " : "";
}

std::string CURRENT_COMMAND_NAME() {
  return at_command_node() ? COMMANDNAME(script_game.current_node[1]) : "(no command)";
}

const char* script_command_family(int32_t cmdid) {
  // The range tests must come before the lookup, which would otherwise read outside the index.
  if (cmdid < 0 || cmdid >= kScriptCommandCount || kFamilyOf.of[cmdid] < 0) return "";
  return kFamilies[kFamilyOf.of[cmdid]].name;
}

// Drops every installed body, so the families have to be installed again before their commands do
// anything.
void reset_script_commands() {
  script_run.script_commands = default_script_commands();
  script_run.noted_families.reset();
  script_game.command_argc = 0;
}
