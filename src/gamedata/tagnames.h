// Tag numbers as game data uses them (0 no condition, 1 never, -1 always, n
// tag n on, -n tag n off): the highest usable tag, the game's tag names
// (".tmn": 42-byte records, a one-per-word name of at most 20 characters),
// descriptions of tag conditions, and the caches of the tags the engine sets
// by itself for heroes and items.
#pragma once

#include "gamedata/gen.h"
#include "gamedata/heroes.h"
#include "gamedata/tagcaches.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// 15999 with preference bit 32, else 999. Read on every tag test, so it
// looks at the bit's gen word itself (bit 32 is bit 0 of word 178).
inline int32_t MAX_TAG() { return (gamedata_game.gen[genPrefBits2 + 1] & 1) ? 15999 : 999; }

// "" for 0, "Never" for 1, "Always" for -1; the ".tmn" name of |tag| up to
// gen(genHighestTagName); "" above it.
std::string LOAD_TAG_NAME(int32_t tag);
// zero_caption for 0, "NEVER", "ALWAYS", else "IF TAG n=ON (name)" or "=OFF",
// the name cut so that the whole text fits max_width pixels of font 0.
std::string DESCRIBE_TAG_CONDITION(int32_t tag, const std::string& zero_caption, int32_t max_width);

// ---- Automatic-tag caches ------------------------------------------------------------

// herotags holds hero ids 0..gen(genHighestHero), itemtags item ids
// 0..gen(genHighestItem), rebuilt by LOAD_SPECIAL_TAG_CACHES; a record that
// can't be read gives zeros.

// Test seam: words 74-77 of item record `item`. The default reads them through
// the items module (LOADITEMDATA; zeros when missing); tests swap in their own.
using ItemTagsFn = ItemTagsCache (*)(int32_t item);
extern ItemTagsFn item_tags_seam;
void reset_item_tags_seam();

// The caches hold |tag| (either sign) for a hero id up to gen(genHighestHero)
// or an item id up to gen(genHighestItem); false for 0, 1 and -1.
bool TAG_IS_AUTOSET(int32_t tag);

// heroes.reld is read once for all heroes; heroes it lacks come from ".dt0".
void LOAD_SPECIAL_TAG_CACHES();
// Empties both caches (no game loaded).
void reset_special_tag_caches();
