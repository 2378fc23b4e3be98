// The tag bits and the one-time bits (one-time-use NPCs), reached through
// signed tag numbers: 0 no tag (the caller's default), 1 never, -1 always,
// n tag n on, -n tag n off; numbers beyond MAX_TAG fold into the one-time
// bits. Bit n is bit n % 16 of element n / 16.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr int32_t kTagElements = 1001;  // bits 0..16015

extern std::array<int32_t, kTagElements> tags;
extern std::array<int32_t, kTagElements> onetime;

// Setting value: on for a positive tag number, off for a negative one.
inline constexpr int32_t kTagSetBySign = 4444;

// -1, 0, or dflt for tag 0 and for numbers beyond the array.
int32_t ISTAG(std::span<const int32_t> bits, int32_t n, int32_t dflt);
// tags, or for |n| above MAX_TAG the one-time bit n - sign(n) * (MAX_TAG + 1).
int32_t ISTAG(int32_t n, int32_t dflt);
// Bit |n| := value != 0 (the sign ignored), or by the sign for kTagSetBySign;
// tags 0, 1 and -1 never change. A bit beyond the array is reported.
void SETTAG(std::span<int32_t> bits, int32_t n, int32_t value);
void SETTAG(int32_t n, int32_t value);

struct TagHooks {
  // Map mode: every NPC re-evaluates its visibility.
  void (*VISNPC)();
  // Every open in-game menu re-evaluates its items' tag conditions.
  void (*UPDATE_MENU_ITEMS)();
};
// Both default to doing nothing (no map, no menus).
extern TagHooks tag_hooks;
extern const TagHooks default_tag_hooks;

// After changing tags: the NPCs (when npcs is true) and the menus.
void TAG_UPDATES(bool npcs);

// Clears both bit sets.
void reset_tags();
