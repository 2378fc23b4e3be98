// The translator: a script's node tree into register code, checked as the
// walker checks it, with the walker's state recorded at every rebuild point.
#include "script/compiledform.h"

#include "script/flowrules.h"
#include "script/scriptdata.h"
#include "script/scriptmath.h"
#include "script/scriptrecords.h"
#include "script/scriptstate.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace compiled_form;

namespace {

constexpr int32_t kMaxTreeDepth = 200;
constexpr size_t kMaxInstructions = size_t{1} << 20;
// The walker states kept for rebuilding (levels and values of every point):
// a deeply nested script with many commands would otherwise keep its depth
// once per command.
constexpr size_t kMaxRecordedState = size_t{1} << 22;
// A window larger than this is refused (it would never fit on the stack of windows).
constexpr int64_t kMaxWindowWords = compiled_window_stack_words / 4;

// A ref's fields as one word (a copy needn't keep the padding: left out).
uint64_t bits(const Ref& r) {
  uint64_t w;
  std::memcpy(&w, static_cast<const void*>(&r), sizeof w);
  return w & ~uint64_t{0xffff0000};
}

// A node's value: its place, and whether the node is no leaf (the value the
// walker keeps as its last), in one word: the flag in the third byte, which
// a Ref leaves 0.
class Value {
 public:
  Value() = default;
  Value(const Ref& r, bool nonleaf) : word_(bits(r) | uint64_t{nonleaf} << 16) {}
  Ref ref() const {
    const uint64_t w = word_ & ~(uint64_t{1} << 16);
    Ref r;
    std::memcpy(static_cast<void*>(&r), &w, sizeof r);
    return r;
  }
  bool nonleaf() const { return (word_ >> 16) & 1; }

 private:
  uint64_t word_ = 0;
};

struct Level {
  int32_t ptr, kind, value, argc, curargn = 0;
  uint32_t first = 0;  // its values' start in the path's value stack
  std::vector<size_t> breaks, continues;  // jumps to the loop's exit and back edge
  bool jumped = false;  // breaks or continues may hold a jump
  bool below = false;   // an argument translated so far may reach a point (has_point)
  // The values as recorded for rebuilding: values[0, logged) lie in the log of
  // this level's depth from log_at on (-1: none yet); unstable when one of
  // them is neither a constant nor a register.
  int32_t log_at = -1;
  uint32_t logged = 0;
  bool unstable = false;
};

bool is_loop(const Level& l) { return is_loop_node(l.kind, l.value); }
// Flows that hand over by themselves (blocks, if and return never do).
bool flow_has_own_point(int32_t value) { return !is_block_flow(value) && value != flowif && value != flowreturn; }
// The operators the compiled form leaves to the walker: the double-precision
// ones (random draws from the generator, exponent and sqrt may report).
constexpr bool walker_computes(int32_t op) { return op == mathrandom || op == mathexponent || op == mathsqrt; }

class Translator {
 public:
  Translator(const ScriptData& s, CompiledScript& out)
      : code_(s.code.get()),
        size_(static_cast<uint32_t>(s.size)),
        out_(out),
        scratch_(take_scratch()),
        path_(scratch_.path),
        logs_(scratch_.logs),
        memo_(scratch_.memo),
        jumps_(scratch_.jumps),
        loops_(scratch_.loops) {
    leaf_max_ = size_ >= 3 ? size_ - 3 : 0;
    max_depth_ = std::min<int64_t>(size_ / 3, kMaxTreeDepth);
    visits_left_ = 4 * int64_t{size_} + 1024;
    out_.nestdepth = s.nestdepth;
    vars_ = s.vars;
    path_.clear();
    for (std::vector<Ref>& log : logs_) log.clear();
    memo_.assign(size_, 0);
    jumps_.clear();
    loops_.clear();
    memo_at_ = memo_.data();
    small_consts_.fill(-1);
    // Room for ordinary code without regrowing (about an instruction per ten
    // words, a constant and a rebuild point per hundred, a recorded level per
    // twenty-five); a vector grows past it as usual.
    out_.ins.reserve(size_ / 8);
    out_.consts.reserve(size_ / 64);
    out_.points.reserve(size_ / 64);
    out_.levels.reserve(size_ / 16);
  }

  ~Translator() {
    if (&scratch_ != &shared_scratch()) return;
    // What a large script needed isn't kept for the next one.
    size_t logged = 0;
    for (const std::vector<Ref>& log : logs_) logged += log.capacity();
    if (logged > kScratchKept) logs_ = {};
    if (memo_.capacity() > kScratchKept) memo_ = {};
    if (jumps_.capacity() > kScratchKept) jumps_ = {};
    if (loops_.capacity() > kScratchKept) loops_ = {};
    path_.trim(kScratchKept);
    scratch_.busy = false;
  }
  Translator(const Translator&) = delete;
  Translator& operator=(const Translator&) = delete;

  bool run() {
    if (size_ < 3 || !code_ || code_[0] != tyflow || code_[1] != flowdo) return false;
    Value root = node(0, true);
    (void)root;
    if (!ok_) return false;
    finish();
    return ok_;
  }

 private:
  const int32_t* code_;
  int32_t vars_ = 0;
  uint32_t size_, leaf_max_ = 0;
  int64_t max_depth_ = 0;
  CompiledScript& out_;
  // The nodes from the root to the one being translated. Levels left keep
  // their vectors' room for the next node at that depth. Each level's
  // evaluated values lie on one stack, above those of the level below (only
  // the last level takes new ones).
  class Path {
   public:
    struct Values {
      Value* p;
      size_t n;
      size_t size() const { return n; }
      const Value& operator[](size_t i) const { return p[i]; }
    };
    Level& push() {
      if (n_ == made_) {
        levels_.emplace_back();
        made_ = levels_.size();
      }
      Level& l = levels_[n_++];
      top_ = &l;
      l.curargn = 0;
      l.first = static_cast<uint32_t>(used_);
      l.log_at = -1;
      l.below = false;
      if (l.jumped) {
        l.breaks.clear();
        l.continues.clear();
        l.jumped = false;
      }
      return l;
    }
    void pop_back() {
      used_ = top_->first;
      --n_;
      top_ = n_ ? top_ - 1 : nullptr;
    }
    size_t size() const { return n_; }
    Level& back() { return *top_; }
    Level& operator[](size_t i) { return levels_[i]; }
    const Level* begin() const { return levels_.data(); }
    const Level* end() const { return levels_.data() + n_; }
    // The values of level i, and of the last level.
    Values values(size_t i) {
      const size_t end = i + 1 < n_ ? levels_[i + 1].first : used_;
      return {at_ + levels_[i].first, end - levels_[i].first};
    }
    Values top_values() { return values(n_ - 1); }
    [[gnu::always_inline]] void push_value(const Value& v) {
      if (used_ == room_) [[unlikely]]
        grow();
      at_[used_++] = v;
    }
    void truncate_top(size_t n) { used_ = top_->first + n; }

    void clear() {
      n_ = 0;
      used_ = 0;
      top_ = nullptr;
    }
    void trim(size_t kept) {
      if (stack_.size() > kept) {
        stack_ = {};
        at_ = nullptr;
        room_ = 0;
      }
      if (levels_.size() > kept / 64) {
        levels_ = {};
        made_ = 0;
      }
    }

