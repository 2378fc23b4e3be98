// The compiled form's types, shared by the translator (translator.cpp) and
// the runner (compiledrun.cpp): register code, its instructions and the
// records of the walker's state at its rebuild points and entries.
#pragma once

#include "script/compiledscript.h"
#include "script/fibres.h"
#include "script/scriptstate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// How the two forms meet. The walker keeps, for the running node, the values
// of its evaluated arguments on the script stack and, below them, a (ptr,
// curargn) pair and the values of each enclosing node up to the root. The
// translator follows the same tree and knows, at every point of the code it
// emits, which nodes enclose it and which arguments they have evaluated; it
// gives every such value a place (a register, or a constant when it is one),
// so that the stack can be written from the registers at any of the points it
// records (a rebuild point: the node, its curargn and the places of every
// level's values and of the last value), and read back into them where the
// walker hands over (an entry point: just after a command or a script call,
// or as a loop is entered).
//
// The walker's last value (script_game.script_return_value) at a point inside
// node N is the value of N's last evaluated argument that isn't a leaf, else 0
// (a descent sets it to 0 and leaves don't touch it): a rebuild point names it.
//
// Compiled code is untrusted as the walker's is: the translator checks every
// index and argument count, the depth, the frames the variables use and each
// flow's shape, and refuses what it can't prove well formed; the frame slots
// are checked against the heap whenever an activation starts.

// The stack of windows the activations of compiled code run in (words): a
// call that doesn't find room for its callee's is left to the walker.
inline constexpr int32_t compiled_window_stack_words = 1 << 18;

namespace compiled_form {

enum RefKind : uint8_t { kNone, kConst, kReg, kGlobal, kLocal, kNonlocal };
struct alignas(8) Ref {
  RefKind kind;
  uint8_t depth;  // kNonlocal: frame
  int32_t index;
  Ref() : Ref(kNone, 0, 0) {}
  // Made as one word: the translator copies refs about, and a word written
  // in parts can't be read back whole without a stall.
  Ref(RefKind k, uint8_t d, int32_t i) {
    const uint64_t w = uint64_t{k} | uint64_t{d} << 8 | uint64_t{static_cast<uint32_t>(i)} << 32;
    std::memcpy(static_cast<void*>(this), &w, sizeof w);
  }
};
static_assert(sizeof(Ref) == 8 && offsetof(Ref, index) == 4);

enum Op : uint8_t {
  // *c = *a op *b
  opAdd, opSub, opMul, opXor, opOr, opAnd, opEq, opNe, opLt, opGt, opLe, opGe, opXorXor,
  opModNZ, opDivNZ,  // divisor known not to be 0
  opMod, opDiv,      // a 0 divisor rebuilds at point x
  // *c = f(*a)
  opNot, opAbs, opSign, opTruth, opMov,
  opRetvals,  // script_game.retvals[0] = *a and script_game.retvals[1] = *b, each when given
  opJz,       // jump to t when *a == 0
  opAndSkip,  // *a == 0: *c = 0 and jump to t
  opOrSkip,   // *a != 0: *c = 1 and jump to t
  opJmp,
  opSetRet,   // the record's ret = *a
  opForTest,  // a variable, b end, c step: jump to t when the loop is done
  opForLoop,  // back edge (check at x), variable += step, jump to t unless done
  opBack,     // back edge (check at x), jump to t
  opCheck,    // back edge (check at x)
  opExit,     // rebuild at point x and hand over
  opCall,     // the script call at call site x
  opCommand,  // the command at command point x; *c its value
  opReadGlobal,   // readglobal(*a) into *c while installed and in range, else as opCommand
  opWriteGlobal,  // writeglobal(*a, *b), *c = 0, likewise
  // A comparison and the opJz on its value: *c = *a op *b, jump to t when 0.
  opJEq, opJNe, opJLt, opJGt, opJLe, opJGe,
  opSetRetEnd,  // opSetRet, then the opEnd that followed it (point x)
  // opForLoop over a body where nothing can read script_game.retvals: they are written
  // only before the check and when the loop ends.
  opForLoopQuiet,
  opEnd,      // the root's end, point x
};
// Ops that write the pending operator operands (r0, r1) themselves, first.
constexpr uint64_t kWritesRetvals = uint64_t{1} << opForLoop | uint64_t{1} << opBack | uint64_t{1} << opCheck |
                                    uint64_t{1} << opJz | uint64_t{1} << opJmp | uint64_t{1} << opSetRet |
                                    uint64_t{1} << opCall | uint64_t{1} << opEnd;
static_assert(opEnd < 64);
constexpr bool writes_retvals(Op op) { return (kWritesRetvals >> op) & 1; }
// Those and what they become: a jump joined to its comparison, a return
// joined to the end, a quiet loop.
constexpr uint64_t kCarriesRetvals = kWritesRetvals | (uint64_t{0x3f} << opJEq) | uint64_t{1} << opSetRetEnd |
                                     uint64_t{1} << opForLoopQuiet;
static_assert(opJGe == opJEq + 5);
constexpr bool carries_retvals(Op op) { return (kCarriesRetvals >> op) & 1; }

// Operands are byte offsets into the running activation's window (see
// CompiledScript), the same for every activation of the script; 0 is none.
// One cache line each: an instruction's operand loads never straddle two, and
// a loop's speed doesn't hang on where the heap put its code.
struct alignas(64) Ins {
  Op op;
  int32_t x = 0;
  int32_t t = 0;
  intptr_t a = 0;
  intptr_t b = 0;
  intptr_t c = 0;
  // script_game.retvals[0] and [1] from these first, each when given (the
  // operands of the last operators before it): see writes_retvals.
  intptr_t r0 = 0;
  intptr_t r1 = 0;
  // opForLoopQuiet whose body writes neither the variable, the end nor the
  // step: the edges until the loop ends or the check fires follow from them.
  bool steady = false;
};

struct SnapLevel {
  int32_t ptr, curargn;
  uint32_t first, count;  // places in values
};
// A rebuild point: levels first_level .. first_level + depth, the last one
// the node at ptr itself.
struct Point {
  int32_t ptr, curargn, depth;
  uint32_t first_level;
  Ref rv;
  int32_t words;  // stack entries above the script's stack base
};
// Just after the command or call at ptr returned, or as the walker enters the
// loop at ptr (nothing of it evaluated, the last value 0 into dst, a free
// register): depth enclosing levels.
struct Entry {
  int32_t ptr, depth;
  uint32_t first_level;
  int32_t dst;  // register taking the returned value
  int32_t resume;
  int32_t words;
};
// A command: its point (all arguments evaluated) and its entry.
struct CommandPoint {
  int32_t point = 0, entry = 0;
  int32_t id = 0, argc = 0;
};
// A script call as the translator fixes it: its point (all arguments
// evaluated) and its entry (just after it returned). Words are indices into
// the caller's window (rv, and the words in call_words, ~k for the constant
// k).
struct CallSite {
  int32_t id = 0, argc = 0;  // the node's value and argument count
  int32_t point = 0, entry = 0;
  // The point's stack words (call_words from first_word) and last value.
  uint32_t first_word = 0, words = 0;
  int32_t rv = 0;
  // The last argc words' sources (the arguments), where the caller takes the
  // value and goes on (its entry's register and resume).
  const int32_t* args = nullptr;
  int32_t dst = 0;
  int32_t resume = 0;
};

// The callee a call site last resolved (compiledcall.cpp's resolve_callee),
// valid while the script cache's generation is unchanged: built whole from
// the site and the callee, and cleared whole (scr null) when a resolve finds
// none.
struct ResolvedCallee {
  ScriptData* scr = nullptr;
  CompiledScript* compiled = nullptr;  // scr's
  const Ins* ins = nullptr;            // compiled's code
  int32_t n = 0;                       // the script id scr was found under
  uint32_t generation = 0;
  int32_t window = 0;  // compiled's window size
  // The stack room a lazy start needs above the caller's base: the site's
  // words and the callee root's (past any stack when it can't be lazy).
  int32_t lazy_need = INT32_MAX;
  // How a call nothing sees yet starts the callee (start.scr null: it can't).
  UnseenCallee start;
  bool runs_through = false;  // compiled's
  // scr is what the site's id names itself (no trigger to decode).
  bool direct = false;
  // A direct call that can start unseen, of an isolated callee from a
  // contained caller (call_script's quick path).
  bool quick = false;
  // compiled makes no calls: while it runs unseen nothing but a look (which
  // sees the call first) can take or give back a reference.
  bool leaf = false;
};

struct alignas(64) CallPoint : CallSite {
  ResolvedCallee callee;
};

}  // namespace compiled_form

