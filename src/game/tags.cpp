/*
 * Tests and sets tags by signed number. The calls without an array first fold the number, up to
 * MAX_TAG() into the tags and beyond it into the one-time bits, and then the array forms do the
 * bit work. Setting a tag updates nothing else by itself: TAG_UPDATES passes the change on through
 * hooks that do nothing until replaced.
 */
#include "game/tags.h"

#include "gamedata/tagnames.h"
#include "util/strings.h"

#include <algorithm>
#include <cstdlib>

namespace {

void do_nothing() {}

// Tag numbers in 64 bits, so that the most negative number has a magnitude.
int64_t magnitude(int32_t n) { return n < 0 ? -int64_t{n} : int64_t{n}; }

// The array and the number within it that n names.
template <typename Bits>
Bits& folded(Bits& ordinary, Bits& spare, int32_t& n) {
  const int32_t m = MAX_TAG();
  if (magnitude(n) <= m) return ordinary;
  // Changes the caller's n and keeps its sign: if MAX_TAG() were 1000, 1003 would become 2 and
  // -1003 would become -2.
  n = n > 0 ? n - (m + 1) : n + (m + 1);
  return spare;
}

}  // namespace

std::array<int32_t, kTagElements> tags{};
std::array<int32_t, kTagElements> onetime{};

const TagHooks default_tag_hooks = {do_nothing, do_nothing};
TagHooks tag_hooks = default_tag_hooks;

int32_t ISTAG(std::span<const int32_t> bits, int32_t n, int32_t dflt) {
  if (n == 0) return dflt;
  if (n == 1) return 0;
  if (n == -1) return -1;
  const int64_t bit = magnitude(n);
  if (bit >= 16 * static_cast<int64_t>(bits.size())) return dflt;
  const bool set = (bits[bit >> 4] >> (bit & 15)) & 1;
  // A negative number asks for "off": for n = -18, bit 18 (element 1, bit 2) being clear gives -1.
  return set == (n > 0) ? -1 : 0;
}

int32_t ISTAG(int32_t n, int32_t dflt) {
  std::span<const int32_t> bits = folded<const std::array<int32_t, kTagElements>>(tags, onetime, n);
  return ISTAG(bits, n, dflt);
}

void SETTAG(std::span<int32_t> bits, int32_t n, int32_t value) {
  if (n >= -1 && n <= 1) return;
  const bool on = value == kTagSetBySign ? n > 1 : value != 0;
  const int64_t bit = magnitude(n);
  const auto count = static_cast<int32_t>(bits.size());
  // SETBIT reports a bit beyond the array (and writes nothing).
  SETBIT(bits.data(), count, 0, static_cast<int32_t>(std::min<int64_t>(bit, INT32_MAX)), on ? 1 : 0);
}

void SETTAG(int32_t n, int32_t value) {
  std::span<int32_t> bits = folded<std::array<int32_t, kTagElements>>(tags, onetime, n);
  SETTAG(bits, n, value);
}

void TAG_UPDATES(bool npcs) {
  if (npcs) tag_hooks.VISNPC();
  tag_hooks.UPDATE_MENU_ITEMS();
}

void reset_tags() {
  tags.fill(0);
  onetime.fill(0);
}