   private:
    [[gnu::noinline]] void grow() {
      stack_.resize(std::max<size_t>(64, 2 * stack_.size()));
      at_ = stack_.data();
      room_ = stack_.size();
    }
    std::vector<Level> levels_;
    // The values in use are stack_[0, used_); its whole size is room.
    std::vector<Value> stack_;
    Value* at_ = nullptr;  // stack_'s data and size
    size_t room_ = 0;
    size_t n_ = 0, made_ = 0, used_ = 0;
    Level* top_ = nullptr;  // the last level in use
  };
  // The translator's working vectors, kept from one translation to the next
  // in script_run.translator_scratch (they don't nest; one that finds them
  // taken uses its own).
  struct Scratch {
    Path path;
    std::vector<std::vector<Ref>> logs;
    std::vector<uint8_t> memo;
    std::vector<uint32_t> jumps, loops;  // the opJmps and opForLoops emitted
    bool busy = false;
  };
  friend struct ::TranslatorScratch;
  static constexpr size_t kScratchKept = size_t{1} << 16;
  static Scratch& shared_scratch();
  Scratch& take_scratch() {
    Scratch& s = shared_scratch();
    if (s.busy) return own_scratch_;
    s.busy = true;
    return s;
  }
  Scratch own_scratch_;
  Scratch& scratch_;
  Path& path_;
  // The recorded values of the levels at each depth (the first log_depths_),
  // put together when the translation is done.
  std::vector<std::vector<Ref>>& logs_;
  size_t log_depths_ = 0;
  size_t n_ins_ = 0;  // out_.ins.size()
  size_t logged_values_ = 0;
  int32_t top_ = 0, max_regs_ = 0;
  size_t last_label_ = 0;  // the last place here() gave
  Ref pending_retvals_[2];  // operands not yet written to retvals (kNone: none)
  // Per node: has_point's answer in bits 0-1 and pure's in bits 2-3 (0: not
  // asked yet, else the answer + 1).
  std::vector<uint8_t>& memo_;
  std::vector<uint32_t>& jumps_;
  std::vector<uint32_t>& loops_;
  uint8_t* memo_at_ = nullptr;  // memo_'s words (its size is fixed)
  std::vector<int32_t> const_slot_;  // each constant's place among the window's (-1: none)
  // The constants' places by value, for the small values most code uses.
  static constexpr int32_t kSmallConstMin = -256, kSmallConsts = 1024;
  std::array<int32_t, kSmallConsts> small_consts_;
  bool ok_ = true;
  // Shared subtrees are translated once per use: the visits are bounded (none
  // left once the translation is refused).
  int64_t visits_left_ = 0;

  void refuse() {
    ok_ = false;
    visits_left_ = 0;
  }
  Value fail() {
    refuse();
    return {};
  }

  // The node's words (kind, value, argc and its argument indices) lie inside the code.
  [[gnu::always_inline]] bool valid(int32_t ai) const {
    if (static_cast<uint32_t>(ai) > leaf_max_ || size_ < 3) return false;
    const int32_t* n = code_ + ai;
    if (n[0] == tynumber || n[0] == tylocal || n[0] == tyglobal || n[0] == tynonlocal) return true;
    if (n[0] < tyflow || n[0] > tyscript) return false;
    return n[2] >= 0 && static_cast<uint64_t>(static_cast<uint32_t>(ai)) + 3 + static_cast<uint32_t>(n[2]) <= size_;
  }
  // valid() for a node node() found to be no leaf (its two words inside the code).
  [[gnu::always_inline]] bool valid_inner(int32_t ai) const {
    const int32_t k = code_[ai];
    return static_cast<uint32_t>(k) < 32 && ((1u << tyflow | 1u << tymath | 1u << tyfunct | 1u << tyscript) >> k & 1) &&
           args_inside(ai);
  }
  // The node's arguments lie inside the code.
  [[gnu::always_inline]] bool args_inside(int32_t ai) const {
    const int32_t argc = code_[ai + 2];
    return argc >= 0 && static_cast<uint64_t>(static_cast<uint32_t>(ai)) + 3 + static_cast<uint32_t>(argc) <= size_;
  }
  const int32_t* at(int32_t ai) const { return code_ + ai; }
  int32_t arg(int32_t ai, int32_t i) const { return code_[ai + 3 + i]; }
  static bool is_leaf_kind(int32_t k) {
    return static_cast<uint32_t>(k) < 32 && ((1u << tynumber | 1u << tylocal | 1u << tyglobal | 1u << tynonlocal) >> k & 1);
  }
  // A valid leaf (has_point false, pure true).
  bool is_leaf(int32_t ai) const { return static_cast<uint32_t>(ai) <= leaf_max_ && is_leaf_kind(code_[ai]); }
  bool is_number(int32_t ai) const { return static_cast<uint32_t>(ai) <= leaf_max_ && code_[ai] == tynumber; }

  // Whether evaluating the node can reach a rebuild point (a command, a call,
  // a back edge, an exit, an operator the walker computes). Conservative.
  // (A memo is kept only for valid nodes; an answer that differs with the
  // depth asked at belongs to code too deep to translate.)
  bool has_point(int32_t ai, int32_t d = 0) {
    if (static_cast<uint32_t>(ai) > leaf_max_) return true;  // not valid
    if (const uint8_t m = memo_at_[ai] & 3; m) return m - 1;
    return find_point(ai, d);
  }
  // has_point past the memo: the walk, which asks its children's memos itself.
  [[gnu::noinline]] bool find_point(int32_t ai, int32_t d) {
    const int32_t* n = at(ai);
    bool r = false;
    if (!is_leaf_kind(n[0])) {
      if (!valid_inner(ai) || d > kMaxTreeDepth) return true;
      r = own_point(ai);
      for (int32_t i = 0; i < n[2] && !r; ++i) {
        const int32_t c = arg(ai, i);
        if (static_cast<uint32_t>(c) > leaf_max_) r = true;
        else if (is_leaf_kind(code_[c])) continue;
        else if (const uint8_t m = memo_at_[c] & 3; m) r = m - 1;
        else r = find_point(c, d + 1);
      }
    }
    memo_at_[ai] = static_cast<uint8_t>((memo_at_[ai] & ~3u) | (r ? 2u : 1u));
    return r;
  }
  // has_point for an inner node whose arguments lie inside the code, its
  // arguments aside.
  bool own_point(int32_t ai) const {
    const int32_t* n = at(ai);
    switch (n[0]) {
      case tyflow: return flow_has_own_point(n[1]);
      case tymath: {
        const int32_t op = n[1];
        if (!math_id_valid(op) || walker_computes(op)) return true;
        if (op == mathmod || op == mathdivide)
          return !(n[2] == 2 && is_number(arg(ai, 1)) && code_[arg(ai, 1) + 1] != 0);
        if (op == mathsetvar || op == mathinc || op == mathdec)
          return !(n[2] == 2 && var_ref(arg(ai, 0)).kind != kNone);
        return false;
      }
      default: return true;  // commands and calls
    }
  }
  // A node just translated, every argument with it: has_point's answer for it
  // is its own (math() and flow() note it in the node's level) or an
  // argument's, kept for the walks that ask about the nodes around it (the
  // level it leaves has gone from the path).
  void translated(int32_t ai, bool reaches) {
    if (!ok_) return;  // refused: its arguments may not all have been translated
    memo_at_[ai] = static_cast<uint8_t>((memo_at_[ai] & ~3u) | (reaches ? 2u : 1u));
    if (reaches && path_.size() > 0) path_.back().below = true;
  }