// A script's compiled form: one code for every activation. Each activation
// (a run, or a call the compiled form makes in place) has a window of its
// own on the window stack: word 0 unused (the null operand), then the
// constants, the locals local_min .. local_max, the registers, the nonlocals
// of each enclosing frame and the globals the code names. The variables are
// copied into the window when the activation starts or goes on after
// anything else ran (sync in), and back before anything else may look or run
// (sync out), so between those points only the window holds them.
struct CompiledScript {
  using Ins = compiled_form::Ins;
  using CallPoint = compiled_form::CallPoint;
  using SnapLevel = compiled_form::SnapLevel;
  using Ref = compiled_form::Ref;
  using Point = compiled_form::Point;
  using Entry = compiled_form::Entry;
  using CommandPoint = compiled_form::CommandPoint;

  std::vector<Ins> ins;
  int32_t nestdepth = 0;
  bool runs_through = true;  // no point hands over but the calls, the commands, the end and a 0 divisor
  bool has_loop = false;
  bool has_calls = false;
  bool has_locals = false;
  // Some instruction writes a variable (else syncing out changes nothing).
  bool writes_vars = false;
  // Its locals lie below its frame's end, where the frames of its callees
  // start; isolated: besides, while it runs it touches nothing but its own
  // frame (no globals, no nonlocals). A call from a contained caller to an
  // isolated callee leaves the caller's variables in its window.
  bool contained = true;
  bool isolated = true;
  std::vector<CallPoint> calls;
  // The window's parts (word indices) and size.
  int32_t reg_base = 1, const_base = 1, local_base = 1, global_base = 1, window_words = 1;
  std::array<int32_t, max_frames> nonlocal_base{};
  std::vector<int32_t> consts;
  std::vector<int32_t> window_consts;  // the constants the window holds, from const_base
  int32_t window_const_count = 0;
  std::vector<int32_t> global_ids;  // sorted; global_ids[k] at global_base + k
  int32_t first_global_id = INT32_MAX, last_global_id = INT32_MIN;  // global_ids' first and last
  std::vector<SnapLevel> levels;
  std::vector<Ref> values;
  std::vector<Point> points;
  std::vector<Entry> entries;  // sorted by ptr
  std::vector<CommandPoint> commands;
  // Each call point's stack words: window words, or ~k for consts[k].
  std::vector<int32_t> call_words;
  int64_t local_min = 0, local_max = 0;
  int32_t local_words = 0;  // local_max - local_min + 1 when it has locals
  // The highest nonlocal index used in each enclosing frame (-1: none).
  std::array<int32_t, max_frames> nonlocal_max = [] {
    std::array<int32_t, max_frames> none;
    none.fill(-1);
    return none;
  }();
};
