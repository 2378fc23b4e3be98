// The one-time fixes that rewrite records of lumps (attacks, heroes, enemies,
// items, text boxes, every map's door links and NPC definitions, and the
// general data's "elementals"). RUN_ONE_TIME_FIXES decides which run, shows
// their messages and records their bits; these change the data.
#pragma once

#include "formats/reload.h"

#include <cstdint>

// Fixes 0, 1 and 11 rewrite records in place: a lump that is missing or
// can't be opened is logged and left alone, and records past its end are
// not written.
// Fix 0: words 53-59 of every "attack.bin" record cleared.
void fix_attack_ammunition();
// Fix 1: the hero hand points, unless any hero has one.
void fix_hero_hand_points();
// One pass over the attacks for fixes 2, 21 and 17 (each flag: that fix runs).
void attack_record_pass(bool stun_targets, bool damage_mp_bit, bool element_fails);
// Fixes 4 and 18: every enemy loaded and saved back.
void enemy_record_pass();
// Fix 7: redundant blank door links of every map disabled.
void fix_blank_door_links();
// Fix 9: the NPC definitions of every map lengthened to at least 36 (never
// shortened).
void fix_extended_npc_data();
// One pass over the heroes for fixes 10 and 15.
void hero_record_pass(bool portraits, bool elemental_resists);
// Fix 11: word 202 of every ".say" record set to -1.
void fix_textbox_portraits();
// Fix 19: item elementals stored as singles.
void fix_item_elementals();
// Fix 27: "element" children appended to the root's "elementals".
void fix_non_elemental_spawning(RELOAD::Node* general_root, int32_t start_version);