  // Whether evaluating the node writes nothing and reaches no point.
  bool pure(int32_t ai, int32_t d = 0) {
    if (is_leaf(ai)) return true;
    if (static_cast<uint32_t>(ai) <= leaf_max_)
      if (const uint8_t m = memo_at_[ai] >> 2; m) return m - 1;
    if (!valid(ai) || d > kMaxTreeDepth) return false;
    const int32_t* n = at(ai);
    bool r = true;
    if (n[0] == tymath) {
      r = !(n[1] == mathsetvar || n[1] == mathinc || n[1] == mathdec) && !has_point(ai);
      for (int32_t i = 0; i < n[2] && r; ++i) r = pure(arg(ai, i), d + 1);
    } else if (n[0] != tynumber && n[0] != tylocal && n[0] != tyglobal && n[0] != tynonlocal) {
      r = false;
    }
    memo_at_[ai] = static_cast<uint8_t>((memo_at_[ai] & 3u) | (r ? 8u : 4u));
    return r;
  }

  // The place of a variable passed by id (setvar, inc, dec, for), when it
  // can be resolved here; kNone leaves it to the walker.
  Ref var_ref(int32_t ai) const {
    if (!is_number(ai)) return {};
    const int32_t id = code_[ai + 1];
    if (id >= 0) return id <= max_global_id ? Ref{kGlobal, 0, id} : Ref{};
    const int32_t d = ~id >> 8, idx = ~id & 255;
    if (d == 0) return {kLocal, 0, idx};
    if (d > out_.nestdepth) return {};
    return {kNonlocal, static_cast<uint8_t>(d), idx};
  }
  // The locals' indices go into lo .. hi (kept by the caller while it notes).
  void note_frame_use(const Ref& r, int64_t& lo, int64_t& hi) {
    if (r.kind == kLocal) {
      lo = std::min<int64_t>(lo, r.index);
      hi = std::max<int64_t>(hi, r.index);
    } else if (r.kind == kNonlocal) {
      out_.nonlocal_max[r.depth] = std::max(out_.nonlocal_max[r.depth], r.index);
    }
  }

  // Constants are read only: one place serves every use of a small value.
  [[gnu::always_inline]] Ref konst(int32_t v) {
    const uint32_t k = static_cast<uint32_t>(v - kSmallConstMin);
    if (k < kSmallConsts && small_consts_[k] >= 0) return {kConst, 0, small_consts_[k]};
    const int32_t i = static_cast<int32_t>(out_.consts.size());
    out_.consts.push_back(v);
    if (k < kSmallConsts) small_consts_[k] = i;
    return {kConst, 0, i};
  }
  int32_t const_value(const Ref& r) const { return out_.consts[static_cast<size_t>(r.index)]; }
  Ref alloc() {
    Ref r{kReg, 0, top_++};
    max_regs_ = std::max(max_regs_, top_);
    return r;
  }
  [[gnu::always_inline]] size_t emit(Op op, Ref a = {}, Ref b = {}, Ref c = {}, int32_t x = 0, int32_t t = 0) {
    if (writes_retvals(op)) return emit_writing_retvals(op, a, b, c, x, t);
    if (op > opMov || op == opMod || op == opDiv || overwrites_retvals(c)) flush_retvals();
    return emit_now(op, a, b, c, x, t);
  }
  // The ops that write the pending operands themselves; a jump on a
  // comparison just made joins it.
  size_t emit_writing_retvals(Op op, Ref a, Ref b, Ref c, int32_t x, int32_t t) {
    size_t i = 0;
    if (op == opJz && fuses_with_compare(a)) {
      i = n_ins_ - 1;
      ins(i).op = static_cast<Op>(opJEq + (ins(i).op - opEq));
    } else {
      i = emit_now(op, a, b, c, x, t);
      if (op == opJmp) jumps_.push_back(static_cast<uint32_t>(i));
      if (op == opForLoop) loops_.push_back(static_cast<uint32_t>(i));
    }
    set_operand(ins(i).r0, pending_retvals_[0]);
    set_operand(ins(i).r1, pending_retvals_[1]);
    pending_retvals_[0] = pending_retvals_[1] = Ref{};
    return i;
  }
  [[gnu::always_inline]] size_t emit_now(Op op, Ref a, Ref b, Ref c, int32_t x, int32_t t) {
    const size_t at = n_ins_;
    if (at >= kMaxInstructions) refuse();
    if (op == opExit) out_.runs_through = false;
    if (at == out_.ins.capacity()) [[unlikely]]
      grow_ins();
    Ins& i = out_.ins.emplace_back();
    n_ins_ = at + 1;
    i.op = op;
    i.x = x;
    i.t = t;
    set_operand(i.a, a);
    set_operand(i.b, b);
    set_operand(i.c, c);
    return at;
  }
  [[gnu::noinline]] void grow_ins() { out_.ins.reserve(std::max<size_t>(64, 2 * out_.ins.size())); }
  Ins& ins(size_t i) { return out_.ins[i]; }
  Ins& last_ins() { return out_.ins[n_ins_ - 1]; }
  // Until finish() resolves them, an instruction's operands hold their refs
  // (null: none), frame uses noted then.
  void set_operand(intptr_t& op, const Ref& r) {
    static_assert(sizeof op == sizeof r);
    std::memcpy(static_cast<void*>(&op), &r, sizeof r);
  }
  static Ref operand(intptr_t op) {
    Ref r;
    std::memcpy(static_cast<void*>(&r), &op, sizeof r);
    return r;
  }
  // A place code jumps to or resumes at: what fell through wrote its
  // operands already.
  int32_t here() {
    flush_retvals();
    last_label_ = n_ins_;
    return static_cast<int32_t>(n_ins_);
  }
  // Whether an opJz on cond can join the instruction before it: a comparison
  // whose value cond is, with nothing jumping in between them.
  bool fuses_with_compare(const Ref& cond) const {
    if (n_ins_ == 0 || last_label_ == n_ins_) return false;
    const Ins& prev = out_.ins.back();
    return prev.op >= opEq && prev.op <= opGe && same_place(operand(prev.c), cond);
  }

