/*
 * Builds the debugger's position line from the inside out: it renders the current node, reads the
 * parent node from the script stack, puts the parent's text in front, and repeats up to the
 * script's root and on into the scripts below. The text so far is in tail; offset is the place on
 * the stack, relative to its top, of the first argument of the node being rendered. The records
 * are copied, so the walk can count depth down without touching the live state. A walk that
 * doesn't match the stack's bottom is reported, and the text built so far is still returned.
 */
#include "script/scriptstatedisplay.h"

#include "gamedata/scripttables.h"
#include "script/commandnames.h"
#include "script/interpreter.h"
#include "script/scriptdata.h"
#include "script/scripterr.h"
#include "script/scriptstate.h"

#include <array>
#include <string>

namespace {

// How a flow node is shown, indexed by its flow id. The limit is read only for nodes shown as an
// argument list: a for node has 5 arguments but lists 4, which leaves its body out of the
// parentheses.
struct FlowInfo {
  const char* name;
  int32_t cls;    // 0 block, 1 statement with arguments, 2 loop, 3 own rules
  int32_t limit;  // arguments shown; 0 = argc
};

constexpr std::array<FlowInfo, 16> kFlows = {{
    {"do", 0, 0},     {"", 0, 0},         {"", 0, 0},     {"return", 1, 0}, {"if", 3, 1},         {"then", 0, 0},
    {"else", 0, 0},   {"for", 2, 4},      {"", 0, 0},     {"", 0, 0},       {"while", 2, 1},      {"break", 1, 0},
    {"continue", 1, 0}, {"exit", 1, 0},   {"exitreturn", 1, 0}, {"switch", 3, 0},
}};

// Indexed by operator id; SCRIPTSTATE checks 0..25 before it looks here, so the check and the
// table must change together.
constexpr std::array<const char*, 26> kMathNames = {
    "random", "exponent", "mod", "divide", "multiply", "subtract", "add", "xor", "or",
    "and",    "equal",    "!equal", "<<", ">>", "<=", ">=", "setvar", "inc", "dec",
    "not",    "&&",       "||",  "^^", "abs", "sign", "sqrt",
};

constexpr int32_t kMathSetvar = 16, kMathInc = 17, kMathDec = 18;

// How a node's name meets the text of the node inside it: listed adds the evaluated arguments in
// parentheses, spaced puts a space between, joined nothing, counted the number of the argument
// being run.
enum class Mode { listed, spaced, joined, counted };

std::string num(int64_t n) { return std::to_string(n); }

int32_t args_of(const ScriptCallRecord& call) { return call.scr ? call.scr->args : kScriptArgsUnknown; }

}  // namespace

// With 2 arguments, value 1 is arg1 and value 5 is var3, since variables are numbered after the
// arguments. From 256 on the value carries a frame depth: 300 is 1 << 8 plus 44, so nonloc1_44.
std::string LOCALVARIABLENAME(int32_t value, int32_t args) {
  if (args == kScriptArgsUnknown) return "local" + num(value);
  if (value < args) return "arg" + num(value);
  if (value < 256) return "var" + num(value - args);
  return "nonloc" + num(value >> 8) + "_" + num(value & 255);
}

// Negative ids are the NOT of the local's index: -4 is index 3, which with 1 argument is var2 (4 -
// 1 - 1). The sum is made in 64 bits because the lowest int32_t can't be negated in 32.
std::string MATHVARIABLENAME(int32_t value, int32_t args) {
  if (value >= 0) return "global" + num(value);
  if (args == kScriptArgsUnknown) return "local" + num(~value);
  if (~value < args) return "arg" + num(~value);
  return "var" + num(-int64_t{value} - args - 1);
}

