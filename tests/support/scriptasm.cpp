/*
 * Turns script trees written in test code into the bytes of compiled scripts, and packs those into
 * archives and games. Builder functions nest Node values; code_words runs Layout over the finished
 * tree, placing the nodes first and then the string table, since text offsets are known only once
 * the table is laid out. assemble puts the header in front and writes the words at the script's
 * width, assemble_bad damages such a lump, and wrp_archive and add_scripts collect lumps in a
 * GameBuilder. Positions in the code are word indices until the bytes are written.
 */
#include "support/scriptasm.h"

#include "support/gamedatalumps.h"
#include "util/report.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <utility>

namespace scriptasm {

namespace {

// Reports a mistake in how a test uses these builders. The message goes through "%s" so that a
// percent sign in it isn't read as a format.
void fixture_bug(const char* what) { report_error(errError, nullptr, 0, "scriptasm: %s", what); }

// Lays the tree out depth first; texts collected in order of first use.
class Layout {
 public:
  std::vector<int32_t> words;
  std::vector<std::string> texts;
  std::vector<std::pair<size_t, size_t>> text_slots;  // (word index, text number)

  // Returns the word index the node landed on. For do_(return_(7)) the root takes words 0 to 3,
  // the return node 4 to 7 and the number 8 to 10, giving 2 0 1 4, 2 3 1 8, 1 7 0.
  int32_t place(const Node& node) {
    const int32_t at = static_cast<int32_t>(words.size());
    const int32_t argc = static_cast<int32_t>(node.args.size());
    words.push_back(node.kind);
    words.push_back(node.value);
    words.push_back(argc);
    // The argument slots are reserved before recursing, so they sit right behind argc and the
    // children follow.
    words.resize(words.size() + static_cast<size_t>(argc));
    if (node.is_text) text_slots.emplace_back(static_cast<size_t>(at) + 1, text_number(node.text));
    for (int32_t i = 0; i < argc; ++i) {
      const int32_t child = place(node.args[static_cast<size_t>(i)]);
      // Indexed anew through words, since the recursive call may have reallocated it.
      words[static_cast<size_t>(at) + 3 + static_cast<size_t>(i)] = child;
    }
    return at;
  }

  // Appends the table and points the text nodes at their entries; the
  // table's first word index, 0 without texts.
  int32_t append_table() {
    // 0 can't be a real table position, as the root alone takes at least three words.
    if (texts.empty()) return 0;
    const int32_t table = static_cast<int32_t>(words.size());
    std::vector<int32_t> offsets;
    for (const std::string& t : texts) {
      // Offsets count words from the table's start: after a first text of 5 bytes, which takes a
      // length word and two data words, the next text is at 3.
      offsets.push_back(static_cast<int32_t>(words.size()) - table);
      words.push_back(static_cast<int32_t>(t.size()));
      for (size_t k = 0; k < t.size(); k += 4) {
        uint32_t w = 0;
        for (size_t b = 0; b < 4 && k + b < t.size(); ++b) {
          // The first byte goes lowest, so "AB" becomes 0x4241; bytes missing from the last word
          // stay 0.
          w |= static_cast<uint32_t>(static_cast<uint8_t>(t[k + b])) << (8 * b);
        }
        words.push_back(static_cast<int32_t>(w));
      }
    }
    for (const auto& [slot, number] : text_slots) words[slot] = offsets[number];
    return table;
  }