  // The walker leaves each operator's operands in script_game.retvals[0] and
  // [1] (a command given fewer arguments reads them; one-operand operators
  // keep [1]). The compiled code writes them only where something may read
  // them: the operands of the last operators run are kept pending, by their
  // places, and written before anything but arithmetic runs, before a jump
  // target, and before their places change.
  static bool same_place(const Ref& x, const Ref& y) { return x.kind != kNone && bits(x) == bits(y); }
  bool overwrites_retvals(const Ref& c) const {
    return same_place(c, pending_retvals_[0]) || same_place(c, pending_retvals_[1]);
  }
  void set_retvals(Ref a, Ref b = {}) {
    pending_retvals_[0] = a;
    if (b.kind != kNone) pending_retvals_[1] = b;
  }
  [[gnu::always_inline]] void flush_retvals() {
    if (pending_retvals_[0].kind != kNone || pending_retvals_[1].kind != kNone) write_retvals();
  }
  [[gnu::noinline]] void write_retvals() {
    const Ref a = pending_retvals_[0], b = pending_retvals_[1];
    pending_retvals_[0] = pending_retvals_[1] = Ref{};
    emit_now(opRetvals, a, b, {}, 0, 0);
  }
  void patch_to_here(const std::vector<size_t>& jumps) {
    for (size_t j : jumps) ins(j).t = here();
  }

  // A value in a place nothing changes before the walker could read it.
  Value stable(Value v) {
    if (v.ref().kind == kConst || v.ref().kind == kReg) return v;
    Ref r = alloc();
    emit(opMov, v.ref(), {}, r);
    return {r, v.nonleaf()};
  }

  // The last level's values back to n: a recorded part past n no longer matches.
  void truncate_values(Level& lv, size_t n) {
    path_.truncate_top(n);
    if (lv.logged > n) lv.log_at = -1;
  }
  // Where the recorded values of the level at depth d begin in that depth's
  // log. Values are only appended between two records of one level, so every
  // record of it shares one copy: only what was added since is logged.
  // (The logs of depths 0 .. d lie in logs_ already: have_logs.)
  [[gnu::always_inline]] uint32_t log_level(size_t d) {
    Level& lv = path_[d];
    const Path::Values values = path_.values(d);
    std::vector<Ref>& log = logs_[d];
    // The level is the only live one at its depth: its log ends the depth's.
    if (lv.log_at < 0 || static_cast<size_t>(lv.log_at) + lv.logged != log.size()) {
      lv.log_at = static_cast<int32_t>(log.size());
      lv.logged = 0;
      lv.unstable = false;
    }
    for (size_t i = lv.logged; i < values.size(); ++i) {
      const Ref& r = values[i].ref();
      lv.unstable |= r.kind != kConst && r.kind != kReg;
      log.push_back(r);
    }
    logged_values_ += values.size() - lv.logged;
    lv.logged = static_cast<uint32_t>(values.size());
    return static_cast<uint32_t>(lv.log_at);
  }

  // The logs of the path's depths, and room for its levels' records.
  [[gnu::always_inline]] void have_logs() {
    const size_t depth = path_.size();
    if (depth > log_depths_) [[unlikely]] {
      if (logs_.size() < depth) logs_.resize(depth);
      log_depths_ = depth;
    }
    if (out_.levels.capacity() - out_.levels.size() < depth) [[unlikely]]
      out_.levels.reserve(std::max(2 * out_.levels.capacity(), out_.levels.size() + depth));
  }

  // Records the walker's state at the top of the path: the node at its last
  // level with curargn arguments evaluated.
  int32_t point(int32_t curargn) {
    if (out_.levels.size() + logged_values_ >= kMaxRecordedState) refuse();
    Point p{};
    Level& cur = path_.back();
    p.ptr = cur.ptr;
    p.curargn = curargn;
    p.depth = static_cast<int32_t>(path_.size()) - 1;
    p.first_level = static_cast<uint32_t>(out_.levels.size());
    p.rv = konst(0);
    int32_t words = 0;
    have_logs();
    for (size_t l = 0; l < path_.size(); ++l) {
      const bool last = l + 1 == path_.size();
      const uint32_t first = log_level(l);
      const Level& lv = path_[l];
      const uint32_t count = lv.logged;  // all of them, just logged
      if (!last && lv.unstable) refuse();
      SnapLevel s{lv.ptr, last ? curargn : lv.curargn, first, count};
      words += static_cast<int32_t>(count) + (last ? 0 : 2);
      out_.levels.push_back(s);
    }
    const Path::Values cur_values = path_.top_values();
    for (size_t v = cur_values.size(); v-- > 0;) {
      if (cur_values[v].nonleaf()) {
        p.rv = cur_values[v].ref();
        break;
      }
    }
    p.words = words;
    out_.points.push_back(p);
    return static_cast<int32_t>(out_.points.size() - 1);
  }
  // Where the walker hands back after the command or call at ptr: the path
  // as it is now (the call's level already left).
  int32_t entry(int32_t ptr, Ref dst) {
    Entry e{};
    e.ptr = ptr;
    e.depth = static_cast<int32_t>(path_.size());
    e.first_level = static_cast<uint32_t>(out_.levels.size());
    e.dst = dst.index;
    e.resume = here();
    int32_t words = 0;
    have_logs();
    for (size_t l = 0; l < path_.size(); ++l) {
      const uint32_t first = log_level(l);
      const Level& lv = path_[l];
      if (lv.unstable) refuse();
      out_.levels.push_back({lv.ptr, lv.curargn, first, lv.logged});
      words += static_cast<int32_t>(lv.logged) + 2;
    }
    e.words = words;
    out_.entries.push_back(e);
    return static_cast<int32_t>(out_.entries.size() - 1);
  }
  // Where the walker hands over as it enters the loop at ai, nothing of it
  // evaluated (its last value 0 goes to a free register): when every level's
  // values have places the stack can be read back into.
  void loop_entry(int32_t ai) {
    for (size_t l = 0; l < path_.size(); ++l) {
      const Path::Values values = path_.values(l);
      for (size_t v = 0; v < values.size(); ++v)
        if (values[v].ref().kind != kConst && values[v].ref().kind != kReg) return;
    }
    const Ref dst = alloc();
    --top_;
    entry(ai, dst);
  }

  void push_level(int32_t ai) {
    const int32_t* n = at(ai);
    Level& l = path_.push();
    l.ptr = ai;
    l.kind = n[0];
    l.value = n[1];
    l.argc = n[2];
  }
  // Evaluates argument i of the node at the top of the path into its values,
  // kept in a register when keep() says so; keep is asked only of a value
  // that isn't in one already (its answer takes a walk of the subtree).
  template <class Keep>
  [[gnu::always_inline]] Value eval_arg(int32_t i, const Keep& keep) {
    const int32_t ai = path_.back().ptr;
    path_.back().curargn = i;
    Value v = node(arg(ai, i), false);
    if (v.ref().kind != kConst && v.ref().kind != kReg && keep()) v = stable(v);
    path_.push_value(v);
    return v;
  }
  [[gnu::always_inline]] Value eval_arg(int32_t i, bool keep) {
    return eval_arg(i, [keep] { return keep; });
  }