std::string SCRIPTSTATE(int32_t target, int32_t walk_mode) {
  if (script_play.nowscript < 0) return "";
  if (walk_mode == -1) walk_mode = target != -1 ? 3 : 2;

  // The stack is read by offsets from its top; entries above the top keep
  // the values last popped (a command's arguments while it runs), so reads
  // stay inside the stack's block rather than its depth.
  const int32_t depth_n = script_stack_depth();
  const int32_t capacity = script_game.script_stack.bottom ? script_game.script_stack.size : 0;
  auto entry = [&](int32_t offset) -> int32_t {
    const int64_t at = int64_t{depth_n} + offset;
    return at >= 0 && at < capacity ? script_game.script_stack.bottom[at] : 0;
  };
  // The offset that stands for the bottom of the stack: with 10 entries in use, offset -10 is
  // entry 0.
  const int32_t floor = -depth_n;

  std::string tail;
  int32_t offset = 0;
  int32_t i = script_play.nowscript;
  OldScriptState st = script_play.scrat[i];
  ScriptCallRecord call = script_play.script_calls[i];
  int32_t node[4] = {};
  // Without a current node the kind stays 0, which renders no text, and the walk goes on with the
  // parent.
  if (script_game.current_node) {
    for (int k = 0; k < 3; ++k) node[k] = script_game.current_node[k];
  }
  // The node rendered before this one, that is its child on the path; a switch looks at it to tell
  // a case's block from a case value.
  int32_t prev[3] = {node[0], node[1], node[2]};
  bool first_node = false;
  bool skip_first = false;  // doarg: the node's arguments are skipped before it is rendered

  // The state decides where the current node's arguments are. In stnext they are the top curargn
  // entries: with 10 entries and 3 arguments, offset becomes -3 and the arguments are read from
  // entries 7 to 9. In stdoarg the walk starts by skipping them and moving to the node below.
  switch (st.state) {
    case stdoarg:
      skip_first = true;
      break;
    case stnext:
      offset -= st.curargn;
      [[fallthrough]];
    case streturn:
    case stwait:
      if (st.curargn == 0) first_node = true;
      break;
    default: break;
  }

  while (true) {
    if (skip_first) {
      skip_first = false;
    } else {
      // Render the node.
      const int32_t kind = node[0], value = node[1], argc = node[2];
      std::string name;
      Mode mode = Mode::listed;
      if (first_node) {
        first_node = false;
        mode = Mode::spaced;
      }
      const int32_t args = args_of(call);
      switch (kind) {
        case tynumber:
          tail = num(value);
          mode = Mode::spaced;
          break;
        case tyglobal:
          tail = "global" + num(value);
          mode = Mode::spaced;
          break;
        case tylocal:
        case tynonlocal:
          tail = LOCALVARIABLENAME(value, args);
          mode = Mode::spaced;
          break;
        case tymath:
          if (value < 0 || value > 25) return "CORRUPT SCRIPT DATA: math " + num(value);
          name = kMathNames[value];
          break;
        case tyfunct: name = COMMANDNAME(value); break;
        case tyscript: name = SCRIPTNAME(value); break;
        case tyflow: {
          if (value < 0 || value > 15) return "CORRUPT SCRIPT DATA: flow " + num(value);
          const FlowInfo& f = kFlows[value];
          name = f.name;
          mode = Mode::counted;
          // The root block goes by its script's name instead of "do".
          if (st.depth == 0) name = SCRIPTNAME(st.id);
          if (st.state == ststart) mode = Mode::spaced;
          if (f.cls == 0 && argc == 0) {
            mode = Mode::spaced;
            name += "()";
          }
          if (f.cls == 1) mode = Mode::listed;
          if (f.cls == 2) {
            mode = Mode::listed;
            if (value == flowwhile && st.curargn == 0) mode = Mode::spaced;
          }
          if (value == flowif) {
            mode = Mode::spaced;
            // The condition is finished and a branch is running, so the empty parentheses stand
            // for the condition.
            if (st.curargn >= 1 && st.curargn < argc) name += "()";
          }
          if (value == flowswitch) {
            mode = Mode::spaced;
            if (st.curargn == 0) {
              name += ":";
            } else {
              name += "(" + num(entry(offset)) + ")";
              if (st.curargn + 1 == argc) {
                name += " else";
                // The default block's text starts with "do", which " else" replaces: "do:1/2 ..."
                // becomes "switch(5) else:1/2 ...".
                if (tail.size() >= 2) tail.erase(0, 2);
                mode = Mode::joined;
              } else if (st.curargn < argc) {
                name += prev[0] == tyflow && prev[1] == flowdo ? " case()" : " case:";
              }
            }
          }
          break;
        }
        default: break;
      }

      if (!name.empty()) {
        switch (mode) {
          case Mode::spaced: tail = name + " " + tail; break;
          case Mode::joined: tail = name + tail; break;
          case Mode::counted:
            // A block of 3 arguments with 1 evaluated is running its second, shown as "do:2/3".
            if (st.curargn >= argc) tail = name + "() " + tail;
            else if (argc == 1 && st.curargn == 0) tail = name + ": " + tail;
            else tail = name + ":" + num(st.curargn + 1) + "/" + num(argc) + " " + tail;
            break;
          case Mode::listed: {
            int32_t limit = argc;
            if (kind == tyflow && kFlows[value].limit != 0) limit = kFlows[value].limit;
            const bool variable_first =
                (kind == tymath && (value == kMathSetvar || value == kMathInc || value == kMathDec)) ||
                (kind == tyflow && value == flowfor);
            // The list stays open while arguments are missing, so the text of the one being
            // evaluated follows the comma: an add with its first argument 3 done gives "add(3,"
            // and then tail.
            std::string text = name + "(";
            for (int32_t n = 1; n <= st.curargn; ++n) {
              const int32_t v = entry(offset + n - 1);
              text += n == 1 && variable_first ? MATHVARIABLENAME(v, args) : num(v);
              if (n != limit) text += ",";
            }
            if (st.curargn >= limit) text += ")";
            tail = text + tail;
            break;
          }
        }
      }

      // Move up.
      st.depth -= 1;
      // The script's root has been passed: go on in the record below, or stop as walk_mode says.
      if (st.depth < 0) {
        if (walk_mode == 0) break;
        --i;
        // Only a real target drops the text of the scripts above it (walking
        // past index 0 with no target must keep everything).
        if (i >= 0 && i == target) tail.clear();
        if ((i < target && walk_mode != 2) || i < 0) break;
        st = script_play.scrat[i];
        call = script_play.script_calls[i];
        if (st.state >= 0 || walk_mode == 2 || walk_mode == 3) {
          // The stack holds nothing for a lower script's current node (its
          // arguments were popped when it called or began waiting): its call
          // record names the node, shown by name alone.
          node[0] = call.curkind;
          node[1] = call.curvalue;
          node[2] = call.curargc;
          first_node = true;
          // Nothing of this node is on the stack, so no arguments may be listed or skipped for it.
          st.curargn = 0;
          continue;
        }
        break;
      }
      prev[0] = node[0];
      prev[1] = node[1];
      prev[2] = node[2];
      // The read takes an absolute stack index and moves it past the entries it consumed, so the
      // offset is worked out again from it.
      int32_t index = depth_n + offset;
      READSTACKCOMMAND(node, st, script_game.script_stack.bottom, index);
      offset = index - depth_n;
    }

    // Skip the node's evaluated arguments.
    if (node[0] == tyflow && node[1] == flowswitch && st.curargn >= 1) offset -= st.curargn < node[2] ? 2 : 3;
    else offset -= st.curargn;
    if (offset < floor) {
      SCRIPTERR("script debugger failed to read script state: stack underflow " + num(offset - floor), 1);
      break;
    }
  }

  // Entries left over count as an error only when the walk went past record 0; a walk that stopped
  // sooner leaves the lower scripts' entries unread.
  if (offset > floor && i < 0) {
    SCRIPTERR("script debugger failed to read script state: stack garbage " + num(offset - floor), 1);
  }
  // Spaced and counted nodes leave a space at the end when nothing follows them, so the line is
  // trimmed; a line of spaces alone becomes empty.
  const size_t b = tail.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  const size_t e = tail.find_last_not_of(' ');
  return tail.substr(b, e - b + 1);
}
