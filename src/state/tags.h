// The tag bits and the one-time bits (one-time-use NPCs), reached through
// signed tag numbers: 0 no tag (the caller's default), 1 never, -1 always,
// n tag n on, -n tag n off; numbers beyond MAX_TAG fold into the one-time
// bits. Bit n is bit n % 16 of element n / 16. Both bit sets (`tags`,
// `onetime`) are fields of state_game (state/staterecords.h).
#pragma once

#include "gamedata/tagnames.h"
#include "state/staterecords.h"

#include <array>
#include <cstdint>
#include <span>

// Setting value: on for a positive tag number, off for a negative one.
inline constexpr int32_t kTagSetBySign = 4444;

// -1, 0, or dflt for tag 0 and for numbers beyond the array. Inline: the
// game tests tags everywhere, many a tick.
inline int32_t ISTAG(std::span<const int32_t> bits, int32_t n, int32_t dflt) {
  if (n == 0) return dflt;
  if (n == 1) return 0;
  if (n == -1) return -1;
  const int64_t bit = n < 0 ? -int64_t{n} : int64_t{n};  // 64 bits: the most negative number too
  if (bit >= 16 * static_cast<int64_t>(bits.size())) return dflt;
  const bool set = (bits[bit >> 4] >> (bit & 15)) & 1;
  return set == (n > 0) ? -1 : 0;
}
// tags, or for |n| above MAX_TAG the one-time bit n - sign(n) * (MAX_TAG + 1).
inline int32_t ISTAG(int32_t n, int32_t dflt) {
  const int32_t m = MAX_TAG();
  if (n > m) return ISTAG(state_play.onetime, n - (m + 1), dflt);
  if (n < -m) return ISTAG(state_play.onetime, n + (m + 1), dflt);
  return ISTAG(state_play.tags, n, dflt);
}
// Logs a bit beyond the array as a data error (SETBIT's text); writes nothing.
void settag_overflow(std::span<int32_t> bits, int64_t bit, bool on);

// Bit |n| := value != 0 (the sign ignored), or by the sign for kTagSetBySign;
// tags 0, 1 and -1 never change. A bit beyond the array is reported.
inline void SETTAG(std::span<int32_t> bits, int32_t n, int32_t value) {
  if (n >= -1 && n <= 1) return;
  const bool on = value == kTagSetBySign ? n > 1 : value != 0;
  const int64_t bit = n < 0 ? -int64_t{n} : int64_t{n};
  if (bit >= 16 * static_cast<int64_t>(bits.size())) return settag_overflow(bits, bit, on);
  int32_t& word = bits[bit >> 4];
  const int32_t mask = 1 << (bit & 15);
  word = on ? word | mask : word & ~mask;
}
inline void SETTAG(int32_t n, int32_t value) {
  const int32_t m = MAX_TAG();
  if (n > m) return SETTAG(state_play.onetime, n - (m + 1), value);
  if (n < -m) return SETTAG(state_play.onetime, n + (m + 1), value);
  SETTAG(state_play.tags, n, value);
}

struct TagHooks {
  // Map mode: every NPC re-evaluates its visibility.
  void (*VISNPC)();
};
// Defaults to doing nothing (no map).
extern TagHooks tag_hooks;
extern const TagHooks default_tag_hooks;
void reset_tag_hooks();

// After changing tags: the NPCs (when npcs is true) and the open menus
// (UPDATE_MENU_ITEMS).
void TAG_UPDATES(bool npcs);

// Clears both bit sets.
void reset_tags();