  // Leaves in place (most nodes are), the other nodes out of line.
  [[gnu::always_inline]] Value node(int32_t ai, bool is_root) {
    // A leaf's two words lie inside the code; inner_node checks the rest.
    if (static_cast<uint32_t>(ai) > leaf_max_ || visits_left_-- <= 0) return fail();
    const int32_t* n = at(ai);
    switch (n[0]) {
      case tynumber: return {konst(n[1]), false};
      case tylocal: return {{kLocal, 0, n[1]}, false};
      case tyglobal:
        // The walker stops at a global out of range wherever it is read.
        if (static_cast<uint32_t>(n[1]) > static_cast<uint32_t>(max_global_id)) return fail();
        return {{kGlobal, 0, n[1]}, false};
      case tynonlocal: {
        const int32_t d = n[1] >> 8;
        if (d < 0 || d > out_.nestdepth) return fail();
        if (d == 0) return {{kLocal, 0, n[1] & 255}, false};  // the script's own frame
        return {{kNonlocal, static_cast<uint8_t>(d), n[1] & 255}, false};
      }
      default: return inner_node(ai, is_root);
    }
  }
  [[gnu::noinline]] Value inner_node(int32_t ai, bool is_root) {
    const int32_t* n = at(ai);
    // A kind that is no node's fails below.
    if (!args_inside(ai) || static_cast<int64_t>(path_.size()) >= max_depth_) return fail();
    const int32_t base = top_;
    if (is_loop_node(n[0], n[1])) loop_entry(ai);
    push_level(ai);
    Value v;
    switch (n[0]) {
      case tymath: v = math(ai); break;
      case tyflow: v = flow(ai, is_root); break;
      case tyfunct: return command(ai, base);
      case tyscript: {
        for (int32_t i = 0; i < n[2]; ++i) eval_arg(i, true);
        const int32_t p = point(n[2]);
        const bool call = n[0] == tyscript;
        const size_t site = out_.calls.size();
        if (call) {
          CallPoint c;
          c.point = p;
          c.id = n[1];
          c.argc = n[2];
          out_.calls.push_back(c);
          out_.has_calls = true;
          emit(opCall, {}, {}, {}, static_cast<int32_t>(site));
        } else {
          emit(opExit, {}, {}, {}, p);
        }
        path_.pop_back();
        translated(ai, true);
        top_ = base;
        Ref dst = alloc();
        const int32_t e = entry(ai, dst);
        if (call) out_.calls[site].entry = e;
        return {dst, true};
      }
      default: v = fail();
    }
    // math() and flow() noted what own_point says.
    const bool reaches = path_.back().below;
    path_.pop_back();
    translated(ai, reaches);
    // The node's value stays where it is; registers above it are free again.
    if (v.ref().kind == kReg && v.ref().index >= base) {
      if (v.ref().index != base) {
        Ref r{kReg, 0, base};
        emit(opMov, v.ref(), {}, r);
        v = Value(r, v.nonleaf());
      }
      top_ = base + 1;
    } else {
      top_ = base;
    }
    return v;
  }

  [[gnu::always_inline]] Value math(int32_t ai) {
    const int32_t* n = at(ai);
    const int32_t op = n[1], argc = n[2];
    if (!math_id_valid(op) || argc != math_arity(op)) return fail();
    // The first argument is kept in a register when the second can change
    // its variable or reach a point.
    auto keep0 = [&] { return argc == 2 && !pure(arg(ai, 1)); };
    if (op == mathsetvar || op == mathinc || op == mathdec) {
      const Ref var = var_ref(arg(ai, 0));
      if (var.kind == kNone) return deopt(ai, keep0);
      const Ref id = eval_arg(0, false).ref();  // the variable's number
      const size_t before = n_ins_;
      Value b = eval_arg(1, false);
      if (op != mathsetvar) set_retvals(id, b.ref());  // before the variable changes
      if (op == mathsetvar) {
        // The value's own instruction writes the variable when it just made it.
        if (b.ref().kind == kReg && n_ins_ == before + 1 && b.ref().index == top_ - 1 && last_ins().op <= opDivNZ &&
            same_place(operand(last_ins().c), b.ref())) {
          set_operand(last_ins().c, var);
        } else {
          emit(opMov, b.ref(), {}, var);
        }
      } else {
        emit(op == mathinc ? opAdd : opSub, var, b.ref(), var);
      }
      if (op == mathsetvar) set_retvals(id, var);
      return {var, true};
    }
    if (walker_computes(op)) return deopt(ai, keep0);
    if (op == mathandand || op == mathoror) {
      Value a = eval_arg(0, keep0);
      Ref r = alloc();
      const size_t skip = emit(op == mathandand ? opAndSkip : opOrSkip, a.ref(), {}, r);
      Value b = eval_arg(1, false);
      set_retvals(a.ref(), b.ref());  // both evaluated: the walker's operands
      emit(opTruth, b.ref(), {}, r);
      ins(skip).t = here();
      return {r, true};
    }
    Value a = eval_arg(0, keep0);
    Value b = argc == 2 ? eval_arg(1, false) : Value{konst(0), false};
    set_retvals(a.ref(), argc == 2 ? b.ref() : Ref{});
    const bool consts = a.ref().kind == kConst && b.ref().kind == kConst;
    if (op == mathmod || op == mathdivide) {
      if (!(is_number(arg(ai, 1)) && code_[arg(ai, 1) + 1] != 0)) path_.back().below = true;  // own_point
      const bool nz = b.ref().kind == kConst && const_value(b.ref()) != 0;
      if (nz && consts) {
        const int32_t x = const_value(a.ref()), y = const_value(b.ref());
        return {konst(op == mathmod ? math_mod(x, y) : math_divide(x, y)), true};
      }
      Ref r = alloc();
      if (nz) {
        emit(op == mathmod ? opModNZ : opDivNZ, a.ref(), b.ref(), r);
      } else {
        emit(op == mathmod ? opMod : opDiv, a.ref(), b.ref(), r, point(2));
      }
      return {r, true};
    }
    if (consts) {
      int32_t r = 0;
      if (!scriptmath_compute(op, const_value(a.ref()), const_value(b.ref()), 0, r)) return fail();
      return {konst(r), true};
    }
    static constexpr Op kOps[] = {opAdd, opAdd, opAdd, opAdd, opMul, opSub, opAdd, opXor, opOr, opAnd,
                                  opEq,  opNe,  opLt,  opGt,  opLe,  opGe,  opAdd, opAdd, opAdd, opNot,
                                  opAdd, opAdd, opXorXor, opAbs, opSign};
    Ref r = alloc();
    emit(kOps[op], a.ref(), b.ref(), r);
    return {r, true};
  }

  // An operator the walker computes: its arguments evaluated, then handed over.
  template <class Keep>
  Value deopt(int32_t ai, const Keep& keep0) {
    path_.back().below = true;  // own_point
    const int32_t argc = at(ai)[2];
    for (int32_t i = 0; i < argc; ++i) {
      if (i == 0) eval_arg(i, keep0);
      else eval_arg(i, false);
    }
    emit(opExit, {}, {}, {}, point(argc));
    // The walker makes the value: a register, read back at an entry.
    return {alloc(), true};
  }

