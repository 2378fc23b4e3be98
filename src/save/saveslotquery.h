// Facts read from a saved slot's document by path, for text embed codes; they
// never touch the running game.
#pragma once

#include <cstdint>
#include <string>

#include "formats/reload.h"

// The root of slot's loaded document (empty prefix, slots 0..999), or null. The
// caller frees it with FREEDOCUMENT(GETDOCUMENT(root)).
RELOAD::Node* SAVESLOT_QUICK_ROOT_NODE(int32_t slot);
int32_t SAVESLOT_FINDHERO(RELOAD::Node* root, int32_t hero_id);
int32_t SAVESLOT_HERO_ID_BY_SLOT(RELOAD::Node* root, int32_t party_slot);
std::string SAVESLOT_HERO_NAME_BY_SLOT(RELOAD::Node* root, int32_t party_slot);
int32_t SAVESLOT_RANK_TO_PARTY_SLOT(RELOAD::Node* root, int32_t rank);
int32_t SAVESLOT_GLOBAL(RELOAD::Node* root, int32_t id);
std::string SAVESLOT_PLOTSTR(RELOAD::Node* root, int32_t id);

// Points the script engine's embed_slot_hooks at these queries. Its root hook
// keeps the loaded document and gives it again while the slot's file is the
// same one, so a text's codes for one slot read the file once.
void INSTALL_SAVE_SLOT_QUERIES();
// Drops that kept document (a slot file is about to change).
void forget_embed_document();
