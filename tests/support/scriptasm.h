// A compiled-script assembler for tests: script trees built in code, laid out
// as ".wrz" lumps (header, node words, string table) and packed with the
// archive header, the command names and the script tables into a game.
//
//   using namespace scriptasm;
//   Script s{.id = 5, .vars = 2,
//            .root = do_(for_(local(0), 1, 10, 1, do_(inc(local(1), local(0)))),
//                        return_(local(1)))};
//   std::string lump = assemble(s);
//
// Variables build value nodes (kinds 3, 4 and 8); where a variable is taken
// by id (the first operand of setvar, inc and dec, the variable of for) the
// builders turn it into a number node holding the variable id.
#pragma once

#include "gamedata/scripttables.h"
#include "support/gamebuilder.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace scriptasm {

// Node kinds of compiled code.
enum Kind : int32_t {
  kNumber = 1,
  kFlow = 2,
  kGlobal = 3,
  kLocal = 4,
  kMath = 5,
  kCommand = 6,
  kCall = 7,
  kNonlocal = 8,
};

// Flow ids (the value of a kind-2 node).
enum Flow : int32_t {
  flowDo = 0,
  flowReturn = 3,
  flowIf = 4,
  flowThen = 5,
  flowElse = 6,
  flowFor = 7,
  flowWhile = 10,
  flowBreak = 11,
  flowContinue = 12,
  flowExit = 13,
  flowExitReturn = 14,
  flowSwitch = 15,
};

// Math operator ids (the value of a kind-5 node).
enum Math : int32_t {
  mathRandom = 0, mathExponent, mathMod, mathDivide, mathMultiply, mathSubtract, mathAdd,
  mathXor, mathOr, mathAnd, mathEqual, mathNotEqual, mathLess, mathGreater, mathLessEqual,
  mathGreaterEqual, mathSetvar, mathInc, mathDec, mathNot, mathAndAnd, mathOrOr, mathXorXor,
  mathAbs, mathSign, mathSqrt,
};

// A node: [kind, value, argc, argument indices...]. text, when set on a number
// node, is a string constant: its value becomes the word offset of the text
// in the script's string table.
struct Node {
  int32_t kind = kNumber;
  int32_t value = 0;
  std::vector<Node> args;
  bool is_text = false;
  std::string text;

  Node() = default;
  Node(int32_t n) : kind(kNumber), value(n) {}  // a bare number is a number node
  Node(int32_t kind, int32_t value, std::vector<Node> args = {})
      : kind(kind), value(value), args(std::move(args)) {}
};

// Variable ids: >= 0 a global; local i is ~i; non-local index i of the script
// depth levels up is ~(depth << 8 | i).
int32_t local_id(int32_t index);
int32_t nonlocal_id(int32_t depth, int32_t index);

// ---- Leaves ----
Node num(int32_t n);
Node text(const std::string& s);  // a string constant's offset
Node global(int32_t id);
Node local(int32_t index);
Node nonlocal(int32_t depth, int32_t index);
// A variable node (kinds 3, 4, 8) as a number node of its variable id; other
// nodes unchanged.
Node var_id(const Node& variable);

// ---- Flow ----
Node flow(int32_t id, std::vector<Node> args);
template <typename... A> Node do_(A... a) { return flow(flowDo, {Node(a)...}); }
template <typename... A> Node then_(A... a) { return flow(flowThen, {Node(a)...}); }
template <typename... A> Node else_(A... a) { return flow(flowElse, {Node(a)...}); }
// if_(cond, then_(...)) gets an empty else block.
Node if_(Node cond, Node then_block, Node else_block = else_());
Node for_(Node variable, Node start, Node end, Node step, Node body);
Node while_(Node cond, Node body);
Node break_(Node levels = 1);
Node continue_(Node levels = 1);
Node return_(Node value);
Node exit_();
Node exitreturn(Node value);
// switch_(value, {case, block, case, block, ..., default block}).
Node switch_(Node value, std::vector<Node> cases_and_blocks);