  // A command, run from the compiled code once its arguments are evaluated
  // (readglobal and writeglobal in place while they can be); the walker runs
  // one with more arguments than a command takes, which it reports.
  Value command(int32_t ai, int32_t base) {
    const int32_t* n = at(ai);
    const int32_t id = n[1], argc = n[2];
    // An argument is kept in a register when a later one may change its variable.
    int32_t last_impure = -1;
    for (int32_t i = argc - 1; i > 0 && last_impure < 0; --i)
      if (!pure(arg(ai, i))) last_impure = i;
    for (int32_t i = 0; i < argc; ++i) eval_arg(i, i < last_impure);
    const int32_t p = point(argc);
    const Path::Values args = path_.top_values();
    int32_t site = -1;
    size_t op = 0;
    if (argc > max_script_args) {
      emit(opExit, {}, {}, {}, p);
    } else {
      site = static_cast<int32_t>(out_.commands.size());
      out_.commands.push_back({p, 0, id, argc});
      if (id == kReadGlobalCommand && argc == 1) op = emit(opReadGlobal, args[0].ref(), {}, {}, site);
      else if (id == kWriteGlobalCommand && argc == 2) op = emit(opWriteGlobal, args[0].ref(), args[1].ref(), {}, site);
      else op = emit(opCommand, {}, {}, {}, site);
    }
    path_.pop_back();
    translated(ai, true);
    top_ = base;
    const Ref dst = alloc();
    const int32_t e = entry(ai, dst);
    if (site >= 0) {
      out_.commands[static_cast<size_t>(site)].entry = e;
      set_operand(ins(op).c, dst);
    }
    return {dst, true};
  }

  Value flow(int32_t ai, bool is_root) {
    const int32_t* n = at(ai);
    const int32_t value = n[1], argc = n[2];
    if (flow_has_own_point(value)) path_.back().below = true;  // own_point
    auto keep = [&] { return is_root || has_point(ai); };
    if (is_block_flow(value)) {
      for (int32_t i = 0; i < argc; ++i) eval_arg(i, keep);
      if (is_root) emit(opEnd, {}, {}, {}, point(argc));
      return {konst(0), true};
    }
    switch (value) {
      case flowif: {
        if (argc != 3) return fail();
        Value c = eval_arg(0, keep);
        const size_t jz = emit(opJz, c.ref());
        eval_arg(1, keep);
        const size_t jend = emit(opJmp);
        ins(jz).t = here();
        truncate_values(path_.back(), 1);
        path_.push_value({konst(0), false});  // in place of the then block's value
        eval_arg(2, keep);
        ins(jend).t = here();
        return {konst(0), true};
      }
      case flowwhile: {
        if (argc != 2) return fail();
        out_.has_loop = true;
        const int32_t top = here();
        Value c = eval_arg(0, true);
        const size_t jz = emit(opJz, c.ref());
        eval_arg(1, true);
        const size_t back = emit(opBack, {}, {}, {}, point(2), top);
        ins(jz).t = here();
        Level& l = path_.back();
        patch_to_here(l.breaks);
        for (size_t j : l.continues) ins(j).t = static_cast<int32_t>(back);
        return {konst(0), true};
      }
      case flowfor: {
        if (argc != 5) return fail();
        out_.has_loop = true;
        const Ref var = var_ref(arg(ai, 0));
        if (var.kind == kNone) return fail();
        eval_arg(0, true);
        Value s = eval_arg(1, true);
        emit(opMov, s.ref(), {}, var);
        Value e = eval_arg(2, true);
        Value step = eval_arg(3, true);
        path_.back().curargn = 4;
        const size_t test = emit(opForTest, var, e.ref(), step.ref());
        const int32_t body = here();
        eval_arg(4, true);
        const size_t loop = emit(opForLoop, var, e.ref(), step.ref(), point(5), body);
        ins(test).t = here();
        Level& l = path_.back();
        patch_to_here(l.breaks);
        for (size_t j : l.continues) ins(j).t = static_cast<int32_t>(loop);
        return {konst(0), true};
      }
      case flowreturn: {
        if (argc != 1) return fail();
        Value v = eval_arg(0, keep);
        emit(opSetRet, v.ref());
        return v.nonleaf() ? v : Value{konst(0), true};
      }
      case flowexit:
      case flowexitreturn:
        if (argc != (value == flowexit ? 0 : 1)) return fail();
        for (int32_t i = 0; i < argc; ++i) eval_arg(i, true);
        emit(opExit, {}, {}, {}, point(argc));
        return {konst(0), true};
      case flowbreak:
      case flowcontinue: return break_continue(ai, value == flowbreak);
      case flowswitch: return switch_flow(ai);
      default: return fail();  // unknown flows: the walker's
    }
  }

  // switch(value, case values each followed by its block, ...): the walker
  // evaluates the first argument after the value as a case value whatever it
  // is; then, searching, it skips blocks up to the next case value or the last
  // argument (the default), and after a match it skips case values up to the
  // next block, which is the only one it runs. While it evaluates an argument
  // the stack holds the value and f (0 searching, 1 matched), kept here in a
  // register that the code of each block run after a match sets. A continue
  // that lands here falls through to the next block; a break from a block
  // after the first case value leaves the switch.
  Value switch_flow(int32_t ai) {
    const int32_t argc = at(ai)[2];
    // The walker's scan reads the kind of every argument it passes.
    for (int32_t i = 0; i < argc; ++i)
      if (static_cast<uint32_t>(arg(ai, i)) > leaf_max_) return fail();
    if (argc == 0) return {konst(0), true};
    const Value v = eval_arg(0, true);
    if (argc == 1) return {konst(0), true};
    const Ref f = alloc();
    emit(opMov, konst(0), {}, f);
    path_.push_value({f, false});
    // Jumps to the next block with a match (or the end when none is left),
    // to the next case value searched (or the last argument), to the end.
    std::vector<size_t> to_match, to_search, to_end;
    auto evaluate = [&](int32_t i) {
      const Value x = eval_arg(i, false);
      Level& l = path_.back();
      to_match.insert(to_match.end(), l.continues.begin(), l.continues.end());
      to_end.insert(to_end.end(), l.breaks.begin(), l.breaks.end());
      l.continues.clear();
      l.breaks.clear();
      truncate_values(l, 2);
      return x;
    };
    auto compare = [&](const Value& x) {
      const Ref t = alloc();
      emit(opEq, x.ref(), v.ref(), t);
      to_search.push_back(emit(opJz, t));
      to_match.push_back(emit(opJmp));
    };
    const Value first = evaluate(1);
    if (argc > 2) compare(first);
    for (int32_t i = 2; i < argc; ++i) {
      const bool last = i + 1 == argc;
      if (code_[arg(ai, i)] == tyflow) {
        patch_to_here(to_match);
        to_match.clear();
        emit(opMov, konst(1), {}, f);
        if (last) {
          patch_to_here(to_search);  // the default block: f is 0 there
          to_search.clear();
        }
        evaluate(i);
        if (!last) to_end.push_back(emit(opJmp));
      } else {
        patch_to_here(to_search);
        to_search.clear();
        const Value x = evaluate(i);
        if (!last) compare(x);
      }
    }
    patch_to_here(to_match);
    patch_to_here(to_end);
    return {konst(0), true};
  }

