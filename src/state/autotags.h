// The automatic hero and item tags: recomputed from scratch from the party
// and the inventory over the caches LOAD_SPECIAL_TAG_CACHES built
// (gamedata/tagnames.h). Every tag they own is cleared first, then those
// whose condition holds are set, so a tag shared by several definitions is on
// when any of them qualifies. Neither calls TAG_UPDATES.
#pragma once

// Have-hero, is-alive, is-leader, in-active-party and level-range tags.
void EVALHEROTAGS();
// Have-item, in-inventory, equipped and equipped-by-active-party tags.
void EVALITEMTAGS();