// ---- Math ----
Node math(int32_t op, std::vector<Node> operands);
Node random_(Node a, Node b);
Node exponent(Node a, Node b);
Node mod(Node a, Node b);
Node divide(Node a, Node b);
Node multiply(Node a, Node b);
Node subtract(Node a, Node b);
Node add(Node a, Node b);
Node xor_(Node a, Node b);
Node or_(Node a, Node b);
Node and_(Node a, Node b);
Node equal(Node a, Node b);
Node not_equal(Node a, Node b);
Node less(Node a, Node b);
Node greater(Node a, Node b);
Node less_equal(Node a, Node b);
Node greater_equal(Node a, Node b);
Node setvar(Node variable, Node value);
Node inc(Node variable, Node amount = 1);
Node dec(Node variable, Node amount = 1);
Node not_(Node a);
Node andand(Node a, Node b);
Node oror(Node a, Node b);
Node xorxor(Node a, Node b);
Node abs_(Node a);
Node sign(Node a);
Node sqrt_(Node a);

// ---- Calls ----
template <typename... A> Node cmd(int32_t id, A... a) { return Node(kCommand, id, {Node(a)...}); }
template <typename... A> Node call(int32_t script_id, A... a) { return Node(kCall, script_id, {Node(a)...}); }

// ---- Scripts ----

struct Script {
  int32_t id = 1;
  std::string name = "";  // for scrnames.lst; "" leaves the script out of it
  int32_t vars = 0;
  int32_t args = 0;
  int32_t version = 3;     // 0: 16-bit words
  int32_t headerlen = 18;  // 4..18: the fields it covers; 10 a 16-bit string-table offset
  int32_t parent = 0;
  int32_t nestdepth = 0;
  int32_t nonlocals = 0;
  Node root = do_();
  bool wrx = false;  // packed as "<id>.wrx" instead of ".wrz"
};

// The words of the code: the tree laid out depth first (root at word 0), then
// the string table (each text's length word and its bytes four to a word).
// word_offset_of_strtable gets where the table starts (0 without texts).
std::vector<int32_t> code_words(const Script& script, int32_t* word_offset_of_strtable = nullptr);
// The lump: the header as headerlen covers it, the code words in the
// version's width.
std::string assemble(const Script& script);
// Writes that lump into folder (which ends in a slash) as "<id>.wrz", or
// ".wrx" when wrx is set; false when the file can't be written whole.
bool write_script_lump(const std::string& folder, const Script& script);

// Damaged lumps, each refused (or reported) by the loader for one reason.
enum class Bad {
  short_file,        // 9 bytes
  headerlen_below_4,
  version_4,
  nestdepth_5,       // reported as impossible at level 8, loading goes on
  strtable_outside,  // string-table offset a word past the end
  odd_trailing_byte, // one byte more, which the loader ignores
  root_not_do,
  index_past_code,   // an argument index beyond the code
  argc_past_code,    // the root's argc runs past the code
};
std::string assemble_bad(const Script& script, Bad bad);

// ---- Archives and games ----

// "commands.bin": format 0, names by command id (ids missing have no name).
std::string commands_bin_lump(const std::map<int32_t, std::string>& names);
// The same with another format version, and length words stored in place of
// the true lengths of some names (by id).
std::string commands_bin_lump(const std::map<int32_t, std::string>& names, int32_t format,
                              const std::map<int32_t, int32_t>& stored_lengths);

struct ScriptArchive {
  std::vector<Script> scripts;
  std::vector<std::pair<std::string, std::string>> extra_lumps;  // (name, bytes), packed as given
  std::map<int32_t, std::string> command_names;  // commands.bin, left out when empty
  WrpHeader header = default_wrp_header();
  static WrpHeader default_wrp_header();
};
// The ".wrp" archive: "wr", commands.bin, each script as "<id>.wrz" (or .wrx),
// the extra lumps, written with LUMPFILES.
std::string wrp_archive(const ScriptArchive& archive);
// Adds "<archinym>.wrp", "scrnames.lst" (the named scripts) and "lookup1.bin"
// to the game. triggers[i] is trigger 16384 + i: (the id of the script it
// runs, 0 none; its name).
void add_scripts(GameBuilder& game, const std::string& archinym, const ScriptArchive& archive,
                 const std::vector<IdNamePair>& triggers = {});

}  // namespace scriptasm