  // The walker's unwinding, done here on the path: a jump when it lands on a
  // loop whose body it leaves or on a switch, else the walker does it.
  Value break_continue(int32_t ai, bool is_break) {
    if (at(ai)[2] != 1) return fail();
    const int32_t na = arg(ai, 0);
    Value v = eval_arg(0, true);
    int32_t target = -1;
    if (is_number(na)) {
      const int32_t depth = UNWINDTODO(code_[na + 1], static_cast<int32_t>(path_.size()) - 1, [&](int32_t d) {
        const Level& a = path_[static_cast<size_t>(d)];
        return counts_for_unwind(a.kind, a.value);
      });
      if (depth >= 0) {
        const Level& g = path_[static_cast<size_t>(depth)];
        const Level& left = path_[static_cast<size_t>(depth) + 1];
        const bool left_do = counts_for_unwind(left.kind, left.value);
        const bool from_body = g.curargn + 1 == g.argc && left_do;
        // Out of a loop's body: a break ends it, a continue takes its back edge.
        const Landing to = landing(is_break, g.kind, g.value);
        if (is_loop(g) && from_body && (to == Landing::end_loop || to == Landing::go_on)) target = depth;
        // Into a switch: a continue falls through from any block after its
        // value; a break leaves it from the blocks after the first case value.
        if (g.kind == tyflow && g.value == flowswitch && left_do && g.curargn >= (is_break ? 2 : 1)) target = depth;
      }
    }
    (void)v;
    if (target < 0) {
      emit(opExit, {}, {}, {}, point(1));
      return {alloc(), true};  // the walker's unwinding may go on with a value
    }
    if (!is_break) emit(opCheck, {}, {}, {}, point(1));
    const size_t j = emit(opJmp);
    Level& g = path_[static_cast<size_t>(target)];
    (is_break ? g.breaks : g.continues).push_back(j);
    g.jumped = true;
    return {konst(0), true};
  }

  // Each call point's stack as one list of window words (every value there
  // is a constant or a register; the pairs are constants), so a call writes
  // it in one pass. Its refs first (the pairs' constants made before the
  // window is laid out), then their words.
  void call_point_refs(std::vector<Ref>& refs) {
    for (CallPoint& c : out_.calls) {
      const Point& p = out_.points[static_cast<size_t>(c.point)];
      c.first_word = static_cast<uint32_t>(refs.size());
      for (int32_t l = 0; l <= p.depth; ++l) {
        const SnapLevel& lv = out_.levels[p.first_level + static_cast<uint32_t>(l)];
        for (uint32_t v = 0; v < lv.count; ++v) {
          const Ref& r = out_.values[lv.first + v];
          if (r.kind != kConst && r.kind != kReg) {
            ok_ = false;
            return;
          }
          refs.push_back(r);
        }
        if (l < p.depth) {
          refs.push_back(konst(lv.ptr));
          refs.push_back(konst(lv.curargn));
        }
      }
      c.words = static_cast<uint32_t>(refs.size()) - c.first_word;
      if (static_cast<int32_t>(c.words) != p.words || (p.rv.kind != kConst && p.rv.kind != kReg)) ok_ = false;
    }
  }

  // The window: word 0 unused, the registers, the constants operands and
  // call arguments use, the locals used (by operands or recorded values),
  // each enclosing frame's nonlocals, the globals operands name; on the way,
  // what the code writes and what of other scripts' it may touch.
  bool lay_out_window(const std::vector<Ref>& call_refs) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;  // the locals used
    std::vector<int32_t>& globals = out_.global_ids;
    const_slot_.assign(out_.consts.size(), -1);
    auto window_const = [&](const Ref& r) {
      if (r.kind != kConst || const_slot_[static_cast<size_t>(r.index)] >= 0) return;
      const_slot_[static_cast<size_t>(r.index)] = static_cast<int32_t>(out_.window_consts.size());
      out_.window_consts.push_back(out_.consts[static_cast<size_t>(r.index)]);
    };
    // Per operand: the variables and constants it uses; what is written.
    auto note = [&](intptr_t op) {
      const Ref r = operand(op);
      if (r.kind == kConst) {
        window_const(r);
        return false;
      }
      note_frame_use(r, lo, hi);
      if (r.kind == kGlobal) globals.push_back(r.index);
      return r.kind >= kGlobal;
    };
    bool global_ops = false;
    for (const Ins& in : out_.ins) {
      const bool var_a = note(in.a);
      note(in.b);
      const bool var_c = note(in.c);
      if (carries_retvals(in.op)) {
        note(in.r0);
        note(in.r1);
      }
      const bool writes_a = in.op == opForLoop || in.op == opForLoopQuiet;
      const bool writes_c = in.op != opForTest && !writes_a;
      out_.writes_vars |= (writes_a && var_a) || (writes_c && var_c);
      global_ops |= in.op == opReadGlobal || in.op == opWriteGlobal;
    }
    for (const Ref& r : out_.values) note_frame_use(r, lo, hi);
    for (const CallPoint& c : out_.calls)
      for (uint32_t k = c.words - static_cast<uint32_t>(c.argc); k < c.words; ++k)
        window_const(call_refs[c.first_word + k]);
    std::sort(globals.begin(), globals.end());
    globals.erase(std::unique(globals.begin(), globals.end()), globals.end());
    if (!globals.empty()) {
      out_.first_global_id = globals.front();
      out_.last_global_id = globals.back();
    }
    if (lo <= hi) {
      // Frames lie inside the heap: a wider span could never be bound.
      if (hi - lo > script_heap_last) return false;
      out_.has_locals = true;
      out_.local_min = lo;
      out_.local_max = hi;
      out_.local_words = static_cast<int32_t>(hi - lo + 1);
    }
    out_.contained = !out_.has_locals || out_.local_max < vars_;
    out_.isolated = out_.contained && (!out_.has_locals || out_.local_min >= 0) && out_.nestdepth == 0 &&
                    globals.empty() && !global_ops;
    // A start writes the constants and the locals four words at a time, on
    // 16 bytes (then the code's loads of single words are served from those
    // stores at once): both parts start there and take four words at least.
    const auto quad = [](int64_t n) { return (n + 3) / 4 * 4; };
    int64_t at = 4;  // the null operand, then unused
    out_.const_base = static_cast<int32_t>(at);
    out_.window_const_count = static_cast<int32_t>(out_.window_consts.size());
    at += quad(std::max(out_.window_const_count, 4));
    out_.local_base = static_cast<int32_t>(at);
    at += quad(std::max<int64_t>(out_.has_locals ? hi - lo + 1 : 0, 4));
    out_.reg_base = static_cast<int32_t>(at);
    at += max_regs_ + 1;
    for (int32_t d = 1; d < max_frames; ++d) {
      out_.nonlocal_base[d] = static_cast<int32_t>(at);
      at += out_.nonlocal_max[d] + 1;
    }
    out_.global_base = static_cast<int32_t>(at);
    at += static_cast<int64_t>(globals.size());
    out_.window_consts.resize(std::max<size_t>(out_.window_consts.size(), 4));
    if (at > kMaxWindowWords) return false;
    out_.window_words = static_cast<int32_t>((at + 15) / 16 * 16);  // whole cache lines
    return true;
  }
  int32_t call_word(const Ref& r) const {
    if (r.kind == kConst && const_slot_[static_cast<size_t>(r.index)] < 0) return ~r.index;
    return window_word(r);
  }