 private:
  size_t text_number(const std::string& t) {
    auto it = std::find(texts.begin(), texts.end(), t);
    if (it != texts.end()) return static_cast<size_t>(it - texts.begin());
    texts.push_back(t);
    return texts.size() - 1;
  }
};

int32_t word_size(const Script& s) { return s.version == 0 ? 2 : 4; }

void put16(std::string& bytes, size_t at, int32_t v) {
  if (at + 2 > bytes.size()) return;
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& bytes, size_t at, int32_t v) {
  if (at + 4 > bytes.size()) return;
  for (int b = 0; b < 4; ++b) bytes[at + b] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
}

// Writes just the fields that headerlen covers, with at least two bytes so headerlen itself has
// room. From 12 on, the string-table offset takes four bytes at 8; at exactly 10 it takes two.
std::string header_bytes(const Script& s, int32_t strtable_bytes) {
  std::string h(static_cast<size_t>(std::max(s.headerlen, 2)), '\0');
  put16(h, 0, s.headerlen);
  if (s.headerlen >= 4) put16(h, 2, s.vars);
  if (s.headerlen >= 6) put16(h, 4, s.args);
  if (s.headerlen >= 8) put16(h, 6, s.version);
  if (s.headerlen >= 12) {
    put32(h, 8, strtable_bytes);
  } else if (s.headerlen == 10) {
    put16(h, 8, strtable_bytes);
  }
  if (s.headerlen >= 14) put16(h, 12, s.parent);
  if (s.headerlen >= 16) put16(h, 14, s.nestdepth);
  if (s.headerlen >= 18) put16(h, 16, s.nonlocals);
  return h;
}

// At size 2 only the low 16 bits of a word are kept, so -1 becomes FF FF.
std::string word_bytes(const std::vector<int32_t>& words, int32_t size) {
  std::string out;
  out.reserve(words.size() * static_cast<size_t>(size));
  for (int32_t w : words) {
    for (int32_t b = 0; b < size; ++b) out += static_cast<char>((static_cast<uint32_t>(w) >> (8 * b)) & 0xFF);
  }
  return out;
}

// The word index of the node laid out last.
int32_t last_node(const std::vector<int32_t>& words, int32_t code_end) {
  // Steps from node to node by 3 + argc, which works since place leaves no gaps. With
  // do_(return_(7)) it goes 0, 4, 8 and stops at 11, so 8 is returned; code_end keeps it from
  // reading the string table as nodes.
  int32_t at = 0, last = 0;
  while (at + 3 <= code_end) {
    last = at;
    at += 3 + std::max(words[static_cast<size_t>(at) + 2], 0);
  }
  return last;
}

}  // namespace

int32_t local_id(int32_t index) { return ~index; }
// Depth 1, index 2 gives ~258, or -259; the index must stay below 256 or it runs into the depth
// bits.
int32_t nonlocal_id(int32_t depth, int32_t index) { return ~((depth << 8) | index); }

Node num(int32_t n) { return Node(kNumber, n); }
// The value stays 0 in the Node; the offset is written only into the words laid out from it.
Node text(const std::string& s) {
  Node n(kNumber, 0);
  n.is_text = true;
  n.text = s;
  return n;
}
Node global(int32_t id) { return Node(kGlobal, id); }
Node local(int32_t index) { return Node(kLocal, index); }
// Holds the complement of the variable id, so for indices 0 to 255 var_id reaches the same number
// as nonlocal_id with a plain ~.
Node nonlocal(int32_t depth, int32_t index) { return Node(kNonlocal, (depth << 8) + index); }

// local(1) becomes num(-2). Other kinds pass through, so a test can give a variable id directly or
// compute it with an expression.
Node var_id(const Node& variable) {
  switch (variable.kind) {
    case kGlobal: return num(variable.value);
    case kLocal: return num(local_id(variable.value));
    case kNonlocal: return num(~variable.value);
    default: return variable;
  }
}

Node flow(int32_t id, std::vector<Node> args) { return Node(kFlow, id, std::move(args)); }
Node if_(Node cond, Node then_block, Node else_block) {
  return flow(flowIf, {std::move(cond), std::move(then_block), std::move(else_block)});
}
Node for_(Node variable, Node start, Node end, Node step, Node body) {
  return flow(flowFor, {var_id(variable), std::move(start), std::move(end), std::move(step), std::move(body)});
}
Node while_(Node cond, Node body) { return flow(flowWhile, {std::move(cond), std::move(body)}); }
Node break_(Node levels) { return flow(flowBreak, {std::move(levels)}); }
Node continue_(Node levels) { return flow(flowContinue, {std::move(levels)}); }
Node return_(Node value) { return flow(flowReturn, {std::move(value)}); }
Node exit_() { return flow(flowExit, {}); }
Node exitreturn(Node value) { return flow(flowExitReturn, {std::move(value)}); }
Node switch_(Node value, std::vector<Node> cases_and_blocks) {
  cases_and_blocks.insert(cases_and_blocks.begin(), std::move(value));
  return flow(flowSwitch, std::move(cases_and_blocks));
}

Node math(int32_t op, std::vector<Node> operands) { return Node(kMath, op, std::move(operands)); }
Node random_(Node a, Node b) { return math(mathRandom, {std::move(a), std::move(b)}); }
Node exponent(Node a, Node b) { return math(mathExponent, {std::move(a), std::move(b)}); }
Node mod(Node a, Node b) { return math(mathMod, {std::move(a), std::move(b)}); }
Node divide(Node a, Node b) { return math(mathDivide, {std::move(a), std::move(b)}); }
Node multiply(Node a, Node b) { return math(mathMultiply, {std::move(a), std::move(b)}); }
Node subtract(Node a, Node b) { return math(mathSubtract, {std::move(a), std::move(b)}); }
Node add(Node a, Node b) { return math(mathAdd, {std::move(a), std::move(b)}); }
Node xor_(Node a, Node b) { return math(mathXor, {std::move(a), std::move(b)}); }
Node or_(Node a, Node b) { return math(mathOr, {std::move(a), std::move(b)}); }
Node and_(Node a, Node b) { return math(mathAnd, {std::move(a), std::move(b)}); }
Node equal(Node a, Node b) { return math(mathEqual, {std::move(a), std::move(b)}); }
Node not_equal(Node a, Node b) { return math(mathNotEqual, {std::move(a), std::move(b)}); }
Node less(Node a, Node b) { return math(mathLess, {std::move(a), std::move(b)}); }
Node greater(Node a, Node b) { return math(mathGreater, {std::move(a), std::move(b)}); }
Node less_equal(Node a, Node b) { return math(mathLessEqual, {std::move(a), std::move(b)}); }
Node greater_equal(Node a, Node b) { return math(mathGreaterEqual, {std::move(a), std::move(b)}); }
// Only the target is turned into an id: setvar(local(0), local(1)) stores the number -1, then a
// local node for index 1.
Node setvar(Node variable, Node value) { return math(mathSetvar, {var_id(variable), std::move(value)}); }
Node inc(Node variable, Node amount) { return math(mathInc, {var_id(variable), std::move(amount)}); }
Node dec(Node variable, Node amount) { return math(mathDec, {var_id(variable), std::move(amount)}); }
Node not_(Node a) { return math(mathNot, {std::move(a)}); }
Node andand(Node a, Node b) { return math(mathAndAnd, {std::move(a), std::move(b)}); }
Node oror(Node a, Node b) { return math(mathOrOr, {std::move(a), std::move(b)}); }
Node xorxor(Node a, Node b) { return math(mathXorXor, {std::move(a), std::move(b)}); }
Node abs_(Node a) { return math(mathAbs, {std::move(a)}); }
Node sign(Node a) { return math(mathSign, {std::move(a)}); }
Node sqrt_(Node a) { return math(mathSqrt, {std::move(a)}); }

std::vector<int32_t> code_words(const Script& script, int32_t* word_offset_of_strtable) {
  Layout layout;
  layout.place(script.root);
  const int32_t table = layout.append_table();
  if (word_offset_of_strtable) *word_offset_of_strtable = table;
  // The move is explicit because words is a member of a local object, which return would otherwise
  // copy.
  return std::move(layout.words);
}

std::string assemble(const Script& script) {
  int32_t table = 0;
  const std::vector<int32_t> words = code_words(script, &table);
  // A byte offset from the start of the lump: with an 18-byte header, 4-byte words and the table
  // at word 7, it is 18 + 28 = 46.
  const int32_t strtable_bytes = table == 0 ? 0 : script.headerlen + table * word_size(script);
  std::string bytes = header_bytes(script, strtable_bytes);
  bytes.resize(static_cast<size_t>(std::max(script.headerlen, 2)), '\0');
  return bytes + word_bytes(words, word_size(script));
}

// Assembles the regular lump, then lays the tree out again to learn where its nodes are, and
// changes one thing. Damage to a header field needs a headerlen that covers it, as the bytes there
// would otherwise belong to the code; fixture_bug reports a script that doesn't fit.
std::string assemble_bad(const Script& script, Bad bad) {
  std::string bytes = assemble(script);
  const int32_t ws = word_size(script);
  const size_t code_at = static_cast<size_t>(script.headerlen);
  int32_t table = 0;
  std::vector<int32_t> words = code_words(script, &table);
  const int32_t code_end = table == 0 ? static_cast<int32_t>(words.size()) : table;
  auto put_word = [&](int32_t index, int32_t v) {
    const size_t at = code_at + static_cast<size_t>(index) * static_cast<size_t>(ws);
    if (ws == 2) {
      put16(bytes, at, v);
    } else {
      put32(bytes, at, v);
    }
  };
  switch (bad) {
    case Bad::short_file:
      bytes.resize(9);
      break;
    case Bad::headerlen_below_4:
      put16(bytes, 0, 3);
      break;
    case Bad::version_4:
      if (script.headerlen < 8) fixture_bug("version_4 needs headerlen 8 or more");
      put16(bytes, 6, 4);
      break;
    case Bad::nestdepth_5:
      if (script.headerlen < 16) fixture_bug("nestdepth_5 needs headerlen 16 or more");
      put16(bytes, 14, 5);
      break;
    case Bad::strtable_outside: {
      const int32_t past = static_cast<int32_t>(bytes.size()) + ws;
      if (script.headerlen >= 12) {
        put32(bytes, 8, past);
      } else if (script.headerlen == 10) {
        put16(bytes, 8, past);
      } else {
        fixture_bug("strtable_outside needs headerlen 10 or 12 and more");
      }
      break;
    }
    case Bad::odd_trailing_byte:
      bytes += '\x7F';
      break;
    case Bad::root_not_do:
      put_word(0, kNumber);
      break;
    case Bad::index_past_code: {
      const int32_t argc = words.size() >= 3 ? words[2] : 0;
      if (argc < 1) fixture_bug("index_past_code needs a root with arguments");
      // The root's last argument gets the total word count, the first index beyond both code and
      // string table.
      put_word(3 + argc - 1, static_cast<int32_t>(words.size()));
      break;
    }
    case Bad::argc_past_code: {
      const int32_t at = last_node(words, code_end);
      // Makes the last node claim arguments up to one word past the end: with 11 words and the
      // node at 8, argc becomes 1 and its argument would be word 11.
      put_word(at + 2, static_cast<int32_t>(words.size()) - at - 2);
      break;
    }
  }
  return bytes;
}

std::string commands_bin_lump(const std::map<int32_t, std::string>& names) { return commands_bin_lump(names, 0, {}); }

std::string commands_bin_lump(const std::map<int32_t, std::string>& names, int32_t format,
                              const std::map<int32_t, int32_t>& stored_lengths) {
  // The map is sorted, so its last key is the highest id. Names for 0 and 2 give a count of 3 and
  // a table in bytes 6 to 11, where entry 1 keeps offset 0.
  const int32_t count = names.empty() ? 0 : names.rbegin()->first + 1;
  const int32_t table_at = 6;
  std::string bytes(static_cast<size_t>(table_at + 2 * count), '\0');
  put16(bytes, 0, table_at);
  put16(bytes, 2, format);
  put16(bytes, 4, count);
  for (const auto& [id, name] : names) {
    if (id < 0) {
      fixture_bug("command ids start at 0");
      continue;
    }
    // Taken before the record is appended, so the current size is where the record starts.
    put16(bytes, static_cast<size_t>(table_at + 2 * id), static_cast<int32_t>(bytes.size()));
    std::string record(4, '\0');
    const auto stored = stored_lengths.find(id);
    // A stored length replaces only the number; the name's bytes are written in full.
    put16(record, 2, stored != stored_lengths.end() ? stored->second : static_cast<int32_t>(name.size()));
    bytes += record + name;
  }
  return bytes;
}

WrpHeader ScriptArchive::default_wrp_header() {
  WrpHeader h;
  h.valid = true;
  h.wrenc_version = "1";
  h.wrp_format = 0;
  h.defs_version = "3V";
  h.wrz_format = 3;
  h.max_function = 724;
  return h;
}

std::string wrp_archive(const ScriptArchive& archive) {
  GameBuilder lumps;
  lumps.add_lump("wr", wrp_header_lump(archive.header));
  if (!archive.command_names.empty()) lumps.add_lump("commands.bin", commands_bin_lump(archive.command_names));
  for (const Script& s : archive.scripts) {
    lumps.add_lump(std::to_string(s.id) + (s.wrx ? ".wrx" : ".wrz"), assemble(s));
  }
  for (const auto& [name, bytes] : archive.extra_lumps) lumps.add_lump(name, bytes);
  // write_rpg writes to a path, so the archive is made as a scratch file first.
  return lump_written_in_scratch("x.wrp", [&](const std::string& folder) {
    const std::string failure = lumps.write_rpg(folder + "/x.wrp");
    if (!failure.empty()) fixture_bug(failure.c_str());
  });
}

void add_scripts(GameBuilder& game, const std::string& archinym, const ScriptArchive& archive,
                 const std::vector<IdNamePair>& triggers) {
  game.add_lump(archinym + ".wrp", wrp_archive(archive));
  std::vector<IdNamePair> names;
  for (const Script& s : archive.scripts) {
    if (!s.name.empty()) names.push_back({s.id, s.name});
  }
  game.add_lump("scrnames.lst", script_table_lump(names));
  game.add_lump("lookup1.bin", script_table_lump(triggers));
}

bool write_script_lump(const std::string& folder, const Script& script) {
  const std::string bytes = assemble(script);
  std::ofstream out(folder + std::to_string(script.id) + (script.wrx ? ".wrx" : ".wrz"), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the state is tested, so a failure while flushing also returns false.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace scriptasm