  // A ref's word in the window (0: none).
  int32_t window_word(const Ref& r) const {
    switch (r.kind) {
      case kReg: return out_.reg_base + r.index;
      case kConst: return out_.const_base + const_slot_[static_cast<size_t>(r.index)];
      case kLocal: return out_.local_base + static_cast<int32_t>(r.index - out_.local_min);
      case kNonlocal: return out_.nonlocal_base[r.depth] + r.index;
      case kGlobal: {
        const auto& g = out_.global_ids;
        return out_.global_base + static_cast<int32_t>(std::lower_bound(g.begin(), g.end(), r.index) - g.begin());
      }
      case kNone: break;
    }
    return 0;
  }

  // The logs of every depth one after another in values; each recorded level
  // (those of a point or entry are its depths 0, 1, ...) re-pointed there.
  void gather_logs() {
    std::vector<uint32_t> base(log_depths_);
    out_.values.clear();
    out_.values.reserve(logged_values_);
    for (size_t d = 0; d < log_depths_; ++d) {
      base[d] = static_cast<uint32_t>(out_.values.size());
      out_.values.insert(out_.values.end(), logs_[d].begin(), logs_[d].end());
    }
    auto rebase = [&](uint32_t first_level, int32_t depth) {
      for (int32_t l = 0; l < depth; ++l)
        out_.levels[first_level + static_cast<uint32_t>(l)].first += base[static_cast<size_t>(l)];
    };
    for (const Point& p : out_.points) rebase(p.first_level, p.depth + 1);
    for (const Entry& e : out_.entries) rebase(e.first_level, e.depth);
  }

  // A jump to the end becomes the end; a return just before the end joins it.
  // The retvals both wrote, the end's last. (The root's end is the last
  // instruction and the only end.)
  void join_ends() {
    auto join = [](Ins& in, const Ins& end) {
      if (end.r0) in.r0 = end.r0;
      if (end.r1) in.r1 = end.r1;
      in.x = end.x;
    };
    auto join_return = [&](size_t i) {
      if (i == 0 || out_.ins[i - 1].op != opSetRet) return;
      join(out_.ins[i - 1], out_.ins[i]);
      out_.ins[i - 1].op = opSetRetEnd;
    };
    if (out_.ins.empty() || out_.ins.back().op != opEnd) return;
    const size_t last = out_.ins.size() - 1;
    for (const uint32_t j : jumps_) {
      Ins& in = out_.ins[j];
      if (in.op != opJmp || static_cast<size_t>(in.t) != last) continue;
      join(in, out_.ins[last]);
      in.op = opEnd;
      join_return(j);
    }
    join_return(last);
  }

  // For loops whose body (straight arithmetic and jumps inside it) can't
  // hand over or read retvals: its back edge writes them only where the
  // walker could look.
  void quiet_loops() {
    for (const uint32_t i : loops_) {
      Ins& loop = out_.ins[i];
      if (loop.op != opForLoop || (!loop.r0 && !loop.r1) || loop.t < 0 || static_cast<size_t>(loop.t) > i) continue;
      bool quiet = true;
      for (size_t j = static_cast<size_t>(loop.t); j < i && quiet; ++j) {
        const Ins& in = out_.ins[j];
        const bool inside = in.t >= loop.t && static_cast<size_t>(in.t) <= i;
        quiet = (in.op <= opMov && in.op != opMod && in.op != opDiv) || in.op == opRetvals ||
                ((in.op == opJz || in.op == opJmp || in.op == opAndSkip || in.op == opOrSkip ||
                  (in.op >= opJEq && in.op <= opJGe)) &&
                 inside);
      }
      if (!quiet) continue;
      loop.op = opForLoopQuiet;
      // What the body writes: c of the arithmetic, the comparisons and skips.
      const Ref var = operand(loop.a), end = operand(loop.b), step = operand(loop.c);
      auto same = [](const Ref& x, const Ref& y) {
        return x.kind == y.kind && x.depth == y.depth && x.index == y.index;
      };
      bool steady = true;
      for (size_t j = static_cast<size_t>(loop.t); j < i && steady; ++j) {
        const Ins& in = out_.ins[j];
        if (in.op == opRetvals || in.op == opJz || in.op == opJmp) continue;
        const Ref w = operand(in.c);
        steady = !same(w, var) && !same(w, end) && !same(w, step);
      }
      loop.steady = steady;
    }
  }

  [[gnu::noinline]] void finish() {
    join_ends();
    quiet_loops();
    gather_logs();
    std::vector<Ref> call_refs;
    call_point_refs(call_refs);
    if (!ok_ || !lay_out_window(call_refs)) {
      refuse();
      return;
    }
    auto resolve = [&](intptr_t& op) { op = intptr_t{window_word(operand(op))} * 4; };
    for (Ins& in : out_.ins) {
      resolve(in.a);
      resolve(in.b);
      resolve(in.c);
      if (carries_retvals(in.op)) {
        resolve(in.r0);
        resolve(in.r1);
      }
    }
    // A call word that is a constant nothing else uses is read from the
    // constants (~index).
    out_.call_words.reserve(call_refs.size());
    for (const Ref& r : call_refs) out_.call_words.push_back(call_word(r));
    // Entries by node (run_compiled looks them up): made in order as a rule,
    // sorted when not, the calls' and commands' indices moved with them.
    const auto by_ptr = [](const Entry& a, const Entry& b) { return a.ptr < b.ptr; };
    if (!std::is_sorted(out_.entries.begin(), out_.entries.end(), by_ptr)) sort_entries();
    for (CallPoint& c : out_.calls) {
      const Entry& e = out_.entries[static_cast<size_t>(c.entry)];
      const Point& p = out_.points[static_cast<size_t>(c.point)];
      c.args = out_.call_words.data() + c.first_word + (c.words - static_cast<uint32_t>(c.argc));
      c.resume = e.resume;
      c.dst = out_.reg_base + e.dst;
      c.rv = call_word(p.rv);
    }
  }
  [[gnu::noinline]] void sort_entries() {
    std::vector<uint32_t> order(out_.entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return out_.entries[a].ptr < out_.entries[b].ptr; });
    std::vector<Entry> sorted;
    std::vector<int32_t> moved_to(order.size());
    sorted.reserve(order.size());
    for (uint32_t i : order) {
      moved_to[i] = static_cast<int32_t>(sorted.size());
      sorted.push_back(out_.entries[i]);
    }
    out_.entries = std::move(sorted);
    for (CallPoint& c : out_.calls) c.entry = moved_to[static_cast<size_t>(c.entry)];
    for (CommandPoint& k : out_.commands) k.entry = moved_to[static_cast<size_t>(k.entry)];
  }
};

}  // namespace

struct TranslatorScratch : Translator::Scratch {};
void TranslatorScratchDeleter::operator()(TranslatorScratch* scratch) const { delete scratch; }

Translator::Scratch& Translator::shared_scratch() {
  std::unique_ptr<TranslatorScratch, TranslatorScratchDeleter>& kept = script_run.translator_scratch;
  if (!kept) kept.reset(new TranslatorScratch);
  return *kept;
}

CompiledScriptPtr translate_script(const ScriptData& script) {
  if (!script.code || script.size < 3) return nullptr;
  CompiledScriptPtr cs(new CompiledScript);
  Translator t(script, *cs);
  if (!t.run()) return nullptr;
  return cs;
}
